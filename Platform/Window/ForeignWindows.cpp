#include "Platform/Window/ForeignWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

} // namespace

bool ForeignWindows::RaiseWindowsOf(const std::set<pid_t>& processes)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    gForeignDisplay = display;
    gHandlerBefore = XSetErrorHandler(&LettingForeignErrorsGo);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom activeAtom = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    const Window root = DefaultRootWindow(display);
    Window rootReturn = 0;
    Window parentReturn = 0;
    Window* tops = nullptr;
    unsigned int topCount = 0;
    bool focused = false;
    if (XQueryTree(display, root, &rootReturn, &parentReturn, &tops, &topCount) != 0) {
        for (unsigned int i = 0; i < topCount; ++i) {
            // The client window itself, or one level below a window
            // manager's frame.
            std::vector<Window> candidates{tops[i]};
            Window* inner = nullptr;
            unsigned int innerCount = 0;
            if (XQueryTree(display, tops[i], &rootReturn, &parentReturn, &inner, &innerCount) != 0) {
                for (unsigned int j = 0; j < innerCount; ++j)
                    candidates.push_back(inner[j]);
                if (inner != nullptr)
                    XFree(inner);
            }
            for (const Window client : candidates) {
                const long pid = WindowPid(display, client, pidAtom);
                if (pid <= 0 || processes.count(static_cast<pid_t>(pid)) == 0 || !IsShownOnScreen(display, client))
                    continue;
                XRaiseWindow(display, tops[i]);
                if (!focused) {
                    focused = true;
                    XEvent event{};
                    event.xclient.type = ClientMessage;
                    event.xclient.window = client;
                    event.xclient.message_type = activeAtom;
                    event.xclient.format = 32;
                    event.xclient.data.l[0] = 2; // asked for the user
                    event.xclient.data.l[1] = CurrentTime;
                    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
                    XSetInputFocus(display, client, RevertToParent, CurrentTime);
                }
                break;
            }
        }
        if (tops != nullptr)
            XFree(tops);
    }
    XSync(display, False);
    XSetErrorHandler(gHandlerBefore);
    XCloseDisplay(display);
    gForeignDisplay = nullptr;
    return focused;
}


} // namespace Platform
