/*
 * Loads a regular file whole and puts failures into words. Read opens the path, judges the open
 * descriptor, reserves the full size, fills it chunk by chunk and finally probes for one byte
 * more; each refusal goes through one lambda that empties the output. WhyAbsent works on the path
 * alone and opens nothing.
 */
#include "Panel/Engine/VantorImageFile.h"

#include "Panel/Engine/VantorImageLayout.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KW {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : mFd(fd) {}
    // Closes the file on each way out of Read, the refusals included.
    ~FileDescriptor()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return mFd; }

private:
    int mFd;
};

constexpr size_t kReadChunk = size_t(1) << 20;

// Tests play a slow disk: KW_TEST_IMAGE_READ_PAUSE_MS makes each megabyte
// of a stoppable read wait that long first, or until the stop.
std::chrono::milliseconds ReadPause()
{
    // The variable is read once per process, at the first call. Text that does not start with a
    // number counts as 0.
    static const std::chrono::milliseconds pause = [] {
        const char* given = std::getenv("KW_TEST_IMAGE_READ_PAUSE_MS");
        const long value = given != nullptr ? std::strtol(given, nullptr, 10) : 0;
        return std::chrono::milliseconds(std::clamp(value, 0L, 10000L));
    }();
    return pause;
}

bool WaitUnlessStopped(std::chrono::milliseconds pause, const std::atomic<bool>& stop)
{
    const auto end = std::chrono::steady_clock::now() + pause;
    // Sleeps in 5 ms steps so that a stop is noticed soon. With a pause of 0 the body never runs
    // and only the flag decides.
    while (!stop.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !stop.load();
}

} // namespace

KWRESULT VantorImageFile::Read(const std::string& path, std::vector<uint8_t>& bytes, std::string* reason,
                               const std::atomic<bool>* stop)
{
    bytes.clear();
    const auto refuse = [&](KWRESULT result, std::string why) {
        bytes.clear();
        if (reason != nullptr)
            *reason = std::move(why);
        return result;
    };
    // Non-blocking, so that a FIFO in the image's place never holds the open.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0)
        return refuse(E_FAIL, std::string("cannot be read: ") + std::strerror(errno));
    // Asks the descriptor, not the path, so the answer holds for the very file that is read even
    // if the path is replaced meanwhile.
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        return refuse(E_FAIL, std::string("cannot be read: ") + std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        return refuse(E_FAIL, "is a folder, not a regular file");
    if (!S_ISREG(info.st_mode) || info.st_size < 0)
        return refuse(E_FAIL, "is not a regular file");
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size > VantorImageLayout::kMaxImageSize)
        return refuse(E_OUTOFMEMORY, "is too large: " + std::to_string(size) + " bytes, an image holds at most " +
                                         std::to_string(VantorImageLayout::kMaxImageSize));
    // Non-blocking mode was needed for the open alone; the reads below expect to wait for their
    // data.
    if (::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK) != 0)
        return refuse(E_FAIL, std::string("cannot be read: ") + std::strerror(errno));
    // A megabyte at a time, the memory too: a large image takes a while to
    // fill even from the page cache.
    bytes.reserve(size);
    size_t done = 0;
    while (done < size) {
        if (stop != nullptr && (stop->load() || !WaitUnlessStopped(ReadPause(), *stop)))
            return refuse(E_ABORT, "was not read whole: the read was stopped");
        const size_t wanted = std::min(kReadChunk, size - done);
        // Thanks to the reserve this growth never moves the bytes. After a short read the window
        // slides: with 3 MiB to read and 256 KiB done, it reaches to 1.25 MiB. It never passes
        // size, so a complete read leaves bytes at exactly that length.
        if (bytes.size() < done + wanted)
            bytes.resize(done + wanted);
        const ssize_t got = ::read(file.Get(), bytes.data() + done, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refuse(E_FAIL, std::string("cannot be read: ") + std::strerror(errno));
        if (got == 0)
            return refuse(E_FAIL, "cannot be read: it became shorter while it was read");
        done += static_cast<size_t>(got);
    }
    // A file that grew while it was read is not the image that was measured
    // (files under /proc report no length at all).
    uint8_t extra = 0;
    // A file of length 0 comes straight here without a look at stop, and succeeds with empty bytes
    // if this read finds nothing.
    ssize_t more = 0;
    do {
        more = ::read(file.Get(), &extra, 1);
    } while (more < 0 && errno == EINTR);
    if (more < 0)
        return refuse(E_FAIL, std::string("cannot be read: ") + std::strerror(errno));
    if (more != 0)
        return refuse(E_FAIL, "cannot be read: it holds more than its reported length of " + std::to_string(size) +
                                  " bytes");
    return S_OK;
}

std::string VantorImageFile::WhyAbsent(const std::string& path)
{
    struct stat info {};
    // Expects a path already found unusable: whatever exists and is no folder gets the second
    // wording.
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? "is a folder, not a regular file" : "is not a regular file";
    // Saved first, because the lstat below may overwrite errno.
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
        struct stat link {};
        // stat follows links and lstat does not, so a link whose target is gone fails the one and
        // passes the other.
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return "is a symbolic link to a file that does not exist";
        return "is missing";
    }
    return std::string("cannot be read: ") + std::strerror(error);
}

} // namespace KW
