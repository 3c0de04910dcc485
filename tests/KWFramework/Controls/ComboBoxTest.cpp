/*
 * Builds small windows holding a combo box, a checked combo box or a combo view, drives them
 * through direct calls and simulated keys and mouse events, and checks the resulting state,
 * geometry and notifications. Each fixture's maker installs a fresh control tree and hands back a
 * raw pointer into it, so a test sets up its items and logs after that call. The list inside a
 * combo box is a control of its own with its own selection, and many tests compare the two
 * records. Rows are 10 high throughout, which makes list heights and the row under a point easy to
 * work out.
 */
#include "StandardControlsTestSupport.h"

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Application/LGlobalHotKeyManager.h"
#include "KWFramework/Application/LPointWithModifiersParam.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LVisualPart.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LCheckedComboBox.h"
#include "KWFramework/Controls/LCheckedListBox.h"
#include "KWFramework/Controls/LCheckedListBoxItem.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LComboView.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LScrollView.h"
#include "KWFramework/Controls/LTextBox.h"

#include <cmath>

using namespace StandardControlsTest;

namespace {

// Order and repeated texts are kept as given; the tests depend on both, since they address items
// by position and one of them needs two items with the same text.
StringArray ComboTexts(std::initializer_list<const char16_t*> texts)
{
    StringArray array;
    for (const char16_t* t : texts)
        array.Add(WideString(t));
    return array;
}

// A drop-down list as a skin gives it: below the combo box, unclipped,
// above its siblings, rows 10 high; a maximum height when one is given.
RCPtr<LControlDescriptor> ComboList(double maximum = 0.0, const char16_t* className = u"Framework.ListBox",
                                    RCPtr<LControlDescriptor> row = RowTemplate())
{
    RCPtr<LLayoutDescriptor> layout = FixedLayout(0, 0, 100, 40);
    // The relative offset of 1.0 puts the list's top one full parent height down, at y 20 for the
    // 20-high combo box. This is only the designed place: opening may move the list above, and the
    // tests read its bounds after that.
    layout->y.position.kind = PositionParent;
    layout->y.position.relOffset = 1.0f;
    layout->y.maxSize.absOffset = maximum;
    // The list lies wholly outside the combo box's own 20 units of height, so clipping it to its
    // parent would leave nothing to see.
    layout->clip = false;
    layout->zOrder = 999;
    return Make({className, u"listBox", layout, Looks(3), nullptr, nullptr, {row}});
}

// The maker gives each case its own window height and combo box position, because the room above
// and below the combo box decides where the list goes.
class ComboBoxTest : public ControlsFixture {
protected:
    // A window of the given height holding a combo box at (10, y) and a
    // button below the fold for the focus to go to.
    LComboBox* MakeCombo(double y, double windowHeight = 300, double maximum = 0.0,
                         const RCPtr<LStringTable>& table = nullptr, const RCPtr<LCreateParamTable>& params = nullptr,
                         bool editable = false)
    {
        // The list is always a part. The text box is added only on request, and its presence is
        // what makes HasTextBox true, so the same maker serves both the editable and the plain
        // kind.
        std::vector<RCPtr<LControlDescriptor>> parts = {ComboList(maximum)};
        if (editable)
            parts.push_back(Make({u"Framework.TextBox", u"textBox", FixedLayout(0, 0, 80, 20), Looks(10)}));
        // The client area is set before the controls are created and has the same size as the top
        // panel, so the panel's edges and the window's edges agree when a test works out the room
        // for the list.
        window.services.client = {0, 0, 400, static_cast<int>(windowHeight)};
        RCPtr<LControl> top;
        app.factory->CreateRootControl(
            top,
            Make({u"Framework.Panel", u"top", FixedLayout(0, 0, 400, windowHeight), {SolidLook(0xFF000000)}, nullptr,
                  nullptr,
                  {Make({u"Framework.ComboBox", u"combo", FixedLayout(10, y, 100, 20), Looks(7), table, params,
                         parts}),
                   Make({u"Framework.Button", u"button", FixedLayout(300, 0, 40, 20), Looks(14)})}}),
            window.root);
        window.root->SetRootControl(top);
        // The pointer is borrowed from the tree just installed. A test that calls the maker again
        // in a loop must fetch the combo box and its list anew and drop the earlier pointers.
        return Find<LComboBox>(top, {u"combo"});
    }
    LListBox* ListOf(LComboBox* combo) { return combo->GetListBox().Get(); }
    // Only 2 gives the two-item table; every other n gives three items, so asking for 1 or 5 does
    // not change the length.
    static RCPtr<LStringTable> Items(std::uint32_t n)
    {
        return n == 2 ? Table({{u"ITEM.0", u"a"}, {u"ITEM.1", u"b"}})
                      : Table({{u"ITEM.0", u"a"}, {u"ITEM.1", u"b"}, {u"ITEM.2", u"c"}});
    }
};

// --- Placement ----------------------------------------------------------------------------

TEST_F(ComboBoxTest, OpensWhereTheRoomIsAndLimitsItsHeight)
{
    // Here below is the expected side, maxHeight the limit that opening leaves on the list, and
    // height its final size. For the fifth case, 300 - 195 - 5 leaves 100 below and 175 - 5 leaves
    // 170 above; 20 rows need 200, so the list goes above and is cut to 170. In the last case both
    // sides have 130, and the tie goes below.
    struct Case {
        const char* what;
        double maximum;
        double windowHeight;
        double y;
        std::uint32_t items;
        bool below;
        double maxHeight;
        double height;
    };
    // Room below = window - (y + 20) - 5; room above = y - 5.
    const Case cases[] = {
        {"maximum 100, 150 below", 100, 300, 125, 20, true, 100, 100},
        {"maximum 100, 80 below, 300 above", 100, 410, 305, 20, false, 100, 100},
        {"maximum 100, 80 below, 90 above: the general rule", 100, 200, 95, 20, false, 90, 90},
        {"no maximum, items fit below", 0, 300, 125, 5, true, 0, 50},
        {"no maximum, more room above", 0, 300, 175, 20, false, 170, 170},
        {"no maximum, as much room below as above", 0, 290, 135, 20, true, 130, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LComboBox* combo = MakeCombo(c.y, c.windowHeight, c.maximum);
        ASSERT_NE(combo, nullptr);
        LListBox* list = ListOf(combo);
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(combo->IsDroppedDown());
        // The items must be there before the list opens, as their total height takes part in the
        // choice of side: 5 items need 50 and fit in 150 below, while 20 need 200 and do not.
        combo->SetItemCount(static_cast<std::int32_t>(c.items));
        ASSERT_EQ(combo->SetDroppedDown(true), 0);
        EXPECT_TRUE(combo->IsDroppedDown());
        SizeLimitSpec minimum;
        SizeLimitSpec maximum;
        ASSERT_GE(list->GetAxisSizeLimits(1, minimum, maximum), 0);
        // A limit of 0 means none was set. That is the result when a list without a maximum fits
        // below; when it does not fit, the room on the chosen side becomes the limit.
        EXPECT_DOUBLE_EQ(maximum.absOffset, c.maxHeight);
        EXPECT_DOUBLE_EQ(list->GetBounds().height, c.height);
        // The list's bounds are relative to the combo box, not to the window. Its own top edge is
        // therefore 0 and its bottom edge 20, wherever y puts it.
        if (c.below)
            EXPECT_DOUBLE_EQ(list->GetBounds().y, 20.0) << "top edge on the combo box's bottom edge";
        else
            EXPECT_DOUBLE_EQ(list->GetBounds().y + list->GetBounds().height, 0.0)
                << "bottom edge on the combo box's top edge";
    }
}

// --- Selection and text ----------------------------------------------------------------

TEST_F(ComboBoxTest, OpeningShowsTheFirstItemWithTheComboText)
{
    LComboBox* combo = MakeCombo(10);
    LListBox* list = ListOf(combo);
    // The first and last items share a text on purpose. Index 2 is selected, but opening looks the
    // item up by the text "x" and finds index 0 first, so the list and the combo box disagree from
    // then on.
    combo->SetItems(ComboTexts({u"x", u"y", u"x"}));
    EXPECT_EQ(combo->SetSelectedIndex(2), 2);
    EXPECT_EQ(Utf8(combo->GetText()), "x");
    combo->SetDroppedDown(true);
    EXPECT_TRUE(list->IsItemSelected(0));
    EXPECT_FALSE(list->IsItemSelected(2));
    EXPECT_EQ(list->GetTopItem(), 0u);
    EXPECT_EQ(combo->GetSelectedIndex(), 2) << "the combo box keeps its own record";
    combo->SetDroppedDown(false);

    // A text that no item has: the list shows its first item.
    EXPECT_EQ(combo->SetText(u"zzz"), 0);
    // The 0 returned by SetText is a success code here and not an index: no item matched, and the
    // selection is -1.
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
    combo->SetDroppedDown(true);
    EXPECT_TRUE(list->IsItemSelected(0));
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
}

// Walks one combo box through a chain of changes, so each step starts from the state the one
// before it left. The notification counts are running totals: 1 after the first selection, still 1
// after the repeat, the clearing and the refused index, and 2 once a text selects another item.
TEST_F(ComboBoxTest, SelectingSetsTheTextAndReportsOnlyChanges)
{
    LComboBox* combo = MakeCombo(10);
    combo->SetItems(ComboTexts({u"alpha", u"beta"}));
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(combo), {u"NID_SELECTION_CHANGE"});
    EXPECT_EQ(combo->SetSelectedIndex(1), 1);
    EXPECT_EQ(Utf8(combo->GetText()), "beta");
    EXPECT_EQ(combo->SetSelectedIndex(1), 1);
    EXPECT_EQ(log->Count("NID_SELECTION_CHANGE"), 1u) << "the same index again is no change";
    EXPECT_EQ(combo->SetSelectedIndex(-1), -1);
    EXPECT_EQ(Utf8(combo->GetText()), "beta") << "clearing keeps the text";
    // Only indexes 0 and 1 exist. The result is the selection after the call, which was already
    // -1, so this step shows the refusal but not what a refused index does to an existing
    // selection.
    EXPECT_EQ(combo->SetSelectedIndex(7), -1) << "refused by the list";
    EXPECT_EQ(log->Count("NID_SELECTION_CHANGE"), 1u);

    // A text is matched without regard to case and takes the item's text.
    EXPECT_EQ(combo->SetText(u"ALPHA"), 0);
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    EXPECT_EQ(Utf8(combo->GetText()), "alpha");
    EXPECT_EQ(log->Count("NID_SELECTION_CHANGE"), 2u);

    // Items inserted before the selected one move it; a new item with the
    // combo box's text is selected when nothing is.
    EXPECT_EQ(combo->AddItemText(u"gamma"), 2);
    EXPECT_EQ(combo->InsertItem(0, CreateStringWrapper(u"first")), 0);
    // Item 0, "alpha", was selected. One insertion in front makes it item 1, and the selection
    // follows the item and not the position; the earlier append at index 2 did not affect it.
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    EXPECT_EQ(combo->InsertItem(0, nullptr), E_INVALIDARG);
    combo->SetSelectedIndex(-1);
    combo->SetText(u"delta");
    EXPECT_EQ(combo->AddItemText(u"delta"), 4);
    // The items are now first, alpha, beta, gamma and delta. The text "delta" was set while no
    // item had it, so it selected nothing; adding the item later completes the match at index 4.
    EXPECT_EQ(combo->GetSelectedIndex(), 4);

    // An item's text replaced: the selected one's becomes the combo box's.
    EXPECT_EQ(combo->SetItemText(4, u"epsilon"), 0);
    EXPECT_EQ(Utf8(combo->GetText()), "epsilon");
    // With five items the valid indexes are 0 to 4. Index 5 is refused and does not append, so
    // callers must grow the list first.
    EXPECT_EQ(combo->SetItemText(5, u"none"), E_INVALIDARG);
    EXPECT_EQ(combo->SetItemText(-1, u"none"), E_INVALIDARG);
    std::int32_t w = 0;
    std::int32_t h = 0;
    EXPECT_EQ(combo->GetIconSize(w, h), E_FAIL) << "a plain list has no icons";
}

TEST_F(ComboBoxTest, AnEditableComboMatchesACommittedTextAndMayAddIt)
{
    LComboBox* combo = MakeCombo(10, 300, 0, nullptr, nullptr, true);
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->HasTextBox());
    const RCPtr<LTextBox> box = combo->GetTextBox();
    combo->SetItems(ComboTexts({u"alpha", u"beta"}));
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(combo),
                {u"NID_TEXTBOX_VALIDATING", u"NID_TEXTBOX_VALIDATED", u"NID_SELECTION_CHANGE"});

    box->SetTextEx(u"ALPHA", false);
    // Setting the text alone does not commit it; Validate is what starts the lookup. The match
    // ignores case, and the item's spelling is then written back, so both the combo box and its
    // text box end with "alpha".
    box->Validate();
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    EXPECT_EQ(Utf8(combo->GetText()), "alpha");
    EXPECT_EQ(Utf8(box->GetText()), "alpha");
    EXPECT_EQ(log->Count("NID_TEXTBOX_VALIDATING"), 1u) << "passed on as the combo box's own";
    EXPECT_EQ(log->Count("NID_TEXTBOX_VALIDATED"), 1u);
    EXPECT_EQ(log->Count("NID_SELECTION_CHANGE"), 1u);

    // A text no item has: nothing selected, nothing added by default.
    box->SetTextEx(u"gamma", false);
    box->Validate();
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
    EXPECT_EQ(combo->GetItemCount(), 2);

    // With typed items added it becomes the last item, selected; the empty
    // text adds nothing.
    combo->SetAddTypedItems(true);
    // Two items exist, so the committed text becomes index 2 and keeps its capital D. The later
    // empty text leaves the count at 3.
    box->SetTextEx(u"Delta", false);
    box->Validate();
    EXPECT_EQ(combo->GetItemCount(), 3);
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_EQ(Utf8(combo->GetItemData(2)->ToString()), "Delta");
    box->SetTextEx(u"", false);
    box->Validate();
    EXPECT_EQ(combo->GetItemCount(), 3);
    // Adding unmatched texts is not limited to what the user types: a text set by the program goes
    // the same way, becoming item 3 and reaching the text box too.
    combo->SetText(u"omega");
    EXPECT_EQ(combo->GetItemCount(), 4);
    EXPECT_EQ(combo->GetSelectedIndex(), 3);
    EXPECT_EQ(Utf8(box->GetText()), "omega");

    EXPECT_EQ(combo->SetTextReadOnly(true), 0);
    EXPECT_TRUE(box->IsReadOnly());

    // The text box taking the focus closes the list.
    combo->SetDroppedDown(true);
    ASSERT_TRUE(combo->IsDroppedDown());
    box->SetFocus(true);
    EXPECT_FALSE(combo->IsDroppedDown());
}

TEST_F(ComboBoxTest, KeysTheTextBoxLeavesStopAtTheComboBox)
{
    // The log stands in for the application's receiver of hot keys, and a count of 0 shows that
    // the key did not get past the combo box.
    RCPtr<NotificationLog> hotKeyLog(new NotificationLog());
    app.hotKeys = RCPtr<LGlobalHotKeyManager>(new LGlobalHotKeyManager(RCPtr<LNotificationReceiver>(hotKeyLog.Get())));
    app.hotKeys->GetHotKeyMap().Add(KeyCode::FromString(u"VKEY_F5"), u"NID_F5");
    LComboBox* combo = MakeCombo(10, 300, 0, nullptr, nullptr, true);
    combo->GetTextBox()->SetFocus(true);
    ASSERT_TRUE(combo->GetTextBox()->HasFocus());
    Key(0x74);
    EXPECT_EQ(hotKeyLog->Count("NID_F5"), 0u);
    // This is the counter-check. With the focus on the plain button the same key does fire, so the
    // 0 above comes from the combo box and not from a hot key that was set up badly.
    Find<LControl>(window.root->GetRootControl(), {u"button"})->SetFocus(true);
    Key(0x74);
    EXPECT_EQ(hotKeyLog->Count("NID_F5"), 1u) << "elsewhere the hot key fires";
}

TEST_F(ComboBoxTest, AComboWithoutTextBoxRefusesReadOnly)
{
    LComboBox* combo = MakeCombo(10);
    EXPECT_FALSE(combo->HasTextBox());
    EXPECT_EQ(combo->SetTextReadOnly(true), E_FAIL);
}

TEST_F(ComboBoxTest, InitialSelectedIndex)
{
    // The parameter is text and may be anything. With three items, "1" selects the second, "abc"
    // falls back to the first, and "3" is one past the end and selects nothing, as does a number
    // too large for 32 bits. When nothing is selected the text stays empty.
    struct Case {
        const char16_t* text;
        std::int32_t selected;
        const char* comboText;
    };
    const Case cases[] = {
        {u"1", 1, "b"},
        {u"-1", -1, ""},
        {u"abc", 0, "a"},
        {u"3", -1, ""},
        {u"99999999999", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(WideString(c.text)));
        LComboBox* combo = MakeCombo(10, 300, 0, Items(3), Params({{u"INITIAL_SELECTED_INDEX", c.text}}));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->GetItemCount(), 3);
        EXPECT_EQ(combo->GetSelectedIndex(), c.selected);
        EXPECT_EQ(Utf8(combo->GetText()), c.comboText);
        EXPECT_FALSE(combo->IsDroppedDown()) << "a new combo box is closed";
    }
    // Without the parameter the first item is selected.
    LComboBox* combo = MakeCombo(10, 300, 0, Items(2));
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
}

TEST_F(ComboBoxTest, FewerItemsClearASelectionBeyondThemAndReplaceAnOpenList)
{
    LComboBox* combo = MakeCombo(10);
    LListBox* list = ListOf(combo);
    combo->SetItems(ComboTexts({u"a", u"b", u"c", u"d"}));
    EXPECT_EQ(combo->SetSelectedIndex(3), 3);
    combo->SetDroppedDown(true);
    // Four rows of 10 give 40, the reference for the shrink below. The selected index 3 is the one
    // that a count of 2 cuts off.
    EXPECT_DOUBLE_EQ(list->GetBounds().height, 40.0);
    EXPECT_EQ(combo->SetItemCount(2), 2);
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
    // Losing the item clears the index but not the text, just as an explicit selection of -1 does.
    EXPECT_EQ(Utf8(combo->GetText()), "d");
    EXPECT_TRUE(combo->IsDroppedDown());
    EXPECT_DOUBLE_EQ(list->GetBounds().height, 20.0) << "placed again for two rows";
    // A negative count is refused before anything changes, so the two items remain.
    EXPECT_EQ(combo->SetItemCount(-1), E_INVALIDARG);
    EXPECT_EQ(combo->GetItemCount(), 2);
}

// Fills the combo box's list whenever it opens, as owners do.
class ComboRefiller : public LNotificationClient {
public:
    // A plain pointer that is not owned. It must be set before the client registers, because the
    // handler uses it without a check.
    LComboBox* combo = nullptr;
    std::int32_t count = 3;
    int openings = 0;

    // Changing the count from inside the opening notification is the point of this class: a new
    // count makes an open list be placed again, which could ask the owner again and so go round
    // without end. The openings counter shows whether that happens.
    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr) override
    {
        ++openings;
        combo->SetItemCount(count);
        for (std::int32_t i = 0; i < count; ++i)
            combo->SetItemText(i, WideString::Format(u"item %d", i));
    }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }
};

TEST_F(ComboBoxTest, AnOwnerFillingTheListAsItOpensIsNotAskedAgain)
{
    LComboBox* combo = MakeCombo(10);
    LListBox* list = ListOf(combo);
    RCPtr<ComboRefiller> owner(new ComboRefiller());
    owner->combo = combo;
    owner->RegisterWithDistributor(RCPtr<LNotificationDistributor>(combo), u"NID_DROPDOWN_OPENING");
    ASSERT_EQ(combo->SetDroppedDown(true), 0);
    EXPECT_EQ(owner->openings, 1);
    // The combo box had no items until the handler ran inside the opening. A height of 30 for
    // three rows therefore shows that the list is measured after the notification and not before
    // it.
    EXPECT_DOUBLE_EQ(list->GetBounds().height, 30.0);
    // Fewer items while open: placed again, and the owner fills it again
    // once, without asking for a further opening.
    ASSERT_EQ(combo->SetItemCount(2), 2);
    // The second notification comes from placing the open list again. The refill runs inside
    // SetItemCount, which is why the call returns 2 while the combo box holds 3 items afterwards.
    EXPECT_EQ(owner->openings, 2);
    EXPECT_EQ(combo->GetItemCount(), 3);
    EXPECT_TRUE(combo->IsDroppedDown());
    EXPECT_EQ(Utf8(combo->GetItemData(2)->ToString()), "item 2");
}

// --- Keys and the mouse ------------------------------------------------------------------

TEST_F(ComboBoxTest, KeysOpenAndCloseAndTheOpenComboStopsTheRest)
{
    RCPtr<NotificationLog> hotKeyLog(new NotificationLog());
    app.hotKeys = RCPtr<LGlobalHotKeyManager>(new LGlobalHotKeyManager(RCPtr<LNotificationReceiver>(hotKeyLog.Get())));
    app.hotKeys->GetHotKeyMap().Add(KeyCode::FromString(u"VKEY_F5"), u"NID_F5");
    LComboBox* combo = MakeCombo(10);
    LListBox* list = ListOf(combo);
    combo->SetItems(ComboTexts({u"a", u"b", u"c"}));
    combo->SetFocus(true);
    ASSERT_TRUE(combo->HasFocus());

    // Closed, a key that the combo box does not use takes the usual way.
    Key(0x74);
    EXPECT_EQ(hotKeyLog->Count("NID_F5"), 1u);
    Key(0x28);
    EXPECT_TRUE(combo->IsDroppedDown()) << "Down opens";
    // Opening moves the focus to the list, so the keys that follow reach the list first and then
    // its combo box. Closing has to hand the focus back, or the next Enter would not open it.
    EXPECT_EQ(window.root->GetFocusedControl().Get(), list);
    Key(0x74);
    EXPECT_EQ(hotKeyLog->Count("NID_F5"), 1u) << "the open list's unused keys stop at the combo box";
    Key(0x41);
    EXPECT_TRUE(combo->IsDroppedDown());
    Key(0x1B);
    EXPECT_FALSE(combo->IsDroppedDown()) << "Escape closes";
    EXPECT_TRUE(combo->HasFocus()) << "the focus is back on the combo box";
    Key(0x0D);
    EXPECT_TRUE(combo->IsDroppedDown()) << "Enter opens";

    // Enter on the open list activates its item and closes it.
    Key(0x28);
    // Opening put the list's selection on item 0, since no item was selected and the combo box had
    // no text. One Down moves it to item 1, and Enter makes that the combo box's own selection.
    Key(0x0D);
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    EXPECT_EQ(Utf8(combo->GetText()), "b");
    // Escape on a closed combo box goes on its usual way too.
    Key(0x1B);
    EXPECT_FALSE(combo->IsDroppedDown());
}

TEST_F(ComboBoxTest, AnOpeningPressDraggedOntoAnItemPicksTheReleasedItem)
{
    LComboBox* combo = MakeCombo(10);
    LListBox* list = ListOf(combo);
    combo->SetItems(ComboTexts({u"a", u"b", u"c", u"d"}));
    RCPtr<NotificationLog> comboLog(new NotificationLog());
    comboLog->Listen(RCPtr<LNotificationDistributor>(combo), {u"NID_SELECTION_CHANGE"});

    // An earlier click elsewhere on the combo box opens and closes it.
    Move({100, 25});
    // This click is 90 by 15 inside the combo box, far from the press tested below. If the list
    // were given a position left over from it, the first logged move would show that point
    // instead.
    Press({100, 25});
    Release({100, 25});
    ASSERT_TRUE(combo->IsDroppedDown());
    Press({100, 25});
    Release({100, 25});
    ASSERT_FALSE(combo->IsDroppedDown());

    // Press at (20, 15) of the window, 10 by 5 inside the combo box: the
    // list begins its drag there, in its own coordinates (10, -15).
    RCPtr<NotificationLog> listLog(new NotificationLog());
    // The log starts only now, so its first payload belongs to the drag below and not to the
    // earlier click.
    listLog->Listen(RCPtr<LNotificationDistributor>(list), {u"NID_MOUSE_MOVE"});
    Move({20, 15});
    Press({20, 15});
    ASSERT_TRUE(combo->IsDroppedDown());
    Move({20, 45});
    Move({20, 56});
    ASSERT_FALSE(listLog->payloads.empty());
    const auto* first = dynamic_cast<LPointWithModifiersParam*>(listLog->payloads.front().Get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mX, 10);
    EXPECT_EQ(first->mY, -15);
    // The list's top is at window y 30, so the release at 56 is 26 down in the list and falls in
    // row 2, "c". The drag crossed row 1 at y 45, 15 down, yet the combo box reports one change,
    // at the release.
    Release({20, 56});
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_EQ(Utf8(combo->GetText()), "c");
    EXPECT_EQ(comboLog->Count("NID_SELECTION_CHANGE"), 1u);
}

TEST_F(ComboBoxTest, AnOpeningPressIsTakenWithTheListWhereThisOpeningPutsIt)
{
    // Too little room below: the list opens above, 40 high, and the press
    // 10 by 5 inside the combo box is 10 by 45 in the list.
    LComboBox* combo = MakeCombo(260);
    LListBox* list = ListOf(combo);
    combo->SetItems(ComboTexts({u"a", u"b", u"c", u"d"}));
    RCPtr<NotificationLog> listLog(new NotificationLog());
    listLog->Listen(RCPtr<LNotificationDistributor>(list), {u"NID_MOUSE_MOVE"});
    Move({20, 265});
    Press({20, 265});
    ASSERT_TRUE(combo->IsDroppedDown());
    // The room below is 300 - 280 - 5 = 15, too little for four rows, so the list's top lies 40
    // above the combo box, at window y 220. The press must be converted with this place and not
    // with the designed one below.
    EXPECT_DOUBLE_EQ(list->GetBounds().y, -40.0);
    Move({20, 236});
    ASSERT_FALSE(listLog->payloads.empty());
    const auto* first = dynamic_cast<LPointWithModifiersParam*>(listLog->payloads.front().Get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mX, 10);
    EXPECT_EQ(first->mY, 45);
    Release({20, 236});
    // The release at window y 236 is 16 down from the list's top at 220, which is row 1.
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
}

// The maker gives seven looks, 0 to 6, so 7 is the first index without one. The states are entered
// one after the other on the same combo box, and disabling comes last because its look replaces
// the focused one.
TEST_F(ComboBoxTest, LooksFollowTheStates)
{
    LComboBox* combo = MakeCombo(10);
    EXPECT_EQ(Utf8(combo->GetLookName(0)), "COMBO_CLOSED");
    EXPECT_EQ(Utf8(combo->GetLookName(4)), "COMBO_OPEN_FOCUSED");
    EXPECT_EQ(Utf8(combo->GetLookName(6)), "COMBO_DISABLED");
    EXPECT_EQ(Utf8(combo->GetLookName(7)), "Undefined Look Index 07:");
    combo->SetItems(ComboTexts({u"a"}));
    combo->SetFocus(true);
    EXPECT_EQ(combo->GetActiveLookIndex(), 1);
    combo->SetDroppedDown(true);
    EXPECT_EQ(combo->GetActiveLookIndex(), 4);
    combo->SetDroppedDown(false);
    combo->SetEnabled(false);
    EXPECT_EQ(combo->GetActiveLookIndex(), 6);
}

// --- Checked combo box -----------------------------------------------------------------------

class CheckedComboTest : public ControlsFixture {
protected:
    // The check box is either a three-state one, which can show none, some or all checked, or a
    // plain two-state button. The combo box gets 14 looks: the first seven are for no item
    // checked, and the same states with items checked lie seven higher.
    LCheckedComboBox* MakeChecked(bool threeStates)
    {
        RCPtr<LControlDescriptor> box =
            threeStates ? Make({u"Framework.MultiStateButton", u"checkBox", FixedLayout(2, 2, 16, 16), Looks(21),
                                nullptr, Params({{u"NUMBER_OF_STATES", u"3"}})})
                        : Make({u"Framework.Button", u"checkBox", FixedLayout(2, 2, 16, 16), Looks(14)});
        Install({Make({u"Framework.CheckedComboBox", u"combo", FixedLayout(10, 10, 100, 20), Looks(14), nullptr,
                       nullptr,
                       {ComboList(0, u"Framework.CheckedListBox",
                                  RowTemplate(u"Framework.CheckedListBoxItem", {CheckBox()})),
                        box}})});
        return Find<LCheckedComboBox>(window.root->GetRootControl(), {u"combo"});
    }
};

TEST_F(CheckedComboTest, TheCheckBoxAndTheLooksFollowTheCheckedCount)
{
    LCheckedComboBox* combo = MakeChecked(true);
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->HasMultiStateCheckBox());
    combo->SetItems(ComboTexts({u"a", u"b", u"c", u"d"}));
    const RCPtr<LButton> box = combo->GetCheckBoxChild();
    // The focus is in the combo box: looks 1 and 8.
    ASSERT_TRUE(combo->HasFocus() || combo->ContainsFocus());
    // The value expected is for the count so far: 0 for none, 0.5 for one to three of the four
    // items, 1.0 for all. Checking item 3 twice must not count it twice, or the later unchecks
    // would not get back to 0, and the index 9 that no item has must change nothing.
    struct Step {
        std::int32_t index;
        bool checked;
        double value;
        std::int32_t look;
    };
    const Step steps[] = {
        {0, true, 0.5, 8}, {1, true, 0.5, 8},  {2, true, 0.5, 8},  {3, true, 1.0, 8},
        {3, true, 1.0, 8}, {0, false, 0.5, 8}, {1, false, 0.5, 8}, {2, false, 0.5, 8},
        {3, false, 0.0, 1}, {9, true, 0.0, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.index << (s.checked ? " checked" : " unchecked"));
        combo->UpdateCheckState(s.index, s.checked);
        EXPECT_DOUBLE_EQ(box->GetValue(), s.value);
        EXPECT_EQ(combo->GetActiveLookIndex(), s.look);
    }
    // Selecting an item shows its own state until the next check change.
    combo->UpdateCheckState(2, true);
    combo->SetSelectedIndex(1);
    EXPECT_DOUBLE_EQ(box->GetValue(), 0.0);
    combo->SetSelectedIndex(2);
    EXPECT_DOUBLE_EQ(box->GetValue(), 1.0);
    EXPECT_EQ(Utf8(combo->GetLookName(7)), "Look Index 07:");
    EXPECT_EQ(Utf8(combo->GetLookName(3)), "COMBO_CLOSED_HOVER_FOCUSED");
}

TEST_F(CheckedComboTest, AListCheckChangeIsPassedOnAndATwoStateBoxIsLeftAlone)
{
    LCheckedComboBox* combo = MakeChecked(false);
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->HasMultiStateCheckBox());
    combo->SetItems(ComboTexts({u"a", u"b"}));
    const RCPtr<LButton> box = combo->GetCheckBoxChild();
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(combo), {u"NID_ITEM_CHECK_CHANGE"});
    combo->SetDroppedDown(true);
    const RCPtr<LCheckedListBoxItem> row = combo->GetCheckedListBox()->GetCheckedItemControl(1);
    ASSERT_TRUE(row);
    // The change starts at the row's own check box, as a click would make it, and travels through
    // the list to the combo box. This tests the passing on, where UpdateCheckState alone would
    // skip the list's part.
    row->GetCheckBox()->SetValue(1.0);
    EXPECT_EQ(log->Count("NID_ITEM_CHECK_CHANGE"), 1u);
    EXPECT_EQ(combo->GetCheckedListBox()->GetCheckedCount(), 1);
    EXPECT_DOUBLE_EQ(box->GetValue(), 0.0) << "a two-state box is not a count";
    // The open and focused look is 4, and the checked set lies seven higher, so 11. Unchecking the
    // item brings it back to 4.
    EXPECT_EQ(combo->GetActiveLookIndex(), 11) << "open, items checked";
    combo->UpdateCheckState(1, false);
    EXPECT_EQ(combo->GetActiveLookIndex(), 4);
    // A new item count selects the look again.
    combo->UpdateCheckState(0, true);
    combo->SetDroppedDown(false);
    // Item 0 is checked and survives the cut to one item, so the closed and focused look 1 becomes
    // 8.
    EXPECT_EQ(combo->SetItemCount(1), 1);
    EXPECT_EQ(combo->GetActiveLookIndex(), 8) << "closed, focused, items checked";

    std::int32_t w = 0;
    std::int32_t h = 0;
    EXPECT_EQ(combo->GetIconSize(w, h), 0);
    EXPECT_EQ(w, 8);
    combo->SetCheckBoxesFixedLook(true);
    EXPECT_TRUE(combo->ShowsIcons());
    // Only item 0 is left, so index 5 is refused, while a null icon for an item that exists is
    // accepted.
    EXPECT_EQ(combo->SetItemIcon(5, nullptr), E_FAIL);
    EXPECT_EQ(combo->SetItemIcon(0, nullptr), 0);
}

TEST_F(CheckedComboTest, TheSelectedItemsIconShowsOnEveryLookOfTheCheckBox)
{
    LCheckedComboBox* combo = MakeChecked(false);
    combo->SetItems(ComboTexts({u"a", u"b", u"c"}));
    const RCPtr<LBitmap> icon = LBitmap::CreateFilledBitmap({9, 9}, ColorRGBA());
    ASSERT_EQ(combo->SetItemIcon(2, icon), 0);
    combo->UpdateCheckState(2, true);
    const RCPtr<LButton> box = combo->GetCheckBoxChild();
    // Compares by pointer, so the overlay must be the very bitmap that was set. A missing look, a
    // missing overlay and an overlay without an image all count as null, which lets the same check
    // prove that the icon is gone. One look that differs is enough to fail.
    auto overlays = [&](const LBitmap* image) {
        for (std::uint32_t i = 0; i < box->GetLookCount(); ++i) {
            const RCPtr<LLook>& look = box->GetLook(static_cast<std::int32_t>(i));
            const LBitmap* shown = look && look->GetOverlayPart() ? look->GetOverlayPart()->GetImage().Get() : nullptr;
            if (shown != image)
                return false;
        }
        return true;
    };
    combo->SetSelectedIndex(2);
    EXPECT_TRUE(overlays(icon.Get()));
    EXPECT_DOUBLE_EQ(box->GetValue(), 1.0);
    // Clearing the selection takes the icon off every look, but the value of 1.0, taken over from
    // the checked item 2, stays.
    combo->SetSelectedIndex(-1);
    EXPECT_TRUE(overlays(nullptr));
    EXPECT_DOUBLE_EQ(box->GetValue(), 1.0) << "nothing selected leaves the value";
}

// The combo box accepts a list of the plain class but has no checked list to work with. Check
// changes then have no effect, the look stays in the unchecked set below 7, and the icon calls
// fail instead of crashing on the null list.
TEST_F(ControlsFixture, ACheckedComboWithAPlainListChecksNothing)
{
    Install({Make({u"Framework.CheckedComboBox", u"combo", FixedLayout(10, 10, 100, 20), Looks(14), nullptr, nullptr,
                   {ComboList()}})});
    auto* combo = Find<LCheckedComboBox>(window.root->GetRootControl(), {u"combo"});
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->GetCheckedListBox());
    combo->SetItems(ComboTexts({u"a"}));
    combo->UpdateCheckState(0, true);
    EXPECT_LT(combo->GetActiveLookIndex(), 7);
    std::int32_t w = 0;
    std::int32_t h = 0;
    EXPECT_EQ(combo->GetIconSize(w, h), E_FAIL);
    EXPECT_EQ(combo->SetItemIcon(0, nullptr), E_FAIL);
}

// --- Combo view --------------------------------------------------------------------------------

class ComboViewTest : public ControlsFixture {
protected:
    LComboView* MakeView(double x, double viewX, const RCPtr<LCreateParamTable>& params = nullptr, bool withView = true)
    {
        // The view is 120 by 60 and starts right below the 20-high combo box. Its position is
        // relative to the combo box and viewX may be negative, so it can be designed to stick out
        // of the window on either side.
        RCPtr<LLayoutDescriptor> layout = FixedLayout(viewX, 20, 120, 60);
        layout->clip = false;
        layout->zOrder = 999;
        std::vector<RCPtr<LControlDescriptor>> children;
        if (withView)
            children.push_back(Make({u"Framework.ScrollView", u"view", layout, Looks(1)}));
        Install({Make({u"Framework.ComboView", u"comboView", FixedLayout(x, 10, 100, 20), Looks(7), nullptr, params,
                       children})});
        return Find<LComboView>(window.root->GetRootControl(), {u"comboView"});
    }
};

TEST_F(ComboViewTest, TheViewStaysInsideTheTopControl)
{
    struct Case {
        const char* what;
        double x;
        double viewX;
        double placedX;
    };
    const Case cases[] = {
        {"designed 150 right of a combo 100 from the right edge", 200, 150, 80},
        {"designed left of the top control", 100, -250, -100},
        {"room enough: where the skin puts it", 100, 50, 50},
    };
    // The limits apply in the top control's coordinates, and the result is turned back into the
    // combo box's. In the first case the view would span 350 to 470 of 400, so its left edge moves
    // to 280, which is 80 from the combo box at 200. In the second it would start at -150 and
    // moves to 0, which is -100 from the combo box at 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LComboView* combo = MakeView(c.x, c.viewX);
        ASSERT_NE(combo, nullptr);
        const RCPtr<LScrollView> view = combo->GetDropDownChild();
        ASSERT_TRUE(view);
        EXPECT_FALSE(combo->IsDroppedDown());
        RCPtr<NotificationLog> log(new NotificationLog());
        log->Listen(RCPtr<LNotificationDistributor>(combo), {u"NID_DROPDOWN_OPENING"});
        ASSERT_EQ(combo->SetDroppedDown(true), 0);
        EXPECT_TRUE(combo->IsDroppedDown());
        EXPECT_EQ(log->Count("NID_DROPDOWN_OPENING"), 1u);
        EXPECT_DOUBLE_EQ(view->GetBounds().x, c.placedX);
        EXPECT_DOUBLE_EQ(view->GetBounds().y, 20.0);
        EXPECT_EQ(window.root->GetFocusedControl().Get(), view.Get());
        EXPECT_EQ(combo->GetActiveLookIndex(), 4);
        combo->SetDroppedDown(false);
        EXPECT_FALSE(combo->IsDroppedDown());
    }
}

TEST_F(ComboViewTest, ValuesGoBothWaysOnceAndShowAsWholeNumbers)
{
    LComboView* combo = MakeView(100, 0);
    const RCPtr<LScrollView> view = combo->GetDropDownChild();
    // The stored value runs from 0 to 1 and the range only affects the text: 0.37 of 0 to 10 is
    // 3.7 and shows as "4", and 0.81 is 8.1 and shows as "8".
    ASSERT_EQ(combo->SetValueRange(0, 10, 0), 0);
    RCPtr<NotificationLog> comboLog(new NotificationLog());
    comboLog->Listen(RCPtr<LNotificationDistributor>(combo), {u"NID_VALUE_CHANGE"});
    RCPtr<NotificationLog> viewLog(new NotificationLog());
    viewLog->Listen(RCPtr<LNotificationDistributor>(view.Get()), {u"NID_VALUE_CHANGE"});

    combo->SetValue(0.37);
    EXPECT_EQ(Utf8(combo->GetText()), "4");
    EXPECT_DOUBLE_EQ(view->GetValue(), 0.37);
    EXPECT_EQ(comboLog->Count("NID_VALUE_CHANGE"), 1u);
    // Each side sets the other, so a value could echo back and forth. One report from each control
    // per change shows that the update stops after reaching the other side.
    EXPECT_EQ(viewLog->Count("NID_VALUE_CHANGE"), 1u);

    view->SetValue(0.81);
    EXPECT_DOUBLE_EQ(combo->GetValue(), 0.81);
    EXPECT_EQ(Utf8(combo->GetText()), "8");
    EXPECT_EQ(comboLog->Count("NID_VALUE_CHANGE"), 2u);
    EXPECT_EQ(viewLog->Count("NID_VALUE_CHANGE"), 2u);
    EXPECT_EQ(Utf8(combo->GetLookName(5)), "COMBO_VIEW_OPEN_HOVER_FOCUSED");
}

TEST_F(ComboViewTest, AnInitialValueReachesTheViewOnceItIsBound)
{
    // The combo view takes the value from its parameters during creation, and the view must end up
    // with it too, though no later call sets it.
    LComboView* combo = MakeView(100, 0, Params({{u"INITIAL_VALUE", u"0.25"}}));
    ASSERT_NE(combo, nullptr);
    EXPECT_DOUBLE_EQ(combo->GetValue(), 0.25);
    EXPECT_DOUBLE_EQ(combo->GetDropDownChild()->GetValue(), 0.25);

    // Without its view the combo view keeps its value and never opens.
    LComboView* bare = MakeView(100, 0, Params({{u"INITIAL_VALUE", u"0.5"}}), false);
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->GetDropDownChild());
    EXPECT_DOUBLE_EQ(bare->GetValue(), 0.5);
    EXPECT_EQ(bare->SetDroppedDown(true), E_FAIL);
    EXPECT_FALSE(bare->IsDroppedDown());
    // The point is inside the combo view, which spans 100 to 200 by 10 to 30, so a real click has
    // to cope with the absent view just as the direct call does.
    Move({150, 15});
    Press({150, 15});
    Release({150, 15});
    EXPECT_FALSE(bare->IsDroppedDown());
}

} // namespace
