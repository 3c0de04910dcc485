/*
 * Checks that a Thread runs its routine once, whether it is started, waited for or merely
 * destroyed, and that a wait past its limit does not cut the routine off. The routines get a probe
 * through their untyped argument; its atomics carry back what happened, and its traffic lights let
 * a test hold a routine at a chosen point. Further cases cover exit codes, exceptions, priorities
 * and a thread that destroys its own object.
 */
#include "KWFramework/System/Thread.h"

#include "KWFramework/ObjectBase/KWResult.h"
#include "Platform/System/ThreadPriority.h"
#include "ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>

namespace KW {
namespace {

using Testing::kGenerousWait;
using Testing::LogCapture;

// What a routine sees; the routines run on the thread under test.
struct RoutineProbe {
    std::atomic<int> runs{0};
    std::atomic<bool> finished{false};
    std::atomic<int> nice{0};
    TrafficLight gate;
    uint32_t exitCode = 7;

    // Open from the start, so only tests that set the gate to red hold the routine.
    RoutineProbe() { gate.SetGreen(); }
};

uint32_t CountingRoutine(void* argument)
{
    auto* probe = static_cast<RoutineProbe*>(argument);
    probe->runs.fetch_add(1);
    // Stands before the finished flag, so that flag stays false for as long as a test keeps the
    // gate red.
    probe->gate.Wait(kWaitInfinite);
    probe->finished.store(true);
    return probe->exitCode;
}

uint32_t ThrowingRoutine(void*)
{
    throw std::runtime_error("routine broke");
}

uint32_t NiceReportingRoutine(void* argument)
{
    auto* probe = static_cast<RoutineProbe*>(argument);
    // Asked on the thread itself, because the nice value looked up is that of the calling thread.
    probe->nice.store(Platform::ThreadPriority::GetNice(Platform::ThreadPriority::CurrentThreadId()));
    return 0;
}

// A routine that destroys its own Thread object, then waits at its gate.
struct SelfEndingProbe {
    Thread* thread = nullptr;
    TrafficLight destroyed;
    TrafficLight gate;
};

uint32_t SelfDestroyingRoutine(void* argument)
{
    auto* probe = static_cast<SelfEndingProbe*>(argument);
    // From here on the routine uses only the probe, since its Thread object is gone.
    delete probe->thread;
    probe->destroyed.SetGreen();
    probe->gate.Wait(kWaitInfinite);
    return 0;
}

// A thread whose object went on the thread itself finishes on its own; the
// end of the process waits for it before the objects it may still use go.
TEST(Thread, AThreadDestroyedOnItselfIsWaitedForUntilItsRoutineReturns)
{
    auto probe = std::make_shared<SelfEndingProbe>();
    probe->destroyed.SetRed();
    probe->gate.SetRed();
    probe->thread = new Thread(&SelfDestroyingRoutine, probe.get());
    ASSERT_TRUE(probe->thread->Start());
    ASSERT_EQ(probe->destroyed.Wait(kGenerousWait), kWaitObject0);
    // The routine is held at its gate, so this wait has to run out.
    EXPECT_FALSE(Thread::WaitForThreadsFinishingOnTheirOwn(20));
    probe->gate.SetGreen();
    // Also keeps the probe alive long enough, as the routine has only a bare pointer to it.
    EXPECT_TRUE(Thread::WaitForThreadsFinishingOnTheirOwn(kGenerousWait));
}

TEST(Thread, RunsItsRoutineOnlyOnceStarted)
{
    RoutineProbe probe;
    Thread thread(&CountingRoutine, &probe);

    Testing::Settle();
    EXPECT_EQ(probe.runs.load(), 0);
    EXPECT_FALSE(thread.HasEnded());

    EXPECT_TRUE(thread.Start());
    // A second start is refused, and the single run counted below shows that it had no effect.
    EXPECT_FALSE(thread.Start());
    ASSERT_TRUE(thread.WaitForExit(kGenerousWait));
    EXPECT_TRUE(thread.HasEnded());
    EXPECT_EQ(probe.runs.load(), 1);
    EXPECT_EQ(thread.GetExitCode(), 7u);
}

TEST(Thread, WaitingForANeverStartedThreadRunsItsRoutineInFull)
{
    RoutineProbe probe;
    Thread thread(&CountingRoutine, &probe);

    // Nobody called Start, so the wait itself has to set the routine going; a later Start then
    // finds it used up.
    ASSERT_TRUE(thread.WaitForExit(kGenerousWait));
    EXPECT_TRUE(probe.finished.load());
    EXPECT_FALSE(thread.Start());
}

TEST(Thread, DestroyingANeverStartedThreadRunsItsRoutine)
{
    // The destructor at the end of this block must run the routine and wait for it, as both
    // results are read straight afterwards.
    RoutineProbe probe;
    { Thread thread(&CountingRoutine, &probe); }
    EXPECT_EQ(probe.runs.load(), 1);
    EXPECT_TRUE(probe.finished.load());
}

TEST(Thread, WaitForExitTimesOutWhileTheRoutineRunsAndSucceedsAfterwards)
{
    RoutineProbe probe;
    probe.gate.SetRed();
    Thread thread(&CountingRoutine, &probe);
    ASSERT_TRUE(thread.Start());

    EXPECT_FALSE(thread.WaitForExit(20));
    EXPECT_FALSE(thread.HasEnded());

    probe.gate.SetGreen();
    EXPECT_TRUE(thread.WaitForExit(kGenerousWait));
    EXPECT_TRUE(thread.HasEnded());
}

TEST(Thread, AnExceptionInTheRoutineEndsItWithAFailureThatIsLogged)
{
    LogCapture log;
    Thread thread(&ThrowingRoutine, nullptr);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(thread.WaitForExit(kGenerousWait));

    EXPECT_EQ(thread.GetExitCode(), static_cast<uint32_t>(E_FAIL));
    EXPECT_TRUE(LogCapture::Contains("routine broke"));
}

// The routine holds on until the wait's limit has passed and been logged:
// the thread is waited for on and never killed.
RoutineProbe* gSlowProbe = nullptr;

TEST(Thread, AWaitPastItsLimitIsLoggedAndTheThreadIsWaitedFor)
{
    LogCapture log;
    RoutineProbe probe;
    probe.gate.SetRed();
    gSlowProbe = &probe;
    // The lambda captures nothing, so it reaches the probe through the global pointer. The first
    // logged message opens the gate; without one, the routine would stay held and Join would not
    // return.
    LogCapture::onMessage.store([] { gSlowProbe->gate.SetGreen(); });

    Thread thread(&CountingRoutine, &probe);
    ASSERT_TRUE(thread.Start());
    thread.Join(20);

    EXPECT_TRUE(probe.finished.load());
    EXPECT_TRUE(thread.HasEnded());
    EXPECT_TRUE(LogCapture::Contains("still running after 20 ms"));
    gSlowProbe = nullptr;
}

TEST(Thread, APrioritySetBeforeTheStartAppliesWhenTheThreadRuns)
{
    const int base = Platform::ThreadPriority::GetNice(Platform::ThreadPriority::CurrentThreadId());
    RoutineProbe probe;
    Thread thread(&NiceReportingRoutine, &probe);

    // Lowering a thread's priority is always allowed.
    EXPECT_TRUE(thread.SetPriority(-2));
    EXPECT_EQ(thread.GetPriority(), -2);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(thread.WaitForExit(kGenerousWait));
    // Priority -2 adds 10 to the nice value, which stops at 19: a base of 0 gives 10, a base of 12
    // gives 19 and not 22.
    EXPECT_EQ(probe.nice.load(), std::min(base + 10, 19));
}

} // namespace
} // namespace KW
