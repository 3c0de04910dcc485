/*
 * Overrides count, data and resize so that the inherited insert and remove code works unchanged on
 * either inline or buffer storage. Resize is the one place where elements cross between the two,
 * and the current count alone decides which storage is in use.
 */
#pragma once

#include "KWFramework/Utilities/Storage/ArrayBuffer.h"

#include <algorithm>

namespace KW {

// An ArrayBuffer that keeps up to InlineCount elements inside the object:
// short MIDI messages never allocate. Above that count the elements live in
// the buffer, which otherwise has no block.
template <class T, std::uint32_t InlineCount = 4, std::uint32_t GrowthCount = 1, std::uint32_t SlackCount = 0,
          std::uint32_t One = 1, std::uint32_t Unused = 8, IAllocator& (*Allocator)() = &GetSystemAllocator>
class ArrayBufferM : public ArrayBuffer<T, GrowthCount, SlackCount, One, Unused, Allocator> {
    using Base = ArrayBuffer<T, GrowthCount, SlackCount, One, Unused, Allocator>;

public:
    ArrayBufferM() = default;

    using Base::GetData;

    std::uint32_t GetCount() const override { return mInlineCount != 0 ? mInlineCount : Base::GetCount(); }

    T* GetData() override { return GetCount() <= InlineCount ? mInline : Base::GetData(); }

    KWRESULT Resize(std::uint32_t count) override
    {
        const std::uint32_t current = GetCount();
        if (current <= InlineCount && count <= InlineCount) {
            mInlineCount = count;
        } else if (current <= InlineCount) {
            // Checked before anything changes, so a refused count leaves the inline elements as
            // they were.
            if (count > IArray<T>::kMaxCount || std::uint64_t{count} * sizeof(T) > UINT32_MAX)
                return E_INVALIDARG;
            this->mBuffer.Allocate(Base::ByteSize(count));
            std::copy_n(mInline, current, this->mBuffer.GetElements());
            // Zero hands the count over to the buffer. Going from 3 to 6 elements with 4 inline
            // copies 3 across, and GetCount then reads 6 from the buffer's size.
            mInlineCount = 0;
        } else if (count > InlineCount) {
            return Base::Resize(count);
        } else {
            // Copied out before the block is freed below. Emptying the buffer also matters at
            // count 0, when GetCount falls back to the buffer's size.
            std::copy_n(this->mBuffer.GetElements(), count, mInline);
            mInlineCount = count;
            this->mBuffer.Allocate(0);
        }
        return static_cast<KWRESULT>(count);
    }

private:
    // Zero means either an empty array or elements in the buffer; the buffer's size tells which.
    std::uint32_t mInlineCount = 0;
    T mInline[InlineCount] = {};
};

} // namespace KW
