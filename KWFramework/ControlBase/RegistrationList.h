#pragma once

#include "KWFramework/ObjectBase/NullRCPtr.h"
#include "KWFramework/ObjectBase/RCPtr.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace KW {

// The objects of one class in the order they registered, each held by one
// reference. Reaching the entry at a position, adding one and taking out a
// given object each cost a walk down a balanced tree that counts its
// entries, so that a registry of n objects is filled and emptied in
// n log n steps (searching an array for each object took n^2).
// GUI thread only; no lock.
template <class T>
class RegistrationList {
public:
    RegistrationList() = default;
    RegistrationList(const RegistrationList&) = delete;
    RegistrationList& operator=(const RegistrationList&) = delete;

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(mEntries.size()); }

    // The entry at the position; a null pointer past the end.
    const RCPtr<T>& GetAt(std::uint32_t index) const
    {
        if (index >= mEntries.size())
            return NullRCPtr<T>;
        return mEntries.find_by_order(index)->second;
    }

    // The first entry, in registration order, that matches; null when none
    // does.
    template <class Predicate>
    const RCPtr<T>& FindFirst(Predicate matches) const
    {
        for (const auto& entry : mEntries) {
            if (matches(*entry.second))
                return entry.second;
        }
        return NullRCPtr<T>;
    }

    // False when the object is registered already.
    bool Add(T* object)
    {
        if (!mStamps.emplace(object, mNextStamp).second)
            return false;
        mEntries.insert({mNextStamp++, RCPtr<T>(object)});
        return true;
    }

    // Moves the registry's reference into removed; false when the object is
    // not registered.
    bool Remove(const T* object, RCPtr<T>& removed)
    {
        const auto stamp = mStamps.find(object);
        if (stamp == mStamps.end())
            return false;
        const auto entry = mEntries.find(stamp->second);
        mStamps.erase(stamp);
        removed = std::move(entry->second);
        mEntries.erase(entry);
        return true;
    }

private:
    using Tree = __gnu_pbds::tree<std::uint64_t, RCPtr<T>, std::less<std::uint64_t>, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;

    Tree mEntries;
    std::unordered_map<const T*, std::uint64_t> mStamps;
    std::uint64_t mNextStamp = 0;
};

} // namespace KW
