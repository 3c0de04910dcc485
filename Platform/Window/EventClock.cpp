#include "Platform/Window/EventClock.h"

namespace Platform {

namespace {

// How far the offset may grow a second, in milliseconds: far more than any
// clock drifts, far less than a delay that matters to a user.
constexpr std::uint32_t kGrowthPerSecond = 1;

bool Earlier(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::int32_t>(a - b) < 0;
}

} // namespace

void EventClock::Observe(std::uint32_t serverTime, std::uint32_t read)
{
    const std::uint32_t offset = read - serverTime;
    if (!mKnown) {
        mKnown = true;
        mOffset = offset;
        mLastRead = read;
        return;
    }
    if (Earlier(mLastRead, read)) {
        mGrowthCarry += read - mLastRead;
        mOffset += mGrowthCarry / 1000 * kGrowthPerSecond;
        mGrowthCarry %= 1000;
        mLastRead = read;
    }
    if (Earlier(offset, mOffset))
        mOffset = offset;
}

std::uint32_t EventClock::ToLocal(std::uint32_t serverTime, std::uint32_t read) const
{
    if (!mKnown)
        return read;
    const std::uint32_t local = serverTime + mOffset;
    return Earlier(read, local) ? read : local;
}

} // namespace Platform
