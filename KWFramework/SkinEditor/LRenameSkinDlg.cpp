/*
 * Asks for a new name, checks it against names in use and hands it back with the way to apply it.
 * Initialize binds the skin's children by name and must run first. SetupForRename comes next, and
 * ShowBranchOptions and SetTakenFileNames only after it, because it resets what they set. Text and
 * button changes both end in EnableOKForNewName, which uses the same IsExistingName test as the
 * getters, so the state of OK and the results follow one rule.
 */
#include "KWFramework/SkinEditor/LRenameSkinDlg.h"

#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionWriter.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/Utilities/Storage/CaseMapping.h"

#include <algorithm>

namespace KW {

namespace {

// With requireSize a visible button must also cover an area: bounds of 80 by 0 count as not
// showing. A null control is allowed and never shows, so a button the skin lacks needs no test by
// the caller.
bool RenameButtonShows(const LControl* control, bool requireSize)
{
    if (control == nullptr || !control->GetLayout() || !control->GetLayout()->visible)
        return false;
    return !requireSize || (control->GetBounds().width > 0 && control->GetBounds().height > 0);
}

// The file a name gives, as a disk that ignores case sees it.
std::u16string RenameFileKey(const WideString& name)
{
    // Stored and typed names both pass through here before they are compared; a change to one side
    // alone would make names of the same file differ.
    return CaseMapping::ToLower(MakeSafeFileName(name).GetView());
}

} // namespace

LRenameSkinDlg::LRenameSkinDlg(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LRenameSkinDlg::~LRenameSkinDlg()
{
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LRenameSkinDlg::Initialize()
{
    const KWRESULT result = LDialog::Initialize();
    if (Failed(result))
        return result;
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    mCurrentNameRCPtr = FindChildAs<LTextBox>(this, u"textBoxCurrentSkinName");
    if (mCurrentNameRCPtr)
        mCurrentNameRCPtr->SetReadOnly(true);
    mNewNameRCPtr = FindChildAs<LTextBox>(this, u"textBoxNewSkinName");
    if (mNewNameRCPtr)
        mNotificationHandlerRCPtr->RegisterForNotification(&LRenameSkinDlg::OnNewNameTextChange,
                                                           RCPtr<LNotificationDistributor>(mNewNameRCPtr.Get()),
                                                           u"NID_TEXTBOX_TEXT_CHANGE");
    mRenameAllRCPtr = FindChildAs<LButton>(this, u"buttonRenameAllInstances");
    mBranchRCPtr = FindChildAs<LButton>(this, u"buttonBranchToNewSkin");
    mBranchAndRevertRCPtr = FindChildAs<LButton>(this, u"buttonBranchAndRevertAllOthers");
    // Makes renaming everywhere the starting choice. GetMode never reads this button: mode 0 is
    // what remains when neither branch button is on.
    if (mRenameAllRCPtr)
        mRenameAllRCPtr->SetOn(true);
    // A name may be taken for a branch and free for a rename.
    for (LButton* button : {mRenameAllRCPtr.Get(), mBranchRCPtr.Get(), mBranchAndRevertRCPtr.Get()})
        if (button != nullptr)
            mNotificationHandlerRCPtr->RegisterForNotification(&LRenameSkinDlg::OnWayChange,
                                                               RCPtr<LNotificationDistributor>(button),
                                                               u"NID_VALUE_CHANGE");
    mOKRCPtr = FindChildAs<LButton>(this, u"buttonOK");
    if (mOKRCPtr)
        mOKRCPtr->SetEnabled(false);
    return 0;
}

void LRenameSkinDlg::ProcessRootWindowAquired()
{
    // Here the branch button must also have a size to count as showing; the later calls go by its
    // visible flag alone.
    UpdateCaption(true);
    LDialog::ProcessRootWindowAquired();
}

KWRESULT LRenameSkinDlg::SetupForRename(const WideString& kind, const WideString& currentName,
                                        const StringArray& existingNames)
{
    for (LButton* button : {mRenameAllRCPtr.Get(), mBranchRCPtr.Get(), mBranchAndRevertRCPtr.Get()})
        if (button != nullptr)
            button->SetVisible(false);
    mKind = kind;
    // Forgets the file rules of an earlier use, so a caller that needs them calls
    // SetTakenFileNames after this method, not before.
    mTakenFileNames.clear();
    mKeepsOwnFile = false;
    mCurrentName = currentName;
    // If the argument is the member itself, RemoveAll would empty the list before it is read, so
    // that case leaves it alone.
    if (&existingNames != &mExistingNames) {
        mExistingNames.RemoveAll();
        for (std::uint32_t i = 0; i < existingNames.GetCount(); ++i)
            mExistingNames.Add(existingNames.GetAt(i));
    }
    // The window took its caption when it was made, before the kind was known.
    UpdateCaption(false);
    return mCurrentNameRCPtr ? mCurrentNameRCPtr->SetText(currentName) : E_FAIL;
}

void LRenameSkinDlg::ShowBranchOptions(bool show)
{
    // Only visibility changes. GetMode goes by which button is on, so hiding the buttons does not
    // set the mode back to 0.
    for (LButton* button : {mRenameAllRCPtr.Get(), mBranchRCPtr.Get(), mBranchAndRevertRCPtr.Get()})
        if (button != nullptr)
            button->SetVisible(show);
    UpdateCaption(false);
}

void LRenameSkinDlg::SetTakenFileNames(const StringArray& names)
{
    mTakenFileNames.clear();
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
        mTakenFileNames.push_back(RenameFileKey(names.GetAt(i)));
    // Set even for an empty list: the skin's own file is still taken for a branch when no other
    // skin is named.
    mKeepsOwnFile = true;
    EnableOKForNewName();
}

std::int32_t LRenameSkinDlg::GetMode() const
{
    if (mBranchRCPtr && mBranchRCPtr->IsOn())
        return 1;
    if (mBranchAndRevertRCPtr && mBranchAndRevertRCPtr->IsOn())
        return 2;
    return 0;
}

bool LRenameSkinDlg::IsExistingName(const WideString& name, std::int32_t mode) const
{
    // The exact match comes first and holds in every mode. With "Blue" both an existing name and a
    // taken file name, "blue" passes this loop, but its key equals the stored one and the search
    // at the end reports it as taken.
    for (std::uint32_t i = 0; i < mExistingNames.GetCount(); ++i)
        if (mExistingNames.GetAt(i) == name)
            return true;
    if (!mKeepsOwnFile)
        return false;
    const std::u16string key = RenameFileKey(name);
    // A branch keeps the skin in its file beside the new one: the skin's
    // own file is another skin's then. A rename takes the file with it.
    if (mode != 0 && key == RenameFileKey(mCurrentName))
        return true;
    return std::find(mTakenFileNames.begin(), mTakenFileNames.end(), key) != mTakenFileNames.end();
}

NHRESULT LRenameSkinDlg::OnNewNameTextChange(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    EnableOKForNewName();
    return 1;
}

NHRESULT LRenameSkinDlg::OnWayChange(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    EnableOKForNewName();
    return 1;
}

void LRenameSkinDlg::EnableOKForNewName()
{
    if (!mOKRCPtr || !mNewNameRCPtr)
        return;
    const WideString& name = mNewNameRCPtr->GetText();
    mOKRCPtr->SetEnabled(!name.IsEmpty() && !IsExistingName(name, GetMode()));
}

KWRESULT LRenameSkinDlg::GetNewName(WideString& name) const
{
    // An empty name, typed or from a missing box, gets no check of its own here;
    // EnableOKForNewName holds that rule.
    name = mNewNameRCPtr ? mNewNameRCPtr->GetText() : WideString();
    return IsExistingName(name, GetMode()) ? E_FAIL : 0;
}

KWRESULT LRenameSkinDlg::GetNewNameAndMode(WideString& name, std::int32_t& mode) const
{
    mode = GetMode();
    // Held in a local until the test passes, since on failure the caller's name must stay as it
    // was. The mode read above serves both the test and the result, so the two agree.
    const WideString typed = mNewNameRCPtr ? mNewNameRCPtr->GetText() : WideString();
    if (IsExistingName(typed, mode))
        return E_FAIL;
    name = typed;
    return 0;
}

void LRenameSkinDlg::UpdateCaption(bool requireSize)
{
    WideString caption;
    if (RenameButtonShows(mBranchRCPtr.Get(), requireSize)) {
        caption = WideString(u"Rename/Branch Skin");
    } else {
        caption = WideString(u"Rename ");
        caption.Append(mKind);
    }
    const RCPtr<LRootWindow> root = GetRootWindow();
    const RCPtr<LControl> rootControl = root ? root->GetRootControl() : RCPtr<LControl>();
    if (rootControl)
        rootControl->SetText(caption);
    else
        SetText(caption);
    if (IWindowOSServices* services = root ? root->GetServices() : nullptr)
        services->SetWindowText(caption);
}

} // namespace KW
