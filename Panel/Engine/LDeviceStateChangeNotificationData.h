#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"

#include <cstdint>

namespace KW {

// The payload of "NID_DEVICE_STATE_CHANGE": the device state codes after and
// before the change.
class LDeviceStateChangeNotificationData : public virtual LRefCountedObject {
public:
    LDeviceStateChangeNotificationData(std::int32_t newState, std::int32_t oldState)
        : mNewState(newState), mOldState(oldState)
    {
    }

    std::int32_t mNewState;
    std::int32_t mOldState;
};

} // namespace KW
