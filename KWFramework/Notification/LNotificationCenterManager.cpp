#include "KWFramework/Notification/LNotificationCenterManager.h"

#include "KWFramework/ObjectBase/NullRCPtr.h"
#include "KWFramework/System/GlobalOrder.h"
#include "KWFramework/System/ProcessGlobal.h"

namespace KW {

namespace {

// Placed after the notification locks and pool, so at exit the manager, its
// centres and what they still queue go while those exist.
constinit ProcessGlobal<RCPtr<LNotificationCenterManager>> gInstance(GlobalOrder::NotificationCenterManager);
constinit ProcessGlobal<WideString> gApplicationCenterName(GlobalOrder::ConstantTexts,
                                                           [] { return new WideString(u"application"); });

RCPtr<LNotificationCenterManager>& Instance()
{
    return gInstance.Get();
}

const RCPtr<LNotificationCenter>& NullCenter()
{
    return NullRCPtr<LNotificationCenter>;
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
    RCPtr<LNotificationCenterManager> released = std::move(Instance());
}

const WideString& LNotificationCenterManager::GetApplicationCenterName()
{
    return gApplicationCenterName.Get();
}

LNotificationCenterManager::~LNotificationCenterManager() = default;

const RCPtr<LNotificationCenter>& LNotificationCenterManager::FindNotificationCenter(const WideString& name) const
{
    for (const RCPtr<LNotificationCenter>& center : mCenters) {
        if (center->GetName() == name)
            return center;
    }
    return NullCenter();
}

const RCPtr<LNotificationCenter>& LNotificationCenterManager::GetNotificationCenter(const WideString& name)
{
    if (name.IsEmpty())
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
    for (std::size_t i = mCenters.size(); i-- > 0;) {
        const RCPtr<LNotificationCenter> center = mCenters[i];
        if (center->DispatchQueuedNotifications(sendIdle))
            queued = true;
    }
    return queued;
}

} // namespace KW
