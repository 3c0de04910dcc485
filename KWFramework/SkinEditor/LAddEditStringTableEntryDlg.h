#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LDialog.h"

namespace KW {

class LComboBox;
class LTextBox;

// The small modal dialog that adds or edits one string-table entry: its id
// (typed, or picked from every id known to the string tables so far), its
// text and its help text ("dialogAddEditStringTableEntry" of the editor
// skin). Ids are taken in upper case; OK is refused while the id is empty.
// In the text, "\n" and "\t" stand for a line feed and a tab and are decoded
// when the values are read. The dialog changes no string table itself.
// GUI thread only.
class LAddEditStringTableEntryDlg : public LControlLevel<LAddEditStringTableEntryDlg, LDialog> {
public:
    LAddEditStringTableEntryDlg(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;

    // Edit mode: the caption "LABEL_EDIT_STRING_TABLE_ENTRY" of the dialog's
    // table, the id selected (added to the list when unknown), the text and
    // help as given. E_FAIL for an empty id, after the caption is set.
    KWRESULT SetupForEdit(const WideString& id, const WideString& value, const WideString& help);
    // E_FAIL, the outputs untouched, without the id combo or with an empty
    // id; else 0.
    KWRESULT GetValues(WideString& id, WideString& value, WideString& help) const;

protected:
    ~LAddEditStringTableEntryDlg() override;

    NHRESULT OnIdValidating(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnDialogClosing(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

private:
    RCPtr<LComboBox> mIdRCPtr;
    RCPtr<LTextBox> mValueRCPtr;
    RCPtr<LTextBox> mHelpRCPtr;
};

} // namespace KW
