/*
 * Pins down a version record that holds two things side by side: four unsigned numbers and a text.
 * The constructor and Set write both, SetText and SetParts touch one of them, and Parse takes over
 * the caller's text or leaves the record alone. Comparison looks at the numbers, so a record whose
 * text says "Unknown" still orders by its parts.
 */
#include "KWFramework/Utilities/Storage/VersionNumber.h"

#include "StringTestHelpers.h"

#include <gtest/gtest.h>

#include <array>

namespace KW {
namespace {

using Parts = std::array<std::uint32_t, 4>;

Parts PartsOf(const VersionNumber& version)
{
    return {version.GetMajor(), version.GetMinor(), version.GetBuild(), version.GetRevision()};
}

TEST(VersionNumber, NewRecordIsZeroWithAnEmptyText)
{
    const VersionNumber version;
    EXPECT_EQ(PartsOf(version), (Parts{0, 0, 0, 0}));
    EXPECT_TRUE(version.GetText().IsEmpty());
}

TEST(VersionNumber, PartsMakeTheDottedText)
{
    EXPECT_EQ(Text(VersionNumber(1, 3, 0, 13).GetText()), u"1.3.0.13");
    EXPECT_EQ(Text(VersionNumber(4294967295u, 0, 0, 1).GetText()), u"4294967295.0.0.1");
    VersionNumber version;
    version.Set(2, 0, 1, 0);
    EXPECT_EQ(Text(version.GetText()), u"2.0.1.0");
    version.SetText(WideString(u"Unknown"));
    version.SetParts(5, 6, 7, 8);
    EXPECT_EQ(Text(version.GetText()), u"Unknown");
}

TEST(VersionNumber, ParseReadsOneToFourDecimalParts)
{
    struct Case {
        const char16_t* text;
        bool ok;
        Parts parts;
    };
    const Case cases[] = {
        {u"1.3.0.13", true, {1, 3, 0, 13}},
        {u"2.1", true, {2, 1, 0, 0}},
        {u"7", true, {7, 0, 0, 0}},
        {u"4294967295.0.0.0", true, {4294967295u, 0, 0, 0}},
        {u"007.010", true, {7, 10, 0, 0}},
        {u"4294967296", false, {}},
        {u"1.2.3.4.5", false, {}},
        {u"1..2", false, {}},
        {u"1.2.", false, {}},
        {u".1", false, {}},
        {u"", false, {}},
        {u"-1.0", false, {}},
        {u" 1.0", false, {}},
        {u"1.0a", false, {}},
        {u"\uFF11.0", false, {}},
    };
    for (const Case& c : cases) {
        VersionNumber version(9, 9, 9, 9);
        EXPECT_EQ(VersionNumber::Parse(WideString(c.text), version), c.ok) << WideString(c.text).ToNarrow().GetView();
        if (c.ok) {
            EXPECT_EQ(PartsOf(version), c.parts);
            // The text is kept as given, not rebuilt from the parts: "007.010" yields 7 and 10 but
            // stays "007.010".
            EXPECT_EQ(Text(version.GetText()), c.text);
        } else {
            EXPECT_EQ(PartsOf(version), (Parts{9, 9, 9, 9}));
            EXPECT_EQ(Text(version.GetText()), u"9.9.9.9");
        }
    }
}

TEST(VersionNumber, ComparesPartByPartAsUnsignedNumbers)
{
    struct Case {
        Parts left;
        Parts right;
        int order;
    };
    const Case cases[] = {
        {{1, 3, 0, 13}, {1, 3, 0, 13}, 0},  {{1, 3, 0, 14}, {1, 3, 0, 13}, 1}, {{1, 10, 0, 0}, {1, 9, 9, 9}, 1},
        {{2, 0, 0, 0}, {10, 0, 0, 0}, -1},  {{0, 0, 1, 0}, {0, 0, 0, 99}, 1},  {{4000000000u, 0, 0, 0}, {2, 0, 0, 0}, 1},
        {{1, 2, 3, 4}, {1, 2, 4, 0}, -1},
    };
    for (const Case& c : cases) {
        const VersionNumber left(c.left[0], c.left[1], c.left[2], c.left[3]);
        const VersionNumber right(c.right[0], c.right[1], c.right[2], c.right[3]);
        EXPECT_EQ(left.Compare(right), c.order);
        EXPECT_EQ(right.Compare(left), -c.order);
        EXPECT_EQ(left > right, c.order > 0);
        EXPECT_EQ(left == right, c.order == 0);
    }
}

TEST(VersionNumber, TextsAreNotCompared)
{
    VersionNumber device(1, 2, 0, 0);
    device.SetText(WideString(u"Unknown"));
    EXPECT_EQ(device, VersionNumber(1, 2, 0, 0));
    EXPECT_LT(device, VersionNumber(1, 3, 0, 0));
}

} // namespace
} // namespace KW
