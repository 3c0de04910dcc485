#pragma once

#include "KWFramework/Midi/LMidiCommInterface.h"
#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/Notification/LNotificationHandler.h"
#include "KWFramework/System/Mutex.h"
#include "KWFramework/System/TrafficLight.h"
#include "KWFramework/Utilities/Storage/Array.h"
#include "Panel/Engine/DeviceDefinitionEx.h"
#include "Panel/Engine/LUpdateEngineInterface.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

namespace KW {

// The update engine over MIDI: finds the defined devices by their port
// names and version answers, checks the driver package, and switches the
// device into update mode and updates it. Each device is a unit of the MIDI
// layer (LMidiCommInterface::GetUnits): the scan probes every unit whose
// ports hold the definition's names once, on its first such ports, and every
// exchange with a found device goes to its own unit's ports only.
//
// Threads: the GUI thread calls the operations and waits on the answer
// gates while it probes, except for the rescans it hands to the probe
// thread (BeginRescan), which probe there while the GUI thread only reads
// the state codes; CancelRescan may come from the GUI thread meanwhile.
// The MIDI capture pool's worker delivers the device's answers to
// OnMidiDataCaptured, which fills the probe record and opens a gate;
// RunUpdate runs on the engine's worker. The capture lock
// guards what the capture handler shares with the other threads: the
// handler's bindings, the probe record and the port whose answers count.
class LUpdateEngine : public LUpdateEngineInterface, public LNotificationClient {
public:
    using Port = LMidiCommInterface::Port;
    using Ambiguity = LMidiCommInterface::Ambiguity;

    // Where the driver package records itself (local-machine root). No
    // record means no package is needed: class-compliant devices run
    // without one.
    static constexpr const char16_t* kDriverPackageKey = u"Software\\Quillon\\Audio\\Drivers";
    static constexpr const char16_t* kDriverPackageId = u"{6F3A2C1E-8B47-4D2A-9E15-3C7B0A9D5E21}";
    static constexpr const char16_t* kUninstallKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    static constexpr const char16_t* kMinimumDriverVersion = u"1.0.0";

    // Version requests per normal-mode probe, and the wait for each answer.
    static constexpr std::uint32_t kVersionRequestAttempts = 6;
    static constexpr std::uint32_t kAnswerWaitMs = 2000;
    // The wait for the bootloader's answer to the hello.
    static constexpr std::uint32_t kHelloWaitMs = 10000;

    static RCPtr<LUpdateEngine> Create();

    // Checks the driver package and binds the engine to the process's MIDI
    // object. A failed driver check is no error: it shows as state 5 with
    // the reason DriverTooOld, or FileAccessFailure when the check could not
    // be made (GetDriverCheckProblem says why). Once a later check passes,
    // the state that the failed one left goes back to NoDeviceDefined.
    KWRESULT Initialize(const WideString& commandLine) override;

    KWRESULT ProbeDevices() override;
    KWRESULT GetFoundDeviceDefinitions(Array<DeviceDefinition>& definitions) const override;
    std::uint32_t GetFoundDeviceCount() const override;
    KWRESULT GetFoundDeviceVersion(std::uint32_t index, VersionNumber& version) const override;
    // Probes the selected device again and follows its mode.
    KWRESULT Rescan() override;
    void CancelRescan() override;
    // Also ends a wait for an answer under way at once.
    void OnStopRequest() override;
    KWRESULT EnterUpdateMode() override;
    bool IsUpdateNeeded() const override;
    KWRESULT AbortUpdate() override;
    bool IsFoundDeviceInUpdateMode(std::uint32_t index) const override;
    KWRESULT GetFoundDeviceStatus(std::uint32_t index, std::int32_t& status) const override;
    KWRESULT RunUpdate() override;
    bool IsSelectedDevicePresent() override;
    bool IsSelectedDeviceTheWrittenOne() const override;
    KWRESULT GetFoundDeviceConnection(std::uint32_t index, WideString& connection,
                                      WideString& portName) const override;

    virtual KWRESULT GetDevicePrefixA(std::uint32_t& prefix) const;
    virtual KWRESULT GetDevicePrefixB(std::uint32_t& prefix) const;
    // The pause between chunks of the raw transfers, in milliseconds.
    virtual KWRESULT SetEngineOption(std::uint16_t pauseMs);
    virtual KWRESULT SendSysExMessage(const IArray<std::int8_t>& bytes, const Port& renderPort);
    virtual KWRESULT NoOperation46(std::int32_t first, std::int32_t second, std::int32_t third);
    virtual KWRESULT SendDataInChunks(const IArray<std::int8_t>& bytes, const WideString& renderPortName);
    virtual KWRESULT SendSysExStream(const IArray<std::int8_t>& bytes, const WideString& renderPortName);
    virtual KWRESULT SendIdentityRequest(const Port& renderPort);
    // Asks for the firmware's version up to six times; 0 once it answered.
    // A bootloader's answer (same ports in both modes) or a cancel ends it
    // at once with E_FAIL. Only answers that arrive on the capture port
    // count.
    virtual KWRESULT RequestDeviceVersion(DeviceDefinitionEx& record, const Port& capturePort, const Port& renderPort);

    // True when no driver package is recorded, or the recorded package's
    // version is at least 1.0.0 (compared as numbers, part by part). When
    // the check cannot be made (the registry file cannot be read whole, a
    // value is of another kind than text, or the version is a text that is
    // no version number), false, with problem (when given) saying why; it
    // is emptied otherwise.
    bool CheckDriverVersion(std::string* problem = nullptr) const;

    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override;
    KWRESULT ReleaseInternalReferences() override;

protected:
    LUpdateEngine();
    ~LUpdateEngine() override;

    // What identifies the device that the last update which ended done
    // wrote: its connection where the system tells one (and the unit of
    // it), else the own names of the ports it wrote through; and its prefix
    // words (A as the update learnt it, kUnknownPrefixA when it never did).
    // A device asked to restart into its bootloader is told the same way.
    struct WrittenDevice {
        WideString captureName;
        WideString renderName;
        WideString unit;
        WideString connection;
        std::uint32_t prefixA = 0;
        std::uint32_t prefixB = 0;
        bool HasPortNames() const { return !captureName.IsEmpty() && !renderName.IsEmpty(); }
        bool HasConnection() const { return !connection.IsEmpty() && !unit.IsEmpty(); }
        // Where it can be looked for alone.
        bool IsPlaced() const { return HasConnection() || HasPortNames(); }
    };
    std::optional<WrittenDevice> GetWrittenDevice() const;
    // A found record answered with the written device's prefix words on
    // its connection, or, where none is known, on ports of its names;
    // prefix A counts only where both sides know it (a bootloader may name
    // it as unknown). Two units of one model on ports of the same names and
    // without a connection cannot be told apart: either is the written one.
    static bool IsWrittenDevice(const DeviceDefinitionEx& record, const WrittenDevice& written);

    // Probes one record: on the ports of its names within the unit when one
    // is given, else chosen by their names as the ambiguity says. Found in
    // normal mode (the record gets the version and prefix words of the
    // firmware's answer), in its bootloader (those of the bootloader's), or
    // E_FAIL. Found, the record keeps the own names and the unit of the
    // ports that answered.
    KWRESULT ProbeDefinition(DeviceDefinitionEx& record, Ambiguity ambiguity, const WideString& unit = WideString());
    // On the record's own unit, once it has answered.
    KWRESULT ProbeDefinition(DeviceDefinitionEx& record)
    {
        return ProbeDefinition(record, mAllowSeveralPortMatches, record.mUnit);
    }
    // Probes only the written device: on its connection's unit, else on
    // ports of exactly its names, and found only when the answer carries
    // its prefix words. Another device that answers there is not found, and
    // the record keeps what it held.
    KWRESULT ProbeWrittenDevice(DeviceDefinitionEx& record, const WrittenDevice& written);
    // Probes the device asked to restart into its bootloader, as the
    // written one is probed: found only with its own prefix words, and on
    // the ports it answered on where its bootloader's follow from them.
    // Another device that answers meanwhile is not found.
    KWRESULT ProbeRestartingDevice(DeviceDefinitionEx& record);
    // Which ports an exchange opens: with a unit, that unit's first ports
    // whose own names hold the names; without one, the ports chosen by the
    // names as the ambiguity says.
    struct PortNames {
        WideString capture;
        WideString render;
        Ambiguity ambiguity;
        WideString unit;
    };
    void OpenPorts(const PortNames& names, Port& capturePort, Port& renderPort) const;
    // Re-binds the capture handler, then tells whether both ports are there.
    bool CheckPortsPresent(const PortNames& names);
    // True when the bootloader answered a version request on these ports;
    // the record then gets the prefix words of that answer, and the own
    // names and the unit of the ports that answered.
    bool ProbeBootloader(const PortNames& names, DeviceDefinitionEx& record);
    // The ports an exchange with a found device opens: those of the unit it
    // answered on; the own names it answered on where its unit is not
    // known; the definition's names, as probing opens them, only while
    // neither is.
    PortNames FoundDevicePortNames(const DeviceDefinitionEx& device, const WideString& captureName,
                                   const WideString& renderName) const;
    // The raw transfers' render port: the selected device's own where the
    // name is its definition's.
    KWRESULT OpenRawRenderPort(const WideString& renderPortName, Port& renderPort);
    // The own names of the devices of these ports and their unit (none
    // when the two are on different units), into the record.
    void KeepAnsweringPortNames(DeviceDefinitionEx& record, const Port& capturePort, const Port& renderPort) const;
    // The unit and connection of two ports; empty when they are on different units.
    void ReadUnitOfPorts(const Port& capturePort, const Port& renderPort, WideString& unit,
                         WideString& connection) const;
    // On the MIDI capture pool's worker.
    NHRESULT OnMidiDataCaptured(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    // A probe ends at its next wait for an answer, sending nothing more:
    // its rescan was cancelled, or the program is stopping.
    bool ProbeEnded() const { return mProbeCancelled || mStopped; }

    // Answers count only while they come from this capture port; a null
    // port accepts none.
    void SetAnswerPort(const Port& capturePort);
    // Binds OnMidiDataCaptured to the held MIDI object; unbinds it.
    KWRESULT RegisterCaptureHandler();
    void UnregisterCaptureHandler();

    // The update run's failure: state 5 and result Failed; the failure code
    // (3 file, 4 ports) is kept when it is not 0. Returns E_FAIL.
    KWRESULT FailUpdate(std::int32_t failureCode);
    bool GetKnownDevicePrefixA(std::uint32_t& prefixA) const override;
    void MarkSelectedDeviceUnreachable();
    void PostRawProgress(std::uint64_t done, std::uint64_t total);

    // Sends one message; the send's result.
    KWRESULT SendMessage(const Port& renderPort, std::span<const std::uint8_t> message);

    Array<DeviceDefinitionEx> mFoundDevices;
    RCPtr<LNotificationHandler<LUpdateEngine>> mNotificationHandlerRCPtr;
    RCPtr<LMidiCommInterface> mMidiComm;
    // A firmware version answer arrived.
    TrafficLight mVersionGate;
    // A version answer of 0.0.0.0 arrived.
    TrafficLight mBootloaderGate;
    // Either version answer arrived, or the probe was cancelled: the probes
    // wait on this one, so that whichever mode answers ends the wait.
    TrafficLight mAnswerGate;
    // The bootloader's answer to the hello arrived.
    TrafficLight mAcknowledgementGate;
    std::uint16_t mChunkSize = 256;
    std::uint16_t mChunkPause = 60;
    // Guarded by mCaptureLock.
    DeviceDefinitionEx mProbeRecord;
    bool mDriverOk = true;
    LMidiCommInterface::Ambiguity mAllowSeveralPortMatches = LMidiCommInterface::Ambiguity::TakeFirst;

    // Set by the worker as an update ends done, cleared as the next one
    // begins; read on the GUI thread.
    mutable std::mutex mWrittenMutex;
    std::optional<WrittenDevice> mWrittenDevice;

    mutable Mutex mCaptureLock;
    // Guarded by mCaptureLock: compared with the source of captured data only.
    const LRefCountedObject* mAnswerPort = nullptr;
    const LNotificationDistributor* mMidiDistributor = nullptr;
};

} // namespace KW
