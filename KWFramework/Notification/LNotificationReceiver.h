#pragma once

#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/RCPtr.h"

namespace KW {

class LNotificationDistributor;

// The parameter types of every receiving operation and handler member
// function: the delivering distributor (null when the notification comes
// from no distributor) and the notification.
using NotificationDistributorRCPtr = const RCPtr<LNotificationDistributor>&;
using ConstNotificationRCPtr = const ConstRCPtr<LNotification>&;

// The smallest receiving interface. ReceiveNotification runs on the thread
// that delivers, with no notification lock held.
class LNotificationReceiver : public virtual LRefCountedObject {
public:
    virtual void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) = 0;

    // Drops this receiver's registration for the id at the distributor.
    // Called by LNotificationDistributor::UnregisterAllClients while it holds
    // the distributor's lock.
    virtual KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) = 0;

protected:
    LNotificationReceiver() = default;
};

} // namespace KW
