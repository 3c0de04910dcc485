#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/RCPtrArray.h"

#include <cstdint>

namespace KW {

// One process-wide sorted registry of interned skin-model objects (colorizers,
// part descriptors, docked parts, non-client lists, looks). The registry's
// reference to an entry counts as an internal reference of the entry, so the
// registry alone never keeps it alive: when the last outside holder lets go,
// the entry's ReleaseInternalReferences calls Remove.
//
// Registries are made on first use and never destroyed, so entries still held
// at process exit find their registry while the static destructors run.
// GUI thread only; no lock.
template <class T>
class SkinRegistry {
public:
    std::uint32_t GetCount() const { return mEntries.GetCount(); }
    T* GetAt(std::uint32_t index) const { return const_cast<T*>(mEntries.ConstRCPtrArray<T>::GetAt(index).Get()); }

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

    void Insert(std::uint32_t index, T* object)
    {
        mEntries.Insert(index, RCPtr<T>(object));
        object->AddInternalCount();
    }

    // Takes the entry that is this very object out of the registry; false
    // when it is not registered. The internal count is dropped before the
    // registry's reference, so that release does not count as the last one.
    bool Remove(T* object)
    {
        const std::int32_t index = mEntries.IndexOf(object);
        if (index < 0)
            return false;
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

    RCPtrArray<T> mEntries;
};

} // namespace KW
