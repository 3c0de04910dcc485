#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LPanel.h"

#include <cstdint>

namespace KW {

class LButton;
class LComboBox;
class LLabel;
class LNonClientList;
class LNumericUpDown;
class LPartEditPanel;

// The skin editor's panel for one non-client list: the docked parts drawn
// around a look's client area. The list's name is shown in an editable combo
// box whose first entry, "<No NonClientList defined>", means no list; the
// user steps through the docked parts ("comboBoxShowDockedPart"), adds a
// copy of the last one, removes the selected one, and edits the selected
// one: its visual part in an embedded part panel ("panelPart"), its sides,
// offsets and own width and height. For a look that may inherit its list,
// "buttonOverrideNonClientList" says whether it has one of its own.
//
// Lists and docked parts are interned values: every edit makes (or finds)
// another list, shows it and reports it as one "NID_VALUE_CHANGE" without
// payload on the panel's own distributor; the owner then reads it with
// GetNonClientList. Adding and removing a docked part report it too.
// SetNonClientList reports nothing.
//
// A child that is missing or of another class makes Initialize fail
// (E_FAIL, named in the debug log); the other operations then do nothing
// and return E_FAIL. GUI thread only.
class LNonClientListEditPanel : public LControlLevel<LNonClientListEditPanel, LPanel> {
public:
    LNonClientListEditPanel(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;
    KWRESULT ReleaseInternalReferences() override;

    // Appends a copy of the last docked part, shows the new list and
    // reports it; nothing without a list that has docked parts.
    virtual KWRESULT AddDockedPart();
    // Removes the selected docked part, shows the new list and reports it;
    // nothing without a valid selection.
    virtual KWRESULT RemoveDockedPart();

    // Shows a list (null: none). With the override allowed the override
    // button is offered and set to overrideOn; otherwise it is on and hidden.
    KWRESULT SetNonClientList(const RCPtr<LNonClientList>& list, bool overrideAllowed, bool overrideOn);
    // The current list; null when the override is allowed and off.
    KWRESULT GetNonClientList(RCPtr<LNonClientList>& list) const;

protected:
    ~LNonClientListEditPanel() override;

    NHRESULT OnOverrideOrExpandChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnNameSelection(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnDockedPartSelection(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnDockedPartEdit(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnAddRemoveClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnRenameNonClientList(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

private:
    // "<No NonClientList defined>" and the named lists.
    void FillListNames();
    // Shows a list made from the docked parts and reports it.
    void ShowEditedList(const RCPtr<LNonClientList>& list);
    std::uint32_t GetDockedPartCount() const;

    RCPtr<LPanel> mHeaderRCPtr;
    RCPtr<LPanel> mNameCollapseButtonRCPtr;
    RCPtr<LPanel> mEditNonClientListRCPtr;
    RCPtr<LPanel> mDockedPartSelectionRCPtr;
    RCPtr<LButton> mOverrideRCPtr;
    RCPtr<LButton> mExpandCollapseRCPtr;
    RCPtr<LComboBox> mNameRCPtr;
    RCPtr<LButton> mAddDockedPartRCPtr;
    RCPtr<LComboBox> mShowDockedPartRCPtr;
    RCPtr<LLabel> mNumberDockedPartsRCPtr;
    RCPtr<LButton> mRemoveDockedPartRCPtr;
    RCPtr<LPanel> mDockingRCPtr;
    RCPtr<LPartEditPanel> mPartRCPtr;
    RCPtr<LButton> mEnabledBottomRCPtr;
    RCPtr<LButton> mEnabledHeightRCPtr;
    RCPtr<LButton> mEnabledLeftRCPtr;
    RCPtr<LButton> mEnabledRightRCPtr;
    RCPtr<LButton> mEnabledTopRCPtr;
    RCPtr<LButton> mEnabledWidthRCPtr;
    RCPtr<LNumericUpDown> mDockingBottomRCPtr;
    RCPtr<LNumericUpDown> mDockingHeightRCPtr;
    RCPtr<LNumericUpDown> mDockingLeftRCPtr;
    RCPtr<LNumericUpDown> mDockingRightRCPtr;
    RCPtr<LNumericUpDown> mDockingTopRCPtr;
    RCPtr<LNumericUpDown> mDockingWidthRCPtr;
    bool mOverrideAllowed = false;
    RCPtr<LNonClientList> mCurrentRCPtr;
    bool mUpdating = false;
    bool mPartShown = false;
    // Set once every child is bound.
    bool mBound = false;
    // The name box's context menu reports to this panel; that reference
    // counts as internal.
    bool mMenuTargetHeld = false;
};

} // namespace KW
