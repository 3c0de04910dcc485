/*
 * Exercises a two-entry cache of counted objects and checks which entry gives way when a new key
 * arrives. The tests drive it through two helpers: one looks a key up and fills an empty slot, the
 * other scans the entries by index instead of looking the key up. Order of use decides the
 * outcome, so each test builds its own cache.
 */
#include "KWFramework/Renderer/PurgableObjectCache.h"
#include "KWFramework/Utilities/Storage/HashBits.h"

#include <gtest/gtest.h>

using namespace KW;

namespace {

class Thing : public virtual LRefCountedObject {};

std::uintptr_t Self(const std::uintptr_t& key) { return key; }

using Cache = PurgableObjectCache<Thing, std::uintptr_t, std::uintptr_t, &Self, 8, &GetHandleBits>;

constexpr std::uintptr_t A = 0x1000, B = 0x2010, C = 0x3020;

// Looks a key up and fills its slot when empty; true when it was filled.
bool Use(Cache& cache, std::uintptr_t key)
{
    RCPtr<Thing>& slot = cache.GetEntry(key, false);
    // Read before the fill, because slot refers to the cache's own entry: the result tells whether
    // an object was already there.
    const bool hit = slot != nullptr;
    if (!hit)
        slot = RCPtr<Thing>(new Thing);
    return hit;
}

bool Holds(Cache& cache, std::uintptr_t key)
{
    for (int i = 0; i < cache.GetCapacity(); ++i)
        if (cache.GetEntryAt(i).key == key)
            return !cache.GetEntryAt(i).IsEmpty();
    return false;
}

} // namespace

TEST(PurgableObjectCache, EvictsTheLeastRecentlyUsed)
{
    struct Case {
        std::vector<std::uintptr_t> uses;
        std::uintptr_t evicted;
    };
    // In the first case A is used again after B, so C displaces B; in the second A is the oldest
    // and goes.
    const Case cases[] = {{{A, B, A, C}, B}, {{A, B, C}, A}};
    for (const Case& c : cases) {
        Cache cache(2);
        for (std::uintptr_t key : c.uses)
            Use(cache, key);
        EXPECT_FALSE(Holds(cache, c.evicted));
        EXPECT_TRUE(Holds(cache, C));
        EXPECT_EQ(2u, cache.GetKeyCount());
    }
}

TEST(PurgableObjectCache, EmptyEntriesAreReusedFirst)
{
    Cache cache(2);
    Use(cache, A);
    Use(cache, B);
    for (int i = 0; i < 100; ++i)
        Use(cache, B);
    // A is far older, but B's entry is empty: the new key takes B's entry.
    cache.GetEntry(B, false) = nullptr;
    Use(cache, C);
    EXPECT_TRUE(Holds(cache, A));
    EXPECT_TRUE(Holds(cache, C));
    EXPECT_EQ(C, cache.GetEntryAt(1).key);

    // All empty: the first entry in index order.
    cache.GetEntry(A, false) = nullptr;
    // Both entries are now empty but still carry the keys A and C, so B matches neither and takes
    // index 0.
    cache.GetEntry(C, false) = nullptr;
    Use(cache, B);
    EXPECT_EQ(B, cache.GetEntryAt(0).key);
}

TEST(PurgableObjectCache, ForceResetGivesAnEmptyFreshSlot)
{
    Cache cache(2);
    Use(cache, A);
    Use(cache, A);
    EXPECT_EQ(2u, cache.GetEntryAt(0).hits);
    EXPECT_EQ(nullptr, cache.GetEntry(A, true));
    // The forced lookup counts as the first hit of the fresh entry, so 2 falls to 1.
    EXPECT_EQ(1u, cache.GetEntryAt(0).hits);
}

TEST(PurgableObjectCache, SweepKeepsEntriesUsedSinceThePreviousSweep)
{
    Cache cache(2);
    cache.PurgeUnused();
    EXPECT_EQ(0u, cache.GetPurgeMark());

    Use(cache, A);
    Use(cache, B);
    cache.PurgeUnused();
    Use(cache, A);
    cache.PurgeUnused();
    // B was not used between the last two sweeps and still survives the second of them; one more
    // sweep without a use empties it.
    EXPECT_TRUE(Holds(cache, A));
    EXPECT_TRUE(Holds(cache, B));
    cache.PurgeUnused();
    EXPECT_TRUE(Holds(cache, A));
    EXPECT_FALSE(Holds(cache, B));
    // The emptied entry keeps its key: a lookup finds it, empty.
    EXPECT_FALSE(Use(cache, B));
    EXPECT_EQ(2u, cache.GetKeyCount());
}
