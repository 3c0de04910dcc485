#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"

#include <cstdint>

namespace KW {

// Keys of the pointer maps: an object's handle is the address of its
// LRefCountedObject part, so keys match by identity, never by value; a null
// pointer has handle 0.
template <class TPair>
class RCPtrHalfMapHelper {
public:
    template <class K, class KPointer>
    static std::uintptr_t GetHandle(const ConstRCPtr<K, KPointer>& key)
    {
        const LRefCountedObject* object = key.Get();
        return reinterpret_cast<std::uintptr_t>(object);
    }

    static const auto& GetFirstRCPtr(const TPair& pair) { return pair.first; }

    // The key of a map item: the handle of the pair's first member.
    static std::uintptr_t GetKey(const RCPtr<TPair>& item)
    {
        return item ? GetHandle(GetFirstRCPtr(*item)) : 0;
    }
};

} // namespace KW
