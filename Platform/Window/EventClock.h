#pragma once

#include <cstdint>
#include <deque>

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
// may be long after while that thread is busy, or a little after, by a
// varying delay, while other programs load the machine. The offset between
// the two clocks is the least delay seen between an event's stamp and its
// reading, so an event read late keeps the time it happened. A quicker
// reading than any before (or the server's clock stepped forward) lowers it
// at once. A higher offset is taken only when every event read over the last
// two seconds (and at the last moment before them), at ten moments or more,
// shows it: it becomes the least delay of those reads. That is what the
// server's clock stepped back (or paused while ours ran) looks like, and it
// is followed within two seconds of input plus twice the spread of the read
// delays; their jitter never takes the offset below the true one, since the
// least of them is never below it. A program that was busy reads the events
// of its busy stretch at one moment, each delayed by as long as it waited,
// and those two seconds still hold a prompt read from before it, so a press
// that waited keeps its time. The same two seconds follow a server's clock
// that runs slower than ours. An event that another client sent is not
// observed, and is timed when it was read.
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
    // The least offset (our clock minus the stamps) of the events read at one
    // moment of our clock.
    struct Moment {
        std::uint32_t read;
        std::uint32_t offset;
    };

    bool mKnown = false;
    // Our clock minus the server's, as 32-bit steps.
    std::uint32_t mOffset = 0;
    // The moments of the last two seconds of reads, oldest first, after the
    // last moment before them.
    std::deque<Moment> mReads;
};

} // namespace Platform
