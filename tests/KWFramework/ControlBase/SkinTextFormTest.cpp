/*
 * Pins down the exact text forms of the skin model: colorizers, parts, layouts, lists, fonts, text
 * placements and looks. Each table entry holds a function that builds its objects and returns
 * their text, and one parameterised test compares that text and checks that the registries are
 * back at their former sizes. The automatic names tested here begin with "*" and spell out the
 * contents, so a change in number format or field order changes the names too. Two further tests
 * cover very long names and the rounding of colour channels.
 */
#include "SkinTestSupport.h"

#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"
#include "KWFramework/ControlBase/LookTextBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace KW;
using KWTest::Argb;
using KWTest::Layout;
using KWTest::SolidPart;
using KWTest::Utf8;
using KWTest::Wide;
using KWTest::WithHeight;
using KWTest::WithWidth;

// The text box used by the embedded description's labels: full width,
// 15% to 85% of the height, centred both ways.
LookTextBox CentredLabelBox()
{
    LookTextBox box;
    box.xFarRelative = 1.0f;
    box.xAlignment = 0.5f;
    box.yNearRelative = 0.15f;
    box.yFarRelative = 0.85f;
    box.yAlignment = 0.5f;
    return box;
}

RCPtr<LVisualPartDescriptor> BackgroundImagePart()
{
    // No size is passed: the 800 by 630 of the image rectangle also become the part's size. The
    // null colorizer leaves its field empty, which gives the "2::1" in the expected text after the
    // resize mode.
    return MakePartFromImage(ImageSource{Wide("UpdaterBackground.png"), 0, 0, 800, 630}, kResizeCenter, nullptr,
                             1.0f, ImageSource());
}

// A one-pixel frame of four docked parts sharing one tiled grey part.
ConstRCPtrArray<LDockedPart>* MakeFrame(ConstRCPtrArray<LDockedPart>& frame)
{
    // All four docked parts refer to this one part and keep it alive after the local pointer is
    // gone. In the text, 64:37:1 is its width, height and the tile mode.
    const RCPtr<LVisualPartDescriptor> grey = MakePartFromColorizer(MakeColorizer(Argb(0xff4d4d4d)), 64, 37,
                                                                    kResizeTile, 1.0f, ImageSource());
    // Given out of order: the list sorts them.
    frame.Add(MakeDockedPart(grey, WithHeight(Layout(7), 1)));
    // Added as 7, 14, 11, 13, the parts appear in the list's name as 11, 13, 14, 7. The 7 comes
    // last, as it does when comparing text and not numbers.
    frame.Add(MakeDockedPart(grey, WithWidth(Layout(14), 1)));
    frame.Add(MakeDockedPart(grey, WithWidth(Layout(11), 1)));
    frame.Add(MakeDockedPart(grey, WithHeight(Layout(13), 1)));
    // Returns the caller's own array, so that it can be filled and passed on in one expression.
    // The array must outlive that use.
    return &frame;
}

// make is a function and not a finished object, so the objects come into being while the test
// runs, between its two registry snapshots, and not when the table is set up.
struct TextFormCase {
    const char* what;
    std::function<WideString()> make;
    const char* expected;
};

// Prints the description on failure; a std::function has no readable form.
void PrintTo(const TextFormCase& textForm, std::ostream* out)
{
    *out << textForm.what;
}

// In these texts the leading number of a colorizer is its kind: 0 solid, 1 linear, 2 radial. Image
// rectangles go in as left, top, width, height and print as top, left, bottom, right: 10, 20, 30,
// 40 becomes 20:10:60:40, since 20 + 40 = 60 and 10 + 30 = 40.
const TextFormCase kTextForms[] = {
    {"solid colorizer name", [] { return MakeColorizer(Argb(0xff2b2a2a))->GetName(); }, "*0:0xff2b2a2a"},
    {"linear gradient text",
     [] {
         // Gradients print the kind, both colours and the four floats with six decimals; solid
         // colorizers stop after the first colour.
         return MakeColorizer(Argb(0xffffffff), kColorizerLinearGradient, Argb(0xff000000), 0.0f, 0.0f, 1.0f, 0.0f)
             ->ToString();
     },
     "1:0xffffffff:0xff000000:0.000000:0.000000:1.000000:0.000000"},
    {"half channel truncates in the text",
     [] { return MakeColorizer(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f))->ToString(); }, "0:0xff7f7f7f"},
    {"radial gradient prints like a linear one",
     [] {
         return MakeColorizer(Argb(0x80ff0000), kColorizerRadialGradient, Argb(0x00000000), 0.5f, 0.5f, 0.25f, -1.0f)
             ->ToString();
     },
     "2:0x80ff0000:0x00000000:0.500000:0.500000:0.250000:-1.000000"},
    {"colorizer part name",
     [] { return SolidPart(0xff2b2a2a, 140, 31)->GetName(); }, "*:0:0:0:0:140:31:0:*0:0xff2b2a2a:1::0:0:0:0"},
    {"image part name", [] { return BackgroundImagePart()->GetName(); },
     "*UpdaterBackground.png:0:0:630:800:800:630:2::1::0:0:0:0"},
    {"image rectangle as top, left, bottom, right",
     [] { return ImageSource{Wide("Knob.png"), 10, 20, 30, 40}.ToString(); }, "Knob.png:20:10:60:40"},
    {"alpha modifier widened from float",
     [] {
         // 0.56f has no exact binary value, and widening it to double brings out the digits after
         // 0.56. The expected text fixes the precision used; a modifier of 1 prints simply as 1.
         // The mask rectangle 1, 2, 3, 4 prints as 2:1:6:4.
         return MakePartFromColorizer(MakeColorizer(Argb(0xff000000)), 4, 4, kResizeStretch, 0.56f,
                                      ImageSource{Wide("Mask.png"), 1, 2, 3, 4})
             ->GetName();
     },
     "*:0:0:0:0:4:4:0:*0:0xff000000:0.56000000238418579102:Mask.png:2:1:6:4"},
    {"layout with width", [] { return WithWidth(Layout(11), 1).ToString(); }, "11:0:0:0:0:W1"},
    {"layout with offsets, width and height",
     [] { return WithHeight(WithWidth(Layout(0, -1, 2, -3, 4), 7), 7).ToString(); }, "0:-1:2:-3:4:W7:H7"},
    {"frame list name",
     [] {
         // The entries follow the star with nothing between them: the last 0 of one part stands
         // directly before the 13 of the next.
         ConstRCPtrArray<LDockedPart> frame;
         return MakeNonClientList(*MakeFrame(frame))->GetName();
     },
     "*11:0:0:0:0:W1:*:0:0:0:0:64:37:1:*0:0xff4d4d4d:1::0:0:0:0"
     "13:0:0:0:0:H1:*:0:0:0:0:64:37:1:*0:0xff4d4d4d:1::0:0:0:0"
     "14:0:0:0:0:W1:*:0:0:0:0:64:37:1:*0:0xff4d4d4d:1::0:0:0:0"
     "7:0:0:0:0:H1:*:0:0:0:0:64:37:1:*0:0xff4d4d4d:1::0:0:0:0"},
    {"empty automatic list", [] { return MakeNonClientList(ConstRCPtrArray<LDockedPart>())->GetName(); }, "*"},
    {"default font request", [] { return LFontDescriptor().ToString(); }, ":-1:0:0::-1:-1"},
    {"font request with family and size",
     [] {
         // 8.25 is exact in binary and prints short, unlike the 1.1f of the next case. The two
         // overflow fields were not set and print as -1.
         LFontDescriptor font;
         font.SetFamily(Wide("DejaVu Sans"));
         font.SetStyle(0);
         font.SetSize(8.25f);
         return font.ToString();
     },
     "DejaVu Sans:0:8.25:0::-1:-1"},
    {"font request with every field",
     [] {
         // Bold and italic combine to style 3. The fields follow in the order family, style, size,
         // relative flag, decoration, x overflow, y overflow.
         LFontDescriptor font;
         font.SetFamily(Wide("Serif"));
         font.SetStyle(kFontBold | kFontItalic);
         font.SetSize(1.1f);
         font.SetSizeRelative(true);
         font.SetDecoration(Wide("Underline"));
         font.SetXOverflow(kOverflowWrap);
         font.SetYOverflow(kOverflowExpand);
         return font.ToString();
     },
     "Serif:3:1.1000000238418579102:1:Underline:2:1"},
    {"text box record", [] { return CentredLabelBox().ToString(); },
     "AAAAAAAAAAAAAIA/AAAAAAAAAD+amRk+AAAAAJqZWT8AAAAAAAAAPw=="},
    {"text placement with the default font",
     [] { return LLookTextDescriptor(CentredLabelBox(), SolidPart(0xffffffff, 4, 4), nullptr).ToString(); },
     "AAAAAAAAAAAAAIA/AAAAAAAAAD+amRk+AAAAAJqZWT8AAAAAAAAAPw==:*:0:0:0:0:4:4:0:*0:0xffffffff:1::0:0:0:0"},
    {"text placement whose font only clips x",
     [] {
         // Clip prints as 0, which differs from the -1 of an unset overflow, so one set field is
         // enough to make the font appear. The missing part leaves an empty field between box and
         // font. In the case before, the null font adds nothing at all, not even a colon.
         LFontDescriptor font;
         font.SetXOverflow(kOverflowClip);
         return LLookTextDescriptor(CentredLabelBox(), nullptr, &font).ToString();
     },
     "AAAAAAAAAAAAAIA/AAAAAAAAAD+amRk+AAAAAJqZWT8AAAAAAAAAPw==:::-1:0:0::0:-1"},
    {"image look name",
     [] { return MakeLookDescriptorBase(MakeDockedPart(BackgroundImagePart(), Layout(15)), nullptr, nullptr)->GetName(); },
     "*15:0:0:0:0:*UpdaterBackground.png:0:0:630:800:800:630:2::1::0:0:0:0"},
    {"look with list and text placement",
     [] {
         // Named items print only their name, here SingleBlackBorder and Black, without a star,
         // while the automatic parts around them are written out in full. If the look-list entry
         // and its base look printed differently, the function would return an empty text and the
         // comparison would fail.
         ConstRCPtrArray<LDockedPart> frame;
         const RCPtr<LNonClientList> border = MakeNamedNonClientList(Wide("SingleBlackBorder"), *MakeFrame(frame));
         const RCPtr<LColorizer> black = MakeNamedColorizer(Wide("Black"), Argb(0xff000000));
         const RCPtr<LVisualPartDescriptor> textPart =
             MakePartFromColorizer(black, 4, 4, kResizeStretch, 1.0f, ImageSource());
         const RCPtr<LLookTextDescriptor> text(new LLookTextDescriptor(CentredLabelBox(), textPart, nullptr));
         const RCPtr<LLookDescriptorBase> look =
             MakeLookDescriptorBase(MakeDockedPart(SolidPart(0xff2b2a2a, 140, 31), Layout(15)), border, text);
         // A look-list entry prints its base look's text.
         return LLookDescriptor::Create(look)->ToString() == look->ToString() ? look->GetName() : WideString();
     },
     "*15:0:0:0:0:*:0:0:0:0:140:31:0:*0:0xff2b2a2a:1::0:0:0:0:SingleBlackBorder:"
     "AAAAAAAAAAAAAIA/AAAAAAAAAD+amRk+AAAAAJqZWT8AAAAAAAAAPw==:*:0:0:0:0:4:4:0:Black:1::0:0:0:0"},
    {"docked part without part descriptor", [] { return MakeDockedPart(nullptr, Layout(5, 1, 0, -1))->ToString(); },
     "5:1:0:-1:0:"},
};

class SkinTextFormTest : public ::testing::TestWithParam<TextFormCase> {};

TEST_P(SkinTextFormTest, PrintsExactly)
{
    // Must be taken before make runs. The objects made there are gone once the comparison below
    // has finished, so the second snapshot has to match this one.
    const KWTest::RegistryCounts before;
    EXPECT_EQ(Utf8(GetParam().make()), GetParam().expected);
    EXPECT_EQ(KWTest::RegistryCounts(), before) << "what the case made is released";
}

INSTANTIATE_TEST_SUITE_P(Golden, SkinTextFormTest, ::testing::ValuesIn(kTextForms),
                         [](const ::testing::TestParamInfo<TextFormCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "layout with width" becomes "layout_with_width". The
                             // descriptions must still differ after that, because test names have
                             // to be unique.
                             std::string name;
                             // The cast to unsigned char is needed because std::isalnum is
                             // undefined for negative values other than EOF.
                             for (const char* c = info.param.what; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(SkinTextForm, LongNamesAreNotCut)
{
    // Long enough to overrun a buffer of any usual fixed size, so a cut anywhere in the formatting
    // would show.
    const std::string longName(20000, 'n');
    const RCPtr<LColorizer> colorizer = MakeNamedColorizer(Wide(longName.c_str()), Argb(0xff123456));
    // Stops here on failure, since the part below is built from this colorizer.
    ASSERT_TRUE(colorizer);
    const RCPtr<LVisualPartDescriptor> part = MakePartFromColorizer(colorizer, 1, 2, kResizeTile, 1.0f, ImageSource());
    EXPECT_EQ(Utf8(part->GetName()), "*:0:0:0:0:1:2:1:" + longName + ":1::0:0:0:0");
}

TEST(SkinTextForm, HalfChannelPacksRoundedWhileTheTextTruncates)
{
    // 0.5 * 255 is 127.5. Packing rounds it up to 128, which is 0x80, while the text form cuts it
    // to 127, which is 0x7f.
    EXPECT_EQ(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f).ToARGB(), 0xff808080u);
    // Packed alike, so the order ranks it just below the 0x80 grey's floats.
    const RCPtr<LColorizer> half = MakeColorizer(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    // The channel 0x80 is 128 / 255, about 0.502 and thus slightly more than 0.5. The two
    // colorizers stay separate objects although they pack to the same value.
    const RCPtr<LColorizer> byte80 = MakeColorizer(Argb(0xff808080));
    EXPECT_NE(half.Get(), byte80.Get());
    EXPECT_TRUE(LColorizer::IsBefore(half.Get(), byte80.Get()));
    // A colour that came from bytes prints the same bytes again in spite of the truncation.
    EXPECT_EQ(Utf8(byte80->GetName()), "*0:0xff808080");
}

} // namespace
