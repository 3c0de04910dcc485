/*
 * Runs FileHandle against real files, a pipe, a FIFO, a device and /proc, covering opening,
 * reading, seeking, writing, truncating and moving. Failures come back as return values, either a
 * negated errno or one of the class's own codes, and ErrorText turns such a code into words.
 * ReadAll works from a path without an open handle, takes a byte limit, and leaves the caller's
 * string empty when it fails.
 */
#include "Platform/System/FileHandle.h"

#include "TestEnvironment.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace Platform;

namespace {

class FileHandleTest : public TestEnvironment {};

// One row of the open table: exists says whether the file is made beforehand, result is the exact
// return value of Open, and existsAfter shows whether the call created anything.
struct OpenCase {
    const char* name;
    bool exists;
    FileAccess access;
    FileCreation creation;
    int result;
    bool existsAfter;
};

TEST_F(FileHandleTest, OpenModes)
{
    // OpenExisting does not create a file even with write access. CreateNew insists on a missing
    // file, while CreateIfMissing accepts both states.
    const OpenCase cases[] = {
        {"read missing", false, FileAccess::ReadOnly, FileCreation::OpenExisting, -ENOENT, false},
        {"write missing", false, FileAccess::ReadWrite, FileCreation::OpenExisting, -ENOENT, false},
        {"create missing", false, FileAccess::ReadWrite, FileCreation::CreateIfMissing, 0, true},
        {"create new missing", false, FileAccess::ReadWrite, FileCreation::CreateNew, 0, true},
        {"create new existing", true, FileAccess::ReadWrite, FileCreation::CreateNew, -EEXIST, true},
        {"create existing", true, FileAccess::ReadWrite, FileCreation::CreateIfMissing, 0, true},
        {"read existing", true, FileAccess::ReadOnly, FileCreation::OpenExisting, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's name is also its file name, so no row sees a file left by another.
        const std::string path = Sub(c.name);
        if (c.exists) {
            Write(path, "old");
        }
        FileHandle file;
        EXPECT_EQ(file.Open(path, c.access, c.creation), c.result);
        EXPECT_EQ(file.IsOpen(), c.result == 0);
        EXPECT_EQ(std::filesystem::exists(path), c.existsAfter);
        if (c.exists) {
            EXPECT_EQ(Contents(path), "old") << "opening never truncates";
        }
    }
}

TEST_F(FileHandleTest, ReadOnlyRefusesWritesAndTruncation)
{
    Write(Sub("f"), "abc");
    FileHandle file;
    ASSERT_EQ(file.Open(Sub("f"), FileAccess::ReadOnly), 0);
    EXPECT_EQ(file.Write("x", 1), -EBADF);
    // Only the sign is checked, because POSIX lets ftruncate answer a read-only descriptor with
    // either EBADF or EINVAL.
    EXPECT_LT(file.Truncate(0), 0);
    EXPECT_EQ(Contents(Sub("f")), "abc");
}

TEST_F(FileHandleTest, FolderAndSecondOpenAreRefused)
{
    FileHandle file;
    // The system lets a folder be opened for reading, so this refusal needs a check beyond the
    // open itself. The handle stays usable: the next Open on it succeeds.
    EXPECT_EQ(file.Open(mRoot, FileAccess::ReadOnly), -EISDIR);
    EXPECT_FALSE(file.IsOpen());
    Write(Sub("f"), "abc");
    ASSERT_EQ(file.Open(Sub("f"), FileAccess::ReadOnly), 0);
    const int descriptor = file.Descriptor();
    // A refused second open must leave the first file in place; replacing the descriptor would
    // leak the old one.
    EXPECT_EQ(file.Open(Sub("f"), FileAccess::ReadWrite), -EBUSY);
    EXPECT_EQ(file.Descriptor(), descriptor);
}

// A FIFO with no writer would hold a blocking open for good; it and the
// other kinds of file that are not regular are refused at once, with a reason.
TEST_F(FileHandleTest, OnlyRegularFilesOpen)
{
    ASSERT_EQ(::mkfifo(Sub("fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string path;
        FileAccess access;
        int result;
        const char* text;
    } cases[] = {
        {"fifo", Sub("fifo"), FileAccess::ReadOnly, FileHandle::kNotRegularFile, "not a regular file"},
        {"fifo for writing", Sub("fifo"), FileAccess::ReadWrite, FileHandle::kNotRegularFile, "not a regular file"},
        {"device", "/dev/zero", FileAccess::ReadOnly, FileHandle::kNotRegularFile, "not a regular file"},
        {"folder", mRoot, FileAccess::ReadOnly, -EISDIR, "a folder, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileHandle file;
        EXPECT_EQ(file.Open(c.path, c.access), c.result);
        EXPECT_FALSE(file.IsOpen());
        // Starts filled so that the check below proves a failed ReadAll clears it.
        std::string text = "old";
        EXPECT_EQ(FileHandle::ReadAll(c.path, 100, text), c.result);
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(FileHandle::ErrorText(c.result), c.text);
    }
    EXPECT_EQ(FileHandle::ErrorText(-EFBIG, 100), "larger than 100 bytes");
    EXPECT_EQ(FileHandle::ErrorText(-EACCES), std::strerror(EACCES));
}

TEST_F(FileHandleTest, BackslashPathsOpenTheSameFile)
{
    ASSERT_EQ(::mkdir(Sub("dir").c_str(), 0700), 0);
    Write(Sub("dir/f.txt"), "data");
    FileHandle file;
    // On POSIX a backslash is an ordinary character in a file name, so without conversion this
    // would name a single missing entry.
    ASSERT_EQ(file.Open(mRoot + "\\dir\\f.txt", FileAccess::ReadOnly), 0);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 4);
}

TEST_F(FileHandleTest, ShortReadAtTheEndThenZero)
{
    Write(Sub("f"), "0123456789");
    FileHandle file;
    ASSERT_EQ(file.Open(Sub("f"), FileAccess::ReadOnly), 0);
    char buffer[16] = {};
    // The file has 10 bytes: from 6 a read gets the last 4, 3 back from the end is 7, and one
    // further is 8. Going back 100 from there would land at -92, which is refused.
    EXPECT_EQ(file.Seek(6, SeekOrigin::Begin), 6);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(file.Seek(-3, SeekOrigin::End), 7);
    EXPECT_EQ(file.Seek(1, SeekOrigin::Current), 8);
    EXPECT_EQ(file.Seek(-100, SeekOrigin::Current), -EINVAL);
}

// A plain read on a pipe returns as soon as the first two bytes are there. Read has to keep going
// until the buffer is full or the input ends.
TEST_F(FileHandleTest, ReadGathersPiecesThatArriveApart)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ends[0]);
        (void)!::write(ends[1], "ab", 2);
        ::usleep(50 * 1000);
        (void)!::write(ends[1], "cd", 2);
        ::_exit(0);
    }
    ::close(ends[1]);
    // Read wants 8 bytes and only 4 come, so it finishes at end of file. A pipe reports that only
    // once every write end is closed, which is why the parent closes its own copy first.
    FileHandle file = FileHandle::Adopt(ends[0]);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    ::waitpid(child, nullptr, 0);
}

TEST_F(FileHandleTest, TruncateCutsAndExtendsWithZeros)
{
    FileHandle file;
    ASSERT_EQ(file.Open(Sub("f"), FileAccess::ReadWrite, FileCreation::CreateIfMissing), 0);
    // "hello" is cut to "he", then extended to four bytes with two zeros. The refused -1 changes
    // nothing.
    EXPECT_EQ(file.Write("hello", 5), 5);
    EXPECT_EQ(file.Truncate(2), 0);
    EXPECT_EQ(file.Length(), 2);
    EXPECT_EQ(file.Truncate(4), 0);
    EXPECT_EQ(file.Truncate(-1), -EINVAL);
    EXPECT_EQ(file.Sync(), 0);
    EXPECT_EQ(Contents(Sub("f")), std::string("he\0\0", 4));
}

TEST_F(FileHandleTest, SizesAndPositionsBeyondFourGibibytes)
{
    // The cast comes before the shift so that it is done in 64 bits. Cut to 32 bits, this length
    // would become 1073741831 and the position below would become 3, so a narrowed value shows up
    // in the comparisons.
    constexpr std::int64_t kLength = (std::int64_t{5} << 30) + 7;
    FileHandle file;
    ASSERT_EQ(file.Open(Sub("big"), FileAccess::ReadWrite, FileCreation::CreateNew), 0);
    // Extending by truncation writes no data, so the file takes little disk space where sparse
    // files are supported.
    if (file.Truncate(kLength) != 0) {
        GTEST_SKIP() << "the file system has no sparse files of this size";
    }
    EXPECT_EQ(file.Length(), kLength);
    EXPECT_EQ(file.Seek(0, SeekOrigin::End), kLength);
    const std::int64_t at = (std::int64_t{4} << 30) + 3;
    EXPECT_EQ(file.Seek(at, SeekOrigin::Begin), at);
    EXPECT_EQ(file.Write("X", 1), 1);
    EXPECT_EQ(file.Seek(at, SeekOrigin::Begin), at);
    char c = 0;
    EXPECT_EQ(file.Read(&c, 1), 1);
    EXPECT_EQ(c, 'X');
}

TEST_F(FileHandleTest, ReadAllIsBounded)
{
    Write(Sub("f"), std::string(100, 'a'));
    std::string text;
    EXPECT_EQ(FileHandle::ReadAll(Sub("f"), 100, text), 0);
    EXPECT_EQ(text.size(), 100u);
    // The limit is inclusive: 100 bytes pass with 100 and fail with 99. An empty file passes even
    // with 0.
    EXPECT_EQ(FileHandle::ReadAll(Sub("f"), 99, text), -EFBIG);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(FileHandle::ReadAll(Sub("missing"), 100, text), -ENOENT);
    Write(Sub("empty"), "");
    EXPECT_EQ(FileHandle::ReadAll(Sub("empty"), 0, text), 0);
}

// Something stands at the path, so the file is not missing: it cannot be
// read.
TEST_F(FileHandleTest, ReadAllTellsALinkToNothingFromAMissingFile)
{
    ASSERT_EQ(::symlink(Sub("nowhere").c_str(), Sub("link").c_str()), 0);
    std::string text = "old";
    EXPECT_EQ(FileHandle::ReadAll(Sub("link"), 100, text), FileHandle::kDanglingLink);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(FileHandle::ErrorText(FileHandle::kDanglingLink), "a symbolic link to a file that does not exist");
    ASSERT_EQ(::symlink(Sub("nowhere/below").c_str(), Sub("missing-folder-link").c_str()), 0);
    EXPECT_EQ(FileHandle::ReadAll(Sub("missing-folder-link"), 100, text), FileHandle::kDanglingLink);
    // Here the folder holding the path is itself missing, so no link stands there and the plain
    // -ENOENT is right.
    EXPECT_EQ(FileHandle::ReadAll(Sub("nowhere/link"), 100, text), -ENOENT);
    Write(Sub("nowhere"), "here now");
    EXPECT_EQ(FileHandle::ReadAll(Sub("link"), 100, text), 0);
    EXPECT_EQ(text, "here now");
}

// Files under /proc report a length of 0 yet have content. ReadAll must therefore read to the end
// and apply the limit to the bytes it gets, not to the reported size.
TEST_F(FileHandleTest, ReadAllReadsFilesThatReportNoLength)
{
    std::string text;
    ASSERT_EQ(FileHandle::ReadAll("/proc/self/status", 1 << 20, text), 0);
    EXPECT_NE(text.find("Pid:"), std::string::npos);
    EXPECT_EQ(FileHandle::ReadAll("/proc/self/status", 10, text), -EFBIG);
}

TEST_F(FileHandleTest, MovingHandsTheDescriptorOver)
{
    Write(Sub("f"), "x");
    FileHandle first;
    ASSERT_EQ(first.Open(Sub("f"), FileAccess::ReadOnly), 0);
    const int descriptor = first.Descriptor();
    FileHandle second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(second.Descriptor(), descriptor);
    EXPECT_EQ(second.Close(), 0);
    // fcntl fails on a closed descriptor, so this shows that closing the second handle really
    // released the number taken over from the first.
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1);
}

} // namespace
