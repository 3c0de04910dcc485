/*
 * Keeps a combo box's own check box and look in step with the checked items of its list. A change
 * made in code comes through UpdateCheckState, one reported by the list through OnItemCheckChange;
 * both read the count from the list, set a three-state box from it and refresh the look where it
 * may differ. SetSelectedIndex and OnCreated put the selected item's icon on the check box.
 * Initialize has to find the list first, since the other methods work through
 * mCheckedListBoxRCPtr.
 */
#include "KWFramework/Controls/LCheckedComboBox.h"

#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LCheckedListBox.h"
#include "KWFramework/Controls/LMultiStateButton.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"

namespace KW {

LCheckedComboBox::LCheckedComboBox(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name) {}

LCheckedComboBox::~LCheckedComboBox()
{
    mCheckedListBoxRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

RCPtr<LButton> LCheckedComboBox::GetCheckBoxChild() const
{
    return FindChildAs<LButton>(this, u"checkBox");
}

bool LCheckedComboBox::HasMultiStateCheckBox() const
{
    return static_cast<bool>(FindChildAs<LMultiStateButton>(this, u"checkBox"));
}

bool LCheckedComboBox::HasThreeStateCheckBox() const
{
    const RCPtr<LMultiStateButton> box = FindChildAs<LMultiStateButton>(this, u"checkBox");
    // 1.0 is the top of the normalised range, so a value of 2.0 there means the states 0, 1 and 2.
    return box && box->ValueFromNormalized(1.0) == 2.0;
}

// Zero is tested first, so an empty list (0 of 0) shows none rather than all. With 5 items, 2
// checked give 0.5, the middle state, and 5 checked give 1.0.
void LCheckedComboBox::SetCheckBoxValueForCount(std::int32_t checked)
{
    if (!HasThreeStateCheckBox() || !mCheckedListBoxRCPtr)
        return;
    const auto count = static_cast<std::int32_t>(mCheckedListBoxRCPtr->GetItemCount());
    double value = 0.5;
    if (checked == 0)
        value = 0.0;
    else if (checked == count)
        value = 1.0;
    GetCheckBoxChild()->SetValue(value);
}

void LCheckedComboBox::PutIconOnCheckBox(const RCPtr<LBitmap>& icon)
{
    const RCPtr<LButton> box = GetCheckBoxChild();
    if (!box)
        return;
    for (std::uint32_t i = box->GetLookCount(); i-- > 0;)
        if (box->GetLook(static_cast<std::int32_t>(i)))
            box->SetLookOverlay(icon, 0, i, true);
}

void LCheckedComboBox::SetCheckBoxesFixedLook(bool on)
{
    mShowsIcons = on;
    if (const RCPtr<LButton> box = GetCheckBoxChild())
        box->SetIndicatorOnly(on);
    if (mCheckedListBoxRCPtr)
        mCheckedListBoxRCPtr->SetCheckBoxesFixedLook(on);
}

KWRESULT LCheckedComboBox::SetItemIcon(std::int32_t index, const RCPtr<LBitmap>& icon)
{
    if (!mCheckedListBoxRCPtr || index < 0)
        return E_FAIL;
    return mCheckedListBoxRCPtr->SetItemIcon(static_cast<std::uint32_t>(index), icon);
}

// An index outside the list, such as -1, leaves the box's value alone and hands it a null icon.
// The box is set before the base is called, so whatever the base's selection sets off finds it
// already showing the new item.
std::int32_t LCheckedComboBox::SetSelectedIndex(std::int32_t index)
{
    const RCPtr<LControl> hold(this);
    if (const RCPtr<LButton> box = GetCheckBoxChild()) {
        RCPtr<LBitmap> icon;
        if (mCheckedListBoxRCPtr && index >= 0 &&
            index < static_cast<std::int32_t>(mCheckedListBoxRCPtr->GetItemCount())) {
            const auto i = static_cast<std::uint32_t>(index);
            box->SetValue(mCheckedListBoxRCPtr->IsItemChecked(i) ? 1.0 : 0.0);
            icon = mCheckedListBoxRCPtr->GetItemIcon(i);
        }
        PutIconOnCheckBox(icon);
    }
    return LComboBox::SetSelectedIndex(index);
}

KWRESULT LCheckedComboBox::SetItemCount(std::int32_t count)
{
    const RCPtr<LControl> hold(this);
    const KWRESULT result = LComboBox::SetItemCount(count);
    // The new count may have dropped checked items, so the look is chosen again from what the list
    // now holds.
    UpdateLook();
    return result;
}

KWRESULT LCheckedComboBox::UpdateLook()
{
    const bool checked = mCheckedListBoxRCPtr && mCheckedListBoxRCPtr->GetCheckedCount() > 0;
    // With a ComboLookIndex of 2 this is look 2 while nothing is checked and look 9 once an item
    // is. If there is no look of that index, the current one stays.
    const std::uint32_t look = ComboLookIndex() + (checked ? 7 : 0);
    if (look < GetLookCount())
        SelectLook(look);
    return 0;
}

void LCheckedComboBox::UpdateCheckState(std::int32_t index, bool checked)
{
    if (!mCheckedListBoxRCPtr || index < 0)
        return;
    const RCPtr<LControl> hold(this);
    const RCPtr<LCheckedListBox> list = mCheckedListBoxRCPtr;
    // SetItemChecked returns nothing, so the counts around it tell whether it changed an item.
    const std::int32_t before = list->GetCheckedCount();
    list->SetItemChecked(static_cast<std::uint32_t>(index), checked);
    const std::int32_t after = list->GetCheckedCount();
    if (after == before)
        return;
    SetCheckBoxValueForCount(after);
    const auto count = static_cast<std::int32_t>(list->GetItemCount());
    // Going from 2 to 3 of 5 checked items needs no new look, but 0 to 1 and 1 to 0 do. With a
    // multi-state box, reaching or leaving the full count, such as 4 to 5, refreshes it too.
    if (after == 0 || before == 0 ||
        (HasMultiStateCheckBox() && (before == count || after == count)))
        UpdateLook();
}

NHRESULT LCheckedComboBox::OnItemCheckChange(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    if (!mCheckedListBoxRCPtr)
        return 1;
    const RCPtr<LControl> hold(this);
    const std::int32_t checked = mCheckedListBoxRCPtr->GetCheckedCount();
    SetCheckBoxValueForCount(checked);
    // The list has already updated its count, and the count before the change is not known here. A
    // count of 1 may have come from 0, so it refreshes the look even when it came from 2.
    if (checked == 0 || checked == 1 || HasMultiStateCheckBox())
        UpdateLook();
    Notify(u"NID_ITEM_CHECK_CHANGE", notification ? notification->GetPayload() : nullptr);
    return 1;
}

KWRESULT LCheckedComboBox::Initialize()
{
    // Found before the base initialises, so that the overrides of this class have the list should
    // the base call them.
    mCheckedListBoxRCPtr = FindChildAs<LCheckedListBox>(this, u"listBox");
    if (LComboBox::Initialize() < 0 || !mCheckedListBoxRCPtr)
        return E_FAIL;
    const RCPtr<LCheckedListBox> list = mCheckedListBoxRCPtr;
    const RCPtr<LButton> box = GetCheckBoxChild();
    if (box)
        box->SetUseParentToolTip(true);
    list->SetDropDownMode(true);
    if (list->GetIconCount() > 0) {
        mShowsIcons = true;
        if (box)
            box->SetIndicatorOnly(mShowsIcons);
    }
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    mNotificationHandlerRCPtr->RegisterForNotification(&LCheckedComboBox::OnItemCheckChange,
                                                       RCPtr<LNotificationDistributor>(list.Get()),
                                                       u"NID_ITEM_CHECK_CHANGE");
    return 0;
}

KWRESULT LCheckedComboBox::OnCreated()
{
    RCPtr<LBitmap> icon;
    // GetItemIcon gives null for an index past the last item, so only a negative one has to be
    // kept from the cast to unsigned.
    if (mCheckedListBoxRCPtr && mSelectedIndex >= 0)
        icon = mCheckedListBoxRCPtr->GetItemIcon(static_cast<std::uint32_t>(mSelectedIndex));
    PutIconOnCheckBox(icon);
    return LComboBox::OnCreated();
}

} // namespace KW
