#pragma once

#include <cstdint>

namespace KW {

// Results and time-out values of the framework's waits, with the values
// that callers compare against.
inline constexpr uint32_t kWaitObject0 = 0;
inline constexpr uint32_t kWaitTimeout = 0x102;
inline constexpr uint32_t kWaitInfinite = 0xFFFFFFFFu;

} // namespace KW
