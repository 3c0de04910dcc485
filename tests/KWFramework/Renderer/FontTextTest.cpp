/*
 * Checks how LFontText breaks text into lines, aligns them in a box and reports their sizes, with
 * numbers that can be worked out by hand. The fixture installs a measurement renderer with a fixed
 * advance, so a width depends on nothing but the count of code points. Wrap returns the lines as
 * plain strings, from WrapLines itself or from the layout made for GetLineCount.
 */
#include "KWFramework/Renderer/LFontText.h"
#include "Support/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KW;
using RendererTest::FixedAdvanceRenderer;

namespace {

// Every code point is 10 pixels wide, every line 12 high.
class FontTextTest : public ::testing::Test {
protected:
    std::vector<std::u16string> Wrap(const char16_t* text, int width, bool wrap = true)
    {
        LFontText layout(text, font);
        layout.SetWrap(wrap);
        layout.SetBox(width, 100);
        std::vector<std::u16string> lines;
        if (wrap) {
            StringArray wrapped;
            layout.WrapLines(*measuring, width, wrapped);
            for (std::uint32_t i = 0; i < wrapped.GetCount(); ++i)
                lines.emplace_back(wrapped.GetAt(i).GetView());
        } else {
            // Called for its effect: the lines are read from the layout afterwards.
            layout.GetLineCount();
            for (std::uint32_t i = 0; i < layout.GetLineTexts().GetCount(); ++i)
                lines.emplace_back(layout.GetLineTexts().GetAt(i).GetView());
        }
        return lines;
    }

    // Members are built in this order and destroyed in reverse: the font is made while the
    // measuring renderer is installed, and that renderer outlives its installation.
    RCPtr<FixedAdvanceRenderer> measuring{new FixedAdvanceRenderer(10.0f, 12, -10, 2)};
    RendererTest::ScopedMeasurementRenderer installed{measuring};
    RCPtr<LFont> font = LFont::GetFont(u"Fixed Advance Layout", 10.0f, 0);
};

} // namespace

// The result counts UTF-16 units while widths count code points. In "hello world" at 80 eight
// characters fit, and the break moves back to 6, after the space. An emoji is two units but 10
// pixels, so 35 holds "ab" and the pair, four units. For text that is not empty the result is
// never 0, so a loop over it always advances.
TEST_F(FontTextTest, FindBreakCases)
{
    struct Case {
        const char16_t* text;
        int width;
        std::uint32_t result;
    };
    const Case cases[] = {
        {u"", 10, 0},
        {u"hello", 100, 5},
        {u"hello world", 80, 6},            // after the space
        {u"abcdefghij", 55, 5},             // no break: cut where it fits
        {u"abcd(efgh", 55, 4},              // an opening bracket starts the next line
        {u"ab[cd", 35, 2},
        {u"(abc", 15, 1},                   // the bracket is the only character that fits
        {u"abc", 0, 1},                     // narrower than one character
        {u"abc", 1, 1},
        {u"abc", 2, 1},
        {u"ab\U0001F600cd", 35, 4},         // the pair fits whole
        {u"ab\U0001F600cd", 25, 2},         // or not at all
        {u"\U0001F600abc", 0, 2},           // never half a pair
        {u"a\uFF01bcdef", 45, 2},           // fullwidth marks are break characters
    };
    for (const Case& c : cases) {
        // Prints a dot for each unit, since some of the texts would not be readable in the output.
        EXPECT_EQ(c.result, LFontText::FindBreak(*measuring, font, c.width, c.text))
            << std::string(WideString(c.text).GetLength(), '.') << " at " << c.width;
    }
}

TEST_F(FontTextTest, WrappingEndsAndKeepsBreakCharacters)
{
    using Lines = std::vector<std::u16string>;
    EXPECT_EQ((Lines{u"hello world"}), Wrap(u"hello world", 200));
    // Five characters fit, "one t", and the line is cut after its space, which it keeps.
    EXPECT_EQ((Lines{u"one ", u"two"}), Wrap(u"one two", 55));
    EXPECT_EQ((Lines{u"(", u"a", u"b", u"c"}), Wrap(u"(abc", 15));
    EXPECT_EQ((Lines{u"abcd", u"(efgh"}), Wrap(u"abcd(efgh", 55));
    // Eleven characters give ten lines: the space would start a continuation line and is dropped
    // there.
    for (int width : {0, 1, 2})
        EXPECT_EQ((Lines{u"h", u"e", u"l", u"l", u"o", u"w", u"o", u"r", u"l", u"d"}), Wrap(u"hello world", width));
    EXPECT_EQ((Lines{u"\U0001F600", u"a"}), Wrap(u"\U0001F600a", 0));
    EXPECT_EQ((Lines{u"ab\U0001F600", u"cd"}), Wrap(u"ab\U0001F600cd", 35));
    // A continuation line starts without blanks, unless nothing else is left.
    EXPECT_EQ((Lines{u"abc ", u"def"}), Wrap(u"abc   def", 45));
    // Only blanks are left after the first line, so they are kept as a line of their own instead
    // of vanishing.
    EXPECT_EQ((Lines{u"abcd", u"    "}), Wrap(u"abcd    ", 45));
    EXPECT_EQ((Lines{u"ab-", u"cd"}), Wrap(u"ab-cd", 45));
}

TEST_F(FontTextTest, ParagraphsSplitAtLineFeeds)
{
    using Lines = std::vector<std::u16string>;
    // Two feeds in a row enclose an empty line. A feed at the very end opens no further line, yet
    // an empty text still has one.
    EXPECT_EQ((Lines{u"a", u"", u"b"}), Wrap(u"a\n\nb", 100));
    EXPECT_EQ((Lines{u"a"}), Wrap(u"a\n", 100));
    EXPECT_EQ((Lines{u""}), Wrap(u"", 100));
    // Splitting happens at line feeds alone, so the carriage return stays in the text.
    EXPECT_EQ((Lines{u"a\r", u"b"}), Wrap(u"a\r\nb", 100, false));
    EXPECT_EQ((Lines{u"long line here"}), Wrap(u"long line here", 20, false));
}

TEST_F(FontTextTest, AlignmentPlacesEachLine)
{
    struct Case {
        const char16_t* text;
        // The share of the free space that goes before the text: (100 - 30) * 0.5 puts "abc" at
        // 35. Vertically the whole block moves: two lines in 50 leave 26 above the first at 1.0,
        // and in a box of 10 the share is (10 - 24) * 0.5 = -7.
        float xAlign, yAlign;
        int boxWidth, boxHeight;
        std::vector<RectT<float>> rects;
    };
    const Case cases[] = {
        {u"abc", 0.0f, 0.0f, 100, 50, {{0, 0, 30, 12}}},
        {u"abc", 0.5f, 0.0f, 100, 50, {{35, 0, 30, 12}}},
        {u"abc", 1.0f, 0.0f, 100, 50, {{70, 0, 30, 12}}},
        {u"ab\ncdef", 0.0f, 1.0f, 100, 50, {{0, 26, 20, 12}, {0, 38, 40, 12}}},
        // Taller than the box: the block overhangs it equally.
        {u"ab\ncd", 0.0f, 0.5f, 100, 10, {{0, -7, 20, 12}, {0, 5, 20, 12}}},
        {u"", 0.5f, 0.5f, 40, 20, {{20, 4, 0, 12}}}, // one empty line
    };
    for (const Case& c : cases) {
        LFontText layout(c.text, font);
        layout.SetAlignment(c.xAlign, c.yAlign);
        layout.SetBox(c.boxWidth, c.boxHeight);
        // Must stop the test on a mismatch, because the loop indexes the rectangles by the
        // expected count.
        ASSERT_EQ(c.rects.size(), layout.GetLineCount());
        for (std::size_t i = 0; i < c.rects.size(); ++i) {
            const RectT<float>& r = layout.GetLineRects()[i];
            EXPECT_EQ(c.rects[i].x, r.x) << i;
            EXPECT_EQ(c.rects[i].y, r.y) << i;
            EXPECT_EQ(c.rects[i].width, r.width) << i;
            EXPECT_EQ(c.rects[i].height, r.height) << i;
        }
    }
}

TEST_F(FontTextTest, HeightsWidthsAndBounds)
{
    LFontText layout(u"one two\nthree", font);
    layout.SetWrap(true);
    layout.SetBox(55, 0);
    // At 55 the lines are "one ", "two" and "three", 3 * 12; at 500 the two paragraphs stay whole.
    // Asking for the height at another width leaves the layout for the box alone, as the count of
    // 3 below shows.
    EXPECT_EQ(36, layout.GetTextHeight(55));
    EXPECT_EQ(24, layout.GetTextHeight(500));
    EXPECT_EQ(70, layout.GetLines()); // the widest paragraph, unwrapped
    EXPECT_EQ(3u, layout.GetLineCount());
    const PointT<int> bounds = layout.GetBoundingRect();
    // The widest wrapped line is "three" at 50, not the unwrapped paragraph of 70.
    EXPECT_EQ(50, bounds.x);
    EXPECT_EQ(36, bounds.y);

    LFontText centred(u"ab", font);
    centred.SetAlignment(0.5f, 0.5f);
    // A negative box puts the line at (-40 - 20) * 0.5 = -30 and (-30 - 12) * 0.5 = -21. It ends
    // at -10 and -9, short of the origin, so the bounds of 30 and 21 are larger than the line
    // itself.
    centred.SetBox(-40, -30);
    const PointT<int> around = centred.GetBoundingRect();
    // The box origin stays inside: the line lies left of and above it.
    EXPECT_EQ(30, around.x);
    EXPECT_EQ(21, around.y);

    // Without a font there is nothing to measure with, and the sizes are 0 instead of an error.
    LFontText fontless(u"abc", nullptr);
    EXPECT_EQ(0, fontless.GetTextHeight(100));
    EXPECT_EQ(0, fontless.GetLines());
}
