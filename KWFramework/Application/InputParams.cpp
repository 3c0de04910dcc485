// The input records' creation and text forms.
#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/Application/LMouseWheelParam.h"
#include "KWFramework/Application/LPointParam.h"
#include "KWFramework/Application/LPointWithModifiersParam.h"
#include "KWFramework/Application/LValueParam.h"

namespace KW {

// Puts the new object straight into an RCPtr, so callers never handle a bare pointer. The other
// Create functions here work the same way.
RCPtr<LPointParam> LPointParam::Create(std::int32_t x, std::int32_t y)
{
    return RCPtr<LPointParam>(new LPointParam(x, y));
}

WideString LPointParam::ToString() const
{
    WideString text;
    // Both numbers are printed with their sign, for example "point(3, -4)".
    text.AssignFormat(u"point(%d, %d)", mX, mY);
    return text;
}

RCPtr<LPointWithModifiersParam> LPointWithModifiersParam::Create(std::int32_t x, std::int32_t y,
                                                                 std::int32_t modifiers, std::int32_t pointerIndex)
{
    return RCPtr<LPointWithModifiersParam>(new LPointWithModifiersParam(x, y, modifiers, pointerIndex));
}

WideString LPointWithModifiersParam::ToString() const
{
    WideString text;
    // Modifiers are printed as eight hexadecimal digits with leading zeros, so a value of 5 reads
    // 0x00000005. The cast gives %x the unsigned argument it expects.
    text.AssignFormat(u"point(%d, %d)  modifiers: 0x%08x", mX, mY, static_cast<std::uint32_t>(mModifiers));
    return text;
}

// The arguments are all plain integers, so the compiler cannot notice two of them swapped; keep
// their order in step with the constructor call.
RCPtr<LMouseButtonParam> LMouseButtonParam::Create(std::int32_t button, std::int32_t x, std::int32_t y,
                                                   std::int32_t modifiers, std::int32_t doubleClick,
                                                   std::int32_t buttonState, std::int32_t pointerIndex,
                                                   std::uint32_t timeMs)
{
    return RCPtr<LMouseButtonParam>(
        new LMouseButtonParam(button, x, y, modifiers, doubleClick, buttonState, pointerIndex, timeMs));
}

// The point comes first here, while LMouseButtonParam::Create takes the button before it.
RCPtr<LMouseWheelParam> LMouseWheelParam::Create(std::int32_t x, std::int32_t y, std::int32_t modifiers,
                                                 std::int32_t direction)
{
    return RCPtr<LMouseWheelParam>(new LMouseWheelParam(x, y, modifiers, direction));
}

WideString LMouseWheelParam::ToString() const
{
    // The qualified name calls the base version directly; a plain ToString() would call this
    // method again without end.
    WideString text = LPointWithModifiersParam::ToString();
    // Any direction other than kTowardsUser reads as up.
    text += mDirection == kTowardsUser ? WideString(u"  direction: down") : WideString(u"  direction: up");
    return text;
}

RCPtr<LValueParam> LValueParam::Create(double value, double realValue)
{
    return RCPtr<LValueParam>(new LValueParam(value, realValue));
}

WideString LValueParam::ToString() const
{
    WideString text;
    // Prints mValue alone, so two records that differ only in their real value read the same.
    text.AssignFormat(u"ValueParam = %lf", mValue);
    return text;
}

RCPtr<LKeyParam> LKeyParam::Create(const KeyCode& keyCode, bool primary)
{
    return RCPtr<LKeyParam>(new LKeyParam(keyCode, primary));
}

WideString LKeyParam::ToString() const
{
    // The text comes from the key code alone and does not show whether the key was primary.
    return mKeyCode.ToString();
}

} // namespace KW

#include "KWFramework/Application/LMenuActivationParam.h"

namespace KW {

// Does not compare the index with the menu's items at this point.
RCPtr<LMenuActivationParam> LMenuActivationParam::Create(const RCPtr<LMenuDescriptor>& menu, std::int32_t itemIndex)
{
    return RCPtr<LMenuActivationParam>(new LMenuActivationParam(menu, itemIndex));
}

} // namespace KW
