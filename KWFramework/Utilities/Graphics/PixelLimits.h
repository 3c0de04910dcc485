#pragma once

#include <cstdint>

namespace KW {

// The largest images made in memory or drawn: 16384 pixels a side and 2^26
// pixels in all. Sizes from skin files are checked against these before
// anything is allocated.
constexpr std::int32_t kMaxPixelSide = 16384;
constexpr std::int64_t kMaxPixelCount = std::int64_t{1} << 26;

constexpr bool IsAllowedPixelSize(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxPixelSide && height <= kMaxPixelSide &&
           width * height <= kMaxPixelCount;
}

} // namespace KW
