#pragma once

#include "KWFramework/Notification/LNotificationHandler.h"

namespace KW {

// One class level of a control that binds member functions of its own, as
// in `class LButton : public LControlLevel<LButton, LControl>`. It holds
// Self's handler, which Self makes in its Initialize and releases in its
// destructor, and answers both receiver operations: once the control is
// created, Self's bindings first, then Base's. Base is LControl or derives
// from it. ReceiveNotification runs on the thread that delivers;
// RemoveRegistration may run under the lock of a distributor that
// unregisters all its clients.
template <class Self, class Base>
class LControlLevel : public Base {
public:
    using Handler = LNotificationHandler<Self>;

    using Base::Base;

    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override
    {
        if (!Handler::HandleAtLevel(mNotificationHandlerRCPtr, this->mCreated, distributor, notification))
            Base::ReceiveNotification(distributor, notification);
    }

    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        Handler::RemoveBindingAtLevel(mNotificationHandlerRCPtr, distributor, id);
        return Base::RemoveRegistration(distributor, id);
    }

protected:
    ~LControlLevel() override = default;

    RCPtr<Handler> mNotificationHandlerRCPtr;
};

} // namespace KW
