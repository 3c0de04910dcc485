/*
 * Checks that VantorImageFile::Read returns a file's exact bytes, or an error code when it
 * refuses, fails or is stopped. The fixture gives each test its own temporary folder; MakeFile
 * writes files there and records their paths, and TearDown deletes them by that record.
 */
#include "Panel/Engine/VantorImageFile.h"
#include "Panel/Engine/VantorImageLayout.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace KW {
namespace {

class VantorImageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFolder = TestSupport::MakeTempFolder("kfw-file-test");
        ASSERT_FALSE(mFolder.empty());
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so the files go first.
        for (const std::string& path : mFiles)
            ::unlink(path.c_str());
        ::rmdir(mFolder.c_str());
    }
    // A size of zero or more sets the final length after the write, so an empty vector can still
    // give a very long file.
    std::string MakeFile(const std::string& name, const std::vector<uint8_t>& bytes, off_t size = -1)
    {
        const std::string path = mFolder + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        if (size >= 0) {
            EXPECT_EQ(::ftruncate(fd, size), 0);
        }
        ::close(fd);
        mFiles.push_back(path);
        return path;
    }

    std::string mFolder;
    std::vector<std::string> mFiles;
};

TEST_F(VantorImageFileTest, ReadsTheWholeFile)
{
    const std::vector<uint8_t> content = {1, 2, 3, 4, 5};
    std::vector<uint8_t> bytes;
    ASSERT_EQ(VantorImageFile::Read(MakeFile("a.kfw", content), bytes), 0);
    EXPECT_EQ(bytes, content);
}

TEST_F(VantorImageFileTest, RefusesFilesAboveTheImageLimit)
{
    const off_t limit = static_cast<off_t>(VantorImageLayout::kMaxImageSize);
    // The leftover byte lets the test see that a refusal clears the vector.
    std::vector<uint8_t> bytes = {9};
    EXPECT_EQ(VantorImageFile::Read(MakeFile("big.kfw", {}, limit + 1), bytes), E_OUTOFMEMORY);
    EXPECT_TRUE(bytes.empty());
    // The low 32 bits of 2^40 are zero, so a size cut to 32 bits would pass as an empty file.
    EXPECT_EQ(VantorImageFile::Read(MakeFile("huge.kfw", {}, off_t(1) << 40), bytes), E_OUTOFMEMORY);
}

// A file of several megabytes is read in pieces: whole while nothing stops
// the read, not at all once its stop is set.
TEST_F(VantorImageFileTest, ReadsALargeFileWholeUnlessStopped)
{
    std::vector<uint8_t> content((3u << 20) + 17);
    // The i / 4093 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte
    // 4096 is 1, so misplaced pieces show up.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 7 + i / 4093);
    const std::string path = MakeFile("large.kfw", content);
    std::atomic<bool> stop{false};
    std::vector<uint8_t> bytes;
    ASSERT_EQ(VantorImageFile::Read(path, bytes, nullptr, &stop), S_OK);
    EXPECT_EQ(bytes, content);
    stop = true;
    std::string reason;
    EXPECT_EQ(VantorImageFile::Read(path, bytes, &reason, &stop), E_ABORT);
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(reason.empty());
}

TEST_F(VantorImageFileTest, FailsForMissingFilesAndFolders)
{
    std::vector<uint8_t> bytes;
    EXPECT_EQ(VantorImageFile::Read(mFolder + "/missing.kfw", bytes), E_FAIL);
    // POSIX lets a folder be opened read-only, so a successful open does not prove that the path
    // is a file.
    EXPECT_EQ(VantorImageFile::Read(mFolder, bytes), E_FAIL);
}

} // namespace
} // namespace KW
