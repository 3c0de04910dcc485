/*
 * Looks up the notification centre by its fixed name on each call and keeps no copy here.
 */
#include "KWFramework/Application/MainNotificationQueue.h"

#include "KWFramework/Notification/LNotificationCenterManager.h"

namespace KW {

const RCPtr<LNotificationCenter>& GetMainNotificationQueue()
{
    return LNotificationCenterManager::GetInstance()->GetNotificationCenter(u"application");
}

} // namespace KW
