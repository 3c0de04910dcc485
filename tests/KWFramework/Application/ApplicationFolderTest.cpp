/*
 * Checks which folder belongs to each number from 0 to 4, that other numbers throw, and the names
 * that Version reports. The fixture points four environment variables into a new temporary folder
 * before each folder test and puts them back afterwards, so that the expected paths are known and
 * the user's own folders stay out of it.
 */
#include "KWFramework/Application/ApplicationFolder.h"
#include "KWFramework/Application/Version.h"
#include "KWFramework/ObjectBase/Exception.h"
#include "Platform/System/Process.h"
#include "Support/TempFolder.h"
#include "Support/TextSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace KW;

using TestSupport::Utf8;

class ApplicationFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot = TestSupport::MakeTempFolder("kwfolder");
        // Stops before any variable is changed; with an empty root the paths below would start at
        // "/home".
        ASSERT_FALSE(mRoot.empty());
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"}) {
            const char* value = std::getenv(name);
            // Copied at once, because setenv may invalidate what getenv returned. An unset
            // variable is kept as nullopt, apart from one set to an empty text, and is unset again
            // in TearDown.
            mSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", (mRoot + "/home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (mRoot + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (mRoot + "/data").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (mRoot + "/docs").c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : mSaved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::filesystem::remove_all(mRoot);
    }

    std::string mRoot;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};

TEST_F(ApplicationFolderTest, FoldersByNumber)
{
    EXPECT_EQ(Utf8(GetApplicationFolder(0)), Platform::Process::ExecutableFolder());
    EXPECT_EQ(Utf8(GetApplicationFolder(1)), "::");
    // The temporary folder starts out without these, so finding them shows that the call creates
    // the whole path, with access for the owner alone.
    const std::pair<int, std::string> created[] = {{2, mRoot + "/config/Vantor/TORVEX Updater"},
                                                   {3, mRoot + "/data/Vantor/TORVEX Updater"}};
    for (const auto& [id, path] : created) {
        EXPECT_EQ(Utf8(GetApplicationFolder(id)), path);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    // Number 4 is the documents folder itself, with no company or product below it.
    EXPECT_EQ(Utf8(GetApplicationFolder(4)), mRoot + "/docs");
    EXPECT_TRUE(std::filesystem::is_directory(mRoot + "/docs"));
}

TEST_F(ApplicationFolderTest, AnUnknownNumberIsOutOfRange)
{
    // The nearest numbers outside the known range, one above and one below.
    for (int id : {5, -1}) {
        try {
            GetApplicationFolder(id);
            ADD_FAILURE() << id;
        } catch (const std::out_of_range& error) {
            EXPECT_NE(std::string(error.what()).find("Unknown Path ID."), std::string::npos) << error.what();
        }
    }
}

TEST(Version, ValuesComeFromTheBuild)
{
    const Version version;
    EXPECT_EQ(Utf8(version.GetCompanyName()), "Vantor");
    EXPECT_EQ(Utf8(version.GetProductName()), "TORVEX Updater");
    EXPECT_FALSE(version.GetProductVersion().IsEmpty());
    // A field without a value comes back as an empty string.
    EXPECT_TRUE(version.GetStringFileInfo(u"LegalCopyright").IsEmpty());
}

} // namespace
