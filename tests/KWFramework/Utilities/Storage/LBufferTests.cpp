/*
 * Checks reference-counted byte buffers through their common interface: creation, range copies,
 * full copies and the copy made when an unshareable buffer gains a second holder. BytesOf and
 * MakeBytes convert between buffers and vectors, so that expectations can compare whole contents.
 * Reference counts are checked beside the bytes, since both sharing and marking a buffer depend on
 * the number of holders.
 */
#include "KWFramework/ObjectBase/Exception.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/LBufferT.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace KW;
using TextBuffer = LBufferT<1, 128>;
using RawBuffer = LBufferT<1, 0>;

std::vector<unsigned char> BytesOf(const LIBuffer& buffer)
{
    // An empty buffer can have null data; adding a size of 0 to it is valid and gives an empty
    // vector.
    const auto* data = static_cast<const unsigned char*>(buffer.GetData());
    return std::vector<unsigned char>(data, data + buffer.GetSize());
}

ConstRCPtr<LIBuffer> MakeBytes(std::vector<unsigned char> bytes)
{
    ConstRCPtr<LIBuffer> buffer = RawBuffer::Create(static_cast<std::uint32_t>(bytes.size()), 0, ZeroFill::Yes);
    // memcpy must not be given a null pointer even for zero bytes, and an empty vector or buffer
    // may supply one.
    if (!bytes.empty())
        std::memcpy(buffer->GetData(), bytes.data(), bytes.size());
    return buffer;
}

struct RangeCase {
    std::uint32_t size;
    std::uint32_t offset;
    std::vector<unsigned char> expected;
};

TEST(LBufferTest, RangeCopyTakesWhatFitsAndZeroFillsTheRest)
{
    // With source bytes 1 to 5, size 4 at offset 2 finds only 3, 4, 5 and pads with one zero.
    // Offsets 5 and 9 start at or past the end, so nothing but zeros comes back.
    const RangeCase cases[] = {
        {4, 2, {3, 4, 5, 0}}, {4, 5, {0, 0, 0, 0}}, {2, 1, {2, 3}}, {3, 9, {0, 0, 0}},
        {0, 0, {}},           {7, 0, {1, 2, 3, 4, 5, 0, 0}},
    };
    const ConstRCPtr<LIBuffer> source = MakeBytes({1, 2, 3, 4, 5});
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " offset " << c.offset);
        const ConstRCPtr<LIBuffer> copy = source->CreateRangeCopy(c.size, c.offset);
        EXPECT_EQ(BytesOf(*copy), c.expected);
        EXPECT_EQ(copy->GetRefCount(), 1);
        // The copy keeps the concrete type of its source, which MakeBytes made as a RawBuffer.
        EXPECT_NE(dynamic_cast<const RawBuffer*>(copy.Get()), nullptr);
    }
}

TEST(LBufferTest, CreateHoldsTheNewBufferOnce)
{
    const ConstRCPtr<LIBuffer> buffer = TextBuffer::Create(3, 64, ZeroFill::Yes);
    EXPECT_EQ(buffer->GetRefCount(), 1);
    EXPECT_TRUE(buffer->IsShareable());
    EXPECT_EQ(buffer->GetSize(), 3u);
    EXPECT_EQ(buffer->GetCapacity(), 64u);
    EXPECT_EQ(BytesOf(*buffer), (std::vector<unsigned char>{0, 0, 0}));
}

TEST(LBufferTest, SecondHolderOfAnUnshareableBufferGetsItsOwnBytes)
{
    RCPtr<LIBuffer> first(new TextBuffer(5, 100, ZeroFill::Yes));
    std::memcpy(first->GetData(), "hello", 5);
    // Marking must come while first is the only holder; with two holders this call throws.
    first->SetUnshareable(true);

    // Taking a second reference is what triggers the copy, so the pointers differ and each buffer
    // ends with one holder.
    ConstRCPtr<LIBuffer> second = first;
    ASSERT_NE(second.Get(), first.Get());
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(std::memcmp(second->GetData(), "hello", 5), 0);
    EXPECT_EQ(second->GetCapacity(), 5u); // The capacity is not carried over.
    EXPECT_TRUE(second->IsShareable());
    EXPECT_NE(dynamic_cast<const TextBuffer*>(second.Get()), nullptr);

    // Writing through the first no longer shows in the second.
    static_cast<char*>(first->GetData())[0] = 'j';
    EXPECT_EQ(static_cast<const char*>(second->GetData())[0], 'h');
}

TEST(LBufferTest, SharedBufferCannotBeMarkedUnshareable)
{
    RCPtr<LIBuffer> first(new RawBuffer(1, 0, ZeroFill::Yes));
    ConstRCPtr<LIBuffer> second = first;
    EXPECT_THROW(first->SetUnshareable(true), std::runtime_error);
    // Dropping the second holder brings the count back to 1, after which the same call is
    // accepted.
    second = nullptr;
    EXPECT_NO_THROW(first->SetUnshareable(true));
}

TEST(LBufferTest, CopyOfAnEmptyBufferIsEmpty)
{
    const ConstRCPtr<LIBuffer> source = MakeBytes({});
    const ConstRCPtr<LRefCountedObject> copy = source->CreateCopy();
    const auto* buffer = dynamic_cast<const LIBuffer*>(copy.Get());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetSize(), 0u);
    EXPECT_EQ(buffer->GetData(), nullptr);
}

} // namespace
