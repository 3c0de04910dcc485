/*
 * Exercises a map whose keys and values are both reference-counted objects. The tests make their
 * items through the fixture and then read two things to learn what the map still holds: the
 * reference counts, and a log to which each item adds its id as it dies. Lookup and removal are
 * tried by key pointer and by raw handle.
 */
#include "KWFramework/Utilities/Storage/RCPtrMap.h"

#include "TestItem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace KW {
namespace {

using ItemMap = RCPtrMap<TestItem, TestItem>;

class RCPtrMapTest : public ::testing::Test {
protected:
    TestItemPtr Make(int id) { return TestItemPtr(new TestItem(id, &destroyed)); }

    // The handle is the address of the key's LRefCountedObject part. The cast to that base comes
    // before the conversion to an integer because a base need not start at the address of the
    // whole object.
    static std::uintptr_t HandleOf(const TestItemPtr& item)
    {
        return reinterpret_cast<std::uintptr_t>(static_cast<const LRefCountedObject*>(item.Get()));
    }

    // Items keep a pointer to this log, so it has to outlive them; items and maps local to a test
    // body die before the fixture does.
    std::vector<int> destroyed;
};

TEST_F(RCPtrMapTest, GetGivesTheValueOrTheSharedNullPointer)
{
    ItemMap map;
    TestItemPtr key = Make(1);
    TestItemPtr value = Make(100);
    EXPECT_EQ(map.Get(key), nullptr);
    // Two misses yield the same address, so Get returns a reference to one shared null pointer and
    // not to a temporary.
    EXPECT_EQ(&map.Get(key), &map.Get(Make(2)));

    EXPECT_TRUE(map.Set(key, value));
    EXPECT_EQ(map.GetCount(), 1u);
    EXPECT_EQ(map.Get(key).Get(), value.Get());
    // One reference is the test's own pointer, the other is the map's.
    EXPECT_EQ(key->GetRefCount(), 2);
    EXPECT_EQ(value->GetRefCount(), 2);
}

TEST_F(RCPtrMapTest, KeysMatchByIdentityNotByValue)
{
    ItemMap map;
    TestItemPtr key = Make(1);
    TestItemPtr twin = Make(1);
    map.Set(key, Make(100));
    EXPECT_EQ(map.Get(twin), nullptr);
    EXPECT_TRUE(map.Set(twin, Make(200)));
    EXPECT_EQ(map.GetCount(), 2u);
    EXPECT_EQ(map.Get(key)->GetId(), 100);
    EXPECT_EQ(map.Get(twin)->GetId(), 200);
}

TEST_F(RCPtrMapTest, SetOnAKnownKeyReplacesThePair)
{
    ItemMap map;
    TestItemPtr key = Make(1);
    map.Set(key, Make(100));
    EXPECT_FALSE(map.Set(key, Make(200)));
    EXPECT_EQ(map.GetCount(), 1u);
    // Only the replaced value has died. The key ends with the same count as after a first Set, so
    // replacing the pair leaks no reference to it.
    EXPECT_EQ(destroyed, std::vector<int>{100});
    EXPECT_EQ(map.Get(key)->GetId(), 200);
    EXPECT_EQ(key->GetRefCount(), 2);
}

TEST_F(RCPtrMapTest, FindAndRemoveByHandle)
{
    ItemMap map;
    TestItemPtr key = Make(1);
    map.Set(key, Make(100));

    RCPtr<ItemMap::MapPair>* pair = map.FindByHandle(HandleOf(key));
    ASSERT_NE(*pair, nullptr);
    EXPECT_EQ((*pair)->first.Get(), key.Get());
    EXPECT_EQ((*pair)->ToString(), key->ToString());
    // The map has one key, so a handle 16 bytes further on matches nothing.
    EXPECT_EQ(*map.FindByHandle(HandleOf(key) + 16), nullptr);
    EXPECT_EQ(map.FindByHandle(0), map.FindByHandle(HandleOf(key) + 16));

    EXPECT_FALSE(map.RemoveByHandle(HandleOf(key) + 16));
    EXPECT_TRUE(map.RemoveByHandle(HandleOf(key)));
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(destroyed, std::vector<int>{100});
    EXPECT_EQ(key->GetRefCount(), 1);
    EXPECT_EQ(map.Get(key), nullptr);
}

TEST_F(RCPtrMapTest, DestructionReleasesKeysAndValues)
{
    {
        ItemMap map;
        for (int id = 1; id <= 20; ++id)
            map.Set(Make(id), Make(100 + id));
        EXPECT_EQ(map.GetCount(), 20u);
        EXPECT_TRUE(destroyed.empty());
    }
    // 20 keys and 20 values, held by the map alone, die with it.
    EXPECT_EQ(destroyed.size(), 40u);
}

} // namespace
} // namespace KW
