/*
 * Finds MIDI devices by port names, tells whether each runs its firmware or its bootloader, and
 * takes the selected one through a firmware update. A probe opens a pair of ports, names the
 * capture port as the accepted source, sends a version request and waits on a gate. Captured
 * messages come back through ReceiveNotification to OnMidiDataCaptured, which fills mProbeRecord
 * and turns the gates green; mCaptureLock guards that exchange. An update goes from
 * EnterUpdateMode through Rescan, until the bootloader answers, to RunUpdate, which hands the
 * ports to a protocol object. After a completed run the identity of the written device is kept, so
 * that later rescans can insist on that device.
 */
#include "Panel/Engine/LUpdateEngine.h"

#include "KWFramework/Application/StopRequest.h"
#include "KWFramework/Midi/LMidiCaptureNotificationData.h"
#include "KWFramework/Midi/LMidiDeviceStatusChecker.h"
#include "KWFramework/Midi/LWinmmMidiComm.h"
#include "KWFramework/System/DebugLog.h"
#include "KWFramework/System/LRegistryKey.h"
#include "KWFramework/System/MutexLock.h"
#include "KWFramework/System/WaitResult.h"
#include "KWFramework/Utilities/Storage/File.h"
#include "Panel/Engine/BootloaderMessages.h"
#include "Panel/Engine/LVantorMidiFirmwareUpdateTorvex.h"
#include "Panel/Engine/VantorImageLayout.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace KW {

namespace {

// Registering, testing and unregistering the capture handler must use the same ID, or a
// registration would be left behind.
constexpr const char16_t* kNidMidiDataCaptured = u"NID_MIDI_DATA_CAPTURED";

// False on a timeout as well as on a failed wait. Green alone does not prove an answer, since a
// stop or a cancel turns gates green too: callers must look further at what happened.
bool WaitForGreen(TrafficLight& gate, std::uint32_t milliseconds)
{
    return gate.Wait(milliseconds) == kWaitObject0;
}

// A view and not a copy: it is valid only as long as the notification data it points into.
std::span<const std::uint8_t> BytesOf(const LMidiCaptureNotificationData& data)
{
    return {reinterpret_cast<const std::uint8_t*>(data.GetData()), data.GetCount()};
}

// "<file>: "Name" is a number, not a text": a registry value that the
// driver check cannot read as the text it must be.
std::string NotAText(const LRegistryKey& key, const char* name, const LRegistryKey::Value& value)
{
    // Called only for a value that is not a text, so what is not a number is reported as bytes.
    const char* kind = std::holds_alternative<std::uint32_t>(value) ? "a number" : "bytes";
    return key.GetFilePath() + ": \"" + name + "\" is " + kind + ", not a text";
}

std::string PrefixWordText(std::uint32_t word)
{
    // Two characters of prefix, eight digits and the closing zero make 11. The word 0x1A2B becomes
    // "0x00001A2B".
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(word));
    return text;
}

bool IsBootloaderFrame(std::span<const std::uint8_t> message)
{
    // The type byte follows the head, so a message that ends with the head has none; the length
    // must be tested before the byte is read.
    return IsDeviceSysEx(message) && message.size() > kDeviceSysExHeadLength &&
           message[kDeviceSysExHeadLength] == static_cast<std::uint8_t>(DeviceMessageType::BootloaderFrame);
}

} // namespace

RCPtr<LUpdateEngine> LUpdateEngine::Create()
{
    return RCPtr<LUpdateEngine>(new LUpdateEngine());
}

LUpdateEngine::LUpdateEngine() = default;

LUpdateEngine::~LUpdateEngine()
{
    // The workers may still run RunUpdate or Rescan on this object.
    CancelRescan();
    // The cancel above comes first because it can wake a probe that waits on the answer gate;
    // without it this call could last for the rest of that probe's timeouts. Both workers must
    // have ended before the members they use are destroyed.
    mProbeWorker.StopAndWait();
    mWorker.StopAndWait();
}

// May be called again, and then checks the driver anew and replaces the capture handler. A failure
// of the base class does not cut the work short: its result is returned at the end, unless the
// capture handler cannot be registered, which gives E_FAIL instead.
KWRESULT LUpdateEngine::Initialize(const WideString& commandLine)
{
    const KWRESULT result = LUpdateEngineInterface::Initialize(commandLine);
    // Must be worked out before mDriverOk is overwritten: it tells an access failure left by an
    // earlier failed driver check from one with another cause. The latter has mDriverOk true and
    // keeps its state below.
    const bool heldByTheDriverCheck = !mDriverOk && GetDeviceState() == DeviceState::DeviceAccessFailure;
    mDriverOk = CheckDriverVersion(&mDriverCheckProblem);
    if (!mDriverOk) {
        SetDeviceState(DeviceState::DeviceAccessFailure);
        mUpdateResult = UpdateResult::Done;
    } else if (heldByTheDriverCheck) {
        // The check passes now (TRY AGAIN after the driver or the file was
        // mended): the device is looked for afresh.
        SetDeviceState(DeviceState::NoDeviceDefined);
    }
    // Used by the raw transfers only: bytes per chunk, and milliseconds between sends. A pause set
    // through SetEngineOption is lost when Initialize runs again.
    mChunkSize = 256;
    mChunkPause = 60;
    {
        // The old handler has to be unregistered while mMidiComm still names the object it was
        // registered with; afterwards nothing here could find that registration again. The lock
        // keeps a captured message from meeting a half replaced handler.
        MutexLock lock(mCaptureLock);
        if (mNotificationHandlerRCPtr && mMidiComm)
            mNotificationHandlerRCPtr->UnregisterForNotification(mMidiComm, kNidMidiDataCaptured);
        mNotificationHandlerRCPtr = new LNotificationHandler<LUpdateEngine>(this);
        mMidiComm = nullptr;
        mMidiDistributor = nullptr;
    }
    // A null object is not tested here, because RegisterCaptureHandler refuses it and so ends
    // Initialize with E_FAIL.
    mMidiComm = GetMidiComm();
    if (Failed(RegisterCaptureHandler()))
        return E_FAIL;
    return result;
}

// Follows the product code of the driver package to its uninstall entry and compares the version
// there with the minimum. The result and the problem text belong together: true with no text also
// covers a package that is not there, false with no text means too old or no uninstall entry, and
// false with a text means that something could not be read. GetFoundDeviceStatus picks its reason
// by whether the text is empty.
bool LUpdateEngine::CheckDriverVersion(std::string* problem) const
{
    // The caller may pass null when it wants the verdict only; the text then goes into a local
    // string, and the code below need not test the pointer.
    std::string unused;
    std::string& why = problem != nullptr ? *problem : unused;
    why.clear();
    const RCPtr<LRegistryKey> driverKey(new LRegistryKey(
        LRegistryKey::kLocalMachine, WideString(kDriverPackageKey) + u"\\" + kDriverPackageId, 0));
    LRegistryKey::Value productCode;
    // A store that cannot be read cannot show that the driver is new enough;
    // only a store without the package passes.
    if (Failed(driverKey->QueryValue(u"ProductCode", productCode, &why)))
        return why.empty();
    // Only a text product code names an uninstall entry; anything else
    // leaves the bare uninstall key.
    WideString uninstallPath = WideString(kUninstallKey) + u"\\";
    const auto* productText = std::get_if<NarrowString>(&productCode);
    if (productText != nullptr)
        uninstallPath += productText->ToWide();
    // A 64-bit process reads the uninstall entries in its own view.
    const RCPtr<LRegistryKey> uninstallKey(new LRegistryKey(LRegistryKey::kLocalMachine, uninstallPath, 0));
    LRegistryKey::Value displayVersion;
    if (Failed(uninstallKey->QueryValue(u"DisplayVersion", displayVersion, &why))) {
        // The entry is missing, with no read problem of its own, and the product code was no text:
        // the product code is named as the cause, since it is why only the bare uninstall key was
        // searched.
        if (why.empty() && productText == nullptr)
            why = NotAText(*driverKey, "ProductCode", productCode);
        return false;
    }
    const auto* versionText = std::get_if<NarrowString>(&displayVersion);
    if (versionText == nullptr) {
        why = NotAText(*uninstallKey, "DisplayVersion", displayVersion);
        return false;
    }
    VersionNumber installed;
    VersionNumber minimum;
    if (!VersionNumber::Parse(WideString(kMinimumDriverVersion), minimum))
        return false;
    // A text that is no version tells nothing of the driver: the value
    // cannot be read, as one of the wrong kind cannot.
    if (!VersionNumber::Parse(versionText->ToWide(), installed)) {
        why = uninstallKey->GetFilePath() + ": \"DisplayVersion\" is a text that is not a version number";
        return false;
    }
    // A driver of exactly the minimum version passes.
    return installed.Compare(minimum) >= 0;
}

KWRESULT LUpdateEngine::RegisterCaptureHandler()
{
    MutexLock lock(mCaptureLock);
    if (!mNotificationHandlerRCPtr || !mMidiComm)
        return E_FAIL;
    // Kept for comparison with the sender of a notification. It is set before the registration, so
    // that the first message to arrive already finds the right value.
    mMidiDistributor = mMidiComm.Get();
    return mNotificationHandlerRCPtr->RegisterForNotification(&LUpdateEngine::OnMidiDataCaptured, mMidiComm,
                                                              kNidMidiDataCaptured);
}

// Does nothing when no registration stands, so callers need not know whether one does. It looks
// only at the present mMidiComm, and must therefore run before that pointer is replaced.
void LUpdateEngine::UnregisterCaptureHandler()
{
    MutexLock lock(mCaptureLock);
    if (mNotificationHandlerRCPtr && mMidiComm &&
        mNotificationHandlerRCPtr->IsRegisteredForNotification(mMidiComm, kNidMidiDataCaptured))
        mNotificationHandlerRCPtr->UnregisterForNotification(mMidiComm, kNidMidiDataCaptured);
}

// Names the one capture port whose messages count; null makes OnMidiDataCaptured drop them all.
// Only the address is kept, not a reference, so each caller sets null again before it lets its
// port go.
void LUpdateEngine::SetAnswerPort(const Port& capturePort)
{
    MutexLock lock(mCaptureLock);
    mAnswerPort = capturePort.Get();
}

// The handler calls on into OnMidiDataCaptured with mCaptureLock held. Initialize therefore cannot
// swap the handler in the middle of a message, and the callback must not wait for a thread that
// needs this lock.
void LUpdateEngine::ReceiveNotification(NotificationDistributorRCPtr distributor,
                                        ConstNotificationRCPtr notification)
{
    MutexLock lock(mCaptureLock);
    if (mNotificationHandlerRCPtr)
        mNotificationHandlerRCPtr->HandleNotification(distributor, notification);
}

KWRESULT LUpdateEngine::ReleaseInternalReferences()
{
    return LNotificationClient::ReleaseInternalReferences();
}

NHRESULT LUpdateEngine::OnMidiDataCaptured(NotificationDistributorRCPtr distributor,
                                           ConstNotificationRCPtr notification)
{
    // Runs under mCaptureLock, taken by ReceiveNotification.
    const auto* data = notification ? notification->GetPayloadAs<LMidiCaptureNotificationData>() : nullptr;
    // A message from a MIDI object that has since been replaced fails this comparison and is
    // dropped.
    if (data == nullptr || distributor.Get() == nullptr || distributor.Get() != mMidiDistributor)
        return 0;
    // Another device, or any other source the process listens to, never
    // answers for the device being probed.
    if (mAnswerPort == nullptr || data->GetSource() != mAnswerPort)
        return 0;
    const std::span<const std::uint8_t> message = BytesOf(*data);
    if (IsNormalModeVersionAnswer(message)) {
        VersionNumber version;
        ParseVersionAnswer(message, version);
        // The record is filled before the gates turn green, because the waiting probe may read it
        // as soon as it wakes.
        mProbeRecord.mVersion = version;
        // The B word comes first in the parameters and the A word second, here and in the
        // bootloader branch.
        ParseDeviceInfoReply(message, mProbeRecord.mPrefixB, mProbeRecord.mPrefixA);
        // The particular gate turns green before the general one: the probe sleeps on mAnswerGate
        // and, once awake, asks mVersionGate or mBootloaderGate who answered. The other way round
        // it could wake and find neither green.
        mVersionGate.SetGreen();
        mAnswerGate.SetGreen();
    }
    // The answer to the greeting has a gate of its own and leaves mAnswerGate alone, so it cannot
    // end a version probe.
    if (IsBootloaderFrame(message) && IsHelloAnswer(message))
        mAcknowledgementGate.SetGreen();
    // This answer supplies the prefix words but no version; ProbeDefinition fills in a text for
    // that.
    if (IsBootloaderVersionAnswer(message)) {
        ParseDeviceInfoReply(message, mProbeRecord.mPrefixB, mProbeRecord.mPrefixA);
        mBootloaderGate.SetGreen();
        mAnswerGate.SetGreen();
    }
    return 0;
}

// Copies the bytes into the signed array that the MIDI object takes. The bit pattern is kept: 0xF0
// travels as -16. The port is not tested here, only the MIDI object.
KWRESULT LUpdateEngine::SendMessage(const Port& renderPort, std::span<const std::uint8_t> message)
{
    if (!mMidiComm)
        return E_FAIL;
    Array<std::int8_t> bytes;
    bytes.SetCount(static_cast<std::uint32_t>(message.size()));
    for (std::uint32_t i = 0; i < message.size(); ++i)
        bytes.GetAt(i) = static_cast<std::int8_t>(message[i]);
    return mMidiComm->SendByteArray(renderPort, bytes);
}

// Returns S_OK also when nothing was found or when the scan was ended early, so the caller has to
// look at the number of found devices. The list is emptied first, and an index from an earlier
// scan no longer names the same device.
KWRESULT LUpdateEngine::ProbeDevices()
{
    mFoundDevices.RemoveAll();
    // Every unit whose ports hold a definition's names is probed once, by
    // the first definition that names it, so that each device that answers
    // is found once, whatever other ports of it hold the names too.
    std::vector<WideString> probed;
    for (std::uint32_t i = 0; i < mDeviceDefinitions.GetCount() && !ProbeEnded(); ++i) {
        const DeviceDefinition& definition = mDeviceDefinitions.GetAt(i);
        StringArray units;
        StringArray bootloaderUnits;
        if (!mMidiComm
            || Failed(mMidiComm->GetUnits(definition.mNormalCapturePortName, definition.mNormalRenderPortName, units))
            || Failed(mMidiComm->GetUnits(definition.mBootloaderCapturePortName,
                                          definition.mBootloaderRenderPortName, bootloaderUnits))) {
            // Devices without units: the definition's names choose the ports.
            DeviceDefinitionEx record(definition);
            if (Succeeded(ProbeDefinition(record, mAllowSeveralPortMatches)))
                mFoundDevices.Add(record);
            continue;
        }
        // A device that already runs its bootloader may show only under the bootloader names, so
        // both lists are joined without doubles: units A and B with bootloader units B and C give
        // A, B and C.
        for (std::uint32_t u = 0; u < bootloaderUnits.GetCount(); ++u)
            if (units.Find(bootloaderUnits.GetAt(u)) < 0)
                units.Add(bootloaderUnits.GetAt(u));
        for (std::uint32_t u = 0; u < units.GetCount() && !ProbeEnded(); ++u) {
            const WideString& unit = units.GetAt(u);
            if (std::find(probed.begin(), probed.end(), unit) != probed.end())
                continue;
            // Noted before the outcome is known: a unit that stays silent now is not tried again
            // under a later definition.
            probed.push_back(unit);
            DeviceDefinitionEx record(definition);
            if (Succeeded(ProbeDefinition(record, mAllowSeveralPortMatches, unit)))
                mFoundDevices.Add(record);
        }
    }
    if (DebugLog::GetInstance().IsRequested())
        DebugLog::WriteLine("engine: the scan probed " + std::to_string(probed.size()) + " units and found " +
                            std::to_string(mFoundDevices.GetCount()) + " devices");
    return S_OK;
}

// Reports failure through the ports alone: both are set to null first, and a port that could not
// be opened is expected to be found by the caller's own test.
void LUpdateEngine::OpenPorts(const PortNames& names, Port& capturePort, Port& renderPort) const
{
    capturePort = nullptr;
    renderPort = nullptr;
    if (!mMidiComm)
        return;
    // A known unit settles which device is meant, so names.ambiguity plays no part in this branch.
    if (!names.unit.IsEmpty()) {
        mMidiComm->OpenCapturePortOfUnit(names.capture, names.unit, capturePort);
        mMidiComm->OpenRenderPortOfUnit(names.render, names.unit, renderPort);
    } else {
        mMidiComm->OpenCapturePort(names.capture, capturePort, names.ambiguity);
        mMidiComm->OpenRenderPort(names.render, renderPort, names.ambiguity);
    }
}

// Tries the firmware's ports first and turns to the bootloader's when those are absent or silent.
// The record may be changed even when the probe fails, so a caller that must keep its record
// passes a copy, as Rescan and ProbeWrittenDevice do.
KWRESULT LUpdateEngine::ProbeDefinition(DeviceDefinitionEx& record, Ambiguity ambiguity, const WideString& unit)
{
    const PortNames normal{record.mNormalCapturePortName, record.mNormalRenderPortName, ambiguity, unit};
    const PortNames bootloader{record.mBootloaderCapturePortName, record.mBootloaderRenderPortName, ambiguity, unit};
    if (CheckPortsPresent(normal)) {
        record.mInUpdateMode = false;
        record.mStatus = DeviceDefinitionEx::kUsable;
        {
            // OnMidiDataCaptured writes only the version and the prefix words, so mProbeRecord
            // starts as the whole record; copied back after the request, it still holds the other
            // fields.
            MutexLock lock(mCaptureLock);
            mProbeRecord = record;
        }
        Port capturePort;
        Port renderPort;
        OpenPorts(normal, capturePort, renderPort);
        const KWRESULT result = RequestDeviceVersion(record, capturePort, renderPort);
        {
            MutexLock lock(mCaptureLock);
            record = mProbeRecord;
        }
        if (Succeeded(result))
            KeepAnsweringPortNames(record, capturePort, renderPort);
        // Released before the bootloader is tried, because its ports can be the very same ones
        // when a definition names both modes alike. The names had to be read before this, while
        // the ports were open.
        capturePort = nullptr;
        renderPort = nullptr;
        if (Succeeded(result))
            return S_OK;
    }
    if (ProbeBootloader(bootloader, record)) {
        record.mVersion.SetText(WideString(u"Unknown"));
        record.mInUpdateMode = true;
        record.mStatus = DeviceDefinitionEx::kUsable;
        return S_OK;
    }
    return E_FAIL;
}

// Sends the request up to kVersionRequestAttempts times and waits up to kAnswerWaitMs after each.
// Success means that the firmware answered; a bootloader's answer ends the attempts too but gives
// E_FAIL, which sends ProbeDefinition on to ProbeBootloader.
KWRESULT LUpdateEngine::RequestDeviceVersion(DeviceDefinitionEx&, const Port& capturePort, const Port& renderPort)
{
    // The gates go red before the answer port is set and the request is sent. Afterwards would be
    // too late: a quick answer could be wiped out, while a green left from an earlier probe would
    // pass for a new answer.
    mVersionGate.SetRed();
    mBootloaderGate.SetRed();
    mAnswerGate.SetRed();
    SetAnswerPort(capturePort);
    std::vector<std::uint8_t> request;
    BuildVersionRequestSysEx(request);
    KWRESULT result = E_FAIL;
    for (std::uint32_t attempt = 0; attempt < kVersionRequestAttempts && !ProbeEnded(); ++attempt) {
        SendMessage(renderPort, request);
        if (WaitForGreen(mAnswerGate, kAnswerWaitMs)) {
            // The firmware answered; else the bootloader did on the same
            // ports, or the probe was cancelled: no more requests.
            if (mVersionGate.IsGreen())
                result = S_OK;
            break;
        }
    }
    SetAnswerPort(nullptr);
    return result;
}

// Sends one request and waits for the bootloader within a single time limit. The record is touched
// only after an answer, so false leaves it as it was.
bool LUpdateEngine::ProbeBootloader(const PortNames& names, DeviceDefinitionEx& record)
{
    if (ProbeEnded() || !CheckPortsPresent(names))
        return false;
    Port capturePort;
    Port renderPort;
    OpenPorts(names, capturePort, renderPort);
    // Without ports nothing can answer: no device.
    if (!mMidiComm || !capturePort || !renderPort)
        return false;
    std::vector<std::uint8_t> request;
    BuildVersionRequestSysEx(request);
    mBootloaderGate.SetRed();
    mAnswerGate.SetRed();
    SetAnswerPort(capturePort);
    // Setting the gate red may have wiped out the green of a cancel that came just before. The
    // cancel itself is still to be seen in ProbeEnded, which is why that is asked again here and
    // at the head of the loop.
    if (!ProbeEnded())
        SendMessage(renderPort, request);
    // One fixed deadline for the whole loop: if a firmware answer arrives after 100 ms, the next
    // wait lasts kAnswerWaitMs less 100 ms. Stray answers therefore cannot prolong the probe
    // without end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    bool answered = false;
    while (!ProbeEnded()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The sign is tested before the conversion: -1 ms left would turn into an unsigned wait of
        // 4294967295 ms.
        if (left.count() <= 0 || !WaitForGreen(mAnswerGate, static_cast<std::uint32_t>(left.count())))
            break;
        if (mBootloaderGate.IsGreen()) {
            answered = true;
            break;
        }
        // A late firmware answer: wait on for the bootloader's.
        mAnswerGate.SetRed();
        // A bootloader answer may have come between the first look and the line that set
        // mAnswerGate red, which then wiped out its signal. Without this second look the loop
        // would sleep until the deadline and report no device.
        if (mBootloaderGate.IsGreen()) {
            answered = true;
            break;
        }
    }
    SetAnswerPort(nullptr);
    if (!answered)
        return false;
    // The words of the answer on these ports: the device that answers here
    // is the one whose ports the record keeps, whatever answered an earlier
    // request on other ports.
    {
        MutexLock lock(mCaptureLock);
        record.mPrefixA = mProbeRecord.mPrefixA;
        record.mPrefixB = mProbeRecord.mPrefixB;
    }
    KeepAnsweringPortNames(record, capturePort, renderPort);
    return true;
}

// Stores what the ports that answered are really called and which unit they belong to.
// FoundDevicePortNames and IsWrittenDevice later use this to find the same device again, so it
// must be called while both ports are still open.
void LUpdateEngine::KeepAnsweringPortNames(DeviceDefinitionEx& record, const Port& capturePort,
                                           const Port& renderPort) const
{
    if (!mMidiComm)
        return;
    mMidiComm->GetPortDeviceName(capturePort, record.mCaptureDeviceName);
    mMidiComm->GetPortDeviceName(renderPort, record.mRenderDeviceName);
    ReadUnitOfPorts(capturePort, renderPort, record.mUnit, record.mConnection);
}

// The caller must have made sure that mMidiComm is not null; it is not tested here.
void LUpdateEngine::ReadUnitOfPorts(const Port& capturePort, const Port& renderPort, WideString& unit,
                                    WideString& connection) const
{
    WideString renderUnit;
    WideString renderConnection;
    mMidiComm->GetPortUnit(capturePort, unit, connection);
    mMidiComm->GetPortUnit(renderPort, renderUnit, renderConnection);
    // A capture port on one unit and a render port on another do not make one device. Both texts
    // are then left empty, and callers fall back on the names of the ports.
    if (unit != renderUnit) {
        unit.Clear();
        connection.Clear();
    }
}

// More than a query: it also renews mMidiComm and moves the capture handler to it. It therefore
// has to run before OpenPorts in a probe, and the handler must come off the old object before the
// pointer is swapped, since UnregisterCaptureHandler knows only the current one.
bool LUpdateEngine::CheckPortsPresent(const PortNames& names)
{
    UnregisterCaptureHandler();
    {
        // The same process-wide object, unless it went since the last look.
        RCPtr<LMidiCommInterface> comm = GetMidiComm();
        MutexLock lock(mCaptureLock);
        mMidiComm = comm;
    }
    RegisterCaptureHandler();
    const RCPtr<LMidiDeviceStatusChecker> checker = LMidiDeviceStatusChecker::Create(mMidiComm, names.ambiguity, names.unit);
    checker->AddInputPort(names.capture);
    checker->AddOutputPort(names.render);
    return checker->Check();
}

// S_OK says that the rescan ran its course, not that the device answered; that shows in the device
// state. E_FAIL means that the present state allows no rescan, and E_ABORT that the probe was
// ended before it had a result.
KWRESULT LUpdateEngine::Rescan()
{
    const DeviceState state = GetDeviceState();
    const std::int32_t selected = GetSelectedDeviceIndex();
    const bool selectedFound = selected >= 0 && static_cast<std::uint32_t>(selected) < GetFoundDeviceCount();
    const bool transitioning = state == DeviceState::TransitioningToUpdateMode;
    // The comparison relies on the order of the DeviceState values: access failure and those after
    // it allow a rescan of a found device. A state inserted into the enumeration can change what
    // passes here.
    if (!transitioning && !(state >= DeviceState::DeviceAccessFailure && selectedFound))
        return E_FAIL;
    if (!selectedFound)
        return S_OK;
    // The probe fills a copy: a cancelled probe learnt nothing, and leaves
    // the found device's record and state as they were.
    DeviceDefinitionEx probe = mFoundDevices.GetAt(static_cast<std::uint32_t>(selected));
    // The device an update wrote is looked for only where it was: once its
    // ports have gone in its restart, another device's ports hold the
    // definition's names too. So is the device asked to restart into its
    // bootloader: another device's bootloader may answer while it is away.
    const std::optional<WrittenDevice> written = GetWrittenDevice();
    // The written device binds the rescan only while the selected record still matches it; another
    // selected device is probed in the ordinary way.
    const bool pinned = written && written->IsPlaced() && IsWrittenDevice(probe, *written);
    KWRESULT probed = E_FAIL;
    if (pinned)
        probed = ProbeWrittenDevice(probe, *written);
    else if (transitioning)
        probed = ProbeRestartingDevice(probe);
    else
        probed = ProbeDefinition(probe);
    // The cancel is looked at only after a failed probe: an answer that arrived just before the
    // cancel still counts.
    if (Failed(probed) && ProbeEnded())
        return E_ABORT;
    DeviceDefinitionEx& record = mFoundDevices.GetAt(static_cast<std::uint32_t>(selected));
    record = probe;
    if (Succeeded(probed)) {
        // During the restart only the bootloader's answer ends the transition. If the firmware
        // still answers, or nothing does, the state stays as it is and a later rescan can try
        // again; silence is no access failure here.
        if (transitioning) {
            if (record.mInUpdateMode)
                SetDeviceState(DeviceState::DeviceInUpdateMode);
        } else {
            SetDeviceState(record.mInUpdateMode ? DeviceState::DeviceInUpdateMode : DeviceState::DeviceInNormalMode);
        }
    } else if (!transitioning) {
        record.mStatus = DeviceDefinitionEx::kUnreachable;
        SetDeviceState(DeviceState::DeviceAccessFailure);
    }
    return S_OK;
}

// Looks for one particular device, by its unit if its connection is known and otherwise by the
// exact names of its ports. The record is replaced only when the answer comes from that device, so
// E_FAIL leaves it untouched.
KWRESULT LUpdateEngine::ProbeWrittenDevice(DeviceDefinitionEx& record, const WrittenDevice& written)
{
    DeviceDefinitionEx probe = record;
    KWRESULT probed = E_FAIL;
    if (written.HasConnection()) {
        // Where it is plugged in: its ports there hold the definition's
        // names, whatever they are named after its restart.
        probed = ProbeDefinition(probe, mAllowSeveralPortMatches, written.unit);
    } else {
        // Both modes are given the same names, so ProbeDefinition looks at the remembered ports
        // for the firmware and for the bootloader alike. Exact keeps it from taking similarly
        // named ports of another device.
        probe.mNormalCapturePortName = written.captureName;
        probe.mBootloaderCapturePortName = written.captureName;
        probe.mNormalRenderPortName = written.renderName;
        probe.mBootloaderRenderPortName = written.renderName;
        probed = ProbeDefinition(probe, Ambiguity::Exact);
    }
    if (Failed(probed))
        return probed;
    // The right ports do not suffice, because another device may hold them by now; the prefix
    // words in its answer decide.
    if (!IsWrittenDevice(probe, written)) {
        if (DebugLog::GetInstance().IsRequested())
            DebugLog::WriteLine("engine: another device answered on the ports looked for (prefix words " +
                                PrefixWordText(probe.mPrefixA) + " " + PrefixWordText(probe.mPrefixB) + ")");
        return E_FAIL;
    }
    // The definition's names stay the record's own.
    probe.mNormalCapturePortName = record.mNormalCapturePortName;
    probe.mBootloaderCapturePortName = record.mBootloaderCapturePortName;
    probe.mNormalRenderPortName = record.mNormalRenderPortName;
    probe.mBootloaderRenderPortName = record.mBootloaderRenderPortName;
    record = probe;
    return S_OK;
}

// Finds the device that was asked to restart, by the surest mark it has: first its connection,
// then the exact names of its ports, and last the definition's names with the prefix words. It
// borrows WrittenDevice to describe the device, though nothing has been written yet. The record
// changes only on success.
KWRESULT LUpdateEngine::ProbeRestartingDevice(DeviceDefinitionEx& record)
{
    // What it answered before the request: its prefix words, and the own
    // names of its ports, which are its bootloader's too where the
    // definition names both modes' ports alike.
    WrittenDevice chosen;
    chosen.prefixA = record.mPrefixA;
    chosen.prefixB = record.mPrefixB;
    chosen.unit = record.mUnit;
    chosen.connection = record.mConnection;
    if (chosen.HasConnection())
        return ProbeWrittenDevice(record, chosen);
    // Both directions must have the same name in both modes. If only one has, the names remain
    // unset and the search goes by the definition's names further down.
    if (record.mBootloaderCapturePortName == record.mNormalCapturePortName &&
        record.mBootloaderRenderPortName == record.mNormalRenderPortName) {
        chosen.captureName = record.mCaptureDeviceName;
        chosen.renderName = record.mRenderDeviceName;
    }
    if (chosen.HasPortNames())
        return ProbeWrittenDevice(record, chosen);

    // Its bootloader's ports cannot be told in advance: the definition's
    // names find them, and the prefix words of the answer tell whose they are.
    DeviceDefinitionEx probe = record;
    const KWRESULT probed = ProbeDefinition(probe, mAllowSeveralPortMatches);
    if (Failed(probed))
        return probed;
    if (!IsWrittenDevice(probe, chosen)) {
        if (DebugLog::GetInstance().IsRequested())
            DebugLog::WriteLine("engine: another device answered while the chosen one restarts (prefix words " +
                                PrefixWordText(probe.mPrefixA) + " " + PrefixWordText(probe.mPrefixB) + ")");
        return E_FAIL;
    }
    record = probe;
    return S_OK;
}

// Returns a copy, so that a rescan can work with it without holding the mutex while RunUpdate
// clears or sets the original.
std::optional<LUpdateEngine::WrittenDevice> LUpdateEngine::GetWrittenDevice() const
{
    std::lock_guard lock(mWrittenMutex);
    return mWrittenDevice;
}

bool LUpdateEngine::IsWrittenDevice(const DeviceDefinitionEx& record, const WrittenDevice& written)
{
    constexpr std::uint32_t kUnknown = LVantorMidiFirmwareUpdateTorvex::kUnknownPrefixA;
    // Where it is plugged in tells it whatever its ports are named; without
    // that, their names do. Ports whose names could not be read are told by
    // the prefix words alone.
    const bool samePlace =
        written.HasConnection()
            ? record.mConnection == written.connection
            : !written.HasPortNames() ||
                  (record.mCaptureDeviceName == written.captureName && record.mRenderDeviceName == written.renderName);
    // The B word must always agree, while an unknown A word on either side is accepted. With A
    // unknown and B 0x10 on the written side, a record with A 0x05 and B 0x10 matches, and one
    // with B 0x11 does not.
    return samePlace && record.mPrefixB == written.prefixB &&
           (written.prefixA == kUnknown || record.mPrefixA == kUnknown || record.mPrefixA == written.prefixA);
}

// Both texts are cleared first, so a bad index gives E_FAIL with empty texts and not with those of
// an earlier call.
KWRESULT LUpdateEngine::GetFoundDeviceConnection(std::uint32_t index, WideString& connection,
                                                 WideString& portName) const
{
    connection.Clear();
    portName.Clear();
    if (index >= GetFoundDeviceCount())
        return E_FAIL;
    const DeviceDefinitionEx& device = mFoundDevices.GetAt(index);
    connection = device.mConnection;
    portName = device.mCaptureDeviceName;
    return S_OK;
}

// True when no written device is on record, since there is then nothing the selection could
// contradict. With one on record, a missing selection counts as false.
bool LUpdateEngine::IsSelectedDeviceTheWrittenOne() const
{
    std::lock_guard lock(mWrittenMutex);
    if (!mWrittenDevice)
        return true;
    const std::int32_t selected = GetSelectedDeviceIndex();
    return selected >= 0 && static_cast<std::uint32_t>(selected) < GetFoundDeviceCount() &&
           IsWrittenDevice(mFoundDevices.GetAt(static_cast<std::uint32_t>(selected)), *mWrittenDevice);
}

// Turning the gates green wakes a probe or a greeting at once and not at its timeout. The base
// class goes first, so that what it notes of the stop is there when the waiting thread wakes and
// asks for it.
void LUpdateEngine::OnStopRequest()
{
    LUpdateEngineInterface::OnStopRequest();
    mAnswerGate.SetGreen();
    mAcknowledgementGate.SetGreen();
}

// The gate is touched only if the base class has left a cancel in force; otherwise a running wait
// would be woken for nothing.
void LUpdateEngine::CancelRescan()
{
    LUpdateEngineInterface::CancelRescan();
    if (mProbeCancelled)
        mAnswerGate.SetGreen();
}

// Hands out only the DeviceDefinition part of each record, in the order of the indices that the
// other found device getters take.
KWRESULT LUpdateEngine::GetFoundDeviceDefinitions(Array<DeviceDefinition>& definitions) const
{
    definitions.RemoveAll();
    for (std::uint32_t i = 0; i < mFoundDevices.GetCount(); ++i)
        definitions.Add(mFoundDevices.GetAt(i));
    return S_OK;
}

std::uint32_t LUpdateEngine::GetFoundDeviceCount() const
{
    return mFoundDevices.GetCount();
}

KWRESULT LUpdateEngine::GetFoundDeviceVersion(std::uint32_t index, VersionNumber& version) const
{
    if (index >= GetFoundDeviceCount())
        return E_FAIL;
    version = mFoundDevices.GetAt(index).mVersion;
    return S_OK;
}

bool LUpdateEngine::IsUpdateNeeded() const
{
    return LUpdateEngineInterface::IsUpdateNeeded();
}

// An index past the end counts as not in update mode and gives no error.
bool LUpdateEngine::IsFoundDeviceInUpdateMode(std::uint32_t index) const
{
    return index < GetFoundDeviceCount() && mFoundDevices.GetAt(index).mInUpdateMode;
}

// A failed driver check outranks the state of a device: its reason is given with S_OK for every
// index, even one past the end. Only with a good driver does the index matter.
KWRESULT LUpdateEngine::GetFoundDeviceStatus(std::uint32_t index, std::int32_t& status) const
{
    if (!mDriverOk) {
        // A check that could not be made says nothing of the driver: what
        // stands in for the registry could not be read.
        status = static_cast<std::int32_t>(mDriverCheckProblem.empty() ? CannotUpdateReason::DriverTooOld
                                                                        : CannotUpdateReason::FileAccessFailure);
        return S_OK;
    }
    if (index >= GetFoundDeviceCount()) {
        status = 0;
        return E_FAIL;
    }
    status = mFoundDevices.GetAt(index).mStatus;
    return S_OK;
}

// Without a valid selection the argument is left as it was, so callers that ignore the result, as
// RunUpdate does, must set it beforehand.
KWRESULT LUpdateEngine::GetDevicePrefixA(std::uint32_t& prefix) const
{
    const std::int32_t selected = GetSelectedDeviceIndex();
    if (selected < 0 || static_cast<std::uint32_t>(selected) >= GetFoundDeviceCount())
        return E_FAIL;
    prefix = mFoundDevices.GetAt(static_cast<std::uint32_t>(selected)).mPrefixA;
    return S_OK;
}

KWRESULT LUpdateEngine::GetDevicePrefixB(std::uint32_t& prefix) const
{
    const std::int32_t selected = GetSelectedDeviceIndex();
    if (selected < 0 || static_cast<std::uint32_t>(selected) >= GetFoundDeviceCount())
        return E_FAIL;
    prefix = mFoundDevices.GetAt(static_cast<std::uint32_t>(selected)).mPrefixB;
    return S_OK;
}

// Sets the pause between the sends of both raw transfers, in milliseconds; it takes effect from
// the next pause on.
KWRESULT LUpdateEngine::SetEngineOption(std::uint16_t pauseMs)
{
    mChunkPause = pauseMs;
    return S_OK;
}

KWRESULT LUpdateEngine::NoOperation46(std::int32_t, std::int32_t, std::int32_t)
{
    return S_OK;
}

// Update mode, the update run and the raw transfers.

KWRESULT LUpdateEngine::EnterUpdateMode()
{
    // A device already in its bootloader gives S_FALSE, which passes for success but tells that
    // nothing was sent. While the transition is under way the call is allowed again and repeats
    // the request.
    const DeviceState state = GetDeviceState();
    if (state == DeviceState::DeviceInUpdateMode)
        return S_FALSE;
    if (state != DeviceState::DeviceInNormalMode && state != DeviceState::TransitioningToUpdateMode)
        return E_FAIL;
    const std::int32_t selected = GetSelectedDeviceIndex();
    if (selected < 0 || static_cast<std::uint32_t>(selected) >= GetFoundDeviceCount())
        return E_FAIL;
    // After a stop the device keeps its firmware; once the request is sent
    // it restarts on its own, and nothing of ours is under way any more.
    if (!CommitToDeviceChange())
        return E_ABORT;
    // Set before the request goes out: the device may leave its ports at once, and only in this
    // state does Rescan take its silence for a restart.
    SetDeviceState(DeviceState::TransitioningToUpdateMode);

    DeviceDefinitionEx& device = mFoundDevices.GetAt(static_cast<std::uint32_t>(selected));
    Port capturePort;
    Port renderPort;
    KWRESULT sent = E_FAIL;
    if (mMidiComm) {
        // Only to the ports the device answered on: gone, nothing is sent.
        OpenPorts(FoundDevicePortNames(device, device.mNormalCapturePortName, device.mNormalRenderPortName),
                  capturePort, renderPort);
        std::vector<std::uint8_t> request;
        BuildEnterUpdateModeSysEx(request);
        sent = SendMessage(renderPort, request);
    }
    // No return lies between the commit and this line, so the change that was announced is also
    // ended when the send fails or there is no MIDI object.
    EndDeviceChange();
    if (Failed(sent)) {
        device.mStatus = DeviceDefinitionEx::kUnreachable;
        SetDeviceState(DeviceState::DeviceAccessFailure);
    }
    return sent;
}

// Only raises the flag and returns; the run or transfer ends later, when it next looks at it.
// Outside of Updating nothing is raised and the result is E_FAIL.
KWRESULT LUpdateEngine::AbortUpdate()
{
    if (GetDeviceState() != DeviceState::Updating)
        return E_FAIL;
    mAbortRequested = true;
    return S_OK;
}

// Always returns E_FAIL, so that RunUpdate can fail in one statement. A code of 0 keeps the
// failure code already stored, as for a bootloader that does not answer the greeting.
KWRESULT LUpdateEngine::FailUpdate(std::int32_t failureCode)
{
    SetDeviceState(DeviceState::DeviceAccessFailure);
    mUpdateResult = UpdateResult::Failed;
    if (failureCode != 0)
        mFailureCode = failureCode;
    return E_FAIL;
}

// False for a missing selection and for an unknown word alike. In the second case prefixA has been
// written nevertheless, so the result must be tested before it is used.
bool LUpdateEngine::GetKnownDevicePrefixA(std::uint32_t& prefixA) const
{
    return Succeeded(GetDevicePrefixA(prefixA)) && prefixA != LVantorMidiFirmwareUpdateTorvex::kUnknownPrefixA;
}

// Opens the bootloader's ports, takes the checked image, greets the bootloader and then leaves the
// transfer to a protocol object. Each way out sets mUpdateResult and, unless the update is done,
// an update problem. Nothing of the image is sent before the greeting has been acknowledged.
KWRESULT LUpdateEngine::RunUpdate()
{
    mUpdateResult = UpdateResult::Running;
    {
        // The device of an earlier run is forgotten at once; otherwise a run that fails early
        // would leave later rescans bound to it.
        std::lock_guard lock(mWrittenMutex);
        mWrittenDevice.reset();
    }
    const std::int32_t selected = GetSelectedDeviceIndex();
    if (selected < 0 || static_cast<std::uint32_t>(selected) >= GetFoundDeviceCount()) {
        SetUpdateProblem(UpdateProblem::Failed, "no device was selected");
        return FailUpdate(4);
    }
    const DeviceDefinitionEx device = mFoundDevices.GetAt(static_cast<std::uint32_t>(selected));
    // The bootloader ports the found device answered on, and no other
    // device's that hold the definition's names: gone, nothing is written.
    const PortNames names =
        FoundDevicePortNames(device, device.mBootloaderCapturePortName, device.mBootloaderRenderPortName);

    Port capturePort;
    Port renderPort;
    OpenPorts(names, capturePort, renderPort);
    if (!mMidiComm || !capturePort || !renderPort) {
        SetUpdateProblem(UpdateProblem::Failed, "the device's bootloader ports could not be opened");
        return FailUpdate(4);
    }

    // The bytes StartUpdate checked; the file is not read again.
    const std::shared_ptr<const std::vector<std::uint8_t>> image = TakeUpdateImage();
    if (!image || image->empty()) {
        SetUpdateProblem(UpdateProblem::Failed, "the checked firmware image was not there to send");
        return FailUpdate(3);
    }

    std::uint32_t prefixA = 0;
    std::uint32_t prefixB = 0;
    GetDevicePrefixA(prefixA);
    GetDevicePrefixB(prefixB);
    std::vector<std::uint8_t> hello;
    BuildBootloaderHelloSysEx(hello, prefixA, prefixB);
    // Red before the answer port is set and the greeting is sent, so that the green of an earlier
    // greeting or stop is not taken for this acknowledgement.
    mAcknowledgementGate.SetRed();
    SetAnswerPort(capturePort);
    SendMessage(renderPort, hello);
    const bool acknowledged = mAcknowledgementGate.HasWaiters() || WaitForGreen(mAcknowledgementGate, kHelloWaitMs);
    SetAnswerPort(nullptr);
    // The ports that the update speaks to, by the names of their devices.
    WrittenDevice written;
    // Gathered now, while the ports are open: they are released before the transfer, and
    // afterwards the device may restart. It becomes mWrittenDevice only if the update succeeds.
    written.prefixA = prefixA;
    written.prefixB = prefixB;
    mMidiComm->GetPortDeviceName(capturePort, written.captureName);
    mMidiComm->GetPortDeviceName(renderPort, written.renderName);
    ReadUnitOfPorts(capturePort, renderPort, written.unit, written.connection);
    // The abort must be tested before the acknowledgement: a stop turns the acknowledgement gate
    // green, so acknowledged can be true though the bootloader never answered.
    if (mAbortRequested) {
        // Stopped while the bootloader was greeted: nothing was written.
        SetUpdateProblem(UpdateProblem::StoppedBeforeWriting);
        mUpdateResult = UpdateResult::Aborted;
        SetDeviceState(DeviceState::DeviceInUpdateMode);
        return E_ABORT;
    }
    if (!acknowledged) {
        SetUpdateProblem(UpdateProblem::Failed, "the device's bootloader did not answer the greeting that begins the update");
        return FailUpdate(0);
    }

    // Only the protocol object takes the bootloader's answers from here on.
    UnregisterCaptureHandler();
    // The protocol object is given names and not ports, so the engine lets go of its own ports
    // before the transfer begins.
    capturePort = nullptr;
    renderPort = nullptr;
    // This result and text stand for the case that Create yields no object; otherwise both are
    // replaced by what the protocol object reports.
    KWRESULT result = E_OUTOFMEMORY;
    std::string failure = "the update could not be prepared";
    {
        RCPtr<LVantorMidiFirmwareUpdateTorvex> protocol;
        LVantorMidiFirmwareUpdateTorvex::Create(protocol, prefixA, prefixB);
        if (protocol) {
            protocol->SetAbortFlag(&mAbortRequested);
            result = protocol->PerformUpdate(*image, names.capture, names.render, names.ambiguity, names.unit);
            failure = protocol->GetFailure();
            // The A word as the protocol object has it after the transfer replaces the one from
            // the probe, so that later comparisons use the most recent one.
            written.prefixA = protocol->GetPrefixA();
        }
    }
    // Runs for each outcome, and only after the block above has released the protocol object:
    // without it later probes would hear no answers.
    RegisterCaptureHandler();

    if (result == E_ABORT) {
        // Stopped between two packets: the device stays in its bootloader.
        SetUpdateProblem(UpdateProblem::StoppedWhileWriting);
        mUpdateResult = UpdateResult::Aborted;
        SetDeviceState(DeviceState::DeviceInUpdateMode);
        return E_ABORT;
    }
    if (Failed(result)) {
        SetUpdateProblem(UpdateProblem::Failed, failure.empty() ? std::string("the device's answers were wrong") : failure);
        mUpdateResult = UpdateResult::Failed;
        MarkSelectedDeviceUnreachable();
        SetDeviceState(DeviceState::DeviceAccessFailure);
        return result;
    }
    // From the done command on, only this device tells what became of the
    // update: the found record is the written one, whatever the
    // definition's names find later.
    {
        // IsSelectedDeviceTheWrittenOne compares these two under the same mutex, so the record and
        // mWrittenDevice have to change within one lock; in between they would seem to be
        // different devices.
        std::lock_guard lock(mWrittenMutex);
        DeviceDefinitionEx& found = mFoundDevices.GetAt(static_cast<std::uint32_t>(selected));
        found.mCaptureDeviceName = written.captureName;
        found.mRenderDeviceName = written.renderName;
        found.mUnit = written.unit;
        found.mConnection = written.connection;
        mWrittenDevice = written;
    }
    mUpdateResult = UpdateResult::Done;
    return result;
}

// Chooses the narrowest description that the last answer allows: the unit with the given names,
// else the device's own port names with an exact match, else the given names alone. One own name
// without the other is not enough, because the pair would then be half guessed.
LUpdateEngine::PortNames LUpdateEngine::FoundDevicePortNames(const DeviceDefinitionEx& device,
                                                           const WideString& captureName,
                                                           const WideString& renderName) const
{
    if (!device.mUnit.IsEmpty())
        return {captureName, renderName, mAllowSeveralPortMatches, device.mUnit};
    if (!device.mCaptureDeviceName.IsEmpty() && !device.mRenderDeviceName.IsEmpty())
        return {device.mCaptureDeviceName, device.mRenderDeviceName, Ambiguity::Exact, WideString()};
    return {captureName, renderName, mAllowSeveralPortMatches, WideString()};
}

// A name that does not belong to the selected device is opened as given. For the selected device's
// own names the order is that of FoundDevicePortNames, but only the render side has to be known.
KWRESULT LUpdateEngine::OpenRawRenderPort(const WideString& renderPortName, Port& renderPort)
{
    renderPort = nullptr;
    if (!mMidiComm)
        return E_FAIL;
    // The selected device's port, named as its definition names it, is the
    // one it answered on.
    WideString name = renderPortName;
    Ambiguity ambiguity = mAllowSeveralPortMatches;
    const std::int32_t selected = GetSelectedDeviceIndex();
    if (selected >= 0 && static_cast<std::uint32_t>(selected) < GetFoundDeviceCount()) {
        const DeviceDefinitionEx& device = mFoundDevices.GetAt(static_cast<std::uint32_t>(selected));
        if (renderPortName == device.mNormalRenderPortName || renderPortName == device.mBootloaderRenderPortName) {
            if (!device.mUnit.IsEmpty())
                return mMidiComm->OpenRenderPortOfUnit(renderPortName, device.mUnit, renderPort);
            if (!device.mRenderDeviceName.IsEmpty()) {
                name = device.mRenderDeviceName;
                ambiguity = Ambiguity::Exact;
            }
        }
    }
    return mMidiComm->OpenRenderPort(name, renderPort, ambiguity);
}

// Looks at the ports and sends nothing. Unlike CheckPortsPresent it works on its own reference to
// the MIDI object and leaves the capture registration alone, so it does not disturb a wait for an
// answer.
bool LUpdateEngine::IsSelectedDevicePresent()
{
    RCPtr<LMidiCommInterface> comm;
    {
        MutexLock lock(mCaptureLock);
        comm = mMidiComm;
    }
    const std::int32_t selected = GetSelectedDeviceIndex();
    if (!comm || selected < 0 || static_cast<std::uint32_t>(selected) >= GetFoundDeviceCount())
        return false;
    // Its bootloader's ports: the device waits there after an update that
    // did not end done. Once it has answered, only ports of the names it
    // answered on are its own: another device's may hold the definition's
    // names too.
    const DeviceDefinitionEx& device = mFoundDevices.GetAt(static_cast<std::uint32_t>(selected));
    const PortNames names =
        FoundDevicePortNames(device, device.mBootloaderCapturePortName, device.mBootloaderRenderPortName);
    const RCPtr<LMidiDeviceStatusChecker> checker = LMidiDeviceStatusChecker::Create(comm, names.ambiguity, names.unit);
    checker->AddInputPort(names.capture);
    checker->AddOutputPort(names.render);
    return checker->Check();
}

void LUpdateEngine::MarkSelectedDeviceUnreachable()
{
    const std::int32_t selected = GetSelectedDeviceIndex();
    if (selected >= 0 && static_cast<std::uint32_t>(selected) < GetFoundDeviceCount())
        mFoundDevices.GetAt(static_cast<std::uint32_t>(selected)).mStatus = DeviceDefinitionEx::kUnreachable;
}

// Takes the body of a message without its frame and adds 0xF0 and 0xF7: the bytes 01 02 go out as
// F0 01 02 F7. A caller that left the frame bytes in would send them twice.
KWRESULT LUpdateEngine::SendSysExMessage(const IArray<std::int8_t>& bytes, const Port& renderPort)
{
    if (!renderPort || !mMidiComm)
        return E_FAIL;
    std::vector<std::uint8_t> message;
    message.reserve(bytes.GetCount() + 2);
    message.push_back(0xF0);
    for (std::uint32_t i = 0; i < bytes.GetCount(); ++i)
        message.push_back(static_cast<std::uint8_t>(bytes.GetAt(i)));
    message.push_back(0xF7);
    return SendMessage(renderPort, message);
}

// A total of 0 counts as finished and so avoids the division; the fraction is capped at 1. With
// 256 of 1024 bytes done it is 0.25.
void LUpdateEngine::PostRawProgress(std::uint64_t done, std::uint64_t total)
{
    const double fraction = total == 0 ? 1.0 : std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    PostUpdateProgress(0, fraction, true, -1, false, WideString());
}

// Cuts the data by length alone, without regard to where a MIDI message ends. A stop takes effect
// between two chunks, and the chunk under way is still sent in full.
KWRESULT LUpdateEngine::SendDataInChunks(const IArray<std::int8_t>& bytes, const WideString& renderPortName)
{
    Port renderPort;
    if (Failed(OpenRawRenderPort(renderPortName, renderPort)))
        return E_FAIL;
    const std::uint32_t count = bytes.GetCount();
    // A chunk size of 0 would never move the offset forward, and the loop would not end.
    const std::uint32_t chunkSize = std::max<std::uint32_t>(mChunkSize, 1);
    for (std::uint32_t offset = 0; offset < count && !mAbortRequested; offset += chunkSize) {
        // The last chunk takes what is left: 600 bytes at a chunk size of 256 go out as 256, 256
        // and 88.
        const std::uint32_t length = std::min(chunkSize, count - offset);
        Array<std::int8_t> chunk;
        chunk.SetCount(length);
        for (std::uint32_t i = 0; i < length; ++i)
            chunk.GetAt(i) = bytes.GetAt(offset + i);
        // mMidiComm needs no test of its own here: OpenRawRenderPort fails when it is null.
        if (Failed(mMidiComm->SendByteArray(renderPort, chunk)))
            return E_FAIL;
        PostRawProgress(std::uint64_t{offset} + length, count);
        std::this_thread::sleep_for(std::chrono::milliseconds(mChunkPause));
    }
    return mAbortRequested ? E_ABORT : S_OK;
}

// Splits a stream into messages at 0xF7 or 0x0D and sends each with a frame of its own, pausing
// after each one. The first failed send ends the transfer with E_FAIL, and messages sent before it
// stay sent.
KWRESULT LUpdateEngine::SendSysExStream(const IArray<std::int8_t>& bytes, const WideString& renderPortName)
{
    Port renderPort;
    if (Failed(OpenRawRenderPort(renderPortName, renderPort)))
        return E_FAIL;
    const std::uint32_t count = bytes.GetCount();
    Array<std::int8_t> message;
    for (std::uint32_t i = 0; i < count && !mAbortRequested; ++i) {
        const std::uint8_t byte = static_cast<std::uint8_t>(bytes.GetAt(i));
        if (byte == 0x0D || byte == 0xF7) {
            // A terminator with nothing collected before it, as in F7 F7, is taken for a malformed
            // stream and ends the transfer.
            if (message.GetCount() == 0)
                return E_FAIL;
            if (Failed(SendSysExMessage(message, renderPort)))
                return E_FAIL;
            PostRawProgress(i, count);
            message.SetCount(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(mChunkPause));
            // A 0x0D both ends one body and opens the next: 01 0D 02 F7 goes out as F0 01 F7 and
            // then F0 0D 02 F7.
            if (byte == 0x0D)
                message.Insert(0, static_cast<std::int8_t>(byte));
        } else if (byte != 0xF0) {
            // Start bytes 0xF0 are dropped and not collected, because SendSysExMessage puts its
            // own in front.
            message.Insert(message.GetCount(), static_cast<std::int8_t>(byte));
        }
    }
    return mAbortRequested ? E_ABORT : S_OK;
}

// Sends the universal MIDI identity request, addressed by 0x7F to whatever device listens on the
// port. It only sends: no gate is set and no reply is waited for.
KWRESULT LUpdateEngine::SendIdentityRequest(const Port& renderPort)
{
    if (!renderPort)
        return E_FAIL;
    static constexpr std::uint8_t kIdentityRequest[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    return SendMessage(renderPort, kIdentityRequest);
}

} // namespace KW
