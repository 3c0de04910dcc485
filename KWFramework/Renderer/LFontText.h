#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Renderer/LMeasurementRenderer.h"
#include "KWFramework/Utilities/Storage/PointT.h"
#include "KWFramework/Utilities/Storage/RectT.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <vector>

namespace KW {

// A text laid out in one font inside a box: split into paragraphs at line
// feeds, wrapped to the box width when wrap is on, and each line placed by
// the alignment factors (0 left or top, 0.5 centred, 1 right or bottom).
// Widths come from the application's measurement renderer, so the layout
// matches what the renderer draws. The lines and their rectangles are
// computed once and kept; the setters forget them. A layout made while there
// is no measurement renderer (no widths, no line height) is made again on
// the first use after one answers.
//
// Wrapping always ends: every line takes at least one code point, and no
// line ends inside a surrogate pair. GUI thread only.
class LFontText : public virtual LRefCountedObject {
public:
    LFontText(const WideString& text, const RCPtr<LFont>& font);

    // The number of leading characters of the text that go on one line of
    // the width; at least one code point of a non-empty text.
    static std::uint32_t FindBreak(const LMeasurementRenderer& renderer, const ConstRCPtr<LFont>& font, int width,
                                   const WideString& text);
    std::uint32_t FindBreak(const LMeasurementRenderer& renderer, int width, const WideString& text) const
    {
        return FindBreak(renderer, mFont, width, text);
    }
    // Empties lines, then fills it with the wrapped lines of the whole text.
    void WrapLines(const LMeasurementRenderer& renderer, int width, StringArray& lines) const;

    // Lays the text out if needed; the number of lines (at least one).
    std::uint32_t GetLineCount();
    // The height of the text laid out at the width; 0 without a font.
    int GetTextHeight(int width) const;
    // The width of the widest line when split at line feeds only.
    int GetLines() const;
    // The width and height of the area the line rectangles and the box
    // origin cover.
    PointT<int> GetBoundingRect();

    const StringArray& GetLineTexts() const { return mLines; }
    const std::vector<RectT<float>>& GetLineRects() const { return mLineRects; }

    const WideString& GetText() const { return mText; }
    const RCPtr<LFont>& GetFont() const { return mFont; }
    void SetText(const WideString& text);
    void SetFont(const RCPtr<LFont>& font);
    void SetAlignment(float x, float y);
    void SetWrap(bool wrap);
    void SetBox(int width, int height);
    // Forgets the lines and their rectangles.
    void Invalidate();

    // Whether a line may end after the character.
    static bool IsBreakCharacter(char16_t c);

private:
    static StringArray SplitParagraphs(const WideString& text);

    WideString mText;
    RCPtr<LFont> mFont;
    float mXAlignment = 0.0f;
    float mYAlignment = 0.0f;
    bool mWrap = false;
    int mBoxWidth = 0;
    int mBoxHeight = 0;
    StringArray mLines;
    std::vector<RectT<float>> mLineRects;
    // The lines or their rectangles were made without a measurement renderer.
    bool mUnmeasured = false;
};

} // namespace KW
