/*
 * Drives buffers of different template arguments through sequences of sizing, filling and failing
 * calls, and checks both their state and the requests they pass to a counting allocator. The
 * tables hold a factory for each row, so a single loop can work through IBuffer whatever the
 * template arguments are. The record in gCountingAllocator is shared: the fixture clears it before
 * each test, and the sizing loop clears it again before each step. The count of live blocks is not
 * cleared, so a block that leaks also makes the tests that run later in the same process fail.
 */
#include "KWFramework/ObjectBase/Exception.h"
#include "KWFramework/Utilities/Storage/BufferT.h"

#include "CountingAllocator.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <regex>
#include <vector>

namespace {

using namespace KW;
using KWTest::CountingAllocator;
using KWTest::gCountingAllocator;
using Call = CountingAllocator::Call;

// G is the step to which a size is rounded up, S an allowance of spare bytes. In the tables below,
// a block is kept while its spare bytes are at most the larger of G - 1 and S: 3 for <4,0>, 128
// for <1,128>, 1024 for <1024,1024>.
template <std::uint32_t G, std::uint32_t S>
using CountedBuffer = BufferT<G, S, 8, char*, &KWTest::GetCountingAllocator>;

// Buffers of several instances behind one interface, for tables of cases.
struct AnyBuffer {
    // The holders are destroyed through unique_ptr<AnyBuffer>, so this must be virtual for the
    // buffer inside to be destroyed and its block returned before TearDown counts.
    virtual ~AnyBuffer() = default;
    virtual IBuffer& Get() = 0;
};

// Owns the buffer by value, so the reference from Get is valid only while the holder lives.
template <std::uint32_t G, std::uint32_t S>
struct BufferOf final : AnyBuffer {
    // Zero filling is fixed here because the construction table expects zeros in the first size
    // bytes.
    BufferOf(std::uint32_t size, std::uint32_t capacity) : buffer(size, capacity, ZeroFill::Yes) {}
    IBuffer& Get() override { return buffer; }
    CountedBuffer<G, S> buffer;
};

using MakeBuffer = std::unique_ptr<AnyBuffer> (*)(std::uint32_t size, std::uint32_t capacity);

// Every instantiation has the MakeBuffer signature, which lets a table row pick its template
// arguments with a plain function pointer.
template <std::uint32_t G, std::uint32_t S>
std::unique_ptr<AnyBuffer> Make(std::uint32_t size, std::uint32_t capacity)
{
    return std::make_unique<BufferOf<G, S>>(size, capacity);
}

class BufferTest : public ::testing::Test {
protected:
    // Also switches mFail off, so a test that ended early cannot make the next one fail.
    void SetUp() override { gCountingAllocator.Reset(); }
    // Runs after the locals of the test body are destroyed, so buffers declared there have already
    // given their blocks back.
    void TearDown() override { EXPECT_EQ(gCountingAllocator.mLiveBlocks, 0) << "a block was not freed"; }
};

// SetSize resizes a block with Realloc, while Allocate replaces it: going from 5 to 9 bytes ends
// in Alloc, so the old block has to be freed before the new one is requested.
enum class Op { SetSize, Allocate };

// One call and the state expected right after it. The requested size is also the expected return
// value.
struct Step {
    Op op;
    std::uint32_t size;
    Call call; // The allocator's last call; None when the block was left alone.
    // Compared only after Alloc and Realloc; the other rows hold 0.
    std::size_t callSize;
    // A capacity of 0 also means that GetData must return null.
    std::uint32_t capacity;
};

// The steps run in order on one buffer, so what a step expects depends on the capacity the step
// before it left.
struct SizingCase {
    const char* name;
    MakeBuffer make;
    std::vector<Step> steps;
};

// For <1024,1024>, size 1025 rounds up to 2048. Going back to 1024 leaves 1024 spare bytes and
// keeps the block, while 1023 would leave 1025, so the block is cut to 1024. Cutting <4,0> to size
// 0 shows up as Realloc with size 0, which the counting allocator answers by freeing the block.
TEST_F(BufferTest, GrowthAndCutBackFollowGranularityAndSlack)
{
    const SizingCase cases[] = {
        {"<4,0> grows in steps of 4 and frees at 0",
         Make<4, 0>,
         {{Op::SetSize, 5, Call::Alloc, 8, 8},
          {Op::SetSize, 8, Call::None, 0, 8},
          {Op::SetSize, 9, Call::Realloc, 12, 12},
          {Op::SetSize, 0, Call::Realloc, 0, 0}}},
        {"<4,0> keeps up to 3 spare bytes",
         Make<4, 0>,
         {{Op::SetSize, 8, Call::Alloc, 8, 8}, {Op::SetSize, 5, Call::None, 0, 8}, {Op::SetSize, 4, Call::Realloc, 4, 4}}},
        {"<1,128> keeps its block at size 0",
         Make<1, 128>,
         {{Op::SetSize, 128, Call::Alloc, 128, 128}, {Op::SetSize, 0, Call::None, 0, 128}}},
        {"<1,0> reallocates on every change",
         Make<1, 0>,
         {{Op::SetSize, 10, Call::Alloc, 10, 10},
          {Op::SetSize, 9, Call::Realloc, 9, 9},
          {Op::SetSize, 10, Call::Realloc, 10, 10}}},
        {"<1,128> cuts back beyond 128 spare bytes",
         Make<1, 128>,
         {{Op::SetSize, 200, Call::Alloc, 200, 200},
          {Op::SetSize, 100, Call::None, 0, 200},
          {Op::SetSize, 71, Call::Realloc, 71, 71}}},
        {"<1024,1024> queue steps",
         Make<1024, 1024>,
         {{Op::SetSize, 4, Call::Alloc, 1024, 1024},
          {Op::SetSize, 1024, Call::None, 0, 1024},
          {Op::SetSize, 1025, Call::Realloc, 2048, 2048},
          {Op::SetSize, 1024, Call::None, 0, 2048},
          {Op::SetSize, 1023, Call::Realloc, 1024, 1024}}},
        {"<8,0> pointer array with 8-byte pointers",
         Make<8, 0>,
         {{Op::SetSize, 8, Call::Alloc, 8, 8},
          {Op::SetSize, 16, Call::Realloc, 16, 16},
          {Op::SetSize, 8, Call::Realloc, 8, 8}}},
        {"Allocate keeps a block of the same rounded size",
         Make<4, 0>,
         {{Op::Allocate, 5, Call::Alloc, 8, 8},
          {Op::Allocate, 6, Call::None, 0, 8},
          {Op::Allocate, 9, Call::Alloc, 12, 12},
          {Op::Allocate, 0, Call::Free, 0, 0},
          {Op::Allocate, 0, Call::None, 0, 0}}},
        {"SetSize on an empty buffer allocates",
         Make<1, 128>,
         {{Op::SetSize, 0, Call::None, 0, 0}, {Op::SetSize, 3, Call::Alloc, 3, 3}}},
    };
    for (const SizingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts without a block, so the first step that needs bytes must show up as Alloc and not
        // as Realloc.
        std::unique_ptr<AnyBuffer> any = c.make(0, 0);
        IBuffer& buffer = any->Get();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i);
            // Without a fresh record, a step that leaves the block alone would still show the call
            // of an earlier step instead of None.
            gCountingAllocator.Reset();
            const std::uint32_t result = step.op == Op::SetSize ? buffer.SetSize(step.size) : buffer.Allocate(step.size);
            EXPECT_EQ(result, step.size);
            EXPECT_EQ(buffer.GetSize(), step.size);
            EXPECT_EQ(buffer.GetCapacity(), step.capacity);
            EXPECT_EQ(buffer.GetData() == nullptr, step.capacity == 0);
            EXPECT_EQ(gCountingAllocator.mLastCall, step.call);
            if (step.call != Call::None && step.call != Call::Free) {
                EXPECT_EQ(gCountingAllocator.mLastSize, step.callSize);
            }
        }
    }
}

// With <4,0>, 5 bytes live in a block of 8, 40 needs a larger one and 2 is cut to a block of 4, so
// the bytes have to survive a growing and a shrinking Realloc.
TEST_F(BufferTest, GrowingSetSizeKeepsTheContents)
{
    CountedBuffer<4, 0> buffer;
    buffer.SetSize(5);
    std::memcpy(buffer.GetData(), "abcde", 5);
    buffer.SetSize(40);
    EXPECT_EQ(std::memcmp(buffer.GetElements(), "abcde", 5), 0);
    buffer.SetSize(2);
    EXPECT_EQ(std::memcmp(buffer.GetElements(), "ab", 2), 0);
}

// Sizes 5 and 7 both round up to 8, so Allocate has nothing to request. The same pointer and the
// old fifth byte show that it neither replaced nor cleared the block.
TEST_F(BufferTest, AllocateOfTheSameRoundedSizeKeepsTheOldBytes)
{
    CountedBuffer<4, 0> buffer;
    buffer.Allocate(5);
    std::memset(buffer.GetData(), 0x5A, 5);
    void* before = buffer.GetData();
    buffer.Allocate(7);
    EXPECT_EQ(buffer.GetData(), before);
    EXPECT_EQ(static_cast<unsigned char>(buffer.GetElements()[4]), 0x5A);
}

// Here requested is the capacity passed to the constructor and capacity is what the buffer must
// report afterwards.
struct ConstructionCase {
    const char* name;
    MakeBuffer make;
    std::uint32_t size;
    std::uint32_t requested;
    std::uint32_t capacity;
};

// For <1,128> and size 10, a request of 138 leaves 128 spare bytes and is kept, while 139 leaves
// 129 and is cut to 10. The cut goes to the bare size: <4,0> with size 5 gets 5 bytes after a
// request of 16, but 8 when no capacity is requested.
TEST_F(BufferTest, RequestedCapacitySurvivesOnlyWithinTheKeepLimit)
{
    const ConstructionCase cases[] = {
        {"<4,0> empty with capacity 16 has no block", Make<4, 0>, 0, 16, 0},
        {"<1024,1024> empty keeps 1024 bytes", Make<1024, 1024>, 0, 1024, 1024},
        {"<4,0> without capacity rounds the size", Make<4, 0>, 5, 0, 8},
        {"<4,0> capacity within 3 bytes is kept unrounded", Make<4, 0>, 5, 7, 7},
        {"<4,0> larger capacity is cut to exactly the size", Make<4, 0>, 5, 16, 5},
        {"<1,128> capacity within 128 bytes is kept", Make<1, 128>, 10, 138, 138},
        {"<1,128> capacity 129 bytes above is cut", Make<1, 128>, 10, 139, 10},
        {"capacity below the size is ignored", Make<1, 0>, 10, 4, 10},
        {"nothing asked, nothing allocated", Make<1, 0>, 0, 0, 0},
    };
    for (const ConstructionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AnyBuffer> any = c.make(c.size, c.requested);
        IBuffer& buffer = any->Get();
        EXPECT_EQ(buffer.GetSize(), c.size);
        EXPECT_EQ(buffer.GetCapacity(), c.capacity);
        EXPECT_EQ(buffer.GetData() == nullptr, c.capacity == 0);
        // May be null for an empty buffer; the loop below then makes no pass and reads nothing.
        const auto* bytes = static_cast<const unsigned char*>(buffer.GetData());
        for (std::uint32_t i = 0; i < c.size; ++i)
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
    }
}

// A length of -1 means up to the end of the buffer.
struct FillCase {
    const char* name;
    int value;
    std::uint32_t offset;
    std::int32_t length;
    KWRESULT result;
    const char* after; // The ten bytes afterwards: '.' untouched, '0' zero, 'F' 0xFF.
};

// The end position itself is a valid offset, so offset 10 in ten bytes succeeds and writes
// nothing, while 11 is refused. Offset 0xFFFFFFFF plus length 2 would come to 1 in 32 bits, so a
// check of the sum alone would let it through. A refused call must leave every byte as it was.
TEST_F(BufferTest, FillChecksItsRangeAgainstTheSize)
{
    const FillCase cases[] = {
        {"to the end from 3", 0, 3, -1, S_OK, "...0000000"},
        {"offset past the end", 0, 11, -1, E_INVALIDARG, ".........."},
        {"nothing at the end", 0, 10, 0, S_OK, ".........."},
        {"to the end from the end", 0, 10, -1, S_OK, ".........."},
        {"low byte of the value", 0x1FF, 0, 2, S_OK, "FF........"},
        {"one byte too many", 0, 9, 2, E_INVALIDARG, ".........."},
        {"whole buffer", 0, 0, 10, S_OK, "0000000000"},
        {"offset that wraps", 0, 0xFFFFFFFFu, 2, E_INVALIDARG, ".........."},
        {"length that wraps", 0, 4, 0x7FFFFFFF, E_INVALIDARG, ".........."},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes get a pattern that is neither 0 nor 0xFF, so that each byte Fill writes can be
        // told from an untouched one.
        CountedBuffer<1, 0> buffer(10, 0, ZeroFill::No);
        std::memset(buffer.GetData(), 0xAA, 10);
        EXPECT_EQ(buffer.Fill(c.value, c.offset, c.length), c.result);
        std::string after;
        for (int i = 0; i < 10; ++i) {
            const auto byte = static_cast<unsigned char>(buffer.GetElements()[i]);
            // A byte that is none of the three expected values shows as '?', which no row
            // contains, so the comparison fails.
            after += byte == 0xAA ? '.' : byte == 0 ? '0' : byte == 0xFF ? 'F' : '?';
        }
        EXPECT_EQ(after, c.after);
    }
}

// The offset counts bytes, but count is in units of two bytes, with -1 for as many whole units as
// fit.
struct FillWideCase {
    const char* name;
    std::uint32_t offset;
    std::int32_t count;
    KWRESULT result;
    std::array<unsigned char, 7> after;
};

// The low byte comes first, so 0x1234 is stored as 0x34, 0x12. Seven bytes hold three units and
// leave the last byte alone. At offset 6 one byte remains: an explicit count of 1 is refused,
// while -1 comes to zero units and succeeds.
TEST_F(BufferTest, FillWideWritesWholeUnitsFromAnyOffset)
{
    constexpr unsigned char U = 0xAA; // untouched
    const FillWideCase cases[] = {
        {"as many units as fit", 0, -1, S_OK, {0x34, 0x12, 0x34, 0x12, 0x34, 0x12, U}},
        {"odd offset", 1, -1, S_OK, {U, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12}},
        {"two units in the middle", 2, 2, S_OK, {U, U, 0x34, 0x12, 0x34, 0x12, U}},
        {"unit past the end", 6, 1, E_INVALIDARG, {U, U, U, U, U, U, U}},
        {"offset past the end", 8, -1, E_INVALIDARG, {U, U, U, U, U, U, U}},
        {"at the end", 7, -1, S_OK, {U, U, U, U, U, U, U}},
        {"one byte left", 6, -1, S_OK, {U, U, U, U, U, U, U}},
        {"count that wraps", 0, 0x7FFFFFFF, E_INVALIDARG, {U, U, U, U, U, U, U}},
    };
    for (const FillWideCase& c : cases) {
        SCOPED_TRACE(c.name);
        CountedBuffer<1, 0> buffer(7, 0, ZeroFill::No);
        std::memset(buffer.GetData(), U, 7);
        EXPECT_EQ(buffer.FillWide(0x1234, c.offset, c.count), c.result);
        std::array<unsigned char, 7> after{};
        std::memcpy(after.data(), buffer.GetData(), 7);
        EXPECT_EQ(after, c.after);
    }
}

// With size 0, offset 0 is already the end, so both fills succeed without touching the null
// pointer, and offset 1 lies past it.
TEST_F(BufferTest, FillOfABufferWithoutBlock)
{
    CountedBuffer<4, 0> buffer;
    EXPECT_EQ(buffer.Fill(0, 0, -1), S_OK);
    EXPECT_EQ(buffer.FillWide(0, 0, 0), S_OK);
    EXPECT_EQ(buffer.Fill(0, 1, -1), E_INVALIDARG);
}

TEST_F(BufferTest, FailedAllocationRaisesBadAllocAndKeepsTheBlock)
{
    CountedBuffer<4, 0> buffer;
    buffer.SetSize(5);
    void* before = buffer.GetData();
    gCountingAllocator.mFail = true;
    std::string text;
    try {
        // Size 20 does not fit the 8 bytes held, so this reaches Realloc, which returns null and
        // leaves the old block valid. If nothing is raised, text stays empty and the match below
        // fails.
        buffer.SetSize(20);
    } catch (const Exception<std::bad_alloc>& e) {
        text = e.what();
    }
    // Switched off before the checks that follow, so the later SetSize has to raise because of its
    // size and not because of this switch.
    gCountingAllocator.mFail = false;
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(Bad Alloc : KW::BufferT<4,0,8,char \*,&KWTest::GetCountingAllocator>::SetSize : )"
                                                  R"(KWFramework/Utilities/Storage/BufferT\.h : Line [0-9]+)")))
        << text;
    EXPECT_EQ(buffer.GetData(), before);
    EXPECT_EQ(buffer.GetSize(), 5u);
    EXPECT_EQ(buffer.GetCapacity(), 8u);

    EXPECT_THROW(buffer.SetSize(0xFFFFFFFFu), std::bad_alloc); // Rounding would wrap.
    EXPECT_EQ(buffer.GetSize(), 5u);
}

// When a constructor throws, the destructor does not run, so TearDown is what shows that no block
// stayed behind. The two calls cover construction without and with a requested capacity.
TEST_F(BufferTest, FailedAllocationInConstructionLeavesNothingBehind)
{
    gCountingAllocator.mFail = true;
    // The extra parentheses keep the commas of the template arguments from splitting the macro's
    // argument.
    EXPECT_THROW((CountedBuffer<4, 0>(5, 0, ZeroFill::Yes)), std::bad_alloc);
    EXPECT_THROW((CountedBuffer<4, 0>(5, 16, ZeroFill::Yes)), std::bad_alloc);
    gCountingAllocator.mFail = false;
}

} // namespace
