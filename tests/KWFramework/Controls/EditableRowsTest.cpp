#include "StandardControlsTestSupport.h"

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Application/LMouseWheelParam.h"
#include "KWFramework/Application/ModifierFlags.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LListBoxItem.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Controls/LScrollbar.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/Controls/LTreeView.h"
#include "KWFramework/Utilities/Storage/LHolder.h"
#include "KWFramework/Utilities/Storage/LRCPtrArray.h"
#include "Support/CaseInChild.h"
#include "Support/OwnProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

using namespace StandardControlsTest;
using TestSupport::CaseChecks;
using TestSupport::RunCaseInChild;

namespace {

constexpr std::int32_t kEditableTab = 0x09;
constexpr std::int32_t kEditableEnter = 0x0D;
constexpr std::int32_t kEditableEscape = 0x1B;

RCPtr<LControlDescriptor> EditableTextBox()
{
    return Make({u"Framework.TextBox", u"editable", FixedLayout(0, 0, 170, 10), Looks(12)});
}

// A combo box editor with its drop-down list below it.
RCPtr<LControlDescriptor> EditableComboBox()
{
    RCPtr<LLayoutDescriptor> listLayout = FixedLayout(0, 0, 170, 40);
    listLayout->y.position.kind = PositionParent;
    listLayout->y.position.relOffset = 1.0f;
    listLayout->clip = false;
    listLayout->zOrder = 999;
    return Make({u"Framework.ComboBox", u"editable", FixedLayout(0, 0, 170, 10), Looks(7), nullptr, nullptr,
                 {Make({u"Framework.ListBox", u"listBox", listLayout, Looks(3), nullptr, nullptr, {RowTemplate()}})}});
}

// A numeric up-down editor: its box 20 narrower than the editor, the arrows
// at its right end.
RCPtr<LControlDescriptor> EditableUpDown(double width = 170)
{
    std::vector<RCPtr<LLookDescriptor>> boxLooks;
    for (std::uint32_t i = 0; i < 12; ++i)
        boxLooks.push_back(SolidLook(0xFFF0F0F0u + i, {}, SolidPart(0xFF000000u)));
    return Make({u"Framework.NumericUpDown", u"editable", FixedLayout(0, 0, width, 10), Looks(1), nullptr, nullptr,
                 {Make({u"Framework.TextBox", u"textBox", FixedLayout(0, 0, width - 20, 10), boxLooks}),
                  Make({u"Framework.Button", u"buttonUp", FixedLayout(width - 20, 0, 20, 5), Looks(14)}),
                  Make({u"Framework.Button", u"buttonDown", FixedLayout(width - 20, 5, 20, 5), Looks(14)})}});
}

// An "editable" child of a class that edits nothing.
RCPtr<LControlDescriptor> EditableButton()
{
    return Make({u"Framework.Button", u"editable", FixedLayout(0, 0, 170, 10), Looks(14)});
}

RCPtr<LTaggableObject> EditableChoices(std::initializer_list<const char16_t*> texts, const char16_t* chosen)
{
    RCPtr<LRCPtrArray<LTaggableObject, 1, 0>> choices(new LRCPtrArray<LTaggableObject, 1, 0>());
    for (const char16_t* text : texts)
        choices->Add(CreateStringWrapper(WideString(text)));
    choices->SetText(WideString(chosen));
    return RCPtr<LTaggableObject>(choices.Get());
}

std::string EditableItemText(LListBox* list, std::uint32_t i)
{
    const RCPtr<LTaggableObject> data = list->GetItemData(i);
    return data ? Utf8(data->ToString()) : std::string("<null>");
}

class EditableRowsTest : public ControlsFixture {
protected:
    // A list at (10, 10), rows 10 high, whose rows carry the editor, and a
    // button after it for the focus to leave to.
    LListBox* MakeEditableList(RCPtr<LControlDescriptor> editor, double height = 50,
                               RCPtr<LCreateParamTable> params = nullptr)
    {
        std::vector<RCPtr<LControlDescriptor>> rowChildren;
        if (editor)
            rowChildren.push_back(editor);
        Install({Make({u"Framework.Button", u"before", FixedLayout(300, 0, 40, 20), Looks(14)}),
                 Make({u"Framework.ListBox", u"list", FixedLayout(10, 10, 180, height), Looks(3), nullptr, params,
                       {RowTemplate(u"Framework.EditableListBoxItem", rowChildren)}}),
                 Make({u"Framework.Button", u"after", FixedLayout(300, 50, 40, 20), Looks(14)})});
        list = Find<LListBox>(window.root->GetRootControl(), {u"list"});
        if (list != nullptr)
            log->Listen(RCPtr<LNotificationDistributor>(list), {u"NID_ITEM_EDITED"});
        return list;
    }
    LListBoxItem* Row(std::int32_t position) { return list->GetItemControl(position).Get(); }
    template <class T>
    T* EditorOf(std::int32_t position)
    {
        return dynamic_cast<T*>(Row(position)->GetEditor().Get());
    }
    LControl* Focused() { return window.root->GetFocusedControl().Get(); }
    // The item indices of the list's "NID_ITEM_EDITED" so far.
    std::vector<int> EditedItems() const
    {
        std::vector<int> items;
        for (const RCPtr<LRefCountedObject>& payload : log->payloads)
            if (auto* holder = dynamic_cast<LHolder<int>*>(payload.Get()))
                items.push_back(holder->GetValue());
        return items;
    }

    LListBox* list = nullptr;
    RCPtr<NotificationLog> log{new NotificationLog()};
};

// --- Text box editor -------------------------------------------------------------------------

TEST_F(EditableRowsTest, TheEditorShowsWithTheFocusAndHoldsTheRowText)
{
    ASSERT_NE(MakeEditableList(EditableTextBox()), nullptr);
    list->SetItems(StringArray{WideString(u"one"), WideString(u"two"), WideString(u"three")});
    EXPECT_TRUE(list->IsEditable());
    for (std::int32_t r = 0; r < 3; ++r) {
        ASSERT_NE(EditorOf<LTextBox>(r), nullptr);
        EXPECT_FALSE(Row(r)->IsEditorShowing()) << r;
        EXPECT_FALSE(Row(r)->IsNotFocusable(false)) << "a row with an editor takes the focus";
    }
    EXPECT_EQ(Utf8(EditorOf<LTextBox>(1)->GetText()), "two");

    Row(1)->SetFocus(true);
    EXPECT_TRUE(Row(1)->IsEditorShowing());
    EXPECT_EQ(Focused(), EditorOf<LTextBox>(1)) << "the shown editor takes the focus";
    EXPECT_TRUE(Row(1)->ContainsFocus());

    // Another row's focus hides the first editor and shows its own.
    Row(2)->SetFocus(true);
    EXPECT_FALSE(Row(1)->IsEditorShowing());
    EXPECT_TRUE(Row(2)->IsEditorShowing());
    EXPECT_EQ(Focused(), EditorOf<LTextBox>(2));
    EXPECT_TRUE(EditedItems().size() <= 1u) << "at most the focus release's commit of row 1";
}

TEST_F(EditableRowsTest, EnterCommitsAndEscapeHidesTheEditor)
{
    struct Case {
        const char* what;
        std::int32_t key;
        const char16_t* typed;
        const char* item;
    };
    // Escape commits too: the text box validates its text when it lets the
    // focus go, and the row reports what the editor committed.
    const Case cases[] = {
        {"Enter", kEditableEnter, u"edited", "edited"},
        {"Escape", kEditableEscape, u"escaped", "escaped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(MakeEditableList(EditableTextBox()), nullptr);
        list->SetItems(StringArray{WideString(u"a"), WideString(u"b"), WideString(u"c")});
        log->ids.clear();
        log->payloads.clear();
        Row(1)->SetFocus(true);
        LTextBox* editor = EditorOf<LTextBox>(1);
        ASSERT_NE(editor, nullptr);
        editor->ReplaceText(WideString(c.typed), false);
        Key(c.key);
        EXPECT_FALSE(Row(1)->IsEditorShowing());
        EXPECT_EQ(Focused(), Row(1)) << "the row keeps the focus";
        EXPECT_TRUE(Row(1)->HasFocus());
        EXPECT_EQ(EditableItemText(list, 1), c.item);
        EXPECT_EQ(Utf8(Row(1)->GetText()), c.item);
        ASSERT_FALSE(EditedItems().empty());
        for (int item : EditedItems())
            EXPECT_EQ(item, 1);
        // The editor shows again when the row regains the focus.
        Row(0)->SetFocus(true);
        Row(1)->SetFocus(true);
        EXPECT_TRUE(Row(1)->IsEditorShowing());
        EXPECT_EQ(Utf8(EditorOf<LTextBox>(1)->GetText()), c.item);
    }
}

TEST_F(EditableRowsTest, APressOnTheFocusedRowShowsItsEditorAgain)
{
    ASSERT_NE(MakeEditableList(EditableTextBox()), nullptr);
    list->SetItems(StringArray{WideString(u"a"), WideString(u"b")});
    Row(0)->SetFocus(true);
    Key(kEditableEscape);
    ASSERT_FALSE(Row(0)->IsEditorShowing());
    ASSERT_TRUE(Row(0)->HasFocus());
    // The editor covers 170 of the row's 180 pixels: press beside it.
    Press({185, 15});
    Release({185, 15});
    EXPECT_TRUE(Row(0)->IsEditorShowing());
    EXPECT_EQ(Focused(), EditorOf<LTextBox>(0));
}

TEST_F(EditableRowsTest, TabMovesThroughTheRowsAndLeavesAfterTheLast)
{
    struct Case {
        const char* what;
        std::int32_t from;
        std::int32_t modifiers;
        const char16_t* focused; // a row "ItemControlN", or a button
    };
    // The list shows three items in its five rows; rows past the items are
    // disabled and never take the focus.
    const Case cases[] = {
        {"Tab in the first row", 0, 0, u"ItemControl2"},
        {"Tab in the last item's row", 2, 0, u"after"},
        {"Shift+Tab in the last item's row", 2, ModifierFlags::kShift, u"ItemControl2"},
        {"Shift+Tab in the first row", 0, ModifierFlags::kShift, u"before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(MakeEditableList(EditableTextBox()), nullptr);
        list->SetItems(StringArray{WideString(u"a"), WideString(u"b"), WideString(u"c")});
        Row(c.from)->SetFocus(true);
        ASSERT_EQ(Focused(), EditorOf<LTextBox>(c.from));
        Key(kEditableTab, c.modifiers);
        EXPECT_FALSE(Row(c.from)->IsEditorShowing());
        const std::u16string_view want(c.focused);
        if (want.starts_with(u"ItemControl")) {
            const RCPtr<LControl>& row = list->GetChild(WideString(c.focused));
            ASSERT_TRUE(row);
            EXPECT_TRUE(row->ContainsFocus());
            EXPECT_TRUE(static_cast<LListBoxItem*>(row.Get())->IsEditorShowing());
        } else {
            ASSERT_NE(Focused(), nullptr);
            EXPECT_EQ(Utf8(Focused()->GetName()), Utf8(WideString(c.focused)));
        }
    }
}

TEST_F(EditableRowsTest, RebindingLoadsTheEditorOnlyForOtherData)
{
    ASSERT_NE(MakeEditableList(EditableTextBox(), 20), nullptr);
    list->SetItems(StringArray{WideString(u"a"), WideString(u"b"), WideString(u"c"), WideString(u"d")});
    LTextBox* editor = EditorOf<LTextBox>(0);
    ASSERT_NE(editor, nullptr);
    editor->ReplaceText(WideString(u"typed"), false);
    // The same data again leaves the editor alone.
    Row(0)->SetItemEntry(Row(0)->GetEntry(), true);
    EXPECT_EQ(Utf8(editor->GetText()), "typed");
    // Scrolling binds the row to another item: its text reaches the editor
    // without an edit being reported.
    list->SetScrollOffset({0, 20});
    EXPECT_EQ(Utf8(Row(0)->GetText()), "c");
    EXPECT_EQ(Utf8(editor->GetText()), "c");
    EXPECT_TRUE(EditedItems().empty());
    EXPECT_EQ(Row(0)->SetEditorValue(WideString(u"x")), 0);
    EXPECT_EQ(Utf8(editor->GetText()), "x");
    EXPECT_TRUE(EditedItems().empty()) << "a value put into the editor is no edit";
}

// --- Numeric up-down editor --------------------------------------------------------------------

TEST_F(EditableRowsTest, ANumericEditorCommitsWholeNumbers)
{
    ASSERT_NE(MakeEditableList(EditableUpDown(), 50, Params({{u"LIST_ITEM_RANGE_MAX", u"100"}})), nullptr);
    list->SetItems(StringArray{WideString(u"3"), WideString(u"50")});
    auto* upDown = EditorOf<LNumericUpDown>(0);
    ASSERT_NE(upDown, nullptr);
    EXPECT_DOUBLE_EQ(upDown->ValueFromNormalized(upDown->GetValue()), 3.0) << "the row text is the editor's value";
    EXPECT_DOUBLE_EQ(EditorOf<LNumericUpDown>(1)->ValueFromNormalized(EditorOf<LNumericUpDown>(1)->GetValue()), 50.0);
    EXPECT_TRUE(EditedItems().empty());

    Row(0)->SetFocus(true);
    ASSERT_TRUE(Row(0)->IsEditorShowing());
    upDown->SetValue(upDown->NormalizedFromValue(12.4));
    ASSERT_FALSE(EditedItems().empty());
    EXPECT_EQ(EditedItems().back(), 0);
    EXPECT_EQ(EditableItemText(list, 0), "12");

    // A text typed into the editor's box and committed with Enter.
    upDown->GetTextBox()->ReplaceText(WideString(u"2.6"), false);
    Key(kEditableEnter);
    EXPECT_EQ(EditableItemText(list, 0), "3");
    EXPECT_FALSE(Row(0)->IsEditorShowing());
    // An empty text puts no value into the editor.
    EXPECT_EQ(Row(0)->SetEditorValue(WideString()), 0);
    EXPECT_DOUBLE_EQ(upDown->ValueFromNormalized(upDown->GetValue()), 3.0);
}

TEST_F(EditableRowsTest, TheListsItemParametersSetTheNumericEditorsRange)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char16_t*, const char16_t*>> params;
        double minimum, middle, maximum;
        std::int32_t decimals;
    };
    const Case cases[] = {
        {"5 to 20, read as one range", {{u"LIST_ITEM_RANGE_MIN", u"5"}, {u"LIST_ITEM_RANGE_MAX", u"20"}}, 5, 12.5, 20, 0},
        {"a scale type of 2 leaves the type",
         {{u"LIST_ITEM_RANGE_MIN", u"-5"}, {u"LIST_ITEM_RANGE_MAX", u"5"}, {u"LIST_ITEM_RANGE_TYPE", u"2"}},
         -5, 0, 5, 0},
        {"a logarithmic range on a new editor",
         {{u"LIST_ITEM_RANGE_MIN", u"1"}, {u"LIST_ITEM_RANGE_MAX", u"100"}, {u"LIST_ITEM_RANGE_TYPE", u"1"}},
         1, 10, 100, 0},
        {"a refused range changes nothing", {{u"LIST_ITEM_RANGE_MIN", u"30"}, {u"LIST_ITEM_RANGE_MAX", u"20"}}, 0, 0, 0, 0},
        {"keys without the prefix stay the list's", {{u"RANGE_MIN", u"-5"}, {u"RANGE_MAX", u"5"}}, 0, 0, 0, 0},
        {"decimals", {{u"LIST_ITEM_DECIMAL_PLACES", u"2"}, {u"LIST_ITEM_RANGE_MAX", u"10"}}, 0, 5, 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CreateParamMap entries;
        for (const auto& [id, value] : c.params)
            entries[WideString(id)] = CreateParamEntry{WideString(value), WideString(u"String")};
        ASSERT_NE(MakeEditableList(EditableUpDown(), 20, MakeCreateParamTable(entries)), nullptr);
        for (std::int32_t r = 0; r < 2; ++r) {
            auto* upDown = EditorOf<LNumericUpDown>(r);
            ASSERT_NE(upDown, nullptr);
            EXPECT_NEAR(upDown->ValueFromNormalized(0.0), c.minimum, 1e-9);
            EXPECT_NEAR(upDown->ValueFromNormalized(0.5), c.middle, 1e-9);
            EXPECT_NEAR(upDown->ValueFromNormalized(1.0), c.maximum, 1e-9);
            EXPECT_EQ(upDown->GetDecimalPlaces(), c.decimals);
        }
    }
}

// --- An editor of another class -------------------------------------------------------------------

TEST_F(EditableRowsTest, AnEditorOfAnotherClassShowsWithTheFocusButIsNotWired)
{
    ASSERT_NE(MakeEditableList(EditableButton(), 20), nullptr);
    list->SetItems(StringArray{WideString(u"a"), WideString(u"b"), WideString(u"c"), WideString(u"d")});
    ASSERT_NE(EditorOf<LButton>(0), nullptr);
    EXPECT_FALSE(Row(0)->IsComboBoxEditor());
    EXPECT_EQ(Row(0)->SetEditorValue(WideString(u"x")), E_FAIL);
    // Binding other items to the rows puts no value into it and throws
    // nothing.
    EXPECT_NO_THROW(list->SetScrollOffset({0, 20}));
    EXPECT_EQ(Utf8(Row(0)->GetText()), "c");
    EXPECT_NO_THROW(list->SetItems(StringArray{WideString(u"e"), WideString(u"f")}));
    EXPECT_EQ(Utf8(Row(0)->GetText()), "e");
    Row(0)->SetFocus(true);
    EXPECT_TRUE(Row(0)->IsEditorShowing());
    Row(1)->SetFocus(true);
    EXPECT_FALSE(Row(0)->IsEditorShowing());
    EditorOf<LButton>(1)->Notify(u"NID_SELECTION_CHANGE");
    EXPECT_TRUE(EditedItems().empty());
    // A row without an editor has no value to take either.
    ASSERT_NE(MakeEditableList(nullptr), nullptr);
    EXPECT_EQ(Row(0)->SetEditorValue(WideString(u"x")), E_FAIL);
    EXPECT_TRUE(Row(0)->IsNotFocusable(false));
}

// --- Combo box editor -----------------------------------------------------------------------------

TEST_F(EditableRowsTest, AComboBoxChoiceReplacesTheTextOfAChoiceListAndKeepsTheList)
{
    ASSERT_NE(MakeEditableList(EditableComboBox()), nullptr);
    const RCPtr<LTaggableObject> colours = EditableChoices({u"red", u"green", u"blue"}, u"green");
    list->InsertItem(0, CreateStringWrapper(WideString(u"plain")));
    list->InsertItem(1, colours);
    ASSERT_EQ(Utf8(Row(1)->GetText()), "green");
    LComboBox* combo = EditorOf<LComboBox>(1);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(Row(1)->IsComboBoxEditor());
    EXPECT_EQ(combo->GetItemCount(), 0) << "choices load when the editor first shows";

    Row(1)->SetFocus(true);
    ASSERT_TRUE(Row(1)->IsEditorShowing());
    ASSERT_EQ(combo->GetItemCount(), 3);
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    EXPECT_TRUE(EditedItems().empty()) << "loading the choices is no edit";

    combo->SetSelectedIndex(2);
    ASSERT_EQ(EditedItems(), std::vector<int>{1});
    EXPECT_EQ(list->GetItemData(1).Get(), colours.Get()) << "the choice list stays the item's data";
    EXPECT_EQ(EditableItemText(list, 1), "blue");
    EXPECT_EQ(Utf8(Row(1)->GetText()), "blue");
    EXPECT_EQ(combo->GetItemCount(), 3);

    // Data that is no choice list stays as it is; the edit is still reported.
    const RCPtr<LTaggableObject> plain = list->GetItemData(0);
    Row(0)->SetFocus(true);
    LComboBox* plainCombo = EditorOf<LComboBox>(0);
    ASSERT_NE(plainCombo, nullptr);
    EXPECT_EQ(plainCombo->GetItemCount(), 0);
    EXPECT_EQ(Utf8(plainCombo->GetText()), "plain");
    ASSERT_GE(plainCombo->AddItemText(WideString(u"other")), 0);
    plainCombo->SetSelectedIndex(0);
    EXPECT_EQ((EditedItems()), (std::vector<int>{1, 0}));
    EXPECT_EQ(list->GetItemData(0).Get(), plain.Get());
    EXPECT_EQ(EditableItemText(list, 0), "plain");
}

TEST_F(EditableRowsTest, AComboBoxRowBoundToOtherDataDropsTheChoicesItShowed)
{
    ASSERT_NE(MakeEditableList(EditableComboBox(), 10), nullptr);
    list->InsertItem(0, EditableChoices({u"x", u"y"}, u"y"));
    list->InsertItem(1, CreateStringWrapper(WideString(u"text")));
    Row(0)->SetFocus(true);
    LComboBox* combo = EditorOf<LComboBox>(0);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetItemCount(), 2);
    // The one row scrolls to the plain item: no choices, its text shown.
    list->SetScrollOffset({0, 10});
    ASSERT_EQ(Utf8(Row(0)->GetText()), "text");
    EXPECT_EQ(combo->GetItemCount(), 0);
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
    EXPECT_EQ(Utf8(combo->GetText()), "text");
    // And back: the choices load again at the next showing.
    list->SetScrollOffset({0, 0});
    EXPECT_EQ(Utf8(combo->GetText()), "y");
    EXPECT_TRUE(EditedItems().empty());
}

// --- Multi-column list ------------------------------------------------------------------------------

TEST_F(EditableRowsTest, AMultiColumnListEditsACellOfItsEditableColumn)
{
    auto column = [](std::int32_t number, double x, bool editable) {
        std::vector<RCPtr<LControlDescriptor>> editor;
        if (editable)
            editor.push_back(Make({u"Framework.TextBox", u"editable", FixedLayout(0, 0, 90, 10), Looks(12)}));
        return Make({u"Framework.listboxNoScroll", WideString::Format(u"listboxNoScroll%d", number).GetText(),
                     FixedLayout(x, 10, 100, 60), Looks(3), nullptr, nullptr,
                     {Make({editable ? u"Framework.TextBoxEditableListBoxItem" : u"Framework.ListBoxItem",
                            u"templateItem", FixedLayout(0, 0, 100, 10), Looks(14), nullptr, nullptr, editor})}});
    };
    Install({Make({u"Framework.ListBox2ColumnSortableEditable", u"box", FixedLayout(10, 10, 320, 70), Looks(1),
                   nullptr, nullptr, {column(1, 0, false), column(2, 100, true)}}),
             Make({u"Framework.Button", u"after", FixedLayout(300, 250, 40, 20), Looks(14)})});
    auto* box = Find<LMultiColumnListBox>(window.root->GetRootControl(), {u"box"});
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetColumnCount(), 2u);
    for (std::uint32_t r = 0; r < 2; ++r)
        box->InsertRow(r, {CreateStringWrapper(WideString::Format(u"name%u", r)),
                           CreateStringWrapper(WideString::Format(u"value%u", r))});
    RCPtr<NotificationLog> boxLog(new NotificationLog());
    boxLog->Listen(RCPtr<LNotificationDistributor>(box), {u"NID_ITEM_EDITED"});

    const RCPtr<LListBox> values = box->GetColumn(1);
    LListBoxItem* row = values->GetItemControl(1).Get();
    ASSERT_TRUE(row->HasEditor());
    row->SetFocus(true);
    auto* editor = dynamic_cast<LTextBox*>(row->GetEditor().Get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Utf8(editor->GetText()), "value1");
    editor->ReplaceText(WideString(u"changed"), false);
    Key(kEditableEnter);
    EXPECT_EQ(Utf8(box->GetItemText(1, 1)), "changed");
    EXPECT_EQ(Utf8(box->GetItemText(0, 1)), "name1");
    // Enter commits, and so does the focus release that follows it.
    ASSERT_GE(boxLog->Count("NID_ITEM_EDITED"), 1u);
    for (const RCPtr<LRefCountedObject>& payload : boxLog->payloads) {
        const auto* pair = dynamic_cast<const LMultiColumnListBox::ColumnRowParam*>(payload.Get());
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(pair->first, 1);
        EXPECT_EQ(pair->second, 1);
    }
    // Tab in the last row's editor leaves the column.
    values->GetItemControl(0)->SetFocus(true);
    row->SetFocus(true);
    ASSERT_TRUE(row->IsEditorShowing());
    Key(kEditableTab);
    EXPECT_FALSE(row->IsEditorShowing());
    EXPECT_FALSE(values->ContainsFocus() || values->HasFocus());
}

} // namespace

// --- An edit ends on the item it was begun on ------------------------------------------------------

namespace {

// Records each "NID_ITEM_EDITED" of a list with the text its item holds at
// that moment.
class EditedTexts : public LNotificationClient {
public:
    explicit EditedTexts(LListBox* list) : mList(list) {}
    void Listen() { RegisterWithDistributor(RCPtr<LNotificationDistributor>(mList), u"NID_ITEM_EDITED"); }
    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification) override
    {
        const auto* holder = notification->GetPayloadAs<LHolder<int>>();
        const int item = holder != nullptr ? holder->GetValue() : -1;
        heard.emplace_back(item, item >= 0 ? EditableItemText(mList, static_cast<std::uint32_t>(item)) : "");
    }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }

    std::vector<std::pair<int, std::string>> heard;

private:
    LListBox* mList;
};

} // namespace

class EditableRowsMoveTest : public EditableRowsTest {
protected:
    // Twelve items out of order, so that a sort moves the third (k09).
    static std::vector<std::u16string> ListTexts()
    {
        return {u"k11", u"k10", u"k09", u"k08", u"k07", u"k06", u"k05", u"k04", u"k03", u"k02", u"k01", u"k00"};
    }

    // A list of twelve items in five rows 10 high, with a vertical bar, whose
    // rows carry a text box or the editor given; a tree view's rows carry an
    // expander too.
    enum class ListClass { Plain, Tree };
    void MakeScrollingList(const std::vector<std::u16string>& texts, RCPtr<LControlDescriptor> editor = nullptr,
                           RCPtr<LCreateParamTable> params = nullptr, ListClass kind = ListClass::Plain)
    {
        const bool tree = kind == ListClass::Tree;
        std::vector<RCPtr<LControlDescriptor>> rowChildren = {editor ? editor : EditableTextBox()};
        if (tree)
            rowChildren.insert(rowChildren.begin(), CheckBox());
        RCPtr<LLayoutDescriptor> corner = FixedLayout(0, 0, 15, 15);
        corner->x.position.kind = PositionParent;
        corner->x.position.anchor = 1.0f;
        corner->y.position.kind = PositionParent;
        corner->y.position.anchor = 1.0f;
        RCPtr<LLayoutDescriptor> vBar = FixedLayout(0, 0, 15, 50);
        vBar->x.position.kind = PositionParent;
        vBar->x.position.anchor = 1.0f;
        Install({Make({u"Framework.Button", u"before", FixedLayout(300, 200, 40, 20), Looks(14)}),
                 Make({tree ? u"Framework.TreeView" : u"Framework.ListBox", u"list", FixedLayout(10, 10, 195, 50),
                       Looks(3), nullptr, params,
                       {Make({kTestClass, u"corner", corner, Looks(1)}),
                        Make({u"Framework.ScrollBar", u"vBar", vBar, Looks(1)}),
                        RowTemplate(tree ? u"Framework.TreeViewItem" : u"Framework.EditableListBoxItem",
                                    rowChildren)}}),
                 Make({u"Framework.Button", u"after", FixedLayout(300, 250, 40, 20), Looks(14)})});
        list = Find<LListBox>(window.root->GetRootControl(), {u"list"});
        ASSERT_NE(list, nullptr);
        SetTexts(texts);
    }
    void SetTexts(const std::vector<std::u16string>& texts)
    {
        StringArray items;
        for (const std::u16string& text : texts)
            items.Add(WideString(text.c_str()));
        list->SetItems(items);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (std::uint32_t i = 0; i < list->GetItemCount(); ++i)
            texts.push_back(EditableItemText(list, i));
        return texts;
    }
    // The row that holds or contains the focus, or -1.
    std::int32_t FocusedRow() const
    {
        for (std::uint32_t k = 0; k < list->GetRowCount(); ++k) {
            const RCPtr<LListBoxItem> row = list->GetItemControl(static_cast<std::int32_t>(k));
            if (row->HasFocus() || row->ContainsFocus())
                return static_cast<std::int32_t>(k);
        }
        return -1;
    }

    // A table of names and values, their rows 10 high in columns 50 high
    // below the headers, with a vertical bar; the values' cells carry a
    // text box or the editor given.
    void MakeScrollingTable(const std::vector<std::string>& rows, RCPtr<LControlDescriptor> valueEditor = nullptr,
                            RCPtr<LCreateParamTable> valueParams = nullptr)
    {
        auto column = [&](std::int32_t number, double x, bool editable) {
            std::vector<RCPtr<LControlDescriptor>> editor;
            if (editable)
                editor.push_back(valueEditor ? valueEditor
                                             : Make({u"Framework.TextBox", u"editable", FixedLayout(0, 0, 90, 10),
                                                     Looks(12)}));
            return Make({u"Framework.listboxNoScroll", WideString::Format(u"listboxNoScroll%d", number).GetText(),
                         FixedLayout(x, 10, 100, 50), Looks(3), nullptr, editable ? valueParams : nullptr,
                         {Make({editable ? u"Framework.TextBoxEditableListBoxItem" : u"Framework.ListBoxItem",
                                u"templateItem", FixedLayout(0, 0, 100, 10), Looks(14), nullptr, nullptr, editor})}});
        };
        RCPtr<LLayoutDescriptor> vBar = FixedLayout(0, 10, 15, 50);
        vBar->x.position.kind = PositionParent;
        vBar->x.position.anchor = 1.0f;
        Install({Make({u"Framework.Button", u"before", FixedLayout(300, 200, 40, 20), Looks(14)}),
                 Make({u"Framework.ListBox2ColumnSortableEditable", u"box", FixedLayout(10, 10, 215, 60), Looks(1),
                       nullptr, nullptr,
                       {Make({u"Framework.Button", u"buttonColumnHeader1", FixedLayout(0, 0, 100, 10), Looks(14)}),
                        Make({u"Framework.Button", u"buttonColumnHeader2", FixedLayout(100, 0, 100, 10), Looks(14)}),
                        column(1, 0, false), column(2, 100, true),
                        Make({u"Framework.ScrollBar", u"vBar", vBar, Looks(1)})}}),
                 Make({u"Framework.Button", u"after", FixedLayout(300, 250, 40, 20), Looks(14)})});
        table = Find<LMultiColumnListBox>(window.root->GetRootControl(), {u"box"});
        if (table == nullptr)
            return;
        for (std::uint32_t r = 0; r < rows.size(); ++r)
            table->InsertRow(r, Cells(rows[r]));
    }
    // "name|value" as a row's cells.
    static LMultiColumnListBox::RowData Cells(const std::string& row)
    {
        const std::size_t bar = row.find('|');
        return {CreateStringWrapper(Wide(row.substr(0, bar))), CreateStringWrapper(Wide(row.substr(bar + 1)))};
    }
    static WideString Wide(const std::string& text)
    {
        WideString wide;
        wide.AssignNarrow(text.c_str());
        return wide;
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (std::uint32_t r = 0; r < table->GetItemCount(); ++r)
            rows.push_back(Utf8(table->GetItemText(0, r)) + "|" + Utf8(table->GetItemText(1, r)));
        return rows;
    }

    LMultiColumnListBox* table = nullptr;
};

TEST_F(EditableRowsMoveTest, ATypedTextLandsOnItsItemWhenTheListMovesUnderTheEditor)
{
    enum class Move { Wheel, Bar, Sort, InsertAbove, RemoveAbove, OwnerRefill };
    struct Case {
        const char* what;
        Move move;
    };
    const Case cases[] = {
        {"a wheel notch", Move::Wheel},          {"a step of the bar", Move::Bar},
        {"a sort", Move::Sort},                  {"an item inserted above", Move::InsertAbove},
        {"an item removed above", Move::RemoveAbove}, {"the owner's refill", Move::OwnerRefill},
    };
    const std::vector<std::u16string> texts = ListTexts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeScrollingList(texts);
        ASSERT_NE(list, nullptr);
        const RCPtr<EditedTexts> heard(new EditedTexts(list));
        heard->Listen();
        Row(2)->SetFocus(true);
        ASSERT_TRUE(Row(2)->IsEditorShowing());
        ASSERT_EQ(Utf8(EditorOf<LTextBox>(2)->GetText()), "k09");
        EditorOf<LTextBox>(2)->ReplaceText(WideString(u"typed"), false);

        std::vector<std::string> want = Texts();
        want[2] = "typed";
        switch (c.move) {
        case Move::Wheel:
            list->OnMouseWheel(RCPtr<LMouseWheelParam>(new LMouseWheelParam(50, 20, 0, 0)));
            break;
        case Move::Bar:
            list->GetVBar()->SetValue(list->GetVBar()->GetValue() + list->GetVBar()->mPageStep);
            break;
        case Move::Sort:
            list->Sort();
            std::sort(want.begin(), want.end());
            break;
        case Move::InsertAbove:
            list->InsertItem(0, CreateStringWrapper(WideString(u"new")));
            want.insert(want.begin(), "new");
            break;
        case Move::RemoveAbove:
            list->RemoveItem(0);
            want.erase(want.begin());
            break;
        case Move::OwnerRefill: {
            // The owner fills the list again from its own items, one fewer
            // above: the row now stands for the next item.
            std::vector<std::u16string> refill(texts.begin() + 1, texts.end());
            SetTexts(refill);
            want.assign({});
            for (const std::u16string& text : refill)
                want.push_back(Utf8(WideString(text.c_str())));
            break;
        }
        }
        if (c.move == Move::Wheel || c.move == Move::Bar) {
            EXPECT_GT(list->GetTopItem(), 0u) << "the list scrolled";
        }
        // The edit was heard as the third item's, with the typed text, and
        // no other item's edit was heard.
        ASSERT_FALSE(heard->heard.empty()) << "the edit is reported";
        for (const auto& [item, text] : heard->heard) {
            EXPECT_EQ(item, 2);
            EXPECT_EQ(text, "typed");
        }
        EXPECT_EQ(Texts(), want);
        for (std::uint32_t k = 0; k < list->GetRowCount(); ++k)
            EXPECT_FALSE(list->GetItemControl(static_cast<std::int32_t>(k))->IsEditorShowing()) << "row " << k;
        EXPECT_EQ(FocusedRow(), -1) << "no row keeps the focus";
        EXPECT_EQ(Focused(), list) << "the list itself has the keys";
        // Nothing typed afterwards reaches an item.
        const std::size_t reports = heard->heard.size();
        const std::vector<std::string> before = Texts();
        Key('Z');
        Key(kEditableEnter);
        Key(kEditableEscape);
        EXPECT_EQ(Texts(), before);
        EXPECT_EQ(heard->heard.size(), reports);
        // A press on a row opens its editor again.
        Press({60, 15});
        Release({60, 15});
        EXPECT_TRUE(Row(0)->IsEditorShowing());
        EXPECT_EQ(Focused(), EditorOf<LTextBox>(0));
        EXPECT_EQ(FocusedRow(), 0);
    }
}

// The owner of a list that, hearing an edit, removes an item: the first
// (every item goes one row up) or one it was given.
class RemovingOwner : public LNotificationClient {
public:
    RemovingOwner(LListBox* list, std::string removes) : mList(list), mRemoves(std::move(removes)) {}
    void Listen() { RegisterWithDistributor(RCPtr<LNotificationDistributor>(mList), u"NID_ITEM_EDITED"); }
    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr) override
    {
        if (done)
            return;
        done = true;
        for (std::uint32_t i = 0; i < mList->GetItemCount(); ++i) {
            if (EditableItemText(mList, i) == mRemoves) {
                mList->RemoveItem(i);
                return;
            }
        }
    }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }
    bool done = false;

private:
    LListBox* mList;
    std::string mRemoves;
};

TEST_F(EditableRowsMoveTest, APressActsOnTheItemItsRowShowedWhenTheEditItEndsMovesIt)
{
    // A text typed into the third row, not entered, then a press on the
    // fifth row (k07): the press ends the edit, and the owner, hearing it,
    // removes an item. The press acts on k07 wherever that puts it: its row
    // is selected and its editor opens with its text; when the owner
    // removed k07 itself, the press selects nothing and opens no editor.
    struct Case {
        const char* what;
        const char* removes;
        int pressedRow;    // where k07 is after the owner's change, -1 gone
    };
    const Case cases[] = {
        {"the owner removes the first item", "k11", 3},
        {"the owner removes an item below", "k03", 4},
        {"the owner removes the pressed item", "k07", -1},
    };
    const std::vector<std::u16string> texts = ListTexts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeScrollingList(texts);
        ASSERT_NE(list, nullptr);
        const RCPtr<RemovingOwner> owner(new RemovingOwner(list, c.removes));
        owner->Listen();
        Row(2)->SetFocus(true);
        ASSERT_TRUE(Row(2)->IsEditorShowing());
        EditorOf<LTextBox>(2)->ReplaceText(WideString(u"typed"), false);

        Press({60, 15 + 10 * 4});
        Release({60, 15 + 10 * 4});

        EXPECT_TRUE(owner->done) << "the press ended the edit";
        EXPECT_EQ(EditableItemText(list, c.removes == std::string("k11") ? 1 : 2), "typed");
        if (c.pressedRow < 0) {
            EXPECT_EQ(list->GetSelectedCount(), 0);
            for (std::uint32_t k = 0; k < list->GetRowCount(); ++k)
                EXPECT_FALSE(Row(static_cast<std::int32_t>(k))->IsEditorShowing()) << "row " << k;
            continue;
        }
        ASSERT_EQ(list->GetSelectedCount(), 1);
        EXPECT_EQ(EditableItemText(list, list->GetSelectedIndices().front()), "k07");
        EXPECT_TRUE(Row(c.pressedRow)->IsEditorShowing());
        EXPECT_EQ(Utf8(EditorOf<LTextBox>(c.pressedRow)->GetText()), "k07");
        EXPECT_EQ(Focused(), EditorOf<LTextBox>(c.pressedRow));
    }
}

TEST_F(EditableRowsMoveTest, ARefillThatPutsTheSameItemsBackKeepsTheEditorAndItsText)
{
    std::vector<std::u16string> texts = {u"a", u"b", u"c", u"d", u"e", u"f", u"g"};
    MakeScrollingList(texts);
    ASSERT_NE(list, nullptr);
    const RCPtr<EditedTexts> heard(new EditedTexts(list));
        heard->Listen();
    Row(1)->SetFocus(true);
    ASSERT_TRUE(Row(1)->IsEditorShowing());
    EditorOf<LTextBox>(1)->ReplaceText(WideString(u"bee"), false);
    // New objects of the same texts.
    SetTexts(texts);
    EXPECT_TRUE(Row(1)->IsEditorShowing());
    EXPECT_EQ(Focused(), EditorOf<LTextBox>(1));
    EXPECT_EQ(Utf8(EditorOf<LTextBox>(1)->GetText()), "bee") << "the typed text stays";
    EXPECT_TRUE(heard->heard.empty());
    Key(kEditableEnter);
    EXPECT_EQ(EditableItemText(list, 1), "bee");
}

TEST_F(EditableRowsMoveTest, AfterEscapeOrEnterTheArrowKeysMoveTheSelection)
{
    struct Case {
        const char* what;
        std::int32_t key;
    };
    const Case cases[] = {{"Escape", kEditableEscape}, {"Enter", kEditableEnter}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeScrollingList({u"a", u"b", u"c", u"d", u"e", u"f", u"g"});
        ASSERT_NE(list, nullptr);
        // A click on the second row selects it and opens its editor.
        Press({60, 25});
        Release({60, 25});
        ASSERT_TRUE(Row(1)->IsEditorShowing());
        ASSERT_EQ(list->GetCaret(), 1);
        Key(c.key);
        ASSERT_FALSE(Row(1)->IsEditorShowing());
        Key(0x28); // Down
        EXPECT_EQ(list->GetCaret(), 2);
        EXPECT_TRUE(list->IsItemSelected(2));
        Key(0x26); // Up
        Key(0x26);
        EXPECT_EQ(list->GetCaret(), 0);
        EXPECT_TRUE(list->IsItemSelected(0));
        for (std::uint32_t k = 0; k < list->GetRowCount(); ++k)
            EXPECT_FALSE(list->GetItemControl(static_cast<std::int32_t>(k))->IsEditorShowing()) << "row " << k;
    }
}

namespace {

// An owner that sorts the list as soon as it hears an edit.
class SortingOwner : public LNotificationClient {
public:
    explicit SortingOwner(LListBox* list) : mList(list) {}
    void Listen() { RegisterWithDistributor(RCPtr<LNotificationDistributor>(mList), u"NID_ITEM_EDITED"); }
    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr) override { mList->Sort(); }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }

private:
    LListBox* mList;
};

} // namespace

// A text typed into k09's row and not entered, whose commit makes the owner
// sort it to the top: the key that commits it acts on k09 alone. Escape and
// Enter leave the keys in the list; Tab and Shift+Tab open the editor of the
// item that stood below or above k09, wherever the sort put it.
TEST_F(EditableRowsMoveTest, AKeyAfterATextThatMovesItsItemActsOnThatItem)
{
    struct Case {
        const char* what;
        std::int32_t key;
        std::int32_t modifiers;
        const char* editing; // none when empty
    };
    const Case cases[] = {
        {"Escape", kEditableEscape, 0, ""},
        {"Enter", kEditableEnter, 0, ""},
        {"Tab", kEditableTab, 0, "k08"},
        {"Shift+Tab", kEditableTab, ModifierFlags::kShift, "k10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeScrollingList(ListTexts());
        ASSERT_NE(list, nullptr);
        const RCPtr<SortingOwner> owner(new SortingOwner(list));
        owner->Listen();
        Row(2)->SetFocus(true);
        ASSERT_TRUE(Row(2)->IsEditorShowing());
        EditorOf<LTextBox>(2)->ReplaceText(WideString(u"a00"), false);
        Key(c.key, c.modifiers);

        std::vector<std::string> want = {"a00", "k00", "k01", "k02", "k03", "k04",
                                         "k05", "k06", "k07", "k08", "k10", "k11"};
        EXPECT_EQ(Texts(), want);
        std::string editing;
        for (std::uint32_t k = 0; k < list->GetRowCount(); ++k) {
            const RCPtr<LListBoxItem> row = list->GetItemControl(static_cast<std::int32_t>(k));
            const std::int32_t item = list->GetItemIndexOfControl(row.Get());
            if (row->IsEditorShowing() && item >= 0) {
                editing += EditableItemText(list, static_cast<std::uint32_t>(item));
                EXPECT_TRUE(row->ContainsFocus()) << "the keys go to the open editor";
                if (auto* box = dynamic_cast<LTextBox*>(row->GetEditor().Get())) {
                    EXPECT_EQ(Utf8(box->GetText()), EditableItemText(list, static_cast<std::uint32_t>(item)));
                }
            }
        }
        EXPECT_EQ(editing, c.editing);
        if (editing.empty()) {
            EXPECT_TRUE(list->HasFocus()) << "the keys stay in the list";
        }
    }
}

// --- A refused text, and an owner that changes the list as an edit ends ------------------------

namespace {

// The owner of an editable list or table in the cases below: it refuses
// every typed text, or accepts it and removes the edited item as it hears
// the edit end. It counts what it is asked and what it hears.
class RowOwner : public LNotificationClient {
public:
    enum class Kind { Refuses, RemovesTheEditedItem };

    RowOwner(Kind kind, LListBox* list, LMultiColumnListBox* table) : mKind(kind), mList(list), mTable(table) {}

    // The text boxes of the column's rows, and the edits of the list or the
    // table.
    void Listen(LListBox* column)
    {
        for (std::uint32_t k = 0; k < column->GetRowCount(); ++k) {
            const RCPtr<LControl>& editor = column->GetItemControl(static_cast<std::int32_t>(k))->GetEditor();
            if (dynamic_cast<LTextBox*>(editor.Get()) == nullptr)
                continue;
            RegisterWithDistributor(RCPtr<LNotificationDistributor>(editor.Get()), u"NID_TEXTBOX_VALIDATING");
            RegisterWithDistributor(RCPtr<LNotificationDistributor>(editor.Get()), u"NID_TEXTBOX_VALIDATED");
        }
        if (mTable != nullptr)
            RegisterWithDistributor(RCPtr<LNotificationDistributor>(mTable), u"NID_ITEM_EDITED");
        else
            RegisterWithDistributor(RCPtr<LNotificationDistributor>(mList), u"NID_ITEM_EDITED");
    }

    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification) override
    {
        const std::string id = Utf8(WideString(notification->GetId()));
        if (id == "NID_TEXTBOX_VALIDATING") {
            ++asked;
            auto* params = dynamic_cast<LTextValidationParams*>(notification->GetPayload().Get());
            if (params != nullptr && mKind == Kind::Refuses)
                params->valid = false;
        } else if (id == "NID_TEXTBOX_VALIDATED") {
            ++validated;
        } else if (id == "NID_ITEM_EDITED") {
            ++edited;
            if (mKind != Kind::RemovesTheEditedItem || removed)
                return;
            removed = true;
            if (const auto* cell = notification->GetPayloadAs<LMultiColumnListBox::ColumnRowParam>())
                mTable->RemoveRow(static_cast<std::uint32_t>(cell->second));
            else if (const auto* item = notification->GetPayloadAs<LHolder<int>>())
                mList->RemoveItem(static_cast<std::uint32_t>(item->GetValue()));
        }
    }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }

    int asked = 0;
    int validated = 0;
    int edited = 0;
    bool removed = false;

private:
    Kind mKind;
    LListBox* mList;
    LMultiColumnListBox* mTable;
};

} // namespace

class EditableRowsRefusedTextTest : public EditableRowsMoveTest {
protected:
    enum class Act {
        Wheel,
        Bar,
        HeaderClick,
        Sort,
        InsertAbove,
        RemoveAbove,
        RemoveEdited,
        Refill,
        Hide,
        NewText,
    };
    struct Case {
        const char* what;
        Act act;
    };
    using Owner = RowOwner::Kind;

    // A case that crashes or hangs today ends in its own process.
    static constexpr std::chrono::seconds kCaseLimit{60};

    static const std::vector<Case>& ListCases()
    {
        static const std::vector<Case> cases = {
            {"a wheel notch", Act::Wheel},
            {"a page of the bar", Act::Bar},
            {"a sort", Act::Sort},
            {"an item inserted above", Act::InsertAbove},
            {"an item removed above", Act::RemoveAbove},
            {"the edited item removed", Act::RemoveEdited},
            {"a refill with one item fewer above", Act::Refill},
            {"the edited item hidden", Act::Hide},
            {"a new text for the edited item", Act::NewText},
        };
        return cases;
    }
    static const std::vector<Case>& TableCases()
    {
        static const std::vector<Case> cases = {
            {"a wheel notch", Act::Wheel},
            {"a page of the bar", Act::Bar},
            {"a click on the values' header", Act::HeaderClick},
            {"the program's sort by the values", Act::Sort},
            {"a row inserted above", Act::InsertAbove},
            {"a row removed above", Act::RemoveAbove},
            {"the edited row removed", Act::RemoveEdited},
            {"a refill with one row fewer above", Act::Refill},
            {"a new row for the edited one", Act::NewText},
        };
        return cases;
    }

    // Runs the case in a process of its own, which may crash or hang.
    static void ExpectCase(const char* what, const std::function<void(CaseChecks&)>& body)
    {
        const std::string outcome = RunCaseInChild(kCaseLimit, body);
        if (!outcome.empty())
            ADD_FAILURE() << what << ": " << outcome;
    }

    // Acts that wait while a refused text keeps the focus.
    static bool Waits(Act act)
    {
        return act == Act::Wheel || act == Act::Bar || act == Act::HeaderClick;
    }

    // The items an act leaves, from those before it; the third is gone
    // first when the owner removed the edited item.
    static std::vector<std::string> Expected(Act act, std::vector<std::string> items,
                                             const std::vector<std::string>& refill, bool editedRemoved)
    {
        if (editedRemoved)
            items.erase(items.begin() + 2);
        switch (act) {
        case Act::Sort:
        case Act::HeaderClick:
            std::sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
                return a.substr(a.find('|') + 1) < b.substr(b.find('|') + 1);
            });
            break;
        case Act::InsertAbove:
            items.insert(items.begin(), "new");
            break;
        case Act::RemoveAbove:
            items.erase(items.begin());
            break;
        case Act::RemoveEdited:
            if (!editedRemoved)
                items.erase(items.begin() + 2);
            break;
        case Act::NewText:
            if (!editedRemoved)
                items[2] = "set";
            break;
        case Act::Refill:
            return refill;
        default:
            break;
        }
        return items;
    }

    void DoOnList(Act act)
    {
        switch (act) {
        case Act::Wheel:
            list->OnMouseWheel(RCPtr<LMouseWheelParam>(new LMouseWheelParam(50, 20, 0, 0)));
            break;
        case Act::Bar:
            list->GetVBar()->SetValue(list->GetVBar()->GetValue() + list->GetVBar()->mPageStep);
            break;
        case Act::HeaderClick:
        case Act::Sort:
            list->Sort();
            break;
        case Act::InsertAbove:
            list->InsertItem(0, CreateStringWrapper(WideString(u"new")));
            break;
        case Act::RemoveAbove:
            list->RemoveItem(0);
            break;
        case Act::RemoveEdited:
            list->RemoveItem(2);
            break;
        case Act::Refill: {
            const std::vector<std::u16string> texts = ListTexts();
            SetTexts(std::vector<std::u16string>(texts.begin() + 1, texts.end()));
            break;
        }
        case Act::Hide:
            list->SetItemHidden(2, true);
            break;
        case Act::NewText:
            list->SetItemData(2, CreateStringWrapper(WideString(u"set")));
            break;
        }
    }

    // No row of the column shows its editor but the edited one, when it is
    // named; every other row's editor holds its item's text.
    static void CheckEditors(CaseChecks& check, LListBox* column, std::int32_t edited)
    {
        for (std::uint32_t k = 0; k < column->GetRowCount(); ++k) {
            LListBoxItem* row = column->GetItemControl(static_cast<std::int32_t>(k)).Get();
            const std::string at = "row " + std::to_string(k);
            if (static_cast<std::int32_t>(k) == edited)
                continue;
            check.Check(!row->IsEditorShowing(), "an editor shows on " + at);
            const std::int32_t item = column->GetItemIndexOfControl(row);
            auto* editor = dynamic_cast<LTextBox*>(row->GetEditor().Get());
            if (editor == nullptr || item < 0 || static_cast<std::uint32_t>(item) >= column->GetItemCount())
                continue;
            const RCPtr<LTaggableObject> data = column->GetItemData(static_cast<std::uint32_t>(item));
            check.Same(Utf8(editor->GetText()), data ? Utf8(data->ToString()) : std::string(),
                       "the editor's text on " + at);
        }
    }

    // Opens the third row's editor and types a text into it, not entered.
    static bool Type(CaseChecks& check, LListBox* column)
    {
        LListBoxItem* row = column->GetItemControl(2).Get();
        row->SetFocus(true);
        auto* editor = dynamic_cast<LTextBox*>(row->GetEditor().Get());
        if (!check.Check(row->IsEditorShowing() && editor != nullptr, "the third row's editor opens"))
            return false;
        editor->ReplaceText(WideString(u"typed"), false);
        return true;
    }

    // What the owner hears while the list waits or closes the editor on
    // its own: nothing validated, no edit, one question at each start of
    // the act at most, and the act starts again once at most.
    static void CheckRefusingOwner(CaseChecks& check, const RowOwner& owner)
    {
        check.Same(owner.validated, 0, "validated texts the owner heard");
        check.Same(owner.edited, 0, "finished edits the owner heard");
        check.Check(owner.asked <= 2, "the owner was asked " + std::to_string(owner.asked) + " times, at most 2");
    }

    void CaseOnList(CaseChecks& check, Owner kind, Act act)
    {
        const std::vector<std::u16string> texts = ListTexts();
        MakeScrollingList(texts);
        if (!check.Check(list != nullptr && list->GetVBar(), "the list and its bar are made"))
            return;
        const RCPtr<RowOwner> owner(new RowOwner(kind, list, nullptr));
        owner->Listen(list);
        if (!Type(check, list))
            return;
        const std::vector<std::string> before = Texts();
        const double offset = list->GetScrollOffset().y;
        const double bar = list->GetVBar()->GetValue();
        std::vector<std::string> refill;
        for (std::size_t i = 1; i < texts.size(); ++i)
            refill.push_back(Utf8(WideString(texts[i].c_str())));

        DoOnList(act);

        if (kind == Owner::Refuses && Waits(act)) {
            check.Same(list->GetScrollOffset().y, offset, "the list's offset");
            check.Same(list->GetVBar()->GetValue(), bar, "the bar's value");
            check.Same(Texts(), before, "the items");
            check.Same(list->GetItemIndexOfControl(Row(2)), 2, "the item of the edited row");
            check.Check(Row(2)->IsEditorShowing(), "the editor shows on its row");
            check.Same(Utf8(EditorOf<LTextBox>(2)->GetText()), "typed", "the editor's text");
            check.Check(Focused() == EditorOf<LTextBox>(2), "the editor keeps the keys");
            CheckEditors(check, list, 2);
            CheckRefusingOwner(check, *owner);
            return;
        }
        const bool removed = kind == Owner::RemovesTheEditedItem;
        check.Same(Texts(), Expected(act, before, refill, removed), "the items");
        CheckEditors(check, list, -1);
        if (kind == Owner::Refuses) {
            check.Same(FocusedRow(), -1, "the row holding the focus");
            check.Check(Focused() == list, "the list itself has the keys");
            CheckRefusingOwner(check, *owner);
            if (act == Act::Hide)
                check.Check(list->IsItemHidden(2), "the third item is hidden");
        } else {
            check.Check(owner->removed, "the owner heard the edit and removed its item");
            if (Waits(act))
                check.Check(list->GetTopItem() > 0, "the list scrolled");
            for (std::uint32_t i = 0; i < list->GetItemCount(); ++i)
                check.Check(!list->IsItemHidden(i), "item " + std::to_string(i) + " is hidden");
        }
    }

    // Names in order, values out of order, so that a sort by the values
    // moves the edited row (n02|v09, third).
    static std::vector<std::string> TableRows()
    {
        std::vector<std::string> rows;
        for (int r = 0; r < 12; ++r) {
            char text[16];
            std::snprintf(text, sizeof text, "n%02d|v%02d", r, 11 - r);
            rows.push_back(text);
        }
        return rows;
    }

    void DoOnTable(Act act, const std::vector<std::string>& refill)
    {
        const RCPtr<LScrollbar>& bar = table->GetVBar();
        switch (act) {
        case Act::Wheel:
            table->OnMouseWheel(RCPtr<LMouseWheelParam>(new LMouseWheelParam(150, 25, 0, 0)));
            break;
        case Act::Bar:
            bar->SetValue(bar->GetValue() + bar->mPageStep);
            break;
        case Act::HeaderClick:
            Move({160, 15});
            Press({160, 15});
            Release({160, 15});
            break;
        case Act::Sort:
            table->PerformSort(1);
            break;
        case Act::InsertAbove:
            table->InsertRow(0, Cells("new|new"));
            break;
        case Act::RemoveAbove:
            table->RemoveRow(0);
            break;
        case Act::RemoveEdited:
            table->RemoveRow(2);
            break;
        case Act::Refill:
            table->SetRowCount(static_cast<std::uint32_t>(refill.size()));
            for (std::uint32_t r = 0; r < refill.size(); ++r)
                table->SetRow(r, Cells(refill[r]));
            break;
        case Act::NewText:
            table->SetRow(2, Cells("set|set"));
            break;
        case Act::Hide:
            break;
        }
    }

    void CaseOnTable(CaseChecks& check, Owner kind, Act act)
    {
        const std::vector<std::string> rows = TableRows();
        MakeScrollingTable(rows);
        if (!check.Check(table != nullptr && table->GetColumnCount() == 2 && table->GetVBar(),
                         "the table, its two columns and its bar are made"))
            return;
        LListBox* names = table->GetColumn(0).Get();
        LListBox* values = table->GetColumn(1).Get();
        const RCPtr<RowOwner> owner(new RowOwner(kind, nullptr, table));
        owner->Listen(values);
        if (!Type(check, values))
            return;
        const std::vector<std::string> before = Rows();
        const double offset = table->GetScrollOffset().y;
        const double bar = table->GetVBar()->GetValue();
        const std::vector<std::string> refill(rows.begin() + 1, rows.end());

        DoOnTable(act, refill);

        if (kind == Owner::Refuses && Waits(act)) {
            check.Same(table->GetScrollOffset().y, offset, "the table's offset");
            check.Same(names->GetScrollOffset().y, offset, "the names' offset");
            check.Same(values->GetScrollOffset().y, offset, "the values' offset");
            check.Same(table->GetVBar()->GetValue(), bar, "the bar's value");
            check.Same(Rows(), before, "the rows");
            LListBoxItem* row = values->GetItemControl(2).Get();
            auto* editor = dynamic_cast<LTextBox*>(row->GetEditor().Get());
            check.Same(values->GetItemIndexOfControl(row), 2, "the row of the edited cell");
            check.Check(row->IsEditorShowing(), "the editor shows on its cell");
            check.Same(editor != nullptr ? Utf8(editor->GetText()) : "", "typed", "the editor's text");
            check.Check(Focused() == editor, "the editor keeps the keys");
            CheckEditors(check, values, 2);
            CheckRefusingOwner(check, *owner);
            return;
        }
        const bool removed = kind == Owner::RemovesTheEditedItem;
        std::vector<std::string> want = Expected(act, before, refill, removed);
        // A table is filled again row by row: the row the owner removed
        // takes no cells, each later row its own, and the last row given
        // finds no row left.
        if (removed && act == Act::Refill)
            want.pop_back();
        for (std::string& each : want)
            if (each == "new" || each == "set")
                each += "|" + each;
        check.Same(Rows(), want, "the rows");
        CheckEditors(check, values, -1);
        if (kind == Owner::Refuses) {
            check.Check(Focused() == names, "the first column has the keys");
            CheckRefusingOwner(check, *owner);
        } else {
            check.Check(owner->removed, "the owner heard the edit and removed its row");
            if (act == Act::Wheel || act == Act::Bar)
                check.Check(values->GetTopItem() > 0, "the table scrolled");
        }
    }

};

// Each case forks a copy of the test that does not exec.
KW_EACH_TEST_IN_ITS_OWN_PROCESS(EditableRowsRefusedTextTest);

TEST_F(EditableRowsRefusedTextTest, ARefusedTextHoldsTheViewAndGivesWayToTheProgramsChanges)
{
    // A text typed into the third row and refused by the owner: a move of
    // the view waits and the editor keeps the text and the keys; a change
    // of the items by the program goes on, the editor closed as Escape
    // would close it, without asking the owner again, and the item keeps
    // its value.
    for (const Case& c : ListCases())
        ExpectCase(c.what, [&](CaseChecks& check) { CaseOnList(check, Owner::Refuses, c.act); });
}

TEST_F(EditableRowsRefusedTextTest, AnOwnerThatRemovesTheEditedItemLosesNoOtherItem)
{
    // The owner accepts the typed text and removes its item as it hears the
    // edit end: the act goes on with the item its index named when it was
    // called, does nothing to any other item when that item is gone, and a
    // refill holds exactly the texts it was given.
    for (const Case& c : ListCases())
        ExpectCase(c.what, [&](CaseChecks& check) { CaseOnList(check, Owner::RemovesTheEditedItem, c.act); });
}

TEST_F(EditableRowsRefusedTextTest, ARefusedCellTextHoldsTheTableAndGivesWayToTheProgramsChanges)
{
    // A text typed into the third value cell and refused: a move of the
    // view and a sort the user asks by a header click wait, every column
    // and the bar where they were; a change of the rows by the program,
    // its sort among them, goes on, the editor closed and the keys in the
    // first column.
    for (const Case& c : TableCases())
        ExpectCase(c.what, [&](CaseChecks& check) { CaseOnTable(check, Owner::Refuses, c.act); });
}

TEST_F(EditableRowsRefusedTextTest, AnOwnerThatRemovesTheEditedRowLosesNoOtherRow)
{
    // The table's owner accepts the typed text and removes its row as it
    // hears the edit end: every act goes on without losing another row.
    for (const Case& c : TableCases())
        ExpectCase(c.what, [&](CaseChecks& check) { CaseOnTable(check, Owner::RemovesTheEditedItem, c.act); });
}

// --- An operation acts on the item its index named, whatever the owner does as the edit ends ------

namespace {

// The owner of an editable list or table that, as it hears an edit end
// (once), moves, replaces or removes its items, or drops the list.
class ReorderingOwner : public LNotificationClient {
public:
    enum class Does {
        SwapsTheFirstTwo,
        ReversesTheObjects,  // the same objects, reversed, in one refill
        ReversesRowByRow,    // the same objects, reversed, one item or row at a time
        ReversesTheTexts,    // new objects of the same texts, reversed
        RemovesTheFirst,
        InsertsAtTheTop,
        RemovesTheItem,      // the item or row whose (first) text it was given
        RemovesTheSecond,
        MovesTheFourthUnderTheFirst, // in a tree
        DropsTheView,
    };

    ReorderingOwner(Does does, LListBox* list, LMultiColumnListBox* table, std::string text = "")
        : mDoes(does), mList(list), mTable(table), mText(std::move(text))
    {
    }
    void Listen()
    {
        RegisterWithDistributor(mTable != nullptr ? RCPtr<LNotificationDistributor>(mTable)
                                                  : RCPtr<LNotificationDistributor>(mList),
                                u"NID_ITEM_EDITED");
    }
    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr) override
    {
        if (heard)
            return;
        heard = true;
        if (mTable != nullptr)
            ChangeTable();
        else
            ChangeList();
    }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }

    bool heard = false;

private:
    void ChangeList()
    {
        const std::uint32_t n = mList->GetItemCount();
        std::vector<RCPtr<LTaggableObject>> reversed;
        for (std::uint32_t i = n; i-- > 0;)
            reversed.push_back(mList->GetItemData(i));
        switch (mDoes) {
        case Does::SwapsTheFirstTwo:
            mList->SwapItems(0, 1);
            mList->RefreshRows(mList->GetTopItem());
            break;
        case Does::ReversesTheObjects:
            mList->SetItemsFromArray(&reversed);
            break;
        case Does::ReversesRowByRow:
            for (std::uint32_t i = 0; i < n; ++i)
                mList->SetItemData(i, reversed[i]);
            break;
        case Does::ReversesTheTexts: {
            StringArray texts;
            for (const RCPtr<LTaggableObject>& data : reversed)
                texts.Add(data ? data->ToString() : WideString());
            mList->SetItems(texts);
            break;
        }
        case Does::RemovesTheFirst:
            mList->RemoveItem(0);
            break;
        case Does::InsertsAtTheTop:
            mList->InsertItem(0, CreateStringWrapper(WideString(u"new")));
            break;
        case Does::RemovesTheItem:
            for (std::uint32_t i = 0; i < n; ++i) {
                if (EditableItemText(mList, i) == mText) {
                    mList->RemoveItem(i);
                    break;
                }
            }
            break;
        case Does::RemovesTheSecond:
            mList->RemoveItem(1);
            break;
        case Does::MovesTheFourthUnderTheFirst:
            if (auto* tree = dynamic_cast<LTreeView*>(mList))
                tree->MoveItem(3, 0);
            break;
        case Does::DropsTheView:
            // As a dialog closes: the window drops all it showed, and the
            // owner lets the list go.
            if (const RCPtr<LRootWindow> root = mList->GetRootWindow())
                root->SetRootControl(nullptr);
            UnregisterFromAllDistributors();
            break;
        }
    }
    void ChangeTable()
    {
        const std::uint32_t n = mTable->GetItemCount();
        std::vector<LMultiColumnListBox::RowData> reversed;
        for (std::uint32_t r = n; r-- > 0;)
            reversed.push_back({mTable->GetItemData(0, r), mTable->GetItemData(1, r)});
        switch (mDoes) {
        case Does::ReversesRowByRow:
            for (std::uint32_t r = 0; r < n; ++r)
                mTable->SetRow(r, reversed[r]);
            break;
        case Does::ReversesTheTexts:
            // As a dialog fills its table again from its own description.
            mTable->SetRowCount(n);
            for (std::uint32_t r = 0; r < n; ++r)
                mTable->SetRow(r, {CreateStringWrapper(reversed[r][0]->ToString()),
                                   CreateStringWrapper(reversed[r][1]->ToString())});
            break;
        case Does::RemovesTheItem:
            for (std::uint32_t r = 0; r < n; ++r) {
                if (Utf8(mTable->GetItemText(0, r)) == mText) {
                    mTable->RemoveRow(r);
                    break;
                }
            }
            break;
        default:
            break;
        }
    }

    Does mDoes;
    LListBox* mList;
    LMultiColumnListBox* mTable;
    std::string mText;
};

// A view whose owner, asked whether it may move, drops it.
class DroppingView : public LScrollView {
public:
    DroppingView(const RCPtr<LControl>& parent, const WideString& name) : LScrollView(parent, name) {}
    bool MayScrollTo(const PointT<double>&) override
    {
        if (const RCPtr<LRootWindow> root = GetRootWindow())
            root->SetRootControl(nullptr);
        return true;
    }
};

} // namespace

class EditableRowsOwnerTest : public EditableRowsRefusedTextTest {
protected:
    using Does = ReorderingOwner::Does;
    enum class Op { RemoveItem1, HideItem1, SetItemData2, SetItem2, ScrollDown, ShowLast, RemoveRow1, SetRow2 };

    // The list's items: k11 to k00; the same with "x" and "x" for the first
    // two (twins); or in a tree view, every item at its top level.
    enum class Items { Plain, Twins, Tree };
    struct OwnerCase {
        const char* what;
        Does does;
        Op op;
        std::vector<std::string> want; // the items or rows after it, "*" after a hidden item
        KWRESULT result;
        const char* removes = "";      // the text of the item that RemovesTheItem removes
        bool secondWithoutData = false;
        Items items = Items::Plain;
    };

    // The items, each hidden one marked with "*".
    std::vector<std::string> MarkedTexts() const
    {
        std::vector<std::string> texts = Texts();
        for (std::uint32_t i = 0; i < texts.size(); ++i)
            if (list->IsItemHidden(i))
                texts[i] += "*";
        return texts;
    }

    void OwnerCaseOnList(CaseChecks& check, const OwnerCase& c)
    {
        std::vector<std::u16string> texts = ListTexts();
        if (c.items == Items::Twins)
            texts[0] = texts[1] = u"x";
        MakeScrollingList(texts, nullptr, nullptr, c.items == Items::Tree ? ListClass::Tree : ListClass::Plain);
        if (!check.Check(list != nullptr && list->GetVBar(), "the list and its bar are made"))
            return;
        if (c.secondWithoutData)
            list->SetItemData(1, RCPtr<LTaggableObject>());
        const RCPtr<ReorderingOwner> owner(new ReorderingOwner(c.does, list, nullptr, c.removes));
        owner->Listen();
        if (!Type(check, list))
            return;
        KWRESULT result = 0;
        switch (c.op) {
        case Op::RemoveItem1:
            result = list->RemoveItem(1);
            break;
        case Op::HideItem1:
            result = list->SetItemHidden(1, true);
            break;
        case Op::SetItemData2:
            result = list->SetItemData(2, CreateStringWrapper(WideString(u"set")));
            break;
        case Op::SetItem2:
            result = list->SetItem(2, CreateStringWrapper(WideString(u"set")), 0.0, false, false);
            break;
        // The program moves the view, holding nothing of the list.
        case Op::ScrollDown:
            list->SetScrollOffset({0, 30});
            break;
        case Op::ShowLast:
            list->EnsureItemVisible(11);
            break;
        default:
            break;
        }
        check.Check(owner->heard, "the owner heard the edit end");
        if (c.does == Does::DropsTheView) {
            check.Check(!window.root->GetRootControl(), "the window shows nothing");
            return;
        }
        check.Same(result, c.result, "the operation's answer");
        check.Same(MarkedTexts(), c.want, "the items");
        CheckEditors(check, list, -1);
    }

    void OwnerCaseOnTable(CaseChecks& check, const OwnerCase& c)
    {
        MakeScrollingTable(TableRows());
        if (!check.Check(table != nullptr && table->GetColumnCount() == 2, "the table and its two columns are made"))
            return;
        const RCPtr<ReorderingOwner> owner(new ReorderingOwner(c.does, nullptr, table, c.removes));
        owner->Listen();
        if (!Type(check, table->GetColumn(1).Get()))
            return;
        KWRESULT result = 0;
        if (c.op == Op::RemoveRow1)
            result = table->RemoveRow(1);
        else if (c.op == Op::SetRow2)
            result = table->SetRow(2, Cells("set|set"));
        check.Check(owner->heard, "the owner heard the edit end");
        check.Same(result, c.result, "the operation's answer");
        check.Same(Rows(), c.want, "the rows");
        CheckEditors(check, table->GetColumn(1).Get(), -1);
    }

    // Texts from "k<first>" down to "k<last>", or rows "n<r>|v<11-r>" from
    // r = first to last (either way), the edited one "typed".
    static std::vector<std::string> Items(int first, int last)
    {
        std::vector<std::string> items;
        for (int k = first;; k += first <= last ? 1 : -1) {
            char text[16];
            std::snprintf(text, sizeof text, "k%02d", k);
            items.push_back(k == 9 ? "typed" : text);
            if (k == last)
                break;
        }
        return items;
    }
    static std::vector<std::string> RowsFrom(int first, int last)
    {
        std::vector<std::string> rows;
        for (int r = first;; r += first <= last ? 1 : -1) {
            char text[32];
            std::snprintf(text, sizeof text, "n%02d|v%02d", r, 11 - r);
            rows.push_back(r == 2 ? "n02|typed" : text);
            if (r == last)
                break;
        }
        return rows;
    }
    template <class... Parts>
    static std::vector<std::string> Join(Parts... parts)
    {
        std::vector<std::string> all;
        for (const std::vector<std::string>& part : {parts...})
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }
};

KW_EACH_TEST_IN_ITS_OWN_PROCESS(EditableRowsOwnerTest);

TEST_F(EditableRowsOwnerTest, AnOperationActsOnTheItemItsIndexNamedWhateverTheOwnerDoesAsTheEditEnds)
{
    // A text typed into the third row (k09), not entered; then the
    // program's operation on an item by its index ends the edit, and the
    // owner, hearing it, moves, replaces or removes items. The operation
    // acts on the item its index named when it was called (an item without
    // data too), and on nothing when that item is gone, answering as for
    // an index out of range.
    const std::vector<std::string> k11 = {"k11"}, k10 = {"k10"}, k10Hidden = {"k10*"}, set = {"set"},
                                   noneHidden = {"<null>*"}, added = {"new"}, x = {"x"}, k08 = {"k08"};
    const OwnerCase cases[] = {
        {"a swap of the first two, item 1 removed", Does::SwapsTheFirstTwo, Op::RemoveItem1,
         Join(k11, Items(9, 0)), 11},
        {"a swap of the first two, item 1 hidden", Does::SwapsTheFirstTwo, Op::HideItem1,
         Join(k10Hidden, k11, Items(9, 0)), 0},
        {"the same objects reversed, item 1 removed", Does::ReversesTheObjects, Op::RemoveItem1,
         Join(Items(0, 9), k11), 11},
        {"the same objects reversed, a new text for the edited item", Does::ReversesTheObjects, Op::SetItemData2,
         Join(Items(0, 8), set, k10, k11), 0},
        {"the same objects reversed one by one, the edited item set", Does::ReversesRowByRow, Op::SetItem2,
         Join(Items(0, 8), set, k10, k11), 0},
        {"new objects of the same texts reversed, item 1 removed", Does::ReversesTheTexts, Op::RemoveItem1,
         Join(Items(0, 9), k11), 11},
        {"the first item removed, item 1 without data removed", Does::RemovesTheFirst, Op::RemoveItem1,
         Items(9, 0), 10, "", true},
        {"the first item removed, item 1 without data hidden", Does::RemovesTheFirst, Op::HideItem1,
         Join(noneHidden, Items(9, 0)), 0, "", true},
        {"an item inserted at the top, item 1 without data removed", Does::InsertsAtTheTop, Op::RemoveItem1,
         Join(added, k11, Items(9, 0)), 12, "", true},
        {"item 1 removed by the owner, then by the program", Does::RemovesTheItem, Op::RemoveItem1,
         Join(k11, Items(9, 0)), E_INVALIDARG, "k10"},
        {"item 1 removed by the owner, then hidden by the program", Does::RemovesTheItem, Op::HideItem1,
         Join(k11, Items(9, 0)), E_INVALIDARG, "k10"},
        // The edit's new value replaces its own item's object only: the
        // second x, gone, is not found in its twin.
        {"twins, the second removed by the owner, then by the program", Does::RemovesTheSecond, Op::RemoveItem1,
         Join(x, Items(9, 0)), E_INVALIDARG, "", false, Items::Twins},
        {"twins, the second removed by the owner, then hidden by the program", Does::RemovesTheSecond,
         Op::HideItem1, Join(x, Items(9, 0)), E_INVALIDARG, "", false, Items::Twins},
        // A tree's move of its items moves what follows them too: item 1,
        // without data, is followed below the item moved above it.
        {"a tree whose fourth item the owner moves under the first, item 1 without data removed",
         Does::MovesTheFourthUnderTheFirst, Op::RemoveItem1, Join(k11, k08, Items(9, 9), Items(7, 0)), 11, "", true,
         Items::Tree},
        {"a tree whose fourth item the owner moves under the first, item 1 without data hidden",
         Does::MovesTheFourthUnderTheFirst, Op::HideItem1, Join(k11, k08, noneHidden, Items(9, 9), Items(7, 0)), 0,
         "", true, Items::Tree},
        {"the list dropped as the program scrolls it", Does::DropsTheView, Op::ScrollDown, {}, 0},
        {"the list dropped as the program shows its last item", Does::DropsTheView, Op::ShowLast, {}, 0},
    };
    for (const OwnerCase& c : cases)
        ExpectCase(c.what, [&](CaseChecks& check) { OwnerCaseOnList(check, c); });
}

TEST_F(EditableRowsOwnerTest, AViewWhoseOwnerDropsItAsItAsksToMoveEndsItsMove)
{
    ExpectCase("a view dropped as it asks", [&](CaseChecks& check) {
        app.factory->RegisterControlClass(u"Test.DroppingView", &LControl::Create<DroppingView>);
        Install({Make({u"Test.DroppingView", u"view", FixedLayout(10, 10, 100, 50), Looks(1)})});
        auto* view = Find<DroppingView>(window.root->GetRootControl(), {u"view"});
        if (!check.Check(view != nullptr, "the view is made"))
            return;
        view->SetClientExtent(100, 500);
        view->SetScrollOffset({0, 30});
        check.Check(!window.root->GetRootControl(), "the window shows nothing");
    });
}

TEST_F(EditableRowsOwnerTest, ARowOperationActsOnTheRowItsIndexNamedWhateverTheOwnerDoesAsTheEditEnds)
{
    // The same with a table: a text typed into the third row's value cell
    // (n02), not entered, then the program's operation on a row.
    const std::vector<std::string> set = {"set|set"};
    const OwnerCase cases[] = {
        {"the same objects reversed row by row, row 1 removed", Does::ReversesRowByRow, Op::RemoveRow1,
         Join(RowsFrom(11, 2), RowsFrom(0, 0)), 11},
        {"the same objects reversed row by row, a new row for the edited one", Does::ReversesRowByRow, Op::SetRow2,
         Join(RowsFrom(11, 3), set, RowsFrom(1, 0)), 0},
        {"new objects of the same texts reversed, row 1 removed", Does::ReversesTheTexts, Op::RemoveRow1,
         Join(RowsFrom(11, 2), RowsFrom(0, 0)), 11},
        {"row 1 removed by the owner, then by the program", Does::RemovesTheItem, Op::RemoveRow1,
         Join(RowsFrom(0, 0), RowsFrom(2, 11)), E_INVALIDARG, "n01"},
        {"the edited row removed by the owner, then set by the program", Does::RemovesTheItem, Op::SetRow2,
         Join(RowsFrom(0, 1), RowsFrom(3, 11)), E_INVALIDARG, "n02"},
    };
    for (const OwnerCase& c : cases)
        ExpectCase(c.what, [&](CaseChecks& check) { OwnerCaseOnTable(check, c); });
}

// --- A press while the edit's end moves the edited item ----------------------------------------

namespace {

// The owner of a list or a table that keeps its items in order of their
// texts (a table: of its values): hearing an edit end, it fills the list or
// the table again at once, each item in new objects, or sorts its objects.
class OrderingOwner : public LNotificationClient {
public:
    enum class Kind { Refills, Sorts };
    OrderingOwner(Kind kind, LListBox* list, LMultiColumnListBox* table) : mKind(kind), mList(list), mTable(table) {}
    void Listen()
    {
        RegisterWithDistributor(mTable != nullptr ? RCPtr<LNotificationDistributor>(mTable)
                                                  : RCPtr<LNotificationDistributor>(mList),
                                u"NID_ITEM_EDITED");
    }
    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr) override
    {
        ++heard;
        if (mTable == nullptr) {
            if (mKind == Kind::Sorts) {
                mList->Sort();
                return;
            }
            std::vector<std::string> texts;
            for (std::uint32_t i = 0; i < mList->GetItemCount(); ++i)
                texts.push_back(EditableItemText(mList, i));
            std::sort(texts.begin(), texts.end());
            StringArray items;
            for (const std::string& text : texts)
                items.Add(Utf16(text));
            mList->SetItems(items);
            return;
        }
        std::vector<std::pair<std::string, std::string>> rows;
        for (std::uint32_t r = 0; r < mTable->GetItemCount(); ++r)
            rows.emplace_back(Utf8(mTable->GetItemText(1, r)), Utf8(mTable->GetItemText(0, r)));
        std::sort(rows.begin(), rows.end());
        for (std::uint32_t r = 0; r < rows.size(); ++r)
            mTable->SetRow(r, {CreateStringWrapper(Utf16(rows[r].second)), CreateStringWrapper(Utf16(rows[r].first))});
    }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }
    static WideString Utf16(const std::string& text)
    {
        WideString wide;
        wide.AssignNarrow(text.c_str());
        return wide;
    }
    int heard = 0;

private:
    Kind mKind;
    LListBox* mList;
    LMultiColumnListBox* mTable;
};

} // namespace

class EditableRowsPressTest : public EditableRowsRefusedTextTest {
protected:
    // Twelve items in order: "k00" to "k11"; a table's names "n00" to "n11"
    // beside the values "v00" to "v11".
    static std::vector<std::u16string> OrderedTexts()
    {
        std::vector<std::u16string> texts = ListTexts();
        std::reverse(texts.begin(), texts.end());
        return texts;
    }
    static std::vector<std::string> OrderedRows()
    {
        std::vector<std::string> rows;
        for (int r = 0; r < 12; ++r) {
            char text[16];
            std::snprintf(text, sizeof text, "n%02d|v%02d", r, r);
            rows.push_back(text);
        }
        return rows;
    }
    // The item the row shows in the list's column, by its text.
    static std::string ShownBy(LListBox* column, std::int32_t position)
    {
        const std::int32_t item = column->GetItemIndexOfControl(column->GetItemControl(position).Get());
        return item >= 0 ? EditableItemText(column, static_cast<std::uint32_t>(item)) : std::string("(none)");
    }
};

TEST_F(EditableRowsPressTest, APressActsOnTheItemItsRowShowedWhenTheEditMovesTheEditedItem)
{
    // A text typed into the third row (k02, or the value v02) and not
    // entered, then a press on the row above or below, or beside the edited
    // cell: the edit's end moves the edited item to the end or to the top,
    // and the owner, hearing it, orders the items at once; the item that
    // slides into the edited row's place is the pressed one. The press acts
    // on the item its row showed: a left press selects it (and opens its
    // cell's editor, with its text), a right press is reported for it.
    enum class Where { Above, Below, BesideTheEdited };
    struct Case {
        const char* what;
        bool table;
        OrderingOwner::Kind owner;
        const char* typed;
        Where where;
        std::int32_t button;
        const char* pressed; // the item's text (a table: its name)
    };
    using K = OrderingOwner::Kind;
    const Case cases[] = {
        {"list, refilled, moved down, press below", false, K::Refills, "z", Where::Below, 1, "k03"},
        {"list, refilled, moved down, press above", false, K::Refills, "z", Where::Above, 1, "k01"},
        {"list, refilled, moved up, press above", false, K::Refills, "a", Where::Above, 1, "k01"},
        {"list, refilled, moved up, press below", false, K::Refills, "a", Where::Below, 1, "k03"},
        {"list, refilled, moved down, right press below", false, K::Refills, "z", Where::Below, 4, "k03"},
        {"list, refilled, moved up, right press above", false, K::Refills, "a", Where::Above, 4, "k01"},
        {"list, sorted, moved down, press below", false, K::Sorts, "z", Where::Below, 1, "k03"},
        {"list, sorted, moved up, right press above", false, K::Sorts, "a", Where::Above, 4, "k01"},
        {"table, moved down, press below", true, K::Refills, "z", Where::Below, 1, "n03"},
        {"table, moved down, right press below", true, K::Refills, "z", Where::Below, 4, "n03"},
        {"table, moved up, press above", true, K::Refills, "a", Where::Above, 1, "n01"},
        {"table, moved up, right press above", true, K::Refills, "a", Where::Above, 4, "n01"},
        {"table, moved down, press beside the edited cell", true, K::Refills, "z", Where::BesideTheEdited, 1, "n02"},
        {"table, moved up, right press beside the edited cell", true, K::Refills, "a", Where::BesideTheEdited, 4,
         "n02"},
    };
    for (const Case& c : cases) {
        for (const std::uint32_t column : {0u, 1u}) {
            if (!c.table && column > 0)
                continue;
            if (c.where == Where::BesideTheEdited && column == 1)
                continue;
            const std::string what = std::string(c.what) + (c.table ? column == 0 ? ", names" : ", values" : "");
            ExpectCase(what.c_str(), [&](CaseChecks& check) {
                LListBox* pressedList = nullptr;
                LListBox* edited = nullptr;
                if (c.table) {
                    MakeScrollingTable(OrderedRows());
                    if (!check.Check(table != nullptr && table->GetColumnCount() == 2, "the table is made"))
                        return;
                    pressedList = table->GetColumn(column).Get();
                    edited = table->GetColumn(1).Get();
                } else {
                    MakeScrollingList(OrderedTexts());
                    pressedList = edited = list;
                }
                const RCPtr<OrderingOwner> owner(new OrderingOwner(c.owner, c.table ? nullptr : list, table));
                owner->Listen();
                const RCPtr<NotificationLog> clicks(new NotificationLog());
                clicks->Listen(c.table ? RCPtr<LNotificationDistributor>(table) : RCPtr<LNotificationDistributor>(list),
                               {u"NID_ITEM_RIGHT_CLICK"});
                LListBoxItem* editedRow = edited->GetItemControl(2).Get();
                editedRow->SetFocus(true);
                auto* editor = dynamic_cast<LTextBox*>(editedRow->GetEditor().Get());
                if (!check.Check(editedRow->IsEditorShowing() && editor != nullptr, "the third row's editor opens"))
                    return;
                editor->ReplaceText(OrderingOwner::Utf16(c.typed), false);

                const std::int32_t position = c.where == Where::Above ? 1 : c.where == Where::Below ? 3 : 2;
                check.Same(ShownBy(pressedList, position), c.table && column == 1 ? std::string("v") + (c.pressed + 1)
                                                                                 : std::string(c.pressed),
                           "the pressed row shows");
                const RCPtr<LListBoxItem> pressedRow = pressedList->GetItemControl(position);
                const PointT<double> corner = pressedRow->GetPositionInRoot();
                const PointT<int> at{static_cast<int>(corner.x + 20),
                                     static_cast<int>(corner.y + pressedRow->GetBounds().height / 2)};
                Press(at, c.button);
                Release(at, c.button);

                check.Same(owner->heard, 1, "the edits the owner heard");
                // Where the pressed item is now.
                std::int32_t now = -1;
                LListBox* names = c.table ? table->GetColumn(0).Get() : list;
                for (std::uint32_t i = 0; i < names->GetItemCount(); ++i)
                    if (EditableItemText(names, i) == c.pressed)
                        now = static_cast<std::int32_t>(i);
                if (!check.Check(now >= 0, "the pressed item stands"))
                    return;
                if (c.button == 4) {
                    std::vector<int> reported;
                    for (const RCPtr<LRefCountedObject>& payload : clicks->payloads) {
                        if (const auto* cell = dynamic_cast<LMultiColumnListBox::ColumnRowParam*>(payload.Get()))
                            reported.push_back(cell->second);
                        else if (const auto* index = dynamic_cast<LHolder<int>*>(payload.Get()))
                            reported.push_back(index->GetValue());
                    }
                    check.Same(reported, std::vector<int>{now}, "the right presses reported");
                    return;
                }
                check.Same(names->GetSelectedCount(), 1, "the selected items");
                check.Same(names->GetSelectedCount() == 1 ? static_cast<std::int32_t>(names->GetSelectedIndices().front())
                                                          : -1,
                           now, "the selected item");
                if (c.table && column == 0)
                    return;
                // The pressed cell's editor opens on it, with its text.
                const std::int32_t shownAt = edited->GetItemControlIndex(static_cast<std::uint32_t>(now));
                LListBoxItem* row = shownAt >= 0 ? edited->GetItemControl(shownAt).Get() : nullptr;
                auto* opened = row != nullptr ? dynamic_cast<LTextBox*>(row->GetEditor().Get()) : nullptr;
                if (!check.Check(opened != nullptr && row->IsEditorShowing(), "the pressed item's editor opens"))
                    return;
                check.Same(Utf8(opened->GetText()), EditableItemText(edited, static_cast<std::uint32_t>(now)),
                           "the editor's text");
                check.Check(Focused() == opened, "the editor has the keys");
                for (std::uint32_t k = 0; k < edited->GetRowCount(); ++k)
                    if (edited->GetItemControl(static_cast<std::int32_t>(k)).Get() != row)
                        check.Check(!edited->GetItemControl(static_cast<std::int32_t>(k))->IsEditorShowing(),
                                    "an editor shows on row " + std::to_string(k));
            });
        }
    }
}

TEST_F(EditableRowsPressTest, APressOnOneOfTwinsActsOnThatOne)
{
    // Two items of the same text, "x" and "x", an edit open above them, a
    // press on the first "x": the owner, hearing the edit end, removes an
    // item. The press follows the first "x" itself, never its twin: it is
    // selected and edited where it went; when the owner removed it, nothing
    // is selected and no editor opens.
    struct Case {
        const char* what;
        const char* removes;
        std::int32_t pressedNow; // -1: gone
    };
    const Case cases[] = {
        {"the owner removes the item above", "a", 1},
        {"the owner removes the pressed x", "x", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeScrollingList({u"a", u"e", u"x", u"x", u"z"});
        ASSERT_NE(list, nullptr);
        const RCPtr<LTaggableObject> first = list->GetItemData(2);
        const RCPtr<LTaggableObject> twin = list->GetItemData(3);
        const RCPtr<RemovingOwner> owner(new RemovingOwner(list, c.removes));
        owner->Listen();
        Row(1)->SetFocus(true);
        ASSERT_TRUE(Row(1)->IsEditorShowing());
        EditorOf<LTextBox>(1)->ReplaceText(WideString(u"typed"), false);

        Press({60, 15 + 10 * 2});
        Release({60, 15 + 10 * 2});

        ASSERT_TRUE(owner->done) << "the press ended the edit";
        if (c.pressedNow < 0) {
            EXPECT_EQ(list->GetSelectedCount(), 0);
            for (std::uint32_t k = 0; k < list->GetRowCount(); ++k)
                EXPECT_FALSE(Row(static_cast<std::int32_t>(k))->IsEditorShowing()) << "row " << k;
            continue;
        }
        ASSERT_EQ(list->GetItemData(static_cast<std::uint32_t>(c.pressedNow)).Get(), first.Get());
        ASSERT_EQ(list->GetSelectedCount(), 1);
        EXPECT_EQ(list->GetSelectedIndices().front(), static_cast<std::uint32_t>(c.pressedNow)) << "not its twin";
        const std::int32_t position = list->GetItemControlIndex(static_cast<std::uint32_t>(c.pressedNow));
        ASSERT_GE(position, 0);
        EXPECT_TRUE(Row(position)->IsEditorShowing());
        EXPECT_EQ(Focused(), EditorOf<LTextBox>(position));
        for (std::uint32_t k = 0; k < list->GetRowCount(); ++k) {
            if (static_cast<std::int32_t>(k) != position) {
                EXPECT_FALSE(Row(static_cast<std::int32_t>(k))->IsEditorShowing()) << "row " << k;
            }
        }
    }
}

// --- A number that moves its item, for an owner that orders the items again at once ------------

namespace {

// The owner of a list or a table of numbers that puts the items in order as
// soon as it hears an edit: by the list's or the table's own sort, by
// filling them again from its own copy, sorted (new objects; a table row by
// row), or, in a list, by swapping neighbours until they are in order and
// then binding the rows again (no refill).
class NumberOrderingOwner : public LNotificationClient {
public:
    enum class Kind { Sort, Refill, Swap };

    NumberOrderingOwner(Kind kind, LListBox* list, LMultiColumnListBox* table)
        : mKind(kind), mList(list), mTable(table)
    {
    }
    void Listen()
    {
        if (mTable != nullptr)
            RegisterWithDistributor(RCPtr<LNotificationDistributor>(mTable), u"NID_ITEM_EDITED");
        else
            RegisterWithDistributor(RCPtr<LNotificationDistributor>(mList), u"NID_ITEM_EDITED");
    }
    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr) override
    {
        ++heard;
        const auto byText = [](const WideString& a, const WideString& b) { return Utf8(a) < Utf8(b); };
        if (mTable != nullptr && mKind == Kind::Sort) {
            mTable->SetColumnSortOrder(1, true);
        } else if (mTable != nullptr) {
            std::vector<std::pair<WideString, WideString>> rows;
            for (std::uint32_t r = 0; r < mTable->GetItemCount(); ++r)
                rows.emplace_back(mTable->GetItemText(0, r), mTable->GetItemText(1, r));
            std::stable_sort(rows.begin(), rows.end(),
                             [&](const auto& a, const auto& b) { return byText(a.second, b.second); });
            for (std::uint32_t r = 0; r < rows.size(); ++r)
                mTable->SetRow(r, {CreateStringWrapper(rows[r].first), CreateStringWrapper(rows[r].second)});
        } else if (mKind == Kind::Sort) {
            mList->Sort();
        } else if (mKind == Kind::Swap) {
            const auto number = [this](std::uint32_t i) { return std::stoi(EditableItemText(mList, i)); };
            for (bool swapped = true; swapped;) {
                swapped = false;
                for (std::uint32_t i = 0; i + 1 < mList->GetItemCount(); ++i) {
                    if (number(i) > number(i + 1)) {
                        mList->SwapItems(i, i + 1);
                        swapped = true;
                    }
                }
            }
            mList->RefreshRows(mList->GetTopItem());
        } else {
            std::vector<WideString> texts;
            for (std::uint32_t i = 0; i < mList->GetItemCount(); ++i)
                texts.push_back(mList->GetItemData(i)->ToString());
            std::stable_sort(texts.begin(), texts.end(), byText);
            StringArray items;
            for (const WideString& text : texts)
                items.Add(text);
            mList->SetItems(items);
        }
    }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }

    int heard = 0;

private:
    Kind mKind;
    LListBox* mList;
    LMultiColumnListBox* mTable;
};

} // namespace

// A plain list or a table whose rows edit numbers, twelve in order, 4 apart,
// stepped by 3 so that a step never ties with another item: a number typed
// into an item's editor, or a held arrow, moves the item to another row as
// the owner orders the items again.
class EditableNumberMoveTest : public EditableRowsMoveTest {
protected:
    enum class Act { Up, Down, Plus, Minus, Escape, Tab, ShiftTab, Return, HeldPlus, HeldMinus, HeldUp };
    // Where the keys went when they left the list.
    static constexpr int kLeft = -1;
    struct Case {
        const char* what;
        std::uint32_t item;  // the edited item, by its index before
        const char* typed;   // nothing typed when null
        Act act;
        int value;           // the edited item's number after
        int editing;         // the number whose editor shows after; 0 for none, kLeft when the focus left
    };
    struct Owner {
        const char* what;
        bool table;
        NumberOrderingOwner::Kind kind;
        bool alikeNames = false; // a table whose names are all "same"
    };

    static std::vector<int> Numbers()
    {
        std::vector<int> numbers;
        for (int n = 20; n < 20 + 4 * 12; n += 4)
            numbers.push_back(n);
        return numbers;
    }
    static RCPtr<LCreateParamTable> NumberParams()
    {
        return Params(
            {{u"LIST_ITEM_RANGE_MIN", u"10"}, {u"LIST_ITEM_RANGE_MAX", u"99"}, {u"LIST_ITEM_INCREMENT", u"3"}});
    }

    void MakeNumbers(const Owner& owner)
    {
        table = nullptr;
        list = nullptr;
        if (owner.table) {
            std::vector<std::string> rows;
            for (int n : Numbers())
                rows.push_back((owner.alikeNames ? std::string("same") : "n" + std::to_string(n)) + "|" +
                               std::to_string(n));
            MakeScrollingTable(rows, EditableUpDown(90), NumberParams());
            column = table != nullptr ? table->GetColumn(1).Get() : nullptr;
        } else {
            std::vector<std::u16string> texts;
            for (int n : Numbers())
                texts.push_back(std::u16string(Wide(std::to_string(n)).GetText()));
            MakeScrollingList(texts, EditableUpDown(), NumberParams());
            column = list;
        }
        ordering = RCPtr<NumberOrderingOwner>(new NumberOrderingOwner(owner.kind, list, table));
        if (column != nullptr)
            ordering->Listen();
    }

    // The numbers in item order, as the edited column shows them.
    std::vector<int> Values() const
    {
        std::vector<int> values;
        for (std::uint32_t i = 0; i < column->GetItemCount(); ++i)
            values.push_back(std::stoi(EditableItemText(column, i)));
        return values;
    }
    // The item that shows the number; -1 when none does.
    std::int32_t ItemOf(int value) const
    {
        const std::vector<int> values = Values();
        const auto at = std::find(values.begin(), values.end(), value);
        return at == values.end() ? -1 : static_cast<std::int32_t>(at - values.begin());
    }
    LListBoxItem* RowOf(std::uint32_t item) const
    {
        const std::int32_t p = column->GetItemControlIndex(item);
        return p >= 0 ? column->GetItemControl(p).Get() : nullptr;
    }
    static LNumericUpDown* NumberEditorOf(LListBoxItem* row)
    {
        return row != nullptr ? dynamic_cast<LNumericUpDown*>(row->GetEditor().Get()) : nullptr;
    }
    PointT<int> MiddleOf(const LControl& control) const
    {
        const PointT<double> origin = control.GetOriginInRoot();
        const RectT<double>& bounds = control.GetBounds();
        return {static_cast<int>(origin.x + bounds.width / 2), static_cast<int>(origin.y + bounds.height / 2)};
    }
    bool StepPending() const { return NumberStepComing(*column); }
    void IdleFor(std::uint32_t milliseconds)
    {
        for (std::uint32_t t = 0; t < milliseconds; t += 50)
            IdleAfter(50);
    }

    // Clicks the item's cell, which opens its editor, and types the number
    // into it over the shown one, not entered.
    void OpenAndType(std::uint32_t item, const char* typed)
    {
        // The first column scrolls every column of a table with it.
        (table != nullptr ? table->GetColumn(0).Get() : column)->EnsureItemVisible(item);
        LListBoxItem* row = RowOf(item);
        ASSERT_NE(row, nullptr);
        ClickAndType(*row, typed);
    }
    void ClickAndType(LListBoxItem& row, const char* typed)
    {
        const std::int32_t item = column->GetItemIndexOfControl(&row);
        ASSERT_GE(item, 0);
        const PointT<int> at = {static_cast<int>(row.GetOriginInRoot().x) + 20, MiddleOf(row).y};
        Move(at);
        Press(at);
        Release(at);
        ASSERT_TRUE(row.IsEditorShowing());
        LNumericUpDown* upDown = NumberEditorOf(&row);
        ASSERT_NE(upDown, nullptr);
        ASSERT_EQ(Focused(), upDown->GetTextBox().Get());
        if (typed == nullptr)
            return;
        const std::string before = EditableItemText(column, static_cast<std::uint32_t>(item));
        Key(0x23); // End
        for (int k = 0; k < 4; ++k)
            Key(0x08); // Backspace
        for (const char* c = typed; *c != '\0'; ++c)
            window.root->DispatchKey(LKeyParam::Create(KeyCode::FromCharacter(*c, 0), true));
        ASSERT_EQ(Utf8(upDown->GetTextBox()->GetText()), typed);
        ASSERT_EQ(EditableItemText(column, static_cast<std::uint32_t>(item)), before) << "not entered yet";
    }

    // Holds the mouse button down on the arrow for two seconds, its
    // repeats coming at once, after 0.3 s and then every 0.1 s.
    void HoldOn(const LButton& arrow)
    {
        const PointT<int> at = MiddleOf(arrow);
        Move(at);
        Press(at);
        IdleFor(2000);
        Release(at);
    }

    void Do(const Case& c, LNumericUpDown& upDown)
    {
        switch (c.act) {
        case Act::Up:
            Key(0x26);
            break;
        case Act::Down:
            Key(0x28);
            break;
        case Act::Plus:
        case Act::Minus: {
            const PointT<int> at = MiddleOf(c.act == Act::Plus ? *upDown.GetButtonUp() : *upDown.GetButtonDown());
            Move(at);
            Press(at);
            Release(at);
            break;
        }
        case Act::Escape:
            Key(kEditableEscape);
            break;
        case Act::Tab:
            Key(kEditableTab);
            break;
        case Act::ShiftTab:
            Key(kEditableTab, ModifierFlags::kShift);
            break;
        case Act::Return:
            Key(kEditableEnter);
            break;
        case Act::HeldPlus:
            HoldOn(*upDown.GetButtonUp());
            break;
        case Act::HeldMinus:
            HoldOn(*upDown.GetButtonDown());
            break;
        case Act::HeldUp:
            // The keyboard repeats the key every 50 ms for two seconds.
            Key(0x26);
            for (int k = 0; k < 40; ++k) {
                IdleAfter(50);
                window.root->DispatchKey(LKeyParam::Create(KeyCode::FromKeyMessage(0x26, true, true, 0), true));
            }
            break;
        }
        // What a simulated click or a repeat still had coming comes now.
        IdleFor(1000);
    }

    // A click on the row the edit was begun in, after the edit ended, opens
    // the editor of the item it shows now, and 77 typed and Return store
    // 77 on that item: nothing of the ended edit holds them back.
    void CheckALaterEdit(LListBoxItem& editedRow)
    {
        const std::int32_t item = column->GetItemIndexOfControl(&editedRow);
        ASSERT_GE(item, 0);
        std::vector<int> want = Values();
        want[static_cast<std::size_t>(item)] = 77;
        std::sort(want.begin(), want.end());
        ClickAndType(editedRow, "77");
        if (HasFatalFailure())
            return;
        Key(kEditableEnter);
        IdleFor(1000);
        std::vector<int> values = Values();
        std::sort(values.begin(), values.end());
        EXPECT_EQ(values, want) << "77 typed into the item the edited row shows";
    }

    void Check(const Case& c, const Owner& owner, const std::vector<std::string>& namesBefore)
    {
        // The number lands on its own item and no other item's changes.
        std::vector<int> want = Numbers();
        want[c.item] = c.value;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(Values(), want);
        if (table != nullptr && !owner.alikeNames) {
            for (std::uint32_t r = 0; r < table->GetItemCount(); ++r) {
                const std::string name = Utf8(table->GetItemText(0, r));
                const int value = std::stoi(Utf8(table->GetItemText(1, r)));
                EXPECT_EQ(value, name == namesBefore[c.item] ? c.value : std::stoi(name.substr(1))) << name;
            }
        }
        EXPECT_GE(ordering->heard, 1) << "the owner heard the edit";
        EXPECT_FALSE(StepPending());
        // An editor shows on the row of the item named, and on no other.
        std::vector<int> editing;
        for (std::uint32_t p = 0; p < column->GetRowCount(); ++p) {
            LListBoxItem* row = column->GetItemControl(static_cast<std::int32_t>(p)).Get();
            const std::int32_t item = column->GetItemIndexOfControl(row);
            if (!row->IsEditorShowing() || item < 0)
                continue;
            const int value = std::stoi(EditableItemText(column, static_cast<std::uint32_t>(item)));
            editing.push_back(value);
            EXPECT_TRUE(row->ContainsFocus()) << "the keys go to the editor of " << value;
            const LNumericUpDown* upDown = NumberEditorOf(row);
            ASSERT_NE(upDown, nullptr);
            EXPECT_EQ(Utf8(upDown->GetTextBox()->GetText()), std::to_string(value)) << "the editor shows its item";
        }
        EXPECT_EQ(editing, c.editing > 0 ? std::vector<int>{c.editing} : std::vector<int>{});
        // The keys stay in the list when no editor shows, unless they left
        // it, in the same place with a move and without one.
        LControl* home = table != nullptr ? static_cast<LControl*>(table->GetColumn(0).Get()) : list;
        if (c.editing == 0) {
            EXPECT_EQ(Focused(), home) << "the keys stay in the list";
        } else if (c.editing == kLeft) {
            // Forwards to the control after the list; backwards to the one
            // before it, or to a table's first column.
            LControl* want = window.root->GetRootControl()->GetChild(c.act == Act::Tab ? u"after" : u"before").Get();
            if (c.act != Act::Tab && table != nullptr)
                want = home;
            EXPECT_EQ(Focused(), want) << "the focus is on "
                                       << (Focused() != nullptr ? Utf8(Focused()->GetName()) : "");
            EXPECT_FALSE(column->ContainsFocus() || column->HasFocus()) << "the focus left the edited column";
        }
        // An owner that fills the items again selects what it likes; the
        // Up keys that come once the edit has ended move the selection.
        if (c.editing == 0 && owner.kind != NumberOrderingOwner::Kind::Refill && c.act != Act::HeldUp) {
            const std::vector<std::uint32_t> selected = column->GetSelectedIndices();
            EXPECT_EQ(selected, std::vector<std::uint32_t>{static_cast<std::uint32_t>(ItemOf(c.value))})
                << "the edited item stays selected";
        }
        // Nothing comes later.
        const std::vector<int> after = Values();
        IdleFor(1000);
        EXPECT_EQ(Values(), after);
    }

    LListBox* column = nullptr;
    RCPtr<NumberOrderingOwner> ordering;
};

TEST_F(EditableNumberMoveTest, InputAfterANumberThatMovesItsItemActsOnThatItem)
{
    // 95 typed into 28 (the third item) sends it to the end; 13 typed into
    // 48 (the eighth, scrolled into view) sends it to the top. Tab and
    // Shift+Tab go to the item that stood below or above it, and leave the
    // list at its ends. A held arrow's or a held Up key's steps end at the
    // step that moves the item, and so does the edit: 28, 31 stays, 34
    // moves; 48, 45 stays, 42 moves. However the owner moves the items (a
    // sort, a refill, swaps), and however alike their other cells are.
    const Case cases[] = {
        {"down, Up", 2, "95", Act::Up, 98, 0},
        {"down, Down", 2, "95", Act::Down, 92, 0},
        {"down, +", 2, "95", Act::Plus, 98, 0},
        {"down, -", 2, "95", Act::Minus, 92, 0},
        {"down, Escape", 2, "95", Act::Escape, 95, 0},
        {"down, Tab", 2, "95", Act::Tab, 95, 32},
        {"down, Shift+Tab", 2, "95", Act::ShiftTab, 95, 24},
        {"down, Return", 2, "95", Act::Return, 95, 0},
        {"up, Up", 7, "13", Act::Up, 16, 0},
        {"up, Down", 7, "13", Act::Down, 10, 0},
        {"up, +", 7, "13", Act::Plus, 16, 0},
        {"up, -", 7, "13", Act::Minus, 10, 0},
        {"up, Escape", 7, "13", Act::Escape, 13, 0},
        {"up, Tab", 7, "13", Act::Tab, 13, 52},
        {"up, Shift+Tab", 7, "13", Act::ShiftTab, 13, 44},
        {"up, Return", 7, "13", Act::Return, 13, 0},
        {"held +", 2, nullptr, Act::HeldPlus, 34, 0},
        {"held -", 7, nullptr, Act::HeldMinus, 42, 0},
        {"held Up", 2, nullptr, Act::HeldUp, 34, 0},
        // At the list's ends Tab and Shift+Tab leave it, whether the number
        // moves its item or not.
        {"last, up, Tab", 11, "15", Act::Tab, 15, kLeft},
        {"last, no move, Tab", 11, "66", Act::Tab, 66, kLeft},
        {"first, down, Shift+Tab", 0, "95", Act::ShiftTab, 95, kLeft},
        {"first, no move, Shift+Tab", 0, "11", Act::ShiftTab, 11, kLeft},
    };
    const Owner owners[] = {
        {"a list that sorts", false, NumberOrderingOwner::Kind::Sort},
        {"a list filled again", false, NumberOrderingOwner::Kind::Refill},
        {"a list that swaps neighbours", false, NumberOrderingOwner::Kind::Swap},
        {"a table that sorts", true, NumberOrderingOwner::Kind::Sort},
        {"a table whose names are alike that sorts", true, NumberOrderingOwner::Kind::Sort, true},
        {"a table filled again row by row", true, NumberOrderingOwner::Kind::Refill},
    };
    for (const Owner& owner : owners) {
        SCOPED_TRACE(owner.what);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            MakeNumbers(owner);
            ASSERT_NE(column, nullptr);
            std::vector<std::string> names;
            if (table != nullptr)
                for (std::uint32_t r = 0; r < table->GetItemCount(); ++r)
                    names.push_back(Utf8(table->GetItemText(0, r)));
            OpenAndType(c.item, c.typed);
            if (HasFatalFailure())
                return;
            LListBoxItem* editedRow = RowOf(c.item);
            LNumericUpDown* upDown = NumberEditorOf(editedRow);
            ASSERT_NE(upDown, nullptr);
            Do(c, *upDown);
            Check(c, owner, names);
            if (c.editing == 0)
                CheckALaterEdit(*editedRow);
        }
    }
}

// The window losing the focus while a text is typed in a row's editor and
// not entered: the text is its item's, the editor closes and the list
// keeps the keys; the focus back, no row's editor opens, and the arrow keys
// move the selection, as after Enter.
TEST_F(EditableRowsMoveTest, TheWindowLosingTheFocusEndsTheEditAndTheListKeepsTheKeys)
{
    MakeScrollingList({u"a", u"b", u"c", u"d", u"e", u"f", u"g"});
    ASSERT_NE(list, nullptr);
    log->Listen(RCPtr<LNotificationDistributor>(list), {u"NID_ITEM_EDITED"});
    Press({60, 25});
    Release({60, 25});
    ASSERT_TRUE(Row(1)->IsEditorShowing());
    LTextBox* editor = EditorOf<LTextBox>(1);
    ASSERT_NE(editor, nullptr);
    editor->ReplaceText(WideString(u"typed"), false);

    window.root->KillFocus();
    EXPECT_EQ(EditableItemText(list, 1), "typed");
    EXPECT_EQ(EditedItems(), std::vector<int>{1});
    EXPECT_FALSE(Row(1)->IsEditorShowing());
    EXPECT_FALSE(window.root->GetFocusedControl());

    window.root->RestoreFocus();
    EXPECT_EQ(Focused(), list) << "the list holds the keys itself";
    EXPECT_EQ(FocusedRow(), -1);
    Key(0x28); // Down
    EXPECT_EQ(list->GetCaret(), 2);
    EXPECT_TRUE(list->IsItemSelected(2));
    for (std::uint32_t k = 0; k < list->GetRowCount(); ++k)
        EXPECT_FALSE(list->GetItemControl(static_cast<std::int32_t>(k))->IsEditorShowing()) << "row " << k;
    EXPECT_EQ(EditedItems(), std::vector<int>{1});
}

// --- A program's move under an open editor ---------------------------------------------------------

// "typed" put into the third row (k09), not entered; the program then swaps
// two items, one of them k09, with or without binding the rows again after
// it, or moves an item of a tree past k09. The edit ends first, on k09,
// heard once; the items then move with their texts, the editor closed and
// the keys in the list; every row shows its own item, and a press on the
// third row edits the item it shows.
TEST_F(EditableRowsMoveTest, AProgramsMoveUnderTheEditorStoresTheTypedTextOnItsOwnItem)
{
    enum class Move { Swap, SwapThenRefresh, TreeMove };
    struct Case {
        const char* what;
        Move move;
        std::uint32_t a;
        std::uint32_t b;
    };
    const Case cases[] = {
        {"swap 2 and 3", Move::Swap, 2, 3},
        {"swap 1 and 2", Move::Swap, 1, 2},
        {"swap 0 and 2", Move::Swap, 0, 2},
        {"swap 2 and 11", Move::Swap, 2, 11},
        {"swap 2 and 3, rows bound again", Move::SwapThenRefresh, 2, 3},
        {"swap 1 and 2, rows bound again", Move::SwapThenRefresh, 1, 2},
        {"swap 0 and 2, rows bound again", Move::SwapThenRefresh, 0, 2},
        {"swap 2 and 11, rows bound again", Move::SwapThenRefresh, 2, 11},
        {"the tree moves k10 under k08", Move::TreeMove, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool tree = c.move == Move::TreeMove;
        MakeScrollingList(ListTexts(), nullptr, nullptr, tree ? ListClass::Tree : ListClass::Plain);
        ASSERT_NE(list, nullptr);
        const RCPtr<EditedTexts> heard(new EditedTexts(list));
        heard->Listen();
        Row(2)->SetFocus(true);
        ASSERT_TRUE(Row(2)->IsEditorShowing());
        EditorOf<LTextBox>(2)->ReplaceText(WideString(u"typed"), false);

        std::vector<std::string> want = Texts();
        want[2] = "typed";
        if (tree) {
            auto* treeView = dynamic_cast<LTreeView*>(list);
            ASSERT_NE(treeView, nullptr);
            treeView->MoveItem(c.a, static_cast<std::int32_t>(c.b));
            // k10 goes to the end of k08's subtree, just after it.
            want = {"k11", "typed", "k08", "k10", "k07", "k06", "k05", "k04", "k03", "k02", "k01", "k00"};
        } else {
            list->SwapItems(c.a, c.b);
            std::swap(want[c.a], want[c.b]);
            if (c.move == Move::SwapThenRefresh)
                list->RefreshRows(list->GetTopItem());
        }

        EXPECT_EQ(heard->heard, (std::vector<std::pair<int, std::string>>{{2, "typed"}}))
            << "the edit is heard once, as k09's, before the move";
        EXPECT_EQ(Texts(), want);
        for (std::uint32_t k = 0; k < list->GetRowCount(); ++k) {
            const RCPtr<LListBoxItem> row = list->GetItemControl(static_cast<std::int32_t>(k));
            EXPECT_FALSE(row->IsEditorShowing()) << "row " << k;
            const std::uint32_t item = list->GetTopItem() + k;
            if (item < want.size()) {
                EXPECT_EQ(Utf8(row->GetItemText()), want[item]) << "row " << k << " shows its item";
            }
        }
        EXPECT_EQ(FocusedRow(), -1) << "no row keeps the focus";
        EXPECT_EQ(Focused(), list) << "the list itself has the keys";
        Key('Z');
        Key(kEditableEnter);
        EXPECT_EQ(Texts(), want) << "nothing typed afterwards reaches an item";
        EXPECT_LE(heard->heard.size(), 1u);

        Press({60, 15 + 10 * 2});
        Release({60, 15 + 10 * 2});
        ASSERT_TRUE(Row(2)->IsEditorShowing());
        EXPECT_EQ(Utf8(EditorOf<LTextBox>(2)->GetText()), want[2]);
        EditorOf<LTextBox>(2)->ReplaceText(WideString(u"again"), false);
        Key(kEditableEnter);
        want[2] = "again";
        EXPECT_EQ(Texts(), want) << "an edit of the third row is its item's";
    }
}

namespace {

// The owner of a table of names and values that, hearing an edit, takes
// the edited value into its own rows, then empties the table and fills it
// again from them, as a property list shown afresh after each change does;
// in the order it keeps them, or reversed.
class RefillingTableOwner : public LNotificationClient {
public:
    RefillingTableOwner(LMultiColumnListBox* table, std::vector<std::string> given, bool reverses)
        : rows(std::move(given)), mTable(table), mReverses(reverses)
    {
    }
    void Listen() { RegisterWithDistributor(RCPtr<LNotificationDistributor>(mTable), u"NID_ITEM_EDITED"); }
    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification) override
    {
        const auto* cell = notification->GetPayloadAs<LMultiColumnListBox::ColumnRowParam>();
        const int row = cell != nullptr ? cell->second : -1;
        const std::string value = row >= 0 ? Utf8(mTable->GetItemText(1, static_cast<std::uint32_t>(row))) : "";
        heard.emplace_back(row, value);
        ++depth;
        deepest = std::max(deepest, depth);
        if (row >= 0 && static_cast<std::size_t>(row) < rows.size()) {
            std::string& held = rows[static_cast<std::size_t>(row)];
            held = held.substr(0, held.find('|') + 1) + value;
            if (mReverses)
                std::reverse(rows.begin(), rows.end());
        }
        mTable->RemoveAllRows();
        for (std::uint32_t r = 0; r < rows.size(); ++r) {
            const std::size_t bar = rows[r].find('|');
            WideString name, text;
            name.AssignNarrow(rows[r].substr(0, bar).c_str());
            text.AssignNarrow(rows[r].substr(bar + 1).c_str());
            mTable->InsertRow(r, {CreateStringWrapper(name), CreateStringWrapper(text)});
        }
        --depth;
    }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }

    // The owner's own rows, "name|value".
    std::vector<std::string> rows;
    std::vector<std::pair<int, std::string>> heard;
    int depth = 0;
    int deepest = 0;

private:
    LMultiColumnListBox* mTable;
    bool mReverses;
};

} // namespace

// "typed" put into the second row's value, then the edit ends by Return,
// by the focus going to another control, by the list, or by Tab, while the
// owner refills the table as it hears the edit: it hears one edit, of the
// second row, not nested; every column holds the owner's rows, and no
// other row's editor opened but the one Tab leads to.
TEST_F(EditableRowsMoveTest, AnOwnerRefillingTheTableAsItHearsAnEditHearsItOnceAndKeepsItsColumnsInStep)
{
    enum class End { Return, FocusElsewhere, TheList, Tab };
    struct Case {
        const char* what;
        End end;
        bool reverses;
        int editingAfter; // the row whose editor is open after, -1 none
    };
    const Case cases[] = {
        {"return", End::Return, false, -1},
        {"the focus elsewhere", End::FocusElsewhere, false, -1},
        {"the list", End::TheList, false, -1},
        {"tab", End::Tab, false, 2},
        {"return, the rows reversed", End::Return, true, -1},
        {"the focus elsewhere, the rows reversed", End::FocusElsewhere, true, -1},
        {"the list, the rows reversed", End::TheList, true, -1},
        // Tab goes on from the item beside the edited one: c, now row 1.
        {"tab, the rows reversed", End::Tab, true, 1},
    };
    const std::vector<std::string> rows = {"a|1", "b|2", "c|3", "d|4"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeScrollingTable(rows);
        ASSERT_NE(table, nullptr);
        const RCPtr<RefillingTableOwner> owner(new RefillingTableOwner(table, rows, c.reverses));
        owner->Listen();
        const RCPtr<LListBox> values = table->GetColumn(1);
        const RCPtr<LListBoxItem> cell = values->GetItemControl(1);
        cell->SetFocus(true);
        ASSERT_TRUE(cell->IsEditorShowing());
        auto* box = dynamic_cast<LTextBox*>(cell->GetEditor().Get());
        ASSERT_NE(box, nullptr);
        box->ReplaceText(WideString(u"typed"), false);

        switch (c.end) {
        case End::Return:
            Key(kEditableEnter);
            break;
        case End::FocusElsewhere:
            Find<LControl>(window.root->GetRootControl(), {u"after"})->SetFocus(true);
            break;
        case End::TheList:
            EXPECT_TRUE(values->EndRowEdit());
            break;
        case End::Tab:
            Key(kEditableTab);
            break;
        }

        EXPECT_EQ(owner->heard, (std::vector<std::pair<int, std::string>>{{1, "typed"}})) << "one edit, the second row's";
        EXPECT_EQ(owner->deepest, 1) << "no edit heard inside another";
        std::vector<std::string> want = {"a|1", "b|typed", "c|3", "d|4"};
        if (c.reverses)
            std::reverse(want.begin(), want.end());
        EXPECT_EQ(owner->rows, want);
        EXPECT_EQ(table->GetColumn(0)->GetItemCount(), want.size());
        EXPECT_EQ(values->GetItemCount(), want.size());
        EXPECT_EQ(Rows(), want);
        for (std::uint32_t k = 0; k < values->GetRowCount(); ++k) {
            const RCPtr<LListBoxItem> row = values->GetItemControl(static_cast<std::int32_t>(k));
            const std::int32_t item = values->GetItemIndexOfControl(row.Get());
            EXPECT_EQ(row->IsEditorShowing(), item == c.editingAfter) << "row " << k;
        }
        EXPECT_EQ(table->GetSelectedIndex(), -1) << "a table not asked to select the row Tab edits selects none";
        owner->UnregisterFromAllDistributors();
    }
}
