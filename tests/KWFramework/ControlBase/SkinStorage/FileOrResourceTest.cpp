/*
 * Checks that one path argument leads either to a file or, with "::" in front, to a resource
 * embedded in the program, and that the bytes arrive whole or not at all. Two targets are covered,
 * a byte vector and a GlobalMemoryBlock, and they differ in what a failed read leaves in them.
 * Tables drive the resource names and the files that change size; the other tests cover contents,
 * size bounds and things that are no regular file. The changing files depend on a global read
 * hook, which the fixture installs before each case and removes after it.
 */
#include "KWFramework/Utilities/Storage/FileOrResource.h"

#include "SkinStorageTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <ostream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KW;
using namespace SkinStorageTest;

namespace {

std::string Text(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

struct ResourceCase {
    const char* name;
    const char* path;
    const char* type;
    KWRESULT result;
    const char* startsWith; // expected bytes' beginning on success
};

void PrintTo(const ResourceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResourcePaths : public ::testing::TestWithParam<ResourceCase> {};

TEST_P(ResourcePaths, ReadEmbeddedResourcesByUpperCasedName)
{
    const ResourceCase& test = GetParam();
    // The vector starts filled so that a successful load has to replace its content: bytes
    // appended after 1, 2, 3 would not begin with the expected text.
    std::vector<std::uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(test.result, LoadFileOrResource(Wide(test.path), Wide(test.type), bytes));
    if (Succeeded(test.result)) {
        // rfind with position 0 can match at the start only, which makes it a test for a prefix.
        // On failure the expected beginning is not looked at.
        EXPECT_EQ(0u, Text(bytes).rfind(test.startsWith, 0)) << Text(bytes);
    }
}

// Case does not matter in the name or the type, but the type has to fit: the image is not found as
// "KWJSON". A resource without bytes is a failure, unlike an empty file, which loads as no bytes.
INSTANTIATE_TEST_SUITE_P(
    Loading, ResourcePaths,
    ::testing::Values(
        ResourceCase{"ExactName", "::Application.dsc", "KWJSON", S_OK, "{"},
        ResourceCase{"NameInLowerCase", "::application.dsc", "KWJSON", S_OK, "{"},
        ResourceCase{"NameAndTypeInLowerCase", "::application.dsc", "kwjson", S_OK, "{"},
        ResourceCase{"NameWithABlank", "::My Image.png", "GDIPLUS", S_OK, "\x89PNG"},
        ResourceCase{"NameWithABlankInOtherCase", "::my image.PNG", "GDIPLUS", S_OK, "\x89PNG"},
        ResourceCase{"OtherType", "::My Image.png", "KWJSON", E_FAIL, ""},
        ResourceCase{"ResourceName", "::MY_IMAGE_PNG", "GDIPLUS", S_OK, "\x89PNG"},
        ResourceCase{"NoName", "::", "KWJSON", E_FAIL, ""},
        ResourceCase{"Missing", "::Missing.dsc", "KWJSON", E_FAIL, ""},
        ResourceCase{"EmptyResource", "::Empty.bin", "KWJSON", E_FAIL, ""}),
    [](const ::testing::TestParamInfo<ResourceCase>& info) { return std::string(info.param.name); });

TEST(FileOrResource, ResourceNameFollowsThePathRule)
{
    // The prefix is dropped, letters are upper-cased, accented ones too, and blanks and dots
    // become underscores: "::My Image.png" gives "MY_IMAGE_PNG". A path without the prefix names
    // no resource and gives "".
    EXPECT_EQ(Wide("APPLICATION_DSC"), GetResourceNameFromPath(Wide("::Application.dsc")));
    EXPECT_EQ(Wide("MY_IMAGE_PNG"), GetResourceNameFromPath(Wide("::My Image.png")));
    EXPECT_EQ(Wide("ÉTÉ_PNG"), GetResourceNameFromPath(Wide("::été.png")));
    EXPECT_EQ(Wide(""), GetResourceNameFromPath(Wide("Application.dsc")));

    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(S_OK, LoadModuleResource(Wide("application_dsc"), Wide("kwjson"), data, size));
    EXPECT_GT(size, 0u);
    EXPECT_EQ('{', data[0]);
}

TEST(FileOrResource, FilesReadWholeAndEmptyFilesReadAsNoBytes)
{
    TempFolder folder;
    std::vector<std::uint8_t> bytes{9};
    ASSERT_EQ(S_OK, LoadFileOrResource(Wide(folder.Write("empty.dsc", "")), Wide("KWJSON"), bytes));
    EXPECT_TRUE(bytes.empty());

    // The length is given because the text holds a NUL: a, NUL, b, CR, LF and c are 6 bytes. They
    // must come back unchanged, without a line end being translated.
    const std::string content("a\0b\r\nc", 6);
    ASSERT_EQ(S_OK, LoadFileOrResource(Wide(folder.Write("data.bin", content)), Wide("KWJSON"), bytes));
    EXPECT_EQ(content, Text(bytes));

    GlobalMemoryBlock block;
    ASSERT_EQ(S_OK, LoadBitmapFileOrResource(Wide(folder.Path("data.bin")), Wide("GDIPLUS"), block));
    EXPECT_EQ(content, std::string(block.GetData(), block.GetData() + block.GetSize()));
    // The block still holds the 6 bytes of the file; loading the resource into it replaces them,
    // so its size becomes 12 and not 18.
    ASSERT_EQ(S_OK, LoadBitmapFileOrResource(Wide("::My Image.png"), Wide("GDIPLUS"), block));
    EXPECT_EQ(12u, block.GetSize());
    // A failure before anything is read keeps the previous bytes.
    EXPECT_EQ(E_FAIL, LoadBitmapFileOrResource(Wide(folder.Path("missing.png")), Wide("GDIPLUS"), block));
    EXPECT_EQ(12u, block.GetSize());
    block.Release();
    EXPECT_TRUE(block.IsEmpty());
}

TEST(FileOrResource, RefusesWhatIsNoRegularFileOfBoundedSize)
{
    TempFolder folder;
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(E_FAIL, LoadFileOrResource(Wide(folder.Path("missing.dsc")), Wide("KWJSON"), bytes));
    EXPECT_EQ(E_FAIL, LoadFileOrResource(Wide(folder.MakeFolder("folder.dsc")), Wide("KWJSON"), bytes));
    EXPECT_EQ(E_FAIL, LoadFileOrResource(Wide(""), Wide("KWJSON"), bytes));

    // A sparse file past the bound is refused before its size is allocated.
    const std::string big = folder.Path("big.dsc");
    {
        const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // Setting the length creates a file of 17 MiB without writing its content, one mebibyte
        // above the largest size accepted.
        ASSERT_EQ(0, ::ftruncate(fd, 17 * 1024 * 1024));
        ::close(fd);
    }
    GlobalMemoryBlock block;
    // Filled so that the check below can tell a refusal before reading, which leaves the 3 bytes,
    // from a failure during the read, which empties the block.
    block.Assign({1, 2, 3});
    EXPECT_EQ(E_FAIL, LoadFileOrResource(Wide(big), Wide("KWJSON"), bytes));
    EXPECT_EQ(E_FAIL, LoadBitmapFileOrResource(Wide(big), Wide("GDIPLUS"), block));
    EXPECT_EQ(3u, block.GetSize());
    // The bound itself is still allowed: a file of exactly kMaxFileOrResourceSize bytes loads
    // whole.
    ASSERT_EQ(0, ::truncate(big.c_str(), kMaxFileOrResourceSize));
    EXPECT_EQ(S_OK, LoadFileOrResource(Wide(big), Wide("KWJSON"), bytes));
    EXPECT_EQ(kMaxFileOrResourceSize, bytes.size());

    // A file that holds more than its size said when it was opened (as the
    // kernel's status files do) is refused.
    EXPECT_EQ(E_FAIL, LoadFileOrResource(Wide("/proc/self/status"), Wide("KWJSON"), bytes));

    // A FIFO without a writer is refused at once instead of blocking.
    const std::string fifo = folder.Path("pipe.dsc");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(E_FAIL, LoadFileOrResource(Wide(fifo), Wide("KWJSON"), bytes));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace

namespace {

// A file whose size changes between the moment its size is taken and the end
// of the read: the read fails and hands back no bytes.
struct SizeChangeCase {
    const char* name;
    std::size_t sizeDuringRead; // the file's new size, set once reading starts
};

void PrintTo(const SizeChangeCase& sizeChange, std::ostream* out) { *out << sizeChange.name; }

class FileChangingSize : public ::testing::TestWithParam<SizeChangeCase> {
protected:
    // Each case starts from 4096 bytes, and the hook brings the file to its new size in the middle
    // of the load: 4097 appends one byte, 4095 cuts one off. The hook holds copies of the path and
    // the size, so it does not depend on the fixture's members.
    void SetUp() override
    {
        mPath = mFolder.Write("moving.dsc", std::string(4096, 'x'));
        const std::size_t newSize = GetParam().sizeDuringRead;
        const std::string path = mPath;
        SetFileReadHookForTesting([path, newSize] {
            if (newSize > 4096) {
                std::ofstream file(path, std::ios::binary | std::ios::app);
                file << std::string(newSize - 4096, 'y');
            } else {
                ASSERT_EQ(0, ::truncate(path.c_str(), static_cast<off_t>(newSize)));
            }
        });
    }
    // The hook is shared by all loads of the program. Left in place, it would go on changing a
    // file of this case during later tests.
    void TearDown() override { SetFileReadHookForTesting({}); }

    TempFolder mFolder;
    std::string mPath;
};

TEST_P(FileChangingSize, FailsWithNothingReturned)
{
    std::vector<std::uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(E_FAIL, LoadFileOrResource(Wide(mPath), Wide("KWJSON"), bytes));
    // The vector keeps what it held before, whereas the block further down ends up empty. Callers
    // cannot expect the same from both after a failed read.
    EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3}), bytes);

    // Brings the file back to its first size, by cutting it or by extending it with zero bytes, so
    // that the second load meets the same change as the first.
    ASSERT_EQ(0, ::truncate(mPath.c_str(), 4096));
    GlobalMemoryBlock block;
    block.Assign({1, 2, 3});
    EXPECT_EQ(E_FAIL, LoadBitmapFileOrResource(Wide(mPath), Wide("GDIPLUS"), block));
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_EQ(0u, block.GetSize());
}

// One byte less and one byte more are the smallest changes in each direction, and 0 is the case
// where the read finds nothing at all.
INSTANTIATE_TEST_SUITE_P(FileOrResource, FileChangingSize,
                         ::testing::Values(SizeChangeCase{"EmptiedWhileRead", 0},
                                           SizeChangeCase{"OneByteShorter", 4095},
                                           SizeChangeCase{"CutToHalf", 2048},
                                           SizeChangeCase{"OneByteLonger", 4097}),
                         [](const ::testing::TestParamInfo<SizeChangeCase>& info) { return info.param.name; });

} // namespace
