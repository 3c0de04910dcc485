#include "Platform/Window/EventClock.h"

#include <cstddef>

namespace Platform {

namespace {

// How long, and at how many moments, events must have been read with no
// delay below a higher offset before it is taken.
constexpr std::int32_t kWindowMs = 2000;
constexpr std::size_t kWindowReads = 10;

bool Earlier(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::int32_t>(a - b) < 0;
}

} // namespace

void EventClock::Observe(std::uint32_t serverTime, std::uint32_t read, EventOrigin origin)
{
    if (origin != EventOrigin::Server)
        return;
    const std::uint32_t offset = read - serverTime;
    if (!mKnown) {
        mKnown = true;
        mOffset = offset;
    } else if (Earlier(offset, mOffset)) {
        mOffset = offset;
    }

    // A read no later than the last moment (our clock read apart from the
    // event's own stamp may be a millisecond behind) belongs to that moment.
    if (!mReads.empty() && !Earlier(mReads.back().read, read)) {
        if (Earlier(offset, mReads.back().offset))
            mReads.back().offset = offset;
        return;
    }
    mReads.push_back({read, offset});
    // Keep the last moment read at least kWindowMs ago, the window's start.
    const std::uint32_t start = read - static_cast<std::uint32_t>(kWindowMs);
    while (mReads.size() > 1 && !Earlier(start, mReads[1].read))
        mReads.pop_front();
    if (mReads.size() < kWindowReads || Earlier(start, mReads.front().read))
        return;
    std::uint32_t least = mReads.front().offset;
    for (const Moment& moment : mReads)
        if (Earlier(moment.offset, least))
            least = moment.offset;
    if (Earlier(mOffset, least))
        mOffset = least;
}

std::uint32_t EventClock::ToLocal(std::uint32_t serverTime, std::uint32_t read, EventOrigin origin) const
{
    if (!mKnown || origin != EventOrigin::Server)
        return read;
    const std::uint32_t local = serverTime + mOffset;
    return Earlier(read, local) ? read : local;
}

} // namespace Platform
