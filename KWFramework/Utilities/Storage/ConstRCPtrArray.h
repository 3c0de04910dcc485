#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/ObjectBase/TypeName.h"
#include "KWFramework/Utilities/Storage/BufferT.h"
#include "KWFramework/Utilities/Storage/IArray.h"

#include <cstring>
#include <new>
#include <string>
#include <type_traits>

namespace KW {

// An array of reference-counted pointers: a plain run of pointer slots in a
// BufferT that grows in steps of GrowthCount slots and keeps up to
// SlackCount spare slots. A null slot is an empty element; the array owns one
// reference to every non-null element. Slots are seen as ConstRCPtr objects,
// which are exactly one pointer wide, so slots move as bytes and zero bytes
// are null pointers.
//
// Unlike the other arrays, RemoveItem (and so RemoveRange) throws
// std::out_of_range for an index at or past the count. Element access is
// unchecked. There is no lock: one thread at a time, or the owner's lock.
template <class T, std::uint32_t GrowthCount = 1, std::uint32_t SlackCount = 0>
class ConstRCPtrArray : public IArray<ConstRCPtr<T>> {
    static_assert(sizeof(ConstRCPtr<T>) == sizeof(T*), "a slot is one pointer");
    static_assert(std::is_standard_layout_v<ConstRCPtr<T>>, "a slot is one pointer");

public:
    static constexpr std::uint32_t kSlotSize = sizeof(T*);
    using Buffer = BufferT<GrowthCount * kSlotSize, SlackCount * kSlotSize, 8, T**>;

    // count null slots; for growth count 1 the capacity has no lasting effect.
    explicit ConstRCPtrArray(std::uint32_t count = 0, std::uint32_t capacity = 0)
        : mBuffer(ByteSize(count), ByteSize(capacity), ZeroFill::Yes)
    {
    }

    ConstRCPtrArray(const ConstRCPtrArray&) = delete;
    ConstRCPtrArray& operator=(const ConstRCPtrArray&) = delete;

    ~ConstRCPtrArray() override { ConstRCPtrArray::ReleaseAll(); }

    using IArray<ConstRCPtr<T>>::GetData;

    std::uint32_t GetCount() const override { return mBuffer.GetSize() / kSlotSize; }

    ConstRCPtr<T>* GetData() override { return reinterpret_cast<ConstRCPtr<T>*>(mBuffer.GetElements()); }

    // The index of the first slot that holds that very object, or -1.
    std::int32_t IndexOf(const T* pointer) const
    {
        const std::uint32_t count = GetCount();
        T* const* slots = mBuffer.GetElements();
        for (std::uint32_t i = 0; i < count; ++i)
            if (slots[i] == pointer)
                return static_cast<std::int32_t>(i);
        return -1;
    }

    // Exchanges the raw pointers without an index check: both indexes must be
    // below the count.
    KWRESULT Swap(std::uint32_t first, std::uint32_t second) override
    {
        T** slots = mBuffer.GetElements();
        std::swap(slots[first], slots[second]);
        return S_OK;
    }

    // The result is the index of the new element.
    KWRESULT Insert(std::uint32_t index, const ConstRCPtr<T>& value) override
    {
        return InsertPointer(index, const_cast<T*>(value.Get()));
    }

    // Moves the element with its reference into removed (whose old object is
    // released first) and closes the slot; the result is the new count.
    KWRESULT RemoveItem(std::uint32_t index, ConstRCPtr<T>& removed) override
    {
        if (index >= GetCount())
            ThrowRemoveItemOutOfRange<ConstRCPtrArray>(__FILE__, kRemoveItemLine);
        return TakeSlot(index, removed);
    }

    // A range that runs past the end removes the elements up to the end and
    // then throws.
    KWRESULT RemoveRange(std::uint32_t index, std::uint32_t count) override
    {
        return CloseRange<ConstRCPtrArray>(index, count, __FILE__, kRemoveItemLine);
    }

    // E_FAIL on an empty array, after removed has been cleared.
    KWRESULT RemoveLast(ConstRCPtr<T>& removed) override
    {
        removed = nullptr;
        const std::uint32_t count = GetCount();
        if (count == 0)
            return E_FAIL;
        removed = std::move(reinterpret_cast<ConstRCPtr<T>*>(mBuffer.GetElements())[count - 1]);
        return SetCount(count - 1);
    }

    KWRESULT SetCount(std::uint32_t count) override
    {
        const std::uint32_t old = GetCount();
        if (count < old)
            return RemoveRange(count, old - count);
        if (count == old)
            return static_cast<KWRESULT>(count);
        if (!Fits(count))
            return E_INVALIDARG;
        mBuffer.SetSize(ByteSize(count));
        std::memset(static_cast<void*>(mBuffer.GetElements() + old), 0, std::size_t{count - old} * kSlotSize);
        return static_cast<KWRESULT>(count);
    }

    KWRESULT InsertEmpty(std::uint32_t index, std::uint32_t count) override
    {
        const std::uint32_t old = GetCount();
        if (count == 0)
            return static_cast<KWRESULT>(old);
        if (index > old || !Fits(std::uint64_t{old} + count))
            return E_INVALIDARG;
        if (index == old)
            return SetCount(old + count);
        mBuffer.SetSize(ByteSize(old + count));
        T** slots = mBuffer.GetElements();
        std::memmove(static_cast<void*>(slots + index + count), slots + index, std::size_t{old - index} * kSlotSize);
        mBuffer.FillWide(0, ByteSize(index), static_cast<std::int32_t>(count * kSlotSize / 2));
        return static_cast<KWRESULT>(old + count);
    }

    const Buffer& GetBuffer() const { return mBuffer; }

protected:
    // The line numbers are part of the out-of-range texts that logs and tests
    // compare, so they stay fixed when this file changes.
    static constexpr int kRemoveItemLine = 217;

    // Closing a slot: the slots behind it move down by one, then the buffer
    // shrinks by one slot; the result is the new count.
    template <class Pointer>
    KWRESULT TakeSlot(std::uint32_t index, Pointer& removed)
    {
        removed = nullptr;
        removed = std::move(reinterpret_cast<Pointer*>(mBuffer.GetElements())[index]);
        const std::uint32_t count = GetCount();
        T** slots = mBuffer.GetElements();
        std::memmove(static_cast<void*>(slots + index), slots + index + 1,
                     std::size_t{count - index - 1} * kSlotSize);
        mBuffer.SetSize(ByteSize(count - 1));
        return static_cast<KWRESULT>(GetCount());
    }

    // Takes the elements from index on (count of them, or up to the end) out
    // of the array in one step, then releases them in index order: the array
    // is already closed when each is released, and clearing a long array
    // costs one move of the slots behind the range, not one per element.
    // Then, for a range that ran past the end, the out-of-range exception.
    template <class Array>
    KWRESULT CloseRange(std::uint32_t index, std::uint32_t count, const char* file, int line)
    {
        const std::uint32_t old = GetCount();
        if (count == 0)
            return static_cast<KWRESULT>(old);
        if (index >= old)
            ThrowRemoveItemOutOfRange<Array>(file, line);
        const std::uint32_t taken = count < old - index ? count : old - index;
        {
            TakenSlots held(taken);
            T** slots = mBuffer.GetElements();
            if (held.slots == nullptr) {
                // No room to hold them apart: one at a time.
                ConstRCPtr<T> removed;
                for (std::uint32_t i = 0; i < taken; ++i)
                    TakeSlot(index, removed);
            } else {
                std::memcpy(static_cast<void*>(held.slots), slots + index, std::size_t{taken} * kSlotSize);
                held.count = taken;
                std::memmove(static_cast<void*>(slots + index), slots + index + taken,
                             std::size_t{old - index - taken} * kSlotSize);
                // Should the resize throw, the array keeps no second copy of
                // a taken pointer.
                std::memset(static_cast<void*>(slots + old - taken), 0, std::size_t{taken} * kSlotSize);
                mBuffer.SetSize(ByteSize(old - taken));
            }
        }
        if (count > taken)
            ThrowRemoveItemOutOfRange<Array>(file, line);
        return static_cast<KWRESULT>(GetCount());
    }

    KWRESULT InsertPointer(std::uint32_t index, T* pointer)
    {
        // The pointer is read before the slots move: the value may be an
        // element of this array, which keeps its object alive meanwhile.
        const KWRESULT result = this->InsertEmpty(index, 1);
        if (result < 0)
            return result;
        GetData()[index] = pointer;
        return static_cast<KWRESULT>(index);
    }

    // "Out of Range : KW::<array>::RemoveItem : <file> : Line <line>".
    template <class Array>
    [[noreturn]] static void ThrowRemoveItemOutOfRange(const char* file, int line)
    {
        std::string function = KW::GetTypeName<Array>();
        if (function.starts_with("class "))
            function.erase(0, 6);
        function += "::RemoveItem";
        const std::string message = "Out of Range : " + FormatWhere(function, file, line);
        ThrowOutOfRange(message.c_str());
    }

    static std::uint32_t ByteSize(std::uint32_t count) { return static_cast<std::uint32_t>(count * kSlotSize); }

    static bool Fits(std::uint64_t count)
    {
        return count <= IArray<ConstRCPtr<T>>::kMaxCount && count * kSlotSize <= UINT32_MAX;
    }

    Buffer mBuffer;

private:
    // References taken out of the slots; released in index order when this
    // goes, also when the array's resize throws.
    struct TakenSlots {
        explicit TakenSlots(std::uint32_t capacity)
            : slots(capacity <= kInline ? inlineSlots : new (std::nothrow) T*[capacity])
        {
        }
        TakenSlots(const TakenSlots&) = delete;
        TakenSlots& operator=(const TakenSlots&) = delete;
        ~TakenSlots()
        {
            if (slots == nullptr)
                return;
            ConstRCPtr<T>* references = reinterpret_cast<ConstRCPtr<T>*>(slots);
            for (std::uint32_t i = 0; i < count; ++i)
                references[i] = nullptr;
            if (slots != inlineSlots)
                delete[] slots;
        }

        static constexpr std::uint32_t kInline = 16;
        T* inlineSlots[kInline];
        T** slots;
        std::uint32_t count = 0;
    };

    void ReleaseAll()
    {
        const std::uint32_t count = GetCount();
        if (count != 0)
            RemoveRange(0, count);
    }
};

} // namespace KW
