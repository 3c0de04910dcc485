#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/ObjectBase/TypeName.h"
#include "KWFramework/Utilities/Storage/HashBits.h"
#include "KWFramework/Utilities/Storage/IHashedList.h"
#include "KWFramework/Utilities/Storage/LPair.h"
#include "KWFramework/Utilities/Storage/RCPtrArray.h"
#include "KWFramework/Utilities/Storage/StringT.h"

namespace KW {

// A hashed list of 2^HashBits buckets that never grows. Each bucket is an
// RCPtrArray of reference-counted (key, item) pairs. KeyFunction gives an
// item's key (K from const T&); HashFunction gives a key's hash, whose low
// HashBits bits select the bucket. Keys are compared with ==. Every search
// walks its bucket from the last entry to the first. No lock of its own.
template <class T, class K, auto KeyFunction, std::uint32_t HashBits = 8,
          auto HashFunction = &GetBits<HashBits, 0, K>>
class HashedList : public IHashedList<T, K> {
    static_assert(HashBits >= 1 && HashBits <= 16, "a table of 2 to 65536 buckets");

public:
    static constexpr std::uint32_t kBucketCount = 1u << HashBits;

    // The text form of a bucket entry: the name of the key type, never the key.
    static WideString KeyToString(const K&)
    {
        WideString text;
        text.AssignNarrow(KW::GetTypeName<K>().c_str());
        return text;
    }

    using Entry = LPair<K, T, &HashedList::KeyToString>;
    using Bucket = RCPtrArray<Entry, 1, 0>;

    HashedList() = default;
    HashedList(const HashedList&) = delete;
    HashedList& operator=(const HashedList&) = delete;
    ~HashedList() override = default;

    std::uint32_t GetCount() const override { return mCount; }

    void RemoveAll() override
    {
        for (Bucket& bucket : mBuckets)
            bucket.SetCount(0);
        mCount = 0;
    }

    bool Set(const T& item) override
    {
        const K key = KeyFunction(item);
        Bucket& bucket = BucketOf(key);
        const std::int32_t position = FindInBucket(bucket, key);
        if (position >= 0) {
            bucket.GetAtUnchecked(static_cast<std::uint32_t>(position))->second = item;
            return false;
        }
        bucket.Add(RCPtr<Entry>(new Entry(key, item)));
        ++mCount;
        return true;
    }

    T* Find(const K& key, T* defaultValue) override
    {
        Bucket& bucket = BucketOf(key);
        const std::int32_t position = FindInBucket(bucket, key);
        if (position < 0)
            return defaultValue;
        return &bucket.GetAtUnchecked(static_cast<std::uint32_t>(position))->second;
    }

    bool Remove(const K& key) override
    {
        Bucket& bucket = BucketOf(key);
        const std::int32_t position = FindInBucket(bucket, key);
        if (position < 0)
            return false;
        bucket.RemoveRange(static_cast<std::uint32_t>(position), 1);
        --mCount;
        return true;
    }

    // The bucket that holds a key, for inspection.
    const Bucket& GetBucket(const K& key) const
    {
        return mBuckets[static_cast<std::uint32_t>(HashFunction(key)) & (kBucketCount - 1)];
    }

private:
    Bucket& BucketOf(const K& key)
    {
        return mBuckets[static_cast<std::uint32_t>(HashFunction(key)) & (kBucketCount - 1)];
    }

    static std::int32_t FindInBucket(const Bucket& bucket, const K& key)
    {
        for (std::uint32_t i = bucket.GetCount(); i-- > 0;)
            if (bucket.GetAtUnchecked(i)->first == key)
                return static_cast<std::int32_t>(i);
        return -1;
    }

    Bucket mBuckets[kBucketCount];
    std::uint32_t mCount = 0;
};

} // namespace KW
