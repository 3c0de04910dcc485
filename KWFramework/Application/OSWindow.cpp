/*
 * Joins a native platform window to the framework's root window. Calls from the root window go
 * down to the native window, while native events come up, are turned into framework input and are
 * dispatched into the control tree. Create makes and lists the window; Initialize or
 * AttachRenderer must follow to give it a renderer, a render context and a root window, and until
 * then the input handlers dispatch nothing. A dispatch may destroy the window, so handlers that go
 * on afterwards hold the root window and test a shared alive flag. Destroy ends the object, at
 * once or when its modal loop finishes.
 */
#include "KWFramework/Application/OSWindow.h"

#include "KWFramework/Application/KeyCode.h"
#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Application/ShellServices.h"
#include "KWFramework/Application/StartupValues.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Utilities/Storage/StorageLog.h"
#include "Platform/System/KeyValueStore.h"
#include "Platform/System/UserFolders.h"
#include "Platform/Window/EventLoop.h"
#include "Platform/Window/InputCodes.h"
#include "Platform/Window/VideoSystem.h"
#include "Platform/Window/WindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace KW {

namespace {

// Holds plain pointers: Create adds a window and the destructor takes it out. No lock guards the
// list, so it belongs to the GUI thread.
std::vector<OSWindow*>& Windows()
{
    static std::vector<OSWindow*> windows;
    return windows;
}

// Until Create sets it, the id is the default one, which matches no running thread.
std::thread::id& GuiThread()
{
    static std::thread::id id;
    return id;
}

RectT<int> ToRect(const Platform::ScreenRect& r) { return {r.x, r.y, r.width, r.height}; }

std::string Narrow(const WideString& text) { return Platform::Utf16ToUtf8(std::u16string_view(text.GetText())); }

// Compares addresses without following the pointer, so it may be asked about a window that has
// already been deleted.
bool IsListed(OSWindow* window)
{
    const auto& windows = Windows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

} // namespace

OSWindow* OSWindow::Create(const WideString& title, const RectT<int>& clientRect, const Style& style,
                           std::string& error)
{
    if (!Platform::VideoSystem::IsStarted() &&
        !Platform::VideoSystem::Start(Narrow(WideString(GetWindowClassName())), error))
        return nullptr;
    // InvalidateAll and InvalidateRect compare their caller with this id, so windows must be
    // created on the thread that runs their events.
    GuiThread() = std::this_thread::get_id();
    Platform::WindowCreateParams params;
    params.title = Narrow(title);
    params.client = {clientRect.x, clientRect.y, clientRect.width, clientRect.height};
    params.resizable = style.resizable;
    params.openGL = style.openGL;
    params.owner = style.owner != nullptr ? style.owner->mNative.get() : nullptr;
    // The object has to exist before its native window, which takes it as the receiver of its
    // events. An event that comes during creation finds no root window yet.
    auto window = new OSWindow();
    window->mNative = Platform::NativeWindow::Create(params, window, error);
    if (!window->mNative) {
        delete window;
        return nullptr;
    }
    // Listed once mNative is set, and taken out before mNative is reset, so loops over the list
    // may use mNative without a test.
    Windows().push_back(window);
    return window;
}

// Matches by identity. A null root would match the first window that has no root window yet, so
// pass a real one.
OSWindow* OSWindow::FromRootWindow(const LRootWindow* root)
{
    for (OSWindow* window : Windows())
        if (window->mRootWindowRCPtr.Get() == root)
            return window;
    return nullptr;
}

// Call it on the GUI thread. The exchange reads and clears the flag in one step: a request made
// just afterwards stays for the next call, and several earlier ones become a single repaint.
void OSWindow::SyncForeignInvalidations()
{
    for (OSWindow* window : Windows())
        if (window->mForeignInvalidation.exchange(false))
            window->mNative->InvalidateAll();
}

// The alive flag falls first, so a handler still on the stack learns from its own copy of the
// pointer that no member may be touched. Leaving the list next hides the window from lookups
// before its parts go.
OSWindow::~OSWindow()
{
    *mAlive = false;
    auto& windows = Windows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    if (mRootWindowRCPtr) {
        // The root window leaves the application's list with its native
        // window, even while others still hold it, forgets these services and
        // lets its tree go.
        const RCPtr<LRootWindow> root = mRootWindowRCPtr;
        // Cleared before the teardown below, so an event that arrives meanwhile finds no root
        // window; the local reference keeps the tree's owner alive until the block ends.
        mRootWindowRCPtr = nullptr;
        RemoveRootWindow(root.Get());
        root->SetRootControl(nullptr);
        root->ReleaseInternalReferences();
    }
    // The context and renderer were set up on the native window, so this window gives up its
    // references to them first.
    mRenderContextRCPtr = nullptr;
    mRendererRCPtr = nullptr;
    mNative.reset();
}

// Makes a renderer of the given kind for the current client size. If none results, AttachRenderer
// answers with E_INVALIDARG and no root window is made.
KWRESULT OSWindow::Initialize(std::int32_t rendererKind)
{
    RectT<int> client{};
    GetClientRect(client);
    RCPtr<LRenderer> renderer;
    LRenderer::Create(renderer, rendererKind, client, mNative.get());
    return AttachRenderer(renderer);
}

// The order matters: the context is made by the renderer, the root window is built on that
// renderer with this object as its services, and the work area can be passed on once the root
// window exists.
KWRESULT OSWindow::AttachRenderer(const RCPtr<LRenderer>& renderer)
{
    if (!renderer)
        return E_INVALIDARG;
    mRendererRCPtr = renderer;
    RectT<int> client{};
    GetClientRect(client);
    mRendererRCPtr->InitRenderContextInfo({0, 0, client.width, client.height}, mNative.get(), false,
                                          mRenderContextRCPtr);
    mRootWindowRCPtr = RCPtr<LRootWindow>(new LRootWindow(mRendererRCPtr, this));
    PassWorkArea();
    return 0;
}

void OSWindow::Show(bool show)
{
    if (show)
        mNative->Show();
    else
        mNative->Hide();
}

// The main window is the one whose root window comes first in the application's list; a window
// without a root window is never it.
bool OSWindow::IsMainWindow() const
{
    const std::vector<LRootWindow*>& roots = GetRootWindows();
    return mRootWindowRCPtr && !roots.empty() && roots.front() == mRootWindowRCPtr.Get();
}

// May delete the object, so a caller must not touch the window afterwards. Within a modal loop the
// first call just stops the loop, and RunModalLoop calls again to delete; the loop's result then
// stays 0 unless EndModal set another.
void OSWindow::Destroy()
{
    if (mDestroyed)
        return;
    // Inside its own modal loop the window goes as the loop ends.
    if (mInModalLoop) {
        mInModalLoop = false;
        return;
    }
    // Set before anything else runs, so a nested call returns at once instead of deleting twice.
    mDestroyed = true;
    // Done ahead of the deletion, because the test needs the root window still listed and the
    // placement is read from the native window.
    if (IsMainWindow() && mNative->GetOwner() == nullptr)
        SavePlacement();
    delete this;
}

void OSWindow::SavePlacement()
{
    if (gFrameworkApp == nullptr)
        return;
    Platform::WindowPlacement placement;
    switch (mNative->GetShowState()) {
    case Platform::ShowState::Minimized:
        placement.showCommand = Platform::WindowPlacement::kShowMinimized;
        break;
    case Platform::ShowState::Maximized:
        placement.showCommand = Platform::WindowPlacement::kShowMaximized;
        break;
    case Platform::ShowState::Normal:
        placement.showCommand = Platform::WindowPlacement::kShowNormal;
        break;
    }
    // The stored rectangle is the one of the normal state. A window of 800 by 600 that is
    // maximised stores 800 by 600 together with kShowMaximized, so it can later return to that
    // size.
    placement.SetNormalRect(placement.showCommand == Platform::WindowPlacement::kShowNormal
                                ? mNative->GetFrameRect()
                                : mNative->GetNormalFrameRect());
    const std::string path = Platform::KeyValueStore::ProfileFilePath(Narrow(gFrameworkApp->GetCompanyName()),
                                                                      Narrow(gFrameworkApp->GetProductName()));
    // A folder that may not be used was told at start-up.
    if (path.empty())
        return;
    Platform::KeyValueStore store(path);
    // Loading first keeps the other entries of the file when it is written back.
    store.Load();
    store.Set(Narrow(WideString(GetWindowClassName())), "WP", placement.ToBytes());
    const int saved = store.Save();
    // Asked after both Load and Save and apart from the save's result, so one call can log this
    // line and the one below.
    if (!store.KeptAside().empty()) {
        const std::string& kept = store.KeptAside();
        const std::string remedy = Platform::UserFolders::GiveBackKeptCopy(kept);
        WriteStorageLog(store.FilePath() + ": could not be read; it was kept as " + kept +
                        (remedy.empty() ? "" : "; " + remedy));
    }
    if (saved < 0) {
        // A failed save gives a negated errno value: for -13, the calls below receive 13.
        const std::string remedy = Platform::UserFolders::OthersInTheWay(store.FilePath(), -saved);
        WriteStorageLog(store.FilePath() + ": the window's placement could not be saved: " + std::strerror(-saved) +
                        (remedy.empty() ? "" : "; " + remedy));
    }
}

void OSWindow::PassWorkArea()
{
    if (!mRootWindowRCPtr)
        return;
    mRootWindowRCPtr->SetWorkArea(ToRect(mNative->GetFrameRect()),
                                  ToRect(Platform::VideoSystem::GetWorkArea(mNative->GetDisplayIndex())));
}

// Takes client coordinates; the right and bottom edges are outside. In a client area 800 wide, x =
// 799 is inside and x = 800 is not.
bool OSWindow::IsOutsideClient(std::int32_t x, std::int32_t y) const
{
    const Platform::ScreenRect client = mNative->GetClientRect();
    return x < 0 || y < 0 || x >= client.width || y >= client.height;
}

// --- IWindowOSServices -----------------------------------------------------------------

KWRESULT OSWindow::SetWindowText(const WideString& text)
{
    mNative->SetTitle(Narrow(text));
    return 0;
}

KWRESULT OSWindow::InvalidateAll()
{
    // Another thread leaves just a flag and does not touch the native window;
    // SyncForeignInvalidations turns the flag into a repaint on the GUI thread.
    if (std::this_thread::get_id() != GuiThread()) {
        mForeignInvalidation = true;
        return 0;
    }
    mNative->InvalidateAll();
    return 0;
}

KWRESULT OSWindow::InvalidateRect(const RectT<int>& rect)
{
    if (std::this_thread::get_id() != GuiThread()) {
        // One flag cannot carry a rectangle, so a request from another thread repaints the whole
        // window.
        mForeignInvalidation = true;
        return 0;
    }
    mNative->Invalidate({rect.x, rect.y, rect.width, rect.height});
    return 0;
}

KWRESULT OSWindow::GetClientRect(RectT<int>& rect)
{
    const Platform::ScreenRect client = mNative->GetClientRect();
    // The origin is 0, 0 whatever the window's place on the screen; the two conversions below
    // supply the offset.
    rect = {0, 0, client.width, client.height};
    return 0;
}

KWRESULT OSWindow::ScreenToClient(PointT<int>& out, const PointT<int>& point)
{
    const Platform::ScreenRect client = mNative->GetClientRect();
    // With the client area at (100, 50) on the screen, the screen point (130, 90) becomes (30,
    // 40).
    out = {point.x - client.x, point.y - client.y};
    return 0;
}

KWRESULT OSWindow::ClientToScreen(PointT<int>& out, const PointT<int>& point)
{
    const Platform::ScreenRect client = mNative->GetClientRect();
    out = {point.x + client.x, point.y + client.y};
    return 0;
}

KWRESULT OSWindow::SetWindowRect(const RectT<int>& clientRect)
{
    // The rectangle is that of the client area, in screen coordinates; the borders lie outside it.
    mNative->SetClientRect({clientRect.x, clientRect.y, clientRect.width, clientRect.height});
    return 0;
}

bool OSWindow::ShowWindow(std::int32_t showCommand)
{
    // Read before the change, since the return value tells whether the window was visible earlier.
    const bool wasVisible = mNative->IsVisible();
    // The values are those of the Win32 show commands: 2, 6 and 7 all minimise here, and a value
    // without a case, such as 1 or 5, simply shows the window.
    switch (showCommand) {
    case 0:
        mNative->Hide();
        break;
    case 2:
    case 6:
    case 7:
        mNative->Minimize();
        break;
    case 3:
        mNative->Maximize();
        break;
    case 9:
        mNative->Restore();
        mNative->Show();
        break;
    default:
        mNative->Show();
        break;
    }
    return wasVisible;
}

KWRESULT OSWindow::RedrawWindow()
{
    // A hidden window is refused; a visible one is painted before the call returns, not at the
    // next paint event.
    if (!mNative->IsVisible())
        return E_FAIL;
    mNative->InvalidateAll();
    mNative->PaintNow();
    return 0;
}

KWRESULT OSWindow::BringWindowToTop()
{
    mNative->Raise();
    return 0;
}

KWRESULT OSWindow::SetTopMost(bool topMost)
{
    mNative->SetTopMost(topMost);
    return 0;
}

KWRESULT OSWindow::EndModal(KWRESULT result)
{
    // In a loop the result is kept and RunModalLoop destroys the window as it ends. Outside one
    // the result is dropped and the window is destroyed here.
    if (mInModalLoop) {
        mModalResult = result;
        mInModalLoop = false;
        return 0;
    }
    Destroy();
    return 0;
}

KWRESULT OSWindow::RunModalLoop()
{
    OSWindow* owner = nullptr;
    if (Platform::NativeWindow* native = mNative->GetOwner())
        for (OSWindow* window : Windows())
            if (window->mNative.get() == native)
                owner = window;
    // An owner that was already disabled, for instance by another modal window, is left disabled
    // at the end.
    const bool ownerWasEnabled = owner != nullptr && owner->mNative->IsEnabled();
    if (ownerWasEnabled)
        owner->mNative->SetEnabled(false);
    mNative->SetEnabled(true);
    // Set before the window is shown, so an EndModal call made while it is being shown already
    // counts as one within the loop.
    mInModalLoop = true;
    mModalResult = 0;
    if (!mNative->IsVisible())
        mNative->Show();
    mNative->Activate();
    try {
        Platform::EventLoop::Run([this] { return mInModalLoop; });
    } catch (...) {
        // The loop failed: the owner takes input again, and the window is
        // left to its caller, which may end it as one outside a loop.
        mInModalLoop = false;
        // The owner may have been deleted while the loop ran, so its pointer is looked up in the
        // list before it is used.
        if (ownerWasEnabled && IsListed(owner))
            owner->mNative->SetEnabled(true);
        throw;
    }
    // A quit request ends every loop: the modal result is then -1.
    const KWRESULT result = mInModalLoop ? -1 : mModalResult;
    mInModalLoop = false;
    // The owner is enabled and activated while this window still exists, so activation passes
    // straight to it. If this window is not the active one, activation stays where the user has
    // put it.
    if (owner != nullptr && IsListed(owner)) {
        if (ownerWasEnabled)
            owner->mNative->SetEnabled(true);
        if (IsActive())
            owner->mNative->Activate();
    }
    // With the flag now false this call really deletes the window, which is why the result was
    // copied to a local first.
    Destroy();
    return result;
}

bool OSWindow::IsActive() { return mNative->IsActive(); }

bool OSWindow::HasFocus() { return mNative->HasInputFocus(); }

KWRESULT OSWindow::SetFocus()
{
    mNative->Focus();
    return 0;
}

CursorHandle OSWindow::SetCursor(CursorHandle cursor)
{
    if (cursor == mNative->GetCursor())
        return cursor;
    return mNative->SetCursor(cursor);
}

PointT<int> OSWindow::GetCursorPos()
{
    // While mNativeCapture is set, the mouse handlers keep mLastPoint current. Otherwise the
    // desktop is asked and its screen point converted, so the result is in client coordinates
    // either way.
    if (!mNativeCapture) {
        std::int32_t x = 0, y = 0;
        Platform::VideoSystem::GetGlobalMouseState(x, y);
        ScreenToClient(mLastPoint, {x, y});
    }
    return mLastPoint;
}

std::int32_t OSWindow::GetMouseButtonState()
{
    // The same rule as for the position: the events' own record during capture, else the desktop's
    // state, which also corrects a button whose release never reached this window.
    if (mNativeCapture)
        return mButtons;
    std::int32_t x = 0, y = 0;
    mButtons = Platform::VideoSystem::GetGlobalMouseState(x, y);
    return mButtons;
}

WindowHandle OSWindow::GetWindowHandle() { return mNative->GetHandle(); }

WindowHandle OSWindow::GetParent()
{
    Platform::NativeWindow* owner = mNative->GetOwner();
    return owner != nullptr ? owner->GetHandle() : 0;
}

KWRESULT OSWindow::SetTextInputState(bool, bool, const WideString&)
{
    // Text input stays on for every window; nothing to tell the desktop.
    return 0;
}

KWRESULT OSWindow::GetDpi(std::int32_t& dpiX, std::int32_t& dpiY)
{
    dpiX = dpiY = Platform::VideoSystem::GetDpi();
    return 0;
}

// --- Native events --------------------------------------------------------------------------

void OSWindow::OnPaint(const std::vector<Platform::ScreenRect>& rects)
{
    if (!mRootWindowRCPtr || !mRendererRCPtr || !mRenderContextRCPtr)
        return;
    // The root window, and below it the renderer, are held until painting is finished, even if the
    // window lets go of them meanwhile.
    const RCPtr<LRootWindow> root = mRootWindowRCPtr;
    RectList dirty;
    root->CollectDirtyRegion(dirty);
    // The region takes edges, not sizes: a rectangle at (10, 20) of 30 by 40 is added as 10, 20,
    // 40, 60.
    for (const Platform::ScreenRect& r : rects)
        dirty.Add({r.x, r.y, r.x + r.width, r.y + r.height});
    RectT<int> client{};
    GetClientRect(client);
    mRenderContextRCPtr->SetViewport(client);
    // The context gets the same region that the root window paints, so the renderer and the
    // controls agree on what is redrawn.
    mRenderContextRCPtr->GetDirtyRegion().CopyFrom(dirty);
    const ConstRCPtr<LRenderContextInfo> context(mRenderContextRCPtr.Get());
    const RCPtr<LRenderer> renderer = mRendererRCPtr;
    renderer->RenderStart(context);
    root->PaintDirtyRegion(dirty);
    renderer->RenderFinish(context);
}

void OSWindow::OnMouseButton(Platform::MouseAction action, std::int32_t button, std::int32_t x, std::int32_t y,
                             std::uint32_t modifiers, std::uint32_t timeMs)
{
    if (!mRootWindowRCPtr)
        return;
    const RCPtr<LRootWindow> root = mRootWindowRCPtr;
    const std::shared_ptr<bool> alive = mAlive;
    mLastPoint = {x, y};
    // The point is passed by value: the window may be gone when the
    // dispatch returns.
    const PointT<int> point = mLastPoint;
    if (action == Platform::MouseAction::Release) {
        // The bit is cleared before the tests, so zero means the last button went up. With buttons
        // 1 and 2 down the value is 3; releasing 2 leaves 1 and the capture stays.
        mButtons &= ~button;
        // The last button went up outside the client area after a press here: the tracking ends
        // before the dispatch, so a handler that asks for the position gets it from the desktop.
        if (IsOutsideClient(x, y) && mButtons == 0 && mPressCount != 0) {
            mPressCount = 0;
            mNativeCapture = false;
            root->DispatchMouseButton(1, button, static_cast<std::int32_t>(modifiers), point, 0, timeMs);
            if (*alive)
                mNative->CaptureMouse(false);
            return;
        }
        root->DispatchMouseButton(1, button, static_cast<std::int32_t>(modifiers), point, 0, timeMs);
        if (*alive && mButtons == 0)
            mNative->CaptureMouse(false);
        return;
    }
    // A press with no focused control first brings the keyboard focus back, so the control tree
    // has its focus before it sees the press.
    if (!root->GetFocusedControl()) {
        mNative->Focus();
        root->RestoreFocus();
        if (!*alive)
            return;
    }
    mButtons |= button;
    // Tracking may already be on from a move over the client area; the first press turns it on
    // otherwise.
    if (mPressCount++ == 0 && !mNativeCapture)
        mNativeCapture = true;
    // The pointer's events keep coming while a button is down.
    mNative->CaptureMouse(true);
    // The root window is told 0 for a press, 1 for a release and 2 for any other action. Nothing
    // may follow this call, as it can end the window.
    root->DispatchMouseButton(action == Platform::MouseAction::Press ? 0 : 2, button,
                              static_cast<std::int32_t>(modifiers), point, 0, timeMs);
}

void OSWindow::OnMouseMove(std::int32_t x, std::int32_t y, std::uint32_t modifiers)
{
    if (!mRootWindowRCPtr)
        return;
    const RCPtr<LRootWindow> root = mRootWindowRCPtr;
    // Tracking starts when the pointer is over the client area of the active window and ends when
    // it moves out with no button down. During a drag it goes on outside. The move is dispatched
    // in each case, so controls also see the pointer go.
    if (mNativeCapture) {
        if (mButtons == 0 && IsOutsideClient(x, y)) {
            mNativeCapture = false;
            mPressCount = 0;
            mNative->CaptureMouse(false);
        }
    } else if (IsActive() && !IsOutsideClient(x, y)) {
        mNativeCapture = true;
    }
    mLastPoint = {x, y};
    root->DispatchMouseMove(PointT<int>(mLastPoint), static_cast<std::int32_t>(modifiers), 0);
}

void OSWindow::OnMouseLeave()
{
    // With a button down the pointer is being dragged, and leaving does not end that.
    if (!mRootWindowRCPtr || mButtons != 0)
        return;
    const RCPtr<LRootWindow> root = mRootWindowRCPtr;
    mNativeCapture = false;
    mPressCount = 0;
    // A point outside the client area: the hover ends.
    mLastPoint = {-1, -1};
    root->DispatchMouseMove(PointT<int>(mLastPoint), 0, 0);
}

// Adds up small deltas, separately for each axis, until a step of 120 is full. Three deltas of 50
// give -1, -1 and then 1, with 30 left over. One call returns one direction at most, so 240 also
// gives a single 1. The results are 1 and 0 for positive and negative vertical steps, 3 and 2 for
// horizontal ones, and -1 for none.
std::int32_t OSWindow::AccumulateWheel(std::int32_t delta, bool horizontal)
{
    std::int32_t& sum = mWheelRemainder[horizontal ? 1 : 0];
    sum += delta;
    std::int32_t direction = -1;
    if (sum >= 120) {
        while (sum >= 120)
            sum -= 120;
        direction = horizontal ? 3 : 1;
    } else if (sum <= -120) {
        while (sum <= -120)
            sum += 120;
        direction = horizontal ? 2 : 0;
    }
    return direction;
}

void OSWindow::OnMouseWheel(std::int32_t delta, bool horizontal, std::int32_t x, std::int32_t y,
                            std::uint32_t modifiers)
{
    const std::int32_t direction = AccumulateWheel(delta, horizontal);
    if (direction < 0 || !mRootWindowRCPtr)
        return;
    const RCPtr<LRootWindow> root = mRootWindowRCPtr;
    mLastPoint = {x, y};
    root->DispatchMouseWheel(PointT<int>(mLastPoint), static_cast<std::int32_t>(modifiers), direction);
}

void OSWindow::OnKey(std::int32_t virtualKey, bool pressed, bool repeat, std::uint32_t modifiers, std::uint32_t timeMs)
{
    if (!mRootWindowRCPtr || virtualKey == 0)
        return;
    const RCPtr<LRootWindow> root = mRootWindowRCPtr;
    // A release passes true in place of the repeat flag, whatever was reported, since a key that
    // goes up was down before.
    const KeyCode key =
        KeyCode::FromKeyMessage(virtualKey, pressed, pressed ? repeat : true, static_cast<std::int32_t>(modifiers));
    const RCPtr<LKeyParam> event = LKeyParam::Create(key, true);
    event->mTimeMs = timeMs;
    root->DispatchKey(event);
}

// Takes one UTF-16 unit, so a character outside the basic plane can only arrive as two calls.
void OSWindow::OnCharacter(char16_t character, std::uint32_t modifiers)
{
    if (!mRootWindowRCPtr)
        return;
    const RCPtr<LRootWindow> root = mRootWindowRCPtr;
    root->DispatchKey(LKeyParam::Create(KeyCode::FromCharacter(character, static_cast<std::int32_t>(modifiers)), true));
}

void OSWindow::OnFocusGained()
{
    if (const RCPtr<LRootWindow> root = mRootWindowRCPtr)
        root->RestoreFocus();
}

void OSWindow::OnFocusLost()
{
    const RCPtr<LRootWindow> root = mRootWindowRCPtr;
    const std::shared_ptr<bool> alive = mAlive;
    // Capture ends before the focus does. A handler of CaptureLost may close the window, so the
    // flag is tested before going on.
    if (mNativeCapture) {
        mNativeCapture = false;
        mPressCount = 0;
        mNative->CaptureMouse(false);
        if (root)
            root->CaptureLost();
        if (!*alive)
            return;
    }
    if (root)
        root->KillFocus();
}

void OSWindow::OnMoved()
{
    if (!mRootWindowRCPtr)
        return;
    // Part of the window lay off the screen at the last position, so its picture there cannot be
    // relied on and everything is repainted.
    if (mOffScreen) {
        mRootWindowRCPtr->SetRepaintAll();
        mOffScreen = false;
    }
    const Platform::ScreenRect frame = mNative->GetFrameRect();
    const Platform::ScreenRect screen = Platform::VideoSystem::GetVirtualScreen();
    // On a screen from 0 to 1920, a frame at x = 1500 that is 600 wide ends at 2100 and sets the
    // flag for the next move.
    if (frame.x < screen.x || frame.y < screen.y || frame.x + frame.width > screen.x + screen.width ||
        frame.y + frame.height > screen.y + screen.height)
        mOffScreen = true;
    PassWorkArea();
}

void OSWindow::OnResized(std::int32_t width, std::int32_t height)
{
    if (!mRootWindowRCPtr)
        return;
    const RCPtr<LRootWindow> root = mRootWindowRCPtr;
    const std::shared_ptr<bool> alive = mAlive;
    // The layout may run handlers that close the window, so the render context, a member, is
    // touched only after the test.
    root->WindowResized({width, height});
    if (!*alive)
        return;
    root->SetRepaintAll();
    if (mRenderContextRCPtr)
        mRenderContextRCPtr->SetViewport({0, 0, width, height});
}

// Maximising or restoring changes the frame, so the root window's copy of it must be renewed.
void OSWindow::OnShowStateChanged(Platform::ShowState) { PassWorkArea(); }

void OSWindow::OnCloseRequested()
{
    if (!mRootWindowRCPtr)
        return;
    if (IsMainWindow()) {
        // The program does not exit under a file dialog: the dialog comes
        // to the front instead.
        if (LFileDialog::RaiseShown())
            return;
        const RCPtr<LNotificationCenter>& queue = GetMainNotificationQueue();
        // Nothing is closed here: the request waits in the queue until the GUI thread drains it,
        // outside this event.
        if (queue)
            queue->PostNotification(LNotification::Create(u"NID_APP_EXIT_REQ"));
        return;
    }
    const RCPtr<LRootWindow> root = mRootWindowRCPtr;
    root->RequestClose();
}

void OSWindow::OnInputRefused()
{
    if (const RCPtr<LRootWindow> root = mRootWindowRCPtr)
        root->RaiseModalChild();
}

void OSWindow::OnFilesDropped(const std::vector<std::string>& paths, std::int32_t x, std::int32_t y)
{
    if (!mRootWindowRCPtr || paths.empty())
        return;
    const RCPtr<LRootWindow> root = mRootWindowRCPtr;
    std::vector<WideString> wide;
    for (const std::string& path : paths) {
        const std::u16string text = Platform::Utf8ToUtf16(path);
        wide.emplace_back(text.c_str());
    }
    // The root window is held: a drop's handler may close the window.
    root->BeginFileDrag(wide);
    // The native drop is a single event, so a whole drag is played from it. The files are dropped
    // if the point accepts them, and the drag is ended in both cases.
    if (root->FileDragOver({x, y}))
        root->DropFiles();
    root->EndFileDrag();
}

void OSWindow::OnDisplayChanged()
{
    const RCPtr<LRootWindow> root = mRootWindowRCPtr;
    if (!root)
        return;
    const std::shared_ptr<bool> alive = mAlive;
    root->SyncWindowRect();
    const float before = root->GetDpiScale();
    const int dpi = Platform::VideoSystem::GetDpi();
    root->SetDpi(dpi, dpi);
    const float after = root->GetDpiScale();
    // SetDpi may run code that ends the window, so the flag is tested before any member. An
    // unchanged scale leaves the size alone.
    if (*alive && after != before && mRootWindowRCPtr)
        FitToScale(before, after);
}

// Scales the client size by after / before: from 1.0 to 1.5, 800 by 600 becomes 1200 by 900,
// before the root window's limits apply.
void OSWindow::FitToScale(float before, float after)
{
    const RCPtr<LRootWindow> root = mRootWindowRCPtr;
    const Platform::ScreenRect client = mNative->GetClientRect();
    if (mNative->IsResizable()) {
        // The limits are found by letting the root window clamp two extreme sizes. A largest side
        // still at 16384 was not clamped and is passed as 0, for no limit. This comes before the
        // resize, so limits from the old scale do not hold the new size back.
        PointT<int> smallest{1, 1};
        PointT<int> largest{16384, 16384};
        root->LimitClientSize(smallest);
        root->LimitClientSize(largest);
        mNative->SetSizeLimits(smallest.x, smallest.y, largest.x < 16384 ? largest.x : 0,
                               largest.y < 16384 ? largest.y : 0);
    }
    const double factor = static_cast<double>(after) / static_cast<double>(before);
    PointT<int> size{static_cast<int>(std::lround(client.width * factor)),
                     static_cast<int>(std::lround(client.height * factor))};
    root->LimitClientSize(size);
    // The window keeps its top-left corner unless the new size leaves the
    // screen; then it moves in, keeping its size.
    std::int32_t left, top, right, bottom;
    mNative->GetBorders(left, top, right, bottom);
    // Fitting works on the outer frame. With borders of 8, 30, 8 and 8, a client area of 1200 by
    // 900 at (100, 100) gives a frame of 1216 by 938 at (92, 70).
    Platform::ScreenRect frame{client.x - left, client.y - top, size.x + left + right, size.y + top + bottom};
    const Platform::ScreenRect screen = Platform::VideoSystem::GetWorkArea(mNative->GetDisplayIndex());
    // An empty work area gives nothing to fit into, so the frame stays where it is.
    if (screen.width > 0 && screen.height > 0)
        frame = Platform::FitRectToScreen(frame, screen);
    // The borders come off the position again, while the size is the one computed above, as
    // fitting moves the frame without resizing it.
    mNative->SetClientRect({frame.x + left, frame.y + top, size.x, size.y});
    root->SyncWindowRect();
}

} // namespace KW
