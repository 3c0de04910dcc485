#include "Panel/Engine/VantorImageFile.h"

#include "Panel/Engine/VantorImageLayout.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KW {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : mFd(fd) {}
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

} // namespace

KWRESULT VantorImageFile::Read(const std::string& path, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        return E_FAIL;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return E_FAIL;
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size > VantorImageLayout::kMaxImageSize)
        return E_OUTOFMEMORY;
    bytes.resize(size);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            bytes.clear();
            return E_FAIL;
        }
        done += static_cast<size_t>(got);
    }
    // A file that grew while it was read is not the image that was measured.
    uint8_t extra = 0;
    ssize_t more = 0;
    do {
        more = ::read(file.Get(), &extra, 1);
    } while (more < 0 && errno == EINTR);
    if (more != 0) {
        bytes.clear();
        return E_FAIL;
    }
    return S_OK;
}

} // namespace KW
