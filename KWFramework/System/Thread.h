#pragma once

#include <cstdint>
#include <memory>

namespace KW {

// One operating-system thread that is made suspended: it runs its routine
// only once Start (or a wait for its end) lets it go, and the routine runs
// once. A thread is never killed: destroying the object waits for the
// routine to return, however long that takes, and logs each time a wait of
// kExitWaitMilliseconds passes without it.
//
// The owner calls Start, SetPriority and the destructor; any thread may call
// HasEnded and WaitForExit. A Thread destroyed on its own thread (its
// routine released the last hold on its owner) does not wait for itself:
// the thread finishes on its own, and the end of the process waits for it
// (WaitForThreadsFinishingOnTheirOwn) before the process-wide objects go.
class Thread {
public:
    using Routine = uint32_t (*)(void* argument);

    static constexpr uint32_t kExitWaitMilliseconds = 60000;

    // Normal, above normal and highest: larger values are served first.
    static constexpr int32_t kPriorityNormal = 0;
    static constexpr int32_t kPriorityAboveNormal = 1;
    static constexpr int32_t kPriorityHighest = 2;

    Thread(Routine routine, void* argument);
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    virtual ~Thread();

    // Lets a suspended thread run; false when it was started already or
    // could not be made.
    bool Start();

    // True once the routine has returned, and for a thread that could not
    // be made.
    bool HasEnded() const;

    // Waits up to milliseconds for the routine to return. A thread that was
    // never started is started, and its routine runs in full. False on
    // time-out, and when called on the thread itself.
    bool WaitForExit(uint32_t milliseconds);

    // Waits for the routine's end without a limit (starting a thread that
    // never started) and collects the thread, logging each time
    // logAfterMilliseconds pass. Called by the owner's thread only.
    void Join(uint32_t logAfterMilliseconds = kExitWaitMilliseconds);

    // The priority the thread is asked to run at. It orders the framework's
    // own work; the system's nice value follows where the system allows it
    // (lowering a thread always is, raising one needs a privilege). False
    // when the system refused.
    bool SetPriority(int32_t priority);
    int32_t GetPriority() const;

    // Kept for callers; the system's scheduler has no separate boost.
    bool SetPriorityBoost(bool enable);

    bool IsCurrentThread() const;

    // What the routine returned (E_FAIL when it threw); 0 until it returned.
    uint32_t GetExitCode() const;

    // Waits up to milliseconds for the threads whose Thread object was
    // destroyed on the thread itself to return from their routines; false
    // on time-out. The exit pass calls it before it destroys the
    // process-wide objects such a thread may still be using.
    static bool WaitForThreadsFinishingOnTheirOwn(uint32_t milliseconds);

private:
    struct State;

    static void Entry(std::shared_ptr<State> state);

    // Shared with the thread, which keeps it while it runs.
    std::shared_ptr<State> mState;
};

} // namespace KW
