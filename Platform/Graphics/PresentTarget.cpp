/*
 * Keeps presented pixels in memory: CopyFrom records each requested rectangle and copies the part
 * inside the image to the same position, and GetPixel reads the result back.
 */
#include "Platform/Graphics/PresentTarget.h"

#include "Platform/Graphics/Surface.h"

#include <algorithm>

namespace Platform {

MemoryPresentTarget::MemoryPresentTarget(std::int32_t width, std::int32_t height)
    : mWidth(std::max(width, 0)), mHeight(std::max(height, 0)),
      mPixels(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight), 0)
{
}

void MemoryPresentTarget::CopyFrom(const Surface& surface, std::int32_t x, std::int32_t y, std::int32_t width,
                                   std::int32_t height)
{
    mCopies.push_back({x, y, width, height});
    // Clipped to both the image and the surface: x = -2 with width 5 gives right 3 and left 0, so
    // columns 0 to 2 are copied.
    const std::int32_t right = std::min({x + width, mWidth, surface.Width()});
    const std::int32_t bottom = std::min({y + height, mHeight, surface.Height()});
    const std::uint32_t* source = surface.Pixels();
    const std::int64_t stride = surface.Stride() / 4;
    const std::int32_t left = std::max(x, 0);
    // std::copy needs an ordered range, so a rectangle with no columns left stops here; one with
    // no rows left simply never enters the loop.
    if (left >= right)
        return;
    for (std::int32_t row = std::max(y, 0); row < bottom; ++row)
        std::copy(source + row * stride + left, source + row * stride + right,
                  mPixels.begin() + static_cast<std::ptrdiff_t>(row) * mWidth + left);
}

std::uint32_t MemoryPresentTarget::GetPixel(std::int32_t x, std::int32_t y) const
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return 0;
    return mPixels[static_cast<std::size_t>(y) * mWidth + x];
}

} // namespace Platform
