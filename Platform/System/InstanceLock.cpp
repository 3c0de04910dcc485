#include "Platform/System/InstanceLock.h"

#include "Platform/System/Path.h"
#include "Platform/System/UserFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Platform {

namespace {

// For a folder that could not be made because the folder that would hold
// it is another account's, that folder and its owner, as part of a
// sentence; else empty. Making it with mode 0700 is then not the user's to
// do. Where more folders are missing on the way (nothing is made then),
// the nearest one that is there is named, when the user may make no folder
// in it. The way is the one making them takes, through every link: past a
// dangling link it ends where the link leads, not in the folder holding it.
std::string FolderOfAnotherAccount(const PrivatePath& problem)
{
    const int error = problem.Error();
    if (error != EACCES && error != EPERM && error != ENOENT)
        return {};
    std::string parent;
    bool missing = false;
    struct stat info {};
    if (!PrivatePath::NearestFolder(Path::Folder(problem.Path()), parent, missing) || (missing && error != ENOENT) ||
        ::stat(parent.c_str(), &info) != 0 || info.st_uid == ::geteuid())
        return {};
    if (error == ENOENT &&
        (!missing || ::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) == 0 || errno != EACCES))
        return {};
    return parent + (missing ? ", the folder its missing folders would be made in, belongs to "
                             : ", the folder it would be made in, belongs to ") +
           UserFolders::OwnerName(info.st_uid);
}

} // namespace

InstanceLock::InstanceLock(std::string_view name) : InstanceLock(name, UserFolders::Instances()) {}

InstanceLock::InstanceLock(std::string_view name, UserFolders::InstancePlace place) : mPlace(std::move(place))
{
    const PrivatePath& folder = mPlace.folder;
    if (!folder.IsUsable()) {
        Fail(folder, folder.Error() != 0 ? folder.Error() : EACCES);
        return;
    }
    mFilePath = mPlace.FilePath(name, ".lock");
    int descriptor = ::open(mFilePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    // On a read-only file system a lock file that is there already is
    // locked through a descriptor open for reading, as flock allows.
    const bool readOnly = descriptor < 0 && errno == EROFS;
    if (readOnly)
        descriptor = ::open(mFilePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) {
        const int error = readOnly ? EROFS : errno;
        // Say what is in the way: the file when there is one, else the folder
        // that did not let it be made.
        struct stat info {};
        if (::lstat(mFilePath.c_str(), &info) != 0) {
            Fail(PrivatePath(folder.Path(), PrivatePath::Problem::CannotBeWritten, error), error);
            return;
        }
        PrivatePath file = PrivatePath::File(mFilePath, info);
        if (file.IsUsable())
            file = PrivatePath(mFilePath, PrivatePath::Problem::CannotBeWritten, error);
        Fail(std::move(file), error);
        return;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        const int error = errno;
        ::close(descriptor);
        Fail(PrivatePath(mFilePath, PrivatePath::Problem::CannotBeReached, error), error);
        return;
    }
    if (PrivatePath file = PrivatePath::File(mFilePath, info); !file.IsUsable()) {
        ::close(descriptor);
        Fail(std::move(file), readOnly ? EROFS : EACCES);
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
            // A file system that locks only what is open for writing is told
            // by the reason it could not be.
            const int reason = readOnly ? EROFS : error;
            Fail(PrivatePath(mFilePath, PrivatePath::Problem::CannotBeWritten, reason), reason);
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

void InstanceLock::Fail(PrivatePath problem, int error)
{
    mProblem = std::move(problem);
    mError = -error;
    mState = State::Failed;
}

std::string InstanceLock::Explain() const
{
    if (mState != State::Failed)
        return {};
    static const std::string kOwnFolder = "set KW_INSTANCE_DIR to a folder of your own (mode 0700)";
    static const std::string kReadOnly = kOwnFolder + " on a file system that is not read-only";
    const std::string& home = mPlace.home;
    std::string remedy;
    if (mError == -EROFS) {
        // Nothing there can be made, removed or changed.
        remedy = kReadOnly;
    } else if (const std::string command = mProblem.TakeAccessAway(
                   home, PrivatePath::ProtectedFolder(UserFolders::ConfigHome(), PrivatePath::Creation::NeverMake));
               !command.empty()) {
        // A folder of the user's own that others may change: a folder
        // elsewhere would have to be named to every run, menu launchers
        // included. The configuration folders that need the same change
        // are named with it, so that one run tells them all.
        remedy = mProblem.IsOnReadOnlyFileSystem() ? "its file system is read-only: " + kReadOnly
                                                   : "take their access away: " + command;
    } else if (const PrivatePath others = UserFolders::OthersInHome(mProblem, home); !others.IsUsable()) {
        // Another account's folder in the home folder (root's, after a
        // program run with sudo): another folder would leave it broken for
        // every other program that uses it.
        remedy = others.IsOnReadOnlyFileSystem() ? "its file system is read-only: " + kReadOnly
                                                 : UserFolders::GiveBack(others) + ", or " + kOwnFolder;
    } else if (mProblem.IsAbove()) {
        // Not the user's to remove or to change, nor safe to: it holds more
        // than the instance folder.
        remedy = kOwnFolder + " in folders that only you or root can change";
    } else if (mProblem.BelongsToOthers()) {
        // Whatever another account put there is not the user's to remove
        // (and in a sticky folder such as /tmp cannot be).
        remedy = kOwnFolder;
    } else {
        switch (mProblem.GetProblem()) {
        case PrivatePath::Problem::NotAbsolute:
            remedy = "set KW_INSTANCE_DIR to an absolute path, or unset it";
            break;
        case PrivatePath::Problem::CannotBeMade:
            remedy = FolderOfAnotherAccount(mProblem);
            remedy = remedy.empty() ? "make it with mode 0700, or " + kOwnFolder : remedy + ": " + kOwnFolder;
            break;
        case PrivatePath::Problem::CannotBeReached:
        case PrivatePath::Problem::NoHome:
            remedy = kOwnFolder;
            break;
        default:
            remedy = "remove it, or " + kOwnFolder;
            break;
        }
    }
    return mProblem.Describe() + "; " + remedy;
}

} // namespace Platform
