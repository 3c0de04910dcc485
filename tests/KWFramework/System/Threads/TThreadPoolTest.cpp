/*
 * Checks a pool that hands queued items to its worker threads by priority, starts items directly
 * when a worker is free, and comes down without killing a running item. Many tests first occupy
 * the workers with held items, so that later items have to wait, then call Finish and compare the
 * ids in RunRecord, which are added as items end. The later tests deal with lifetime: the
 * dispatcher holds the pool while items wait, and queued items hold their workers, so the last
 * release can come from one of the pool's own threads.
 */
#include "KWFramework/System/TThreadPool.h"

#include "KWFramework/ObjectBase/KWResult.h"
#include "ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace KW {
namespace {

using Testing::LogCapture;
using Testing::RecordingWorker;
using Testing::RunRecord;
using Pool = TThreadPool<RetriggerableThreader>;

class ThreadPoolTest : public ::testing::Test {
protected:
    RCPtr<RecordingWorker> MakeWorker(int id, RecordingWorker::Start start = RecordingWorker::Start::Free,
                                      RecordingWorker::Outcome outcome = RecordingWorker::Outcome::Return)
    {
        return RCPtr<RecordingWorker>(new RecordingWorker(record, id, start, outcome));
    }

    static RCPtr<Pool> MakePool(uint32_t workers)
    {
        return RCPtr<Pool>(new Pool(workers, Thread::kPriorityHighest));
    }

    // Queues a held item and returns once a worker runs it.
    RCPtr<RecordingWorker> Occupy(Pool& pool, int id)
    {
        auto worker = MakeWorker(id, RecordingWorker::Start::Held);
        pool.QueueWork(worker, nullptr, 0);
        // An EXPECT and not an ASSERT, since a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_TRUE(worker->WaitUntilStarted());
        return worker;
    }

    RunRecord record;
};

TEST_F(ThreadPoolTest, QueuedItemsRunByPriorityThenInTheOrderQueued)
{
    // With a single worker the items run strictly one after another, so the record shows the order
    // in which they were chosen.
    const auto pool = MakePool(1);
    const auto busy = Occupy(*pool, 100);

    struct Item {
        int id;
        int32_t priority;
    };
    // Priority 2 gives items 2 and 5, priority 1 gives 3, and priority 0 gives 1 and 4; within a
    // priority the order of queueing decides. After the held item this makes 100, 2, 5, 3, 1, 4.
    const Item items[] = {{1, 0}, {2, 2}, {3, 1}, {4, 0}, {5, 2}};
    for (const Item& item : items)
        pool->QueueWork(MakeWorker(item.id), nullptr, item.priority);
    // The running item is not counted, but an item the dispatcher is about to hand over still is.
    EXPECT_EQ(pool->GetQueueLength(), 5u);

    busy->Finish();
    ASSERT_TRUE(record.WaitForCount(6));
    EXPECT_EQ(record.Ids(), (std::vector<int>{100, 2, 5, 3, 1, 4}));
}

TEST_F(ThreadPoolTest, AOneWorkerPoolNeverLetsANewItemPassWaitingOnes)
{
    // The new item arrives while the dispatcher may or may not have handed
    // the next waiting item over; repeating lets both orders occur.
    const auto pool = MakePool(1);
    for (int round = 0; round < 100; ++round) {
        // A record of its own lets every round be compared with the same four ids.
        RunRecord roundRecord;
        const RCPtr<RecordingWorker> busy(
            new RecordingWorker(roundRecord, 0, RecordingWorker::Start::Held));
        pool->QueueWork(busy, nullptr, 0);
        ASSERT_TRUE(busy->WaitUntilStarted());
        pool->QueueWork(RCPtr<RecordingWorker>(new RecordingWorker(roundRecord, 1)), nullptr, 0);
        pool->QueueWork(RCPtr<RecordingWorker>(new RecordingWorker(roundRecord, 2)), nullptr, 0);

        busy->Finish();
        // Queued right after the worker is released, which is the moment when a new item could
        // slip onto the free worker ahead of items 1 and 2.
        pool->QueueWork(RCPtr<RecordingWorker>(new RecordingWorker(roundRecord, 3)), nullptr, 0);

        ASSERT_TRUE(roundRecord.WaitForCount(4)) << round;
        ASSERT_EQ(roundRecord.Ids(), (std::vector<int>{0, 1, 2, 3})) << round;
    }
}

TEST_F(ThreadPoolTest, AnItemStartsAtOnceOnAFreeWorkerWhileTheOtherIsBusy)
{
    const auto pool = MakePool(2);
    const auto busy = MakeWorker(1, RecordingWorker::Start::Held);
    // The return value is the index of the worker that took the item: 0 here, and 1 for the next
    // item, as worker 0 is held.
    ASSERT_EQ(pool->TryStartWork(busy, nullptr, 0), 0);
    ASSERT_TRUE(busy->WaitUntilStarted());

    const auto quick = MakeWorker(2);
    EXPECT_EQ(pool->TryStartWork(quick, nullptr, 0), 1);
    ASSERT_TRUE(record.WaitForCount(1));
    // The held item started first but is not listed yet, because an id is recorded only when its
    // item ends.
    EXPECT_EQ(record.Ids(), std::vector<int>{2});

    busy->Finish();
    ASSERT_TRUE(record.WaitForCount(2));
}

TEST_F(ThreadPoolTest, TryStartWorkRefusesWhenEveryWorkerIsBusy)
{
    const auto pool = MakePool(2);
    const auto first = Occupy(*pool, 1);
    const auto second = Occupy(*pool, 2);

    // A refusal returns -1 and must not queue the item either. The pause and the count of 2 below
    // would reveal an item that was kept and run later.
    EXPECT_EQ(pool->TryStartWork(MakeWorker(3), nullptr, 0), -1);
    first->Finish();
    second->Finish();
    ASSERT_TRUE(record.WaitForCount(2));
    Testing::Settle();
    EXPECT_EQ(record.Count(), 2u);
}

// The end of the process waits this way for deliveries still running.
TEST_F(ThreadPoolTest, WaitUntilIdleReturnsOnceTheRunningAndQueuedItemsHaveRun)
{
    const auto pool = MakePool(1);
    EXPECT_TRUE(pool->WaitUntilIdle(0)) << "a new pool is idle";
    const auto running = Occupy(*pool, 1);
    pool->QueueWork(MakeWorker(2), nullptr, 0);
    EXPECT_FALSE(pool->WaitUntilIdle(0)) << "one item runs and one waits";
    // Here the limit really runs out, unlike the zero above, which only asks for the present
    // state.
    EXPECT_FALSE(pool->WaitUntilIdle(20));
    running->Finish();
    EXPECT_TRUE(pool->WaitUntilIdle(60000));
    EXPECT_EQ(record.Ids(), (std::vector<int>{1, 2}));
}

TEST_F(ThreadPoolTest, ItemsQueuedFromManyThreadsAllRunOnce)
{
    const auto pool = MakePool(3);
    constexpr int kThreads = 4;
    constexpr int kItemsPerThread = 200;
    // All workers are made beforehand and kept, so that each one's runs can be counted at the end.
    std::vector<RCPtr<RecordingWorker>> workers;
    for (int i = 0; i < kThreads * kItemsPerThread; ++i)
        workers.push_back(MakeWorker(i));

    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&, t] {
            // Each sender has its own range of 200 items: sender 2 with i = 5 queues item 405,
            // with priority 2. No item is queued twice.
            for (int i = 0; i < kItemsPerThread; ++i)
                pool->QueueWork(workers[static_cast<size_t>(t * kItemsPerThread + i)], nullptr, i % 3);
        });
    for (std::thread& sender : senders)
        sender.join();

    ASSERT_TRUE(record.WaitForCount(workers.size()));
    // The total of 800 alone could hide one item run twice and another lost, so each worker is
    // checked by itself.
    for (const auto& worker : workers)
        EXPECT_EQ(worker->Runs(), 1);
}

TEST_F(ThreadPoolTest, AnExceptionInAWorkItemIsLoggedAndThePoolGoesOn)
{
    LogCapture log;
    const auto pool = MakePool(1);
    pool->QueueWork(MakeWorker(1, RecordingWorker::Start::Free, RecordingWorker::Outcome::Throw), nullptr, 0);
    // An item that throws is recorded as well, so the count also works for the broken one.
    ASSERT_TRUE(record.WaitForCount(1));

    pool->QueueWork(MakeWorker(2), nullptr, 0);
    ASSERT_TRUE(record.WaitForCount(2));
    // Polled, because the item is recorded before its exception has reached the log.
    EXPECT_TRUE(Testing::Eventually([] { return LogCapture::Contains("work item 1 broke"); }));
    EXPECT_TRUE(LogCapture::Contains("worker 1")) << "the thread carries the name of the item's worker";
}

TEST_F(ThreadPoolTest, DestructionWaitsForTheRunningItemInsteadOfKillingIt)
{
    auto pool = MakePool(2);
    const auto busy = Occupy(*pool, 1);

    // Started before the pool is released, since that release blocks until the held item ends.
    std::thread finisher([&] {
        Testing::Settle();
        busy->Finish();
    });
    pool = nullptr;
    EXPECT_EQ(record.Ids(), std::vector<int>{1});
    finisher.join();
}

class ObservedPool : public Pool {
public:
    explicit ObservedPool(std::atomic<bool>& destroyed) : Pool(1, Thread::kPriorityHighest), mDestroyed(destroyed) {}
    // Runs before the base destructor, so the flag says that destruction has begun, not that the
    // worker has stopped.
    ~ObservedPool() override { mDestroyed.store(true); }

private:
    std::atomic<bool>& mDestroyed;
};

TEST_F(ThreadPoolTest, APoolReleasedWhileItsDispatcherRunsGoesOnTheDispatcherThread)
{
    std::atomic<bool> destroyed{false};
    RCPtr<Pool> pool(new ObservedPool(destroyed));
    const auto busy = Occupy(*pool, 1);
    const auto waiting = MakeWorker(2);
    pool->QueueWork(waiting, nullptr, 0);

    // The dispatcher holds the pool while items wait. When its run ends the
    // pool goes, and stops its worker: the last item runs or is dropped.
    pool = nullptr;
    EXPECT_FALSE(destroyed.load());
    busy->Finish();
    EXPECT_TRUE(Testing::Eventually([&] { return destroyed.load(); }));
    // A count of 1 leaves only this test's pointer, whether the item ran or was dropped.
    EXPECT_TRUE(Testing::Eventually([&] { return waiting->GetRefCount() == 1; }));
    // Only the first id is certain; item 2 may or may not follow it.
    EXPECT_EQ(record.Ids().front(), 1);
}

TEST_F(ThreadPoolTest, APoolWithoutWorkersDropsItsItems)
{
    const auto pool = MakePool(0);
    const auto worker = MakeWorker(1);
    // The count before queueing is the measure: if it is unchanged afterwards, the pool has kept
    // no reference to the dropped item.
    const int32_t held = worker->GetRefCount();

    pool->QueueWork(worker, nullptr, 0);
    EXPECT_EQ(pool->TryStartWork(worker, nullptr, 0), -1);
    EXPECT_EQ(pool->GetQueueLength(), 0u);
    EXPECT_EQ(worker->GetRefCount(), held);
}

TEST_F(ThreadPoolTest, NamesItself)
{
    const auto pool = MakePool(1);
    EXPECT_EQ(pool->GetName(), "Unnamed ThreadPool");
    pool->SetName("MidiCommBaseThreadPool");
    EXPECT_EQ(pool->GetName(), "MidiCommBaseThreadPool");
}

TEST_F(ThreadPoolTest, QueuedItemsReuseTheirMemory)
{
    const auto pool = MakePool(1);
    // The allocator belongs to the item type and not to this pool, so other pools may have used it
    // already. The test therefore compares with its own first round and not with a fixed number.
    auto& allocator = Pool::LWorkerParams::GetAllocator();
    uint32_t blocksAfterFirstRound = 0;
    for (int round = 0; round < 20; ++round) {
        const auto busy = Occupy(*pool, 0);
        for (int i = 0; i < 3; ++i)
            pool->QueueWork(MakeWorker(i + 1), nullptr, 0);
        busy->Finish();
        // The record is never emptied, and each round adds the held item and three more: round 2
        // waits for 12.
        ASSERT_TRUE(record.WaitForCount(static_cast<size_t>(4 * (round + 1))));
        if (round == 0)
            blocksAfterFirstRound = allocator.GetBlockCount();
    }
    EXPECT_EQ(allocator.GetBlockCount(), blocksAfterFirstRound);
}

// Owns a pool and queues itself on it, as the MIDI layer does with its
// captured data.
class PoolOwner : public LThreadWorker {
public:
    // One worker is enough to keep the second queued item waiting behind the first.
    explicit PoolOwner(std::atomic<bool>& destroyed) : mDestroyed(destroyed), mPool(new Pool(1, 2)) {}
    ~PoolOwner() override { mDestroyed.store(true); }

    // Every queued item holds a reference to this owner, so the owner cannot go before all its
    // items have run or been dropped.
    void Queue() { mPool->QueueWork(RCPtr<LThreadWorker>(this), nullptr, 0); }

    KWRESULT DoWork(RCPtr<LRefCountedObject>*) override
    {
        started.SetGreen();
        gate.Wait(kWaitInfinite);
        return S_OK;
    }

    TrafficLight started;
    TrafficLight gate;

private:
    std::atomic<bool>& mDestroyed;
    // Released by the owner's destructor, which may itself be running on one of this pool's
    // threads.
    RCPtr<Pool> mPool;
};

TEST_F(ThreadPoolTest, AnOwnerReleasedLastByItsOwnWorkItemTakesThePoolDownWithoutDeadlock)
{
    std::atomic<bool> destroyed{false};
    RCPtr<PoolOwner> owner(new PoolOwner(destroyed));
    // The items' references keep this pointer valid after the owner pointer is cleared, up to the
    // moment the gate opens.
    PoolOwner* raw = owner.Get();
    raw->Queue();
    ASSERT_EQ(raw->started.Wait(Testing::kGenerousWait), kWaitObject0);
    raw->Queue(); // waits in the queue: the dispatcher waits for the worker

    owner = nullptr;
    raw->gate.SetGreen();
    EXPECT_TRUE(Testing::Eventually([&] { return destroyed.load(); }));
}

} // namespace
} // namespace KW
