/*
 * Keeps a typed array in a byte buffer, with the element count derived from the buffer's byte size
 * rather than stored. SetCount, InsertEmpty and RemoveRange do the moving and zeroing, and leave
 * the change of size to the virtual Resize. Count, data and size are reached through virtual
 * calls, so a derived class can keep the elements elsewhere. A pointer from GetData must be
 * fetched again after a resize, which can move the block.
 */
#pragma once

#include "KWFramework/Utilities/Storage/BufferT.h"
#include "KWFramework/Utilities/Storage/IArray.h"

#include <cstring>
#include <type_traits>

namespace KW {

// An array of plain values (numbers, pointers) over a BufferT whose
// granularity and slack are the growth and slack counts times the element
// size. Elements move as bytes and new elements are zero bytes. Insert
// returns the new count; removing 0 elements is never an error.
template <class T, std::uint32_t GrowthCount = 1, std::uint32_t SlackCount = 0, std::uint32_t One = 1,
          std::uint32_t Unused = 8, IAllocator& (*Allocator)() = &GetSystemAllocator>
class ArrayBuffer : public IArray<T> {
    // Elements are moved with memmove and the block may be reallocated, neither of which runs
    // constructors or assignments.
    static_assert(std::is_trivially_copyable_v<T>, "ArrayBuffer holds plain values");

public:
    using Buffer = BufferT<GrowthCount * sizeof(T), SlackCount * sizeof(T), Unused, T*, Allocator>;

    explicit ArrayBuffer(std::uint32_t count = 0, std::uint32_t capacityCount = 0)
        : mBuffer(ByteSize(count), ByteSize(capacityCount), ZeroFill::Yes)
    {
    }
    ArrayBuffer(const ArrayBuffer&) = delete;
    ArrayBuffer& operator=(const ArrayBuffer&) = delete;
    ~ArrayBuffer() override = default;

    using IArray<T>::GetData;

    std::uint32_t GetCount() const override { return mBuffer.GetSize() / sizeof(T); }

    KWRESULT SetCount(std::uint32_t count) override
    {
        // Read before resizing, as it marks where the new elements start. Resize leaves their
        // bytes unset, so they are zeroed here; shrinking needs no fill.
        const std::uint32_t old = this->GetCount();
        const KWRESULT result = Resize(count);
        if (result >= 0 && count > old)
            std::memset(static_cast<void*>(GetData() + old), 0, std::size_t{count - old} * sizeof(T));
        return result;
    }

    KWRESULT InsertEmpty(std::uint32_t index, std::uint32_t count) override
    {
        const std::uint32_t old = this->GetCount();
        if (count == 0)
            return static_cast<KWRESULT>(old);
        // The sum is taken in 64 bits, so a huge count cannot wrap round and pass the check.
        if (index > old || std::uint64_t{old} + count > IArray<T>::kMaxCount)
            return E_INVALIDARG;
        if (index == old)
            return SetCount(old + count);
        // Growing comes first, so the tail has room to move into. With 5 elements, inserting 3 at
        // index 2 moves elements 2 to 4 up to 5 to 7, zeroes 2 to 4 and returns 8.
        const KWRESULT result = Resize(old + count);
        if (result < 0)
            return result;
        T* data = GetData();
        std::memmove(static_cast<void*>(data + index + count), data + index, std::size_t{old - index} * sizeof(T));
        std::memset(static_cast<void*>(data + index), 0, std::size_t{count} * sizeof(T));
        return static_cast<KWRESULT>(old + count);
    }

    KWRESULT RemoveRange(std::uint32_t index, std::uint32_t count) override
    {
        const std::uint32_t old = this->GetCount();
        if (count == 0)
            return static_cast<KWRESULT>(old);
        if (std::uint64_t{index} + count > old)
            return E_INVALIDARG;
        T* data = GetData();
        // The tail closes the gap before the size drops, because shrinking may cut the block.
        // Removing 2 of 5 elements at index 1 moves elements 3 and 4 down to 1 and 2, then resizes
        // to 3.
        std::memmove(static_cast<void*>(data + index), data + index + count,
                     std::size_t{old - index - count} * sizeof(T));
        return Resize(old - count);
    }

    T* GetData() override { return mBuffer.GetElements(); }

    // The resize step under SetCount, InsertEmpty and RemoveRange: sets the
    // buffer's size to count elements.
    virtual KWRESULT Resize(std::uint32_t count)
    {
        // The byte size must fit in 32 bits, or ByteSize would truncate it and the buffer would
        // end up smaller than the count.
        if (count > IArray<T>::kMaxCount || std::uint64_t{count} * sizeof(T) > UINT32_MAX)
            return E_INVALIDARG;
        return static_cast<KWRESULT>(mBuffer.SetSize(ByteSize(count)) / sizeof(T));
    }

    const Buffer& GetBuffer() const { return mBuffer; }

protected:
    static std::uint32_t ByteSize(std::uint32_t count) { return static_cast<std::uint32_t>(count * sizeof(T)); }

    Buffer mBuffer;
};

} // namespace KW
