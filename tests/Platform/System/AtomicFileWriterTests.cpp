#include "Platform/System/AtomicFileWriter.h"

#include "TestEnvironment.h"

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace Platform;

namespace {

class AtomicFileWriterTest : public TestEnvironment {
protected:
    void SetUp() override
    {
        TestEnvironment::SetUp();
        ASSERT_EQ(::mkdir(Sub("dir").c_str(), 0700), 0);
        mPath = Sub("dir/settings.ini");
    }

    // Only the target may remain: no temporary file is left behind.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Sub("dir"))) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    std::string mPath;
};

TEST_F(AtomicFileWriterTest, ReplacesTheWholeFileAndKeepsItsPermissions)
{
    Write(mPath, "old content that is longer");
    ASSERT_EQ(::chmod(mPath.c_str(), 0640), 0);
    EXPECT_EQ(AtomicFileWriter::WriteFile(mPath, "new"), 0);
    EXPECT_EQ(Contents(mPath), "new");
    struct stat info {};
    ASSERT_EQ(::stat(mPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.ini"});
}

// The temporary name is cut to fit: a name of any length the file system
// takes is written, and nothing stays behind.
TEST_F(AtomicFileWriterTest, NamesUpToTheFileSystemsLimitAreWritten)
{
    const std::string u = "\xC3\xBC";
    for (const std::string& name : {std::string(255, 'n'), std::string(250, 'n') + ".cpp", std::string(251, 'x') + u + "y"}) {
        SCOPED_TRACE(name.size());
        std::filesystem::remove_all(Sub("dir"));
        ASSERT_EQ(::mkdir(Sub("dir").c_str(), 0700), 0);
        EXPECT_EQ(AtomicFileWriter::WriteFile(Sub("dir/" + name), "text"), 0);
        EXPECT_EQ(Contents(Sub("dir/" + name)), "text");
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{name});
    }
    EXPECT_EQ(AtomicFileWriter::WriteFile(Sub("dir/" + std::string(256, 'n')), "text"), -ENAMETOOLONG);
}

TEST_F(AtomicFileWriterTest, CreatesAMissingFileInPieces)
{
    AtomicFileWriter writer(mPath);
    ASSERT_EQ(writer.Begin(), 0);
    EXPECT_EQ(writer.Write("one "), 0);
    EXPECT_FALSE(std::filesystem::exists(mPath)) << "nothing is visible before Commit";
    EXPECT_EQ(writer.Write("two"), 0);
    EXPECT_EQ(writer.Commit(), 0);
    EXPECT_EQ(Contents(mPath), "one two");
}

TEST_F(AtomicFileWriterTest, AWriterLeftUncommittedChangesNothing)
{
    Write(mPath, "old");
    {
        AtomicFileWriter writer(mPath);
        ASSERT_EQ(writer.Begin(), 0);
        ASSERT_EQ(writer.Write("half of the new"), 0);
    }
    EXPECT_EQ(Contents(mPath), "old");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.ini"});
}

// A file-size limit makes the system refuse the write part way through, as a
// full disk would.
TEST_F(AtomicFileWriterTest, AFailedWriteKeepsTheOldFileWholeAndIsReported)
{
    const std::string old(1000, 'o');
    Write(mPath, old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        AtomicFileWriter writer(mPath);
        if (writer.Begin() != 0) {
            ::_exit(10);
        }
        const int written = writer.Write(std::string(8192, 'n'));
        const int committed = writer.Commit();
        ::_exit(written == -EFBIG && committed == -EFBIG ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Contents(mPath), old);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.ini"});
}

TEST_F(AtomicFileWriterTest, FailuresAreReportedAndTouchNothing)
{
    EXPECT_EQ(AtomicFileWriter::WriteFile(Sub("missing/settings.ini"), "x"), -ENOENT);
    EXPECT_EQ(AtomicFileWriter::WriteFile(Sub("dir"), "x"), -EISDIR);
    EXPECT_EQ(AtomicFileWriter::WriteFile(Sub("dir/"), "x"), -EISDIR);
    AtomicFileWriter unstarted(mPath);
    EXPECT_EQ(unstarted.Write("x"), -EBADF);
    EXPECT_EQ(unstarted.Commit(), -EBADF);
    EXPECT_FALSE(std::filesystem::exists(mPath));
    EXPECT_TRUE(FolderEntries().empty());
}

} // namespace

namespace {

TEST_F(AtomicFileWriterTest, ALinkKeepsPointingAtTheReplacedFile)
{
    Write(Sub("target"), "old");
    ASSERT_EQ(::symlink(Sub("target").c_str(), mPath.c_str()), 0);
    EXPECT_EQ(AtomicFileWriter::WriteFile(mPath, "new"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(mPath));
    EXPECT_EQ(Contents(Sub("target")), "new");
}

// Asked to, the writer replaces a link by a file of its own and leaves what
// the link points to, a file, a folder or nothing, as it was.
TEST_F(AtomicFileWriterTest, AReplacedLinkBecomesAFileOfItsOwn)
{
    ASSERT_EQ(::mkdir(Sub("folder").c_str(), 0700), 0);
    Write(Sub("target"), "old");
    for (const char* target : {"target", "folder", "missing"}) {
        SCOPED_TRACE(target);
        std::filesystem::remove(mPath);
        ASSERT_EQ(::symlink(Sub(target).c_str(), mPath.c_str()), 0);
        AtomicFileWriter writer(mPath, AtomicFileWriter::Links::Replace);
        ASSERT_EQ(writer.Begin(), 0);
        ASSERT_EQ(writer.Write("new"), 0);
        EXPECT_EQ(writer.Commit(), 0);
        EXPECT_FALSE(std::filesystem::is_symlink(mPath));
        EXPECT_EQ(Contents(mPath), "new");
        EXPECT_EQ(Contents(Sub("target")), "old");
        EXPECT_TRUE(std::filesystem::is_directory(Sub("folder")));
        EXPECT_FALSE(std::filesystem::exists(Sub("missing")));
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.ini"});
    }
}

// A commit made undoably can be taken back: the replaced file, or link,
// returns whole; a file that was not there goes again. Nothing is left
// beside it either way.
TEST_F(AtomicFileWriterTest, AnUndoableCommitPutsBackWhatItReplaced)
{
    struct UndoCase {
        const char* what;
        AtomicFileWriter::Links links;
        std::function<void(const std::string&)> make;
    };
    Write(Sub("target"), "target");
    const UndoCase cases[] = {
        {"a file", AtomicFileWriter::Links::Follow, [](const std::string& path) { Write(path, "old"); }},
        {"nothing", AtomicFileWriter::Links::Follow, [](const std::string&) {}},
        {"a followed link", AtomicFileWriter::Links::Follow,
         [this](const std::string& path) { ASSERT_EQ(::symlink(Sub("target").c_str(), path.c_str()), 0); }},
        {"a replaced link", AtomicFileWriter::Links::Replace,
         [this](const std::string& path) { ASSERT_EQ(::symlink(Sub("target").c_str(), path.c_str()), 0); }},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Sub("dir"));
        ASSERT_EQ(::mkdir(Sub("dir").c_str(), 0700), 0);
        c.make(mPath);
        const bool existed = std::filesystem::exists(std::filesystem::symlink_status(mPath));
        const bool link = std::filesystem::is_symlink(mPath);
        const std::string before = Contents(mPath);
        {
            AtomicFileWriter writer(mPath, c.links);
            ASSERT_EQ(writer.Begin(), 0);
            ASSERT_EQ(writer.Write("new"), 0);
            ASSERT_EQ(writer.CommitUndoably(), 0);
            EXPECT_EQ(Contents(mPath), "new");
            EXPECT_EQ(writer.Undo(), 0);
            EXPECT_EQ(writer.Undo(), -EINVAL) << "only once";
        }
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(mPath)), existed);
        EXPECT_EQ(std::filesystem::is_symlink(mPath), link);
        EXPECT_EQ(Contents(mPath), before);
        EXPECT_EQ(Contents(Sub("target")), "target");
        EXPECT_EQ(FolderEntries().size(), existed ? 1u : 0u);
    }

    // Not undone, the commit stands and the kept file goes with the writer.
    std::filesystem::remove(mPath);
    Write(mPath, "old");
    {
        AtomicFileWriter writer(mPath);
        ASSERT_EQ(writer.Begin(), 0);
        ASSERT_EQ(writer.Write("new"), 0);
        ASSERT_EQ(writer.CommitUndoably(), 0);
        EXPECT_EQ(FolderEntries().size(), 2u);
    }
    EXPECT_EQ(Contents(mPath), "new");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.ini"});
}

} // namespace

namespace {

// A flushed writer is ready but changes nothing until its commit; one
// discarded after the flush leaves the old file and no temporary.
TEST_F(AtomicFileWriterTest, AFlushedWriterReplacesTheFileOnlyAtItsCommit)
{
    Write(mPath, "old");
    {
        AtomicFileWriter writer(mPath);
        ASSERT_EQ(writer.Begin(), 0);
        ASSERT_EQ(writer.Write("new"), 0);
        ASSERT_EQ(writer.Flush(), 0);
        EXPECT_EQ(Contents(mPath), "old");
        EXPECT_EQ(FolderEntries().size(), 2u);
    }
    EXPECT_EQ(Contents(mPath), "old");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.ini"});

    AtomicFileWriter writer(mPath);
    ASSERT_EQ(writer.Begin(), 0);
    ASSERT_EQ(writer.Write("new"), 0);
    ASSERT_EQ(writer.Flush(), 0);
    EXPECT_EQ(writer.Commit(), 0);
    EXPECT_EQ(Contents(mPath), "new");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.ini"});
}

// Only regular files named as this path's temporaries, of a process that
// no longer runs, are removed.
TEST_F(AtomicFileWriterTest, OnlyTheTemporariesOfEndedWritersAreRemoved)
{
    // No process has this id: it is above the largest the kernel hands out.
    const std::string ended = "2147483647";
    Write(Sub("dir/.settings.ini.tmp-" + ended + "-3"), "half");
    Write(Sub("dir/.settings.ini.tmp-" + std::to_string(::getppid()) + "-0"), "running");
    Write(Sub("dir/.other.ini.tmp-" + ended + "-0"), "other file");
    ASSERT_EQ(::mkdir(Sub("dir/.settings.ini.tmp-" + ended + "-4").c_str(), 0700), 0);
    EXPECT_EQ(AtomicFileWriter::RemoveStaleTemporaries(mPath), 1);
    std::vector<std::string> left = FolderEntries();
    std::vector<std::string> kept{".other.ini.tmp-" + ended + "-0",
                                  ".settings.ini.tmp-" + std::to_string(::getppid()) + "-0",
                                  ".settings.ini.tmp-" + ended + "-4"};
    // Both in name order: where the running parent's id sorts depends on its digits.
    std::sort(left.begin(), left.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
    EXPECT_EQ(AtomicFileWriter::RemoveStaleTemporaries(Sub("missing/settings.ini")), 0);
}

// One pass over a folder clears the temporaries of every name asked for,
// names holding the temporaries' own marker included, and leaves the rest.
TEST_F(AtomicFileWriterTest, OnePassClearsTheTemporariesOfSeveralFiles)
{
    const std::string ended = "2147483647";
    for (const char* name : {"a.skn", "b.tmp-1-2.skn", "c.skn"})
        Write(Sub(std::string("dir/.") + name + ".tmp-" + ended + "-1"), "half");
    Write(Sub("dir/.a.skn.tmp-" + ended + "-x"), "not a temporary");
    EXPECT_EQ(AtomicFileWriter::RemoveStaleTemporaries(Sub("dir"), {"a.skn", "b.tmp-1-2.skn", "absent.skn"}), 2);
    std::vector<std::string> left = FolderEntries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".a.skn.tmp-" + ended + "-x", ".c.skn.tmp-" + ended + "-1"}));
    EXPECT_EQ(AtomicFileWriter::RemoveStaleTemporaries(Sub("missing"), {"a.skn"}), 0);
}

} // namespace
