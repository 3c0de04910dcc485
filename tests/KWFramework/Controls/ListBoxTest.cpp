/*
 * Drives list boxes and checked list boxes through googletest fixtures and checks what they show,
 * select, measure and report. A test builds a list from descriptors, installs it in the fixture's
 * window, finds it again by name, then acts on it by method calls or by mouse and key input at
 * window coordinates. Results are read back from the list, from its row controls and from a
 * notification log that is attached after the items are set, so setup leaves no counts in it. Most
 * numbers follow from two facts: the usual list sits at (10, 10), and its rows are 10 units high.
 */
#include "StandardControlsTestSupport.h"

#include "KWFramework/Application/LClipboard.h"

#include "KWFramework/Controls/LCheckedListBox.h"
#include "KWFramework/Controls/LCheckedListBoxItem.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LIndexedDataParam.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Utilities/Storage/LHolder.h"
#include "KWFramework/Utilities/Storage/LWrapperStringable.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LVisualPart.h"

#include <functional>
#include <memory>
#include <stdexcept>

using namespace StandardControlsTest;

namespace {

class ListBoxTest : public ControlsFixture {
protected:
    // Installs a list 180 wide at (10, 10) and returns the instance found under the name "list". A
    // test that needs another control class, a string table or a special row template passes it
    // here; the template is the list's only child descriptor. The pointer is borrowed from the
    // control tree, so fetch a new one after each call instead of keeping an old one across calls.
    LListBox* MakeList(double height, const RCPtr<LStringTable>& table = nullptr,
                       const char16_t* className = u"Framework.ListBox",
                       RCPtr<LControlDescriptor> row = RowTemplate())
    {
        Install({Make({className, u"list", FixedLayout(10, 10, 180, height), Looks(3), table, nullptr, {row}})});
        return Find<LListBox>(window.root->GetRootControl(), {u"list"});
    }
    static StringArray Texts(std::initializer_list<const char16_t*> texts)
    {
        StringArray array;
        for (const char16_t* t : texts)
            array.Add(WideString(t));
        return array;
    }
    // An entry without a data object reads as "<null>", so a test can tell it from an entry whose
    // text is empty.
    static std::string ItemText(LListBox* list, std::uint32_t i)
    {
        const RCPtr<LTaggableObject> data = list->GetItemData(i);
        return data ? Utf8(data->ToString()) : std::string("<null>");
    }
    // Reads the text from the control that draws the row, not from the item data. Rows count from
    // the top of the view, so row 0 shows entry 12 once the list is scrolled by 120.
    std::string RowText(LListBox* list, std::int32_t row) { return Utf8(list->GetItemControl(row)->GetText()); }
};

TEST_F(ListBoxTest, RowsFillTheVisibleHeightOnly)
{
    // A list makes controls for the visible height, not for the item count. Height 100 holds
    // exactly ten rows of 10, while 105 leaves 5 units over and needs an eleventh row that is
    // partly visible.
    const std::pair<double, std::uint32_t> cases[] = {{100, 10}, {105, 11}};
    for (const auto& [height, rows] : cases) {
        LListBox* list = MakeList(height);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetRowHeight(), 10);
        list->SetItemCount(1000);
        EXPECT_EQ(list->GetItemCount(), 1000u);
        EXPECT_EQ(list->GetRowCount(), rows) << height;
        // The control numbered with the row count must exist and the next number must not, which
        // pins the number of controls really made and not just the count the list reports.
        EXPECT_TRUE(list->GetChild(WideString::Format(u"ItemControl%d", std::int32_t(rows))));
        EXPECT_FALSE(list->GetChild(WideString::Format(u"ItemControl%d", std::int32_t(rows + 1))));
    }
}

TEST_F(ListBoxTest, ScrollingRebindsRowsAndShowsTheEnd)
{
    LListBox* list = MakeList(100);
    StringArray texts;
    for (int i = 0; i < 50; ++i)
        texts.Add(WideString::Format(u"entry %d", i));
    list->SetItems(texts);
    EXPECT_EQ(RowText(list, 0), "entry 0");
    // Ten rows fit, so showing entry 49 in the last of them puts entry 49 - 9 = 40 at the top.
    list->EnsureItemVisible(49);
    EXPECT_EQ(list->GetTopItem(), 40u);
    EXPECT_EQ(RowText(list, 9), "entry 49") << "the last entry in the last fully visible row";
    // An offset of 120 over rows of 10 puts entry 12 at the top.
    list->SetScrollOffset({0, 120});
    EXPECT_EQ(list->GetTopItem(), 12u);
    EXPECT_EQ(RowText(list, 0), "entry 12");
    // Hidden entries take no row.
    list->SetScrollOffset({0, 0});
    list->SetItemHidden(1, true);
    list->SetItemHidden(2, true);
    // After 1 and 2 are hidden the rows show 0, 3, 4 and so on, so a row number no longer equals
    // top item plus row. GetItemIndexOfControl gives the entry behind a row control.
    list->RefreshRows(0);
    EXPECT_EQ(RowText(list, 1), "entry 3");
    EXPECT_EQ(list->GetItemIndexOfControl(list->GetItemControl(1).Get()), 3);
    // Stepping 300 entries on from entry 0 runs past the end and stops at the item count, 50,
    // which is one past the last valid index.
    EXPECT_EQ(list->ShownEntryAfter(0, 300), 50u);
    // Of the ten entries before index 10, two are hidden, so eight are shown.
    EXPECT_EQ(list->ShownBefore(10), 8u);
}

TEST_F(ListBoxTest, ItemsFromTheStringTable)
{
    // Numbers a list cannot hold are skipped, never written.
    LListBox* list = MakeList(100, Table({{u"ITEM.0", u"zero"},
                                          {u"ITEM.2", u"two"},
                                          {u"ITEM.-1", u"negative"},
                                          {u"ITEM.2147483647", u"huge"},
                                          {u"ITEM.100000", u"just too many"},
                                          {u"OTHER", u"x"}}));
    ASSERT_NE(list, nullptr);
    // The highest number accepted decides the count: ITEM.2 gives three entries. Entry 1 has no
    // line in the table, yet it gets a data object with empty text; a missing object would read
    // "<null>".
    ASSERT_EQ(list->GetItemCount(), 3u);
    EXPECT_EQ(ItemText(list, 0), "zero");
    EXPECT_EQ(ItemText(list, 1), "");
    EXPECT_EQ(ItemText(list, 2), "two");
}

TEST_F(ListBoxTest, SortKeepsTheCaretOnItsEntry)
{
    LListBox* list = MakeList(100);
    list->SetItems(Texts({u"b", u"A", u"c"}));
    // The caret starts on "b" at index 0. Sorting gives A, b, c, so both caret and selection have
    // to move to index 1 along with the entry.
    list->SetSelection(0, -1, true);
    EXPECT_TRUE(list->Sort());
    EXPECT_EQ(ItemText(list, 0), "A");
    EXPECT_EQ(ItemText(list, 1), "b");
    EXPECT_EQ(ItemText(list, 2), "c");
    EXPECT_EQ(list->GetCaret(), 1);
    EXPECT_TRUE(list->IsItemSelected(1));
    list->SetItems(Texts({u"x", u"y", u"x"}));
    // Both 0 and 2 match when case is ignored, and the later one is returned. With the second
    // argument true, case counts and "X" matches nothing, which gives -1.
    EXPECT_EQ(list->FindItemByText(u"X", false), 2);
    EXPECT_EQ(list->FindItemByText(u"X", true), -1);
}

// Covers how SetSelection leaves anchor, caret and selected indices, and where DeselectItem moves
// the anchor and caret when the item they stand on is deselected.
TEST_F(ListBoxTest, SelectionRangesAndDeselection)
{
    LListBox* list = MakeList(100);
    list->SetMultiSelect(true);
    list->SetItems(Texts({u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7"}));
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(list), {u"NID_SELECTION_CHANGE"});
    // The first argument becomes the anchor and the second the caret, in either order. 5 to 2
    // selects 2, 3, 4 and 5, returns the first argument and reports the whole range as one change.
    EXPECT_EQ(list->SetSelection(5, 2, true), 5);
    EXPECT_EQ(list->GetSelectedIndices(), (std::vector<std::uint32_t>{2, 3, 4, 5}));
    EXPECT_EQ(list->GetAnchor(), 5);
    EXPECT_EQ(list->GetCaret(), 2);
    EXPECT_EQ(log->Count("NID_SELECTION_CHANGE"), 1u);
    // A negative first index (no anchor) is refused like one past the end.
    EXPECT_EQ(list->SetSelection(-1, 3, true), E_INVALIDARG);
    // With eight items the last index is 7, so 8 is refused. A refused call must not notify
    // either, hence the unchanged count below.
    EXPECT_EQ(list->SetSelection(8, -1, true), E_INVALIDARG);
    EXPECT_EQ(log->Count("NID_SELECTION_CHANGE"), 1u);

    // Each case selects some items, places anchor and caret, deselects one item and names where
    // both must end. The one that stood on the deselected item goes to the selected neighbour
    // after it, or else to the one before it. With 2, 3 and 4 selected and the caret on 3,
    // deselecting 3 moves the caret to 4; with only 2 and 3 selected it moves to 2. When nothing
    // stays selected both become -1.
    struct Case {
        const char* what;
        std::vector<std::int32_t> selected;
        std::int32_t anchor, caret;
        std::int32_t deselect;
        std::int32_t wantAnchor, wantCaret;
    };
    const Case cases[] = {
        {"caret with lower neighbour", {2, 3, 4}, 2, 3, 3, 2, 4},
        {"caret with upper neighbour only", {2, 3}, 2, 3, 3, 2, 2},
        {"anchor and caret equal move together", {3, 4}, 3, 3, 3, 4, 4},
        {"anchor moves to a neighbour", {2, 3, 4}, 3, 4, 3, 4, 4},
        {"last one clears both", {6}, 6, 6, 6, -1, -1},
    };
    for (const Case& c : cases) {
        list->DeselectAll();
        // These calls pass false as the third argument so that they add to the selection. With
        // true, each call would drop the items selected before it.
        for (std::int32_t i : c.selected)
            list->SetSelection(i, -1, false);
        list->SetSelection(c.anchor, c.anchor, false);
        // Set the anchor and caret the way a range leaves them.
        if (c.anchor != c.caret)
            list->SetSelection(c.anchor, c.caret, false);
        list->DeselectItem(static_cast<std::uint32_t>(c.deselect));
        EXPECT_EQ(list->GetAnchor(), c.wantAnchor) << c.what;
        EXPECT_EQ(list->GetCaret(), c.wantCaret) << c.what;
    }
}

// Removal shifts the indices behind the removed item, so the anchor and caret have to be adjusted
// or they would point at other entries.
TEST_F(ListBoxTest, RemovingItemsMovesAnchorAndCaret)
{
    LListBox* list = MakeList(100);
    list->SetMultiSelect(true);
    struct Case {
        const char* what;
        std::uint32_t remove;
        std::int32_t wantAnchor, wantCaret;
    };
    // All cases start with 3 to 5 selected, anchor 5 and caret 3. Removing 0 shifts both down by
    // one. Removing 4, strictly between them, clears both. Removing 3 first deselects it, which
    // moves the caret to 4, and the shift then brings the caret to 3 and the anchor to 4. Removing
    // 6 touches neither.
    const Case cases[] = {
        {"before both", 0, 4, 2},
        {"between caret and anchor", 4, -1, -1},
        {"the caret itself, deselected first", 3, 4, 3},
        {"after both", 6, 5, 3},
    };
    for (const Case& c : cases) {
        // The items are set anew for each case because the case before it removed one.
        list->SetItems(Texts({u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7"}));
        list->DeselectAll();
        list->SetSelection(5, 3, true); // anchor 5, caret 3
        list->RemoveItem(c.remove);
        EXPECT_EQ(list->GetAnchor(), c.wantAnchor) << c.what;
        EXPECT_EQ(list->GetCaret(), c.wantCaret) << c.what;
    }
    EXPECT_EQ(list->RemoveItem(100), E_INVALIDARG);
}

TEST_F(ListBoxTest, ClicksAndKeys)
{
    LListBox* list = MakeList(100);
    list->SetItems(Texts({u"a", u"b", u"c", u"d"}));
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(list), {u"NID_SELECTION_CHANGE", u"NID_ITEM_RIGHT_CLICK",
                                                        u"NID_ITEM_DOUBLE_CLICKED", u"NID_ITEM_ACTIVATED"});
    // Row 1 lies at y 10..20 of the list, which sits at (10, 10).
    Press({50, 25});
    Release({50, 25});
    EXPECT_TRUE(list->IsItemSelected(1));
    EXPECT_EQ(log->Count("NID_SELECTION_CHANGE"), 1u);
    Press({50, 25});
    Release({50, 25});
    EXPECT_EQ(log->Count("NID_SELECTION_CHANGE"), 1u) << "clicking the only selected item again";
    // The two dispatches together must give exactly one double-click notification, sent to the
    // list directly through the root without the Press and Release helpers.
    window.root->DispatchMouseButton(2, 1, 0, {50, 25}, 0);
    window.root->DispatchMouseButton(1, 1, 0, {50, 25}, 0);
    EXPECT_EQ(log->Count("NID_ITEM_DOUBLE_CLICKED"), 1u);

    // Window y 35 is list y 25, which is row 2. The right-click payload holds that item's index,
    // while the selection stays on item 1.
    Press({50, 35}, 4);
    Release({50, 35}, 4);
    ASSERT_EQ(log->Count("NID_ITEM_RIGHT_CLICK"), 1u);
    EXPECT_EQ(dynamic_cast<LHolder<int>*>(log->payloads.back().Get())->GetValue(), 2);
    EXPECT_TRUE(list->IsItemSelected(1)) << "a right click leaves the selection alone";

    // The keys below reach the list only through focus, and 0x28, 0x26 and 0x0D are the Windows
    // virtual key codes for Down, Up and Return. From item 1, Down goes to 2, and three Ups go to
    // 1, then 0, then stay at 0.
    list->SetFocus(true);
    Key(0x28);
    EXPECT_TRUE(list->IsItemSelected(2));
    Key(0x26);
    Key(0x26);
    Key(0x26);
    EXPECT_TRUE(list->IsItemSelected(0)) << "Up on the first item stays";
    Key(0x0D);
    EXPECT_EQ(log->Count("NID_ITEM_ACTIVATED"), 1u);
    // With nothing selected there is no item to step from, so Down starts at the first entry.
    list->DeselectAll();
    Key(0x28);
    EXPECT_TRUE(list->IsItemSelected(0)) << "Down without a current item selects the first";
}

// A shift range runs from the anchor to the caret. Without an anchor its first index would be -1,
// which SetSelection refuses, so the caret moves while the selection stays empty and no change is
// reported.
TEST_F(ListBoxTest, ShiftWithoutAnAnchorOnlyMovesTheCaret)
{
    LListBox* list = MakeList(100);
    list->SetMultiSelect(true);
    list->SetItems(Texts({u"a", u"b", u"c", u"d"}));
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(list), {u"NID_SELECTION_CHANGE"});
    list->SetFocus(true);
    // Shift+click on row 2 (y 30..40 in the window), then Shift+Down.
    Press({50, 35}, 1, 0x8);
    Release({50, 35});
    EXPECT_EQ(list->GetCaret(), 2);
    EXPECT_EQ(list->GetAnchor(), -1);
    // The caret is already on row 2 from the click, but Shift+Down still finds no anchor and
    // selects nothing.
    Key(0x28, 0x8);
    EXPECT_EQ(list->GetSelectedCount(), 0);
    EXPECT_TRUE(list->GetSelectedIndices().empty());
    EXPECT_EQ(log->Count("NID_SELECTION_CHANGE"), 0u) << "a refused range reports nothing";
}

// In drop-down mode the selection follows the pointer while the button is down, without selection
// notifications; only the release makes the choice known, as an activation.
TEST_F(ListBoxTest, DropDownModeFollowsThePointer)
{
    LListBox* list = MakeList(100);
    list->SetItems(Texts({u"a", u"b", u"c", u"d"}));
    list->SetDropDownMode(true);
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(list), {u"NID_SELECTION_CHANGE", u"NID_ITEM_ACTIVATED"});
    Move({50, 15});
    Press({50, 15});
    EXPECT_TRUE(list->IsItemSelected(0));
    // Passing over row 1 to row 2 must leave only the last one selected, so item 0 from the press
    // has to be deselected on the way.
    Move({50, 25});
    Move({50, 35});
    EXPECT_TRUE(list->IsItemSelected(2));
    EXPECT_FALSE(list->IsItemSelected(0));
    EXPECT_EQ(log->Count("NID_SELECTION_CHANGE"), 0u);
    Release({50, 35});
    EXPECT_EQ(log->Count("NID_ITEM_ACTIVATED"), 1u);
    EXPECT_FALSE(list->GetLayout()->visible) << "activation hides a drop-down list";
}

// A list can also take ready-made rows from child controls whose names are "item" followed by a
// number. The numbers start at 1, and a name that does not fit is still added, but as a child that
// is no row.
TEST_F(ListBoxTest, FixedRowsAndMisnamedRows)
{
    auto row = [](const char16_t* name, double y) {
        return Make({u"Framework.ListBoxItem", name, FixedLayout(0, y, 100, 10), Looks(14),
                     Table({{u"LABEL", name}})});
    };
    Install({Make({u"Framework.ListBox", u"list", FixedLayout(0, 0, 100, 100), Looks(1), nullptr, nullptr,
                   {row(u"item1", 0), row(u"item2", 10), row(u"item0", 20), row(u"itemX", 30)}})});
    auto* list = Find<LListBox>(window.root->GetRootControl(), {u"list"});
    ASSERT_NE(list, nullptr);
    // Of the four children only item1 and item2 count; item0 lies below the first number and itemX
    // has none. With fixed rows the item count starts out equal to the number of rows.
    EXPECT_EQ(list->GetItemCount(), 2u);
    EXPECT_EQ(list->GetRowCount(), 2u);
    // Rows added later: only a number the rows can take records one.
    // Rows added later: only a number the rows can take records one.
    const std::uint32_t rowsBefore = list->GetRowCount();
    // With two rows present, a leading zero, a number too far ahead, a missing number and trailing
    // letters must each leave the row count alone.
    for (const char16_t* name : {u"item00", u"item9", u"item", u"item3x"}) {
        RCPtr<LControl> child;
        app.factory->CreateControl(child, row(name, 40), nullptr);
        list->AddChild(child, child->GetDescriptor());
        EXPECT_EQ(list->GetRowCount(), rowsBefore) << Utf8(WideString(name));
        EXPECT_EQ(child->GetParent().Get(), list) << "added as an ordinary child";
    }
    // item3 continues the numbering after item2, so it is taken as a row.
    RCPtr<LControl> third;
    app.factory->CreateControl(third, row(u"item3", 40), nullptr);
    list->AddChild(third, third->GetDescriptor());
    EXPECT_EQ(list->GetRowCount(), rowsBefore + 1);
}

TEST_F(ListBoxTest, HiddenEntriesAndSetItemCount)
{
    LListBox* list = MakeList(100);
    // The call returns the resulting count, also when the count does not change.
    EXPECT_EQ(list->SetItemCount(20), 20);
    EXPECT_EQ(list->SetItemCount(20), 20);
    list->SetScrollOffset({0, 50});
    const std::uint32_t top = list->GetTopItem();
    ASSERT_EQ(top, 5u);
    // Entry 5 is the top item when it is hidden, so the list needs a new top. It takes entry 4,
    // and the scroll offset must still be a multiple of the row height, or the first row would be
    // cut.
    list->SetItemHidden(top, true);
    EXPECT_EQ(list->GetTopItem(), 4u) << "the nearest shown entry above";
    EXPECT_EQ(std::fmod(list->GetScrollOffset().y, 10.0), 0.0);
}

TEST_F(ListBoxTest, AnExpandingTemplateWidensTheListForWiderItems)
{
    // The expand flag sits on the font of the row template, not on the list; that is what lets the
    // list grow with its items.
    RCPtr<LControlDescriptor> row = RowTemplate();
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    font->SetXOverflow(kOverflowExpand);
    row->SetFont(font);
    LListBox* list = MakeList(100, nullptr, u"Framework.ListBox", row);
    ASSERT_NE(list, nullptr);
    list->SetItems(Texts({u"ab"}));
    const double before = list->GetBounds().width;
    list->SetItems(Texts({u"ab", u"abcdef"}));
    // Two characters grow to six, so the list widens by four advances. Comparing with the width
    // before leaves margins out of the sum.
    EXPECT_EQ(list->GetBounds().width, before + 4 * RecordingRenderer::kAdvance) << "wider by the difference";
    list->SetItems(Texts({u"ab", u"abcdef", u"a"}));
    EXPECT_EQ(list->GetBounds().width, before + 4 * RecordingRenderer::kAdvance) << "a narrower item changes nothing";
}

// A bulk update measures again only the rows it changed, unless the widest
// row changed or rows came and went: whatever it did, it ends with the
// widest item's width, as measuring every row finds it.
TEST_F(ListBoxTest, ABulkUpdateEndsWithTheWidthOfItsWidestItem)
{
    // Makes a data object whose text is the given number of "w" characters, so the length alone
    // sets the measured width.
    const auto text = [](std::size_t length) {
        return RCPtr<LTaggableObject>(new LWrapperStringable<>(WideString(std::u16string(length, u'w'))));
    };
    struct Case {
        const char* name;
        std::function<void(LListBox&)> edit;
    };
    // Rows 0-99 of 3 units, row 10 of 20, row 20 of 12.
    const Case cases[] = {
        {"a narrow row made the widest", [&](LListBox& l) { l.SetItemData(5, text(30)); }},
        {"the widest row made narrow", [&](LListBox& l) { l.SetItemData(10, text(1)); }},
        {"the widest row made narrow after another change", [&](LListBox& l) {
             l.SetItemData(3, text(4));
             l.SetItemData(10, text(2));
         }},
        {"a narrow row changed within the widest", [&](LListBox& l) { l.SetItemData(7, text(15)); }},
        {"most rows changed, all narrower", [&](LListBox& l) {
             // The loop also narrows row 20, so after row 10 becomes 5 no earlier maximum is left
             // to fall back on and the widest is 5.
             for (std::uint32_t i = 0; i < 100; ++i)
                 if (i != 10)
                     l.SetItemData(i, text(2));
             l.SetItemData(10, text(5));
         }},
        {"a wide row inserted, then another changed", [&](LListBox& l) {
             l.InsertItem(0, text(25));
             l.SetItemData(1, text(2));
         }},
        {"the widest row removed, then another changed", [&](LListBox& l) {
             l.RemoveItem(10);
             l.SetItemData(50, text(4));
         }},
        {"rows sorted, then the row now first changed", [&](LListBox& l) {
             l.Sort();
             l.SetItemData(0, text(1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LListBox* list = MakeList(100);
        ASSERT_NE(list, nullptr);
        list->SetItemCount(100);
        for (std::uint32_t i = 0; i < 100; ++i)
            list->SetItemData(i, text(i == 10 ? 20 : i == 20 ? 12 : 3));
        ASSERT_GT(list->GetMaxItemWidth(), 0);

        list->BeginBulkUpdate();
        c.edit(*list);
        list->EndBulkUpdate();
        // The width the bulk update arrived at is compared with a full recomputation instead of a
        // fixed number, so the check does not depend on margins or on the renderer's advance.
        const std::int32_t afterBulk = list->GetMaxItemWidth();
        list->RecomputeMaxItemWidth();
        EXPECT_EQ(afterBulk, list->GetMaxItemWidth());
    }
}

// Measures like the recording renderer with a chosen advance, and counts
// the texts it measures.
class CountingMeasurer : public RecordingRenderer {
public:
    explicit CountingMeasurer(int advance) : mAdvance(advance) {}
    // The width is the advance times the text length, so 20 characters at an advance of 8 measure
    // 160. The call is counted first, which makes a text answered from a cache visible as a
    // missing count.
    RectT<float> MeasureText(const WideString& text, const ConstRCPtr<LFont>&) const override
    {
        ++measured;
        return {0.0f, -12.0f, static_cast<float>(mAdvance * text.GetLength()), static_cast<float>(kLineHeight)};
    }
    // Mutable because MeasureText is const and still has to count.
    mutable int measured = 0;

private:
    int mAdvance;
};

TEST_F(ListBoxTest, AListMeasuresEachTextOnceAndAgainOnlyWhenItOrTheMeasurerChanges)
{
    const RCPtr<CountingMeasurer> narrow(new CountingMeasurer(8));
    const RCPtr<CountingMeasurer> wide(new CountingMeasurer(10));
    // The source outlives the test's locals: the next test sets its own.
    const auto measurer = std::make_shared<RCPtr<CountingMeasurer>>(narrow);
    SetMeasurementRendererSource([measurer] { return RCPtr<LMeasurementRenderer>(measurer->Get()); });
    // Returns the concrete wrapper type, not the base type, because one text below is changed in
    // place through it.
    const auto text = [](std::size_t length) {
        return RCPtr<LWrapperStringable<>>(new LWrapperStringable<>(WideString(std::u16string(length, u'w'))));
    };
    LListBox* list = MakeList(100);
    ASSERT_NE(list, nullptr);

    // Empty entries share one measure of the empty text.
    narrow->measured = 0;
    list->SetItemCount(200);
    EXPECT_LE(narrow->measured, 1);
    // The width of an empty entry is the margin alone, so the expected widths below can be written
    // as margin plus characters times advance.
    const std::int32_t margin = list->GetItemWidth(0);
    for (std::uint32_t i = 0; i < 200; ++i)
        list->SetItemData(i, RCPtr<LTaggableObject>(text(i == 10 ? 20 : 3).Get()));
    // Entry 10 has 20 characters and the others 3, so the widest is the margin plus 160.
    EXPECT_EQ(list->GetMaxItemWidth(), margin + 20 * 8);

    // The widest row made narrow: the widest is found from the kept widths,
    // the new text alone measured.
    narrow->measured = 0;
    list->SetItemData(10, RCPtr<LTaggableObject>(text(2).Get()));
    EXPECT_EQ(list->GetMaxItemWidth(), margin + 3 * 8);
    EXPECT_EQ(narrow->measured, 1);
    // A bulk update of one row may add one measurement and no more: the count goes from 1 to 2
    // although 200 entries are held.
    list->BeginBulkUpdate();
    list->SetItemData(20, RCPtr<LTaggableObject>(text(1).Get()));
    list->EndBulkUpdate();
    EXPECT_EQ(narrow->measured, 2);

    // A text changed inside its data object counts once the object is set
    // again.
    const RCPtr<LWrapperStringable<>> changing = text(4);
    // The same object is set twice, with its text grown from 4 to 30 characters in between. A list
    // that skipped the second call because the pointer is unchanged would keep the old width.
    list->SetItemData(5, RCPtr<LTaggableObject>(changing.Get()));
    static_cast<WideString&>(*changing) = WideString(std::u16string(30, u'w'));
    list->SetItemData(5, RCPtr<LTaggableObject>(changing.Get()));
    EXPECT_EQ(list->GetMaxItemWidth(), margin + 30 * 8);

    // Another measurer measures every entry again.
    *measurer = wide;
    // Kept widths belong to the measurer that produced them, so after the switch all 200 entries
    // are measured again and the widest is 30 * 10 plus the margin.
    list->RecomputeMaxItemWidth();
    EXPECT_EQ(list->GetMaxItemWidth(), margin + 30 * 10);
    EXPECT_EQ(wide->measured, 200);
    // Removing the widest entry needs no new measurement: the remaining widths are still known and
    // give 3 * 10 plus the margin.
    list->RemoveItem(5);
    EXPECT_EQ(list->GetMaxItemWidth(), margin + 3 * 10);
    EXPECT_EQ(wide->measured, 200);
}

TEST_F(ListBoxTest, AnExpandingListNeverGetsNarrowerThanTheSkinDrewIt)
{
    // Rows as wide as the list's client area, so the widest text alone
    // decides the width the list asks for.
    RCPtr<LLayoutDescriptor> rowLayout = FixedLayout(0, 0, 180, 10);
    rowLayout->x.size.kind = SizeClient;
    rowLayout->x.size.relOffset = 1.0f;
    rowLayout->x.size.absOffset = 0;
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    font->SetXOverflow(kOverflowExpand);
    const std::u16string wide(30, u'w');
    struct Case {
        const char* what;
        double minimum;
        std::vector<std::u16string> items;
        double width;
    };
    // Without a minimum of its own the list treats the skin's 180 as its floor, so "ab" leaves it
    // there and only the 30-character text widens it. With a minimum of 100 that value is the
    // floor instead, and "ab" lets the list shrink from 180 to 100.
    const Case cases[] = {
        {"narrow items keep the skin's width", 0, {u"ab"}, 180},
        {"a wider item widens the list", 0, {u"ab", wide}, 30 * RecordingRenderer::kAdvance},
        {"a minimum of the skin's own stays", 100, {u"ab"}, 100},
    };
    for (const Case& c : cases) {
        RCPtr<LControlDescriptor> row = Make({u"Framework.ListBoxItem", u"templateItem", rowLayout, Looks(14)});
        row->SetFont(font);
        RCPtr<LLayoutDescriptor> layout = FixedLayout(10, 10, 180, 100);
        // The minimum must be in the layout before the list is created, since the width given by
        // the skin is the thing under test.
        layout->x.minSize.absOffset = c.minimum;
        Install({Make({u"Framework.ListBox", u"list", layout, Looks(3), nullptr, nullptr, {row}})});
        auto* list = Find<LListBox>(window.root->GetRootControl(), {u"list"});
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetBounds().width, 180) << c.what << ": the skin's width before any item";
        StringArray texts;
        for (const std::u16string& text : c.items)
            texts.Add(WideString(text.c_str()));
        list->SetItems(texts);
        EXPECT_EQ(list->GetBounds().width, c.width) << c.what;
    }
}

// Limits include the frame, while the height gives room for rows and has the frame added. In the
// first case 35 leaves 31 inside, three rows, so 34; 95 leaves 91, nine rows, so 94; a height of
// 60 is six rows plus the frame, so 64.
TEST_F(ListBoxTest, HeightLimitsSnapToWholeRowsInsideTheFrame)
{
    // Rows of 10 pixels in a frame of 2 above and 2 below.
    struct Case {
        const char* what;
        double minimum, maximum, height;
        double wantMinimum, wantMaximum, wantHeight;
    };
    // In the second case a minimum of 5 and a height of 7 hold no whole row and are raised to one
    // row plus the frame, 14, while a maximum of 0 means no limit and stays 0. In the third, 3 is
    // smaller than the frame of 4 and is left as it is.
    const Case cases[] = {
        {"limits and height round down to whole rows", 35, 95, 60, 34, 94, 64},
        {"one row at least; no maximum stays none", 5, 0, 7, 14, 0, 14},
        {"a limit inside the frame stays", 3, 0, 50, 3, 0, 54},
    };
    for (const Case& c : cases) {
        RCPtr<LLayoutDescriptor> layout = FixedLayout(10, 10, 180, c.height);
        layout->y.minSize.absOffset = c.minimum;
        layout->y.maxSize.absOffset = c.maximum;
        Install({Make({u"Framework.ListBox", u"list", layout, {SolidLook(0xFF000000, {0, 0, 2, 0, -2})}, nullptr,
                       nullptr, {RowTemplate()}})});
        auto* list = Find<LListBox>(window.root->GetRootControl(), {u"list"});
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetRowHeight(), 10);
        EXPECT_EQ(list->SnapHeightLimitsToRows(), 0);
        SizeLimitSpec minimum;
        SizeLimitSpec maximum;
        // Axis 1 is the vertical one; axis 0, used for widths elsewhere, is the horizontal one.
        list->GetAxisSizeLimits(1, minimum, maximum);
        PositionSpec position;
        SizeSpec size;
        list->GetAxisPlacement(1, position, size);
        EXPECT_EQ(minimum.absOffset, c.wantMinimum) << c.what;
        EXPECT_EQ(maximum.absOffset, c.wantMaximum) << c.what;
        EXPECT_EQ(size.absOffset, c.wantHeight) << c.what;
        EXPECT_EQ(list->GetBounds().height, c.wantHeight) << c.what;
    }
}

// Every measured row reads the list's width limits and writes them back,
// and snapping reads and writes the height limits: at a display scale other
// than 1 they stay where the layout puts them.
TEST_F(ListBoxTest, SizeLimitsStayThroughRowsAndSnapsAtADisplayScale)
{
    // 144 dpi against the usual 96 is a scale of 1.5. It is set before the list is installed so
    // that the list is laid out at that scale from the start.
    window.services.dpiX = window.services.dpiY = 144;
    RCPtr<LLayoutDescriptor> layout = FixedLayout(10, 10, 180, 64);
    layout->x.minSize.absOffset = 100;
    layout->x.maxSize.absOffset = 300;
    layout->y.minSize.absOffset = 34;
    layout->y.maxSize.absOffset = 94;
    Install({Make({u"Framework.ListBox", u"list", layout, {SolidLook(0xFF000000, {0, 0, 2, 0, -2})}, nullptr,
                   nullptr, {RowTemplate()}})});
    auto* list = Find<LListBox>(window.root->GetRootControl(), {u"list"});
    ASSERT_NE(list, nullptr);
    // Rows of 15 pixels in a frame of 3 above and 3 below.
    ASSERT_EQ(list->GetRowHeight(), 15);
    SizeLimitSpec minimum;
    SizeLimitSpec maximum;
    list->GetAxisSizeLimits(1, minimum, maximum);
    // The layout's 34 and 94 become 51 and 141 at this scale. Both are already whole rows plus the
    // frame, 6 + 3 * 15 and 6 + 9 * 15, so snapping has nothing to change.
    EXPECT_EQ(minimum.absOffset, 51);
    EXPECT_EQ(maximum.absOffset, 141);
    // Whole rows inside the frame: 51 is three rows, 141 nine.
    constexpr double wantMinimum = 51, wantMaximum = 141;
    // Repeating the round exposes a limit that is scaled on reading but not scaled back on
    // writing: 100 would read as 150, then 225, and drift further with each pass.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        list->SetItems(Texts({u"ab", u"abcdef", u"a"}));
        EXPECT_EQ(list->SnapHeightLimitsToRows(), 0);
        list->GetAxisSizeLimits(0, minimum, maximum);
        EXPECT_EQ(minimum.absOffset, 150);
        EXPECT_EQ(maximum.absOffset, 450);
        list->GetAxisSizeLimits(1, minimum, maximum);
        EXPECT_EQ(minimum.absOffset, wantMinimum);
        EXPECT_EQ(maximum.absOffset, wantMaximum);
    }
    EXPECT_EQ(list->GetBounds().width, 270);
}

TEST_F(ListBoxTest, AnEditedRowReplacesTheItemItShowsAndReportsIt)
{
    struct Case {
        const char* what;
        double scroll;
        std::int32_t row;
        bool text;
        std::uint32_t index;
        const char* want;
    };
    // The list shows three rows. Scrolled by 20 its top item is 2, so row 1 shows item 3, and the
    // edit has to land there and not on item 1. The payload in the last case is no text: the item
    // keeps "a", yet the list still reports the edit.
    const Case cases[] = {
        {"the row's own item", 0, 1, true, 1, "edited"},
        {"the item a scrolled row shows", 20, 1, true, 3, "edited"},
        {"a payload that is no text changes nothing", 0, 0, false, 0, "a"},
    };
    for (const Case& c : cases) {
        LListBox* list = MakeList(30);
        ASSERT_NE(list, nullptr);
        list->SetItems(Texts({u"a", u"b", u"c", u"d", u"e"}));
        list->SetScrollOffset({0, c.scroll});
        RCPtr<NotificationLog> log(new NotificationLog());
        log->Listen(RCPtr<LNotificationDistributor>(list), {u"NID_ITEM_EDITED"});
        const RCPtr<LRefCountedObject> payload =
            c.text ? RCPtr<LRefCountedObject>(CreateStringWrapper(u"edited").Get())
                   : RCPtr<LRefCountedObject>(new LHolder<int>(7));
        // The notification is raised on the row control, as a row does after an edit. The list
        // answers with its own notification of the same name, whose payload is the item index
        // instead of the text.
        list->GetItemControl(c.row)->Notify(u"NID_ITEM_EDITED", payload);
        ASSERT_EQ(log->Count("NID_ITEM_EDITED"), 1u) << c.what;
        EXPECT_EQ(dynamic_cast<LHolder<int>*>(log->payloads.back().Get())->GetValue(), std::int32_t(c.index)) << c.what;
        EXPECT_EQ(ItemText(list, c.index), c.want) << c.what;
        EXPECT_EQ(RowText(list, c.row), c.want) << c.what;
        if (c.text) {
            // The list stores the payload object it was given, not a copy of its text, so the
            // pointers must be equal.
            EXPECT_EQ(static_cast<LRefCountedObject*>(list->GetItemData(c.index).Get()), payload.Get())
                << c.what << ": the edited text object itself";
        }
    }
    // A row below the last item shows none: nothing is written or reported.
    LListBox* list = MakeList(30);
    list->SetItems(Texts({u"a"}));
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(list), {u"NID_ITEM_EDITED"});
    // With one item, row 2 has nothing behind it. The list must neither add an item nor send a
    // notification for such a row.
    list->GetItemControl(2)->Notify(u"NID_ITEM_EDITED",
                                    RCPtr<LRefCountedObject>(CreateStringWrapper(u"x").Get()));
    EXPECT_EQ(log->Count("NID_ITEM_EDITED"), 0u);
    EXPECT_EQ(list->GetItemCount(), 1u);
    EXPECT_EQ(ItemText(list, 0), "a");
}

// --- Checked list ---------------------------------------------------------------------

class CheckedListTest : public ListBoxTest {
protected:
    // Height 30 gives three rows. The result is null when the factory made a list of another
    // class.
    LCheckedListBox* MakeChecked(double height = 30)
    {
        LListBox* list = MakeList(height, nullptr, u"Framework.CheckedListBox",
                                  RowTemplate(u"Framework.CheckedListBoxItem", {CheckBox()}));
        return dynamic_cast<LCheckedListBox*>(list);
    }
    LButton* BoxOfRow(LCheckedListBox* list, std::int32_t row)
    {
        return list->GetCheckedItemControl(row)->GetCheckBox().Get();
    }
};

// Covers both ways a check box can act: with auto value a click changes the check and reports the
// new value, and without it a click is only reported.
TEST_F(CheckedListTest, CheckModeAndClickMode)
{
    LCheckedListBox* list = MakeChecked();
    ASSERT_NE(list, nullptr);
    list->SetItems(Texts({u"a", u"b", u"c", u"d", u"e", u"f"}));
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(list), {u"NID_ITEM_CHECK_CHANGE", u"NID_ITEM_CHECKBOX_CLICKED"});
    // The check box of row 1 sits at (12, 20) in the window.
    Press({14, 23});
    Release({14, 23});
    ASSERT_EQ(log->Count("NID_ITEM_CHECK_CHANGE"), 1u);
    auto* param = dynamic_cast<LIndexedDataWithValueParam*>(log->payloads.back().Get());
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->index, 1);
    EXPECT_EQ(param->value, 1.0);
    EXPECT_TRUE(list->IsItemChecked(1));
    EXPECT_EQ(list->GetCheckedCount(), 1);
    // A click on the box also selects its item.
    EXPECT_TRUE(list->IsItemSelected(1));

    // Scrolling rebinds rows without reporting checks.
    list->SetItemChecked(4, true);
    list->SetScrollOffset({0, 30});
    list->SetScrollOffset({0, 0});
    EXPECT_EQ(log->Count("NID_ITEM_CHECK_CHANGE"), 1u);
    EXPECT_EQ(list->GetCheckedCount(), 2);

    list->SetCheckBoxesAutoValueSet(false);
    Press({14, 13});
    Release({14, 13});
    EXPECT_EQ(log->Count("NID_ITEM_CHECKBOX_CLICKED"), 1u);
    EXPECT_FALSE(list->IsItemChecked(0)) << "without auto value the box does not change";
    EXPECT_EQ(list->GetCheckedCount(), 2);
    // The first notification's payload carries no data object, so its text has nothing between
    // "Data = " and " Value".
    EXPECT_EQ(Utf8(param->ToString()), "LIndexedDataParam: Index = 1, Data =  Value = 1.000000");
}

TEST_F(CheckedListTest, CheckedCountFollowsTheItemCount)
{
    LCheckedListBox* list = MakeChecked();
    list->SetItemCount(8);
    // The checked count has to drop with the items that disappear: shrinking to five removes item
    // 6, and removing item 1 leaves only the check that was on item 4.
    for (std::uint32_t i : {1u, 4u, 6u})
        list->SetItemChecked(i, true);
    EXPECT_EQ(list->GetCheckedCount(), 3);
    list->SetItemCount(5);
    EXPECT_EQ(list->GetCheckedCount(), 2);
    list->RemoveItem(1);
    EXPECT_EQ(list->GetCheckedCount(), 1);
    std::int32_t w = 0, h = 0;
    EXPECT_EQ(list->GetIconSize(w, h), 0);
    EXPECT_EQ(w, 8);
}

TEST_F(CheckedListTest, SkinIconsGoToItemsByIndexModuloTheirCount)
{
    // Look 3 of a plain checked list holds its icons: three images here.
    ConstRCPtrArray<LDockedPart> parts;
    // The images differ in size and colour, and each is a separate object, so a wrong icon cannot
    // pass for the right one.
    for (std::int32_t i = 0; i < 3; ++i) {
        ColorRGBA colour;
        colour.FromARGB(0xFF000010u + std::uint32_t(i));
        DockedPartLayout layout;
        layout.sideMask = 15;
        layout.left = i;
        parts.Add(MakeDockedPart(MakePartFromBitmap(LBitmap::CreateFilledBitmap({4 + i, 4 + i}, colour), 0, 1.0f,
                                                    ImageSource()),
                                 layout));
    }
    // Looks(3) fills indices 0 to 2, so the look appended here lands at index 3, where the list
    // looks for its icons.
    std::vector<RCPtr<LLookDescriptor>> looks = Looks(3);
    looks.push_back(SolidLook(0xFF000003, {}, nullptr, MakeNonClientList(parts)));
    Install({Make({u"Framework.CheckedListBox", u"list", FixedLayout(10, 10, 180, 30), looks, nullptr, nullptr,
                   {RowTemplate(u"Framework.CheckedListBoxItem", {CheckBox()})}})});
    auto* list = Find<LCheckedListBox>(window.root->GetRootControl(), {u"list"});
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetIconCount(), 3u);
    const std::vector<RCPtr<LVisualPart>>& icons = list->GetLook(3)->GetNonClientParts();
    list->SetItemCount(8);
    // An item's own icon does not count once the skin gives icons.
    list->SetItemIcon(4, LBitmap::CreateFilledBitmap({9, 9}, ColorRGBA()));
    // Returns the image laid over look 0 of the row's check box, or null when there is no such
    // look or overlay. Comparing image pointers proves that the skin's own image is used.
    auto shownIcon = [&](std::int32_t row) {
        const RCPtr<LLook>& look = BoxOfRow(list, row)->GetLook(0);
        return look && look->GetOverlayPart() ? look->GetOverlayPart()->GetImage().Get() : nullptr;
    };
    // These offsets show items 0 to 2, 2 to 4 and 5 to 7, so all eight items are seen at least
    // once. Item 4 appears in row 2 at offset 20 and must show icon 4 % 3 = 1, not the bitmap set
    // on it above.
    for (double offset : {0.0, 20.0, 50.0}) {
        list->SetScrollOffset({0, offset});
        for (std::int32_t row = 0; row < 3; ++row) {
            const std::int32_t item = list->GetItemIndexOfControl(list->GetItemControl(row).Get());
            ASSERT_GE(item, 0);
            EXPECT_EQ(shownIcon(row), icons[std::size_t(item) % 3]->GetImage().Get())
                << "item " << item << " in row " << row;
        }
    }
}

// A checked list needs rows of the checked item class, and each such row needs a check box. When
// either is absent, creation has to throw instead of giving a list that fails later.
TEST_F(ControlsFixture, CheckedPartsThatAreMissingFailCreation)
{
    const RCPtr<LControlDescriptor> withoutBox =
        Make({u"Framework.CheckedListBox", u"list", FixedLayout(0, 0, 100, 50), Looks(1), nullptr, nullptr,
              {RowTemplate(u"Framework.CheckedListBoxItem")}});
    const RCPtr<LControlDescriptor> plainRows =
        Make({u"Framework.CheckedListBox", u"list", FixedLayout(0, 0, 100, 50), Looks(1), nullptr, nullptr,
              {RowTemplate(u"Framework.ListBoxItem")}});
    const std::pair<RCPtr<LControlDescriptor>, const char*> cases[] = {{withoutBox, "templateItem has no checkBox"},
                                                                        {plainRows, "list has a template"}};
    for (const auto& [descriptor, expected] : cases) {
        RCPtr<LControl> control;
        try {
            app.factory->CreateControl(control, descriptor, nullptr);
            // Reached only when creation did not throw, which is itself the failure.
            ADD_FAILURE() << "created";
        } catch (const std::runtime_error& error) {
            // Only a part of the message is compared, enough to tell the two causes apart.
            EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
        }
    }
}

} // namespace
