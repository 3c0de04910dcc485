/*
 * Holds one platform output and swaps it while other threads may be sending on it. Opening goes by
 * name through the owner's current device list or directly by a list entry; both end in OpenId,
 * which installs the new output. The small lock covers only reading or replacing the output and
 * the device id, so opening and closing a device run outside it.
 */
#include "KWFramework/Midi/LWinmmMidiRenderPort.h"

#include "KWFramework/Midi/LWinmmMidiComm.h"

namespace KW {

LWinmmMidiRenderPort::LWinmmMidiRenderPort(const WideString& requestedName, const RCPtr<LWinmmMidiComm>& owner)
    : mRequestedName(requestedName), mOwner(owner)
{
    mGate.SetGreen();
}

RCPtr<LWinmmMidiRenderPort> LWinmmMidiRenderPort::Create(const WideString& requestedName,
                                                         const RCPtr<LWinmmMidiComm>& owner)
{
    if (requestedName.IsEmpty() || !owner)
        return nullptr;
    return RCPtr<LWinmmMidiRenderPort>(new LWinmmMidiRenderPort(requestedName, owner));
}

LWinmmMidiRenderPort::~LWinmmMidiRenderPort()
{
    Close();
}

KWRESULT LWinmmMidiRenderPort::Open()
{
    Close();
    const MidiDeviceList devices = mOwner->ListOutputDevices();
    const std::int32_t index = devices.Find(mRequestedName);
    if (index < 0)
        return kNoMatchingDevice;
    return OpenDevice(devices.GetAt(static_cast<std::uint32_t>(index)));
}

// The names and the id are stored before the device is opened, so they describe this entry even
// when opening fails.
KWRESULT LWinmmMidiRenderPort::OpenDevice(const MidiDeviceList::Entry& entry)
{
    Close();
    mDeviceName = entry.deviceName;
    mUnit = entry.unit;
    mConnection = entry.connection;
    {
        std::lock_guard lock(mOutputMutex);
        mDeviceId = entry.deviceId;
    }
    return OpenId(entry.deviceId);
}

KWRESULT LWinmmMidiRenderPort::OpenId(const std::string& deviceId)
{
    std::unique_ptr<Platform::MidiOutput> output;
    const Platform::MidiResult result = mOwner->GetBackend().OpenOutput(deviceId, output);
    if (result == Platform::MidiResult::NotFound)
        return kNoMatchingDevice;
    if (result != Platform::MidiResult::Ok || !output)
        return kPlatformErrorBase + static_cast<KWRESULT>(result);
    std::lock_guard lock(mOutputMutex);
    mOutput = std::move(output);
    return S_OK;
}

// Takes the output out under the lock and closes it afterwards, so a thread calling GetOutput
// meanwhile gets null without waiting for the device. A second call finds nothing to close.
void LWinmmMidiRenderPort::Close()
{
    std::shared_ptr<Platform::MidiOutput> output;
    {
        std::lock_guard lock(mOutputMutex);
        output = std::move(mOutput);
    }
    // A send still running on another thread ends with Closed; its own
    // reference keeps the object until then.
    if (output)
        output->Close();
}

void LWinmmMidiRenderPort::ResetDevice()
{
    std::string deviceId;
    {
        std::lock_guard lock(mOutputMutex);
        // A port that is already closed stays closed; without this check it would be opened again
        // from the id, which Close does not clear.
        if (!mOutput)
            return;
        deviceId = mDeviceId;
    }
    Close();
    OpenId(deviceId);
}

std::string LWinmmMidiRenderPort::GetDeviceId() const
{
    std::lock_guard lock(mOutputMutex);
    return mDeviceId;
}

bool LWinmmMidiRenderPort::HasDevice() const
{
    std::lock_guard lock(mOutputMutex);
    return mOutput != nullptr;
}

bool LWinmmMidiRenderPort::IsDeviceConnected() const
{
    const std::shared_ptr<Platform::MidiOutput> output = GetOutput();
    return output && output->IsConnected();
}

std::shared_ptr<Platform::MidiOutput> LWinmmMidiRenderPort::GetOutput() const
{
    std::lock_guard lock(mOutputMutex);
    return mOutput;
}

KWRESULT LWinmmMidiRenderPort::ReleaseInternalReferences()
{
    RCPtr<LWinmmMidiRenderPort> listReference;
    if (mOwner)
        mOwner->RemoveRenderPort(this, listReference);
    // When the port is not listed, as on a second call, the reference stays null and the count
    // added by MarkListReference is not taken off twice.
    if (listReference) {
        DropInternalCount();
        listReference = nullptr;
    }
    return LRefCountedObject::ReleaseInternalReferences();
}

} // namespace KW
