/*
 * Turns a root path and port ids into file paths, and creates, reads, writes and lists what lies
 * under them. Each call works on the file system afresh: the root string is the only state kept,
 * so nothing is cached between calls. Text files pass through ReadLine and WriteLine, which the
 * connection and name methods wrap with their own id checks and fallbacks. Create() has to succeed
 * before a write can, since WriteLine makes its temporary file directly in the root.
 */
#include "Platform/Midi/VirtualMidiFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// mkdir with mode 0700, whatever the umask; an existing directory is fine.
MidiResult MakeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return ::chmod(path.c_str(), 0700) == 0 ? MidiResult::Ok : MidiResult::IoError;
    // Saved at once, because the stat below may overwrite errno.
    int error = errno;
    struct stat info {};
    // stat follows symbolic links, so a parent that links to a directory is accepted here, while
    // MakePrivateFolder uses lstat and refuses one.
    if (error == EEXIST && ::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? MidiResult::Ok : MidiResult::InvalidArgument;
    if (error == EACCES || error == EPERM || error == EROFS)
        return MidiResult::AccessDenied;
    return error == ENOENT || error == ENOTDIR ? MidiResult::NotFound : MidiResult::IoError;
}

// The root and its two folders hold the sockets: an existing one is used
// only when it is a real folder of ours that no one else may enter, as the
// runtime folder is checked. Under the /tmp fallback another user could
// otherwise make it first and block or remove the ports.
MidiResult MakePrivateFolder(const std::string& path, std::string* refusal)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return ::chmod(path.c_str(), 0700) == 0 ? MidiResult::Ok : MidiResult::IoError;
    const int error = errno;
    if (error != EEXIST)
        return error == EACCES || error == EPERM || error == EROFS ? MidiResult::AccessDenied
            : error == ENOENT || error == ENOTDIR                 ? MidiResult::NotFound
                                                                  : MidiResult::IoError;
    struct stat info {};
    const char* problem = nullptr;
    if (::lstat(path.c_str(), &info) != 0)
        problem = "cannot be examined";
    else if (S_ISLNK(info.st_mode))
        problem = "is a symbolic link";
    else if (!S_ISDIR(info.st_mode))
        problem = "is not a folder";
    else if (info.st_uid != ::geteuid())
        problem = "belongs to another user";
    else if ((info.st_mode & 077) != 0)
        problem = "is open to other users (its mode must be 0700)";
    if (problem == nullptr)
        return MidiResult::Ok;
    if (refusal != nullptr)
        *refusal = "the virtual MIDI folder " + path + " " + problem;
    return S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode) ? MidiResult::AccessDenied : MidiResult::InvalidArgument;
}

} // namespace

std::string VirtualMidiFolder::DefaultRoot()
{
    const char* dir = std::getenv("KW_VIRTUAL_MIDI_DIR");
    // A variable that is set but empty counts as unset.
    if (dir && *dir)
        return dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base = runtime && *runtime ? runtime : "/tmp";
    return base + "/kw-virtual-midi";
}

VirtualMidiFolder::VirtualMidiFolder() : mRoot(DefaultRoot()) {}

VirtualMidiFolder::VirtualMidiFolder(std::string root) : mRoot(std::move(root))
{
    // Create() hands every prefix that ends before a slash to MakeFolder, which checks no owner or
    // mode. With "/a/b/" the root itself would be such a prefix, so it is cut to "/a/b"; a lone
    // "/" stays.
    while (mRoot.size() > 1 && mRoot.back() == '/')
        mRoot.pop_back();
}

std::string VirtualMidiFolder::DirectionFolder(MidiDirection direction) const
{
    return mRoot + (direction == MidiDirection::Input ? "/in" : "/out");
}

std::string VirtualMidiFolder::PortPath(MidiDirection direction, std::string_view portId) const
{
    // The id is joined as it is, so the caller must have checked it with IsValidPortName.
    std::string path = DirectionFolder(direction);
    path += '/';
    path += portId;
    return path;
}

std::string VirtualMidiFolder::LockPath(std::string_view portId) const
{
    std::string path = mRoot + "/.lock-";
    path += portId;
    return path;
}

std::string VirtualMidiFolder::ConnectionPath(std::string_view portId) const
{
    std::string path = mRoot + "/.connection-";
    path += portId;
    return path;
}

std::string VirtualMidiFolder::NamePath(std::string_view portId) const
{
    std::string path = mRoot + "/.name-";
    path += portId;
    return path;
}

bool VirtualMidiFolder::IsValidConnection(std::string_view connection)
{
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would otherwise
    // be negative and fail as control characters. A newline (0x0A) is refused, which keeps the
    // text to one line.
    return !connection.empty() && connection.size() <= kMaxConnectionLength
        && std::none_of(connection.begin(), connection.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string VirtualMidiFolder::ReadLine(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO, and O_NOFOLLOW
    // makes it fail on a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    std::string text;
    struct stat info {};
    // Checked on the open descriptor, so the answers hold for the very file that is read even if
    // the path is replaced meanwhile. The size limit is 200 bytes of text plus the newline.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && static_cast<std::size_t>(info.st_size) <= kMaxConnectionLength + 1) {
        // One byte more than the largest accepted file: if it grows after the check, 202 bytes
        // arrive, at least 201 remain without the newline, and IsValidConnection refuses them.
        char buffer[kMaxConnectionLength + 2];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            text.assign(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // Only one newline is dropped, so a file ending in two still holds one and is read as empty.
    if (text.ends_with('\n'))
        text.pop_back();
    return IsValidConnection(text) ? text : std::string();
}

MidiResult VirtualMidiFolder::WriteLine(const std::string& path, std::string_view text) const
{
    if (text.empty())
        return ::unlink(path.c_str()) == 0 || errno == ENOENT ? MidiResult::Ok : MidiResult::IoError;
    // Aside under a name that no port's file can have.
    std::string aside = mRoot + "/.writing-XXXXXX";
    // mkstemp fills in the X's in place, so aside then holds the real name. Being in the root,
    // like the target, it can be renamed over it in one step.
    const int fd = ::mkstemp(aside.data());
    if (fd < 0)
        return errno == EACCES || errno == EPERM || errno == EROFS ? MidiResult::AccessDenied : MidiResult::IoError;
    std::string line(text);
    line += '\n';
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const bool closed = ::close(fd) == 0;
    // The rename is reached only after a full write and a good close, so a reader finds the old
    // line or the new one, never a part.
    if (!written || !closed || ::rename(aside.c_str(), path.c_str()) != 0) {
        ::unlink(aside.c_str());
        return MidiResult::IoError;
    }
    return MidiResult::Ok;
}

std::string VirtualMidiFolder::ReadConnection(std::string_view portId) const
{
    return IsValidPortName(portId) ? ReadLine(ConnectionPath(portId)) : std::string();
}

MidiResult VirtualMidiFolder::WriteConnection(std::string_view portId, std::string_view connection) const
{
    if (!IsValidPortName(portId) || (!connection.empty() && !IsValidConnection(connection)))
        return MidiResult::InvalidArgument;
    return WriteLine(ConnectionPath(portId), connection);
}

std::string VirtualMidiFolder::ReadName(std::string_view portId) const
{
    if (!IsValidPortName(portId))
        return {};
    std::string name = ReadLine(NamePath(portId));
    return name.empty() ? std::string(portId) : name;
}

MidiResult VirtualMidiFolder::WriteName(std::string_view portId, std::string_view name) const
{
    // A name equal to the id skips the text check because it is never stored; an id with a tab in
    // it passes, though the same text as a separate name would not.
    if (!IsValidPortName(portId) || (name != portId && !name.empty() && !IsValidConnection(name)))
        return MidiResult::InvalidArgument;
    return WriteLine(NamePath(portId), name == portId ? std::string_view() : name);
}

MidiResult VirtualMidiFolder::Create(std::string* refusal) const
{
    if (mRoot.empty())
        return MidiResult::InvalidArgument;
    // Each missing component of the root, from the top down.
    for (std::size_t slash = mRoot.find('/', 1); slash != std::string::npos; slash = mRoot.find('/', slash + 1)) {
        // For "/a/b/c" this makes "/a", then "/a/b"; the search starts at 1 so that the leading
        // slash does not yield an empty path. The root itself is left to the stricter loop below.
        MidiResult result = MakeFolder(mRoot.substr(0, slash));
        if (result != MidiResult::Ok)
            return result;
    }
    // The root comes first: the other two need it as parent, and a refused root ends the call
    // before anything is made inside it.
    for (const std::string& path : {mRoot, DirectionFolder(MidiDirection::Input), DirectionFolder(MidiDirection::Output)}) {
        MidiResult result = MakePrivateFolder(path, refusal);
        if (result != MidiResult::Ok)
            return result;
    }
    return MidiResult::Ok;
}

std::vector<std::string> VirtualMidiFolder::ListPorts(MidiDirection direction) const
{
    std::vector<std::string> names;
    std::string folder = DirectionFolder(direction);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (!IsValidPortName(name))
            continue;
        struct stat info {};
        // A link to a socket is not listed, and an entry removed since readdir returned it fails
        // here and is skipped.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(info.st_mode))
            names.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool VirtualMidiFolder::IsValidPortName(std::string_view portName)
{
    // A slash would let the joined path leave its folder, and a NUL would cut it short at c_str(),
    // so that "a", NUL, "b" would reach the file of port "a".
    return !portName.empty() && portName != "." && portName != ".."
        && portName.find('/') == std::string_view::npos && portName.find('\0') == std::string_view::npos;
}

} // namespace Platform
