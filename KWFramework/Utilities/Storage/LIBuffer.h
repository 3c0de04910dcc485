#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/Utilities/Storage/IBuffer.h"

namespace KW {

// A reference-counted byte buffer, as strings hold it. It is the one class
// whose CreateCopy works, so the one class that can be unshared.
class LIBuffer : public IBuffer, public virtual LRefCountedObject {
public:
    // A new buffer of the same class, size bytes long and zero-filled, that
    // receives this buffer's bytes from offset on, as many as fit.
    virtual ConstRCPtr<LIBuffer> CreateRangeCopy(std::uint32_t size, std::uint32_t offset) const = 0;
};

} // namespace KW
