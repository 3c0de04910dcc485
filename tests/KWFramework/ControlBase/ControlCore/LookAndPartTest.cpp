#include "Support/ControlTestSupport.h"

#include "KWFramework/ControlBase/LLook.h"
#include "KWFramework/ControlBase/LVisualPart.h"

#include <gtest/gtest.h>

using namespace ControlTestSupport;

namespace {

class LookTest : public ::testing::Test {
protected:
    LookTest() { renderer->Begin(); }
    ~LookTest() override { renderer->End(); }

    static RectList Region(std::initializer_list<RectList::Rect> rects)
    {
        RectList list;
        for (const RectList::Rect& r : rects)
            list.Add(r);
        return list;
    }

    TestApplication app;
    RCPtr<RecordingRenderer> renderer{new RecordingRenderer()};
    RCPtr<LRenderer> base() { return RCPtr<LRenderer>(renderer.Get()); }
};

RCPtr<LLookDescriptor> LookWithText(const LookTextBox& box, const RCPtr<LVisualPartDescriptor>& textPart,
                                    const RCPtr<LNonClientList>& nonClient = nullptr)
{
    DockedPartLayout layout;
    layout.sideMask = 15;
    RCPtr<LLookTextDescriptor> text(new LLookTextDescriptor(box, textPart, nullptr));
    return LLookDescriptor::Create(
        MakeLookDescriptorBase(MakeDockedPart(SolidPart(0xFF00FF00), layout), nonClient, text));
}

RCPtr<LBitmap> Bitmap(int width, int height, std::uint32_t fill)
{
    ColorRGBA colour;
    colour.FromARGB(fill);
    RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap({width, height}, colour);
    return bitmap;
}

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
    const Case cases[] = {
        {usual, 1.0f, 100, 40, {1, 0, 98, 37}},
        {usual, 2.0f, 200, 80, {2, 0, 196, 74}},
        {wide, 1.0f, 100, 40, {100, 0, 0, 40}},
    };
    for (const Case& c : cases) {
        const RCPtr<LLook> look = LLook::Create(SolidLook(0xFF0000FF, c.inset), false);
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
    EXPECT_TRUE(look->SetText(u"hello"));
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
    look->DrawBackground(base(), dirty);
    EXPECT_TRUE(renderer->OpsOf("fill").empty());
    look->DrawForeground(base(), dirty);
    look->DrawLabelText(base(), dirty, {0.0, 0.0});
    EXPECT_EQ(renderer->OpsOf("fill").size(), 1u);
    ASSERT_EQ(renderer->OpsOf("text").size(), 1u);
    EXPECT_EQ(renderer->OpsOf("text")[0].text, "ab");
    EXPECT_EQ(renderer->SavedDepth(), 0u);
}

TEST_F(LookTest, TwoDirtyRectanglesDrawTheClientPartTwiceEachClipped)
{
    const RCPtr<LLook> look = LLook::Create(SolidLook(0xFF0000FF), false);
    look->SetSize(100, 40);
    look->DrawForeground(base(), Region({{0, 0, 10, 10}, {50, 20, 60, 30}}));
    const std::vector<RenderOp> fills = renderer->OpsOf("fill");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].clip.width * fills[0].clip.height + fills[1].clip.width * fills[1].clip.height, 200.0);
}

TEST_F(LookTest, OverlayReplacingTheClientStillLetsTheClientAnswerHits)
{
    const RCPtr<LLook> look = LLook::Create(SolidLook(0xFF0000FF), false);
    look->SetSize(20, 20);
    const RCPtr<LBitmap> overlay = Bitmap(20, 20, 0x00000000);
    SetPixel(overlay, 3, 3, 0xFF112233);
    EXPECT_EQ(look->SetOverlay(overlay, 0, true), 0);
    look->DrawForeground(base(), Region({{0, 0, 20, 20}}));
    EXPECT_TRUE(renderer->OpsOf("fill").empty());
    EXPECT_EQ(renderer->OpsOf("bitmap").size(), 1u);
    EXPECT_EQ(look->GetColorAtPoint(3, 3), 0xFF112233u);
    EXPECT_EQ(look->GetColorAtPoint(10, 10), 0xFF0000FFu);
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
    for (const RCPtr<LVisualPartDescriptor>& part : {gradient, image}) {
        const RCPtr<LLook> look = LLook::Create(LookWithText(box, part), false);
        look->SetSize(50, 20);
        look->SetFont(LFont::GetFont(u"Test Sans", 9.0f, 0));
        look->SetText(u"text");
        EXPECT_NO_THROW(look->DrawLabelText(base(), Region({{0, 0, 50, 20}}), {0.0, 0.0}));
        EXPECT_TRUE(renderer->OpsOf("text").empty());
        EXPECT_EQ(renderer->SavedDepth(), 0u);
    }
}

class PartTest : public LookTest {};

// An unreadable image leaves a part without image or mask: a plain fill
// with a colorizer, else nothing drawn and transparent everywhere.
TEST_F(PartTest, MissingImageGivesAPlainFillOrNothing)
{
    ImageSource missing;
    missing.fileName = u"/nonexistent/skin/missing.png";
    missing.width = 8;
    missing.height = 8;
    ImageSource missingMask = missing;
    missingMask.fileName = u"/nonexistent/skin/mask.png";
    ColorRGBA green(0, 1, 0, 1);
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
    EXPECT_EQ(renderer->OpsOf("fill").size(), 1u);
    EXPECT_EQ(barePart->GetColorAtPoint(2.0f, 2.0f, 16.0f, 16.0f) >> 24, 0u);
}

TEST_F(PartTest, DockedPartWithoutPartDrawsNothingAndIsTransparent)
{
    DockedPartLayout layout;
    layout.sideMask = 15;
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
    EXPECT_EQ(tiled->GetColorAtPoint(130.4f, 70.6f, 200.0f, 200.0f), 0xFFABCDEFu);
    EXPECT_EQ(tiled->GetColorAtPoint(230.0f, 10.0f, 200.0f, 200.0f), 0x00FFFFFFu);
}

TEST_F(PartTest, TiledPartWithoutAreaIsTransparent)
{
    for (const auto& [width, height] : {std::pair{0, 8}, std::pair{8, 0}, std::pair{-3, 8}}) {
        const RCPtr<LVisualPart> part = MakePartFromColorizer(MakeColorizer(ColorRGBA(1, 0, 0, 1)), width, height, 1,
                                                              1.0f, ImageSource())->GetVisualPart();
        EXPECT_EQ(part->GetColorAtPoint(5.0f, 5.0f, 20.0f, 20.0f), 0x00FFFFFFu);
    }
}

TEST_F(PartTest, OnePixelLineOfAReducedImageStaysHittable)
{
    const RCPtr<LBitmap> image = Bitmap(40, 40, 0x00000000);
    for (int y = 0; y < 40; ++y)
        SetPixel(image, 13, y, 0xFF00FF00);
    const RCPtr<LVisualPart> part = MakePartFromBitmap(image, 0, 1.0f, ImageSource())->GetVisualPart();
    // Drawn at a quarter: the column lands in drawn x 3 (image 12 to 15).
    EXPECT_EQ(part->GetColorAtPoint(3.0f, 5.0f, 10.0f, 10.0f), 0xFF00FF00u);
    EXPECT_EQ(part->GetColorAtPoint(6.0f, 5.0f, 10.0f, 10.0f) >> 24, 0u);
}

TEST_F(PartTest, ZeroAlphaModifierDrawsNothingAndIsTransparent)
{
    const RCPtr<LVisualPart> part = SolidPart(0xFF0000FF, 4, 4, 0.0f)->GetVisualPart();
    part->Draw(base(), 4, 4);
    EXPECT_TRUE(renderer->OpsOf("fill").empty());
    EXPECT_EQ(part->GetColorAtPoint(1, 1) >> 24, 0u);
}

TEST_F(PartTest, InMemoryImagesAreTheirOwnPartsNamedByAddress)
{
    const RCPtr<LBitmap> first = Bitmap(4, 4, 0xFF000000);
    const RCPtr<LBitmap> second = Bitmap(4, 4, 0xFF000000);
    const RCPtr<LVisualPartDescriptor> a = MakePartFromBitmap(first, 0, 1.0f, ImageSource());
    const RCPtr<LVisualPartDescriptor> b = MakePartFromBitmap(second, 0, 1.0f, ImageSource());
    EXPECT_EQ(MakePartFromBitmap(first, 0, 1.0f, ImageSource()).Get(), a.Get());
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_TRUE(a->IsInMemory());
    char address[32];
    std::snprintf(address, sizeof address, "*%llX:", static_cast<unsigned long long>(
                                                         reinterpret_cast<std::uintptr_t>(first.Get())));
    EXPECT_EQ(Utf8(a->GetName()).rfind(address, 0), 0u) << Utf8(a->GetName());
    EXPECT_EQ(a->GetVisualPart()->GetImage().Get(), first.Get());
}

TEST_F(PartTest, PartLivesWhileLooksHoldItAndIsMadeAgainAfterwards)
{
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
