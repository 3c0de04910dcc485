#pragma once

#include "KWFramework/System/Mutex.h"

#include <cstdint>
#include <memory>

namespace KW {

// One rectangle of a RectList: it covers the columns left to right - 1 and
// the rows top to bottom - 1.
struct RectNode {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
    RectNode* next;
};

// The process-wide pool of rectangle nodes: a block of 512 slots, made on
// first use, with a ring of free slot indices, so that painting does not
// allocate; when every slot is taken, nodes come from the heap. Any thread
// may take and give back nodes; a Mutex guards the pool.
class RectNodePool {
public:
    static constexpr std::uint32_t kSlotCount = 512;

    static RectNodePool& Get();

    // A node with all fields 0.
    RectNode* Take();
    void GiveBack(RectNode* node);

    std::uint32_t GetInUseCount();
    std::uint32_t GetHighestInUseCount();
    std::uint32_t GetFreeSlotCount();
    bool IsSlot(const RectNode* node);

private:
    struct Slot {
        RectNode node;
        std::uint32_t index;
    };

    RectNodePool() = default;
    bool IsSlotLocked(const RectNode* node) const;

    Mutex mMutex;
    std::unique_ptr<Slot[]> mSlots;
    std::uint32_t mFreeCount = 0;
    std::uint32_t mHead = 0;
    std::uint32_t mInUse = 0;
    std::uint32_t mHighest = 0;
};

} // namespace KW
