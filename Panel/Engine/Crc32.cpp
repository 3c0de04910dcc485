/*
 * Runs zlib's CRC-32 over the whole span in one call; an empty span gives 0.
 */
#include "Panel/Engine/Crc32.h"

#include <zlib.h>

namespace KW {

uint32_t ComputeCrc32(std::span<const uint8_t> bytes)
{
    uLong crc = crc32_z(0L, Z_NULL, 0);
    if (!bytes.empty())
        crc = crc32_z(crc, bytes.data(), bytes.size());
    return static_cast<uint32_t>(crc);
}

} // namespace KW
