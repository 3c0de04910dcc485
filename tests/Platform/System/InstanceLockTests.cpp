#include "Platform/System/InstanceLock.h"

#include "Support/AccountFiles.h"
#include "Support/OtherUser.h"
#include "Support/PrivateMounts.h"
#include "TestEnvironment.h"

#include "Platform/System/InstanceChannel.h"
#include "Platform/System/UserFolders.h"
#include "Platform/Window/MessageBox.h"

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>

using namespace Platform;

namespace {

using TestSupport::kOtherUser;

class InstanceLockTest : public TestEnvironment {
protected:
    // The state a fresh process sees for the lock, as its exit code.
    static int StateInChild(const char* name)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            InstanceLock lock(name);
            ::_exit(static_cast<int>(lock.GetState()));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static constexpr int kHeld = static_cast<int>(InstanceLock::State::Held);
    static constexpr int kHeldElsewhere = static_cast<int>(InstanceLock::State::HeldElsewhere);
};

TEST_F(InstanceLockTest, AnotherProcessSeesTheLockUntilItIsReleased)
{
    {
        InstanceLock lock("Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent");
        ASSERT_EQ(lock.GetState(), InstanceLock::State::Held);
        EXPECT_EQ(lock.FilePath(), Sub("run/Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent.lock"));
        EXPECT_EQ(StateInChild("Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent"), kHeldElsewhere);
        EXPECT_EQ(StateInChild("OtherName"), kHeld);
    }
    EXPECT_EQ(StateInChild("Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent"), kHeld);
}

TEST_F(InstanceLockTest, ASecondLockInTheSameProcessIsRefused)
{
    InstanceLock first("name");
    InstanceLock second("name");
    EXPECT_EQ(first.GetState(), InstanceLock::State::Held);
    EXPECT_EQ(second.GetState(), InstanceLock::State::HeldElsewhere);
}

TEST_F(InstanceLockTest, ProcessExitReleasesTheLockWithoutCleanUp)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        auto* lock = new InstanceLock("crashy");
        const char state = static_cast<char>(lock->GetState());
        (void)!::write(ready[1], &state, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char state = -1;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(state, kHeld);
    {
        InstanceLock lock("crashy");
        EXPECT_EQ(lock.GetState(), InstanceLock::State::HeldElsewhere);
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    InstanceLock lock("crashy");
    EXPECT_EQ(lock.GetState(), InstanceLock::State::Held);
}

TEST_F(InstanceLockTest, NamesCannotLeaveTheRuntimeFolder)
{
    InstanceLock lock("../../escape");
    EXPECT_EQ(lock.GetState(), InstanceLock::State::Held);
    EXPECT_EQ(lock.FilePath(), Sub("run/.._.._escape.lock"));
}

TEST_F(InstanceLockTest, FailsWithoutAPrivateInstanceFolder)
{
    Set("KW_INSTANCE_DIR", Sub("missing/run"));
    InstanceLock lock("name");
    EXPECT_EQ(lock.GetState(), InstanceLock::State::Failed);
    EXPECT_LT(lock.Error(), 0);
    EXPECT_EQ(lock.Problem().GetProblem(), PrivatePath::Problem::CannotBeMade);
    EXPECT_NE(lock.Explain().find(Sub("missing/run")), std::string::npos) << lock.Explain();
}

// The way to the folders that would be made goes where each link leads, as
// making them would go, and ends without an answer where it cannot go on:
// at a file, in a loop of links, at another account's link.
TEST_F(InstanceLockTest, TheWayToMissingFoldersFollowsEachLinkAndEndsInALoop)
{
    ASSERT_EQ(::mkdir(Sub("a").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Sub("a/b").c_str(), 0700), 0);
    ASSERT_EQ(::close(::open(Sub("file").c_str(), O_WRONLY | O_CREAT, 0600)), 0);
    const std::pair<std::string, std::string> links[] = {
        {"absolute", Sub("a/b/missing/x")}, {"relative", "a/b"},   {"chain", "relative/../../chain2"},
        {"chain2", "./absolute"},           {"loop", "loop"},      {"ping", "pong"},
        {"pong", "./ping/x"},               {"tofile", "file/x"},  {"theirs", "a"},
    };
    for (const auto& [link, target] : links)
        ASSERT_EQ(::symlink(target.c_str(), Sub(link).c_str()), 0) << link;
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::lchown(Sub("theirs").c_str(), kOtherUser, TestSupport::kOtherGroup), 0);
    }
    struct Case {
        const char* path;
        bool found;
        const char* nearest;
        bool missing;
    };
    const Case cases[] = {
        {"a/b", true, "a/b", false},
        {"a/b/one/two", true, "a/b", true},
        {"absolute/y", true, "a/b", true},
        {"relative/../b/one", true, "a/b", true},
        {"chain", true, "a/b", true},
        {"loop/x", false, "", false},
        {"ping", false, "", false},
        {"tofile/y", false, "", false},
        {"theirs/b/one", !asRoot, "a/b", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string nearest;
        bool missing = false;
        ASSERT_EQ(PrivatePath::NearestFolder(Sub(c.path), nearest, missing), c.found);
        if (c.found) {
            EXPECT_EQ(nearest, Sub(c.nearest));
            EXPECT_EQ(missing, c.missing);
        }
    }
}

// What another account put where the instance folder belongs (in a sticky
// folder such as /tmp, where the user cannot remove it) is named for what
// it is, and the way out is a folder elsewhere, never to remove it.
TEST_F(InstanceLockTest, AnotherAccountsThingWhereTheFolderBelongsIsNotTheUsersToRemove)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const struct {
        const char* name;
        std::function<void(const std::string& place)> make;
        const char* said;
    } cases[] = {
        {"folder", [](const std::string& place) { ASSERT_EQ(::mkdir(place.c_str(), 0700), 0); },
         " belongs to another user"},
        {"file", [](const std::string& place) { Write(place, ""); }, " is not a folder and belongs to another user"},
        {"fifo", [](const std::string& place) { ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0); },
         " is not a folder and belongs to another user"},
        {"symlink",
         [this](const std::string& place) { ASSERT_EQ(::symlink(Sub("run").c_str(), place.c_str()), 0); },
         " is a symlink that belongs to another user"},
    };
    ASSERT_EQ(::mkdir(Sub("sticky").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(Sub("sticky").c_str(), 01777), 0);
    const std::string place = Sub("sticky/kw-runtime");
    Set("KW_INSTANCE_DIR", place);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(place);
        c.make(place);
        ASSERT_EQ(::lchown(place.c_str(), kOtherUser, kOtherUser), 0);
        InstanceLock lock("name");
        EXPECT_EQ(lock.GetState(), InstanceLock::State::Failed);
        EXPECT_EQ(lock.Explain(), place + c.said + "; set KW_INSTANCE_DIR to a folder of your own (mode 0700)");
    }
    EXPECT_FALSE(std::filesystem::exists(Sub("run/name.lock"))) << "nothing made through a link";
}

// The lock and the socket are in the place taken once: what changes around
// it afterwards does not part them.
TEST_F(InstanceLockTest, TheSocketGoesWhereTheLockWasTaken)
{
    InstanceLock lock("Name", UserFolders::InstancesUnder(Sub("home"), "bench-2"));
    ASSERT_EQ(lock.GetState(), InstanceLock::State::Held) << lock.Explain();
    const std::string folder = Sub("home/.local/state/kw-instances");
    EXPECT_EQ(lock.FilePath(), folder + "/Name@bench-2.lock");
    Set("KW_INSTANCE_DIR", Sub("elsewhere"));
    Set("HOME", Sub("elsewhere"));
    EXPECT_EQ(InstanceSocketPath("Name", lock.Place()), folder + "/Name@bench-2.sock");
}

// A lock that a running instance of an earlier build holds is found by a
// newer one: the machine's name that the files carry, a keyed hash of its
// id, stays as it was from one build to the next.
TEST_F(InstanceLockTest, ALockNamedAsEarlierBuildsNameItIsFound)
{
    const struct {
        const char* id;
        const char* name;
    } cases[] = {
        {"5c2f0e8a91b34d6e8f7a0b1c2d3e4f50", "0ae0a0d5413c5833"},
        {"c0ffee00c0ffee00c0ffee00c0ffee00", "b27eade4d7e63c24"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The test's own id where the machine's would be.
        const std::string idFile = Sub("machine-id");
        Write(idFile, std::string(c.id) + "\n");
        const std::string host = UserFolders::NameOfMachine(UserFolders::MachineId({idFile}));
        EXPECT_EQ(host, c.name);

        // The earlier build's lock, held by another process.
        const std::string folder = Sub("home/.local/state/kw-instances");
        std::filesystem::create_directories(folder);
        for (const char* level : {"home/.local", "home/.local/state", "home/.local/state/kw-instances"})
            ASSERT_EQ(::chmod(Sub(level).c_str(), 0700), 0) << level;
        const std::string file =
            folder + "/Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent@" + std::string(c.name) + ".lock";
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t holder = ::fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            ::close(ready[0]);
            const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const char held = descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
            (void)!::write(ready[1], &held, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char held = 0;
        EXPECT_EQ(::read(ready[0], &held, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(held, 1) << file;
        {
            InstanceLock lock("Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent",
                              UserFolders::InstancesUnder(Sub("home"), host));
            EXPECT_EQ(lock.FilePath(), file);
            EXPECT_EQ(lock.GetState(), InstanceLock::State::HeldElsewhere) << lock.Explain();
        }
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    }
}

// A home folder that cannot hold the lock fails closed, with the way out.
TEST_F(InstanceLockTest, AMissingHomeFolderFailsNamingIt)
{
    InstanceLock lock("name", UserFolders::InstancesUnder(Sub("nonexistent"), "h"));
    EXPECT_EQ(lock.GetState(), InstanceLock::State::Failed);
    EXPECT_EQ(lock.Explain(), Sub("nonexistent") + ", the home folder of this account, cannot be reached (No such "
                                                   "file or directory); set KW_INSTANCE_DIR to a folder of your own "
                                                   "(mode 0700)");
    EXPECT_FALSE(std::filesystem::exists(Sub("nonexistent")));
    EXPECT_EQ(InstanceSocketPath("name", lock.Place()), "");
}

// A folder of the user's own that others may change, above the instance
// folder or the instance folder itself, is mended in place: another
// KW_INSTANCE_DIR would have to be given to every run.
TEST_F(InstanceLockTest, AFolderOfTheUsersThatOthersMayChangeFailsNamingItAndTheWayOut)
{
    const struct {
        const char* name;
        const char* folder; // made with the mode
        mode_t mode;
        const char* given;  // KW_INSTANCE_DIR
        std::string said;   // after the folder's path
        const char* command;
    } cases[] = {
        {"above", "shared", 0777, "shared/run", ", above " + Sub("shared/run") + " (mode 0777, without the sticky bit)",
         "chmod go-w"},
        {"itself", "own", 0705, "own", " (mode 0705)", "chmod 0700"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::mkdir(Sub(c.folder).c_str(), 0700), 0);
        ASSERT_EQ(::chmod(Sub(c.folder).c_str(), c.mode), 0);
        Set("KW_INSTANCE_DIR", Sub(c.given));
        InstanceLock lock("name");
        EXPECT_EQ(lock.GetState(), InstanceLock::State::Failed);
        const std::string opening = c.mode & 022 ? "others may write to " : "others may look into ";
        EXPECT_EQ(lock.Explain(), opening + Sub(c.folder) + c.said + "; take their access away: " + c.command + " " +
                                      Sub(c.folder));
    }
    EXPECT_FALSE(std::filesystem::exists(Sub("shared/run")));
}

struct LockFileCase {
    const char* name;
    std::function<void(const std::string& lockFile)> prepare;
    PrivatePath::Problem problem;
    bool needsRoot = false;
};

// The folder is private, but what stands at the lock file's place is not a
// plain file of this user's: nothing is locked, made or followed.
TEST_F(InstanceLockTest, ALockFileThatIsNotThisUsersOwnFileFailsNamingIt)
{
    const LockFileCase cases[] = {
        {"symlink to a file",
         [this](const std::string& file) {
             Write(Sub("target"), "");
             ASSERT_EQ(::symlink(Sub("target").c_str(), file.c_str()), 0);
         },
         PrivatePath::Problem::Symlink},
        {"dangling symlink",
         [this](const std::string& file) { ASSERT_EQ(::symlink(Sub("target").c_str(), file.c_str()), 0); },
         PrivatePath::Problem::Symlink},
        {"folder", [](const std::string& file) { ASSERT_EQ(::mkdir(file.c_str(), 0700), 0); },
         PrivatePath::Problem::NotAFile},
        {"fifo", [](const std::string& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         PrivatePath::Problem::NotAFile},
        {"another user's file",
         [](const std::string& file) {
             Write(file, "");
             ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherUser), 0);
         },
         PrivatePath::Problem::NotYours, true},
    };
    const std::string file = Sub("run/name.lock");
    bool leftOut = false;
    for (const LockFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            leftOut = true;
            continue;
        }
        std::filesystem::remove_all(file);
        std::filesystem::remove_all(Sub("target"));
        c.prepare(file);
        InstanceLock lock("name");
        EXPECT_EQ(lock.GetState(), InstanceLock::State::Failed);
        EXPECT_EQ(lock.Problem().Path(), file);
        EXPECT_EQ(lock.Problem().GetProblem(), c.problem);
        EXPECT_EQ(lock.Explain().rfind(file, 0), 0u) << lock.Explain();
        // Another account's file is not the user's to remove.
        EXPECT_EQ(lock.Explain().find("remove it") != std::string::npos, !c.needsRoot) << lock.Explain();
        EXPECT_NE(lock.Explain().find("set KW_INSTANCE_DIR"), std::string::npos) << lock.Explain();
        EXPECT_EQ(std::filesystem::exists(Sub("target")), std::string(c.name) == "symlink to a file")
            << "nothing made through a link";
    }
    if (leftOut)
        GTEST_SKIP() << "the case of another user's file needs root";
}

// On a read-only file system (a home mounted so, a live system) nothing can
// be made, removed or written: a lock file that is there is locked through a
// descriptor open for reading, and where none is, the way out is a folder
// elsewhere, not one that cannot be made or a file that cannot be removed.
TEST_F(InstanceLockTest, OnAReadOnlyFileSystemTheLockFileThereIsLockedAndElseTheWayOutIsElsewhere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a mount namespace of its own";
    TestSupport::PrivateMounts mounts;
    if (mounts.Error() != 0)
        GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(mounts.Error());
    const std::string readOnly = Sub("read-only");
    ASSERT_EQ(::mkdir(readOnly.c_str(), 0700), 0);
    const std::string name = "Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent";
    const std::string remedy = "; set KW_INSTANCE_DIR to a folder of your own (mode 0700) on a file system that is "
                               "not read-only";
    mounts.Run([&] {
        ASSERT_EQ(::mount("tmpfs", readOnly.c_str(), "tmpfs", 0, "mode=0700"), 0) << std::strerror(errno);
        ASSERT_EQ(::mkdir((readOnly + "/run").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((readOnly + "/empty").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((readOnly + "/open").c_str(), 0700), 0);
        ASSERT_EQ(::chmod((readOnly + "/open").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((readOnly + "/shared").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((readOnly + "/shared/run").c_str(), 0700), 0);
        ASSERT_EQ(::chmod((readOnly + "/shared").c_str(), 0777), 0);
        Write(readOnly + "/run/" + name + ".lock", "");
        ASSERT_EQ(::mount(nullptr, readOnly.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
    });

    Set("KW_INSTANCE_DIR", readOnly + "/run");
    mounts.Run([&] {
        InstanceLock lock(name);
        EXPECT_EQ(lock.GetState(), InstanceLock::State::Held) << lock.Explain();
        EXPECT_EQ(StateInChild(name.c_str()), kHeldElsewhere);
    });
    mounts.Run([&] { EXPECT_EQ(StateInChild(name.c_str()), kHeld) << "released with its holder"; });

    struct Case {
        const char* name;
        std::string folder;
        std::string explained;
    };
    // Rights that no chmod can take away there either.
    const std::string unchangeable = "; its file system is read-only: set KW_INSTANCE_DIR to a folder of your own "
                                     "(mode 0700) on a file system that is not read-only";
    const Case cases[] = {
        {"no lock file", readOnly + "/empty",
         readOnly + "/empty cannot be written (Read-only file system)" + remedy},
        {"no instance folder", readOnly + "/missing",
         readOnly + "/missing cannot be made (Read-only file system)" + remedy},
        {"an instance folder others may look into", readOnly + "/open",
         "others may look into " + readOnly + "/open (mode 0755)" + unchangeable},
        {"a folder above that others may write to", readOnly + "/shared/run",
         "others may write to " + readOnly + "/shared, above " + readOnly +
             "/shared/run (mode 0777, without the sticky bit)" + unchangeable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set("KW_INSTANCE_DIR", c.folder);
        mounts.Run([&] {
            InstanceLock lock(name);
            EXPECT_EQ(lock.GetState(), InstanceLock::State::Failed);
            EXPECT_EQ(lock.Explain(), c.explained);
        });
    }
    // A configuration folder there is told the same of its own variable.
    mounts.Run([&] {
        const PrivatePath config =
            PrivatePath::ProtectedFolder(readOnly + "/shared/run", PrivatePath::Creation::NeverMake);
        EXPECT_EQ(UserFolders::ConfigRemedy(config), "its file system is read-only: set XDG_CONFIG_HOME to a folder "
                                                     "of your own (mode 0700) on a file system that is not read-only");
        // One that cannot be made there is told in the words of the lock's
        // line, which say why already.
        const PrivatePath missing =
            PrivatePath::ProtectedFolder(readOnly + "/missing/Vantor", PrivatePath::Creation::MakeWhenMissing);
        ASSERT_EQ(missing.GetProblem(), PrivatePath::Problem::CannotBeMade) << missing.Describe();
        EXPECT_EQ(missing.Describe() + "; " + UserFolders::ConfigRemedy(missing),
                  readOnly + "/missing, above " + readOnly + "/missing/Vantor, cannot be made (Read-only file system)" +
                      "; set XDG_CONFIG_HOME to a folder of your own (mode 0700) on a file system that is not "
                      "read-only");
    });
    // The same below a home folder on a read-only file system.
    mounts.Run([&] {
        InstanceLock lock(name, UserFolders::InstancesUnder(readOnly, "h"));
        EXPECT_EQ(lock.GetState(), InstanceLock::State::Failed);
        EXPECT_EQ(lock.Explain(), readOnly + "/.local, above " + readOnly +
                                      "/.local/state/kw-instances, cannot be made (Read-only file system)" + remedy);
    });
}

// A folder in the home folder that belongs to another account (root's,
// where a program run with sudo made its files there) is not the user's to
// make anything in, nor would a folder elsewhere mend it for the other
// programs that use it: the line names the topmost such folder and its
// owner, and gives the command that gives it back with everything in it.
// What lies outside the home folder keeps the advice it had.
TEST_F(InstanceLockTest, AFolderOfAnotherAccountInTheHomeFolderIsToldWithTheCommandThatGivesItBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another account";
    const std::string owner = TestSupport::OtherUsersName();
    ASSERT_FALSE(owner.empty()) << "the other account has no name";
    const std::string home = Sub("home");
    const std::string instances = home + "/.local/state/kw-instances";
    const auto theirs = [](const std::string& folder, mode_t mode) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << folder;
        ASSERT_EQ(::chmod(folder.c_str(), mode), 0) << folder;
        ASSERT_EQ(::chown(folder.c_str(), kOtherUser, TestSupport::kOtherGroup), 0) << folder;
    };
    struct Case {
        const char* name;
        std::function<void()> prepare;
        // The place, as the judgement would find it; root may make
        // anything anywhere, so where another user could not make the
        // folder, the judgement is given.
        std::function<UserFolders::InstancePlace()> place;
        std::string said;
        std::string theirs; // empty: today's advice
        std::string remedy = {};
    };
    const std::string own = "set KW_INSTANCE_DIR to a folder of your own (mode 0700)";
    const Case cases[] = {
        {"the instance folder cannot be made in their folder",
         [&] {
             ASSERT_EQ(::mkdir((home + "/.local").c_str(), 0700), 0);
             theirs(home + "/.local/state", 0755);
         },
         [&] {
             return UserFolders::InstancePlace{PrivatePath(instances, PrivatePath::Problem::CannotBeMade, EACCES), "h",
                                               home};
         },
         instances + " cannot be made (Permission denied)", home + "/.local/state"},
        {"their folder above cannot be looked into",
         [&] { theirs(home + "/.local", 0700); },
         [&] {
             return UserFolders::InstancePlace{
                 PrivatePath(home + "/.local/state", PrivatePath::Problem::CannotBeReached, EACCES), "h", home};
         },
         home + "/.local/state cannot be reached (Permission denied)", home + "/.local"},
        {"the instance folder theirs",
         [&] {
             ASSERT_EQ(::mkdir((home + "/.local").c_str(), 0700), 0);
             ASSERT_EQ(::mkdir((home + "/.local/state").c_str(), 0700), 0);
             theirs(instances, 0700);
         },
         [&] { return UserFolders::InstancesUnder(home, "h"); }, instances + " belongs to another user", instances},
        {"a folder above theirs, with what is in it",
         [&] {
             theirs(home + "/.local", 0755);
             theirs(home + "/.local/state", 0755);
         },
         [&] { return UserFolders::InstancesUnder(home, "h"); },
         home + "/.local, above " + instances + ", belongs to another user", home + "/.local"},
        {"outside the home folder",
         [&] { theirs(Sub("elsewhere"), 0755); },
         [&] {
             return UserFolders::InstancePlace{
                 PrivatePath(Sub("elsewhere/run"), PrivatePath::Problem::CannotBeMade, EACCES), "", home};
         },
         Sub("elsewhere/run") + " cannot be made (Permission denied)", "",
         Sub("elsewhere") + ", the folder it would be made in, belongs to " + owner + ": " + own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* made : {"home/.local", "elsewhere"})
            std::filesystem::remove_all(Sub(made));
        c.prepare();
        InstanceLock lock("name", c.place());
        EXPECT_EQ(lock.GetState(), InstanceLock::State::Failed);
        const std::string remedy = c.theirs.empty()
            ? c.remedy
            : c.theirs + ", in your home folder, belongs to " + owner +
                  ": give it back with everything in it: sudo chown -R root: " + c.theirs +
                  "; without sudo, ask the machine's administrator to give it back to you, or " + own;
        EXPECT_EQ(lock.Explain(), c.said + "; " + remedy);
    }
}

// A home whose folders need the same change is told every one of them in
// one line, the configuration folders' too, where its links lead
// included: one run tells them all. Nothing is made meanwhile.
TEST_F(InstanceLockTest, EveryFolderOfTheHomeThatNeedsTheSameChangeIsNamedInOneCommand)
{
    const std::string home = Sub("home");
    const auto open = [](const std::string& folder) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << folder;
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0) << folder;
    };
    ::unsetenv("XDG_CONFIG_HOME");
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string folders;
    };
    const Case cases[] = {
        {"the state folders and the configuration folder",
         [&] {
             open(home + "/.local");
             open(home + "/.local/state");
             open(home + "/.config");
         },
         home + "/.local " + home + "/.local/state " + home + "/.config"},
        {"a configuration folder of links to a folder of dotfiles",
         [&] {
             open(home + "/.local");
             open(home + "/.local/state");
             open(home + "/dotfiles");
             open(home + "/dotfiles/config");
             ASSERT_EQ(::symlink("dotfiles/config", (home + "/.config").c_str()), 0);
         },
         home + "/.local " + home + "/.local/state " + home + "/dotfiles " + home + "/dotfiles/config"},
        {"a missing level ends the search",
         [&] {
             open(home + "/.local");
             ASSERT_EQ(::mkdir((home + "/.config").c_str(), 0700), 0);
         },
         home + "/.local"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* made : {".local", ".config", "dotfiles"})
            std::filesystem::remove_all(home + "/" + made);
        c.prepare();
        InstanceLock lock("name", UserFolders::InstancesUnder(home, "h"));
        EXPECT_EQ(lock.GetState(), InstanceLock::State::Failed);
        EXPECT_EQ(lock.Explain(), "others may write to " + home + "/.local, above " + home +
                                      "/.local/state/kw-instances (mode 0777, without the sticky bit); take their "
                                      "access away: chmod go-w " + c.folders);
        EXPECT_FALSE(std::filesystem::exists(home + "/.local/state/kw-instances")) << "nothing made";
        EXPECT_EQ(std::filesystem::exists(home + "/.local/state"), std::string(c.name) != "a missing level ends the search")
            << "nothing made";
    }
}

// The punctuation joined to a word or a command, which its line holds past
// the width where the word or the command fits without it: a '(' before it
// and up to two of ';', ',', '.' and ')' after it.
std::size_t JoinedPunctuation(std::string_view word)
{
    std::size_t joined = !word.empty() && word.front() == '(' ? 1 : 0;
    for (std::size_t after = 0;
         after < 2 && word.size() > joined && std::string_view(";,.)").find(word.back()) != std::string_view::npos;
         ++after) {
        word.remove_suffix(1);
        ++joined;
    }
    return joined;
}

} // namespace

// The start-up box shows the advice in lines of its own breaking, and a
// user types what it shows: a command or a path broken inside would be
// read with a blank there ("sudo chown -R ann: /home/" then "ann/.local").
// Whatever the length of the home folder's path, every break of the
// advice falls on a blank, and no line is longer than a box's but for the
// punctuation joined to a command or a word that fills its line.
TEST_F(InstanceLockTest, TheStartUpBoxBreaksEveryAdviceAtBlanksAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another account and for a mount namespace of its own";
    TestSupport::PrivateMounts mounts;
    if (mounts.Error() != 0)
        GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(mounts.Error());
    ::unsetenv("XDG_CONFIG_HOME");
    // Every break at a blank, which the box leaves out, except inside a
    // word longer than a line: that one is broken after a '/'.
    const auto checkBroken = [](const std::string& explained) {
        const std::string text = "Cannot tell whether another instance runs, so no device is touched: " + explained;
        std::size_t at = 0;
        for (const std::string& line : MessageBox::WrapLines(text)) {
            const bool alone = line.rfind("sudo chown -R ", 0) == 0 || line.rfind("chmod ", 0) == 0 ||
                               line.find(' ') == std::string::npos;
            EXPECT_LE(line.size() - (alone ? JoinedPunctuation(line) : 0), MessageBox::kLineLimit) << line;
            ASSERT_EQ(text.compare(at, line.size(), line), 0) << "lost at " << at << ": " << line;
            at += line.size();
            if (at == text.size())
                break;
            if (text[at] == ' ') {
                ++at;
                continue;
            }
            const std::size_t wordStart = text.rfind(' ', at) + 1;
            const std::size_t wordEnd = std::min(text.find(' ', at), text.size());
            EXPECT_GT(wordEnd - wordStart, MessageBox::kLineLimit)
                << "a word that fits broken: " << text.substr(wordStart, wordEnd - wordStart);
            EXPECT_EQ(line.back(), '/') << line;
        }
        EXPECT_EQ(at, text.size());
    };
    const std::string readOnly = Sub("ro");
    ASSERT_EQ(::mkdir(readOnly.c_str(), 0700), 0);
    std::vector<std::string> readOnlyHomes;
    mounts.Run([&] {
        ASSERT_EQ(::mount("tmpfs", readOnly.c_str(), "tmpfs", 0, "mode=0700"), 0) << std::strerror(errno);
        for (std::size_t length = 1; length <= 40; ++length) {
            readOnlyHomes.push_back(readOnly + "/" + std::string(length, 'r'));
            ASSERT_EQ(::mkdir(readOnlyHomes.back().c_str(), 0700), 0);
        }
        ASSERT_EQ(::mount(nullptr, readOnly.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
    });
    for (std::size_t length = 1; length <= 40; ++length) {
        SCOPED_TRACE("a home folder name of " + std::to_string(length) + " characters");
        const std::string home = Sub(std::string(length, 'h'));
        ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
        Set("HOME", home);
        {
            SCOPED_TRACE("a folder of another account's");
            ASSERT_EQ(::mkdir((home + "/.local").c_str(), 0700), 0);
            ASSERT_EQ(::mkdir((home + "/.local/state").c_str(), 0755), 0);
            ASSERT_EQ(::chown((home + "/.local/state").c_str(), kOtherUser, TestSupport::kOtherGroup), 0);
            InstanceLock lock("name", UserFolders::InstancePlace{
                                          PrivatePath(home + "/.local/state/kw-instances",
                                                      PrivatePath::Problem::CannotBeMade, EACCES),
                                          "h", home});
            ASSERT_EQ(lock.GetState(), InstanceLock::State::Failed);
            ASSERT_NE(lock.Explain().find("sudo chown -R root: " + home + "/.local/state;"), std::string::npos)
                << lock.Explain();
            checkBroken(lock.Explain());
            std::filesystem::remove_all(home + "/.local");
        }
        {
            SCOPED_TRACE("three folders that others may change");
            for (const char* folder : {"/.local", "/.local/state", "/.config"}) {
                ASSERT_EQ(::mkdir((home + folder).c_str(), 0700), 0);
                ASSERT_EQ(::chmod((home + folder).c_str(), 0777), 0);
            }
            InstanceLock lock("name", UserFolders::InstancesUnder(home, "h"));
            ASSERT_EQ(lock.GetState(), InstanceLock::State::Failed);
            ASSERT_NE(lock.Explain().find("chmod go-w " + home + "/.local " + home + "/.local/state " + home +
                                          "/.config"),
                      std::string::npos)
                << lock.Explain();
            checkBroken(lock.Explain());
        }
        mounts.Run([&] {
            SCOPED_TRACE("a read-only file system");
            InstanceLock lock("name", UserFolders::InstancesUnder(readOnlyHomes[length - 1], "h"));
            ASSERT_EQ(lock.GetState(), InstanceLock::State::Failed);
            ASSERT_NE(lock.Explain().find("not read-only"), std::string::npos) << lock.Explain();
            checkBroken(lock.Explain());
        });
    }
}

namespace {

// The lines of a text as a box (72 columns) and as the status bar (70)
// break it: every command given that fits on a line stands whole on a line
// of its own, with the ';' or the parentheses joined to it even where they
// pass the width; no other line does but a word that fits without its
// punctuation; and the lines joined by blanks give the text back where no
// word is longer than a line.
void ExpectCommandsWhole(const std::string& text, const std::vector<std::string>& commands)
{
    constexpr std::size_t kStatusBarColumns = 70;
    for (const std::size_t limit : {MessageBox::kLineLimit, kStatusBarColumns}) {
        SCOPED_TRACE("lines of " + std::to_string(limit) + " columns: " + text);
        const std::vector<std::string> lines = MessageBox::WrapLines(text, limit);
        std::string joined;
        for (const std::string& line : lines)
            joined += (joined.empty() ? "" : " ") + line;
        std::size_t longest = 0;
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find(' ', start), text.size());
            longest = std::max(longest, end - start - JoinedPunctuation(text.substr(start, end - start)));
            start = end + 1;
        }
        if (longest <= limit) {
            EXPECT_EQ(joined, text);
        }
        const auto holdsAlone = [](const std::string& line, const std::string& command) {
            return line == command || line == command + ";" || line == "(" + command + ")";
        };
        for (const std::string& line : lines) {
            const bool command = std::any_of(commands.begin(), commands.end(), [&](const std::string& given) {
                return holdsAlone(line, given);
            });
            if (!command) {
                EXPECT_LE(line.size() - (line.find(' ') == std::string::npos ? JoinedPunctuation(line) : 0), limit)
                    << line;
            }
        }
        for (const std::string& command : commands) {
            ASSERT_NE(text.find(command), std::string::npos) << command;
            if (command.size() > limit)
                continue;
            const bool whole = std::any_of(lines.begin(), lines.end(),
                                           [&](const std::string& line) { return holdsAlone(line, command); });
            EXPECT_TRUE(whole) << "not whole on a line of its own: " << command;
        }
    }
}

} // namespace

// Advice with a command to type, as the code makes it for account names of
// 1 to 32 characters in home folders of several lengths, reads in a box
// and in the status bar with each command whole on a line of its own: one
// taken in halves is typed without "sudo", or "NAME:" at a line's end is
// read as the sentence's.
TEST_F(InstanceLockTest, EveryAdvisedCommandStandsWholeOnALineOfItsOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for account files of its own and to act as their accounts";
    if (const std::string why = TestSupport::WhyAccountFilesAreNotRead(); !why.empty())
        GTEST_SKIP() << why;
    const std::string owner = TestSupport::OtherUsersName();
    ASSERT_FALSE(owner.empty()) << "the other account has no name";
    TestSupport::PrivateMounts mounts;
    if (mounts.Error() != 0)
        GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(mounts.Error());
    constexpr uid_t kFirst = 42300;
    const auto nameOf = [](std::size_t length) {
        std::string name = "k";
        for (std::size_t i = 1; i < length; ++i)
            name += static_cast<char>('a' + i % 26);
        return name;
    };
    const std::string theirs = Sub("theirs");
    ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0);
    ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, TestSupport::kOtherGroup), 0);
    std::string accounts = "root:x:0:0:root:/root:/bin/sh\n" + owner + ":x:" + std::to_string(kOtherUser) + ":" +
                           std::to_string(TestSupport::kOtherGroup) + "::/nonexistent:/bin/sh\n";
    for (std::size_t length = 1; length <= 32; ++length)
        accounts += nameOf(length) + ":x:" + std::to_string(kFirst + length) + ":" + std::to_string(kFirst) +
                    "::" + Sub("home-of-" + nameOf(length)) + ":/bin/sh\n";
    ASSERT_EQ(TestSupport::BindAccountFiles(mounts, mRoot, accounts, "root:x:0:\n"), 0);
    ::unsetenv("XDG_CONFIG_HOME");
    for (std::size_t length = 1; length <= 32; ++length) {
        const std::string name = nameOf(length);
        const uid_t user = kFirst + static_cast<uid_t>(length);
        for (const std::size_t filler : {1, 10, 24}) {
            SCOPED_TRACE(name + " in a home folder with a level of " + std::to_string(filler) + " characters");
            std::filesystem::remove_all(Sub("h"));
            const std::string home = Sub("h/" + std::string(filler, 'd') + "/" + name);
            std::filesystem::create_directories(home);
            ASSERT_EQ(::chown(home.c_str(), user, kFirst), 0);
            Set("HOME", home);
            const std::string config = home + "/.config";
            ASSERT_EQ(::mkdir(config.c_str(), 0755), 0);
            ASSERT_EQ(::chown(config.c_str(), kOtherUser, TestSupport::kOtherGroup), 0);
            const std::string local = home + "/.local";
            ASSERT_EQ(::mkdir(local.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(local.c_str(), 0777), 0);
            ASSERT_EQ(::chown(local.c_str(), user, kFirst), 0);
            const std::string instances = Sub("instances");
            std::filesystem::remove_all(instances);
            ASSERT_EQ(::mkdir(instances.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(instances.c_str(), 0777), 0);
            ASSERT_EQ(::chown(instances.c_str(), user, kFirst), 0);
            std::string giveBack;
            std::string accessAbove;
            std::string accessItself;
            std::string otherHome;
            mounts.Run([&] {
                std::thread([&] {
                    ASSERT_EQ(::syscall(SYS_setresgid, -1, kFirst, -1), 0);
                    ASSERT_EQ(::syscall(SYS_setresuid, -1, user, -1), 0);
                    ::syscall(SYS_setfsuid, 0);
                    ::syscall(SYS_setfsgid, 0);
                    const PrivatePath folder = UserFolders::AppConfigFolder("Vantor", "TORVEX Updater");
                    giveBack = "torvex-updater: the settings and the window's placement are neither read nor "
                               "saved, and keep their defaults: " +
                               folder.Describe() + "; " + UserFolders::ConfigRemedy(folder);
                    InstanceLock above("name", UserFolders::InstancesUnder(home, "h"));
                    accessAbove = above.Explain();
                    InstanceLock itself("name", UserFolders::InstancePlace{
                                                    PrivatePath::Folder(instances, PrivatePath::Creation::NeverMake),
                                                    {}, home});
                    accessItself = itself.Explain();
                    Set("HOME", theirs);
                    otherHome = UserFolders::AnotherAccountsHome(theirs + "/.config");
                    Set("HOME", home);
                    ASSERT_EQ(::syscall(SYS_setresuid, -1, 0, -1), 0);
                    ASSERT_EQ(::syscall(SYS_setresgid, -1, 0, -1), 0);
                }).join();
            });
            if (HasFatalFailure())
                return;
            ExpectCommandsWhole(giveBack, {"sudo chown -R " + name + ": " + config});
            ExpectCommandsWhole(accessAbove, {"chmod go-w " + local});
            ExpectCommandsWhole(accessItself, {"chmod 0700 " + instances});
            ExpectCommandsWhole(otherHome, {"su - " + name});
        }
    }
}

// An account that the password database does not name has no home folder
// there, whatever HOME says, and is told so. Where the instance folder
// cannot be made because the folder that would hold it is another
// account's, that folder and its owner are named: in the account's own
// HOME (root's .local/state, after a program run with sudo) with the
// command that gives it back, with the account's number and its group's,
// since chown takes no "NUMBER:"; elsewhere with the advice to choose a
// folder of its own, also where more folders are missing below it. Making
// it with mode 0700 is what cannot be done. A link on the way leads where
// the folders would be made: the folder named is the one there, never the
// one that holds the link.
TEST_F(InstanceLockTest, AFolderThatCannotBeMadeInAnotherAccountsFolderNamesThatFolderAndItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as an account without a name";
    constexpr uid_t kNameless = 54321;
    constexpr gid_t kNamelessGroup = 54322;
    if (::getpwuid(kNameless) != nullptr)
        GTEST_SKIP() << "the password database names " << kNameless;
    // The account reaches the test's folders.
    ASSERT_EQ(::chmod(mRoot.c_str(), 0755), 0);
    const std::string home = Sub("home");
    ASSERT_EQ(::chown(home.c_str(), kNameless, kNamelessGroup), 0);
    ASSERT_EQ(::mkdir((home + "/.local").c_str(), 0700), 0);
    ASSERT_EQ(::chown((home + "/.local").c_str(), kNameless, kNamelessGroup), 0);
    ASSERT_EQ(::mkdir((home + "/.local/state").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Sub("roots").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Sub("own").c_str(), 0700), 0);
    ASSERT_EQ(::chown(Sub("own").c_str(), kNameless, kNamelessGroup), 0);
    ASSERT_EQ(::mkdir(Sub("shared").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(Sub("shared").c_str(), 01777), 0);
    // Root's links, which the way follows: dangling ones into a folder of the
    // account's own with a level missing there, absolute, relative and as a
    // chain, one whose ".." is taken where it leads, and ones into a folder
    // of root's, dangling and not.
    ASSERT_EQ(::mkdir(Sub("own/sub").c_str(), 0700), 0);
    ASSERT_EQ(::chown(Sub("own/sub").c_str(), kNameless, kNamelessGroup), 0);
    const std::pair<std::string, std::string> links[] = {
        {"roots/dangling", Sub("own/missing/x")},
        {"roots/relative", "../own/missing/x"},
        {"roots/chain", "../roots/relative"},
        {"roots/up", Sub("own/sub")},
        {"own/dangling", Sub("roots/one/x")},
        {"own/chain", "./dangling"},
        {"own/roots", "../roots"},
    };
    for (const auto& [link, target] : links)
        ASSERT_EQ(::symlink(target.c_str(), Sub(link).c_str()), 0) << link;
    const std::string own = "set KW_INSTANCE_DIR to a folder of your own (mode 0700)";
    struct Case {
        const char* name;
        const char* instanceDir; // nullptr: unset
        std::string told;
    };
    const Case cases[] = {
        {"no home folder in the password database", nullptr,
         "the password database gives this account no home folder (the instance lock does not follow HOME); " + own},
        {"in a folder of root's in HOME", ".local/state/kw-instances",
         home + "/.local/state/kw-instances cannot be made (Permission denied); " + home +
             "/.local/state, in your home folder, belongs to root: give it back with everything in it: sudo chown "
             "-R 54321:54322 " +
             home + "/.local/state; without sudo, ask the machine's administrator to give it back to you, or " + own},
        {"in a folder of root's elsewhere", "../roots/kw-instances",
         Sub("roots/kw-instances") + " cannot be made (Permission denied); " + Sub("roots") +
             ", the folder it would be made in, belongs to root: " + own},
        {"two levels missing in a folder of root's elsewhere", "../roots/one/kw-instances",
         Sub("roots/one/kw-instances") + " cannot be made (No such file or directory); " + Sub("roots") +
             ", the folder its missing folders would be made in, belongs to root: " + own},
        {"three levels missing in a folder of root's elsewhere", "../roots/one/two/kw-instances",
         Sub("roots/one/two/kw-instances") + " cannot be made (No such file or directory); " + Sub("roots") +
             ", the folder its missing folders would be made in, belongs to root: " + own},
        {"levels missing in a folder of its own elsewhere", "../own/one/two/kw-instances",
         Sub("own/one/two/kw-instances") + " cannot be made (No such file or directory); make it with mode 0700, "
                                           "or " + own},
        {"levels missing in a folder of root's that everybody may make folders in", "../shared/one/kw-instances",
         Sub("shared/one/kw-instances") + " cannot be made (No such file or directory); make it with mode 0700, "
                                          "or " + own},
        {"a dangling link in a folder of root's into a folder of its own", "../roots/dangling/kw-instances",
         Sub("roots/dangling/kw-instances") + " cannot be made (No such file or directory); make it with mode "
                                              "0700, or " + own},
        {"a dangling relative link into a folder of its own", "../roots/relative/kw-instances",
         Sub("roots/relative/kw-instances") + " cannot be made (No such file or directory); make it with mode "
                                              "0700, or " + own},
        {"a chain of links into a folder of its own", "../roots/chain/kw-instances",
         Sub("roots/chain/kw-instances") + " cannot be made (No such file or directory); make it with mode 0700, "
                                           "or " + own},
        {"a link whose \"..\" leads into a folder of its own", "../roots/up/../one/kw-instances",
         Sub("roots/up/../one/kw-instances") + " cannot be made (No such file or directory); make it with mode "
                                               "0700, or " + own},
        {"a dangling link in a folder of its own into a folder of root's", "../own/dangling/kw-instances",
         Sub("own/dangling/kw-instances") + " cannot be made (No such file or directory); " + Sub("roots") +
             ", the folder its missing folders would be made in, belongs to root: " + own},
        {"a chain of links in a folder of its own into a folder of root's", "../own/chain/two/kw-instances",
         Sub("own/chain/two/kw-instances") + " cannot be made (No such file or directory); " + Sub("roots") +
             ", the folder its missing folders would be made in, belongs to root: " + own},
        {"a link in a folder of its own to a folder of root's", "../own/roots/kw-instances",
         Sub("own/roots/kw-instances") + " cannot be made (Permission denied); " + Sub("roots") +
             ", the folder it would be made in, belongs to root: " + own},
    };
    Set("HOME", home);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.instanceDir != nullptr)
            Set("KW_INSTANCE_DIR", c.instanceDir[0] == '.' && c.instanceDir[1] == '.'
                                       ? Sub(std::string(c.instanceDir).substr(3))
                                       : home + "/" + c.instanceDir);
        else
            ::unsetenv("KW_INSTANCE_DIR");
        std::string told;
        // A thread of its own takes the account, for its files too: the raw
        // system calls change the calling thread alone.
        std::thread([&] {
            ASSERT_EQ(::syscall(SYS_setresgid, -1, kNamelessGroup, -1), 0);
            ASSERT_EQ(::syscall(SYS_setresuid, -1, kNameless, -1), 0);
            InstanceLock lock("name", UserFolders::Instances());
            EXPECT_EQ(lock.GetState(), InstanceLock::State::Failed);
            told = lock.Explain();
            ASSERT_EQ(::syscall(SYS_setresuid, -1, 0, -1), 0);
            ASSERT_EQ(::syscall(SYS_setresgid, -1, 0, -1), 0);
        }).join();
        EXPECT_EQ(told, c.told);
    }
}
