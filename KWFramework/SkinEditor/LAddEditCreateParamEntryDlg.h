#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LDialog.h"

#include <cstdint>

namespace KW {

class LComboBox;
class LNumericUpDown;
class LTextBox;

// The small modal dialog that adds or edits one creation parameter: its id
// (typed, or picked from every id known to the parameter tables so far),
// its type (Boolean, Integer, Real, String) and its value, entered in the
// control of that type ("dialogAddEditCreateParam" of the editor skin). Ids
// are taken in upper case; OK is refused while the id is empty; in edit
// mode the type is fixed. The dialog changes no parameter table itself.
// GUI thread only.
class LAddEditCreateParamEntryDlg : public LControlLevel<LAddEditCreateParamEntryDlg, LDialog> {
public:
    LAddEditCreateParamEntryDlg(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;

    // Edit mode: the caption "LABEL_EDIT_CREATE_PARAM" of the dialog's
    // table, the value loaded into the control of its type (numbers read as
    // the C library's atoi and atof read them, without the locale), the type
    // chosen and fixed, the id selected (added when unknown). E_FAIL for an
    // empty id or a type above 3, after the caption is set.
    KWRESULT SetupForEdit(const WideString& id, const WideString& value, const std::int32_t& type);
    // The id, the value as text ("True"/"False", "%d" of the integer cut
    // toward zero, "%f" of the real, the string) and the type index. E_FAIL
    // without the id combo, with an empty id or no type.
    KWRESULT GetValues(WideString& id, WideString& value, std::int32_t& type) const;

protected:
    ~LAddEditCreateParamEntryDlg() override;

    NHRESULT OnTypeSelectionChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnIdValidating(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnDialogClosing(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

private:
    // Shows the value control of the selected type and hides the others.
    void ShowValueControlOfType();

    RCPtr<LComboBox> mIdRCPtr;
    RCPtr<LTextBox> mStringValueRCPtr;
    RCPtr<LComboBox> mBooleanValueRCPtr;
    RCPtr<LNumericUpDown> mIntegerValueRCPtr;
    RCPtr<LNumericUpDown> mRealValueRCPtr;
    RCPtr<LComboBox> mTypeRCPtr;
};

} // namespace KW
