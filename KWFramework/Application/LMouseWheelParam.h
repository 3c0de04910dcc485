#pragma once

#include "KWFramework/Application/LPointWithModifiersParam.h"

namespace KW {

// One wheel step, at a point in root-window client coordinates. From a
// pool of 4.
class LMouseWheelParam : public LPointWithModifiersParam {
    KW_POOLED_RECORD(LMouseWheelParam, 4)

public:
    enum Direction : std::int32_t { kTowardsUser = 0, kAwayFromUser = 1, kLeft = 2, kRight = 3 };

    LMouseWheelParam(std::int32_t x, std::int32_t y, std::int32_t modifiers, std::int32_t direction)
        : LPointWithModifiersParam(x, y, modifiers, 0), mDirection(direction)
    {
    }

    static RCPtr<LMouseWheelParam> Create(std::int32_t x, std::int32_t y, std::int32_t modifiers,
                                          std::int32_t direction);

    // The point text followed by "  direction: up" (directions 1 to 3) or "down".
    WideString ToString() const override;

    std::int32_t mDirection = 0;
};

} // namespace KW
