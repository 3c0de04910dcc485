/*
 * Answers each request for a control editor with null, the result callers also get when no dialog
 * can be made; in step with that, closing reports success and no editor counts as open.
 */
#include "KWFramework/Controls/LControlEditDlg.h"

namespace KW {

LControlEditDlg::LControlEditDlg(const RCPtr<LControl>& parent, const WideString& name) : LDialog(parent, name) {}

LControlEditDlg::~LControlEditDlg() = default;

RCPtr<LControlEditDlg> LControlEditDlg::OpenForDescriptor(const RCPtr<LControlDescriptor>&, const StringArray&)
{
    return nullptr;
}

RCPtr<LControlEditDlg> LControlEditDlg::OpenForControl(const RCPtr<LControl>&) { return nullptr; }

RCPtr<LControlEditDlg> LControlEditDlg::OpenChildControlEditor(const WideString&) { return nullptr; }

bool CloseAllControlEditors() { return true; }

bool AnyControlEditorOpen() { return false; }

} // namespace KW
