#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/RCPtrArray.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace KW {

// One process-wide sorted registry of interned skin-model objects (colorizers,
// part descriptors, docked parts, non-client lists, looks). The registry's
// reference to an entry counts as an internal reference of the entry, so the
// registry alone never keeps it alive: when the last outside holder lets go,
// the entry's ReleaseInternalReferences calls Remove.
//
// Entries that have a name are also found by it without a walk (FindByName):
// the registry keeps an index of their names, so a name of an entry in the
// registry changes only through SetName.
//
// Registries are made on first use and never destroyed, so entries still held
// at process exit find their registry while the static destructors run.
// GUI thread only; no lock.
template <class T>
concept NamedSkinEntry = requires(const T& entry) { entry.GetName(); };

template <class T>
class SkinRegistry {
public:
    std::uint32_t GetCount() const { return mEntries.GetCount(); }
    T* GetAt(std::uint32_t index) const
    {
        return const_cast<T*>(mEntries.ConstRCPtrArray<T, kGrowth>::GetAt(index).Get());
    }

    // The first position whose entry is not "before or equal to" the key, by
    // bisection: beforeOrEqual(entry) must hold for a leading run of entries.
    template <class Predicate>
    std::uint32_t UpperBound(Predicate beforeOrEqual) const
    {
        std::uint32_t low = 0;
        std::uint32_t high = GetCount();
        while (low < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            if (beforeOrEqual(GetAt(middle)))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    // The first entry, from the start, that matches; null when none does.
    template <class Predicate>
    T* FindFirst(Predicate matches) const
    {
        const std::uint32_t count = GetCount();
        for (std::uint32_t i = 0; i < count; ++i)
            if (matches(GetAt(i)))
                return GetAt(i);
        return nullptr;
    }

    // The first entry, in registry order, whose name is the given one; null
    // when none is.
    T* FindByName(const WideString& name) const
        requires NamedSkinEntry<T>
    {
        const auto found = mByName.find(std::u16string(name.GetView()));
        if (found == mByName.end() || found->second.empty())
            return nullptr;
        if (found->second.size() == 1)
            return found->second.front();
        T* first = nullptr;
        std::int32_t firstIndex = -1;
        for (T* entry : found->second) {
            const std::int32_t index = mEntries.IndexOf(entry);
            if (index >= 0 && (firstIndex < 0 || index < firstIndex)) {
                first = entry;
                firstIndex = index;
            }
        }
        return first;
    }

    // Names the object, registered or not yet.
    void SetName(T* object, const WideString& name)
        requires NamedSkinEntry<T>
    {
        const bool indexed = Unindex(object);
        object->mName = name;
        if (indexed)
            Index(object);
    }

    void Insert(std::uint32_t index, T* object)
    {
        mEntries.Insert(index, RCPtr<T>(object));
        object->AddInternalCount();
        if constexpr (NamedSkinEntry<T>)
            Index(object);
    }

    // Takes the entry that is this very object out of the registry; false
    // when it is not registered. The internal count is dropped before the
    // registry's reference, so that release does not count as the last one.
    bool Remove(T* object)
    {
        const std::int32_t index = IndexOf(object);
        if (index < 0)
            return false;
        if constexpr (NamedSkinEntry<T>)
            Unindex(object);
        RCPtr<T> removed;
        mEntries.RemoveItem(static_cast<std::uint32_t>(index), removed);
        object->DropInternalCount();
        removed = nullptr;
        return true;
    }

    static SkinRegistry& Instance()
    {
        static SkinRegistry* const registry = new SkinRegistry;
        return *registry;
    }

private:
    SkinRegistry() = default;

    // Where the object is, by bisection on the registry's order; an entry
    // renamed since it was placed may sit out of that order, so a miss walks
    // the registry.
    std::int32_t IndexOf(const T* object) const
    {
        if constexpr (requires { T::IsBefore(object, object); }) {
            std::uint32_t index = UpperBound([object](const T* entry) { return T::IsBefore(entry, object); });
            for (; index < GetCount(); ++index) {
                const T* entry = GetAt(index);
                if (entry == object)
                    return static_cast<std::int32_t>(index);
                if (T::IsBefore(object, entry))
                    break;
            }
        }
        return mEntries.IndexOf(object);
    }

    void Index(T* object) { mByName[std::u16string(object->GetName().GetView())].push_back(object); }

    // False when the object was not in the index.
    bool Unindex(T* object)
    {
        const auto found = mByName.find(std::u16string(object->GetName().GetView()));
        if (found == mByName.end())
            return false;
        std::vector<T*>& entries = found->second;
        const auto entry = std::find(entries.begin(), entries.end(), object);
        if (entry == entries.end())
            return false;
        entries.erase(entry);
        if (entries.empty())
            mByName.erase(found);
        return true;
    }

    // The array grows by this many slots at a time: grown one slot at a time,
    // each new entry would copy all the entries before it.
    static constexpr std::uint32_t kGrowth = 1024;

    RCPtrArray<T, kGrowth> mEntries;
    std::unordered_map<std::u16string, std::vector<T*>> mByName;
};

} // namespace KW
