/*
 * Runs a drop-down control made of a list box child and an optional text box child, and keeps the
 * control's text, the text box and the selected index in step. Choosing an item and committing
 * typed text both go through SetSelectedIndex, which selects in the list, copies the item's text
 * outward and then notifies clients. Opening goes through SetDroppedDown, which tells clients
 * first, places the list above or below and then shows it. Initialize must store the list box
 * before the item methods can work. Handlers may run during many calls, so methods hold a
 * reference to the control.
 */
#include "KWFramework/Controls/LComboBox.h"

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/ControlBase/LConditionsParam.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LCheckedListBox.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/Notification/CAutoNotificationDisabler.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Utilities/Storage/LRCPtrArray.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KW {

namespace {

// Compared whole with the event's mKeyCode.mKey, so a code that differs in any bit counts as
// another key.
constexpr std::int32_t kComboEscapeKey = 0x201B0000;
constexpr std::int32_t kComboDownKey = 0x20280000;
constexpr std::int32_t kComboEnterKey = 0x200D0000;

// Gives the text by which items are matched and shown; a null item reads as empty text.
WideString ComboItemText(const RCPtr<LTaggableObject>& data)
{
    return data ? data->ToString() : WideString();
}

// Rounds a coordinate and pins it to the 32-bit range, since casting a double outside that range
// is undefined. 3e9 gives 2147483647 and -3e9 gives -2147483648. The first test is a negated
// less-than so that a NaN, which fails every comparison, ends at the maximum instead of reaching
// the cast.
std::int32_t ComboClampRound(double value)
{
    const double r = RoundHalfAway(value);
    if (!(r < std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (r <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

} // namespace

LComboBox::LComboBox(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LComboBox::~LComboBox()
{
    mListBoxRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

// --- Parts ---------------------------------------------------------------------------

RCPtr<LListBox> LComboBox::GetListBox() const
{
    return FindChildAs<LListBox>(this, u"listBox");
}

// Looked up at each call, unlike the list box, which Initialize stores. A template without this
// child gives null, and HasTextBox is then false.
RCPtr<LTextBox> LComboBox::GetTextBox() const
{
    return FindChildAs<LTextBox>(this, u"textBox");
}

bool LComboBox::HasTextBox() const
{
    return static_cast<bool>(GetTextBox());
}

RCPtr<LTaggableObject> LComboBox::GetItemData(std::int32_t index) const
{
    // Negative indexes are turned away before the cast, where -1 would become 4294967295.
    if (!mListBoxRCPtr || index < 0)
        return RCPtr<LTaggableObject>();
    return mListBoxRCPtr->GetItemData(static_cast<std::uint32_t>(index));
}

std::int32_t LComboBox::GetItemCount() const
{
    return mListBoxRCPtr ? static_cast<std::int32_t>(mListBoxRCPtr->GetItemCount()) : 0;
}

KWRESULT LComboBox::GetIconSize(std::int32_t& width, std::int32_t& height)
{
    // A plain list box, or no list at all, gives E_FAIL and leaves width and height untouched.
    auto* checked = dynamic_cast<LCheckedListBox*>(mListBoxRCPtr.Get());
    if (checked == nullptr)
        return E_FAIL;
    return checked->GetIconSize(width, height);
}

KWRESULT LComboBox::SetTextReadOnly(bool readOnly)
{
    const RCPtr<LTextBox> textBox = GetTextBox();
    if (!textBox)
        return E_FAIL;
    return textBox->SetReadOnly(readOnly);
}

void LComboBox::SetTextBoxText(const WideString& text)
{
    // Does nothing without a text box, so callers need not test for one.
    const RCPtr<LTextBox> textBox = GetTextBox();
    if (!textBox)
        return;
    textBox->SetText(text);
}

// --- Items ---------------------------------------------------------------------------

std::int32_t LComboBox::AddItemText(const WideString& text)
{
    const RCPtr<LTaggableObject> tag = CreateStringWrapper(text);
    if (!tag)
        return E_INVALIDARG;
    if (!mListBoxRCPtr)
        return E_FAIL;
    // Inserting and selecting can run client handlers; this reference keeps the control alive
    // until the method returns, as it does in the other methods that take one.
    const RCPtr<LControl> hold(this);
    const std::int32_t i = mListBoxRCPtr->InsertItem(mListBoxRCPtr->GetItemCount(), tag);
    if (i < 0)
        return i;
    // A selected item at or after the new one has moved up by one. With nothing selected, an item
    // whose text equals the shown text becomes the selection: a combo box showing "Red" selects
    // "Red" once it is added.
    if (mSelectedIndex >= i)
        ++mSelectedIndex;
    else if (mSelectedIndex < 0 && ComboItemText(tag) == GetText())
        SetSelectedIndex(i);
    return i;
}

std::int32_t LComboBox::InsertItem(std::int32_t index, const RCPtr<LTaggableObject>& data)
{
    if (!data)
        return E_INVALIDARG;
    if (!mListBoxRCPtr)
        return E_FAIL;
    if (index < 0)
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    const std::int32_t i = mListBoxRCPtr->InsertItem(static_cast<std::uint32_t>(index), data);
    if (i < 0)
        return i;
    // The index the list returned is used, not the one asked for. With item 2 selected, an insert
    // at 1 moves the selection to 3, and an insert at 3 leaves it at 2.
    if (mSelectedIndex >= i)
        ++mSelectedIndex;
    else if (mSelectedIndex < 0 && ComboItemText(data) == GetText())
        SetSelectedIndex(i);
    return i;
}

KWRESULT LComboBox::SetItemText(std::int32_t index, const WideString& text)
{
    if (!mListBoxRCPtr || index < 0 || index >= static_cast<std::int32_t>(mListBoxRCPtr->GetItemCount()))
        return E_INVALIDARG;
    const RCPtr<LTaggableObject> tag = CreateStringWrapper(text);
    if (!tag)
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    const RCPtr<LListBox> list = mListBoxRCPtr;
    list->SetItemData(static_cast<std::uint32_t>(index), tag);
    // Handlers may have dropped the list during the call; the local pointer kept it alive until
    // here.
    if (!mListBoxRCPtr)
        return E_FAIL;
    // The selected item's text is also the control's text, so both copies follow the edit. The
    // index stays the same, and NID_SELECTION_CHANGE is not sent from here.
    if (index == mSelectedIndex) {
        ChangeText(text, true);
        SetTextBoxText(text);
    }
    return 0;
}

KWRESULT LComboBox::SetItemCount(std::int32_t count)
{
    if (!mListBoxRCPtr)
        return E_FAIL;
    if (count < 0)
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    const KWRESULT result = mListBoxRCPtr->SetItemCount(static_cast<std::uint32_t>(count));
    // Shrinking past the selected item clears the selection: a count of 3 keeps indexes 0 to 2, so
    // a selected item 3 is gone. With nothing selected, -1 is below any count and this is skipped.
    if (mSelectedIndex >= count)
        SetSelectedIndex(-1);
    // An owner refilling the list while it hears of an opening leaves the
    // placing to that opening.
    if (IsDroppedDown() && !mNotifyingOpening)
        SetDroppedDown(true);
    return result;
}

KWRESULT LComboBox::SetItems(const StringArray& texts)
{
    RCPtr<LRCPtrArray<LTaggableObject, 1, 0>> list;
    CreateTaggableStringList(list, texts);
    return SetItemsFromArray(RCPtr<LTaggableObject>(list.Get()));
}

// Takes just the array type that SetItems builds; null or another type fails the cast and gives
// E_INVALIDARG before the list is touched.
KWRESULT LComboBox::SetItemsFromArray(const RCPtr<LTaggableObject>& array)
{
    auto* items = dynamic_cast<LRCPtrArray<LTaggableObject, 1, 0>*>(array.Get());
    if (items == nullptr)
        return E_INVALIDARG;
    if (!mListBoxRCPtr)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    // The list copies the element pointers; the array is not kept.
    std::vector<RCPtr<LTaggableObject>> elements;
    elements.reserve(items->GetCount());
    for (std::uint32_t i = 0; i < items->GetCount(); ++i)
        elements.push_back(items->GetAt(i));
    mListBoxRCPtr->SetItemsFromArray(&elements);
    if (!mListBoxRCPtr)
        return E_FAIL;
    // The array's own ToString text names the item to select. The old index is not carried over,
    // as it pointed into the replaced items; without a match the selection is cleared.
    SetSelectedIndex(mListBoxRCPtr->SelectItemByText(items->ToString(), -1, true));
    return 0;
}

// --- Selection and text ----------------------------------------------------------------

std::int32_t LComboBox::SetSelectedIndex(std::int32_t index)
{
    if (!mListBoxRCPtr) {
        mSelectedIndex = -1;
        return -1;
    }
    const RCPtr<LControl> hold(this);
    const RCPtr<LListBox> list = mListBoxRCPtr;
    // Clearing drops the index and the list's selection but keeps the control's text, so typed
    // text that matches no item survives. This path sends no NID_SELECTION_CHANGE.
    if (index < 0) {
        mSelectedIndex = -1;
        list->DeselectAll();
        return -1;
    }
    const std::int32_t s = list->SetSelection(index, index, true);
    // Compared before mSelectedIndex is overwritten, so selecting the current item again refreshes
    // the texts without announcing a change.
    const bool changed = s != mSelectedIndex;
    mSelectedIndex = s >= 0 ? s : -1;
    if (s < 0)
        return -1;
    const WideString text = ComboItemText(list->GetItemData(static_cast<std::uint32_t>(s)));
    ChangeText(text, true);
    SetTextBoxText(text);
    // Sent last, when the index and the texts have been updated, so a handler reads the new state.
    // The return reads mSelectedIndex again in case a handler moved it.
    if (changed)
        Notify(u"NID_SELECTION_CHANGE");
    return mSelectedIndex;
}

// Selects the item that matches a committed text. Without a match the selection is cleared, and if
// mAddTypedItems is set, a non-empty text is added as a new item and selected.
void LComboBox::SelectCommittedText(const WideString& text)
{
    const RCPtr<LControl> hold(this);
    SetSelectedIndex(mListBoxRCPtr ? mListBoxRCPtr->SelectItemByText(text, -1, false) : -1);
    if (mSelectedIndex < 0 && mAddTypedItems && !text.IsEmpty()) {
        // AddItemText may already select the new item when its text equals the control's;
        // SetSelectedIndex then finds the same index and does not announce it twice.
        const std::int32_t i = AddItemText(text);
        if (i >= 0)
            SetSelectedIndex(i);
    }
}

KWRESULT LComboBox::SetText(const WideString& text)
{
    const RCPtr<LControl> hold(this);
    // With a text box, the text is handled as if it had been typed and committed, which can add an
    // item. The search further down adds none.
    if (HasTextBox()) {
        SetTextBoxText(text);
        SelectCommittedText(text);
    }
    if (!ChangeText(text, true))
        return 1;
    // Without a matching item the selection is cleared and the new text stays.
    SetSelectedIndex(mListBoxRCPtr ? mListBoxRCPtr->FindItemByText(text, false) : -1);
    return 0;
}

// --- Opening and closing ------------------------------------------------------------------

bool LComboBox::IsDroppedDown()
{
    // Read from the list itself, so there is no separate flag to fall out of step. A visible list
    // with no width or height counts as closed.
    const RCPtr<LListBox>& list = mListBoxRCPtr;
    return list && list->GetLayout() && list->GetLayout()->visible && list->GetBounds().width > 0 &&
           list->GetBounds().height > 0;
}

// Closing just hides the list. Opening notifies clients, measures the room, sets the list's limits
// and place, matches its selection to the text and then shows it, so that it appears where it
// belongs. Opening an open list places it again, which SetItemCount uses after the number of rows
// has changed.
KWRESULT LComboBox::SetDroppedDown(bool open)
{
    if (!mListBoxRCPtr)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    const RCPtr<LListBox> list = mListBoxRCPtr;
    if (!open) {
        list->SetVisible(false);
        return 0;
    }
    if (!mParentRCPtr) {
        list->SetVisible(true);
    } else {
        // A handler of NID_DROPDOWN_OPENING that tries to open the list gets 1 here; otherwise
        // each notification would start another.
        if (mNotifyingOpening)
            return 1;
        {
            // Clears the flag on every way out of the block, an exception included; left set, it
            // would block later openings.
            struct OpeningScope {
                bool& flag;
                ~OpeningScope() { flag = false; }
            } scope{mNotifyingOpening};
            mNotifyingOpening = true;
            Notify(u"NID_DROPDOWN_OPENING");
        }
        // A handler may have taken the list away during the notification.
        if (!mListBoxRCPtr)
            return E_FAIL;
        // Where the combo box sits in the window, and the room around it.
        const double top = GetPositionInRoot().y;
        double windowHeight = 0.0;
        if (const RCPtr<LRootWindow>& root = GetRootWindow())
            windowHeight = root->GetScreenClientRect().height;
        else if (const RCPtr<LControl> topControl = GetTopControl())
            windowHeight = topControl->GetBounds().height;
        // Five units stay free at each window edge. In a window 600 high, a combo box at 400 that
        // is 20 high has 395 above and 175 below.
        const double spaceAbove = top - 5.0;
        const double spaceBelow = windowHeight - (top + mBounds.height) - 5.0;
        const double content = double(list->GetItemCount()) * list->GetRowHeight();
        const RCPtr<LControlDescriptor>& descriptor = list->GetDescriptor();
        // The descriptor's limit is unscaled, so it is multiplied by the scale factor before it is
        // compared with measured distances; 0.0 stands for no limit.
        const double skinMaximum = descriptor && descriptor->GetLayout()
                                       ? descriptor->GetLayout()->y.maxSize.absOffset * list->GetScaleFactor()
                                       : 0.0;
        SizeLimitSpec minimum;
        SizeLimitSpec maximum;
        list->GetAxisSizeLimits(1, minimum, maximum);
        const double currentMaximum = maximum.absOffset;

        bool below;
        bool decided = false;
        // A skin maximum that fits decides the side, whatever the number of items. With 175 below
        // and 395 above, a maximum of 150 opens downward and one of 300 upward.
        if (currentMaximum != 0.0 && skinMaximum > 0.0) {
            if (skinMaximum <= spaceBelow) {
                below = true;
                decided = true;
            } else if (skinMaximum <= spaceAbove) {
                below = false;
                decided = true;
            }
        }
        // Otherwise the content decides. Ten rows of 20 need 200, so 175 below loses to 395 above;
        // eight rows need 160 and open below.
        if (!decided)
            below = content <= spaceBelow || spaceBelow >= spaceAbove;
        // A control near or past the window edge can give negative room, which is raised to zero.
        const double available = std::max(0.0, below ? spaceBelow : spaceAbove);

        // The skin's maximum is cut to the room. Without one, a limit is set when the content
        // overflows: with 395 free, content of 500 gives 395 and content of 200 gives 0.0.
        if (skinMaximum > 0.0)
            maximum.absOffset = std::min(available, skinMaximum);
        else
            maximum.absOffset = content > available ? available : 0.0;
        list->SetAxisSizeLimits(1, minimum, maximum);

        PositionSpec position;
        SizeSpec size;
        // Below, the list's top edge is anchored at the parent's full height; above, its bottom
        // edge is anchored at the parent's top. The height is the content cut to the room.
        if (list->GetAxisPlacement(1, position, size) >= 0) {
            position = PositionSpec();
            position.kind = PositionParent;
            position.anchor = below ? 0.0f : 1.0f;
            position.relOffset = below ? 1.0f : 0.0f;
            size.absOffset = std::min(content, available);
            list->SetAxisPlacement(1, position, size);
        }
        list->SnapHeightLimitsToRows();

        // The lowest item showing the combo box's text is selected and
        // scrolled into view; the first item when none does.
        const std::uint32_t count = list->GetItemCount();
        // Read after the opening notification, so a text changed by a handler is the one matched.
        const WideString text = GetText();
        std::uint32_t shown = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (ComboItemText(list->GetItemData(i)) == text) {
                shown = i;
                break;
            }
        }
        // An empty list has no first item to select. This selection is the list's own:
        // mSelectedIndex is not written here, so opening and closing without a choice keeps it.
        if (count > 0) {
            list->SetSelection(static_cast<std::int32_t>(shown), -1, true);
            list->EnsureItemVisible(shown);
        }
        list->SetVisible(true);
    }
    // A press that opened the list goes on as the list's press, from the
    // point it was made at, taken with the list where it now is.
    if (list->IsDropDownMode() && mLeftButtonDown) {
        const PointT<double> inList = list->ConvertPointFrom(this, mPressPoint);
        list->BeginCapture(1, ComboClampRound(inList.x), ComboClampRound(inList.y));
    }
    list->SetFocus(true);
    return 0;
}

// --- Input and looks --------------------------------------------------------------------------

void LComboBox::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    const RCPtr<LControl> hold(this);
    // The press is recorded before the base opens the list with it.
    if (conditions && (conditions->mNewConditions & kConditionLeftDown) &&
        !(conditions->mOldConditions & kConditionLeftDown))
        mPressPoint = {conditions->mX - mBounds.x, conditions->mY - mBounds.y};
    // The base may open or close the list, so the look is chosen after it returns.
    LDropDownControl::OnConditionsChanged(conditions);
    UpdateLook();
}

KWRESULT LComboBox::UpdateLook()
{
    SelectComboLook();
    return 0;
}

WideString LComboBox::GetLookName(std::uint32_t index)
{
    // The position in this array is the look index, so the order matters: 6 gives COMBO_DISABLED,
    // and 7 goes on to the base class.
    static const char16_t* const kNames[] = {
        u"COMBO_CLOSED",        u"COMBO_CLOSED_FOCUSED",     u"COMBO_CLOSED_HOVER",
        u"COMBO_CLOSED_HOVER_FOCUSED", u"COMBO_OPEN_FOCUSED", u"COMBO_OPEN_HOVER_FOCUSED",
        u"COMBO_DISABLED",
    };
    if (index < std::size(kNames))
        return WideString(kNames[index]);
    return LDropDownControl::GetLookName(index);
}

// Returns 0 for a key it acted on and 1 for one it left. On a closed list the down and enter keys
// open it; on an open list escape closes it, and other keys, down and enter among them, get 1.
KWRESULT LComboBox::PreviewKey(const RCPtr<LKeyParam>& event)
{
    if (!event)
        return 1;
    const std::int32_t key = event->mKeyCode.mKey;
    const RCPtr<LControl> hold(this);
    if (!IsDroppedDown()) {
        if (key == kComboDownKey || key == kComboEnterKey) {
            SetDroppedDown(true);
            return 0;
        }
    } else if (key == kComboEscapeKey) {
        SetDroppedDown(false);
        return 0;
    }
    return 1;
}

KWRESULT LComboBox::HandleSiblingKey(const RCPtr<LKeyParam>& event)
{
    // A key that the open list or the text box left goes no further.
    if (event && event->mKeyCode.mKey == kComboEscapeKey) {
        const RCPtr<LControl> hold(this);
        SetDroppedDown(false);
    }
    return 0;
}

WideString LComboBox::GetToolTipText()
{
    // Text that is cut off on screen is given in full, ahead of the base class's tooltip.
    if (IsTextTruncated())
        return GetText();
    return LDropDownControl::GetToolTipText();
}

// --- Notifications -------------------------------------------------------------------------

NHRESULT LComboBox::OnListVisibilityChange(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    UpdateLook();
    return 0;
}

NHRESULT LComboBox::OnItemActivated(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (!mListBoxRCPtr)
        return 1;
    const RCPtr<LControl> hold(this);
    // The caret stands for the activated item; one outside the list's range clears the selection.
    const std::int32_t caret = mListBoxRCPtr->GetCaret();
    SetSelectedIndex(caret >= 0 && caret < static_cast<std::int32_t>(mListBoxRCPtr->GetItemCount()) ? caret : -1);
    return 1;
}

NHRESULT LComboBox::OnTextBoxValidating(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    Notify(u"NID_TEXTBOX_VALIDATING", notification ? notification->GetPayload() : nullptr);
    return 0;
}

NHRESULT LComboBox::OnTextBoxValidated(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    // Held locally because the selection made below can run handlers while the payload is still
    // needed. The text is committed before NID_TEXTBOX_VALIDATED goes out, so clients hear of it
    // after the selection was updated. A payload of another type is just forwarded.
    const RCPtr<LRefCountedObject> payload = notification ? notification->GetPayload() : nullptr;
    const RCPtr<LControl> hold(this);
    if (const auto* params = dynamic_cast<const LTextValidationParams*>(payload.Get())) {
        const WideString text = params->text;
        SelectCommittedText(text);
    }
    Notify(u"NID_TEXTBOX_VALIDATED", payload);
    return 0;
}

NHRESULT LComboBox::OnTextBoxTextChange(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    Notify(u"NID_TEXTBOX_TEXT_CHANGE", notification ? notification->GetPayload() : nullptr);
    return 0;
}

NHRESULT LComboBox::OnTextBoxFocusChange(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    const auto* conditions =
        notification ? dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    // Acts when focus is gained: entering the text box closes the list, while losing focus or
    // already having it changes nothing.
    if (conditions != nullptr && (conditions->mNewConditions & kConditionHasFocus) &&
        !(conditions->mOldConditions & kConditionHasFocus)) {
        const RCPtr<LControl> hold(this);
        SetDroppedDown(false);
    }
    return 0;
}

// --- Creation --------------------------------------------------------------------------------

KWRESULT LComboBox::ProcessCreateParams()
{
    const KWRESULT result = LDropDownControl::ProcessCreateParams();
    // Reset first, so a descriptor without the parameter gives item 0. A negative parameter makes
    // Initialize select nothing.
    mInitialSelectedIndex = 0;
    const LCreateParamTable* table = mDescriptorRCPtr ? mDescriptorRCPtr->GetCreateParams().Get() : nullptr;
    WideString text;
    if (FindCreateParam(table, u"INITIAL_SELECTED_INDEX", text))
        mInitialSelectedIndex = static_cast<std::int32_t>(ParseLeadingInteger(text.GetView()));
    return result;
}

// Stores the list box and subscribes to both children. A template without the list box fails
// creation; one without the text box does not.
KWRESULT LComboBox::Initialize()
{
    if (LDropDownControl::Initialize() < 0)
        return E_FAIL;
    mListBoxRCPtr = GetListBox();
    if (!mListBoxRCPtr)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    const RCPtr<LListBox> list = mListBoxRCPtr;
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    const RCPtr<LNotificationDistributor> listSource(list.Get());
    mNotificationHandlerRCPtr->RegisterForNotification(&LComboBox::OnListVisibilityChange, listSource,
                                                       u"NID_VISIBLITY_CONDITION_CHANGE");
    mNotificationHandlerRCPtr->RegisterForNotification(&LComboBox::OnItemActivated, listSource,
                                                       u"NID_ITEM_ACTIVATED");
    if (const RCPtr<LTextBox> textBox = GetTextBox()) {
        const RCPtr<LNotificationDistributor> source(textBox.Get());
        mNotificationHandlerRCPtr->RegisterForNotification(&LComboBox::OnTextBoxValidating, source,
                                                           u"NID_TEXTBOX_VALIDATING");
        mNotificationHandlerRCPtr->RegisterForNotification(&LComboBox::OnTextBoxValidated, source,
                                                           u"NID_TEXTBOX_VALIDATED");
        mNotificationHandlerRCPtr->RegisterForNotification(&LComboBox::OnTextBoxTextChange, source,
                                                           u"NID_TEXTBOX_TEXT_CHANGE");
        mNotificationHandlerRCPtr->RegisterForNotification(&LComboBox::OnTextBoxFocusChange, source,
                                                           u"NID_HAS_FOCUS_CONDITION_CHANGE");
    }
    list->SetDropDownMode(true);
    SetDroppedDown(false);
    if (const RCPtr<LStringTable>& table = GetStringTable()) {
        list->SetItemsFromStringTable(table);
        const std::int32_t initial = mInitialSelectedIndex;
        // An initial index of 5 in a list of 3 leaves nothing selected. mSelectedIndex is written
        // directly, so this code does not announce the starting item, and LControl::SetText
        // bypasses the item search in this class's SetText.
        if (initial >= 0 && initial < static_cast<std::int32_t>(list->GetItemCount()) &&
            list->SetSelection(initial, -1, true) >= 0) {
            const WideString text = ComboItemText(list->GetItemData(static_cast<std::uint32_t>(initial)));
            LControl::SetText(text);
            SetTextBoxText(text);
            mSelectedIndex = initial;
        }
    }
    return 0;
}

// Hides the list and fills in the minimum sizes that its skin leaves out, so that it is at least
// as wide as the combo box and one row high. A minimum given by the skin is kept.
KWRESULT LComboBox::OnCreated()
{
    SetDroppedDown(false);
    if (!mListBoxRCPtr)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    const RCPtr<LListBox> list = mListBoxRCPtr;
    const RCPtr<LControlDescriptor>& descriptor = list->GetDescriptor();
    const LLayoutDescriptor* skin = descriptor ? descriptor->GetLayout().Get() : nullptr;
    // A limit counts as given when it is named or has a nonzero offset; a plain zero means unset.
    auto skinGives = [](const SizeLimitSpec& limit) { return limit.named || limit.absOffset != 0.0; };
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        const LLayoutDescriptor::Axis* skinAxis = skin ? (axis == 0 ? &skin->x : &skin->y) : nullptr;
        const bool skinMinimum = skinAxis && skinGives(skinAxis->minSize);
        const bool skinMaximum = skinAxis && skinGives(skinAxis->maxSize);
        if (skinMinimum && skinMaximum)
            continue;
        SizeLimitSpec minimum;
        SizeLimitSpec maximum;
        if (list->GetAxisSizeLimits(axis, minimum, maximum) < 0)
            continue;
        if (!skinMinimum) {
            minimum = SizeLimitSpec();
            // A combo box 150.7 wide gives a minimum width of 150.
            minimum.absOffset = axis == 0 ? std::trunc(mBounds.width) : double(list->GetRowHeight());
        }
        list->SetAxisSizeLimits(axis, minimum, maximum);
    }
    SizeLimitSpec minimum;
    SizeLimitSpec maximum;
    // Heights are snapped to rows here just when a maximum is set; opening the list snaps them
    // again.
    if (list->GetAxisSizeLimits(1, minimum, maximum) >= 0 && maximum.absOffset > 0)
        list->SnapHeightLimitsToRows();
    return 0;
}

} // namespace KW
