#include "KWFramework/System/WaitResult.h"
#include "KWFramework/System/WaitableEvent.h"
#include "TestWaiting.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace KW {
namespace {

using Testing::Eventually;
using Testing::Settle;

class WaitForAnyTest : public ::testing::Test {
protected:
    static constexpr uint32_t kCount = 4;

    WaitForAnyTest()
    {
        for (auto& event : mEvents)
            event = std::make_unique<WaitableEvent>(WaitableEvent::ResetMode::Automatic);
        for (uint32_t i = 0; i < kCount; ++i)
            mHandles[i] = mEvents[i].get();
    }

    int32_t WaitAny(uint32_t milliseconds) { return WaitableEvent::WaitForAny(mHandles.data(), kCount, milliseconds); }

    std::array<std::unique_ptr<WaitableEvent>, kCount> mEvents;
    std::array<WaitableEvent*, kCount> mHandles{};
};

TEST_F(WaitForAnyTest, LowestSetIndexWinsAndOnlyThatEventIsReset)
{
    mEvents[3]->Set();
    mEvents[1]->Set();
    EXPECT_EQ(WaitAny(0), 1);
    EXPECT_EQ(WaitAny(0), 3);
    EXPECT_EQ(WaitAny(0), -1);
}

TEST_F(WaitForAnyTest, NothingSetTimesOut)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitAny(20), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST_F(WaitForAnyTest, NoEventsGiveMinusOneAtOnce)
{
    EXPECT_EQ(WaitableEvent::WaitForAny(nullptr, 0, kWaitInfinite), -1);
}

TEST_F(WaitForAnyTest, SetFromAnotherThreadWakesTheWaiter)
{
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mEvents[2]->Set();
    });
    EXPECT_EQ(WaitAny(kWaitInfinite), 2);
    setter.join();
    EXPECT_EQ(mEvents[2]->Wait(0), kWaitTimeout);
}

TEST_F(WaitForAnyTest, AManualResetEventStaysSet)
{
    WaitableEvent manual(WaitableEvent::ResetMode::Manual);
    WaitableEvent* handles[] = {&manual};
    manual.Set();
    EXPECT_EQ(WaitableEvent::WaitForAny(handles, 1, 0), 0);
    EXPECT_EQ(WaitableEvent::WaitForAny(handles, 1, 0), 0);
    EXPECT_EQ(manual.Wait(0), kWaitObject0);
}

TEST_F(WaitForAnyTest, OneSetReleasesOneOfSeveralKindsOfWaiter)
{
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.emplace_back([&] {
            if (WaitAny(kWaitInfinite) == 0)
                ++released;
        });
        waiters.emplace_back([&] {
            if (mEvents[0]->Wait(kWaitInfinite) == kWaitObject0)
                ++released;
        });
    }
    for (int expected = 1; expected <= 4; ++expected) {
        mEvents[0]->Set();
        ASSERT_TRUE(Eventually([&] { return released.load() >= expected; }));
        Settle();
        EXPECT_EQ(released.load(), expected);
    }
    for (auto& waiter : waiters)
        waiter.join();
}

// Every set is taken by exactly one of several threads waiting on the whole
// set of events, while the setters never let an event be set twice unseen.
TEST_F(WaitForAnyTest, ConcurrentWaitersTakeEverySetExactlyOnce)
{
    constexpr int kWaiters = 3;
    constexpr int kSetsPerEvent = 500;
    std::array<std::atomic<int>, kCount> taken{};
    std::atomic<int> totalTaken{0};
    std::atomic<bool> stop{false};

    std::vector<std::thread> waiters;
    for (int w = 0; w < kWaiters; ++w)
        waiters.emplace_back([&] {
            for (;;) {
                const int32_t index = WaitAny(kWaitInfinite);
                if (stop.load())
                    return;
                ASSERT_GE(index, 0);
                ++taken[index];
                ++totalTaken;
            }
        });

    std::vector<std::thread> setters;
    for (uint32_t e = 0; e < kCount; ++e)
        setters.emplace_back([&, e] {
            for (int i = 0; i < kSetsPerEvent; ++i) {
                const int before = taken[e].load();
                mEvents[e]->Set();
                ASSERT_TRUE(Eventually([&] { return taken[e].load() > before; }));
            }
        });
    for (auto& setter : setters)
        setter.join();

    stop = true;
    for (int w = 0; w < kWaiters; ++w)
        mEvents[w % kCount]->Set();
    for (auto& waiter : waiters)
        waiter.join();

    for (uint32_t e = 0; e < kCount; ++e)
        EXPECT_EQ(taken[e].load(), kSetsPerEvent) << "event " << e;
    EXPECT_EQ(totalTaken.load(), int(kCount) * kSetsPerEvent);
}

} // namespace
} // namespace KW
