#pragma once

#include "KWFramework/Utilities/Storage/IArray.h"

#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace KW {

// The general value array over a standard vector. Elements are real objects,
// copied with their own assignment. Unlike the other arrays, its element
// access GetAt is validated (it throws std::out_of_range), Insert returns
// the index, and RemoveRange refuses an index at the count even for 0 elements.
template <class T>
class Array : public IArray<T> {
public:
    Array() = default;
    Array(std::initializer_list<T> values) : mItems(values) {}
    Array(const Array&) = default;
    Array(Array&&) noexcept = default;
    Array& operator=(const Array&) = default;
    Array& operator=(Array&&) noexcept = default;
    ~Array() override = default;

    using IArray<T>::GetData;

    std::uint32_t GetCount() const override { return static_cast<std::uint32_t>(mItems.size()); }

    const T& GetAt(std::uint32_t index) const override
    {
        CheckIndex(index);
        return mItems[index];
    }
    T& GetAt(std::uint32_t index) override
    {
        CheckIndex(index);
        return mItems[index];
    }

    KWRESULT Insert(std::uint32_t index, const T& value) override
    {
        if (index > GetCount())
            return E_INVALIDARG;
        mItems.insert(mItems.begin() + index, value);
        return static_cast<KWRESULT>(index);
    }

    // Reads through the validated GetAt: an index at or past the count throws.
    KWRESULT RemoveItem(std::uint32_t index, T& removed) override
    {
        removed = GetAt(index);
        return RemoveRange(index, 1);
    }

    KWRESULT SetCount(std::uint32_t count) override
    {
        mItems.resize(count);
        return static_cast<KWRESULT>(GetCount());
    }

    KWRESULT InsertEmpty(std::uint32_t index, std::uint32_t count) override
    {
        if (index > GetCount())
            return E_INVALIDARG;
        mItems.insert(mItems.begin() + index, count, T());
        return static_cast<KWRESULT>(GetCount());
    }

    KWRESULT RemoveRange(std::uint32_t index, std::uint32_t count) override
    {
        if (index >= GetCount() || std::uint64_t{index} + count > GetCount())
            return E_INVALIDARG;
        mItems.erase(mItems.begin() + index, mItems.begin() + index + count);
        return static_cast<KWRESULT>(GetCount());
    }

    T* GetData() override { return mItems.empty() ? nullptr : mItems.data(); }

private:
    void CheckIndex(std::uint32_t index) const
    {
        if (index >= mItems.size())
            throw std::out_of_range("invalid vector subscript");
    }

    std::vector<T> mItems;
};

} // namespace KW
