#pragma once

#include "KWFramework/Notification/LNotificationReceiver.h"
#include "KWFramework/System/Mutex.h"
#include "KWFramework/Utilities/Storage/LTaggableObject.h"
#include "KWFramework/Utilities/Storage/RCPtrArray.h"

#include <atomic>
#include <cstdint>

namespace KW {

class LNotificationClient;

// An object that others subscribe to, per notification id. Notify delivers
// synchronously on the calling thread to every client registered for the
// notification's id, the newest registration first. Clients may register and
// unregister (themselves or others) during a delivery: the running delivery
// neither skips nor repeats anyone because of it.
//
// Locks: the distributor's lock, then a pool's lock, then the notification
// lock, in that order. None is held while a receiver runs, except that
// UnregisterAllClients calls the receivers' RemoveRegistration under the
// distributor's lock. Each registration holds a reference to the
// distributor, counted as internal; classes that are distributors drop them
// with UnregisterAllClients in their ReleaseInternalReferences.
class LNotificationDistributor : public virtual LRefCountedObject {
public:
    class LNotificationRegisteredClientInfo;
    class LNotificationClientPool;

    // Registration flag bit 0: only the notification of the id posted last
    // into a queue that delivers here is given to the client, once.
    static constexpr std::uint32_t kLatestOnly = 1;

    // 0 for a new registration; 1 when the client was registered for the id
    // already (its flags are updated) or the id text is null or empty;
    // E_INVALIDARG for a null client. Called by
    // LNotificationClient::RegisterWithDistributor.
    KWRESULT RegisterClient(const RCPtr<LNotificationClient>& client, const char16_t* idText, std::uint32_t flags);

    // 0 removed; 1 not registered; E_INVALIDARG for a null client or id text.
    KWRESULT UnregisterClient(const LNotificationClient* client, const char16_t* idText);

    // The number of registrations removed, or E_INVALIDARG.
    KWRESULT UnregisterClientFromAll(const LNotificationClient* client);

    // Asks every registered receiver to drop its registrations here.
    KWRESULT UnregisterAllClients();

    bool HasClient(const LNotificationClient* client);
    RCPtr<LNotificationClientPool> FindClientPool(NotificationId id);

    // The pool of the id without a lock or a reference, or null. Pools are
    // never removed, so the pool lives as long as this distributor; the
    // caller must make sure the distributor does. Any thread.
    LNotificationClientPool* LookUpClientPool(NotificationId id) const;

    // Whether a latest-only registration was ever made here. Any thread.
    bool HasLatestOnlyRegistrations() const { return mHasLatestOnly.load(std::memory_order_acquire); }
    KWRESULT GetClientValue(const LNotificationClient* client, const char16_t* idText, std::uint32_t& flags);

    // 0 when the id has a pool with a registration (even if every one
    // skipped the notification), 1 when nobody is registered, E_INVALIDARG
    // for a null notification. An exception from a receiver passes through.
    KWRESULT Notify(ConstNotificationRCPtr notification);

    std::int32_t GetRegistrationCount();

protected:
    LNotificationDistributor() = default;
    ~LNotificationDistributor() override;

private:
    Mutex mLock;
    // One pool per id ever registered here, in the order of the first
    // registration for each; pools are never removed.
    RCPtrArray<LNotificationClientPool, 1, 0> mPools;
    // The same pools as a list that is only ever added to, newest first,
    // read without the lock; mPools keeps them alive.
    std::atomic<LNotificationClientPool*> mNewestPool{nullptr};
    // Set, and never cleared, before the first latest-only registration.
    std::atomic<bool> mHasLatestOnly{false};
    std::int32_t mRegistrationCount = 0;
};

// One registration: the client, its flags and, when latest-only, the
// notification marked for it at posting. Changed under its pool's lock.
class LNotificationDistributor::LNotificationRegisteredClientInfo : public LTaggableObject {
public:
    LNotificationRegisteredClientInfo(const RCPtr<LNotificationClient>& client, std::uint32_t flags);
    ~LNotificationRegisteredClientInfo() override;

    // Set at construction and never changed: holding the registration
    // keeps its client alive.
    const RCPtr<LNotificationClient> mClient;
    RCPtr<LNotification> mLatestNotification;
    std::uint32_t mFlags;
};

// The clients registered for one id at one distributor, the oldest first.
// One pool is delivered on one thread at a time.
class LNotificationDistributor::LNotificationClientPool : public virtual LRefCountedObject {
public:
    explicit LNotificationClientPool(NotificationId id) : mId(id) {}
    ~LNotificationClientPool() override;

    NotificationId GetId() const { return mId; }

    // The OR of the flags of every registration added or changed here.
    std::uint32_t GetFlagSummary() const { return mFlagSummary.load(std::memory_order_acquire); }

    KWRESULT AddClient(const RCPtr<LNotificationClient>& client, std::uint32_t flags);

    // The index of the client's registration, or -1.
    std::int32_t FindClient(const LNotificationClient* client);

    std::uint32_t GetCount();

    // 0, or 1 when the pool has no registration.
    KWRESULT NotifyAll(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    // Serves the registration at the index; the result is the index from
    // which a caller walking the pool downwards continues (minus one), or
    // the count when the index is out of range.
    std::int32_t NotifyClient(NotificationDistributorRCPtr distributor, std::int32_t index,
                              ConstNotificationRCPtr notification);

    // Makes the notification the latest one of every latest-only
    // registration. Called by the queues when they accept a notification.
    void MarkLatest(const RCPtr<LNotification>& notification);

private:
    friend class LNotificationDistributor;

    enum class Step { Served, Skipped, OutOfRange };
    Step Serve(NotificationDistributorRCPtr distributor, std::int32_t& index, ConstNotificationRCPtr notification);

    // Takes the client's registration out, newest first; false when absent.
    bool RemoveClient(const LNotificationClient* client, RCPtr<LNotificationRegisteredClientInfo>& removed);
    RCPtr<LNotificationClient> GetClientAt(std::uint32_t index);

    // Read by posting threads: kept apart from what a delivery changes.
    std::atomic<std::uint32_t> mFlagSummary{0};
    const NotificationId mId;
    // The pool made before this one at the same distributor; set before
    // this pool is published and never changed.
    LNotificationClientPool* mOlderPool = nullptr;
    alignas(64) RCPtrArray<LNotificationRegisteredClientInfo, 1, 0> mRegistrations;
    std::int32_t mCurrentDeliveryIndex = 0;
    Mutex mLock;
};

} // namespace KW
