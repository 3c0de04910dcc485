#pragma once

#include "KWFramework/Utilities/Storage/LBufferT.h"

namespace KW {

// Untyped bytes (file contents, registry values, variant blobs): a buffer
// without slack, whose block always matches its size exactly. Copies are
// made with CreateRangeCopy and CreateCopy.
using LRawBuffer = LBufferT<1, 0>;

inline ConstRCPtr<LIBuffer> CreateRawBuffer(std::uint32_t size, std::uint32_t capacity, ZeroFill zeroFill)
{
    return LRawBuffer::Create(size, capacity, zeroFill);
}

} // namespace KW
