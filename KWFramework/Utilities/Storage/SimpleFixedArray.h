#pragma once

#include "KWFramework/Utilities/Storage/IArray.h"

#include <algorithm>

namespace KW {

// An array of at most N plain values stored inside the object. SetCount
// clamps to N, InsertEmpty refuses to grow past it, and elements that come
// into use are not cleared.
template <class T, std::uint32_t N>
class SimpleFixedArray : public IArray<T> {
public:
    SimpleFixedArray() = default;

    using IArray<T>::GetData;

    std::uint32_t GetCount() const override { return mCount; }
    std::uint32_t GetMaxCount() const override { return N; }

    KWRESULT SetCount(std::uint32_t count) override
    {
        mCount = std::min(count, N);
        return static_cast<KWRESULT>(mCount);
    }

    KWRESULT InsertEmpty(std::uint32_t index, std::uint32_t count) override
    {
        const std::uint32_t old = mCount;
        if (count == 0)
            return static_cast<KWRESULT>(old);
        if (index > old || std::uint64_t{old} + count > N)
            return E_INVALIDARG;
        SetCount(old + count);
        std::copy_backward(mItems + index, mItems + old, mItems + old + count);
        return static_cast<KWRESULT>(old + count);
    }

    KWRESULT RemoveRange(std::uint32_t index, std::uint32_t count) override
    {
        const std::uint32_t old = mCount;
        if (count == 0)
            return static_cast<KWRESULT>(old);
        if (std::uint64_t{index} + count > old)
            return E_INVALIDARG;
        std::copy(mItems + index + count, mItems + old, mItems + index);
        return SetCount(old - count);
    }

    T* GetData() override { return mItems; }

private:
    T mItems[N] = {};
    std::uint32_t mCount = 0;
};

} // namespace KW
