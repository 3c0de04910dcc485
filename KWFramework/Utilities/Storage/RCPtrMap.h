#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/LPair.h"
#include "KWFramework/Utilities/Storage/RCPtrHalfMap.h"
#include "KWFramework/Utilities/Storage/TextFunctions.h"

namespace KW {

// A map from key objects to value objects, keyed by the identity of the key
// object: two distinct keys with equal contents are two keys. The map holds
// a reference to every key and value; a pair's text form is its key's.
// No lock of its own.
template <class K, class V, std::uint32_t HashBits = 8>
class RCPtrMap : public RCPtrHalfMap<LPair<ConstRCPtr<K>, RCPtr<V>, &ConstRCPtrToString<K, K*>>, HashBits> {
public:
    using MapPair = LPair<ConstRCPtr<K>, RCPtr<V>, &ConstRCPtrToString<K, K*>>;
    using Base = RCPtrHalfMap<MapPair, HashBits>;
    using Base::Set;

    ~RCPtrMap() override = default;

    // The value held for that key object, or a shared null pointer that
    // callers must not assign through.
    RCPtr<V>& Get(const ConstRCPtr<K>& key)
    {
        RCPtr<MapPair>* pair = this->FindByHandle(Base::Helper::GetHandle(key));
        if (*pair == nullptr)
            return SharedNullValue();
        return (*pair)->second;
    }

    // True for a new key; false when the key's pair was replaced by a new one.
    bool Set(const ConstRCPtr<K>& key, const RCPtr<V>& value)
    {
        return Base::Set(RCPtr<MapPair>(new MapPair(key, value)));
    }

private:
    static RCPtr<V>& SharedNullValue()
    {
        static RCPtr<V> null;
        return null;
    }
};

} // namespace KW
