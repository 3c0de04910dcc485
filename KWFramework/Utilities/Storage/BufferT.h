#pragma once

#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/ObjectBase/TypeName.h"
#include "KWFramework/Utilities/Storage/IBuffer.h"
#include "KWFramework/Utilities/Storage/SystemAllocator.h"

#include <cstring>
#include <string>

namespace KW {

// A byte buffer whose block grows in steps of the granularity G and is cut
// back only when it exceeds the wanted size by more than the keep limit,
// max(S, G - 1). Those two numbers are the whole growth policy: nothing
// doubles and nothing reserves. TPointer is the type through which the owner
// sees the bytes. The third parameter is not consulted.
//
// A buffer owns its block; it is never copied as a whole.
template <std::uint32_t G, std::uint32_t S, std::uint32_t Unused = 8, class TPointer = char*,
          IAllocator& (*Allocator)() = &GetSystemAllocator>
class BufferT : public IBuffer {
    static_assert(G != 0 && (G & (G - 1)) == 0, "the granularity is a power of two");

public:
    static constexpr std::uint32_t kGranularity = G;
    static constexpr std::uint32_t kSlack = S;
    static constexpr std::uint32_t kKeepLimit = S > G - 1 ? S : G - 1;

    BufferT() noexcept = default;

    // A requested capacity survives only when it lies within the keep limit
    // above the size; otherwise the block is cut to exactly the size.
    BufferT(std::uint32_t size, std::uint32_t capacity, ZeroFill zeroFill)
    {
        if (capacity > size) {
            SetBlock(Allocator().Alloc(capacity), capacity);
            if (mBlock == nullptr)
                ThrowAllocationFailed("BufferT", __LINE__);
        }
        try {
            if (mCapacity != 0) {
                if (mCapacity < size || mCapacity - size > kKeepLimit)
                    ReallocTo(size, "BufferT", __LINE__);
                mSize = size;
            } else {
                Allocate(size);
            }
        } catch (...) {
            if (mBlock != nullptr)
                Allocator().Free(mBlock);
            throw;
        }
        if (zeroFill == ZeroFill::Yes && mSize != 0)
            std::memset(mBlock, 0, mSize);
    }

    BufferT(const BufferT&) = delete;
    BufferT& operator=(const BufferT&) = delete;

    ~BufferT()
    {
        if (mBlock != nullptr)
            Allocator().Free(mBlock);
    }

    std::uint32_t GetSize() const override { return mSize; }
    std::uint32_t GetCapacity() const override { return mCapacity; }
    void* GetData() const override { return mBlock; }
    TPointer GetElements() const { return mData; }

    std::uint32_t Allocate(std::uint32_t size) override
    {
        if (size == 0) {
            if (mCapacity != 0) {
                Allocator().Free(mBlock);
                SetBlock(nullptr, 0);
            }
            mSize = 0;
            return 0;
        }
        const std::uint32_t capacity = Round(size);
        if (capacity != mCapacity) {
            if (mBlock != nullptr)
                Allocator().Free(mBlock);
            SetBlock(nullptr, 0);
            mSize = 0;
            void* block = Allocator().Alloc(capacity);
            if (block == nullptr)
                ThrowAllocationFailed("Allocate", __LINE__);
            SetBlock(block, capacity);
        }
        mSize = size;
        return size;
    }

    std::uint32_t SetSize(std::uint32_t size) override
    {
        if (mCapacity == 0)
            return Allocate(size);
        if (mCapacity < size || mCapacity - size > kKeepLimit)
            ReallocTo(Round(size), "SetSize", __LINE__);
        mSize = size;
        return size;
    }

    KWRESULT Fill(int value, std::uint32_t offset, std::int32_t length) override
    {
        const std::uint64_t size = mSize;
        std::uint64_t bytes = 0;
        if (length < 0) {
            if (offset > size)
                return E_INVALIDARG;
            bytes = size - offset;
        } else {
            if (std::uint64_t{offset} + static_cast<std::uint64_t>(length) > size)
                return E_INVALIDARG;
            bytes = static_cast<std::uint64_t>(length);
        }
        if (bytes != 0)
            std::memset(static_cast<unsigned char*>(mBlock) + offset, value & 0xFF, bytes);
        return S_OK;
    }

    KWRESULT FillWide(std::uint16_t value, std::uint32_t offset, std::int32_t count) override
    {
        const std::uint64_t size = mSize;
        std::uint64_t units = 0;
        if (count < 0) {
            if (offset > size)
                return E_INVALIDARG;
            units = (size - offset) / 2;
        } else {
            if (std::uint64_t{offset} + 2 * static_cast<std::uint64_t>(count) > size)
                return E_INVALIDARG;
            units = static_cast<std::uint64_t>(count);
        }
        auto* target = static_cast<unsigned char*>(mBlock) + offset;
        for (std::uint64_t i = 0; i < units; ++i)
            std::memcpy(target + 2 * i, &value, 2);
        return S_OK;
    }

private:
    void SetBlock(void* block, std::uint32_t capacity)
    {
        mBlock = block;
        mData = static_cast<TPointer>(block);
        mCapacity = block != nullptr ? capacity : 0;
    }

    // Resizes the block to exactly the given capacity; 0 frees it.
    void ReallocTo(std::uint32_t capacity, const char* operation, int line)
    {
        void* block = Allocator().Realloc(mBlock, capacity);
        if (block == nullptr && capacity != 0)
            ThrowAllocationFailed(operation, line);
        SetBlock(block, capacity);
        if (mSize > capacity)
            mSize = capacity;
    }

    static std::uint32_t Round(std::uint32_t size)
    {
        if (size > UINT32_MAX - (G - 1))
            ThrowAllocationFailed("SetSize", __LINE__);
        return (size + (G - 1)) & ~(G - 1);
    }

    // A failed allocation is raised rather than stored as a null block with a
    // non-zero size; the buffer keeps its previous block.
    [[noreturn]] static void ThrowAllocationFailed(const char* operation, int line)
    {
        std::string function = KW::GetTypeName<BufferT>();
        if (function.starts_with("class "))
            function.erase(0, 6);
        function += "::";
        function += operation;
        const std::string message = "Bad Alloc : " + FormatWhere(function, __FILE__, line);
        ThrowBadAlloc(message.c_str());
    }

    TPointer mData = nullptr;
    std::uint32_t mSize = 0;
    void* mBlock = nullptr;
    std::uint32_t mCapacity = 0;
};

} // namespace KW
