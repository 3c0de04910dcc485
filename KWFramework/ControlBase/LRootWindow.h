#pragma once

#include "KWFramework/Application/LGlobalHotKeyManager.h"
#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/Notification/LNotificationDistributor.h"
#include "KWFramework/Notification/LNotificationQueue.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/System/Mutex.h"
#include "KWFramework/Utilities/Storage/PointT.h"
#include "KWFramework/Utilities/Storage/RectList.h"
#include "KWFramework/Utilities/Storage/RectT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace KW {

class LKeyParam;
class LRenderer;

// The framework side of one native window: it holds the window's root
// control and through it the control tree, and knows which control has the
// focus, which is under the pointer, which holds the capture and which shows
// its tool tip. Controls reach the native window only through it and its
// IWindowOSServices.
//
// Ownership: the native window owns the root window and outlives it; the
// root window keeps a plain pointer to the services, forgotten in
// ReleaseInternalReferences. The root window owns the root control, which
// refers back to it; that back reference, and the root window's own queue's
// reference to its distributor, count as internal references, so releasing
// the root window's last outside holder frees it and the whole tree.
//
// GUI thread only, except InvalidateRect and CollectDirtyRegion, which guard
// the dirty region with a lock of their own, and PostKey, whose queue has
// its own lock.
class LRootWindow : public LNotificationDistributor, public LNotificationQueue {
public:
    // The services may be null (a window without native window).
    LRootWindow(const RCPtr<LRenderer>& renderer, IWindowOSServices* services);
    ~LRootWindow() override;

    virtual RCPtr<LControl> HitTest(const PointT<int>& point, bool setHover, PointT<int>& localPoint);

    KWRESULT ReleaseInternalReferences() override;

    // --- Root control -----------------------------------------------------------
    KWRESULT SetRootControl(const RCPtr<LControl>& control);
    KWRESULT SetRootControlByName(const WideString& name);
    const RCPtr<LControl>& GetRootControl() const { return mRootControlRCPtr; }

    // --- Focus, hover, capture -------------------------------------------------
    void SetFocusedControl(const RCPtr<LControl>& control);
    void SaveFocusedControl();
    const RCPtr<LControl>& GetFocusedControl() const { return mFocusedControlRCPtr; }
    const RCPtr<LControl>& GetSavedFocusControl() const { return mSavedFocusRCPtr; }
    KWRESULT MoveFocus(const RCPtr<LKeyParam>& key);
    // True while a Tab or Shift+Tab key moves the focus (LControl::KeyInput):
    // the control that takes it then is the one the user moved it to, not
    // one that the window or a refresh gave it to.
    bool IsMovingFocusByKey() const { return mMovingFocusByKey; }
    void SetMovingFocusByKey(bool moving) { mMovingFocusByKey = moving; }
    void SetHoverControl(const RCPtr<LControl>& control);
    const RCPtr<LControl>& GetHoverControl() const { return mHoverControlRCPtr; }
    const RCPtr<LControl>& GetToolTipControl() const { return mToolTipControlRCPtr; }
    // E_INVALIDARG for null.
    KWRESULT SetCaptureControl(const RCPtr<LControl>& control);
    KWRESULT ReleaseCaptureControl(const LControl* control = nullptr);
    const RCPtr<LControl>& GetCaptureControl() const { return mCaptureControlRCPtr; }
    void CaptureLost();

    // --- Input from the native window ----------------------------------------------
    // Kind 0 press, 1 release, 2 double-click; buttons 1, 2, 4. The time is
    // when it happened on the application's millisecond clock (GetTimeMs);
    // without one, now.
    void DispatchMouseButton(std::int32_t kind, std::int32_t button, std::int32_t modifiers, const PointT<int>& point,
                             std::int32_t pointerIndex, std::uint32_t timeMs);
    void DispatchMouseButton(std::int32_t kind, std::int32_t button, std::int32_t modifiers, const PointT<int>& point,
                             std::int32_t pointerIndex);
    void DispatchMouseMove(const PointT<int>& point, std::int32_t modifiers, std::int32_t pointerIndex);
    void DispatchMouseWheel(const PointT<int>& point, std::int32_t modifiers, std::int32_t direction);
    void DispatchKey(const RCPtr<LKeyParam>& key);
    // Queues a key for the next idle pass, which dispatches queued keys
    // oldest first as DispatchKey does. Any thread; null is ignored.
    void PostKey(const RCPtr<LKeyParam>& key);
    std::size_t GetQueuedKeyCount() const;

    // --- Invalidation, layout, painting -----------------------------------------
    // Clips to the client area; drops rectangles under a pixel.
    void InvalidateRect(const RectT<double>& rect);
    void CollectDirtyRegion(RectList& out);
    void SetRepaintAll() { mRepaintAll = true; }
    // Paints and presents the whole window at once, handling no events: for
    // a GUI thread about to block. Reads the native window's client
    // rectangle first; without a native window it only invalidates.
    void RepaintNow();
    // E_INVALIDARG for null; else the number of queued controls.
    KWRESULT QueueLayout(const RCPtr<LControl>& control);
    std::int32_t ApplyQueuedLayouts(std::int32_t count);
    std::size_t GetPendingLayoutCount() const { return mPendingLayouts.size(); }
    // Paints the tree over the dirty region, then the controls that do not
    // clip to their parents, ordered by their zOrder.
    void PaintDirtyRegion(const RectList& dirty);

    // --- Window state -------------------------------------------------------------
    CursorHandle SetCursor(CursorHandle cursor);
    void SetWindowRect(const RectT<int>& rect);
    const RectT<int>& GetScreenClientRect();
    float GetDpiScale();
    void SetDpi(std::int32_t dpiX, std::int32_t dpiY);
    std::int32_t GetModifierFlags() const;
    std::int32_t GetMouseButtonState() const;
    PointT<int> GetMousePosition() const;
    // The program moved the pointer to that point of the client area: the
    // mouse position is that point until the window reports the pointer
    // again, which a captured window does only with its next mouse event.
    void NotePointerMovedTo(const PointT<int>& point);
    // Whether the pointer lies in the client area.
    bool IsPointerInWindow() const;
    IWindowOSServices* GetServices() const { return mServices; }
    const RCPtr<LRenderer>& GetRenderer() const { return mRendererRCPtr; }
    const RCPtr<LGlobalHotKeyManager>& GetHotKeys() const { return mHotKeysRCPtr; }

    // --- Native window events (the window that owns this root window) -----------
    // The native focus went: hover ends, what the focused control holds is
    // committed (CommitFocusedEdit, a refusal asked), and the control that
    // had the focus then is saved.
    void KillFocus();
    // The native focus came (or a press on the frame): the saved control,
    // else the root control, takes the focus.
    void RestoreFocus();
    // As KillFocus without the commit: the focus put aside while the
    // program rebuilds the tree, to be given back with RestoreFocus.
    void SetFocusAside();
    // True while KillFocus or SetFocusAside takes the focus from the tree:
    // the control that loses it then has it back at RestoreFocus.
    bool IsPuttingFocusAside() const { return mPuttingFocusAside; }
    // Commits what the focused control holds as when the focus leaves it,
    // the focus staying in the window: an edit that a control above it
    // holds open (a list row's in-place editor) ends, stored, its editor
    // closed (LControl::EndHeldEdit); otherwise the focused control is
    // asked to let the focus go, which a text box answers by validating
    // what was typed. Ask or Force: false when a refused text keeps the
    // focus (Ask); with Force a row's editor drops it, and a text box keeps
    // it unstored.
    bool CommitFocusedEdit(LControl::EditEnd how);
    void WindowResized(const PointT<int>& size);
    // Limits a proposed client size to what the root control accepts (each
    // side at least 1); true when it changed.
    bool LimitClientSize(PointT<int>& size);
    void SetWorkArea(const RectT<int>& windowRect, const RectT<int>& workArea);
    const RectT<int>& GetWorkArea() const { return mWorkArea; }
    // Reads the client rectangle again and repaints the whole window.
    void SyncWindowRect();
    // The frame's close button on a secondary window: the root control may
    // take the request (LControl::HandleCloseRequest); otherwise the
    // window's modal loop ends with 0 at the next idle pass. While a modal
    // window runs over this one the request is refused and that window is
    // brought to the front instead.
    void RequestClose();
    // Ends the window's modal loop at the next idle pass; E_FAIL without a
    // native window. While a modal window runs over this one, the end waits
    // for it: no window goes while a modal loop it owns runs.
    KWRESULT EndModal(KWRESULT result);
    bool IsEndModalRequested() const { return mEndModalRequested; }
    // The root window of a modal window running over this one.
    void SetModalChild(const RCPtr<LRootWindow>& child) { mModalChildRCPtr = child; }
    const RCPtr<LRootWindow>& GetModalChild() const { return mModalChildRCPtr; }
    // When a modal window runs over this one: the innermost of them (a modal
    // window may have one of its own) is brought to the front, true. A file
    // dialog that runs (LFileDialog) is over every window: it comes to the
    // front instead.
    bool RaiseModalChild();
    // The root window whose native window is this one's owner; null when none.
    RCPtr<LRootWindow> GetParentRootWindow() const;
    // A text box's edit state for the native window's text input.
    void NotifyTextInput(bool active, const RCPtr<LControl>& control, const WideString& value);
    // Once per idle pass: this window's own queue, its queued layouts and a
    // pending end of its modal loop. True when more work is waiting.
    bool ProcessIdle(bool firstPass);

    // --- Files dragged from other programs -----------------------------------------
    void BeginFileDrag(const std::vector<WideString>& paths);
    // Whether the control under the point accepts the paths.
    bool FileDragOver(const PointT<int>& point);
    void EndFileDrag();
    // The drop target's answer; 0 when it took the paths.
    KWRESULT DropFiles();

private:
    void PaintTree(const RCPtr<LControl>& control, const RectList& dirty, bool overlayPass);

    RCPtr<LRenderer> mRendererRCPtr;
    IWindowOSServices* mServices = nullptr;
    RectT<int> mClientRect{0, 0, 1024, 768};
    RCPtr<LControl> mRootControlRCPtr;
    RectList mDirtyRegion;
    std::uint32_t mNormalizedCount = 0;
    std::uint32_t mAddsSinceNormalize = 0;
    Mutex mDirtyLock;
    bool mRepaintAll = false;
    std::int32_t mDoubleClickButtons = 0;
    RCPtr<LGlobalHotKeyManager> mHotKeysRCPtr;
    RCPtr<LControl> mFocusedControlRCPtr;
    RCPtr<LControl> mSavedFocusRCPtr;
    RCPtr<LControl> mHoverControlRCPtr;
    RCPtr<LControl> mDropTargetRCPtr;
    RCPtr<LControl> mToolTipControlRCPtr;
    RCPtr<LControl> mCaptureControlRCPtr;
    bool mPuttingFocusAside = false;
    bool mMovingFocusByKey = false;
    std::int32_t mPointerButtons[10] = {};
    bool mPointerMoved = false;
    PointT<int> mPointerMovedTo{0, 0};
    std::int32_t mDpiX = 0;
    std::int32_t mDpiY = 0;
    std::vector<RCPtr<LControl>> mPendingLayouts;
    bool mQueueAttached = false;
    mutable Mutex mKeyQueueLock;
    std::deque<RCPtr<LKeyParam>> mKeyQueue;
    bool mEndModalRequested = false;
    KWRESULT mModalResult = 0;
    RCPtr<LRootWindow> mModalChildRCPtr;
    RectT<int> mWorkArea{0, 0, 0, 0};
    RCPtr<LRefCountedObject> mDroppedFilesRCPtr;
    bool mDropAccepted = false;
};

// Makes a window the modal child of its owner for the length of a scope:
// the owner forgets it however the scope ends, also by an exception. A null
// owner is left alone. GUI thread only.
class ModalChildScope {
public:
    ModalChildScope(const RCPtr<LRootWindow>& owner, const RCPtr<LRootWindow>& child) : mOwner(owner)
    {
        if (mOwner)
            mOwner->SetModalChild(child);
    }
    ~ModalChildScope()
    {
        if (mOwner)
            mOwner->SetModalChild(nullptr);
    }
    ModalChildScope(const ModalChildScope&) = delete;
    ModalChildScope& operator=(const ModalChildScope&) = delete;

private:
    RCPtr<LRootWindow> mOwner;
};

} // namespace KW
