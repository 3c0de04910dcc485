#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Graphics/IPixelBuffer.h"
#include "KWFramework/Utilities/Graphics/LPixelBuffer.h"

namespace KW {

class LBitmap;

// Direct access to the 32-bit pixels (0xAARRGGBB, not premultiplied) of an
// image, in one of two forms:
// - over a bitmap: the bitmap's rectangle of its root image's pixels, held
//   for the object's life. Addresses outside the rectangle, or outside the
//   root image (a view may reach past it), are null.
// - buffer-backed: over a pixel buffer of its own (Create).
class LBitmapData : public IPixelBuffer<std::uint32_t>, public virtual LRefCountedObject {
public:
    enum LockMode : int { kLockRead = 1, kLockWrite = 2, kLockReadWrite = 3 };

    // Over the bitmap; a non-null buffer throws a domain error.
    LBitmapData(const RCPtr<LBitmap>& bitmap, int lockMode, const RCPtr<LPixelBuffer<std::uint32_t>>& buffer);
    ~LBitmapData() override;

    // A buffer-backed object over a new zero-filled pixel buffer; a stride
    // of 0 means the default stride.
    static RCPtr<LBitmapData> Create(std::int32_t width, std::int32_t height, std::int64_t stride);

    std::int32_t GetWidth() const override;
    std::int32_t GetHeight() const override;
    std::int64_t GetStride() const override;
    const std::uint32_t* GetConstPixelAddress(std::int32_t x, std::int32_t y) const override;
    std::uint32_t* GetPixelAddress(std::int32_t x, std::int32_t y) override;

    const RCPtr<LPixelBuffer<std::uint32_t>>& GetPixelBuffer() const { return mBuffer; }

private:
    LBitmapData() = default;
    std::uint32_t* Address(std::int32_t x, std::int32_t y) const;

    RCPtr<LBitmap> mBitmap;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    int mLockMode = 0;
    RCPtr<LPixelBuffer<std::uint32_t>> mBuffer;
};

} // namespace KW
