#include "Platform/System/InstanceLock.h"

#include "Platform/System/Path.h"
#include "Platform/System/UserFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

InstanceLock::InstanceLock(std::string_view name)
{
    const std::string folder = UserFolders::Instances();
    if (folder.empty()) {
        mError = -EACCES;
        return;
    }
    mFilePath = Path::Join(folder, Path::MakeValidFileName(name) + ".lock");
    const int descriptor =
        ::open(mFilePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        mError = -errno;
        return;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(descriptor);
        mError = -EACCES;
        return;
    }
    int result;
    do {
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(descriptor);
        if (error == EWOULDBLOCK) {
            mState = State::HeldElsewhere;
        } else {
            mError = -error;
        }
        return;
    }
    mDescriptor = descriptor;
    mState = State::Held;
}

InstanceLock::~InstanceLock()
{
    if (mDescriptor >= 0) {
        ::close(mDescriptor);
    }
}

} // namespace Platform
