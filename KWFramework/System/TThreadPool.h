#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/System/EventPool.h"
#include "KWFramework/System/LEvent.h"
#include "KWFramework/System/LThreadWorker.h"
#include "KWFramework/System/Mutex.h"
#include "KWFramework/System/RetriggerableThreader.h"
#include "KWFramework/Utilities/Storage/ReuseAllocator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace KW {

// Runs work items on a fixed set of threaders. An item starts at once on a
// free worker; otherwise it waits in a queue that a dispatcher threader
// hands out, highest priority first and, within one priority, in the order
// queued. A pool with one worker runs its items strictly in that order: a
// new item never passes one that waits.
//
// Made with new and held by RCPtr: the dispatcher holds the pool while it
// runs. QueueWork may be called from any thread. Destroying the pool drops
// the waiting items and waits, however long it takes, for the items that
// run; no thread is killed.
template <class TThreader = RetriggerableThreader>
class TThreadPool : public LThreadWorker {
public:
    // A queued work item. Its memory comes from one process-wide reuse pool.
    class LWorkerParams final : public virtual LRefCountedObject {
    public:
        LWorkerParams(RCPtr<LThreadWorker> worker, RCPtr<LRefCountedObject> parameter, int32_t priority);

        static void* operator new(std::size_t size);
        static void operator delete(void* record) noexcept;
        static ReuseAllocator<LWorkerParams, 1>& GetAllocator();

        RCPtr<LThreadWorker> worker;
        RCPtr<LRefCountedObject> parameter;
        int32_t priority;
    };

    // The threads stay suspended until their first item.
    TThreadPool(uint32_t workerCount, int32_t queuePriority);
    ~TThreadPool() override;

    // Runs the item at once on a free worker or queues it. Items given to a
    // pool without workers, or one that is shutting down, are dropped.
    void QueueWork(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& parameter, int32_t priority);

    // The index of the worker that took the item, or -1 when none was free
    // (or items wait on a pool with one worker).
    int32_t TryStartWork(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& parameter,
                         int32_t priority);

    // The dispatcher, run on the queue threader.
    KWRESULT DoWork(RCPtr<LRefCountedObject>* parameter) override;

    std::string GetName() const override;
    void SetName(std::string name);

    int32_t GetWorkerCount() const { return mWorkerCount.load(); }
    size_t GetQueueLength() const;

    // Waits until no item is queued, no worker runs one and the dispatcher
    // holds none, at most timeoutMs; true when the pool went idle: every
    // item has then been let go. Items queued meanwhile are waited for too.
    bool WaitUntilIdle(uint32_t timeoutMs);

private:
    KWRESULT DispatchQueue();

    std::atomic<int32_t> mWorkerCount;
    const uint32_t mWorkerSlots;
    std::unique_ptr<TThreader[]> mWorkers;
    // One per worker, set each time it finishes an item.
    EventPool mFreeEvents;
    mutable std::mutex mNameMutex;
    std::string mName;
    TThreader mQueueThreader;
    // Set while no dispatcher run is in progress.
    RCPtr<LEvent> mDispatcherIdle;
    // Ascending priority; among equal priorities the item queued last first.
    std::vector<RCPtr<LWorkerParams>> mQueue;
    // Guards the queue and every look at a worker's busy state and trigger.
    mutable Mutex mQueueLock;
    const int32_t mQueuePriority;
};

extern template class TThreadPool<RetriggerableThreader>;

} // namespace KW
