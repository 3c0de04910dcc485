#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/HashBits.h"
#include "KWFramework/Utilities/Storage/HashedList.h"
#include "KWFramework/Utilities/Storage/RCPtrHalfMapHelper.h"

#include <cstdint>

namespace KW {

// A HashedList of reference-counted pairs found by the handle of the pair's
// first member (see RCPtrHalfMapHelper). No lock of its own.
template <class TPair, std::uint32_t HashBits = 8>
class RCPtrHalfMap
    : public HashedList<RCPtr<TPair>, std::uintptr_t, &RCPtrHalfMapHelper<TPair>::GetKey, HashBits, &GetHandleBits> {
public:
    using Helper = RCPtrHalfMapHelper<TPair>;

    ~RCPtrHalfMap() override = default;

    // The stored pointer to the pair for that handle, or a shared null
    // pointer that callers must not assign through.
    RCPtr<TPair>* FindByHandle(std::uintptr_t handle) { return this->Find(handle, &SharedNullPair()); }

    bool RemoveByHandle(std::uintptr_t handle) { return this->Remove(handle); }

protected:
    static RCPtr<TPair>& SharedNullPair()
    {
        static RCPtr<TPair> null;
        return null;
    }
};

} // namespace KW
