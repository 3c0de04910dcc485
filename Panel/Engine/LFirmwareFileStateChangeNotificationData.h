#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"

#include <cstdint>

namespace KW {

// The payload of "NID_FIRMWARE_FILE_STATE_CHANGE": the firmware file state
// codes after and before the change.
class LFirmwareFileStateChangeNotificationData : public virtual LRefCountedObject {
public:
    LFirmwareFileStateChangeNotificationData(std::int32_t newState, std::int32_t oldState)
        : mNewState(newState), mOldState(oldState)
    {
    }

    std::int32_t mNewState;
    std::int32_t mOldState;
};

} // namespace KW
