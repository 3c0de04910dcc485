/*
 * Shows a value from 0 to 1 as one of a row of frame looks and changes it by drag, key or wheel.
 * Initialize reads the gesture settings, and OnCreated, which needs them, counts the frames and
 * completes the linear range. During a drag, OnMouseMove sets the value through the base class,
 * while values arriving through SetValue are parked in mPendingValue and applied when the drag
 * ends. Each change of value comes back through OnValueChanged, which selects the frame.
 */
#include "KWFramework/Controls/LKnob.h"

#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/LMouseWheelParam.h"
#include "KWFramework/Application/LPointWithModifiersParam.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LConditionsParam.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LLook.h"
#include "KWFramework/ControlBase/LVisualPart.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LValueStepInput.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"
#include "KWFramework/Utilities/Storage/LHolder.h"

#include <algorithm>
#include <cmath>

namespace KW {

namespace {

constexpr std::int32_t kKnobCtrlKey = 17;

// An angle in degrees brought into [0, 360); one that is not finite is 0.
double KnobNormalizeAngle(double degrees)
{
    if (!std::isfinite(degrees))
        return 0.0;
    // The remainder keeps the sign of its input, so -90 stays -90 and becomes 270 by the addition.
    double a = std::fmod(degrees, 360.0);
    if (a < 0.0)
        a += 360.0;
    // A tiny negative remainder plus 360 can round to exactly 360, which lies outside the
    // half-open range.
    if (a >= 360.0)
        a = 0.0;
    return a;
}

bool KnobBitChanged(const LConditionsParam* c, std::uint32_t bit)
{
    return ((c->mOldConditions ^ c->mNewConditions) & bit) != 0;
}

} // namespace

LKnob::LKnob(const RCPtr<LControl>& parent, const WideString& name) : LControl(parent, name) {}

double LKnob::SetValue(double normalized)
{
    // A value set from outside must not pull the knob away from the mouse. Only the latest one is
    // kept, and the caller gets the current value back.
    if (mLeftDrag) {
        mPendingValue = normalized;
        return mValue;
    }
    return LControl::SetValue(normalized);
}

void LKnob::OnValueChanged()
{
    LControl::OnValueChanged();
    // Without frames nothing is shown for a value.
    if (mFrameCount < 1)
        return;
    // Rounds to the nearest frame: with 5 frames a value of 0.6 gives 4 * 0.6 = 2.4, so frame 2.
    // The ends are 0 and 4.
    const double frame = RoundHalfAway((mFrameCount - 1) * mValue);
    SelectLook(static_cast<std::uint32_t>(std::clamp(frame, 0.0, double(mFrameCount - 1))));
}

bool LKnob::LookExists(std::int32_t index) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || static_cast<std::uint32_t>(index) >= GetLookCount())
        return false;
    const RCPtr<LLook>& look = GetLook(index);
    return look && look->GetDescriptor();
}

// Gives every frame the same overlay image, taken from the client part of the given look. With on
// false, or when that look or its part is absent, the frames get a null image.
void LKnob::OverlayFrames(std::int32_t lookIndex, bool on)
{
    RCPtr<LBitmap> image;
    if (on && LookExists(lookIndex)) {
        const RCPtr<LVisualPart>& part = GetLook(lookIndex)->GetClientPart();
        if (part)
            image = part->GetImage();
    }
    for (std::int32_t i = mFrameCount - 1; i >= 0; --i)
        SetLookOverlay(image, 0, static_cast<std::uint32_t>(i), false);
}

KWRESULT LKnob::Initialize()
{
    const KWRESULT result = LControl::Initialize();
    if (result < 0)
        return result;
    const LCreateParamTable* table = mDescriptorRCPtr ? mDescriptorRCPtr->GetCreateParams().Get() : nullptr;
    if (table != nullptr) {
        WideString text;
        if (FindCreateParam(table, u"LINEAR_GESTURE_FULL_RANGE", text))
            mLinearFullRange = static_cast<std::int32_t>(ParseLeadingInteger(text.GetView()));
        if (FindCreateParam(table, u"RADIAL_GESTURE_START_ANGLE", text))
            mRadialStartAngle = ParseLeadingDecimal(text.GetView());
        if (FindCreateParam(table, u"RADIAL_GESTURE_END_ANGLE", text))
            mRadialEndAngle = ParseLeadingDecimal(text.GetView());
        if (FindCreateParam(table, u"FINE_ADJUST_MULTIPLIER", text))
            mFineAdjustMultiplier = ParseLeadingDecimal(text.GetView());
    }
    // Must come before the angles are normalised: a sweep from 0 to 360 turns into 0 and 0 below
    // and would no longer be recognised as radial.
    mRadial = mRadialStartAngle != 0.0 || mRadialEndAngle != 0.0;
    mRadialStartAngle = KnobNormalizeAngle(mRadialStartAngle);
    mRadialEndAngle = KnobNormalizeAngle(mRadialEndAngle);
    // The negated test also catches NaN. A multiplier of zero or less would stop or reverse the
    // fine gesture and spoil the division by it in OnMouseMove.
    if (!(mFineAdjustMultiplier > 0.0))
        mFineAdjustMultiplier = 0.25;
    SetValueRange(0.0, 127.0, 0);
    return result;
}

KWRESULT LKnob::OnCreated()
{
    const RCPtr<LControl> self(this);
    std::int32_t frames = 0;
    // Frames are the unbroken run of looks from 0, ended by a gap. With looks 0 to 63 present and
    // 64 absent there are 64 frames, look 65 is the focus overlay and 66 the disabled one.
    while (LookExists(frames))
        ++frames;
    mFrameCount = frames;
    mFocusLook = mDisabledLook = -1;
    if (LookExists(frames + 1)) {
        mFocusLook = frames + 1;
        if (HasFocus())
            OverlayFrames(mFocusLook, true);
    }
    if (LookExists(frames + 2)) {
        mDisabledLook = frames + 2;
        if (!IsEnabled(true))
            OverlayFrames(mDisabledLook, true);
    }
    // The linear gesture needs 2 pixels at least; without frames it is off.
    if (!mRadial && mLinearFullRange < 2 && frames >= 1)
        mLinearFullRange = static_cast<std::int32_t>(RoundHalfAway(128.0 / frames)) * frames;
    if (GetActiveLookIndex() >= 0) {
        const RectT<double> client = GetLookClientRect(-1);
        mCentre = {static_cast<std::int32_t>(client.x + client.width * 0.5),
                   static_cast<std::int32_t>(client.y + client.height * 0.5)};
    } else {
        mCentre = {static_cast<std::int32_t>(mBounds.width * 0.5), static_cast<std::int32_t>(mBounds.height * 0.5)};
    }
    // A value given before the frames were counted shows now.
    OnValueChanged();
    return 0;
}

void LKnob::SetValueFromAngle(std::int32_t x, std::int32_t y)
{
    const double dx = static_cast<double>(x) - mCentre.x;
    const double dy = static_cast<double>(y) - mCentre.y;
    // At the centre itself there is no direction, so the value stays.
    if (dx == 0.0 && dy == 0.0)
        return;
    // The quarter turn moves zero from the right to the top; with y growing downwards, angles grow
    // clockwise. A point straight above gives 0, one to the right 90.
    double a = KnobNormalizeAngle((std::atan2(dy, dx) + 1.5707963267948966) * 57.29577951308232);
    const double s = mRadialStartAngle;
    double e = mRadialEndAngle;
    // A sweep through the top is unrolled past 360. From 225 to 135 the end becomes 495, and a
    // point at the top, angle 0, becomes 360: (360 - 225) / 270 = 0.5. Equal angles make a full
    // circle.
    if (e <= s)
        e += 360.0;
    if (a <= s)
        a += 360.0;
    double value = 0.0;
    if (s <= a && a <= e) {
        value = (a - s) / (e - s);
        if (!(value >= 0.0 && value <= 1.0))
            return;
    } else {
        // Outside the sweep the nearer end wins. In the sweep from 225 to 495 the gap's middle is
        // 540, so 530 gives 1 and 560 gives 0. The start angle itself was raised to 585 and so
        // gives 0 here.
        value = a <= e + (s + 360.0 - e) * 0.5 ? 1.0 : 0.0;
    }
    // Calls the base class because this class's own SetValue would only park the value during a
    // drag.
    LControl::SetValue(value);
}

void LKnob::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    const LConditionsParam* c = conditions.Get();
    if (c == nullptr)
        return;
    const RCPtr<LControl> self(this);
    const bool dragBegan = (c->mOldConditions & kConditionLeftDrag) == 0 && (c->mNewConditions & kConditionLeftDrag) != 0;
    const bool dragEnded = (c->mOldConditions & kConditionLeftDrag) != 0 && (c->mNewConditions & kConditionLeftDrag) == 0;
    if (dragBegan) {
        // The conditions carry a position relative to the same origin as mBounds; subtracting it
        // gives the knob's own coordinates, in which mCentre and the move events are used.
        const PointT<int> p{static_cast<std::int32_t>(RoundHalfAway(c->mX - mBounds.x)),
                            static_cast<std::int32_t>(RoundHalfAway(c->mY - mBounds.y))};
        mLastPoint = mPreviousPoint = p;
        if (mRadial)
            SetValueFromAngle(p.x, p.y);
        // -1 means that nothing is parked; the valid range is 0 to 1.
        mPendingValue = -1.0;
        Notify(u"NID_VALUE_CHANGE_CAPTURE", RCPtr<LRefCountedObject>(new LHolder<bool>(true)));
    } else if (dragEnded) {
        // The parked value is applied before the capture notification, so that receivers of false
        // already find the final value.
        if (mPendingValue >= 0.0 && mPendingValue <= 1.0)
            LControl::SetValue(mPendingValue);
        mPendingValue = -1.0;
        Notify(u"NID_VALUE_CHANGE_CAPTURE", RCPtr<LRefCountedObject>(new LHolder<bool>(false)));
    } else if ((c->mOldConditions & kConditionHasFocus) != 0 && (c->mNewConditions & kConditionHasFocus) == 0 &&
               mKeyHeld) {
        // Once the focus is gone the key's release may not arrive here, so the key-up is sent now.
        // The flag is cleared first, so that a receiver changing the focus does not cause a second
        // one.
        mKeyHeld = false;
        Notify(u"NID_VALUE_CHANGE_KEY_UP");
    }
    if (KnobBitChanged(c, kConditionHasFocus) && mFocusLook >= 0)
        OverlayFrames(mFocusLook, (c->mNewConditions & kConditionHasFocus) != 0);
    if (KnobBitChanged(c, kConditionEnabled) && mDisabledLook >= 0)
        OverlayFrames(mDisabledLook, (c->mNewConditions & kConditionEnabled) == 0);
}

void LKnob::OnMouseMove(const RCPtr<LPointWithModifiersParam>& event)
{
    LControl::OnMouseMove(event);
    if (!event || !mLeftDrag)
        return;
    const RCPtr<LControl> self(this);
    const std::int32_t x = static_cast<std::int32_t>(event->mX);
    const std::int32_t y = static_cast<std::int32_t>(event->mY);
    if (mRadial) {
        SetValueFromAngle(x, y);
        return;
    }
    // Without frames, or with too short a travel, there is no linear gesture.
    if (mFrameCount < 1 || mLinearFullRange < 2)
        return;
    const bool fine = GetApplicationServices().IsKeyDown(kKnobCtrlKey);
    double d = static_cast<double>(x) - mLastPoint.x;
    double e = static_cast<double>(y) - mLastPoint.y;
    // Spans the last two moves, not just this one, and so tells the prevailing direction: above 0
    // towards right and up, which raise the value, below 0 towards left and down.
    const double f = (static_cast<double>(x) - mPreviousPoint.x) - (static_cast<double>(y) - mPreviousPoint.y);
    // Right and down work against each other, as do left and up. When this move alone would
    // reverse the prevailing direction, the opposing part is dropped: d = 2, e = 3 and f = 4 give
    // 2 - 0 = 2 instead of -1, so a shaky hand does not make the knob jitter.
    if (d > 0 && e > 0) {
        if (f > 0 && d < e)
            e = 0;
        else if (f < 0 && d > e)
            d = 0;
    } else if (d < 0 && e < 0) {
        if (f > 0 && d < e)
            d = 0;
        else if (f < 0 && d > e)
            e = 0;
    }
    const double range = static_cast<double>(mLinearFullRange);
    // With a range of 128, a travel of 127 pixels covers the whole value, and 10 pixels to the
    // right add 10 / 127, about 0.079.
    double t = (d - e) / (range - 1.0);
    if (fine)
        t *= mFineAdjustMultiplier;
    double v = std::clamp(mValue + t, 0.0, 1.0);
    // The value snaps to a grid that is finer with the key down: a range of 128 gives 127 steps,
    // and with a multiplier of 0.25 it gives 128 / 0.25 - 1 = 511. On the coarse grid small fine
    // moves would be rounded away.
    double steps = fine ? range / mFineAdjustMultiplier - 1.0 : range - 1.0;
    // Keeps the division below from a step count of zero, a negative one or NaN.
    if (!(steps >= 1.0))
        steps = 1.0;
    // A very small multiplier can make the step count infinite; the value is then left unrounded.
    if (std::isfinite(steps))
        v = RoundHalfAway(v * steps) / steps;
    LControl::SetValue(v);
    // The older point takes over the last one before that is overwritten; in the other order both
    // would be equal and the direction test would see only one move.
    mPreviousPoint = mLastPoint;
    mLastPoint = {x, y};
}

KWRESULT LKnob::PreviewKey(const RCPtr<LKeyParam>& event)
{
    if (!event)
        return 1;
    const RCPtr<LControl> self(this);
    // The held-key flag passed here is the one OnConditionsChanged checks when the focus leaves,
    // so a key still held is ended there.
    return LValueStepInput::HandleKey(*this, event, mKeyHeld, LValueStepInput::KeyUpOrder::kClearThenNotify);
}

KWRESULT LKnob::OnMouseWheel(const RCPtr<LMouseWheelParam>& event)
{
    return LValueStepInput::HandleWheel(*this, event);
}

KWRESULT LKnob::OnMouseWheelHorizontal(const RCPtr<LMouseWheelParam>& event)
{
    return LValueStepInput::HandleWheelHorizontal(*this, event);
}

} // namespace KW
