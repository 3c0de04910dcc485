#include "Platform/System/UserFolders.h"

#include "TestEnvironment.h"

#include <filesystem>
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
    const std::string folder = UserFolders::Instances();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder == "/run/user/" + user || folder == "/tmp/kw-runtime-" + user) << folder;
    EXPECT_EQ(Mode(folder) & 077, 0u);
    const std::pair<const char*, const char*> changes[] = {
        {"XDG_RUNTIME_DIR", nullptr}, {"XDG_RUNTIME_DIR", "/elsewhere"}, {"TMPDIR", nullptr},
        {"TMPDIR", "/var/tmp"},       {"HOME", "/"},                     {"KW_INSTANCE_DIR", "relative/run"},
    };
    for (const auto& [name, value] : changes) {
        SCOPED_TRACE(std::string(name) + "=" + (value ? value : "(unset)"));
        if (value) {
            Set(name, value);
        } else {
            ::unsetenv(name);
        }
        EXPECT_EQ(UserFolders::Instances(), folder);
    }
}

TEST_F(UserFoldersTest, InstanceFolderIsTheSessionsWhenPrivateElseOneInTheTemporaryFolder)
{
    const std::string user = std::to_string(::geteuid());
    const std::string session = Sub("session/" + user);
    const std::string fallback = Sub("tmp/kw-runtime-" + user);
    const auto choice = [&] { return UserFolders::InstancesUnder(Sub("session"), Sub("tmp")); };

    EXPECT_EQ(choice(), fallback) << "no session folder";
    EXPECT_EQ(Mode(fallback), 0700u);
    EXPECT_FALSE(std::filesystem::exists(session)) << "the session's folder is never made here";
    ASSERT_EQ(::mkdir(Sub("session").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(session.c_str(), 0700), 0);
    EXPECT_EQ(choice(), session);
    ASSERT_EQ(::chmod(session.c_str(), 0755), 0);
    EXPECT_EQ(choice(), fallback) << "a session folder open to others";
    ASSERT_EQ(::rmdir(session.c_str()), 0);
    ASSERT_EQ(::symlink(fallback.c_str(), session.c_str()), 0);
    EXPECT_EQ(choice(), fallback) << "a link in the session folder's place";

    // A fallback that someone else prepared is refused.
    ASSERT_EQ(::rmdir(fallback.c_str()), 0);
    ASSERT_EQ(::mkdir(fallback.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(fallback.c_str(), 0777), 0);
    EXPECT_EQ(choice(), "");
    ASSERT_EQ(::rmdir(fallback.c_str()), 0);
    ASSERT_EQ(::mkdir(Sub("elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(Sub("elsewhere").c_str(), fallback.c_str()), 0);
    EXPECT_EQ(choice(), "");
}

TEST_F(UserFoldersTest, AGivenInstanceFolderIsUsedOnlyWhenPrivate)
{
    Set("KW_INSTANCE_DIR", Sub("instances"));
    EXPECT_EQ(UserFolders::Instances(), Sub("instances"));
    EXPECT_EQ(Mode(Sub("instances")), 0700u);
    ASSERT_EQ(::chmod(Sub("instances").c_str(), 0750), 0);
    EXPECT_EQ(UserFolders::Instances(), "");
    Set("KW_INSTANCE_DIR", Sub("missing/instances"));
    EXPECT_EQ(UserFolders::Instances(), "");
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
