/*
 * Carries one text from a second process to the running one over a Unix stream socket and brings a
 * one-byte answer back. InstanceMessenger::Send connects, checks the peer's user, writes header
 * and text, and reads the answer; Run accepts one connection at a time, and Serve reads, checks
 * and stores the text before answering. The sockets do not block: ReadAll and WriteAll try the
 * call first and wait in WaitFor only when it would block. Under mLock a raise is tracked by
 * serials: Serve advances the received one, TakeCommandLine copies it to the taken one, and
 * ConfirmRaised copies that to the raised one.
 */
#include "Platform/System/InstanceChannel.h"

#include "Platform/System/Path.h"
#include "Platform/System/UserFolders.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Platform {

namespace {

using Clock = std::chrono::steady_clock;

// The address of a socket at a path. A home folder can make the path
// longer than an address holds: the path is then reached through a
// descriptor of its folder ("/proc/self/fd/N/name"), which the address keeps
// open until it goes.
class SocketAddress {
public:
    explicit SocketAddress(const std::string& path)
    {
        std::memset(&mAddress, 0, sizeof mAddress);
        mAddress.sun_family = AF_UNIX;
        // On Linux a zero first byte in sun_path means an abstract address instead of a file, and
        // a NUL further in would cut the path short.
        if (path.empty() || path.find('\0') != std::string::npos)
            return;
        // The terminator must fit too: with the 108 bytes of Linux, 107 characters go in directly
        // and 108 take the way through the folder.
        if (path.size() < sizeof mAddress.sun_path) {
            Set(path);
            return;
        }
        const std::string name = Path::FileName(path);
        const std::string folder = Path::Folder(path);
        if (name.empty() || folder.empty())
            return;
        // O_PATH needs no read permission on the folder. The /proc path resolves only while this
        // descriptor is open, so the object must live until bind or connect has returned.
        mFolder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (mFolder >= 0)
            Set("/proc/self/fd/" + std::to_string(mFolder) + "/" + name);
    }
    ~SocketAddress()
    {
        if (mFolder >= 0)
            ::close(mFolder);
    }
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;

    bool IsValid() const { return mValid; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&mAddress); }
    socklen_t Size() const { return sizeof mAddress; }

private:
    void Set(const std::string& path)
    {
        // The short form can be too long as well: "/proc/self/fd/7/" takes 16 characters, which
        // leaves 91 for the name.
        if (path.size() >= sizeof mAddress.sun_path)
            return;
        std::memcpy(mAddress.sun_path, path.c_str(), path.size() + 1);
        mValid = true;
    }

    sockaddr_un mAddress;
    int mFolder = -1;
    bool mValid = false;
};

// Compares the user the kernel recorded for the other end with our effective user. A failed query
// counts as a different user.
bool PeerIsSameUser(int socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials
        && credentials.uid == ::geteuid();
}

int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll takes a negative timeout as waiting without end.
    return left <= 0 ? 0 : static_cast<int>(left);
}

enum class Wait { Ready, TimedOut, Woken, Failed };

// Waits until the socket is ready for the events, the deadline passes or
// the wakeup descriptor (may be -1) turns readable.
Wait WaitFor(int socket, short events, Clock::time_point deadline, int wakeup)
{
    for (;;) {
        pollfd fds[2] = {{socket, events, 0}, {wakeup, POLLIN, 0}};
        const int timeout = RemainingMs(deadline);
        const int ready = ::poll(fds, wakeup >= 0 ? 2 : 1, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return Wait::Failed;
        }
        // Looked at before the socket, so that a stop wins over a peer that keeps sending.
        if (wakeup >= 0 && (fds[1].revents & POLLIN))
            return Wait::Woken;
        // Errors and hang-ups also count as ready; the caller's next recv or send then reports
        // what happened.
        if (fds[0].revents != 0)
            return Wait::Ready;
        // Only a poll that started with no time left is a time-out, since milliseconds are rounded
        // down. With 1.7 ms left, poll waits 1 ms, the next pass rounds 0.7 to 0, and that one
        // ends the wait.
        if (ready == 0 && timeout == 0)
            return Wait::TimedOut;
        if (ready == 0)
            continue;
    }
}

// Reads exactly the size; false on end of stream, time-out, wakeup or error.
bool ReadAll(int socket, void* data, size_t size, Clock::time_point deadline, int wakeup)
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    size_t done = 0;
    // A size of 0 succeeds without touching the socket, which is how an empty text is read.
    while (done < size) {
        const ssize_t got = ::recv(socket, bytes + done, size - done, MSG_DONTWAIT);
        if (got > 0) {
            done += static_cast<size_t>(got);
            continue;
        }
        if (got == 0)
            return false;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (WaitFor(socket, POLLIN, deadline, wakeup) != Wait::Ready)
            return false;
    }
    return true;
}

bool WriteAll(int socket, const void* data, size_t size, Clock::time_point deadline)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE; SIGPIPE would by default end the
        // process.
        const ssize_t sent = ::send(socket, bytes + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            done += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (WaitFor(socket, POLLOUT, deadline, -1) != Wait::Ready)
            return false;
    }
    return true;
}

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Low byte first whatever the host's order: 1125 is 0x465 and goes out as 65 04 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t GetWord(const std::uint8_t* in)
{
    // Widened before the shift, because a byte of 0x80 or more shifted by 24 as an int would reach
    // the sign bit.
    return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8)
        | (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

// The length of the well-formed UTF-8 sequence at the position (no
// overlong forms, surrogates or code points above U+10FFFF); 0 when the
// byte there begins none.
size_t SequenceLength(std::string_view bytes, size_t i)
{
    // The position must lie below the size. Example: E2 82 AC starts with code 0x02, becomes 0x82
    // and then 0x20AC, and the length is 3.
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    size_t length;
    std::uint32_t code;
    if (lead < 0x80) {
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(bytes[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // The smallest code point that needs each length, indexed by length. C0 AF decodes to 0x2F,
    // which is below 0x80 and so overlong.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = SequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string ReplaceInvalidUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = SequenceLength(bytes, i);
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            // Going on by one byte keeps a good character behind a broken sequence: E2 82 41
            // becomes two U+FFFD and "A". Each replacement takes three bytes, so the text can grow
            // to three times its size.
            ++i;
        } else {
            text.append(bytes.substr(i, length));
            i += length;
        }
    }
    return text;
}

std::string InstanceSocketPath(std::string_view name, const UserFolders::InstancePlace& place)
{
    return place.FilePath(name, ".sock");
}

InstanceListener::~InstanceListener()
{
    Stop();
}

int InstanceListener::Start(const std::string& socketPath, AnswerFunction answer)
{
    Stop();
    const SocketAddress address(socketPath);
    if (!address.IsValid())
        return socketPath.empty() ? -EINVAL : -ENAMETOOLONG;
    // We hold the instance lock, so a socket file here was left by a holder
    // that was killed. Anything that is not a socket is not ours to remove.
    struct stat info {};
    // lstat judges a symbolic link itself and not its target. The old socket has to go because
    // bind fails on an existing entry.
    if (::lstat(socketPath.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())
            return -EEXIST;
        if (::unlink(socketPath.c_str()) != 0)
            return -errno;
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return -errno;
    if (::bind(listener, address.Get(), address.Size()) != 0) {
        // Saved first, since close may overwrite errno.
        const int error = -errno;
        ::close(listener);
        return error;
    }
    // The mode is set before listen: until then connections are refused, so none gets in under the
    // mode that bind left.
    if (::chmod(socketPath.c_str(), 0600) != 0 || ::listen(listener, 8) != 0) {
        const int error = -errno;
        ::close(listener);
        ::unlink(socketPath.c_str());
        return error;
    }
    const int wakeup = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeup < 0) {
        const int error = -errno;
        ::close(listener);
        ::unlink(socketPath.c_str());
        return error;
    }
    // The members are set only after each step that can fail has succeeded, so a failed Start
    // leaves IsListening false. They must be in place before the thread starts, because it reads
    // them without the lock.
    mPath = socketPath;
    mListener = listener;
    mWakeup = wakeup;
    mAnswer = std::move(answer);
    {
        std::lock_guard guard(mLock);
        // A flag left from an earlier Stop would end each wait for a raise at once.
        mStopping = false;
    }
    mThread = std::thread([this] { Run(); });
    return 0;
}

void InstanceListener::Stop()
{
    // An open listener marks a running thread, so a second Stop does nothing.
    if (mListener < 0)
        return;
    // The thread can be waiting in two ways: this write ends its polls, and mStopping with the
    // notification ends a wait for a raise. Nothing reads the eventfd, so it stays readable for
    // each later poll.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(mWakeup, &one, sizeof one);
    {
        std::lock_guard guard(mLock);
        mStopping = true;
    }
    mRaised.notify_all();
    // Joined before the descriptors are closed, or the thread could poll a number that is closed
    // or already reused. The answer function must therefore not call Stop, as the thread would
    // join itself.
    if (mThread.joinable())
        mThread.join();
    ::close(mListener);
    ::close(mWakeup);
    ::unlink(mPath.c_str());
    mListener = -1;
    mWakeup = -1;
}

std::optional<std::string> InstanceListener::TakeCommandLine()
{
    std::lock_guard guard(mLock);
    // An empty slot leaves the serial alone, so asking again without a new text changes nothing.
    if (mCommandLine)
        mTakenSerial = mReceivedSerial;
    // A moved-from optional still holds a value, so the slot is emptied explicitly.
    return std::exchange(mCommandLine, std::nullopt);
}

void InstanceListener::ConfirmRaised()
{
    {
        std::lock_guard guard(mLock);
        // Takes the taken serial and not the received one: if frame 5 arrives after text 4 was
        // taken, this confirms 4 and the wait for 5 goes on.
        mRaisedSerial = mTakenSerial;
    }
    mRaised.notify_all();
}

void InstanceListener::SetRaiseExpected(bool expected)
{
    {
        std::lock_guard guard(mLock);
        mRaiseExpected = expected;
    }
    mRaised.notify_all();
}

InstanceListener::AnswerFunction InstanceListener::AnswerOnceRaised(std::chrono::milliseconds limit)
{
    // The function keeps a pointer to this listener and must not be called after it is gone.
    return [this, limit] {
        std::unique_lock guard(mLock);
        // Runs right after Serve stored the frame, on the same thread, so
        // the latest serial is this frame's.
        const std::uint64_t frame = mReceivedSerial;
        // The wait also succeeds on a stop or when no raise is expected, so the serial is compared
        // again: frame 3 with raised serial 2 and mStopping set gives kAnswerTaken.
        const bool raised =
            mRaised.wait_for(guard, limit,
                             [&] { return mRaisedSerial >= frame || mStopping || !mRaiseExpected; }) &&
            mRaisedSerial >= frame;
        return raised ? InstanceFrame::kAnswerRaised : InstanceFrame::kAnswerTaken;
    };
}

std::uint32_t InstanceListener::GetAcceptedCount() const
{
    std::lock_guard guard(mLock);
    return mAccepted;
}

std::uint32_t InstanceListener::GetDroppedCount() const
{
    std::lock_guard guard(mLock);
    return mDropped;
}

void InstanceListener::Run()
{
    for (;;) {
        pollfd fds[2] = {{mListener, POLLIN, 0}, {mWakeup, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents & POLLIN)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        // The listener does not block, so a peer that left between poll and accept cannot hold the
        // thread here.
        const int connection = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
            continue;
        if (PeerIsSameUser(connection)) {
            Serve(connection);
        } else {
            std::lock_guard guard(mLock);
            ++mDropped;
        }
        ::close(connection);
    }
}

void InstanceListener::Serve(int connection)
{
    // One deadline covers header and text, so a slow sender delays the connections queued behind
    // it by a bounded time.
    const Clock::time_point deadline = Clock::now() + InstanceFrame::kTimeout;
    std::uint8_t header[12];
    // The length is checked before the text is resized, so a header cannot ask for more than
    // kMaxText bytes of memory.
    bool valid = ReadAll(connection, header, sizeof header, deadline, mWakeup) &&
                 GetWord(header) == InstanceFrame::kMagic && GetWord(header + 4) == InstanceFrame::kId &&
                 GetWord(header + 8) <= InstanceFrame::kMaxText;
    std::string text;
    if (valid) {
        text.resize(GetWord(header + 8));
        valid = ReadAll(connection, text.data(), text.size(), deadline, mWakeup) && IsValidUtf8(text);
    }
    if (!valid) {
        std::lock_guard guard(mLock);
        ++mDropped;
        return;
    }
    {
        std::lock_guard guard(mLock);
        // Replaces a text that was not taken yet. The serial advances under the same lock, so slot
        // and number stay matched.
        mCommandLine = std::move(text);
        ++mReceivedSerial;
        ++mAccepted;
    }
    // Called without mLock, which AnswerOnceRaised takes itself. The write gets a fresh deadline
    // because waiting for the raise may have used up the first.
    const std::uint8_t answer = mAnswer ? mAnswer() : InstanceFrame::kAnswerTaken;
    WriteAll(connection, &answer, 1, Clock::now() + InstanceFrame::kTimeout);
}

InstanceMessenger::Result InstanceMessenger::Send(const std::string& socketPath, std::string_view commandLine,
                                                  std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    // The listener takes UTF-8 alone; the running instance only needs to
    // know that a second one started, so a name that is not UTF-8 must not
    // keep it from raising its window.
    const std::string text = ReplaceInvalidUtf8(commandLine);
    const SocketAddress address(socketPath);
    // Measured after the replacement, which may have lengthened the text.
    if (!address.IsValid() || text.size() > InstanceFrame::kMaxText)
        return Result::Refused;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return Result::NoAnswer;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{socket};

    if (::connect(socket, address.Get(), address.Size()) != 0) {
        // A missing file and a socket file whose listener was killed both mean that nobody is
        // there.
        if (errno == ENOENT || errno == ECONNREFUSED || errno == ENOTDIR)
            return Result::NoListener;
        if (errno == EACCES || errno == EPERM)
            return Result::Refused;
        if (errno != EAGAIN && errno != EINPROGRESS)
            return Result::NoAnswer;
        if (WaitFor(socket, POLLOUT, deadline, -1) != Wait::Ready)
            return Result::NoAnswer;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return error == ECONNREFUSED || error == ENOENT ? Result::NoListener : Result::NoAnswer;
    }
    // Checked before anything is sent, so another user's listener does not receive the command
    // line.
    if (!PeerIsSameUser(socket))
        return Result::Refused;

    std::vector<std::uint8_t> frame;
    PutWord(frame, InstanceFrame::kMagic);
    PutWord(frame, InstanceFrame::kId);
    PutWord(frame, static_cast<std::uint32_t>(text.size()));
    frame.insert(frame.end(), text.begin(), text.end());
    if (!WriteAll(socket, frame.data(), frame.size(), deadline))
        return Result::NoAnswer;
    std::uint8_t answer = 0xFF;
    if (!ReadAll(socket, &answer, 1, deadline, -1))
        return Result::NoAnswer;
    if (answer == InstanceFrame::kAnswerRaised)
        return Result::Raised;
    // An unknown answer byte counts as no answer.
    return answer == InstanceFrame::kAnswerTaken ? Result::Taken : Result::NoAnswer;
}

} // namespace Platform
