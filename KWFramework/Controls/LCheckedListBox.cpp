/*
 * Adds a check state, an icon and a check box to the rows of a list box. The items live in
 * mEntries, which the base reaches through EntryAt, InsertEntry and EraseEntry; row controls show
 * what BindItemControl last copied into them. A state set in code goes from entry to row with the
 * box's notification muted, while the user's click goes from box to entry through OnCheckBox and
 * is announced. mCheckedCount is kept beside the entries: single changes adjust it, SetItemCount
 * and the removals recount it. The notification handler must exist before the base makes rows.
 */
#include "KWFramework/Controls/LCheckedListBox.h"

#include "KWFramework/ControlBase/LLook.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LCheckedListBoxItem.h"
#include "KWFramework/Controls/LIndexedDataParam.h"
#include "KWFramework/Notification/CAutoNotificationDisabler.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"

#include <typeinfo>

namespace KW {

LCheckedListBox::LCheckedListBox(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LCheckedListBox::~LCheckedListBox()
{
    mIcons.clear();
    mEntries.clear();
    mNotificationHandlerRCPtr = nullptr;
}

std::uint32_t LCheckedListBox::GetItemCount() const
{
    return static_cast<std::uint32_t>(mEntries.size());
}

// Gives the base its view of the same element that CheckedEntryAt returns in full. The index is
// not checked, so it must be below GetItemCount, and the reference must not be kept across an
// insertion or removal.
ListItemEntry& LCheckedListBox::EntryAt(std::uint32_t index)
{
    return mEntries[index];
}

CheckedItemEntry& LCheckedListBox::CheckedEntryAt(std::uint32_t index)
{
    return mEntries[index];
}

KWRESULT LCheckedListBox::InsertEntry(std::uint32_t index)
{
    // An index past the end appends: with 3 entries, index 7 inserts at 3.
    mEntries.insert(mEntries.begin() + std::min<std::size_t>(index, mEntries.size()), CheckedItemEntry());
    return 0;
}

KWRESULT LCheckedListBox::EraseEntry(std::uint32_t index)
{
    // An index past the end removes nothing and still returns 0. The checked count is left to the
    // callers, which recount once the base is done.
    if (index < mEntries.size())
        mEntries.erase(mEntries.begin() + index);
    return 0;
}

KWRESULT LCheckedListBox::SwapItems(std::uint32_t a, std::uint32_t b)
{
    const RCPtr<LControl> hold(this);
    // A result of 1 means that the row edit could not be ended and nothing was swapped.
    if (!EndRowEditBeforeSwap(a, b))
        return 1;
    // The whole entry moves, with its check state and own icon, so the checked count stays right.
    // This has to come before RebindSwapped, because binding reads the entries.
    std::swap(mEntries[a], mEntries[b]);
    NoteItemsSwapped(a, b);
    InvalidateHiddenIndex();
    RebindSwapped(a, b);
    return 0;
}

// Counts from the entries instead of adjusting the old number, so it is right however many items
// the base added or dropped, and also when the base's call failed.
void LCheckedListBox::RecountCheckedItems()
{
    std::int32_t count = 0;
    for (std::uint32_t i = GetItemCount(); i-- > 0;)
        count += CheckedEntryAt(i).checked ? 1 : 0;
    mCheckedCount = count;
}

std::int32_t LCheckedListBox::SetItemCount(std::uint32_t count)
{
    const std::int32_t result = LListBox::SetItemCount(count);
    RecountCheckedItems();
    return result;
}

KWRESULT LCheckedListBox::RemoveItem(std::uint32_t index)
{
    const KWRESULT result = LListBox::RemoveItem(index);
    RecountCheckedItems();
    return result;
}

KWRESULT LCheckedListBox::RemoveAllItems()
{
    const KWRESULT result = LListBox::RemoveAllItems();
    RecountCheckedItems();
    return result;
}

// Null when there is no row at this position or when the row is not a checked list item; callers
// test for it.
RCPtr<LCheckedListBoxItem> LCheckedListBox::GetCheckedItemControl(std::int32_t position) const
{
    const RCPtr<LListBoxItem> row = GetItemControl(position);
    return RCPtr<LCheckedListBoxItem>(dynamic_cast<LCheckedListBoxItem*>(row.Get()));
}

KWRESULT LCheckedListBox::CreateItemControl()
{
    const KWRESULT result = LListBox::CreateItemControl();
    if (result < 0 || mItemControls.empty())
        return result;
    // The row just made is the last one, hence the row count less one.
    const RCPtr<LCheckedListBoxItem> row = GetCheckedItemControl(static_cast<std::int32_t>(GetRowCount()) - 1);
    if (!row)
        ThrowRuntimeErrorString("Runtime Error : " + std::string(GetName().ToNarrow().GetText()) +
                                " has a template that is no checked list item : " +
                                KW_WHERE_STRING("KW::LCheckedListBox::CreateItemControl"));
    // The current settings are applied here because the two setters reach only rows that already
    // exist. Each box is listened to for one notification, the value change or the click,
    // depending on whether it sets its own value.
    if (const RCPtr<LButton> box = row->GetCheckBox()) {
        box->SetIndicatorOnly(mCheckBoxesFixedLook);
        box->SetAutoValueSet(mCheckBoxesAutoValueSet);
        if (mCheckBoxesAutoValueSet)
            mNotificationHandlerRCPtr->RegisterForNotification(&LCheckedListBox::OnCheckBoxValueChanged,
                                                               RCPtr<LControl>(box.Get()), u"NID_VALUE_CHANGE");
        else
            mNotificationHandlerRCPtr->RegisterForNotification(&LCheckedListBox::OnCheckBoxClicked,
                                                               RCPtr<LControl>(box.Get()), u"NID_LEFT_CLICK");
    }
    return result;
}

// Shows a state on a row's box without treating it as the user's doing. Unmuted, the value change
// would come back through OnCheckBoxValueChanged, which would select the item and announce a check
// change. When boxes do not set their own value, this class listens for clicks instead, so nothing
// needs muting.
void LCheckedListBox::SetItemControlChecked(LCheckedListBoxItem* row, bool checked)
{
    const RCPtr<LButton> box = row->GetCheckBox();
    if (!box)
        return;
    const RCPtr<LNotificationDistributor> source(box.Get());
    if (mCheckBoxesAutoValueSet && mNotificationHandlerRCPtr &&
        mNotificationHandlerRCPtr->IsRegisteredForNotification(source, u"NID_VALUE_CHANGE")) {
        // The muting lasts until the end of this block, so the value must be set inside it.
        CAutoNotificationDisabler<LCheckedListBox> mute(mNotificationHandlerRCPtr, source, u"NID_VALUE_CHANGE");
        box->SetValue(checked ? 1.0 : 0.0);
    } else {
        box->SetValue(checked ? 1.0 : 0.0);
    }
}

void LCheckedListBox::SetItemControlIcon(LCheckedListBoxItem* row, const RCPtr<LBitmap>& icon)
{
    const RCPtr<LButton> box = row->GetCheckBox();
    if (!box)
        return;
    for (std::uint32_t i = box->GetLookCount(); i-- > 0;)
        if (box->GetLook(static_cast<std::int32_t>(i)))
            box->SetLookOverlay(icon, 3, i, true);
}

KWRESULT LCheckedListBox::BindItemControl(std::uint32_t index, std::int32_t& position)
{
    const KWRESULT result = LListBox::BindItemControl(index, position);
    // A negative position means that the base has no row for this index; there is nothing to fill
    // in.
    if (result < 0 || position < 0)
        return result;
    const RCPtr<LCheckedListBoxItem> row = GetCheckedItemControl(position);
    if (!row || !row->GetCheckBox())
        return result;
    const RCPtr<LButton> box = row->GetCheckBox();
    if (index < GetItemCount()) {
        SetItemControlChecked(row.Get(), CheckedEntryAt(index).checked != 0);
        SetItemControlIcon(row.Get(), GetItemIcon(index));
        box->SetVisible(true);
    } else {
        // A row without an item is cleared as well as hidden, so that it keeps no state or icon of
        // the item it showed before.
        SetItemControlChecked(row.Get(), false);
        SetItemControlIcon(row.Get(), nullptr);
        box->SetVisible(false);
    }
    return result;
}

bool LCheckedListBox::IsItemChecked(std::uint32_t index)
{
    return index < GetItemCount() && CheckedEntryAt(index).checked != 0;
}

// Changes the entry, the count and the row, but sends no check notification of its own; a caller
// that has to react, such as the combo box's UpdateCheckState, does so itself.
void LCheckedListBox::SetItemChecked(std::uint32_t index, bool checked)
{
    if (index >= GetItemCount() || (CheckedEntryAt(index).checked != 0) == checked)
        return;
    CheckedEntryAt(index).checked = checked ? 1 : 0;
    // One step up or down is right because an unchanged state has already returned above.
    mCheckedCount += checked ? 1 : -1;
    std::int32_t position = -1;
    BindItemControl(index, position);
}

RCPtr<LBitmap> LCheckedListBox::GetItemIcon(std::uint32_t index)
{
    if (index >= GetItemCount())
        return RCPtr<LBitmap>();
    // Icons collected from the look go before an item's own and repeat down the list: with 3
    // icons, item 4 shows icon 4 % 3 = 1. They belong to the index, so a swap of items does not
    // move them.
    if (!mIcons.empty())
        return mIcons[index % mIcons.size()];
    return CheckedEntryAt(index).icon;
}

KWRESULT LCheckedListBox::SetItemIcon(std::uint32_t index, const RCPtr<LBitmap>& icon)
{
    if (index >= GetItemCount())
        return E_FAIL;
    CheckedEntryAt(index).icon = icon;
    // Without rows the icon is just stored; BindItemControl picks it up when a row is bound to the
    // item.
    if (!mItemControls.empty()) {
        std::int32_t position = -1;
        BindItemControl(index, position);
    }
    return 0;
}

KWRESULT LCheckedListBox::GetIconSize(std::int32_t& width, std::int32_t& height)
{
    // These stay as the result when the call fails for want of a first row or its check box.
    width = 16;
    height = 16;
    const RCPtr<LCheckedListBoxItem> row = GetCheckedItemControl(0);
    if (!row)
        return E_FAIL;
    const RCPtr<LButton> box = row->GetCheckBox();
    if (!box)
        return E_FAIL;
    width = static_cast<std::int32_t>(RoundHalfAway(box->GetBounds().width));
    height = static_cast<std::int32_t>(RoundHalfAway(box->GetBounds().height));
    return 0;
}

void LCheckedListBox::SetCheckBoxesFixedLook(bool on)
{
    mCheckBoxesFixedLook = on;
    for (std::size_t k = mItemControls.size(); k-- > 0;) {
        const RCPtr<LCheckedListBoxItem> row = GetCheckedItemControl(static_cast<std::int32_t>(k));
        if (row && row->GetCheckBox())
            row->GetCheckBox()->SetIndicatorOnly(on);
    }
}

// Changes each existing row's box from one notification to the other. The old registration has to
// go, or one click that also changes the value could reach OnCheckBox twice. Calling this before
// there are rows is fine: the loop does not run, and CreateItemControl reads the flag later.
void LCheckedListBox::SetCheckBoxesAutoValueSet(bool on)
{
    if (on == mCheckBoxesAutoValueSet)
        return;
    mCheckBoxesAutoValueSet = on;
    for (std::size_t k = mItemControls.size(); k-- > 0;) {
        const RCPtr<LCheckedListBoxItem> row = GetCheckedItemControl(static_cast<std::int32_t>(k));
        const RCPtr<LButton> box = row ? row->GetCheckBox() : RCPtr<LButton>();
        if (!box)
            continue;
        box->SetAutoValueSet(on);
        const RCPtr<LNotificationDistributor> source(box.Get());
        if (!on) {
            mNotificationHandlerRCPtr->UnregisterForNotification(source, u"NID_VALUE_CHANGE");
            mNotificationHandlerRCPtr->RegisterForNotification(&LCheckedListBox::OnCheckBoxClicked, source,
                                                               u"NID_LEFT_CLICK");
        } else {
            mNotificationHandlerRCPtr->UnregisterForNotification(source, u"NID_LEFT_CLICK");
            mNotificationHandlerRCPtr->RegisterForNotification(&LCheckedListBox::OnCheckBoxValueChanged, source,
                                                               u"NID_VALUE_CHANGE");
        }
    }
}

// Takes the state from a row's check box into the item. The item is found through the box's
// parent, the row; a box whose row shows no item is ignored.
NHRESULT LCheckedListBox::OnCheckBox(NotificationDistributorRCPtr distributor, bool valueChanged)
{
    auto* box = dynamic_cast<LControl*>(distributor.Get());
    if (box == nullptr)
        return 1;
    const std::int32_t index = GetItemIndexOfControl(box->GetParent().Get());
    if (index < 0 || index >= static_cast<std::int32_t>(GetItemCount()))
        return 1;
    // Receivers of the notifications below may release the list, so it is held until the method
    // returns.
    const RCPtr<LControl> hold(this);
    const double value = box->GetValue();
    RCPtr<LIndexedDataWithValueParam> param(new LIndexedDataWithValueParam(nullptr, index, value));
    CheckedItemEntry& entry = CheckedEntryAt(static_cast<std::uint32_t>(index));
    const bool checked = value >= 0.5;
    if (valueChanged && (entry.checked != 0) != checked)
        mCheckedCount += checked ? 1 : -1;
    // Entry and count are settled before SetSelection and Notify, so receivers see the new state.
    // The combo box relies on this: its handler reads GetCheckedCount at once.
    entry.checked = checked ? 1 : 0;
    SetSelection(index, index, !mMultiSelect);
    Notify(valueChanged ? u"NID_ITEM_CHECK_CHANGE" : u"NID_ITEM_CHECKBOX_CLICKED",
           RCPtr<LRefCountedObject>(param.Get()));
    return 1;
}

NHRESULT LCheckedListBox::OnCheckBoxValueChanged(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    return OnCheckBox(distributor, true);
}

NHRESULT LCheckedListBox::OnCheckBoxClicked(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    return OnCheckBox(distributor, false);
}

// Gathers images in drawing-part order, the non-client parts first and the client part last, and
// that order decides which item gets which icon. Finding at least one also gives the check boxes
// their fixed look.
void LCheckedListBox::CollectIcons()
{
    if (GetLookCount() < 4 || !GetLook(3))
        return;
    const RCPtr<LLook>& look = GetLook(3);
    for (const RCPtr<LVisualPart>& part : look->GetNonClientParts())
        if (part && part->GetImage())
            mIcons.push_back(part->GetImage());
    if (const RCPtr<LVisualPart>& client = look->GetClientPart(); client && client->GetImage())
        mIcons.push_back(client->GetImage());
    if (mIcons.empty())
        return;
    SetCheckBoxesFixedLook(true);
}

KWRESULT LCheckedListBox::Initialize()
{
    // The base makes rows, which this class wires up through its own map.
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    const KWRESULT result = LListBox::Initialize();
    // Looks at all rows the base now has, whichever way they were made; CreateItemControl tests
    // just the one it has added.
    for (std::uint32_t k = 0; k < GetRowCount(); ++k) {
        if (!GetCheckedItemControl(static_cast<std::int32_t>(k)))
            ThrowRuntimeErrorString("Runtime Error : " + std::string(GetName().ToNarrow().GetText()) +
                                    " has rows that are no checked list items : " +
                                    KW_WHERE_STRING("KW::LCheckedListBox::Initialize"));
    }
    // Only a plain checked list takes icons from its look 3.
    if (typeid(*this) == typeid(LCheckedListBox))
        CollectIcons();
    return result;
}

} // namespace KW
