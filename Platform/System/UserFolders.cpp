#include "Platform/System/UserFolders.h"

#include "Platform/System/FileHandle.h"
#include "Platform/System/FileSystem.h"
#include "Platform/System/Path.h"
#include "Platform/System/PrivatePath.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <glib.h>
#include <memory>
#include <stdexcept>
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

// What `take` reads from the account's entry in the password database;
// empty when it has none.
template <typename Take>
std::string AccountEntry(uid_t user, Take take)
{
    std::vector<char> buffer(16 * 1024);
    for (;;) {
        passwd entry {};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < 1024 * 1024) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        return error == 0 && found != nullptr ? take(entry) : std::string();
    }
}

// What to do about a configuration folder that cannot be had or mended.
constexpr char kOwnConfigFolder[] = "set XDG_CONFIG_HOME to a folder of your own (mode 0700)";
constexpr char kNotReadOnly[] = " on a file system that is not read-only";
constexpr char kReadOnlyHere[] = "its file system is read-only: ";

// The account's name in the password database; empty when it has none.
std::string NameOf(uid_t user)
{
    return AccountEntry(user, [](const passwd& entry) {
        return entry.pw_name != nullptr ? std::string(entry.pw_name) : std::string();
    });
}

bool HasName(uid_t user)
{
    return !NameOf(user).empty();
}

// The account's name, or its number when it has none.
std::string AccountName(uid_t user)
{
    const std::string name = NameOf(user);
    return name.empty() ? "user " + std::to_string(user) : name;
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
    if (given != nullptr && given[0] != '\0') {
        // What lies in the home folder is the user's to mend: for an
        // account that the password database gives none, the one HOME
        // names when that folder is the account's own.
        std::string home = AccountHome();
        if (home.empty()) {
            const std::string named = AbsoluteVariable("HOME");
            struct stat info {};
            if (!named.empty() && ::stat(named.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
                info.st_uid == ::geteuid())
                home = named;
        }
        return {PrivatePath::Folder(given, PrivatePath::Creation::MakeWhenMissing), {}, home};
    }
    return InstancesUnder(AccountHome(), MachineName());
}

UserFolders::InstancePlace UserFolders::InstancesUnder(const std::string& home, const std::string& host)
{
    InstancePlace place{PrivatePath(), host, home};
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

std::string UserFolders::OwnerName(uid_t user)
{
    return AccountName(user);
}

std::string UserFolders::AccountHome()
{
    return AccountEntry(::geteuid(), [](const passwd& entry) {
        return entry.pw_dir != nullptr ? std::string(entry.pw_dir) : std::string();
    });
}

std::string UserFolders::AnotherAccountsHome(const std::string& path)
{
    std::string home = AbsoluteVariable("HOME");
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    if (home.empty() || (path != home && path.rfind(home == "/" ? home : home + "/", 0) != 0))
        return {};
    struct stat info {};
    const uid_t user = ::geteuid();
    const std::string own = AccountHome();
    if (home == own || ::stat(home.c_str(), &info) != 0 || info.st_uid == user)
        return {};
    const std::string name = AccountName(user);
    const std::string start = HasName(user)
                                  ? "start the updater from a login shell of " + name + " (su - " + name + ")"
                                  // su takes a name alone: there is no login shell to start.
                                  : "set HOME to a home folder of this account's own";
    return "HOME names " + home + ", which belongs to another account (" + AccountName(info.st_uid) +
           "), not this account's (" + name + ") own home folder" + (own.empty() ? "" : ", " + own) + ": " + start;
}

std::string UserFolders::MachineId(const std::vector<std::string>& idFiles)
{
    for (const std::string& file : idFiles) {
        std::string text;
        if (FileHandle::ReadAll(file, 64, text) < 0)
            continue;
        if (text.size() == 33 && text.back() == '\n')
            text.pop_back();
        const bool hex = text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
        if (hex && text.find_first_not_of('0') != std::string::npos)
            return text;
    }
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

std::string UserFolders::MachineName()
{
    return NameOfMachine(MachineId());
}

std::string UserFolders::NameOfMachine(std::string_view id)
{
    // The program's own key: other programs that name files after the
    // machine's id get other names.
    static constexpr std::string_view kKey = "KWFramework instance lock and socket";
    const std::unique_ptr<gchar, decltype(&g_free)> code(
        g_compute_hmac_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(kKey.data()), kKey.size(),
                                reinterpret_cast<const guchar*>(id.data()), id.size()),
        &g_free);
    // Without a name no process could find another's lock: start-up fails.
    if (!code || std::string_view(code.get()).size() < 16)
        throw std::runtime_error("the machine's name could not be made (HMAC-SHA-256 of glib)");
    return std::string(code.get(), 16);
}

PrivatePath UserFolders::ConfigFolder(std::string_view relative, PrivatePath::Creation creation)
{
    return PrivatePath::ProtectedFolder(Path::Join(ConfigHome(), relative), creation);
}

std::string UserFolders::ConfigRemedy(const PrivatePath& folder)
{
    // Another XDG_CONFIG_HOME would leave what the old one holds behind
    // (the driver record too), so a folder of the user's own is mended in
    // place. A HOME left by "su -m", "su -p" or "sudo -E" is the cause, and
    // the way out.
    if (std::string home = AnotherAccountsHome(folder.Path()); !home.empty())
        return home;
    static const std::string kOwnFolder = kOwnConfigFolder;
    static const std::string kElsewhere = kOwnFolder + kNotReadOnly;
    static const std::string kReadOnly = kReadOnlyHere + kElsewhere;
    // What cannot be made there for the file system already says why.
    if (folder.Error() == EROFS)
        return kElsewhere;
    const std::string home = Home();
    if (const std::string command = folder.TakeAccessAway(home); !command.empty())
        return folder.IsOnReadOnlyFileSystem() ? kReadOnly : "take their access away: " + command;
    // Another XDG_CONFIG_HOME would leave the folder broken for every other
    // program and run that uses it.
    if (const PrivatePath others = OthersInHome(folder, home); !others.IsUsable())
        return others.IsOnReadOnlyFileSystem() ? kReadOnly : GiveBack(others);
    return kOwnFolder;
}

PrivatePath UserFolders::OthersInHome(const PrivatePath& folder, const std::string& home)
{
    switch (folder.GetProblem()) {
    case PrivatePath::Problem::None:
    case PrivatePath::Problem::NotAbsolute:
    case PrivatePath::Problem::NoHome:
        return PrivatePath();
    default:
        break;
    }
    std::string base = home;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string& path = folder.Path();
    // A home folder of "/" would hold everything.
    if (base.size() < 2 || base[0] != '/' || path.rfind(base + "/", 0) != 0)
        return PrivatePath();
    const uid_t user = ::geteuid();
    for (std::size_t start = base.size() + 1; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            const std::string level = path.substr(0, end);
            struct stat info {};
            if (::lstat(level.c_str(), &info) != 0)
                break;
            if (info.st_uid != user)
                return PrivatePath(level, PrivatePath::Problem::NotYours);
            // Where a link of the user's leads is not the home folder's.
            if (S_ISLNK(info.st_mode))
                break;
        }
        start = end + 1;
    }
    return PrivatePath();
}

std::string UserFolders::GiveBack(const PrivatePath& others)
{
    struct stat info {};
    const std::string owner = ::lstat(others.Path().c_str(), &info) == 0 ? AccountName(info.st_uid)
                                                                          : std::string("another account");
    const uid_t user = ::geteuid();
    const std::string name = NameOf(user);
    // "NAME:" gives the account's login group too; chown takes that only of
    // a name ("54321:" is an invalid spec), so a number comes with its group.
    const std::string owners = name.empty() ? std::to_string(user) + ":" + std::to_string(::getegid())
                                            : PrivatePath::ShellWord(name) + ":";
    return others.Path() + ", in your home folder, belongs to " + owner +
           ": give it back with everything in it: sudo chown -R " + owners + " " +
           PrivatePath::ShellWord(others.Path()) + "; without sudo, ask the machine's administrator to give it back to you";
}

std::string UserFolders::OthersInTheWay(const std::string& path, int error)
{
    if (error != EACCES && error != EPERM)
        return {};
    // Under a HOME that is another account's, everything there is; the
    // cause is HOME.
    if (std::string home = AnotherAccountsHome(path); !home.empty())
        return home;
    const PrivatePath others = OthersInHome(PrivatePath(path, PrivatePath::Problem::CannotBeReached, error), Home());
    if (others.IsUsable())
        return {};
    if (others.IsOnReadOnlyFileSystem())
        return std::string(kReadOnlyHere) + kOwnConfigFolder + kNotReadOnly;
    return GiveBack(others);
}

bool UserFolders::IsAnotherAccounts(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && info.st_uid != ::geteuid();
}

std::string UserFolders::GiveBackKeptCopy(const std::string& kept)
{
    return IsAnotherAccounts(kept) ? OthersInTheWay(kept, EACCES) : std::string();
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
