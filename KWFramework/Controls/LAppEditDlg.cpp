/*
 * Answers as an application editor that is not open: the calls that hand out an editor give null,
 * both saves give E_FAIL, and RequestClose reports it closed. Callers must test the pointers
 * before use.
 */
#include "KWFramework/Controls/LAppEditDlg.h"

#include "KWFramework/Controls/LControlEditDlg.h"

namespace KW {

LAppEditDlg::LAppEditDlg(const RCPtr<LControl>& parent, const WideString& name) : LDialog(parent, name) {}

LAppEditDlg::~LAppEditDlg() = default;

RCPtr<LAppEditDlg> LAppEditDlg::Open() { return nullptr; }

bool LAppEditDlg::RequestClose() { return true; }

RCPtr<LControlEditDlg> LAppEditDlg::OpenControlEditor(const WideString&, bool) { return nullptr; }

KWRESULT LAppEditDlg::SaveSkinFiles() { return E_FAIL; }

RCPtr<LAppEditDlg> GetOpenAppEditor() { return nullptr; }

KWRESULT SaveFromControlEditor() { return E_FAIL; }

} // namespace KW
