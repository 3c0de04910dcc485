/*
 * Exercises a hash table whose keys are computed from the stored values, together with the bit
 * functions that choose a bucket. The fixture's list hashes an id by its bits 4 to 11, so ids that
 * differ only in the low four bits, or by a multiple of 4096, collide on purpose. Items write
 * their id to a shared vector when destroyed, which shows when the list gives up a reference. The
 * last test replaces the integer key with a record that brings its own equality and hash.
 */
#include "KWFramework/Utilities/Storage/HashedList.h"

#include "TestItem.h"
#include "KWFramework/Utilities/Storage/StringTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace KW {
namespace {

TEST(HashBitsTest, TakesEightBitsFromTheShift)
{
    struct Case {
        std::uint64_t key;
        std::uint32_t shift0;
        std::uint32_t shift4;
    };
    // For 0x1234 the unshifted low byte is 0x34; shifting right by 4 gives 0x123, whose low byte
    // is 0x23.
    const Case cases[] = {
        {0x0, 0x00, 0x00},
        {0x1234, 0x34, 0x23},
        {0xFF0, 0xF0, 0xFF},
        {0xFFFFFFFFFFFFFFFF, 0xFF, 0xFF},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.key);
        EXPECT_EQ((GetBits<8, 0>(test.key)), test.shift0);
        EXPECT_EQ((GetBits<8, 4>(test.key)), test.shift4);
        EXPECT_EQ(GetHandleBits(static_cast<std::uintptr_t>(test.key)), test.shift4);
    }
    EXPECT_EQ((GetBits<8, 0, int>(-1)), 0xFFu);
    // -16 ends in the bits FF0, so after dropping four bits the low eight are still all ones.
    EXPECT_EQ((GetBits<8, 4, long>(-16)), 0xFFu);
}

// Items are RCPtrs to test objects, keyed by their id.
int KeyOf(const TestItemPtr& item)
{
    return item->GetId();
}

using ItemList = HashedList<TestItemPtr, int, &KeyOf, 8, &GetBits<8, 4, int>>;

class HashedListTest : public ::testing::Test {
protected:
    TestItemPtr Make(int id) { return TestItemPtr(new TestItem(id, &destroyed)); }

    // Must stay declared before list: members are destroyed in reverse order, and the items
    // released by the list still write to this vector.
    std::vector<int> destroyed;
    ItemList list;
};

TEST_F(HashedListTest, SetAddsNewKeysAndReplacesExistingOnes)
{
    TestItemPtr first = Make(0x120);
    EXPECT_TRUE(list.Set(first));
    EXPECT_TRUE(list.Set(Make(0x121))); // Same bucket, other key.
    EXPECT_TRUE(list.Set(Make(0x345)));
    EXPECT_EQ(list.GetCount(), 3u);
    // 0x120 and 0x121 both shift to 0x12 and share a bucket, while 0x345 goes to 0x34.
    EXPECT_EQ(list.GetBucket(0x120).GetCount(), 2u);
    EXPECT_EQ(first->GetRefCount(), 2);

    TestItemPtr replacement(new TestItem(0x120, &destroyed));
    EXPECT_FALSE(list.Set(replacement));
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetBucket(0x120).GetCount(), 2u);
    // Replacing released the list's reference to the old item, leaving only the one held by first.
    EXPECT_EQ(first->GetRefCount(), 1);
    ASSERT_NE(list.Find(0x120, nullptr), nullptr);
    EXPECT_EQ(list.Find(0x120, nullptr)->Get(), replacement.Get());
}

TEST_F(HashedListTest, FindGivesTheStoredValueOrTheDefault)
{
    list.Set(Make(1));
    list.Set(Make(2));
    TestItemPtr fallback;
    TestItemPtr* found = list.Find(2, &fallback);
    ASSERT_NE(found, &fallback);
    EXPECT_EQ((*found)->GetId(), 2);
    EXPECT_EQ(list.Find(3, &fallback), &fallback);
    // 2 + 4096 is 0x1002; its bits 4 to 11 are zero, as for 2, so only the key comparison tells
    // them apart.
    EXPECT_EQ(list.Find(2 + 256 * 16, nullptr), nullptr); // Same bucket as 2.

    // The address is the stored value itself.
    *found = Make(5);
    EXPECT_EQ(destroyed, std::vector<int>{2});
    // The entry keeps the key computed when it was set. It is therefore still found under 2,
    // although the item written into it has id 5.
    EXPECT_EQ((*list.Find(2, nullptr))->GetId(), 5);
}

TEST_F(HashedListTest, RemoveDropsTheEntryAndReleasesIt)
{
    list.Set(Make(1));
    // 4097 lands in the bucket of 1, so the removal below must pick the right entry and leave its
    // neighbour in place.
    list.Set(Make(1 + 16 * 256));
    EXPECT_TRUE(list.Remove(1));
    EXPECT_EQ(destroyed, std::vector<int>{1});
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_FALSE(list.Remove(1));
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_NE(list.Find(1 + 16 * 256, nullptr), nullptr);
}

TEST_F(HashedListTest, RemoveAllAndDestructionReleaseEveryEntry)
{
    // Ids run 0, 7, ... 994, which is 994 / 7 + 1 = 143 items.
    for (int id = 0; id < 1000; id += 7)
        list.Set(Make(id));
    EXPECT_EQ(list.GetCount(), 143u);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(destroyed.size(), 143u);
    EXPECT_EQ(list.Find(7, nullptr), nullptr);

    {
        ItemList other;
        other.Set(Make(1));
    }
    // The inner list released its item on leaving the scope without a call to RemoveAll, which
    // adds one to the 143.
    EXPECT_EQ(destroyed.size(), 144u);
}

TEST_F(HashedListTest, EntriesAreTaggablePairsOfKeyAndItem)
{
    TestItemPtr item = Make(0x77);
    list.Set(item);
    const ItemList::Bucket& bucket = list.GetBucket(0x77);
    ASSERT_EQ(bucket.GetCount(), 1u);
    // An entry stores the key itself in first, beside the item in second.
    EXPECT_EQ(bucket.GetAt(0)->first, 0x77);
    EXPECT_EQ(bucket.GetAt(0)->second.Get(), item.Get());
    EXPECT_EQ(bucket.GetAt(0)->GetTag(), nullptr);
    EXPECT_EQ(bucket.GetAt(0)->GetRefCount(), 1);
    // The text of such an entry is the fixed word, not the key's value 0x77.
    EXPECT_EQ(Text(bucket.GetAt(0)->ToString()), u"int");
}

// A record key with a hash function of its own; keys are equal when every
// field is equal.
struct RecordKey {
    std::uintptr_t handle = 0;
    int width = 0;
    int height = 0;

    bool operator==(const RecordKey&) const = default;
    // Hashing the handle alone is enough, because equal keys have equal handles and so reach the
    // same bucket. Keys that differ only in width or height collide and are separated by
    // operator==.
    static std::uint32_t GetHashBits(const RecordKey& key) { return GetHandleBits(key.handle); }
};

struct Record {
    RecordKey key;
    int value = 0;
};

RecordKey RecordKeyOf(const Record& record)
{
    return record.key;
}

TEST(HashedListRecordKeyTest, CompareEveryFieldAndUseTheKeysOwnHash)
{
    HashedList<Record, RecordKey, &RecordKeyOf, 8, &RecordKey::GetHashBits> list;
    EXPECT_TRUE(list.Set({{0x1000, 10, 20}, 1}));
    EXPECT_TRUE(list.Set({{0x1000, 10, 21}, 2}));
    EXPECT_TRUE(list.Set({{0x1000, 11, 20}, 3}));
    EXPECT_FALSE(list.Set({{0x1000, 10, 20}, 4}));
    EXPECT_EQ(list.GetCount(), 3u);
    // A bucket is chosen by hash only, so a key with the same handle and zero sizes reaches all
    // three records.
    EXPECT_EQ(list.GetBucket({0x1000, 0, 0}).GetCount(), 3u);
    ASSERT_NE(list.Find({0x1000, 10, 20}, nullptr), nullptr);
    EXPECT_EQ(list.Find({0x1000, 10, 20}, nullptr)->value, 4);
    // 0x1008 differs from 0x1000 only in the low four bits, which the hash drops. The bucket is
    // the same, and equality on the handle rejects the match.
    EXPECT_EQ(list.Find({0x1008, 10, 20}, nullptr), nullptr);
}

} // namespace
} // namespace KW
