#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Renderer/FontRenderer/LGlyphProcessor.h"
#include "KWFramework/Utilities/Storage/RectT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

namespace KW {

class LFont;

// Measures and draws text glyph by glyph through a glyph processor. It
// holds two processors for its life: the first, and its own, which
// MeasureText and GetTextBounds use and which the OpenGL renderer passes
// back to RenderText to draw. GUI thread only.
class LFontRenderer : public virtual LRefCountedObject {
public:
    // Flags RenderText passes to the processor when measuring.
    static constexpr int kMeasureFlags = 3;

    // The text's box on one line relative to its baseline origin: x the
    // left bound, y the higher of the glyphs' top and the font's ascent,
    // down to the lower of their bottom and the font's descent.
    virtual RectT<float> MeasureText(const WideString& text, const ConstRCPtr<LFont>& font);
    // Line height, ascent (negative) and descent (positive) in pixels.
    virtual KWRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int& height, int& ascent, int& descent) = 0;
    // Lays the text out from the start index and hands each glyph to the
    // processor with the flags; the number of characters handled. A maximum
    // width sets no limit.
    virtual int RenderText(const WideString& text, const ConstRCPtr<LFont>& font,
                           const RCPtr<LGlyphProcessor>& processor, int start, float maxWidth, int flags) = 0;
    // The own processor's bounds, or zeros without one.
    virtual void GetTextBounds(float& left, float& top, float& right, float& bottom) const;

    const RCPtr<LGlyphProcessor>& GetGlyphProcessor() const { return mOwnProcessor; }

protected:
    LFontRenderer(const RCPtr<LGlyphProcessor>& first, const RCPtr<LGlyphProcessor>& own)
        : mFirstProcessor(first), mOwnProcessor(own)
    {
    }
    void ReleaseProcessors()
    {
        mFirstProcessor = nullptr;
        mOwnProcessor = nullptr;
    }

private:
    RCPtr<LGlyphProcessor> mFirstProcessor;
    RCPtr<LGlyphProcessor> mOwnProcessor;
};

} // namespace KW
