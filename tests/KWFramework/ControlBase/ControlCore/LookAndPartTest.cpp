/*
 * Checks how a look lays out and draws its client part and label text, and how single parts fill,
 * tile and answer colour queries at a point. Most tests build a descriptor, create the look or
 * part, give it a size, font and text, draw it into a recording renderer and inspect the recorded
 * operations. The size must be set before drawing, since the client rectangle and text box derive
 * from it. Recorded operations add up within a test, so later counts include earlier drawing. One
 * test draws with the GDI renderer instead and measures real pixels.
 */
#include "Support/ControlTestSupport.h"

#include "KWFramework/ControlBase/LLook.h"
#include "KWFramework/ControlBase/LVisualPart.h"
#include "KWFramework/Renderer/Gdi/LGDIRenderer.h"
#include "Platform/Graphics/Surface.h"
#include "Support/RendererTestSupport.h"

#include <gtest/gtest.h>

using namespace ControlTestSupport;

namespace {

// The renderer is created by its member initialiser, so it already exists when the constructor
// body begins the recording. Tests can draw at once and need no begin or end of their own.
class LookTest : public ::testing::Test {
protected:
    LookTest() { renderer->Begin(); }
    ~LookTest() override { renderer->End(); }

    // A RectList rectangle is given by its edges, unlike RectT, which holds a position and a size:
    // {50, 20, 60, 30} here is 10 wide and 10 high.
    static RectList Region(std::initializer_list<RectList::Rect> rects)
    {
        RectList list;
        for (const RectList::Rect& r : rects)
            list.Add(r);
        return list;
    }

    TestApplication app;
    RCPtr<RecordingRenderer> renderer{new RecordingRenderer()};
    // Gives the recording renderer as the base type that the drawing calls take. Both pointers
    // refer to the same object, so the operations still land in renderer.
    RCPtr<LRenderer> base() { return RCPtr<LRenderer>(renderer.Get()); }
};

// A green look with the text box.
RCPtr<LLookDescriptor> LookWithText(const LookTextBox& box, const RCPtr<LVisualPartDescriptor>& textPart,
                                    const RCPtr<LNonClientList>& nonClient = nullptr)
{
    return TextLook(0xFF00FF00, box, textPart, nullptr, nonClient);
}

// The fill is given as ARGB, like the other colours in these tests, and converted because the
// bitmap factory takes a ColorRGBA.
RCPtr<LBitmap> Bitmap(int width, int height, std::uint32_t fill)
{
    ColorRGBA colour;
    colour.FromARGB(fill);
    RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap({width, height}, colour);
    return bitmap;
}

// Writes straight into the image buffer, so the coordinates must lie inside the bitmap. The tests
// do this before they hand the bitmap to a part or an overlay.
void SetPixel(const RCPtr<LBitmap>& bitmap, int x, int y, std::uint32_t argb)
{
    *bitmap->GetImageBuffer()->GetPixelAddress(x, y) = argb;
}

TEST_F(LookTest, ClientRectangleFromOffsetsAndScale)
{
    struct Case {
        DockedPartLayout inset;
        float scale;
        int width, height;
        RectT<int> expected;
    };
    DockedPartLayout usual;
    usual.left = 1;
    usual.right = -1;
    usual.bottom = -3;
    DockedPartLayout wide;
    wide.left = 150;
    // The offsets move the edges inwards and grow with the scale. At scale 1 the width is 100 - 1
    // - 1 = 98 and the height 40 - 3 = 37. At scale 2 the offsets double, giving 200 - 2 - 2 = 196
    // and 80 - 6 = 74. A left offset of 150 in a width of 100 stops at the right edge, so the
    // width becomes 0 and not negative.
    const Case cases[] = {
        {usual, 1.0f, 100, 40, {1, 0, 98, 37}},
        {usual, 2.0f, 200, 80, {2, 0, 196, 74}},
        {wide, 1.0f, 100, 40, {100, 0, 0, 40}},
    };
    for (const Case& c : cases) {
        const RCPtr<LLook> look = LLook::Create(SolidLook(0xFF0000FF, c.inset), false);
        // The scale is set before the size, so the rectangle read below reflects both.
        look->SetScale(c.scale);
        look->SetSize(c.width, c.height);
        const RectT<int>& r = look->GetClientRect();
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

TEST_F(LookTest, TextBoxRoundsItsSizeAndTruncatesItsPosition)
{
    // Each edge is the relative share of the look's size plus the absolute offset. Horizontally
    // the edges are 22 and 140 - 8 = 132, so the width is 110. Vertically they are 0.15 * 31 =
    // 4.65 and 0.85 * 31 = 26.35: the height 21.7 rounds to 22, while the position 4.65 is cut to
    // 4.
    LookTextBox box;
    box.xFarRelative = 1.0f;
    box.xNearAbsolute = 22;
    box.xFarAbsolute = -8;
    box.yNearRelative = 0.15f;
    box.yFarRelative = 0.85f;
    const RCPtr<LLook> look = LLook::Create(LookWithText(box, SolidPart(0xFFFFFFFF)), false);
    look->SetSize(140, 31);
    EXPECT_EQ(look->GetTextBox().x, 110);
    EXPECT_EQ(look->GetTextBox().y, 22);
    EXPECT_EQ(look->GetTextPosition().x, 22);
    EXPECT_EQ(look->GetTextPosition().y, 4);
}

TEST_F(LookTest, SameTextKeepsTheLaidOutLines)
{
    LookTextBox box;
    box.xFarRelative = 1.0f;
    box.yFarRelative = 1.0f;
    const RCPtr<LLook> look = LLook::Create(LookWithText(box, SolidPart(0xFFFFFFFF)), false);
    look->SetSize(100, 20);
    look->SetFont(LFont::GetFont(u"Test Sans", 9.0f, 0));
    // SetText reports whether the text changed. The second call with the same text returns false
    // and must leave the finished line rectangles alone, which avoids a new layout for every
    // repeated assignment.
    EXPECT_TRUE(look->SetText(u"hello"));
    // Asked for its effect, not its value: the count needs the lines, so they are laid out before
    // the rectangles are read.
    look->GetTextLayout()->GetLineCount();
    EXPECT_FALSE(look->GetTextLayout()->GetLineRects().empty());
    EXPECT_FALSE(look->SetText(u"hello"));
    EXPECT_FALSE(look->GetTextLayout()->GetLineRects().empty());
}

TEST_F(LookTest, EmptyNonClientListDrawsOnlyClientAndText)
{
    LookTextBox box;
    box.xFarRelative = 1.0f;
    box.yFarRelative = 1.0f;
    const RCPtr<LLook> look = LLook::Create(LookWithText(box, SolidPart(0xFFFFFFFF), LNonClientList::GetEmpty()), false);
    look->SetSize(50, 20);
    look->SetFont(LFont::GetFont(u"Test Sans", 9.0f, 0));
    look->SetText(u"ab");
    const RectList dirty = Region({{0, 0, 50, 20}});
    // Drawing happens in three separate passes, and the check for no fills must come before the
    // foreground pass, because the recording is not cleared in between. The client part then adds
    // one fill and the label one text operation.
    look->DrawBackground(base(), dirty);
    EXPECT_TRUE(renderer->OpsOf("fill").empty());
    look->DrawForeground(base(), dirty);
    look->DrawLabelText(base(), dirty, {0.0, 0.0});
    EXPECT_EQ(renderer->OpsOf("fill").size(), 1u);
    ASSERT_EQ(renderer->OpsOf("text").size(), 1u);
    EXPECT_EQ(renderer->OpsOf("text")[0].text, "ab");
    // A depth of 0 means that each saved renderer state was restored, so the clip set for the look
    // does not leak into later drawing.
    EXPECT_EQ(renderer->SavedDepth(), 0u);
}

TEST_F(LookTest, TwoDirtyRectanglesDrawTheClientPartTwiceEachClipped)
{
    const RCPtr<LLook> look = LLook::Create(SolidLook(0xFF0000FF), false);
    look->SetSize(100, 40);
    look->DrawForeground(base(), Region({{0, 0, 10, 10}, {50, 20, 60, 30}}));
    const std::vector<RenderOp> fills = renderer->OpsOf("fill");
    ASSERT_EQ(fills.size(), 2u);
    // Both dirty rectangles are 10 by 10, so the clipped areas add up to 200. The sum does not
    // depend on which is drawn first, and a fill clipped only to the look would already count 100
    // * 40 = 4000.
    EXPECT_EQ(fills[0].clip.width * fills[0].clip.height + fills[1].clip.width * fills[1].clip.height, 200.0);
}

TEST_F(LookTest, OverlayReplacingTheClientStillLetsTheClientAnswerHits)
{
    const RCPtr<LLook> look = LLook::Create(SolidLook(0xFF0000FF), false);
    look->SetSize(20, 20);
    const RCPtr<LBitmap> overlay = Bitmap(20, 20, 0x00000000);
    // This is the only opaque pixel of an otherwise transparent overlay, so the two colour queries
    // below can tell the overlay's answer from the client's.
    SetPixel(overlay, 3, 3, 0xFF112233);
    // With true as the last argument, the overlay is drawn in place of the client part: one bitmap
    // and no fill. Hit testing still falls through where the overlay is transparent, so point 10,
    // 10 gives the client's blue.
    EXPECT_EQ(look->SetOverlay(overlay, 0, true), 0);
    look->DrawForeground(base(), Region({{0, 0, 20, 20}}));
    EXPECT_TRUE(renderer->OpsOf("fill").empty());
    EXPECT_EQ(renderer->OpsOf("bitmap").size(), 1u);
    EXPECT_EQ(look->GetColorAtPoint(3, 3), 0xFF112233u);
    EXPECT_EQ(look->GetColorAtPoint(10, 10), 0xFF0000FFu);
    // Removing the overlay returns 0 for a change, and removing it again returns 1 because there
    // is none left.
    EXPECT_EQ(look->SetOverlay(nullptr, 0, true), 0);
    EXPECT_EQ(look->SetOverlay(nullptr, 0, true), 1);
}

// An image or gradient cannot colour text: such a look draws no text and
// paints on (it used to raise a domain error from every paint).
TEST_F(LookTest, TextPartThatIsNoPlainColourDrawsNoText)
{
    LookTextBox box;
    box.xFarRelative = 1.0f;
    box.yFarRelative = 1.0f;
    ColorRGBA red(1, 0, 0, 1), blue(0, 0, 1, 1);
    const RCPtr<LVisualPartDescriptor> gradient =
        MakePartFromColorizer(MakeColorizer(red, kColorizerLinearGradient, blue, 0, 0, 1, 1), 8, 8, 0, 1.0f, ImageSource());
    const RCPtr<LVisualPartDescriptor> image = MakePartFromBitmap(Bitmap(4, 4, 0xFF808080), 0, 1.0f, ImageSource());
    // Both kinds of part go through the same checks. The recording can be shared between the
    // passes because it must stay without text throughout.
    for (const RCPtr<LVisualPartDescriptor>& part : {gradient, image}) {
        const RCPtr<LLook> look = LLook::Create(LookWithText(box, part), false);
        look->SetSize(50, 20);
        look->SetFont(LFont::GetFont(u"Test Sans", 9.0f, 0));
        look->SetText(u"text");
        EXPECT_NO_THROW(look->DrawLabelText(base(), Region({{0, 0, 50, 20}}), {0.0, 0.0}));
        EXPECT_TRUE(renderer->OpsOf("text").empty());
        // Leaving early without drawing text must still restore any renderer state that was saved
        // on the way.
        EXPECT_EQ(renderer->SavedDepth(), 0u);
    }
}

// Each character is 8 pixels wide and each line 16 high (the recording
// renderer's measures); text ops and their clips are in look coordinates.
TEST_F(LookTest, LabelLinesArePlacedInTheTextBoxByAlignmentAndWrap)
{
    struct Case {
        const char* name;
        int width, height;
        LookTextBox box;
        bool wrap;
        const char16_t* text;
        std::vector<std::pair<std::string, PointT<int>>> lines;
        RectT<double> clip;
    };
    LookTextBox whole;
    whole.xFarRelative = 1.0f;
    whole.yFarRelative = 1.0f;
    LookTextBox centred = whole;
    centred.xAlignment = 0.5f;
    centred.yAlignment = 0.5f;
    // In a look of 140 by 40 this box starts at 22, 4 and measures 140 - 8 - 22 = 110 by 40 - 5 -
    // 4 = 31, which is also the clip expected for both inset cases.
    LookTextBox inset = whole;
    inset.xNearAbsolute = 22;
    inset.xFarAbsolute = -8;
    inset.yNearAbsolute = 4;
    inset.yFarAbsolute = -5;
    LookTextBox insetRight = inset;
    insetRight.xAlignment = 1.0f;
    // "No device was" would need 13 * 8 = 104 pixels, more than 100, so the line breaks after "No
    // device ". The trailing space counts when centring: 10 characters are 80 pixels, so x is (100
    // - 80) / 2 = 10, and three lines of 16 start at (60 - 48) / 2 = 6. Without wrap, "two words
    // here" keeps its 112 pixels on one line. Aligned right, "abc" starts at 22 + 110 - 24 = 108.
    const Case cases[] = {
        // 15 characters, 120 pixels, centred in 200 by 44.
        {"caption centred", 200, 44, centred, false, u"UPDATE FIRMWARE", {{"UPDATE FIRMWARE", {40, 14}}},
         {0, 0, 200, 44}},
        {"wrapped at spaces", 100, 60, whole, true, u"No device was found here",
         {{"No device ", {0, 0}}, {"was found ", {0, 16}}, {"here", {0, 32}}}, {0, 0, 100, 60}},
        {"wrapped and centred", 100, 60, centred, true, u"No device was found here",
         {{"No device ", {10, 6}}, {"was found ", {10, 22}}, {"here", {34, 38}}}, {0, 0, 100, 60}},
        {"line feeds without wrap", 100, 60, whole, false, u"one\ntwo words here",
         {{"one", {0, 0}}, {"two words here", {0, 16}}}, {0, 0, 100, 60}},
        // A box away from the look's corner clips to itself, not to a box of
        // its size at the corner.
        {"inset box", 140, 40, inset, false, u"abcdefghijklm", {{"abcdefghijklm", {22, 4}}}, {22, 4, 110, 31}},
        {"inset box, right", 140, 40, insetRight, false, u"abc", {{"abc", {108, 4}}}, {22, 4, 110, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The renderer is shared by all cases, so the operations of the previous one are dropped
        // to make the counts below belong to this case alone.
        renderer->ops.clear();
        const RCPtr<LLook> look = LLook::Create(LookWithText(c.box, SolidPart(0xFFFFFFFF)), c.wrap);
        look->SetSize(c.width, c.height);
        look->SetFont(LFont::GetFont(u"Test Sans", 9.0f, 0));
        look->SetText(c.text);
        look->DrawLabelText(base(), Region({{0, 0, c.width, c.height}}), {0.0, 0.0});
        const std::vector<RenderOp> texts = renderer->OpsOf("text");
        // Stops the test when the counts differ, because the loop uses the same index for both
        // lists.
        ASSERT_EQ(texts.size(), c.lines.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].text, c.lines[i].first);
            EXPECT_EQ(texts[i].rect.x, c.lines[i].second.x) << texts[i].text;
            EXPECT_EQ(texts[i].rect.y, c.lines[i].second.y) << texts[i].text;
            // Each line carries the clip of the whole text box, not of its own row, so every
            // operation of a case is compared with the same rectangle.
            EXPECT_EQ(texts[i].clip.x, c.clip.x);
            EXPECT_EQ(texts[i].clip.y, c.clip.y);
            EXPECT_EQ(texts[i].clip.width, c.clip.width);
            EXPECT_EQ(texts[i].clip.height, c.clip.height);
            if (c.wrap) { // wrapped lines fit the box, a trailing space aside
                EXPECT_LE(RecordingRenderer::kAdvance * int(c.lines[i].first.size()),
                          c.width + RecordingRenderer::kAdvance);
            }
        }
        EXPECT_EQ(renderer->SavedDepth(), 0u);
    }
}

// Fonts and text layout measure with the first root window's renderer when
// no measurer is installed; a text laid out before any window could measure
// is laid out again once one can.
TEST_F(LookTest, TextLaidOutBeforeAnyWindowIsMeasuredByTheFirstWindowsRenderer)
{
    // The measurement source is shared by the whole process, so it is cleared first. The next line
    // makes sure that nothing else can measure before a window exists.
    SetMeasurementRendererSource(nullptr);
    ASSERT_EQ(GetMeasurementRenderer(), nullptr);
    LookTextBox box;
    box.xFarRelative = 1.0f;
    box.yFarRelative = 1.0f;
    box.xAlignment = 0.5f;
    box.yAlignment = 0.5f;
    const RCPtr<LLook> look = LLook::Create(LookWithText(box, SolidPart(0xFFFFFFFF)), true);
    look->SetSize(100, 44);
    look->SetFont(LFont::GetFont(u"Measured Once A Window Exists", 9.0f, 0));
    look->SetText(u"SCAN FOR DEVICE");
    // The reference is kept across the creation of the windows, and the text is not set again. Any
    // change in the lines therefore comes from the layout noticing that it can measure now.
    LFontText& layout = *look->GetTextLayout();
    // Without a measurer the text stays on one line, although its 15 characters would take 120
    // pixels in a box of 100.
    EXPECT_EQ(layout.GetLineCount(), 1u);
    {
        // Two windows are opened to show that the first one keeps supplying the measures and is
        // not replaced by a later one.
        Window first;
        Window second;
        EXPECT_EQ(GetMeasurementRenderer().Get(), static_cast<LMeasurementRenderer*>(first.renderer.Get()));
        // Wrapped to 100 pixels: two lines of 16, centred.
        ASSERT_EQ(layout.GetLineCount(), 2u);
        // At 8 pixels a character, "SCAN FOR " is 72 wide with its trailing space and "DEVICE" is
        // 48, which gives the left edges 14 and 26 below. Two lines of 16 in a height of 44 start
        // at 6 and 22.
        EXPECT_EQ(std::u16string(layout.GetLineTexts().GetAt(0).GetView()), u"SCAN FOR ");
        EXPECT_EQ(std::u16string(layout.GetLineTexts().GetAt(1).GetView()), u"DEVICE");
        EXPECT_EQ(layout.GetLineRects()[0].x, (100.0f - 72.0f) / 2);
        EXPECT_EQ(layout.GetLineRects()[0].y, (44.0f - 32.0f) / 2);
        EXPECT_EQ(layout.GetLineRects()[1].x, (100.0f - 48.0f) / 2);
        EXPECT_EQ(layout.GetLineRects()[1].y, (44.0f - 32.0f) / 2 + 16.0f);
    }
    // Both windows ended with the block, so there is no renderer left to measure with, and none
    // may be handed out.
    EXPECT_EQ(GetMeasurementRenderer(), nullptr);
}

// Label text drawn with DejaVu through the drawing library, as the window
// draws it: captions sit in the middle of their button, and a long text
// wraps onto lines inside its label. The pictures are kept for a person to
// look at.
TEST(LookTextPixels, DejaVuCaptionsAreCentredAndLongTextsWrapInsideTheirBox)
{
    TestApplication app;
    const RCPtr<LGDIRenderer> gdi(new LGDIRenderer);
    // The function holds its own reference to the renderer, so the renderer stays available for
    // measuring until the source is reset at the end of the test.
    SetMeasurementRendererSource([gdi] { return RCPtr<LMeasurementRenderer>(gdi.Get()); });
    struct Case {
        const char* name;
        int width, height;
        float align;
        bool wrap;
        float points;
        std::int32_t style;
        const char16_t* text;
        std::uint32_t lines; // laid out, empty ones too
        int bands;           // of ink
    };
    // The third text holds two sentences with an empty line between them: three lines are laid
    // out, but only two of them leave ink. The fourth has no line feeds, so its two lines come
    // from wrapping alone.
    const Case cases[] = {
        {"update-firmware", 200, 44, 0.5f, false, 11.0f, 1, u"UPDATE FIRMWARE", 1, 1},
        {"scan-for-device", 200, 44, 0.5f, false, 11.0f, 1, u"SCAN FOR DEVICE", 1, 1},
        {"exit", 200, 44, 0.5f, false, 11.0f, 1, u"EXIT", 1, 1},
        {"no-device-found", 680, 90, 0.0f, true, 12.0f, 0,
         u"No Vantor TORVEX device was found.\n\nTurn on and connect your Vantor TORVEX and click the \"SCAN FOR "
         u"DEVICE\" button.",
         3, 2},
        {"downgrade-warning", 680, 80, 0.0f, true, 12.0f, 0,
         u"WARNING: You are attempting to update the firmware to a version that is either lower or the same as what "
         u"is currently on the device.",
         2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookTextBox box;
        box.xFarRelative = 1.0f;
        box.yFarRelative = 1.0f;
        box.xAlignment = c.align;
        box.yAlignment = c.align;
        const RCPtr<LLook> look = LLook::Create(LookWithText(box, SolidPart(0xFFFFFFFF)), c.wrap);
        look->SetSize(c.width, c.height);
        look->SetFont(LFont::GetFont(u"DejaVu Sans", c.points, c.style));
        look->SetText(c.text);

        RCPtr<LRenderContextInfo> context;
        // The context comes back through the last argument and owns the surface that is read
        // later, so it has to live until the pixels have been measured.
        ASSERT_EQ(0, gdi->InitRenderContextInfo({0, 0, c.width, c.height}, nullptr, true, context));
        gdi->RenderStart(context);
        RectList dirty;
        dirty.Add({0, 0, c.width, c.height});
        look->DrawLabelText(RCPtr<LRenderer>(gdi.Get()), dirty, {0.0, 0.0});
        // The pixels are read only after the rendering has finished, when the front surface holds
        // the completed picture.
        gdi->RenderFinish(context);
        const Platform::Surface& surface =
            *dynamic_cast<LGDIRenderContextInfo*>(context.Get())->GetFrontSurface()->GetSurface();
        surface.WritePng((RendererTest::ArtifactFolder() / (std::string(c.name) + ".png")).c_str());

        // The ink's extent, and its bands of rows (one per line of text).
        int left = c.width, right = -1, top = c.height, bottom = -1, bands = 0;
        bool previousRowInked = false;
        for (int y = 0; y < c.height; ++y) {
            bool inked = false;
            for (int x = 0; x < c.width; ++x) {
                // The top byte of a pixel is its alpha. Anything under 96 of 255 is treated as
                // empty, so faint smoothing at the glyph edges neither widens the measured extent
                // nor joins two lines of text.
                if ((surface.GetPixel(x, y) >> 24) < 96)
                    continue;
                inked = true;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            // A band starts where an inked row follows an empty one, so a line of text counts once
            // however many rows it covers.
            if (inked && !previousRowInked)
                ++bands;
            previousRowInked = inked;
        }
        // right keeps its starting value of -1 when no pixel was inked, and the margins computed
        // next would then mean nothing.
        ASSERT_GE(right, 0) << "no text drawn";
        // The last column is width - 1, so ink from 30 to 169 in a width of 200 gives a margin of
        // 30 on both sides.
        const int marginLeft = left, marginRight = c.width - 1 - right;
        const int marginTop = top, marginBottom = c.height - 1 - bottom;
        EXPECT_GT(marginRight, 0) << "text reaches the right edge: cut";
        if (c.align == 0.5f) {
            // Centring works on the measured text, not on its ink, and glyphs have some space
            // around them, so a difference of up to 4 pixels is accepted.
            EXPECT_NEAR(marginLeft, marginRight, 4);
            EXPECT_NEAR(marginTop, marginBottom, 4);
        } else {
            EXPECT_LE(marginLeft, 2);
            EXPECT_LE(marginTop, 6);
        }
        EXPECT_EQ(look->GetTextLayout()->GetLineCount(), c.lines);
        EXPECT_EQ(bands, c.bands);
    }
    SetMeasurementRendererSource(nullptr);
}

// Adds nothing to the fixture, but groups the tests of single parts under a name of their own.
class PartTest : public LookTest {};

// An unreadable image leaves a part without image or mask: a plain fill
// with a colorizer, else nothing drawn and transparent everywhere.
TEST_F(PartTest, MissingImageGivesAPlainFillOrNothing)
{
    // The source states a size although its file does not exist, so the part must cope with a
    // failed load and not with an empty description.
    ImageSource missing;
    missing.fileName = u"/nonexistent/skin/missing.png";
    missing.width = 8;
    missing.height = 8;
    ImageSource missingMask = missing;
    missingMask.fileName = u"/nonexistent/skin/mask.png";
    ColorRGBA green(0, 1, 0, 1);
    // The two parts differ in the colorizer: tinted has a green one and can still fill its area,
    // while bare has nothing left to draw with.
    const RCPtr<LVisualPartDescriptor> tinted = MakePartFromImage(missing, 0, MakeColorizer(green), 1.0f, missingMask);
    const RCPtr<LVisualPartDescriptor> bare = MakePartFromImage(missing, 0, nullptr, 1.0f, ImageSource());
    const RCPtr<LVisualPart> tintedPart = tinted->GetVisualPart();
    const RCPtr<LVisualPart> barePart = bare->GetVisualPart();
    ASSERT_TRUE(tintedPart && barePart);
    EXPECT_FALSE(tintedPart->GetImage());
    EXPECT_NO_THROW(tintedPart->Draw(base(), 8, 8));
    EXPECT_EQ(renderer->OpsOf("fill").size(), 1u);
    EXPECT_EQ(tintedPart->GetColorAtPoint(2.0f, 2.0f, 16.0f, 16.0f), 0xFF00FF00u);
    EXPECT_NO_THROW(barePart->Draw(base(), 8, 8));
    // The count is still 1 from the tinted part, so drawing the bare part has added nothing.
    EXPECT_EQ(renderer->OpsOf("fill").size(), 1u);
    EXPECT_EQ(barePart->GetColorAtPoint(2.0f, 2.0f, 16.0f, 16.0f) >> 24, 0u);
}

TEST_F(PartTest, DockedPartWithoutPartDrawsNothingAndIsTransparent)
{
    DockedPartLayout layout;
    layout.sideMask = 15;
    // A docked part without a visual part goes into the non-client list, and a second one serves
    // as the client, so both drawing passes and the colour query have to cope with the null.
    RCPtr<LDockedPart> empty = MakeDockedPart(nullptr, layout);
    ConstRCPtrArray<LDockedPart> parts;
    parts.Insert(0, ConstRCPtr<LDockedPart>(empty));
    const RCPtr<LLookDescriptor> descriptor = LLookDescriptor::Create(
        MakeLookDescriptorBase(MakeDockedPart(nullptr, layout), MakeNonClientList(parts), nullptr));
    const RCPtr<LLook> look = LLook::Create(descriptor, false);
    look->SetSize(10, 10);
    look->DrawBackground(base(), Region({{0, 0, 10, 10}}));
    look->DrawForeground(base(), Region({{0, 0, 10, 10}}));
    EXPECT_TRUE(renderer->OpsOf("fill").empty());
    EXPECT_EQ(look->GetColorAtPoint(5, 5) >> 24, 0u);
}

TEST_F(PartTest, DrawingAndHitTestingByResizeType)
{
    const RCPtr<LVisualPart> centred = SolidPart(0xFF0000FF, 4, 4)->GetVisualPart();
    const RCPtr<LVisualPart> tinted = MakePartFromColorizer(MakeColorizer(ColorRGBA(0, 0, 1, 1)), 4, 4, 2, 1.0f,
                                                            ImageSource())->GetVisualPart();
    // A part of 4 by 4 drawn into 10 by 9 keeps its size and is centred: x is (10 - 4) / 2 = 3,
    // and y is 2.5 cut to 2.
    tinted->Draw(base(), 10, 9);
    ASSERT_EQ(renderer->OpsOf("fill").size(), 1u);
    const RenderOp fill = renderer->OpsOf("fill")[0];
    EXPECT_EQ(fill.rect.x, 3);
    EXPECT_EQ(fill.rect.y, 2);
    EXPECT_EQ(fill.rect.width, 4);
    (void)centred;

    const RCPtr<LBitmap> tile = Bitmap(64, 64, 0x00000000);
    SetPixel(tile, 2, 7, 0xFFABCDEF);
    const RCPtr<LVisualPart> tiled = MakePartFromBitmap(tile, 1, 1.0f, ImageSource())->GetVisualPart();
    // The point is rounded before it is folded into the 64 pixel tile: 130.4 becomes 130 and then
    // 2, and 70.6 becomes 71 and then 7. Cutting off the fraction would give row 6 and miss the
    // marked pixel.
    EXPECT_EQ(tiled->GetColorAtPoint(130.4f, 70.6f, 200.0f, 200.0f), 0xFFABCDEFu);
    // 230 lies outside the drawn width of 200, so the answer is the fixed transparent white and
    // not a pixel of a repeated tile.
    EXPECT_EQ(tiled->GetColorAtPoint(230.0f, 10.0f, 200.0f, 200.0f), 0x00FFFFFFu);
}

TEST_F(PartTest, TiledPartWithoutAreaIsTransparent)
{
    // Folding a point into a tile takes a remainder by its width and height, which is undefined
    // for 0. Each side is tried at zero, and one is negative, and all give transparent white.
    for (const auto& [width, height] : {std::pair{0, 8}, std::pair{8, 0}, std::pair{-3, 8}}) {
        const RCPtr<LVisualPart> part = MakePartFromColorizer(MakeColorizer(ColorRGBA(1, 0, 0, 1)), width, height, 1,
                                                              1.0f, ImageSource())->GetVisualPart();
        EXPECT_EQ(part->GetColorAtPoint(5.0f, 5.0f, 20.0f, 20.0f), 0x00FFFFFFu);
    }
}

TEST_F(PartTest, OnePixelLineOfAReducedImageStaysHittable)
{
    // Drawn at 10 by 10, each drawn pixel stands for 4 by 4 image pixels. Looking only at the
    // first column of such a block, 12, would miss the line at 13, so the whole block has to be
    // considered.
    const RCPtr<LBitmap> image = Bitmap(40, 40, 0x00000000);
    for (int y = 0; y < 40; ++y)
        SetPixel(image, 13, y, 0xFF00FF00);
    const RCPtr<LVisualPart> part = MakePartFromBitmap(image, 0, 1.0f, ImageSource())->GetVisualPart();
    // Drawn at a quarter: the column lands in drawn x 3 (image 12 to 15).
    EXPECT_EQ(part->GetColorAtPoint(3.0f, 5.0f, 10.0f, 10.0f), 0xFF00FF00u);
    // Drawn x 6 covers the image columns 24 to 27, which are all transparent, so the wider search
    // does not make empty places hittable.
    EXPECT_EQ(part->GetColorAtPoint(6.0f, 5.0f, 10.0f, 10.0f) >> 24, 0u);
}

TEST_F(PartTest, ZeroAlphaModifierDrawsNothingAndIsTransparent)
{
    // The last argument is the alpha modifier. At 0 the part skips the fill altogether instead of
    // recording an invisible one, and a point on it reads as transparent although its colour is
    // opaque.
    const RCPtr<LVisualPart> part = SolidPart(0xFF0000FF, 4, 4, 0.0f)->GetVisualPart();
    part->Draw(base(), 4, 4);
    EXPECT_TRUE(renderer->OpsOf("fill").empty());
    EXPECT_EQ(part->GetColorAtPoint(1, 1) >> 24, 0u);
}

TEST_F(PartTest, InMemoryImagesAreTheirOwnPartsNamedByAddress)
{
    // The two bitmaps have the same size and content, so only their identity can tell them apart.
    // Asking again for the first returns the existing descriptor, while the second gets its own.
    const RCPtr<LBitmap> first = Bitmap(4, 4, 0xFF000000);
    const RCPtr<LBitmap> second = Bitmap(4, 4, 0xFF000000);
    const RCPtr<LVisualPartDescriptor> a = MakePartFromBitmap(first, 0, 1.0f, ImageSource());
    const RCPtr<LVisualPartDescriptor> b = MakePartFromBitmap(second, 0, 1.0f, ImageSource());
    EXPECT_EQ(MakePartFromBitmap(first, 0, 1.0f, ImageSource()).Get(), a.Get());
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_TRUE(a->IsInMemory());
    char address[32];
    // The name must start with a star, the bitmap's address in capital hexadecimal digits and a
    // colon. The cast matches the long long format, and 16 digits with the two signs and the final
    // zero fit easily in 32 bytes.
    std::snprintf(address, sizeof address, "*%llX:", static_cast<unsigned long long>(
                                                         reinterpret_cast<std::uintptr_t>(first.Get())));
    EXPECT_EQ(Utf8(a->GetName()).rfind(address, 0), 0u) << Utf8(a->GetName());
    // The part refers to the very bitmap it was made from, not to a copy.
    EXPECT_EQ(a->GetVisualPart()->GetImage().Get(), first.Get());
}

TEST_F(PartTest, PartLivesWhileLooksHoldItAndIsMadeAgainAfterwards)
{
    // The descriptor outlives the parts it hands out. While one is held, a second request returns
    // the same object. After the inner block has released it, the descriptor must still be able to
    // supply a part.
    const RCPtr<LVisualPartDescriptor> descriptor = SolidPart(0xFF0A0B0C, 6, 6);
    LVisualPart* made = nullptr;
    {
        const RCPtr<LVisualPart> part = descriptor->GetVisualPart();
        made = part.Get();
        EXPECT_EQ(descriptor->GetVisualPart().Get(), made);
    }
    const RCPtr<LVisualPart> again = descriptor->GetVisualPart();
    EXPECT_TRUE(again);
}

} // namespace
