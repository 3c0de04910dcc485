/*
 * Runs the FreeType text renderer on the DejaVu files named in SetUp and checks what it hands to a
 * glyph processor, the metrics it reports and how it turns down unusable sizes and fonts. SetUp
 * first replaces the font file list and the system family, then builds the renderer, then installs
 * it as the measurement renderer, so fonts and tests measure through one object. Tests pass a
 * recorder to RenderText and read its log, or call the metric and measuring methods directly.
 */
#include "KWFramework/Renderer/FontRenderer/LFontFileInfo.h"
#include "KWFramework/Renderer/FontRenderer/LFreetypeFontRenderer.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "Support/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace KW;

namespace {

const std::string kFolder = "/usr/share/fonts/truetype/dejavu/";

// Answers every lookup with "everything needed" and keeps what it is given.
class RecordingProcessor : public LGlyphProcessor {
public:
    void BeginText(const ConstRCPtr<LFont>&, int flags) override { calls.push_back("begin " + std::to_string(flags)); }
    void EndText() override { calls.push_back("end"); }
    // Asks for everything on each call, repeats included, so the record that reaches ProcessGlyph
    // carries the raster, box and advance the tests read.
    int LookupGlyph(GlyphRecord& record) override
    {
        calls.push_back("lookup " + std::to_string(record.characterCode));
        return NeedAll;
    }
    void ProcessGlyph(const GlyphRecord& record) override
    {
        calls.push_back("glyph " + std::to_string(record.characterCode));
        // Keeps a copy, since the caller may reuse its record for the next character.
        glyphs.push_back(record);
    }
    void GetBounds(float& left, float& top, float& right, float& bottom) const override
    {
        left = top = right = bottom = 0;
    }

    std::vector<std::string> calls;
    std::vector<GlyphRecord> glyphs;
};

// Fonts measure through the renderer under test.
class Measurer : public LMeasurementRenderer {
public:
    // Borrows the renderer without holding a reference, so the renderer must outlive it; TearDown
    // therefore drops the measurer first.
    explicit Measurer(LFontRenderer* renderer) : mRenderer(renderer) {}
    KWRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int& height, int& ascent, int& descent) const override
    {
        return mRenderer->GetFontMetrics(font, height, ascent, descent);
    }
    RectT<float> MeasureText(const WideString& text, const ConstRCPtr<LFont>& font) const override
    {
        return mRenderer->MeasureText(text, font);
    }

private:
    LFontRenderer* mRenderer;
};

// A bounds collector of the kind the OpenGL renderer's processor is, for
// MeasureText: caches nothing and keeps the bounds rule.
class BoundsProcessor : public LGlyphProcessor {
public:
    // Starting from zero keeps the origin inside the bounds: text that lies wholly to one side of
    // it still measures from 0.
    void BeginText(const ConstRCPtr<LFont>&, int) override { left = top = right = bottom = 0; }
    void EndText() override {}
    int LookupGlyph(GlyphRecord&) override { return NeedAll; }
    void ProcessGlyph(const GlyphRecord& r) override
    {
        left = std::min(left, r.penX);
        top = std::min(top, r.boxTop + r.penY);
        // The right edge comes from the advance and not from the ink, so a trailing blank counts.
        // Advances are in 1/64 pixel and the shift drops the fraction: 544 is 8.5 pixels and adds
        // 8.
        right = std::max(right, r.penX + static_cast<float>(r.advanceX >> 6));
        bottom = std::max(bottom, r.boxBottom + r.penY);
    }
    void GetBounds(float& l, float& t, float& r, float& b) const override
    {
        l = left;
        t = top;
        r = right;
        b = bottom;
    }
    float left = 0, top = 0, right = 0, bottom = 0;
};

class FreetypeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        LFontFileInfo::SetFontFilesForTesting(
            std::vector<std::string>{kFolder + "DejaVuSans.ttf", kFolder + "DejaVuSans-Bold.ttf"});
        SetSystemFontFamilySource([] { return WideString(u"DejaVu Sans"); });
        own = RCPtr<BoundsProcessor>(new BoundsProcessor);
        renderer = RCPtr<LFreetypeFontRenderer>(new LFreetypeFontRenderer(own, own));
        // Needs the finished renderer, because the measurer keeps its raw pointer.
        measurer.emplace(RCPtr<LMeasurementRenderer>(new Measurer(renderer.Get())));
        recorder = RCPtr<RecordingProcessor>(new RecordingProcessor);
    }
    void TearDown() override
    {
        // Uninstalls the measurer while the renderer it points to is still alive. The two font
        // overrides are static state and would otherwise leak into later tests.
        measurer.reset();
        renderer = nullptr;
        LFontFileInfo::SetFontFilesForTesting(std::nullopt);
        SetSystemFontFamilySource(nullptr);
    }

    RCPtr<BoundsProcessor> own;
    RCPtr<LFreetypeFontRenderer> renderer;
    std::optional<RendererTest::ScopedMeasurementRenderer> measurer;
    RCPtr<RecordingProcessor> recorder;
};

// The processor gets its begin and end pair even when there is nothing between them, and the flags
// arrive unchanged.
TEST_F(FreetypeFixture, EmptyTextOnlyBeginsAndEnds)
{
    EXPECT_EQ(0, renderer->RenderText(u"", LFont::GetFont(u"DejaVu Sans", 12, 0), recorder, 0, 0, 15));
    EXPECT_EQ((std::vector<std::string>{"begin 15", "end"}), recorder->calls);
}

// The return value counts the characters of the text, the missing one too: three here, although
// two glyphs are processed.
TEST_F(FreetypeFixture, MissingCharactersAreSkippedWithoutMovingThePen)
{
    const ConstRCPtr<LFont> font = LFont::GetFont(u"DejaVu Sans", 12, 0);
    // U+E000 (private use) has no glyph in DejaVu Sans.
    EXPECT_EQ(3, renderer->RenderText(u"A\uE000B", font, recorder, 0, 0, 3));
    ASSERT_EQ(2u, recorder->glyphs.size());
    EXPECT_EQ(u'A', recorder->glyphs[0].characterCode);
    EXPECT_EQ(u'B', recorder->glyphs[1].characterCode);
    // Dividing by 64 turns the advance into pixels. B starts exactly where A ends, so the missing
    // character left no gap and drew no substitute box.
    EXPECT_FLOAT_EQ(recorder->glyphs[0].penX + recorder->glyphs[0].advanceX / 64.0f, recorder->glyphs[1].penX);
    for (const GlyphRecord& glyph : recorder->glyphs) {
        ASSERT_NE(nullptr, glyph.raster);
        EXPECT_EQ(glyph.boxRight - glyph.boxLeft, glyph.raster->GetWidth());
        EXPECT_EQ(glyph.boxBottom - glyph.boxTop, glyph.raster->GetHeight());
        EXPECT_GT(glyph.glyphIndex, 0);
    }
}

// Tries one size on each side of 8: at 7.5 the coverage may hold nothing but 0 and 255, at 12
// there must be grey levels as well.
TEST_F(FreetypeFixture, SmallSizesRasteriseInMono)
{
    for (const float size : {7.5f, 12.0f}) {
        recorder->glyphs.clear();
        renderer->RenderText(u"Ag@", LFont::GetFont(u"DejaVu Sans", size, 0), recorder, 0, 0, 3);
        ASSERT_EQ(3u, recorder->glyphs.size());
        // Pools the coverage values of all three glyphs, since a single simple shape might show
        // few of them.
        std::set<int> values;
        for (const GlyphRecord& glyph : recorder->glyphs)
            for (int y = 0; y < glyph.raster->GetHeight(); ++y)
                for (int x = 0; x < glyph.raster->GetWidth(); ++x)
                    values.insert(*glyph.raster->GetConstPixelAddress(x, y));
        if (size < 8.0f)
            EXPECT_EQ((std::set<int>{0, 255}), values) << size;
        else
            EXPECT_GT(values.size(), 2u) << size;
    }
}

// Y grows downwards, so the ascent is negative and the descent positive, and their difference is
// the height of the cell.
TEST_F(FreetypeFixture, MetricsAndTheLineHeightFloor)
{
    for (const float size : {6.0f, 10.0f, 12.0f, 33.0f}) {
        int height = 0, ascent = 0, descent = 0;
        ASSERT_EQ(S_OK, renderer->GetFontMetrics(LFont::GetFont(u"DejaVu Sans", size, 0), height, ascent, descent));
        EXPECT_LT(ascent, 0) << size;
        EXPECT_GT(descent, 0) << size;
        // The floor is the size in pixels at 96 dpi, cut to an integer: 10 points give 13.33, so
        // the height is at least 13.
        EXPECT_GE(height, static_cast<int>(96.0f * size / 72.0f)) << size;
        EXPECT_GE(height, descent - ascent) << size;
    }
}

TEST_F(FreetypeFixture, MeasureTextInsideTheCellIsDescentMinusAscent)
{
    const ConstRCPtr<LFont> font = LFont::GetFont(u"DejaVu Sans", 14, 0);
    // None of these letters reaches the ascent or descent, so a box as high as the whole cell
    // shows that the font's metrics set the height and not the ink.
    const RectT<float> box = renderer->MeasureText(u"ace", font);
    EXPECT_FLOAT_EQ(static_cast<float>(font->GetDescent() - font->GetAscent()), box.height);
    EXPECT_FLOAT_EQ(static_cast<float>(font->GetAscent()), box.y);
    EXPECT_GT(box.width, 10.0f);
}

TEST_F(FreetypeFixture, UnusableSizesFail)
{
    // The last value lies just past the largest accepted size; 1000 itself succeeds at the end of
    // the test.
    for (const float size : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), 1e9f, 1000.5f}) {
        const ConstRCPtr<LFont> font = LFont::GetFont(u"DejaVu Sans", size, 0);
        // The odd start value shows whether a failed call wrote to its output.
        int height = -7, ascent = -7, descent = -7;
        EXPECT_EQ(E_FAIL, renderer->GetFontMetrics(font, height, ascent, descent)) << size;
        EXPECT_EQ(-7, height);
        recorder->calls.clear();
        // Nothing is called on the processor here, not even BeginText, unlike for an empty text in
        // a usable font.
        EXPECT_EQ(0, renderer->RenderText(u"abc", font, recorder, 0, 0, 15)) << size;
        EXPECT_TRUE(recorder->calls.empty()) << size;
    }
    int height = 0, ascent = 0, descent = 0;
    EXPECT_EQ(S_OK, renderer->GetFontMetrics(LFont::GetFont(u"DejaVu Sans", 1000.0f, 0), height, ascent, descent));
}

// The second constructor must throw while the first renderer lives, and its failure must not
// disturb that one, which the metrics call afterwards checks.
TEST_F(FreetypeFixture, OneRendererAtATime)
{
    EXPECT_THROW(RCPtr<LFreetypeFontRenderer>(new LFreetypeFontRenderer(own, own)), std::logic_error);
    // The living one still works.
    int height = 0, ascent = 0, descent = 0;
    EXPECT_EQ(S_OK, renderer->GetFontMetrics(LFont::GetFont(u"DejaVu Sans", 12, 0), height, ascent, descent));
}

TEST_F(FreetypeFixture, AFontWithoutAnyFileThrowsThrough)
{
    // SetUp names DejaVu Sans as the system family, which has a file to fall back on. Naming a
    // family without one leaves the lookup with no candidate, and the error must reach the caller
    // as an exception instead of a result code.
    SetSystemFontFamilySource([] { return WideString(u"Not Installed"); });
    int height = 0, ascent = 0, descent = 0;
    EXPECT_THROW(renderer->GetFontMetrics(LFont::GetFont(u"Nowhere Sans", 12, 0), height, ascent, descent),
                 std::runtime_error);
}

} // namespace
