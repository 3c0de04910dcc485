#pragma once

#include "Platform/Graphics/GLWindowTarget.h"
#include "Platform/Graphics/PresentTarget.h"
#include "Platform/Window/Cursors.h"
#include "Platform/Window/VideoSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace Platform {

enum class MouseAction { Press, Release, DoubleClick };
enum class ShowState { Normal, Minimized, Maximized };

// What a window reports, in the form the framework's window expects:
// points in client coordinates, buttons 1 left, 2 middle, 4 right, and the
// modifier bits of InputCodes.h (mouse events and characters without side
// bits). A button's or a key's press or release comes with when it happened
// on the application's millisecond clock (MonotonicMilliseconds): the
// display server's stamp where it gives one, so that an event that waited
// while the GUI thread was busy keeps its own time; one that another client
// sent is timed when it was read. Called on the GUI thread from the
// event loop; a window that is disabled, or whose input a wait drops (a
// file dialog runs), receives no input calls, only OnInputRefused for a
// press or a key.
class WindowListener {
public:
    virtual ~WindowListener() = default;
    // Paint the rectangles (client coordinates) into the window, which is a
    // PresentTarget; what was copied is shown when this returns.
    virtual void OnPaint(const std::vector<ScreenRect>& rects) = 0;
    virtual void OnMouseButton(MouseAction, std::int32_t /*button*/, std::int32_t /*x*/, std::int32_t /*y*/,
                               std::uint32_t /*modifiers*/, std::uint32_t /*timeMs*/) {}
    virtual void OnMouseMove(std::int32_t /*x*/, std::int32_t /*y*/, std::uint32_t /*modifiers*/) {}
    // The pointer left the client area.
    virtual void OnMouseLeave() {}
    // Wheel delta in steps of 120 per notch; positive is away from the user
    // (vertical) or to the right (horizontal).
    virtual void OnMouseWheel(std::int32_t /*delta*/, bool /*horizontal*/, std::int32_t /*x*/, std::int32_t /*y*/,
                              std::uint32_t /*modifiers*/) {}
    // `timeMs`: when the key was pressed or released, on the application's
    // clock, as for a mouse button. Only keys that went down while a window
    // of this program had the keyboard focus are reported: a key already
    // held when the focus came (pressed in another client's window) is not,
    // nor its repeats, its text or its release.
    virtual void OnKey(std::int32_t /*virtualKey*/, bool /*pressed*/, bool /*repeat*/, std::uint32_t /*modifiers*/,
                       std::uint32_t /*timeMs*/)
    {
    }
    // One UTF-16 code unit of typed text.
    virtual void OnCharacter(char16_t, std::uint32_t /*modifiers*/) {}
    virtual void OnFocusGained() {}
    virtual void OnFocusLost() {}
    virtual void OnMoved() {}
    virtual void OnResized(std::int32_t /*width*/, std::int32_t /*height*/) {}
    virtual void OnShowStateChanged(ShowState) {}
    virtual void OnCloseRequested() {}
    // Whole paths of files dropped at a client point.
    virtual void OnFilesDropped(const std::vector<std::string>& /*paths*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
    virtual void OnDisplayChanged() {}
    // A press or a key came while the window was disabled (a modal window
    // runs over it) or its input was dropped (a wait: a file dialog runs),
    // and it was dropped; so is a close request that came while input was
    // dropped.
    virtual void OnInputRefused() {}
};

struct WindowCreateParams {
    std::string title; // UTF-8
    // The client area on the screen; x and y may be kCentred.
    ScreenRect client{kCentred, kCentred, 640, 480};
    bool resizable = false;
    // A window over its owner (kept above it, modal while the owner is
    // disabled).
    class NativeWindow* owner = nullptr;
    // A window for OpenGL drawing (double-buffered, 8 bits a colour, no
    // alpha, depth or stencil): it has no window surface, and its pixels
    // come from its rendering contexts instead of CopyFrom.
    bool openGL = false;
    static constexpr std::int32_t kCentred = INT32_MIN;
};

// One SDL window. It is the PresentTarget of its renderer: painted
// rectangles are copied into the window surface and shown together when the
// paint ends. It keeps its own update region (invalidations and exposures),
// painted by the event loop. A window made for OpenGL is also the
// GLWindowTarget of the OpenGL renderer. GUI thread only.
class NativeWindow : public PresentTarget, public GLWindowTarget {
public:
    static std::unique_ptr<NativeWindow> Create(const WindowCreateParams& params, WindowListener* listener,
                                                std::string& error);
    ~NativeWindow() override;
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    // A hidden 1 x 1 window for OpenGL, for a renderer without a window.
    static std::unique_ptr<NativeWindow> CreateHiddenGL(std::string& error);

    static NativeWindow* FromSdlId(std::uint32_t id);
    // Every window, in the order they were made.
    static const std::vector<NativeWindow*>& GetAll();

    void SetListener(WindowListener* listener) { mListener = listener; }
    WindowListener* GetListener() const { return mListener; }

    // The X11 window id, or another number that names the window.
    std::uintptr_t GetHandle() const;
    // For the window layer's own dialogs (message boxes over it).
    SDL_Window* GetSdlWindow() const { return mWindow; }
    NativeWindow* GetOwner() const { return mOwner; }

    void SetTitle(std::string_view utf8);
    std::string GetTitle() const;

    // The client area in screen coordinates, and the frame around it
    // (0 when the window manager tells nothing).
    ScreenRect GetClientRect() const;
    void GetBorders(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom) const;
    // The window with its frame.
    ScreenRect GetFrameRect() const;
    void SetClientRect(const ScreenRect& rect);
    // The frame rectangle of the normal (neither minimised nor maximised)
    // window, tracked from moves and sizes.
    ScreenRect GetNormalFrameRect() const { return mNormalFrame; }
    // Limits of the client size; 0 leaves a side free.
    void SetSizeLimits(std::int32_t minWidth, std::int32_t minHeight, std::int32_t maxWidth, std::int32_t maxHeight);
    bool IsResizable() const;

    void Show();
    void Hide();
    bool IsVisible() const;
    void Minimize();
    void Maximize();
    void Restore();
    ShowState GetShowState() const;

    // Raises the window and gives it the keyboard focus (raising alone gives
    // no focus without a window manager).
    void Activate();
    void Raise();
    void Focus();
    bool HasInputFocus() const;
    // Whether the window counts as the active one: it got the focus, or the
    // user pressed a button on it since.
    bool IsActive() const { return mActive; }
    void SetTopMost(bool topMost);

    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool IsEnabled() const { return mEnabled; }

    // The cursor over this window; returns the one before.
    CursorId SetCursor(CursorId cursor);
    CursorId GetCursor() const { return mCursor; }
    // ARGB, not premultiplied.
    void SetIcon(const std::uint32_t* argb, std::int32_t width, std::int32_t height);
    // Best effort: the pointer's events keep coming here while it is outside.
    void CaptureMouse(bool capture);
    int GetDisplayIndex() const;

    // Update region, client coordinates.
    void Invalidate(const ScreenRect& rect);
    void InvalidateAll();
    bool HasPendingPaint() const { return !mUpdate.empty(); }
    // Paints the update region now, when the window is shown.
    void PaintNow();
    // Shows the last painted frame again (waits that pump no events).
    void Represent();

    void CopyFrom(const Surface& surface, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t height) override;

    bool IsOpenGL() const override { return mOpenGL; }
    void* CreateGLContext() override;
    void DeleteGLContext(void* context) override;
    bool MakeGLCurrent(void* context) override;
    void ReleaseGLCurrent() override;
    bool IsGLDoubleBuffered() const override;
    bool HasGLExtension(const char* name) const override;
    void* GetGLProcAddress(const char* name) const override;
    std::string GetGLError() const override { return mGLError; }
    void SetGLRepresent(std::function<void()> represent) override { mGLRepresent = std::move(represent); }

    // Event loop use: one SDL event for this window. Input is dropped when
    // dropInput is set or the window is disabled; with dropInput a close
    // request is dropped too (a wait that takes no input takes no close,
    // now or after it). True when what was dropped was a press, a key going
    // down (not a held key's repeat) or a close request: one the user meant.
    bool HandleEvent(const SDL_Event& event, bool dropInput);
    // Event loop use: an event of the display system itself, which SDL
    // hands on before the events it makes of it. The server's stamps time
    // the button and key presses and releases that follow.
    static void HandleSystemEvent(const SDL_Event& event);

private:
    NativeWindow() = default;
    void Present();
    void TrackNormalRect();
    bool IsInputEvent(const SDL_Event& event) const;
    // Whether the event is of a key that was already down when one of the
    // program's windows got the keyboard focus (or the text of its press);
    // a release ends it.
    static bool IsKeyDownBeforeFocus(const SDL_Event& event);

    SDL_Window* mWindow = nullptr;
    std::uint32_t mId = 0;
    WindowListener* mListener = nullptr;
    NativeWindow* mOwner = nullptr;
    std::vector<ScreenRect> mUpdate;
    std::vector<ScreenRect> mCopied;
    // The window surface's pixels last backed with memory ahead.
    void* mPrefaulted = nullptr;
    ScreenRect mNormalFrame;
    CursorId mCursor = 0;
    bool mActive = false;
    bool mEnabled = true;
    bool mPainting = false;
    bool mCaptured = false;
    std::vector<std::string> mDropped;
    bool mOpenGL = false;
    std::string mGLError;
    std::function<void()> mGLRepresent;
    // False once the window is deleted: a listener may delete it while one
    // of its events is handled, and the handling then stops.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Platform
