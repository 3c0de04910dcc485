/*
 * Checks how visual parts are made, compared, named, found and renamed. Making a part from values
 * already in use must return the living object, so the tests hold the first result and compare
 * pointers. Lookups go to the registry first and reach the fake storage only when asked, which its
 * load counter makes visible. The storage is a fixture member that can itself hold parts, so it
 * has to be emptied before the registry counts are compared at the end.
 */
#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace KW;
using KWTest::Argb;
using KWTest::SolidPart;
using KWTest::Utf8;
using KWTest::Wide;

class PartDescriptorTest : public ::testing::Test {
protected:
    // The test's local pointers are gone by now, but the fixture's storage still holds its parts.
    // They must be released before the counts are taken, or they would show up as left over.
    void TearDown() override
    {
        mSource.parts.clear();
        EXPECT_EQ(KWTest::RegistryCounts(), mBefore) << "registries as before";
    }

    static ImageSource Image(const char* file, std::int32_t x = 0, std::int32_t y = 0, std::int32_t width = 16,
                             std::int32_t height = 16)
    {
        return ImageSource{Wide(file), x, y, width, height};
    }

    // Turns the array into plain strings, keeping its order, so that a whole list can be compared
    // in one EXPECT_EQ.
    static std::vector<std::string> Names(const StringArray& names)
    {
        std::vector<std::string> result;
        for (std::uint32_t i = 0; i < names.GetCount(); ++i)
            result.push_back(Utf8(names.GetAt(i)));
        return result;
    }

    const KWTest::RegistryCounts mBefore{};
    KWTest::FakeSkinItemSource mSource;
};

TEST_F(PartDescriptorTest, EqualValuesGiveOneAutomaticallyNamedPart)
{
    const RCPtr<LVisualPartDescriptor> first = SolidPart(0xff2b2a2a, 140, 31);
    EXPECT_EQ(SolidPart(0xff2b2a2a, 140, 31).Get(), first.Get());
    EXPECT_EQ(Utf8(first->GetName()), "*" + Utf8(first->ToString()));
    // One differing value, here a height of 32 instead of 31, is enough for a separate part.
    EXPECT_NE(SolidPart(0xff2b2a2a, 140, 32).Get(), first.Get());
    // Alpha modifiers closer than the tolerance describe the same part.
    const RCPtr<LColorizer> black = MakeColorizer(Argb(0xff000000));
    const RCPtr<LVisualPartDescriptor> half =
        MakePartFromColorizer(black, 8, 8, kResizeTile, 0.5f, ImageSource());
    // The next float after 0.5 is about 0.00000006 larger, so an exact comparison would give a
    // second part here.
    EXPECT_EQ(MakePartFromColorizer(black, 8, 8, kResizeTile, std::nextafter(0.5f, 1.0f), ImageSource()).Get(),
              half.Get());
}

TEST_F(PartDescriptorTest, NamedMakeAdoptsTheAutomaticPart)
{
    const RCPtr<LColorizer> black = MakeColorizer(Argb(0xff000000));
    const RCPtr<LVisualPartDescriptor> automatic = MakePartFromColorizer(black, 4, 4, kResizeStretch, 1.0f, ImageSource());
    const RCPtr<LVisualPartDescriptor> named =
        MakeNamedPartFromColorizer(Wide("SolidColor.Black"), black, 4, 4, kResizeStretch, 1.0f, ImageSource());
    // Naming values that already have an automatic part gives that part the name instead of making
    // a second one.
    EXPECT_EQ(named.Get(), automatic.Get());
    EXPECT_EQ(Utf8(automatic->GetName()), "SolidColor.Black");
    // The unnamed maker looks for equal values, so it still finds the part after it has been
    // named.
    EXPECT_EQ(MakePartFromColorizer(black, 4, 4, kResizeStretch, 1.0f, ImageSource()).Get(), named.Get());
}

TEST_F(PartDescriptorTest, MakersRefuseBadInput)
{
    const RCPtr<LColorizer> black = MakeColorizer(Argb(0xff000000));
    const RCPtr<LVisualPartDescriptor> named =
        MakeNamedPartFromColorizer(Wide("Dot"), black, 1, 1, kResizeStretch, 1.0f, ImageSource());
    // The next check needs "Dot" to be taken, so the test stops here if the part was not made.
    ASSERT_TRUE(named);
    EXPECT_FALSE(MakeNamedPartFromColorizer(Wide("Dot"), black, 2, 2, kResizeStretch, 1.0f, ImageSource()))
        << "name taken by other values";
    // A leading star belongs to automatic names, so it is refused even though a part with these
    // values exists.
    EXPECT_FALSE(MakeNamedPartFromColorizer(Wide("*Dot"), black, 1, 1, kResizeStretch, 1.0f, ImageSource()));
    EXPECT_FALSE(MakeNamedPartFromColorizer(WideString(), black, 1, 1, kResizeStretch, 1.0f, ImageSource()));
    EXPECT_FALSE(MakeNamedPartFromColorizer(Wide("Other"), nullptr, 1, 1, kResizeStretch, 1.0f, ImageSource()));
    // A part needs something to draw: a null colorizer or an empty image source gives no part,
    // with or without a name.
    EXPECT_FALSE(MakePartFromColorizer(nullptr, 1, 1, kResizeStretch, 1.0f, ImageSource()));
    EXPECT_FALSE(MakePartFromImage(ImageSource(), kResizeStretch, nullptr, 1.0f, ImageSource()));
    EXPECT_FALSE(MakeNamedPartFromImage(Wide("Empty"), ImageSource(), kResizeStretch, nullptr, 1.0f, ImageSource()));
    EXPECT_FALSE(MakeNamedPartFromImage(Wide("*Img"), Image("a.png"), kResizeStretch, nullptr, 1.0f, ImageSource()));
}

TEST_F(PartDescriptorTest, ImagePartsTakeTheImageRectanglesSize)
{
    // With an image the rectangle's 64 by 48 replaces the 10 by 10 passed in. With an empty image
    // source, as in fill below, the passed size stands.
    const LVisualPartDescriptor part(Wide("Knob"), Image("Knob.png", 0, 0, 64, 48), 10, 10, kResizeStretch, nullptr,
                                     1.0f, ImageSource());
    EXPECT_EQ(part.GetWidth(), 64);
    EXPECT_EQ(part.GetHeight(), 48);
    const LVisualPartDescriptor fill(Wide("Fill"), ImageSource(), 10, 12, kResizeStretch, nullptr, 1.0f, ImageSource());
    EXPECT_EQ(fill.GetWidth(), 10);
    EXPECT_EQ(fill.GetHeight(), 12);
}

TEST_F(PartDescriptorTest, FileNamesDifferingByCaseAreTwoParts)
{
    const RCPtr<LVisualPartDescriptor> upper = MakePartFromImage(Image("A.png"), kResizeStretch, nullptr, 1.0f, ImageSource());
    const RCPtr<LVisualPartDescriptor> lower = MakePartFromImage(Image("a.png"), kResizeStretch, nullptr, 1.0f, ImageSource());
    // Both parts are held, so different pointers mean two living parts and not one object made
    // twice. The two checks after this show that each spelling leads back to its own part.
    EXPECT_NE(upper.Get(), lower.Get());
    EXPECT_EQ(MakePartFromImage(Image("A.png"), kResizeStretch, nullptr, 1.0f, ImageSource()).Get(), upper.Get());
    EXPECT_EQ(MakePartFromImage(Image("a.png"), kResizeStretch, nullptr, 1.0f, ImageSource()).Get(), lower.Get());
    // Masks compare alike.
    const RCPtr<LVisualPartDescriptor> masked =
        MakePartFromImage(Image("b.png"), kResizeStretch, nullptr, 1.0f, Image("M.png"));
    EXPECT_NE(MakePartFromImage(Image("b.png"), kResizeStretch, nullptr, 1.0f, Image("m.png")).Get(), masked.Get());
    // Embedded resources are named without regard to case.
    const RCPtr<LVisualPartDescriptor> resource =
        MakePartFromImage(Image("::Button.png"), kResizeStretch, nullptr, 1.0f, ImageSource());
    EXPECT_EQ(MakePartFromImage(Image("::BUTTON.PNG"), kResizeStretch, nullptr, 1.0f, ImageSource()).Get(),
              resource.Get());
}

TEST_F(PartDescriptorTest, ImageOrderIsStrict)
{
    // The samples vary one thing at a time: no image, embedded resources, file names that differ
    // by case, then x, y and size.
    const ImageSource images[] = {ImageSource(),        Image("::a.png"),           Image("::B.png"),
                                  Image("A.png"),       Image("a.png"),             Image("a.png", 16, 0),
                                  Image("a.png", 0, 16), Image("a.png", 0, 0, 8, 8), Image("b.png", 0, 0, 4, 32)};
    for (const ImageSource& a : images) {
        // A sorted lookup needs a strict order: nothing comes before itself, and no two items each
        // come before the other. Equality has to agree, so an ordered pair may not also be equal.
        EXPECT_FALSE(ImageSource::IsBefore(a, a)) << Utf8(a.ToString());
        for (const ImageSource& b : images) {
            if (ImageSource::IsBefore(a, b)) {
                EXPECT_FALSE(ImageSource::IsBefore(b, a)) << Utf8(a.ToString()) << " / " << Utf8(b.ToString());
                EXPECT_FALSE(a == b);
            }
        }
    }
    EXPECT_TRUE(Image("::A.png") == Image("::a.png"));
    EXPECT_FALSE(Image("A.png") == Image("a.png"));
    // The file is the same, and 8 * 8 = 64 is less than 16 * 16 = 256.
    EXPECT_TRUE(ImageSource::IsBefore(Image("a.png", 0, 0, 8, 8), Image("a.png"))) << "smaller area first";
}

TEST_F(PartDescriptorTest, FindAsksTheStorageOnlyWhenToldTo)
{
    const KWTest::CurrentSkinItemSource current(&mSource);
    mSource.parts["Stored"] = MakeNamedPartFromColorizer(Wide("Stored"), MakeColorizer(Argb(0xff00ff00)), 2, 2,
                                                         kResizeStretch, 1.0f, ImageSource());
    const RCPtr<LVisualPartDescriptor> registered =
        MakeNamedPartFromImage(Wide("Registered"), Image("r.png"), kResizeTile, nullptr, 1.0f, ImageSource());
    // The storage may be asked here, but the registry already has the name, so loads stays at 0.
    EXPECT_EQ(FindVisualPartDescriptor(Wide("Registered"), true).Get(), registered.Get());
    EXPECT_EQ(mSource.loads, 0);
    EXPECT_FALSE(FindVisualPartDescriptor(Wide("registered"), false)) << "names are exact";
    EXPECT_FALSE(FindVisualPartDescriptor(Wide("Missing"), false));
    EXPECT_EQ(mSource.loads, 0);
    // Only this call both misses the registry and may ask the storage. The load is counted even
    // though nothing is found.
    EXPECT_FALSE(FindVisualPartDescriptor(Wide("Missing"), true));
    EXPECT_EQ(mSource.loads, 1);
    // The store's answer is passed on as it is.
    mSource.parts["Elsewhere"] = mSource.parts["Stored"];
    // The part returned is still named "Stored"; its name is not checked against the name asked
    // for.
    EXPECT_EQ(FindVisualPartDescriptor(Wide("Elsewhere"), true).Get(), mSource.parts["Stored"].Get());
    EXPECT_EQ(mSource.loads, 2);
    SetCurrentSkinItemSource(nullptr);
    EXPECT_FALSE(FindVisualPartDescriptor(Wide("Elsewhere"), true)) << "no current storage: nothing found";
}

TEST_F(PartDescriptorTest, NamesJoinRegistryAndStorage)
{
    const KWTest::CurrentSkinItemSource current(&mSource);
    const RCPtr<LColorizer> red = MakeColorizer(Argb(0xffff0000));
    const RCPtr<LVisualPartDescriptor> beta =
        MakeNamedPartFromColorizer(Wide("beta"), red, 1, 1, kResizeStretch, 1.0f, ImageSource());
    const RCPtr<LVisualPartDescriptor> alpha =
        MakeNamedPartFromColorizer(Wide("Alpha"), red, 2, 2, kResizeStretch, 1.0f, ImageSource());
    const RCPtr<LVisualPartDescriptor> automatic = MakePartFromColorizer(red, 3, 3, kResizeStretch, 1.0f, ImageSource());
    // "beta" is now in both places and must be listed once. "Gamma" has no part behind it but
    // still counts as a stored name.
    mSource.parts["beta"] = beta;
    mSource.parts["Gamma"] = nullptr;
    StringArray names;
    EXPECT_EQ(GetPartNames(names, false), 3);
    // The order goes by character code, so capitals come before small letters and "Gamma" stands
    // before "beta".
    EXPECT_EQ(Names(names), (std::vector<std::string>{"Alpha", "Gamma", "beta"}));
    EXPECT_EQ(GetPartNames(names, true), 4);
    // With automatic names included there are four, and the star sorts before the letters, which
    // puts the automatic name first.
    EXPECT_EQ(Names(names)[0], Utf8(automatic->GetName()));
}

TEST_F(PartDescriptorTest, RenameChecksTheNewNameFirst)
{
    const KWTest::CurrentSkinItemSource current(&mSource);
    mSource.parts["InStorage"] = nullptr;
    const RCPtr<LColorizer> blue = MakeColorizer(Argb(0xff0000ff));
    const RCPtr<LVisualPartDescriptor> one = MakeNamedPartFromColorizer(Wide("One"), blue, 1, 1, kResizeStretch, 1.0f, ImageSource());
    const RCPtr<LVisualPartDescriptor> two = MakeNamedPartFromColorizer(Wide("Two"), blue, 2, 2, kResizeStretch, 1.0f, ImageSource());
    struct Case {
        const char* oldName;
        const char* newName;
        KWRESULT expected;
    };
    // The new name is judged before the old one is looked up: "Missing" to "Two" gives
    // E_INVALIDARG, while "Missing" to the free name "Three" gives E_FAIL. The rename that
    // succeeds has to come last, since the rows before it need "One" to exist.
    const Case cases[] = {
        {"One", "Two", E_INVALIDARG},     {"One", "InStorage", E_INVALIDARG}, {"One", "*One", E_INVALIDARG},
        {"One", "", E_INVALIDARG},        {"Missing", "Three", E_FAIL},       {"Missing", "Two", E_INVALIDARG},
        {"One", "Uno", S_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenamePart(Wide(c.oldName), Wide(c.newName)), c.expected) << c.oldName << " -> " << c.newName;
    // The rename changes the object in place, so the pointer held since before shows the new name,
    // and the old name no longer finds anything.
    EXPECT_EQ(Utf8(one->GetName()), "Uno");
    EXPECT_EQ(FindVisualPartDescriptor(Wide("Uno"), false).Get(), one.Get());
    EXPECT_FALSE(FindVisualPartDescriptor(Wide("One"), false));
}

} // namespace
