#include "KWFramework/Notification/LNotificationQueue.h"

#include "KWFramework/Notification/LNotificationDistributor.h"
#include "KWFramework/System/GlobalOrder.h"
#include "KWFramework/System/MutexLock.h"
#include "KWFramework/System/ProcessGlobal.h"

#include <utility>

namespace KW {

namespace {

// Tells the core that this is a spin-wait loop; a no-op where there is no such hint.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The drains running on this thread, the innermost first. Threads that
// only post see none, and so read nothing a drain changes.
struct DrainOnThisThread {
    const LNotificationQueue* queue;
    const DrainOnThisThread* outer;
};
thread_local const DrainOnThisThread* tDrains = nullptr;

class DispatchScope {
public:
    DispatchScope(bool& flag, const LNotificationQueue* queue) : mFlag(flag), mDrain{queue, tDrains}
    {
        mFlag = true;
        tDrains = &mDrain;
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
    ~DispatchScope()
    {
        tDrains = mDrain.outer;
        mFlag = false;
    }

private:
    bool& mFlag;
    const DrainOnThisThread mDrain;
};

// Holds the queue lock for a post. The lock is held only for a few pointer
// moves, so a post that finds it taken tries again a few times, for about a
// microsecond at most, before it waits: waiting in the kernel and being woken
// again costs far more than the hold. Measured, this keeps a single posting
// thread from sleeping each time it meets a drain taking the queue.
class PostingLock {
public:
    explicit PostingLock(Mutex& mutex) : mMutex(mutex)
    {
        for (int i = 0; i < kTries; ++i) {
            if (mMutex.TryLock())
                return;
            CpuRelax();
        }
        mMutex.Lock();
    }
    PostingLock(const PostingLock&) = delete;
    PostingLock& operator=(const PostingLock&) = delete;
    ~PostingLock() { mMutex.Unlock(); }

private:
    static constexpr int kTries = 30;
    Mutex& mMutex;
};

// A drain tells the ring of its deliveries at least this often.
constexpr std::uint32_t kSettleStep = 64;

constinit ProcessGlobal<Mutex> gQueueLock(GlobalOrder::NotificationQueueLock);
constinit ProcessGlobal<RCPtr<LNotificationQueue::LPostingReceiver>> gSharedPostingReceiver(
    GlobalOrder::PostingReceiver);

} // namespace

Mutex& LNotificationQueue::GetQueueLock()
{
    return gQueueLock.Get();
}

RCPtr<LNotificationQueue::LPostingReceiver>& LNotificationQueue::GetSharedPostingReceiver()
{
    return gSharedPostingReceiver.Get();
}

LNotificationQueue::LNotificationQueue() : mQueue(&GetQueueLock())
{
    mPostingReceiver = new LPostingReceiver(this);
    // The posting receiver's reference to this queue is internal.
    AddInternalCount();
    mIdleNotification = LNotification::Create(u"NID_IDLE");
}

LNotificationQueue::~LNotificationQueue()
{
    Flush();
}

KWRESULT LNotificationQueue::PostNotification(const RCPtr<LNotification>& notification)
{
    if (!notification || notification->IsPosted())
        return E_INVALIDARG;
    return Enqueue(notification);
}

std::uint32_t LNotificationQueue::UnsettledHere() const
{
    for (const DrainOnThisThread* drain = tDrains; drain != nullptr; drain = drain->outer) {
        if (drain->queue == this)
            return mUnsettled;
    }
    return 0;
}

void LNotificationQueue::SettleHere()
{
    const std::uint32_t unsettled = UnsettledHere();
    if (unsettled == 0)
        return;
    mQueue.Settle(unsettled);
    mUnsettled = 0;
}

KWRESULT LNotificationQueue::Enqueue(const RCPtr<LNotification>& notification)
{
    // A receiver posting during its drain gets the exact count.
    SettleHere();
    const NotificationId id = notification->GetId();
    {
        // One hold when no registration of the id is latest-only. The
        // distributor is let go of only after it has been taken out under
        // this lock, so it lives while the lock is held.
        PostingLock lock(GetQueueLock());
        const LNotificationDistributor* const distributor = mDistributor.Get();
        if (distributor == nullptr)
            return E_FAIL;
        const LNotificationDistributor::LNotificationClientPool* const pool =
            distributor->HasLatestOnlyRegistrations() ? distributor->LookUpClientPool(id) : nullptr;
        if (pool == nullptr || (pool->GetFlagSummary() & LNotificationDistributor::kLatestOnly) == 0) {
            notification->SetPosted(true);
            return static_cast<KWRESULT>(mQueue.EnqueueLocked(notification));
        }
    }
    // Marking takes the pool lock, never while the queue lock is held.
    const RCPtr<LNotificationDistributor> distributor = GetDistributor();
    if (!distributor)
        return E_FAIL;
    if (LNotificationDistributor::LNotificationClientPool* const pool = distributor->LookUpClientPool(id))
        pool->MarkLatest(notification);
    notification->SetPosted(true);
    return static_cast<KWRESULT>(mQueue.Enqueue(notification));
}

bool LNotificationQueue::DispatchQueuedNotifications(bool sendIdle)
{
    RCPtr<LNotificationDistributor> distributor;
    // A drain that finds nothing queued takes no lock and changes nothing
    // that posting threads read.
    if (!mDispatching && mQueue.GetCountUnlocked() > 0) {
        DispatchScope scope(mDispatching, this);
        {
            MutexLock lock(GetQueueLock());
            distributor = mDistributor;
            mTakenNext = 0;
            mQueue.TakeAllLocked(mTaken);
        }
        DeliverTaken(distributor);
    }
    if (sendIdle && mIdleNotification) {
        if (!distributor)
            distributor = GetDistributor();
        if (distributor)
            distributor->Notify(mIdleNotification);
    }
    return mQueue.GetCountUnlocked() - UnsettledHere() > 0;
}

void LNotificationQueue::DeliverTaken(const RCPtr<LNotificationDistributor>& distributor)
{
    try {
        while (mTakenNext < mTaken.size()) {
            // Counted as dequeued from here on, as it is delivered.
            const RCPtr<LNotification>& notification = mTaken[mTakenNext++];
            if (++mUnsettled == kSettleStep)
                SettleHere();
            try {
                // As the distributor's Notify, with the reference held here.
                if (distributor) {
                    if (LNotificationDistributor::LNotificationClientPool* const pool =
                            distributor->LookUpClientPool(notification->GetId()))
                        pool->NotifyAll(distributor, notification);
                }
            } catch (...) {
                notification->SetPosted(false);
                throw;
            }
            notification->SetPosted(false);
        }
    } catch (...) {
        // What was not delivered goes back in front, for the next drain.
        SettleHere();
        mQueue.PutBack(mTaken, mTakenNext);
        mTakenNext = 0;
        LNotification::ReleaseAll(mTaken);
        throw;
    }
    SettleHere();
    mTakenNext = 0;
    LNotification::ReleaseAll(mTaken);
}

bool LNotificationQueue::Flush()
{
    // A receiver of a running drain: what that drain has not delivered goes
    // too, and the drain ends.
    std::vector<RCPtr<LNotification>> discarded;
    SettleHere();
    if (mTakenNext < mTaken.size()) {
        const std::size_t undelivered = mTaken.size() - mTakenNext;
        discarded.reserve(undelivered);
        for (; mTakenNext < mTaken.size(); ++mTakenNext)
            discarded.push_back(std::move(mTaken[mTakenNext]));
        mQueue.Settle(static_cast<std::uint32_t>(undelivered));
    }
    const std::uint32_t taken = mQueue.TakeAll(discarded);
    mQueue.Settle(taken);
    for (const RCPtr<LNotification>& notification : discarded)
        notification->SetPosted(false);
    LNotification::ReleaseAll(discarded);
    return mQueue.GetCount() > 0;
}

KWRESULT LNotificationQueue::AttachDistributor(const RCPtr<LNotificationDistributor>& distributor)
{
    MutexLock lock(GetQueueLock());
    if (mDistributor || !mPostingReceiver)
        return E_FAIL;
    if (distributor)
        mDistributor = distributor;
    return S_OK;
}

void LNotificationQueue::DetachDistributor()
{
    Flush();
    ReleaseAttachments(DistributorReference::External);
}

void LNotificationQueue::ReleaseAttachments(DistributorReference distributorReference)
{
    RCPtr<LNotificationDistributor> distributor;
    RCPtr<LPostingReceiver> receiver;
    RCPtr<LNotificationQueue> receiverQueue;
    {
        MutexLock lock(GetQueueLock());
        distributor = std::move(mDistributor);
        receiver = std::move(mPostingReceiver);
        if (receiver)
            receiverQueue = std::move(receiver->mQueue);
    }
    // The internal marks go first, then the references themselves, without
    // the lock; the caller still holds this queue.
    if (receiverQueue)
        DropInternalCount();
    if (distributor && distributorReference == DistributorReference::Internal)
        DropInternalCount();
}

RCPtr<LNotificationQueue::LPostingReceiver> LNotificationQueue::GetPostingReceiver() const
{
    MutexLock lock(GetQueueLock());
    return mPostingReceiver;
}

RCPtr<LNotificationDistributor> LNotificationQueue::GetDistributor() const
{
    MutexLock lock(GetQueueLock());
    return mDistributor;
}

LNotificationQueue::LPostingReceiver::LPostingReceiver(LNotificationQueue* queue) : mQueue(queue) {}

LNotificationQueue::LPostingReceiver::~LPostingReceiver() = default;

void LNotificationQueue::LPostingReceiver::ReceiveNotification(NotificationDistributorRCPtr,
                                                               ConstNotificationRCPtr notification)
{
    if (!notification)
        return;
    RCPtr<LNotificationQueue> queue;
    {
        MutexLock lock(GetQueueLock());
        queue = mQueue;
    }
    if (!queue)
        return;
    const RCPtr<LNotification> copy = LNotification::Create(notification->GetId(), notification->GetPayload());
    if (!copy || copy->IsPosted())
        return;
    queue->Enqueue(copy);
}

KWRESULT LNotificationQueue::LPostingReceiver::RemoveRegistration(NotificationDistributorRCPtr, NotificationId)
{
    return E_FAIL;
}

} // namespace KW
