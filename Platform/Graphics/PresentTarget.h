#pragma once

#include <cstdint>
#include <vector>

namespace Platform {

class Surface;

// Where a window's painted pixels go: each call copies one rectangle of the
// surface, at the same position. The rectangle lies within the surface.
// Called on the GUI thread.
class PresentTarget {
public:
    virtual ~PresentTarget() = default;
    virtual void CopyFrom(const Surface& surface, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height) = 0;
};

// A target in memory: it records every copy in order and keeps the copied
// pixels (premultiplied, as the surface holds them) in an image of its own.
class MemoryPresentTarget : public PresentTarget {
public:
    struct Copy {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool operator==(const Copy&) const = default;
    };

    MemoryPresentTarget(std::int32_t width, std::int32_t height);

    void CopyFrom(const Surface& surface, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t height) override;

    const std::vector<Copy>& GetCopies() const { return mCopies; }
    void ClearCopies() { mCopies.clear(); }
    // A kept pixel; 0 outside the image.
    std::uint32_t GetPixel(std::int32_t x, std::int32_t y) const;
    std::int32_t GetWidth() const { return mWidth; }
    std::int32_t GetHeight() const { return mHeight; }

private:
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::vector<std::uint32_t> mPixels;
    std::vector<Copy> mCopies;
};

} // namespace Platform
