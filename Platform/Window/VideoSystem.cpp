#include "Platform/Window/VideoSystem.h"

#include "Platform/Graphics/SystemFont.h"
#include "Platform/Window/Cursors.h"
#include "Platform/Window/InputCodes.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <clocale>
#include <cstdlib>

namespace Platform {

namespace {

bool gStarted = false;
bool gX11 = false;
int gDpi = 0;
int gCursorCounter = 0;

bool InitVideo(const char* driver)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// A connection of our own (SDL's is not ours to read resources from),
// kept while video runs: it reads the root window's resources, which
// Xlib's own copy does not follow, and hears when a desktop changes them.
Display* gResources = nullptr;
bool gResourcesChanged = false;

Display* ResourceConnection()
{
    if (gResources == nullptr && gX11) {
        gResources = XOpenDisplay(nullptr);
        if (gResources != nullptr)
            XSelectInput(gResources, DefaultRootWindow(gResources), PropertyChangeMask);
    }
    return gResources;
}

int ReadXftDpi()
{
    Display* display = ResourceConnection();
    if (display == nullptr)
        return 96;
    // The property as it stands now, bounded: resources are a few
    // kilobytes.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string resources;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, 0, 1 << 18, False, XA_STRING,
                           &type, &format, &count, &remaining, &data) == Success &&
        data != nullptr) {
        if (type == XA_STRING && format == 8)
            resources.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return VideoSystem::ParseXftDpi(resources).value_or(96);
}

// X11 errors are handled for the whole process, by one handler. Two things
// SDL sends may name a window that is gone by the time the server reads
// them, and Xlib's default handler would end the process with exit code 1
// for either:
// - SDL wakes its own wait for events with a message to a window of ours,
//   sent over a connection of its own; the window may be destroyed on the
//   main connection (a window closed at once after an event) and the server
//   may read that first. The answer is read when SDL closes that connection
//   at the end, after a clean close.
// - SDL answers a request for the clipboard by setting a property on the
//   asking program's window and sending it a message; that program may have
//   closed the window meanwhile, which would end a program with unsaved
//   work.
// A property or a message for a window that is gone has nobody to reach: it
// is let go. Every other error goes on to the handler that was there
// before, as it did.
std::atomic<XErrorHandler> gPreviousXErrorHandler{nullptr};
bool gXErrorHandlerSet = false;

int LettingGoWhatIsForWindowsGone(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow &&
        (error->request_code == X_SendEvent || error->request_code == X_ChangeProperty))
        return 0;
    const XErrorHandler previous = gPreviousXErrorHandler.load();
    return previous != nullptr ? previous(display, error) : 0;
}

// Before SDL's start, so that SDL's own handler passes errors on to this
// one, and it stays until SDL has closed its connections.
void SetXErrorHandler()
{
    if (gXErrorHandlerSet)
        return;
    gPreviousXErrorHandler = XSetErrorHandler(LettingGoWhatIsForWindowsGone);
    gXErrorHandlerSet = true;
}

void ResetXErrorHandler()
{
    if (!gXErrorHandlerSet)
        return;
    XSetErrorHandler(gPreviousXErrorHandler.load());
    gXErrorHandlerSet = false;
}

// A driver tried after X11: none that shows nothing on a screen unless asked
// for, and Wayland only where a compositor's socket can be found, as
// libwayland would otherwise say on standard error that it finds none.
bool IsFallbackDriver(std::string_view driver)
{
    if (driver == "x11" || driver == "offscreen" || driver == "dummy" || driver == "evdev")
        return false;
    if (driver != "wayland")
        return true;
    const char* socket = std::getenv("WAYLAND_SOCKET");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return (socket != nullptr && *socket != '\0') || (display != nullptr && display[0] == '/') ||
           (runtime != nullptr && runtime[0] == '/');
}

void CloseResourceConnection()
{
    if (gResources != nullptr)
        XCloseDisplay(gResources);
    gResources = nullptr;
    gResourcesChanged = false;
}

} // namespace

bool VideoSystem::PrepareProcess(std::string_view windowClass)
{
    const std::string className(windowClass);
    const char* current = std::getenv("SDL_VIDEO_X11_WMCLASS");
    // Set only when it differs: setenv frees what another thread's getenv
    // may be reading.
    const bool setClass = !className.empty() && (current == nullptr || className != current);
    // Typed text is looked up in the user's character set; the C locale
    // would give none beyond ASCII. Numbers are never formatted through the
    // locale, so only the character type is taken.
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    const bool setCharacterType = ctype == nullptr || std::string_view(ctype) == "C";
    if (!setClass && !setCharacterType)
        return true;
    // The desktop's font family may be looked up on a thread of its own,
    // which reads both the environment and the locale: it ends first. One
    // that fontconfig holds leaves both as they are.
    if (!FinishSystemSansFamilyLookup())
        return false;
    if (setClass)
        ::setenv("SDL_VIDEO_X11_WMCLASS", className.c_str(), 1);
    if (setCharacterType)
        std::setlocale(LC_CTYPE, "");
    return true;
}

bool VideoSystem::Start(std::string_view windowClass, std::string& error)
{
    if (gStarted)
        return true;
    // SDL's X11 set-up changes the locale for a moment, which the font
    // family's lookup reads: that ends first, or nothing is started.
    if (!FinishSystemSansFamilyLookup() || !PrepareProcess(windowClass)) {
        error = HeldSystemSansFamilyLookupReason();
        return false;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SetXErrorHandler();
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    bool started = false;
    if (requested != nullptr && *requested != '\0') {
        started = InitVideo(requested);
    } else {
        started = InitVideo("x11");
        const std::string x11Error = started ? std::string() : std::string(SDL_GetError());
        // Then SDL's other drivers in its own order, but only those that
        // show something on a screen and may reach one.
        for (int i = 0; !started && i < SDL_GetNumVideoDrivers(); ++i) {
            const char* driver = SDL_GetVideoDriver(i);
            if (driver != nullptr && IsFallbackDriver(driver))
                started = InitVideo(driver);
        }
        if (!started) {
            if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
                SDL_SetError("no display is named (DISPLAY is not set)");
            else
                SDL_SetError("%s", x11Error.c_str());
        }
    }
    if (!started) {
        error = SDL_GetError();
        if (error.empty())
            error = "no display";
        ResetXErrorHandler();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    gX11 = driver != nullptr && std::string_view(driver) == "x11";
    // On X11 the window surface is the driver's own image. SDL's default
    // puts an OpenGL renderer behind it instead, and making that renderer
    // recreates the window (a new X window replaces the shown one) at the
    // first paint. The user's SDL_FRAMEBUFFER_ACCELERATION still decides.
    if (gX11)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The X server's own events come before the events SDL makes of them:
    // their stamps tell when a press happened, however late it is read.
    if (gX11)
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    gStarted = true;
    gDpi = 0;
    gCursorCounter = 0;
    return true;
}

bool VideoSystem::IsStarted() { return gStarted; }

void VideoSystem::Stop()
{
    if (!gStarted)
        return;
    Cursors::FreeAll();
    CloseResourceConnection();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ResetXErrorHandler();
    gStarted = false;
    gX11 = false;
}

ScreenRect VideoSystem::GetDisplayBounds(int displayIndex)
{
    SDL_Rect r{};
    if (!gStarted || SDL_GetDisplayBounds(displayIndex, &r) != 0)
        return {};
    return {r.x, r.y, r.w, r.h};
}

int VideoSystem::GetDisplayCount() { return gStarted ? std::max(SDL_GetNumVideoDisplays(), 0) : 0; }

ScreenRect VideoSystem::GetVirtualScreen()
{
    const int count = GetDisplayCount();
    if (count == 0)
        return {};
    ScreenRect all = GetDisplayBounds(0);
    for (int i = 1; i < count; ++i) {
        const ScreenRect r = GetDisplayBounds(i);
        const std::int32_t right = std::max(all.x + all.width, r.x + r.width);
        const std::int32_t bottom = std::max(all.y + all.height, r.y + r.height);
        all.x = std::min(all.x, r.x);
        all.y = std::min(all.y, r.y);
        all.width = right - all.x;
        all.height = bottom - all.y;
    }
    return all;
}

ScreenRect VideoSystem::GetWorkArea(int displayIndex)
{
    SDL_Rect r{};
    if (!gStarted || SDL_GetDisplayUsableBounds(displayIndex, &r) != 0)
        return GetDisplayBounds(displayIndex);
    return {r.x, r.y, r.w, r.h};
}

std::optional<int> VideoSystem::ParseXftDpi(std::string_view resources)
{
    constexpr std::string_view kName = "Xft.dpi:";
    std::size_t start = 0;
    while (start < resources.size()) {
        std::size_t end = resources.find('\n', start);
        if (end == std::string_view::npos)
            end = resources.size();
        std::string_view line = resources.substr(start, end - start);
        start = end + 1;
        if (line.substr(0, kName.size()) != kName)
            continue;
        line.remove_prefix(kName.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        double value = 0;
        const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (ec != std::errc() || ptr == line.data() || value < 24 || value > 960)
            return std::nullopt;
        return static_cast<int>(value + 0.5);
    }
    return std::nullopt;
}

int VideoSystem::GetDpi()
{
    if (gDpi == 0)
        gDpi = ReadXftDpi();
    return gDpi;
}

void VideoSystem::RefreshDpi() { gDpi = 0; }

bool VideoSystem::TakeDpiChange()
{
    if (gResources == nullptr)
        return false;
    while (XPending(gResources) > 0) {
        XEvent event;
        XNextEvent(gResources, &event);
        if (event.type == PropertyNotify && event.xproperty.atom == XA_RESOURCE_MANAGER)
            gResourcesChanged = true;
    }
    if (!gResourcesChanged)
        return false;
    gResourcesChanged = false;
    const int before = gDpi;
    gDpi = ReadXftDpi();
    return before != 0 && gDpi != before;
}

namespace {

SDL_Scancode ScancodeOfVirtualKey(std::int32_t key)
{
    if (key >= 'A' && key <= 'Z')
        return SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(key - 'A' + 'a'));
    if (key >= '0' && key <= '9')
        return SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(key));
    for (int scan = 0; scan < SDL_NUM_SCANCODES; ++scan)
        if (VirtualKeyFromSdl(0, scan, true) == key)
            return static_cast<SDL_Scancode>(scan);
    return SDL_SCANCODE_UNKNOWN;
}

} // namespace

bool VideoSystem::IsKeyDown(std::int32_t key)
{
    if (!gStarted)
        return false;
    const SDL_Keymod mod = SDL_GetModState();
    switch (key) {
    case 0x10:
        return (mod & KMOD_SHIFT) != 0;
    case 0x11:
        return (mod & KMOD_CTRL) != 0;
    case 0x12:
        return (mod & KMOD_ALT) != 0;
    case 0x01:
    case 0x02:
    case 0x04: {
        int x = 0, y = 0;
        const std::int32_t buttons = GetGlobalMouseState(x, y);
        return (buttons & (key == 0x01 ? kButtonLeft : key == 0x02 ? kButtonRight : kButtonMiddle)) != 0;
    }
    default:
        break;
    }
    const SDL_Scancode scan = ScancodeOfVirtualKey(key);
    if (scan == SDL_SCANCODE_UNKNOWN)
        return false;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    return scan < count && state[scan] != 0;
}

bool VideoSystem::IsKeyToggled(std::int32_t key)
{
    if (!gStarted)
        return false;
    const SDL_Keymod mod = SDL_GetModState();
    switch (key) {
    case 0x14:
        return (mod & KMOD_CAPS) != 0;
    case 0x90:
        return (mod & KMOD_NUM) != 0;
    case 0x91:
        return (mod & KMOD_SCROLL) != 0;
    default:
        return false;
    }
}

std::int32_t VideoSystem::GetGlobalMouseState(std::int32_t& x, std::int32_t& y)
{
    x = y = 0;
    if (!gStarted)
        return 0;
    int gx = 0, gy = 0;
    const Uint32 state = SDL_GetGlobalMouseState(&gx, &gy);
    x = gx;
    y = gy;
    std::int32_t buttons = 0;
    if (state & SDL_BUTTON_LMASK)
        buttons |= kButtonLeft;
    if (state & SDL_BUTTON_MMASK)
        buttons |= kButtonMiddle;
    if (state & SDL_BUTTON_RMASK)
        buttons |= kButtonRight;
    return buttons;
}

bool VideoSystem::WarpMouse(std::int32_t x, std::int32_t y)
{
    return gStarted && SDL_WarpMouseGlobal(x, y) == 0;
}

int VideoSystem::ShowCursor(bool show)
{
    gCursorCounter += show ? 1 : -1;
    if (gStarted)
        SDL_ShowCursor(gCursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return gCursorCounter;
}

} // namespace Platform
