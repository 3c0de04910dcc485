#include "KWFramework/SkinEditor/LControlEditDlg.h"

#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Application/ShellServices.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/DescriptorOperations.h"
#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LSkinIdentifier.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LCancelArgs.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/SkinEditor/LControlEditStringPropertyPanel.h"
#include "KWFramework/SkinEditor/LFontSelectionPanel.h"
#include "KWFramework/Controls/LLabel.h"
#include "KWFramework/SkinEditor/LLookEditPanel.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Controls/LPanel.h"
#include "KWFramework/SkinEditor/LSizeOrPositionPanel.h"
#include "KWFramework/Controls/LTabControl.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/SkinEditor/SkinEditorWindows.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/Utilities/Storage/TextFormatter.h"

#include <algorithm>
#include <vector>

namespace KW {

namespace {

constexpr const char16_t* kControlEditorUpdateRequest = u"NID_CONTROL_EDIT_DLG_UPDATE_AND_RESKIN_REQ";
constexpr const char16_t* kControlEditorReloadRequest = u"NID_CONTROL_EDIT_DLG_UPDATE_RESKIN_AND_RELOAD_REQ";
constexpr const char16_t* kControlEditorUpdated = u"NID_CONTROL_EDIT_DLG_DESCRIPTOR_UPDATED";
constexpr const char16_t* kControlEditorGotoChild = u"NID_MENU_GOTO_CHILD";
constexpr const char16_t* kControlEditorGotoParent = u"NID_MENU_GOTO_PARENT";
constexpr const char16_t* kControlEditorExport = u"NID_MENU_FILE_EXPORT";

// The go-to-child menu mirrors the sub-control tree; descriptions can be
// deep or cyclic, so the mirror stops at this depth and item count.
constexpr int kControlEditorMenuDepth = 24;
constexpr std::uint32_t kControlEditorMenuItems = 4096;

bool ControlEditorRootWindowListed(const LRootWindow* root)
{
    const std::vector<LRootWindow*>& windows = GetRootWindows();
    return root != nullptr && std::find(windows.begin(), windows.end(), root) != windows.end();
}

constexpr const char16_t* kAppEditsExported = u"NID_APP_EDITS_EXPORTED";

// Empties the pending edits whenever a save is announced on the main queue,
// whether or not a control editor is open to hear it. It lives with the
// process-wide state, which holds it for the whole run.
class ControlEditorSaveListener : public LNotificationClient {
public:
    // Registers with the main queue unless it already is.
    void Listen();
    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override;
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override;

private:
    const LNotificationDistributor* mQueue = nullptr;
};

struct ControlEditorProcessState {
    std::vector<RCPtr<LControlEditDlg>> open;
    // Editors closed with unsaved edits since the last save, in the order
    // they closed: the path of each, and the snapshot it would have gone
    // back to. The snapshots are kept out of every merge.
    struct Pending {
        RCPtr<LControlDescriptor> snapshot;
        LControlEditDlg::ChildLists childLists;
        std::uint64_t sequence = 0;
    };
    bool pendingEdits = false;
    StringArray pendingList;
    std::vector<Pending> pendingSnapshots;
    // The sequence number of the last snapshot taken.
    std::uint64_t snapshots = 0;
    RCPtr<ControlEditorSaveListener> saveListener{new ControlEditorSaveListener()};
    ControlEditorServices services;
};

ControlEditorProcessState& ControlEditorState()
{
    static ControlEditorProcessState* const state = new ControlEditorProcessState();
    return *state;
}

void ForgetPendingEdits()
{
    ControlEditorProcessState& state = ControlEditorState();
    state.pendingEdits = false;
    state.pendingList.RemoveAll();
    state.pendingSnapshots.clear();
}

void ControlEditorSaveListener::Listen()
{
    const RCPtr<LNotificationCenter>& queue = GetMainNotificationQueue();
    if (!queue || queue.Get() == mQueue)
        return;
    if (RegisterWithDistributor(RCPtr<LNotificationDistributor>(queue.Get()), kAppEditsExported) != nullptr)
        mQueue = queue.Get();
}

void ControlEditorSaveListener::ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    if (notification && WideString(notification->GetId()) == kAppEditsExported)
        ForgetPendingEdits();
}

KWRESULT ControlEditorSaveListener::RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id)
{
    if (distributor.Get() == mQueue)
        mQueue = nullptr;
    return LNotificationClient::RemoveRegistration(distributor, id);
}

// Keeps the snapshots as they were taken, the open editors' and the
// pending ones: an edit that reaches every use of a control or of a skin
// must not reach what a "No" puts back.
void ExcludeSnapshots(DescriptorList& excluded)
{
    const ControlEditorProcessState& state = ControlEditorState();
    for (const RCPtr<LControlEditDlg>& open : state.open)
        if (open->GetSnapshotDescriptor())
            excluded.Add(open->GetSnapshotDescriptor());
    for (const ControlEditorProcessState::Pending& pending : state.pendingSnapshots)
        excluded.Add(pending.snapshot);
}

// A clone of the descriptor with its own copies of what it shares and what
// an edit elsewhere may write into in place: its string table, its
// creation parameters, its layout (a parent's editor writes a child's
// orders into it) and its font. A snapshot is made so, and no editor's
// edit changes it after it is taken (only the application editor's own
// changes of the control reach it: imported texts, a new name, class or
// skin); a snapshot put back is copied so again, so that the snapshot
// itself is never what a control or a use gets.
RCPtr<LControlDescriptor> CopyWithOwnParts(const LControlDescriptor& source)
{
    const RCPtr<LControlDescriptor> copy = source.Clone(source.GetInstanceName());
    copy->SetStringTable(CopyStringTable(ConstRCPtr<LStringTable>(source.GetStringTable().Get())));
    const RCPtr<LCreateParamTable>& params = source.GetCreateParams();
    copy->SetCreateParams(params ? MakeCreateParamTable(params->GetEntries()) : RCPtr<LCreateParamTable>());
    // Not through SetLayoutDescriptor, which keeps the shared object when
    // the copy is equal to it.
    copy->ReplaceLayout(source.GetLayout() ? source.GetLayout()->Clone() : RCPtr<LLayoutDescriptor>());
    if (source.GetFont()) {
        RCPtr<LFontDescriptor> font;
        source.GetFont()->Clone(font);
        copy->SetFont(font);
    }
    return copy;
}

RCPtr<LControlDescriptor> CopyOfSnapshot(const LControlDescriptor& snapshot)
{
    return CopyWithOwnParts(snapshot);
}

// Every running control that shows the control, or a control of the skin,
// takes its descriptor again: the descriptors were changed in place, and a
// control shows a descriptor only as it was given. The skipped control has
// just been given one.
void ReapplyRunningControls(const LControlIdentifier* identifier, const LSkinIdentifier* skinIdentifier,
                            const LControl* skipped)
{
    const std::vector<LRootWindow*> windows = GetRootWindows();
    for (LRootWindow* window : windows) {
        if (!ControlEditorRootWindowListed(window))
            continue;
        const RCPtr<LRootWindow> root(window);
        // A control editor's own window shows no control of the description
        // it edits, and may be closing.
        if (dynamic_cast<const LControlEditDlg*>(root->GetRootControl().Get()) != nullptr)
            continue;
        std::vector<RCPtr<LControl>> showing;
        std::vector<RCPtr<LControl>> walk;
        if (root->GetRootControl())
            walk.push_back(root->GetRootControl());
        while (!walk.empty()) {
            const RCPtr<LControl> control = walk.back();
            walk.pop_back();
            const LControlDescriptor* descriptor = control->GetDescriptor().Get();
            if (control.Get() != skipped && descriptor != nullptr &&
                ((identifier != nullptr && descriptor->GetIdentifier().Get() == identifier) ||
                 (skinIdentifier != nullptr && descriptor->GetSkin() &&
                  descriptor->GetSkin()->GetSkinIdentifier().Get() == skinIdentifier)))
                showing.push_back(control);
            const LControl::ChildControlList& children = control->GetChildren();
            for (std::uint32_t i = children.GetCount(); i-- > 0;)
                if (children.GetAt(i))
                    walk.push_back(children.GetAt(i));
        }
        if (showing.empty())
            continue;
        IWindowOSServices* services = root->GetServices();
        const bool tookFocus = services != nullptr && services->IsActive();
        if (tookFocus)
            root->SetFocusAside();
        for (const RCPtr<LControl>& control : showing) {
            // A parent taken first may have let the child go.
            if (control->GetRootWindow().Get() != window)
                continue;
            const RCPtr<LControlDescriptor> descriptor = control->GetDescriptor();
            if (descriptor)
                control->SetDescriptor(descriptor);
        }
        root->SyncWindowRect();
        const RectT<int>& client = root->GetScreenClientRect();
        root->InvalidateRect(
            RectT<double>{0.0, 0.0, static_cast<double>(client.width), static_cast<double>(client.height)});
        if (tookFocus)
            root->RestoreFocus();
    }
}

// A snapshot put back gives the control the children its skin had when
// the snapshot was taken: the list first kept of that skin. A control given
// another skin and then this one again holds copies of the children made
// meanwhile (LControlDescriptor::SetSkin), which the merge would otherwise
// give every use of the skin.
void ShareFirstKeptList(LSkinDescriptor* skin, const LControlEditDlg::ChildLists& childLists)
{
    if (skin == nullptr)
        return;
    for (const LControlEditDlg::ChildList& kept : childLists)
        if (kept.skinIdentifier.Get() == skin->GetSkinIdentifier().Get()) {
            if (kept.list && kept.list.Get() != skin->GetSubControls().Get())
                skin->ShareSubControls(kept.list);
            return;
        }
}

// Puts a closed editor's snapshot back into every use of its control, by
// the identifier the control has now, and its looks into every use of its
// skin. The sub-control lists it keeps go back afterwards.
void PutSnapshotIntoUses(const LControlDescriptor& snapshot, const LControlEditDlg::ChildLists& childLists)
{
    const RCPtr<LControlDescriptor> restored = CopyOfSnapshot(snapshot);
    ShareFirstKeptList(restored->GetSkin().Get(), childLists);
    DescriptorList excluded;
    excluded.Add(restored);
    ExcludeSnapshots(excluded);
    const LSkinIdentifier* skinIdentifier =
        restored->GetSkin() ? restored->GetSkin()->GetSkinIdentifier().Get() : nullptr;
    if (restored->GetSkin())
        MergeLookDescriptors(skinIdentifier, *restored->GetSkin(), excluded);
    MergeControlDescriptors(restored->GetIdentifier().Get(), *restored, excluded);
}

// The running controls that show the snapshot's control or skin, or a skin
// whose sub-control list it keeps, take their descriptors again.
void ReapplySnapshotsControls(const LControlDescriptor& snapshot, const LControlEditDlg::ChildLists& childLists)
{
    const LSkinIdentifier* skinIdentifier =
        snapshot.GetSkin() ? snapshot.GetSkin()->GetSkinIdentifier().Get() : nullptr;
    ReapplyRunningControls(snapshot.GetIdentifier().Get(), skinIdentifier, nullptr);
    for (const LControlEditDlg::ChildList& list : childLists)
        if (list.skinIdentifier.Get() != skinIdentifier)
            ReapplyRunningControls(nullptr, list.skinIdentifier.Get(), nullptr);
}

// The application editor's saved copy holds a top-level control under the
// identifier the control had at the save, which a control editor's edit
// reached. Once the application editor gives the control another name (or
// its app skin another), no edit or No of the control's editor reaches that
// copy again: it takes what the snapshot holds now, as the editor's No
// would leave it. The editor's Yes saves the description, and the copy is
// taken again.
void PutSnapshotIntoSavedCopy(const LControlIdentifier* before, const LControlDescriptor& snapshot)
{
    const RCPtr<LAppEditDlg> editor = GetOpenAppEditor();
    const RCPtr<LApplicationDescriptor> saved = editor ? editor->GetSavedCopy() : RCPtr<LApplicationDescriptor>();
    if (!saved || before == nullptr)
        return;
    std::vector<const LControlDescriptor*> copies;
    for (std::uint32_t i = 0; i < saved->mAppSkins.GetCount(); ++i) {
        const RCPtr<LAppSkin>& appSkin = saved->mAppSkins.GetAt(i);
        if (!appSkin)
            continue;
        const RCPtrArray<LControlDescriptor>& top = appSkin->GetControlDescriptors();
        for (std::uint32_t d = 0; d < top.GetCount(); ++d)
            if (top.GetAt(d) && top.GetAt(d)->GetIdentifier().Get() == before)
                copies.push_back(top.GetAt(d).Get());
    }
    if (copies.empty())
        return;
    const RCPtr<LControlDescriptor> restored = CopyOfSnapshot(snapshot);
    DescriptorList excluded;
    for (std::uint32_t i = 0; i < LControlDescriptor::GetRegisteredCount(); ++i) {
        const RCPtr<LControlDescriptor>& each = LControlDescriptor::GetRegistered(i);
        if (each && each->GetIdentifier().Get() == before &&
            std::find(copies.begin(), copies.end(), each.Get()) == copies.end())
            excluded.Add(each);
    }
    MergeControlDescriptors(before, *restored, excluded);
}

void ControlEditorAddChildItems(LMenuDescriptor& menu, const SubControlList* list,
                                std::vector<const SubControlList*>& path, std::uint32_t& items)
{
    if (list == nullptr || static_cast<int>(path.size()) >= kControlEditorMenuDepth ||
        std::find(path.begin(), path.end(), list) != path.end())
        return;
    path.push_back(list);
    for (std::uint32_t i = 0; i < list->GetCount() && items < kControlEditorMenuItems; ++i) {
        const RCPtr<LControlDescriptor>& sub = list->GetAt(i);
        const WideString name = sub ? sub->GetInstanceName() : WideString();
        const KWRESULT index =
            menu.AddItem(menu.GetItemCount(), name, WideString(kControlEditorGotoChild), true, false);
        ++items;
        if (index < 0 || !sub || !sub->GetSkin() || !sub->GetSkin()->GetSubControls() ||
            sub->GetSkin()->GetSubControls()->GetCount() == 0)
            continue;
        const RCPtr<LMenuItemDescriptor>& item = menu.GetItem(static_cast<std::uint32_t>(index));
        if (item)
            ControlEditorAddChildItems(*item, sub->GetSkin()->GetSubControls().Get(), path, items);
    }
    path.pop_back();
}

} // namespace

// The process-wide list of open editors. The list's reference to an editor
// counts as internal, so that an editor whose window goes away without
// closing (the program ending) still reaches ReleaseInternalReferences and
// leaves the list.
class ControlEditorList {
public:
    static void Add(LControlEditDlg& dialog)
    {
        if (dialog.mListed)
            return;
        ControlEditorProcessState& state = ControlEditorState();
        state.saveListener->Listen();
        state.open.push_back(RCPtr<LControlEditDlg>(&dialog));
        dialog.mListed = true;
        dialog.AddInternalCount();
    }
    static void Remove(LControlEditDlg& dialog)
    {
        if (!dialog.mListed)
            return;
        std::vector<RCPtr<LControlEditDlg>>& open = ControlEditorState().open;
        const auto found = std::find_if(open.begin(), open.end(),
                                        [&](const RCPtr<LControlEditDlg>& each) { return each.Get() == &dialog; });
        if (found == open.end())
            return;
        dialog.mListed = false;
        dialog.DropInternalCount();
        // The reference is let go of last: it may be the editor's last one.
        RCPtr<LControlEditDlg> held = *found;
        open.erase(found);
        held = nullptr;
    }
};

WideString MakeControlEditorPath(const LControlDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return WideString();
    WideString path;
    if (descriptor->GetOwnerClassName().IsEmpty()) {
        path = WideString(u"ROOT|");
    } else {
        path = descriptor->GetOwnerClassName();
        path += WideString(u"|");
    }
    path += descriptor->GetOwnerSkinName();
    path += WideString(u"|");
    path += descriptor->GetInstanceName();
    return path;
}

void SetControlEditorServices(const ControlEditorServices& services)
{
    ControlEditorState().services = services;
}

std::int32_t AskControlEditorUser(const WideString& text, const WideString& caption, std::uint32_t flags)
{
    const ControlEditorServices& services = ControlEditorState().services;
    if (services.ask)
        return services.ask(text, caption, flags);
    return gFrameworkApp != nullptr ? gFrameworkApp->ShowMessageBox(text, caption, flags) : 2;
}

LControlEditDlg::LControlEditDlg(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LControlEditDlg::~LControlEditDlg()
{
    mAncestorNames.RemoveAll();
    mOverrideLookRCPtr = nullptr;
    mOriginalLookRCPtr = nullptr;
    mLookTabControlRCPtr = nullptr;
    mLookNameRCPtr = nullptr;
    mSelectedLookRCPtr = nullptr;
    mRenameSkinRCPtr = nullptr;
    mEditLookListRCPtr = nullptr;
    mAddRemoveSelectLookRCPtr = nullptr;
    mIsExternalFileRCPtr = nullptr;
    mActiveSuffixesRCPtr = nullptr;
    mSkinNameRCPtr = nullptr;
    mNumLooksRCPtr = nullptr;
    mCreateParamsCopyRCPtr = nullptr;
    mStringTableCopyRCPtr = nullptr;
    mChildrenPanelRCPtr = nullptr;
    mStringsPanelRCPtr = nullptr;
    mCreateParamsPanelRCPtr = nullptr;
    mRenameClassRCPtr = nullptr;
    mClassNameRCPtr = nullptr;
    mYSizeRCPtr = nullptr;
    mYPositionRCPtr = nullptr;
    mYMinSizeRCPtr = nullptr;
    mYMaxSizeRCPtr = nullptr;
    mXSizeRCPtr = nullptr;
    mXPositionRCPtr = nullptr;
    mXMinSizeRCPtr = nullptr;
    mXMaxSizeRCPtr = nullptr;
    mFontRCPtr = nullptr;
    mIsScaledRCPtr = nullptr;
    mIsEnabledRCPtr = nullptr;
    mIsVisibleRCPtr = nullptr;
    mClipToParentRCPtr = nullptr;
    mLookListPageRCPtr = nullptr;
    mLayoutPageRCPtr = nullptr;
    mClassPageRCPtr = nullptr;
    mTabControlRCPtr = nullptr;
    mViewChildrenPanelRCPtr = nullptr;
    mMainMenuRCPtr = nullptr;
    mSubControlNames.RemoveAll();
    mWorkingDescriptorRCPtr = nullptr;
    mSnapshotChildLists.clear();
    mSnapshotDescriptorRCPtr = nullptr;
    mRuntimeControlRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

// --- The list of open editors ------------------------------------------------------------------

std::vector<RCPtr<LControlEditDlg>> LControlEditDlg::GetOpenEditors()
{
    return ControlEditorState().open;
}

const StringArray& LControlEditDlg::GetPendingEdits()
{
    return ControlEditorState().pendingList;
}

bool LControlEditDlg::HasPendingEdits()
{
    return ControlEditorState().pendingEdits;
}

bool AnyControlEditorOpen()
{
    return !ControlEditorState().open.empty();
}

bool CloseAllControlEditors()
{
    const std::vector<RCPtr<LControlEditDlg>> open = ControlEditorState().open;
    for (std::size_t i = open.size(); i-- > 0;) {
        const RCPtr<LControlEditDlg>& editor = open[i];
        const RCPtr<LRootWindow> root = editor->GetRootWindow();
        if (root && root->RaiseModalChild())
            return false;
        if (!editor->EndDialog(0))
            return false;
        if (root)
            root->ProcessIdle(true);
    }
    return true;
}

// --- Opening -------------------------------------------------------------------------------------

RCPtr<LControlEditDlg> LControlEditDlg::CreateEditorWindow()
{
    const ControlEditorServices& services = ControlEditorState().services;
    const RCPtr<LRootWindow> window =
        services.createWindow ? services.createWindow()
                              : CreateEditorDialog(u"dialogControlEditor",
                                                   kFrameSystemMenu | kFrameMinimizeBox | kFrameOwnerless);
    if (!window)
        return nullptr;
    RCPtr<LControlEditDlg> dialog(dynamic_cast<LControlEditDlg*>(window->GetRootControl().Get()));
    if (!dialog)
        window->RequestClose();
    return dialog;
}

void LControlEditDlg::ShowAndRaise(bool show)
{
    const RCPtr<LRootWindow>& root = GetRootWindow();
    IWindowOSServices* services = root ? root->GetServices() : nullptr;
    if (services == nullptr)
        return;
    if (show)
        services->ShowWindow(1);
    services->BringWindowToTop();
}

void LControlEditDlg::SetPathName(const WideString& path)
{
    SetName(path);
}

RCPtr<LControlEditDlg> LControlEditDlg::OpenForDescriptor(const RCPtr<LControlDescriptor>& descriptor,
                                                          const StringArray& ancestorNames)
{
    if (!descriptor)
        return nullptr;
    const WideString path = MakeControlEditorPath(descriptor.Get());
    for (const RCPtr<LControlEditDlg>& open : GetOpenEditors()) {
        if (open->GetName() == path) {
            open->ShowAndRaise(true);
            return open;
        }
    }
    // The caller's list may be an open editor's own.
    const StringArray ancestors = ancestorNames;
    const RCPtr<LControlDescriptor> held = descriptor;
    RCPtr<LControlEditDlg> dialog = CreateEditorWindow();
    if (!dialog)
        return nullptr;
    BusyScope busy(WideString(u"Loading Control Edit Dialog..."));
    dialog->ShowAndRaise(true);
    dialog->SetPathName(path);
    ControlEditorList::Add(*dialog);
    dialog->mAncestorNames = ancestors;
    dialog->LoadDescriptor(held);
    dialog->TakeSnapshot();
    return dialog;
}

RCPtr<LControlEditDlg> LControlEditDlg::OpenForControl(const RCPtr<LControl>& control)
{
    BusyScope busy(WideString(u"Loading Control Edit Dialog..."));
    if (control) {
        const WideString path = MakeControlEditorPath(control->GetDescriptor().Get());
        for (const RCPtr<LControlEditDlg>& open : GetOpenEditors()) {
            if (open->GetName() == path) {
                open->ShowAndRaise(false);
                return open;
            }
        }
    }
    if (!control)
        return nullptr;
    const RCPtr<LControl> held = control;
    RCPtr<LControlEditDlg> dialog = CreateEditorWindow();
    if (!dialog)
        return nullptr;
    dialog->ShowAndRaise(true);
    dialog->SetPathName(MakeControlEditorPath(held->GetDescriptor().Get()));
    ControlEditorList::Add(*dialog);
    dialog->SetRuntimeControl(held);
    dialog->LoadDescriptor(held->GetDescriptor());
    dialog->TakeSnapshot();
    return dialog;
}

RCPtr<LControlEditDlg> LControlEditDlg::OpenChildControlEditor(const WideString& name)
{
    const RCPtr<LControl> hold(this);
    const WideString childName = name;
    CommitTypedValue();
    if (mRuntimeControlRCPtr) {
        if (const RCPtr<LControl> child = mRuntimeControlRCPtr->GetChild(childName))
            return OpenForControl(child);
        RebuildAncestorNames();
    }
    if (!mWorkingDescriptorRCPtr || !mWorkingDescriptorRCPtr->GetSkin())
        return nullptr;
    StringArray ancestors = mAncestorNames;
    ancestors.Add(mWorkingDescriptorRCPtr->GetInstanceName());
    const RCPtr<LSkinDescriptor> skin = mWorkingDescriptorRCPtr->GetSkin();
    const std::int32_t index = skin->FindSubControl(childName);
    if (index < 0 || !skin->GetSubControls())
        return nullptr;
    const RCPtr<LControlDescriptor> child = skin->GetSubControls()->GetAt(static_cast<std::uint32_t>(index));
    return OpenForDescriptor(child, ancestors);
}

void LControlEditDlg::RebuildAncestorNames()
{
    mAncestorNames.RemoveAll();
    if (!mRuntimeControlRCPtr)
        return;
    const LControl* top = mRuntimeControlRCPtr.Get();
    for (const LControl* parent = top->GetParent().Get(); parent != nullptr; parent = parent->GetParent().Get()) {
        mAncestorNames.Insert(0, parent->GetName());
        top = parent;
    }
    const RCPtr<LControlDescriptor>& descriptor = top->GetDescriptor();
    if (descriptor && descriptor->GetOwnerClassName().IsEmpty()) {
        if (const RCPtr<LAppSkin> appSkin = descriptor->GetOwnerAppSkin())
            mAncestorNames.Insert(0, appSkin->GetNameText());
    }
}

// --- Dispatch and menus ---------------------------------------------------------------------------

void LControlEditDlg::ProcessRootWindowAquired()
{
    RegisterMenuHandlers();
    LDialog::ProcessRootWindowAquired();
}

void LControlEditDlg::RegisterMenuHandlers()
{
    // The menu bar's choices arrive through the root window.
    const RCPtr<LRootWindow>& root = GetRootWindow();
    if (!root || !mNotificationHandlerRCPtr)
        return;
    const RCPtr<LNotificationDistributor> distributor(root.Get());
    mNotificationHandlerRCPtr->RegisterForNotification(&LControlEditDlg::OnGotoMenuItem, distributor,
                                                       kControlEditorGotoParent);
    mNotificationHandlerRCPtr->RegisterForNotification(&LControlEditDlg::OnGotoMenuItem, distributor,
                                                       kControlEditorGotoChild);
    mNotificationHandlerRCPtr->RegisterForNotification(&LControlEditDlg::OnFileExport, distributor,
                                                       kControlEditorExport);
}

std::int32_t LControlEditDlg::QueryMenuItemState(const RCPtr<LMenuDescriptor>&, std::uint32_t,
                                                 const WideString& notificationId, MenuItemState& state)
{
    if (notificationId == kControlEditorGotoChild)
        state.enabled = mSubControlNames.GetCount() > 0;
    return 0;
}

NHRESULT LControlEditDlg::OnGotoMenuItem(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    const LMenuItemDescriptor* item = ActivatedMenuItem(notification);
    if (item == nullptr)
        return 0;
    const RCPtr<LControl> hold(this);
    if (item->notificationId == kControlEditorGotoChild) {
        GotoChildFromMenu(RCPtr<LMenuItemDescriptor>(const_cast<LMenuItemDescriptor*>(item)));
        return 0;
    }
    if (!(item->notificationId == kControlEditorGotoParent))
        return 0;
    CommitTypedValue();
    if (mRuntimeControlRCPtr && mRuntimeControlRCPtr->GetParent()) {
        OpenForControl(mRuntimeControlRCPtr->GetParent());
    } else if (mWorkingDescriptorRCPtr && !mWorkingDescriptorRCPtr->GetOwnerClassName().IsEmpty()) {
        StringArray ancestors = mAncestorNames;
        if (ancestors.GetCount() > 0)
            ancestors.SetCount(ancestors.GetCount() - 1);
        OpenForDescriptor(mWorkingDescriptorRCPtr->FindOwnerDescriptor(), ancestors);
    } else {
        LAppEditDlg::Open();
    }
    return 0;
}

NHRESULT LControlEditDlg::OnFileExport(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    const RCPtr<LControl> hold(this);
    SaveFromControlEditor();
    return 0;
}

RCPtr<LControlEditDlg> LControlEditDlg::GotoChildFromMenu(const RCPtr<LMenuItemDescriptor>& item)
{
    if (!item)
        return nullptr;
    const RCPtr<LControl> hold(this);
    // The names are read first: an edit that ends rebuilds the menu.
    const StringArray names = ChildPathOfMenuItem(*item);
    if (names.GetCount() == 0)
        return nullptr;
    CommitTypedValue();
    return OpenChildByPath(names);
}

StringArray LControlEditDlg::ChildPathOfMenuItem(const LMenuItemDescriptor& item)
{
    // From the chosen item up to the go-to-child entry, which is dropped.
    StringArray names;
    names.Add(item.text);
    for (const LMenuDescriptor* at = item.GetParent().Get(); at != nullptr; at = at->GetParent().Get()) {
        const auto* enclosing = dynamic_cast<const LMenuItemDescriptor*>(at);
        if (enclosing == nullptr)
            break;
        names.Add(enclosing->text);
    }
    if (names.GetCount() > 0)
        names.SetCount(names.GetCount() - 1);
    return names;
}

RCPtr<LControlEditDlg> LControlEditDlg::OpenChildByPath(const StringArray& names)
{
    const RCPtr<LControl> hold(this);
    if (mRuntimeControlRCPtr) {
        RCPtr<LControl> at = mRuntimeControlRCPtr;
        for (std::uint32_t i = names.GetCount(); i-- > 0 && at;)
            at = at->GetChild(names.GetAt(i));
        if (at)
            return OpenForControl(at);
        RebuildAncestorNames();
    }
    if (!mWorkingDescriptorRCPtr)
        return nullptr;
    StringArray ancestors = mAncestorNames;
    ancestors.Add(mWorkingDescriptorRCPtr->GetInstanceName());
    RCPtr<LControlDescriptor> at = mWorkingDescriptorRCPtr;
    for (std::uint32_t i = names.GetCount(); i-- > 0;) {
        const RCPtr<LSkinDescriptor> skin = at->GetSkin();
        const std::int32_t index = skin ? skin->FindSubControl(names.GetAt(i)) : -1;
        if (index < 0 || !skin->GetSubControls())
            return nullptr;
        at = skin->GetSubControls()->GetAt(static_cast<std::uint32_t>(index));
        if (!at)
            return nullptr;
        ancestors.Add(names.GetAt(i));
    }
    ancestors.SetCount(ancestors.GetCount() - 1);
    return OpenForDescriptor(at, ancestors);
}

void LControlEditDlg::RebuildChildMenu()
{
    if (!mMainMenuRCPtr)
        return;
    const RCPtr<LMenuDescriptor> dropDown = mMainMenuRCPtr->GetItemAt(1);
    if (!dropDown || dropDown->GetItemCount() < 2)
        return;
    const RCPtr<LMenuItemDescriptor> entry = dropDown->GetItem(1);
    if (!entry)
        return;
    entry->RemoveAllItems();
    if (mWorkingDescriptorRCPtr && mWorkingDescriptorRCPtr->GetSkin()) {
        std::vector<const SubControlList*> path;
        std::uint32_t items = 0;
        ControlEditorAddChildItems(*entry, mWorkingDescriptorRCPtr->GetSkin()->GetSubControls().Get(), path, items);
    }
    mMainMenuRCPtr->SetItemPopupContent(1, dropDown);
}

void LControlEditDlg::ReadSubControlNames()
{
    mSubControlNames.RemoveAll();
    if (!mWorkingDescriptorRCPtr || !mWorkingDescriptorRCPtr->GetSkin() ||
        !mWorkingDescriptorRCPtr->GetSkin()->GetSubControls())
        return;
    const SubControlList& list = *mWorkingDescriptorRCPtr->GetSkin()->GetSubControls();
    for (std::uint32_t i = 0; i < list.GetCount(); ++i)
        mSubControlNames.Add(list.GetAt(i) ? list.GetAt(i)->GetInstanceName() : WideString());
}

void LControlEditDlg::CommitTypedValue()
{
    if (const RCPtr<LRootWindow> root = GetRootWindow())
        root->CommitFocusedEdit(EditEnd::Force);
}

// --- The edit cycle ----------------------------------------------------------------------------------

bool LControlEditDlg::HasUnsavedEdits() const
{
    if (!mWorkingDescriptorRCPtr)
        return false;
    if (!mWorkingDescriptorRCPtr->IsEqual(mSnapshotDescriptorRCPtr.Get()))
        return true;
    return !std::all_of(mSnapshotChildLists.begin(), mSnapshotChildLists.end(),
                        [](const ChildList& list) { return list.Holds(); });
}

namespace {

LControlEditDlg::ChildOrders ReadChildOrders(const SubControlList& list)
{
    LControlEditDlg::ChildOrders orders;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        const RCPtr<LControlDescriptor>& child = list.GetAt(i);
        if (child && child->GetLayout())
            orders.push_back({child->GetInstanceName(), child->GetLayout()->lOrder, child->GetLayout()->tabStop,
                              child->GetLayout()->zOrder});
    }
    return orders;
}

} // namespace

bool LControlEditDlg::Child::Holds() const
{
    if (!descriptor)
        return true;
    const LControlDescriptor& now = *descriptor;
    if (!(now.GetInstanceName() == name) || !(now.GetClassName() == className))
        return false;
    // Every edit a child's own editor applies gives the entry a new clone
    // of its skin.
    const LSkinDescriptor* nowSkin = now.GetSkin().Get();
    if (nowSkin == skin.Get())
        return true;
    return nowSkin != nullptr && nowSkin->GetSkinIdentifier().Get() == skinIdentifier.Get();
}

void LControlEditDlg::Child::PutBack() const
{
    if (!descriptor || Holds())
        return;
    // A new class gave the skin the identifier of that class in place.
    if (skin && skinIdentifier)
        skin->SetSkinIdentifier(skinIdentifier);
    if (skin)
        descriptor->ReplaceClassAndSkin(className, skin);
    descriptor->SetName(name);
    if (skin && descriptor->GetIdentifier())
        skin->SetOwnerIdentifier(descriptor->GetIdentifier());
}

LControlEditDlg::Children LControlEditDlg::ReadChildren(const RCPtrArray<LControlDescriptor>& list)
{
    Children children;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        const RCPtr<LControlDescriptor>& entry = list.GetAt(i);
        Child child;
        child.descriptor = entry;
        if (entry) {
            child.name = entry->GetInstanceName();
            child.className = entry->GetClassName();
            child.skin = entry->GetSkin();
            if (child.skin)
                child.skinIdentifier = child.skin->GetSkinIdentifier();
        }
        children.push_back(child);
    }
    return children;
}

bool LControlEditDlg::ChildList::Holds() const
{
    return !list || (ReadChildren(*list) == children && ReadChildOrders(*list) == orders);
}

void LControlEditDlg::ChildList::PutBack() const
{
    if (!list || Holds())
        return;
    for (const Child& child : children)
        child.PutBack();
    if (!(ReadChildren(*list) == children)) {
        RCPtrArray<LControlDescriptor> entries;
        for (const Child& child : children)
            entries.Add(child.descriptor);
        // An entry whose own tree holds the list would make it cyclic.
        if (SubControlTreesHold(entries, list.Get()))
            return;
        list->RemoveAll();
        for (std::uint32_t i = 0; i < entries.GetCount(); ++i)
            list->Add(entries.GetAt(i));
    }
    // The orders by the names the entries have again, the last entry of a
    // name taking them as the children table gives them; then the list in
    // its order again.
    for (const ChildOrder& order : orders)
        for (std::uint32_t i = list->GetCount(); i-- > 0;) {
            const RCPtr<LControlDescriptor>& entry = list->GetAt(i);
            if (entry && entry->GetLayout() && entry->GetInstanceName() == order.name) {
                entry->GetLayout()->lOrder = order.lOrder;
                entry->GetLayout()->tabStop = order.tabStop;
                entry->GetLayout()->zOrder = order.zOrder;
                break;
            }
        }
    RCPtr<LControlDescriptor>* begin = list->GetData();
    std::stable_sort(begin, begin + list->GetCount(),
                     [](const RCPtr<LControlDescriptor>& a, const RCPtr<LControlDescriptor>& b) {
                         if (!a || !b)
                             return a && !b;
                         return SubControlLess(*a, *b);
                     });
}

void LControlEditDlg::PutChildListsBack(const ChildLists& lists)
{
    for (auto list = lists.rbegin(); list != lists.rend(); ++list)
        list->PutBack();
}

void LControlEditDlg::KeepChildList(ChildLists& lists, const LControlDescriptor& descriptor)
{
    const RCPtr<LSkinDescriptor>& skin = descriptor.GetSkin();
    if (!skin || !skin->GetSubControls())
        return;
    const RCPtr<SubControlList>& list = skin->GetSubControls();
    if (std::any_of(lists.begin(), lists.end(), [&](const ChildList& kept) { return kept.list.Get() == list.Get(); }))
        return;
    lists.push_back({list, skin->GetSkinIdentifier(), ReadChildren(*list), ReadChildOrders(*list)});
}

void LControlEditDlg::TakeSnapshot()
{
    if (!mWorkingDescriptorRCPtr)
        return;
    mSnapshotDescriptorRCPtr = CopyWithOwnParts(*mWorkingDescriptorRCPtr);
    mSnapshotChildLists.clear();
    KeepChildList(mSnapshotChildLists, *mWorkingDescriptorRCPtr);
    mSnapshotSequence = ++ControlEditorState().snapshots;
    UpdateTitle(0);
}

void LControlEditDlg::UpdateTitle(std::uint32_t count)
{
    if (!mWorkingDescriptorRCPtr)
        return;
    const LControlDescriptor& working = *mWorkingDescriptorRCPtr;
    WideString title;
    if (working.GetOwnerClassName().IsEmpty() || !working.GetIdentifier())
        title = WideString(u"ROOT");
    else
        title = working.GetIdentifier()->GetOwnerSkinIdentifier()->GetText();
    title += WideString(u" : ");
    title += working.GetClassName();
    title += WideString(u" : ");
    title += working.GetInstanceName();
    mTitleMarked = HasUnsavedEdits();
    mTitleCount = count;
    if (mTitleMarked) {
        char16_t mark[32];
        const FormatArg args[] = {FormatArg(count)};
        TextFormatter::Format(mark, 32, std::u16string_view(u"(*%u) "), args);
        title = WideString(mark) + title;
    }
    mTitle = title;
    const RCPtr<LRootWindow>& root = GetRootWindow();
    const RCPtr<LControl> rootControl = root ? root->GetRootControl() : RCPtr<LControl>();
    if (rootControl)
        rootControl->SetText(title);
    else
        SetText(title);
    if (IWindowOSServices* services = root ? root->GetServices() : nullptr)
        services->SetWindowText(title);
}

void LControlEditDlg::UpdateTitleAfterLoad()
{
    UpdateTitle(mTitleMarked && HasUnsavedEdits() ? mTitleCount : 0);
}

void LControlEditDlg::RequestUpdate(bool reload)
{
    const RCPtr<LNotification> request = LNotification::Create(
        reload ? kControlEditorReloadRequest : kControlEditorUpdateRequest, RCPtr<LRefCountedObject>(this));
    OnEditNotification(RCPtr<LNotificationDistributor>(), ConstRCPtr<LNotification>(request.Get()));
}

void LControlEditDlg::AnnounceUpdate()
{
    if (const RCPtr<LNotificationCenter>& queue = GetMainNotificationQueue())
        queue->PostNotification(LNotification::Create(kControlEditorUpdated, RCPtr<LRefCountedObject>(this)));
}

void LControlEditDlg::ListDescriptorsKeptFromEdits(DescriptorList& excluded) const
{
    if (mWorkingDescriptorRCPtr)
        excluded.Add(mWorkingDescriptorRCPtr);
    if (mSnapshotDescriptorRCPtr)
        excluded.Add(mSnapshotDescriptorRCPtr);
    ExcludeSnapshots(excluded);
}

std::uint32_t LControlEditDlg::PropagateEdits()
{
    if (!mWorkingDescriptorRCPtr || !mWorkingDescriptorRCPtr->GetSkin())
        return 0;
    DescriptorList excluded;
    ListDescriptorsKeptFromEdits(excluded);
    MergeLookDescriptors(mWorkingDescriptorRCPtr->GetSkin()->GetSkinIdentifier().Get(),
                         *mWorkingDescriptorRCPtr->GetSkin(), excluded);
    const std::int32_t count =
        MergeControlDescriptors(mWorkingDescriptorRCPtr->GetIdentifier().Get(), *mWorkingDescriptorRCPtr, excluded);
    return count > 0 ? static_cast<std::uint32_t>(count) : 0;
}

std::uint32_t LControlEditDlg::ReskinAndPropagate()
{
    if (!mWorkingDescriptorRCPtr)
        return 0;
    std::uint32_t count = 0;
    {
        BusyScope busy(WideString(u"Loading Skin..."));
        const RCPtr<LControl> running = mRuntimeControlRCPtr;
        const RCPtr<LRootWindow> root = running ? running->GetRootWindow() : RCPtr<LRootWindow>();
        if (running && root && ControlEditorRootWindowListed(root.Get())) {
            IWindowOSServices* services = root->GetServices();
            const bool tookFocus = services != nullptr && services->IsActive();
            if (tookFocus)
                root->SetFocusAside();
            if (running->SetDescriptor(mWorkingDescriptorRCPtr) >= 0)
                count = PropagateEdits();
            root->SyncWindowRect();
            const RectT<int>& client = root->GetScreenClientRect();
            root->InvalidateRect(RectT<double>{0.0, 0.0, static_cast<double>(client.width),
                                               static_cast<double>(client.height)});
            if (tookFocus)
                root->RestoreFocus();
        } else if (running) {
            mRuntimeControlRCPtr = nullptr;
            ShowInfoLabel(mWorkingDescriptorRCPtr->GetClassName(), mWorkingDescriptorRCPtr->GetInstanceName(),
                          nullptr);
            count = PropagateEdits();
        } else {
            count = PropagateEdits();
        }
    }
    return count;
}

void LControlEditDlg::RevertToSnapshot()
{
    if (!mSnapshotDescriptorRCPtr || !HasUnsavedEdits())
        return;
    const RCPtr<LControl> hold(this);
    const RCPtr<LControlDescriptor> restored = CopyOfSnapshot(*mSnapshotDescriptorRCPtr);
    // The snapshot's copy leaves out where its skin is kept: the working
    // skin's, when the control still has that skin; else as the skin it
    // had is kept, never as the one it was given since.
    const RCPtr<LSkinDescriptor> restoredSkin = restored->GetSkin();
    const RCPtr<LSkinDescriptor> workingSkin = mWorkingDescriptorRCPtr->GetSkin();
    if (restoredSkin && workingSkin) {
        if (restoredSkin->GetSkinIdentifier().Get() == workingSkin->GetSkinIdentifier().Get())
            restoredSkin->CopyStorage(*workingSkin);
        else if (const RCPtr<LSkinDescriptor> kept = FindSkinAsKept(restoredSkin->GetSkinIdentifier().Get()))
            restoredSkin->CopyStorage(*kept);
    }
    ShareFirstKeptList(restored->GetSkin().Get(), mSnapshotChildLists);
    mWorkingDescriptorRCPtr = restored;
    ReskinAndPropagate();
}

void LControlEditDlg::FinishRevert()
{
    const RCPtr<LControl> hold(this);
    if (mWorkingDescriptorRCPtr)
        ReapplySnapshotsControls(*mWorkingDescriptorRCPtr, mSnapshotChildLists);
    UpdateTitle(0);
    AnnounceUpdate();
}

NHRESULT LControlEditDlg::OnEditNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    if (!notification)
        return 0;
    const RCPtr<LControl> hold(this);
    const WideString id(notification->GetId());
    const auto* sender = dynamic_cast<const LControlEditDlg*>(notification->GetPayload().Get());
    if (sender != nullptr && sender != this) {
        if (id == kControlEditorUpdated) {
            LoadDescriptor(mWorkingDescriptorRCPtr);
            UpdateTitleAfterLoad();
        }
        return 0;
    }
    if (id == kControlEditorUpdated || sender == nullptr || !mWorkingDescriptorRCPtr)
        return 0;

    ApplyLayoutAndFont();
    ApplySelectedLook();
    mWorkingDescriptorRCPtr->SetStringTable(
        mStringTableCopyRCPtr && mStringTableCopyRCPtr->GetCount() > 0 ? mStringTableCopyRCPtr : nullptr);
    mWorkingDescriptorRCPtr->SetCreateParams(
        mCreateParamsCopyRCPtr && !mCreateParamsCopyRCPtr->GetEntries().empty() ? mCreateParamsCopyRCPtr : nullptr);

    const std::uint32_t count = ReskinAndPropagate();
    ReadSubControlNames();
    RebuildChildMenu();
    UpdateTitle(count);
    if (id == kControlEditorReloadRequest)
        LoadDescriptor(mWorkingDescriptorRCPtr);
    AnnounceUpdate();
    return 0;
}

// --- What the application editor changes -----------------------------------------------------------

void LControlEditDlg::TakeChangedTexts(const std::vector<ChangedText>& texts)
{
    if (texts.empty())
        return;
    const auto reaches = [&texts](const LControlDescriptor* descriptor) {
        return descriptor != nullptr &&
               std::any_of(texts.begin(), texts.end(), [descriptor](const ChangedText& text) {
                   return descriptor->GetIdentifier().Get() == text.control.Get();
               });
    };
    // A snapshot takes a text only for an entry it has: an entry it lacks
    // was added in the editor, and a No takes it away with its text.
    const auto take = [&texts](const RCPtr<LControlDescriptor>& snapshot) {
        if (!snapshot || !snapshot->GetStringTable())
            return;
        LStringTable& table = *snapshot->GetStringTable();
        for (const ChangedText& text : texts)
            if (snapshot->GetIdentifier().Get() == text.control.Get() &&
                table.GetEntries().find(text.id) != table.GetEntries().end())
                table.SetEntry(text.id, text.entry);
    };
    ControlEditorProcessState& state = ControlEditorState();
    for (const ControlEditorProcessState::Pending& pending : state.pendingSnapshots)
        take(pending.snapshot);
    const std::vector<RCPtr<LControlEditDlg>> open = state.open;
    for (const RCPtr<LControlEditDlg>& editor : open) {
        if (!reaches(editor->mWorkingDescriptorRCPtr.Get()))
            continue;
        take(editor->mSnapshotDescriptorRCPtr);
        // Every edit of the editor is in the description already: loaded
        // again, the working copy holds them and the texts. A text the
        // editor had edited and the import replaced is its own no more.
        editor->LoadDescriptor(editor->mWorkingDescriptorRCPtr);
        editor->UpdateTitleAfterLoad();
    }
}

void LControlEditDlg::FollowControlChange(const LControlIdentifier* before, const RCPtr<LControlDescriptor>& control)
{
    if (before == nullptr || !control || !control->GetIdentifier())
        return;
    const RCPtr<LControlDescriptor> changed = control;
    const auto skinOf = [](const LControlDescriptor& descriptor) {
        return descriptor.GetSkin() ? descriptor.GetSkin()->GetSkinIdentifier().Get() : nullptr;
    };
    // A snapshot of the control takes its new name; with another skin (or
    // class) it is made again from the control, with the layout, font and
    // tables it held, and keeps the children and orders of the skin it had
    // beside those of the new one.
    const auto renew = [&](RCPtr<LControlDescriptor>& snapshot, ChildLists& childLists) {
        if (!snapshot || snapshot->GetIdentifier().Get() != before)
            return false;
        if (skinOf(*snapshot) != skinOf(*changed)) {
            const RCPtr<LControlDescriptor> old = snapshot;
            snapshot = CopyWithOwnParts(*changed);
            snapshot->SetStringTable(old->GetStringTable());
            snapshot->SetCreateParams(old->GetCreateParams());
            snapshot->ReplaceLayout(old->GetLayout());
            snapshot->SetFont(old->GetFont());
            snapshot->SetFontInheritsFromParent(old->GetFontInheritsFromParent());
            KeepChildList(childLists, *changed);
        } else if (snapshot->GetIdentifier().Get() != changed->GetIdentifier().Get()) {
            snapshot->SetIdentifier(changed->GetIdentifier());
        }
        return true;
    };
    const WideString path = MakeControlEditorPath(changed.Get());
    ControlEditorProcessState& state = ControlEditorState();
    // A control given another name leaves the saved copy's under the old
    // one as the No would: where two snapshots hold the control, the
    // earliest holds, so it goes in last.
    if (changed->GetIdentifier().Get() != before) {
        std::vector<std::pair<std::uint64_t, const LControlDescriptor*>> snapshots;
        for (const ControlEditorProcessState::Pending& pending : state.pendingSnapshots)
            if (pending.snapshot && pending.snapshot->GetIdentifier().Get() == before)
                snapshots.emplace_back(pending.sequence, pending.snapshot.Get());
        for (const RCPtr<LControlEditDlg>& editor : state.open)
            if (const RCPtr<LControlDescriptor>& snapshot = editor->mSnapshotDescriptorRCPtr;
                snapshot && snapshot->GetIdentifier().Get() == before && editor->mWorkingDescriptorRCPtr &&
                editor->mWorkingDescriptorRCPtr->GetIdentifier().Get() == before)
                snapshots.emplace_back(editor->mSnapshotSequence, snapshot.Get());
        std::sort(snapshots.begin(), snapshots.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& snapshot : snapshots)
            PutSnapshotIntoSavedCopy(before, *snapshot.second);
    }
    for (std::size_t i = 0; i < state.pendingSnapshots.size(); ++i) {
        ControlEditorProcessState::Pending& pending = state.pendingSnapshots[i];
        if (renew(pending.snapshot, pending.childLists) && i < state.pendingList.GetCount())
            state.pendingList.GetAt(static_cast<std::uint32_t>(i)) = path;
    }
    const std::vector<RCPtr<LControlEditDlg>> open = state.open;
    for (const RCPtr<LControlEditDlg>& editor : open) {
        if (!editor->mWorkingDescriptorRCPtr || editor->mWorkingDescriptorRCPtr->GetIdentifier().Get() != before)
            continue;
        renew(editor->mSnapshotDescriptorRCPtr, editor->mSnapshotChildLists);
        editor->SetPathName(path);
        // A running child renamed in its parent's table is made again
        // under its new name.
        if (const RCPtr<LControl> running = editor->mRuntimeControlRCPtr)
            if (const RCPtr<LControl> parent = running->GetParent())
                if (const RCPtr<LControl> now = parent->GetChild(changed->GetInstanceName()); now && now != running)
                    editor->SetRuntimeControl(now);
        // A top-level control's first ancestor is its app skin, by name.
        if (changed->GetOwnerClassName().IsEmpty() && editor->mAncestorNames.GetCount() > 0)
            if (const RCPtr<LAppSkin> appSkin = changed->GetOwnerAppSkin())
                editor->mAncestorNames.GetAt(0) = appSkin->GetNameText();
        editor->LoadDescriptor(changed);
        editor->UpdateTitleAfterLoad();
    }
}

// --- Saving and closing ----------------------------------------------------------------------------

// The pending edits are emptied by the process-wide listener, which hears
// the announcement whether or not an editor is open.
NHRESULT LControlEditDlg::OnAppEditsExported(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    TakeSnapshot();
    return 1;
}

NHRESULT LControlEditDlg::OnDialogClosing(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    auto* args = notification ? dynamic_cast<LCancelArgs*>(notification->GetPayload().Get()) : nullptr;
    if (args == nullptr)
        return 1;
    const RCPtr<LControl> hold(this);
    CommitEditorWindows();
    ControlEditorProcessState& state = ControlEditorState();
    const bool unsaved = HasUnsavedEdits();
    if (state.open.size() != 1) {
        args->cancel = 0;
    } else if (unsaved || state.pendingEdits) {
        WideString text(u"There are have been edits to this controls: ");
        if (unsaved) {
            text += WideString(u"\n");
            text += GetName();
        }
        for (std::uint32_t i = 0; i < state.pendingList.GetCount(); ++i) {
            text += WideString(u"\n");
            text += state.pendingList.GetAt(i);
        }
        text += WideString(u"\nWould you like to save the Skin file ? ");
        // Yes saves the whole description, and with it what the application
        // editor has not saved yet.
        if (const RCPtr<LAppEditDlg> appEditor = GetOpenAppEditor(); appEditor && appEditor->IsUnsaved()) {
            text += WideString(u"\nYes also saves the application editor's unsaved changes");
            if (appEditor->HasUnsavedImport())
                text += WideString(u", the imported texts among them");
            text += WideString(u".");
        }
        const std::int32_t answer = AskControlEditorUser(text, WideString(u"Save Changes "), 3);
        if (answer == 2) {
            args->cancel = 1;
        } else if (answer == 6) {
            // A save that fails keeps everything as it was: the marks, the
            // pending edits and this editor, which stays open. Without an
            // application editor nothing can be saved, which is told.
            const KWRESULT saved = SaveFromControlEditor();
            if (Failed(saved)) {
                if (!GetOpenAppEditor())
                    AskControlEditorUser(WideString(u"Nothing was saved: the application editor is not open. "
                                                    u"Open it to save, or close without saving."),
                                         WideString(u"Save Changes "), 0x30);
                args->cancel = 1;
                return 1;
            }
            args->cancel = 0;
        } else if (answer == 7) {
            // No drops every edit the question listed, this editor's and
            // the closed editors': each control and its running copies go
            // back to its snapshot, the newest snapshot first, so that what
            // two snapshots hold (a control listed twice, a child's orders
            // in its parent's snapshot and in its own, taken after the
            // parent's editor changed them) ends as the earliest holds it,
            // whichever editor closed last. Every snapshot goes into the
            // uses of its control first, by the name the control has now;
            // then every sub-control list the snapshots keep, which gives
            // renamed children their old names.
            std::vector<ControlEditorProcessState::Pending> restores = state.pendingSnapshots;
            std::stable_sort(restores.begin(), restores.end(),
                             [](const auto& a, const auto& b) { return a.sequence > b.sequence; });
            const bool ownEdits = HasUnsavedEdits();
            // This editor's own place among them, by when its snapshot was
            // taken: null.
            std::vector<const ControlEditorProcessState::Pending*> order;
            bool placed = !ownEdits;
            for (const ControlEditorProcessState::Pending& pending : restores) {
                if (!placed && pending.sequence < mSnapshotSequence) {
                    order.push_back(nullptr);
                    placed = true;
                }
                if (pending.snapshot)
                    order.push_back(&pending);
            }
            if (!placed)
                order.push_back(nullptr);
            for (const ControlEditorProcessState::Pending* pending : order) {
                if (pending == nullptr)
                    RevertToSnapshot();
                else
                    PutSnapshotIntoUses(*pending->snapshot, pending->childLists);
            }
            for (const ControlEditorProcessState::Pending* pending : order)
                PutChildListsBack(pending != nullptr ? pending->childLists : mSnapshotChildLists);
            for (const ControlEditorProcessState::Pending* pending : order) {
                if (pending == nullptr)
                    FinishRevert();
                else
                    ReapplySnapshotsControls(*pending->snapshot, pending->childLists);
            }
            ForgetPendingEdits();
            args->cancel = 0;
            return 1;
        }
    }
    if (args->cancel == 0 && HasUnsavedEdits()) {
        state.saveListener->Listen();
        state.pendingEdits = true;
        state.pendingList.Add(GetName());
        state.pendingSnapshots.push_back(
            {mSnapshotDescriptorRCPtr, mSnapshotChildLists, mSnapshotSequence});
    }
    return 1;
}

void LControlEditDlg::OnClosed()
{
    const RCPtr<LControl> hold(this);
    LDialog::OnClosed();
    ControlEditorList::Remove(*this);
}

KWRESULT LControlEditDlg::ReleaseInternalReferences()
{
    if (mMenuTargetHeld) {
        mMenuTargetHeld = false;
        DropInternalCount();
        if (mLookNameRCPtr)
            mLookNameRCPtr->SetMenuTarget(nullptr);
    }
    ControlEditorList::Remove(*this);
    return LDialog::ReleaseInternalReferences();
}

} // namespace KW
