/*
 * Converts a window placement to a byte record and back, and fits rectangles to a screen. The
 * order of the list in ToBytes must match the indexes in FromBytes, so the two change together.
 */
#include "Platform/Window/WindowPlacement.h"

namespace Platform {

namespace {

void Put(std::vector<std::uint8_t>& out, std::int32_t value)
{
    // Shifting takes the low byte first whatever the machine's byte order; -1 becomes four FF
    // bytes.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

std::int32_t Get(const std::vector<std::uint8_t>& bytes, std::size_t index)
{
    std::uint32_t bits = 0;
    // From the highest byte down, so 2C 00 00 00 gives 44.
    for (int k = 3; k >= 0; --k)
        bits = (bits << 8) | bytes[index * 4 + static_cast<std::size_t>(k)];
    return static_cast<std::int32_t>(bits);
}

} // namespace

std::vector<std::uint8_t> WindowPlacement::ToBytes() const
{
    std::vector<std::uint8_t> out;
    out.reserve(kSize);
    for (std::int32_t value : {kSize, flags, showCommand, minX, minY, maxX, maxY, left, top, right, bottom})
        Put(out, value);
    return out;
}

std::optional<WindowPlacement> WindowPlacement::FromBytes(const std::vector<std::uint8_t>& bytes)
{
    // The size is checked first: Get has no bounds check, and index 10 reads up to byte 43.
    if (bytes.size() != static_cast<std::size_t>(kSize) || Get(bytes, 0) != kSize)
        return std::nullopt;
    WindowPlacement p;
    p.flags = Get(bytes, 1);
    p.showCommand = Get(bytes, 2);
    p.minX = Get(bytes, 3);
    p.minY = Get(bytes, 4);
    p.maxX = Get(bytes, 5);
    p.maxY = Get(bytes, 6);
    p.left = Get(bytes, 7);
    p.top = Get(bytes, 8);
    p.right = Get(bytes, 9);
    p.bottom = Get(bytes, 10);
    return p;
}

ScreenRect FitRectToScreen(ScreenRect r, const ScreenRect& s)
{
    if (r.width > s.width)
        r.width = s.width;
    if (r.height > s.height)
        r.height = s.height;
    if (r.x < s.x)
        r.x = s.x;
    if (r.y < s.y)
        r.y = s.y;
    // With a screen at 0 and 1920 wide, x 1800 and width 400 give x 1520.
    if (r.x + r.width > s.x + s.width)
        r.x = r.width > s.width ? s.x : s.x + s.width - r.width;
    if (r.y + r.height > s.y + s.height)
        r.y = r.height > s.height ? s.y : s.y + s.height - r.height;
    return r;
}

} // namespace Platform
