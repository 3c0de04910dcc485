#include "Platform/System/PrivatePath.h"

#include "Platform/System/Path.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace Platform {

namespace {

std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The folder that holds an absolute path's last component, also when the
// path ends with a separator: "/" for "/run/".
std::string Parent(std::string_view path)
{
    const std::size_t last = path.find_last_not_of('/');
    return last == std::string_view::npos ? std::string("/") : Path::Folder(path.substr(0, last + 1));
}

} // namespace

PrivatePath::PrivatePath(std::string path, Problem problem, int error)
    : mPath(std::move(path)), mProblem(problem), mError(error)
{
}

PrivatePath PrivatePath::Folder(const std::string& given, Creation creation)
{
    if (given.empty() || given[0] != '/')
        return PrivatePath(given, Problem::NotAbsolute);
    // The folder checked is the one that Path::Join puts files in.
    const std::string path = Path::ToPosix(given);
    if (PrivatePath above = FoldersAbove(path); !above.IsUsable())
        return above;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT)
            return PrivatePath(path, Problem::CannotBeReached, error);
        if (creation == Creation::NeverMake)
            return PrivatePath(path, Problem::CannotBeMade, error);
        // Another process may make it meanwhile; what is there then is checked.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return PrivatePath(path, Problem::CannotBeMade, errno);
        if (::lstat(path.c_str(), &info) != 0)
            return PrivatePath(path, Problem::CannotBeReached, errno);
    }
    if (S_ISLNK(info.st_mode))
        return PrivatePath(path, Problem::Symlink);
    if (!S_ISDIR(info.st_mode))
        return PrivatePath(path, Problem::NotAFolder);
    if (info.st_uid != ::geteuid())
        return PrivatePath(path, Problem::NotYours);
    if ((info.st_mode & 077) != 0) {
        PrivatePath open(path, Problem::OpenToOthers);
        open.mMode = info.st_mode & 07777;
        return open;
    }
    return PrivatePath(path);
}

PrivatePath PrivatePath::FoldersAbove(const std::string& path)
{
    const std::string parent = Parent(path);
    char resolved[PATH_MAX];
    if (::realpath(parent.c_str(), resolved) == nullptr) {
        const int error = errno;
        // A missing parent is reported as the folder that cannot be made,
        // as mkdir would.
        if (error == ENOENT || error == ENOTDIR)
            return PrivatePath(path, Problem::CannotBeMade, error);
        PrivatePath unreachable(parent, Problem::CannotBeReached, error);
        unreachable.mBelow = path;
        return unreachable;
    }
    for (std::string folder = resolved;; folder = Path::Folder(folder)) {
        struct stat info {};
        PrivatePath found(folder);
        if (::lstat(folder.c_str(), &info) != 0) {
            found = PrivatePath(folder, Problem::CannotBeReached, errno);
        } else if (info.st_uid != ::geteuid() && info.st_uid != 0) {
            found = PrivatePath(folder, Problem::NotYours);
        } else if ((info.st_mode & 022) != 0 && (info.st_mode & S_ISVTX) == 0) {
            found = PrivatePath(folder, Problem::OpenToOthers);
            found.mMode = info.st_mode & 07777;
        }
        if (!found.IsUsable()) {
            found.mBelow = path;
            return found;
        }
        if (folder == "/")
            return PrivatePath(path);
    }
}

PrivatePath PrivatePath::File(const std::string& path, const struct stat& info)
{
    if (S_ISLNK(info.st_mode))
        return PrivatePath(path, Problem::Symlink);
    if (!S_ISREG(info.st_mode))
        return PrivatePath(path, Problem::NotAFile);
    if (info.st_uid != ::geteuid())
        return PrivatePath(path, Problem::NotYours);
    return PrivatePath(path);
}

std::string PrivatePath::Describe() const
{
    const std::string reason = mError != 0 ? std::string(" (") + std::strerror(mError) + ")" : std::string();
    if (IsAbove()) {
        switch (mProblem) {
        case Problem::NotYours:
            return mPath + ", above " + mBelow + ", belongs to another user";
        case Problem::OpenToOthers:
            return "others may write to " + mPath + ", above " + mBelow + " (mode " + ModeText(mMode) +
                   ", without the sticky bit)";
        default:
            return mPath + ", above " + mBelow + ", cannot be reached" + reason;
        }
    }
    switch (mProblem) {
    case Problem::None:
        return {};
    case Problem::NotAbsolute:
        return "\"" + mPath + "\" is not an absolute path";
    case Problem::CannotBeMade:
        return mPath + " cannot be made" + reason;
    case Problem::CannotBeReached:
        return mPath + " cannot be reached" + reason;
    case Problem::CannotBeWritten:
        return mPath + " cannot be written" + reason;
    case Problem::NotAFolder:
        return mPath + " is not a folder";
    case Problem::NotAFile:
        return mPath + " is not a regular file";
    case Problem::Symlink:
        return mPath + " is a symlink";
    case Problem::NotYours:
        return mPath + " belongs to another user";
    case Problem::OpenToOthers:
        return (mMode & 022) != 0 ? "others may write to " + mPath + " (mode " + ModeText(mMode) + ")"
                                  : "others may look into " + mPath + " (mode " + ModeText(mMode) + ")";
    }
    return {};
}

} // namespace Platform
