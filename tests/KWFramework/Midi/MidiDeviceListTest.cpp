/*
 * Checks how MidiDeviceList orders, numbers and looks up devices. The tests build a list from
 * pairs of id and name and read it back through GetAt, GetNames, Choose or Find, so no MIDI
 * hardware is involved. Choose is driven by a table of cases that share one parameterized body,
 * while numbering, UTF-8 names and Find have tests of their own.
 */
#include "KWFramework/Midi/MidiDeviceList.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace KW;
using Platform::MidiDeviceInfo;

namespace {

std::vector<std::u16string> Names(const MidiDeviceList& list)
{
    std::vector<std::u16string> names;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i)
        names.emplace_back(list.GetAt(i).name.GetView());
    return names;
}

TEST(MidiDeviceList, EqualNamesAreNumberedAtTheirFirstPlaceAndKeepTheirDevices)
{
    // The later "A" entries move up behind the first one, so id2 and id3 come before id1. "a"
    // differs in case, which is enough to keep it out of the group and unnumbered.
    const MidiDeviceList list({{"id0", "A"}, {"id1", "B"}, {"id2", "A"}, {"id3", "A"}, {"id4", "a"}});
    EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"A (1)", u"A (2)", u"A (3)", u"B", u"a"}));
    EXPECT_EQ(list.GetAt(0).deviceId, "id0");
    EXPECT_EQ(list.GetAt(1).deviceId, "id2");
    EXPECT_EQ(list.GetAt(2).deviceId, "id3");
    EXPECT_EQ(list.GetAt(3).deviceId, "id1");
    // The number is added to name only; deviceName keeps the name as it was given.
    EXPECT_EQ(std::u16string(list.GetAt(1).deviceName.GetView()), u"A");

    StringArray names;
    // The old entry must be gone afterwards: GetNames replaces the contents, giving 5 names and
    // not 6.
    names.Add(WideString(u"old"));
    list.GetNames(names);
    ASSERT_EQ(names.GetCount(), 5u);
    EXPECT_EQ(names.GetAt(0), WideString(u"A (1)"));
}

TEST(MidiDeviceList, NamesAreReadAsUtf8)
{
    const MidiDeviceList list(std::vector<MidiDeviceInfo>{{"id0", "Synth \xC3\xA9"}});
    EXPECT_EQ(std::u16string(list.GetAt(0).name.GetView()), u"Synth \u00e9");
}

struct ChooseCase {
    const char* name;
    std::vector<const char*> devices;
    const char16_t* requested;
    std::int32_t chosen;
    std::uint32_t candidates;
};

void PrintTo(const ChooseCase& c, std::ostream* os)
{
    *os << c.name;
}

class MidiDeviceListChoose : public ::testing::TestWithParam<ChooseCase> {};

TEST_P(MidiDeviceListChoose, ExactNameFirstElseTheShortestThatContainsIt)
{
    std::vector<MidiDeviceInfo> devices;
    for (const char* device : GetParam().devices)
        devices.push_back({"id:" + std::to_string(devices.size()), device});
    // Starts at a count that no case expects, so a Choose that leaves it unwritten fails.
    std::uint32_t candidates = 99;
    EXPECT_EQ(MidiDeviceList(devices).Choose(WideString(GetParam().requested), candidates), GetParam().chosen);
    EXPECT_EQ(candidates, GetParam().candidates);
}

// In ShortestContaining, "torv" is found in all three names whatever the case; their lengths are
// 20, 6 and 8, so index 1 is chosen out of 3 candidates. Two devices called "X" become "X (1)" and
// "X (2)", so a plain "X" is no longer an exact name and both count as candidates.
INSTANTIATE_TEST_SUITE_P(
    Names, MidiDeviceListChoose,
    ::testing::Values(
        ChooseCase{"Exact", {"TORVEX MIDI 10", "TORVEX MIDI 1"}, u"TORVEX MIDI 1", 1, 1},
        ChooseCase{"ExactIgnoresCase", {"Vantor TORVEX"}, u"vantor torvex", 0, 1},
        ChooseCase{"ShortestContaining", {"Vantor TORVEX MIDI 1", "TORVEX", "TORVEX 2"}, u"torv", 1, 3},
        ChooseCase{"FirstOfEqualLengths", {"TORVEX A", "TORVEX B"}, u"TORVEX", 0, 2},
        ChooseCase{"ExactWinsOverShorterOnesSeenFirst", {"X 1", "A X", "X"}, u"X", 2, 1},
        ChooseCase{"NumberedCopiesAreTwoCandidates", {"X", "X"}, u"X", 0, 2},
        ChooseCase{"NumberedCopyByItsName", {"X", "X"}, u"X (2)", 1, 1},
        ChooseCase{"None", {"TORVEX"}, u"Keyboard", -1, 0},
        ChooseCase{"EmptyListChoosesNothing", {}, u"TORVEX", -1, 0}),
    [](const ::testing::TestParamInfo<ChooseCase>& info) { return std::string(info.param.name); });

TEST(MidiDeviceList, FindPrefersTheExactName)
{
    // The names differ only in case, so neither gets a number and "port (1)" is not found. "Port"
    // equals neither exactly and falls back to the first match that ignores case.
    const MidiDeviceList list({{"lower", "port"}, {"upper", "PORT"}});
    EXPECT_EQ(list.Find(WideString(u"PORT")), 1);
    EXPECT_EQ(list.Find(WideString(u"Port")), 0);
    EXPECT_EQ(list.Find(WideString(u"port (1)")), -1);
}

} // namespace
