/*
 * Tests a pool that hands out raw storage for one type and keeps freed blocks for the next
 * request. PooledRecord shows the full path: Create takes a block and constructs the record in it,
 * and delete destroys the record and passes the block to Free. Storage made outside the pool goes
 * through the same Free, which has to tell the two kinds apart. The block and free counts show
 * whether a block was reused or newly made.
 */
#include "KWFramework/Utilities/Storage/ReuseAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace KW {
namespace {

// A pooled record as the framework's record classes are: made by Create from
// the class's pool, or directly with new outside it; deleting either gives
// the memory back through the pool.
struct PooledRecord {
    using Pool = ReuseAllocator<PooledRecord, 4>;
    // The operators below are static and can reach the pool only through this pointer. The fixture
    // sets it and clears it again, so records have to be deleted before their test ends.
    static inline Pool* pool = nullptr;

    static PooledRecord* Create(int value)
    {
        void* storage = pool->Allocate();
        // The global form of new is spelled out because the class's own operator new hides
        // placement new. Without storage the result is null and nothing is constructed.
        return storage ? ::new (storage) PooledRecord(value) : nullptr;
    }

    explicit PooledRecord(int value) : value(value) {}

    static void* operator new(size_t size)
    {
        // A derived class would inherit this operator and ask for more bytes than a block for this
        // record holds; such a request ends in bad_alloc.
        void* storage = size == sizeof(PooledRecord) ? Pool::AllocateUnpooled() : nullptr;
        if (!storage)
            throw std::bad_alloc();
        return storage;
    }
    static void operator delete(void* storage) { pool->Free(storage); }

    int value;
    // Owns heap memory, so a record whose destructor was skipped would leak it.
    std::string text = "a text long enough to live on the heap, outside the record";
};

class ReuseAllocatorTest : public ::testing::Test {
protected:
    ReuseAllocatorTest() { PooledRecord::pool = &mPool; }
    ~ReuseAllocatorTest() override { PooledRecord::pool = nullptr; }

    PooledRecord::Pool mPool{PooledRecord::Pool::Locking::None};
};

TEST_F(ReuseAllocatorTest, FreedBlockIsReusedByTheNextRecord)
{
    PooledRecord* first = PooledRecord::Create(1);
    PooledRecord* second = PooledRecord::Create(2);
    ASSERT_NE(first, second);
    delete first;
    PooledRecord* third = PooledRecord::Create(3);
    EXPECT_EQ(static_cast<void*>(third), static_cast<void*>(first));
    EXPECT_EQ(third->value, 3);
    // Three records were made but only two blocks, as the third took over the first one's.
    EXPECT_EQ(mPool.GetBlockCount(), 2u);
    delete second;
    delete third;
}

TEST_F(ReuseAllocatorTest, MostRecentlyFreedBlockComesBackFirst)
{
    PooledRecord* a = PooledRecord::Create(1);
    PooledRecord* b = PooledRecord::Create(2);
    // The addresses are saved while the records are alive. Block b is freed last and so has to
    // come back first.
    void* blockA = a;
    void* blockB = b;
    delete a;
    delete b;
    PooledRecord* next = PooledRecord::Create(3);
    PooledRecord* after = PooledRecord::Create(4);
    EXPECT_EQ(static_cast<void*>(next), blockB);
    EXPECT_EQ(static_cast<void*>(after), blockA);
    delete next;
    delete after;
}

TEST_F(ReuseAllocatorTest, RecordMadeOutsideThePoolGoesBackToTheHeap)
{
    PooledRecord* pooled = PooledRecord::Create(1);
    delete pooled;
    // A free block is waiting here, so the counts below show that plain new does not take it and
    // that delete does not add the foreign block to the pool.
    ASSERT_EQ(mPool.GetFreeCount(), 1u);

    auto* foreign = new PooledRecord(2);
    EXPECT_EQ(mPool.GetBlockCount(), 1u);
    delete foreign;
    EXPECT_EQ(mPool.GetBlockCount(), 1u);
    EXPECT_EQ(mPool.GetFreeCount(), 1u);
}

TEST_F(ReuseAllocatorTest, PoolHoldsAsManyBlocksAsWereEverInUseAtOnce)
{
    std::vector<PooledRecord*> records;
    for (int i = 0; i < 100; ++i)
        records.push_back(PooledRecord::Create(i));
    // Kept as a set because reuse returns the same blocks in a different order.
    const std::set<void*> firstBlocks(records.begin(), records.end());
    ASSERT_EQ(firstBlocks.size(), 100u);
    for (PooledRecord* record : records)
        delete record;
    EXPECT_EQ(mPool.GetBlockCount(), 100u);
    EXPECT_EQ(mPool.GetFreeCount(), 100u);

    records.clear();
    for (int i = 0; i < 100; ++i)
        records.push_back(PooledRecord::Create(i));
    EXPECT_EQ(std::set<void*>(records.begin(), records.end()), firstBlocks);
    EXPECT_EQ(mPool.GetBlockCount(), 100u);
    EXPECT_EQ(mPool.GetFreeCount(), 0u);
    for (PooledRecord* record : records)
        delete record;
}

TEST_F(ReuseAllocatorTest, FreeingNullDoesNothing)
{
    mPool.Free(nullptr);
    EXPECT_EQ(mPool.GetFreeCount(), 0u);
}

template <class T>
class ReuseAllocatorAlignmentTest : public ::testing::Test {};

// The 24 bytes are padded to a size of 32, the next multiple of the alignment.
struct alignas(16) Aligned16 {
    unsigned char bytes[24];
};
using RecordKinds = ::testing::Types<char, uint32_t, double, Aligned16, std::max_align_t>;
TYPED_TEST_SUITE(ReuseAllocatorAlignmentTest, RecordKinds);

TYPED_TEST(ReuseAllocatorAlignmentTest, StorageIsAlignedForTheRecord)
{
    using Pool = ReuseAllocator<TypeParam, 2>;
    Pool pool(Pool::Locking::None);
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i)
        blocks.push_back(pool.Allocate());
    // The sixth block does not belong to the pool, so after all six are freed only five count as
    // free.
    blocks.push_back(Pool::AllocateUnpooled());
    for (void* block : blocks) {
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(TypeParam), 0u);
        ::new (block) TypeParam();
    }
    for (void* block : blocks)
        pool.Free(block);
    EXPECT_EQ(pool.GetFreeCount(), 5u);
}

TEST(ReuseAllocatorLockedTest, ThreadsShareALockedPool)
{
    using Pool = ReuseAllocator<uint64_t, 16>;
    Pool pool(Pool::Locking::Locked);
    constexpr int kThreads = 4;
    constexpr int kHeld = 8;
    std::atomic<bool> reusedByTwo{false};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<uint64_t*> held;
            for (int round = 0; round < 2000; ++round) {
                for (int i = 0; i < kHeld; ++i) {
                    // Each value marks its owner and round: thread 2 in round 5 writes 2 in the
                    // upper 32 bits and 5 in the lower. If two threads were given the same block,
                    // one of them would most likely read the other's mark before freeing it.
                    auto* value = static_cast<uint64_t*>(pool.Allocate());
                    *value = uint64_t(t) << 32 | uint32_t(round);
                    held.push_back(value);
                }
                for (uint64_t* value : held) {
                    if (*value != (uint64_t(t) << 32 | uint32_t(round)))
                        reusedByTwo = true;
                    pool.Free(value);
                }
                held.clear();
            }
        });
    for (auto& thread : threads)
        thread.join();

    EXPECT_FALSE(reusedByTwo.load());
    // Four threads hold at most eight blocks each, so the pool never needs more than 32.
    EXPECT_LE(pool.GetBlockCount(), uint32_t{kThreads * kHeld});
    EXPECT_EQ(pool.GetFreeCount(), pool.GetBlockCount());
}

} // namespace
} // namespace KW
