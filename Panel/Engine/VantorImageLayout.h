#pragma once

#include <cstddef>
#include <cstdint>

// Byte layout of a firmware image: regions stored back to back, each a
// 68-byte header, its 16-byte section records and its section data. Every
// number is unsigned 32-bit little-endian.
namespace KW::VantorImageLayout {

inline constexpr uint32_t kMagic = 0x77664B21; // "!Kfw"

inline constexpr size_t kMagicOffset = 0;
inline constexpr size_t kReservedOffset = 4;
inline constexpr size_t kReservedLength = 32;
inline constexpr size_t kPrefixAOffset = 36;
inline constexpr size_t kRegionIndexOffset = 40;
inline constexpr size_t kDeviceValue1Offset = 44;
inline constexpr size_t kDeviceValue2Offset = 48;
inline constexpr size_t kDataSizeOffset = 52;
inline constexpr size_t kCheckValueOffset = 56;
inline constexpr size_t kRegionSizeOffset = 60;
inline constexpr size_t kSectionCountOffset = 64;
inline constexpr size_t kRegionHeaderSize = 68;

inline constexpr size_t kSectionAddressOffset = 0;
inline constexpr size_t kSectionLengthOffset = 4;
inline constexpr size_t kSectionCrcOffset = 8;
inline constexpr size_t kSectionDataOffsetOffset = 12;
inline constexpr size_t kSectionRecordSize = 16;

// The region-count command carries 8 bits.
inline constexpr uint32_t kMaxRegionCount = 255;
// Larger images are refused before anything is allocated for them. The sum
// of all section lengths has the same bound, so overlapping sections cannot
// make the checksum walk run for hours.
inline constexpr uint64_t kMaxImageSize = 64ull * 1024 * 1024;
inline constexpr uint64_t kMaxTotalSectionBytes = kMaxImageSize;

inline uint32_t ReadField(const uint8_t* bytes, size_t offset)
{
    const uint8_t* p = bytes + offset;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
        | (static_cast<uint32_t>(p[3]) << 24);
}

inline void WriteField(uint8_t* bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace KW::VantorImageLayout
