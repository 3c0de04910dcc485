/*
 * Turns the byte stream of one MIDI input device into capture records for the owning comm. Opening
 * picks a device, notes its name, unit, connection and id, and hands the backend a callback;
 * starting lets data flow. Bytes then pass from the callback through the parser, which calls back
 * into this object with whole messages, and each becomes a record that is queued with the owner.
 * Closing must come before any change to the state that the callback reads.
 */
#include "KWFramework/Midi/LWinmmMidiCapturePort.h"

#include "KWFramework/Midi/LWinmmMidiComm.h"
#include "KWFramework/Midi/MidiMessageLength.h"

namespace KW {

LWinmmMidiCapturePort::LWinmmMidiCapturePort(const WideString& requestedName, const RCPtr<LWinmmMidiComm>& owner)
    : mOwner(owner), mRequestedName(requestedName), mParser(*this)
{
}

RCPtr<LWinmmMidiCapturePort> LWinmmMidiCapturePort::Create(const WideString& requestedName,
                                                           const RCPtr<LWinmmMidiComm>& owner)
{
    if (requestedName.IsEmpty() || !owner)
        return nullptr;
    return RCPtr<LWinmmMidiCapturePort>(new LWinmmMidiCapturePort(requestedName, owner));
}

LWinmmMidiCapturePort::~LWinmmMidiCapturePort()
{
    Close();
}

// Searches by the requested name, not by the device last opened. The port is closed even when
// nothing matches, so HasDevice is false after such a failure, while the old device name stays
// readable.
KWRESULT LWinmmMidiCapturePort::Open()
{
    Close();
    const MidiDeviceList devices = mOwner->ListInputDevices();
    const std::int32_t index = devices.Find(mRequestedName);
    if (index < 0)
        return kNoMatchingDevice;
    return OpenDevice(devices.GetAt(static_cast<std::uint32_t>(index)));
}

KWRESULT LWinmmMidiCapturePort::OpenDevice(const MidiDeviceList::Entry& entry)
{
    // Ends any running callback first, because records read mDeviceName and the parser is about to
    // be reset.
    Close();
    mDeviceName = entry.deviceName;
    mUnit = entry.unit;
    mConnection = entry.connection;
    mDeviceId = entry.deviceId;
    // Half a message from the former device must not join the first bytes of the new one.
    mParser.Reset();
    const Platform::MidiResult result = mOwner->GetBackend().OpenInput(
        entry.deviceId,
        [this](Platform::MidiInputEvent event, std::span<const std::uint8_t> bytes) { OnInput(event, bytes); },
        mInput);
    if (result == Platform::MidiResult::NotFound)
        return kNoMatchingDevice;
    if (result != Platform::MidiResult::Ok) {
        mInput.reset();
        // A platform value of 3, for example, would come out as 103, which keeps these codes apart
        // from kNoMatchingDevice. Callers compare the result with S_OK.
        return kPlatformErrorBase + static_cast<KWRESULT>(result);
    }
    return S_OK;
}

KWRESULT LWinmmMidiCapturePort::Start()
{
    if (!mInput)
        return E_FAIL;
    // Set before input starts, since the first message may arrive at once and its time is counted
    // from here.
    mStartTime = std::chrono::steady_clock::now();
    return mInput->Start() == Platform::MidiResult::Ok ? S_OK : E_FAIL;
}

void LWinmmMidiCapturePort::Close()
{
    if (!mInput)
        return;
    // Waits for a callback in progress; none runs afterwards.
    mInput->Close();
    mInput.reset();
}

bool LWinmmMidiCapturePort::IsDeviceConnected() const
{
    return mInput != nullptr && mInput->IsConnected();
}

// The owner's list holds a reference that is counted as internal. It is taken out of the list
// here, uncounted and then released, so that the list alone does not keep the port alive.
KWRESULT LWinmmMidiCapturePort::ReleaseInternalReferences()
{
    RCPtr<LWinmmMidiCapturePort> listReference;
    if (mOwner)
        mOwner->RemoveCapturePort(this, listReference);
    if (listReference) {
        DropInternalCount();
        listReference = nullptr;
    }
    return LRefCountedObject::ReleaseInternalReferences();
}

void LWinmmMidiCapturePort::OnInput(Platform::MidiInputEvent event, std::span<const std::uint8_t> bytes)
{
    // A device that goes away says nothing here; the owner's connection
    // checks find it.
    if (event != Platform::MidiInputEvent::Data)
        return;
    try {
        mParser.Parse(bytes);
    } catch (const std::exception&) {
        // Out of memory for a record: the message is lost, the input goes on.
        mParser.Reset();
    }
}

void LWinmmMidiCapturePort::OnShortMessage(std::uint32_t packed)
{
    // The time is stored in seconds: 1500 ms after the start becomes 1.5. The 32-bit count wraps
    // after about 49.7 days.
    const RCPtr<LMidiCaptureNotificationData> record = LMidiCaptureNotificationData::Create(this, mDeviceName);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mStartTime);
    // Milliseconds since input started, as a 32-bit count like a driver's time stamp.
    record->SetTime(static_cast<std::uint32_t>(elapsed.count()) / 1000.0);
    // The lowest byte is the status byte: 0x00403C90 unpacks to 90 3C 40 00. The status then
    // decides how many of the four bytes the record keeps.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
                                   static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 24)};
    record->AppendBytes(bytes, MidiMessageLength::Captured(bytes[0]));
    Queue(record);
}

void LWinmmMidiCapturePort::OnSystemExclusive(std::span<const std::uint8_t> bytes)
{
    const RCPtr<LMidiCaptureNotificationData> record = LMidiCaptureNotificationData::Create(this, mDeviceName);
    // A record that could not take the bytes is dropped rather than queued empty.
    if (record->AppendBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size())) == S_OK)
        Queue(record);
}

void LWinmmMidiCapturePort::Queue(const RCPtr<LMidiCaptureNotificationData>& record)
{
    mOwner->QueueCapturedData(record);
}

} // namespace KW
