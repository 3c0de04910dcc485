/*
 * Checks how a flat list of id and text pairs becomes a tree of menu items, and how that tree is
 * edited, cloned and freed. Ids carry a position and either an item id or the name of a group, and
 * a group's entries repeat its name as their prefix. Because groups refer to each other by name, a
 * short list can describe cycles or huge trees, so the parser limits depth and item count. Menus
 * hold counted references to their items, while the link back to the parent is not counted.
 */
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/MenuItemList.h"
#include "Support/TextSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace KW;

using Entries = Array<Pair<WideString, WideString>>;

using TestSupport::Utf8;

// Entry order is kept, and it matters: the parser compares positions with the order in which
// entries arrive.
Entries MakeEntries(std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs)
{
    Entries entries;
    for (const auto& [id, text] : pairs)
        entries.Add(Pair<WideString, WideString>(WideString(id), WideString(text)));
    return entries;
}

// "text>nid" per item, "-" for separators, sub-menus in brackets.
std::string Describe(const LMenuDescriptor& menu)
{
    std::string text;
    for (std::uint32_t i = 0; i < menu.GetItemCount(); ++i) {
        const LMenuItemDescriptor& item = *menu.GetItem(i);
        if (!text.empty())
            text += ",";
        // A separator is written as a dash whatever its text, and the parent check below is not
        // reached for it.
        if (item.separator) {
            text += "-";
            continue;
        }
        text += Utf8(item.text);
        if (!item.notificationId.IsEmpty())
            text += ">" + Utf8(item.notificationId);
        if (item.GetItemCount() != 0)
            text += "[" + Describe(item) + "]";
        // The parent is verified at each level of the recursion, so each test that describes a
        // menu also checks its links.
        EXPECT_EQ(item.GetParent().Get(), &menu);
    }
    return text;
}

TEST(MenuDescriptorTest, ParsesItemLists)
{
    struct Case {
        const char* name;
        Entries entries;
        const char* expected;
    };
    // In the firmware menu "01.OPTIONS." ends in a dot, so it opens a group, filled from the ids
    // that begin with "OPTIONS.". Positions must follow on: after 00 the next is 01, so "02.NID_C"
    // is dropped and the later "01.NID_B" accepted. A skipped group still uses up its position,
    // which is why "01.NID_Z" follows an empty "00.SUB.". A group already open further up is
    // skipped in the same way, and that ends the cycles.
    const Case cases[] = {
        {"the firmware menu",
         MakeEntries({{u"00.NID_MENU_FILE_ITEM_1", u"Select Firmware File"},
                      {u"01.OPTIONS.", u"Options"},
                      {u"OPTIONS.00.NID_X", u"X"},
                      {u"OPTIONS.01.-", u""}}),
         "Select Firmware File>NID_MENU_FILE_ITEM_1,Options[X>NID_X,-]"},
        {"an entry out of place is dropped",
         MakeEntries({{u"00.NID_A", u"A"}, {u"02.NID_C", u"C"}, {u"01.NID_B", u"B"}}), "A>NID_A,B>NID_B"},
        {"separator", MakeEntries({{u"00.-", u"ignored"}}), "-"},
        {"a group without entries is skipped", MakeEntries({{u"00.SUB.", u"Sub"}, {u"01.NID_Z", u"Z"}}), "Z>NID_Z"},
        {"a group with one entry",
         MakeEntries({{u"00.SUB.", u"Sub"}, {u"SUB.00.NID_Y", u"Y"}}), "Sub[Y>NID_Y]"},
        {"ids without a dot are ignored", MakeEntries({{u"LABEL", u"x"}, {u"00.NID_A", u"A"}}), "A>NID_A"},
        {"an empty first part is never accepted", MakeEntries({{u".NID_A", u"A"}}), ""},
        {"an empty key gives an item without id", MakeEntries({{u"00.", u"A"}}), ""},
        {"a group that contains itself is skipped inside itself",
         MakeEntries({{u"00.A.", u"A"}, {u"A.00.A.", u"inner"}, {u"A.01.NID_Q", u"Q"}}), "A[Q>NID_Q]"},
        {"two groups that contain each other",
         MakeEntries({{u"00.A.", u"A"}, {u"A.00.B.", u"B"}, {u"B.00.A.", u"again"}, {u"B.01.NID_R", u"R"}}),
         "A[B[R>NID_R]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RCPtr<LMenuDescriptor> menu = ParseMenuItemList(c.entries);
        // The parser returns a menu object even if no entry was usable; the result is then empty
        // and not null.
        ASSERT_TRUE(menu);
        EXPECT_EQ(Describe(*menu), c.expected);
    }
}

TEST(MenuDescriptorTest, SubMenusNestAtMostThirtyTwoDeep)
{
    Entries entries;
    entries.Add({WideString(u"00.G0."), WideString(u"G0")});
    // Each group holds the next group and a leaf. The leaf matters at the limit: once the deeper
    // group is refused, its parent would otherwise have no entries and be skipped as well.
    for (int i = 0; i < 40; ++i) {
        auto name = [](int n) {
            const std::string digits = std::to_string(n);
            return u"G" + std::u16string(digits.begin(), digits.end());
        };
        const std::u16string group = name(i);
        const std::u16string next = name(i + 1);
        entries.Add({WideString((group + u".00." + next + u".").c_str()), WideString(next.c_str())});
        entries.Add({WideString((group + u".01.NID_LEAF").c_str()), WideString(u"leaf")});
    }
    RCPtr<LMenuDescriptor> menu = ParseMenuItemList(entries);
    int depth = 0;
    RCPtr<LMenuDescriptor> level = menu;
    // Follows the first item down as long as it has items of its own, counting one level per
    // sub-menu. At the limit the first item is the leaf, which ends the walk.
    while (level->GetItemCount() != 0 && level->GetItem(0)->GetItemCount() != 0) {
        level = level->GetItem(0);
        ++depth;
    }
    EXPECT_EQ(depth, kMaxMenuDepth);
}

// Counts the items below a menu at all levels; the menu passed in is not counted itself.
std::size_t CountItems(const LMenuDescriptor& menu)
{
    std::size_t count = menu.GetItemCount();
    for (std::uint32_t i = 0; i < menu.GetItemCount(); ++i)
        count += CountItems(*menu.GetItem(i));
    return count;
}

// Groups that each hold the next twice describe 2^23 - 1 items in 45 entries:
// the menu keeps the first 10,000 (depth first) and says so once.
TEST(MenuDescriptorTest, AMenuBuildsAtMostTenThousandItems)
{
    Entries entries;
    entries.Add({WideString(u"00.G0."), WideString(u"G0")});
    auto name = [](int n) {
        const std::string digits = std::to_string(n);
        return u"G" + std::u16string(digits.begin(), digits.end());
    };
    // Each step doubles the number of items: G1 appears twice, G2 four times, and G22 2^22 times.
    // The nesting is 23 deep, from G0 to G22, so the depth limit of 32 plays no part.
    for (int i = 0; i < 22; ++i) {
        const std::u16string group = name(i);
        const std::u16string next = name(i + 1);
        entries.Add({WideString((group + u".00." + next + u".").c_str()), WideString(next.c_str())});
        entries.Add({WideString((group + u".01." + next + u".").c_str()), WideString(next.c_str())});
    }
    entries.Add({WideString(u"G22.00.NID_LEAF"), WideString(u"leaf")});
    entries.Add({WideString(u"01.NID_LAST"), WideString(u"last")});
    // Capture surrounds the parse alone, so the text holds just what the parser wrote.
    testing::internal::CaptureStderr();
    RCPtr<LMenuDescriptor> menu = ParseMenuItemList(entries);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(kMaxMenuItems, CountItems(*menu));
    // What came first is built whole: the first path down to the leaf.
    RCPtr<LMenuDescriptor> level = menu;
    int depth = 0;
    while (level->GetItemCount() != 0 && level->GetItem(0)->GetItemCount() != 0) {
        level = level->GetItem(0);
        ++depth;
    }
    EXPECT_EQ(23, depth);
    ASSERT_EQ(1u, level->GetItemCount());
    EXPECT_EQ("leaf", Utf8(level->GetItem(0)->text));
    // The top menu's last item came after the cap.
    ASSERT_EQ(1u, menu->GetItemCount());
    std::size_t lines = 0;
    // Starting again one character after each hit counts every occurrence, so a warning repeated
    // at each refused item would show.
    for (std::size_t at = logged.find("more than 10000 items"); at != std::string::npos;
         at = logged.find("more than 10000 items", at + 1))
        ++lines;
    EXPECT_EQ(1u, lines) << logged;
}

TEST(MenuDescriptorTest, StatusTextFollowsTheFirstBar)
{
    RCPtr<LMenuDescriptor> menu =
        ParseMenuItemList(MakeEntries({{u"00.NID_X", u"A|B|C"}, {u"01.SUB.", u"S|status"}, {u"SUB.00.NID_Y", u"Y"}}));
    ASSERT_EQ(menu->GetItemCount(), 2u);
    EXPECT_EQ(Utf8(menu->GetItem(0)->text), "A");
    EXPECT_EQ(Utf8(menu->GetItem(0)->statusText), "B|C");
    EXPECT_TRUE(menu->GetItem(0)->hotKeyText.IsEmpty());
    EXPECT_EQ(Utf8(menu->GetItem(1)->text), "S");
    EXPECT_EQ(Utf8(menu->GetItem(1)->statusText), "status");
}

TEST(MenuDescriptorTest, InsertionAndItemTexts)
{
    RCPtr<LMenuDescriptor> menu(new LMenuDescriptor());
    // The state starts with everything set, so the checks below show that a failed query clears it
    // instead of leaving old values.
    MenuItemState state{true, true, WideString(u"stale")};
    EXPECT_EQ(menu->GetItemText(0, state), E_INVALIDARG);
    EXPECT_FALSE(state.enabled || state.checked);
    EXPECT_TRUE(state.text.IsEmpty());

    // The result is the index of the new item, or a failure code. An index equal to the item count
    // appends.
    EXPECT_EQ(menu->AddItem(0, WideString(u"Cut"), WideString(u"NID_EDIT_CUT_REQ"), true, false), 0);
    EXPECT_EQ(menu->AddItem(1, WideString(u"Paste"), WideString(u"NID_EDIT_PASTE_REQ"), false, true), 1);
    // Inserting at 1 moves "Paste" to index 2, where it is read back later.
    EXPECT_EQ(menu->AddSeparator(1), 1);
    // The menu has three items, so 4 lies beyond the append position and nothing is added.
    EXPECT_EQ(menu->AddItem(4, WideString(u"Far"), WideString(u"NID_FAR"), true, false), E_INVALIDARG);
    RCPtr<LMenuItemDescriptor> loose(new LMenuItemDescriptor(WideString(u"L"), WideString(), true, false, false));
    EXPECT_EQ(menu->InsertItem(9, loose), E_INVALIDARG);
    // A refused insertion must not set the parent, or the item would claim a menu that does not
    // hold it.
    EXPECT_FALSE(loose->GetParent());
    EXPECT_EQ(Describe(*menu), "Cut>NID_EDIT_CUT_REQ,-,Paste>NID_EDIT_PASTE_REQ");
    EXPECT_EQ(menu->GetItemText(2, state), S_OK);
    EXPECT_FALSE(state.enabled);
    EXPECT_TRUE(state.checked);
    EXPECT_EQ(Utf8(state.text), "Paste");
    EXPECT_EQ(Utf8(menu->GetItem(0)->ToString()), "Cut");
}

TEST(MenuDescriptorTest, CloneIsDeep)
{
    RCPtr<LMenuDescriptor> menu =
        ParseMenuItemList(MakeEntries({{u"00.NID_A", u"A|s"}, {u"01.SUB.", u"Sub"}, {u"SUB.00.NID_Y", u"Y"}}));
    // Set by hand, since the parsed entries supply neither a hot key text nor a check mark.
    // Describe shows neither of them, so they are compared separately below.
    menu->GetItem(0)->hotKeyText = WideString(u"Ctrl+A");
    menu->GetItem(0)->checked = true;
    RCPtr<LMenuDescriptor> copy = menu->Clone();
    EXPECT_EQ(Describe(*copy), Describe(*menu));
    EXPECT_NE(copy->GetItem(1).Get(), menu->GetItem(1).Get());
    // The nested item is a different object too, so editing the copy's sub-menu leaves the
    // original alone.
    EXPECT_NE(copy->GetItem(1)->GetItem(0).Get(), menu->GetItem(1)->GetItem(0).Get());
    EXPECT_EQ(Utf8(copy->GetItem(0)->hotKeyText), "Ctrl+A");
    EXPECT_EQ(Utf8(copy->GetItem(0)->statusText), "s");
    EXPECT_TRUE(copy->GetItem(0)->checked);
}

// Counts the menus alive, to see a dropped tree freed.
int gAliveItems = 0;

// The destructor also runs when the last reference is a pointer to the base type, so the count
// covers items held inside a menu.
class CountedItem : public LMenuItemDescriptor {
public:
    CountedItem() : LMenuItemDescriptor(WideString(u"c"), WideString(), true, false, false) { ++gAliveItems; }
    ~CountedItem() override { --gAliveItems; }
};

TEST(MenuDescriptorTest, DroppingTheTopMenuFreesTheTree)
{
    {
        RCPtr<LMenuDescriptor> menu(new LMenuDescriptor());
        RCPtr<LMenuItemDescriptor> sub(new CountedItem());
        menu->InsertItem(0, sub);
        sub->InsertItem(0, RCPtr<LMenuItemDescriptor>(new CountedItem()));
        sub->InsertItem(1, RCPtr<LMenuItemDescriptor>(new CountedItem()));
        EXPECT_EQ(gAliveItems, 3);
        // Two levels of items hang below the menu, yet its count is 1: parent links are not
        // counted. If they were, menu and items would keep each other alive and nothing would be
        // freed.
        EXPECT_EQ(menu->GetInternalRefCount(), 1);
    }
    EXPECT_EQ(gAliveItems, 0);

    // An item held from outside outlives its menu, without a parent.
    RCPtr<LMenuItemDescriptor> kept;
    {
        RCPtr<LMenuDescriptor> menu(new LMenuDescriptor());
        kept = new CountedItem();
        menu->InsertItem(0, kept);
    }
    EXPECT_EQ(gAliveItems, 1);
    // The dying menu clears the link in an item that outlives it; otherwise the item would point
    // at freed memory.
    EXPECT_FALSE(kept->GetParent());
    kept = nullptr;
    EXPECT_EQ(gAliveItems, 0);
}

} // namespace
