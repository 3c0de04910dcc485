#pragma once

#include <cstdint>

namespace Platform {

// Who made an event that carries the display server's stamp.
enum class EventOrigin {
    // The server itself, stamped by its clock as it happened.
    Server,
    // Another client, which sets whatever stamp it likes (0, as a rule).
    OtherClient,
};

// When input events happened, on the application's millisecond clock
// (MonotonicMilliseconds). The display server stamps each event as it
// happens, on a millisecond clock of its own that wraps as ours does; the
// event reaches us only when the GUI thread next reads the connection, which
// may be long after while that thread is busy. The offset between the two
// clocks is the least delay seen between an event's stamp and its reading,
// so an event read late keeps the time it happened. A quicker reading than
// any before (or the server's clock stepped forward) lowers it at once. A
// higher offset is taken only from a run of events that all show it: every
// event read over at least two seconds, at ten moments or more, with delays
// within a few dozen milliseconds of one another. That is what the server's
// clock stepped back (or paused while ours ran) looks like; a program that
// was busy reads the events of its busy stretch together, each delayed by
// as long as it waited, and reads the next ones promptly again. Run by run
// the offset also follows a server's clock that runs slower than ours. An
// event that another client sent is not observed, and is timed when it was
// read.
// An event's time is never later than its reading. GUI thread only.
class EventClock {
public:
    // An event stamped `serverTime` was read at `read` (our clock).
    void Observe(std::uint32_t serverTime, std::uint32_t read, EventOrigin origin = EventOrigin::Server);
    // When an event stamped `serverTime`, read at `read`, happened: `read`
    // itself until an event has been observed, and for an event that
    // another client sent.
    std::uint32_t ToLocal(std::uint32_t serverTime, std::uint32_t read,
                          EventOrigin origin = EventOrigin::Server) const;

private:
    void StartRun(std::uint32_t offset, std::uint32_t read);

    bool mKnown = false;
    // Our clock minus the server's, as 32-bit steps.
    std::uint32_t mOffset = 0;

    // The events read since mRunFirstRead, whose offsets (our clock minus
    // their stamps) all lie between mRunLow and mRunHigh.
    std::uint32_t mRunLow = 0;
    std::uint32_t mRunHigh = 0;
    std::uint32_t mRunFirstRead = 0;
    std::uint32_t mRunLastRead = 0;
    // Moments of our clock at which the run's events were read.
    std::uint32_t mRunReads = 0;
};

} // namespace Platform
