#pragma once

#include <functional>

namespace Platform {

// The GUI thread's loop over SDL's events. Each turn waits for events at
// most until the next tick (every 33 ms), hands them to their windows,
// paints the windows' update regions, then runs idle passes with counts
// 0, 1, 2 for as long as the idle handler asks for more. A quit request is
// a flag tested once the queue is empty, so events queued before it are
// handled first. Loops nest (modal windows); a quit request ends them all.
// GUI thread only.
class EventLoop {
public:
    static constexpr int kTickMs = 33;
    using IdleHandler = std::function<bool(int count)>;

    static void SetIdleHandler(IdleHandler handler);
    // Runs until a quit is requested or keepRunning (when given) says no.
    static void Run(const std::function<bool()>& keepRunning = {});
    // Waits at most timeoutMs for events, handles those queued, and paints;
    // no idle pass. With dropInput, input events and the windows' close
    // requests are thrown away (each window hears of a press, a key or a
    // close as OnInputRefused): true when one of them was a press, a key
    // going down or a close request.
    static bool Pump(int timeoutMs, bool dropInput);
    // Paints every window's update region.
    static void PaintAll();
    // For long waits without a loop: shows each window's last frame again,
    // leaving the events queued.
    static void RepresentAll();
    // Blocks for that many milliseconds without handling the queue: in
    // slices of at most kSleepSliceMs, SDL reads what the X server sent
    // (so a window manager's ping is answered) and each window shows its
    // last frame again (so uncovered areas are not left blank). Input and
    // close requests stay queued for the loop that runs after.
    static void SleepResponsive(int milliseconds);
    static constexpr int kSleepSliceMs = 50;

    static void RequestQuit();
    static bool IsQuitRequested();
    // Forgets a quit request (tests, and a loop entered again on purpose).
    static void ClearQuit();
};

} // namespace Platform
