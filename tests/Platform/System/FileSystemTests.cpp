/*
 * Checks the file helpers against real files under the test's own root folder, with the fixture's
 * helpers building paths and contents. Backslashes and slashes both have to work as separators,
 * and failures are expected as negative errno values, while success gives zero or, for listings, a
 * count.
 */
#include "Platform/System/FileSystem.h"

#include "TestEnvironment.h"

#include <cerrno>

using namespace Platform;

namespace {

class FileSystemTest : public TestEnvironment {};

TEST_F(FileSystemTest, FilesAndFoldersAreToldApartWithEitherSeparator)
{
    ASSERT_EQ(::mkdir(Sub("dir").c_str(), 0700), 0);
    Write(Sub("dir/file"), "x");
    EXPECT_TRUE(FileSystem::FileExists(mRoot + "\\dir\\file"));
    EXPECT_FALSE(FileSystem::FileExists(Sub("dir")));
    EXPECT_TRUE(FileSystem::FolderExists(mRoot + "\\dir\\"));
    EXPECT_FALSE(FileSystem::FolderExists(Sub("dir/file")));
    // Names are matched with case: "file" exists, "File" does not.
    EXPECT_FALSE(FileSystem::FileExists(Sub("dir/File")));
    EXPECT_FALSE(FileSystem::FileExists(""));
}

TEST_F(FileSystemTest, CreateFoldersMakesEveryLevel)
{
    // Mixed, doubled and trailing separators collapse to a/b/c, and the second call shows that
    // existing folders count as success.
    EXPECT_EQ(FileSystem::CreateFolders(mRoot + "\\a\\b//c/"), 0);
    EXPECT_TRUE(FileSystem::FolderExists(Sub("a/b/c")));
    EXPECT_EQ(FileSystem::CreateFolders(Sub("a/b/c")), 0);
    struct stat info {};
    ASSERT_EQ(::stat(Sub("a/b").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(FileSystemTest, CreateFoldersStopsAtAFile)
{
    Write(Sub("file"), "x");
    EXPECT_EQ(FileSystem::CreateFolders(Sub("file")), -ENOTDIR);
    // An intermediate level that is a file gives the same error as a final one.
    EXPECT_EQ(FileSystem::CreateFolders(Sub("file/sub/deeper")), -ENOTDIR);
    EXPECT_EQ(Contents(Sub("file")), "x");
}

TEST_F(FileSystemTest, ListFilesMatchesSortsAndSkipsFolders)
{
    ASSERT_EQ(::mkdir(Sub("list").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Sub("list/sub.kfw").c_str(), 0700), 0);
    for (const char* name : {"b.kfw", "a.kfw", "c.txt", "A.KFW"}) {
        Write(Sub("list/") + name, "x");
    }
    std::vector<std::string> paths;
    EXPECT_EQ(FileSystem::ListFiles(Sub("list"), "*.kfw", paths), 2);
    EXPECT_EQ(paths, (std::vector<std::string>{Sub("list/a.kfw"), Sub("list/b.kfw")}));
    // An empty pattern matches every name: the four files count, the folder sub.kfw does not.
    EXPECT_EQ(FileSystem::ListFiles(mRoot + "\\list", "", paths), 4);
    EXPECT_EQ(FileSystem::ListFiles(Sub("list"), "*.none", paths), 0);
    EXPECT_TRUE(paths.empty());
}

TEST_F(FileSystemTest, ListFilesOfAMissingFolderFails)
{
    std::vector<std::string> paths{"stale"};
    // The old entry must go even on failure, so callers never read stale results.
    EXPECT_EQ(FileSystem::ListFiles(Sub("missing"), "*", paths), -ENOENT);
    EXPECT_TRUE(paths.empty());
    ASSERT_EQ(::mkdir(Sub("empty").c_str(), 0700), 0);
    EXPECT_EQ(FileSystem::ListFiles(Sub("empty"), "*", paths), 0);
}

TEST_F(FileSystemTest, RemoveFile)
{
    Write(Sub("f"), "x");
    EXPECT_EQ(FileSystem::RemoveFile(Sub("f")), 0);
    EXPECT_EQ(FileSystem::RemoveFile(Sub("f")), -ENOENT);
}

} // namespace
