/*
 * Checks the text operations of Path: splitting, joining, and turning arbitrary text into a file
 * name. Either slash is accepted as input, and results use forward slashes.
 */
#include "Platform/System/Path.h"

#include <gtest/gtest.h>

using Platform::Path;

namespace {

// One path with the three parts expected from it; the extension includes its dot and is also part
// of fileName.
struct SplitCase {
    const char* path;
    const char* folder;
    const char* fileName;
    const char* extension;
};

TEST(Path, SplitCutsAtTheLastSeparatorOfEitherKind)
{
    // The root keeps its slash, so "/file" gives "/" and not an empty folder. A dot counts only
    // inside the file name and not at its start: "a.b/file" and ".profile" have no extension.
    const SplitCase cases[] = {
        {"dir/file.txt", "dir", "file.txt", ".txt"},
        {"dir\\file.txt", "dir", "file.txt", ".txt"},
        {"a\\b/c\\d.kfw", "a/b/c", "d.kfw", ".kfw"},
        {"a/b\\c", "a/b", "c", ""},
        {"/file", "/", "file", ""},
        {"file", "", "file", ""},
        {"dir/", "dir", "", ""},
        {"a.b/file", "a.b", "file", ""},
        {"home/.profile", "home", ".profile", ""},
        {"archive.tar.gz", "", "archive.tar.gz", ".gz"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Path::Folder(c.path), c.folder);
        EXPECT_EQ(Path::FileName(c.path), c.fileName);
        EXPECT_EQ(Path::Extension(c.path), c.extension);
    }
}

TEST(Path, JoinUsesOneForwardSlash)
{
    EXPECT_EQ(Path::Join("a", "b"), "a/b");
    EXPECT_EQ(Path::Join("a/", "b"), "a/b");
    EXPECT_EQ(Path::Join("C:\\data\\", "report.txt"), "C:/data/report.txt");
    EXPECT_EQ(Path::Join("", "x\\y"), "x/y");
    EXPECT_EQ(Path::ToPosix("a\\b\\c"), "a/b/c");
}

TEST(Path, ValidFileNameReplacesSpecialCharactersAndTraversal)
{
    EXPECT_EQ(Path::MakeValidFileName("a:b?c"), "a_b_c");
    // Each special character becomes one underscore, so the length stays the same.
    EXPECT_EQ(Path::MakeValidFileName("x\\/:*?\"<>|&;,^()y"), "x_______________y");
    EXPECT_EQ(Path::MakeValidFileName(std::string("a\nb\x7f", 4)), "a_b_");
    EXPECT_EQ(Path::MakeValidFileName("Vantor TORVEX"), "Vantor TORVEX");
    // Both dots are replaced, since ".." as a file name would lead to the parent folder.
    EXPECT_EQ(Path::MakeValidFileName(".."), "__");
    EXPECT_EQ(Path::MakeValidFileName("."), "_");
    EXPECT_EQ(Path::MakeValidFileName(""), "_");
}

} // namespace
