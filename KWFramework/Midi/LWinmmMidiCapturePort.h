#pragma once

#include "KWFramework/Midi/LMidiCaptureNotificationData.h"
#include "KWFramework/Midi/MidiCaptureParser.h"
#include "KWFramework/Midi/MidiDeviceList.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"
#include "Platform/Midi/MidiInput.h"

#include <chrono>
#include <memory>
#include <string>

namespace KW {

class LWinmmMidiComm;

// One open MIDI input. Made and opened by LWinmmMidiComm::OpenCapturePort;
// clients hold it only as a reference-counted object. What the device sends
// is parsed on the input's reader thread into capture records (short
// messages at once, system-exclusive messages when complete), which go to
// the owner's capture pool.
//
// Threads: Open, Start and Close run under the owner's port lock; the reader
// thread only parses and queues. The last client's release takes the port
// out of the owner's list and destroys it, which closes the device.
class LWinmmMidiCapturePort final : public virtual LRefCountedObject, private MidiCaptureParser::Sink {
public:
    // Open results besides 0 and the platform's failures.
    static constexpr KWRESULT kNoMatchingDevice = 6;
    // A platform failure f is reported as kPlatformErrorBase + f.
    static constexpr KWRESULT kPlatformErrorBase = 100;

    // Null when the name is empty or the owner null. The port is closed.
    static RCPtr<LWinmmMidiCapturePort> Create(const WideString& requestedName, const RCPtr<LWinmmMidiComm>& owner);

    ~LWinmmMidiCapturePort() override;

    // Opens the device listed now under the requested name; does not start
    // input. 0, kNoMatchingDevice, or a platform failure.
    KWRESULT Open();
    // Opens exactly the device of this list entry.
    KWRESULT OpenDevice(const MidiDeviceList::Entry& entry);
    // Starts delivering input: 0, or E_FAIL.
    KWRESULT Start();
    void Close();

    // Whether a device is held, and whether it is still there.
    bool HasDevice() const { return mInput != nullptr; }
    bool IsDeviceConnected() const;

    const WideString& GetRequestedName() const { return mRequestedName; }
    // The name and id of the device last found; empty until then.
    const WideString& GetDeviceName() const { return mDeviceName; }
    // The unit and connection of the device last found (MidiDeviceList::Entry).
    const WideString& GetUnit() const { return mUnit; }
    const WideString& GetConnection() const { return mConnection; }
    const std::string& GetDeviceId() const { return mDeviceId; }
    const LWinmmMidiComm* GetOwner() const { return mOwner.Get(); }

    // Called by the owner when its list takes or drops its reference.
    void MarkListReference() { AddInternalCount(); }

    KWRESULT ReleaseInternalReferences() override;

private:
    LWinmmMidiCapturePort(const WideString& requestedName, const RCPtr<LWinmmMidiComm>& owner);

    void OnInput(Platform::MidiInputEvent event, std::span<const std::uint8_t> bytes);
    void OnShortMessage(std::uint32_t packed) override;
    void OnSystemExclusive(std::span<const std::uint8_t> bytes) override;
    void Queue(const RCPtr<LMidiCaptureNotificationData>& record);

    RCPtr<LWinmmMidiComm> mOwner;
    const WideString mRequestedName;
    WideString mDeviceName;
    WideString mUnit;
    WideString mConnection;
    std::string mDeviceId;
    std::unique_ptr<Platform::MidiInput> mInput;
    // Used by the reader thread only while input runs.
    MidiCaptureParser mParser;
    std::chrono::steady_clock::time_point mStartTime;
};

} // namespace KW
