#pragma once

#include "Platform/Window/VideoSystem.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Platform {

// A window's placement as it is stored ("WP"): 44 bytes, eleven
// little-endian int32 values: the record's length (44), flags, the show
// command, the minimised and maximised positions (x, y each), and the
// normal rectangle (left, top, right, bottom) with the frame.
struct WindowPlacement {
    static constexpr std::int32_t kSize = 44;
    static constexpr std::int32_t kShowNormal = 1;
    static constexpr std::int32_t kShowMinimized = 2;
    static constexpr std::int32_t kShowMaximized = 3;

    std::int32_t flags = 0;
    std::int32_t showCommand = kShowNormal;
    std::int32_t minX = -1, minY = -1;
    std::int32_t maxX = -1, maxY = -1;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;

    std::vector<std::uint8_t> ToBytes() const;
    // Nothing unless the bytes are exactly one record with length 44.
    static std::optional<WindowPlacement> FromBytes(const std::vector<std::uint8_t>& bytes);

    ScreenRect NormalRect() const { return {left, top, right - left, bottom - top}; }
    void SetNormalRect(const ScreenRect& r)
    {
        left = r.x, top = r.y, right = r.x + r.width, bottom = r.y + r.height;
    }
};

// Keeps a window rectangle inside the screen without changing its size:
// first cut to the screen's size, then moved in from the left, top, right
// and bottom in turn; a rectangle wider (taller) than the screen starts at
// its left (top).
ScreenRect FitRectToScreen(ScreenRect rect, const ScreenRect& screen);

} // namespace Platform
