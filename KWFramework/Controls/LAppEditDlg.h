#pragma once

#include "KWFramework/Controls/LDialog.h"

namespace KW {

class LControlEditDlg;

// The skin editor's application editor: a modeless dialog that edits a
// working copy of the running application's description. At most one is
// open. GUI thread only.
class LAppEditDlg : public LDialog {
public:
    LAppEditDlg(const RCPtr<LControl>& parent, const WideString& name);

    // Opens the one application editor or brings it forward; null when it
    // cannot be made.
    static RCPtr<LAppEditDlg> Open();
    // Asks the open editor to close as its window's close box would; true
    // when it closed.
    bool RequestClose();
    // The control editor of the shown skin's top-level control of that name.
    RCPtr<LControlEditDlg> OpenControlEditor(const WideString& name, bool showLive);
    // Writes the description to the skin folder and regenerates the sources.
    KWRESULT SaveSkinFiles();

protected:
    ~LAppEditDlg() override;
};

// The open application editor, null when none is open.
RCPtr<LAppEditDlg> GetOpenAppEditor();
// Saves through the open application editor; E_FAIL when none is open.
KWRESULT SaveFromControlEditor();

} // namespace KW
