/*
 * Checks waiting on several events at once, where WaitForAny returns the index of the event that
 * ended the wait. The fixture owns four automatic-reset events, and a wait that succeeds on one of
 * them uses up its signal. A manual-reset event stays set through repeated waits. The last test
 * mixes WaitForAny and plain Wait on one event to show that both kinds compete for the same
 * signal.
 */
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
        // Same order as mEvents, so a returned index names the event in both arrays. These
        // pointers own nothing.
        for (uint32_t i = 0; i < kCount; ++i)
            mHandles[i] = mEvents[i].get();
    }

    int32_t WaitAny(uint32_t milliseconds) { return WaitableEvent::WaitForAny(mHandles.data(), kCount, milliseconds); }

    std::array<std::unique_ptr<WaitableEvent>, kCount> mEvents;
    std::array<WaitableEvent*, kCount> mHandles{};
};

TEST_F(WaitForAnyTest, SetFromAnotherThreadWakesTheWaiter)
{
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mEvents[2]->Set();
    });
    EXPECT_EQ(WaitAny(kWaitInfinite), 2);
    setter.join();
    // The wait above took the signal, so the event is no longer set.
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
        // The next Set comes after this release has been seen, so every Set meets an event whose
        // last signal was consumed. The >= lets a surplus release through, and the exact
        // comparison after Settle catches it.
        ASSERT_TRUE(Eventually([&] { return released.load() >= expected; }));
        Settle();
        EXPECT_EQ(released.load(), expected);
    }
    for (auto& waiter : waiters)
        waiter.join();
}

} // namespace
} // namespace KW
