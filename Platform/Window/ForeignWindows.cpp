#include "Platform/Window/ForeignWindows.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

namespace Platform {

namespace {

// Another program's window may go at any moment: an error on this
// connection is let go, any other goes on to the handler that was there.
Display* gForeignDisplay = nullptr;
XErrorHandler gHandlerBefore = nullptr;

int LettingForeignErrorsGo(Display* display, XErrorEvent* error)
{
    if (display == gForeignDisplay)
        return 0;
    return gHandlerBefore != nullptr ? gHandlerBefore(display, error) : 0;
}

long WindowPid(Display* display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

bool IsShownOnScreen(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// Brings a top-level window (a window manager's frame, or the client window
// itself) to the front and gives its client window the keyboard focus:
// through the window manager's _NET_ACTIVE_WINDOW, and directly for a
// server without one.
void Activate(Display* display, Window top, Window client)
{
    const Window root = DefaultRootWindow(display);
    XRaiseWindow(display, top);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = client;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // asked for the user
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSetInputFocus(display, client, RevertToParent, CurrentTime);
}

// The root's children, the lowest first, each with the windows one level
// below it (a window manager's frame holds its client there).
struct TopLevel {
    Window top = 0;
    std::vector<Window> clients; // the top itself first
};

std::vector<TopLevel> TopLevels(Display* display)
{
    std::vector<TopLevel> found;
    Window rootReturn = 0;
    Window parentReturn = 0;
    Window* tops = nullptr;
    unsigned int topCount = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &rootReturn, &parentReturn, &tops, &topCount) == 0)
        return found;
    for (unsigned int i = 0; i < topCount; ++i) {
        TopLevel level;
        level.top = tops[i];
        level.clients.push_back(tops[i]);
        Window* inner = nullptr;
        unsigned int innerCount = 0;
        if (XQueryTree(display, tops[i], &rootReturn, &parentReturn, &inner, &innerCount) != 0) {
            for (unsigned int j = 0; j < innerCount; ++j)
                level.clients.push_back(inner[j]);
            if (inner != nullptr)
                XFree(inner);
        }
        found.push_back(std::move(level));
    }
    if (tops != nullptr)
        XFree(tops);
    return found;
}

std::string WindowTitle(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        if (type == utf8 && format == 8)
            title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* plain = nullptr;
        if (XFetchName(display, window, &plain) != 0 && plain != nullptr) {
            title = plain;
            XFree(plain);
        }
    }
    return title;
}

bool IsDialog(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool dialog = false;
    const Atom dialogAtom = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), 0, 16, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (type == XA_ATOM && format == 32)
            for (unsigned long i = 0; i < count; ++i)
                dialog = dialog || reinterpret_cast<const Atom*>(data)[i] == dialogAtom;
        XFree(data);
    }
    return dialog;
}

} // namespace

bool ForeignWindows::RaiseWindowsOf(const std::set<pid_t>& processes)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    gForeignDisplay = display;
    gHandlerBefore = XSetErrorHandler(&LettingForeignErrorsGo);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    bool focused = false;
    for (const TopLevel& level : TopLevels(display)) {
        for (const Window client : level.clients) {
            const long pid = WindowPid(display, client, pidAtom);
            if (pid <= 0 || processes.count(static_cast<pid_t>(pid)) == 0 || !IsShownOnScreen(display, client))
                continue;
            if (focused)
                XRaiseWindow(display, level.top);
            else
                Activate(display, level.top, client);
            focused = true;
            break;
        }
    }
    XSync(display, False);
    XSetErrorHandler(gHandlerBefore);
    XCloseDisplay(display);
    gForeignDisplay = nullptr;
    return focused;
}

std::set<unsigned long> ForeignWindows::KeysDown()
{
    std::set<unsigned long> down;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return down;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (unsigned int code = 8; code < 256; ++code) {
        if ((keys[code / 8] & (1 << (code % 8))) == 0)
            continue;
        const KeySym symbol = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
        if (symbol != NoSymbol)
            down.insert(symbol);
    }
    XCloseDisplay(display);
    return down;
}

// --- DialogKeeper ---------------------------------------------------------------------------

ForeignWindows::DialogKeeper::DialogKeeper(std::string title, std::vector<std::uintptr_t> ownWindows)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    mDisplay = display;
    // The GUI thread makes no X request while the dialog it waits for is
    // up, so the process's handler may be exchanged for that time.
    gForeignDisplay = display;
    gHandlerBefore = XSetErrorHandler(&LettingForeignErrorsGo);
    std::set<std::uintptr_t> before;
    for (const TopLevel& level : TopLevels(display))
        before.insert(level.top);
    mThread = std::thread([this, display, title = std::move(title), own = std::move(ownWindows),
                           before = std::move(before)] { Keep(display, title, own, before); });
}

ForeignWindows::DialogKeeper::~DialogKeeper()
{
    if (mDisplay == nullptr)
        return;
    mStop = true;
    mThread.join();
    auto* display = static_cast<Display*>(mDisplay);
    XSetErrorHandler(gHandlerBefore);
    XCloseDisplay(display);
    gForeignDisplay = nullptr;
}

void ForeignWindows::DialogKeeper::Keep(void* connection, const std::string& title,
                                        const std::vector<std::uintptr_t>& own,
                                        const std::set<std::uintptr_t>& before)
{
    auto* display = static_cast<Display*>(connection);
    const std::set<std::uintptr_t> ownWindows(own.begin(), own.end());
    Window top = 0;
    Window client = 0;
    while (!mStop) {
        const std::vector<TopLevel> levels = TopLevels(display);
        if (client == 0) {
            // The dialog: a new top-level window of that title that says it
            // is a dialog, shown on the screen.
            for (const TopLevel& level : levels) {
                if (before.count(level.top) != 0)
                    continue;
                for (const Window each : level.clients)
                    if (IsDialog(display, each) && WindowTitle(display, each) == title &&
                        IsShownOnScreen(display, each)) {
                        top = level.top;
                        client = each;
                        break;
                    }
                if (client != 0)
                    break;
            }
            // It takes the focus from the program's own windows, never from
            // another program's.
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            if (client != 0 && (focus == None || focus == PointerRoot || focus == DefaultRootWindow(display) ||
                                ownWindows.count(focus) != 0))
                Activate(display, top, client);
        } else {
            // One of the program's own windows took the focus, or came over
            // the dialog (the program waits, so the user clicked it): the
            // dialog comes back to the front with the focus. Other programs'
            // windows are left to the user.
            bool ownAbove = false;
            bool dialogSeen = false;
            for (const TopLevel& level : levels) {
                if (level.top == top) {
                    dialogSeen = true;
                    continue;
                }
                for (const Window each : level.clients)
                    if (dialogSeen && ownWindows.count(each) != 0 && IsShownOnScreen(display, each))
                        ownAbove = true;
            }
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            if (dialogSeen && (ownAbove || ownWindows.count(focus) != 0))
                Activate(display, top, client);
        }
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace Platform
