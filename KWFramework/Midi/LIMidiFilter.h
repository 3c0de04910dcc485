#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"

#include <cstdint>

namespace KW {

// Decides per client whether a captured message reaches it. Runs on the
// capture pool's worker, under the filter table's lock.
class LIMidiFilter : public virtual LRefCountedObject {
public:
    // True lets the message through to the client.
    virtual bool Accept(const std::int8_t* bytes, std::int32_t count) = 0;

protected:
    LIMidiFilter() = default;
};

} // namespace KW
