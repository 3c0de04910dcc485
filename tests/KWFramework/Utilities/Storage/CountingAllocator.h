/*
 * Passes requests on to the C heap and notes the kind and size of the last one and how many blocks
 * are out. A request is noted before mFail is looked at, so a refused one is recorded too.
 */
#pragma once

#include "KWFramework/Utilities/Storage/IAllocator.h"

#include <cstdint>
#include <cstdlib>

namespace KWTest {

// The system heap with a record of what the buffers asked for, and a switch
// that makes the next requests fail. Used from one thread at a time.
class CountingAllocator final : public KW::IAllocator {
public:
    enum class Call { None, Alloc, Realloc, Free };

    void* Alloc(std::size_t size) override
    {
        Record(Call::Alloc, size);
        if (mFail)
            return nullptr;
        ++mLiveBlocks;
        return std::malloc(size);
    }
    // Recorded as Alloc with the total size, so a test sees no difference from a plain request.
    void* AllocZeroed(std::size_t count, std::size_t size) override
    {
        Record(Call::Alloc, count * size);
        if (mFail)
            return nullptr;
        ++mLiveBlocks;
        return std::calloc(count, size);
    }
    // Size 0 frees the block and returns null even while mFail is set. A refused request leaves
    // the block and the count as they were.
    void* Realloc(void* block, std::size_t size) override
    {
        Record(Call::Realloc, size);
        if (size == 0) {
            std::free(block);
            if (block != nullptr)
                --mLiveBlocks;
            return nullptr;
        }
        if (mFail)
            return nullptr;
        if (block == nullptr)
            ++mLiveBlocks;
        return std::realloc(block, size);
    }
    void Free(void* block) override
    {
        Record(Call::Free, 0);
        if (block != nullptr)
            --mLiveBlocks;
        std::free(block);
    }

    // Leaves mLiveBlocks alone, since buffers may still hold blocks when a test clears the record
    // between steps.
    void Reset()
    {
        mLastCall = Call::None;
        mLastSize = 0;
        mCalls = 0;
        mFail = false;
    }

    Call mLastCall = Call::None;
    std::size_t mLastSize = 0;
    int mCalls = 0;
    int mLiveBlocks = 0;
    bool mFail = false;

private:
    void Record(Call call, std::size_t size)
    {
        mLastCall = call;
        mLastSize = size;
        ++mCalls;
    }
};

inline CountingAllocator gCountingAllocator;

inline KW::IAllocator& GetCountingAllocator() { return gCountingAllocator; }

} // namespace KWTest
