#include "KWFramework/Notification/LNotification.h"

#include "KWFramework/System/MutexLock.h"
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

NotificationPool& Pool()
{
    // Made after the lock, so destroyed before it at process exit.
    GetNotificationLock();
    static NotificationPool pool;
    return pool;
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
    MutexLock lock(GetNotificationLock());
    RCPtrArray<LNotification, 256, 1024>& pool = Pool().notifications;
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
    MutexLock lock(GetNotificationLock());
    Pool().notifications.RemoveAll();
}

bool LNotification::IsPoolingEnabled()
{
    return gPoolingEnabled.load(std::memory_order_relaxed);
}

std::uint32_t LNotification::GetPooledCount()
{
    MutexLock lock(GetNotificationLock());
    return Pool().notifications.GetCount();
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
            MutexLock lock(GetNotificationLock());
            Pool().notifications.Add(RCPtr<LNotification>(this));
        }
        mRecycling = false;
    }
    return LRefCountedObject::Release();
}

LNotification::~LNotification() = default;

} // namespace KW
