/*
 * Reads the monotonic clock as a wrapping millisecond count.
 */
#include "Platform/System/Clock.h"

#include <time.h>

namespace Platform {

std::uint32_t MonotonicMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ms =
        static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    // Drops the high bits: 4294967297 ms comes back as 1.
    return static_cast<std::uint32_t>(ms);
}

} // namespace Platform
