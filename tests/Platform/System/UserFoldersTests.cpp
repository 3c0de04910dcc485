#include "Platform/System/UserFolders.h"

#include "TestEnvironment.h"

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
