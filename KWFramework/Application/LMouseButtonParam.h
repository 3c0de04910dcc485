#pragma once

#include "KWFramework/Application/LPointWithModifiersParam.h"

namespace KW {

// A mouse button event, the payload of "NID_MOUSE_DOWN" and "NID_MOUSE_UP".
// From a pool of 32.
class LMouseButtonParam : public LPointWithModifiersParam {
    KW_POOLED_RECORD(LMouseButtonParam, 32)

public:
    enum Button : std::int32_t { kLeft = 1, kMiddle = 2, kRight = 4 };

    LMouseButtonParam(std::int32_t button, std::int32_t x, std::int32_t y, std::int32_t modifiers,
                      std::int32_t doubleClick, std::int32_t buttonState, std::int32_t pointerIndex,
                      std::uint32_t timeMs = 0)
        : LPointWithModifiersParam(x, y, modifiers, pointerIndex),
          mButton(button),
          mDoubleClick(doubleClick),
          mButtonState(buttonState),
          mTimeMs(timeMs)
    {
    }

    static RCPtr<LMouseButtonParam> Create(std::int32_t button, std::int32_t x, std::int32_t y,
                                           std::int32_t modifiers, std::int32_t doubleClick,
                                           std::int32_t buttonState, std::int32_t pointerIndex,
                                           std::uint32_t timeMs = 0);

    // The button of the event: 1 left, 2 middle, 4 right.
    std::int32_t mButton = 0;
    // 1 on the press made from a double click and on the release after it.
    std::int32_t mDoubleClick = 0;
    // The buttons held when the record was made; a release has its button cleared.
    std::int32_t mButtonState = 0;
    // When the press or release happened, on the application's millisecond
    // clock (GetTimeMs), as the window system stamped it: one that waited in
    // the queue while the program was busy keeps its own time. 0 in the
    // records that controls make themselves (a simulated click).
    std::uint32_t mTimeMs = 0;
};

} // namespace KW
