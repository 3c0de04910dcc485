#include "KWFramework/Controls/LListBoxItem.h"

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/Application/ModifierFlags.h"
#include "KWFramework/Application/ShellServices.h"
#include "KWFramework/ControlBase/LConditionsParam.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/Notification/CAutoNotificationDisabler.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace KW {

namespace {

constexpr const char16_t* kRowLookNames[14] = {
    u"LB_ITEM_UNSELECTED",           u"LB_ITEM_UNSELECTED_HOVER",     u"LB_ITEM_UNSELECTED_PRESSED",
    u"LB_ITEM_UNSELECTED_ALT",       u"LB_ITEM_UNSELECTED_ALT_HOVER", u"LB_ITEM_UNSELECTED_ALT_PRESSED",
    u"LB_ITEM_UNSELECTED_DISABLED",  u"LB_ITEM_SELECTED",             u"LB_ITEM_SELECTED_HOVER",
    u"LB_ITEM_SELECTED_PRESSED",     u"LB_ITEM_SELECTED_ALT",         u"LB_ITEM_SELECTED_ALT_HOVER",
    u"LB_ITEM_SELECTED_ALT_PRESSED", u"LB_ITEM_SELECTED_DISABLED",
};

std::int32_t ClampToInt(double value)
{
    const double rounded = RoundHalfAway(value);
    if (rounded >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

constexpr std::int32_t kRowEscapeKey = 0x201B0000;
constexpr std::int32_t kRowEnterKey = 0x200D0000;
constexpr std::int32_t kRowTabKey = 0x09;

} // namespace

LRCPtrArray<LTaggableObject, 1, 0>* AsChoiceList(LTaggableObject* data)
{
    return dynamic_cast<LRCPtrArray<LTaggableObject, 1, 0>*>(data);
}

LListBoxItem::LListBoxItem(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LListBoxItem::~LListBoxItem()
{
    mEntry.data = nullptr;
    mEditorRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LListBoxItem::SetText(const WideString&)
{
    return E_FAIL;
}

WideString LListBoxItem::GetItemText() const
{
    if (mEntry.separator || !mEntry.data)
        return WideString();
    return mEntry.data->ToString();
}

std::int32_t LListBoxItem::GetLookIndex()
{
    if (mEntry.separator)
        return 13;
    const bool selected = mEntry.IsSelected();
    if (!IsEnabled(true))
        return selected ? 13 : 6;
    const bool hover = mMouseOver || mForcedHover;
    const bool dragging = mLeftDrag;
    std::int32_t state = 0;
    if (mCaptured && dragging)
        state = hover ? 2 : 1;
    else if (hover && !mCaptured)
        state = 1;
    return state + (mEntry.alternate ? 3 : 0) + (selected ? 7 : 0);
}

void LListBoxItem::UpdateState()
{
    LControl::SetEnabled(!mEntry.separator && static_cast<bool>(mEntry.data));
    SetLookWeight(static_cast<std::uint32_t>(GetLookIndex()), 1.0f, true);
    Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
}

KWRESULT LListBoxItem::SetItemEntry(const ListItemEntry& entry, bool relayout)
{
    const RCPtr<LControl> hold(this);
    const bool styleChanged = entry.separator != mEntry.separator || entry.alternate != mEntry.alternate;
    const WideString before = GetItemText();
    const bool dataChanged = entry.data.Get() != mEntry.data.Get();
    mEntry.data = entry.data;
    mEntry.selection = entry.selection;
    mEntry.alternate = entry.alternate;
    mEntry.separator = entry.separator;
    mEntry.hidden = entry.hidden;
    LControl::SetValue(entry.selection);
    const WideString text = GetItemText();
    if (styleChanged) {
        UpdateState();
        if (text == before && relayout)
            ApplyLayout();
    }
    // An open editor keeps what was typed into it when the same text comes
    // back in another object (a refill of the same items).
    if (dataChanged && mEditorRCPtr && !(text == before && IsEditorShowing()))
        RefreshEditor(text);
    ChangeText(text, relayout);
    return 0;
}

void LListBoxItem::RefreshEditor(const WideString& text)
{
    if (auto* combo = dynamic_cast<LComboBox*>(mEditorRCPtr.Get())) {
        const RCPtr<LComboBox> hold(combo);
        // The combo box's own selection echo is no edit of this item.
        CAutoNotificationDisabler<LListBoxItem> mute(mNotificationHandlerRCPtr,
                                                     RCPtr<LNotificationDistributor>(combo), u"NID_SELECTION_CHANGE");
        if (AsChoiceList(mEntry.data.Get()) != nullptr) {
            mChoicesPending = true;
        } else {
            mChoicesPending = false;
            if (const RCPtr<LListBox> list = combo->GetListBox()) {
                combo->SetSelectedIndex(-1);
                list->RemoveAllItems();
            }
        }
        combo->SetText(text);
    }
    // After the mute above has ended: muting one registration twice fails.
    SetEditorValue(text);
}

void LListBoxItem::OnValueChanged()
{
    UpdateState();
}

void LListBoxItem::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    // Only the look follows a condition change: enabling here would undo
    // the list's own choice (a menu's disabled items) at every change.
    SetLookWeight(static_cast<std::uint32_t>(GetLookIndex()), 1.0f, true);
    if (!mEditorRCPtr || !conditions)
        return;
    const std::uint32_t before = conditions->mOldConditions;
    const std::uint32_t now = conditions->mNewConditions;
    constexpr std::uint32_t focusBits = kConditionHasFocus | kConditionContainsFocus;
    if (((before ^ now) & focusBits) == 0)
        return;
    const RCPtr<LControl> hold(this);
    const RCPtr<LControl> editor = mEditorRCPtr;
    const bool gainedFocus = (now & kConditionHasFocus) != 0 && (before & kConditionHasFocus) == 0;
    if (gainedFocus && !IsEditorShowing()) {
        // A new edit of the item the row shows: the editor shows its text,
        // whatever steps of an item that moved away left in it.
        if (mEditMoved) {
            mEditMoved = false;
            SetEditorValue(GetItemText());
        }
        // Showing the editor hands it the focus; the row then contains it.
        editor->SetNotFocusable(false);
        editor->SetVisible(true);
        if (mChoicesPending && IsComboBoxEditor() && AsChoiceList(mEntry.data.Get()) != nullptr) {
            auto* combo = static_cast<LComboBox*>(editor.Get());
            BusyScope busy(WideString(u"Loading Editable List Item..."));
            CAutoNotificationDisabler<LListBoxItem> mute(mNotificationHandlerRCPtr,
                                                         RCPtr<LNotificationDistributor>(combo),
                                                         u"NID_SELECTION_CHANGE");
            combo->SetItemsFromArray(mEntry.data);
            mChoicesPending = false;
        }
        return;
    }
    const bool cameToContainFocus =
        (now & kConditionContainsFocus) != 0 && (before & kConditionContainsFocus) == 0;
    if (!cameToContainFocus)
        editor->SetVisible(false);
}

bool LListBoxItem::IsComboBoxEditor() const
{
    return dynamic_cast<const LComboBox*>(mEditorRCPtr.Get()) != nullptr;
}

bool LListBoxItem::IsEditorShowing() const
{
    if (!mEditorRCPtr || !mEditorRCPtr->GetLayout() || !mEditorRCPtr->GetLayout()->visible)
        return false;
    const RectT<double>& bounds = mEditorRCPtr->GetBounds();
    return bounds.width > 0 && bounds.height > 0;
}

const char16_t* LListBoxItem::EditorNotificationId() const
{
    const LControl* editor = mEditorRCPtr.Get();
    if (dynamic_cast<const LTextBox*>(editor) != nullptr)
        return u"NID_TEXTBOX_VALIDATED";
    if (dynamic_cast<const LComboBox*>(editor) != nullptr)
        return u"NID_SELECTION_CHANGE";
    if (dynamic_cast<const LNumericUpDown*>(editor) != nullptr)
        return u"NID_VALUE_CHANGE";
    return nullptr;
}

KWRESULT LListBoxItem::SetEditorValue(const WideString& text)
{
    if (!mEditorRCPtr)
        return E_FAIL;
    // An editor of another class has no registration to mute.
    const char16_t* id = EditorNotificationId();
    if (id == nullptr)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    const RCPtr<LControl> editor = mEditorRCPtr;
    CAutoNotificationDisabler<LListBoxItem> mute(mNotificationHandlerRCPtr,
                                                 RCPtr<LNotificationDistributor>(editor.Get()), id);
    if (auto* textBox = dynamic_cast<LTextBox*>(editor.Get())) {
        textBox->SetText(text);
    } else if (auto* combo = dynamic_cast<LComboBox*>(editor.Get())) {
        const RCPtr<LListBox> list = combo->GetListBox();
        combo->SetSelectedIndex(list ? list->SelectItemByText(text, -1, true) : -1);
    } else if (auto* upDown = dynamic_cast<LNumericUpDown*>(editor.Get())) {
        if (!text.IsEmpty())
            upDown->SetValue(upDown->NormalizedFromValue(ParseLeadingDecimal(text.GetView())));
    }
    return 0;
}

void LListBoxItem::CloseEditorUnheard(const std::function<void()>& letGo)
{
    const RCPtr<LControl> hold(this);
    const RCPtr<LControl> editor = mEditorRCPtr;
    const char16_t* id = editor ? EditorNotificationId() : nullptr;
    std::optional<CAutoNotificationDisabler<LListBoxItem>> mute;
    if (id != nullptr && mNotificationHandlerRCPtr &&
        mNotificationHandlerRCPtr->IsRegisteredForNotification(RCPtr<LNotificationDistributor>(editor.Get()), id))
        mute.emplace(mNotificationHandlerRCPtr, RCPtr<LNotificationDistributor>(editor.Get()), id);
    // The focused text box inside the row: the editor, or the box of a
    // numeric up-down.
    RCPtr<LTextBox> box;
    if (const RCPtr<LRootWindow>& root = GetRootWindow()) {
        const RCPtr<LControl> focused = root->GetFocusedControl();
        bool inside = false;
        for (LControl* at = focused ? focused->GetParent().Get() : nullptr; at != nullptr && !inside;
             at = at->GetParent().Get())
            inside = at == this;
        if (inside)
            box = RCPtr<LTextBox>(dynamic_cast<LTextBox*>(focused.Get()));
    }
    if (!box) {
        letGo();
        return;
    }
    box->DropUnacceptedText();
    try {
        letGo();
    } catch (...) {
        box->SetReleaseUnasked(false);
        throw;
    }
    box->SetReleaseUnasked(false);
}

namespace {

// The cells of the item a row showed as its edit was committed: in each
// column of the list's table (the list alone when it is no table's column)
// the cell's object and text, and the edit's new object, which the list
// stores as the edited cell's value.
class CommittedItem {
public:
    CommittedItem(LListBox* list, std::int32_t item, const RCPtr<LTaggableObject>& edit) : mEdit(edit)
    {
        if (list == nullptr || item < 0 || static_cast<std::uint32_t>(item) >= list->GetItemCount())
            return;
        auto* table = dynamic_cast<LMultiColumnListBox*>(list->GetParent().Get());
        if (table != nullptr && table->IsColumn(list)) {
            for (std::uint32_t k = 0; k < table->GetColumnCount(); ++k)
                Keep(table->GetColumn(k), static_cast<std::uint32_t>(item));
        } else {
            Keep(RCPtr<LListBox>(list), static_cast<std::uint32_t>(item));
        }
    }

    // Whether the row now shows another item than it did: told by the
    // cells' objects first (the same ones, or one that went elsewhere in
    // its column), and by their texts only where the objects are gone (an
    // owner that filled the list again). In a table, the edited column is
    // left out: an owner that puts its own value into the edited cell (or
    // refuses it) keeps the row on its item.
    bool ShowsAnotherItem(LListBox* list, std::int32_t now, const WideString& committed) const
    {
        if (list == nullptr || now < 0 || mCells.empty())
            return true;
        const auto at = static_cast<std::uint32_t>(now);
        const bool table = mCells.size() > 1 || mCells.front().column.Get() != list;
        for (const Cell& cell : mCells) {
            const bool edited = cell.column.Get() == list;
            if (edited && table)
                continue;
            const RCPtr<LTaggableObject> shown = cell.column->GetItemData(at);
            if (shown.Get() == cell.object.Get() || (edited && shown && shown.Get() == mEdit.Get()))
                continue;
            if (Stands(*cell.column, cell.object) || (edited && Stands(*cell.column, mEdit)))
                return true;
            const WideString text = shown ? shown->ToString() : WideString();
            if (!(text == (edited ? committed : cell.text)))
                return true;
        }
        return false;
    }

private:
    struct Cell {
        RCPtr<LListBox> column;
        RCPtr<LTaggableObject> object;
        WideString text;
    };

    void Keep(const RCPtr<LListBox>& column, std::uint32_t item)
    {
        if (!column)
            return;
        Cell cell;
        cell.column = column;
        cell.object = column->GetItemData(item);
        cell.text = cell.object ? cell.object->ToString() : WideString();
        mCells.push_back(std::move(cell));
    }
    // Whether the object is an item's in the column.
    static bool Stands(LListBox& column, const RCPtr<LTaggableObject>& object)
    {
        if (!object)
            return false;
        const std::uint32_t count = column.GetItemCount();
        for (std::uint32_t i = 0; i < count; ++i)
            if (column.GetItemData(i).Get() == object.Get())
                return true;
        return false;
    }

    RCPtr<LTaggableObject> mEdit;
    std::vector<Cell> mCells;
};

} // namespace

NHRESULT LListBoxItem::OnEditorNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    // What the owner does as it hears this row's edit (the list filled
    // again, the focus taken away) makes the editor report its text once
    // more, or the text of the item the row came to show: that is no edit
    // of the user's, and it is not reported.
    if (mCommitting)
        return 1;
    const RCPtr<LControl> hold(this);
    const RCPtr<LControl> editor = mEditorRCPtr;
    auto* upDown = dynamic_cast<LNumericUpDown*>(editor.Get());
    // A step that comes after a commit gave the row another item is not the
    // item's that the row shows now: the editor goes back to the row's text.
    if (mEditMoved) {
        if (upDown != nullptr)
            upDown->StopSteps();
        SetEditorValue(GetItemText());
        return 1;
    }
    WideString text;
    if (auto* textBox = dynamic_cast<LTextBox*>(editor.Get())) {
        text = textBox->GetText();
    } else if (auto* combo = dynamic_cast<LComboBox*>(editor.Get())) {
        const std::int32_t selected = combo->GetSelectedIndex();
        if (const RCPtr<LTaggableObject> data = selected >= 0 ? combo->GetItemData(selected) : nullptr)
            text = data->ToString();
    } else if (upDown != nullptr) {
        // Committed as a whole number: 12.4 gives 12.
        text = WideString::Format(u"%.0f", upDown->ValueFromNormalized(upDown->GetValue()));
    }
    auto* list = dynamic_cast<LListBox*>(mParentRCPtr.Get());
    const RCPtr<LListBox> holdList(list);
    const RCPtr<LTaggableObject> edit = CreateStringWrapper(text);
    const CommittedItem committed(list, list != nullptr ? list->GetItemIndexOfControl(this) : -1, edit);
    {
        struct Committing {
            bool& flag;
            explicit Committing(bool& f) : flag(f) { flag = true; }
            ~Committing() { flag = false; }
        } committing(mCommitting);
        Notify(u"NID_ITEM_EDITED", RCPtr<LRefCountedObject>(edit.Get()));
    }
    // The owner, hearing the edit, may have given the row another item: the
    // steps still coming (a held arrow, a simulated click) end here, and so
    // does the edit, as when the owner fills the list again.
    if (committed.ShowsAnotherItem(list, list != nullptr ? list->GetItemIndexOfControl(this) : -1, text)) {
        mEditMoved = true;
        if (upDown != nullptr)
            upDown->StopSteps();
        if (list != nullptr && HoldsFocus() && !mEndingEdit)
            list->EndRowEdit(LListBox::EditEnd::Quiet);
    }
    return 1;
}

RCPtr<LTextBox> LListBoxItem::FocusedTextBox() const
{
    const RCPtr<LRootWindow>& root = GetRootWindow();
    const RCPtr<LControl> focused = root ? root->GetFocusedControl() : RCPtr<LControl>();
    bool inside = false;
    for (LControl* at = focused ? focused->GetParent().Get() : nullptr; at != nullptr && !inside;
         at = at->GetParent().Get())
        inside = at == this;
    return RCPtr<LTextBox>(inside ? dynamic_cast<LTextBox*>(focused.Get()) : nullptr);
}

bool LListBoxItem::CommitTypedText(bool& committed)
{
    committed = false;
    const RCPtr<LTextBox> box = FocusedTextBox();
    if (!box || box->GetText() == box->GetLastValidatedText())
        return true;
    committed = box->Validate()->valid;
    return committed;
}

void LListBoxItem::LeaveEditor(bool committed)
{
    const RCPtr<LControl> hold(this);
    const bool editing = mContainsFocus || IsEditorShowing();
    // What the box holds was just committed: the focus goes without asking
    // it again, so that the owner hears the edit once.
    const RCPtr<LTextBox> box = committed ? FocusedTextBox() : RCPtr<LTextBox>();
    if (box)
        box->SetReleaseUnasked(true);
    mEditorRCPtr->SetNotFocusable(true);
    SetFocus(true);
    if (box)
        box->SetReleaseUnasked(false);
    // The edit has ended: the owner may give the items other places now.
    auto* list = dynamic_cast<LListBox*>(mParentRCPtr.Get());
    if (editing && list != nullptr) {
        const RCPtr<LControl> holdList(list);
        list->NoteRowEditEnded(*this);
    }
}

KWRESULT LListBoxItem::HandleSiblingKey(const RCPtr<LKeyParam>& event)
{
    if (!mEditorRCPtr || !event)
        return LControl::HandleSiblingKey(event);
    const std::int32_t key = event->mKeyCode.mKey;
    if (key != kRowEscapeKey && key != kRowEnterKey)
        return LControl::HandleSiblingKey(event);
    const RCPtr<LControl> hold(this);
    // The typed text is committed while the row still shows its item. That
    // may end the edit (the owner filled the list again and gave this row
    // another item): the row then leaves the focus where that put it, in
    // the list, and opens no editor. A refused text keeps the focus.
    bool committed = false;
    if (!mContainsFocus || !CommitTypedText(committed) || !mContainsFocus)
        return 0;
    // The row's focus change hides the editor.
    LeaveEditor(committed);
    return 0;
}

KWRESULT LListBoxItem::ProcessKey(const RCPtr<LKeyParam>& event)
{
    if (!mEditorRCPtr || !event)
        return LControl::ProcessKey(event);
    const RCPtr<LControl> hold(this);
    const RCPtr<LListBox> list(dynamic_cast<LListBox*>(mParentRCPtr.Get()));
    const KWRESULT result = ProcessRowKey(event);
    // Tab and Shift+Tab without Ctrl, where they opened another row's
    // editor, select its item when its list asks for that.
    const KeyCode& key = event->mKeyCode;
    if (list && key.GetVirtualKey() == kRowTabKey && (key.mKey & KeyCode::kCtrlBit) == 0)
        list->SelectTabbedItem();
    return result;
}

KWRESULT LListBoxItem::ProcessRowKey(const RCPtr<LKeyParam>& event)
{
    const RCPtr<LControl> hold(this);
    KeyCode key = event->mKeyCode;
    const bool backward = (key.mKey & KeyCode::kShiftBit) != 0;
    // The item beside this one as the table showed it at the key: where
    // the key goes when the commit below moves this row's item away.
    auto* list = dynamic_cast<LListBox*>(mParentRCPtr.Get());
    const std::int32_t item = list != nullptr ? list->GetItemIndexOfControl(this) : -1;
    const std::int32_t besideAt = item < 0 ? -1 : backward ? item - 1 : item + 1;
    const RCPtr<LListBox> holdList(list);
    std::function<std::int32_t()> beside;
    if ((key.mKey & KeyCode::kCtrlBit) == 0 && besideAt >= 0 && mContainsFocus)
        beside = list->FollowShownItem(static_cast<std::uint32_t>(besideAt));
    const bool atEnd = (key.mKey & KeyCode::kCtrlBit) == 0 && item >= 0 &&
                       (besideAt < 0 || static_cast<std::uint32_t>(besideAt) >= list->GetItemCount());
    // The commit or the edit's end moved this row's item away (the owner
    // put the items in another order): the key goes on from the item that
    // stood beside it, and at the list's end leaves the list, as it does
    // when nothing moves.
    const auto goBeside = [&]() -> KWRESULT {
        if (atEnd) {
            const RCPtr<LKeyParam> leave = LKeyParam::Create(
                KeyCode::FromVirtualKey(kRowTabKey, ModifierFlags::kCtrl | (backward ? ModifierFlags::kShift : 0)),
                event->mPrimary);
            leave->mPath.push_back(RCPtr<LControl>(this));
            return list->ProcessKey(leave);
        }
        const std::int32_t found = beside ? beside() : -1;
        if (found >= 0)
            list->FocusItemRow(static_cast<std::uint32_t>(found));
        return 0;
    };
    bool committed = false;
    if (mContainsFocus) {
        if (!CommitTypedText(committed))
            return 0;
        if (!HoldsFocus())
            return goBeside();
    }
    LeaveEditor(committed);
    if (!HoldsFocus())
        return goBeside();
    if ((key.mKey & KeyCode::kCtrlBit) == 0 && mParentRCPtr) {
        const RCPtr<LControl> parent = mParentRCPtr;
        // The next child that can take the focus: a child that cannot (the
        // list's scroll bar) would let the key wrap to the list's far end.
        RCPtr<LControl> next = parent->GetNextFocusChild(this, backward);
        std::uint32_t left = parent->GetChildren().GetCount();
        while (next && next.Get() != this && !next->CanTakeOrLeadFocus())
            next = left-- > 0 ? parent->GetNextFocusChild(next.Get(), backward) : RCPtr<LControl>();
        const std::int32_t at = parent->IndexOfChild(this, 2);
        const std::int32_t nextAt = next ? parent->IndexOfChild(next.Get(), 2) : -1;
        const bool wrongSide = !next || (backward ? nextAt >= at : nextAt <= at);
        // The list's own next row would wrap to its first: Ctrl+Tab leaves
        // the list instead.
        if (wrongSide)
            key = KeyCode::FromVirtualKey(kRowTabKey, ModifierFlags::kCtrl | (backward ? ModifierFlags::kShift : 0));
    }
    if (!mHasFocus)
        return 0;
    const RCPtr<LKeyParam> again = LKeyParam::Create(key, event->mPrimary);
    return KeyInput(again);
}

KWRESULT LListBoxItem::PreviewKey(const RCPtr<LKeyParam>& event)
{
    if (!mEditorRCPtr || !event || !mHasFocus || IsEditorShowing())
        return LControl::PreviewKey(event);
    auto* list = dynamic_cast<LListBox*>(mParentRCPtr.Get());
    if (list == nullptr || !LListBox::IsMovingKey(event->mKeyCode.mKey))
        return LControl::PreviewKey(event);
    const RCPtr<LControl> hold(list);
    return list->PreviewKey(event);
}

WideString LListBoxItem::GetLookName(std::uint32_t index)
{
    if (index < 14)
        return WideString(kRowLookNames[index]);
    return LControl::GetLookName(index);
}

KWRESULT LListBoxItem::OnCreated()
{
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    mEditorRCPtr = GetChild(u"editable");
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i) {
        const RCPtr<LControl>& child = mChildren.GetAt(i);
        if (child.Get() != mEditorRCPtr.Get())
            child->SetNotFocusable(true);
    }
    if (mEditorRCPtr) {
        if (const char16_t* id = EditorNotificationId())
            mNotificationHandlerRCPtr->RegisterForNotification(&LListBoxItem::OnEditorNotification,
                                                               RCPtr<LNotificationDistributor>(mEditorRCPtr.Get()), id);
        mEditorRCPtr->SetVisible(false);
    }
    // A row made while its list keeps its rows from the focus (the list
    // holds it after an edit ended) stays out of it too.
    const auto* list = dynamic_cast<const LListBox*>(mParentRCPtr.Get());
    SetNotFocusable(!mEditorRCPtr || (list != nullptr && list->KeepsRowsFromFocus()));
    return 0;
}

KWRESULT LListBoxItem::ProcessCreateParams()
{
    const LCreateParamTable* table = nullptr;
    if (mParentRCPtr && mParentRCPtr->GetDescriptor())
        table = mParentRCPtr->GetDescriptor()->GetCreateParams().Get();
    const RCPtr<LNumericUpDown> upDown = FindChildAs<LNumericUpDown>(this, u"editable");
    if (table == nullptr || !upDown)
        return 1;
    static constexpr std::u16string_view kPrefix = u"LIST_ITEM_";
    CreateParamMap entries;
    for (const auto& [id, entry] : table->GetEntries()) {
        if (id.GetView().starts_with(kPrefix) && id.GetLength() > kPrefix.size())
            entries.emplace(id.Mid(static_cast<std::int32_t>(kPrefix.size())), entry);
    }
    const RCPtr<LCreateParamTable> own(new LCreateParamTable(entries));
    LNumericUpDown::ApplyCreateParams(own.Get(), upDown.Get());
    return 0;
}

WideString LListBoxItem::GetToolTipText()
{
    if (IsTextTruncated())
        return GetText();
    return LControl::GetToolTipText();
}

KWRESULT LListBoxItem::BeginCapture(std::int32_t button, std::int32_t x, std::int32_t y)
{
    if (mForwardCaptureToList && mParentRCPtr)
        return mParentRCPtr->BeginCapture(button, ClampToInt(x + mBounds.x), ClampToInt(y + mBounds.y));
    if (mEditorRCPtr && mHasFocus) {
        SetNotFocusable(true);
        SetNotFocusable(false);
        SetFocus(true);
    }
    return LControl::BeginCapture(button, x, y);
}

KWRESULT LListBoxItem::MouseDown(const RCPtr<LMouseButtonParam>& event)
{
    auto* list = dynamic_cast<LListBox*>(mParentRCPtr.Get());
    if (list == nullptr || !event || mCaptured)
        return LControl::MouseDown(event);
    const RCPtr<LControl> hold(this);
    const RCPtr<LControl> holdList(list);
    const RCPtr<LListBoxItem> target = list->PressTarget(this, *event);
    if (target.Get() == this)
        return LControl::MouseDown(event);
    // The pressed item is gone: the press ended the edit, and that is all.
    if (!target)
        return 1;
    list->MovePointerOnto(*target, {static_cast<double>(event->mX), static_cast<double>(event->mY)});
    return target->LControl::MouseDown(event);
}

KWRESULT LListBoxItem::MeasureRow(std::int32_t& width, std::int32_t& height)
{
    const RCPtr<LControl> hold(this);
    const WideString kept = mText;
    KWRESULT result = 0;
    ChangeText(WideString(), true);
    width = static_cast<std::int32_t>(RoundHalfAway(mBounds.width));
    ChangeText(WideString(u"{WXyg|}"), true);
    height = static_cast<std::int32_t>(RoundHalfAway(mBounds.height));
    if (height < 1) {
        height = 14;
        result = E_FAIL;
    }
    ChangeText(kept, true);
    return result;
}

KWRESULT LListBoxItem::SetSeparator(bool separator)
{
    if ((mEntry.separator != 0) == separator)
        return 1;
    ListItemEntry copy;
    copy.data = mEntry.data;
    copy.selection = mEntry.selection;
    copy.alternate = mEntry.alternate;
    copy.separator = separator ? 1 : 0;
    copy.hidden = mEntry.hidden;
    return SetItemEntry(copy, true);
}

std::int32_t LListBoxItem::GetSeparatorHeight()
{
    const bool was = mEntry.separator != 0;
    SetSeparator(true);
    const std::int32_t height = static_cast<std::int32_t>(mBounds.height);
    SetSeparator(was);
    return height;
}

} // namespace KW
