#include "KWFramework/Notification/LNotificationQueue.h"

#include "KWFramework/Notification/LNotificationDistributor.h"
#include "KWFramework/System/MutexLock.h"

#include <utility>

namespace KW {

namespace {

class DispatchScope {
public:
    explicit DispatchScope(bool& flag) : mFlag(flag) { mFlag = true; }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
    ~DispatchScope() { mFlag = false; }

private:
    bool& mFlag;
};

} // namespace

Mutex& LNotificationQueue::GetQueueLock()
{
    static Mutex lock;
    return lock;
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

KWRESULT LNotificationQueue::Enqueue(const RCPtr<LNotification>& notification)
{
    const RCPtr<LNotificationDistributor> distributor = GetDistributor();
    if (!distributor)
        return E_FAIL;
    if (const auto pool = distributor->FindClientPool(notification->GetId()))
        pool->MarkLatest(notification);
    notification->SetPosted(true);
    return static_cast<KWRESULT>(mQueue.Enqueue(notification));
}

bool LNotificationQueue::DispatchQueuedNotifications(bool sendIdle)
{
    const RCPtr<LNotificationDistributor> distributor = GetDistributor();
    if (!mDispatching) {
        // A receiver that throws ends the drain; what was not delivered stays
        // queued, and the queue can be drained again.
        DispatchScope scope(mDispatching);
        for (std::uint32_t count = mQueue.GetCount(); count > 0; --count) {
            const RCPtr<LNotification> notification = mQueue.Dequeue();
            try {
                if (distributor)
                    distributor->Notify(notification);
            } catch (...) {
                notification->SetPosted(false);
                throw;
            }
            notification->SetPosted(false);
        }
    }
    if (sendIdle && distributor && mIdleNotification)
        distributor->Notify(mIdleNotification);
    return mQueue.GetCount() > 0;
}

bool LNotificationQueue::Flush()
{
    for (std::uint32_t count = mQueue.GetCount(); count > 0; --count)
        mQueue.Dequeue()->SetPosted(false);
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
