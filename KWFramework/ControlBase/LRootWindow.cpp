/*
 * Ties one system window to a tree of controls. Mouse input goes to the control that holds the
 * capture, otherwise to the one HitTest finds, which also updates hover and tooltip; keys go to
 * the focused control. In the other direction, invalidated rectangles gather in a locked region
 * until CollectDirtyRegion takes them out and PaintDirtyRegion draws the tree clipped to them.
 * Calls into controls can change the window's members or drop references, so many methods work on
 * local references and hold the window itself. The services pointer is null after teardown, which
 * is why its users test it first.
 */
#include "KWFramework/ControlBase/LRootWindow.h"

#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/Application/LMouseWheelParam.h"
#include "KWFramework/Application/LPointWithModifiersParam.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/CAutoClip.h"
#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Renderer/LRenderContextInfo.h"
#include "KWFramework/Renderer/LRenderer.h"
#include "KWFramework/System/MutexLock.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace KW {

namespace {

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundInt(double value)
{
    return static_cast<int>(std::round(value));
}

// Whether one rectangle of the region holds the whole rectangle. The
// region's rectangles are disjoint, so the first one that overlaps the
// rectangle decides: no other can hold it.
bool IsCovered(const RectList& region, const RectList::Rect& r)
{
    // The strict comparisons treat rectangles that merely share an edge as apart. An area covered
    // by two rectangles together gives false; it is then added again, which costs time but loses
    // nothing.
    for (const RectList::Node* n = region.GetFirst(); n != nullptr; n = n->next) {
        if (n->left < r.right && r.left < n->right && n->top < r.bottom && r.top < n->bottom)
            return n->left <= r.left && n->top <= r.top && n->right >= r.right && n->bottom >= r.bottom;
    }
    return false;
}

} // namespace

LRootWindow::LRootWindow(const RCPtr<LRenderer>& renderer, IWindowOSServices* services)
    : mRendererRCPtr(renderer), mServices(services)
{
    mHotKeysRCPtr = RCPtr<LGlobalHotKeyManager>(new LGlobalHotKeyManager(GetPostingReceiver()));
    // The queue delivers through this root window's own distributor; that
    // reference to itself is an internal one.
    AttachDistributor(RCPtr<LNotificationDistributor>(this));
    // Paired with DropInternalCount in ReleaseInternalReferences; mQueueAttached makes sure that
    // the pair is undone once.
    AddInternalCount();
    mQueueAttached = true;
    AddRootWindow(this);
}

LRootWindow::~LRootWindow()
{
    // The window list holds plain pointers, so this window must leave it before its memory goes.
    RemoveRootWindow(this);
}

KWRESULT LRootWindow::ReleaseInternalReferences()
{
    // Order matters here: with mServices already null, controls that react to the closing of the
    // tree cause no more calls on the system window through this object.
    UnregisterAllClients();
    mServices = nullptr;
    // The empty name ends in SetRootControl(nullptr), which closes the tree and drops the internal
    // count taken for it.
    SetRootControlByName(WideString());
    mToolTipControlRCPtr = nullptr;
    mFocusedControlRCPtr = nullptr;
    mSavedFocusRCPtr = nullptr;
    mHoverControlRCPtr = nullptr;
    mCaptureControlRCPtr = nullptr;
    mDropTargetRCPtr = nullptr;
    if (mQueueAttached) {
        mQueueAttached = false;
        DropInternalCount();
        DetachDistributor();
    }
    // Succeeds only when no internal reference is left and the caller's reference is the last one.
    return GetInternalRefCount() == 0 && GetRefCount() == 1 ? 0 : E_FAIL;
}

// --- Root control ------------------------------------------------------------------

KWRESULT LRootWindow::SetRootControl(const RCPtr<LControl>& control)
{
    const RCPtr<LRootWindow> hold(this);
    // These members may point into the old tree, so they are emptied before it closes; input that
    // arrives during Close then finds no stale target.
    mFocusedControlRCPtr = nullptr;
    mSavedFocusRCPtr = nullptr;
    mHoverControlRCPtr = nullptr;
    mCaptureControlRCPtr = nullptr;
    mDropTargetRCPtr = nullptr;
    if (mRootControlRCPtr) {
        mPendingLayouts.clear();
        // Undoes the AddInternalCount made when the old root was set.
        DropInternalCount();
        // The local reference keeps the old root alive through Close, even if the member changes
        // meanwhile.
        const RCPtr<LControl> old = mRootControlRCPtr;
        old->Close();
        // The old tree's hot keys go before those of the new root's string table are added.
        mHotKeysRCPtr->GetHotKeyMap().RemoveAll();
    }
    if (!control) {
        mRootControlRCPtr = nullptr;
        return 0;
    }
    mRootControlRCPtr = control;
    if (const RCPtr<LStringTable>& table = control->GetStringTable())
        mHotKeysRCPtr->GetHotKeyMap().AddFromStringTable(table.Get(), u"GHK");
    if (!control->GetRootWindow())
        control->SetRootWindow(hold);
    else
        // A tree made for this window before it became the root: idle
        // subscriptions taken during its creation start now.
        control->ProcessRootWindowAquired();
    // The root is made to fill the client area: offset 0 and one whole client size on both axes,
    // whatever placement it came with. If either axis cannot be read, its placement stays as it
    // is.
    PositionSpec xPosition, yPosition;
    SizeSpec xSize, ySize;
    if (control->GetAxisPlacement(0, xPosition, xSize) >= 0 && control->GetAxisPlacement(1, yPosition, ySize) >= 0) {
        for (PositionSpec* position : {&xPosition, &yPosition}) {
            position->anchor = 0.0f;
            position->kind = PositionClient;
            position->relOffset = 0.0f;
            position->absOffset = 0.0;
        }
        for (SizeSpec* size : {&xSize, &ySize}) {
            size->kind = SizeClient;
            size->relOffset = 1.0f;
            size->absOffset = 0.0;
        }
        control->SetPlacement(xPosition, xSize, yPosition, ySize);
    }
    // A control of the new tree may have taken the focus while the root was attached; then it
    // keeps it. Otherwise the root gets it if the window has the system focus, and if not, the
    // window asks for that first.
    if (!mFocusedControlRCPtr) {
        if (mServices != nullptr && mServices->HasFocus())
            control->SetFocus(true);
        else if (mServices != nullptr)
            mServices->SetFocus();
    }
    // Counts the reference to the new root; the next SetRootControl drops it.
    AddInternalCount();
    const RectT<int>& client = GetScreenClientRect();
    InvalidateRect({0.0, 0.0, double(client.width), double(client.height)});
    return 0;
}

KWRESULT LRootWindow::SetRootControlByName(const WideString& name)
{
    // An empty name, a missing factory and a creation that yields no control all end the same way:
    // the old root is closed and the window has none.
    if (name.IsEmpty())
        return SetRootControl(nullptr);
    RCPtr<LControl> control;
    if (const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory())
        factory->CreateTopLevelControl(control, name, RCPtr<LRootWindow>(this));
    return SetRootControl(control);
}

RCPtr<LControl> LRootWindow::HitTest(const PointT<int>& point, bool setHover, PointT<int>& localPoint)
{
    localPoint = {0, 0};
    if (!mRootControlRCPtr)
        return {};
    const RectT<double>& bounds = mRootControlRCPtr->GetBounds();
    // The point is in client coordinates and becomes relative to the root: (50, 40) with the root
    // at (10, 5) gives (40, 35).
    const PointT<int> relative{point.x - RoundInt(bounds.x), point.y - RoundInt(bounds.y)};
    RCPtr<LControl> found;
    // Starts at the lowest value, so no depth found in the tree lies below it.
    std::int32_t depth = INT_MIN;
    mRootControlRCPtr->HitTest(found, relative, true, localPoint, depth);
    // A miss passes null on and so clears the hover. Without a root control the method has already
    // returned and the hover stays unchanged.
    if (setHover)
        SetHoverControl(found);
    return found;
}

// --- Focus, hover, capture -------------------------------------------------------------

void LRootWindow::SetFocusedControl(const RCPtr<LControl>& control)
{
    // Just stores the reference; neither the old nor the new control is told.
    mFocusedControlRCPtr = control;
}

void LRootWindow::SaveFocusedControl()
{
    // Leaves no focused control, so DispatchKey delivers nothing until one is set again.
    mSavedFocusRCPtr = mFocusedControlRCPtr;
    mFocusedControlRCPtr = nullptr;
}

KWRESULT LRootWindow::MoveFocus(const RCPtr<LKeyParam>& key)
{
    // A result of 1 means that the focus was not moved.
    if (mServices == nullptr || !mServices->IsActive() || mServices->IsInModalLoop() || !mRootControlRCPtr)
        return 1;
    // A missing key counts as forward.
    const bool backward = key && (key->mKeyCode.mKey & KeyCode::kShiftBit) != 0;
    const std::vector<LRootWindow*>& windows = GetRootWindows();
    // With no other window to go to, the focus leaves the tree and enters it again through the
    // root; the flag passes the direction on.
    if (windows.size() <= 1) {
        const RCPtr<LControl> root = mRootControlRCPtr;
        root->LoseFocus();
        return root->SetFocus(!backward);
    }
    // An index equal to the size stands for "not found".
    std::size_t index = windows.size();
    for (std::size_t i = windows.size(); i-- > 0;)
        if (windows[i] == this) {
            index = i;
            break;
        }
    if (index == windows.size())
        return 1;
    // Wraps at both ends. With three windows, backward from 0 gives (0 + 3 - 1) % 3 = 2, and
    // forward from 2 gives 0. Adding the size first keeps the unsigned subtraction from wrapping
    // below zero.
    const std::size_t next = backward ? (index + windows.size() - 1) % windows.size() : (index + 1) % windows.size();
    IWindowOSServices* other = windows[next]->GetServices();
    if (other != nullptr && !other->IsActive())
        other->SetFocus();
    return 0;
}

void LRootWindow::SetHoverControl(const RCPtr<LControl>& requested)
{
    RCPtr<LControl> control = requested;
    // While a control holds the capture, it alone can be hovered. Over other controls the hover
    // becomes null, so the holder gets MouseLeave and keeps the capture.
    if (mCaptureControlRCPtr && control.Get() != mCaptureControlRCPtr.Get())
        control = nullptr;
    if (control.Get() == mHoverControlRCPtr.Get())
        return;
    // The tooltip may come from an ancestor: the walk goes up while the text is empty and the
    // control defers to its parent. If it ends at an empty text or at the capture holder, there is
    // no tooltip.
    RCPtr<LControl> source = control;
    while (source && source->GetToolTipText().IsEmpty() && source->UsesParentToolTip())
        source = source->GetParent();
    if (source && (source->GetToolTipText().IsEmpty() || source.Get() == mCaptureControlRCPtr.Get()))
        source = nullptr;
    // Neighbours that take their text from the same ancestor share one source, so moving between
    // them leaves the tooltip alone.
    if (source.Get() != mToolTipControlRCPtr.Get()) {
        if (const RCPtr<LControl> old = mToolTipControlRCPtr)
            old->UpdateToolTip(false);
        mToolTipControlRCPtr = source;
        if (source)
            source->UpdateToolTip(true);
    }
    const RCPtr<LControl> old = mHoverControlRCPtr;
    // Stored before the callbacks, so a control that asks or changes the hover from MouseLeave
    // sees the new state.
    mHoverControlRCPtr = control;
    // An old control with neither parent nor root window has left the tree and gets no MouseLeave.
    if (old && (old->GetParent() || old->GetRootWindow()))
        old->MouseLeave();
    if (control)
        control->MouseEnter();
}

KWRESULT LRootWindow::SetCaptureControl(const RCPtr<LControl>& control)
{
    // Null is refused here; giving up the capture goes through ReleaseCaptureControl.
    if (!control)
        return E_INVALIDARG;
    if (const RCPtr<LControl> previous = mCaptureControlRCPtr; previous && previous.Get() != control.Get()) {
        // Emptied first, so the previous holder no longer counts as holder while it reacts.
        // Setting the same control again sends it no release.
        mCaptureControlRCPtr = nullptr;
        previous->ReleaseCapture();
    }
    mCaptureControlRCPtr = control;
    return 0;
}

KWRESULT LRootWindow::ReleaseCaptureControl(const LControl* control)
{
    // Null releases whoever holds the capture. A control that is not the holder changes nothing,
    // so a late release cannot take the capture from its successor.
    if (control == nullptr || control == mCaptureControlRCPtr.Get())
        mCaptureControlRCPtr = nullptr;
    return 0;
}

void LRootWindow::CaptureLost()
{
    // The local reference keeps the holder alive while it reacts, even if the member is cleared
    // meanwhile.
    if (const RCPtr<LControl> holder = mCaptureControlRCPtr)
        holder->ReleaseCapture();
}

// --- Input ---------------------------------------------------------------------------

void LRootWindow::DispatchMouseButton(std::int32_t kind, std::int32_t button, std::int32_t modifiers,
                                      const PointT<int>& point, std::int32_t pointerIndex)
{
    DispatchMouseButton(kind, button, modifiers, point, pointerIndex, GetApplicationServices().GetTimeMs());
}

void LRootWindow::DispatchMouseButton(std::int32_t kind, std::int32_t button, std::int32_t modifiers,
                                      const PointT<int>& point, std::int32_t pointerIndex, std::uint32_t timeMs)
{
    // Ends the position noted by NotePointerMovedTo, so GetMousePosition below asks the system
    // again.
    mPointerMoved = false;
    if (mServices == nullptr || !mServices->IsActive())
        return;
    const RCPtr<LRootWindow> hold(this);
    const PointT<int> pointer = GetMousePosition();
    // If the pointer is not where the event happened, a move to that point goes first, so that
    // hover and tooltip match the place of the button event.
    if (pointer.x != point.x || pointer.y != point.y)
        DispatchMouseMove(point, modifiers, pointerIndex);
    if (const RCPtr<LControl> tip = mToolTipControlRCPtr)
        tip->UpdateToolTip(false);
    // mPointerButtons is indexed with 0 to 9. Events with another index are still delivered, but
    // their buttons are not recorded.
    const bool validIndex = pointerIndex >= 0 && pointerIndex < 10;
    // The holder's coordinates come from its position in the root, not from a hit test, as the
    // pointer may be outside it: point (120, 80) with origin (100, 50.4) gives (20, 30).
    auto relativeToHolder = [&](const LControl& holder) {
        const PointT<double> origin = holder.GetPositionInRoot();
        return PointT<int>{point.x - RoundInt(origin.x), point.y - RoundInt(origin.y)};
    };
    if (kind == 1) {
        if (validIndex)
            mPointerButtons[pointerIndex] &= ~button;
        // A release goes to the capture holder alone; without one it is dropped after the button
        // state is updated.
        const RCPtr<LControl> holder = mCaptureControlRCPtr;
        if (!holder)
            return;
        const PointT<int> local = relativeToHolder(*holder);
        // Kind 2 sets the button's bit on the press. The release that follows reports 1 and clears
        // the bit, so the next plain release reports 0.
        const std::int32_t doubleClick = (mDoubleClickButtons & button) != 0 ? 1 : 0;
        mDoubleClickButtons &= ~button;
        holder->MouseUp(LMouseButtonParam::Create(button, local.x, local.y, modifiers, doubleClick,
                                                  GetMouseButtonState(), pointerIndex, timeMs));
        return;
    }
    if (kind == 0 && validIndex)
        mPointerButtons[pointerIndex] |= button;
    RCPtr<LControl> target = mCaptureControlRCPtr;
    PointT<int> local{};
    if (target)
        local = relativeToHolder(*target);
    else
        target = HitTest(point, true, local);
    if (!target)
        return;
    if (kind == 0)
        mDoubleClickButtons &= ~button;
    else
        mDoubleClickButtons |= button;
    // Other button values change the recorded state above but reach no control.
    if (button == 1 || button == 2 || button == 4)
        target->MouseDown(LMouseButtonParam::Create(button, local.x, local.y, modifiers, kind == 2 ? 1 : 0,
                                                    GetMouseButtonState(), pointerIndex, timeMs));
}

void LRootWindow::DispatchMouseMove(const PointT<int>& point, std::int32_t modifiers, std::int32_t pointerIndex)
{
    mPointerMoved = false;
    if (mServices == nullptr || !mServices->IsActive())
        return;
    const RCPtr<LRootWindow> hold(this);
    PointT<int> local{};
    if (const RCPtr<LControl> holder = mCaptureControlRCPtr) {
        // Run for its effect on the hover; its local point is not used. The holder gets
        // coordinates from its own origin instead, which may be negative or beyond its size.
        HitTest(point, true, local);
        const PointT<double> origin = holder->GetPositionInRoot();
        holder->MouseMove(LPointWithModifiersParam::Create(point.x - RoundInt(origin.x), point.y - RoundInt(origin.y),
                                                           modifiers, pointerIndex));
        return;
    }
    if (const RCPtr<LControl> target = HitTest(point, true, local))
        target->MouseMove(LPointWithModifiersParam::Create(local.x, local.y, modifiers, pointerIndex));
}

void LRootWindow::DispatchMouseWheel(const PointT<int>& point, std::int32_t modifiers, std::int32_t direction)
{
    mPointerMoved = false;
    if (mServices == nullptr || !mServices->IsActive())
        return;
    const RCPtr<LRootWindow> hold(this);
    if (const RCPtr<LControl> tip = mToolTipControlRCPtr)
        tip->UpdateToolTip(false);
    // The capture holder comes first, and then no hit test runs, so the hover stays as it was.
    RCPtr<LControl> target = mCaptureControlRCPtr;
    PointT<int> local{};
    if (!target)
        target = HitTest(point, true, local);
    if (!target)
        return;
    // Carries the window point, not a local one, because the same event object may go to two
    // controls.
    const RCPtr<LMouseWheelParam> event = LMouseWheelParam::Create(point.x, point.y, modifiers, direction);
    // Directions 0 and 1 are vertical; other values go to the horizontal handler.
    const bool vertical = direction == 0 || direction == 1;
    const KWRESULT result = vertical ? target->MouseWheel(event) : target->MouseWheelHorizontal(event);
    // A result of 1 hands the event on to the focused control, unless that is the target, which
    // would otherwise get it twice.
    if (result == 1) {
        if (const RCPtr<LControl> focused = mFocusedControlRCPtr; focused && focused.Get() != target.Get())
            vertical ? focused->MouseWheel(event) : focused->MouseWheelHorizontal(event);
    }
}

void LRootWindow::DispatchKey(const RCPtr<LKeyParam>& key)
{
    // The key handler may close this window; the reference keeps it alive until the method
    // returns.
    const RCPtr<LRootWindow> hold(this);
    if (const RCPtr<LControl> tip = mToolTipControlRCPtr)
        tip->UpdateToolTip(false);
    // Without a focused control the key is dropped.
    if (const RCPtr<LControl> focused = mFocusedControlRCPtr)
        focused->KeyInput(key);
}

// --- Invalidation, layout and painting ---------------------------------------------

void LRootWindow::InvalidateRect(const RectT<double>& rect)
{
    // The rectangle is in client coordinates, so just the width and height of the client rectangle
    // serve as limits.
    const RectT<int>& client = GetScreenClientRect();
    const double left = std::max(rect.x, 0.0);
    const double top = std::max(rect.y, 0.0);
    const double right = std::min(rect.x + rect.width, double(client.width));
    const double bottom = std::min(rect.y + rect.height, double(client.height));
    // Drops what is less than one pixel wide or high after clipping, including areas wholly
    // outside, whose extent comes out negative.
    if (right - left < 1.0 || bottom - top < 1.0)
        return;
    // Rounds outwards so that partly touched pixels are repainted: 10.2 to 20.1 becomes 10 to 21.
    const RectList::Rect whole{static_cast<std::int32_t>(std::floor(left)), static_cast<std::int32_t>(std::floor(top)),
                               static_cast<std::int32_t>(std::ceil(right)), static_cast<std::int32_t>(std::ceil(bottom))};
    {
        // Guards the region and both counters. The block ends before the call to the system
        // window, which runs without the lock.
        MutexLock lock(mDirtyLock);
        if (IsCovered(mDirtyRegion, whole)) {
            // Already dirty: the region stays as it is, which spares the cut
            // through every rectangle when one area is invalidated again and
            // again between paints.
        } else {
            mDirtyRegion.Add(whole);
            ++mAddsSinceNormalize;
        }
        // Merging neighbours now and then keeps the region short when many
        // small areas are added, so that adding stays cheap.
        if (mAddsSinceNormalize > 8 * (mNormalizedCount + 64)) {
            // After a paint the limit is 8 * (0 + 64) = 512, so the 513th add merges. If 36
            // rectangles remain, the next merge comes after more than 800 adds; the cost of
            // merging is spread over many adds.
            mDirtyRegion.Normalize();
            mNormalizedCount = mDirtyRegion.GetCount();
            mAddsSinceNormalize = 0;
        }
    }
    // Also runs when the region already covered the area, so the system window hears of each
    // accepted request.
    if (mServices != nullptr)
        mServices->InvalidateRect({whole.left, whole.top, whole.right - whole.left, whole.bottom - whole.top});
}

void LRootWindow::CollectDirtyRegion(RectList& out)
{
    // Done before the lock is taken, because InvalidateRect takes mDirtyLock itself.
    if (mRepaintAll) {
        mRepaintAll = false;
        const RectT<int>& client = GetScreenClientRect();
        InvalidateRect({0.0, 0.0, double(client.width), double(client.height)});
    }
    // Copying and clearing under one lock keeps an area added by another thread in between from
    // being lost.
    MutexLock lock(mDirtyLock);
    out.Clear();
    out.CopyFrom(mDirtyRegion);
    mDirtyRegion.Clear();
    mNormalizedCount = 0;
    mAddsSinceNormalize = 0;
}

KWRESULT LRootWindow::QueueLayout(const RCPtr<LControl>& control)
{
    if (!control)
        return E_INVALIDARG;
    // Skips just direct repeats: A, A, B, A is queued as A, B, A. The result is the queue length.
    if (mPendingLayouts.empty() || mPendingLayouts.back().Get() != control.Get())
        mPendingLayouts.push_back(control);
    return static_cast<KWRESULT>(mPendingLayouts.size());
}

std::int32_t LRootWindow::ApplyQueuedLayouts(std::int32_t count)
{
    std::int32_t applied = 0;
    while (applied < count && !mPendingLayouts.empty()) {
        // Taken out before ApplyLayout runs, since a layout may queue further controls and so
        // change the vector.
        const RCPtr<LControl> control = mPendingLayouts.front();
        mPendingLayouts.erase(mPendingLayouts.begin());
        control->ApplyLayout();
        // Counting against the limit ends the loop even when layouts keep queuing new ones; with
        // five queued and a count of 2, three remain.
        ++applied;
    }
    return applied;
}

void LRootWindow::PaintDirtyRegion(const RectList& dirty)
{
    if (!mRootControlRCPtr || dirty.IsEmpty() || !mRendererRCPtr)
        return;
    const RCPtr<LRootWindow> hold(this);
    if (const LRenderContextInfo* context = mRendererRCPtr->GetCurrentContext();
        context != nullptr && context->GetState().skipPainting) {
        // The dirty region was already taken out by the caller, so the whole client area is marked
        // again; otherwise the skipped drawing would not be made up later.
        const RectT<int>& client = GetScreenClientRect();
        InvalidateRect({0.0, 0.0, double(client.width), double(client.height)});
        return;
    }
    RectList::Rect bounds;
    dirty.GetBounds(bounds);
    const RectT<double>& root = mRootControlRCPtr->GetBounds();
    // Clips to where the root and the bounds of the dirty region meet: dirty 10 to 50 with a root
    // from 20 to 120 gives left 20 and width 30.
    const double left = std::max(root.x, double(bounds.left));
    const double top = std::max(root.y, double(bounds.top));
    const double right = std::min(root.x + root.width, double(bounds.right));
    const double bottom = std::min(root.y + root.height, double(bounds.bottom));
    const RectT<int>& client = GetScreenClientRect();
    CAutoClip state(mRendererRCPtr, ClipRecord::Clip({0.0, 0.0, double(client.width), double(client.height)},
                                                     {left, top, right - left, bottom - top}));
    PaintTree(mRootControlRCPtr, dirty, false);
}

void LRootWindow::PaintTree(const RCPtr<LControl>& control, const RectList& dirty, bool overlayPass)
{
    // Paint fills this list with controls to be drawn afterwards, so they end up above the control
    // and its ordinary children.
    std::vector<RCPtr<LControl>> overlays;
    control->Paint(mRendererRCPtr, dirty, overlays, overlayPass);
    if (overlays.size() > 1) {
        // Lower zOrder is painted first and so lies beneath; a control without a layout counts as
        // 0. The stable sort keeps equal ones in the order Paint collected them.
        std::stable_sort(overlays.begin(), overlays.end(), [](const RCPtr<LControl>& a, const RCPtr<LControl>& b) {
            const std::int32_t za = a->GetLayout() ? a->GetLayout()->zOrder : 0;
            const std::int32_t zb = b->GetLayout() ? b->GetLayout()->zOrder : 0;
            return za < zb;
        });
    }
    for (const RCPtr<LControl>& overlay : overlays) {
        const RCPtr<LControl>& parent = overlay->GetParent();
        PointT<double> origin{};
        if (parent) {
            const PointT<double> position = parent->GetPositionInRoot();
            // Scrolling shifts the children against the parent: position 100, client offset 4 and
            // scroll offset 30 give an origin of 74. Without a parent the origin is (0, 0).
            const RectT<double> client = parent->GetLookClientRect(-1);
            origin = {position.x + client.x - parent->GetScrollOffset().x,
                      position.y + client.y - parent->GetScrollOffset().y};
        }
        const RectT<double>& b = overlay->GetBounds();
        // Placed at the parent's client origin (window coordinates), clipped
        // to the control's bounds there, whatever its parent's area.
        CAutoClip state(mRendererRCPtr,
                        ClipRecord::Clip({origin.x, origin.y, b.width, b.height}, {b.x, b.y, b.width, b.height},
                                         nullptr, false));
        // Set after the clip, so it lands in the context state with which this overlay is painted.
        if (LRenderContextInfo* context = mRendererRCPtr->GetCurrentContext())
            context->GetState().alpha = overlay->GetAlpha();
        // Overlays found inside this one are painted before the next in the list, so they stay
        // within its place in the stack.
        PaintTree(overlay, dirty, true);
    }
}

// --- Window state ------------------------------------------------------------------------

CursorHandle LRootWindow::SetCursor(CursorHandle cursor)
{
    if (mServices == nullptr)
        return 0;
    // A cursor of 0 selects the application's default cursor.
    return mServices->SetCursor(cursor != 0 ? cursor : GetApplicationServices().GetDefaultCursor());
}

void LRootWindow::SetWindowRect(const RectT<int>& rect)
{
    if (mServices == nullptr)
        return;
    // A copy, because GetScreenClientRect returns a reference to mClientRect, which later calls
    // overwrite.
    const RectT<int> current = GetScreenClientRect();
    if (rect.x == current.x && rect.y == current.y && rect.width == current.width && rect.height == current.height)
        return;
    mServices->SetWindowRect(rect);
    if (const RCPtr<LControl> root = mRootControlRCPtr)
        root->Invalidate({0.0, 0.0, root->GetBounds().width, root->GetBounds().height}, true);
}

const RectT<int>& LRootWindow::GetScreenClientRect()
{
    // Refreshes mClientRect on each call: position on the screen, size of the client area. If the
    // query fails or the services are gone, the last known rectangle is returned.
    if (mServices != nullptr) {
        RectT<int> client = mClientRect;
        if (mServices->GetClientRect(client) >= 0) {
            PointT<int> origin{client.x, client.y};
            mServices->ClientToScreen(origin, {0, 0});
            mClientRect = {origin.x, origin.y, client.width, client.height};
        }
    }
    return mClientRect;
}

float LRootWindow::GetDpiScale()
{
    if (mServices == nullptr)
        return 1.0f;
    // 0 means not asked yet; the answer is kept until SetDpi replaces it.
    if (mDpiX == 0 || mDpiY == 0) {
        std::int32_t x = 0, y = 0;
        mServices->GetDpi(x, y);
        // A DPI the window cannot tell counts as the standard 96.
        mDpiX = x > 0 ? x : 96;
        mDpiY = y > 0 ? y : 96;
    }
    // The mean of both axes divided by 96: 120 and 120 give 240 / 192 = 1.25.
    return static_cast<float>(mDpiX + mDpiY) / 192.0f;
}

void LRootWindow::SetDpi(std::int32_t dpiX, std::int32_t dpiY)
{
    dpiX = dpiX > 0 ? dpiX : 96;
    dpiY = dpiY > 0 ? dpiY : 96;
    if (dpiX == mDpiX && dpiY == mDpiY)
        return;
    // Read before the members change, as GetDpiScale computes from them: going from 96 to 144
    // reports 1.0 and 1.5.
    const float oldScale = GetDpiScale();
    mDpiX = dpiX;
    mDpiY = dpiY;
    if (const RCPtr<LControl> root = mRootControlRCPtr)
        root->OnScaleChanged(oldScale, GetDpiScale());
}

std::int32_t LRootWindow::GetModifierFlags() const
{
    IApplicationServices& app = GetApplicationServices();
    // The bits combine: keys 17 and 16 held together give 0x9.
    std::int32_t flags = 0;
    if (app.IsKeyDown(17))
        flags |= 0x1;
    if (app.IsKeyDown(16))
        flags |= 0x8;
    if (app.IsKeyDown(18))
        flags |= 0x40;
    return flags;
}

std::int32_t LRootWindow::GetMouseButtonState() const
{
    if (mServices == nullptr)
        return 0;
    // The window's own services answer while it is active; otherwise the application-wide state is
    // used.
    if (mServices->IsActive())
        return mServices->GetMouseButtonState();
    return GetApplicationServices().GetMouseButtonState();
}

PointT<int> LRootWindow::GetMousePosition() const
{
    if (mServices == nullptr)
        return {0, 0};
    // A noted position wins until the next mouse dispatch clears the flag.
    if (mPointerMoved)
        return mPointerMovedTo;
    if (mServices->IsActive())
        return mServices->GetCursorPos();
    // The application reports screen coordinates, which are converted so that callers get client
    // coordinates here too.
    PointT<int> local{};
    mServices->ScreenToClient(local, GetApplicationServices().GetCursorPos());
    return local;
}

void LRootWindow::NotePointerMovedTo(const PointT<int>& point)
{
    mPointerMoved = true;
    mPointerMovedTo = point;
}

bool LRootWindow::IsPointerInWindow() const
{
    if (mServices == nullptr)
        return false;
    const PointT<int> p = GetMousePosition();
    // The right and bottom edges are outside: a width of 800 accepts 0 to 799. The size is the one
    // stored by the last GetScreenClientRect.
    return p.x >= 0 && p.y >= 0 && p.x < mClientRect.width && p.y < mClientRect.height;
}

} // namespace KW

namespace KW {

void LRootWindow::RepaintNow()
{
    const RectT<int>& client = GetScreenClientRect();
    // Marks the whole client area before RedrawWindow, so that the repaint finds all of it dirty.
    InvalidateRect({0.0, 0.0, double(client.width), double(client.height)});
    if (mServices != nullptr)
        mServices->RedrawWindow();
}

} // namespace KW
