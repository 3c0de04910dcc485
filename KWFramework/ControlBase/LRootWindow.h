#pragma once

#include "KWFramework/Application/LGlobalHotKeyManager.h"
#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/Notification/LNotificationDistributor.h"
#include "KWFramework/Notification/LNotificationQueue.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/System/Mutex.h"
#include "KWFramework/Utilities/Storage/PointT.h"
#include "KWFramework/Utilities/Storage/RectList.h"
#include "KWFramework/Utilities/Storage/RectT.h"

#include <cstdint>
#include <vector>

namespace KW {

class LControl;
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
// the dirty region with a lock of their own.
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
    void SetHoverControl(const RCPtr<LControl>& control);
    const RCPtr<LControl>& GetHoverControl() const { return mHoverControlRCPtr; }
    const RCPtr<LControl>& GetToolTipControl() const { return mToolTipControlRCPtr; }
    // E_INVALIDARG for null.
    KWRESULT SetCaptureControl(const RCPtr<LControl>& control);
    KWRESULT ReleaseCaptureControl(const LControl* control = nullptr);
    const RCPtr<LControl>& GetCaptureControl() const { return mCaptureControlRCPtr; }
    void CaptureLost();

    // --- Input from the native window ----------------------------------------------
    // Kind 0 press, 1 release, 2 double-click; buttons 1, 2, 4.
    void DispatchMouseButton(std::int32_t kind, std::int32_t button, std::int32_t modifiers, const PointT<int>& point,
                             std::int32_t pointerIndex);
    void DispatchMouseMove(const PointT<int>& point, std::int32_t modifiers, std::int32_t pointerIndex);
    void DispatchMouseWheel(const PointT<int>& point, std::int32_t modifiers, std::int32_t direction);
    void DispatchKey(const RCPtr<LKeyParam>& key);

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
    // Whether the pointer lies in the client area.
    bool IsPointerInWindow() const;
    IWindowOSServices* GetServices() const { return mServices; }
    const RCPtr<LRenderer>& GetRenderer() const { return mRendererRCPtr; }
    const RCPtr<LGlobalHotKeyManager>& GetHotKeys() const { return mHotKeysRCPtr; }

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
    std::int32_t mPointerButtons[10] = {};
    std::int32_t mDpiX = 0;
    std::int32_t mDpiY = 0;
    std::vector<RCPtr<LControl>> mPendingLayouts;
    bool mQueueAttached = false;
};

} // namespace KW
