/*
 * Wraps one descriptor in a movable owner whose calls turn errno into negative results. Open
 * checks the file type on the descriptor it has just obtained and stores it only when the checks
 * pass, so a refused open leaves the handle closed. Read and Write loop over partial transfers and
 * interrupted calls. ReadAll builds on Open and Read with a local handle, and ErrorText puts the
 * resulting codes into words.
 */
#include "Platform/System/FileHandle.h"

#include "Platform/System/Path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Platform {

// The source is left at -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
FileHandle::FileHandle(FileHandle&& other) noexcept
    : mDescriptor(std::exchange(other.mDescriptor, -1))
{
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        Close();
        mDescriptor = std::exchange(other.mDescriptor, -1);
    }
    return *this;
}

FileHandle::~FileHandle()
{
    Close();
}

int FileHandle::Open(std::string_view path, FileAccess access, FileCreation creation)
{
    // Opening over a held descriptor would lose it without closing it.
    if (IsOpen()) {
        return -EBUSY;
    }
    if (path.empty()) {
        return -ENOENT;
    }
    int flags = O_CLOEXEC | (access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY);
    if (creation == FileCreation::CreateIfMissing) {
        flags |= O_CREAT;
    } else if (creation == FileCreation::CreateNew) {
        // O_EXCL makes the open fail with EEXIST when the path is already taken.
        flags |= O_CREAT | O_EXCL;
    }
    // Without O_NONBLOCK a FIFO would hold the open until a writer comes.
    flags |= O_NONBLOCK | O_NOCTTY;
    int descriptor;
    do {
        descriptor = ::open(Path::ToPosix(path).c_str(), flags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        return -errno;
    }
    // Checked through the descriptor rather than the path, so the answer is about the very file
    // that was opened, even if the path has been changed since.
    struct stat info {};
    int refusal = 0;
    if (::fstat(descriptor, &info) != 0) {
        refusal = -errno;
    } else if (S_ISDIR(info.st_mode)) {
        refusal = -EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        // For a regular file the flag has served its purpose, so F_SETFL writes the current flags
        // back without O_NONBLOCK.
        refusal = kNotRegularFile;
    } else if (::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        refusal = -errno;
    }
    if (refusal != 0) {
        ::close(descriptor);
        return refusal;
    }
    mDescriptor = descriptor;
    return 0;
}

FileHandle FileHandle::Adopt(int descriptor)
{
    // No type check is made here, unlike in Open; the descriptor is taken as it is.
    FileHandle handle;
    handle.mDescriptor = descriptor;
    return handle;
}

int FileHandle::Close()
{
    if (!IsOpen()) {
        return 0;
    }
    // The descriptor is gone after close() even when it reports EINTR.
    const int result = ::close(std::exchange(mDescriptor, -1));
    return result == 0 || errno == EINTR ? 0 : -errno;
}

std::int64_t FileHandle::Read(void* buffer, std::size_t size)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    // A single read may return less than asked before the end, as a pipe does, so the loop goes on
    // until size is reached or read gives 0.
    while (done < size) {
        const ssize_t count = ::read(mDescriptor, bytes + done, size - done);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return done > 0 ? static_cast<std::int64_t>(done) : -errno;
        }
        if (count == 0) {
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t FileHandle::Write(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::write(mDescriptor, bytes + done, size - done);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Bytes written in earlier rounds stay in the file and the position has moved past
            // them, but their count is not reported.
            return -errno;
        }
        done += static_cast<std::size_t>(count);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t FileHandle::Seek(std::int64_t offset, SeekOrigin origin)
{
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET
                       : origin == SeekOrigin::Current ? SEEK_CUR
                                                       : SEEK_END;
    const off_t position = ::lseek(mDescriptor, static_cast<off_t>(offset), whence);
    // Seeking before the start of the file fails in lseek and comes back as -EINVAL.
    return position < 0 ? -errno : static_cast<std::int64_t>(position);
}

int FileHandle::Truncate(std::int64_t length)
{
    if (length < 0) {
        return -EINVAL;
    }
    int result;
    do {
        result = ::ftruncate(mDescriptor, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : -errno;
}

std::int64_t FileHandle::Length() const
{
    struct stat info {};
    if (::fstat(mDescriptor, &info) != 0) {
        return -errno;
    }
    return static_cast<std::int64_t>(info.st_size);
}

int FileHandle::Sync()
{
    return ::fsync(mDescriptor) == 0 ? 0 : -errno;
}

int FileHandle::ReadAll(std::string_view path, std::size_t maxBytes, std::string& out)
{
    // Cleared before the open, so a failure does not leave a caller with old contents.
    out.clear();
    FileHandle file;
    if (const int result = file.Open(path, FileAccess::ReadOnly); result < 0) {
        // A link that points nowhere names something that cannot be read,
        // not a file that is absent.
        struct stat link {};
        if (result == -ENOENT && !path.empty() && ::lstat(Path::ToPosix(path).c_str(), &link) == 0 &&
            S_ISLNK(link.st_mode)) {
            return kDanglingLink;
        }
        return result;
    }
    // Files under /proc report length 0, so the limit is checked on what is
    // actually read rather than on the reported length.
    constexpr std::size_t kChunk = 64 * 1024;
    for (;;) {
        const std::size_t before = out.size();
        // Asking for one byte more than the room left tells a full file from one that is too
        // large. With maxBytes 100, want is 101: a file of 100 bytes gives a short count and
        // succeeds, while one of 101 bytes fills the request and gives -EFBIG.
        const std::size_t room = maxBytes - std::min(before, maxBytes);
        const std::size_t want = std::min(kChunk, room + 1);
        out.resize(before + want);
        const std::int64_t count = file.Read(out.data() + before, want);
        if (count < 0) {
            out.clear();
            return static_cast<int>(count);
        }
        // Shrinks the buffer from the size asked for to the bytes that came, so out.size() is the
        // true total for the limit check and the next round.
        out.resize(before + static_cast<std::size_t>(count));
        if (out.size() > maxBytes) {
            out.clear();
            return -EFBIG;
        }
        if (static_cast<std::size_t>(count) < want) {
            return 0;
        }
    }
}

std::string FileHandle::ErrorText(int error, std::size_t maxBytes)
{
    switch (error) {
    case kNotRegularFile:
        return "not a regular file";
    case kDanglingLink:
        return "a symbolic link to a file that does not exist";
    case -EISDIR:
        return "a folder, not a regular file";
    case -EFBIG:
        // Without a limit to name, the system's text for the error is used.
        if (maxBytes > 0) {
            return "larger than " + std::to_string(maxBytes) + " bytes";
        }
        break;
    default:
        break;
    }
    // strerror wants the positive errno value, so both signs are accepted.
    return std::strerror(error < 0 ? -error : error);
}

} // namespace Platform
