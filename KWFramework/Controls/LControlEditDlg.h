#pragma once

#include "KWFramework/Controls/LDialog.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

namespace KW {

class LControlDescriptor;

// The skin editor's control editor: a modeless dialog that edits one
// control descriptor, of a running control or of a description alone. GUI
// thread only.
class LControlEditDlg : public LDialog {
public:
    LControlEditDlg(const RCPtr<LControl>& parent, const WideString& name);

    // The editor of the descriptor (newly opened or already open); null for
    // a null descriptor or when the dialog cannot be made.
    static RCPtr<LControlEditDlg> OpenForDescriptor(const RCPtr<LControlDescriptor>& descriptor,
                                                    const StringArray& ancestorNames);
    // The editor of the running control; null for a null control or when
    // the dialog cannot be made.
    static RCPtr<LControlEditDlg> OpenForControl(const RCPtr<LControl>& control);
    // The editor of the edited control's sub-control of that name.
    RCPtr<LControlEditDlg> OpenChildControlEditor(const WideString& childName);

protected:
    ~LControlEditDlg() override;
};

// Asks every open control editor to close, the last opened first; false as
// soon as one stays open.
bool CloseAllControlEditors();
// True while any control editor is open.
bool AnyControlEditorOpen();

} // namespace KW
