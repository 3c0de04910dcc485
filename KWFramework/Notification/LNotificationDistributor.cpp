/*
 * Keeps registrations of clients in one pool per notification id and delivers a notification by
 * walking the pool of its id from the newest registration to the oldest. Registering and
 * unregistering run under the distributor's lock and then the pool's, while Notify finds its pool
 * through a list that is read without a lock. A walk gives up the pool lock before each receiver
 * runs, so the pool keeps the walk's position in mCurrentDeliveryIndex, and removals correct it
 * there. Latest-only registrations also carry a mark that MarkLatest sets and delivery takes away.
 */
#include "KWFramework/Notification/LNotificationDistributor.h"

#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/System/MutexLock.h"

#include <utility>

namespace KW {

// mPools owns the pools, so the raw pointers of the mNewestPool list need no cleanup of their own.
LNotificationDistributor::~LNotificationDistributor() = default;

KWRESULT LNotificationDistributor::RegisterClient(const RCPtr<LNotificationClient>& client, const char16_t* idText,
                                                  std::uint32_t flags)
{
    if (!client)
        return E_INVALIDARG;
    const NotificationId id = InternNotificationId(idText);
    if (id == nullptr)
        return S_FALSE;
    MutexLock lock(mLock);
    // Raised before the pool or its flags change, because a posting queue skips the pool look-up
    // while this is false. Raised later, it could let a post miss a registration that is already
    // in place.
    if ((flags & kLatestOnly) != 0)
        mHasLatestOnly.store(true, std::memory_order_release);
    RCPtr<LNotificationClientPool> pool = FindClientPool(id);
    // Asked before AddClient, after which the client would be found in any case. Only a new
    // registration takes a reference and counts; registering the same client for the same id again
    // just changes flags, and one UnregisterClient still balances it.
    const bool registered = pool && pool->FindClient(client.Get()) >= 0;
    if (!registered) {
        AddInternalReference();
        ++mRegistrationCount;
    }
    if (!pool) {
        pool = new LNotificationClientPool(id);
        mPools.Add(pool);
        // The link to the older pool must be set before the release store below publishes this
        // one, since LookUpClientPool follows it without a lock. The relaxed load is enough
        // because writers of mNewestPool hold mLock.
        pool->mOlderPool = mNewestPool.load(std::memory_order_relaxed);
        mNewestPool.store(pool.Get(), std::memory_order_release);
    }
    pool->AddClient(client, flags);
    return registered ? S_FALSE : S_OK;
}

KWRESULT LNotificationDistributor::UnregisterClient(const LNotificationClient* client, const char16_t* idText)
{
    if (client == nullptr)
        return E_INVALIDARG;
    const NotificationId id = InternNotificationId(idText);
    if (id == nullptr)
        return E_INVALIDARG;
    // Released after the locks: the registration's reference to the client,
    // and the registration's reference to this distributor.
    RCPtr<LNotificationRegisteredClientInfo> removed;
    {
        MutexLock lock(mLock);
        const RCPtr<LNotificationClientPool> pool = FindClientPool(id);
        if (!pool || !pool->RemoveClient(client, removed))
            return S_FALSE;
        --mRegistrationCount;
        // Takes back the internal mark made by AddInternalReference while the lock is held; the
        // reference itself goes with Release below.
        DropInternalCount();
    }
    // The client goes first, while the registration's reference still holds this distributor.
    // Release may be the end of this object, so no member may be used after it.
    removed = nullptr;
    Release();
    return S_OK;
}

KWRESULT LNotificationDistributor::UnregisterClientFromAll(const LNotificationClient* client)
{
    if (client == nullptr)
        return E_INVALIDARG;
    // UnregisterClient takes mLock again on this thread, so this method depends on a mutex that
    // its holder can lock once more.
    MutexLock lock(mLock);
    KWRESULT removed = 0;
    for (std::uint32_t i = mPools.GetCount(); i-- > 0;) {
        // A client has at most one registration per pool, so one call per pool is enough. A client
        // found in two of five pools gives 2, and one found in none gives 0.
        if (UnregisterClient(client, mPools.GetAt(i)->GetId()) == S_OK)
            ++removed;
    }
    return removed;
}

KWRESULT LNotificationDistributor::UnregisterAllClients()
{
    // Declared before the lock: when this is the last reference, the
    // distributor goes after its lock is released.
    const RCPtr<LNotificationDistributor> self(this);
    MutexLock lock(mLock);
    for (std::uint32_t p = mPools.GetCount(); p-- > 0;) {
        const RCPtr<LNotificationClientPool> pool = mPools.GetAt(p);
        // Nothing is removed here directly: each client is asked to, and its answer is ignored.
        // Going downwards keeps the walk valid when the client at j takes itself out, as only
        // entries already visited move. If more go at once, GetClientAt returns null for an index
        // past the end.
        for (std::uint32_t j = pool->GetCount(); j-- > 0;) {
            const RCPtr<LNotificationClient> client = pool->GetClientAt(j);
            if (client)
                client->RemoveRegistration(self, pool->GetId());
        }
    }
    return S_OK;
}

bool LNotificationDistributor::HasClient(const LNotificationClient* client)
{
    MutexLock lock(mLock);
    for (std::uint32_t i = mPools.GetCount(); i-- > 0;) {
        if (mPools.GetAt(i)->FindClient(client) >= 0)
            return true;
    }
    return false;
}

RCPtr<LNotificationDistributor::LNotificationClientPool> LNotificationDistributor::FindClientPool(NotificationId id)
{
    // Takes no lock of its own; the reference is added to a pool that the distributor already
    // keeps alive.
    return RCPtr<LNotificationClientPool>(LookUpClientPool(id));
}

LNotificationDistributor::LNotificationClientPool* LNotificationDistributor::LookUpClientPool(NotificationId id) const
{
    // Ids are interned, so comparing them directly is enough. With pools made for A, B and then C,
    // the walk goes C, B, A. The acquire load pairs with the release store in RegisterClient,
    // which makes each pool's mOlderPool readable here.
    for (LNotificationClientPool* pool = mNewestPool.load(std::memory_order_acquire); pool != nullptr;
         pool = pool->mOlderPool) {
        if (pool->GetId() == id)
            return pool;
    }
    return nullptr;
}

KWRESULT LNotificationDistributor::GetClientValue(const LNotificationClient* client, const char16_t* idText,
                                                  std::uint32_t& flags)
{
    const NotificationId id = InternNotificationId(idText);
    if (id == nullptr)
        return E_FAIL;
    MutexLock lock(mLock);
    const RCPtr<LNotificationClientPool> pool = FindClientPool(id);
    if (!pool)
        return E_FAIL;
    // Held over both the search and the read, because an index from FindClient means nothing once
    // another thread can remove a registration. FindClient locks the same mutex again. On failure,
    // flags is left as it was.
    MutexLock poolLock(pool->mLock);
    const std::int32_t index = pool->FindClient(client);
    if (index < 0)
        return E_FAIL;
    flags = pool->mRegistrations.GetAt(static_cast<std::uint32_t>(index))->mFlags;
    return S_OK;
}

KWRESULT LNotificationDistributor::Notify(ConstNotificationRCPtr notification)
{
    if (!notification)
        return E_INVALIDARG;
    // The pool lives as long as this distributor, which the caller holds.
    LNotificationClientPool* const pool = LookUpClientPool(notification->GetId());
    if (pool == nullptr)
        return S_FALSE;
    const RCPtr<LNotificationDistributor> self(this);
    return pool->NotifyAll(self, notification);
}

std::int32_t LNotificationDistributor::GetRegistrationCount()
{
    MutexLock lock(mLock);
    // Counts registrations, not clients: one client registered for two ids counts as 2.
    return mRegistrationCount;
}

// mLatestNotification starts out null, so a latest-only registration is skipped by every delivery
// until MarkLatest has given it a notification.
LNotificationDistributor::LNotificationRegisteredClientInfo::LNotificationRegisteredClientInfo(
    const RCPtr<LNotificationClient>& client, std::uint32_t flags)
    : mClient(client), mFlags(flags)
{
}

LNotificationDistributor::LNotificationRegisteredClientInfo::~LNotificationRegisteredClientInfo() = default;

LNotificationDistributor::LNotificationClientPool::~LNotificationClientPool() = default;

KWRESULT LNotificationDistributor::LNotificationClientPool::AddClient(const RCPtr<LNotificationClient>& client,
                                                                      std::uint32_t flags)
{
    if (!client)
        return E_INVALIDARG;
    MutexLock lock(mLock);
    std::uint32_t summary = 0;
    bool found = false;
    bool changed = false;
    for (std::uint32_t i = mRegistrations.GetCount(); i-- > 0;) {
        LNotificationRegisteredClientInfo& registration = *mRegistrations.GetAt(i);
        if (registration.mClient.Get() == client.Get()) {
            // Nothing changes in this case, so the stored summary still holds and the unfinished
            // one is dropped.
            if (registration.mFlags == flags)
                return S_OK;
            registration.mFlags = flags;
            found = true;
            changed = true;
        }
        // Rebuilt from all registrations, so a bit can also disappear: with flags 1 and 0,
        // changing the first to 0 gives a summary of 0.
        summary |= registration.mFlags;
    }
    if (found) {
        if (changed)
            mFlagSummary.store(summary, std::memory_order_release);
        return S_OK;
    }
    mRegistrations.Add(RCPtr<LNotificationRegisteredClientInfo>(new LNotificationRegisteredClientInfo(client, flags)));
    // For a new registration, adding its bits is enough. RemoveClient leaves the summary alone, so
    // it may keep bits of registrations that are gone; that costs a needless walk in MarkLatest
    // but loses no mark.
    mFlagSummary.fetch_or(flags, std::memory_order_acq_rel);
    return S_OK;
}

std::int32_t LNotificationDistributor::LNotificationClientPool::FindClient(const LNotificationClient* client)
{
    MutexLock lock(mLock);
    for (std::uint32_t i = mRegistrations.GetCount(); i-- > 0;) {
        if (mRegistrations.GetAt(i)->mClient.Get() == client)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::uint32_t LNotificationDistributor::LNotificationClientPool::GetCount()
{
    MutexLock lock(mLock);
    return mRegistrations.GetCount();
}

bool LNotificationDistributor::LNotificationClientPool::RemoveClient(const LNotificationClient* client,
                                                                     RCPtr<LNotificationRegisteredClientInfo>& removed)
{
    MutexLock lock(mLock);
    for (std::uint32_t i = mRegistrations.GetCount(); i-- > 0;) {
        if (mRegistrations.GetAt(i)->mClient.Get() != client)
            continue;
        // Later entries move down by one, which is why the delivery index may have to follow. With
        // delivery at 3, removing 1 makes it 2, and the walk goes on with 1, the former 2.
        // Removing 3 itself or anything above it leaves the index alone.
        mRegistrations.RemoveItem(i, removed);
        // A delivery walking this pool downwards goes on with the one that
        // was next before.
        if (static_cast<std::int32_t>(i) < mCurrentDeliveryIndex)
            --mCurrentDeliveryIndex;
        return true;
    }
    return false;
}

RCPtr<LNotificationClient> LNotificationDistributor::LNotificationClientPool::GetClientAt(std::uint32_t index)
{
    MutexLock lock(mLock);
    if (index >= mRegistrations.GetCount())
        return nullptr;
    return mRegistrations.GetAt(index)->mClient;
}

void LNotificationDistributor::LNotificationClientPool::MarkLatest(const RCPtr<LNotification>& notification)
{
    if ((GetFlagSummary() & kLatestOnly) == 0)
        return;
    // The replaced notifications are released after the lock.
    std::vector<RCPtr<LNotification>> replaced;
    MutexLock lock(mLock);
    for (std::uint32_t i = mRegistrations.GetCount(); i-- > 0;) {
        LNotificationRegisteredClientInfo& registration = *mRegistrations.GetAt(i);
        if ((registration.mFlags & kLatestOnly) == 0)
            continue;
        if (registration.mLatestNotification)
            replaced.push_back(std::move(registration.mLatestNotification));
        // Marks are compared by object, not by id. After posting n1 and then n2 the mark is n2, so
        // delivery skips n1 and hands over n2.
        registration.mLatestNotification = notification;
    }
}

LNotificationDistributor::LNotificationClientPool::Step LNotificationDistributor::LNotificationClientPool::Serve(
    NotificationDistributorRCPtr distributor, std::int32_t& index, ConstNotificationRCPtr notification)
{
    // These outlive both locks below, so the client stays alive during its call and the last
    // references are dropped with the pool unlocked.
    RCPtr<LNotificationRegisteredClientInfo> registration;
    RCPtr<LNotificationClient> client;
    RCPtr<LNotification> delivered;
    {
        MutexLock lock(mLock);
        const auto count = static_cast<std::int32_t>(mRegistrations.GetCount());
        // The caller passes an index of zero or more. One past the end is brought back to the
        // count, so that its next step down lands on the newest registration.
        if (index >= count) {
            index = count;
            return Step::OutOfRange;
        }
        registration = mRegistrations.GetAt(static_cast<std::uint32_t>(index));
        client = registration->mClient;
        // Read and cleared under the lock: a worker may be posting, and
        // marking the latest notification, at the same time.
        if ((registration->mFlags & kLatestOnly) != 0) {
            if (registration->mLatestNotification.Get() != notification.Get())
                return Step::Skipped;
            delivered = std::move(registration->mLatestNotification);
        }
        // Stored before the lock is given up, so that removals made while the receiver runs can
        // correct it.
        mCurrentDeliveryIndex = index;
    }
    client->ReceiveNotification(distributor, notification);
    MutexLock lock(mLock);
    // If the receiver at 4 unregisters the client at 1, this reads 3 and the caller goes on with
    // 2, the entry that was at 3 before.
    index = mCurrentDeliveryIndex;
    return Step::Served;
}

KWRESULT LNotificationDistributor::LNotificationClientPool::NotifyAll(NotificationDistributorRCPtr distributor,
                                                                      ConstNotificationRCPtr notification)
{
    // One hold of the pool lock per registration served: it reads back where
    // the previous call left the walk and picks the next one to serve. The
    // registration held for the call holds its client.
    RCPtr<LNotificationRegisteredClientInfo> registration;
    RCPtr<LNotification> delivered;
    std::int32_t index = -1;
    bool started = false;
    for (;;) {
        {
            MutexLock lock(mLock);
            if (!started) {
                // The walk starts from the count as it is now. Registrations added during delivery
                // go in above this index and are not reached.
                index = static_cast<std::int32_t>(mRegistrations.GetCount()) - 1;
                if (index < 0)
                    return S_FALSE;
                started = true;
            } else {
                // With A, B and C at 0 to 2, C is served first. If C removes itself, the index
                // stays 2 and B is next at 1; if C removes A, the index becomes 1 and B is next at
                // 0.
                index = mCurrentDeliveryIndex - 1;
            }
            for (; index >= 0; --index) {
                const auto count = static_cast<std::int32_t>(mRegistrations.GetCount());
                if (index >= count) {
                    // Registrations were removed meanwhile: go on from the newest left.
                    index = count;
                    // The loop's own decrement still follows: with three left, index goes from 3
                    // to 2, and with none left it ends at -1.
                    continue;
                }
                LNotificationRegisteredClientInfo* const candidate =
                    mRegistrations.GetAt(static_cast<std::uint32_t>(index)).Get();
                // Read and cleared under the lock: a worker may be posting, and
                // marking the latest notification, at the same time.
                if ((candidate->mFlags & kLatestOnly) != 0) {
                    if (candidate->mLatestNotification.Get() != notification.Get())
                        continue;
                    delivered = std::move(candidate->mLatestNotification);
                }
                registration = candidate;
                mCurrentDeliveryIndex = index;
                break;
            }
        }
        // Also reached when every registration skipped the notification; only a pool that was
        // empty at the start gives S_FALSE.
        if (index < 0)
            return S_OK;
        registration->mClient->ReceiveNotification(distributor, notification);
        // Let go of them here, outside the lock.
        delivered = nullptr;
        registration = nullptr;
    }
}

std::int32_t LNotificationDistributor::LNotificationClientPool::NotifyClient(NotificationDistributorRCPtr distributor,
                                                                             std::int32_t index,
                                                                             ConstNotificationRCPtr notification)
{
    // The step result is not needed, as the index tells the caller enough: unchanged after a skip,
    // corrected after a delivery, or the count when out of range. With two registrations, index 7
    // returns 2 and the caller continues at 1.
    Serve(distributor, index, notification);
    return index;
}

} // namespace KW
