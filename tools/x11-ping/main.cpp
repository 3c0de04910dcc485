// x11-ping <window id> <timeout ms> [<interval ms> <count>]: sends the
// window a _NET_WM_PING on the display named by DISPLAY, as a window manager
// does to learn whether a program still answers, and waits for the answer on
// the root window. Prints the milliseconds until the answer came. Exit 0
// when it came, 3 when the timeout passed first, 1 on a bad argument, 2
// without a display.
//
// With an interval and a count it sends that many pings, one every interval
// (as a desktop keeps asking), each waited for up to the timeout. It prints
// one line "<ping> <milliseconds>" per answer ("<ping> none" when the
// timeout passed first) and last "slowest <milliseconds>"; exit 0 when
// every ping was answered in time, 3 otherwise.

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <poll.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool ReadNumber(const char* text, unsigned long& value)
{
    char* end = nullptr;
    value = std::strtoul(text, &end, 0);
    return end != text && *end == '\0';
}

// A stamp of our own per ping, so that an answer to another ping is not taken.
constexpr long kStamp = 0x5A5A1234;

long long Milliseconds(Clock::duration duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long window = 0;
    unsigned long timeoutMs = 0;
    unsigned long intervalMs = 0;
    unsigned long count = 1;
    const bool repeated = argc == 5;
    if ((argc != 3 && !repeated) || !ReadNumber(argv[1], window) || window == 0 || !ReadNumber(argv[2], timeoutMs) ||
        (repeated && (!ReadNumber(argv[3], intervalMs) || !ReadNumber(argv[4], count) || count == 0))) {
        std::fputs("usage: x11-ping <window id> <timeout ms> [<interval ms> <count>]\n", stderr);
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

    const Clock::time_point start = Clock::now();
    std::vector<std::optional<Clock::time_point>> sent(count);
    std::vector<long long> answered(count, -1);
    unsigned long next = 0;
    bool failed = false;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (next < count && now >= start + std::chrono::milliseconds(intervalMs * next)) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(ping);
            event.xclient.data.l[1] = kStamp + static_cast<long>(next);
            event.xclient.data.l[2] = static_cast<long>(window);
            sent[next] = Clock::now();
            if (XSendEvent(display, window, False, NoEventMask, &event) == 0) {
                XCloseDisplay(display);
                return 2;
            }
            XFlush(display);
            ++next;
        }
        while (XPending(display) > 0) {
            XEvent answer{};
            XNextEvent(display, &answer);
            if (answer.type != ClientMessage || answer.xclient.message_type != protocols ||
                answer.xclient.format != 32 || static_cast<Atom>(answer.xclient.data.l[0]) != ping ||
                static_cast<unsigned long>(answer.xclient.data.l[2]) != window)
                continue;
            const long index = answer.xclient.data.l[1] - kStamp;
            if (index < 0 || static_cast<unsigned long>(index) >= next || answered[index] >= 0)
                continue;
            answered[index] = Milliseconds(Clock::now() - *sent[index]);
        }
        // Done when every ping is sent and each is answered or timed out.
        bool open = next < count;
        for (unsigned long i = 0; i < next; ++i)
            if (answered[i] < 0 && Clock::now() - *sent[i] < std::chrono::milliseconds(timeoutMs))
                open = true;
        if (!open)
            break;
        pollfd entry{ConnectionNumber(display), POLLIN, 0};
        poll(&entry, 1, 10);
    }
    XCloseDisplay(display);

    long long slowest = 0;
    for (unsigned long i = 0; i < count; ++i) {
        if (answered[i] < 0 || answered[i] > static_cast<long long>(timeoutMs))
            failed = true;
        slowest = std::max(slowest, answered[i] < 0 ? static_cast<long long>(timeoutMs) : answered[i]);
        if (repeated) {
            if (answered[i] < 0)
                std::printf("%lu none\n", i);
            else
                std::printf("%lu %lld\n", i, answered[i]);
        }
    }
    if (repeated)
        std::printf("slowest %lld\n", slowest);
    else if (!failed)
        std::printf("%lld\n", answered[0]);
    return failed ? 3 : 0;
}
