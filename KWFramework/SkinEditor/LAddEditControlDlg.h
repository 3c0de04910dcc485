#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LDialog.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

namespace KW {

class LComboBox;
class LListBox;
class LTextBox;

// The modal dialog that adds or edits a control: its class (picked among
// the classes of every known control descriptor, or typed), its name
// (letters and digits only) and one of the skins registered for the class
// ("dialogAddEditChildControl" of the editor skin). OK is enabled only for
// a name that none of the existing names equals, ignoring case, and is
// refused without a class, a name, or a skin while the class has skins.
// The dialog changes no descriptor itself. GUI thread only.
class LAddEditControlDlg : public LControlLevel<LAddEditControlDlg, LDialog> {
public:
    LAddEditControlDlg(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;

    // Refills the skin list with the skins of the class and selects the
    // first; the count of skins, or E_FAIL without a skin list.
    virtual KWRESULT UpdateSkinList(const WideString& className);

    // Edit mode: the caption "LABEL_EDIT_CHILD_DIALOG", the class selected
    // (added when unknown), the name shown. E_FAIL when either is empty.
    KWRESULT SetupForEdit(const WideString& className, const WideString& controlName);
    // 1 for an empty name; 0 when a skin of exactly that name is now
    // selected; else E_FAIL with the first skin selected.
    KWRESULT SelectSkin(const WideString& skinName);
    // The names the control's name must differ from (a copy is kept).
    KWRESULT SetExistingNames(const StringArray& names);

    // E_FAIL without the class combo or when either text is empty.
    KWRESULT GetClassAndName(WideString& className, WideString& controlName) const;
    // The selected skin's name: 0, or 1 with an empty name when none is
    // selected.
    KWRESULT GetSkinName(WideString& skinName) const;

protected:
    ~LAddEditControlDlg() override;

    NHRESULT OnDialogClosing(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnClassSelectionChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnNameTextChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

private:
    std::int32_t GetSelectedSkinIndex() const;

    RCPtr<LComboBox> mClassRCPtr;
    RCPtr<LTextBox> mNameRCPtr;
    RCPtr<LListBox> mSkinsRCPtr;
    StringArray mExistingNames;
};

} // namespace KW
