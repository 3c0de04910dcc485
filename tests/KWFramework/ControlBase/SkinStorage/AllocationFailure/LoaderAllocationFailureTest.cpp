/*
 * Makes the file and resource loaders run out of memory at one chosen moment and checks that they
 * answer E_FAIL and hand back nothing. The replaced allocation functions compare each request with
 * one global threshold, which a scope object raises for the length of a single load. The fixture
 * measures the data first and uses its size as that threshold, so smaller helper allocations still
 * work while the buffer for the data is refused. Each case then repeats the load with the
 * threshold cleared, which shows that the failure came from memory and not from the path or the
 * resource.
 */
#include "KWFramework/Utilities/Storage/FileOrResource.h"

#include "../SkinStorageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

// This program replaces the global allocation functions so that a test can
// make every allocation from a given size up fail, as when memory runs out.
// Everything else allocates as usual.

namespace {

std::size_t gFailFrom = 0; // 0: no allocation fails

// A request for zero bytes becomes one byte, because malloc(0) may return null while operator new
// has to return a usable pointer or throw.
void* Allocate(std::size_t size)
{
    if (gFailFrom != 0 && size >= gFailFrom)
        throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

// Allocations of at least that many bytes fail while it lives.
class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t from) { gFailFrom = from; }
    // Sets the threshold back to 0 and not to an earlier value, so two of these objects must not
    // be nested: the inner one would end the failures of the outer one.
    ~FailingAllocations() { gFailFrom = 0; }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The deletes are replaced together with the news, since the blocks come from malloc and have to
// go back through free.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

using namespace KW;
using namespace SkinStorageTest;

namespace {

constexpr std::size_t kFileSize = 64 * 1024;

struct AllocationCase {
    const char* name;
    bool resource;
    bool bitmap;
};

void PrintTo(const AllocationCase& allocation, std::ostream* out) { *out << allocation.name; }

class LoaderAllocation : public ::testing::TestWithParam<AllocationCase> {
protected:
    void SetUp() override
    {
        mFile = mFolder.Write("large.dsc", std::string(kFileSize, 'x'));
        mPath = GetParam().resource ? Wide("::Application.dsc") : Wide(mFile);
        mSize = kFileSize;
        if (GetParam().resource) {
            const std::uint8_t* data = nullptr;
            std::uint32_t size = 0;
            ASSERT_EQ(S_OK, LoadModuleResource(Wide("APPLICATION_DSC"), Wide("KWJSON"), data, size));
            ASSERT_GT(size, 256u); // well above what the name conversions allocate
            mSize = size;
        }
    }

    KWRESULT Load(std::vector<std::uint8_t>& bytes, GlobalMemoryBlock& block) const
    {
        if (GetParam().bitmap)
            return LoadBitmapFileOrResource(mPath, Wide("KWJSON"), block);
        return LoadFileOrResource(mPath, Wide("KWJSON"), bytes);
    }

    TempFolder mFolder;
    std::string mFile;
    WideString mPath;
    std::size_t mSize = 0;
};

TEST_P(LoaderAllocation, FailsWhenTheBufferCannotBeMade)
{
    std::vector<std::uint8_t> bytes;
    GlobalMemoryBlock block;
    KWRESULT result = S_OK;
    {
        // The comparison is "at least", so a buffer of exactly mSize bytes (65536 for the file)
        // already fails. The inner scope ends before the checks, which may allocate themselves.
        FailingAllocations failing(mSize);
        result = Load(bytes, block);
    }
    EXPECT_EQ(E_FAIL, result);
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(block.IsEmpty());

    // The same load succeeds once memory is there again.
    ASSERT_EQ(S_OK, Load(bytes, block));
    EXPECT_EQ(mSize, GetParam().bitmap ? block.GetSize() : bytes.size());
}

INSTANTIATE_TEST_SUITE_P(FileOrResource, LoaderAllocation,
                         ::testing::Values(AllocationCase{"File", false, false},
                                           AllocationCase{"FileIntoBlock", false, true},
                                           AllocationCase{"Resource", true, false},
                                           AllocationCase{"ResourceIntoBlock", true, true}),
                         [](const ::testing::TestParamInfo<AllocationCase>& info) { return info.param.name; });

} // namespace
