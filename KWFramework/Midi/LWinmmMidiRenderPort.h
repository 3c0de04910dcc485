#pragma once

#include "KWFramework/Midi/MidiDeviceList.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/System/TrafficLight.h"
#include "KWFramework/Utilities/Storage/StringT.h"
#include "Platform/Midi/MidiOutput.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace KW {

class LWinmmMidiComm;

// One open MIDI output. Made and opened by LWinmmMidiComm::OpenRenderPort;
// clients hold it only as a reference-counted object and send through the
// owner. Its gate keeps one long message in flight at a time: it is red
// while a long message is going out.
//
// Threads: Open and Close run under the owner's port lock; senders on any
// thread take the output and the gate without that lock. The device is
// swapped under the port's own small lock, and a sender keeps the output it
// took alive until its send returns.
class LWinmmMidiRenderPort final : public virtual LRefCountedObject {
public:
    static constexpr KWRESULT kNoMatchingDevice = 6;
    static constexpr KWRESULT kPlatformErrorBase = 100;

    // Null when the name is empty or the owner null. Closed, gate open.
    static RCPtr<LWinmmMidiRenderPort> Create(const WideString& requestedName, const RCPtr<LWinmmMidiComm>& owner);

    ~LWinmmMidiRenderPort() override;

    // Opens the device listed now under the requested name. 0,
    // kNoMatchingDevice (the device name stays as it was), or a platform
    // failure.
    KWRESULT Open();
    KWRESULT OpenDevice(const MidiDeviceList::Entry& entry);
    // Nothing to start on an output: 0 while a device is held, else E_FAIL.
    KWRESULT Start() const { return HasDevice() ? S_OK : E_FAIL; }
    void Close();

    // Lets go of the device and opens the same device again, dropping
    // whatever of a message is still on its way: after a long message that
    // did not go out in time. The port stays closed when that fails.
    void ResetDevice();

    bool HasDevice() const;
    bool IsDeviceConnected() const;
    // The device to send to, or null while closed.
    std::shared_ptr<Platform::MidiOutput> GetOutput() const;

    const WideString& GetRequestedName() const { return mRequestedName; }
    const WideString& GetDeviceName() const { return mDeviceName; }
    // The unit and connection of the device last found (MidiDeviceList::Entry).
    const WideString& GetUnit() const { return mUnit; }
    const WideString& GetConnection() const { return mConnection; }
    std::string GetDeviceId() const;
    const LWinmmMidiComm* GetOwner() const { return mOwner.Get(); }

    // The gate. WaitForGate returns kWaitObject0, or kWaitTimeout after the
    // milliseconds.
    std::uint32_t WaitForGate(std::uint32_t milliseconds) { return mGate.Wait(milliseconds); }
    void CloseGate() { mGate.SetRed(); }
    void OpenGate() { mGate.SetGreen(); }
    bool IsGateOpen() { return mGate.IsGreen(); }

    void MarkListReference() { AddInternalCount(); }

    KWRESULT ReleaseInternalReferences() override;

private:
    LWinmmMidiRenderPort(const WideString& requestedName, const RCPtr<LWinmmMidiComm>& owner);

    KWRESULT OpenId(const std::string& deviceId);

    const WideString mRequestedName;
    WideString mDeviceName;
    WideString mUnit;
    WideString mConnection;
    mutable std::mutex mOutputMutex;
    // Guarded by mOutputMutex: a sender resets the device by its id.
    std::string mDeviceId;
    std::shared_ptr<Platform::MidiOutput> mOutput;
    RCPtr<LWinmmMidiComm> mOwner;
    TrafficLight mGate;
};

} // namespace KW
