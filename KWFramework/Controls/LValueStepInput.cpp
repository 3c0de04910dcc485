/*
 * Turns arrow keys and wheel turns into steps of 1 in a control's real value. Both wheel handlers
 * share one routine and differ only in the directions they count as raising and lowering. Keys and
 * wheel meet in StepRealValue, so a step acts the same whichever input caused it. The key-held
 * flag belongs to the caller and must persist between calls, since it separates the first press
 * from its repeats.
 */
#include "KWFramework/Controls/LValueStepInput.h"

#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/LMouseWheelParam.h"
#include "KWFramework/ControlBase/LControl.h"

namespace KW {

namespace {

// The arrow keys' virtual keys.
enum StepArrowKey : std::int32_t { kStepLeftKey = 0x25, kStepUpKey = 0x26, kStepRightKey = 0x27, kStepDownKey = 0x28 };

// Packs a virtual key as mKey holds it when pressed: 0x27 becomes 0x270000 plus the key-down bit.
std::int32_t StepPressedKey(std::int32_t virtualKey)
{
    return (virtualKey << 16) | KeyCode::kKeyDownBit;
}

} // namespace

KWRESULT LValueStepInput::HandleKey(LControl& control, const RCPtr<LKeyParam>& event, bool& keyHeld,
                                    KeyUpOrder order)
{
    const std::int32_t key = event->mKeyCode.mKey;
    // Right and Up need the whole packed key to be equal, so any further bit set in mKey rules
    // them out; Left and Down are left to Matches.
    const bool up = key == StepPressedKey(kStepRightKey) || key == StepPressedKey(kStepUpKey);
    const bool down = event->mKeyCode.Matches(KeyCode::FromVirtualKey(kStepLeftKey, 0)) ||
                      event->mKeyCode.Matches(KeyCode::FromVirtualKey(kStepDownKey, 0));
    const std::int32_t virtualKey = event->mKeyCode.GetVirtualKey();
    // The four arrow keys have consecutive codes, 0x25 to 0x28, so one range test covers them.
    const bool released = (key & KeyCode::kEmpty) == 0 && (key & KeyCode::kKeyDownBit) == 0 &&
                          virtualKey >= kStepLeftKey && virtualKey <= kStepDownKey;
    if (up || down) {
        // A held key that repeats steps the value each time but notifies once, until a release
        // clears the flag.
        if (!keyHeld) {
            keyHeld = true;
            control.Notify(u"NID_VALUE_CHANGE_KEY_DOWN", RCPtr<LRefCountedObject>(event.Get()));
        }
        StepRealValue(control, up ? 1.0 : -1.0);
        return 0;
    }
    if (released) {
        if (order == KeyUpOrder::kClearThenNotify) {
            keyHeld = false;
            control.Notify(u"NID_VALUE_CHANGE_KEY_UP", RCPtr<LRefCountedObject>(event.Get()));
        } else {
            control.Notify(u"NID_VALUE_CHANGE_KEY_UP", RCPtr<LRefCountedObject>(event.Get()));
            keyHeld = false;
        }
        return 0;
    }
    return 1;
}

KWRESULT LValueStepInput::HandleWheel(LControl& control, const RCPtr<LMouseWheelParam>& event)
{
    return StepByWheel(control, event, LMouseWheelParam::kAwayFromUser, LMouseWheelParam::kTowardsUser);
}

KWRESULT LValueStepInput::HandleWheelHorizontal(LControl& control, const RCPtr<LMouseWheelParam>& event)
{
    return StepByWheel(control, event, LMouseWheelParam::kRight, LMouseWheelParam::kLeft);
}

void LValueStepInput::StepRealValue(LControl& control, double step)
{
    // The step is added in real units, not normalized ones: on a linear range of 0 to 10, 0.5
    // becomes 5, then 6, and is set as 0.6.
    const double real = control.ValueFromNormalized(control.GetValue()) + step;
    if (step > 0.0)
        control.SetValue(control.NormalizedFromValue(real));
    else
        control.SetScaledValue(real);
}

KWRESULT LValueStepInput::StepByWheel(LControl& control, const RCPtr<LMouseWheelParam>& event, std::int32_t raise,
                                      std::int32_t lower)
{
    if (!event)
        return 1;
    // A direction that is neither of the two leaves the value alone, yet the event still counts as
    // handled.
    if (event->mDirection == raise)
        StepRealValue(control, 1.0);
    else if (event->mDirection == lower)
        StepRealValue(control, -1.0);
    return 0;
}

} // namespace KW
