#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// A point, in the coordinates of the control that receives the record
// unless the sender says otherwise. Input records are made and read on the
// GUI thread; the pooled ones may be released on any thread.
class LPointParam : public virtual LRefCountedObject {
public:
    LPointParam(std::int32_t x, std::int32_t y) : mX(x), mY(y) {}

    static RCPtr<LPointParam> Create(std::int32_t x, std::int32_t y);

    // "point(x, y)".
    WideString ToString() const override;

    std::int32_t mX = 0;
    std::int32_t mY = 0;
};

} // namespace KW
