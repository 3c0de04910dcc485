/*
 * Fills and reads back the form for one string-table entry; the entry lives only in the child
 * controls between the two. Initialize binds those controls, lists the known ids in the combo and
 * registers the two handlers, so it has to run before SetupForEdit or GetValues can reach a
 * control. While the dialog is open, the handlers act on the notification payloads of the id box
 * and of the closing dialog. GetValues is the step that turns the typed escapes into real
 * characters.
 */
#include "KWFramework/SkinEditor/LAddEditStringTableEntryDlg.h"

#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/SkinEditor/SkinEditorWindows.h"

namespace KW {

namespace {

// "\n" and "\t" (backslash and letter) as a line feed and a tab, left to
// right; any other backslash stays.
WideString DecodeEntryEscapes(const WideString& text)
{
    const std::u16string_view in = text.GetView();
    std::u16string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        // The test of i + 1 comes before in[i + 1] is read, so a backslash at the very end is
        // copied as it is. For the four characters a, \, n, b the pair at index 1 gives one line
        // feed, the extra ++i passes over the n, and three characters come out.
        if (in[i] == u'\\' && i + 1 < in.size() && (in[i + 1] == u'n' || in[i + 1] == u't')) {
            out.push_back(in[i + 1] == u'n' ? u'\n' : u'\t');
            ++i;
        } else {
            out.push_back(in[i]);
        }
    }
    return WideString(std::u16string_view(out));
}

} // namespace

LAddEditStringTableEntryDlg::LAddEditStringTableEntryDlg(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name)
{
}

LAddEditStringTableEntryDlg::~LAddEditStringTableEntryDlg()
{
    // The handler was built with a pointer to this dialog and is held by an inherited member.
    // Without this line the reference would go only after the dialog's own members are already
    // destroyed.
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LAddEditStringTableEntryDlg::Initialize()
{
    const KWRESULT result = LDialog::Initialize();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    if (!mNotificationHandlerRCPtr)
        return result;
    mIdRCPtr = FindChildAs<LComboBox>(this, u"comboTextBoxStringTableEntryID");
    // A child the skin does not have stays null here, and the methods below test each pointer
    // before they use it.
    if (mIdRCPtr) {
        if (mIdRCPtr->HasTextBox())
            mIdRCPtr->SetAddTypedItems(true);
        const Array<WideString>& known = KnownStringIds();
        StringArray ids;
        for (std::uint32_t i = 0; i < known.GetCount(); ++i)
            ids.Add(known.GetAt(i));
        mIdRCPtr->SetItems(ids);
        mNotificationHandlerRCPtr->RegisterForNotification(&LAddEditStringTableEntryDlg::OnIdValidating,
                                                           RCPtr<LNotificationDistributor>(mIdRCPtr.Get()),
                                                           u"NID_TEXTBOX_VALIDATING");
    }
    mValueRCPtr = FindChildAs<LTextBox>(this, u"textBoxStringTableEntryValue");
    mHelpRCPtr = FindChildAs<LTextBox>(this, u"textBoxStringTableEntryHelp");
    if (mHelpRCPtr)
        mHelpRCPtr->SetUseDisplayText(true);
    mNotificationHandlerRCPtr->RegisterForNotification(&LAddEditStringTableEntryDlg::OnDialogClosing,
                                                       RCPtr<LNotificationDistributor>(this), u"NID_DIALOG_CLOSING");
    return 0;
}

NHRESULT LAddEditStringTableEntryDlg::OnIdValidating(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    EditorDialogParts::AcceptInUpperCase(notification->GetPayload());
    return 1;
}

NHRESULT LAddEditStringTableEntryDlg::OnDialogClosing(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    // The payload goes along so that the helper can refuse the close. Without the combo nothing is
    // refused, and GetValues then reports E_FAIL.
    if (mIdRCPtr)
        EditorDialogParts::RefuseOkWithEmptyText(notification->GetPayload(), GetResult(), *mIdRCPtr);
    return 1;
}

KWRESULT LAddEditStringTableEntryDlg::SetupForEdit(const WideString& id, const WideString& value,
                                                   const WideString& help)
{
    EditorDialogParts::SetCaptionFromTable(*this, u"LABEL_EDIT_STRING_TABLE_ENTRY");
    if (id.IsEmpty())
        return E_FAIL;
    if (mIdRCPtr)
        EditorDialogParts::SelectOrAddItem(*mIdRCPtr, id);
    // The text goes in as stored, without encoding. A real line feed has no backslash before it,
    // so decoding passes it through unchanged when the value is read back.
    if (mValueRCPtr)
        mValueRCPtr->SetText(value);
    if (mHelpRCPtr)
        mHelpRCPtr->SetText(help);
    return 0;
}

KWRESULT LAddEditStringTableEntryDlg::GetValues(WideString& id, WideString& value, WideString& help) const
{
    // The id is tested before the first assignment; that order is what leaves the outputs alone on
    // failure.
    if (!mIdRCPtr || mIdRCPtr->GetText().IsEmpty())
        return E_FAIL;
    id = mIdRCPtr->GetText();
    // Escapes are decoded in the value only; the help text is handed on as the control gives it.
    value = mValueRCPtr ? DecodeEntryEscapes(mValueRCPtr->GetText()) : WideString();
    help = mHelpRCPtr ? mHelpRCPtr->GetText() : WideString();
    return 0;
}

} // namespace KW
