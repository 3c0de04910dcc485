#pragma once

#include <cstdint>

namespace Platform {

// When input events happened, on the application's millisecond clock
// (MonotonicMilliseconds). The display server stamps each event as it
// happens, on a millisecond clock of its own that wraps as ours does; the
// event reaches us only when the GUI thread next reads the connection, which
// may be long after while that thread is busy. The offset between the two
// clocks is the least delay seen between an event's stamp and its reading;
// it may grow by a millisecond a second, so that a server's clock that runs
// slower than ours is followed. An event's time is never later than its
// reading. GUI thread only.
class EventClock {
public:
    // An event stamped `serverTime` was read at `read` (our clock).
    void Observe(std::uint32_t serverTime, std::uint32_t read);
    // When an event stamped `serverTime`, read at `read`, happened: `read`
    // itself until an event has been observed.
    std::uint32_t ToLocal(std::uint32_t serverTime, std::uint32_t read) const;

private:
    bool mKnown = false;
    // Our clock minus the server's, as 32-bit steps.
    std::uint32_t mOffset = 0;
    std::uint32_t mLastRead = 0;
    // Milliseconds of our clock not yet turned into the offset's growth.
    std::uint32_t mGrowthCarry = 0;
};

} // namespace Platform
