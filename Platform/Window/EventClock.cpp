#include "Platform/Window/EventClock.h"

namespace Platform {

namespace {

// How far apart the delays of one run's events may lie: more than a busy
// moment of a program that reads promptly (a paint), less than a delay that
// matters to a user.
constexpr std::int32_t kRunSpreadMs = 40;
// How long, and at how many moments, a run's events must have been read
// before its offset is taken.
constexpr std::int32_t kRunMs = 2000;
constexpr std::uint32_t kRunReads = 10;

bool Earlier(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::int32_t>(a - b) < 0;
}

} // namespace

void EventClock::StartRun(std::uint32_t offset, std::uint32_t read)
{
    mRunLow = mRunHigh = offset;
    mRunFirstRead = mRunLastRead = read;
    mRunReads = 1;
}

void EventClock::Observe(std::uint32_t serverTime, std::uint32_t read, EventOrigin origin)
{
    if (origin != EventOrigin::Server)
        return;
    const std::uint32_t offset = read - serverTime;
    if (!mKnown) {
        mKnown = true;
        mOffset = offset;
        StartRun(offset, read);
        return;
    }
    if (Earlier(offset, mOffset))
        mOffset = offset;
    if (mRunReads == 0) {
        StartRun(offset, read);
        return;
    }
    const std::uint32_t low = Earlier(offset, mRunLow) ? offset : mRunLow;
    const std::uint32_t high = Earlier(mRunHigh, offset) ? offset : mRunHigh;
    if (static_cast<std::int32_t>(high - low) > kRunSpreadMs) {
        StartRun(offset, read);
        return;
    }
    mRunLow = low;
    mRunHigh = high;
    if (read != mRunLastRead) {
        ++mRunReads;
        mRunLastRead = read;
    }
    if (mRunReads >= kRunReads && static_cast<std::int32_t>(read - mRunFirstRead) >= kRunMs) {
        // The next run starts with the next event, so that a server clock
        // that runs slower than ours is followed run by run.
        mOffset = mRunLow;
        mRunReads = 0;
    }
}

std::uint32_t EventClock::ToLocal(std::uint32_t serverTime, std::uint32_t read, EventOrigin origin) const
{
    if (!mKnown || origin != EventOrigin::Server)
        return read;
    const std::uint32_t local = serverTime + mOffset;
    return Earlier(read, local) ? read : local;
}

} // namespace Platform
