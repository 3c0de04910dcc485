// x11-press-times <count> <timeout ms> <command> [<argument>...]: runs the
// command (xdotool clicks, say) on the display named by DISPLAY and prints,
// one line each, "<button> <time>" for the first <count> presses of the
// buttons 1 to 3 that the X server reports from then on, with the server's
// own time stamp in milliseconds: when the press happened, however late a
// program reads it. The presses are watched as raw input on the root window,
// which every client may do beside the one that takes the presses, from
// before the command starts. Exit 0 when the command ended well and every
// press came within the timeout (counted from the start), 3 when the
// timeout passed first, 4 when the command failed, 1 on a bad argument, 2
// without a display or the X Input extension 2.

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

bool ReadNumber(const char* text, unsigned long& value)
{
    char* end = nullptr;
    value = std::strtoul(text, &end, 0);
    return end != text && *end == '\0';
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long count = 0;
    unsigned long timeoutMs = 0;
    if (argc < 4 || !ReadNumber(argv[1], count) || count == 0 || !ReadNumber(argv[2], timeoutMs)) {
        std::fputs("usage: x11-press-times <count> <timeout ms> <command> [<argument>...]\n", stderr);
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("x11-press-times: no display\n", stderr);
        return 2;
    }
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        std::fputs("x11-press-times: no X Input extension 2\n", stderr);
        XCloseDisplay(display);
        return 2;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    // Watched before anything is pressed.
    XSync(display, False);

    pid_t child = 0;
    if (posix_spawnp(&child, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
        std::fprintf(stderr, "x11-press-times: %s cannot be started\n", argv[3]);
        XCloseDisplay(display);
        return 4;
    }
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::pair<int, unsigned long>> presses;
    while (presses.size() < count && Clock::now() < end) {
        while (XPending(display) > 0 && presses.size() < count) {
            XEvent event{};
            XNextEvent(display, &event);
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != opcode || !XGetEventData(display, cookie))
                continue;
            if (cookie->evtype == XI_RawButtonPress) {
                const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
                // 4 to 7 are the wheel's steps.
                if (raw->detail >= 1 && raw->detail <= 3)
                    presses.emplace_back(raw->detail, static_cast<unsigned long>(raw->time));
            }
            XFreeEventData(display, cookie);
        }
        pollfd entry{ConnectionNumber(display), POLLIN, 0};
        poll(&entry, 1, 10);
    }
    int status = 0;
    const bool ended = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    XCloseDisplay(display);
    for (const auto& [button, time] : presses)
        std::printf("%d %lu\n", button, time);
    if (!ended)
        return 4;
    return presses.size() < count ? 3 : 0;
}
