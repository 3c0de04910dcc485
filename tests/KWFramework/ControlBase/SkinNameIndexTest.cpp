#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace KW;
using KWTest::Argb;
using KWTest::Wide;

class SkinNameIndexTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(KWTest::RegistryCounts(), mBefore) << "registries as before"; }

    static RCPtr<LVisualPartDescriptor> NamedPart(const RCPtr<LColorizer>& fill, const std::string& name, int width)
    {
        return MakeNamedPartFromColorizer(Wide(name.c_str()), fill, width, 4, kResizeStretch, 1.0f, ImageSource());
    }

    // Every held part is found by its name, and no other name is found.
    static void ExpectFoundExactly(const std::map<std::string, RCPtr<LVisualPartDescriptor>>& held, int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string name = "Part." + std::to_string(i);
            const auto found = held.find(name);
            const RCPtr<LVisualPartDescriptor> part = FindVisualPartDescriptor(Wide(name.c_str()), false);
            if (found == held.end())
                EXPECT_FALSE(part) << name;
            else
                EXPECT_EQ(found->second.Get(), part.Get()) << name;
        }
    }

    const KWTest::RegistryCounts mBefore{};
};

// Items are let go of in a scattered order, so that the index of names grows,
// shrinks and closes gaps in every way; renamed items move in it.
TEST_F(SkinNameIndexTest, NamesAreFoundWhileTheirItemsLive)
{
    constexpr int kCount = 3000;
    const RCPtr<LColorizer> fill = MakeColorizer(Argb(0xff204060));
    std::map<std::string, RCPtr<LVisualPartDescriptor>> held;
    for (int i = 0; i < kCount; ++i) {
        const std::string name = "Part." + std::to_string(i);
        held[name] = NamedPart(fill, name, i + 1);
        ASSERT_TRUE(held[name]) << name;
    }
    ExpectFoundExactly(held, kCount);

    for (int step = 0; step < kCount; ++step) {
        held.erase("Part." + std::to_string(step * 7 % kCount));
        if (step % 500 == 499)
            ExpectFoundExactly(held, kCount);
        if (step == kCount / 2) {
            // Renaming takes the old name out of the index.
            const std::string oldName = held.begin()->first;
            ASSERT_EQ(S_OK, RenamePart(Wide(oldName.c_str()), Wide("Renamed")));
            EXPECT_FALSE(FindVisualPartDescriptor(Wide(oldName.c_str()), false));
            EXPECT_EQ(held.begin()->second.Get(), FindVisualPartDescriptor(Wide("Renamed"), false).Get());
            held["Renamed"] = held.begin()->second;
            held.erase(held.begin());
        }
    }
    ASSERT_EQ(1u, held.size());
    EXPECT_EQ(held["Renamed"].Get(), FindVisualPartDescriptor(Wide("Renamed"), false).Get());
    held.clear();
    EXPECT_FALSE(FindVisualPartDescriptor(Wide("Renamed"), false));
}

// Two parts of different values may carry one automatic name (their
// colorizers differ below the resolution of the name's colour text): the name
// finds one of them while both live, and the other once that one is gone.
TEST_F(SkinNameIndexTest, ARepeatedNameFindsEachOfItsItems)
{
    const RCPtr<LColorizer> half = MakeColorizer(ColorRGBA(0.5f, 0.0f, 0.0f, 1.0f));
    const RCPtr<LColorizer> nearHalf = MakeColorizer(ColorRGBA(0.4995f, 0.0f, 0.0f, 1.0f));
    ASSERT_NE(half.Get(), nearHalf.Get());
    ASSERT_EQ(half->GetName(), nearHalf->GetName());
    RCPtr<LVisualPartDescriptor> first = MakePartFromColorizer(half, 4, 4, kResizeStretch, 1.0f, ImageSource());
    RCPtr<LVisualPartDescriptor> second = MakePartFromColorizer(nearHalf, 4, 4, kResizeStretch, 1.0f, ImageSource());
    ASSERT_NE(first.Get(), second.Get());
    ASSERT_EQ(first->GetName(), second->GetName());
    const WideString name = first->GetName();

    const LVisualPartDescriptor* const found = FindVisualPartDescriptor(name, false).Get();
    ASSERT_TRUE(found == first.Get() || found == second.Get());
    EXPECT_EQ(found, FindVisualPartDescriptor(name, false).Get()) << "the same one each time";
    RCPtr<LVisualPartDescriptor>& gone = found == first.Get() ? first : second;
    RCPtr<LVisualPartDescriptor>& kept = found == first.Get() ? second : first;
    gone = nullptr;
    EXPECT_EQ(kept.Get(), FindVisualPartDescriptor(name, false).Get());
    kept = nullptr;
    EXPECT_FALSE(FindVisualPartDescriptor(name, false));
}

} // namespace
