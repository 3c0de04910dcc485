#pragma once

#include "KWFramework/System/LightweightLock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace KW {

// Recycles the memory of the records of one class T. Blocks are handed out
// for records, taken back when a record is destroyed and handed out again,
// most recently freed first; a pool only grows, and frees its blocks when it
// is destroyed. N is the growth step of its block tables.
//
// Every block carries its index in the pool in a 32-bit word just in front
// of the record, which makes giving a record back a constant-time check.
// Records that a class makes outside its pool (AllocateUnpooled) carry the
// same word with an index no pool uses, so Free can tell them apart and
// return them to the heap.
//
// A pool made with Locking::Locked may be used from any thread; one made
// without a lock belongs to one thread.
template <class T, uint32_t N>
class ReuseAllocator {
    static_assert(N > 0, "the growth step must be at least one element");
    static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned records are not supported");

public:
    enum class Locking { None, Locked };

    explicit ReuseAllocator(Locking locking)
    {
        mBlocks.reserve(N);
        mFreeIndices.reserve(N);
        if (locking == Locking::Locked)
            mLock = std::make_unique<LightweightLock>();
    }

    ReuseAllocator(const ReuseAllocator&) = delete;
    ReuseAllocator& operator=(const ReuseAllocator&) = delete;

    // Records still alive lose their memory here; the pool must outlive them.
    virtual ~ReuseAllocator()
    {
        for (size_t i = mBlocks.size(); i-- > 0;)
            std::free(mBlocks[i]);
        mBlocks.clear();
        mFreeIndices.clear();
    }

    // Storage for one T, or null when the heap is exhausted. The caller
    // constructs the record in it.
    void* Allocate()
    {
        std::optional<LightweightLock::Guard> guard;
        if (mLock)
            guard.emplace(*mLock);
        if (!mFreeIndices.empty()) {
            const uint32_t index = mFreeIndices.back();
            mFreeIndices.pop_back();
            return StorageOf(mBlocks[index]);
        }
        if (mBlocks.size() >= kNoIndex)
            return nullptr;
        const auto index = static_cast<uint32_t>(mBlocks.size());
        if (mBlocks.size() == mBlocks.capacity()) {
            // The free list can never hold more entries than there are
            // blocks; reserving it alongside keeps Free from allocating.
            try {
                mBlocks.reserve(mBlocks.capacity() + N);
                mFreeIndices.reserve(mBlocks.capacity());
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
        }
        void* block = NewBlock(index);
        if (!block)
            return nullptr;
        mBlocks.push_back(static_cast<std::byte*>(block));
        return StorageOf(block);
    }

    // Gives back the storage of a record of class T: into the pool when the
    // pool handed it out, to the heap otherwise. Null is ignored.
    void Free(void* record) noexcept
    {
        if (!record)
            return;
        const uint32_t index = IndexOf(record);
        {
            std::optional<LightweightLock::Guard> guard;
            if (mLock)
                guard.emplace(*mLock);
            if (index < mBlocks.size() && StorageOf(mBlocks[index]) == record) {
                mFreeIndices.push_back(index);
                return;
            }
        }
        std::free(BlockOf(record));
    }

    // Storage for one T on the heap, outside every pool, laid out like a
    // pooled block; Free gives it back to the heap. Null on exhaustion.
    static void* AllocateUnpooled()
    {
        void* block = NewBlock(kNoIndex);
        return block ? StorageOf(block) : nullptr;
    }

    uint32_t GetBlockCount() const
    {
        std::optional<LightweightLock::Guard> guard;
        if (mLock)
            guard.emplace(*mLock);
        return static_cast<uint32_t>(mBlocks.size());
    }

    uint32_t GetFreeCount() const
    {
        std::optional<LightweightLock::Guard> guard;
        if (mLock)
            guard.emplace(*mLock);
        return static_cast<uint32_t>(mFreeIndices.size());
    }

private:
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
    // The record starts at the first suitably aligned offset after the index word.
    static constexpr size_t kStorageOffset =
        (sizeof(uint32_t) + alignof(T) - 1) / alignof(T) * alignof(T);

    static void* NewBlock(uint32_t index)
    {
        void* block = std::malloc(kStorageOffset + sizeof(T));
        if (block)
            std::memcpy(static_cast<std::byte*>(block) + kStorageOffset - sizeof(uint32_t), &index, sizeof index);
        return block;
    }

    static void* StorageOf(void* block) { return static_cast<std::byte*>(block) + kStorageOffset; }
    static void* BlockOf(void* record) { return static_cast<std::byte*>(record) - kStorageOffset; }

    static uint32_t IndexOf(const void* record)
    {
        uint32_t index;
        std::memcpy(&index, static_cast<const std::byte*>(record) - sizeof(uint32_t), sizeof index);
        return index;
    }

    std::vector<std::byte*> mBlocks;
    std::vector<uint32_t> mFreeIndices;
    std::unique_ptr<LightweightLock> mLock;
};

} // namespace KW
