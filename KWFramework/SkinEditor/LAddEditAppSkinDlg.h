#pragma once

#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LDialog.h"
#include "KWFramework/Utilities/Storage/Array.h"

#include <cstdint>

namespace KW {

class LTextBox;

// The modal dialog that names an app skin ("dialogAddEditSkin" of the editor
// skin): its name and its suffixes, typed as one text with "." between them
// (Large.Dark). OK with an empty name keeps the dialog open, without a
// message. The dialog changes no description itself: the skins panel reads
// the name back after OK. GUI thread only.
class LAddEditAppSkinDlg : public LControlLevel<LAddEditAppSkinDlg, LDialog> {
public:
    LAddEditAppSkinDlg(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;

    // Keeps the names of the description's skins. For an edit (editIndex 0
    // or more) the caption becomes "LABEL_EDIT_SKIN_DIALOG" of the dialog's
    // table, and a name of the list is shown in the two boxes (0); anything
    // else leaves the boxes empty and gives E_FAIL (a new skin passes -1).
    KWRESULT SetSkinNames(const Array<AppSkinName>& names, std::int32_t editIndex);
    // The typed name and suffixes; E_FAIL without the boxes or for an
    // empty name.
    KWRESULT GetSkinName(AppSkinName& name) const;

    const Array<AppSkinName>& GetExistingNames() const { return mExistingNames; }

protected:
    ~LAddEditAppSkinDlg() override;

    NHRESULT OnDialogClosing(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

private:
    RCPtr<LTextBox> mSkinNameRCPtr;
    RCPtr<LTextBox> mSkinSuffixesRCPtr;
    Array<AppSkinName> mExistingNames;
};

// The suffix list of a typed suffix text: every "." ends a piece, which is
// kept even when empty; the last piece is kept when it is not empty
// ("Large.Dark" gives Large and Dark, ".Dark" an empty suffix and Dark,
// "Large." Large alone, "" none).
void ParseSkinSuffixes(const WideString& text, StringArray& suffixes);
// The suffixes with "." between them: the inverse of ParseSkinSuffixes for
// lists without empty suffixes.
WideString JoinSkinSuffixes(const StringArray& suffixes);

} // namespace KW
