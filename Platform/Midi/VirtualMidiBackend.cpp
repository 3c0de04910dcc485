/*
 * Lists the sockets of a folder as MIDI ports and opens them as connected streams. Connect() turns
 * an id into a socket and its device info, which OpenInput() and OpenOutput() move into the port
 * object they return. An input passes bytes from its reader thread to the callback, while an
 * output writes on the caller's thread. In both, Close() raises a stop signal to end a wait, and
 * the connected flag once false stays false.
 */
#include "Platform/Midi/VirtualMidiBackend.h"

#include "Platform/Midi/MidiWakeup.h"
#include "Platform/Midi/VirtualMidiSocket.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace Platform {

namespace {

// The reader ends on Close(), or by itself on a hang-up or error; only when it ends by itself does
// the callback get Disconnected.
class VirtualMidiInput final : public MidiInput {
public:
    VirtualMidiInput(MidiDeviceInfo device, MidiFd socket, MidiInputCallback callback)
        : mDevice(std::move(device)), mSocket(std::move(socket)), mCallback(std::move(callback))
    {
    }
    // Destroying a std::thread that is still joinable terminates the program, so the reader is
    // joined here at the latest.
    ~VirtualMidiInput() override { Close(); }

    MidiResult Start() override
    {
        std::lock_guard lock(mLifecycleMutex);
        // Without a valid stop descriptor the reader could wait in poll() forever and Close()
        // would never return from its join.
        if (mStarted || mClosed || !mStop.IsValid())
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
        if (mClosed)
            return;
        mClosed = true;
        mConnected = false;
        mStop.Signal();
        // Not joinable when Start() never ran or failed; a reader that already ended by itself
        // still has to be joined.
        if (mReader.joinable())
            mReader.join();
        // The descriptor itself stays open until destruction, so that
        // IsConnected() never meets a reused number.
        ::shutdown(mSocket.Get(), SHUT_RDWR);
    }

    bool IsConnected() override
    {
        if (!mConnected)
            return false;
        if (VirtualMidiSocket::PeerHasHungUp(mSocket.Get())) {
            mConnected = false;
            return false;
        }
        return true;
    }

    const MidiDeviceInfo& Device() const override { return mDevice; }

private:
    void Run()
    {
        std::array<std::uint8_t, 4096> buffer;
        for (;;) {
            pollfd fds[2] = {{mSocket.Get(), POLLIN, 0}, {mStop.Fd(), POLLIN, 0}};
            int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                break;
            // Looked at before the socket, so that bytes still waiting when Close() signals are
            // not delivered.
            if (fds[1].revents != 0)
                return;
            if (fds[0].revents == 0)
                continue;
            // A hang-up also sets revents. Bytes still queued are read first, and only then does
            // recv() give 0, so the last data comes before Disconnected. A burst of 5000 bytes
            // takes at least two rounds.
            ssize_t got = ::recv(mSocket.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got > 0) {
                Deliver(MidiInputEvent::Data, {buffer.data(), static_cast<std::size_t>(got)});
                continue;
            }
            if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            break;
        }
        // Cleared before the callback runs, so that IsConnected() called from it already says
        // false.
        mConnected = false;
        Deliver(MidiInputEvent::Disconnected, {});
    }

    void Deliver(MidiInputEvent event, std::span<const std::uint8_t> bytes)
    {
        try {
            if (mCallback)
                mCallback(event, bytes);
        } catch (...) {
            // A callback must not end the reader; see MidiInput.
        }
    }

    const MidiDeviceInfo mDevice;
    MidiFd mSocket;
    MidiInputCallback mCallback;
    // Signalled by Close() and not cleared here, so a stop that comes before the reader reaches
    // poll() is not lost.
    MidiWakeup mStop;
    std::atomic<bool> mConnected{true};
    std::mutex mLifecycleMutex;  // Start() and Close()
    bool mStarted = false;
    bool mClosed = false;
    std::thread mReader;
};

class VirtualMidiOutput final : public MidiOutput {
public:
    VirtualMidiOutput(MidiDeviceInfo device, MidiFd socket) : mDevice(std::move(device)), mSocket(std::move(socket)) {}
    ~VirtualMidiOutput() override { Close(); }

    MidiResult SendShort(std::span<const std::uint8_t> bytes) override { return Send(bytes, kMidiSendTimeout); }

    MidiResult SendLong(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) override
    {
        return Send(bytes, timeout);
    }

    bool IsConnected() override
    {
        if (mClosed || !mConnected)
            return false;
        if (VirtualMidiSocket::PeerHasHungUp(mSocket.Get())) {
            mConnected = false;
            return false;
        }
        return true;
    }

    void Close() override
    {
        // Only the first call goes on. It does not take mSendMutex, which a waiting send holds, or
        // it would have to wait for that send.
        if (mClosed.exchange(true))
            return;
        mStop.Signal();
        // Wakes a send in progress; the descriptor stays open until destruction.
        ::shutdown(mSocket.Get(), SHUT_RDWR);
    }

    const MidiDeviceInfo& Device() const override { return mDevice; }

private:
    MidiResult Send(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout)
    {
        if (bytes.empty())
            return MidiResult::InvalidArgument;
        std::lock_guard lock(mSendMutex);
        // Checked under the lock, as the port may have been closed while this call waited for an
        // earlier message.
        if (mClosed)
            return MidiResult::Closed;
        if (!mConnected)
            return MidiResult::Disconnected;
        MidiResult result = VirtualMidiSocket::WriteAll(mSocket.Get(), bytes, timeout, mStop.Fd());
        // Close() also shuts the socket down, which can look like a lost peer, so the flag decides
        // over what the write returned.
        if (mClosed)
            return MidiResult::Closed;
        if (result == MidiResult::Disconnected)
            mConnected = false;
        return result;
    }

    const MidiDeviceInfo mDevice;
    MidiFd mSocket;
    MidiWakeup mStop;
    std::atomic<bool> mClosed{false};
    std::atomic<bool> mConnected{true};
    std::mutex mSendMutex;  // one message at a time
};

} // namespace

VirtualMidiBackend::VirtualMidiBackend() = default;

VirtualMidiBackend::VirtualMidiBackend(VirtualMidiFolder folder) : mFolder(std::move(folder)) {}

std::vector<MidiDeviceInfo> VirtualMidiBackend::ListInputs()
{
    return List(MidiDirection::Input);
}

std::vector<MidiDeviceInfo> VirtualMidiBackend::ListOutputs()
{
    return List(MidiDirection::Output);
}

std::vector<MidiDeviceInfo> VirtualMidiBackend::List(MidiDirection direction) const
{
    std::vector<MidiDeviceInfo> devices;
    // Port id "synth" is listed as "virtual:synth"; Connect() cuts the same prefix off again.
    for (const std::string& portId : mFolder.ListPorts(direction))
        devices.push_back({std::string(kIdPrefix) + portId, mFolder.ReadName(portId), mFolder.ReadConnection(portId)});
    return devices;
}

MidiResult VirtualMidiBackend::Connect(MidiDirection direction, const std::string& id, MidiDeviceInfo& device,
                                       MidiFd& socket) const
{
    if (!OwnsId(id))
        return MidiResult::InvalidArgument;
    const std::string portId = id.substr(kIdPrefix.size());
    // The id comes from the caller and becomes part of a socket path below, so it is checked
    // before the path is made.
    if (!VirtualMidiFolder::IsValidPortName(portId))
        return MidiResult::InvalidArgument;
    MidiResult result = VirtualMidiSocket::Connect(mFolder.PortPath(direction, portId), socket);
    // Filled only on success, with the name and connection read now, which may differ from those
    // of an earlier listing.
    if (result == MidiResult::Ok)
        device = {id, mFolder.ReadName(portId), mFolder.ReadConnection(portId)};
    return result;
}

MidiResult VirtualMidiBackend::OpenInput(const std::string& id, MidiInputCallback callback,
                                         std::unique_ptr<MidiInput>& input)
{
    // Lets go of a port the caller still holds in input before the new connection is made, even if
    // that then fails.
    input.reset();
    MidiDeviceInfo device;
    MidiFd socket;
    MidiResult result = Connect(MidiDirection::Input, id, device, socket);
    if (result == MidiResult::Ok)
        input = std::make_unique<VirtualMidiInput>(std::move(device), std::move(socket), std::move(callback));
    return result;
}

MidiResult VirtualMidiBackend::OpenOutput(const std::string& id, std::unique_ptr<MidiOutput>& output)
{
    output.reset();
    MidiDeviceInfo device;
    MidiFd socket;
    MidiResult result = Connect(MidiDirection::Output, id, device, socket);
    if (result == MidiResult::Ok)
        output = std::make_unique<VirtualMidiOutput>(std::move(device), std::move(socket));
    return result;
}

} // namespace Platform
