/*
 * Runs a routine on a std::thread that is created at once but held at a gate until Start or a wait
 * for its end opens it. The Thread object and the running thread share one State, so either may go
 * first. Entry waits for resumeGate, turns doneGate red, opens enteredGate, runs the routine and
 * turns doneGate green again. The destructor joins the thread, or detaches it when called on that
 * thread itself.
 */
#include "KWFramework/System/Thread.h"

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/System/LightweightLock.h"
#include "KWFramework/System/ThreadLog.h"
#include "KWFramework/System/TrafficLight.h"
#include "KWFramework/System/WaitResult.h"
#include "Platform/System/ThreadPriority.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

namespace KW {

namespace {

enum : uint32_t {
    kCreatedSuspended = 0,
    kStarted = 1,
    kCreationFailed = 2,
    kStartedByWait = 3,
};

// The threads that finish on their own: their Thread object was destroyed
// on the thread itself. Never destroyed, as the exit pass uses it.
struct OwnFinishers {
    std::mutex lock;
    std::condition_variable finished;
    int running = 0;
};

OwnFinishers& GetOwnFinishers()
{
    static OwnFinishers* const finishers = new OwnFinishers;
    return *finishers;
}

std::string DescribeThread(std::thread::id id)
{
    std::ostringstream text;
    text << "Thread " << id;
    return text.str();
}

} // namespace

struct Thread::State {
    Routine routine = nullptr;
    void* argument = nullptr;

    // Made and collected by the owner only.
    std::thread handle;
    // Stays valid after a join or detach, when handle.get_id() would give the empty id.
    std::thread::id id;

    // Guards the start state and the scheduling fields.
    LightweightLock lock;
    uint32_t startState = kCreatedSuspended;
    pid_t systemThreadId = 0; // while the thread runs
    // The nice value found on entry; targets are worked out from it, so repeated priority changes
    // do not add up.
    int baseNice = 0;
    int32_t priority = kPriorityNormal;
    bool priorityBoost = true;

    std::atomic<bool> entered{false};
    std::atomic<uint32_t> exitCode{0};
    // Green until the thread is let go.
    TrafficLight resumeGate;
    // Green once the routine has begun; never turns red again.
    TrafficLight enteredGate;
    // Green while the routine is not running.
    TrafficLight doneGate;
    // Set on the thread itself when its object was destroyed there.
    bool finishesOnItsOwn = false;
};

namespace {

// Called under the state's lock.
bool ApplyPriority(pid_t systemThreadId, int baseNice, int32_t priority)
{
    const int target = Platform::ThreadPriority::NiceForPriority(baseNice, priority);
    if (Platform::ThreadPriority::GetNice(systemThreadId) == target)
        return true;
    return Platform::ThreadPriority::SetNice(systemThreadId, target) == 0;
}

} // namespace

Thread::Thread(Routine routine, void* argument)
    : mState(std::make_shared<State>())
{
    mState->routine = routine;
    mState->argument = argument;
    // Green from the start because no routine is running, so green alone does not mean ended:
    // HasEnded and WaitForExit look at entered too.
    mState->doneGate.SetGreen();
    try {
        mState->handle = std::thread(&Thread::Entry, mState);
        // Entry may already be running but does not read the id; the routine, which may, is held
        // back until the gate opens.
        mState->id = mState->handle.get_id();
    } catch (const std::system_error&) {
        LightweightLock::Guard guard(mState->lock);
        mState->startState = kCreationFailed;
    }
}

Thread::~Thread()
{
    if (!mState->handle.joinable())
        return;
    if (IsCurrentThread()) {
        // The routine released the last hold on this object's owner; it
        // returns soon and the thread ends by itself, counted until then.
        {
            OwnFinishers& finishers = GetOwnFinishers();
            // Counted before the detach, so the exit wait cannot miss this thread.
            std::lock_guard guard(finishers.lock);
            ++finishers.running;
        }
        // A plain bool is enough: Entry reads it later on this same thread.
        mState->finishesOnItsOwn = true;
        mState->handle.detach();
        return;
    }
    Join();
}

bool Thread::Start()
{
    LightweightLock::Guard guard(mState->lock);
    if (mState->startState != kCreatedSuspended)
        return false;
    mState->startState = kStarted;
    mState->resumeGate.SetGreen();
    return true;
}

bool Thread::HasEnded() const
{
    LightweightLock::Guard guard(mState->lock);
    // Entry turns doneGate red before it stores entered, so once entered is true a green doneGate
    // means the routine has ended.
    if (mState->entered.load())
        return mState->doneGate.IsGreen();
    return mState->startState == kCreationFailed;
}

bool Thread::WaitForExit(uint32_t milliseconds)
{
    if (IsCurrentThread())
        return false;
    {
        LightweightLock::Guard guard(mState->lock);
        if (mState->startState == kCreationFailed)
            return true;
        if (mState->entered.load() && mState->doneGate.IsGreen())
            return true;
        if (mState->startState == kCreatedSuspended) {
            // Without this the destructor would wait forever for a thread nobody started.
            mState->startState = kStartedByWait;
            mState->resumeGate.SetGreen();
        }
    }
    // A thread that has been let go begins its routine at once.
    mState->enteredGate.Wait(kWaitInfinite);
    // doneGate is waited on after enteredGate, since its initial green would otherwise pass for an
    // end. The time limit counts from here.
    return mState->doneGate.Wait(milliseconds) == kWaitObject0;
}

void Thread::Join(uint32_t logAfterMilliseconds)
{
    // On the thread itself WaitForExit returns false at once, so the loop below would not end.
    if (!mState->handle.joinable() || IsCurrentThread())
        return;
    uint64_t waited = 0;
    while (!WaitForExit(logAfterMilliseconds)) {
        waited += logAfterMilliseconds;
        LogThreadMessage(DescribeThread(mState->id) + " is still running after " + std::to_string(waited) +
                         " ms; waiting for it to end");
    }
    // doneGate is already green, so this waits just for the last lines of Entry.
    mState->handle.join();
}

bool Thread::SetPriority(int32_t priority)
{
    LightweightLock::Guard guard(mState->lock);
    mState->priority = priority;
    // No id means the thread has not reached Entry or has left its routine; a value stored before
    // Entry is applied there.
    if (mState->systemThreadId == 0)
        return mState->startState != kCreationFailed;
    return ApplyPriority(mState->systemThreadId, mState->baseNice, priority);
}

int32_t Thread::GetPriority() const
{
    LightweightLock::Guard guard(mState->lock);
    return mState->priority;
}

bool Thread::SetPriorityBoost(bool enable)
{
    LightweightLock::Guard guard(mState->lock);
    mState->priorityBoost = enable;
    return mState->startState != kCreationFailed;
}

bool Thread::IsCurrentThread() const
{
    return mState->id == std::this_thread::get_id();
}

uint32_t Thread::GetExitCode() const
{
    return mState->exitCode.load();
}

void Thread::Entry(std::shared_ptr<State> state)
{
    {
        // Done before the gate, so a priority asked for while suspended is in force when the
        // routine begins. Under the lock either Entry sees the new value, or SetPriority sees the
        // id and applies it.
        LightweightLock::Guard guard(state->lock);
        state->systemThreadId = Platform::ThreadPriority::CurrentThreadId();
        state->baseNice = Platform::ThreadPriority::GetNice(state->systemThreadId);
        if (state->priority != kPriorityNormal)
            ApplyPriority(state->systemThreadId, state->baseNice, state->priority);
    }
    state->resumeGate.Wait(kWaitInfinite);

    state->doneGate.SetRed();
    state->entered.store(true);
    state->enteredGate.SetGreen();

    uint32_t result = 0;
    try {
        // An exception leaving the thread's function would end the process through std::terminate,
        // hence the two handlers.
        result = state->routine(state->argument);
    } catch (const std::exception& exception) {
        result = static_cast<uint32_t>(E_FAIL);
        LogThreadMessage(DescribeThread(std::this_thread::get_id()) + " ended by an exception: " + exception.what());
    } catch (...) {
        result = static_cast<uint32_t>(E_FAIL);
        LogThreadMessage(DescribeThread(std::this_thread::get_id()) + " ended by an unknown exception");
    }
    // Stored before doneGate turns green, so whoever has waited reads the final code.
    state->exitCode.store(result);
    {
        LightweightLock::Guard guard(state->lock);
        // The system may reuse the id once the thread is gone; clearing it keeps SetPriority from
        // changing another thread's nice value.
        state->systemThreadId = 0;
    }
    state->doneGate.SetGreen();
    if (state->finishesOnItsOwn) {
        OwnFinishers& finishers = GetOwnFinishers();
        std::lock_guard guard(finishers.lock);
        --finishers.running;
        finishers.finished.notify_all();
    }
}

bool Thread::WaitForThreadsFinishingOnTheirOwn(uint32_t milliseconds)
{
    OwnFinishers& finishers = GetOwnFinishers();
    std::unique_lock guard(finishers.lock);
    // The condition is tested before sleeping and again at the limit, so 0 milliseconds simply
    // looks.
    return finishers.finished.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                       [&] { return finishers.running == 0; });
}

} // namespace KW
