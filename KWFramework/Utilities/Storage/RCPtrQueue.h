#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/ObjectBase/TypeName.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace KW {

// A first-in first-out ring of RCPtr values with N slots made up front. One
// slot always stays free, so N slots hold N - 1 items; a full ring grows by
// one slot per Enqueue and never shrinks. That is the capacity the ring
// reports; its memory grows by doubling, which unwinds the items into the new
// block once, so no slot moves while items are added to a block that has
// room. Every operation takes the lock (any class with Lock and Unlock) when
// one is given; no item is released while the lock is held.
//
// A consumer may take all items out in one hold (TakeAll). Taken items count
// as queued, for GetCount and for the growth rule, until the consumer says it
// is done with each (Settle) or puts the rest back in front (PutBack).
template <class T, std::uint32_t N, class TLock>
class RCPtrQueue {
    static_assert(N >= 2, "a ring needs a free slot besides its items");

public:
    explicit RCPtrQueue(TLock* lock) : mSlots(N), mCapacity(N), mLock(lock) {}

    RCPtrQueue(const RCPtrQueue&) = delete;
    RCPtrQueue& operator=(const RCPtrQueue&) = delete;

    // The number of items afterwards.
    std::uint32_t Enqueue(const RCPtr<T>& item)
    {
        Guard guard(mLock);
        return EnqueueLocked(item);
    }

    // For callers that hold the lock already.
    std::uint32_t EnqueueLocked(const RCPtr<T>& item)
    {
        const std::uint32_t items = Items();
        if (items == mSlots.size())
            GrowStorage();
        if (CountLocked() == mCapacity - 1)
            ++mCapacity;
        mSlots[mWrite] = item;
        mWrite = Next(mWrite);
        SetItems(items + 1);
        return CountLocked();
    }

    // Removes and returns the oldest item; throws when the ring is empty.
    RCPtr<T> Dequeue()
    {
        RCPtr<T> item;
        Dequeue(item);
        return item;
    }

    void Dequeue(RCPtr<T>& item)
    {
        RCPtr<T> taken;
        {
            Guard guard(mLock);
            const std::uint32_t items = Items();
            if (items == 0)
                ThrowEmpty();
            taken = std::move(mSlots[mRead]);
            mRead = Next(mRead);
            SetItems(items - 1);
        }
        // The out item's old value is released without the lock.
        item = std::move(taken);
    }

    // Appends every item to items, oldest first, in one hold; the number
    // taken. They stay counted until settled or put back.
    std::uint32_t TakeAll(std::vector<RCPtr<T>>& items)
    {
        Guard guard(mLock);
        return TakeAllLocked(items);
    }

    // For callers that hold the lock already.
    std::uint32_t TakeAllLocked(std::vector<RCPtr<T>>& items)
    {
        const std::uint32_t taken = Items();
        items.reserve(items.size() + taken);
        for (std::uint32_t i = 0; i < taken; ++i) {
            items.push_back(std::move(mSlots[mRead]));
            mRead = Next(mRead);
        }
        mRead = 0;
        mWrite = 0;
        mTaken.fetch_add(taken, std::memory_order_relaxed);
        SetItems(0);
        return taken;
    }

    // The consumer is done with count taken items.
    void Settle(std::uint32_t count) { mTaken.fetch_sub(count, std::memory_order_relaxed); }

    // Puts the taken items from first on back in front of the ring, in their
    // order, and settles them.
    void PutBack(std::vector<RCPtr<T>>& items, std::size_t first)
    {
        Guard guard(mLock);
        for (std::size_t i = items.size(); i-- > first;) {
            if (Items() == mSlots.size())
                GrowStorage();
            mRead = mRead == 0 ? static_cast<std::uint32_t>(mSlots.size()) - 1 : mRead - 1;
            mSlots[mRead] = std::move(items[i]);
            SetItems(Items() + 1);
        }
        mTaken.fetch_sub(static_cast<std::uint32_t>(items.size() - first), std::memory_order_relaxed);
    }

    std::uint32_t GetCount() const
    {
        Guard guard(mLock);
        return CountLocked();
    }

    // The count as it was a moment ago, without the lock: for a consumer
    // that polls.
    std::uint32_t GetCountUnlocked() const { return CountLocked(); }

    std::uint32_t GetCapacity() const
    {
        Guard guard(mLock);
        return mCapacity;
    }

private:
    class Guard {
    public:
        explicit Guard(TLock* lock) : mLock(lock)
        {
            if (mLock != nullptr)
                mLock->Lock();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard()
        {
            if (mLock != nullptr)
                mLock->Unlock();
        }

    private:
        TLock* mLock;
    };

    std::uint32_t Next(std::uint32_t index) const
    {
        return index + 1 == mSlots.size() ? 0 : index + 1;
    }

    // The item count is changed only under the lock, and read without it by
    // GetCountUnlocked.
    std::uint32_t Items() const { return mItems.load(std::memory_order_relaxed); }
    void SetItems(std::uint32_t items) { mItems.store(items, std::memory_order_relaxed); }

    std::uint32_t CountLocked() const { return Items() + mTaken.load(std::memory_order_relaxed); }

    // Twice the slots, the items unwound to the front. Only moves pointers.
    void GrowStorage()
    {
        std::vector<RCPtr<T>> grown(mSlots.size() * 2);
        for (std::uint32_t i = 0, at = mRead; i < Items(); ++i, at = Next(at))
            grown[i] = std::move(mSlots[at]);
        mSlots.swap(grown);
        mRead = 0;
        mWrite = Items();
    }

    // The line number is part of the text that logs and tests compare, so it
    // stays fixed when this file changes.
    static constexpr int kDequeueLine = 113;

    [[noreturn]] static void ThrowEmpty()
    {
        ThrowRuntimeErrorString("Runtime Error : " +
                                FormatWhere("KW::RCPtrQueue<" + GetTypeName<T>() + "," + std::to_string(N) + "," +
                                                GetTypeName<TLock>() + ">::Dequeue",
                                            __FILE__, kDequeueLine));
    }

    // Physical slots; the ring's items are mItems slots from mRead on. The
    // fields changed under the lock and the count changed without it each
    // have a cache line of their own, away from their owner's other fields.
    alignas(64) std::vector<RCPtr<T>> mSlots;
    std::uint32_t mWrite = 0;
    std::uint32_t mRead = 0;
    std::atomic<std::uint32_t> mItems{0};
    // The capacity the ring reports: N, plus one for each post into a full ring.
    std::uint32_t mCapacity;
    // Taken out by TakeAll and not settled yet; lowered without the lock.
    TLock* mLock;
    alignas(64) std::atomic<std::uint32_t> mTaken{0};
};

} // namespace KW
