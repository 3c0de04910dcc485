// x11-ping <window id> <timeout ms>: sends the window a _NET_WM_PING on the
// display named by DISPLAY, as a window manager does to learn whether a
// program still answers, and waits for the answer on the root window.
// Prints the milliseconds until the answer came. Exit 0 when it came, 3
// when the timeout passed first, 1 on a bad argument, 2 without a display.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

namespace {

bool ReadNumber(const char* text, unsigned long& value)
{
    char* end = nullptr;
    value = std::strtoul(text, &end, 0);
    return end != text && *end == '\0';
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long window = 0;
    unsigned long timeoutMs = 0;
    if (argc != 3 || !ReadNumber(argv[1], window) || window == 0 || !ReadNumber(argv[2], timeoutMs)) {
        std::fputs("usage: x11-ping <window id> <timeout ms>\n", stderr);
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("x11-ping: no display\n", stderr);
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // The answer is the same message sent back to the root window, to the
    // clients that watch its children.
    XSelectInput(display, root, SubstructureNotifyMask);
    // A stamp of our own, so that an answer to another ping is not taken.
    const long stamp = 0x5A5A1234;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    const auto sentAt = std::chrono::steady_clock::now();
    if (XSendEvent(display, window, False, NoEventMask, &event) == 0) {
        XCloseDisplay(display);
        return 2;
    }
    XFlush(display);
    const auto deadline = sentAt + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent answer{};
            XNextEvent(display, &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                answer.xclient.format == 32 && static_cast<Atom>(answer.xclient.data.l[0]) == ping &&
                answer.xclient.data.l[1] == stamp && static_cast<unsigned long>(answer.xclient.data.l[2]) == window) {
                const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - sentAt);
                std::printf("%lld\n", static_cast<long long>(elapsed.count()));
                XCloseDisplay(display);
                return 0;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd entry{ConnectionNumber(display), POLLIN, 0};
        poll(&entry, 1, static_cast<int>(left.count() < 50 ? left.count() : 50));
    }
    XCloseDisplay(display);
    return 3;
}
