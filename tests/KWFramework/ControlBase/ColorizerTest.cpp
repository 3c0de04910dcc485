/*
 * Checks that colorizers are shared through a registry: making the same values twice must give the
 * same object, compared here by pointer. The tests cover which values count as different, how
 * names are given and refused, when an object leaves the registry, and the sort order that lookups
 * must agree with. Since the registry is shared by the whole process, the fixture counts its
 * entries before and after each test.
 */
#include "SkinTestSupport.h"

#include "KWFramework/ControlBase/LTaggableConstWrapper.h"
#include "KWFramework/Utilities/Storage/LWrapperStringable.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace KW;
using KWTest::Argb;
using KWTest::Utf8;
using KWTest::Wide;

// The count is taken when the fixture is built and compared in TearDown, which runs after the test
// body's local pointers are gone. A colorizer still held or left registered by then fails the
// test, and counts inside the tests are relative to mCountBefore.
class ColorizerTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(LColorizer::GetRegisteredCount(), mCountBefore) << "registry as before"; }

    std::uint32_t mCountBefore = LColorizer::GetRegisteredCount();
};

TEST_F(ColorizerTest, SolidColorizersIgnoreGradientValues)
{
    const RCPtr<LColorizer> plain = MakeColorizer(Argb(0xff102030));
    const RCPtr<LColorizer> withGradient =
        MakeColorizer(Argb(0xff102030), kColorizerSolid, Argb(0xffffffff), 1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(plain.Get(), withGradient.Get());
    // A nonzero end was passed, but a solid colorizer keeps none of the gradient values.
    EXPECT_EQ(withGradient->GetEndX(), 0.0f);
    EXPECT_EQ(LColorizer::GetRegisteredCount(), mCountBefore + 1);
}

// The first make repeats every value and must return the same object. Each later one changes a
// single value: the last coordinate, the type, or one step of blue in the second colour. As
// gradient stays alive, a different address does mean a different object.
TEST_F(ColorizerTest, GradientsDifferByEveryValue)
{
    const RCPtr<LColorizer> gradient =
        MakeColorizer(Argb(0xffffffff), kColorizerLinearGradient, Argb(0xff000000), 0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(MakeColorizer(Argb(0xffffffff), kColorizerLinearGradient, Argb(0xff000000), 0.0f, 0.0f, 1.0f, 0.0f).Get(),
              gradient.Get());
    EXPECT_NE(MakeColorizer(Argb(0xffffffff), kColorizerLinearGradient, Argb(0xff000000), 0.0f, 0.0f, 1.0f, 1.0f).Get(),
              gradient.Get());
    EXPECT_NE(MakeColorizer(Argb(0xffffffff), kColorizerRadialGradient, Argb(0xff000000), 0.0f, 0.0f, 1.0f, 0.0f).Get(),
              gradient.Get());
    EXPECT_NE(MakeColorizer(Argb(0xffffffff), kColorizerLinearGradient, Argb(0xff000001), 0.0f, 0.0f, 1.0f, 0.0f).Get(),
              gradient.Get());
}

TEST_F(ColorizerTest, NamedMakeAdoptsTheAutomaticColorizerForEveryHolder)
{
    const RCPtr<LColorizer> automatic = MakeColorizer(Argb(0xff000000));
    // An automatic name is a star, the type and the packed colour.
    EXPECT_EQ(Utf8(automatic->GetName()), "*0:0xff000000");
    const RCPtr<LColorizer> black = MakeNamedColorizer(Wide("Black"), Argb(0xff000000));
    // Naming values that are already registered renames the existing object, so the earlier holder
    // sees the new name and the count stays at one.
    EXPECT_EQ(black.Get(), automatic.Get());
    EXPECT_EQ(Utf8(automatic->GetName()), "Black");
    // Unnamed makes of the same values now find the named colorizer.
    EXPECT_EQ(MakeColorizer(Argb(0xff000000)).Get(), black.Get());
    EXPECT_EQ(MakeNamedColorizer(Wide("Black"), Argb(0xff000000)).Get(), black.Get());
    EXPECT_EQ(LColorizer::GetRegisteredCount(), mCountBefore + 1);
}

TEST_F(ColorizerTest, NamedMakeRefusesUnusableAndTakenNames)
{
    const RCPtr<LColorizer> black = MakeNamedColorizer(Wide("Black"), Argb(0xff000000));
    ASSERT_TRUE(black);
    // Black already belongs to other values, so the make returns null and does not hand back the
    // existing colorizer.
    EXPECT_FALSE(MakeNamedColorizer(Wide("Black"), Argb(0xffffffff)));
    EXPECT_FALSE(MakeNamedColorizer(WideString(), Argb(0xffffffff)));
    // A leading star marks automatic names, so a caller may not use one, even for the values it
    // would describe.
    EXPECT_FALSE(MakeNamedColorizer(Wide("*0:0xffffffff"), Argb(0xffffffff)));
    EXPECT_FALSE(MakeNamedColorizer(Wide("*"), Argb(0xffffffff)));
    // Names are case-sensitive: "black" is another name.
    const RCPtr<LColorizer> lower = MakeNamedColorizer(Wide("black"), Argb(0xff000000));
    ASSERT_TRUE(lower);
    EXPECT_NE(lower.Get(), black.Get());
    // The two agree in value but not in name, so they are separate objects and count as two
    // entries.
    EXPECT_TRUE(lower->IsValueEqual(black.Get()));
    EXPECT_FALSE(lower->IsSame(black.Get()));
    EXPECT_EQ(LColorizer::GetRegisteredCount(), mCountBefore + 2);
}

TEST_F(ColorizerTest, LastReleaseLeavesTheRegistry)
{
    RCPtr<LColorizer> colorizer = MakeColorizer(Argb(0xff445566));
    RCPtr<LColorizer> second = colorizer;
    EXPECT_EQ(LColorizer::GetRegisteredCount(), mCountBefore + 1);
    // The registry holds a reference too, so the entry must go when the last outside holder lets
    // go, not when the count reaches zero by itself.
    colorizer = nullptr;
    EXPECT_EQ(LColorizer::GetRegisteredCount(), mCountBefore + 1) << "another holder remains";
    second = nullptr;
    EXPECT_EQ(LColorizer::GetRegisteredCount(), mCountBefore);
    const RCPtr<LColorizer> again = MakeColorizer(Argb(0xff445566));
    EXPECT_EQ(again->GetRefCount(), 2) << "a new object: the caller's and the registry's reference";
    EXPECT_EQ(again->GetInternalRefCount(), 1);
}

// Colours that pack to one value but differ in their floats: the registry
// must still tell them apart and find each again.
class ColorizerBelowByteTest : public ColorizerTest, public ::testing::WithParamInterface<std::array<int, 3>> {};

TEST_P(ColorizerBelowByteTest, EachColourIsFoundAgain)
{
    const ColorRGBA colours[] = {ColorRGBA(0.5f, 0.2f, 0.2f, 1.0f), ColorRGBA(0.5001f, 0.2f, 0.2f, 1.0f),
                                 ColorRGBA(0.5002f, 0.2f, 0.2f, 1.0f)};
    // The reds differ by 0.0002 at most: times 255 they are 127.5 and 127.551, which pack to the
    // same byte. Without this the test would not reach the float comparison.
    ASSERT_EQ(colours[0].ToARGB(), colours[2].ToARGB());
    std::vector<RCPtr<LColorizer>> made(3);
    // The parameter gives the order of making, while each result goes to its colour's own slot, so
    // the checks below are the same for every order.
    for (const int index : GetParam())
        made[index] = MakeColorizer(colours[index]);
    EXPECT_EQ(LColorizer::GetRegisteredCount(), mCountBefore + 3);
    // Makes the colours again in a fixed order; the unchanged count afterwards shows that no
    // duplicate was added.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(MakeColorizer(colours[i]).Get(), made[i].Get()) << "colour " << i;
    EXPECT_EQ(LColorizer::GetRegisteredCount(), mCountBefore + 3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const bool before = LColorizer::IsBefore(made[i].Get(), made[j].Get());
            // The order follows the red float whatever the order of making. With i equal to j it
            // must be false, as a strict ordering requires.
            EXPECT_EQ(before, i < j) << i << " before " << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(InsertionOrders, ColorizerBelowByteTest,
                         ::testing::Values(std::array<int, 3>{0, 1, 2}, std::array<int, 3>{2, 1, 0},
                                           std::array<int, 3>{1, 0, 2}, std::array<int, 3>{2, 0, 1}),
                         [](const ::testing::TestParamInfo<std::array<int, 3>>& info) {
                             // "Made102": the second colour made first, then the first, then the third.
                             std::string name = "Made";
                             // The digits keep the four test names distinct, which GoogleTest
                             // requires of parameterized tests.
                             for (const int index : info.param)
                                 name += std::to_string(index);
                             return name;
                         });

TEST_F(ColorizerTest, ManyNearlyEqualFillsAreEachFoundAgain)
{
    // Channels a few float steps apart, solid and gradient, named and not:
    // every make of the same values must find the first object again.
    std::vector<ColorRGBA> colours;
    std::vector<RCPtr<LColorizer>> made;
    std::uint32_t seed = 12345;
    // A small generator with a fixed seed, so each run makes the same colours. Unsigned arithmetic
    // wraps without undefined behaviour, and the shift keeps the upper 16 bits.
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int i = 0; i < 300; ++i) {
        // Four reds and three greens allow at most 12 different colours among the 300, so exact
        // repeats are mixed with near misses.
        const float base = 0.25f + static_cast<float>(next() % 4) * 1e-5f;
        colours.emplace_back(base, 0.5f + static_cast<float>(next() % 3) * 1e-5f, 0.75f, 1.0f);
    }
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::int32_t type = static_cast<std::int32_t>(i % 3);
        // The second colour is the next in the list, and the last entry wraps round to the first.
        // Keeping every result in made stops entries from leaving the registry before the second
        // pass.
        made.push_back(MakeColorizer(colours[i], type, colours[(i + 1) % colours.size()], 0.0f, 0.0f, 1.0f,
                                     static_cast<float>(i % 2)));
    }
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::int32_t type = static_cast<std::int32_t>(i % 3);
        EXPECT_EQ(MakeColorizer(colours[i], type, colours[(i + 1) % colours.size()], 0.0f, 0.0f, 1.0f,
                                static_cast<float>(i % 2))
                      .Get(),
                  made[i].Get())
            << "make " << i;
    }
}

TEST_F(ColorizerTest, OrderPacksSignedBeforeTheName)
{
    // Alpha in the top byte makes opaque colours negative as signed values.
    const RCPtr<LColorizer> opaque = MakeColorizer(Argb(0xff000000));
    const RCPtr<LColorizer> translucent = MakeColorizer(Argb(0x7f000000));
    EXPECT_TRUE(LColorizer::IsBefore(opaque.Get(), translucent.Get()));
    EXPECT_FALSE(LColorizer::IsBefore(translucent.Get(), opaque.Get()));
    EXPECT_FALSE(LColorizer::IsBefore(opaque.Get(), nullptr));
    // Its packed colour is 0, below the translucent one's 2130706432, so it could not sort after
    // it by colour.
    const RCPtr<LColorizer> gradient =
        MakeColorizer(Argb(0x00000000), kColorizerLinearGradient, Argb(0), 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(LColorizer::IsBefore(translucent.Get(), gradient.Get())) << "the type decides first";
}

TEST(TaggableConstWrapper, TextIsTheWrappedObjects)
{
    const RCPtr<LTaggableConstWrapper> wrapper(new LTaggableConstWrapper(MakeColorizer(Argb(0xff010203))));
    // The text has the type and colour without the star of an automatic name.
    EXPECT_EQ(Utf8(wrapper->ToString()), "0:0xff010203");
    // A wrapper around null must still give a text, an empty one.
    const RCPtr<LTaggableConstWrapper> empty(new LTaggableConstWrapper(nullptr));
    EXPECT_EQ(Utf8(empty->ToString()), "");
}

} // namespace
