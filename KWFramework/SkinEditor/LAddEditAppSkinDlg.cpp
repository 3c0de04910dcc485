/*
 * Moves an app skin's name and suffixes between an AppSkinName and two text boxes. Initialize
 * finds the boxes and registers for the closing notification, SetSkinNames fills them for an edit,
 * and GetSkinName reads them back after the dialog closes. The suffix list travels as one dotted
 * text, built by JoinSkinSuffixes and split by ParseSkinSuffixes. Either box may be missing from
 * the skin, so each use tests its pointer first.
 */
#include "KWFramework/SkinEditor/LAddEditAppSkinDlg.h"

#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LCancelArgs.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/SkinEditor/SkinEditorWindows.h"

#include <string>
#include <string_view>

namespace KW {

LAddEditAppSkinDlg::LAddEditAppSkinDlg(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name)
{
}

LAddEditAppSkinDlg::~LAddEditAppSkinDlg()
{
    mSkinSuffixesRCPtr = nullptr;
    mSkinNameRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LAddEditAppSkinDlg::Initialize()
{
    const KWRESULT result = LDialog::Initialize();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    if (!mNotificationHandlerRCPtr)
        return result;
    mSkinNameRCPtr = FindChildAs<LTextBox>(this, u"textBoxSkinName");
    mSkinSuffixesRCPtr = FindChildAs<LTextBox>(this, u"textBoxSkinSuffixes");
    mNotificationHandlerRCPtr->RegisterForNotification(&LAddEditAppSkinDlg::OnDialogClosing,
                                                       RCPtr<LNotificationDistributor>(this), u"NID_DIALOG_CLOSING");
    return result;
}

KWRESULT LAddEditAppSkinDlg::SetSkinNames(const Array<AppSkinName>& names, std::int32_t editIndex)
{
    // The caller may pass the list that GetExistingNames returns; it is then kept as it stands.
    if (&names != &mExistingNames)
        mExistingNames = names;
    if (editIndex < 0)
        return E_FAIL;
    EditorDialogParts::SetCaptionFromTable(*this, u"LABEL_EDIT_SKIN_DIALOG");
    // The window took its caption when it was made.
    if (const RCPtr<LRootWindow>& root = GetRootWindow(); root && root->GetRootControl().Get() == this)
        if (IWindowOSServices* services = root->GetServices())
            services->SetWindowText(GetText());
    // The names and the edit caption are already set here, so E_FAIL does not mean that nothing
    // changed. With two names, index 2 ends here.
    if (static_cast<std::uint32_t>(editIndex) >= mExistingNames.GetCount())
        return E_FAIL;
    const AppSkinName& edited = mExistingNames.GetAt(static_cast<std::uint32_t>(editIndex));
    if (mSkinNameRCPtr)
        mSkinNameRCPtr->SetText(edited.name);
    if (mSkinSuffixesRCPtr)
        mSkinSuffixesRCPtr->SetText(JoinSkinSuffixes(edited.suffixes));
    return 0;
}

KWRESULT LAddEditAppSkinDlg::GetSkinName(AppSkinName& name) const
{
    if (!mSkinNameRCPtr || !mSkinSuffixesRCPtr || mSkinNameRCPtr->GetText().IsEmpty())
        return E_FAIL;
    name.name = mSkinNameRCPtr->GetText();
    ParseSkinSuffixes(mSkinSuffixesRCPtr->GetText(), name.suffixes);
    return 0;
}

NHRESULT LAddEditAppSkinDlg::OnDialogClosing(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    auto* args = dynamic_cast<LCancelArgs*>(notification->GetPayload().Get());
    // Only an OK (result 1) can be held back; a cancelled dialog closes whatever the boxes
    // contain.
    if (args == nullptr || GetResult() != 1 || !mSkinNameRCPtr || !mSkinSuffixesRCPtr)
        return 1;
    if (mSkinNameRCPtr->GetText().IsEmpty())
        args->cancel = 1;
    return 1;
}

void ParseSkinSuffixes(const WideString& text, StringArray& suffixes)
{
    suffixes.RemoveAll();
    std::u16string piece;
    for (const char16_t unit : text.GetView()) {
        if (unit == u'.') {
            suffixes.Add(WideString(std::u16string_view(piece)));
            piece.clear();
        } else {
            piece.push_back(unit);
        }
    }
    // Only a non-empty tail is added. "A..B" gives A at the first dot, an empty suffix at the
    // second and B here.
    if (!piece.empty())
        suffixes.Add(WideString(std::u16string_view(piece)));
}

WideString JoinSkinSuffixes(const StringArray& suffixes)
{
    WideString text;
    for (std::uint32_t i = 0; i < suffixes.GetCount(); ++i) {
        // An empty last suffix is lost on the way back: Large and an empty one join to "Large.",
        // which parses to Large alone.
        if (i > 0)
            text.Append(WideString(u"."));
        text.Append(suffixes.GetAt(i));
    }
    return text;
}

} // namespace KW
