#include "KWFramework/Notification/LNotification.h"

#include "KWFramework/System/GlobalOrder.h"
#include "KWFramework/System/MutexLock.h"
#include "KWFramework/System/ProcessGlobal.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>

namespace KW {

namespace {

using NotificationList = std::vector<RCPtr<LNotification>>;

std::atomic<bool> gPoolingEnabled{false};

bool PoolingEnabled()
{
    return gPoolingEnabled.load(std::memory_order_acquire);
}

// A thread keeps up to kCacheLimit released notifications; beyond that the
// oldest go to the pool until kCacheKeep are left. A thread whose cache is
// empty takes up to kCacheKeep of the pool's newest at once.
constexpr std::size_t kCacheLimit = 64;
constexpr std::size_t kCacheKeep = 32;

void DiscardCaches(NotificationList& discarded);

struct NotificationPool {
    // Used last in, first out. Guarded by the notification lock.
    NotificationList notifications;

    ~NotificationPool()
    {
        // At process exit: the pooled notifications are destroyed, not put back.
        gPoolingEnabled.store(false, std::memory_order_release);
        NotificationList discarded;
        DiscardCaches(discarded);
        {
            MutexLock lock(GetNotificationLock());
            discarded.swap(notifications);
        }
    }
};

constinit ProcessGlobal<NotificationPool> gPool(GlobalOrder::NotificationPool);

// Called before the notification lock is taken: making the pool takes the
// lock of the process-wide objects, which is held around the notification
// lock at exit and by makers, so it must never be taken inside it.
NotificationPool& Pool()
{
    return gPool.Get();
}

// Moves the notifications into the pool in one hold of the notification
// lock, or, with pooling off, releases them after it. Nothing is released
// under the lock.
void GiveToPool(NotificationList& notifications)
{
    if (notifications.empty())
        return;
    NotificationPool& pool = Pool();
    {
        MutexLock lock(GetNotificationLock());
        if (PoolingEnabled()) {
            for (RCPtr<LNotification>& notification : notifications)
                pool.notifications.push_back(std::move(notification));
            notifications.clear();
            return;
        }
    }
    notifications.clear();
}

// The released notifications a thread keeps for itself. Its owner pushes and
// pops at the back; other threads only empty it, when pooling goes off.
class ThreadCache {
public:
    ThreadCache();
    ~ThreadCache();
    ThreadCache(const ThreadCache&) = delete;
    ThreadCache& operator=(const ThreadCache&) = delete;

    // Guards mNotifications. Taken with no other lock of the pool held, or
    // inside the cache list's lock; never around the notification lock.
    std::mutex mLock;
    // The last released at the back.
    NotificationList mNotifications;
    // The owner's scratch list for what goes to the pool; no lock.
    NotificationList mSpill;
};

// Every thread cache alive. Never destroyed: threads may end at any time.
struct CacheList {
    std::mutex lock;
    std::vector<ThreadCache*> caches;
};

CacheList& Caches()
{
    static auto* const list = new CacheList();
    return *list;
}

enum class CacheState : unsigned char { None, Alive, Gone };
thread_local CacheState tCacheState = CacheState::None;

ThreadCache::ThreadCache()
{
    mNotifications.reserve(kCacheLimit + 1);
    CacheList& list = Caches();
    std::lock_guard lock(list.lock);
    list.caches.push_back(this);
    tCacheState = CacheState::Alive;
}

ThreadCache::~ThreadCache()
{
    tCacheState = CacheState::Gone;
    {
        CacheList& list = Caches();
        std::lock_guard lock(list.lock);
        list.caches.erase(std::find(list.caches.begin(), list.caches.end(), this));
    }
    NotificationList left;
    {
        std::lock_guard lock(mLock);
        left.swap(mNotifications);
    }
    GiveToPool(left);
}

// This thread's cache, or null once the thread is ending.
ThreadCache* LocalCache()
{
    if (tCacheState == CacheState::Gone)
        return nullptr;
    thread_local ThreadCache cache;
    return &cache;
}

// Empties every thread's cache into the list.
void DiscardCaches(NotificationList& discarded)
{
    CacheList& list = Caches();
    std::lock_guard listLock(list.lock);
    for (ThreadCache* cache : list.caches) {
        std::lock_guard lock(cache->mLock);
        for (RCPtr<LNotification>& notification : cache->mNotifications)
            discarded.push_back(std::move(notification));
        cache->mNotifications.clear();
    }
}

// A few ids this thread interned lately: an id that is interned already, or
// a text equal to one (a literal the caller passes again), is found here
// without the notification lock and the registry's walk. The texts are
// compared, not only their addresses: a caller's buffer may hold another
// text at the same address later. Ids live until the process ends.
constexpr std::size_t kRecentIds = 8;
thread_local NotificationId tRecentIds[kRecentIds] = {};
thread_local std::size_t tNextRecentId = 0;

bool SameText(const char16_t* a, const char16_t* b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

NotificationId InternCached(const char16_t* text)
{
    if (text == nullptr)
        return nullptr;
    for (const NotificationId recent : tRecentIds) {
        if (recent != nullptr && (recent == text || SameText(recent, text)))
            return recent;
    }
    const NotificationId id = InternNotificationId(text);
    if (id != nullptr) {
        tRecentIds[tNextRecentId] = id;
        tNextRecentId = (tNextRecentId + 1) % kRecentIds;
    }
    return id;
}

} // namespace

// Where released notifications go and where Create finds them.
class NotificationKeeper {
public:
    // A pooled notification, or null when there is none.
    static RCPtr<LNotification> Take()
    {
        ThreadCache* const cache = LocalCache();
        if (cache != nullptr) {
            std::lock_guard lock(cache->mLock);
            if (!cache->mNotifications.empty()) {
                RCPtr<LNotification> taken = std::move(cache->mNotifications.back());
                cache->mNotifications.pop_back();
                return taken;
            }
        }
        // The pool's newest, several at once when this thread has a cache.
        const std::size_t wanted = cache != nullptr ? kCacheKeep : 1;
        RCPtr<LNotification> refill[kCacheKeep];
        std::size_t count = 0;
        {
            NotificationPool& pool = Pool();
            MutexLock lock(GetNotificationLock());
            count = std::min(wanted, pool.notifications.size());
            const std::size_t first = pool.notifications.size() - count;
            for (std::size_t i = 0; i < count; ++i)
                refill[i] = std::move(pool.notifications[first + i]);
            pool.notifications.resize(first);
        }
        if (count == 0)
            return nullptr;
        RCPtr<LNotification> taken = std::move(refill[count - 1]);
        if (count > 1) {
            std::lock_guard lock(cache->mLock);
            if (PoolingEnabled()) {
                for (std::size_t i = 0; i + 1 < count; ++i)
                    cache->mNotifications.push_back(std::move(refill[i]));
            }
        }
        // What pooling going off left in refill is destroyed here.
        return taken;
    }

    // Keeps the notifications, the last of the list handed out first on this
    // thread. The list holds the only reference to each, and no payload.
    static void Keep(NotificationList& notifications)
    {
        ThreadCache* const cache = LocalCache();
        if (cache == nullptr) {
            GiveToPool(notifications);
            return;
        }
        {
            std::lock_guard lock(cache->mLock);
            if (PoolingEnabled()) {
                for (RCPtr<LNotification>& notification : notifications)
                    cache->mNotifications.push_back(std::move(notification));
                NotificationList& kept = cache->mNotifications;
                if (kept.size() > kCacheLimit) {
                    const std::size_t spilled = kept.size() - kCacheKeep;
                    for (std::size_t i = 0; i < spilled; ++i)
                        cache->mSpill.push_back(std::move(kept[i]));
                    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(spilled));
                }
            }
        }
        // With pooling off the list still holds them, and they are destroyed.
        notifications.clear();
        GiveToPool(cache->mSpill);
    }

    static void Keep(RCPtr<LNotification>&& notification)
    {
        ThreadCache* const cache = LocalCache();
        if (cache != nullptr) {
            bool spill = false;
            {
                std::lock_guard lock(cache->mLock);
                if (!PoolingEnabled())
                    return; // the notification goes with the argument's holder
                cache->mNotifications.push_back(std::move(notification));
                spill = cache->mNotifications.size() > kCacheLimit;
            }
            if (spill) {
                NotificationList none;
                Keep(none);
            }
            return;
        }
        NotificationList single;
        single.push_back(std::move(notification));
        GiveToPool(single);
    }
};

void LNotification::Create(RCPtr<LNotification>& result, const char16_t* idText,
                           const RCPtr<LRefCountedObject>& payload)
{
    result = nullptr;
    const NotificationId id = InternCached(idText);
    if (id == nullptr)
        return;
    if (PoolingEnabled())
        result = NotificationKeeper::Take();
    if (!result)
        result = new LNotification;
    result->mId = id;
    result->mPayload = payload;
}

RCPtr<LNotification> LNotification::Create(const char16_t* idText, const RCPtr<LRefCountedObject>& payload)
{
    RCPtr<LNotification> result;
    Create(result, idText, payload);
    return result;
}

void LNotification::SetPoolingEnabled(bool enable)
{
    gPoolingEnabled.store(enable, std::memory_order_release);
    if (enable)
        return;
    // Pooling is off by now, so each pooled notification is destroyed, after
    // the locks.
    NotificationPool& pool = Pool();
    NotificationList discarded;
    DiscardCaches(discarded);
    {
        MutexLock lock(GetNotificationLock());
        for (RCPtr<LNotification>& notification : pool.notifications)
            discarded.push_back(std::move(notification));
        pool.notifications.clear();
    }
}

std::uint32_t LNotification::GetPooledCount()
{
    NotificationPool& pool = Pool();
    std::size_t count = 0;
    {
        CacheList& list = Caches();
        std::lock_guard listLock(list.lock);
        for (ThreadCache* cache : list.caches) {
            std::lock_guard lock(cache->mLock);
            count += cache->mNotifications.size();
        }
    }
    MutexLock lock(GetNotificationLock());
    return static_cast<std::uint32_t>(count + pool.notifications.size());
}

void LNotification::ReleaseAll(std::vector<RCPtr<LNotification>>& notifications)
{
    if (!PoolingEnabled()) {
        notifications.clear();
        return;
    }
    // The ones only this list holds lose their payload now; the rest are
    // released here, and the last of their holders recycles them.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < notifications.size(); ++i) {
        RCPtr<LNotification>& notification = notifications[i];
        if (!notification)
            continue;
        if (notification->GetRefCount() != 1 || notification->mRecycling) {
            notification = nullptr;
            continue;
        }
        notification->mRecycling = true;
        if (!notification->mPosted)
            notification->mPayload = nullptr;
        notification->mRecycling = false;
        if (i != kept)
            notifications[kept] = std::move(notification);
        ++kept;
    }
    notifications.resize(kept);
    NotificationKeeper::Keep(notifications);
}

std::int32_t LNotification::Release()
{
    // The count is checked first: when it is 1 this thread holds the only
    // reference, and nothing else reads or writes the flags.
    if (GetRefCount() == 1 && !mRecycling) {
        mRecycling = true;
        if (!mPosted)
            mPayload = nullptr;
        // Cleared before the notification can be handed out again; a release
        // nested in the payload's has passed by now.
        mRecycling = false;
        if (PoolingEnabled())
            NotificationKeeper::Keep(RCPtr<LNotification>(this));
    }
    return LRefCountedObject::Release();
}

LNotification::~LNotification() = default;

} // namespace KW
