#include "Platform/System/UserFolders.h"

#include "Support/AccountFiles.h"
#include "Support/OtherUser.h"
#include "Support/PrivateMounts.h"
#include "TestEnvironment.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <utility>

using namespace Platform;

namespace {

class UserFoldersTest : public TestEnvironment {
protected:
    static mode_t Mode(const std::string& path)
    {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
};

struct FallbackCase {
    const char* variable;
    const char* value; // nullptr: unset
    bool given;        // the value itself is the answer, else the fallback
};

TEST_F(UserFoldersTest, BaseFoldersFallBackWhenUnsetEmptyOrRelative)
{
    const FallbackCase cases[] = {
        {"XDG_CONFIG_HOME", "/abs/config", true}, {"XDG_CONFIG_HOME", nullptr, false},
        {"XDG_CONFIG_HOME", "", false},           {"XDG_CONFIG_HOME", "rel/config", false},
        {"XDG_DATA_HOME", "/abs/data", true},     {"XDG_DATA_HOME", nullptr, false},
        {"XDG_DATA_HOME", "", false},             {"XDG_DATA_HOME", "./data", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + (c.value ? c.value : "(unset)"));
        if (c.value) {
            Set(c.variable, c.value);
        } else {
            ::unsetenv(c.variable);
        }
        const bool config = std::string(c.variable) == "XDG_CONFIG_HOME";
        const std::string got = config ? UserFolders::ConfigHome() : UserFolders::DataHome();
        const std::string fallback = Sub(config ? "home/.config" : "home/.local/share");
        EXPECT_EQ(got, c.given ? std::string(c.value) : fallback);
    }
}

TEST_F(UserFoldersTest, HomeComesFromTheAccountWhenUnset)
{
    EXPECT_EQ(UserFolders::Home(), Sub("home"));
    ::unsetenv("HOME");
    const std::string home = UserFolders::Home();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(home[0], '/');
}

TEST_F(UserFoldersTest, AppFolderIsMadeFromValidNamesWithPrivateMode)
{
    const std::string folder = UserFolders::AppFolder(UserFolders::Base::Data, "Vantor", "TORVEX/Updater");
    EXPECT_EQ(folder, Sub("data/Vantor/TORVEX_Updater"));
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_EQ(UserFolders::AppFolder(UserFolders::Base::Config, "..", "x"), Sub("config/__/x"));
}

TEST_F(UserFoldersTest, RuntimeFolderIsTheGivenPrivateFolder)
{
    EXPECT_EQ(UserFolders::Runtime(), Sub("run"));
    Set("XDG_RUNTIME_DIR", Sub("new-run"));
    EXPECT_EQ(UserFolders::Runtime(), Sub("new-run"));
    EXPECT_EQ(Mode(Sub("new-run")), 0700u);
}

TEST_F(UserFoldersTest, RuntimeFolderFallsBackWhenTheGivenOneIsNotPrivate)
{
    const std::string fallback = Sub("tmp/kw-runtime-" + std::to_string(::geteuid()));
    ASSERT_EQ(::chmod(Sub("run").c_str(), 0755), 0);
    EXPECT_EQ(UserFolders::Runtime(), fallback);
    EXPECT_EQ(Mode(fallback), 0700u);
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(UserFolders::Runtime(), fallback);
    Set("XDG_RUNTIME_DIR", "relative/run");
    EXPECT_EQ(UserFolders::Runtime(), fallback);
}

TEST_F(UserFoldersTest, RuntimeFallbackThatSomeoneElsePreparedIsRefused)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string fallback = Sub("tmp/kw-runtime-" + std::to_string(::geteuid()));
    ASSERT_EQ(::mkdir(Sub("elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(Sub("elsewhere").c_str(), fallback.c_str()), 0);
    EXPECT_EQ(UserFolders::Runtime(), "");
    ASSERT_EQ(::unlink(fallback.c_str()), 0);
    ASSERT_EQ(::mkdir(fallback.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(fallback.c_str(), 0777), 0);
    EXPECT_EQ(UserFolders::Runtime(), "");
}

// The instance folder comes from the account, whatever variables a
// launcher set or left out; KW_INSTANCE_DIR alone stands in for it.
TEST_F(UserFoldersTest, TheAccountsHomeFolderIsThePasswordDatabasesWhateverHomeSays)
{
    passwd entry {};
    passwd* found = nullptr;
    std::vector<char> buffer(16 * 1024);
    ASSERT_EQ(::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found), 0);
    ASSERT_NE(found, nullptr);
    for (const char* home : {"/", "/elsewhere", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(home != nullptr ? home : "(unset)");
        if (home != nullptr) {
            Set("HOME", home);
        } else {
            ::unsetenv("HOME");
        }
        EXPECT_EQ(UserFolders::AccountHome(), found->pw_dir);
    }
    EXPECT_FALSE(UserFolders::MachineName().empty());

    // Whoever set it meant the programs to meet there: a relative one is
    // refused, not replaced by the usual folder.
    Set("KW_INSTANCE_DIR", "relative/run");
    const PrivatePath relative = UserFolders::Instances().folder;
    EXPECT_EQ(relative.GetProblem(), PrivatePath::Problem::NotAbsolute);
    EXPECT_EQ(relative.Path(), "relative/run");
    Set("KW_INSTANCE_DIR", Sub("run"));
    const UserFolders::InstancePlace given = UserFolders::Instances();
    EXPECT_EQ(given.folder.Path(), Sub("run"));
    EXPECT_EQ(given.FilePath("name", ".lock"), Sub("run/name.lock")) << "no host in a folder of KW_INSTANCE_DIR";
}

// The place in the home folder: made private, in folders that only the user
// or root can change, with the machine's name in its files' names; nothing
// that a session or another account makes or removes elsewhere (/run/user,
// /tmp) takes part in the choice.
TEST_F(UserFoldersTest, TheInstanceFolderIsInTheHomeFolderWithTheMachinesNameInItsFiles)
{
    const std::string home = Sub("home");
    const std::string folder = home + "/.local/state/kw-instances";
    const UserFolders::InstancePlace place = UserFolders::InstancesUnder(home, "bench-2");
    ASSERT_TRUE(place.folder.IsUsable()) << place.folder.Describe();
    EXPECT_EQ(place.folder.Path(), folder);
    EXPECT_EQ(place.FilePath("Name", ".lock"), folder + "/Name@bench-2.lock");
    EXPECT_EQ(place.FilePath("../Name", ".sock"), folder + "/.._Name@bench-2.sock");
    EXPECT_EQ(UserFolders::InstancePlace({place.folder, "a/b", home}).FilePath("N", ".lock"), folder + "/N@a_b.lock");
    for (const std::string& level : {home + "/.local", home + "/.local/state", folder}) {
        EXPECT_EQ(Mode(level), 0700u) << level;
    }
    // Levels that stand already may be read by others.
    std::filesystem::remove_all(home + "/.local");
    ASSERT_EQ(::mkdir((home + "/.local").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((home + "/.local").c_str(), 0755), 0);
    EXPECT_TRUE(UserFolders::InstancesUnder(home, "bench-2").folder.IsUsable());
    EXPECT_EQ(Mode(home + "/.local/state"), 0700u);

    // The home folder itself is the system's to make.
    const PrivatePath missing = UserFolders::InstancesUnder(Sub("gone"), "h").folder;
    EXPECT_EQ(missing.GetProblem(), PrivatePath::Problem::NoHome);
    EXPECT_EQ(missing.Error(), ENOENT);
    EXPECT_EQ(missing.Describe(),
              Sub("gone") + ", the home folder of this account, cannot be reached (No such file or directory)");
    EXPECT_FALSE(std::filesystem::exists(Sub("gone")));
    EXPECT_EQ(UserFolders::InstancesUnder("", "h").folder.GetProblem(), PrivatePath::Problem::NoHome);
    EXPECT_EQ(UserFolders::InstancesUnder("", "h").folder.Describe(),
              "the password database gives this account no home folder (the instance lock does not follow HOME)");

    // A home folder that others may change is named as the folder above.
    ASSERT_EQ(::chmod(home.c_str(), 0777), 0);
    const PrivatePath open = UserFolders::InstancesUnder(home, "h").folder;
    EXPECT_EQ(open.GetProblem(), PrivatePath::Problem::OpenToOthers);
    EXPECT_EQ(open.Path(), home);
    EXPECT_EQ(open.Below(), folder);
}

struct FolderCase {
    const char* name;
    // Puts something in the folder's place, or nothing.
    std::function<void(const std::string& folder)> prepare;
    PrivatePath::Problem problem;
    // Only root can give a folder to another user.
    bool needsRoot = false;
    // What stands there is another account's: not the user's to remove.
    bool others = false;
};

using TestSupport::kOtherUser;

// What stands in the place of the instance folder, in the home folder or
// where KW_INSTANCE_DIR names it, is taken for. Nothing is made through a
// link or in a folder of someone else's.
TEST_F(UserFoldersTest, AnInstanceFolderThatIsNotPrivateIsRefusedWithItsReason)
{
    const auto makeFolder = [](mode_t mode) {
        return [mode](const std::string& folder) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
        };
    };
    const auto ofAnotherAccount = [](std::function<void(const std::string&)> make) {
        return [make](const std::string& folder) {
            make(folder);
            ASSERT_EQ(::lchown(folder.c_str(), kOtherUser, kOtherUser), 0);
        };
    };
    const auto link = [this](const std::string& folder) {
        ::mkdir(Sub("shared").c_str(), 0700);
        ASSERT_EQ(::chmod(Sub("shared").c_str(), 01777), 0);
        ASSERT_EQ(::symlink(Sub("shared").c_str(), folder.c_str()), 0);
    };
    const FolderCase cases[] = {
        {"missing", [](const std::string&) {}, PrivatePath::Problem::None},
        {"private", makeFolder(0700), PrivatePath::Problem::None},
        {"read only", makeFolder(0500), PrivatePath::Problem::None},
        {"writable by others", makeFolder(0777), PrivatePath::Problem::OpenToOthers},
        // Its group has another member: nobody, whose own group it is.
        {"readable by a group with another member",
         [makeFolder](const std::string& folder) {
             makeFolder(0750)(folder);
             ASSERT_EQ(::chown(folder.c_str(), ::geteuid(), TestSupport::kOtherGroup), 0);
         },
         PrivatePath::Problem::OpenToOthers, true},
        {"regular file", [](const std::string& folder) { Write(folder, "x"); }, PrivatePath::Problem::NotAFolder},
        {"symlink to a shared folder", link, PrivatePath::Problem::Symlink},
        {"dangling symlink",
         [this](const std::string& folder) { ASSERT_EQ(::symlink(Sub("nowhere").c_str(), folder.c_str()), 0); },
         PrivatePath::Problem::Symlink},
        {"made first by another account", ofAnotherAccount(makeFolder(0700)), PrivatePath::Problem::NotYours, true,
         true},
        {"another account's file", ofAnotherAccount([](const std::string& folder) { Write(folder, ""); }),
         PrivatePath::Problem::NotAFolder, true, true},
        {"another account's FIFO",
         ofAnotherAccount([](const std::string& folder) { ASSERT_EQ(::mkfifo(folder.c_str(), 0600), 0); }),
         PrivatePath::Problem::NotAFolder, true, true},
        {"another account's symlink", ofAnotherAccount(link), PrivatePath::Problem::Symlink, true, true},
    };
    const std::string home = Sub("home");
    ASSERT_TRUE(UserFolders::InstancesUnder(home, "h").folder.IsUsable());
    const std::string inHome = home + "/.local/state/kw-instances";
    const std::string given = Sub("given");
    bool leftOut = false;
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            leftOut = true;
            continue;
        }
        std::filesystem::remove_all(Sub("shared"));
        for (const std::string& place : {inHome, given}) {
            std::filesystem::remove_all(place);
            c.prepare(place);
        }
        const PrivatePath chosen = UserFolders::InstancesUnder(home, "h").folder;
        EXPECT_EQ(chosen.Path(), inHome);
        EXPECT_EQ(chosen.GetProblem(), c.problem) << chosen.Describe();
        Set("KW_INSTANCE_DIR", given);
        const PrivatePath named = UserFolders::Instances().folder;
        EXPECT_EQ(named.Path(), given);
        EXPECT_EQ(named.GetProblem(), c.problem) << named.Describe();
        EXPECT_EQ(named.BelongsToOthers(), c.others);
        if (c.problem != PrivatePath::Problem::None) {
            EXPECT_NE(named.Describe().find(given), std::string::npos) << named.Describe();
            EXPECT_EQ(named.Describe().find("belongs to another user") != std::string::npos, c.others)
                << named.Describe();
        }
    }

    Set("KW_INSTANCE_DIR", Sub("missing/instances"));
    const PrivatePath unmade = UserFolders::Instances().folder;
    EXPECT_EQ(unmade.GetProblem(), PrivatePath::Problem::CannotBeMade);
    EXPECT_EQ(unmade.Error(), ENOENT);
    if (leftOut)
        GTEST_SKIP() << "the cases of another account need root";
}

struct AboveCase {
    const char* name;
    // Makes "above" (with "above/below" inside, in which the instance
    // folder is asked for) in its state.
    std::function<void(const std::string& above)> prepare;
    PrivatePath::Problem problem;
    // The folder named, relative to the test's folder; empty for "above".
    const char* named = "";
    bool needsRoot = false;
};

// Another account that may rename a folder above the instance folder, or
// re-point a link on the way to it, can move the folder away while a lock
// is held in it and let a second run make a fresh one. Every folder above
// counts, as the path gives it and where its links lead, and nothing is
// made under one that fails.
TEST_F(UserFoldersTest, AnInstanceFolderUnderAFolderOthersCanChangeIsRefusedNamingThatFolder)
{
    const auto folder = [](mode_t mode, uid_t owner = ::geteuid(), gid_t group = ::geteuid()) {
        return [mode, owner, group](const std::string& above) {
            ASSERT_EQ(::mkdir(above.c_str(), 0700), 0);
            ASSERT_EQ(::mkdir((above + "/below").c_str(), 0700), 0);
            ASSERT_EQ(::chown(above.c_str(), owner, group), 0);
            ASSERT_EQ(::chmod(above.c_str(), mode), 0);
        };
    };
    // "above" a link to "target", made by the folder function, with the
    // link given to the owner.
    const auto linkTo = [this](std::function<void(const std::string&)> make, const std::string& target,
                               uid_t owner = ::geteuid()) {
        return [this, make, target, owner](const std::string& above) {
            make(Sub("target"));
            ASSERT_EQ(::symlink(target.c_str(), above.c_str()), 0);
            ASSERT_EQ(::lchown(above.c_str(), owner, owner), 0);
        };
    };
    const AboveCase cases[] = {
        {"private", folder(0700), PrivatePath::Problem::None},
        {"readable by all", folder(0755), PrivatePath::Problem::None},
        {"writable by all, sticky", folder(01777), PrivatePath::Problem::None},
        {"writable by all", folder(0777), PrivatePath::Problem::OpenToOthers},
        // Its group has another member: nobody, whose own group it is.
        {"writable by a group with another member", folder(0770, ::geteuid(), TestSupport::kOtherGroup),
         PrivatePath::Problem::OpenToOthers, "", true},
        {"another account's", folder(0755, kOtherUser), PrivatePath::Problem::NotYours, "", true},
        {"another account's, sticky", folder(01777, kOtherUser), PrivatePath::Problem::NotYours, "", true},
        {"a link to a folder writable by all", linkTo(folder(0777), Sub("target")),
         PrivatePath::Problem::OpenToOthers, "target"},
        {"a relative link to a folder writable by all", linkTo(folder(0777), "target"),
         PrivatePath::Problem::OpenToOthers, "target"},
        {"a link through \"..\" to a folder writable by all", linkTo(folder(0777), "./target/below/../../target"),
         PrivatePath::Problem::OpenToOthers, "target"},
        {"a link to a private folder", linkTo(folder(0700), Sub("target")), PrivatePath::Problem::None},
        // Another account could re-point it at will, in a folder that
        // passes, even where the kernel would follow it.
        {"another account's link to a private folder", linkTo(folder(0700), Sub("target"), kOtherUser),
         PrivatePath::Problem::Symlink, "", true},
        {"root's link to a private folder", linkTo(folder(0700), Sub("target"), 0), PrivatePath::Problem::None, "",
         true},
    };
    bool leftOut = false;
    for (const AboveCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            leftOut = true;
            continue;
        }
        std::filesystem::remove_all(Sub("above"));
        std::filesystem::remove_all(Sub("target"));
        c.prepare(Sub("above"));
        const std::string named = *c.named ? Sub(c.named) : Sub("above");
        for (const char* level : {"/below/instances", "/below/deeper/instances"}) {
            SCOPED_TRACE(level);
            const std::string given = Sub("above") + level;
            if (std::string(level).find("deeper") != std::string::npos) {
                ASSERT_EQ(::mkdir(Sub("above/below/deeper").c_str(), 0700), 0);
            }
            Set("KW_INSTANCE_DIR", given);
            const PrivatePath chosen = UserFolders::Instances().folder;
            EXPECT_EQ(chosen.GetProblem(), c.problem) << chosen.Describe();
            if (c.problem == PrivatePath::Problem::None) {
                EXPECT_EQ(chosen.Path(), given);
                continue;
            }
            EXPECT_TRUE(chosen.IsAbove());
            EXPECT_EQ(chosen.Path(), named);
            EXPECT_EQ(chosen.Below(), given);
            EXPECT_NE(chosen.Describe().find(named + ", above " + given), std::string::npos) << chosen.Describe();
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(given))) << "nothing made";
        }
        // The same for a home folder there, and for the runtime folder.
        if (c.problem != PrivatePath::Problem::None) {
            const PrivatePath home = UserFolders::InstancesUnder(Sub("above/below"), "h").folder;
            EXPECT_EQ(home.GetProblem(), c.problem) << home.Describe();
            EXPECT_FALSE(std::filesystem::exists(Sub("above/below/.local")));
            Set("XDG_RUNTIME_DIR", Sub("above/below/run"));
            EXPECT_EQ(UserFolders::Runtime(), Sub("tmp/kw-runtime-" + std::to_string(::geteuid())));
            Set("XDG_RUNTIME_DIR", Sub("run"));
        }
    }
    if (leftOut)
        GTEST_SKIP() << "the cases of another account need root";
}

struct ConfigCase {
    const char* name;
    // Makes the configuration folder "config" in its state.
    std::function<void(const std::string& config)> prepare;
    PrivatePath::Problem problem;
    // The folder named, relative to the test's folder.
    const char* named = "config";
    bool needsRoot = false;
};

// The configuration folders are judged as the folders above the instance
// folder are: what another account has or may change is neither read nor
// written, and nothing is made in it.
TEST_F(UserFoldersTest, AConfigurationFolderThatOthersHaveOrMayChangeIsNotUsed)
{
    const auto folder = [](mode_t mode, uid_t owner = ::geteuid()) {
        return [mode, owner](const std::string& config) {
            ASSERT_EQ(::mkdir(config.c_str(), 0700), 0);
            ASSERT_EQ(::chown(config.c_str(), owner, owner), 0);
            ASSERT_EQ(::chmod(config.c_str(), mode), 0);
        };
    };
    const ConfigCase cases[] = {
        {"missing", [](const std::string&) {}, PrivatePath::Problem::None},
        {"private", folder(0700), PrivatePath::Problem::None},
        {"readable by all", folder(0755), PrivatePath::Problem::None},
        {"writable by all, sticky", folder(01777), PrivatePath::Problem::None},
        {"writable by all", folder(0777), PrivatePath::Problem::OpenToOthers},
        {"another account's", folder(0755, kOtherUser), PrivatePath::Problem::NotYours, "config", true},
        {"the company's folder another account's",
         [folder](const std::string& config) {
             folder(0700)(config);
             folder(0755, kOtherUser)(config + "/Vantor");
         },
         PrivatePath::Problem::NotYours, "config/Vantor", true},
        {"the product's folder writable by all",
         [folder](const std::string& config) {
             folder(0700)(config);
             folder(0700)(config + "/Vantor");
             folder(0777)(config + "/Vantor/TORVEX Updater");
         },
         PrivatePath::Problem::OpenToOthers, "config/Vantor/TORVEX Updater"},
        {"another account's link to a private folder",
         [this, folder](const std::string& config) {
             folder(0700)(Sub("mine"));
             ASSERT_EQ(::symlink(Sub("mine").c_str(), config.c_str()), 0);
             ASSERT_EQ(::lchown(config.c_str(), kOtherUser, kOtherUser), 0);
         },
         PrivatePath::Problem::Symlink, "config", true},
        {"the user's link to a private folder",
         [this, folder](const std::string& config) {
             folder(0700)(Sub("mine"));
             ASSERT_EQ(::symlink(Sub("mine").c_str(), config.c_str()), 0);
         },
         PrivatePath::Problem::None},
    };
    bool leftOut = false;
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            leftOut = true;
            continue;
        }
        std::filesystem::remove_all(Sub("config"));
        std::filesystem::remove_all(Sub("mine"));
        c.prepare(Sub("config"));
        const PrivatePath app = UserFolders::AppConfigFolder("Vantor", "TORVEX Updater");
        const PrivatePath registry = UserFolders::ConfigFolder("kw-registry", PrivatePath::Creation::NeverMake);
        EXPECT_EQ(app.GetProblem(), c.problem) << app.Describe();
        if (c.problem == PrivatePath::Problem::None) {
            EXPECT_EQ(app.Path(), Sub("config/Vantor/TORVEX Updater"));
            EXPECT_TRUE(std::filesystem::is_directory(Sub("config/Vantor/TORVEX Updater")));
            EXPECT_EQ(registry.GetProblem(), PrivatePath::Problem::CannotBeMade) << "missing, and not made";
            EXPECT_EQ(registry.Error(), ENOENT);
            continue;
        }
        EXPECT_EQ(app.Path(), Sub(c.named));
        EXPECT_NE(app.Describe().find(Sub(c.named)), std::string::npos) << app.Describe();
        if (std::string(c.named) != "config/Vantor/TORVEX Updater") {
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Sub("config/Vantor/TORVEX Updater"))))
                << "nothing made";
        }
        EXPECT_FALSE(std::filesystem::exists(Sub("mine/Vantor"))) << "nothing made through the link";
        if (std::string(c.named) == "config") {
            EXPECT_EQ(registry.GetProblem(), c.problem) << registry.Describe();
        }
    }
    if (leftOut)
        GTEST_SKIP() << "the cases of another account need root";
}

// The command that takes others' access away from a folder of the user's
// own is one that a shell runs as given; a folder above the home folder,
// as the path gives it or where a link leads, holds more than the user's,
// and is left to a folder elsewhere.
TEST_F(UserFoldersTest, TakingOthersAccessAwayIsAdvisedForTheUsersOwnFolderBelowTheHome)
{
    ASSERT_EQ(::mkdir(Sub("it's open").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(Sub("it's open").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(Sub("it's open/below").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(Sub("it's open").c_str(), Sub("link").c_str()), 0);
    Set("KW_INSTANCE_DIR", Sub("it's open/below/instances"));
    const PrivatePath refused = UserFolders::Instances().folder;
    ASSERT_EQ(refused.GetProblem(), PrivatePath::Problem::OpenToOthers) << refused.Describe();
    const std::string command = "chmod go-w '" + Sub("it'\\''s open") + "'";
    const struct {
        const char* name;
        std::string home;
        std::string command;
    } cases[] = {
        {"home elsewhere", Sub("home"), command},
        {"no home", "", command},
        {"home below it", Sub("it's open/below"), ""},
        {"home below it through a link", Sub("link/below"), ""},
        {"home itself", Sub("it's open"), command},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refused.TakeAccessAway(c.home), c.command);
    }
    Set("KW_INSTANCE_DIR", Sub("it's open"));
    EXPECT_EQ(UserFolders::Instances().folder.TakeAccessAway(Sub("home")), "chmod 0700 '" + Sub("it'\\''s open") + "'");
}

struct GroupCase {
    const char* name;
    gid_t group;
    bool accessList; // one that gives another account the group's rights
    bool usable;
};

// Where every account has a group of its own, the folders that programs
// make are open to that group (0775): its rights are nobody else's when
// the user is its one member, and such a folder is the user's, wherever
// it stands. A group with another member, or none, or one that the
// databases cannot tell, is judged as others; so is one behind an access
// list, whose group bits show the list's mask. The databases are files of
// the test's own, in a mount namespace of its own.
TEST_F(UserFoldersTest, AGroupWhoseOneMemberIsTheUserIsNobodyElse)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for account files of its own";
    if (const std::string why = TestSupport::WhyAccountFilesAreNotRead(); !why.empty())
        GTEST_SKIP() << why;
    TestSupport::PrivateMounts mounts;
    if (mounts.Error() != 0)
        GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(mounts.Error());
    // Numbered apart from every group that other tests judge: a group's
    // members are worked out once per run.
    constexpr uid_t kMate = 42200;
    ASSERT_EQ(TestSupport::BindAccountFiles(mounts, mRoot,
                                            "root:x:0:0:root:/root:/bin/sh\n"
                                            "mate:x:42200:42102:mate:/nonexistent:/bin/sh\n",
                                            "root:x:0:\n"
                                            "solo:x:42101:root\n"
                                            "primary:x:42102:root\n"
                                            "listed:x:42103:root,mate\n"
                                            "empty:x:42104:\n"
                                            "ghost:x:42105:root,nosuch\n"),
              0);
    const GroupCase cases[] = {
        {"the user alone, in its member list", 42101, false, true},
        {"another account's primary group", 42102, false, false},
        {"another account in its member list", 42103, false, false},
        {"no member", 42104, false, false},
        {"a name of no account in its member list", 42105, false, false},
        {"missing from the group database", 42106, false, false},
        {"the user alone, behind an access list", 42101, true, false},
    };
    bool noAccessLists = false;
    mounts.Run([&] {
        for (const GroupCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Folder "g" at `mode` of the group, with "g/below" in it.
            const auto make = [&](mode_t mode) {
                std::filesystem::remove_all(Sub("g"));
                ASSERT_EQ(::mkdir(Sub("g").c_str(), 0700), 0);
                ASSERT_EQ(::mkdir(Sub("g/below").c_str(), 0700), 0);
                ASSERT_EQ(::chown(Sub("g").c_str(), ::geteuid(), c.group), 0);
                ASSERT_EQ(::chmod(Sub("g").c_str(), mode), 0);
                if (c.accessList) {
                    const int error = TestSupport::GiveAccessList(Sub("g"), kMate);
                    noAccessLists = error == EOPNOTSUPP;
                    ASSERT_TRUE(error == 0 || noAccessLists) << std::strerror(error);
                }
            };
            const PrivatePath::Problem expected = c.usable ? PrivatePath::Problem::None
                                                           : PrivatePath::Problem::OpenToOthers;
            // Above the instance folder, and the configuration folder.
            make(0775);
            if (noAccessLists)
                continue;
            Set("KW_INSTANCE_DIR", Sub("g/below/instances"));
            const PrivatePath above = UserFolders::Instances().folder;
            EXPECT_EQ(above.GetProblem(), expected) << above.Describe();
            EXPECT_EQ(above.Path(), c.usable ? Sub("g/below/instances") : Sub("g"));
            Set("XDG_CONFIG_HOME", Sub("g"));
            const PrivatePath app = UserFolders::AppConfigFolder("Vantor", "TORVEX Updater");
            EXPECT_EQ(app.GetProblem(), expected) << app.Describe();
            const PrivatePath registry = UserFolders::ConfigFolder("kw-registry", PrivatePath::Creation::NeverMake);
            EXPECT_EQ(registry.GetProblem(), c.usable ? PrivatePath::Problem::CannotBeMade : expected)
                << registry.Describe();
            // The instance folder itself, open to the group alone.
            for (const mode_t mode : {0770, 0750}) {
                make(mode);
                Set("KW_INSTANCE_DIR", Sub("g"));
                const PrivatePath itself = UserFolders::Instances().folder;
                EXPECT_EQ(itself.GetProblem(), expected) << itself.Describe();
            }
            // Open to all for looking, and to the group for writing: the
            // words follow the rights that count.
            make(0775);
            Set("KW_INSTANCE_DIR", Sub("g"));
            const PrivatePath itself = UserFolders::Instances().folder;
            EXPECT_EQ(itself.GetProblem(), PrivatePath::Problem::OpenToOthers);
            EXPECT_EQ(itself.Describe(), (c.usable ? "others may look into " : "others may write to ") + Sub("g") +
                                             " (mode 0775)");
        }
    });
    if (noAccessLists)
        GTEST_SKIP() << "the file system keeps no access lists";
}

TEST_F(UserFoldersTest, DocumentsFromVariableUserDirsOrHome)
{
    EXPECT_EQ(UserFolders::Documents(), Sub("home/Documents"));
    EXPECT_TRUE(std::filesystem::is_directory(Sub("home/Documents")));
    ASSERT_EQ(::mkdir(Sub("config").c_str(), 0700), 0);
    Write(Sub("config/user-dirs.dirs"),
          "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ(UserFolders::Documents(), Sub("home/Papers"));
    Set("XDG_DOCUMENTS_DIR", Sub("docs"));
    EXPECT_EQ(UserFolders::Documents(), Sub("docs"));
}

// The machine is named by its id, which stays while it runs, and only by
// its host name, which may change meanwhile, when no file holds a valid id.
TEST_F(UserFoldersTest, TheMachineIsNamedByTheFirstValidIdElseByItsHostName)
{
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const std::string id = "3d1219c7c4c5404aaa1f6d2a48adfda4";
    const std::string other = "0123456789abcdef0123456789abcdef";
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> files; // nullopt: missing
        std::string expected;                          // empty: the host name
    };
    const Case cases[] = {
        {"an id with its line end", {id + "\n", other + "\n"}, id},
        {"an id without a line end", {id}, id},
        {"the first file missing", {std::nullopt, other + "\n"}, other},
        {"the first file empty", {"", other + "\n"}, other},
        {"the first file not yet written", {"uninitialized\n", other + "\n"}, other},
        {"all zeros", {std::string(32, '0') + "\n", other + "\n"}, other},
        {"upper-case digits", {"3D1219C7C4C5404AAA1F6D2A48ADFDA4\n", other + "\n"}, other},
        {"a digit short", {id.substr(1) + "\n"}, ""},
        {"a digit too many", {id + "5\n"}, ""},
        {"more after the line end", {id + "\n\n"}, ""},
        {"no file", {std::nullopt, std::nullopt}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            paths.push_back(Sub("machine-id-" + std::to_string(i)));
            std::filesystem::remove(paths.back());
            if (c.files[i])
                Write(paths.back(), *c.files[i]);
        }
        EXPECT_EQ(UserFolders::MachineId(paths), c.expected.empty() ? std::string(host) : c.expected);
    }
    // A folder where the id belongs is no id either.
    ASSERT_EQ(::mkdir(Sub("folder-id").c_str(), 0700), 0);
    EXPECT_EQ(UserFolders::MachineId({Sub("folder-id"), Sub("machine-id-none")}), host);
}

// The files' names carry a keyed hash of the id, never the id itself: the
// same for every run, another for another machine.
TEST_F(UserFoldersTest, TheMachinesNameInFileNamesHidesItsId)
{
    const std::string id = "3d1219c7c4c5404aaa1f6d2a48adfda4";
    const std::string name = UserFolders::NameOfMachine(id);
    EXPECT_EQ(name.size(), 16u);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    EXPECT_EQ(name, UserFolders::NameOfMachine(id));
    EXPECT_NE(name, UserFolders::NameOfMachine("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(id.find(name), std::string::npos);
    EXPECT_EQ(name, "907caeb1b24ffad3") << "the name stays the same from one version to the next";
}

// The name in the instance files' names is that of the id the machine
// keeps: a made-up one here, bound over the machine's own files in a mount
// namespace of the test's own, so that the test neither reads nor shows
// this machine's id.
TEST_F(UserFoldersTest, TheMachinesNameIsThatOfTheIdItKeeps)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a mount namespace of its own";
    std::vector<std::string> idFiles;
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
        if (std::filesystem::is_regular_file(file))
            idFiles.push_back(file);
    if (idFiles.empty())
        GTEST_SKIP() << "this machine keeps no id for the test to stand in for";
    TestSupport::PrivateMounts mounts;
    if (mounts.Error() != 0)
        GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(mounts.Error());
    const std::string id = "5c2f0e8a91b34d6e8f7a0b1c2d3e4f50";
    Write(Sub("machine-id"), id + "\n");
    std::string name;
    mounts.Run([&] {
        for (const std::string& file : idFiles)
            ASSERT_EQ(::mount(Sub("machine-id").c_str(), file.c_str(), nullptr, MS_BIND, nullptr), 0)
                << file << ": " << std::strerror(errno);
        name = UserFolders::MachineName();
    });
    EXPECT_EQ(name, UserFolders::NameOfMachine(id));
}

// A HOME that "su -m", "su -p" or "sudo -E" left in place is another
// account's folder: for a path in it, the words name the cause, this
// account's own home folder and the way out; for any other path, or a HOME
// of this account's, there are none.
TEST_F(UserFoldersTest, AHomeOfAnotherAccountIsToldForPathsInIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another account";
    const std::string theirs = Sub("theirs");
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(::chown(theirs.c_str(), TestSupport::kOtherUser, TestSupport::kOtherGroup), 0);
    const std::string name = TestSupport::OtherUsersName();
    ASSERT_FALSE(name.empty()) << "the other account has no name";
    const std::string advice = "HOME names " + theirs + ", which belongs to another account (" + name +
                               "), not this account's (root) own home folder, " + UserFolders::AccountHome() +
                               ": start the updater from a login shell of root (su - root)";
    struct Case {
        const char* home;
        std::string path;
        bool told;
    };
    const Case cases[] = {
        {"theirs", theirs + "/.config", true},
        {"theirs", theirs, true},
        {"theirs/", theirs + "/.config/kw-registry", true},
        {"theirs", theirs + "-too/.config", false},
        {"theirs", Sub("config"), false},
        {"home", Sub("home/.config"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.home) + " " + c.path);
        Set("HOME", Sub(c.home));
        EXPECT_EQ(UserFolders::AnotherAccountsHome(c.path), c.told ? advice : std::string());
    }
    ::unsetenv("HOME");
    EXPECT_EQ(UserFolders::AnotherAccountsHome(theirs), "");
}

// A configuration folder in the home folder under a folder of another
// account's (root's, where a program run with sudo made its files there)
// is told with the command that gives it back with everything in it:
// another XDG_CONFIG_HOME would leave it broken for every other program.
// One outside the home folder keeps the advice it had.
TEST_F(UserFoldersTest, AConfigurationFolderOfAnotherAccountInTheHomeIsToldHowToGiveItBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another account";
    const std::string owner = TestSupport::OtherUsersName();
    ASSERT_FALSE(owner.empty()) << "the other account has no name";
    const auto theirs = [](const std::string& folder) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << folder;
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0) << folder;
        ASSERT_EQ(::chown(folder.c_str(), kOtherUser, TestSupport::kOtherGroup), 0) << folder;
    };
    const std::string config = Sub("home/.config");
    struct Case {
        const char* name;
        const char* configHome; // nullptr: unset, so in the home folder
        std::function<void()> prepare;
        std::function<PrivatePath()> folder;
        std::string theirs; // empty: today's advice
    };
    const Case cases[] = {
        {"the configuration folder theirs", nullptr, [&] { theirs(config); },
         [] { return UserFolders::AppConfigFolder("Vantor", "TORVEX Updater"); }, config},
        {"the company's folder theirs", nullptr,
         [&] {
             ASSERT_EQ(::mkdir(config.c_str(), 0700), 0);
             theirs(config + "/Vantor");
             theirs(config + "/Vantor/TORVEX Updater");
         },
         [] { return UserFolders::AppConfigFolder("Vantor", "TORVEX Updater"); }, config + "/Vantor"},
        // As another user finds it: the company's folder cannot be made.
        {"the company's folder cannot be made in theirs", nullptr, [&] { theirs(config); },
         [&] { return PrivatePath(config + "/Vantor", PrivatePath::Problem::CannotBeMade, EACCES); }, config},
        {"outside the home folder", "config", [&] { theirs(Sub("config")); },
         [] { return UserFolders::AppConfigFolder("Vantor", "TORVEX Updater"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& made : {config, Sub("config")})
            std::filesystem::remove_all(made);
        if (c.configHome != nullptr)
            Set("XDG_CONFIG_HOME", Sub(c.configHome));
        else
            ::unsetenv("XDG_CONFIG_HOME");
        c.prepare();
        const PrivatePath folder = c.folder();
        ASSERT_FALSE(folder.IsUsable());
        EXPECT_EQ(UserFolders::ConfigRemedy(folder),
                  c.theirs.empty() ? "set XDG_CONFIG_HOME to a folder of your own (mode 0700)"
                                   : c.theirs + ", in your home folder, belongs to " + owner +
                                         ": give it back with everything in it: sudo chown -R root: " + c.theirs +
                                         "; without sudo, ask the machine's administrator to give it back to "
                                         "you");
    }
}

// The folder checks let root's folders pass on the way (/ and /home are
// root's), so a folder of the program's own in the home folder that root
// made (a program run with sudo that kept HOME) is only found out when a
// file in it cannot be read or written. Then what stands in the way is
// named with its owner and the command that gives it back, as the folders
// above it are told; any other failure, and one that no other account's
// folder explains, says nothing more.
TEST_F(UserFoldersTest, AFileThatAFolderOfAnotherAccountKeepsFromTheUserIsToldHowToGiveItBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another account";
    const std::string owner = TestSupport::OtherUsersName();
    ASSERT_FALSE(owner.empty()) << "the other account has no name";
    const std::string config = Sub("home/.config");
    const std::string settings = config + "/Vantor/TORVEX Updater";
    const std::string registry = config + "/kw-registry";
    std::filesystem::create_directories(settings);
    std::filesystem::create_directories(registry);
    std::filesystem::create_directories(Sub("elsewhere"));
    for (const std::string& theirs : {settings, registry + "/HKEY_LOCAL_MACHINE.json", Sub("elsewhere")}) {
        Write(theirs + (theirs == settings ? "/UserSettings.ini" : ""), "");
        ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, TestSupport::kOtherGroup), 0) << theirs;
    }
    Write(config + "/own.json", "");
    ::unsetenv("XDG_CONFIG_HOME");
    const auto giveBack = [&owner](const std::string& folder) {
        const std::string word = folder.find(' ') == std::string::npos ? folder : "'" + folder + "'";
        return folder + ", in your home folder, belongs to " + owner +
               ": give it back with everything in it: sudo chown -R root: " + word +
               "; without sudo, ask the machine's administrator to give it back to you";
    };
    struct Case {
        const char* name;
        std::string path;
        int error;
        std::string told;
    };
    const Case cases[] = {
        {"a file in a folder of theirs", settings + "/UserSettings.ini", EACCES, giveBack(settings)},
        {"a file to be made in a folder of theirs", settings + "/Profile.json", EACCES, giveBack(settings)},
        {"a file of theirs", registry + "/HKEY_LOCAL_MACHINE.json", EACCES,
         giveBack(registry + "/HKEY_LOCAL_MACHINE.json")},
        {"not permitted", settings + "/UserSettings.ini", EPERM, giveBack(settings)},
        {"another failure", settings + "/UserSettings.ini", EISDIR, ""},
        {"missing", settings + "/Profile.json", ENOENT, ""},
        {"nothing of theirs on the way", config + "/own.json", EACCES, ""},
        {"outside the home folder", Sub("elsewhere/file"), EACCES, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UserFolders::OthersInTheWay(c.path, c.error), c.told);
    }
}

// "chown NAME: FOLDER" gives the account's login group too, but chown
// takes that form only of a name: an account that the password database
// does not name (a number alone, 54321 here) is told its number and its
// group's, which chown takes.
TEST_F(UserFoldersTest, AnAccountWithoutANameIsToldTheCommandWithItsNumberAndItsGroups)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as an account without a name";
    constexpr uid_t kNameless = 54321;
    constexpr gid_t kNamelessGroup = 54322;
    if (::getpwuid(kNameless) != nullptr)
        GTEST_SKIP() << "the password database names " << kNameless;
    const std::string owner = TestSupport::OtherUsersName();
    ASSERT_FALSE(owner.empty()) << "the other account has no name";
    const std::string theirs = Sub("home/.config");
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, TestSupport::kOtherGroup), 0);
    ASSERT_EQ(::chown(Sub("home").c_str(), kNameless, kNamelessGroup), 0);
    ::unsetenv("XDG_CONFIG_HOME");
    const std::string told = theirs + ", in your home folder, belongs to " + owner +
                             ": give it back with everything in it: sudo chown -R 54321:54322 " + theirs +
                             "; without sudo, ask the machine's administrator to give it back to you";
    std::string given;
    std::string remedy;
    std::string rootsHome;
    // A thread of its own takes the account (its effective ids; file access
    // stays root's): the raw system calls change the calling thread alone.
    std::thread([&] {
        ASSERT_EQ(::syscall(SYS_setresgid, -1, kNamelessGroup, -1), 0);
        ASSERT_EQ(::syscall(SYS_setresuid, -1, kNameless, -1), 0);
        ::syscall(SYS_setfsuid, 0);
        ::syscall(SYS_setfsgid, 0);
        given = UserFolders::GiveBack(PrivatePath(theirs, PrivatePath::Problem::NotYours));
        // The advice for a configuration folder there is the same.
        remedy = UserFolders::ConfigRemedy(UserFolders::AppConfigFolder("Vantor", "TORVEX Updater"));
        // A HOME of another account's cannot be left through su, which
        // takes a name alone.
        Set("HOME", "/");
        rootsHome = UserFolders::AnotherAccountsHome("/etc");
        ASSERT_EQ(::syscall(SYS_setresuid, -1, 0, -1), 0);
        ASSERT_EQ(::syscall(SYS_setresgid, -1, 0, -1), 0);
    }).join();
    EXPECT_EQ(given, told);
    EXPECT_EQ(remedy, told);
    EXPECT_EQ(rootsHome, "HOME names /, which belongs to another account (root), not this account's (user 54321) own "
                         "home folder: set HOME to a home folder of this account's own");
}

} // namespace
