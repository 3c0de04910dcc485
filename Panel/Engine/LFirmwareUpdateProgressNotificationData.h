#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// The payload of "NID_FIRMWARE_UPDATE_PROGRESS", posted by the engine and by
// the bootloader protocol object.
class LFirmwareUpdateProgressNotificationData : public virtual LRefCountedObject {
public:
    LFirmwareUpdateProgressNotificationData(std::int32_t code, double fractionDone, std::int32_t secondsRemaining,
                                            bool estimateTimeRemaining, bool secondFlag, const WideString& statusText)
        : mCode(code), mFractionDone(fractionDone), mSecondsRemaining(secondsRemaining),
          mEstimateTimeRemaining(estimateTimeRemaining), mSecondFlag(secondFlag), mStatusText(statusText)
    {
    }

    // 0 from every poster.
    std::int32_t mCode;
    // 0 to 1.
    double mFractionDone;
    // -1 when there is no value.
    std::int32_t mSecondsRemaining;
    // Set when the receiver estimates the time itself from the fraction.
    bool mEstimateTimeRemaining;
    // Clear from every poster; nobody reads it.
    bool mSecondFlag;
    WideString mStatusText;
};

} // namespace KW
