/*
 * Checks a pool of automatically reset events on which a thread waits for whichever is set.
 * Single-threaded tests cover the index returned, the -1 for a timeout or an empty pool, and the
 * lifetime of events handed out. The last test runs several waiters against one setter per event
 * and counts each set taken.
 */
#include "KWFramework/System/EventPool.h"
#include "KWFramework/System/WaitResult.h"
#include "TestWaiting.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace KW {
namespace {

using Testing::Eventually;

TEST(EventPoolTest, MakesItsEventsNotSet)
{
    EventPool pool(3);
    ASSERT_EQ(pool.GetCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(pool.GetEvent(i));
        EXPECT_EQ(pool.GetEvent(i)->Wait(0), kWaitTimeout);
    }
    // Valid indexes end at the count minus one; beyond that the pointer is empty.
    EXPECT_FALSE(pool.GetEvent(3));
    EXPECT_EQ(pool.Wait(0), -1);
}

TEST(EventPoolTest, LowestSetEventWinsAndOnlyItIsReset)
{
    EventPool pool(4);
    // Event 3 is set first, yet 1 is returned first: the index decides, not the order of setting.
    pool.GetEvent(3)->Set();
    pool.GetEvent(1)->Set();
    EXPECT_EQ(pool.Wait(0), 1);
    EXPECT_EQ(pool.Wait(0), 3);
    EXPECT_EQ(pool.Wait(0), -1);
}

TEST(EventPoolTest, PoolWithoutEventsGivesMinusOneAtOnce)
{
    EventPool pool(0);
    EXPECT_EQ(pool.GetCount(), 0u);
    // Even an infinite wait returns here, as no event could ever end it.
    EXPECT_EQ(pool.Wait(kWaitInfinite), -1);
}

TEST(EventPoolTest, WaitTimesOutNoEarlierThanAsked)
{
    EventPool pool(2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pool.Wait(20), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST(EventPoolTest, EventsOutliveThePoolWhileHeld)
{
    RCPtr<LEvent> kept;
    {
        EventPool pool(2);
        kept = pool.GetEvent(1);
    }
    kept->Set();
    EXPECT_EQ(kept->Wait(0), kWaitObject0);
}

// Workers report "free" through their own event, as the thread pool's
// workers do; several threads wait on the pool and every set must be taken
// by exactly one of them. Setters wait for each set to be taken, so no set
// is merged into an earlier one.
TEST(EventPoolTest, ConcurrentWaitersTakeEverySetExactlyOnce)
{
    constexpr uint32_t kEvents = 4;
    constexpr int kWaiters = 3;
    constexpr int kSetsPerEvent = 500;
    EventPool pool(kEvents);
    std::array<std::atomic<int>, kEvents> taken{};
    std::atomic<bool> stop{false};

    std::vector<std::thread> waiters;
    for (int w = 0; w < kWaiters; ++w)
        waiters.emplace_back([&] {
            for (;;) {
                const int32_t index = pool.Wait(kWaitInfinite);
                // Checked before counting, so the sets that only wake the waiters for shutdown are
                // not counted.
                if (stop.load())
                    return;
                ASSERT_GE(index, 0);
                ++taken[index];
            }
        });

    std::vector<std::thread> setters;
    for (uint32_t e = 0; e < kEvents; ++e)
        setters.emplace_back([&, e] {
            RCPtr<LEvent> event = pool.GetEvent(e);
            for (int i = 0; i < kSetsPerEvent; ++i) {
                // Read before Set: a waiter could otherwise count the set first, and the check
                // below would wait for one that never comes.
                const int before = taken[e].load();
                event->Set();
                ASSERT_TRUE(Eventually([&] { return taken[e].load() > before; }));
            }
        });
    for (auto& setter : setters)
        setter.join();

    stop = true;
    // One set for each waiter, on events 0, 1 and 2, so none merges with another and all three
    // threads wake.
    for (int w = 0; w < kWaiters; ++w)
        pool.GetEvent(w % kEvents)->Set();
    for (auto& waiter : waiters)
        waiter.join();

    for (uint32_t e = 0; e < kEvents; ++e)
        EXPECT_EQ(taken[e].load(), kSetsPerEvent) << "event " << e;
}

} // namespace
} // namespace KW
