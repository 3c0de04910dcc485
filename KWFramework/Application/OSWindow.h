#pragma once

#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Renderer/LRenderContextInfo.h"
#include "KWFramework/Renderer/LRenderer.h"
#include "Platform/Window/NativeWindow.h"

#include <atomic>
#include <memory>
#include <string>

namespace KW {

// The native window behind a root window: it turns the window's events into
// calls on its LRootWindow (points in client coordinates, the framework's
// modifier bits, key codes in LKeyParam records) and paints the root
// window's dirty region through the renderer, whose present target is the
// native window. In the other direction it is the root window's
// IWindowOSServices.
//
// Ownership: windows are made by Create and live in a process-wide list
// until Destroy (or the end of their modal loop) deletes them; the window
// owns its root window. GUI thread only, except InvalidateRect, which may be
// called from any thread: the area is painted at the next pass.
class OSWindow : public IWindowOSServices, public Platform::WindowListener {
public:
    struct Style {
        bool resizable = false;
        // The window is kept above its owner and modal to it.
        OSWindow* owner = nullptr;
        // The window is drawn with OpenGL (renderer kind 0): the native
        // window is made for it before the renderer exists.
        bool openGL = false;
    };

    // A hidden native window with the client rectangle; null, with the
    // reason, when none can be made (no display).
    static OSWindow* Create(const WideString& title, const RectT<int>& clientRect, const Style& style,
                            std::string& error);
    static OSWindow* FromRootWindow(const LRootWindow* root);
    // Marks the windows whose root window was invalidated from another
    // thread for painting; the idle pass calls it.
    static void SyncForeignInvalidations();

    // The main window: a renderer of the kind and the root window.
    KWRESULT Initialize(std::int32_t rendererKind);
    // Secondary windows share the main window's renderer.
    KWRESULT AttachRenderer(const RCPtr<LRenderer>& renderer);
    void Show(bool show);
    // Saves the placement ("WP") of the main window, then deletes the window.
    void Destroy();

    const RCPtr<LRootWindow>& GetRootWindow() const { return mRootWindowRCPtr; }
    const RCPtr<LRenderer>& GetRenderer() const { return mRendererRCPtr; }
    Platform::NativeWindow& GetNative() { return *mNative; }
    bool IsMainWindow() const;

    // --- IWindowOSServices ---------------------------------------------------------
    KWRESULT SetWindowText(const WideString& text) override;
    KWRESULT InvalidateAll() override;
    KWRESULT InvalidateRect(const RectT<int>& rect) override;
    KWRESULT GetClientRect(RectT<int>& rect) override;
    KWRESULT ScreenToClient(PointT<int>& out, const PointT<int>& point) override;
    KWRESULT ClientToScreen(PointT<int>& out, const PointT<int>& point) override;
    KWRESULT SetWindowRect(const RectT<int>& clientRect) override;
    bool ShowWindow(std::int32_t showCommand) override;
    KWRESULT RedrawWindow() override;
    KWRESULT BringWindowToTop() override;
    KWRESULT SetTopMost(bool topMost) override;
    KWRESULT EndModal(KWRESULT result) override;
    KWRESULT RunModalLoop() override;
    bool IsInModalLoop() override { return mInModalLoop; }
    bool IsActive() override;
    bool HasFocus() override;
    KWRESULT SetFocus() override;
    CursorHandle SetCursor(CursorHandle cursor) override;
    PointT<int> GetCursorPos() override;
    std::int32_t GetMouseButtonState() override;
    WindowHandle GetWindowHandle() override;
    WindowHandle GetParent() override;
    KWRESULT SetTextInputState(bool active, bool focused, const WideString& value) override;
    KWRESULT GetDpi(std::int32_t& dpiX, std::int32_t& dpiY) override;

    // --- Native events -----------------------------------------------------------
    void OnPaint(const std::vector<Platform::ScreenRect>& rects) override;
    void OnMouseButton(Platform::MouseAction action, std::int32_t button, std::int32_t x, std::int32_t y,
                       std::uint32_t modifiers, std::uint32_t timeMs) override;
    void OnMouseMove(std::int32_t x, std::int32_t y, std::uint32_t modifiers) override;
    void OnMouseLeave() override;
    void OnMouseWheel(std::int32_t delta, bool horizontal, std::int32_t x, std::int32_t y,
                      std::uint32_t modifiers) override;
    void OnKey(std::int32_t virtualKey, bool pressed, bool repeat, std::uint32_t modifiers,
               std::uint32_t timeMs) override;
    void OnCharacter(char16_t character, std::uint32_t modifiers) override;
    void OnFocusGained() override;
    void OnFocusLost() override;
    void OnMoved() override;
    void OnResized(std::int32_t width, std::int32_t height) override;
    void OnShowStateChanged(Platform::ShowState state) override;
    void OnCloseRequested() override;
    void OnFilesDropped(const std::vector<std::string>& paths, std::int32_t x, std::int32_t y) override;
    void OnDisplayChanged() override;
    // A press or a key on the window while a modal window runs over it
    // brings that window to the front.
    void OnInputRefused() override;

    // The wheel's accumulators: the direction a delta gives (0 towards the
    // user, 1 away, 2 left, 3 right) or -1 while below a step.
    std::int32_t AccumulateWheel(std::int32_t delta, bool horizontal);

protected:
    OSWindow() = default;
    ~OSWindow() override;

private:
    // After the display's scale changed from before to after: the window
    // takes the size its root control has at the new scale, with the size
    // limits that go with it.
    void FitToScale(float before, float after);
    void SavePlacement();
    void PassWorkArea();
    bool IsOutsideClient(std::int32_t x, std::int32_t y) const;

    std::unique_ptr<Platform::NativeWindow> mNative;
    RCPtr<LRootWindow> mRootWindowRCPtr;
    RCPtr<LRenderer> mRendererRCPtr;
    RCPtr<LRenderContextInfo> mRenderContextRCPtr;
    PointT<int> mLastPoint{0, 0};
    std::int32_t mButtons = 0;
    std::int32_t mPressCount = 0;
    std::int32_t mWheelRemainder[2] = {0, 0};
    bool mNativeCapture = false;
    bool mInModalLoop = false;
    bool mOffScreen = false;
    KWRESULT mModalResult = 0;
    bool mDestroyed = false;
    // False once the window is deleted. A handler may delete the window
    // while one of its events is handled (it ends a modal loop that its
    // owner's handler ran, or closes it): each event's handling stops there.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    std::atomic<bool> mForeignInvalidation{false};
};

} // namespace KW
