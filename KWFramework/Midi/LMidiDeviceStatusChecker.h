#pragma once

#include "KWFramework/Midi/LMidiCommInterface.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/Array.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

namespace KW {

// Watches MIDI input and output port names: remembers for each whether its
// port could be opened, and on each check posts
// "NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED" or
// "NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED"
// (LMidiDeviceConnectionStatusChangedNotification) into the "application"
// centre's queue for every port that appeared or went.
//
// No lock: one thread at a time uses a checker.
class LMidiDeviceStatusChecker final : public virtual LRefCountedObject {
public:
    struct DeviceInfo {
        WideString name;
        bool connected = false;
    };

    // With a unit, a name is present only on that unit's devices
    // (LMidiCommInterface::OpenCapturePortOfUnit), whatever the ambiguity.
    static RCPtr<LMidiDeviceStatusChecker> Create(const RCPtr<LMidiCommInterface>& comm,
                                                  LMidiCommInterface::Ambiguity ambiguity,
                                                  const WideString& unit = WideString());

    // Watches one more name; its presence is found now. A name watched
    // already (exactly) is not added twice.
    void AddInputPort(const WideString& name);
    void AddOutputPort(const WideString& name);

    // True when every watched port is present. The outputs are looked at
    // only when every input is present.
    bool Check();

    const Array<DeviceInfo>& GetInputs() const { return mInputs; }
    const Array<DeviceInfo>& GetOutputs() const { return mOutputs; }

private:
    enum class Direction { Input, Output };

    LMidiDeviceStatusChecker(const RCPtr<LMidiCommInterface>& comm, LMidiCommInterface::Ambiguity ambiguity,
                             const WideString& unit)
        : mComm(comm), mAmbiguity(ambiguity), mUnit(unit)
    {
    }

    bool IsPresent(Direction direction, const WideString& name);
    void Add(Direction direction, const StringArray& names);
    bool CheckList(Direction direction);

    RCPtr<LMidiCommInterface> mComm;
    Array<DeviceInfo> mInputs;
    Array<DeviceInfo> mOutputs;
    LMidiCommInterface::Ambiguity mAmbiguity;
    WideString mUnit;
};

} // namespace KW
