/*
 * Runs the choice of a control's class, name and skin, and keeps the three inputs consistent while
 * the user edits. A change of class refills the skin list through UpdateSkinList, and a change of
 * name decides whether OK is enabled. Closing with OK checks class, name and skin once more and
 * can be cancelled. For an edit the caller uses SetupForEdit first and SelectSkin after it,
 * because choosing a class puts the skin selection back to the first entry. The results are read
 * with GetClassAndName and GetSkinName.
 */
#include "KWFramework/SkinEditor/LAddEditControlDlg.h"

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/ControlBase/DescriptorOperations.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LCancelArgs.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/SkinEditor/SkinEditorWindows.h"

namespace KW {

namespace {

// The characters a control name may hold, in this order.
const char16_t kControlNameCharacters[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";

} // namespace

LAddEditControlDlg::LAddEditControlDlg(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name)
{
}

LAddEditControlDlg::~LAddEditControlDlg()
{
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LAddEditControlDlg::Initialize()
{
    const KWRESULT result = LDialog::Initialize();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    if (!mNotificationHandlerRCPtr)
        return result;
    mClassRCPtr = FindChildAs<LComboBox>(this, u"comboTextBoxControlClassName");
    mNameRCPtr = FindChildAs<LTextBox>(this, u"textBoxControlName");
    mSkinsRCPtr = FindChildAs<LListBox>(this, u"listBoxSkinName");
    if (mClassRCPtr && mClassRCPtr->HasTextBox())
        mClassRCPtr->SetAddTypedItems(true);
    if (mNameRCPtr)
        mNameRCPtr->SetCharacterFilter(WideString(kControlNameCharacters), true);
    if (mClassRCPtr) {
        StringArray classes;
        GetControlClassNames(classes);
        for (std::uint32_t i = 0; i < classes.GetCount(); ++i)
            mClassRCPtr->InsertItem(mClassRCPtr->GetItemCount(), CreateStringWrapper(classes.GetAt(i)));
    }
    mNotificationHandlerRCPtr->RegisterForNotification(&LAddEditControlDlg::OnDialogClosing,
                                                       RCPtr<LNotificationDistributor>(this), u"NID_DIALOG_CLOSING");
    if (mClassRCPtr)
        mNotificationHandlerRCPtr->RegisterForNotification(&LAddEditControlDlg::OnClassSelectionChange,
                                                           RCPtr<LNotificationDistributor>(mClassRCPtr.Get()),
                                                           u"NID_SELECTION_CHANGE");
    if (mNameRCPtr)
        mNotificationHandlerRCPtr->RegisterForNotification(&LAddEditControlDlg::OnNameTextChange,
                                                           RCPtr<LNotificationDistributor>(mNameRCPtr.Get()),
                                                           u"NID_TEXTBOX_TEXT_CHANGE");
    if (mClassRCPtr) {
        // The skin list is filled directly here, so it does not depend on the selection
        // notification being delivered this early. Should that arrive too, the list is emptied and
        // filled with the same skins again.
        mClassRCPtr->SetSelectedIndex(0);
        UpdateSkinList(mClassRCPtr->GetText());
    }
    // The dialog starts without an accepted name. OnNameTextChange is what enables the button
    // later.
    if (const RCPtr<LButton> ok = FindChildAs<LButton>(this, u"buttonOK"))
        ok->SetEnabled(false);
    return result;
}

KWRESULT LAddEditControlDlg::UpdateSkinList(const WideString& className)
{
    if (!mSkinsRCPtr)
        return E_FAIL;
    // The local reference keeps the list box alive through the calls below, even if the member
    // were reset meanwhile.
    const RCPtr<LListBox> list = mSkinsRCPtr;
    list->RemoveAllItems();
    StringArray skins;
    const std::int32_t count = SkinUtils::GetSkinNames(className, skins);
    KWRESULT result = count;
    // A negative count is an error code and skips the fill. The old skins are gone by then, so
    // after a failure the list does not show those of the previous class.
    if (count >= 0)
        result = list->SetItems(skins);
    if (list->GetItemCount() > 0)
        list->SetSelection(0, -1, true);
    // A success code of SetItems is replaced by the count: three skins give 3, a class without
    // skins gives 0.
    return Failed(result) ? result : count;
}

NHRESULT LAddEditControlDlg::OnClassSelectionChange(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (mClassRCPtr)
        UpdateSkinList(mClassRCPtr->GetText());
    return 1;
}

NHRESULT LAddEditControlDlg::OnNameTextChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    // The cast makes both sides pointers to the same base class, so the comparison tells whether
    // the name box itself sent the change.
    if (!mNameRCPtr || distributor.Get() != static_cast<LNotificationDistributor*>(mNameRCPtr.Get()))
        return 1;
    const RCPtr<LButton> ok = FindChildAs<LButton>(this, u"buttonOK");
    if (!ok)
        return 1;
    const WideString& name = mNameRCPtr->GetText();
    // With "Button1" among the existing names, "button1" disables OK and "Button2" enables it. A
    // caller that edits a control should leave that control's own name out of the list, or its
    // unchanged name counts as taken.
    ok->SetEnabled(!name.IsEmpty() && mExistingNames.Find(name, CaseSensitivity::Insensitive, 0) < 0);
    return 1;
}

NHRESULT LAddEditControlDlg::OnDialogClosing(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    auto* args = dynamic_cast<LCancelArgs*>(notification->GetPayload().Get());
    if (args == nullptr || GetResult() != 1 || !mNameRCPtr || !mClassRCPtr)
        return 1;
    // A missing selection matters only while the list has entries; a class without skins can be
    // accepted without one.
    const bool noSkin = mSkinsRCPtr && mSkinsRCPtr->GetItemCount() > 0 && GetSelectedSkinIndex() < 0;
    if (noSkin || mClassRCPtr->GetText().IsEmpty() || mNameRCPtr->GetText().IsEmpty())
        args->cancel = 1;
    return 1;
}

KWRESULT LAddEditControlDlg::SetupForEdit(const WideString& className, const WideString& controlName)
{
    // The caption changes before the arguments are checked, so it stays in edit mode even when
    // E_FAIL follows.
    EditorDialogParts::SetCaptionFromTable(*this, u"LABEL_EDIT_CHILD_DIALOG");
    if (className.IsEmpty() || controlName.IsEmpty())
        return E_FAIL;
    if (mClassRCPtr && mClassRCPtr->GetListBox()) {
        std::int32_t index = mClassRCPtr->GetListBox()->FindItemByText(className, true);
        // A class missing from the list is added, and the index of the new item is selected. A
        // negative index from both attempts leaves the current class selected.
        if (index < 0)
            index = mClassRCPtr->AddItemText(className);
        if (index >= 0)
            mClassRCPtr->SetSelectedIndex(index);
    }
    if (mNameRCPtr)
        mNameRCPtr->SetText(controlName);
    return 0;
}

KWRESULT LAddEditControlDlg::SelectSkin(const WideString& skinName)
{
    if (skinName.IsEmpty())
        return 1;
    if (!mSkinsRCPtr)
        return E_FAIL;
    if (mSkinsRCPtr->SelectItemByText(skinName, -1, true) >= 0)
        return 0;
    // Falling back to the first skin keeps a selection in place, which OnDialogClosing requires
    // while the list has entries. E_FAIL still tells the caller that the wanted skin was not
    // found.
    if (mSkinsRCPtr->GetItemCount() > 0)
        mSkinsRCPtr->SetSelection(0, -1, true);
    return E_FAIL;
}

KWRESULT LAddEditControlDlg::SetExistingNames(const StringArray& names)
{
    // Without this test, passing the dialog's own list would empty it before the copy.
    if (&names != &mExistingNames) {
        mExistingNames.RemoveAll();
        for (std::uint32_t i = 0; i < names.GetCount(); ++i)
            mExistingNames.Add(names.GetAt(i));
    }
    return 0;
}

KWRESULT LAddEditControlDlg::GetClassAndName(WideString& className, WideString& controlName) const
{
    if (!mClassRCPtr)
        return E_FAIL;
    // Both outputs are written before the check, so on E_FAIL they may hold a partial answer, such
    // as a class with an empty name.
    className = mClassRCPtr->GetText();
    controlName = mNameRCPtr ? mNameRCPtr->GetText() : WideString();
    return className.IsEmpty() || controlName.IsEmpty() ? E_FAIL : 0;
}

std::int32_t LAddEditControlDlg::GetSelectedSkinIndex() const
{
    if (!mSkinsRCPtr)
        return -1;
    const std::vector<std::uint32_t>& selected = mSkinsRCPtr->GetSelectedIndices();
    return selected.empty() ? -1 : static_cast<std::int32_t>(selected.front());
}

KWRESULT LAddEditControlDlg::GetSkinName(WideString& skinName) const
{
    const std::int32_t index = GetSelectedSkinIndex();
    // An index of 0 or more implies that the skin list exists, since GetSelectedSkinIndex gives -1
    // without one.
    const RCPtr<LTaggableObject> item =
        index >= 0 ? mSkinsRCPtr->GetItemData(static_cast<std::uint32_t>(index)) : RCPtr<LTaggableObject>();
    skinName = item ? item->ToString() : WideString();
    return skinName.IsEmpty() ? 1 : 0;
}

} // namespace KW
