/*
 * Checks the helpers beneath the generators on data built in memory, with no skin folder or
 * fixture. They turn a control name into an identifier, pick the class and base for a control,
 * order names by a class list and replace text in a narrow string. Class lists here are plain
 * sequences in which order, repeated names and empty classes all matter, so the tables concentrate
 * on those cases.
 */
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"

#include "KWFramework/ControlBase/SkinStorage/SkinStorageTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KW;
using SkinStorageTest::Narrow;
using SkinStorageTest::Wide;

namespace {

using List = SkinUtils::ControlClassList;

// Each row holds the name, class and base in that order. Inserting at the current count appends,
// so the order, repeated names and empty strings reach the tests unchanged.
List MakeList(std::initializer_list<std::array<const char*, 3>> entries)
{
    List list;
    for (const auto& entry : entries) {
        SkinUtils::ControlClassInfo info;
        info.Name = entry[0];
        info.CppClass = entry[1];
        info.CppBaseClass = entry[2];
        list.Insert(list.GetCount(), info);
    }
    return list;
}

// Replacement goes by byte, not by character: the two-byte first letter of the fifth case becomes
// two underscores. A leading digit is kept behind an added underscore, and empty text becomes a
// single one, so the result can always start an identifier.
TEST(MakeCppIdentifier, ReplacesEveryOtherByteAndGuardsTheStart)
{
    const struct {
        const char* text;
        const char* identifier;
    } cases[] = {
        {"okButton", "okButton"},
        {"Tidewell.MainControl", "Tidewell_MainControl"},
        {"2ndLabel", "_2ndLabel"},
        {"", "_"},
        {"\xC3\x84gypten", "__gypten"},
        {"a\"b\\", "a_b_"},
        {"../x", "___x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.identifier), SkinUtils::MakeCppIdentifier(NarrowString(c.text)).GetText()) << c.text;
}

TEST(ResolveControlClassInfo, TakesTheFirstEntryElseDefaults)
{
    // The repeated name shows that the first entry wins. The entry with an empty class counts as
    // unset as a whole: its LCustom base is dropped too, and both values come from the name.
    const List list = MakeList({{"Tidewell.Main", "LMainControl", "LPanel"},
                                {"Tidewell.Main", "LSecond", "LControl"},
                                {"Tidewell.EmptyClass", "", "LCustom"}});
    // Names not in the list get L plus their identifier as the class, and a base chosen by the
    // name's ending. Matching is case-sensitive, so dialog falls back to LControl, and
    // TabControlView gets a different base from TabControl.
    const struct {
        const char* name;
        const char* cppClass;
        const char* base;
    } cases[] = {
        {"Tidewell.Main", "LMainControl", "LPanel"},
        {"Tidewell.EmptyClass", "LTidewell_EmptyClass", "LControl"},
        {"Tidewell.DialogView", "LTidewell_DialogView", "LDialog"},
        {"Tidewell.PanelView", "LTidewell_PanelView", "LPanel"},
        {"Tidewell.TabControlView", "LTidewell_TabControlView", "LScrollView"},
        {"Tidewell.TabControl", "LTidewell_TabControl", "LTabControl"},
        {"Tidewell.dialog", "LTidewell_dialog", "LControl"},
        // The framework's own names keep their class; the base still follows
        // the name.
        {"Framework.Button", "LButton", "LControl"},
        {"Framework.Panel", "LPanel", "LPanel"},
        {"Framework.ListBoxItemWithIcons", "LCheckedListBoxItem", "LControl"},
        {"Framework.NoSuchControl", "LFramework_NoSuchControl", "LControl"},
    };
    for (const auto& c : cases) {
        SkinUtils::ControlClassInfo info;
        // Filled beforehand to show that the call overwrites what the caller's structure held.
        info.CppClass = "stale";
        SkinUtils::ResolveControlClassInfo(Wide(c.name), list, info);
        EXPECT_EQ(std::string(c.name), info.Name.GetText());
        EXPECT_EQ(std::string(c.cppClass), info.CppClass.GetText()) << c.name;
        EXPECT_EQ(std::string(c.base), info.CppBaseClass.GetText()) << c.name;
    }
}

TEST(OrderNamesByClassList, PutsKnownNamesFirstInListOrder)
{
    // The first c entry moves c to the front, gone matches nothing, and a comes next. The second c
    // entry finds no c left and adds nothing; b and d follow in their original order.
    const List list = MakeList({{"c", "Lc", "LControl"}, {"gone", "L", "L"}, {"a", "La", "LControl"}, {"c", "", ""}});
    StringArray names;
    for (const char* name : {"a", "b", "c", "d"})
        names.Insert(names.GetCount(), Wide(name));
    SkinUtils::OrderNamesByClassList(list, names);
    ASSERT_EQ(4u, names.GetCount());
    const char* expected[] = {"c", "a", "b", "d"};
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(names.GetAt(i) == Wide(expected[i])) << i;
}

// Each entry takes one name, the first one left; a name given twice is
// taken twice only when the list names it twice.
TEST(OrderNamesByClassList, RepeatedNamesAreTakenOncePerEntry)
{
    // In the second case the entries b, a, b take the first b, the first a and then the remaining
    // b from a, b, a, c, b. What is left, a and c, keeps its order, giving b, a, b, a, c. An empty
    // name array stays empty.
    const struct {
        std::vector<const char*> list;
        std::vector<const char*> names;
        std::vector<const char*> expected;
    } cases[] = {
        {{"b", "a"}, {"a", "b", "a", "c", "b"}, {"b", "a", "a", "c", "b"}},
        {{"b", "a", "b"}, {"a", "b", "a", "c", "b"}, {"b", "a", "b", "a", "c"}},
        {{"x"}, {"a", "b"}, {"a", "b"}},
        {{"a", "b"}, {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<const char*>> rows;
        for (const char* name : c.list)
            rows.push_back({name, "L", "LControl"});
        List list;
        for (const auto& row : rows) {
            SkinUtils::ControlClassInfo info;
            info.Name = row[0];
            info.CppClass = row[1];
            info.CppBaseClass = row[2];
            list.Insert(list.GetCount(), info);
        }
        StringArray names;
        for (const char* name : c.names)
            names.Insert(names.GetCount(), Wide(name));
        SkinUtils::OrderNamesByClassList(list, names);
        std::vector<std::string> got;
        for (std::uint32_t i = 0; i < names.GetCount(); ++i)
            got.push_back(Narrow(names.GetAt(i)));
        // The expected names are converted to strings so that the text is compared, not the
        // pointers.
        EXPECT_EQ(std::vector<std::string>(c.expected.begin(), c.expected.end()), got);
    }
}

// The search resumes after the inserted text: replacing a with aa in aaa makes three replacements
// and six letters, where searching the insertions again would never end. An empty search text
// matches nothing, and a marker must match up to its closing $, so $ClassName$ leaves
// $ClassNameNoL$ alone.
TEST(NarrowReplaceAll, NeverSearchesTheInsertedText)
{
    const struct {
        const char* text;
        const char* find;
        const char* replacement;
        const char* result;
        std::uint32_t count;
    } cases[] = {
        {"$A$ and $A$", "$A$", "x", "x and x", 2},
        {"aaa", "a", "aa", "aaaaaa", 3},
        {"$ClassNameNoL$", "$ClassName$", "X", "$ClassNameNoL$", 0},
        {"abc", "", "x", "abc", 0},
        {"abab", "ab", "", "", 2},
        {"Case", "case", "x", "Case", 0},
    };
    for (const auto& c : cases) {
        NarrowString text(c.text);
        // ReplaceAll edits the string in place and returns the number of replacements, so both are
        // checked.
        EXPECT_EQ(c.count, text.ReplaceAll(NarrowString(c.find), NarrowString(c.replacement))) << c.text;
        EXPECT_EQ(std::string(c.result), text.GetText()) << c.text;
    }
}

} // namespace
