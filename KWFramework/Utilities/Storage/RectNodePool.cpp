/*
 * Hands out rectangle nodes from one block of slots and falls back to the heap when none is free,
 * with the bookkeeping under one mutex. Free slots form a ring kept in the slots' index fields:
 * Take reads at mHead and GiveBack writes behind the last free entry, so the slot given back
 * longest ago is reused first.
 */
#include "KWFramework/Utilities/Storage/RectNodePool.h"

#include "KWFramework/System/MutexLock.h"

#include <algorithm>
#include <functional>

namespace KW {

RectNodePool& RectNodePool::Get()
{
    // Never destroyed: lists in static objects give their nodes back during
    // the process's exit, whatever the order of destruction.
    static RectNodePool* pool = new RectNodePool();
    return *pool;
}

RectNode* RectNodePool::Take()
{
    RectNode* node = nullptr;
    {
        MutexLock lock(mMutex);
        if (!mSlots) {
            mSlots = std::make_unique<Slot[]>(kSlotCount);
            // index is a ring entry, not a property of the node beside it; the two match only at
            // the start.
            for (std::uint32_t i = 0; i < kSlotCount; ++i) {
                mSlots[i].index = i;
            }
            mFreeCount = kSlotCount;
            mHead = 0;
        }
        // Heap nodes count too, so mInUse can exceed kSlotCount.
        ++mInUse;
        mHighest = std::max(mHighest, mInUse);
        if (mFreeCount > 0) {
            node = &mSlots[mSlots[mHead].index].node;
            mHead = (mHead + 1) % kSlotCount;
            --mFreeCount;
        }
    }
    if (node == nullptr) {
        node = new RectNode;
    }
    *node = RectNode {0, 0, 0, 0, nullptr};
    return node;
}

bool RectNodePool::IsSlotLocked(const RectNode* node) const
{
    if (!mSlots) {
        return false;
    }
    const auto* first = &mSlots[0].node;
    const auto* last = &mSlots[kSlotCount - 1].node;
    // The library comparison objects order even unrelated pointers, such as a heap node's; the
    // built-in operators leave that unspecified.
    return std::greater_equal<const RectNode*>()(node, first) && std::less_equal<const RectNode*>()(node, last);
}

void RectNodePool::GiveBack(RectNode* node)
{
    if (node == nullptr) {
        return;
    }
    bool pooled = false;
    {
        MutexLock lock(mMutex);
        if (IsSlotLocked(node) && mFreeCount < kSlotCount) {
            // node is the first member of Slot, so its address is also the slot's.
            const auto index =
                static_cast<std::uint32_t>(reinterpret_cast<Slot*>(node) - mSlots.get());
            // With mHead 510 and 3 free entries, at 510, 511 and 0, the index goes into entry 1.
            mSlots[(mHead + mFreeCount) % kSlotCount].index = index;
            ++mFreeCount;
            pooled = true;
        }
        --mInUse;
    }
    if (!pooled) {
        delete node;
    }
}

std::uint32_t RectNodePool::GetInUseCount()
{
    MutexLock lock(mMutex);
    return mInUse;
}

std::uint32_t RectNodePool::GetHighestInUseCount()
{
    MutexLock lock(mMutex);
    return mHighest;
}

// Gives 0 until the first Take makes the block.
std::uint32_t RectNodePool::GetFreeSlotCount()
{
    MutexLock lock(mMutex);
    return mFreeCount;
}

bool RectNodePool::IsSlot(const RectNode* node)
{
    MutexLock lock(mMutex);
    return IsSlotLocked(node);
}

} // namespace KW
