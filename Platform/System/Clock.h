#pragma once

#include <cstdint>

namespace Platform {

// The monotonic clock in milliseconds, as a 32-bit count that wraps about
// every 49.7 days; differences are taken as signed 32-bit steps. Any thread.
std::uint32_t MonotonicMilliseconds();

} // namespace Platform
