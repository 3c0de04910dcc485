#include "Platform/System/UserFolders.h"

#include "Support/OtherUser.h"
#include "TestEnvironment.h"

#include <cerrno>
#include <filesystem>
#include <functional>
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

// Every process of the user finds one instance folder, whatever variables
// its launcher set or left out.
TEST_F(UserFoldersTest, InstanceFolderIsTheSameWhateverTheEnvironment)
{
    ::unsetenv("KW_INSTANCE_DIR");
    const std::string user = std::to_string(::geteuid());
    const PrivatePath chosen = UserFolders::Instances();
    ASSERT_TRUE(chosen.IsUsable()) << chosen.Describe();
    const std::string folder = chosen.Path();
    EXPECT_TRUE(folder == "/run/user/" + user || folder == "/tmp/kw-runtime-" + user) << folder;
    EXPECT_EQ(Mode(folder) & 077, 0u);
    const std::pair<const char*, const char*> changes[] = {
        {"XDG_RUNTIME_DIR", nullptr}, {"XDG_RUNTIME_DIR", "/elsewhere"}, {"TMPDIR", nullptr},
        {"TMPDIR", "/var/tmp"},       {"HOME", "/"},                     {"KW_INSTANCE_DIR", ""},
    };
    for (const auto& [name, value] : changes) {
        SCOPED_TRACE(std::string(name) + "=" + (value ? value : "(unset)"));
        if (value) {
            Set(name, value);
        } else {
            ::unsetenv(name);
        }
        EXPECT_EQ(UserFolders::Instances().Path(), folder);
    }

    // Whoever set it meant the programs to meet there: a relative one is
    // refused, not replaced by the usual folder.
    Set("KW_INSTANCE_DIR", "relative/run");
    const PrivatePath relative = UserFolders::Instances();
    EXPECT_EQ(relative.GetProblem(), PrivatePath::Problem::NotAbsolute);
    EXPECT_EQ(relative.Path(), "relative/run");
}

TEST_F(UserFoldersTest, InstanceFolderIsTheSessionsWhenPrivateElseOneInTheTemporaryFolder)
{
    const std::string user = std::to_string(::geteuid());
    const std::string session = Sub("session/" + user);
    const std::string fallback = Sub("tmp/kw-runtime-" + user);
    const auto choice = [&] { return UserFolders::InstancesUnder(Sub("session"), Sub("tmp")); };

    EXPECT_EQ(choice().Path(), fallback) << "no session folder";
    EXPECT_TRUE(choice().IsUsable());
    EXPECT_EQ(Mode(fallback), 0700u);
    EXPECT_FALSE(std::filesystem::exists(session)) << "the session's folder is never made here";
    ASSERT_EQ(::mkdir(Sub("session").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(session.c_str(), 0700), 0);
    EXPECT_EQ(choice().Path(), session);
    EXPECT_TRUE(choice().IsUsable());
    ASSERT_EQ(::chmod(session.c_str(), 0755), 0);
    EXPECT_EQ(choice().Path(), fallback) << "a session folder open to others";
    ASSERT_EQ(::rmdir(session.c_str()), 0);
    ASSERT_EQ(::symlink(fallback.c_str(), session.c_str()), 0);
    EXPECT_EQ(choice().Path(), fallback) << "a link in the session folder's place";
    EXPECT_TRUE(choice().IsUsable());
}

struct FolderCase {
    const char* name;
    // Puts something in the folder's place, or nothing.
    std::function<void(const std::string& folder)> prepare;
    PrivatePath::Problem problem;
    // Only root can give a folder to another user.
    bool needsRoot = false;
};

using TestSupport::kOtherUser;

// What a folder in the place of the instance folder's fallback, or of the
// one KW_INSTANCE_DIR names, is taken for. Nothing is made through a link
// or in a folder of someone else's.
TEST_F(UserFoldersTest, AnInstanceFolderThatIsNotPrivateIsRefusedWithItsReason)
{
    const auto makeFolder = [](mode_t mode) {
        return [mode](const std::string& folder) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
        };
    };
    const FolderCase cases[] = {
        {"missing", [](const std::string&) {}, PrivatePath::Problem::None},
        {"private", makeFolder(0700), PrivatePath::Problem::None},
        {"read only", makeFolder(0500), PrivatePath::Problem::None},
        {"writable by others", makeFolder(0777), PrivatePath::Problem::OpenToOthers},
        {"readable by the group", makeFolder(0750), PrivatePath::Problem::OpenToOthers},
        {"regular file", [](const std::string& folder) { Write(folder, "x"); }, PrivatePath::Problem::NotAFolder},
        {"symlink to a shared folder",
         [this](const std::string& folder) {
             ::mkdir(Sub("shared").c_str(), 0700);
             ASSERT_EQ(::chmod(Sub("shared").c_str(), 01777), 0);
             ASSERT_EQ(::symlink(Sub("shared").c_str(), folder.c_str()), 0);
         },
         PrivatePath::Problem::Symlink},
        {"dangling symlink",
         [this](const std::string& folder) { ASSERT_EQ(::symlink(Sub("nowhere").c_str(), folder.c_str()), 0); },
         PrivatePath::Problem::Symlink},
        {"made first by another account",
         [](const std::string& folder) {
             ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
             ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
         },
         PrivatePath::Problem::NotYours, true},
    };
    const std::string user = std::to_string(::geteuid());
    const std::string fallback = Sub("tmp/kw-runtime-" + user);
    const std::string given = Sub("given");
    bool leftOut = false;
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            leftOut = true;
            continue;
        }
        std::filesystem::remove_all(Sub("shared"));
        for (const std::string& place : {fallback, given}) {
            std::filesystem::remove_all(place);
            c.prepare(place);
        }
        const PrivatePath chosen = UserFolders::InstancesUnder(Sub("session"), Sub("tmp"));
        EXPECT_EQ(chosen.Path(), fallback);
        EXPECT_EQ(chosen.GetProblem(), c.problem) << chosen.Describe();
        Set("KW_INSTANCE_DIR", given);
        const PrivatePath named = UserFolders::Instances();
        EXPECT_EQ(named.Path(), given);
        EXPECT_EQ(named.GetProblem(), c.problem) << named.Describe();
        if (c.problem != PrivatePath::Problem::None) {
            EXPECT_NE(named.Describe().find(given), std::string::npos) << named.Describe();
        }
    }

    Set("KW_INSTANCE_DIR", Sub("missing/instances"));
    const PrivatePath unmade = UserFolders::Instances();
    EXPECT_EQ(unmade.GetProblem(), PrivatePath::Problem::CannotBeMade);
    EXPECT_EQ(unmade.Error(), ENOENT);
    if (leftOut)
        GTEST_SKIP() << "the case of another account needs root";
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

// Another account that may rename a folder above the instance folder can
// move the folder away while a lock is held in it and let a second run
// make a fresh one. Every folder above counts, judged where links lead,
// and nothing is made under one that fails.
TEST_F(UserFoldersTest, AnInstanceFolderUnderAFolderOthersCanChangeIsRefusedNamingThatFolder)
{
    const auto folder = [](mode_t mode, uid_t owner = ::geteuid()) {
        return [mode, owner](const std::string& above) {
            ASSERT_EQ(::mkdir(above.c_str(), 0700), 0);
            ASSERT_EQ(::mkdir((above + "/below").c_str(), 0700), 0);
            ASSERT_EQ(::chown(above.c_str(), owner, owner), 0);
            ASSERT_EQ(::chmod(above.c_str(), mode), 0);
        };
    };
    const AboveCase cases[] = {
        {"private", folder(0700), PrivatePath::Problem::None},
        {"readable by all", folder(0755), PrivatePath::Problem::None},
        {"writable by all, sticky", folder(01777), PrivatePath::Problem::None},
        {"writable by all", folder(0777), PrivatePath::Problem::OpenToOthers},
        {"writable by the group", folder(0770), PrivatePath::Problem::OpenToOthers},
        {"another account's", folder(0755, kOtherUser), PrivatePath::Problem::NotYours, "", true},
        {"another account's, sticky", folder(01777, kOtherUser), PrivatePath::Problem::NotYours, "", true},
        {"a link to a folder writable by all",
         [this, folder](const std::string& above) {
             folder(0777)(Sub("target"));
             ASSERT_EQ(::symlink(Sub("target").c_str(), above.c_str()), 0);
         },
         PrivatePath::Problem::OpenToOthers, "target"},
        {"a link to a private folder",
         [this, folder](const std::string& above) {
             folder(0700)(Sub("target"));
             ASSERT_EQ(::symlink(Sub("target").c_str(), above.c_str()), 0);
         },
         PrivatePath::Problem::None},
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
            const PrivatePath chosen = UserFolders::Instances();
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
        // The same for the fallback in a temporary folder, and for the
        // runtime folder.
        if (c.problem != PrivatePath::Problem::None) {
            const PrivatePath fallback = UserFolders::InstancesUnder(Sub("session"), Sub("above/below"));
            EXPECT_EQ(fallback.GetProblem(), c.problem) << fallback.Describe();
            Set("XDG_RUNTIME_DIR", Sub("above/below/run"));
            EXPECT_EQ(UserFolders::Runtime(), Sub("tmp/kw-runtime-" + std::to_string(::geteuid())));
            Set("XDG_RUNTIME_DIR", Sub("run"));
        }
    }
    if (leftOut)
        GTEST_SKIP() << "the cases of another account's folders need root";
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

} // namespace
