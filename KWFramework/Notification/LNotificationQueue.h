#pragma once

#include "KWFramework/Notification/LNotificationReceiver.h"
#include "KWFramework/System/Mutex.h"
#include "KWFramework/Utilities/Storage/RCPtrQueue.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KW {

// Deferred delivery: notifications posted from any thread wait here until
// the thread that drains the queue (the GUI thread) delivers them through
// the attached distributor, in posting order. A drain delivers what was
// queued when it began; what is posted meanwhile waits for the next drain.
//
// All notification queues share one process-wide lock, held only for pointer
// moves and never while anything is delivered or released. A post holds it
// once; a drain holds it once to take everything queued, and delivers
// outside it. Taken notifications count as queued until delivered: a
// receiver that throws leaves the ones not yet delivered queued, in front,
// and a receiver that flushes or detaches the queue discards them.
class LNotificationQueue : public virtual LRefCountedObject {
public:
    class LPostingReceiver;

    static constexpr std::uint32_t kInitialSlots = 256;
    using Ring = RCPtrQueue<LNotification, kInitialSlots, Mutex>;

    LNotificationQueue();
    ~LNotificationQueue() override;

    // The number of queued notifications afterwards; E_INVALIDARG for a
    // null notification or one already posted; E_FAIL without a distributor.
    // Any thread.
    KWRESULT PostNotification(const RCPtr<LNotification>& notification);

    // Delivers the notifications queued when it begins, then "NID_IDLE"
    // when asked, also when a drain of this queue is already running further
    // up the stack (which then delivers nothing queued). True while
    // notifications remain queued. The draining thread only.
    bool DispatchQueuedNotifications(bool sendIdle);

    // Discards everything queued without delivering it, including what a
    // running drain has not delivered yet. The draining thread, or any
    // thread while no drain runs.
    bool Flush();

    // 0; E_FAIL when a distributor is attached already or the queue has
    // been detached. A null distributor attaches nothing.
    KWRESULT AttachDistributor(const RCPtr<LNotificationDistributor>& distributor);

    // Flushes and lets go of the distributor and the posting receiver for
    // good: a detached queue cannot be attached again.
    void DetachDistributor();

    // The receiver that turns synchronous deliveries into posts to this
    // queue; null once detached.
    RCPtr<LPostingReceiver> GetPostingReceiver() const;
    RCPtr<LNotificationDistributor> GetDistributor() const;

    // While a drain runs on another thread, the count may still include
    // notifications that drain has delivered a moment ago.
    std::uint32_t GetQueuedCount() const { return mQueue.GetCount() - UnsettledHere(); }
    std::uint32_t GetCapacity() const { return mQueue.GetCapacity(); }

    // The process-wide lock of every notification queue.
    static Mutex& GetQueueLock();

    // The process-wide holder of a shared posting receiver, null until the
    // application sets it. At exit it is released before the centre manager,
    // while the notification locks and pool still exist. The GUI thread.
    static RCPtr<LPostingReceiver>& GetSharedPostingReceiver();

protected:
    enum class DistributorReference { External, Internal };

    // Lets go of the distributor and the posting receiver, dropping the
    // internal marks of their references to this object: always the posting
    // receiver's, and the distributor's when it is internal.
    void ReleaseAttachments(DistributorReference distributorReference);

private:
    friend class LPostingReceiver;

    // Marks latest-only registrations, sets the posted flag and enqueues.
    KWRESULT Enqueue(const RCPtr<LNotification>& notification);

    // Delivers the taken notifications through the distributor.
    void DeliverTaken(const RCPtr<LNotificationDistributor>& distributor);

    // The delivered notifications the running drain still counts as queued,
    // when called on the draining thread; 0 elsewhere.
    std::uint32_t UnsettledHere() const;
    // On the draining thread, stops counting what it has delivered.
    void SettleHere();

    bool mDispatching = false;
    Ring mQueue;
    // Guarded by the queue lock: read by posting threads, changed by the
    // owner's thread. They come before the drain's fields so that the line
    // every post reads is not one that a drain writes at each delivery.
    RCPtr<LNotificationDistributor> mDistributor;
    RCPtr<LPostingReceiver> mPostingReceiver;
    RCPtr<LNotification> mIdleNotification;
    // The draining thread's own: the notifications a drain has taken out of
    // the ring, the next to deliver at mTakenNext, kept between drains for
    // their memory; and how many of those delivered are still counted as
    // queued. The ring learns of deliveries in steps, not one by one, which
    // would make every post read a value the drain has just changed.
    alignas(64) std::vector<RCPtr<LNotification>> mTaken;
    std::size_t mTakenNext = 0;
    std::uint32_t mUnsettled = 0;
};

// Posts a copy of every notification it receives into its queue. It holds
// its queue through an internal reference of the queue.
class LNotificationQueue::LPostingReceiver : public LNotificationReceiver {
public:
    explicit LPostingReceiver(LNotificationQueue* queue);
    ~LPostingReceiver() override;

    // Any thread; the distributor is not used.
    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override;

    // Refuses: E_FAIL.
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override;

private:
    friend class LNotificationQueue;

    // Guarded by the queue lock.
    RCPtr<LNotificationQueue> mQueue;
};

} // namespace KW
