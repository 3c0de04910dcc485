/*
 * Reaches MIDI ports through ALSA's raw MIDI interface: lists the ports of the sound cards, gives
 * each an id made of card, device and subdevice, and opens a port by that id. An open input has a
 * thread that waits in poll and passes the bytes it reads to the callback; an open output writes
 * on the caller's thread and polls only when the driver takes no more. Both use the device in
 * non-blocking mode and poll a wakeup descriptor along with it, so that Close can end a wait from
 * another thread before it releases the handle.
 */
#include "Platform/Midi/AlsaMidiBackend.h"

#include "Platform/Midi/MidiWakeup.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <poll.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace Platform {

namespace {

// Takes the place of ALSA's own handler, which prints errors to the standard error stream; the
// callers here go by the return codes.
void SilentErrorHandler(const char*, int, const char*, int, const char*, ...) {}

// ALSA returns errors as negated errno values, so -EBUSY becomes Busy. Whatever is not named here
// counts as IoError.
MidiResult ResultFromAlsa(int error)
{
    switch (-error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return MidiResult::NotFound;
    case EBUSY:
        return MidiResult::Busy;
    case EACCES:
    case EPERM:
        return MidiResult::AccessDenied;
    default:
        return MidiResult::IoError;
    }
}

// The status query fails once the device has been unplugged. When the
// query cannot even be made, the device is taken to be there.
bool DeviceAnswers(snd_rawmidi_t* handle)
{
    snd_rawmidi_status_t* status = nullptr;
    if (snd_rawmidi_status_malloc(&status) < 0)
        return true;
    const bool answers = snd_rawmidi_status(handle, status) >= 0;
    snd_rawmidi_status_free(status);
    return answers;
}

// Asks whether the device folder exists, not whether its devices may be opened; a missing
// permission shows up as AccessDenied when a port is opened.
bool HasSoundSystem()
{
    return ::access("/dev/snd", F_OK) == 0;
}

// "alsa:hw:1,0,2" -> "hw:1,0,2"; empty when the id is not of that form.
std::string DeviceNameFromId(const std::string& id)
{
    if (!AlsaMidiBackend::OwnsId(id))
        return {};
    std::string_view rest = std::string_view(id).substr(AlsaMidiBackend::kIdPrefix.size());
    if (!rest.starts_with("hw:"))
        return {};
    // A comma counts only after a digit, and the name must end in one: "hw:1,0,2" passes, while
    // "hw:1,,2" stops at its second comma, "hw:1,0," ends without a digit and "hw:1,0" has one
    // comma too few.
    int commas = 0;
    bool digit = false;
    for (char c : rest.substr(3)) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == ',' && digit) {
            ++commas;
            digit = false;
        } else {
            return {};
        }
    }
    return commas == 2 && digit ? std::string(rest) : std::string();
}

std::vector<MidiDeviceInfo> ListPorts(snd_rawmidi_stream_t stream)
{
    std::vector<MidiDeviceInfo> ports;
    if (!HasSoundSystem())
        return ports;
    snd_ctl_card_info_t* cardInfo = nullptr;
    snd_rawmidi_info_t* info = nullptr;
    if (snd_ctl_card_info_malloc(&cardInfo) < 0 || snd_rawmidi_info_malloc(&info) < 0) {
        snd_ctl_card_info_free(cardInfo);
        return ports;
    }
    // -1 asks ALSA for the first card, and ALSA sets it back to -1 after the last one. The device
    // loop below works the same way.
    int card = -1;
    while (snd_card_next(&card) >= 0 && card >= 0) {
        std::string cardId = "hw:" + std::to_string(card);
        snd_ctl_t* control = nullptr;
        // A card that cannot be opened is left out, and the others are still listed.
        if (snd_ctl_open(&control, cardId.c_str(), 0) < 0)
            continue;
        const bool hasInfo = snd_ctl_card_info(control, cardInfo) >= 0;
        const std::string cardName = hasInfo ? snd_ctl_card_info_get_name(cardInfo) : cardId;
        const std::string connection =
            AlsaMidiBackend::CardConnection("/sys", card, hasInfo ? snd_ctl_card_info_get_longname(cardInfo) : "");
        // Collected for the whole card first, because the names number its ports across devices:
        // two subdevices on device 0 and one on device 1 become the card's name, then the name
        // with 2 and with 3.
        std::vector<std::string> cardPorts;
        int device = -1;
        while (snd_ctl_rawmidi_next_device(control, &device) >= 0 && device >= 0) {
            snd_rawmidi_info_set_device(info, static_cast<unsigned>(device));
            // Subdevice 0 stands for the device here; its info also tells how many subdevices
            // there are.
            snd_rawmidi_info_set_subdevice(info, 0);
            snd_rawmidi_info_set_stream(info, stream);
            if (snd_ctl_rawmidi_info(control, info) < 0)
                continue;  // no port of this direction
            unsigned count = snd_rawmidi_info_get_subdevices_count(info);
            for (unsigned sub = 0; sub < count; ++sub)
                cardPorts.push_back(cardId + "," + std::to_string(device) + "," + std::to_string(sub));
        }
        snd_ctl_close(control);
        for (std::size_t i = 0; i < cardPorts.size(); ++i) {
            ports.push_back({std::string(AlsaMidiBackend::kIdPrefix) + cardPorts[i], AlsaMidiBackend::PortName(cardName, i),
                             connection});
        }
    }
    snd_rawmidi_info_free(info);
    snd_ctl_card_info_free(cardInfo);
    return ports;
}

// A port missing from the list, for instance because it was unplugged meanwhile, is described by
// its id in place of a name.
MidiDeviceInfo FindListed(const std::vector<MidiDeviceInfo>& listed, const std::string& id)
{
    auto found = std::find_if(listed.begin(), listed.end(), [&](const MidiDeviceInfo& d) { return d.id == id; });
    return found != listed.end() ? *found : MidiDeviceInfo{id, id, {}};
}

// poll takes a negative timeout as a wait without end, so a negative one becomes 0; one too large
// for an int is cut to the largest int.
int PollTimeout(std::chrono::milliseconds timeout)
{
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, std::numeric_limits<int>::max()));
}

// Owns the handle from construction until Close, which the destructor calls too. Close takes the
// lifecycle lock and then the handle lock, while IsConnected takes just the latter and so does not
// wait for the reader to end. The callback runs on the reader thread, which Close joins, so it
// must not call Close itself.
class AlsaMidiInput final : public MidiInput {
public:
    AlsaMidiInput(MidiDeviceInfo device, snd_rawmidi_t* handle, MidiInputCallback callback)
        : mDevice(std::move(device)), mHandle(handle), mCallback(std::move(callback))
    {
    }
    ~AlsaMidiInput() override { Close(); }

    MidiResult Start() override
    {
        std::lock_guard lock(mLifecycleMutex);
        // An input starts once: a second Start is refused, and so is one after Close, which has
        // cleared the handle. If making the thread fails below, mStarted stays false and Start may
        // be tried again.
        if (mStarted || !mHandle || !mStop.IsValid())
            return MidiResult::InvalidArgument;
        try {
            mReader = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return MidiResult::IoError;
        }
        mStarted = true;
        return MidiResult::Ok;
    }

    void Close() override
    {
        std::lock_guard lock(mLifecycleMutex);
        mConnected = false;
        // The order matters. The reader waits in poll without a time limit, so it must be
        // signalled before the join, and it uses the handle without a lock, so the handle is
        // closed only after the join. A second Close finds no thread and no handle and does
        // nothing more.
        mStop.Signal();
        if (mReader.joinable())
            mReader.join();
        std::lock_guard handleLock(mHandleMutex);
        if (mHandle)
            snd_rawmidi_close(mHandle);
        mHandle = nullptr;
    }

    bool IsConnected() override
    {
        // A lost device stays lost for this object, even when it is plugged in again: nothing sets
        // the flag back to true.
        if (!mConnected)
            return false;
        std::lock_guard lock(mHandleMutex);
        if (!mHandle)
            return false;
        const bool answers = DeviceAnswers(mHandle);
        if (!answers)
            mConnected = false;
        return answers;
    }

    const MidiDeviceInfo& Device() const override { return mDevice; }

private:
    // Reads on this thread only; Close() joins it before the handle goes.
    void Run()
    {
        int count = snd_rawmidi_poll_descriptors_count(mHandle);
        // One entry more than the device needs, the last one being for the stop signal. With one
        // device descriptor the array has two entries, and ALSA is told of the first alone.
        std::vector<pollfd> fds(static_cast<std::size_t>(std::max(count, 0)) + 1);
        count = snd_rawmidi_poll_descriptors(mHandle, fds.data(), static_cast<unsigned>(fds.size() - 1));
        if (count < 0)
            count = 0;
        fds.resize(static_cast<std::size_t>(count) + 1);
        // This reference holds because the array is not resized after this point.
        pollfd& stop = fds.back();
        std::array<std::uint8_t, 1024> buffer;
        for (;;) {
            for (pollfd& fd : fds)
                fd.revents = 0;
            stop = {mStop.Fd(), POLLIN, 0};
            int ready = ::poll(fds.data(), fds.size(), -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                break;
            // Returns instead of leaving the loop, so that a Close is not reported to the callback
            // as a lost device.
            if (stop.revents != 0)
                return;
            unsigned short events = 0;
            // ALSA works out the device's events from its descriptors; count leaves out the stop
            // entry, which is not ALSA's.
            if (snd_rawmidi_poll_descriptors_revents(mHandle, fds.data(), static_cast<unsigned>(count), &events) < 0)
                break;
            // Looked at before the error bits, so that bytes still waiting when the device goes
            // are delivered first.
            if (events & POLLIN) {
                ssize_t got = snd_rawmidi_read(mHandle, buffer.data(), buffer.size());
                if (got > 0) {
                    Deliver(MidiInputEvent::Data, {buffer.data(), static_cast<std::size_t>(got)});
                    continue;
                }
                // Nothing to read after all: back to poll. Other errors, and a read of 0 bytes,
                // end the loop as a disconnection.
                if (got == -EAGAIN || got == -EINTR)
                    continue;
                break;
            }
            if (events & (POLLERR | POLLHUP | POLLNVAL))
                break;
        }
        // Cleared before the callback runs, so that IsConnected already returns false when called
        // from it.
        mConnected = false;
        Deliver(MidiInputEvent::Disconnected, {});
    }

    // The bytes lie in the reader's buffer, which the next read overwrites, so the callback has to
    // copy what it wants to keep.
    void Deliver(MidiInputEvent event, std::span<const std::uint8_t> bytes)
    {
        try {
            if (mCallback)
                mCallback(event, bytes);
        } catch (...) {
            // A callback must not end the reader; see MidiInput.
        }
    }

    // Never changes after construction, so Device() needs no lock.
    const MidiDeviceInfo mDevice;
    std::mutex mHandleMutex;  // the handle's release against IsConnected()
    snd_rawmidi_t* mHandle;
    MidiInputCallback mCallback;
    MidiWakeup mStop;
    std::atomic<bool> mConnected{true};
    std::mutex mLifecycleMutex;  // Start() and Close()
    bool mStarted = false;
    std::thread mReader;
};

// Sends run on the caller's thread, one at a time under mMutex, which is held during their waits
// too. The two flags are atomic so that Close and IsConnected can use them while a send holds the
// mutex.
class AlsaMidiOutput final : public MidiOutput {
public:
    AlsaMidiOutput(MidiDeviceInfo device, snd_rawmidi_t* handle) : mDevice(std::move(device)), mHandle(handle) {}
    ~AlsaMidiOutput() override { Close(); }

    // Returns once the driver has taken the bytes, which may be before they are on the wire;
    // SendLong also waits for that.
    MidiResult SendShort(std::span<const std::uint8_t> bytes) override { return Send(bytes, kMidiSendTimeout, false); }

    MidiResult SendLong(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) override
    {
        return Send(bytes, timeout, true);
    }

    bool IsConnected() override
    {
        if (mClosed || !mConnected)
            return false;
        std::unique_lock lock(mMutex, std::try_to_lock);
        if (!lock.owns_lock())
            return true;  // a send is in progress; it reports a lost device itself
        if (!mHandle)
            return false;
        const bool answers = DeviceAnswers(mHandle);
        if (!answers)
            mConnected = false;
        return answers;
    }

    void Close() override
    {
        // Flag and signal come before the lock, because a send waiting in poll holds the mutex:
        // the signal wakes it, and a send still queued for the mutex then sees the flag and
        // returns Closed. The signal does not reach a drain under way, so Close waits for that to
        // finish.
        mClosed = true;
        mStop.Signal();
        std::lock_guard lock(mMutex);
        if (mHandle)
            snd_rawmidi_close(mHandle);
        mHandle = nullptr;
    }

    const MidiDeviceInfo& Device() const override { return mDevice; }

private:
    MidiResult Send(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout, bool drain)
    {
        if (bytes.empty())
            return MidiResult::InvalidArgument;
        std::lock_guard lock(mMutex);
        // Checked under the lock, since the output may have been closed or lost while this send
        // waited for its turn.
        if (mClosed || !mHandle)
            return MidiResult::Closed;
        if (!mConnected)
            return MidiResult::Disconnected;
        MidiResult result = Write(bytes, timeout);
        if (result == MidiResult::Ok && drain) {
            // Waits until the driver has sent everything; the driver bounds the wait.
            int drained = snd_rawmidi_drain(mHandle);
            if (drained < 0)
                result = drained == -ENODEV ? MidiResult::Disconnected : MidiResult::IoError;
        }
        if (result == MidiResult::Disconnected)
            mConnected = false;
        // A Close that came during the send decides the result, even when all the bytes were
        // written.
        return mClosed ? MidiResult::Closed : result;
    }

    // Hands over the bytes in as many pieces as the driver wants. Of 300 bytes with room for 256,
    // the first write takes 256, the next returns -EAGAIN, and after the wait the remaining 44
    // follow. With a result other than Ok, part of the message may already have gone out.
    MidiResult Write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout)
    {
        int count = std::max(snd_rawmidi_poll_descriptors_count(mHandle), 0);
        std::vector<pollfd> fds(static_cast<std::size_t>(count) + 1);
        count = std::max(snd_rawmidi_poll_descriptors(mHandle, fds.data(), static_cast<unsigned>(count)), 0);
        fds.resize(static_cast<std::size_t>(count) + 1);
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t written = snd_rawmidi_write(mHandle, bytes.data() + done, bytes.size() - done);
            if (written > 0) {
                done += static_cast<std::size_t>(written);
                continue;
            }
            if (written == -EINTR)
                continue;
            if (written == -ENODEV || written == -EPIPE)
                return MidiResult::Disconnected;
            // From here on the driver's buffer is full, the one case in which waiting helps.
            if (written != -EAGAIN)
                return MidiResult::IoError;
            for (pollfd& fd : fds)
                fd.revents = 0;
            fds.back() = {mStop.Fd(), POLLIN, 0};
            // The timeout limits each wait for room, not the whole message: a slow device that
            // keeps taking bytes may need longer in all.
            int ready = ::poll(fds.data(), fds.size(), PollTimeout(timeout));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return MidiResult::IoError;
            if (ready == 0)
                return MidiResult::TimedOut;
            // The stop signal is looked at before the device's state, so a Close wins over a
            // disconnection seen in the same wait.
            if (fds.back().revents != 0)
                return MidiResult::Closed;
            unsigned short events = 0;
            if (snd_rawmidi_poll_descriptors_revents(mHandle, fds.data(), static_cast<unsigned>(count), &events) < 0
                || (events & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                return MidiResult::Disconnected;
        }
        return MidiResult::Ok;
    }

    const MidiDeviceInfo mDevice;
    std::mutex mMutex;  // the handle: one send at a time, and its release
    snd_rawmidi_t* mHandle;
    MidiWakeup mStop;
    std::atomic<bool> mClosed{false};
    std::atomic<bool> mConnected{true};
};

} // namespace

AlsaMidiBackend::AlsaMidiBackend()
{
    // The handler holds for the whole process, so it is set once, however many backends are made.
    static std::once_flag silenced;
    std::call_once(silenced, [] { snd_lib_error_set_handler(SilentErrorHandler); });
}

std::vector<MidiDeviceInfo> AlsaMidiBackend::ListInputs()
{
    return ListPorts(SND_RAWMIDI_STREAM_INPUT);
}

std::vector<MidiDeviceInfo> AlsaMidiBackend::ListOutputs()
{
    return ListPorts(SND_RAWMIDI_STREAM_OUTPUT);
}

// The first port carries the card's name alone; index 1 gives the name followed by 2.
std::string AlsaMidiBackend::PortName(std::string_view cardName, std::size_t index)
{
    std::string name(cardName);
    if (index != 0)
        name += " " + std::to_string(index + 1);
    return name;
}

namespace {

bool IsDigits(std::string_view text)
{
    // Empty text is refused, which makes the path checks below fail on a missing number, as in
    // "1-" or "1-2..3".
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "1-2", "1-2.4.1": a bus number, a dash and the ports on the way, dotted.
bool IsUsbDevicePath(std::string_view text)
{
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos || !IsDigits(text.substr(0, dash)))
        return false;
    std::string_view ports = text.substr(dash + 1);
    for (;;) {
        const std::size_t dot = ports.find('.');
        // Without a dot the position is npos, and substr then takes all that is left: "2.4.1" is
        // checked as "2", "4" and "1".
        if (!IsDigits(ports.substr(0, dot)))
            return false;
        if (dot == std::string_view::npos)
            return true;
        ports.remove_prefix(dot + 1);
    }
}

} // namespace

std::string AlsaMidiBackend::ConnectionFromDevicePath(std::string_view devicePath)
{
    // For a path ending in "usb1/1-2/1-2:1.0", the last part gives the device "1-2" and the
    // setting "1.0", the parent folder ends in "1-2", and the result is "USB 1-2". A PCI card's
    // "0000:00:1b.0" fails, as "0000" has no dash.
    while (devicePath.ends_with('/'))
        devicePath.remove_suffix(1);
    const std::size_t slash = devicePath.rfind('/');
    const std::string_view interface = slash == std::string_view::npos ? devicePath : devicePath.substr(slash + 1);
    // A USB interface is "<device>:<configuration>.<interface>", and lies
    // in its device's folder.
    const std::size_t colon = interface.find(':');
    if (colon == std::string_view::npos)
        return {};
    const std::string_view device = interface.substr(0, colon);
    const std::string_view setting = interface.substr(colon + 1);
    const std::size_t dot = setting.find('.');
    if (!IsUsbDevicePath(device) || dot == std::string_view::npos || !IsDigits(setting.substr(0, dot))
        || !IsDigits(setting.substr(dot + 1)))
        return {};
    const std::string_view parent = slash == std::string_view::npos ? std::string_view() : devicePath.substr(0, slash);
    // The parent's whole last name must be the device: a folder "11-2" also ends in "1-2", but the
    // character before that is no slash.
    if (!parent.ends_with(device) || (parent.size() > device.size() && parent[parent.size() - device.size() - 1] != '/'))
        return {};
    return "USB " + std::string(device);
}

std::string AlsaMidiBackend::ConnectionFromLongName(std::string_view longName)
{
    // "<product> at usb-<controller>-<ports>, <speed> speed"; the last
    // " at usb-" is the driver's, whatever the product's name holds.
    const std::size_t at = longName.rfind(" at usb-");
    if (at == std::string_view::npos)
        return {};
    // Skips " at " and keeps "usb-". From "Piano at usb-0000:00:14.0-2, full speed" the cut at the
    // comma leaves "usb-0000:00:14.0-2".
    std::string_view path = longName.substr(at + 4);
    path = path.substr(0, path.find(','));
    while (path.ends_with(' '))
        path.remove_suffix(1);
    // "usb-" alone is four characters and names no connection.
    return path.size() > 4 ? std::string(path) : std::string();
}

std::string AlsaMidiBackend::CardConnection(const std::string& sysfsRoot, int card, std::string_view longName)
{
    const std::string link = sysfsRoot + "/class/sound/card" + std::to_string(card) + "/device";
    // The link is resolved because the USB names stand in the real path, not in the link's.
    // realpath allocates the result, which has to be freed; it returns null when the card has no
    // such link, and then the long name decides.
    if (char* resolved = ::realpath(link.c_str(), nullptr)) {
        const std::string path(resolved);
        std::free(resolved);
        std::string connection = ConnectionFromDevicePath(path);
        if (!connection.empty())
            return connection;
    }
    return ConnectionFromLongName(longName);
}

MidiResult AlsaMidiBackend::OpenInput(const std::string& id, MidiInputCallback callback,
                                      std::unique_ptr<MidiInput>& input)
{
    // Done first, so that the caller holds no input after any failure, and so that a port still
    // open through this pointer is closed before it is opened again.
    input.reset();
    std::string name = DeviceNameFromId(id);
    if (name.empty())
        return MidiResult::InvalidArgument;
    if (!HasSoundSystem())
        return MidiResult::NotFound;
    snd_rawmidi_t* handle = nullptr;
    // Non-blocking mode lasts beyond the opening: the reader counts on a read without data
    // returning -EAGAIN instead of waiting where Close could not wake it.
    int opened = snd_rawmidi_open(&handle, nullptr, name.c_str(), SND_RAWMIDI_NONBLOCK);
    if (opened < 0)
        return ResultFromAlsa(opened);
    // The new object takes over the handle. It reads nothing until Start is called.
    input = std::make_unique<AlsaMidiInput>(FindListed(ListInputs(), id), handle, std::move(callback));
    return MidiResult::Ok;
}

MidiResult AlsaMidiBackend::OpenOutput(const std::string& id, std::unique_ptr<MidiOutput>& output)
{
    output.reset();
    std::string name = DeviceNameFromId(id);
    if (name.empty())
        return MidiResult::InvalidArgument;
    if (!HasSoundSystem())
        return MidiResult::NotFound;
    snd_rawmidi_t* handle = nullptr;
    // ALSA takes the input handle first and the output handle second; the null leaves input
    // unopened. Write needs the non-blocking mode, since its timeout and stop signal work only in
    // its own poll.
    int opened = snd_rawmidi_open(nullptr, &handle, name.c_str(), SND_RAWMIDI_NONBLOCK);
    if (opened < 0)
        return ResultFromAlsa(opened);
    output = std::make_unique<AlsaMidiOutput>(FindListed(ListOutputs(), id), handle);
    return MidiResult::Ok;
}

} // namespace Platform
