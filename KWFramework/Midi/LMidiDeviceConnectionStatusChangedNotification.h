#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// The payload of "NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED" and
// "NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED", posted by the device
// status checker. Note the sense of the status: the reverse of the port
// connection notifications.
class LMidiDeviceConnectionStatusChangedNotification final : public virtual LRefCountedObject {
public:
    static constexpr std::int32_t kPresent = 0;
    static constexpr std::int32_t kAbsent = 1;

    LMidiDeviceConnectionStatusChangedNotification(const WideString& name, std::int32_t status)
        : mName(name), mStatus(status)
    {
    }

    const WideString& GetName() const { return mName; }
    // kPresent when the port has become present, kAbsent when it has gone.
    std::int32_t GetStatus() const { return mStatus; }

private:
    WideString mName;
    std::int32_t mStatus;
};

} // namespace KW
