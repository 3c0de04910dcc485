/*
 * Gives a reference-counted face to a BufferT held by value: size, fill and data calls forward to
 * it, while the two copy methods build a new LBufferT and bring the bytes over with memcpy. Both
 * put the new object in a ConstRCPtr before copying, and neither changes the source.
 */
#pragma once

#include "KWFramework/Utilities/Storage/BufferT.h"
#include "KWFramework/Utilities/Storage/LIBuffer.h"

#include <algorithm>
#include <cstring>

namespace KW {

// LIBuffer over a BufferT of the same parameters.
template <std::uint32_t G, std::uint32_t S, std::uint32_t Unused = 8, class TPointer = char*,
          IAllocator& (*Allocator)() = &GetSystemAllocator>
class LBufferT final : public LIBuffer {
public:
    LBufferT(std::uint32_t size, std::uint32_t capacity, ZeroFill zeroFill) : mBuffer(size, capacity, zeroFill) {}

    // A new buffer, held: its count is 1.
    static ConstRCPtr<LIBuffer> Create(std::uint32_t size, std::uint32_t capacity, ZeroFill zeroFill)
    {
        return ConstRCPtr<LIBuffer>(new LBufferT(size, capacity, zeroFill));
    }

    std::uint32_t GetSize() const override { return mBuffer.GetSize(); }
    std::uint32_t Allocate(std::uint32_t size) override { return mBuffer.Allocate(size); }
    std::uint32_t SetSize(std::uint32_t size) override { return mBuffer.SetSize(size); }
    KWRESULT Fill(int value, std::uint32_t offset, std::int32_t length) override
    {
        return mBuffer.Fill(value, offset, length);
    }
    KWRESULT FillWide(std::uint16_t value, std::uint32_t offset, std::int32_t count) override
    {
        return mBuffer.FillWide(value, offset, count);
    }
    std::uint32_t GetCapacity() const override { return mBuffer.GetCapacity(); }
    void* GetData() const override { return mBuffer.GetData(); }
    TPointer GetElements() const { return mBuffer.GetElements(); }

    // The same bytes in a block of exactly the size; the capacity is not
    // carried over.
    ConstRCPtr<LRefCountedObject> CreateCopy() const override
    {
        const std::uint32_t size = GetSize();
        auto* copy = new LBufferT(size, 0, ZeroFill::Yes);
        ConstRCPtr<LRefCountedObject> held(copy);
        // An empty buffer may have no block, and memcpy must not be given a null pointer even for
        // zero bytes.
        if (size != 0)
            std::memcpy(copy->GetData(), GetData(), size);
        return held;
    }

    ConstRCPtr<LIBuffer> CreateRangeCopy(std::uint32_t size, std::uint32_t offset) const override
    {
        auto* copy = new LBufferT(size, 0, ZeroFill::Yes);
        ConstRCPtr<LIBuffer> held(copy);
        const std::uint32_t available = GetSize();
        // Testing first keeps the unsigned subtraction below from wrapping; an offset at or past
        // the end leaves the copy all zeros.
        if (offset < available) {
            // With 10 bytes held, size 8 and offset 6, available - offset is 4: four bytes are
            // copied and the last four stay zero.
            const std::uint32_t count = std::min(size, available - offset);
            if (count != 0)
                std::memcpy(copy->GetData(), static_cast<const unsigned char*>(GetData()) + offset, count);
        }
        return held;
    }

private:
    BufferT<G, S, Unused, TPointer, Allocator> mBuffer;
};

} // namespace KW
