/*
 * Checks how text is measured and drawn, and how fonts are shared, against the installed DejaVu
 * Sans. Tabled boxes are compared with what the renderer measures, and the same text is then drawn
 * to see that its ink stays within the box. A small scene is held against a stored picture, and a
 * faded copy of it has to fail the same comparison. Fonts are interned for the whole program, so
 * tests that rely on a fresh font or on consecutive numbers depend on which fonts were asked for
 * before.
 */
#include "KWFramework/Renderer/Gdi/LGDIRenderer.h"
#include "KWFramework/Renderer/LFont.h"
#include "Platform/Graphics/Surface.h"
#include "Platform/Graphics/TextFont.h"
#include "Support/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace KW;

namespace {

// The file that the font system is expected to choose for DejaVu Sans; with the font installed
// elsewhere the metrics test fails.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct MeasureCase {
    const char16_t* text;
    const char16_t* family;
    float points;
    RectT<float> box;
};

// Boxes of DejaVu Sans at 96 dots per inch: (0, ascent, width, height), the
// width the logical extent rounded up plus 3.
const char16_t* const kLongLabel = u"Waiting for the device to enter update mode";

// Trailing spaces count towards the width: at 8 points "A" is 11 wide and "A" with three spaces
// 21. Empty text gives an all-zero box, without the extra 3 and without a line height.
const MeasureCase kMeasureCases[] = {
    {u"", u"DejaVu Sans", 8, {0, 0, 0, 0}},
    {u"A", u"DejaVu Sans", 8, {0, -10, 11, 13}},
    {u"A   ", u"DejaVu Sans", 8, {0, -10, 21, 13}},
    {u"UPDATE FIRMWARE", u"DejaVu Sans", 8, {0, -10, 106, 13}},
    {kLongLabel, u"DejaVu Sans", 8, {0, -10, 241, 13}},
    {u"Gr\u00F6\u00DFe \u2013 \u00C4\u00D6\u00DC \u00E7", u"DejaVu Sans", 8, {0, -10, 80, 13}},
    {u"", u"DejaVu Sans", 9, {0, 0, 0, 0}},
    {u"A", u"DejaVu Sans", 9, {0, -12, 12, 14}},
    {u"A   ", u"DejaVu Sans", 9, {0, -12, 23, 14}},
    {u"UPDATE FIRMWARE", u"DejaVu Sans", 9, {0, -12, 119, 14}},
    {kLongLabel, u"DejaVu Sans", 9, {0, -12, 271, 14}},
    {u"Gr\u00F6\u00DFe \u2013 \u00C4\u00D6\u00DC \u00E7", u"DejaVu Sans", 9, {0, -12, 90, 14}},
    {u"", u"DejaVu Sans", 10, {0, 0, 0, 0}},
    {u"A", u"DejaVu Sans", 10, {0, -13, 13, 16}},
    {u"A   ", u"DejaVu Sans", 10, {0, -13, 25, 16}},
    {u"UPDATE FIRMWARE", u"DejaVu Sans", 10, {0, -13, 132, 16}},
    {kLongLabel, u"DejaVu Sans", 10, {0, -13, 301, 16}},
    {u"Gr\u00F6\u00DFe \u2013 \u00C4\u00D6\u00DC \u00E7", u"DejaVu Sans", 10, {0, -13, 100, 16}},
    {u"", u"DejaVu Sans", 12, {0, 0, 0, 0}},
    {u"A", u"DejaVu Sans", 12, {0, -15, 14, 19}},
    {u"A   ", u"DejaVu Sans", 12, {0, -15, 30, 19}},
    {u"UPDATE FIRMWARE", u"DejaVu Sans", 12, {0, -15, 158, 19}},
    {kLongLabel, u"DejaVu Sans", 12, {0, -15, 360, 19}},
    {u"Gr\u00F6\u00DFe \u2013 \u00C4\u00D6\u00DC \u00E7", u"DejaVu Sans", 12, {0, -15, 119, 19}},
    // A family that is not installed takes the font system's substitute.
    {u"UPDATE FIRMWARE", u"No Such Family", 10, {0, -13, 132, 16}},
};

} // namespace

TEST(FontMetrics, FormulaOnDesignUnits)
{
    struct Case {
        float size;
        float em, ascent, descent, spacing;
        int height, cellAscent, cellDescent;
    };
    // The results equal the design value times the size in pixels, divided by the em and rounded
    // up. At 12 points that is 12 * 96 / 72 = 16 pixels: 16 * 2355 / 2048 = 18.4 gives height 19,
    // 14.5 gives ascent -15 and 3.4 gives descent 4. The ascent is negative as it lies above the
    // baseline. An em of 0 gives zeros instead of a division by zero.
    const Case cases[] = {
        {12, 2048, 1854, 434, 2355, 19, -15, 4},
        {8, 2048, 1901, 483, 2384, 13, -10, 3},
        {10, 1000, 750, 250, 1000, 14, -10, 4},
        {12, 0, 1854, 434, 2355, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that the zeros of the last case are really written.
        int height = -1, ascent = -1, descent = -1;
        LGDIRenderer::ComputeMetrics(c.size, c.em, c.ascent, c.descent, c.spacing, height, ascent, descent);
        EXPECT_EQ(c.height, height) << c.size;
        EXPECT_EQ(c.cellAscent, ascent) << c.size;
        EXPECT_EQ(c.cellDescent, descent) << c.size;
    }
}


TEST(TextMeasurement, BoxesOfDejaVuSansAndTheInkInside)
{
    RCPtr<LGDIRenderer> renderer(new LGDIRenderer);
    for (const MeasureCase& c : kMeasureCases) {
        NarrowString label;
        // The UTF-8 copy only labels failures; measuring and drawing take the wide text.
        ConvertWideToUtf8(label, c.text, -1);
        SCOPED_TRACE(std::string(label.GetText()) + " at " + std::to_string(c.points));
        RCPtr<LFont> font = LFont::GetFont(c.family, c.points, 0);
        const RectT<float> box = renderer->MeasureText(c.text, font);
        EXPECT_EQ(c.box.x, box.x);
        EXPECT_EQ(c.box.y, box.y);
        EXPECT_EQ(c.box.width, box.width);
        EXPECT_EQ(c.box.height, box.height);

        // Drawn at (10, 10), the line box starts at y 9.
        RCPtr<LRenderContextInfo> context;
        // Large enough for the whole table: the widest box, 360, ends at x 370 when drawn at 10,
        // and the tallest, 19, ends at y 28.
        renderer->InitRenderContextInfo({0, 0, 400, 40}, nullptr, true, context);
        renderer->RenderStart(context);
        renderer->DrawText(c.text, font, {10, 10}, ColorRGBA(0, 0, 0, 1));
        renderer->RenderFinish(context);
        // Read only after RenderFinish, when the drawing is complete. The reference points into
        // the context, which has to stay alive while the pixels are scanned.
        const Platform::Surface& surface =
            *dynamic_cast<LGDIRenderContextInfo*>(context.Get())->GetFrontSurface()->GetSurface();
        // Mostly covered pixels lie inside the box. Where the line height
        // rounds below ascent + descent (9 points), the antialiased fringe
        // of a descender may reach one row further.
        int inked = 0;
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x) {
                // The top byte is the alpha. Nothing was filled before the text, so a pixel with
                // alpha 0 is one the text did not touch.
                const std::uint32_t alpha = surface.GetPixel(x, y) >> 24;
                if (alpha == 0)
                    continue;
                ++inked;
                const bool across = x >= 10 && x < 10 + box.width;
                // At 9 points the box is 14 high, so solid pixels may lie in rows 9 to 22 and
                // pixels fainter than half also in row 23.
                const int bottom = 9 + static_cast<int>(box.height) + (alpha < 128 ? 1 : 0);
                EXPECT_TRUE(across && y >= 9 && y < bottom) << "ink at " << x << "," << y << " alpha " << alpha;
            }
        // Works both ways: empty text must leave no ink, and text with a width must leave some, so
        // that the pixel checks above cannot pass on a blank surface.
        EXPECT_EQ(box.width == 0, inked == 0);
    }
}

TEST(TextMeasurement, TextEndsAtItsFirstNul)
{
    RCPtr<LGDIRenderer> renderer(new LGDIRenderer);
    RCPtr<LFont> font = LFont::GetFont(u"DejaVu Sans", 10, 0);
    // The explicit length of 5 carries the NUL and the letters behind it into the string; a view
    // made from the bare literal would already stop after "AB" and test nothing.
    const RectT<float> cut = renderer->MeasureText(WideString(std::u16string_view(u"AB\0CD", 5)), font);
    EXPECT_EQ(renderer->MeasureText(u"AB", font).width, cut.width);
}

namespace {

// Two lines of DejaVu Sans on white, the text's colours at `opacity`.
std::unique_ptr<Platform::Surface> TextScene(float opacity)
{
    RCPtr<LGDIRenderer> renderer(new LGDIRenderer);
    RCPtr<LRenderContextInfo> context;
    renderer->InitRenderContextInfo({0, 0, 200, 60}, nullptr, true, context);
    renderer->RenderStart(context);
    // An opaque white ground turns a difference in text opacity into a difference in colour, which
    // the picture comparison can see.
    renderer->FillRect({0, 0, 200, 60}, ColorRGBA(1, 1, 1, 1), true);
    renderer->DrawText(u"UPDATE FIRMWARE", LFont::GetFont(u"DejaVu Sans", 10, 1), {10, 10},
                       ColorRGBA(0.1f, 0.2f, 0.6f, opacity));
    renderer->DrawText(u"Gr\u00F6\u00DFe \u2013 \u00C4\u00D6\u00DC", LFont::GetFont(u"DejaVu Sans", 12, 4), {10, 32},
                       ColorRGBA(0.8f, 0.1f, 0.1f, opacity));
    renderer->RenderFinish(context);
    const Platform::Surface& drawn = *dynamic_cast<LGDIRenderContextInfo*>(context.Get())->GetFrontSurface()->GetSurface();
    // The drawn surface is reached through the local context, so the caller gets a copy that it
    // owns.
    std::unique_ptr<Platform::Surface> copy = Platform::Surface::Create(drawn.Width(), drawn.Height());
    copy->DrawSurface(drawn, 0, 0, drawn.Width(), drawn.Height(), 0, 0);
    copy->Flush();
    return copy;
}

// Text is antialiased, so a golden of it allows what another build of the
// same fonts and rasteriser may shift at glyph edges: every channel within
// 16 and a mean error of at most 0.5 over the picture (here the picture
// matches exactly). The same text at 75 % opacity, what a wrongly applied
// state alpha draws, lies outside both: about 1,350 pixels beyond 16, the
// worst by 57, a mean error of about 3.
const RendererTest::GoldenTolerance kTextTolerance{16, 0, 0.5};

} // namespace

TEST(TextMeasurement, TextScene)
{
    RendererTest::ExpectMatchesGolden(*TextScene(1.0f), "text", kTextTolerance);
}

TEST(TextMeasurement, TextAtThreeQuartersOpacityFailsTheTextGolden)
{
    const std::unique_ptr<Platform::Surface> faded = TextScene(0.75f);
    // Written before the checks, so the picture can be looked at even when one of them fails.
    faded->WritePng((RendererTest::ArtifactFolder() / "text-75-percent.png").c_str());
    const std::unique_ptr<Platform::Surface> golden = RendererTest::ReadGolden("text");
    ASSERT_NE(nullptr, golden);
    const RendererTest::GoldenComparison found = RendererTest::ComparePictures(*faded, *golden, kTextTolerance.channel);
    EXPECT_FALSE(found.Matches(kTextTolerance))
        << found.pixelsOff << " pixels off, worst " << found.worst << ", mean error " << found.meanError;
    // Failing one limit would be enough for Matches to be false; these two lines ask that the
    // faded text exceeds both, so neither limit is too loose to notice it.
    EXPECT_GT(found.worst, kTextTolerance.channel);
    EXPECT_GT(found.meanError, kTextTolerance.meanError);
}

TEST(FontMetrics, DejaVuSansFromItsOwnTables)
{
    // The font system chooses the DejaVu Sans file, and its own tables give
    // the metrics.
    const std::unique_ptr<Platform::TextFont> chosen = Platform::TextFont::Create("DejaVu Sans", 12, 0);
    EXPECT_EQ(kDejaVuSans, chosen->GetFaceFile());
    Platform::FontDesignMetrics design;
    ASSERT_TRUE(Platform::ReadFontDesignMetrics(kDejaVuSans, 0, design));
    EXPECT_EQ(2048, design.unitsPerEm);
    EXPECT_EQ(design.unitsPerEm, chosen->GetDesignMetrics().unitsPerEm);
    EXPECT_EQ(design.ascent, chosen->GetDesignMetrics().ascent);
    RCPtr<LGDIRenderer> renderer(new LGDIRenderer);
    for (float points : {8.0f, 9.0f, 10.0f, 12.0f}) {
        int expectedHeight = 0, expectedAscent = 0, expectedDescent = 0;
        // The line spacing is the sum of ascent, descent and line gap. The formula itself is
        // checked with fixed numbers in its own test, so this loop shows that GetFontMetrics feeds
        // it the values from the font file.
        LGDIRenderer::ComputeMetrics(points, static_cast<float>(design.unitsPerEm), static_cast<float>(design.ascent),
                                     static_cast<float>(design.descent),
                                     static_cast<float>(design.ascent + design.descent + design.lineGap),
                                     expectedHeight, expectedAscent, expectedDescent);
        int height = 0, ascent = 0, descent = 0;
        ASSERT_EQ(0, renderer->GetFontMetrics(LFont::GetFont(u"DejaVu Sans", points, 0), height, ascent, descent));
        EXPECT_EQ(expectedHeight, height) << points;
        EXPECT_EQ(expectedAscent, ascent) << points;
        EXPECT_EQ(expectedDescent, descent) << points;
    }
}

TEST(FontRecords, OnePerSizeStyleUnitAndFamily)
{
    RCPtr<LGDIRenderer> renderer(new LGDIRenderer);
    RCPtr<LFont> font = LFont::GetFont(u"DejaVu Sans", 11, 0);
    const LGDIRenderer::FontRecord& first = renderer->GetFontRecord(*font, LGDIRenderer::kUnitPoint, 1.0f);
    // The same address means that the record was found again and not built a second time.
    EXPECT_EQ(&first, &renderer->GetFontRecord(*font, LGDIRenderer::kUnitPoint, 1.0f));
    renderer->GetFontRecord(*font, LGDIRenderer::kUnitPoint, 0.5f);
    renderer->GetFontRecord(*font, LGDIRenderer::kUnitPixel, 1.0f);
    // The count covers point units at 1.0, point units at 0.5 and pixels at 1.0; the repeated
    // lookup added nothing.
    EXPECT_EQ(3u, renderer->GetFontRecordCount());
    // Read through the reference taken before two more records were added, so adding records must
    // not move those already there.
    EXPECT_EQ(11.0f, first.emSize);
}

TEST(Fonts, InterningAndUniqueNumbers)
{
    RCPtr<LFont> a = LFont::GetFont(u"Interned Family", 10.0f, 0);
    RCPtr<LFont> b = LFont::GetFont(u"interned family", 10.0f, 0);
    EXPECT_EQ(a.Get(), b.Get());
    // Family names match without regard to case, and the shared font keeps the spelling it was
    // first asked for with.
    EXPECT_EQ(WideString(u"Interned Family"), b->GetFamily());
    RCPtr<LFont> larger = LFont::GetFont(u"Interned Family", 10.5f, 0);
    RCPtr<LFont> bold = LFont::GetFont(u"Interned Family", 10.0f, 1);
    EXPECT_NE(a.Get(), larger.Get());
    EXPECT_NE(a.Get(), bold.Get());
    // Numbers follow the order in which new fonts are made, and b took none because it is the same
    // font as a. Asking for another new font between these lines would break the sums.
    EXPECT_EQ(LFont::GetUniqueID(a) + 1, LFont::GetUniqueID(larger));
    EXPECT_EQ(LFont::GetUniqueID(a) + 2, LFont::GetUniqueID(bold));
    // Finds the existing 10.5 point font, so it uses up no number and the next new family comes
    // directly after bold.
    LFont::GetFont(u"INTERNED FAMILY", 10.5f, 0);
    EXPECT_EQ(LFont::GetUniqueID(bold) + 1, LFont::GetUniqueID(LFont::GetFont(u"Another Family", 1.0f, 0)));
}

TEST(Fonts, MetricsAreMeasuredOnceByTheMeasurementRenderer)
{
    RCPtr<RendererTest::FixedAdvanceRenderer> measuring(new RendererTest::FixedAdvanceRenderer(10, 17, -13, 4));
    // Fonts live for the rest of the program, with the metrics once
    // measured: each run of the test asks for a family of its own.
    static std::int32_t runs = 0;
    RCPtr<LFont> font = LFont::GetFont(WideString(u"Measured Once ") + WideString(++runs, -1), 9.0f, 0);
    // The 0 must not be remembered as the font's height: the same font has to answer 17 once a
    // renderer is installed.
    EXPECT_EQ(0, font->GetHeight()); // nothing to measure with yet
    RendererTest::ScopedMeasurementRenderer installed(measuring);
    EXPECT_EQ(17, font->GetHeight());
    EXPECT_EQ(-13, font->GetAscent());
    EXPECT_EQ(4, font->GetDescent());
    // Height, ascent and descent together cost a single measurement, as the first getter fetches
    // them all.
    EXPECT_EQ(1, measuring->metricCalls);
}

TEST(Fonts, InstalledFamiliesWithTheOneAlias)
{
    LFont::SetFamilySource([] {
        // With this list the first family is known as "Montserrat" only and its listed name is not
        // found, while the second goes by its own name. Case does not matter for either.
        return std::vector<WideString>{WideString(u"Montserrat Regular"), WideString(u"DejaVu Sans")};
    });
    // The counter runs for the whole program, so the test looks at the difference: five lookups
    // enumerate the families once.
    const int before = LFont::GetFamilyEnumerationCount();
    EXPECT_TRUE(LFont::EnumerateFamilies(u"Montserrat"));
    EXPECT_TRUE(LFont::EnumerateFamilies(u"montserrat"));
    EXPECT_FALSE(LFont::EnumerateFamilies(u"Montserrat Regular"));
    EXPECT_TRUE(LFont::EnumerateFamilies(u"dejavu sans"));
    EXPECT_FALSE(LFont::EnumerateFamilies(u"Not Installed"));
    EXPECT_EQ(before + 1, LFont::GetFamilyEnumerationCount());
    // The source is shared by the whole program and has to be put back. It also makes the next
    // lookup drop the scripted list.
    LFont::SetFamilySource(nullptr);
    // The font system's own list: DejaVu is installed for the tests.
    EXPECT_TRUE(LFont::EnumerateFamilies(u"DejaVu Sans"));
    EXPECT_FALSE(LFont::EnumerateFamilies(u"No Such Family"));
}
