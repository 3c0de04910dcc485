#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/Controls/LDialog.h"

#include <cstdint>

namespace KW {

class LButton;
class LMenuDescriptor;
class LMultiColumnListBox;

// The modal dialog that edits a control's look list ("dialogEditLookList"
// of the editor skin): one row per look index, labelled by the labelling
// control's look names (else "Look Index %02u:"), each with a choice of
// the registered looks or "< No Look Defined >". Row 0 always names a look:
// it offers no "< No Look Defined >" (unless the registry names no look at
// all) and shows the first look for an entry without one. The user inserts
// a copy of the selected entry, removes it, or copies an entry onto another
// through the buttons and the list's context menu. The list is never
// emptied: removing is refused, and offered nowhere, at one row.
//
// The dialog works on its rows: every operation reads them into a fresh
// look list, changes it and shows it again; the caller's list is never
// changed. GUI thread only.
class LEditLookListDlg : public LControlLevel<LEditLookListDlg, LDialog> {
public:
    LEditLookListDlg(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;

    // Shows the list (null: none) with rows labelled by the control's look
    // names (null: numbered); selects row 0. E_FAIL without the list box.
    KWRESULT SetLookList(const RCPtr<LookDescriptorList>& looks, const RCPtr<LControl>& labelControl);
    // Fills the list (made when null) from the rows: each row's chosen look,
    // an entry without a look for a name that finds none.
    KWRESULT GetLookList(RCPtr<LookDescriptorList>& looks) const;

    // Inserts the selected row's entry once more before it; E_FAIL without
    // a selected row.
    KWRESULT InsertLook();
    // Removes the selected row's entry; E_FAIL without a selected row or
    // when it is the only one.
    KWRESULT RemoveLook();
    // The entry of look index from replaces the one of index to;
    // E_INVALIDARG for an index past the rows.
    KWRESULT CopyLook(std::uint32_t from, std::uint32_t to);
    // The context menu for the selected row; empty without one.
    RCPtr<LMenuDescriptor> BuildContextMenu() const;

    const RCPtr<LMultiColumnListBox>& GetList() const { return mListRCPtr; }

    // The choice that stands for an entry without a look.
    static const char16_t* const kNoLookDefined;

protected:
    ~LEditLookListDlg() override;

    NHRESULT OnButtonClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnListItemRightClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnMenuItem(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

private:
    // The label of row i.
    WideString RowLabel(std::uint32_t index) const;
    // Reads the rows, lets the change act on the list, shows it again and
    // selects the row (when it exists).
    template <class Change>
    KWRESULT RebuildWith(Change change, std::int32_t selectAfter);

    RCPtr<LButton> mAddLookRCPtr;
    RCPtr<LButton> mRemoveLookRCPtr;
    RCPtr<LMultiColumnListBox> mListRCPtr;
    RCPtr<LControl> mLabelControlRCPtr;
};

} // namespace KW
