#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <map>
#include <string_view>

namespace KW {

// The registries of the interned identifiers: one per class, keyed by the
// text form (GetText, which never changes), made on first use and never
// destroyed, so that identifiers still held at exit find theirs. Finding,
// adding and taking out an identifier cost a walk down an ordered tree: a
// sorted array moved the entries behind each one. The registry holds one
// reference to each, and its keys are views of the identifiers' own texts,
// which that reference keeps. GUI thread only.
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
    T* Find(std::u16string_view text) const
    {
        const auto found = mEntries.find(text);
        return found == mEntries.end() ? nullptr : found->second.Get();
    }

    // The identifier registered under this one's text: this one, entered
    // now, when there was none. One walk down the tree.
    T* FindOrAdd(T* identifier)
    {
        const std::u16string_view text = identifier->GetText().GetView();
        const auto place = mEntries.lower_bound(text);
        if (place != mEntries.end() && place->first == text)
            return place->second.Get();
        mEntries.emplace_hint(place, text, RCPtr<T>(identifier));
        return identifier;
    }

    // False when an identifier of the same text is registered.
    bool Add(T* identifier)
    {
        return mEntries.emplace(identifier->GetText().GetView(), RCPtr<T>(identifier)).second;
    }

    // Moves the registry's reference to this very identifier into removed;
    // false when it is not registered.
    bool Remove(const T* identifier, RCPtr<T>& removed)
    {
        const auto found = mEntries.find(identifier->GetText().GetView());
        if (found == mEntries.end() || found->second.Get() != identifier)
            return false;
        removed = std::move(found->second);
        mEntries.erase(found);
        return true;
    }

private:
    IdentifierRegistry() = default;

    std::map<std::u16string_view, RCPtr<T>> mEntries;
};

} // namespace KW
