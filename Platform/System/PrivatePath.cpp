#include "Platform/System/PrivatePath.h"

#include "Platform/System/Path.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <grp.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Platform {

namespace {

// As the kernel allows in one path.
constexpr int kMaxLinks = 40;

std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The path with '/' between levels, one at a time, and none at the end: the
// spelling that the walk gives the levels it reaches.
std::string Normalized(std::string_view given)
{
    const std::string posix = Path::ToPosix(given);
    std::string path;
    for (const char c : posix) {
        if (c == '/' && !path.empty() && path.back() == '/')
            continue;
        path += c;
    }
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The folder that holds an absolute path's last level: "/" for "/run".
std::string Parent(const std::string& path)
{
    const std::string folder = Path::Folder(path);
    return folder.empty() ? std::string("/") : folder;
}

// The levels of a path, in order, at the front of the pending ones.
void PushLevels(std::deque<std::string>& pending, std::string_view path)
{
    std::deque<std::string> levels;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            levels.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    pending.insert(pending.begin(), levels.begin(), levels.end());
}

// Takes the next level of a walk from the pending ones, "." passed over and
// ".." taken from the folder reached: false when none is left, else next is
// that level's path below current.
bool NextLevel(std::deque<std::string>& pending, std::string& current, std::string& next)
{
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            current = Parent(current);
            continue;
        }
        next = current == "/" ? "/" + name : current + "/" + name;
        return true;
    }
    return false;
}

// Whether the group has exactly one member, this user: no other account
// has it as its primary group, its member list names nobody else, and the
// user is in it. A database that cannot be read, or a group that it does
// not hold, counts as another member. The account database is read through
// the process's one enumeration stream, which nothing else here uses.
bool LookUpGroupOfOne(uid_t user, gid_t gid)
{
    constexpr std::size_t kMaxBuffer = 1024 * 1024;
    std::vector<char> buffer(16 * 1024);
    std::set<std::string> names; // this user's names in the account database
    bool member = false;
    bool others = false;
    ::setpwent();
    for (;;) {
        passwd entry {};
        passwd* found = nullptr;
        const int error = ::getpwent_r(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < kMaxBuffer) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        if (error == ENOENT && found == nullptr)
            break;
        if (error != 0 || found == nullptr) {
            others = true;
            break;
        }
        if (found->pw_uid == user) {
            names.insert(found->pw_name);
            member = member || found->pw_gid == gid;
        } else if (found->pw_gid == gid) {
            others = true;
            break;
        }
    }
    ::endpwent();
    if (others)
        return false;
    for (;;) {
        struct group entry {};
        struct group* found = nullptr;
        const int error = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < kMaxBuffer) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        if (error != 0 || found == nullptr)
            return false;
        for (char** name = found->gr_mem; name != nullptr && *name != nullptr; ++name) {
            if (names.count(*name) == 0)
                return false;
            member = true;
        }
        return member;
    }
}

// LookUpGroupOfOne, worked out once per run for each user and group: the
// judgement may come from any thread, and holds for the whole run.
bool IsGroupOfOne(gid_t group)
{
    static std::mutex mutex;
    static std::map<std::pair<uid_t, gid_t>, bool> known;
    const uid_t user = ::geteuid();
    const std::lock_guard lock(mutex);
    const auto found = known.find({user, group});
    if (found != known.end())
        return found->second;
    const bool alone = LookUpGroupOfOne(user, group);
    known.emplace(std::make_pair(user, group), alone);
    return alone;
}

// Whether a POSIX access list may give rights to others than the owner;
// its group bits then show the list's mask, not the group's rights. One
// that cannot be read counts as one.
bool HasAccessList(const std::string& path)
{
    if (::lgetxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0)
        return true;
    return errno != ENODATA && errno != EOPNOTSUPP;
}

// The rights that accounts other than the owner have on a folder: its
// group's count for none when the group is this user's alone (as where
// every account has a group of its own) and no access list stands behind
// them.
mode_t OthersRights(const std::string& path, const struct stat& info)
{
    mode_t rights = info.st_mode & 077;
    if ((rights & 070) != 0 && !HasAccessList(path) && IsGroupOfOne(info.st_gid))
        rights &= ~static_cast<mode_t>(070);
    return rights;
}

// The test of a folder on the way: this user's or root's, and writable by
// others only when sticky.
PrivatePath::Problem JudgeFolder(const std::string& path, const struct stat& info)
{
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return PrivatePath::Problem::NotYours;
    if ((info.st_mode & 022) != 0 && (info.st_mode & S_ISVTX) == 0 && (OthersRights(path, info) & 022) != 0)
        return PrivatePath::Problem::OpenToOthers;
    return PrivatePath::Problem::None;
}

// A path as one word of a shell's command line.
std::string QuotedWord(const std::string& path)
{
    const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::strchr("/._-+,:@%=", c) != nullptr;
    });
    if (plain)
        return path;
    std::string word = "'";
    for (const char c : path)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

} // namespace

std::string PrivatePath::ShellWord(const std::string& path)
{
    return QuotedWord(path);
}

PrivatePath::PrivatePath(std::string path, Problem problem, int error)
    : mPath(std::move(path)), mProblem(problem), mError(error)
{
}

PrivatePath PrivatePath::Folder(const std::string& given, Creation creation)
{
    if (given.empty() || given[0] != '/')
        return PrivatePath(given, Problem::NotAbsolute);
    // The folder checked is the one that Path::Join puts files in.
    const std::string path = Normalized(given);
    if (path != "/") {
        if (PrivatePath above = Walk(Parent(path), Creation::NeverMake, path); !above.IsUsable())
            return above;
    }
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
    // Whose it is comes first: what another account put here is not this
    // user's to remove, whatever it is.
    PrivatePath found(path);
    found.mOthers = info.st_uid != ::geteuid();
    if (S_ISLNK(info.st_mode)) {
        found.mProblem = Problem::Symlink;
    } else if (!S_ISDIR(info.st_mode)) {
        found.mProblem = Problem::NotAFolder;
    } else if (found.mOthers) {
        found.mProblem = Problem::NotYours;
    } else if (const mode_t rights = OthersRights(path, info); rights != 0) {
        found.mProblem = Problem::OpenToOthers;
        found.mMode = info.st_mode & 07777;
        found.mRights = rights;
        found.mYours = true;
    }
    return found;
}

PrivatePath PrivatePath::ProtectedFolder(const std::string& given, Creation creation, const std::string& above)
{
    if (given.empty() || given[0] != '/')
        return PrivatePath(given, Problem::NotAbsolute);
    const std::string path = Normalized(given);
    PrivatePath found = Walk(path, creation, above.empty() ? path : Normalized(above));
    return found.IsUsable() ? PrivatePath(path) : found;
}

PrivatePath PrivatePath::Walk(const std::string& folder, Creation creation, const std::string& below)
{
    const auto fail = [&below](const std::string& at, Problem problem, int error = 0) {
        PrivatePath found(at, problem, error);
        if (at != below)
            found.mBelow = below;
        return found;
    };
    const auto judge = [&fail](const std::string& at, const struct stat& info) {
        const Problem problem = JudgeFolder(at, info);
        if (problem == Problem::None)
            return PrivatePath(at);
        PrivatePath found = fail(at, problem);
        found.mMode = info.st_mode & 07777;
        found.mRights = OthersRights(at, info);
        found.mStickyWouldDo = problem == Problem::OpenToOthers;
        found.mYours = info.st_uid == ::geteuid();
        return found;
    };
    // Once a folder of the user's own is found that others may change, the
    // walk goes on without making anything, to name with it every further
    // folder that needs the same change: the user then learns them in one
    // run, not one a run. It ends at anything else.
    PrivatePath refused;
    const auto refuse = [&refused](PrivatePath found) {
        if (refused.IsUsable()) {
            refused = std::move(found);
            return refused.mStickyWouldDo && refused.mYours;
        }
        if (found.mProblem == Problem::OpenToOthers && found.mStickyWouldDo && found.mYours) {
            refused.mAlsoOpen.push_back(found.mPath);
            return true;
        }
        return false;
    };

    struct stat info {};
    if (::lstat("/", &info) != 0)
        return fail("/", Problem::CannotBeReached, errno);
    if (PrivatePath root = judge("/", info); !root.IsUsable() && !refuse(std::move(root)))
        return refused;
    std::deque<std::string> pending;
    PushLevels(pending, folder);
    // The folder reached so far, with every link on the way replaced by
    // where it leads: as the kernel has it, so ".." goes to its parent.
    std::string current = "/";
    int links = 0;
    std::string next;
    while (NextLevel(pending, current, next)) {
        if (::lstat(next.c_str(), &info) != 0) {
            const int error = errno;
            if (!refused.IsUsable())
                break;
            if (error == ENOTDIR)
                return PrivatePath(below, Problem::CannotBeMade, error);
            if (error != ENOENT)
                return fail(next, Problem::CannotBeReached, error);
            if (creation == Creation::NeverMake)
                return PrivatePath(below, Problem::CannotBeMade, error);
            // The folder holding it has passed; another process may make it
            // meanwhile, and what is there then is judged.
            if (::mkdir(next.c_str(), 0700) != 0 && errno != EEXIST)
                return fail(next, Problem::CannotBeMade, errno);
            if (::lstat(next.c_str(), &info) != 0)
                return fail(next, Problem::CannotBeReached, errno);
        }
        if (S_ISLNK(info.st_mode)) {
            if (info.st_uid != ::geteuid() && info.st_uid != 0) {
                if (!refused.IsUsable())
                    break;
                PrivatePath found = fail(next, Problem::Symlink);
                found.mOthers = true;
                return found;
            }
            if (++links > kMaxLinks) {
                if (!refused.IsUsable())
                    break;
                return fail(next, Problem::CannotBeReached, ELOOP);
            }
            char target[PATH_MAX];
            const ssize_t length = ::readlink(next.c_str(), target, sizeof target);
            if (!refused.IsUsable() && (length <= 0 || static_cast<std::size_t>(length) >= sizeof target))
                break;
            if (length < 0)
                return fail(next, Problem::CannotBeReached, errno);
            if (length == 0 || static_cast<std::size_t>(length) >= sizeof target)
                return fail(next, Problem::CannotBeReached, length == 0 ? ENOENT : ENAMETOOLONG);
            const std::string_view leads(target, static_cast<std::size_t>(length));
            if (leads.front() == '/')
                current = "/";
            PushLevels(pending, leads);
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            if (!refused.IsUsable())
                break;
            if (next != below)
                return PrivatePath(below, Problem::CannotBeMade, ENOTDIR);
            PrivatePath found(next, Problem::NotAFolder);
            found.mOthers = info.st_uid != ::geteuid();
            return found;
        }
        if (PrivatePath found = judge(next, info); !found.IsUsable() && !refuse(std::move(found)))
            return refused;
        current = next;
    }
    return refused.IsUsable() ? PrivatePath(folder) : refused;
}

bool PrivatePath::NearestFolder(const std::string& given, std::string& nearest, bool& missing)
{
    if (given.empty() || given[0] != '/')
        return false;
    std::deque<std::string> pending;
    PushLevels(pending, Normalized(given));
    std::string current = "/";
    int links = 0;
    std::string next;
    while (NextLevel(pending, current, next)) {
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0) {
            if (errno != ENOENT)
                return false;
            nearest = current;
            missing = true;
            return true;
        }
        if (S_ISLNK(info.st_mode)) {
            if ((info.st_uid != ::geteuid() && info.st_uid != 0) || ++links > kMaxLinks)
                return false;
            char target[PATH_MAX];
            const ssize_t length = ::readlink(next.c_str(), target, sizeof target);
            if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
                return false;
            if (target[0] == '/')
                current = "/";
            PushLevels(pending, std::string_view(target, static_cast<std::size_t>(length)));
            continue;
        }
        if (!S_ISDIR(info.st_mode))
            return false;
        current = next;
    }
    nearest = current;
    missing = false;
    return true;
}

PrivatePath PrivatePath::File(const std::string& path, const struct stat& info)
{
    PrivatePath found(path);
    found.mOthers = info.st_uid != ::geteuid();
    if (S_ISLNK(info.st_mode))
        found.mProblem = Problem::Symlink;
    else if (!S_ISREG(info.st_mode))
        found.mProblem = Problem::NotAFile;
    else if (found.mOthers)
        found.mProblem = Problem::NotYours;
    return found;
}

namespace {

// Whether a folder holds more than this user's: the root folder, or one
// above the home folder given (as the path gives it or where its links
// lead).
bool HoldsMoreThanTheUsers(const std::string& folder, const std::string& home)
{
    if (folder == "/")
        return true;
    if (home.empty() || home[0] != '/')
        return false;
    const std::string spelled = Normalized(home);
    char* resolved = ::realpath(spelled.c_str(), nullptr);
    const std::string real = resolved != nullptr ? resolved : spelled;
    std::free(resolved);
    for (const std::string& level : {spelled, real}) {
        if (level.rfind(folder + "/", 0) == 0)
            return true;
    }
    return false;
}

} // namespace

std::string PrivatePath::TakeAccessAway(const std::string& home) const
{
    return TakeAccessAway(home, PrivatePath());
}

std::string PrivatePath::TakeAccessAway(const std::string& home, const PrivatePath& alike) const
{
    if (mProblem != Problem::OpenToOthers || !mYours)
        return {};
    // Their rights are not the user's to change.
    if (HoldsMoreThanTheUsers(mPath, home))
        return {};
    if (!mStickyWouldDo)
        return "chmod 0700 " + ShellWord(mPath);
    std::vector<std::string> folders{mPath};
    const auto add = [&folders, &home](const std::string& folder) {
        if (!HoldsMoreThanTheUsers(folder, home) && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    for (const std::string& folder : mAlsoOpen)
        add(folder);
    if (alike.mProblem == Problem::OpenToOthers && alike.mYours && alike.mStickyWouldDo) {
        add(alike.mPath);
        for (const std::string& folder : alike.mAlsoOpen)
            add(folder);
    }
    std::string command = "chmod go-w";
    for (const std::string& folder : folders)
        command += " " + ShellWord(folder);
    return command;
}

bool PrivatePath::IsOnReadOnlyFileSystem() const
{
    struct statvfs info {};
    return !mPath.empty() && ::statvfs(mPath.c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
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
        case Problem::Symlink:
            return "the symlink " + mPath + ", above " + mBelow + ", belongs to another user";
        case Problem::CannotBeMade:
            return mPath + ", above " + mBelow + ", cannot be made" + reason;
        default:
            return mPath + ", above " + mBelow + ", cannot be reached" + reason;
        }
    }
    const std::string owner = mOthers ? " that belongs to another user" : "";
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
        return mPath + " is not a folder" + (mOthers ? " and belongs to another user" : "");
    case Problem::NotAFile:
        return mPath + " is not a regular file" + (mOthers ? " and belongs to another user" : "");
    case Problem::Symlink:
        return mPath + " is a symlink" + owner;
    case Problem::NotYours:
        return mPath + " belongs to another user";
    case Problem::OpenToOthers:
        // The words follow the rights that count: a group of one's are
        // nobody else's.
        return (mRights & 022) != 0 ? "others may write to " + mPath + " (mode " + ModeText(mMode) +
                                        (mStickyWouldDo ? ", without the sticky bit)" : ")")
                                  : "others may look into " + mPath + " (mode " + ModeText(mMode) + ")";
    case Problem::NoHome:
        // The instance lock's place comes from the password database
        // alone: a HOME that is set does not stand in for it.
        return mPath.empty() ? std::string("the password database gives this account no home folder (the instance "
                                           "lock does not follow HOME)")
                             : mPath + ", the home folder of this account, cannot be reached" + reason;
    }
    return {};
}

} // namespace Platform
