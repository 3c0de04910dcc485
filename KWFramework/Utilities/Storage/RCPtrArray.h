#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/ConstRCPtrArray.h"

namespace KW {

// The pointer array with modifiable elements. Both views work on the same
// slots: this one hands out RCPtr elements, the ConstRCPtrArray base
// read-only ones. Names used on an RCPtrArray mean the RCPtr view; convert
// to the base for the read-only view, whose Swap and RemoveItem are its own.
template <class T, std::uint32_t GrowthCount = 1, std::uint32_t SlackCount = 0>
class RCPtrArray : public ConstRCPtrArray<T, GrowthCount, SlackCount>, public IArray<RCPtr<T>> {
    using ConstView = ConstRCPtrArray<T, GrowthCount, SlackCount>;
    using View = IArray<RCPtr<T>>;
    static_assert(sizeof(RCPtr<T>) == sizeof(T*), "a slot is one pointer");

public:
    explicit RCPtrArray(std::uint32_t count = 0, std::uint32_t capacity = 0) : ConstView(count, capacity) {}

    RCPtrArray(const RCPtrArray&) = delete;
    RCPtrArray& operator=(const RCPtrArray&) = delete;

    ~RCPtrArray() override
    {
        const std::uint32_t count = GetCount();
        if (count != 0)
            RCPtrArray::RemoveRange(0, count);
    }

    using View::Add;
    using View::Advance;
    using View::Append;
    using View::AppendArray;
    using View::AppendItem;
    using View::Assign;
    using View::Begin;
    using View::BeginPos;
    using View::Deref;
    using View::End;
    using View::EndPos;
    using View::GetAt;
    using View::GetAtUnchecked;
    using View::GetData;
    using View::GetMaxCount;
    using View::RBegin;
    using View::RBeginPos;
    using View::REnd;
    using View::REndPos;
    using View::RemoveAll;
    using View::Swap;
    using View::kMaxCount;

    std::uint32_t GetCount() const override { return ConstView::GetCount(); }

    RCPtr<T>* GetData() override { return reinterpret_cast<RCPtr<T>*>(this->mBuffer.GetElements()); }

    KWRESULT SetCount(std::uint32_t count) override { return ConstView::SetCount(count); }

    KWRESULT InsertEmpty(std::uint32_t index, std::uint32_t count) override
    {
        return ConstView::InsertEmpty(index, count);
    }

    // The result is the index of the new element.
    KWRESULT Insert(std::uint32_t index, const RCPtr<T>& value) override
    {
        return this->InsertPointer(index, value.Get());
    }

    KWRESULT RemoveItem(std::uint32_t index, RCPtr<T>& removed) override
    {
        if (index >= GetCount())
            this->template ThrowRemoveItemOutOfRange<RCPtrArray>(__FILE__, kRemoveItemLine);
        return this->TakeSlot(index, removed);
    }

    KWRESULT RemoveRange(std::uint32_t index, std::uint32_t count) override
    {
        return this->template CloseRange<RCPtrArray>(index, count, __FILE__, kRemoveItemLine);
    }

    KWRESULT RemoveLast(RCPtr<T>& removed) override
    {
        removed = nullptr;
        const std::uint32_t count = GetCount();
        if (count == 0)
            return E_FAIL;
        removed = std::move(GetData()[count - 1]);
        return SetCount(count - 1);
    }

    using ConstView::RemoveItem;
    using ConstView::RemoveLast;

private:
    // See ConstRCPtrArray: a fixed part of the out-of-range text.
    static constexpr int kRemoveItemLine = 175;
};

} // namespace KW
