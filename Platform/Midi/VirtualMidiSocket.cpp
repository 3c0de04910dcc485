#include "Platform/Midi/VirtualMidiSocket.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {

namespace {

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path || path.find('\0') != std::string::npos)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

MidiResult ResultFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ECONNREFUSED:
    case ENOTDIR:
        return MidiResult::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return MidiResult::AccessDenied;
    case EADDRINUSE:
    case EAGAIN:
        return MidiResult::Busy;
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN:
        return MidiResult::Disconnected;
    default:
        return MidiResult::IoError;
    }
}

int PollTimeout(std::chrono::milliseconds timeout)
{
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, std::numeric_limits<int>::max()));
}

bool SetNonBlocking(int fd)
{
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

MidiResult VirtualMidiSocket::Connect(const std::string& path, MidiFd& socket)
{
    socket.Reset();
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return MidiResult::InvalidArgument;
    MidiFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.IsValid())
        return MidiResult::IoError;
    int result;
    do {
        result = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return ResultFromErrno(errno);
    if (!PeerIsSameUser(fd.Get()))
        return MidiResult::AccessDenied;
    if (!SetNonBlocking(fd.Get()))
        return MidiResult::IoError;
    socket = std::move(fd);
    return MidiResult::Ok;
}

MidiResult VirtualMidiSocket::Listen(const std::string& path, MidiFd& socket)
{
    socket.Reset();
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return MidiResult::InvalidArgument;
    MidiFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.IsValid())
        return MidiResult::IoError;
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return ResultFromErrno(errno);
    if (::listen(fd.Get(), 16) != 0) {
        int error = errno;
        ::unlink(path.c_str());
        return ResultFromErrno(error);
    }
    socket = std::move(fd);
    return MidiResult::Ok;
}

MidiFd VirtualMidiSocket::Accept(int listener)
{
    for (;;) {
        MidiFd fd(::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.IsValid()) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return {};
        }
        if (PeerIsSameUser(fd.Get()))
            return fd;
    }
}

bool VirtualMidiSocket::PeerIsSameUser(int socket)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    return credentials.uid == ::geteuid();
}

MidiResult VirtualMidiSocket::WriteAll(int socket, std::span<const std::uint8_t> bytes,
                                       std::chrono::milliseconds stallTimeout, int wakeupFd)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return ResultFromErrno(errno);
        pollfd fds[2] = {{socket, POLLOUT, 0}, {wakeupFd, POLLIN, 0}};
        int ready = ::poll(fds, wakeupFd >= 0 ? 2 : 1, PollTimeout(stallTimeout));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return MidiResult::IoError;
        if (ready == 0)
            return MidiResult::TimedOut;
        if (wakeupFd >= 0 && fds[1].revents != 0)
            return MidiResult::Closed;
        // Writable, or an error or hang-up that the next send reports.
    }
    return MidiResult::Ok;
}

bool VirtualMidiSocket::PeerHasHungUp(int socket)
{
    pollfd pfd{socket, POLLRDHUP, 0};
    int ready = ::poll(&pfd, 1, 0);
    return ready < 0 || (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace Platform
