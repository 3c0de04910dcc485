#pragma once

#include <chrono>

namespace KW {

// The time source and the sleeper behind the bootloader protocol's pauses.
// The protocol object uses the steady clock unless its owner injects
// another: tests use one that only advances when asked to sleep, and the
// benchmark one that records. Called only on the thread that runs the update.
class PacingClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~PacingClock() = default;

    virtual TimePoint Now() = 0;
    // Returns no earlier than the deadline; at once when it has passed.
    virtual void SleepUntil(TimePoint deadline) = 0;

    // The steady clock, sleeping to an absolute deadline.
    static PacingClock& Steady();
};

} // namespace KW
