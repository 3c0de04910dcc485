// The control editor's looks tab: the skin of the control, its look list and
// the look of each entry, renaming looks and skins, and the look list
// dialog.

#include "KWFramework/SkinEditor/LControlEditDlg.h"

#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/Application/ShellServices.h"
#include "KWFramework/ControlBase/DescriptorOperations.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/SkinNames.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/SkinEditor/LEditLookListDlg.h"
#include "KWFramework/Controls/LLabel.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/SkinEditor/LLookEditPanel.h"
#include "KWFramework/SkinEditor/LRenameSkinDlg.h"
#include "KWFramework/Controls/LTabControl.h"
#include "KWFramework/SkinEditor/SkinEditorWindows.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Utilities/Storage/TextFormatter.h"

#include <vector>

namespace KW {

namespace {

WideString LooksTabOwnString(const LControl* control, const char16_t* id)
{
    WideString text;
    if (control != nullptr && control->GetStringTable())
        control->GetStringTable()->GetString(id, text);
    return text;
}

// A skin text used as a format with one number: only that is filled.
WideString LooksTabFormatCount(const WideString& format, std::uint32_t count)
{
    char16_t buffer[512];
    const FormatArg args[] = {FormatArg(count)};
    TextFormatter::Format(buffer, 512, format.GetView(), args);
    return WideString(buffer);
}

// Skins that the editor made for a name typed into the skin box. The
// registry keeps a skin only while someone holds it, and the new name is to
// stay offered for the class.
std::vector<RCPtr<LSkinDescriptor>>& LooksTabMadeSkins()
{
    static std::vector<RCPtr<LSkinDescriptor>>* const skins = new std::vector<RCPtr<LSkinDescriptor>>();
    return *skins;
}

const LLookEditPanel* LooksTabSenderPanel(NotificationDistributorRCPtr distributor)
{
    return dynamic_cast<const LLookEditPanel*>(distributor.Get());
}

} // namespace

WideString LControlEditDlg::LookItemText(std::uint32_t index) const
{
    if (mRuntimeControlRCPtr)
        return mRuntimeControlRCPtr->GetLookName(index);
    char16_t buffer[64];
    const FormatArg args[] = {FormatArg(index)};
    TextFormatter::Format(buffer, 64, std::u16string_view(u"Look Index %02u:"), args);
    return WideString(buffer);
}

void LControlEditDlg::FillLookNames()
{
    if (!mLookNameRCPtr)
        return;
    StringArray names;
    GetLookNames(names, false);
    mLookNameRCPtr->SetItems(names);
}

void LControlEditDlg::SelectLookName(const WideString& name)
{
    if (!mLookNameRCPtr)
        return;
    const RCPtr<LListBox> list = mLookNameRCPtr->GetListBox();
    std::int32_t found = -1;
    if (list) {
        for (std::uint32_t i = 0; i < list->GetItemCount() && found < 0; ++i) {
            const RCPtr<LTaggableObject> data = list->GetItemData(i);
            if (data && data->ToString() == name)
                found = static_cast<std::int32_t>(i);
        }
    }
    if (found >= 0) {
        mLookNameRCPtr->SetSelectedIndex(found);
    } else {
        mLookNameRCPtr->SetText(name);
        mLookNameRCPtr->SetSelectedIndex(-1);
    }
}

void LControlEditDlg::ShowExternalFileFlag()
{
    if (!mIsExternalFileRCPtr)
        return;
    const LSkinDescriptor* skin = mWorkingDescriptorRCPtr ? mWorkingDescriptorRCPtr->GetSkin().Get() : nullptr;
    const bool wasUpdating = mUpdating;
    mUpdating = true;
    mIsExternalFileRCPtr->SetOn(skin != nullptr && skin->IsStoredExternally());
    mUpdating = wasUpdating;
}

void LControlEditDlg::RefreshLookTab()
{
    if (!mWorkingDescriptorRCPtr)
        return;
    const RCPtr<LControl> hold(this);
    const bool wasUpdating = mUpdating;
    mUpdating = true;
    const RCPtr<LSkinDescriptor> skin = mWorkingDescriptorRCPtr->GetSkin();

    ShowSkinInBox(skin ? skin->GetSkinName() : WideString());
    ShowExternalFileFlag();

    if (mActiveSuffixesRCPtr) {
        StringArray suffixes;
        const RCPtr<LControlFactory>& factory = GetCurrentControlFactory();
        const LApplicationDescriptor* description = factory ? factory->GetApplicationDescriptor().Get() : nullptr;
        const std::int32_t index = gFrameworkApp != nullptr ? gFrameworkApp->GetCurrentSkinIndex()
                                                            : (factory ? factory->GetCurrentSkinIndex() : -1);
        if (description != nullptr && index >= 0 &&
            static_cast<std::uint32_t>(index) < description->mAppSkins.GetCount() &&
            description->mAppSkins.GetAt(static_cast<std::uint32_t>(index)))
            suffixes = description->mAppSkins.GetAt(static_cast<std::uint32_t>(index))->GetName().suffixes;
        if (suffixes.GetCount() > 0) {
            mActiveSuffixesRCPtr->SetEnabled(true);
            mActiveSuffixesRCPtr->SetItems(suffixes);
            mActiveSuffixesRCPtr->SetText(LooksTabOwnString(mActiveSuffixesRCPtr.Get(), u"LABEL"));
        } else {
            mActiveSuffixesRCPtr->SetItems(StringArray());
            mActiveSuffixesRCPtr->SetText(WideString(u"No Active Suffixes"));
            mActiveSuffixesRCPtr->SetEnabled(false);
        }
    }

    const LookDescriptorList* looks = skin ? skin->GetLooks().Get() : nullptr;
    const std::uint32_t count = looks != nullptr ? looks->GetCount() : 0;
    if (mNumLooksRCPtr)
        mNumLooksRCPtr->SetText(LooksTabFormatCount(LooksTabOwnString(mNumLooksRCPtr.Get(), u"LABEL"), count));
    FillLookNames();
    if (mSelectedLookRCPtr) {
        mSelectedLookRCPtr->SetItemCount(static_cast<std::int32_t>(count));
        for (std::uint32_t i = 0; i < count; ++i)
            mSelectedLookRCPtr->SetItemText(static_cast<std::int32_t>(i), LookItemText(i));
        std::int32_t kept = mSelectedLookRCPtr->GetSelectedIndex();
        if (kept < 0 || static_cast<std::uint32_t>(kept) >= count)
            kept = 0;
        mSelectedLookRCPtr->SetSelectedIndex(-1);
        // The selection is handled at once and loads the entry into the two
        // look panels.
        mSelectedLookRCPtr->SetSelectedIndex(kept);
    }
    mUpdating = wasUpdating;
}

void LControlEditDlg::OnSelectedLookChange()
{
    if (!mSelectedLookRCPtr || !mWorkingDescriptorRCPtr)
        return;
    const std::int32_t index = mSelectedLookRCPtr->GetSelectedIndex();
    if (index < 0)
        return;
    const RCPtr<LSkinDescriptor> skin = mWorkingDescriptorRCPtr->GetSkin();
    const LookDescriptorList* looks = skin ? skin->GetLooks().Get() : nullptr;
    const RCPtr<LLookDescriptor> entry = looks != nullptr && static_cast<std::uint32_t>(index) < looks->GetCount()
                                             ? looks->GetAt(static_cast<std::uint32_t>(index))
                                             : RCPtr<LLookDescriptor>();
    RCPtr<LFontDescriptor> font;
    GetEffectiveFont(font);
    if (!entry) {
        mSelectedLookRCPtr->SetSelectedIndex(index - 1);
        return;
    }
    if (mOriginalLookRCPtr)
        mOriginalLookRCPtr->SetLook(entry, false, font);
    if (mOverrideLookRCPtr)
        mOverrideLookRCPtr->SetLook(entry, true, font);
    // Showing an entry's look name is not a choice of look: taken as one,
    // it would rebuild the entry without its overrides and count as an
    // edit.
    const bool wasUpdating = mUpdating;
    mUpdating = true;
    SelectLookName(entry->GetBaseLook() ? entry->GetBaseLook()->GetName() : WideString());
    mUpdating = wasUpdating;
}

NHRESULT LControlEditDlg::OnLookNameChange()
{
    if (mUpdating || !mLookNameRCPtr)
        return 0;
    const RCPtr<LLookDescriptor> entry = LLookDescriptor::Create(FindLookDescriptor(mLookNameRCPtr->GetText(), true));
    if (!entry && mLookNameRCPtr->GetSelectedIndex() != 0) {
        mLookNameRCPtr->SetSelectedIndex(0);
        return 1;
    }
    BusyScope busy(WideString(u"Loading Look..."));
    RCPtr<LFontDescriptor> font;
    GetEffectiveFont(font);
    if (mOriginalLookRCPtr)
        mOriginalLookRCPtr->SetLook(entry, false, font);
    if (mOverrideLookRCPtr)
        mOverrideLookRCPtr->SetLook(entry, true, font);
    RequestUpdate(false);
    return 0;
}

void LControlEditDlg::ApplySelectedLook()
{
    if (!mSelectedLookRCPtr || !mOriginalLookRCPtr || !mOverrideLookRCPtr || !mWorkingDescriptorRCPtr)
        return;
    const std::int32_t index = mSelectedLookRCPtr->GetSelectedIndex();
    const RCPtr<LSkinDescriptor> skin = mWorkingDescriptorRCPtr->GetSkin();
    LookDescriptorList* looks = skin ? skin->GetLooks().Get() : nullptr;
    if (index < 0 || looks == nullptr || static_cast<std::uint32_t>(index) >= looks->GetCount())
        return;
    RCPtr<LLookDescriptor> entry;
    mOriginalLookRCPtr->BuildLookDescriptor(entry);
    if (entry)
        mOverrideLookRCPtr->ApplyToLookDescriptor(entry);
    looks->GetData()[index] = entry;
    const bool wasUpdating = mUpdating;
    mUpdating = true;
    SelectLookName(entry && entry->GetBaseLook() ? entry->GetBaseLook()->GetName() : WideString());
    mUpdating = wasUpdating;
}

NHRESULT LControlEditDlg::OnLookTabSelected(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (!mLookTabControlRCPtr)
        return 0;
    const bool original = mLookTabControlRCPtr->GetSelectedIndex() == 0;
    if (const RCPtr<LLabel> header = FindChildAs<LLabel>(mAddRemoveSelectLookRCPtr.Get(), u"labelEditLookListHeader"))
        header->SetText(LooksTabOwnString(header.Get(), original ? u"LABEL" : u"LABEL_OVERRIDES"));
    if (mLookNameRCPtr)
        mLookNameRCPtr->SetEnabled(original);
    if (mEditLookListRCPtr)
        mEditLookListRCPtr->SetEnabled(original);
    return 0;
}

void LControlEditDlg::ShowSkinInBox(const WideString& name)
{
    if (!mSkinNameRCPtr || !mWorkingDescriptorRCPtr)
        return;
    const RCPtr<LControl> hold(this);
    const bool wasUpdating = mUpdating;
    mUpdating = true;
    StringArray skinNames;
    CollectSkinNames(mWorkingDescriptorRCPtr->GetClassName(), skinNames);
    mSkinNameRCPtr->SetItems(skinNames);
    const RCPtr<LListBox> list = mSkinNameRCPtr->GetListBox();
    std::int32_t index = list ? list->FindItemByText(name, true) : -1;
    // The skin a control has is registered, and so listed; should it not
    // be, the box names it all the same.
    if (index < 0 && !name.IsEmpty())
        index = mSkinNameRCPtr->AddItemText(name);
    mSkinNameRCPtr->SetSelectedIndex(-1);
    if (index >= 0)
        mSkinNameRCPtr->SetSelectedIndex(index);
    else
        mSkinNameRCPtr->SetText(name);
    mUpdating = wasUpdating;
}

void LControlEditDlg::OnSkinChosen()
{
    if (mUpdating || !mSkinNameRCPtr)
        return;
    TakeSkin(mSkinNameRCPtr->GetText());
}

void LControlEditDlg::TakeSkin(const WideString& name)
{
    if (!mWorkingDescriptorRCPtr || !mWorkingDescriptorRCPtr->GetSkin())
        return;
    const RCPtr<LControl> hold(this);
    const RCPtr<LSkinDescriptor> current = mWorkingDescriptorRCPtr->GetSkin();
    if (name == current->GetSkinName() || name.IsEmpty())
        return;
    const RCPtr<LSkinIdentifier> identifier = MakeSkinIdentifier(mWorkingDescriptorRCPtr->GetClassName(), name);
    if (const RCPtr<LSkinDescriptor> found = FindSkinAsKept(identifier.Get())) {
        const RCPtr<LSkinDescriptor> copy = found->Clone(name, false);
        if (mSelectedLookRCPtr)
            mSelectedLookRCPtr->SetSelectedIndex(-1);
        copy->CopyLookOverrides(ConstRCPtr<LookDescriptorList>(current->GetLooks().Get()));
        // The copy, and the control's own copies of the sub-controls that
        // SetSkin may make, leave out where their skins are kept, and an
        // edit shares this skin into every control of the name: the control
        // takes the skin as it is kept, its own file and every
        // sub-control's, so that one skin name stays one skin in the saved
        // files.
        SetSkinAsKept(*mWorkingDescriptorRCPtr, copy, *found);
        RefreshLookTab();
    } else {
        // A new skin of the class under the typed name; the control keeps
        // its own skin.
        LooksTabMadeSkins().push_back(current->Clone(name, false));
    }
    RequestUpdate(true);
}

void LControlEditDlg::EditLookList()
{
    if (!mWorkingDescriptorRCPtr || !mWorkingDescriptorRCPtr->GetSkin())
        return;
    const RCPtr<LControl> hold(this);
    const RCPtr<LRootWindow> window = CreateEditorDialog(u"dialogEditLookList", kFrameSystemMenu);
    const RCPtr<LEditLookListDlg> dialog(window ? dynamic_cast<LEditLookListDlg*>(window->GetRootControl().Get())
                                                : nullptr);
    if (!dialog)
        return;
    const RCPtr<LSkinDescriptor> skin = mWorkingDescriptorRCPtr->GetSkin();
    char16_t title[1024];
    const WideString format = LooksTabOwnString(dialog.Get(), u"LABEL");
    const FormatArg args[] = {FormatArg(skin->GetSkinName().GetText()),
                              FormatArg(mWorkingDescriptorRCPtr->GetInstanceName().GetText())};
    TextFormatter::Format(title, 1024, format.GetView(), args);
    dialog->SetText(WideString(title));
    {
        BusyScope busy(WideString(u"Loading LookList Edit Dialog..."));
        dialog->SetLookList(skin->GetLooks(), mRuntimeControlRCPtr);
    }
    if (dialog->RunModal() != 1)
        return;
    RCPtr<LookDescriptorList> looks;
    dialog->GetLookList(looks);
    skin->SetLooks(looks);
    if (mSelectedLookRCPtr) {
        std::int32_t kept = mSelectedLookRCPtr->GetSelectedIndex();
        const std::int32_t count = looks ? static_cast<std::int32_t>(looks->GetCount()) : 0;
        mSelectedLookRCPtr->SetSelectedIndex(-1);
        mSelectedLookRCPtr->SetItemCount(count);
        for (std::int32_t i = 0; i < count; ++i)
            mSelectedLookRCPtr->SetItemText(i, LookItemText(static_cast<std::uint32_t>(i)));
        if (kept >= count)
            kept = count - 1;
        mSelectedLookRCPtr->SetSelectedIndex(kept);
    }
    RequestUpdate(false);
}

void LControlEditDlg::RenameOrBranchSkin()
{
    if (!mWorkingDescriptorRCPtr || !mWorkingDescriptorRCPtr->GetSkin())
        return;
    const RCPtr<LControl> hold(this);
    const WideString className = mWorkingDescriptorRCPtr->GetClassName();
    WideString newName;
    std::int32_t mode = 0;
    {
        const RCPtr<LRootWindow> window = CreateEditorDialog(u"dialogRenameSkin", kFrameSystemMenu);
        const RCPtr<LRenameSkinDlg> dialog(window ? dynamic_cast<LRenameSkinDlg*>(window->GetRootControl().Get())
                                                  : nullptr);
        if (!dialog)
            return;
        StringArray skinNames;
        CollectSkinNames(className, skinNames);
        const WideString currentName = mWorkingDescriptorRCPtr->GetSkin()->GetSkinName();
        dialog->SetupForRename(WideString(u"Skin"), currentName, skinNames);
        // A skin kept in a file of its own must not take the file of
        // another skin of the class: the save would refuse the two, or
        // the next load read one for both. Its own file under a name that
        // differs in case stays its own.
        if (mWorkingDescriptorRCPtr->GetSkin()->IsStoredExternally()) {
            StringArray others;
            for (std::uint32_t i = 0; i < skinNames.GetCount(); ++i)
                if (!(skinNames.GetAt(i) == currentName))
                    others.Add(skinNames.GetAt(i));
            dialog->SetTakenFileNames(others);
        }
        dialog->ShowBranchOptions(true);
        if (dialog->RunModal() != 1)
            return;
        if (Failed(dialog->GetNewNameAndMode(newName, mode)))
            return;
    }
    if (newName.IsEmpty())
        return;
    DescriptorList excluded;
    ListDescriptorsKeptFromEdits(excluded);
    if (mode == 0) {
        RenameSkinName(mWorkingDescriptorRCPtr->GetSkin()->GetSkinIdentifier().Get(), newName, excluded);
    } else {
        // A branch is kept where its source is, in a file of its own (of
        // its new name) when the source is; its sub-controls keep theirs,
        // the very descriptors of the shared list.
        const RCPtr<LSkinDescriptor> branch = mWorkingDescriptorRCPtr->GetSkin()->Clone(newName, false);
        branch->CopyStorage(*mWorkingDescriptorRCPtr->GetSkin());
        LooksTabMadeSkins().push_back(branch);
        if (mode == 2 && mSnapshotDescriptorRCPtr && mSnapshotDescriptorRCPtr->GetSkin()) {
            mWorkingDescriptorRCPtr->SetSkin(mSnapshotDescriptorRCPtr->GetSkin());
            RefreshLookTab();
            RequestUpdate(true);
        }
        if (mSelectedLookRCPtr)
            mSelectedLookRCPtr->SetSelectedIndex(-1);
    }
    // The skin box lists the class's skins again and shows the new name,
    // and the control takes that skin, as a choice in the box gives it: the
    // renamed or branched skin (a branch made for mode 2 carries the edits
    // the others were reverted from), never another whose name differs
    // only in case. Left out, the box would name a skin the control does
    // not have, and a branch that no control uses would not reach the
    // saved files.
    ShowSkinInBox(newName);
    TakeSkin(newName);
}

NHRESULT LControlEditDlg::OnRenameLook(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    if (!mWorkingDescriptorRCPtr || !mLookNameRCPtr || !notification)
        return 0;
    if (!IsMenuItemActivation(notification, u"NID_RENAME_COMPONENT"))
        return 0;
    const RCPtr<LControl> hold(this);
    const WideString oldName = mLookNameRCPtr->GetText();
    StringArray names;
    GetLookNames(names, true);
    WideString newName;
    if (!AskNewComponentName(WideString(u"Look"), oldName, names, newName))
        return 0;
    RenameLook(oldName, newName);
    mUpdating = true;
    FillLookNames();
    if (const RCPtr<LListBox> list = mLookNameRCPtr->GetListBox())
        mLookNameRCPtr->SetSelectedIndex(list->SelectItemByText(newName, -1, true));
    mUpdating = false;
    return 0;
}

NHRESULT LControlEditDlg::OnCopyTextDescriptor(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    const LLookEditPanel* sender = LooksTabSenderPanel(distributor);
    if (!mWorkingDescriptorRCPtr || sender == nullptr || !mWorkingDescriptorRCPtr->GetSkin())
        return 0;
    const bool fromOverride = sender == mOverrideLookRCPtr.Get();
    // The text to copy: the built look's override, else its base look's.
    // An override panel builds no look, so a copy from it finds nothing and
    // changes nothing.
    RCPtr<LLookDescriptor> built;
    sender->BuildLookDescriptor(built);
    if (!built)
        return 0;
    RCPtr<LLookTextDescriptor> text = built->GetTextOverride();
    if (text && text.Get() == LLookTextDescriptor::GetNoText().Get())
        text = nullptr;
    if (!text && built->GetBaseLook())
        text = built->GetBaseLook()->GetText();
    if (!text)
        return 0;
    LookDescriptorList* looks = mWorkingDescriptorRCPtr->GetSkin()->GetLooks().Get();
    if (looks == nullptr)
        return 0;
    for (std::uint32_t i = 0; i < looks->GetCount(); ++i) {
        const RCPtr<LLookDescriptor> entry = looks->GetAt(i);
        if (!entry)
            continue;
        if (fromOverride) {
            entry->SetParts(entry->GetClientPartOverride(), entry->GetNonClientListOverride(), text);
            continue;
        }
        RCPtr<LDockedPart> clientPart;
        RCPtr<LNonClientList> nonClientList;
        RCPtr<LLookTextDescriptor> baseText;
        entry->GetBaseParts(clientPart, nonClientList, baseText);
        if (entry->GetClientPartOverride())
            clientPart = entry->GetClientPartOverride();
        if (entry->GetNonClientListOverride())
            nonClientList = entry->GetNonClientListOverride();
        if (nonClientList && nonClientList.Get() == LNonClientList::GetEmpty().Get())
            nonClientList = nullptr;
        RCPtr<LLookDescriptor> replaced =
            LLookDescriptor::Create(MakeLookDescriptorBase(clientPart, nonClientList, text));
        if (!replaced)
            continue;
        replaced->SetParts(entry->GetClientPartOverride(), entry->GetNonClientListOverride(), entry->GetTextOverride());
        looks->GetData()[i] = replaced;
    }
    return 0;
}

} // namespace KW
