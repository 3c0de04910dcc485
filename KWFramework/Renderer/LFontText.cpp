/*
 * Breaks a text into lines and places them in a box by alignment. GetLineCount does the layout: it
 * splits at newlines, wraps to the box width if wrapping is on, measures each line and caches
 * strings and rectangles. The setters store their value and drop that cache, and GetBoundingRect
 * calls GetLineCount first to have it filled. GetTextHeight and GetLines work on local lists and
 * leave the cache alone. Without a measurement renderer the text is split at newlines only and
 * marked unmeasured, so that the layout is redone once a renderer exists.
 */
#include "KWFramework/Renderer/LFontText.h"

#include "KWFramework/Renderer/RendererServices.h"

#include <algorithm>
#include <cmath>

namespace KW {
namespace {

// The characters a line may end after, filled by the first construction.
std::vector<char16_t>& BreakCharacters()
{
    static std::vector<char16_t> characters;
    return characters;
}

void FillBreakCharacters()
{
    std::vector<char16_t>& set = BreakCharacters();
    if (!set.empty())
        return;
    set = {u' ', u'\u2012', u'\u2013', u'\u2014', u'\u2E3A', u'\u2E3B', u'-', u'\u2010', u'\uFE63'};
    // The three ranges take in the full-width forms around the Latin letters, which are left out;
    // full-width digits are included, so a line may end after one.
    for (char16_t c = 0xFF01; c <= 0xFF20; ++c)
        set.push_back(c);
    for (char16_t c = 0xFF3B; c <= 0xFF40; ++c)
        set.push_back(c);
    for (char16_t c = 0xFF5B; c <= 0xFF60; ++c)
        set.push_back(c);
}

bool IsOpeningBracket(char16_t c) { return c == u'\uFF08' || c == u'[' || c == u'(' || c == u'{'; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The length of the code point that starts at index.
std::uint32_t CodePointLength(const char16_t* text, std::uint32_t length, std::uint32_t index)
{
    // A surrogate without its partner counts as one unit, so malformed text still advances.
    if (index + 1 < length && IsHighSurrogate(text[index]) && IsLowSurrogate(text[index + 1]))
        return 2;
    return 1;
}

double RightEdge(const LMeasurementRenderer& renderer, const ConstRCPtr<LFont>& font, const WideString& text)
{
    const RectT<float> box = renderer.MeasureText(text, font);
    // The box may start right of zero, so its width alone would understate the space the text
    // needs.
    return static_cast<double>(box.x) + box.width;
}

} // namespace

LFontText::LFontText(const WideString& text, const RCPtr<LFont>& font) : mText(text), mFont(font)
{
    FillBreakCharacters();
}

bool LFontText::IsBreakCharacter(char16_t c)
{
    // This is static and can be called before any LFontText has been constructed, so it fills the
    // set itself.
    FillBreakCharacters();
    const std::vector<char16_t>& set = BreakCharacters();
    return std::find(set.begin(), set.end(), c) != set.end();
}

// Returns how many code units of the text belong on the first line. For "hello world", if "hello
// wo" is the longest prefix that fits, fitLength is 8, the last break character is the space at 5,
// and the result is 6: the space stays on the first line and "world" starts the next. Only an
// empty text gives 0.
std::uint32_t LFontText::FindBreak(const LMeasurementRenderer& renderer, const ConstRCPtr<LFont>& font, int width,
                                   const WideString& text)
{
    const std::uint32_t length = text.GetLength();
    if (length == 0)
        return 0;
    // A text exactly as wide as the limit does not fit; the prefix loop below uses the same strict
    // rule.
    if (RightEdge(renderer, font, text) < width)
        return length;

    const char16_t* chars = text.GetText();
    // Prefixes grow one code point at a time; fitLength is the longest that
    // stays below the width.
    std::uint32_t fitLength = 0;
    bool reached = false;
    for (std::uint32_t prefix = CodePointLength(chars, length, 0); prefix <= length;) {
        // Each prefix is measured whole rather than summed from single characters, because a
        // text's width need not be the sum of its characters' widths.
        if (RightEdge(renderer, font, text.Mid(0, static_cast<std::int32_t>(prefix))) >= width) {
            reached = true;
            break;
        }
        fitLength = prefix;
        if (prefix == length)
            break;
        prefix += CodePointLength(chars, length, prefix);
    }
    if (!reached)
        fitLength = length;

    // This is -1 when not even the first code point fits; the result then starts at 0 and is
    // raised to one code point below.
    const std::int64_t lastFit = static_cast<std::int64_t>(fitLength) - 1;
    std::int64_t position = -1;
    for (std::int64_t i = lastFit; i >= 0; --i)
        if (IsBreakCharacter(chars[i])) {
            position = i;
            break;
        }
    // Without a break character the word itself is cut where the width runs out.
    if (position < 0)
        position = lastFit;
    std::int64_t result = position + 1;
    // An opening bracket is not left at the end of a line: if "ab(" is what fits, the result is 2
    // and the bracket moves down.
    if (position == lastFit && position >= 0 && IsOpeningBracket(chars[position]))
        result = position;

    // At least one code point, so that wrapping always moves on.
    const std::uint32_t first = CodePointLength(chars, length, 0);
    if (result < first)
        result = first;
    // Never between the halves of a surrogate pair.
    if (result < length && IsLowSurrogate(chars[result]) && IsHighSurrogate(chars[result - 1]))
        --result;
    if (result < first)
        result = first;
    return static_cast<std::uint32_t>(result);
}

// Newlines are dropped and empty paragraphs in between are kept: "a\n\nb" gives three pieces. A
// final newline adds no piece, so "a\n" gives one, and an empty text gives one empty piece. A
// carriage return stays in its piece.
StringArray LFontText::SplitParagraphs(const WideString& text)
{
    StringArray pieces;
    const char16_t* chars = text.GetText();
    const std::uint32_t length = text.GetLength();
    std::uint32_t start = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        if (chars[i] == u'\n') {
            pieces.Add(text.Mid(static_cast<std::int32_t>(start), static_cast<std::int32_t>(i - start)));
            start = i + 1;
        }
    }
    if (start < length || length == 0)
        pieces.Add(text.Mid(static_cast<std::int32_t>(start)));
    return pieces;
}

void LFontText::WrapLines(const LMeasurementRenderer& renderer, int width, StringArray& lines) const
{
    lines.SetCount(0);
    const StringArray paragraphs = SplitParagraphs(mText);
    for (std::uint32_t p = 0; p < paragraphs.GetCount(); ++p) {
        WideString rest = paragraphs.GetAt(p);
        std::uint32_t n = FindBreak(renderer, width, rest);
        WideString pending = rest.Mid(0, static_cast<std::int32_t>(n));
        // FindBreak takes at least one code point from a non-empty rest, which is what ends this
        // loop. An empty paragraph skips it and still adds its empty line.
        while (n < rest.GetLength()) {
            rest = rest.Mid(static_cast<std::int32_t>(n));
            const char16_t* chars = rest.GetText();
            std::uint32_t skip = 0;
            while (skip < rest.GetLength() && IsBlank(chars[skip]))
                ++skip;
            // Blanks at the start of a continuation line are dropped, but a rest made of blanks
            // alone is kept as it is.
            if (skip < rest.GetLength())
                rest = rest.Mid(static_cast<std::int32_t>(skip));
            lines.Add(pending);
            n = FindBreak(renderer, width, rest);
            pending = rest.Mid(0, static_cast<std::int32_t>(n));
        }
        lines.Add(pending);
    }
}

std::uint32_t LFontText::GetLineCount()
{
    RCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
    if (renderer != nullptr && mUnmeasured)
        Invalidate();
    if (mLines.GetCount() == 0) {
        mUnmeasured = renderer == nullptr;
        if (mWrap && renderer != nullptr)
            WrapLines(*renderer, mBoxWidth, mLines);
        else
            mLines = SplitParagraphs(mText);
    }
    if (mLineRects.empty()) {
        mUnmeasured = mUnmeasured || renderer == nullptr;
        if (mLines.GetCount() == 0)
            mLines.Add(WideString());
        const int h = mFont != nullptr ? mFont->GetHeight() : 0;
        const std::uint32_t n = mLines.GetCount();
        // Centres or shifts the whole block of lines: a box height of 100 with two lines of 20 and
        // an alignment of 0.5 gives y0 = 30, so the lines sit at 30 and 50.
        const float y0 = (static_cast<float>(mBoxHeight) - static_cast<float>(h) * static_cast<float>(n)) * mYAlignment;
        for (std::uint32_t i = 0; i < n; ++i) {
            RectT<float> box{0, 0, 0, 0};
            if (renderer != nullptr)
                box = renderer->MeasureText(mLines.GetAt(i), mFont);
            // Folds the left offset into the width while the right edge stays put: x = 2 with
            // width 30 becomes x = 0 with width 32. Alignment then works on the full extent.
            if (box.x != 0.0f) {
                box.width += box.x;
                box.x = 0.0f;
            }
            mLineRects.push_back({(static_cast<float>(mBoxWidth) - box.width) * mXAlignment,
                                  static_cast<float>(h) * static_cast<float>(i) + y0, box.width, box.height});
        }
    }
    return static_cast<std::uint32_t>(mLineRects.size());
}

// Wraps to the width passed in, not to the box width; with wrapping off the width has no effect.
int LFontText::GetTextHeight(int width) const
{
    if (mFont == nullptr)
        return 0;
    std::uint32_t count = 0;
    RCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
    if (mWrap && renderer != nullptr) {
        StringArray lines;
        WrapLines(*renderer, width, lines);
        count = lines.GetCount();
    } else {
        count = SplitParagraphs(mText).GetCount();
    }
    return mFont->GetHeight() * static_cast<int>(count);
}

// Gives the width in pixels of the widest paragraph, not a number of lines, and ignores wrapping.
// Adding 0.99 before the cut rounds up, so 40.2 becomes 41 while 40.0 stays 40.
int LFontText::GetLines() const
{
    RCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
    const StringArray lines = SplitParagraphs(mText);
    double widest = 0.0;
    if (mFont != nullptr && renderer != nullptr)
        for (std::uint32_t i = lines.GetCount(); i-- > 0;)
            widest = std::max(widest, RightEdge(*renderer, mFont, lines.GetAt(i)));
    return static_cast<int>(widest + 0.99);
}

PointT<int> LFontText::GetBoundingRect()
{
    GetLineCount();
    // Starting from zero keeps the box's origin inside the result: a single line from x = 168 to
    // 200 gives a width of 200, not 32.
    float left = 0, top = 0, right = 0, bottom = 0;
    for (const RectT<float>& r : mLineRects) {
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    auto roundClamped = [](float v) {
        // Clamping comes first because converting a float outside the range of int is undefined.
        v = std::clamp(v, -8388608.0f, 8388608.0f);
        return static_cast<int>(v >= 0 ? v + 0.5f : v - 0.5f);
    };
    return {roundClamped(right - left), roundClamped(bottom - top)};
}

void LFontText::Invalidate()
{
    // Both lists have to go together: GetLineCount rebuilds each one only when it is empty, so
    // rectangles left behind would describe the old lines.
    mLines.SetCount(0);
    mLineRects.clear();
    mUnmeasured = false;
}

void LFontText::SetText(const WideString& text)
{
    mText = text;
    Invalidate();
}

void LFontText::SetFont(const RCPtr<LFont>& font)
{
    mFont = font;
    Invalidate();
}

void LFontText::SetAlignment(float x, float y)
{
    mXAlignment = x;
    mYAlignment = y;
    Invalidate();
}

void LFontText::SetWrap(bool wrap)
{
    mWrap = wrap;
    Invalidate();
}

void LFontText::SetBox(int width, int height)
{
    // The width decides the wrapping and both sides move the rectangles, so the whole layout is
    // dropped.
    mBoxWidth = width;
    mBoxHeight = height;
    Invalidate();
}

} // namespace KW
