// The root window's side of the native window: focus, size, closing, the
// idle pass, modal ends and files dragged from other programs.

#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/ShellServices.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LLayout.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/System/MutexLock.h"

#include <algorithm>
#include <cmath>

namespace KW {

void LRootWindow::KillFocus()
{
    // Handlers run below may drop the last outside holder of this window; this reference keeps its
    // members valid until the method returns.
    const RCPtr<LRootWindow> hold(this);
    SetHoverControl(nullptr);
    // What was typed is stored as the focus goes, whatever the answer: the
    // native window has lost the focus already.
    CommitFocusedEdit(LControl::EditEnd::Ask);
    // Runs after the commit and looks at the tree anew, so the control saved is the one that has
    // the focus once the commit is done.
    SetFocusAside();
}

void LRootWindow::SetFocusAside()
{
    const RCPtr<LRootWindow> hold(this);
    SetHoverControl(nullptr);
    const RCPtr<LControl> root = mRootControlRCPtr;
    // Puts back the earlier value rather than false, so a nested call from a focus handler leaves
    // the flag true for the outer one. It is declared after hold and so destroyed before it, while
    // the member it refers to still exists.
    struct Aside {
        bool& putting;
        const bool was;
        explicit Aside(bool& flag) : putting(flag), was(flag) { putting = true; }
        ~Aside() { putting = was; }
    } aside(mPuttingFocusAside);
    // LoseFocus leaves the control that had the focus as the saved one.
    if (root && (root->HasFocus() || root->ContainsFocus()))
        root->LoseFocus();
    // Cleared even when there is no root control or the tree reports no focus, because
    // RestoreFocus acts only while this is null.
    mFocusedControlRCPtr = nullptr;
}

bool LRootWindow::CommitFocusedEdit(LControl::EditEnd how)
{
    const RCPtr<LRootWindow> hold(this);
    const RCPtr<LControl> focused = mFocusedControlRCPtr;
    if (!focused)
        return true;
    // The walk starts at the parent and goes up. A result of 1 means that this ancestor had no
    // held edit to end, so the next one is asked. Any other result settles it: 0 returns true, a
    // negative code returns false.
    for (RCPtr<LControl> at = focused->GetParent(); at; at = at->GetParent()) {
        const KWRESULT ended = at->EndHeldEdit(how);
        if (ended != 1)
            return ended >= 0;
    }
    // CanReleaseFocus stands first so that it is called for Force too; with the operands swapped,
    // Force would skip the validation it does. Force then returns true whatever the answer, Ask
    // returns the answer itself.
    return focused->CanReleaseFocus() || how != LControl::EditEnd::Ask;
}

void LRootWindow::RestoreFocus()
{
    const RCPtr<LRootWindow> hold(this);
    // The saved control counts only while it still belongs to this window; one since moved
    // elsewhere or taken out of the tree is passed over for the root control below.
    if (!mFocusedControlRCPtr && mSavedFocusRCPtr && mSavedFocusRCPtr->GetRootWindow().Get() == this &&
        mRootControlRCPtr) {
        const RCPtr<LControl> saved = mSavedFocusRCPtr;
        saved->SetFocus(true);
        return;
    }
    if (!mFocusedControlRCPtr && mRootControlRCPtr) {
        const RCPtr<LControl> root = mRootControlRCPtr;
        root->SetFocus(true);
    }
}

void LRootWindow::WindowResized(const PointT<int>& size)
{
    if (const RCPtr<LControl> root = mRootControlRCPtr)
        root->WindowResized(size);
}

// Solves the root control's layout with the proposed size as the client area, then applies its
// minimum and maximum size. Without a root control, without a layout or when solving fails, the
// proposal stands, apart from the lower bound of 1.
bool LRootWindow::LimitClientSize(PointT<int>& size)
{
    const PointT<int> proposed = size;
    if (const RCPtr<LControl> root = mRootControlRCPtr) {
        IApplicationServices& app = GetApplicationServices();
        const RectT<int> client = GetScreenClientRect();
        const RectT<int> screen = app.GetVirtualScreenRect();
        const PointT<int> pointer = app.GetCursorPos();
        TopLevelReferences refs;
        // The references are relative to the client area's corner. With the client at (100, 50) on
        // a 1920 x 1080 screen starting at (0, 0), parent is {-100, -50, 1920, 1080}, and a
        // pointer at screen (300, 200) gives named {200, 150, 0, 0}.
        refs.parent = {double(screen.x - client.x), double(screen.y - client.y), double(screen.width),
                       double(screen.height)};
        refs.client = {0.0, 0.0, double(size.x), double(size.y)};
        refs.named = {double(pointer.x - client.x), double(pointer.y - client.y), 0.0, 0.0};
        RectT<double> solved{};
        if (root->GetLayout() &&
            LLayout::SolveAxis(root->GetLayout().Get(), nullptr, &refs, GetDpiScale(), solved, root.Get()) >= 0) {
            PointT<double> position{std::round(solved.x), std::round(solved.y)};
            PointT<double> extent{std::round(solved.width), std::round(solved.height)};
            root->ApplyMinSize(position, extent);
            root->ApplyMaxSize(position, extent);
            size = {static_cast<int>(std::lround(extent.x)), static_cast<int>(std::lround(extent.y))};
        }
    }
    // A proposal of (0, 300) with no layout becomes (1, 300), and the comparison with the copy
    // taken at the start then returns true.
    size.x = std::max(size.x, 1);
    size.y = std::max(size.y, 1);
    return size.x != proposed.x || size.y != proposed.y;
}

void LRootWindow::SetWorkArea(const RectT<int>&, const RectT<int>& workArea)
{
    // The application's work-area hook does nothing in this system.
    mWorkArea = workArea;
}

void LRootWindow::SyncWindowRect()
{
    const RectT<int>& client = GetScreenClientRect();
    // Invalidation works in client coordinates, so the rectangle starts at 0, 0 and not at the
    // client area's place on the screen.
    InvalidateRect({0.0, 0.0, double(client.width), double(client.height)});
}

void LRootWindow::RequestClose()
{
    if (RaiseModalChild())
        return;
    // A root control may answer the request itself (a dialog closes as by
    // its Cancel button, which its listeners may veto).
    if (const RCPtr<LControl> root = mRootControlRCPtr) {
        if (root->HandleCloseRequest())
            return;
    }
    if (mServices == nullptr)
        return;
    // Only notes the request; ProcessIdle ends the loop later, outside the native window's event.
    mModalResult = 0;
    mEndModalRequested = true;
}

bool LRootWindow::RaiseModalChild()
{
    // A file dialog holds every window of the program while it runs.
    if (LFileDialog::RaiseShown())
        return true;
    if (!mModalChildRCPtr)
        return false;
    RCPtr<LRootWindow> innermost = mModalChildRCPtr;
    // Bounded: a chain of modal windows is as deep as the loops running.
    for (int depth = 0; depth < 64 && innermost->mModalChildRCPtr; ++depth)
        innermost = innermost->mModalChildRCPtr;
    if (IWindowOSServices* services = innermost->mServices) {
        services->BringWindowToTop();
        services->SetFocus();
    }
    // True even when that window has no services to raise it with: a modal window still runs, so
    // the caller must hold back its own action.
    return true;
}

KWRESULT LRootWindow::EndModal(KWRESULT result)
{
    if (mServices == nullptr)
        return E_FAIL;
    // A second call before the idle pass replaces the result: 1 followed by 2 ends the loop with
    // 2.
    mModalResult = result;
    mEndModalRequested = true;
    return 0;
}

RCPtr<LRootWindow> LRootWindow::GetParentRootWindow() const
{
    if (mServices == nullptr)
        return nullptr;
    const WindowHandle parent = mServices->GetParent();
    if (parent == 0)
        return nullptr;
    const std::vector<LRootWindow*>& windows = GetRootWindows();
    // Searched from the end of the list, so the later entry wins if several match. The list holds
    // plain pointers; the caller gets a counted reference.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->mServices != nullptr && (*it)->mServices->GetWindowHandle() == parent)
            return RCPtr<LRootWindow>(*it);
    return nullptr;
}

void LRootWindow::NotifyTextInput(bool active, const RCPtr<LControl>& control, const WideString& value)
{
    if (mServices != nullptr)
        mServices->SetTextInputState(active, control && control->HasFocus(), value);
}

void LRootWindow::PostKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return;
    MutexLock lock(mKeyQueueLock);
    mKeyQueue.push_back(key);
}

std::size_t LRootWindow::GetQueuedKeyCount() const
{
    MutexLock lock(mKeyQueueLock);
    return mKeyQueue.size();
}

bool LRootWindow::ProcessIdle(bool firstPass)
{
    const RCPtr<LRootWindow> hold(this);
    // The lock is not held while a control takes the key: its handler may
    // post more, which this pass then dispatches too.
    for (;;) {
        RCPtr<LKeyParam> key;
        {
            MutexLock lock(mKeyQueueLock);
            if (mKeyQueue.empty())
                break;
            key = mKeyQueue.front();
            mKeyQueue.pop_front();
        }
        DispatchKey(key);
    }
    // Keys go first, then notifications, then layouts, so that layouts queued by either kind of
    // handler are already counted in the same pass.
    const bool delivered = DispatchQueuedNotifications(firstPass);
    const std::int32_t applied = ApplyQueuedLayouts(static_cast<std::int32_t>(mPendingLayouts.size()));
    // While a modal child is set the request stays pending, and each later idle pass tries it
    // again.
    if (mEndModalRequested && mServices != nullptr && !mModalChildRCPtr) {
        // Cleared before the call, so a request made while EndModal runs is not wiped out
        // afterwards.
        mEndModalRequested = false;
        mServices->EndModal(mModalResult);
    }
    return applied > 0 || delivered;
}

// Packs the paths into one list object that serves the whole drag: FileDragOver and DropFiles hand
// that same object to the controls. The target is cleared so that the first control found is asked
// afresh.
void LRootWindow::BeginFileDrag(const std::vector<WideString>& paths)
{
    StringArray texts;
    for (const WideString& path : paths)
        texts.Insert(texts.GetCount(), path);
    RCPtr<LRCPtrArray<LTaggableObject, 1, 0>> list;
    CreateTaggableStringList(list, texts);
    mDroppedFilesRCPtr = RCPtr<LRefCountedObject>(list.Get());
    mDropTargetRCPtr = nullptr;
    mDropAccepted = false;
}

bool LRootWindow::FileDragOver(const PointT<int>& point)
{
    if (!mDroppedFilesRCPtr)
        return false;
    PointT<int> local{};
    // Passes false for setHover, so a drag leaves the hover control as it is.
    const RCPtr<LControl> target = HitTest(point, false, local);
    // A control is asked only when the target changes: ten moves over one control ask it once and
    // reuse the answer. A point over no control gives false.
    if (target != mDropTargetRCPtr) {
        mDropTargetRCPtr = target;
        mDropAccepted = target ? target->InheritedQuery(mDroppedFilesRCPtr) : false;
    }
    return mDropAccepted;
}

void LRootWindow::EndFileDrag()
{
    mDroppedFilesRCPtr = nullptr;
    mDropTargetRCPtr = nullptr;
    mDropAccepted = false;
}

KWRESULT LRootWindow::DropFiles()
{
    // The drop goes to the target that FileDragOver last found, with no new hit test, so it fails
    // unless a drag has begun and has been over a control.
    if (!mDropTargetRCPtr || !mDroppedFilesRCPtr)
        return E_FAIL;
    const RCPtr<LControl> target = mDropTargetRCPtr;
    return target->InheritedPermission(mDroppedFilesRCPtr);
}

} // namespace KW
