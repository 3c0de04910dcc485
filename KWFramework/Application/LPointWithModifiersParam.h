#pragma once

#include "KWFramework/Application/LPointParam.h"
#include "KWFramework/Application/PooledRecord.h"

namespace KW {

// A point with the modifier bits (ModifierFlags) and the pointer that made
// the event, which selects one of the root window's per-pointer button
// masks. The payload of "NID_MOUSE_MOVE". From a pool of 32.
class LPointWithModifiersParam : public LPointParam {
    KW_POOLED_RECORD(LPointWithModifiersParam, 32)

public:
    LPointWithModifiersParam(std::int32_t x, std::int32_t y, std::int32_t modifiers, std::int32_t pointerIndex)
        : LPointParam(x, y), mModifiers(modifiers), mPointerIndex(pointerIndex)
    {
    }

    static RCPtr<LPointWithModifiersParam> Create(std::int32_t x, std::int32_t y, std::int32_t modifiers,
                                                  std::int32_t pointerIndex);

    // "point(x, y)  modifiers: 0x%08x".
    WideString ToString() const override;

    std::int32_t mModifiers = 0;
    std::int32_t mPointerIndex = 0;
};

} // namespace KW
