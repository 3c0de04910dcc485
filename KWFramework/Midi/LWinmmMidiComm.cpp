/*
 * Hands out MIDI ports, shares them between clients, checks their connections and sends bytes to
 * them. An open request lists the devices afresh, chooses one entry and then reuses the listed
 * port with the same device id or makes a new one. The port lists and the opening of ports are
 * guarded by mPortMutex, while sending relies on a gate in the render port instead. One
 * process-wide instance is kept in a global slot under a mutex of its own. References held by that
 * slot and by the port lists count as internal, so they do not keep their objects alive alone.
 */
#include "KWFramework/Midi/LWinmmMidiComm.h"

#include "KWFramework/Midi/LMidiConnectionStatusChangedNotificationData.h"
#include "KWFramework/Midi/MidiMessageLength.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Notification/LNotificationQueue.h"
#include "KWFramework/System/MutexLock.h"
#include "Platform/Midi/MidiSystem.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace KW {

namespace {

// The process-wide object. Its reference counts as internal, so the object
// goes when its last outside holder lets go.
struct Global {
    // Guards the slot below. References are moved or copied out under it and released after
    // unlocking, because a last release runs ReleaseInternalReferences, which locks this
    // non-recursive mutex again.
    std::mutex mutex;
    RCPtr<LWinmmMidiComm> comm;
};

Global& GetGlobal()
{
    // Never destroyed: a comm released late (by a pool thread, at exit) may
    // still look here.
    static Global* const global = new Global();
    return *global;
}

// How long the end of the process waits for a delivery of captured data.
constexpr std::uint32_t kExitDeliveryWaitMs = 5000;

// Releases the global's reference when the process ends, before the
// process-wide notification objects made ahead of it go. A delivery still
// running on the comm's thread (which may release the last reference of a
// client, and so unregister it) ends first: it uses those objects too.
struct GlobalReleaser {
    ~GlobalReleaser()
    {
        RCPtr<LWinmmMidiComm> comm;
        {
            Global& global = GetGlobal();
            std::lock_guard lock(global.mutex);
            comm = global.comm;
        }
        // Waits without the global lock, holding its own reference, so the delivery can finish and
        // the comm cannot vanish meanwhile.
        if (comm)
            comm->WaitForCapturedDataDelivered(kExitDeliveryWaitMs);
        // If nobody else holds the comm, this release already empties the global slot, and
        // ReleaseInstance then finds nothing to do.
        comm = nullptr;
        LWinmmMidiComm::ReleaseInstance();
    }
};

} // namespace

LWinmmMidiComm::LWinmmMidiComm(std::shared_ptr<Platform::MidiBackend> backend) : mBackend(std::move(backend)) {}

LWinmmMidiComm::~LWinmmMidiComm() = default;

// Makes a separate comm on the given backend, which never enters the global slot. A null backend
// gives null.
RCPtr<LWinmmMidiComm> LWinmmMidiComm::Create(std::shared_ptr<Platform::MidiBackend> backend)
{
    if (!backend)
        return nullptr;
    return RCPtr<LWinmmMidiComm>(new LWinmmMidiComm(std::move(backend)));
}

RCPtr<LWinmmMidiComm> LWinmmMidiComm::GetInstance()
{
    // The objects that a comm's release at exit still uses are made first,
    // so that they are destroyed after the releaser runs.
    GetNotificationLock();
    LNotificationQueue::GetQueueLock();
    static GlobalReleaser releaser;

    Global& global = GetGlobal();
    std::lock_guard lock(global.mutex);
    if (!global.comm) {
        global.comm = new LWinmmMidiComm(std::make_shared<Platform::MidiSystem>());
        // Marks the slot's own reference as internal. Each place that empties the slot pairs this
        // with DropInternalCount.
        global.comm->AddInternalCount();
    }
    return global.comm;
}

void LWinmmMidiComm::ReleaseInstance()
{
    RCPtr<LWinmmMidiComm> globalReference;
    {
        Global& global = GetGlobal();
        std::lock_guard lock(global.mutex);
        globalReference = std::move(global.comm);
    }
    // The reference becomes an ordinary one again and is released when this function returns, with
    // the mutex already unlocked. Clients that still hold the comm keep it.
    if (globalReference)
        globalReference->DropInternalCount();
}

RCPtr<LMidiCommInterface> GetMidiComm()
{
    return RCPtr<LMidiCommInterface>(LWinmmMidiComm::GetInstance());
}

KWRESULT LWinmmMidiComm::ReleaseInternalReferences()
{
    // Registrations of clients count as internal too: a comm that nobody
    // holds any more lets them go.
    UnregisterAllClients();
    RCPtr<LWinmmMidiComm> globalReference;
    {
        Global& global = GetGlobal();
        std::lock_guard lock(global.mutex);
        // A comm made by Create is not in the slot and must leave the one that is there alone.
        if (global.comm.Get() == this)
            globalReference = std::move(global.comm);
    }
    if (globalReference) {
        DropInternalCount();
        globalReference = nullptr;
    }
    return LRefCountedObject::ReleaseInternalReferences();
}

WideString LWinmmMidiComm::ToString() const
{
    return WideString(u"LWinmmMidiComm");
}

// Asks the backend each time, so the result is a snapshot. An index found in one list is good for
// that list only.
MidiDeviceList LWinmmMidiComm::ListInputDevices()
{
    return MidiDeviceList(mBackend->ListInputs());
}

MidiDeviceList LWinmmMidiComm::ListOutputDevices()
{
    return MidiDeviceList(mBackend->ListOutputs());
}

KWRESULT LWinmmMidiComm::GetInputDeviceNames(StringArray& names)
{
    ListInputDevices().GetNames(names);
    return S_OK;
}

KWRESULT LWinmmMidiComm::GetOutputDeviceNames(StringArray& names)
{
    ListOutputDevices().GetNames(names);
    return S_OK;
}

// Chooses a device by name and maps the outcome to a result. If two devices contain the name,
// candidates becomes 2: Refuse then gives E_INVALIDARG and opens nothing, while TakeFirst opens
// the chosen one and gives S_FALSE. Exact leaves candidates at 1, so it ends in S_OK or E_FAIL.
// The caller holds the port lock.
template <class TPort>
KWRESULT LWinmmMidiComm::OpenPort(RCPtrArray<TPort, 1, 0>& ports, const MidiDeviceList& devices,
                                  const WideString& name, Port& port, Ambiguity ambiguity)
{
    port = nullptr;
    std::uint32_t candidates = 1;
    const std::int32_t chosen =
        ambiguity == Ambiguity::Exact ? devices.FindDevice(name) : devices.Choose(name, candidates);
    if (chosen < 0)
        return E_FAIL;
    if (candidates > 1 && ambiguity == Ambiguity::Refuse)
        return E_INVALIDARG;
    if (Failed(OpenEntry(ports, devices.GetAt(static_cast<std::uint32_t>(chosen)), port)))
        return E_FAIL;
    return candidates > 1 ? S_FALSE : S_OK;
}

// Ports are matched by device id, not by name, so two names that lead to the same device share one
// port. A listed port that fails to reopen stays in the list, and a later request can try it
// again.
template <class TPort>
KWRESULT LWinmmMidiComm::OpenEntry(RCPtrArray<TPort, 1, 0>& ports, const MidiDeviceList::Entry& entry, Port& port)
{
    port = nullptr;
    RCPtr<TPort> found;
    for (std::uint32_t i = 0; i < ports.GetCount(); ++i) {
        const RCPtr<TPort>& listed = ports.GetAt(i);
        if (listed && listed->GetDeviceId() == entry.deviceId) {
            found = listed;
            break;
        }
    }
    if (found) {
        // Still connected, it is the device of this entry; else it opens
        // as the entry lists it now, its unit too.
        if (found->IsDeviceConnected() || (found->OpenDevice(entry) == S_OK && found->Start() == S_OK))
            port = found;
    } else {
        // The entry's listed name becomes the requested name, so a later Open searches for that
        // and not for what the client typed.
        RCPtr<TPort> made = TPort::Create(entry.name, RCPtr<LWinmmMidiComm>(this));
        if (made && made->OpenDevice(entry) == S_OK && made->Start() == S_OK) {
            ports.Add(made);
            // Without this mark the list's reference would count like a client's, and the last
            // client's release would not close the port.
            made->MarkListReference();
            port = made;
        } else if (made) {
            made->Close();
        }
    }
    return port ? S_OK : E_FAIL;
}

KWRESULT LWinmmMidiComm::OpenCapturePort(const WideString& name, Port& port, Ambiguity ambiguity)
{
    // Held from the listing to the end of the open, so two threads that ask for the same device
    // cannot each make a port for it. The same thread may lock again inside, as a port released
    // there takes itself out of the list under this lock.
    MutexLock lock(mPortMutex);
    return OpenPort(mCapturePorts, ListInputDevices(), name, port, ambiguity);
}

KWRESULT LWinmmMidiComm::OpenRenderPort(const WideString& name, Port& port, Ambiguity ambiguity)
{
    MutexLock lock(mPortMutex);
    return OpenPort(mRenderPorts, ListOutputDevices(), name, port, ambiguity);
}

KWRESULT LWinmmMidiComm::GetPortDeviceName(const Port& port, WideString& name)
{
    name.Clear();
    // Reopening a port rewrites its name under this lock, so the copy is made under it too.
    MutexLock lock(mPortMutex);
    if (const auto* capture = dynamic_cast<const LWinmmMidiCapturePort*>(port.Get());
        capture != nullptr && capture->GetOwner() == this) {
        name = capture->GetDeviceName();
        return S_OK;
    }
    if (const auto* render = dynamic_cast<const LWinmmMidiRenderPort*>(port.Get());
        render != nullptr && render->GetOwner() == this) {
        name = render->GetDeviceName();
        return S_OK;
    }
    return E_INVALIDARG;
}

KWRESULT LWinmmMidiComm::GetUnits(const WideString& inputName, const WideString& outputName, StringArray& units)
{
    units.SetCount(0);
    MutexLock lock(mPortMutex);
    // Keeps the units found on both sides, in input order: inputs on units A and B with outputs on
    // B and C give just B. One lock covers both listings.
    const std::vector<WideString> outputs = ListOutputDevices().UnitsHolding(outputName);
    for (const WideString& unit : ListInputDevices().UnitsHolding(inputName))
        if (std::find(outputs.begin(), outputs.end(), unit) != outputs.end())
            units.Add(unit);
    return S_OK;
}

template <class TPort>
KWRESULT LWinmmMidiComm::OpenPortOfUnit(RCPtrArray<TPort, 1, 0>& ports, const MidiDeviceList& devices,
                                        const WideString& name, const WideString& unit, Port& port)
{
    port = nullptr;
    // Ambiguity plays no part here: the first match within the unit is taken, and a match on
    // another unit is not considered.
    const std::int32_t chosen = devices.FindInUnit(name, unit);
    return chosen < 0 ? E_FAIL : OpenEntry(ports, devices.GetAt(static_cast<std::uint32_t>(chosen)), port);
}

KWRESULT LWinmmMidiComm::OpenCapturePortOfUnit(const WideString& name, const WideString& unit, Port& port)
{
    MutexLock lock(mPortMutex);
    return OpenPortOfUnit(mCapturePorts, ListInputDevices(), name, unit, port);
}

KWRESULT LWinmmMidiComm::OpenRenderPortOfUnit(const WideString& name, const WideString& unit, Port& port)
{
    MutexLock lock(mPortMutex);
    return OpenPortOfUnit(mRenderPorts, ListOutputDevices(), name, unit, port);
}

KWRESULT LWinmmMidiComm::GetPortUnit(const Port& port, WideString& unit, WideString& connection)
{
    unit.Clear();
    connection.Clear();
    MutexLock lock(mPortMutex);
    if (const auto* capture = dynamic_cast<const LWinmmMidiCapturePort*>(port.Get());
        capture != nullptr && capture->GetOwner() == this) {
        unit = capture->GetUnit();
        connection = capture->GetConnection();
        return S_OK;
    }
    if (const auto* render = dynamic_cast<const LWinmmMidiRenderPort*>(port.Get());
        render != nullptr && render->GetOwner() == this) {
        unit = render->GetUnit();
        connection = render->GetConnection();
        return S_OK;
    }
    return E_INVALIDARG;
}

// Compares whether the port held a device before with whether one can be opened now, and reports
// only a difference. Held before and gone now reports 0; not held and found now reports 1;
// otherwise nothing is sent and S_OK is returned. A failed reopen leaves the port closed, so the
// next check starts from "not held" and does not report the loss again.
template <class TPort>
KWRESULT LWinmmMidiComm::CheckPort(const Port& port, const char16_t* notificationId)
{
    MutexLock lock(mPortMutex);
    const RCPtr<TPort> checked(dynamic_cast<TPort*>(const_cast<LRefCountedObject*>(port.Get())));
    if (!checked || checked->GetOwner() != this)
        return E_INVALIDARG;

    // Tests for S_OK exactly, because Open reports a missing device as the positive code
    // kNoMatchingDevice.
    const auto reopen = [&] { return checked->Open() == S_OK && checked->Start() == S_OK; };
    const bool wasOpen = checked->HasDevice();
    bool connected = false;
    if (wasOpen) {
        Port again;
        // Asks by the device's own name first. If that name is gone or has become ambiguous, the
        // port itself is reopened under its requested name. The open functions lock mPortMutex a
        // second time on this thread.
        const KWRESULT result = std::is_same_v<TPort, LWinmmMidiCapturePort>
                                    ? OpenCapturePort(checked->GetDeviceName(), again, Ambiguity::Refuse)
                                    : OpenRenderPort(checked->GetDeviceName(), again, Ambiguity::Refuse);
        connected = (Succeeded(result) && again) || reopen();
    } else {
        if (!reopen())
            return S_OK;
        connected = true;
    }
    if (connected == wasOpen)
        return S_OK;

    const RCPtr<LRefCountedObject> payload(
        new LMidiConnectionStatusChangedNotificationData(checked.Get(), checked->GetDeviceName(), connected ? 1 : 0));
    // The second target gets the notification posted to its centre, and clients registered on this
    // object get one through Notify. Both happen with the port lock still held.
    if (const RCPtr<LNotificationCenter> target = GetSecondTarget())
        target->PostNotification(LNotification::Create(notificationId, payload));
    Notify(LNotification::Create(notificationId, payload));
    return S_FALSE;
}

KWRESULT LWinmmMidiComm::CheckCapturePortConnection(const Port& port)
{
    return CheckPort<LWinmmMidiCapturePort>(port, u"NID_MIDI_INPUT_CONNECTION_STATUS_CHANGED");
}

KWRESULT LWinmmMidiComm::CheckRenderPortConnection(const Port& port)
{
    return CheckPort<LWinmmMidiRenderPort>(port, u"NID_MIDI_OUTPUT_CONNECTION_STATUS_CHANGED");
}

KWRESULT LWinmmMidiComm::CheckAllPortConnections()
{
    MutexLock lock(mPortMutex);
    // The checks may add and remove ports: walk copies of the lists.
    std::vector<Port> renderPorts;
    for (std::uint32_t i = 0; i < mRenderPorts.GetCount(); ++i)
        if (mRenderPorts.GetAt(i))
            renderPorts.emplace_back(mRenderPorts.GetAt(i));
    std::vector<Port> capturePorts;
    for (std::uint32_t i = 0; i < mCapturePorts.GetCount(); ++i)
        if (mCapturePorts.GetAt(i))
            capturePorts.emplace_back(mCapturePorts.GetAt(i));

    bool failed = false;
    // The |= still runs the check after an earlier failure, so one bad port does not hide changes
    // on the others. A reported change is S_FALSE and does not count as a failure.
    for (const Port& port : renderPorts)
        failed |= Failed(CheckRenderPortConnection(port));
    for (const Port& port : capturePorts)
        failed |= Failed(CheckCapturePortConnection(port));
    return failed ? E_FAIL : S_OK;
}

KWRESULT LWinmmMidiComm::SendBytes(const Port& port, const ConstRCPtr<LIBuffer>& bytes)
{
    if (!bytes)
        return E_INVALIDARG;
    return Send(port, static_cast<const std::uint8_t*>(bytes->GetData()), bytes->GetSize());
}

KWRESULT LWinmmMidiComm::SendByteArray(const Port& port, const IArray<std::int8_t>& bytes)
{
    // Only the type changes, not the bits: a stored -112 is sent as 0x90.
    return Send(port, reinterpret_cast<const std::uint8_t*>(bytes.GetData()), bytes.GetCount());
}

// The first byte decides the path: a non-zero length from MidiMessageLength::Sent means a short
// message, zero means that the whole buffer goes out as a long one. The port lock is not taken, so
// a slow device does not hold up opening or checking ports.
KWRESULT LWinmmMidiComm::Send(const Port& port, const std::uint8_t* bytes, std::uint32_t length)
{
    auto* render = dynamic_cast<LWinmmMidiRenderPort*>(const_cast<LRefCountedObject*>(port.Get()));
    if (render == nullptr || length == 0 || bytes == nullptr)
        return E_INVALIDARG;
    // Keeps the port alive through the waits below, even if the client lets go of it on another
    // thread.
    const RCPtr<LWinmmMidiRenderPort> held(render);

    // A long message still in flight gets its time; after that the send goes on.
    render->WaitForGate(kSendTimeoutMs);

    const std::uint32_t shortLength = MidiMessageLength::Sent(bytes[0]);
    if (shortLength != 0) {
        // Missing bytes go out as zeros and surplus ones are ignored. If the short length for 0x90
        // is 3, the two bytes 90 3C are sent as 90 3C 00 and the result is 3.
        std::uint8_t word[4] = {};
        std::copy_n(bytes, std::min<std::uint32_t>(length, 4), word);
        // The shared pointer keeps the output object alive for this send, even if the port lets go
        // of it meanwhile.
        const std::shared_ptr<Platform::MidiOutput> output = render->GetOutput();
        if (!output || output->SendShort(std::span<const std::uint8_t>(word, shortLength)) != Platform::MidiResult::Ok)
            return E_FAIL;
        return static_cast<KWRESULT>(shortLength);
    }

    // Marks a long message in flight, which makes other senders wait in WaitForGate. The gate must
    // open again whatever the send returns.
    render->CloseGate();
    // With no output this value stays, so the call still opens the gate and then returns E_FAIL.
    Platform::MidiResult result = Platform::MidiResult::Closed;
    if (const std::shared_ptr<Platform::MidiOutput> output = render->GetOutput())
        result = output->SendLong(std::span<const std::uint8_t>(bytes, length), std::chrono::milliseconds(kSendTimeoutMs));
    // A message cut off by the time-out must not run into the next one.
    if (result == Platform::MidiResult::TimedOut)
        render->ResetDevice();
    // Comes after the reset, so a waiting sender does not start while the device is still being
    // cleared.
    render->OpenGate();
    return result == Platform::MidiResult::Ok ? static_cast<KWRESULT>(length) : E_FAIL;
}

// Hands the list's reference to the caller instead of releasing it, so the port is not destroyed
// in the middle of the list operation or under the lock taken here. A port that was never listed,
// or was removed already, gives E_FAIL and leaves removed untouched.
template <class TPort>
KWRESULT LWinmmMidiComm::RemovePort(RCPtrArray<TPort, 1, 0>& ports, const TPort* port, RCPtr<TPort>& removed)
{
    MutexLock lock(mPortMutex);
    const std::int32_t index = static_cast<const ConstRCPtrArray<TPort, 1, 0>&>(ports).IndexOf(port);
    if (index < 0)
        return E_FAIL;
    ports.RemoveItem(static_cast<std::uint32_t>(index), removed);
    return S_OK;
}

KWRESULT LWinmmMidiComm::RemoveCapturePort(const LWinmmMidiCapturePort* port, RCPtr<LWinmmMidiCapturePort>& removed)
{
    return RemovePort(mCapturePorts, port, removed);
}

KWRESULT LWinmmMidiComm::RemoveRenderPort(const LWinmmMidiRenderPort* port, RCPtr<LWinmmMidiRenderPort>& removed)
{
    return RemovePort(mRenderPorts, port, removed);
}

// Ports whose device has gone are counted too, since a failed check closes a port but does not
// take it out of the list.
std::uint32_t LWinmmMidiComm::GetCapturePortCount()
{
    MutexLock lock(mPortMutex);
    return mCapturePorts.GetCount();
}

std::uint32_t LWinmmMidiComm::GetRenderPortCount()
{
    MutexLock lock(mPortMutex);
    return mRenderPorts.GetCount();
}

} // namespace KW
