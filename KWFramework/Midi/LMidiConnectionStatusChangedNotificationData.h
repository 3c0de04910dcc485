#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// The payload of "NID_MIDI_INPUT_CONNECTION_STATUS_CHANGED" and
// "NID_MIDI_OUTPUT_CONNECTION_STATUS_CHANGED": a port whose device came or
// went.
class LMidiConnectionStatusChangedNotificationData final : public virtual LRefCountedObject {
public:
    LMidiConnectionStatusChangedNotificationData(const LRefCountedObject* source, const WideString& portName,
                                                 std::int32_t status)
        : mSource(source), mPortName(portName), mStatus(status)
    {
    }

    // The port; no reference is held.
    const LRefCountedObject* GetSource() const { return mSource; }
    const WideString& GetPortName() const { return mPortName; }
    // 1 when the port is now connected, 0 when it is not.
    std::int32_t GetStatus() const { return mStatus; }

private:
    const LRefCountedObject* mSource;
    WideString mPortName;
    std::int32_t mStatus;
};

} // namespace KW
