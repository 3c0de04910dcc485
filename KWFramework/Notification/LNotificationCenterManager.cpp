/*
 * Owns one lazily made manager and the named centres it creates on demand. Lookups walk the list
 * in creation order and hand out references to the stored pointers, or to one shared null pointer
 * when nothing matches. Draining walks the same list backwards.
 */
#include "KWFramework/Notification/LNotificationCenterManager.h"

namespace KW {

namespace {

const RCPtr<LNotificationCenter>& NullCenter()
{
    static const RCPtr<LNotificationCenter> null;
    return null;
}

RCPtr<LNotificationCenterManager>& Instance()
{
    // The locks and the notification pool are made first, so that they
    // outlive the manager at process exit.
    LNotificationQueue::GetQueueLock();
    LNotification::GetPooledCount();
    NullCenter();
    static RCPtr<LNotificationCenterManager> instance;
    return instance;
}

} // namespace

RCPtr<LNotificationCenterManager>& LNotificationCenterManager::GetInstance()
{
    RCPtr<LNotificationCenterManager>& instance = Instance();
    if (!instance)
        instance = new LNotificationCenterManager;
    return instance;
}

void LNotificationCenterManager::ReleaseInstance()
{
    // The shared pointer is emptied first and the manager let go at the end of this scope, so a
    // GetInstance call from its destruction finds no old manager.
    RCPtr<LNotificationCenterManager> released = std::move(Instance());
}

LNotificationCenterManager::~LNotificationCenterManager() = default;

const RCPtr<LNotificationCenter>& LNotificationCenterManager::FindNotificationCenter(const std::u16string& name) const
{
    for (const RCPtr<LNotificationCenter>& center : mCenters) {
        if (center->GetName() == name)
            return center;
    }
    return NullCenter();
}

const RCPtr<LNotificationCenter>& LNotificationCenterManager::GetNotificationCenter(const std::u16string& name)
{
    if (name.empty())
        return NullCenter();
    const RCPtr<LNotificationCenter>& found = FindNotificationCenter(name);
    if (found)
        return found;
    mCenters.push_back(LNotificationCenter::Create(name));
    return mCenters.back();
}

bool LNotificationCenterManager::DispatchQueuedNotifications(bool sendIdle)
{
    // Held for the drain: receivers may make new centres meanwhile.
    const RCPtr<LNotificationCenterManager> self(this);
    bool queued = false;
    // The size is read once and centres are reached by index, because a receiver may append to the
    // deque. With two centres, indexes 1 and 0 are drained, and one added meanwhile at index 2
    // waits for the next call.
    for (std::size_t i = mCenters.size(); i-- > 0;) {
        const RCPtr<LNotificationCenter> center = mCenters[i];
        if (center->DispatchQueuedNotifications(sendIdle))
            queued = true;
    }
    return queued;
}

} // namespace KW
