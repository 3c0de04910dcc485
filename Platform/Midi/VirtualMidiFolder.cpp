#include "Platform/Midi/VirtualMidiFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace Platform {

namespace {

// mkdir with exactly `mode`, whatever the umask; an existing directory is fine.
MidiResult MakeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return ::chmod(path.c_str(), 0700) == 0 ? MidiResult::Ok : MidiResult::IoError;
    int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? MidiResult::Ok : MidiResult::InvalidArgument;
    if (error == EACCES || error == EPERM || error == EROFS)
        return MidiResult::AccessDenied;
    return error == ENOENT || error == ENOTDIR ? MidiResult::NotFound : MidiResult::IoError;
}

} // namespace

std::string VirtualMidiFolder::DefaultRoot()
{
    const char* dir = std::getenv("KW_VIRTUAL_MIDI_DIR");
    if (dir && *dir)
        return dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base = runtime && *runtime ? runtime : "/tmp";
    return base + "/kw-virtual-midi";
}

VirtualMidiFolder::VirtualMidiFolder() : mRoot(DefaultRoot()) {}

VirtualMidiFolder::VirtualMidiFolder(std::string root) : mRoot(std::move(root))
{
    while (mRoot.size() > 1 && mRoot.back() == '/')
        mRoot.pop_back();
}

std::string VirtualMidiFolder::DirectionFolder(MidiDirection direction) const
{
    return mRoot + (direction == MidiDirection::Input ? "/in" : "/out");
}

std::string VirtualMidiFolder::PortPath(MidiDirection direction, std::string_view portName) const
{
    std::string path = DirectionFolder(direction);
    path += '/';
    path += portName;
    return path;
}

MidiResult VirtualMidiFolder::Create() const
{
    if (mRoot.empty())
        return MidiResult::InvalidArgument;
    // Each missing component of the root, from the top down.
    for (std::size_t slash = mRoot.find('/', 1); slash != std::string::npos; slash = mRoot.find('/', slash + 1)) {
        MidiResult result = MakeFolder(mRoot.substr(0, slash));
        if (result != MidiResult::Ok)
            return result;
    }
    for (const std::string& path : {mRoot, DirectionFolder(MidiDirection::Input), DirectionFolder(MidiDirection::Output)}) {
        MidiResult result = MakeFolder(path);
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
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(info.st_mode))
            names.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool VirtualMidiFolder::IsValidPortName(std::string_view portName)
{
    return !portName.empty() && portName != "." && portName != ".."
        && portName.find('/') == std::string_view::npos && portName.find('\0') == std::string_view::npos;
}

} // namespace Platform
