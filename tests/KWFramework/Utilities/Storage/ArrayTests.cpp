/*
 * Runs one set of tests over four array classes that share an interface, then adds tests for what
 * is special to single classes. Traits holds the points where the classes differ, and the typed
 * tests pick their expected results from it. The fixture loads the array and compares contents
 * through the iterator interface, so iteration is exercised by nearly every test. Results are
 * counts, indexes or error codes, depending on the method and the class. A counting allocator
 * shows when the small-buffer class takes and returns a block.
 */
#include "KWFramework/Utilities/Storage/Array.h"
#include "KWFramework/Utilities/Storage/ArrayBuffer.h"
#include "KWFramework/Utilities/Storage/ArrayBufferM.h"
#include "KWFramework/Utilities/Storage/SimpleFixedArray.h"

#include "CountingAllocator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace KW;
using KWTest::gCountingAllocator;

// Where the array classes deliberately differ.
template <class A>
struct Traits;

// The general template has no body, so a class added to the typed list without its own
// specialization does not compile.
template <>
struct Traits<Array<int>> {
    static constexpr bool kInsertReturnsIndex = true;
    static constexpr bool kZeroCountRangesAreChecked = true;
    static constexpr bool kValidatedAccess = true;
    static constexpr bool kClearsNewElements = true;
    static constexpr std::uint32_t kMaxCount = 0x7FFFFFFF;
};

template <>
struct Traits<ArrayBuffer<int>> {
    static constexpr bool kInsertReturnsIndex = false;
    static constexpr bool kZeroCountRangesAreChecked = false;
    static constexpr bool kValidatedAccess = false;
    static constexpr bool kClearsNewElements = true;
    static constexpr std::uint32_t kMaxCount = 0x7FFFFFFF;
};

template <>
struct Traits<ArrayBufferM<int>> : Traits<ArrayBuffer<int>> {};

template <>
struct Traits<SimpleFixedArray<int, 6>> {
    static constexpr bool kInsertReturnsIndex = false;
    static constexpr bool kZeroCountRangesAreChecked = false;
    static constexpr bool kValidatedAccess = false;
    static constexpr bool kClearsNewElements = false;
    // Matches the template argument and limits the typed tests: no test may need more than six
    // elements at once.
    static constexpr std::uint32_t kMaxCount = 6;
};

std::vector<int> Contents(const IConstIterable<int>& array)
{
    std::vector<int> values;
    for (ConstIterator<int> it = array.Begin(); it != array.End(); ++it)
        values.push_back(*it);
    return values;
}

// The reverse iterator also moves with ++, from the last element towards the front.
std::vector<int> ReverseContents(const IConstIterable<int>& array)
{
    std::vector<int> values;
    for (ConstIterator<int> it = array.RBegin(); it != array.REnd(); ++it)
        values.push_back(*it);
    return values;
}

template <class A>
class ArrayClassTest : public ::testing::Test {
protected:
    using T = Traits<A>;

    // Replaces the contents and checks them. The assertion is fatal for this helper alone: after a
    // failure it returns and the calling test goes on.
    void Load(std::vector<int> values)
    {
        mArray.RemoveAll();
        for (int value : values)
            mArray.Add(value);
        ASSERT_EQ(Contents(mArray), values);
    }

    // Google Test builds a new fixture for each test, so the array starts empty with storage no
    // other test has touched.
    A mArray;
};

using ArrayClasses = ::testing::Types<Array<int>, ArrayBuffer<int>, ArrayBufferM<int>, SimpleFixedArray<int, 6>>;
TYPED_TEST_SUITE(ArrayClassTest, ArrayClasses);

TYPED_TEST(ArrayClassTest, InsertAtTheCountAppendsAndPastItFails)
{
    this->Load({10, 20});
    // Array returns the index of the new element, and the other classes return the new count: 2
    // against 3 here, and 0 against 4 in the next line.
    EXPECT_EQ(this->mArray.Insert(2, 30), TestFixture::T::kInsertReturnsIndex ? 2 : 3);
    EXPECT_EQ(this->mArray.Insert(0, 5), TestFixture::T::kInsertReturnsIndex ? 0 : 4);
    EXPECT_EQ(this->mArray.Insert(5, 1), E_INVALIDARG);
    EXPECT_EQ(Contents(this->mArray), (std::vector<int>{5, 10, 20, 30}));
    // AppendItem gives the index in every class, here 4 for the fifth element.
    EXPECT_EQ(this->mArray.AppendItem(40), 4);
}

TYPED_TEST(ArrayClassTest, InsertOfAnOwnElement)
{
    this->Load({1, 2, 3});
    // The argument may refer to a slot inside the array that the insertion shifts. Read after the
    // shift, slot 2 would hold 2, so the expected leading 3 shows that the value was taken in
    // time.
    this->mArray.Insert(0, this->mArray.GetAtUnchecked(2));
    EXPECT_EQ(Contents(this->mArray), (std::vector<int>{3, 1, 2, 3}));
}

TYPED_TEST(ArrayClassTest, RemoveRangeKeepsTheOrderOfTheRest)
{
    this->Load({10, 20, 30, 40});
    // The result is the number of elements left, not the number removed.
    EXPECT_EQ(this->mArray.RemoveRange(1, 2), 2);
    EXPECT_EQ(Contents(this->mArray), (std::vector<int>{10, 40}));
    EXPECT_EQ(this->mArray.RemoveRange(1, 2), E_INVALIDARG);
    // In 32 bits the index plus the count wraps round to 1, which a plain check of the sum would
    // accept.
    EXPECT_EQ(this->mArray.RemoveRange(0xFFFFFFFFu, 2), E_INVALIDARG);
    EXPECT_EQ(Contents(this->mArray), (std::vector<int>{10, 40}));
}

TYPED_TEST(ArrayClassTest, ZeroCountRangesAtTheCount)
{
    this->Load({1, 2});
    // Classes that do not check an empty range do nothing and return the current count, even for
    // index 3 in an array of two.
    const KWRESULT unchecked = 2;
    const KWRESULT expected = TestFixture::T::kZeroCountRangesAreChecked ? E_INVALIDARG : unchecked;
    EXPECT_EQ(this->mArray.RemoveRange(2, 0), expected);
    EXPECT_EQ(this->mArray.InsertEmpty(3, 0), expected);
    // An index equal to the count is a valid place to insert, so this call succeeds for every
    // class.
    EXPECT_EQ(this->mArray.InsertEmpty(2, 0), 2);
    EXPECT_EQ(Contents(this->mArray), (std::vector<int>{1, 2}));
}

TYPED_TEST(ArrayClassTest, InsertEmptyOpensElementsAtTheIndex)
{
    this->Load({1, 2, 3});
    EXPECT_EQ(this->mArray.InsertEmpty(1, 2), 5);
    // Without clearing, the opened slots 1 and 2 keep the old 2 and 3, whose copies have moved up
    // to slots 3 and 4.
    const std::vector<int> expected =
        TestFixture::T::kClearsNewElements ? std::vector<int>{1, 0, 0, 2, 3} : std::vector<int>{1, 2, 3, 2, 3};
    EXPECT_EQ(Contents(this->mArray), expected);
    EXPECT_EQ(this->mArray.InsertEmpty(6, 1), E_INVALIDARG);
}

TYPED_TEST(ArrayClassTest, SetCountGrowsAndShrinks)
{
    this->Load({7, 8});
    EXPECT_EQ(this->mArray.SetCount(5), 5);
    // The fixed array does not clear on growth either, but these slots have not been written yet
    // and still read zero. This check therefore has to come before the longer load below.
    EXPECT_EQ(Contents(this->mArray), (std::vector<int>{7, 8, 0, 0, 0}));
    EXPECT_EQ(this->mArray.SetCount(2), 2);
    EXPECT_EQ(Contents(this->mArray), (std::vector<int>{7, 8}));

    this->Load({7, 8, 9});
    this->mArray.SetCount(1);
    this->mArray.SetCount(3);
    // Shrinking to one element leaves 8 and 9 in the fixed array's storage, and growing back shows
    // them again. The other classes give zeros.
    const std::vector<int> expected = TestFixture::T::kClearsNewElements ? std::vector<int>{7, 0, 0} : std::vector<int>{7, 8, 9};
    EXPECT_EQ(Contents(this->mArray), expected);
    EXPECT_EQ(this->mArray.RemoveAll(), S_OK);
    EXPECT_EQ(this->mArray.GetCount(), 0u);
}

TYPED_TEST(ArrayClassTest, SwapChecksBothIndexes)
{
    this->Load({1, 2, 3, 4});
    // Index 4 equals the count and is out of range. It is tried in both positions, and neither
    // call may change the array.
    EXPECT_EQ(this->mArray.Swap(0, 4), E_INVALIDARG);
    EXPECT_EQ(this->mArray.Swap(4, 0), E_INVALIDARG);
    EXPECT_EQ(Contents(this->mArray), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(this->mArray.Swap(0, 3), S_OK);
    EXPECT_EQ(Contents(this->mArray), (std::vector<int>{4, 2, 3, 1}));
}

TYPED_TEST(ArrayClassTest, AppendAndAssignReadAnyContainer)
{
    this->Load({1, 2});
    const Array<int> empty;
    EXPECT_EQ(this->mArray.Append(empty), 2);
    const Array<int> other{3, 4};
    EXPECT_EQ(this->mArray.Append(other), 4);
    EXPECT_EQ(Contents(this->mArray), (std::vector<int>{1, 2, 3, 4}));

    SimpleFixedArray<int, 6> fixed;
    fixed.Add(9);
    EXPECT_EQ(this->mArray.AppendArray(fixed), 5);
    EXPECT_EQ(Contents(this->mArray), (std::vector<int>{1, 2, 3, 4, 9}));

    EXPECT_EQ(this->mArray.Assign(other), 2);
    EXPECT_EQ(Contents(this->mArray), (std::vector<int>{3, 4}));
    // Assigning an array to itself must keep the elements, so the target cannot simply be emptied
    // before the source is read.
    EXPECT_EQ(this->mArray.Assign(this->mArray), 2);
    EXPECT_EQ(Contents(this->mArray), (std::vector<int>{3, 4}));
    EXPECT_EQ(this->mArray.Assign(empty), 0);
    EXPECT_EQ(this->mArray.GetCount(), 0u);
}

TYPED_TEST(ArrayClassTest, RemovedItemIsHandedBack)
{
    this->Load({10, 20, 30});
    int removed = 0;
    // The return value is the number of elements left, and the removed value comes back through
    // the reference.
    EXPECT_EQ(this->mArray.RemoveItem(1, removed), 2);
    EXPECT_EQ(removed, 20);
    EXPECT_EQ(this->mArray.RemoveLast(removed), 1);
    EXPECT_EQ(removed, 30);
    EXPECT_EQ(Contents(this->mArray), (std::vector<int>{10}));
}

TYPED_TEST(ArrayClassTest, OutOfRangeRemovalThrowsOnlyForTheValidatedArray)
{
    this->Load({10});
    int removed = -1;
    if constexpr (TestFixture::T::kValidatedAccess) {
        EXPECT_THROW(this->mArray.RemoveItem(1, removed), std::out_of_range);
        EXPECT_THROW(this->mArray.GetAt(1), std::out_of_range);
        this->mArray.RemoveAll();
        // Written out instead of using EXPECT_THROW because the text of the exception is checked
        // too.
        try {
            this->mArray.RemoveLast(removed);
            ADD_FAILURE() << "RemoveLast on an empty array did not throw";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid vector subscript");
        }
    } else {
        EXPECT_EQ(this->mArray.RemoveItem(1, removed), E_INVALIDARG);
        this->mArray.RemoveAll();
        EXPECT_EQ(this->mArray.RemoveLast(removed), E_INVALIDARG);
    }
    // Holds for both branches: a failed removal leaves the caller's variable untouched.
    EXPECT_EQ(removed, -1);
}

TYPED_TEST(ArrayClassTest, IteratorsWalkBothWaysAndClamp)
{
    EXPECT_TRUE(this->mArray.Begin() == this->mArray.End());
    // An empty array has no positions, so both ends are null. This has to be checked before the
    // first Load.
    EXPECT_EQ(this->mArray.BeginPos(), nullptr);
    EXPECT_EQ(this->mArray.REndPos(), nullptr);

    this->Load({1, 2, 3});
    EXPECT_EQ(ReverseContents(this->mArray), (std::vector<int>{3, 2, 1}));
    int* begin = this->mArray.BeginPos();
    // Steps past either end stop there: going back leads to the position before the first element,
    // going forward to the one after the last. Two steps from the start reach the last of the
    // three elements.
    EXPECT_EQ(this->mArray.Advance(begin, -5), this->mArray.REndPos());
    EXPECT_EQ(this->mArray.Advance(begin, 10), this->mArray.EndPos());
    EXPECT_EQ(this->mArray.Advance(begin, 2), this->mArray.RBeginPos());

    for (Iterator<int> it = this->mArray.Begin(); it != this->mArray.End(); ++it)
        *it *= 10;
    EXPECT_EQ(Contents(this->mArray), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(this->mArray.GetMaxCount(), TestFixture::T::kMaxCount);
}

TEST(ArrayTest, ClassElementsAreCopiedAsObjects)
{
    Array<std::string> names{"alpha", "beta"};
    // The array goes from alpha, between, beta to beta, between, alpha after the swap, and
    // SetCount then adds an empty string at index 3.
    EXPECT_EQ(names.Insert(1, "between"), 1);
    EXPECT_EQ(names.Swap(0, 2), S_OK);
    EXPECT_EQ(names.SetCount(4), 4);
    EXPECT_EQ(names.GetAt(0), "beta");
    EXPECT_EQ(names.GetAt(2), "alpha");
    EXPECT_EQ(names.GetAt(3), "");
    Array<std::string> copy;
    EXPECT_EQ(copy.Append(names), 4);
    // Changing the copy must not reach the source, so Append has to copy the strings themselves.
    copy.GetAt(0) = "changed";
    EXPECT_EQ(names.GetAt(0), "beta");
    std::string removed;
    EXPECT_EQ(names.RemoveItem(0, removed), 3);
    EXPECT_EQ(removed, "beta");
}

TEST(ArrayTest, EmptyArrayHasNoData)
{
    Array<int> values{1};
    values.RemoveAll();
    EXPECT_EQ(values.GetData(), nullptr);
}

using SmallBytes = ArrayBufferM<signed char, 4, 1, 0, 1, 8, &KWTest::GetCountingAllocator>;

std::vector<int> ByteContents(const SmallBytes& bytes)
{
    std::vector<int> values;
    // Goes by index and widens to int, so that bytes compare as numbers.
    for (std::uint32_t i = 0; i < bytes.GetCount(); ++i)
        values.push_back(bytes.GetAtUnchecked(i));
    return values;
}

class ArrayBufferMTest : public ::testing::Test {
protected:
    void SetUp() override { gCountingAllocator.Reset(); }
    // Arrays local to the test body are destroyed before TearDown runs, so a block still counted
    // here was not returned.
    void TearDown() override { EXPECT_EQ(gCountingAllocator.mLiveBlocks, 0); }
};

TEST_F(ArrayBufferMTest, UpToFourElementsNeedNoBlock)
{
    SmallBytes bytes;
    for (signed char value : {1, 2, 3, 4})
        bytes.Add(value);
    EXPECT_EQ(gCountingAllocator.mCalls, 0);
    EXPECT_EQ(ByteContents(bytes), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(bytes.GetBuffer().GetCapacity(), 0u);
}

TEST_F(ArrayBufferMTest, GrowingPastFourMovesIntoTheBufferAndBack)
{
    SmallBytes bytes;
    for (signed char value : {1, 2, 3, 4})
        bytes.Add(value);
    // The fifth element no longer fits the space inside the object, so all elements move to one
    // allocated block and the new one is zero.
    EXPECT_EQ(bytes.SetCount(5), 5);
    EXPECT_EQ(ByteContents(bytes), (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_EQ(gCountingAllocator.mLiveBlocks, 1);

    bytes.Add(6);
    // With three elements the contents move back into the object and the block is returned, which
    // leaves the buffer's capacity at 0.
    EXPECT_EQ(bytes.SetCount(3), 3);
    EXPECT_EQ(ByteContents(bytes), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(gCountingAllocator.mLiveBlocks, 0);
    EXPECT_EQ(bytes.GetBuffer().GetCapacity(), 0u);

    // Crosses the limit in the middle of an insertion: 3 + 3 = 6 elements go to a block. The
    // removal that follows leaves four, which fit inside the object again.
    EXPECT_EQ(bytes.InsertEmpty(1, 3), 6);
    EXPECT_EQ(ByteContents(bytes), (std::vector<int>{1, 0, 0, 0, 2, 3}));
    EXPECT_EQ(bytes.RemoveRange(0, 2), 4);
    EXPECT_EQ(ByteContents(bytes), (std::vector<int>{0, 0, 2, 3}));
    EXPECT_EQ(gCountingAllocator.mLiveBlocks, 0);
    EXPECT_EQ(bytes.RemoveAll(), S_OK);
    EXPECT_EQ(bytes.GetCount(), 0u);
}

TEST(SimpleFixedArrayTest, NeverHoldsMoreThanItsSize)
{
    SimpleFixedArray<signed char, 6> message;
    EXPECT_EQ(message.GetMaxCount(), 6u);
    // SetCount cuts the request down to the size and returns what it reached, unlike the
    // insertions below, which fail on a full array.
    EXPECT_EQ(message.SetCount(9), 6);
    EXPECT_EQ(message.InsertEmpty(0, 1), E_INVALIDARG);
    // Index 6 equals the count and would append in an array with room left.
    EXPECT_EQ(message.Insert(6, 1), E_INVALIDARG);
    EXPECT_EQ(message.GetCount(), 6u);
    message.SetCount(4);
    const Array<signed char> three{1, 2, 3};
    // Four elements plus three would make seven, one more than fits, and the failure has its own
    // code, E_FAIL.
    EXPECT_EQ(message.Append(three), E_FAIL);
}

TEST(ArrayBufferTest, BufferStepsScaleWithTheElementSize)
{
    using Pointers = ArrayBuffer<void*>;
    using Words = ArrayBuffer<unsigned int, 16, 1600>;
    using PoolBlocks = ArrayBuffer<void*, 32, 1600>;
    using Doubles = ArrayBuffer<double>;
    EXPECT_EQ(Pointers::Buffer::kGranularity, 8u);
    EXPECT_EQ(Pointers::Buffer::kKeepLimit, 7u);
    // The template arguments count elements and the constants count bytes: 16 × 4 = 64 and 1600 ×
    // 4 = 6400 for Words, 32 × 8 = 256 and 1600 × 8 = 12800 for PoolBlocks. The pointer figures
    // assume pointers of 8 bytes.
    EXPECT_EQ(Words::Buffer::kGranularity, 64u);
    EXPECT_EQ(Words::Buffer::kSlack, 6400u);
    EXPECT_EQ(PoolBlocks::Buffer::kGranularity, 256u);
    EXPECT_EQ(PoolBlocks::Buffer::kSlack, 12800u);
    EXPECT_EQ(Doubles::Buffer::kKeepLimit, 7u);
}

} // namespace
