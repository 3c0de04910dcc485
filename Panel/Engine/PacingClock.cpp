#include "Panel/Engine/PacingClock.h"

#include <cerrno>
#include <ctime>

namespace KW {

namespace {

class SteadyPacingClock final : public PacingClock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }

    void SleepUntil(TimePoint deadline) override
    {
        // The steady clock is CLOCK_MONOTONIC here; an absolute deadline does
        // not add the time spent between reading the clock and sleeping.
        const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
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
