#pragma once

#include "KWFramework/Utilities/Storage/RCPtrArray.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// The registries of the interned identifiers: one sorted array per class,
// keyed by the text form (GetText), made on first use and never destroyed,
// so that identifiers still held at exit find theirs. GUI thread only.
namespace IdentifierRegistry {

template <class T>
RCPtrArray<T>& Get()
{
    static RCPtrArray<T>* const registry = new RCPtrArray<T>();
    return *registry;
}

// The first position whose entry's text is greater than the text.
template <class T>
std::uint32_t UpperBound(const RCPtrArray<T>& registry, const WideString& text)
{
    std::uint32_t low = 0;
    std::uint32_t high = registry.GetCount();
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (text < registry.ConstRCPtrArray<T>::GetAt(middle)->GetText())
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// The entry just before the position, else the one at it, when its text is
// the text; null otherwise.
template <class T>
T* FindEqual(const RCPtrArray<T>& registry, std::uint32_t position, const WideString& text)
{
    if (position > 0) {
        const T* before = registry.ConstRCPtrArray<T>::GetAt(position - 1).Get();
        if (before->GetText() == text)
            return const_cast<T*>(before);
    }
    if (position < registry.GetCount()) {
        const T* at = registry.ConstRCPtrArray<T>::GetAt(position).Get();
        if (at->GetText() == text)
            return const_cast<T*>(at);
    }
    return nullptr;
}

} // namespace IdentifierRegistry

} // namespace KW
