#include "Platform/System/UserFolders.h"

#include "Platform/System/FileHandle.h"
#include "Platform/System/FileSystem.h"
#include "Platform/System/Path.h"
#include "Platform/System/PrivatePath.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

std::string AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

std::string PrivateFolder(const std::string& path)
{
    if (path.empty()) {
        return {};
    }
    const PrivatePath folder = PrivatePath::Folder(path, PrivatePath::Creation::MakeWhenMissing);
    return folder.IsUsable() ? path : std::string();
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: a line of the form
// XDG_DOCUMENTS_DIR="$HOME/Documents" or with an absolute path.
std::string DocumentsFromUserDirs(const std::string& home)
{
    std::string text;
    if (FileHandle::ReadAll(Path::Join(UserFolders::ConfigHome(), "user-dirs.dirs"), 64 * 1024,
                            text) < 0) {
        return {};
    }
    std::istringstream lines(text);
    std::string line;
    static constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(lines, line)) {
        if (line.rfind(kKey, 0) != 0 || line.size() < kKey.size() + 1 || line.back() != '"') {
            continue;
        }
        std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
        if (value.rfind("$HOME/", 0) == 0) {
            value = Path::Join(home, value.substr(6));
        }
        if (!value.empty() && value[0] == '/' && value.find("..") == std::string::npos) {
            return value;
        }
    }
    return {};
}

} // namespace

std::string UserFolders::Home()
{
    std::string home = AbsoluteVariable("HOME");
    if (!home.empty()) {
        return home;
    }
    home = AccountHome();
    return !home.empty() && home[0] == '/' ? home : std::string("/");
}

std::string UserFolders::ConfigHome()
{
    std::string folder = AbsoluteVariable("XDG_CONFIG_HOME");
    return folder.empty() ? Path::Join(Home(), ".config") : folder;
}

std::string UserFolders::DataHome()
{
    std::string folder = AbsoluteVariable("XDG_DATA_HOME");
    return folder.empty() ? Path::Join(Home(), ".local/share") : folder;
}

std::string UserFolders::Documents()
{
    const std::string home = Home();
    std::string folder = AbsoluteVariable("XDG_DOCUMENTS_DIR");
    if (folder.empty()) {
        folder = DocumentsFromUserDirs(home);
    }
    if (folder.empty()) {
        folder = Path::Join(home, "Documents");
    }
    FileSystem::CreateFolders(folder, 0700);
    return folder;
}

std::string UserFolders::Runtime()
{
    const std::string given = AbsoluteVariable("XDG_RUNTIME_DIR");
    if (!given.empty()) {
        if (std::string folder = PrivateFolder(given); !folder.empty()) {
            return folder;
        }
    }
    std::string temporary = AbsoluteVariable("TMPDIR");
    if (temporary.empty()) {
        temporary = "/tmp";
    }
    return PrivateFolder(Path::Join(temporary, "kw-runtime-" + std::to_string(::geteuid())));
}

std::string UserFolders::InstancePlace::FilePath(std::string_view name, std::string_view extension) const
{
    if (!folder.IsUsable())
        return {};
    std::string file = Path::MakeValidFileName(name);
    if (!host.empty())
        file += "@" + Path::MakeValidFileName(host);
    file += extension;
    return Path::Join(folder.Path(), file);
}

UserFolders::InstancePlace UserFolders::Instances()
{
    // Set but relative is refused rather than ignored: whoever set it meant
    // the programs to meet there, not in the user's usual folder.
    const char* given = std::getenv("KW_INSTANCE_DIR");
    if (given != nullptr && given[0] != '\0')
        return {PrivatePath::Folder(given, PrivatePath::Creation::MakeWhenMissing), {}};
    return InstancesUnder(AccountHome(), MachineName());
}

UserFolders::InstancePlace UserFolders::InstancesUnder(const std::string& home, const std::string& host)
{
    InstancePlace place{PrivatePath(), host};
    if (home.empty() || home[0] != '/') {
        place.folder = PrivatePath(home, PrivatePath::Problem::NoHome);
        return place;
    }
    // The home folder is the system's to make; a missing one is told as such.
    struct stat info {};
    if (::stat(home.c_str(), &info) != 0) {
        place.folder = PrivatePath(home, PrivatePath::Problem::NoHome, errno);
        return place;
    }
    const std::string folder = Path::Join(home, ".local/state/kw-instances");
    // The home folder and every folder above it, then the levels below it,
    // made when missing; a failure names the folder above the instances'.
    const PrivatePath above = PrivatePath::ProtectedFolder(Path::Join(home, ".local/state"),
                                                           PrivatePath::Creation::MakeWhenMissing, folder);
    place.folder = above.IsUsable() ? PrivatePath::Folder(folder, PrivatePath::Creation::MakeWhenMissing) : above;
    return place;
}

std::string UserFolders::AccountHome()
{
    std::vector<char> buffer(16 * 1024);
    for (;;) {
        passwd entry {};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < 1024 * 1024) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        return error == 0 && found != nullptr && found->pw_dir != nullptr ? std::string(found->pw_dir)
                                                                           : std::string();
    }
}

std::string UserFolders::MachineName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

PrivatePath UserFolders::ConfigFolder(std::string_view relative, PrivatePath::Creation creation)
{
    return PrivatePath::ProtectedFolder(Path::Join(ConfigHome(), relative), creation);
}

std::string UserFolders::ConfigRemedy(const PrivatePath& folder)
{
    // Another XDG_CONFIG_HOME would leave what the old one holds behind
    // (the driver record too), so a folder of the user's own is mended in
    // place.
    if (const std::string command = folder.TakeAccessAway(Home()); !command.empty())
        return "take their access away: " + command;
    return "set XDG_CONFIG_HOME to a folder of your own (mode 0700)";
}

PrivatePath UserFolders::AppConfigFolder(std::string_view company, std::string_view product)
{
    return ConfigFolder(Path::Join(Path::MakeValidFileName(company), Path::MakeValidFileName(product)),
                        PrivatePath::Creation::MakeWhenMissing);
}

std::string UserFolders::AppFolder(Base base, std::string_view company, std::string_view product)
{
    const std::string root = base == Base::Config ? ConfigHome() : DataHome();
    const std::string folder = Path::Join(
        Path::Join(root, Path::MakeValidFileName(company)), Path::MakeValidFileName(product));
    FileSystem::CreateFolders(folder, 0700);
    return folder;
}

} // namespace Platform
