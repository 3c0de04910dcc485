/*
 * Answers questions about paths and makes, lists, removes and renames entries, returning negative
 * errno values where a call can fail for a reason. Paths pass through Path::ToPosix before they
 * reach the system. The functions keep no state between calls, so each result describes the file
 * system only at the moment of the call.
 */
#include "Platform/System/FileSystem.h"

#include "Platform/System/Path.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

bool StatPath(std::string_view path, struct stat& info)
{
    if (path.empty()) {
        return false;
    }
    return ::stat(Path::ToPosix(path).c_str(), &info) == 0;
}

int MakeFolder(const std::string& path, mode_t mode)
{
    if (::mkdir(path.c_str(), mode) == 0) {
        return 0;
    }
    // Saved because the stat below may overwrite errno. An existing folder counts as success, also
    // when another process made it a moment earlier.
    const int error = errno;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? 0 : -ENOTDIR;
    }
    return -error;
}

} // namespace

bool FileSystem::FileExists(std::string_view path)
{
    struct stat info {};
    // stat follows links, so a link to nothing counts as absent, while a FIFO or device counts as
    // a file.
    return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

bool FileSystem::FolderExists(std::string_view path)
{
    struct stat info {};
    return StatPath(path, info) && S_ISDIR(info.st_mode);
}

int FileSystem::CreateFolders(std::string_view path, mode_t mode)
{
    const std::string posix = Path::ToPosix(path);
    if (posix.empty()) {
        return -ENOENT;
    }
    // Starts at 1 to pass over a root slash. For /a//b/c it makes /a, skips the doubled slash,
    // makes /a//b, and the last call makes the whole path.
    for (std::size_t at = posix.find('/', 1); at != std::string::npos; at = posix.find('/', at + 1)) {
        if (posix[at - 1] == '/') {
            continue;
        }
        const int result = MakeFolder(posix.substr(0, at), mode);
        // Other errors on a parent do not stop the walk, since the final MakeFolder decides the
        // result.
        if (result == -ENOTDIR) {
            return result;
        }
    }
    return MakeFolder(posix, mode);
}

int FileSystem::ListFiles(std::string_view folder, std::string_view pattern,
                          std::vector<std::string>& paths)
{
    paths.clear();
    const std::string posix = Path::ToPosix(folder);
    DIR* dir = ::opendir(posix.c_str());
    if (dir == nullptr) {
        return -errno;
    }
    const std::string wanted(pattern);
    std::vector<std::string> names;
    int result = 0;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            result = -errno;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (!wanted.empty() && ::fnmatch(wanted.c_str(), name.c_str(), 0) != 0) {
            continue;
        }
        struct stat info {};
        // Flag 0 follows links, so a link to a folder is left out; an entry that cannot be
        // examined stays in the list.
        if (::fstatat(::dirfd(dir), name.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode)) {
            continue;
        }
        names.push_back(name);
    }
    ::closedir(dir);
    if (result < 0) {
        return result;
    }
    // readdir gives no particular order, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        paths.push_back(Path::Join(posix, name));
    }
    return static_cast<int>(paths.size());
}

int FileSystem::RemoveFile(std::string_view path)
{
    return ::unlink(Path::ToPosix(path).c_str()) == 0 ? 0 : -errno;
}

int FileSystem::KeepAside(std::string_view path, std::string& keptPath)
{
    keptPath.clear();
    const std::string from = Path::ToPosix(path);
    // The names tried are x.unreadable, x.unreadable.2 and so on up to 1000, so earlier kept files
    // survive.
    for (int number = 1; number <= 1000; ++number) {
        std::string to = from + ".unreadable";
        if (number > 1) {
            to += "." + std::to_string(number);
        }
        int result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        if (result != 0 && errno == EINVAL) {
            // A file system without the flag: test first, then rename.
            struct stat info {};
            if (::lstat(to.c_str(), &info) == 0) {
                continue;
            }
            result = ::rename(from.c_str(), to.c_str());
        }
        if (result == 0) {
            keptPath = std::move(to);
            return 0;
        }
        // A taken name moves on to the next number; other errors would not be cured by a new name.
        if (errno != EEXIST) {
            return -errno;
        }
    }
    return -EEXIST;
}

} // namespace Platform
