#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"

#include <cstdint>

namespace KW {

class LControl;
class LKeyParam;
class LMouseWheelParam;

// The arrow keys and the wheel of the value controls that the user drags
// (knob, slider). Right, Up, a wheel notch away from the user and a tilt to
// the right raise the control's real value by 1; Left, Down, a notch
// towards the user and a tilt to the left lower it. The first stepping key
// after a release sends "NID_VALUE_CHANGE_KEY_DOWN" and the release of an
// arrow key "NID_VALUE_CHANGE_KEY_UP", each with the key's record. GUI
// thread only.
class LValueStepInput {
public:
    // Whether the control's key-held flag is cleared before or after
    // "NID_VALUE_CHANGE_KEY_UP" goes out on a release, as its receivers may
    // ask the control.
    enum class KeyUpOrder { kClearThenNotify, kNotifyThenClear };

    // 0 when the key (not null) stepped the value or released an arrow key;
    // 1 for any other key. keyHeld is the control's key-held flag.
    static KWRESULT HandleKey(LControl& control, const RCPtr<LKeyParam>& event, bool& keyHeld, KeyUpOrder order);
    // 0, or 1 for a null event.
    static KWRESULT HandleWheel(LControl& control, const RCPtr<LMouseWheelParam>& event);
    static KWRESULT HandleWheelHorizontal(LControl& control, const RCPtr<LMouseWheelParam>& event);
    // A raise goes through the control's SetValue, which may hold it back;
    // a lowering sets the real value.
    static void StepRealValue(LControl& control, double step);

private:
    static KWRESULT StepByWheel(LControl& control, const RCPtr<LMouseWheelParam>& event, std::int32_t raise,
                                std::int32_t lower);
};

} // namespace KW
