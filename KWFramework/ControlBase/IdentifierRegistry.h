#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <map>

namespace KW {

// The registries of the interned identifiers: one per class, keyed by the
// text form (GetText, which never changes), made on first use and never
// destroyed, so that identifiers still held at exit find theirs. Finding,
// adding and taking out an identifier cost a walk down an ordered tree: a
// sorted array moved the entries behind each one. The registry holds one
// reference to each. GUI thread only.
template <class T>
class IdentifierRegistry {
public:
    static IdentifierRegistry& Get()
    {
        static IdentifierRegistry* const registry = new IdentifierRegistry();
        return *registry;
    }

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(mEntries.size()); }

    // The identifier of that text; null when there is none.
    T* Find(const WideString& text) const
    {
        const auto found = mEntries.find(text);
        return found == mEntries.end() ? nullptr : found->second.Get();
    }

    // False when an identifier of the same text is registered.
    bool Add(T* identifier) { return mEntries.emplace(identifier->GetText(), RCPtr<T>(identifier)).second; }

    // Moves the registry's reference to this very identifier into removed;
    // false when it is not registered.
    bool Remove(const T* identifier, RCPtr<T>& removed)
    {
        const auto found = mEntries.find(identifier->GetText());
        if (found == mEntries.end() || found->second.Get() != identifier)
            return false;
        removed = std::move(found->second);
        mEntries.erase(found);
        return true;
    }

private:
    IdentifierRegistry() = default;

    std::map<WideString, RCPtr<T>> mEntries;
};

} // namespace KW
