#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"

#include <cstdint>
#include <vector>

namespace KW {

// One entry of a PurgableObjectCache: its key, its object (none when
// empty), the clock value of its last lookup and its lookups since its last
// reset.
template <class T, class Id>
struct PurgableCacheEntry {
    Id key {};
    RCPtr<T> object;
    std::uint32_t lastUse = 0;
    std::uint32_t hits = 0;

    virtual ~PurgableCacheEntry() = default;
    virtual bool IsEmpty() const { return object == nullptr; }

    void Reset()
    {
        object = nullptr;
        lastUse = 0;
        hits = 0;
    }
};

// A fixed-capacity cache of renderer objects keyed by the identity of the
// framework object they were made from. A lookup gives the slot of the
// key's entry; the caller fills an empty slot, or empties it to drop the
// object. When full, an empty entry is reused first, else the least
// recently used one (fewest hits among equals, then the lowest index).
// PurgeUnused empties every entry not looked up since the previous sweep.
// The clock counts lookups and wraps; ages use wrapping arithmetic.
//
// GetId makes the stored Id from a Key; Hash gives an Id's hash, whose low
// HashBits bits select one of 2^HashBits buckets. Ids compare with ==.
// GUI thread only; a slot reference is valid until the next lookup.
template <class T, class Key, class Id, Id (*GetId)(const Key&), std::uint32_t HashBits,
          std::uint32_t (*Hash)(const Id&)>
class PurgableObjectCache {
public:
    using Entry = PurgableCacheEntry<T, Id>;

    explicit PurgableObjectCache(int capacity)
        : mEntries(capacity > 0 ? static_cast<std::size_t>(capacity) : 1), mBuckets(std::size_t{1} << HashBits)
    {
    }
    virtual ~PurgableObjectCache() = default;
    PurgableObjectCache(const PurgableObjectCache&) = delete;
    PurgableObjectCache& operator=(const PurgableObjectCache&) = delete;

    RCPtr<T>& GetEntry(const Key& key, bool forceReset)
    {
        const Id id = GetId(key);
        Entry* entry = Find(id);
        if (entry != nullptr) {
            if (forceReset)
                entry->Reset();
        } else if (mPairCount >= mEntries.size()) {
            Entry* candidate = &mEntries[0];
            std::uint32_t bestAge = 0;
            std::uint32_t bestHits = 0xFFFFFFFFu;
            Entry* chosen = nullptr;
            for (Entry& walked : mEntries) {
                if (walked.IsEmpty()) {
                    chosen = &walked;
                    break;
                }
                const std::uint32_t age = mClock - walked.lastUse;
                if (age > bestAge || (age == bestAge && walked.hits < bestHits)) {
                    candidate = &walked;
                    bestAge = age;
                    bestHits = walked.hits;
                }
            }
            entry = chosen != nullptr ? chosen : candidate;
            Remove(entry->key);
            entry->Reset();
            entry->key = id;
            Add(id, entry);
        } else {
            entry = &mEntries[mPairCount];
            entry->Reset();
            entry->key = id;
            Add(id, entry);
        }
        if (entry->hits != 0xFFFFFFFFu)
            ++entry->hits;
        ++mClock;
        entry->lastUse = mClock;
        return entry->object;
    }

    // Empties every entry; the keys stay.
    void EmptyAll()
    {
        for (Entry& entry : mEntries)
            entry.Reset();
    }

    // The key's entry without counting a lookup; null when the key has none.
    Entry* Peek(const Key& key) { return Find(GetId(key)); }

    void PurgeUnused()
    {
        for (Entry& entry : mEntries)
            if (static_cast<std::int32_t>(entry.lastUse - mPurgeMark) < 0)
                entry.Reset();
        mPurgeMark = mClock;
    }

    int GetCapacity() const { return static_cast<int>(mEntries.size()); }
    std::uint32_t GetKeyCount() const { return mPairCount; }
    const Entry& GetEntryAt(int index) const { return mEntries.at(static_cast<std::size_t>(index)); }
    std::uint32_t GetClock() const { return mClock; }
    std::uint32_t GetPurgeMark() const { return mPurgeMark; }

private:
    struct Pair {
        Id id;
        Entry* entry;
    };

    std::vector<Pair>& BucketOf(const Id& id) { return mBuckets[Hash(id) & ((1u << HashBits) - 1)]; }

    Entry* Find(const Id& id)
    {
        std::vector<Pair>& bucket = BucketOf(id);
        for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
            if (it->id == id)
                return it->entry;
        return nullptr;
    }

    void Add(const Id& id, Entry* entry)
    {
        std::vector<Pair>& bucket = BucketOf(id);
        for (Pair& pair : bucket)
            if (pair.id == id) {
                pair.entry = entry;
                return;
            }
        bucket.push_back({id, entry});
        ++mPairCount;
    }

    void Remove(const Id& id)
    {
        std::vector<Pair>& bucket = BucketOf(id);
        for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
            if (it->id == id) {
                bucket.erase(std::next(it).base());
                --mPairCount;
                return;
            }
    }

    std::vector<Entry> mEntries;
    std::vector<std::vector<Pair>> mBuckets;
    std::uint32_t mPairCount = 0;
    std::uint32_t mClock = 0;
    std::uint32_t mPurgeMark = 0;
};

} // namespace KW
