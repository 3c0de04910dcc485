/*
 * Carries one success flag, set at construction, in a reference-counted object to whoever receives
 * the notification.
 */
#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"

namespace KW {

// The payload of "NID_FIRMWARE_UPDATE_COMPLETED".
class LFirmwareUpdateCompletedNotificationData : public virtual LRefCountedObject {
public:
    explicit LFirmwareUpdateCompletedNotificationData(bool success) : mSuccess(success) {}

    bool mSuccess;
};

} // namespace KW
