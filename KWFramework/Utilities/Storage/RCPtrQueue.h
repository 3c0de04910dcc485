#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/ObjectBase/TypeName.h"
#include "KWFramework/Utilities/Storage/RCPtrArray.h"

#include <cstdint>
#include <string>
#include <utility>

namespace KW {

// A first-in first-out ring of RCPtr values with N slots made up front. One
// slot always stays free, so N slots hold N - 1 items; a full ring grows by
// one slot per Enqueue (its memory in steps of N slots) and never shrinks. Every operation takes the lock
// (any class with Lock and Unlock) when one is given; no item is released
// while the lock is held.
template <class T, std::uint32_t N, class TLock>
class RCPtrQueue {
    static_assert(N >= 2, "a ring needs a free slot besides its items");

public:
    explicit RCPtrQueue(TLock* lock) : mSlots(N, N), mLock(lock) {}

    RCPtrQueue(const RCPtrQueue&) = delete;
    RCPtrQueue& operator=(const RCPtrQueue&) = delete;

    // The number of items afterwards.
    std::uint32_t Enqueue(const RCPtr<T>& item)
    {
        Guard guard(mLock);
        if (mSlots.GetCount() == 0) {
            mSlots.SetCount(2);
            mWrite = 0;
            mRead = 0;
        }
        if (CountLocked() == Capacity() - 1) {
            // Full: a new null slot goes in at the read index and the items
            // from there on move up by one.
            if (mWrite > mRead)
                ++mWrite;
            mSlots.InsertEmpty(mRead, 1);
            mRead = (mRead + 1) % Capacity();
        }
        mSlots.GetAt(mWrite) = item;
        mWrite = (mWrite + 1) % Capacity();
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
            if (CountLocked() == 0)
                ThrowEmpty();
            taken = std::move(mSlots.GetAt(mRead));
            mRead = (mRead + 1) % Capacity();
        }
        // The out item's old value is released without the lock.
        item = std::move(taken);
    }

    std::uint32_t GetCount() const
    {
        Guard guard(mLock);
        return CountLocked();
    }

    std::uint32_t GetCapacity() const
    {
        Guard guard(mLock);
        return Capacity();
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

    std::uint32_t Capacity() const { return mSlots.GetCount(); }

    std::uint32_t CountLocked() const
    {
        if (mSlots.GetCount() == 0)
            return 0;
        return mWrite >= mRead ? mWrite - mRead : mWrite + Capacity() - mRead;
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

    RCPtrArray<T, N, N> mSlots;
    std::uint32_t mWrite = 0;
    std::uint32_t mRead = 0;
    TLock* mLock;
};

} // namespace KW
