#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/Utilities/Graphics/IPixelBuffer.h"
#include "KWFramework/Utilities/Graphics/PixelLimits.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace KW {

// A rectangle of pixels that owns its memory: stride × height bytes. The
// default stride rounds a row up to a multiple of 16 bytes. A size outside
// the pixel limits (or not above 0) allocates nothing; every address is then
// null. Strides and byte counts are 64-bit.
template <class T>
class LPixelBuffer : public IPixelBuffer<T>, public virtual LRefCountedObject {
public:
    static std::int64_t DefaultStride(std::int32_t width)
    {
        return (std::int64_t{width} * static_cast<std::int64_t>(sizeof(T)) + 15) & ~std::int64_t{15};
    }

    // With data, stride × height bytes are copied from it and the stride is
    // used as given; without, the memory is zero-filled and a stride of 0
    // means the default stride.
    LPixelBuffer(std::int32_t width, std::int32_t height, std::int64_t stride, const void* data)
        : mWidth(width), mHeight(height)
    {
        if (data == nullptr && stride == 0 && width > 0)
            stride = DefaultStride(width);
        mStride = stride;
        if (!IsAllowedPixelSize(width, height) || stride < std::int64_t{width} * static_cast<std::int64_t>(sizeof(T)))
            return;
        const std::int64_t bytes = stride * height;
        mMemory.reset(static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(bytes), 1)));
        if (mMemory == nullptr)
            return;
        mSize = bytes;
        if (data != nullptr)
            std::memcpy(mMemory.get(), data, static_cast<std::size_t>(bytes));
    }

    // Takes over memory from malloc holding stride × height bytes (released
    // with free); null memory, or a size the limits refuse, leaves the buffer
    // without memory (and the given memory is released).
    static LPixelBuffer* Adopt(std::int32_t width, std::int32_t height, std::int64_t stride, void* memory)
    {
        std::unique_ptr<unsigned char[], Free> owned(static_cast<unsigned char*>(memory));
        auto* buffer = new LPixelBuffer(width, height);
        buffer->mStride = stride;
        if (owned == nullptr || !IsAllowedPixelSize(width, height) ||
            stride < std::int64_t{width} * static_cast<std::int64_t>(sizeof(T)))
            return buffer;
        buffer->mMemory = std::move(owned);
        buffer->mSize = stride * height;
        return buffer;
    }

    std::int32_t GetWidth() const override { return mWidth; }
    std::int32_t GetHeight() const override { return mHeight; }
    std::int64_t GetStride() const override { return mStride; }
    std::int64_t GetByteCount() const { return mSize; }
    bool HasMemory() const { return mMemory != nullptr; }

    const T* GetConstPixelAddress(std::int32_t x, std::int32_t y) const override { return Address(x, y); }
    T* GetPixelAddress(std::int32_t x, std::int32_t y) override { return Address(x, y); }

    T* GetRow(std::int32_t y) const { return Address(0, y); }

private:
    struct Free {
        void operator()(unsigned char* memory) const { std::free(memory); }
    };

    // Null for negative coordinates and unless the whole pixel lies inside
    // the memory.
    LPixelBuffer(std::int32_t width, std::int32_t height) : mWidth(width), mHeight(height) {}

    T* Address(std::int32_t x, std::int32_t y) const
    {
        if (mMemory == nullptr || x < 0 || y < 0)
            return nullptr;
        const std::uint64_t offset = static_cast<std::uint64_t>(std::int64_t{y} * mStride) +
                                     static_cast<std::uint64_t>(std::int64_t{x} * static_cast<std::int64_t>(sizeof(T)));
        if (offset > static_cast<std::uint64_t>(mSize) || static_cast<std::uint64_t>(mSize) - offset < sizeof(T))
            return nullptr;
        return reinterpret_cast<T*>(mMemory.get() + offset);
    }

    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::int64_t mStride = 0;
    std::int64_t mSize = 0;
    std::unique_ptr<unsigned char[], Free> mMemory;
};

} // namespace KW
