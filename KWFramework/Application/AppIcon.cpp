/*
 * Paints the icon once, on the first request, and hands out the same array from then on. The white
 * mark is painted over the tile, so the tile has to come first.
 */
#include "KWFramework/Application/AppIcon.h"

#include <cstdlib>

namespace KW {

namespace {

constexpr std::uint32_t kTile = 0xFF1F4E79;
constexpr std::uint32_t kMark = 0xFFFFFFFF;

std::vector<std::uint32_t> DrawIcon()
{
    constexpr int n = kAppIconSize;
    std::vector<std::uint32_t> pixels(n * n, 0);
    auto at = [&](int x, int y) -> std::uint32_t& { return pixels[static_cast<std::size_t>(y * n + x)]; };
    // The tile, its corners cut round with a radius of 5.
    constexpr int r = 5;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // dx and dy are 0 outside the corner bands. Pixel (0, 0) gives 25 + 25, more than 25,
            // and stays transparent; (0, 5) gives 25 + 0 and is painted.
            const int dx = x < r ? r - x : (x >= n - r ? x - (n - r - 1) : 0);
            const int dy = y < r ? r - y : (y >= n - r ? y - (n - r - 1) : 0);
            if (dx * dx + dy * dy <= r * r)
                at(x, y) = kTile;
        }
    // The arrow's shaft, its head and the bar below.
    for (int y = 6; y < 17; ++y)
        for (int x = 14; x < 18; ++x)
            at(x, y) = kMark;
    for (int y = 15; y < 23; ++y) {
        // Falls from 7 to 0, so the head narrows from x 8 to 23 down to x 15 to 16.
        const int half = 22 - y;
        for (int x = 16 - half - 1; x <= 15 + half + 1; ++x)
            at(x, y) = kMark;
    }
    for (int y = 24; y < 27; ++y)
        for (int x = 8; x < 24; ++x)
            at(x, y) = kMark;
    return pixels;
}

} // namespace

const std::vector<std::uint32_t>& GetAppIconPixels()
{
    static const std::vector<std::uint32_t> pixels = DrawIcon();
    return pixels;
}

} // namespace KW
