#include "Panel/Engine/PacingClock.h"

#include <cerrno>
#include <ctime>

namespace KW {

namespace {

// The last stretch before a deadline is waited out awake. A thread woken
// by the timer runs some tens of microseconds late here, more on a busy
// machine; after 3840 pauses of 5 ms in an update of 1 MiB that is about 2%
// of the whole. Waking this much early and spinning to the deadline costs
// at most 1% of one core while packets are paced, and the benchmark
// (bench/FullUpdate, mean_quiet_us) shows the pauses end closer to 5 ms.
constexpr std::chrono::microseconds kFinalSpin{50};

class SteadyPacingClock final : public PacingClock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }

    void SleepUntil(TimePoint deadline) override
    {
        SleepUntilDeadline(deadline - kFinalSpin);
        while (std::chrono::steady_clock::now() < deadline) {
        }
    }

private:
    static void SleepUntilDeadline(TimePoint deadline)
    {
        // The steady clock is CLOCK_MONOTONIC here; an absolute deadline does
        // not add the time spent between reading the clock and sleeping.
        const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
        if (since <= 0)
            return;
        timespec when{};
        when.tv_sec = static_cast<time_t>(since / 1000000000);
        when.tv_nsec = static_cast<long>(since % 1000000000);
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
        }
    }
};

} // namespace

PacingClock& PacingClock::Steady()
{
    static SteadyPacingClock clock;
    return clock;
}

} // namespace KW
