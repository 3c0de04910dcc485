#include "Platform/Midi/VirtualMidiDevice.h"

#include "Platform/Midi/VirtualMidiSocket.h"
#include "Platform/Midi/VirtualMidiTestSeams.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Platform {

namespace {

std::function<void(const std::string&)>& StaleSocketHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

} // namespace

void SetStaleSocketHookForTesting(std::function<void(const std::string& path)> hook)
{
    StaleSocketHook() = std::move(hook);
}

struct VirtualMidiDevice::Connection {
    explicit Connection(MidiFd fd) : socket(std::move(fd)) {}
    MidiFd socket;
    std::atomic<bool> dead{false};
};

VirtualMidiDevice::VirtualMidiDevice(std::string portName, ReceiveCallback onReceive, VirtualMidiFolder folder,
                                     std::string connection, std::string portId)
    : mPortName(std::move(portName))
    , mPortId(portId.empty() ? mPortName : std::move(portId))
    , mOnReceive(std::move(onReceive))
    , mFolder(std::move(folder))
    , mConnection(std::move(connection))
{
}

MidiResult VirtualMidiDevice::SetPortName(std::string portName, std::string portId)
{
    std::lock_guard lifecycle(mLifecycleMutex);
    if (portId.empty())
        portId = portName;
    if (mThread.joinable() || !VirtualMidiFolder::IsValidPortName(portId)
        || (portName != portId && !VirtualMidiFolder::IsValidConnection(portName)))
        return MidiResult::InvalidArgument;
    std::lock_guard lock(mMutex);
    mPortName = std::move(portName);
    mPortId = std::move(portId);
    return MidiResult::Ok;
}

std::string VirtualMidiDevice::PortName() const
{
    std::lock_guard lock(mMutex);
    return mPortName;
}

std::string VirtualMidiDevice::PortId() const
{
    std::lock_guard lock(mMutex);
    return mPortId;
}

VirtualMidiDevice::~VirtualMidiDevice()
{
    Unpublish();
}

// Of two devices that publish one id, only the one that holds the id's
// lock probes its socket files, removes those left by a device that died and
// listens; the other is told Busy. Without it both could find a stale file,
// and the second removal could take the first device's new socket away. The
// lock is kept while the port is published, so that a device that finds the
// lock taken knows the id is in use without probing. It is an flock, which
// belongs to the open file: a record lock belongs to the process, and would
// not keep apart two devices of one program. It ends with the process, so a
// lock file left by a device that died holds nothing; the file is never
// removed, as a device could then lock a new file while another holds the old.
MidiResult VirtualMidiDevice::LockName()
{
    const std::string path = mFolder.LockPath(mPortId);
    MidiFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.IsValid())
        return errno == EACCES || errno == EPERM || errno == EROFS ? MidiResult::AccessDenied : MidiResult::IoError;
    while (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return errno == EWOULDBLOCK ? MidiResult::Busy : MidiResult::IoError;
    }
    mNameLock = std::move(lock);
    return MidiResult::Ok;
}

MidiResult VirtualMidiDevice::MakeListener(MidiDirection direction, Listener& listener)
{
    listener.path = mFolder.PortPath(direction, mPortId);
    struct stat info {};
    if (::lstat(listener.path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode))
            return MidiResult::Busy;
        MidiFd probe;
        MidiResult probed = VirtualMidiSocket::Connect(listener.path, probe);
        if (probed != MidiResult::NotFound)
            return probed == MidiResult::InvalidArgument ? probed : MidiResult::Busy;
        if (StaleSocketHook())
            StaleSocketHook()(listener.path);
        ::unlink(listener.path.c_str());  // nobody listens: left by a device that died
    }
    MidiResult result = VirtualMidiSocket::Listen(listener.path, listener.socket);
    if (result != MidiResult::Ok)
        return result;
    if (::lstat(listener.path.c_str(), &info) == 0) {
        listener.device = info.st_dev;
        listener.inode = info.st_ino;
    }
    return MidiResult::Ok;
}

void VirtualMidiDevice::RemoveListenerFile(const Listener& listener)
{
    // Only our own socket file: another device may have taken the id since.
    struct stat info {};
    if (listener.socket.IsValid() && ::lstat(listener.path.c_str(), &info) == 0 && info.st_dev == listener.device
        && info.st_ino == listener.inode)
        ::unlink(listener.path.c_str());
}

void VirtualMidiDevice::RemoveListener(Listener& listener)
{
    RemoveListenerFile(listener);
    listener.socket.Reset();
}

void VirtualMidiDevice::Unlist()
{
    std::lock_guard lifecycle(mLifecycleMutex);
    if (!mThread.joinable())
        return;
    RemoveListenerFile(mInputListener);
    RemoveListenerFile(mOutputListener);
}

MidiResult VirtualMidiDevice::Publish()
{
    std::lock_guard lifecycle(mLifecycleMutex);
    if (mThread.joinable())
        return MidiResult::Ok;
    if (!VirtualMidiFolder::IsValidPortName(mPortId)
        || (mPortName != mPortId && !VirtualMidiFolder::IsValidConnection(mPortName))
        || (!mConnection.empty() && !VirtualMidiFolder::IsValidConnection(mConnection))
        || !VirtualMidiSocket::FitsAddress(mFolder.PortPath(MidiDirection::Input, mPortId))
        || !VirtualMidiSocket::FitsAddress(mFolder.PortPath(MidiDirection::Output, mPortId)))
        return MidiResult::InvalidArgument;
    if (!mStop.IsValid())
        return MidiResult::IoError;
    std::string refusal;
    MidiResult result = mFolder.Create(&refusal);
    {
        std::lock_guard lock(mMutex);
        mPublishRefusal = refusal;
    }
    if (result == MidiResult::Ok)
        result = LockName();
    // The connection and the name are there before the ports are, and
    // stale ones a device that died left go.
    if (result == MidiResult::Ok)
        result = mFolder.WriteConnection(mPortId, mConnection);
    if (result == MidiResult::Ok)
        result = mFolder.WriteName(mPortId, mPortName);
    if (result == MidiResult::Ok)
        result = MakeListener(MidiDirection::Input, mInputListener);
    if (result == MidiResult::Ok)
        result = MakeListener(MidiDirection::Output, mOutputListener);
    if (result == MidiResult::Ok) {
        mStop.Clear();
        try {
            mThread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            result = MidiResult::IoError;
        }
    }
    if (result != MidiResult::Ok) {
        RemoveListener(mInputListener);
        RemoveListener(mOutputListener);
        if (mNameLock.IsValid()) {
            mFolder.WriteConnection(mPortId, {});
            mFolder.WriteName(mPortId, {});
        }
        mNameLock.Reset();
        return result;
    }
    std::lock_guard lock(mMutex);
    mPublished = true;
    return MidiResult::Ok;
}

void VirtualMidiDevice::Unpublish()
{
    std::lock_guard lifecycle(mLifecycleMutex);
    if (!mThread.joinable())
        return;
    {
        std::lock_guard lock(mMutex);
        mPublished = false;
    }
    mStop.Signal();
    mThread.join();
    // The files go before the connections, so that a program that sees its
    // connection end finds the port gone rather than a listener about to close.
    RemoveListener(mInputListener);
    RemoveListener(mOutputListener);
    mFolder.WriteConnection(mPortId, {});
    mFolder.WriteName(mPortId, {});
    mNameLock.Reset();
    std::lock_guard sending(mSendMutex);
    ConnectionList inputs;
    ConnectionList outputs;
    {
        std::lock_guard lock(mMutex);
        inputs.swap(mInputs);
        outputs.swap(mOutputs);
    }
    mChanged.notify_all();
    // The sockets close as the lists go.
}

std::string VirtualMidiDevice::PublishRefusal() const
{
    std::lock_guard lock(mMutex);
    return mPublishRefusal;
}

bool VirtualMidiDevice::IsPublished() const
{
    std::lock_guard lock(mMutex);
    return mPublished;
}

MidiResult VirtualMidiDevice::Send(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout)
{
    if (bytes.empty())
        return MidiResult::InvalidArgument;
    std::lock_guard sending(mSendMutex);
    ConnectionList inputs;
    {
        std::lock_guard lock(mMutex);
        if (!mPublished)
            return MidiResult::Closed;
        inputs = mInputs;
    }
    MidiResult result = MidiResult::Ok;
    for (const auto& connection : inputs) {
        if (connection->dead)
            continue;
        MidiResult sent = VirtualMidiSocket::WriteAll(connection->socket.Get(), bytes, timeout, mStop.Fd());
        if (sent == MidiResult::Ok)
            continue;
        if (sent != MidiResult::Closed) {
            // The device's thread sees the hang-up and drops the connection.
            connection->dead = true;
            ::shutdown(connection->socket.Get(), SHUT_RDWR);
        }
        if (result == MidiResult::Ok)
            result = sent;
    }
    return result;
}

std::size_t VirtualMidiDevice::InputConnectionCount() const
{
    std::lock_guard lock(mMutex);
    return mInputs.size();
}

std::size_t VirtualMidiDevice::OutputConnectionCount() const
{
    std::lock_guard lock(mMutex);
    return mOutputs.size();
}

bool VirtualMidiDevice::WaitForConnections(std::size_t inputs, std::size_t outputs,
                                           std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] { return mInputs.size() >= inputs && mOutputs.size() >= outputs; });
}

void VirtualMidiDevice::AcceptAll(int listenerFd, ConnectionList& list)
{
    for (MidiFd fd = VirtualMidiSocket::Accept(listenerFd); fd.IsValid(); fd = VirtualMidiSocket::Accept(listenerFd)) {
        auto connection = std::make_shared<Connection>(std::move(fd));
        std::lock_guard lock(mMutex);
        list.push_back(std::move(connection));
    }
    mChanged.notify_all();
}

void VirtualMidiDevice::Run()
{
    std::array<std::uint8_t, 4096> buffer;
    std::vector<pollfd> fds;
    for (;;) {
        ConnectionList inputs;
        ConnectionList outputs;
        {
            std::lock_guard lock(mMutex);
            inputs = mInputs;
            outputs = mOutputs;
        }
        fds.assign({{mStop.Fd(), POLLIN, 0}, {mInputListener.socket.Get(), POLLIN, 0},
                    {mOutputListener.socket.Get(), POLLIN, 0}});
        for (const auto& connection : inputs)
            fds.push_back({connection->socket.Get(), POLLIN, 0});
        for (const auto& connection : outputs)
            fds.push_back({connection->socket.Get(), POLLIN, 0});

        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents != 0)
            AcceptAll(fds[1].fd, mInputs);
        if (fds[2].revents != 0)
            AcceptAll(fds[2].fd, mOutputs);

        std::size_t slot = 3;
        bool lost = false;
        for (const auto& connection : inputs) {
            if (fds[slot++].revents == 0)
                continue;
            // Programs do not write to in/; anything but an end is dropped.
            ssize_t got = ::recv(connection->socket.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                connection->dead = true;
                lost = true;
            }
        }
        for (const auto& connection : outputs) {
            if (fds[slot++].revents == 0)
                continue;
            ssize_t got = ::recv(connection->socket.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got > 0) {
                try {
                    if (mOnReceive)
                        mOnReceive({buffer.data(), static_cast<std::size_t>(got)});
                } catch (...) {
                    // A callback must not end the device's thread.
                }
            } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                connection->dead = true;
                lost = true;
            }
        }
        if (lost || std::any_of(inputs.begin(), inputs.end(), [](const auto& c) { return c->dead.load(); })) {
            {
                std::lock_guard lock(mMutex);
                std::erase_if(mInputs, [](const auto& c) { return c->dead.load(); });
                std::erase_if(mOutputs, [](const auto& c) { return c->dead.load(); });
            }
            mChanged.notify_all();
        }
    }
}

} // namespace Platform
