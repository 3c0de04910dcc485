#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LComboBox.h"

namespace KW {

class LBitmap;
class LButton;
class LCheckedListBox;

// A combo box whose list is a checked list box and which owns a check box
// of its own, its child "checkBox". The combo box shows through its looks
// (0 to 6 while no item is checked, 7 to 13 while one is) and through a
// three-state check box (a multi-state button of three states) whether
// none, some or all items are checked. In a list with icons the check box
// only indicates: it shows the selected item's icon and checked state.
// The list's check changes are passed on as the combo box's own
// "NID_ITEM_CHECK_CHANGE". GUI thread only.
class LCheckedComboBox : public LControlLevel<LCheckedComboBox, LComboBox> {
public:
    LCheckedComboBox(const RCPtr<LControl>& parent, const WideString& name);

    // Checks or unchecks one item, then follows with the check box and the
    // look. Nothing without checked list, for an index out of range or
    // when the state does not change.
    virtual void UpdateCheckState(std::int32_t index, bool checked);

    KWRESULT SetItemCount(std::int32_t count) override;
    std::int32_t SetSelectedIndex(std::int32_t index) override;
    KWRESULT UpdateLook() override;
    KWRESULT Initialize() override;
    KWRESULT OnCreated() override;

    RCPtr<LButton> GetCheckBoxChild() const;
    bool HasMultiStateCheckBox() const;
    // The check box shows only its state (and icons) without pressed looks,
    // and so do the list's check boxes.
    void SetCheckBoxesFixedLook(bool on);
    KWRESULT SetItemIcon(std::int32_t index, const RCPtr<LBitmap>& icon);
    const RCPtr<LCheckedListBox>& GetCheckedListBox() const { return mCheckedListBoxRCPtr; }
    bool ShowsIcons() const { return mShowsIcons; }

protected:
    ~LCheckedComboBox() override;

    NHRESULT OnItemCheckChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    // A multi-state check box of three states: none, some, all.
    bool HasThreeStateCheckBox() const;
    void SetCheckBoxValueForCount(std::int32_t checked);
    void PutIconOnCheckBox(const RCPtr<LBitmap>& icon);

    RCPtr<LCheckedListBox> mCheckedListBoxRCPtr;
    bool mShowsIcons = false;
};

} // namespace KW
