/*
 * Checks that the reference-counted event starts unset, is reset by the wait it releases, and
 * survives being released by one thread while another is setting it.
 */
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/System/LEvent.h"
#include "KWFramework/System/WaitResult.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace KW {
namespace {

TEST(LEventTest, NewEventIsNotSetAndResetsAutomatically)
{
    RCPtr<LEvent> event(new LEvent());
    EXPECT_EQ(event->Wait(0), kWaitTimeout);
    EXPECT_TRUE(event->Set());
    EXPECT_EQ(event->Wait(0), kWaitObject0);
    EXPECT_EQ(event->Wait(0), kWaitTimeout);
    event->Set();
    EXPECT_TRUE(event->Reset());
    EXPECT_EQ(event->Wait(0), kWaitTimeout);
}

TEST(LEventTest, TheThreadThatSetsItMayHoldTheLastReference)
{
    RCPtr<LEvent> event(new LEvent());
    std::thread setter([shared = event] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        shared->Set();
    });
    EXPECT_EQ(event->Wait(10000), kWaitObject0);
    // The setter may still be inside Set; its captured copy of the pointer keeps the event alive
    // until that thread ends.
    event = nullptr;
    setter.join();
}

} // namespace
} // namespace KW
