#include "Platform/Midi/VirtualMidiSocket.h"

#include "Platform/Midi/VirtualMidiTestSeams.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <cstring>
#include <cstdio>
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

MidiResult BindAndListen(const std::string& path, const sockaddr_un& address, MidiFd& socket)
{
    MidiFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.IsValid())
        return MidiResult::IoError;
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return ResultFromErrno(errno);
    if (::listen(fd.Get(), 16) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        return ResultFromErrno(error);
    }
    socket = std::move(fd);
    return MidiResult::Ok;
}

std::atomic<int> refusedMove{0};
std::atomic<int> refusedLink{0};

// Puts the file at `from` at `to` as well, unless `to` exists; the caller
// removes `from`. 0, or the errno (EEXIST when `to` exists).
int MoveIntoPlace(const std::string& from, const std::string& to)
{
    int error = refusedMove.load();
    if (error == 0)
        error = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (error == 0 || error == EEXIST)
        return error;
    // A file system that cannot refuse to replace in a rename: a link fails
    // the same way on an existing name.
    error = refusedLink.load();
    if (error == 0)
        error = ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    return error;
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

bool VirtualMidiSocket::FitsAddress(const std::string& path)
{
    sockaddr_un address;
    return MakeAddress(path, address);
}

MidiResult VirtualMidiSocket::Listen(const std::string& path, MidiFd& socket)
{
    socket.Reset();
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return MidiResult::InvalidArgument;
    // A socket file takes connections only once it listens, but it shows from
    // the bind: a program that finds it in between would be refused. So it is
    // made under a name of its own in the folder above the port's, which no
    // listing reads, and moved into place once it listens. Where it cannot be
    // made there, nor moved or linked into place (a file system that refuses
    // both, a port folder on another mount), it is made in place.
    const std::string staging = StagingPath(path);
    sockaddr_un stagingAddress;
    if (!staging.empty() && MakeAddress(staging, stagingAddress)) {
        ::unlink(staging.c_str());  // left by an earlier process of this number
        MidiFd staged;
        if (BindAndListen(staging, stagingAddress, staged) == MidiResult::Ok) {
            const int error = MoveIntoPlace(staging, path);
            ::unlink(staging.c_str());
            if (error == 0) {
                socket = std::move(staged);
                return MidiResult::Ok;
            }
            if (error == EEXIST)
                return MidiResult::Busy;
        }
    }
    return BindAndListen(path, address, socket);
}

std::string VirtualMidiSocket::StagingPath(const std::string& path)
{
    const std::size_t name = path.rfind('/');
    if (name == std::string::npos || name == 0)
        return {};
    const std::size_t folder = path.rfind('/', name - 1);
    if (folder == std::string::npos)
        return {};
    static std::atomic<unsigned> counter{0};
    return path.substr(0, folder) + "/.listening-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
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

void SetRefusedPlacementForTesting(int moveError, int linkError)
{
    refusedMove = moveError;
    refusedLink = linkError;
}

} // namespace Platform
