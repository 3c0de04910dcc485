#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/System/LEvent.h"
#include "KWFramework/System/LThreadWorker.h"
#include "KWFramework/System/Thread.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace KW {

// Keeps one thread and runs one work item on it each time it is triggered.
// The thread is made suspended and first runs at the first trigger; between
// items it sleeps. Owned by value.
//
// Trigger, SetName and the destructor are called by the owner (several
// threads may trigger: triggers are serialised). The work item, and its
// done event, run and are set on the threader's thread.
//
// Destruction stops the thread cooperatively: it ends after the item it is
// running, and the destructor waits for that however long it takes. A
// class that overrides the hooks calls StopAndWait in its own destructor,
// so that the hooks still find it.
class RetriggerableThreader {
public:
    explicit RetriggerableThreader(std::string name = {});
    RetriggerableThreader(const RetriggerableThreader&) = delete;
    RetriggerableThreader& operator=(const RetriggerableThreader&) = delete;
    virtual ~RetriggerableThreader();

    virtual std::string ToString() const;
    void SetName(std::string name);

    // Hands the worker and its parameter to the thread, which runs
    // worker->DoWork(&parameter) at the given priority and then sets the done
    // event (also when the work failed). The trigger resets the done event,
    // always after the previous item has set its own: an event shared by
    // the items is never left set by the one before.
    // E_FAIL while an item is running, after stop, or when the thread cannot
    // be woken; nothing changes then. An item handed over before a stop
    // either runs or, when the stop came first, gets worker->SkipWork
    // instead (its result E_ABORT); either way its done event is set.
    KWRESULT Trigger(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& parameter,
                     const RCPtr<LEvent>& doneEvent, int32_t priority);

    // True from a trigger until its item has finished. A thread that has
    // ended is never busy.
    bool IsBusy();

    // What the last item's DoWork returned; E_FAIL when it threw, E_ABORT
    // when it was skipped.
    KWRESULT GetResult() const;

    // Sets stop, wakes the thread and waits until it has ended, starting a
    // thread that never ran so that it ends at once. An item triggered but
    // not yet begun is skipped (see Trigger). Does not wait when called on
    // the threader's own thread. Later calls do nothing more.
    void StopAndWait();
    bool IsStopping() const;

    Thread& GetThread() { return mThread; }

protected:
    // Called on the thread before its first item and after its last.
    virtual void OnThreadStart() {}
    virtual void OnThreadEnd() {}

private:
    struct Loop;

    static uint32_t Run(void* argument);

    // Shared with the thread: a threader destroyed by its own item (the item
    // held the last hold on the threader's owner) leaves the loop enough to
    // finish.
    std::shared_ptr<Loop> mLoop;
    std::mutex mTriggerMutex;
    bool mStarted = false;
    Thread mThread;
};

} // namespace KW
