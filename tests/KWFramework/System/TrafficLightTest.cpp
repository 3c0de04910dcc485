/*
 * Checks that a traffic light starts red, stays green for every wait until it is set red again,
 * and counts waiters only while they block. Waits of 0 poll the state without blocking. The
 * threaded tests first wait until HasWaiters is true, so that SetGreen meets a thread that is
 * really waiting.
 */
#include "KWFramework/System/TrafficLight.h"
#include "KWFramework/System/WaitResult.h"
#include "TestWaiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace KW {
namespace {

using Testing::Eventually;

TEST(TrafficLightTest, NewLightIsRedWithoutWaiters)
{
    TrafficLight light;
    EXPECT_FALSE(light.IsGreen());
    EXPECT_FALSE(light.HasWaiters());
    EXPECT_EQ(light.Wait(0), kWaitTimeout);
}

TEST(TrafficLightTest, LookingAtAGreenLightLeavesItGreen)
{
    TrafficLight light;
    EXPECT_TRUE(light.SetGreen());
    EXPECT_TRUE(light.IsGreen());
    EXPECT_TRUE(light.IsGreen());
    EXPECT_EQ(light.Wait(0), kWaitObject0);
    EXPECT_TRUE(light.IsGreen());
}

TEST(TrafficLightTest, RedAgainBlocksLaterWaits)
{
    TrafficLight light;
    light.SetGreen();
    EXPECT_TRUE(light.SetRed());
    EXPECT_FALSE(light.IsGreen());
    EXPECT_EQ(light.Wait(10), kWaitTimeout);
}

TEST(TrafficLightTest, GreenReleasesEveryWaiterAndEveryLaterWait)
{
    TrafficLight light;
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (light.Wait(kWaitInfinite) == kWaitObject0)
                ++passed;
        });
    // True as soon as one of the four threads waits. The others may arrive after SetGreen and
    // still pass, because green persists.
    ASSERT_TRUE(Eventually([&] { return light.HasWaiters(); }));

    light.SetGreen();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(passed.load(), 4);
    EXPECT_EQ(light.Wait(0), kWaitObject0);
    EXPECT_FALSE(light.HasWaiters());
}

TEST(TrafficLightTest, AWaiterIsCountedOnlyWhileItWaits)
{
    TrafficLight light;
    std::thread waiter([&] { light.Wait(kWaitInfinite); });
    ASSERT_TRUE(Eventually([&] { return light.HasWaiters(); }));
    light.SetGreen();
    waiter.join();
    // Read after the join, when the waiter has certainly left Wait.
    EXPECT_FALSE(light.HasWaiters());
}

} // namespace
} // namespace KW
