/*
 * Tests a growable array of reference-counted pointers through RCPtrArray and through the
 * ConstRCPtrArray view it converts to. The fixture fills the array with items 1, 2 and 3 and keeps
 * its own references, so that Ids shows the order, Counts shows who holds what and destroyed shows
 * the releases. Successful calls return an index, a count or S_OK. Bad arguments to inserting,
 * resizing and swapping return an error code, whereas removing by index past the end throws
 * std::out_of_range.
 */
#include "KWFramework/Utilities/Storage/RCPtrArray.h"

#include "KWFramework/ObjectBase/ExceptionBase.h"
#include "KWFramework/Utilities/Storage/LBufferT.h"
#include "TestItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace KW {
namespace {

using ItemArray = RCPtrArray<TestItem>;
using ConstItemArray = ConstRCPtrArray<TestItem>;

// A B C held by the test as well as by the array, so that every element's
// count shows the array's reference: 2 while in the array, 1 after.
class RCPtrArrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int id : {1, 2, 3})
            items.push_back(TestItemPtr(new TestItem(id, &destroyed)));
        for (const TestItemPtr& item : items)
            array.Add(item);
    }

    // Takes the const view so that both array types can be passed. A null slot is reported as 0,
    // an id that no test item uses.
    std::vector<int> Ids(const ConstItemArray& view) const
    {
        std::vector<int> ids;
        for (std::uint32_t i = 0; i < view.GetCount(); ++i)
            ids.push_back(view.GetAt(i) ? view.GetAt(i)->GetId() : 0);
        return ids;
    }

    // Reads the test's own pointers, not the array, so an item still shows its count after it has
    // left the array.
    std::vector<int> Counts() const
    {
        std::vector<int> counts;
        for (const TestItemPtr& item : items)
            counts.push_back(item->GetRefCount());
        return counts;
    }

    // Declared first and so destroyed last: items released by the two members below still write
    // their ids here.
    std::vector<int> destroyed;
    std::vector<TestItemPtr> items;
    ItemArray array;
};

// Runs a removal and returns the text of the out_of_range it throws, checking on the way that the
// exception also derives from ExceptionBase. Without a throw the returned text matches none of the
// expected messages; exceptions of other types pass through to the test framework.
std::string RemoveItemMessage(const std::function<void()>& remove)
{
    try {
        remove();
    } catch (const std::out_of_range& error) {
        EXPECT_NE(dynamic_cast<const ExceptionBase*>(&error), nullptr);
        return error.what();
    }
    return "no exception";
}

TEST_F(RCPtrArrayTest, RemoveItemPastTheEndThrowsOutOfRangeNamingTheView)
{
    struct Case {
        const char* name;
        // Unsigned, so a caller's -1 arrives as 0xFFFFFFFF and fails the same upper bound as index
        // 3.
        std::uint32_t index;
        bool constView;
        // Compared as a whole, so the class name, template arguments, path and line number in the
        // text are all part of the expected behaviour.
        const char* message;
    };
    const Case cases[] = {
        {"at the count", 3, false,
         "Out of Range : KW::RCPtrArray<class KW::TestItem,1,0>::RemoveItem : "
         "KWFramework/Utilities/Storage/RCPtrArray.h : Line 175"},
        {"negative", 0xFFFFFFFF, false,
         "Out of Range : KW::RCPtrArray<class KW::TestItem,1,0>::RemoveItem : "
         "KWFramework/Utilities/Storage/RCPtrArray.h : Line 175"},
        {"const view at the count", 3, true,
         "Out of Range : KW::ConstRCPtrArray<class KW::TestItem,1,0>::RemoveItem : "
         "KWFramework/Utilities/Storage/ConstRCPtrArray.h : Line 217"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string message;
        if (test.constView) {
            ConstRCPtr<TestItem> out;
            // The view's RemoveItem takes a ConstRCPtr, and calling through the base reference
            // selects it; the message then names ConstRCPtrArray.
            ConstItemArray& view = array;
            message = RemoveItemMessage([&] { view.RemoveItem(test.index, out); });
            EXPECT_EQ(out, nullptr);
        } else {
            TestItemPtr out;
            message = RemoveItemMessage([&] { array.RemoveItem(test.index, out); });
            EXPECT_EQ(out, nullptr);
        }
        EXPECT_EQ(message, test.message);
        // A failed removal changes neither elements nor counts, which also lets the next case
        // start from the same array.
        EXPECT_EQ(Ids(array), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(Counts(), (std::vector<int>{2, 2, 2}));
    }
}

TEST(RCPtrArrayMessageTest, NamesTheGrowthAndSlackCounts)
{
    RCPtrArray<TestItem, 256, 256> queue;
    ConstRCPtrArray<TestItem, 16, 16> items;
    // Both arrays are empty, so index 0 is already past the end.
    TestItemPtr out;
    ConstRCPtr<TestItem> constOut;
    EXPECT_EQ(RemoveItemMessage([&] { queue.RemoveItem(0, out); }),
              "Out of Range : KW::RCPtrArray<class KW::TestItem,256,256>::RemoveItem : "
              "KWFramework/Utilities/Storage/RCPtrArray.h : Line 175");
    EXPECT_EQ(RemoveItemMessage([&] { items.RemoveItem(0, constOut); }),
              "Out of Range : KW::ConstRCPtrArray<class KW::TestItem,16,16>::RemoveItem : "
              "KWFramework/Utilities/Storage/ConstRCPtrArray.h : Line 217");
}

TEST_F(RCPtrArrayTest, RemoveItemMovesTheElementWithItsReference)
{
    TestItemPtr out(new TestItem(9, &destroyed));
    EXPECT_EQ(array.RemoveItem(1, out), 2);
    EXPECT_EQ(Ids(array), (std::vector<int>{1, 3}));
    EXPECT_EQ(out.Get(), items[1].Get());
    // Item 2 left the array but its count stays 2, because the array's reference moved into out
    // instead of being dropped.
    EXPECT_EQ(Counts(), (std::vector<int>{2, 2, 2}));
    // Storing into out released the item it held before, whose only reference that was.
    EXPECT_EQ(destroyed, std::vector<int>{9});

    ConstRCPtr<TestItem> constOut;
    ConstItemArray& view = array;
    // The array is now 1, 3, so removing index 0 returns the new count 1 and leaves 3.
    EXPECT_EQ(view.RemoveItem(0, constOut), 1);
    EXPECT_EQ(constOut.Get(), items[0].Get());
    EXPECT_EQ(Ids(array), std::vector<int>{3});
}

TEST_F(RCPtrArrayTest, RemoveRangePastTheEndRemovesToTheEndThenThrows)
{
    // Five elements from index 1 are asked for and two exist. Both are removed before the throw,
    // and the removal is not undone: a caller that catches the exception has an array of one
    // element.
    EXPECT_THROW(array.RemoveRange(1, 5), std::out_of_range);
    EXPECT_EQ(Ids(array), std::vector<int>{1});
    EXPECT_EQ(Counts(), (std::vector<int>{2, 1, 1}));
}

TEST_F(RCPtrArrayTest, RemoveRangePastTheEndThroughTheConstViewAlsoKeepsTheRemoval)
{
    ConstItemArray& view = array;
    // The const view behaves the same way: items 2 and 3 are released although the call throws.
    EXPECT_THROW(view.RemoveRange(1, 5), std::out_of_range);
    EXPECT_EQ(Ids(array), std::vector<int>{1});
    EXPECT_EQ(Counts(), (std::vector<int>{2, 1, 1}));
}

TEST_F(RCPtrArrayTest, RemoveRangeReleasesInIndexOrder)
{
    // Leaves the array with the only references, so that each removal destroys its item and
    // records the order.
    items.clear();
    EXPECT_EQ(array.RemoveRange(0, 2), 1);
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
    EXPECT_EQ(array.RemoveRange(0, 0), 1);
    // Index 1 equals the count here; removing nothing at that place is allowed and returns the
    // unchanged count.
    EXPECT_EQ(array.RemoveRange(1, 0), 1);
}

TEST_F(RCPtrArrayTest, SetCountReleasesDroppedElementsAndAddsNullSlots)
{
    EXPECT_EQ(array.SetCount(0), 0);
    EXPECT_EQ(Counts(), (std::vector<int>{1, 1, 1}));
    // This array type keeps no slack, so with no elements left there is no data pointer either.
    EXPECT_EQ(array.GetData(), nullptr);

    EXPECT_EQ(array.SetCount(3), 3);
    // Growing again gives null slots; the pointers dropped earlier do not come back.
    EXPECT_EQ(Ids(array), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(array.SetCount(3), 3);
    // 0x80000000 is one more than the largest count, 0x7FFFFFFF, so it is refused and the three
    // slots stay.
    EXPECT_EQ(array.SetCount(0x80000000u), E_INVALIDARG);
    EXPECT_EQ(array.GetCount(), 3u);
}

TEST_F(RCPtrArrayTest, RemoveLastMovesTheLastElementOrFailsWhenEmpty)
{
    TestItemPtr out;
    EXPECT_EQ(array.RemoveLast(out), 2);
    EXPECT_EQ(out.Get(), items[2].Get());
    EXPECT_EQ(Counts(), (std::vector<int>{2, 2, 2}));

    ItemArray empty;
    EXPECT_EQ(empty.RemoveLast(out), E_FAIL);
    // Failure also clears the output. It still held item 3 from the call above, whose count
    // therefore falls from 2 to 1.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(items[2]->GetRefCount(), 1);

    // Starts out non-null, so that the clearing can be seen in this view too.
    ConstRCPtr<TestItem> constOut(items[0]);
    EXPECT_EQ(static_cast<ConstItemArray&>(empty).RemoveLast(constOut), E_FAIL);
    EXPECT_EQ(constOut, nullptr);
}

TEST_F(RCPtrArrayTest, InsertEmptyOpensNullSlots)
{
    // Drops item 3 from the array, which is why its count ends at 1 below.
    array.SetCount(2);
    EXPECT_EQ(array.InsertEmpty(1, 2), 4);
    EXPECT_EQ(Ids(array), (std::vector<int>{1, 0, 0, 2}));
    // An index equal to the count is valid and appends: 1, 0, 0, 2 becomes 1, 0, 0, 2, 0.
    EXPECT_EQ(array.InsertEmpty(4, 1), 5);
    EXPECT_EQ(array.InsertEmpty(0, 1), 6);
    EXPECT_EQ(Ids(array), (std::vector<int>{0, 1, 0, 0, 2, 0}));
    EXPECT_EQ(array.InsertEmpty(7, 1), E_INVALIDARG);
    // The count is 6, so index 7 is refused for one slot, yet inserting zero slots there succeeds
    // and returns the count.
    EXPECT_EQ(array.InsertEmpty(7, 0), 6);
    EXPECT_EQ(Counts(), (std::vector<int>{2, 2, 1}));
}

TEST_F(RCPtrArrayTest, InsertReturnsTheIndex)
{
    TestItemPtr added(new TestItem(4));
    EXPECT_EQ(array.Insert(1, added), 1);
    // The array has four elements now, so 4 is the last valid place and 5 is refused.
    EXPECT_EQ(array.Insert(5, added), E_INVALIDARG);
    EXPECT_EQ(static_cast<ConstItemArray&>(array).Insert(4, ConstRCPtr<TestItem>(added)), 4);
    EXPECT_EQ(Ids(array), (std::vector<int>{1, 4, 2, 3, 4}));
    // One reference is the test's own and two belong to the slots filled above; the refused insert
    // left none behind.
    EXPECT_EQ(added->GetRefCount(), 3);
    // A null pointer is an ordinary element: it takes a slot and gets an index.
    EXPECT_EQ(array.Add(nullptr), 5);
    EXPECT_EQ(array.AppendItem(added), 6);
}

TEST_F(RCPtrArrayTest, InsertingAnElementOfTheSameArrayKeepsItAlive)
{
    // Without the test's references, an item dropped while the slots move would be destroyed and
    // show up in destroyed.
    items.clear();
    // The value is a slot of the array, which moves when the buffer grows.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(array.Insert(0, array.GetAt(array.GetCount() - 1)), 0);
    EXPECT_EQ(array.GetAt(0)->GetId(), 3);
    // The last element is item 3 on each pass, so 64 inserts add 64 references to its original
    // one.
    EXPECT_EQ(array.GetAt(0)->GetRefCount(), 65);
    EXPECT_TRUE(destroyed.empty());
}

TEST_F(RCPtrArrayTest, SwapChecksIndexesInTheRCPtrView)
{
    array.SetCount(2);
    // With two elements, indexes 0 and 1 are valid; a bad index is caught in either position.
    EXPECT_EQ(array.Swap(0, 5), E_INVALIDARG);
    EXPECT_EQ(array.Swap(2, 0), E_INVALIDARG);
    EXPECT_EQ(array.Swap(0, 1), S_OK);
    EXPECT_EQ(Ids(array), (std::vector<int>{2, 1}));
    EXPECT_EQ(static_cast<ConstItemArray&>(array).Swap(0, 1), S_OK);
    EXPECT_EQ(Ids(array), (std::vector<int>{1, 2}));
    // Swapping exchanges the pointers and leaves the counts alone; item 3 has 1 only because
    // SetCount dropped it.
    EXPECT_EQ(Counts(), (std::vector<int>{2, 2, 1}));
}

TEST_F(RCPtrArrayTest, IndexOfFindsTheFirstSlotHoldingThatObject)
{
    // Item 2 now sits at indexes 1 and 3, and the search must stop at the first.
    array.Add(items[1]);
    EXPECT_EQ(array.IndexOf(items[1].Get()), 1);
    EXPECT_EQ(array.IndexOf(items[2].Get()), 2);
    TestItemPtr other(new TestItem(7));
    EXPECT_EQ(array.IndexOf(other.Get()), -1);
    EXPECT_EQ(array.IndexOf(nullptr), -1);
    EXPECT_EQ(ItemArray().IndexOf(nullptr), -1);
}

TEST_F(RCPtrArrayTest, AppendAssignAndRemoveAllCountReferences)
{
    ItemArray copy;
    EXPECT_EQ(copy.Append(array), 3);
    EXPECT_EQ(copy.AppendArray(array), 6);
    // Each item is held by the test, once by array and twice by copy, which makes 4.
    EXPECT_EQ(Counts(), (std::vector<int>{4, 4, 4}));
    // Assign replaces the six elements instead of adding to them, so each count falls by one.
    EXPECT_EQ(copy.Assign(array), 3);
    EXPECT_EQ(Counts(), (std::vector<int>{3, 3, 3}));
    // Source and target are the same array here: the three original elements are appended once,
    // even though the array grows as it is read.
    EXPECT_EQ(copy.Append(copy), 6);
    EXPECT_EQ(Ids(copy), (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(copy.RemoveAll(), S_OK);
    EXPECT_EQ(Counts(), (std::vector<int>{2, 2, 2}));
}

TEST_F(RCPtrArrayTest, IteratesThroughTheRCPtrView)
{
    std::vector<int> ids;
    for (auto it = array.Begin(); !(it == array.End()); ++it)
        ids.push_back((*it)->GetId());
    for (auto it = array.RBegin(); !(it == array.REnd()); ++it)
        ids.push_back((*it)->GetId());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 3, 2, 1}));
}

TEST(RCPtrArrayLifetimeTest, DestructionReleasesEveryElementInIndexOrder)
{
    std::vector<int> destroyed;
    {
        ItemArray array;
        for (int id : {5, 6, 7})
            array.Add(TestItemPtr(new TestItem(id, &destroyed)));
        // Starts with two null slots; only the second gets an item, and the slot takes its
        // reference straight from the raw pointer.
        ConstItemArray constArray(2);
        constArray.GetAt(1) = new TestItem(8, &destroyed);
        EXPECT_TRUE(destroyed.empty());
    }
    // Locals are destroyed in reverse order, so constArray goes first and 8 comes before 5, 6 and
    // 7. Its null slot records nothing.
    EXPECT_EQ(destroyed, (std::vector<int>{8, 5, 6, 7}));
}

TEST(RCPtrArrayConstructionTest, MakesNullSlotsAndGrowsInSteps)
{
    ItemArray small(3, 100);
    EXPECT_EQ(small.GetCount(), 3u);
    EXPECT_EQ(small.GetAt(2), nullptr);
    // The capacity is exactly three pointers; the 100 passed to the constructor does not show in
    // it.
    EXPECT_EQ(small.GetBuffer().GetCapacity(), 3 * sizeof(void*));
    EXPECT_EQ(small.GetMaxCount(), 0x7FFFFFFFu);

    RCPtrArray<TestItem, 256, 256> queue;
    queue.Add(TestItemPtr(new TestItem(1)));
    // One element already reserves a full step of 256 pointers.
    EXPECT_EQ(queue.GetBuffer().GetCapacity(), 256 * sizeof(void*));
    queue.SetCount(0);
    // Unlike the default type, which has no data left at count 0, this one keeps its buffer when
    // emptied, so refilling needs no new allocation.
    EXPECT_EQ(queue.GetBuffer().GetCapacity(), 256 * sizeof(void*));
}

TEST(RCPtrArrayUnshareableTest, StoringAnUnshareableObjectHeldElsewhereStoresACopy)
{
    using Buffer = LBufferT<16, 0>;
    // Create returns a pointer to const, while the array needs a mutable one. The RCPtr takes its
    // own reference before the temporary from Create is destroyed at the end of this statement.
    RCPtr<LIBuffer> buffer(const_cast<LIBuffer*>(Buffer::Create(4, 0, ZeroFill::Yes).Get()));
    // Must be a separate statement: by now the temporary is gone and the count is 1, which marking
    // requires.
    buffer->SetUnshareable(true);
    RCPtrArray<LIBuffer> array;
    EXPECT_EQ(array.Add(buffer), 0);
    EXPECT_NE(array.GetAt(0).Get(), buffer.Get());
    EXPECT_EQ(array.GetAt(0)->GetSize(), 4u);
    // The array's slot would have been a second holder, so it received a copy and the original
    // keeps its single reference.
    EXPECT_EQ(buffer->GetRefCount(), 1);
}

} // namespace
} // namespace KW
