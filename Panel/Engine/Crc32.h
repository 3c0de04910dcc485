#pragma once

#include <cstdint>
#include <span>

namespace KW {

// The standard CRC-32 of IEEE 802.3 and zlib (reflected polynomial
// 0xEDB88320, initial value 0xFFFFFFFF, final complement).
uint32_t ComputeCrc32(std::span<const uint8_t> bytes);

} // namespace KW
