/*
 * Builds the array operations on a few primitives from the derived class, with elements in one
 * contiguous run, since positions are plain pointers into GetData. Growing methods call SetCount
 * or InsertEmpty first and fetch pointers afterwards, so storage may move in between. Append,
 * AppendArray and Assign report the resulting count on success, while Swap and RemoveAll report
 * S_OK. Callers must therefore not take a positive result for an error.
 */
#pragma once

#include "KWFramework/Utilities/Storage/IIterableModifiable.h"

namespace KW {

// The framework's array interface. A class supplies GetCount, SetCount,
// InsertEmpty, RemoveRange and GetData; everything else has a default built
// on those. Range errors are returned as E_INVALIDARG. Arrays have no locks.
template <class T>
class IArray : public IIterableModifiable<T> {
public:
    // 2^31 - 1, so a count within it also fits the signed 32-bit numbers used for steps.
    static constexpr std::uint32_t kMaxCount = 0x7FFFFFFF;

    virtual ~IArray() = default;

    std::uint32_t GetMaxCount() const override { return kMaxCount; }

    ConstIterator<T> Begin() const override { return {this, BeginPos(), 1}; }
    ConstIterator<T> End() const override { return {this, EndPos(), 1}; }
    // Reverse iteration starts at the last element and steps by -1 until one place before the
    // first.
    ConstIterator<T> RBegin() const override { return {this, RBeginPos(), -1}; }
    ConstIterator<T> REnd() const override { return {this, REndPos(), -1}; }
    Iterator<T> Begin() override { return {this, BeginPos(), 1}; }
    Iterator<T> End() override { return {this, EndPos(), 1}; }
    Iterator<T> RBegin() override { return {this, RBeginPos(), -1}; }
    Iterator<T> REnd() override { return {this, REndPos(), -1}; }

    // Unchecked: the position must point at an element, not at an end position or null.
    const T& Deref(T* position) const override { return *position; }
    T& Deref(T* position) override { return *position; }

    // Unchecked by default: the index must be below the count.
    const T& GetAt(std::uint32_t index) const override { return GetData()[index]; }
    T& GetAt(std::uint32_t index) override { return GetData()[index]; }
    const T& GetAtUnchecked(std::uint32_t index) const override { return GetData()[index]; }
    T& GetAtUnchecked(std::uint32_t index) override { return GetData()[index]; }

    T* Advance(T* position, std::int32_t n) const override
    {
        const std::int64_t count = this->GetCount();
        if (count == 0)
            return nullptr;
        T* data = MutableData();
        // Computed in 64 bits, so a large step cannot overflow before it is clamped. With 5
        // elements, index 3 plus 4 gives 7 and stops at 5, the end; index 3 minus 9 gives -6 and
        // stops at -1, the reverse end.
        std::int64_t target = (position - data) + std::int64_t{n};
        if (target < -1)
            target = -1;
        if (target > count)
            target = count;
        return data + target;
    }

    // All four positions are null for an empty array, so begin equals end and a loop does not
    // start.
    T* BeginPos() const override { return this->GetCount() == 0 ? nullptr : MutableData(); }
    T* EndPos() const override { return this->GetCount() == 0 ? nullptr : MutableData() + this->GetCount(); }
    T* RBeginPos() const override { return this->GetCount() == 0 ? nullptr : MutableData() + this->GetCount() - 1; }
    T* REndPos() const override { return this->GetCount() == 0 ? nullptr : MutableData() - 1; }

    KWRESULT Swap(std::uint32_t first, std::uint32_t second) override
    {
        const std::uint32_t count = this->GetCount();
        if (first >= count || second >= count)
            return E_INVALIDARG;
        // Equal indices are allowed and leave the element with its own value.
        T temp = GetAtUnchecked(first);
        GetAtUnchecked(first) = GetAtUnchecked(second);
        GetAtUnchecked(second) = temp;
        return S_OK;
    }

    // Expects SetCount to return the new count, so 0 means success here.
    KWRESULT RemoveAll() override { return this->SetCount(0) == 0 ? S_OK : E_FAIL; }

    KWRESULT Insert(std::uint32_t index, const T& value) override
    {
        T copy = value; // The value may be an element of this array.
        const KWRESULT result = this->InsertEmpty(index, 1);
        // The slot is written only if the gap was made; on failure the result is passed on.
        if (result >= 0)
            GetAtUnchecked(index) = copy;
        return result;
    }

    // An index at or past the count gives E_INVALIDARG and writes nothing.
    KWRESULT RemoveItem(std::uint32_t index, T& removed) override
    {
        if (index >= this->GetCount())
            return E_INVALIDARG;
        // Copied before the removal, after which the slot no longer holds this element. A failed
        // RemoveRange has therefore already changed removed.
        removed = GetAt(index);
        return this->RemoveRange(index, 1);
    }

    KWRESULT Append(const IConstIterable<T>& other) override
    {
        const std::uint32_t count = this->GetCount();
        const std::uint32_t added = other.GetCount();
        const std::uint32_t total = count + added;
        // With nothing to add, the total equals the count and the storage is left alone.
        if (count >= total)
            return static_cast<KWRESULT>(total);
        if (this->SetCount(total) != static_cast<KWRESULT>(total))
            return E_FAIL;
        // Both iterators are taken after SetCount, so they point into the current storage. With 3
        // elements and 2 added, target moves to index 3 and the total is 5. Appending an array to
        // itself works as well: added was read before the growth, so just the old elements are
        // copied.
        Iterator<T> target = Begin();
        target.mPosition = this->Advance(target.mPosition, static_cast<std::int32_t>(count));
        ConstIterator<T> source = other.Begin();
        for (std::uint32_t i = 0; i < added; ++i, ++target, ++source)
            *target = *source;
        return static_cast<KWRESULT>(total);
    }

    KWRESULT Add(const T& value) override { return Insert(this->GetCount(), value); }

    // On an empty array 0 - 1 wraps to 0xFFFFFFFF, which RemoveItem refuses with E_INVALIDARG.
    KWRESULT RemoveLast(T& removed) override { return RemoveItem(this->GetCount() - 1, removed); }

    // Assigning an array to itself leaves it as it is.
    KWRESULT Assign(const IConstIterable<T>& other) override
    {
        // Without this test, SetCount(0) would drop the elements before Append could read them.
        if (&other == static_cast<const IConstIterable<T>*>(this))
            return static_cast<KWRESULT>(this->GetCount());
        this->SetCount(0);
        return Append(other);
    }

    const T* GetData() const override { return MutableData(); }
    T* GetData() override = 0;

    // Like Append, but writes straight into the storage.
    virtual KWRESULT AppendArray(const IConstIterable<T>& other)
    {
        const std::uint32_t count = this->GetCount();
        const std::uint32_t added = other.GetCount();
        const std::uint32_t total = count + added;
        if (count >= total)
            return static_cast<KWRESULT>(total);
        if (this->SetCount(total) != static_cast<KWRESULT>(total))
            return E_FAIL;
        // Fetched after SetCount for the same reason as in Append; the first new element has the
        // old count as its index.
        T* target = GetData() + count;
        ConstIterator<T> source = other.Begin();
        for (std::uint32_t i = 0; i < added; ++i, ++source)
            target[i] = *source;
        return static_cast<KWRESULT>(total);
    }

    // The new element's index, whatever Insert returns.
    KWRESULT AppendItem(const T& value)
    {
        Insert(this->GetCount(), value);
        // Counts after the insertion: an array that grew from 3 to 4 elements gives 3.
        return static_cast<KWRESULT>(this->GetCount()) - 1;
    }

private:
    // Lets const methods hand out the T* positions the iterators need. It calls the derived
    // GetData, which must therefore not change the array.
    T* MutableData() const { return const_cast<IArray*>(this)->GetData(); }
};

} // namespace KW
