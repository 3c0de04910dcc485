#include "KWFramework/Notification/LNotification.h"

#include "KWFramework/System/GlobalOrder.h"
#include "KWFramework/System/MutexLock.h"
#include "KWFramework/System/ProcessGlobal.h"
#include "KWFramework/Utilities/Storage/RCPtrArray.h"

#include <atomic>

namespace KW {

namespace {

std::atomic<bool> gPoolingEnabled{false};

struct NotificationPool {
    // Used last in, first out. Guarded by the notification lock. It grows
    // and shrinks in steps of many slots, so that taking a notification out
    // and putting one back does not reallocate the array each time.
    RCPtrArray<LNotification, 256, 1024> notifications;

    ~NotificationPool()
    {
        // At process exit: the pooled notifications are destroyed, not put back.
        gPoolingEnabled.store(false, std::memory_order_relaxed);
        notifications.RemoveAll();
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

} // namespace

void LNotification::Create(RCPtr<LNotification>& result, const char16_t* idText,
                           const RCPtr<LRefCountedObject>& payload)
{
    result = nullptr;
    if (!gPoolingEnabled.load(std::memory_order_relaxed)) {
        result = MakeNew(idText, payload);
        return;
    }
    RCPtrArray<LNotification, 256, 1024>& pool = Pool().notifications;
    MutexLock lock(GetNotificationLock());
    if (pool.GetCount() == 0) {
        result = MakeNew(idText, payload);
        return;
    }
    const NotificationId id = InternNotificationId(idText);
    if (id == nullptr)
        return;
    pool.RemoveLast(result);
    result->mId = id;
    result->mPayload = payload;
}

RCPtr<LNotification> LNotification::Create(const char16_t* idText, const RCPtr<LRefCountedObject>& payload)
{
    RCPtr<LNotification> result;
    Create(result, idText, payload);
    return result;
}

RCPtr<LNotification> LNotification::MakeNew(const char16_t* idText, const RCPtr<LRefCountedObject>& payload)
{
    const NotificationId id = InternNotificationId(idText);
    if (id == nullptr)
        return nullptr;
    RCPtr<LNotification> result(new LNotification);
    result->mId = id;
    result->mPayload = payload;
    return result;
}

void LNotification::SetPoolingEnabled(bool enable)
{
    gPoolingEnabled.store(enable, std::memory_order_relaxed);
    if (enable)
        return;
    // Pooling is off by now, so each pooled notification is destroyed.
    NotificationPool& pool = Pool();
    MutexLock lock(GetNotificationLock());
    pool.notifications.RemoveAll();
}

bool LNotification::IsPoolingEnabled()
{
    return gPoolingEnabled.load(std::memory_order_relaxed);
}

std::uint32_t LNotification::GetPooledCount()
{
    NotificationPool& pool = Pool();
    MutexLock lock(GetNotificationLock());
    return pool.notifications.GetCount();
}

std::int32_t LNotification::Release()
{
    // The count is checked first: when it is 1 this thread holds the only
    // reference, and nothing else reads or writes the flags.
    if (GetRefCount() == 1 && !mRecycling) {
        mRecycling = true;
        if (!mPosted)
            mPayload = nullptr;
        if (gPoolingEnabled.load(std::memory_order_relaxed)) {
            NotificationPool& pool = Pool();
            MutexLock lock(GetNotificationLock());
            pool.notifications.Add(RCPtr<LNotification>(this));
        }
        mRecycling = false;
    }
    return LRefCountedObject::Release();
}

LNotification::~LNotification() = default;

} // namespace KW
