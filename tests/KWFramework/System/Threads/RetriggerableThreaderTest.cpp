/*
 * Checks a reusable thread that runs one work item per accepted trigger, reports its result and
 * done event, and stops without killing or losing an item. Most tests trigger, wait for the done
 * event and then read the result. Held workers stay inside their item until Finish, which makes
 * the busy state observable, and RunRecord collects the ids of items that have run. Small
 * subclasses of the threader and of the worker cover the hooks, items overtaken by a stop, and an
 * owner released by its own item.
 */
#include "KWFramework/System/RetriggerableThreader.h"

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/System/LEvent.h"
#include "ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace KW {
namespace {

using Testing::kGenerousWait;
using Testing::LogCapture;
using Testing::RecordingWorker;
using Testing::RunRecord;

class Parameter : public virtual LRefCountedObject {};

class RetriggerableThreaderTest : public ::testing::Test {
protected:
    // By default the item runs through at once and returns S_OK. A Held item needs a later Finish,
    // or whatever waits for its end goes on waiting.
    RCPtr<RecordingWorker> MakeWorker(int id, RecordingWorker::Start start = RecordingWorker::Start::Free,
                                      RecordingWorker::Outcome outcome = RecordingWorker::Outcome::Return,
                                      KWRESULT result = S_OK)
    {
        return RCPtr<RecordingWorker>(new RecordingWorker(record, id, start, outcome, result));
    }

    static bool IsSet(const RCPtr<LEvent>& event, uint32_t milliseconds)
    {
        // With zero milliseconds this only looks at the event's present state and does not block.
        return event->Wait(milliseconds) == kWaitObject0;
    }

    // Declared before the threader, so destroyed after it: items still running while the threader
    // shuts down write into this record.
    RunRecord record;
    RCPtr<LEvent> done{new LEvent()};
    RetriggerableThreader threader{"test threader"};
};

TEST_F(RetriggerableThreaderTest, RunsTheWorkerWithItsParameterAndSetsTheDoneEvent)
{
    // The result 5 is neither S_OK nor a failure code, so finding it in GetResult shows that the
    // worker's own value is passed through.
    const auto worker = MakeWorker(1, RecordingWorker::Start::Free, RecordingWorker::Outcome::Return, 5);
    const RCPtr<LRefCountedObject> parameter(new Parameter());

    ASSERT_EQ(threader.Trigger(worker, parameter, done, 0), S_OK);
    ASSERT_TRUE(IsSet(done, kGenerousWait));

    EXPECT_EQ(worker->LastParameter(), parameter.Get());
    EXPECT_EQ(threader.GetResult(), 5);
    // Read directly after the done event, so the threader must be free by the time a waiter sees
    // the event.
    EXPECT_FALSE(threader.IsBusy());
    EXPECT_EQ(threader.ToString(), "test threader");
}

TEST_F(RetriggerableThreaderTest, RunsOneItemPerTriggerAgainAndAgain)
{
    const auto worker = MakeWorker(1);
    for (int i = 0; i < 100; ++i) {
        // Each round triggers as soon as the event is seen; a threader still busy at that moment
        // would refuse with E_FAIL.
        ASSERT_EQ(threader.Trigger(worker, nullptr, done, 0), S_OK) << i;
        ASSERT_TRUE(IsSet(done, kGenerousWait)) << i;
    }
    EXPECT_EQ(worker->Runs(), 100);
}

TEST_F(RetriggerableThreaderTest, ATriggerWhileBusyFailsAndChangesNothing)
{
    const auto first = MakeWorker(1, RecordingWorker::Start::Held);
    const auto second = MakeWorker(2);
    const RCPtr<LEvent> secondDone(new LEvent());
    // Set beforehand, because only an event that is already set can show an unwanted reset.
    secondDone->Set();

    ASSERT_EQ(threader.Trigger(first, nullptr, done, 0), S_OK);
    ASSERT_TRUE(first->WaitUntilStarted());
    EXPECT_TRUE(threader.IsBusy());

    EXPECT_EQ(threader.Trigger(second, nullptr, secondDone, 0), E_FAIL);
    EXPECT_TRUE(IsSet(secondDone, 0)) << "a refused trigger must not reset its done event";

    first->Finish();
    ASSERT_TRUE(IsSet(done, kGenerousWait));
    // Gives a wrongly accepted second item time to run before the record is checked.
    Testing::Settle();
    EXPECT_EQ(record.Ids(), std::vector<int>{1});
    EXPECT_EQ(second->Runs(), 0);
}

TEST_F(RetriggerableThreaderTest, TheTriggerResetsTheDoneEventAndTheEndSetsItAlsoAfterAFailure)
{
    // The worker returns this failure normally, without throwing, so the done event has to be set
    // on the ordinary path whatever the result.
    const auto worker = MakeWorker(1, RecordingWorker::Start::Held, RecordingWorker::Outcome::Return, E_ABORT);
    done->Set();

    ASSERT_EQ(threader.Trigger(worker, nullptr, done, 0), S_OK);
    ASSERT_TRUE(worker->WaitUntilStarted());
    // The item is held, so the event set above can only read as unset here if Trigger reset it.
    EXPECT_FALSE(IsSet(done, 0));

    worker->Finish();
    ASSERT_TRUE(IsSet(done, kGenerousWait));
    EXPECT_EQ(threader.GetResult(), E_ABORT);
}

// A caller that sees the threader free triggers the next item at once, as
// the engine's rescans do, sharing one done event: the end of the item
// before must not set that event once the next item has begun. Repeated, so
// that the end of the one before is caught at every point.
TEST_F(RetriggerableThreaderTest, ADoneEventSharedByTheItemsTellsOnlyTheEndOfTheItemRunning)
{
    const auto quick = MakeWorker(1);
    for (int round = 0; round < 2000; ++round) {
        ASSERT_EQ(threader.Trigger(quick, nullptr, done, 0), S_OK) << round;
        // Waits on the busy flag and not on the event, to reach the next trigger as early as
        // possible. Together with the tests that trigger right after the event, this demands that
        // neither sign of the end can be seen well before the other: free without the event being
        // settled, or the event while still busy.
        while (threader.IsBusy())
            std::this_thread::yield();
        const auto held = MakeWorker(2, RecordingWorker::Start::Held);
        ASSERT_EQ(threader.Trigger(held, nullptr, done, 0), S_OK) << round;
        ASSERT_TRUE(held->WaitUntilStarted()) << round;
        // If the end of the quick item set the event late, after this trigger had reset it, the
        // event would read as set although the held item is still running.
        ASSERT_FALSE(IsSet(done, 0)) << "the item before told the running one done, round " << round;
        held->Finish();
        ASSERT_TRUE(IsSet(done, kGenerousWait)) << round;
    }
}

TEST_F(RetriggerableThreaderTest, AnExceptionInTheWorkIsLoggedAndBecomesAFailedResult)
{
    // Must exist before the item throws, so that the message is caught.
    LogCapture log;
    const auto broken = MakeWorker(1, RecordingWorker::Start::Free, RecordingWorker::Outcome::Throw);

    ASSERT_EQ(threader.Trigger(broken, nullptr, done, 0), S_OK);
    ASSERT_TRUE(IsSet(done, kGenerousWait));
    EXPECT_EQ(threader.GetResult(), E_FAIL);
    EXPECT_TRUE(LogCapture::Contains("work item 1 broke"));
    EXPECT_TRUE(LogCapture::Contains("test threader"));

    // The same threader must survive the exception, and the new result must replace the E_FAIL
    // left by the broken item.
    const auto next = MakeWorker(2);
    ASSERT_EQ(threader.Trigger(next, nullptr, done, 0), S_OK);
    ASSERT_TRUE(IsSet(done, kGenerousWait));
    EXPECT_EQ(threader.GetResult(), S_OK);
}

TEST_F(RetriggerableThreaderTest, ATriggerAfterStopFails)
{
    threader.StopAndWait();
    EXPECT_TRUE(threader.IsStopping());
    EXPECT_EQ(threader.Trigger(MakeWorker(1), nullptr, done, 0), E_FAIL);
    // A refused trigger must not leave the threader marked busy.
    EXPECT_FALSE(threader.IsBusy());
}

TEST(RetriggerableThreader, DestructionWaitsForTheRunningItemInsteadOfKillingIt)
{
    RunRecord record;
    const RCPtr<RecordingWorker> worker(
        new RecordingWorker(record, 1, RecordingWorker::Start::Held));
    // Declared outside the block because it has to outlive the threader: it opens the way for the
    // item while the threader's destructor is waiting.
    std::thread releaser;
    {
        RetriggerableThreader threader("busy");
        // The done event is optional; without one the item still runs.
        ASSERT_EQ(threader.Trigger(worker, nullptr, nullptr, 0), S_OK);
        ASSERT_TRUE(worker->WaitUntilStarted());
        releaser = std::thread([&] {
            Testing::Settle();
            worker->Finish();
        });
    }
    // Checked before the join, so it is the destructor and not the join that must have waited for
    // the item.
    EXPECT_EQ(record.Ids(), std::vector<int>{1});
    releaser.join();
}

class HookCountingThreader : public RetriggerableThreader {
public:
    HookCountingThreader() : RetriggerableThreader("hooks") {}
    // The thread has to end while this class is still whole. Once this destructor is over, the
    // hooks overridden here and their counters are gone.
    ~HookCountingThreader() override { StopAndWait(); }

    std::atomic<int> starts{0};
    std::atomic<int> ends{0};

protected:
    void OnThreadStart() override { starts.fetch_add(1); }
    void OnThreadEnd() override { ends.fetch_add(1); }
};

TEST(RetriggerableThreader, HooksRunOnceAroundTheLoopAlsoWhenNeverTriggered)
{
    RunRecord record;
    {
        HookCountingThreader threader;
        const RCPtr<LEvent> done(new LEvent());
        const RCPtr<RecordingWorker> worker(new RecordingWorker(record, 1));
        ASSERT_EQ(threader.Trigger(worker, nullptr, done, 0), S_OK);
        ASSERT_EQ(done->Wait(kGenerousWait), kWaitObject0);
        ASSERT_EQ(threader.Trigger(worker, nullptr, done, 0), S_OK);
        ASSERT_EQ(done->Wait(kGenerousWait), kWaitObject0);
        // The end hook runs on the thread, so its counter is settled only after this wait. The
        // destructor then stops a second time, which must do no harm.
        threader.StopAndWait();
        EXPECT_EQ(threader.starts.load(), 1);
        EXPECT_EQ(threader.ends.load(), 1);
    }
    {
        HookCountingThreader idle;
        // No item was ever handed over, yet the stop must still see the thread pass through both
        // hooks.
        idle.StopAndWait();
        EXPECT_EQ(idle.starts.load(), 1);
        EXPECT_EQ(idle.ends.load(), 1);
    }
}

// Counts what the threader did with its items.
class SkipCountingWorker : public LThreadWorker {
public:
    KWRESULT DoWork(RCPtr<LRefCountedObject>*) override
    {
        runs.fetch_add(1);
        return S_OK;
    }
    void SkipWork(RCPtr<LRefCountedObject>* parameter) override
    {
        skipped.fetch_add(1);
        // Keeps the bare address for comparison only and takes no reference; the test itself keeps
        // the parameter alive.
        skippedParameter = parameter != nullptr ? parameter->Get() : nullptr;
    }

    std::atomic<int> runs{0};
    std::atomic<int> skipped{0};
    std::atomic<LRefCountedObject*> skippedParameter{nullptr};
};

// Its thread begins its loop only once it is stopping, so that a trigger
// made before hands over an item that the stop comes before.
class LateThreader : public RetriggerableThreader {
public:
    LateThreader() : RetriggerableThreader("late") {}
    ~LateThreader() override { StopAndWait(); }

protected:
    void OnThreadStart() override
    {
        // Holds the thread ahead of its loop. Only a stop ends this wait, so an item triggered
        // earlier is certain to be still untouched when the stop arrives.
        while (!IsStopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// An item a stop came before is never lost: its worker hears that it was
// skipped (the owner's trigger may have begun something that must end),
// its done event is set and the result says it was aborted.
TEST(RetriggerableThreader, AnItemTheStopCameBeforeIsSkippedAndItsDoneEventSet)
{
    const RCPtr<SkipCountingWorker> worker(new SkipCountingWorker());
    const RCPtr<LRefCountedObject> parameter(new Parameter());
    const RCPtr<LEvent> done(new LEvent());
    LateThreader threader;
    // Accepted with S_OK although the thread cannot take the item yet; from here on the threader
    // owes it an ending.
    ASSERT_EQ(threader.Trigger(worker, parameter, done, 0), S_OK);
    threader.StopAndWait();
    // No waiting time is needed: StopAndWait returns only after the skipped item has been dealt
    // with.
    EXPECT_EQ(done->Wait(0), kWaitObject0);
    EXPECT_EQ(worker->runs.load(), 0);
    EXPECT_EQ(worker->skipped.load(), 1);
    EXPECT_EQ(worker->skippedParameter.load(), parameter.Get());
    EXPECT_EQ(threader.GetResult(), E_ABORT);
    EXPECT_FALSE(threader.IsBusy());
    EXPECT_EQ(threader.Trigger(worker, parameter, done, 0), E_FAIL);
    EXPECT_EQ(worker->skipped.load(), 1) << "a trigger after the stop hands nothing over";
}

// Owns a threader and runs itself on it, as the update engine does.
class SelfRunningOwner : public LThreadWorker {
public:
    explicit SelfRunningOwner(std::atomic<bool>& destroyed) : mDestroyed(destroyed) {}
    ~SelfRunningOwner() override { mDestroyed.store(true); }

    // The threader gets a counted pointer to its own owner, so the owner lives on while its item
    // runs, even after the caller has let go.
    KWRESULT Start(const RCPtr<LEvent>& done) { return mThreader.Trigger(RCPtr<LThreadWorker>(this), nullptr, done, 0); }

    KWRESULT DoWork(RCPtr<LRefCountedObject>*) override
    {
        mStarted.SetGreen();
        mGate.Wait(kWaitInfinite);
        return S_OK;
    }

    TrafficLight mStarted;
    TrafficLight mGate;

private:
    std::atomic<bool>& mDestroyed;
    // Destroyed together with the owner. If the item drops the last reference, that happens on
    // this very thread, and a destructor waiting for the thread's end would never return.
    RetriggerableThreader mThreader{"self-running"};
};

TEST(RetriggerableThreader, AnOwnerReleasedLastByItsOwnWorkItemGoesWithoutWaitingForItself)
{
    std::atomic<bool> destroyed{false};
    const RCPtr<LEvent> done(new LEvent());
    RCPtr<SelfRunningOwner> owner(new SelfRunningOwner(destroyed));
    // Stays valid after the owner pointer is cleared, because the running item holds a reference;
    // it is not used again once the gate is green.
    SelfRunningOwner* raw = owner.Get();
    ASSERT_EQ(owner->Start(done), S_OK);
    ASSERT_EQ(raw->mStarted.Wait(kGenerousWait), kWaitObject0);

    owner = nullptr;
    EXPECT_FALSE(destroyed.load());
    raw->mGate.SetGreen();

    EXPECT_EQ(done->Wait(kGenerousWait), kWaitObject0);
    // Polled, because the last reference may be dropped shortly after the done event is set.
    EXPECT_TRUE(Testing::Eventually([&] { return destroyed.load(); }));
}

} // namespace
} // namespace KW
