/*
 * Checks the event in its two modes, where a wait either resets the event or leaves it set.
 * Behaviour common to both runs as a parameterized suite, once per mode; the plain tests cover
 * what differs. Most use zero waits on one thread to read the state, which for an automatic event
 * also consumes it.
 */
#include "KWFramework/System/Event.h"
#include "KWFramework/System/WaitResult.h"
#include "TestWaiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace KW {
namespace {

using Testing::Eventually;
using Testing::Settle;

class EventModeTest : public ::testing::TestWithParam<Event::ResetMode> {};

TEST_P(EventModeTest, NewEventIsNotSetAndAZeroWaitTimesOut)
{
    Event event(GetParam());
    EXPECT_EQ(event.Wait(0), kWaitTimeout);
}

TEST_P(EventModeTest, ResetClearsASetEvent)
{
    Event event(GetParam());
    EXPECT_TRUE(event.Set());
    EXPECT_TRUE(event.Reset());
    EXPECT_EQ(event.Wait(0), kWaitTimeout);
}

TEST_P(EventModeTest, TimedWaitTimesOutNoEarlierThanAsked)
{
    Event event(GetParam());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(event.Wait(30), kWaitTimeout);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST_P(EventModeTest, SetFromAnotherThreadEndsATimedWait)
{
    Event event(GetParam());
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        event.Set();
    });
    // The limit is far above the 20 ms delay, so it is the Set that ends the wait. The join below
    // must come before the event goes, as the thread holds a reference to it.
    EXPECT_EQ(event.Wait(10000), kWaitObject0);
    setter.join();
}

INSTANTIATE_TEST_SUITE_P(BothModes, EventModeTest,
                         ::testing::Values(Event::ResetMode::Automatic, Event::ResetMode::Manual),
                         [](const auto& info) {
                             return info.param == Event::ResetMode::Automatic ? "Automatic" : "Manual";
                         });

TEST(EventTest, AutomaticResetEventIsResetByTheWaitItReleases)
{
    Event event(Event::ResetMode::Automatic);
    event.Set();
    EXPECT_EQ(event.Wait(0), kWaitObject0);
    EXPECT_EQ(event.Wait(0), kWaitTimeout);
}

TEST(EventTest, SettingAnAlreadySetAutomaticEventReleasesOnlyOneWait)
{
    Event event(Event::ResetMode::Automatic);
    event.Set();
    // The event holds a state, not a count, so the second Set is lost and one wait uses up both.
    event.Set();
    EXPECT_EQ(event.Wait(0), kWaitObject0);
    EXPECT_EQ(event.Wait(0), kWaitTimeout);
}

TEST(EventTest, ManualResetEventStaysSetUntilReset)
{
    Event event(Event::ResetMode::Manual);
    event.Set();
    EXPECT_EQ(event.Wait(0), kWaitObject0);
    EXPECT_EQ(event.Wait(5), kWaitObject0);
    event.Reset();
    EXPECT_EQ(event.Wait(0), kWaitTimeout);
}

TEST(EventTest, EachSetOfAnAutomaticEventReleasesOneWaiter)
{
    Event event(Event::ResetMode::Automatic);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (event.Wait(kWaitInfinite) == kWaitObject0)
                ++released;
        });

    for (int expected = 1; expected <= 3; ++expected) {
        event.Set();
        // The next Set may come only after this one has released a waiter; two sets in a row could
        // merge and leave a thread waiting forever.
        ASSERT_TRUE(Eventually([&] { return released.load() >= expected; }));
        // Gives a second waiter released by mistake time to show up before the exact count is
        // compared.
        Settle();
        EXPECT_EQ(released.load(), expected);
    }
    for (auto& waiter : waiters)
        waiter.join();
    // Three sets for three waiters leave nothing over.
    EXPECT_EQ(event.Wait(0), kWaitTimeout);
}

} // namespace
} // namespace KW
