/*
 * Hands work items to a fixed set of threaders. QueueWork offers the item to TryStartWork first,
 * and puts it in the queue only if no worker takes it. The item that ends an empty queue triggers
 * the queue threader with the pool itself as the worker, so DoWork and DispatchQueue run there.
 * That run waits for a worker's free event, gives that worker the back of the queue, and ends when
 * it has emptied the queue. The queue lock joins each look at a worker's busy state with its
 * trigger.
 */
#include "KWFramework/System/TThreadPool.h"

#include "KWFramework/System/MutexLock.h"
#include "KWFramework/System/ThreadLog.h"
#include "KWFramework/System/WaitResult.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

namespace KW {

template <class TThreader>
TThreadPool<TThreader>::LWorkerParams::LWorkerParams(RCPtr<LThreadWorker> worker_, RCPtr<LRefCountedObject> parameter_,
                                                     int32_t priority_)
    : worker(std::move(worker_)), parameter(std::move(parameter_)), priority(priority_)
{
}

template <class TThreader>
ReuseAllocator<typename TThreadPool<TThreader>::LWorkerParams, 1>& TThreadPool<TThreader>::LWorkerParams::GetAllocator()
{
    // Never destroyed: pools that other process-wide objects own may give
    // items back while the process ends, after any static would be gone.
    static auto* const allocator = new ReuseAllocator<LWorkerParams, 1>(ReuseAllocator<LWorkerParams, 1>::Locking::Locked);
    return *allocator;
}

template <class TThreader>
void* TThreadPool<TThreader>::LWorkerParams::operator new(std::size_t size)
{
    // A null record becomes std::bad_alloc, which QueueWork catches to log and drop the item.
    void* record = size == sizeof(LWorkerParams) ? GetAllocator().Allocate() : nullptr;
    if (record == nullptr)
        throw std::bad_alloc();
    return record;
}

template <class TThreader>
void TThreadPool<TThreader>::LWorkerParams::operator delete(void* record) noexcept
{
    GetAllocator().Free(record);
}

template <class TThreader>
TThreadPool<TThreader>::TThreadPool(uint32_t workerCount, int32_t queuePriority)
    : mWorkerCount(static_cast<int32_t>(workerCount)),
      mWorkerSlots(workerCount),
      mWorkers(new TThreader[workerCount]),
      mFreeEvents(workerCount),
      mQueueThreader("LThreadPool::mQueueThreader"),
      mDispatcherIdle(new LEvent()),
      mQueuePriority(queuePriority)
{
    mQueue.reserve(16);
    // The first item to be queued waits on this event, and no dispatcher run has come before it to
    // set it.
    mDispatcherIdle->Set();
}

template <class TThreader>
TThreadPool<TThreader>::~TThreadPool()
{
    mWorkerCount.store(0);
    // Swapped out under the lock but released after it, because letting an item go may run the
    // destructors of its worker and parameter.
    std::vector<RCPtr<LWorkerParams>> dropped;
    {
        MutexLock lock(mQueueLock);
        dropped.swap(mQueue);
    }
    dropped.clear();

    // A dispatcher that waits for a free worker wakes, finds the queue empty
    // and ends, even while every worker is still busy.
    for (uint32_t i = 0; i < mFreeEvents.GetCount(); ++i)
        mFreeEvents.GetEvent(i)->Set();
    // The dispatcher stops before the workers, so that it cannot trigger one that has already
    // ended.
    mQueueThreader.StopAndWait();
    for (uint32_t i = mWorkerSlots; i-- > 0;)
        mWorkers[i].StopAndWait();
}

template <class TThreader>
void TThreadPool<TThreader>::QueueWork(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& parameter,
                                       int32_t priority)
{
    if (TryStartWork(worker, parameter, priority) >= 0 || mWorkerCount.load() == 0)
        return;

    RCPtr<LWorkerParams> item;
    try {
        item = new LWorkerParams(worker, parameter, priority);
    } catch (const std::bad_alloc&) {
        LogThreadMessage("Thread pool \"" + GetName() + "\" dropped a work item: out of memory");
        return;
    }

    // Declared after the item, so a dropped item is released outside the lock.
    MutexLock lock(mQueueLock);
    // Tested again under the lock: the destructor zeroes the count before it empties the queue, so
    // an item either goes in early enough to be dropped there or is turned away here.
    if (mWorkerCount.load() == 0)
        return;
    // Inserts before the first entry of equal or higher priority. With priorities 1, 5, 9 queued,
    // a new 5 goes in at index 1; the dispatcher, taking from the back, hands out 9, the older 5,
    // the new 5, then 1.
    const auto position = std::find_if(mQueue.begin(), mQueue.end(),
                                       [priority](const RCPtr<LWorkerParams>& queued) { return queued->priority >= priority; });
    const bool wasEmpty = mQueue.empty();
    mQueue.insert(position, std::move(item));
    if (!wasEmpty)
        return;

    // A dispatcher run that is still ending needs the lock no more: it ended
    // its last look at the queue when it found it empty.
    mDispatcherIdle->Wait(kWaitInfinite);
    const RCPtr<LThreadWorker> self(this);
    // Trigger can fail after it has reset the event, and then no run would set it again.
    if (Failed(mQueueThreader.Trigger(self, RCPtr<LRefCountedObject>(this), mDispatcherIdle, mQueuePriority)))
        mDispatcherIdle->Set();
}

template <class TThreader>
int32_t TThreadPool<TThreader>::TryStartWork(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& parameter,
                                             int32_t priority)
{
    for (int32_t i = 0; i < mWorkerCount.load(); ++i) {
        MutexLock lock(mQueueLock);
        // Keeps the order on a pool with one worker. With several, a free worker takes the new
        // item even while others wait.
        if (!mQueue.empty() && mWorkerCount.load() == 1)
            return -1;
        TThreader& threader = mWorkers[static_cast<uint32_t>(i)];
        if (threader.IsBusy())
            continue;
        threader.SetName(worker ? worker->GetName() : std::string());
        if (Succeeded(threader.Trigger(worker, parameter, mFreeEvents.GetEvent(static_cast<uint32_t>(i)), priority)))
            return i;
    }
    return -1;
}

template <class TThreader>
KWRESULT TThreadPool<TThreader>::DoWork(RCPtr<LRefCountedObject>*)
{
    return DispatchQueue();
}

template <class TThreader>
KWRESULT TThreadPool<TThreader>::DispatchQueue()
{
    for (;;) {
        const int32_t index = mFreeEvents.Wait(kWaitInfinite);
        RCPtr<LWorkerParams> item;
        bool queueEmptied = false;
        {
            MutexLock lock(mQueueLock);
            if (mQueue.empty() || index < 0)
                return S_OK;
            TThreader& threader = mWorkers[static_cast<uint32_t>(index)];
            // TryStartWork may have taken this worker between the wait and the lock. Its event is
            // set again when that item ends, so the queued item stays where it is.
            if (threader.IsBusy())
                continue;
            item = std::move(mQueue.back());
            mQueue.pop_back();
            threader.SetName(item->worker ? item->worker->GetName() : std::string());
            threader.Trigger(item->worker, item->parameter, mFreeEvents.GetEvent(static_cast<uint32_t>(index)),
                             item->priority);
            queueEmptied = mQueue.empty();
        }
        item = nullptr;
        // The run must not look at the queue again: the next QueueWork finds it empty and waits
        // for this run to end while holding the lock, so another pass would deadlock.
        if (queueEmptied)
            return S_OK;
    }
}

template <class TThreader>
bool TThreadPool<TThreader>::WaitUntilIdle(uint32_t timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            MutexLock lock(mQueueLock);
            // A dispatcher run still holds the item it handed out last.
            bool busy = !mQueue.empty() || mQueueThreader.IsBusy();
            for (uint32_t i = 0; !busy && i < mWorkerSlots; ++i)
                busy = mWorkers[i].IsBusy();
            if (!busy)
                return true;
        }
        // Tested after the look, so a timeout of 0 still makes one check.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

template <class TThreader>
std::string TThreadPool<TThreader>::GetName() const
{
    std::lock_guard lock(mNameMutex);
    // The fallback is chosen on each read, so setting an empty name brings it back.
    return mName.empty() ? std::string("Unnamed ThreadPool") : mName;
}

template <class TThreader>
void TThreadPool<TThreader>::SetName(std::string name)
{
    std::lock_guard lock(mNameMutex);
    mName = std::move(name);
}

template <class TThreader>
size_t TThreadPool<TThreader>::GetQueueLength() const
{
    MutexLock lock(mQueueLock);
    return mQueue.size();
}

// The members are defined in this source file, so a pool of another threader type needs its own
// instantiation here to link.
template class TThreadPool<RetriggerableThreader>;

} // namespace KW
