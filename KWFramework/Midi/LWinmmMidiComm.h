#pragma once

#include "KWFramework/Midi/LMidiCommBase.h"
#include "KWFramework/Midi/LWinmmMidiCapturePort.h"
#include "KWFramework/Midi/LWinmmMidiRenderPort.h"
#include "KWFramework/Midi/MidiDeviceList.h"
#include "KWFramework/System/Mutex.h"
#include "KWFramework/Utilities/Storage/RCPtrArray.h"
#include "Platform/Midi/MidiBackend.h"

#include <cstdint>
#include <memory>

namespace KW {

// The MIDI back end over the platform layer's devices (ALSA, then the
// virtual ports). One object serves the process (GetMidiComm). It lists the
// devices under unique names, opens ports by such a name or part of one,
// keeps every open port in one of two lists (opening a device again hands
// out the same port), sends short and long messages on render ports and
// re-checks a port's connection on request.
//
// Threads: opens, checks and list changes are serialised by one re-entrant
// lock, also across the release of a port on any thread. Sending takes no
// lock of this object; each render port's gate keeps one long message in
// flight. Connection changes are delivered to the clients on the thread
// that checks, under that lock.
class LWinmmMidiComm final : public LMidiCommBase {
public:
    static constexpr std::uint32_t kSendTimeoutMs = 10000;

    // A back end over the given devices, apart from the process-wide one:
    // for tests and tools.
    static RCPtr<LWinmmMidiComm> Create(std::shared_ptr<Platform::MidiBackend> backend);

    // The process-wide object, made on first use over the machine's devices
    // and the virtual ports named by the environment at that moment. It goes
    // when its last outside holder lets go; the next call makes a new one.
    static RCPtr<LWinmmMidiComm> GetInstance();
    // Lets go of the process-wide object's own reference (at exit).
    static void ReleaseInstance();

    ~LWinmmMidiComm() override;

    KWRESULT GetInputDeviceNames(StringArray& names) override;
    KWRESULT GetOutputDeviceNames(StringArray& names) override;
    MidiDeviceList ListInputDevices();
    MidiDeviceList ListOutputDevices();

    KWRESULT OpenCapturePort(const WideString& name, Port& port, Ambiguity ambiguity) override;
    KWRESULT OpenRenderPort(const WideString& name, Port& port, Ambiguity ambiguity) override;
    KWRESULT GetPortDeviceName(const Port& port, WideString& name) override;
    KWRESULT GetUnits(const WideString& inputName, const WideString& outputName, StringArray& units) override;
    KWRESULT OpenCapturePortOfUnit(const WideString& name, const WideString& unit, Port& port) override;
    KWRESULT OpenRenderPortOfUnit(const WideString& name, const WideString& unit, Port& port) override;
    KWRESULT GetPortUnit(const Port& port, WideString& unit, WideString& connection) override;

    KWRESULT CheckCapturePortConnection(const Port& port) override;
    KWRESULT CheckRenderPortConnection(const Port& port) override;
    KWRESULT CheckAllPortConnections() override;

    // A short message (first byte a status byte other than 0xF0 and 0xF7)
    // puts as many bytes on the wire as its status asks, missing ones as 0,
    // and reports that length. Anything else goes out as one long message,
    // and the result is its length; a long message that does not go out
    // within 10000 ms fails and resets the device. A sender waits up to
    // 10000 ms for a long message in flight on the port, then goes on.
    KWRESULT SendBytes(const Port& port, const ConstRCPtr<LIBuffer>& bytes) override;
    KWRESULT SendByteArray(const Port& port, const IArray<std::int8_t>& bytes) override;
    KWRESULT Send(const Port& port, const std::uint8_t* bytes, std::uint32_t length);

    // Called by a port's release: takes the port out of its list and hands
    // over the list's reference. E_FAIL when the port is not listed.
    KWRESULT RemoveCapturePort(const LWinmmMidiCapturePort* port, RCPtr<LWinmmMidiCapturePort>& removed);
    KWRESULT RemoveRenderPort(const LWinmmMidiRenderPort* port, RCPtr<LWinmmMidiRenderPort>& removed);

    std::uint32_t GetCapturePortCount();
    std::uint32_t GetRenderPortCount();

    Platform::MidiBackend& GetBackend() { return *mBackend; }

    KWRESULT ReleaseInternalReferences() override;
    WideString ToString() const override;

private:
    explicit LWinmmMidiComm(std::shared_ptr<Platform::MidiBackend> backend);

    template <class TPort>
    KWRESULT OpenPort(RCPtrArray<TPort, 1, 0>& ports, const MidiDeviceList& devices, const WideString& name,
                      Port& port, Ambiguity ambiguity);
    template <class TPort>
    KWRESULT OpenPortOfUnit(RCPtrArray<TPort, 1, 0>& ports, const MidiDeviceList& devices, const WideString& name,
                            const WideString& unit, Port& port);
    // The port of exactly this entry's device: the one open already, else a new one.
    template <class TPort>
    KWRESULT OpenEntry(RCPtrArray<TPort, 1, 0>& ports, const MidiDeviceList::Entry& entry, Port& port);
    template <class TPort>
    KWRESULT CheckPort(const Port& port, const char16_t* notificationId);
    template <class TPort>
    KWRESULT RemovePort(RCPtrArray<TPort, 1, 0>& ports, const TPort* port, RCPtr<TPort>& removed);

    const std::shared_ptr<Platform::MidiBackend> mBackend;
    Mutex mPortMutex;
    // Declared in the reverse order of their destruction: render ports go
    // first, then capture ports. Each list's references count as internal.
    RCPtrArray<LWinmmMidiCapturePort, 1, 0> mCapturePorts;
    RCPtrArray<LWinmmMidiRenderPort, 1, 0> mRenderPorts;
};

// The process-wide MIDI object (LWinmmMidiComm::GetInstance).
RCPtr<LMidiCommInterface> GetMidiComm();

} // namespace KW
