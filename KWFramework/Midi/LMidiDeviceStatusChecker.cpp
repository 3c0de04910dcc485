/*
 * Keeps a last known state for each watched port name and compares it with a fresh attempt to open
 * the port. A name gets its first state silently when it is added; later checks post a
 * notification only when the state differs from the stored one, and then store the new one. All
 * probing goes through the comm, by unit if one was given and otherwise by name and ambiguity.
 */
#include "KWFramework/Midi/LMidiDeviceStatusChecker.h"

#include "KWFramework/Midi/LMidiDeviceConnectionStatusChangedNotification.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Notification/LNotificationCenterManager.h"

namespace KW {

RCPtr<LMidiDeviceStatusChecker> LMidiDeviceStatusChecker::Create(const RCPtr<LMidiCommInterface>& comm,
                                                                 LMidiCommInterface::Ambiguity ambiguity,
                                                                 const WideString& unit)
{
    return RCPtr<LMidiDeviceStatusChecker>(new LMidiDeviceStatusChecker(comm, ambiguity, unit));
}

void LMidiDeviceStatusChecker::AddInputPort(const WideString& name)
{
    Add(Direction::Input, StringArray{name});
}

void LMidiDeviceStatusChecker::AddOutputPort(const WideString& name)
{
    Add(Direction::Output, StringArray{name});
}

// Without a comm every name counts as absent.
bool LMidiDeviceStatusChecker::IsPresent(Direction direction, const WideString& name)
{
    if (!mComm)
        return false;
    // The port is let go at once: one that no other client holds closes again.
    LMidiCommInterface::Port port;
    KWRESULT result = E_FAIL;
    if (!mUnit.IsEmpty())
        result = direction == Direction::Input ? mComm->OpenCapturePortOfUnit(name, mUnit, port)
                                               : mComm->OpenRenderPortOfUnit(name, mUnit, port);
    else
        result = direction == Direction::Input ? mComm->OpenCapturePort(name, port, mAmbiguity)
                                               : mComm->OpenRenderPort(name, port, mAmbiguity);
    // S_FALSE counts as present: with TakeFirst, a name that two devices contain still opens one.
    // With Refuse the same name fails and so counts as absent.
    return Succeeded(result) && port;
}

void LMidiDeviceStatusChecker::Add(Direction direction, const StringArray& names)
{
    Array<DeviceInfo>& list = direction == Direction::Input ? mInputs : mOutputs;
    for (std::uint32_t i = 0; i < names.GetCount(); ++i) {
        const WideString& name = names.GetAt(i);
        const bool present = IsPresent(direction, name);
        bool watched = false;
        for (std::uint32_t j = 0; j < list.GetCount() && !watched; ++j)
            watched = list.GetAt(j).name == name;
        // A name watched already keeps its stored state, so a change since the last check is still
        // reported by the next one.
        if (!watched)
            list.Add(DeviceInfo{name, present});
    }
}

bool LMidiDeviceStatusChecker::CheckList(Direction direction)
{
    Array<DeviceInfo>& list = direction == Direction::Input ? mInputs : mOutputs;
    const char16_t* id = direction == Direction::Input ? u"NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED"
                                                       : u"NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED";
    // An empty list counts as fully connected. One absent port does not end the loop, so changes
    // further down the list are still posted.
    bool allConnected = true;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        DeviceInfo& info = list.GetAt(i);
        const bool present = IsPresent(direction, info.name);
        if (present != info.connected) {
            // Stored before posting, so one change gives one notification however often the check
            // runs.
            info.connected = present;
            const RCPtr<LRefCountedObject> payload(new LMidiDeviceConnectionStatusChangedNotification(
                info.name, present ? LMidiDeviceConnectionStatusChangedNotification::kPresent
                                   : LMidiDeviceConnectionStatusChangedNotification::kAbsent));
            const RCPtr<LNotificationCenter>& center =
                LNotificationCenterManager::GetInstance()->GetNotificationCenter(u"application");
            if (center)
                center->PostNotification(LNotification::Create(id, payload));
        }
        allConnected = allConnected && info.connected;
    }
    return allConnected;
}

bool LMidiDeviceStatusChecker::Check()
{
    // While an input is missing, the outputs keep their old states, and their changes are posted
    // only by a later check that finds all inputs present.
    if (!CheckList(Direction::Input))
        return false;
    return CheckList(Direction::Output);
}

} // namespace KW
