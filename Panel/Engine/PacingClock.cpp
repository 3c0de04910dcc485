#include "Panel/Engine/PacingClock.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace KW {

namespace {

// The last stretch before a deadline is waited out awake. A thread woken
// by the timer runs late by however long the machine takes to wake it: some
// tens of microseconds on a quiet one, often more than a hundred on a busy
// or virtual one; after 3840 pauses of 5 ms in an update of 1 MiB, every
// 50 us is 1% of the whole. So the sleep ends early by as much as this
// thread's recent wake-ups came late, and the rest is spun: at least
// kLeastFinalSpin, at most kMostFinalSpin (5% of one core while packets are
// paced). The lateness is followed as a maximum that decays by a sixteenth
// a pause, so one long delay (the thread preempted) costs a few pauses of
// the largest spin, not the rest of the update. The benchmark
// (bench/FullUpdate, mean_quiet_us) shows how close the pauses end to 5 ms.
constexpr std::chrono::nanoseconds kLeastFinalSpin{std::chrono::microseconds(50)};
constexpr std::chrono::nanoseconds kMostFinalSpin{std::chrono::microseconds(250)};

// How late this thread's timed sleeps have ended lately.
thread_local std::chrono::nanoseconds tWakeLateness{0};

class SteadyPacingClock final : public PacingClock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }

    void SleepUntil(TimePoint deadline) override
    {
        // A quarter more than the lateness seen, for the wake-ups that come
        // later still.
        const std::chrono::nanoseconds spin =
            std::clamp(tWakeLateness + tWakeLateness / 4, kLeastFinalSpin, kMostFinalSpin);
        const TimePoint wake = deadline - spin;
        if (SleepUntilDeadline(wake)) {
            const std::chrono::nanoseconds late = std::chrono::steady_clock::now() - wake;
            tWakeLateness = std::max(late, tWakeLateness - tWakeLateness / 16);
        }
        while (std::chrono::steady_clock::now() < deadline) {
        }
    }

private:
    // False when the deadline had passed and nothing was slept.
    static bool SleepUntilDeadline(TimePoint deadline)
    {
        // The steady clock is CLOCK_MONOTONIC here; an absolute deadline does
        // not add the time spent between reading the clock and sleeping.
        const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
        if (since <= 0 || deadline <= std::chrono::steady_clock::now())
            return false;
        timespec when{};
        when.tv_sec = static_cast<time_t>(since / 1000000000);
        when.tv_nsec = static_cast<long>(since % 1000000000);
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
        }
        return true;
    }
};

} // namespace

PacingClock& PacingClock::Steady()
{
    static SteadyPacingClock clock;
    return clock;
}

} // namespace KW
