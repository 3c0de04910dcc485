/*
 * Keeps a normalized value and the pixel position of a thumb between two markers in step, and
 * turns drags, track presses, keys and the wheel into changes of that value. The two directions
 * mirror each other: UpdateThumbPosition goes from value to pixels, ValueFromThumbPosition from
 * pixels to value. A drag moves the thumb first and reads the value back from it, while paging
 * computes a value first and lets the thumb follow. mDragging decides who owns the thumb: while it
 * is set, SetValue only parks its argument and UpdateThumbPosition does nothing. Initialize has to
 * find the markers before it makes the thumb, and OnCreated then hides them and measures the hot
 * spot that paging uses.
 */
#include "KWFramework/Controls/LSlider.h"

#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/Application/LMouseWheelParam.h"
#include "KWFramework/Application/LPointWithModifiersParam.h"
#include "KWFramework/Application/LValueParam.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LConditionsParam.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LValueStepInput.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Utilities/Storage/LHolder.h"

#include <algorithm>
#include <cmath>

namespace KW {

namespace {

// True only on the change from clear to set; a bit set both before and after is no start. A null
// payload counts as no change, here and in SliderEnded.
bool SliderBegan(const LConditionsParam* c, std::uint32_t bit)
{
    return c != nullptr && (c->mOldConditions & bit) == 0 && (c->mNewConditions & bit) != 0;
}

bool SliderEnded(const LConditionsParam* c, std::uint32_t bit)
{
    return c != nullptr && (c->mOldConditions & bit) != 0 && (c->mNewConditions & bit) == 0;
}

std::int32_t SliderPixel(double value)
{
    // Converting a NaN or an out-of-range double to an integer is undefined in C++, so non-finite
    // input becomes 0 and the rest is clamped to a range that fits 32 bits before the cast.
    if (!std::isfinite(value))
        return 0;
    return static_cast<std::int32_t>(std::clamp(RoundHalfAway(value), -1.0e9, 1.0e9));
}

} // namespace

LSlider::LSlider(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LSlider::~LSlider()
{
    mThumbRCPtr = nullptr;
    mThumbStartRCPtr = nullptr;
    mThumbEndRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

// --- Value -------------------------------------------------------------------------------

double LSlider::SetValue(double normalized)
{
    // The caller gets the old value back. A later call in this phase replaces the stored one, and
    // Initialize applies whichever came last.
    if (mReadingCreateParams) {
        mHasInitialValue = true;
        mInitialValue = normalized;
        return mValue;
    }
    // Only the latest value set during a drag survives, since each call overwrites the one before.
    // OnThumbLeftDragChange picks it up when the drag ends.
    if (mDragging) {
        mPendingValue = normalized;
        return mValue;
    }
    return SetSliderValue(normalized);
}

// Calls the base SetValue by name: going through the virtual one would park the value during a
// drag and otherwise recurse back into this method. The local reference keeps the slider alive
// until mValue has been read.
double LSlider::SetSliderValue(double normalized)
{
    const RCPtr<LControl> self(this);
    LControl::SetValue(normalized);
    UpdateThumbPosition();
    return mValue;
}

// Works from the thumb's whole-pixel position, so a dragged value moves in steps of one pixel: on
// a 100 pixel track, by 0.01.
void LSlider::SetValueFromThumbPos()
{
    const PointT<int> thumb = ThumbPosition();
    SetSliderValue(ValueFromThumbPosition(thumb.x, thumb.y));
}

bool LSlider::HasTrack() const
{
    return mThumbRCPtr && mThumbStartRCPtr && mThumbEndRCPtr;
}

PointT<double> LSlider::StartPosition() const
{
    if (!mThumbStartRCPtr)
        return {0.0, 0.0};
    return {mThumbStartRCPtr->GetBounds().x, mThumbStartRCPtr->GetBounds().y};
}

PointT<double> LSlider::EndPosition() const
{
    if (!mThumbEndRCPtr)
        return {0.0, 0.0};
    return {mThumbEndRCPtr->GetBounds().x, mThumbEndRCPtr->GetBounds().y};
}

PointT<int> LSlider::ThumbPosition() const
{
    if (!mThumbRCPtr)
        return {0, 0};
    return {SliderPixel(mThumbRCPtr->GetBounds().x), SliderPixel(mThumbRCPtr->GetBounds().y)};
}

// Reads each axis's placement and replaces just the absolute offset, so the anchor, size and other
// settings survive. An axis whose placement cannot be read is left as it is.
void LSlider::WriteThumbPosition(const PointT<int>& position)
{
    if (!mThumbRCPtr)
        return;
    const RCPtr<LButton> thumb = mThumbRCPtr;
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        PositionSpec spec;
        SizeSpec size;
        if (thumb->GetAxisPlacement(axis, spec, size) < 0)
            continue;
        spec.absOffset = axis == 0 ? position.x : position.y;
        thumb->SetAxisPlacement(axis, spec, size);
    }
}

// Interpolates between the markers: with the start at 10, the end at 110 and a value of 0.25, the
// thumb goes to 10 + 25 = 35. During a drag the pointer places the thumb, so this stays out of the
// way. Nothing is written when the pixel position is already right.
void LSlider::UpdateThumbPosition()
{
    if (mDragging || !HasTrack())
        return;
    const PointT<double> s = StartPosition();
    const PointT<double> e = EndPosition();
    const double t = mValue;
    const PointT<int> target{SliderPixel(s.x + RoundHalfAway((e.x - s.x) * t)),
                             SliderPixel(s.y + RoundHalfAway((e.y - s.y) * t))};
    const PointT<int> now = ThumbPosition();
    if (target.x != now.x || target.y != now.y)
        WriteThumbPosition(target);
}

// Divides the distance from the start marker by the track length: with markers at x 10 and 110 on
// one row, x 60 gives 50 / 100 = 0.5. A distance has no sign, so the result is never negative, but
// it passes 1 beyond the end. The length test is written as a negated comparison so that NaN fails
// it too.
double LSlider::ValueFromThumbPosition(std::int32_t x, std::int32_t y)
{
    if (!mThumbStartRCPtr || !mThumbEndRCPtr)
        return mValue;
    const PointT<double> s = StartPosition();
    const PointT<double> e = EndPosition();
    const double length = std::hypot(e.x - s.x, e.y - s.y);
    // A track without length gives no value: the value stays.
    if (!(length > 0.0) || !std::isfinite(length))
        return mValue;
    return std::hypot(x - s.x, y - s.y) / length;
}

PointT<int> LSlider::ComputeThumbTravel(std::int32_t px, std::int32_t py)
{
    if (!HasTrack())
        return ThumbPosition();
    const PointT<double> s = StartPosition();
    const PointT<double> e = EndPosition();
    // Removing the grab offset turns the pointer point into a thumb position, so the thumb keeps
    // the spot where it was gripped instead of jumping under the pointer.
    const double qx = static_cast<double>(px) - mGrabOffset.x;
    const double qy = static_cast<double>(py) - mGrabOffset.y;
    double x = 0.0;
    double y = 0.0;
    // Vertical and horizontal tracks are handled apart because the slope formula below would
    // divide by zero for them.
    if (e.x == s.x) {
        x = std::trunc(mThumbRCPtr->GetBounds().x);
        y = qy;
    } else if (e.y == s.y) {
        x = qx;
        y = std::trunc(mThumbRCPtr->GetBounds().y);
    } else {
        // On a slanted track the point is dropped at a right angle onto the line y = m * x + c.
        // For markers at (0, 0) and (100, 100), m is 1 and c is 0, so the point (60, 40) gives x =
        // (40 + 60) / 2 = 50 and y = 50.
        const float m = static_cast<float>((e.y - s.y) / (e.x - s.x));
        const float c = static_cast<float>(s.y - s.x * m);
        x = RoundHalfAway((qy + qx / m - c) / (m + 1.0f / m));
        y = RoundHalfAway(m * x + c);
    }
    // Min and max are needed because the end marker may lie left of or above the start. On a
    // straight track this also pins the cross axis to the coordinate both markers share.
    x = std::clamp(x, std::min(s.x, e.x), std::max(s.x, e.x));
    y = std::clamp(y, std::min(s.y, e.y), std::max(s.y, e.y));
    return {SliderPixel(x), SliderPixel(y)};
}

// --- Thumb -------------------------------------------------------------------------------

RCPtr<LControlDescriptor> LSlider::MakeThumbDescriptor() const
{
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    if (!mThumbStartRCPtr || !factory)
        return RCPtr<LControlDescriptor>();
    const RCPtr<LControlDescriptor>& source = mThumbStartRCPtr->GetDescriptor();
    if (!source || !source->GetLayout())
        return RCPtr<LControlDescriptor>();
    // The layout is cloned because the loop below rewrites its position; changing the source would
    // alter the start marker's own layout. The size part is kept, which gives the thumb the
    // marker's size.
    RCPtr<LLayoutDescriptor> layout = source->GetLayout()->Clone();
    for (PositionSpec* position : {&layout->x.position, &layout->y.position}) {
        position->anchor = 0.0f;
        position->kind = PositionClient;
        position->name = WideString();
        position->relOffset = 0.0f;
        position->docked = false;
    }
    RCPtr<LControlDescriptor> descriptor;
    factory->MakeDescriptorWithLayout(descriptor, source, layout, WideString(u"thumb"));
    return descriptor;
}

// A child without a descriptor is accepted only under the name "thumb" and gets one derived from
// the start marker; other names fail. A null control, or a child with its own descriptor, goes to
// the base unchanged.
KWRESULT LSlider::AddChild(const RCPtr<LControl>& control, const RCPtr<LControlDescriptor>& descriptor)
{
    if (descriptor || !control)
        return LPanel::AddChild(control, descriptor);
    if (control->GetName() != u"thumb")
        return E_FAIL;
    const RCPtr<LControlDescriptor> made = MakeThumbDescriptor();
    const KWRESULT result = LPanel::AddChild(control, made);
    control->SetVisible(true);
    return result;
}

KWRESULT LSlider::ProcessCreateParams()
{
    // The flag must cover the whole base call, because SetValue checks it to store a value instead
    // of applying it.
    mReadingCreateParams = true;
    const KWRESULT result = LPanel::ProcessCreateParams();
    mReadingCreateParams = false;
    return result;
}

KWRESULT LSlider::Initialize()
{
    if (LPanel::Initialize() < 0)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    // The handler has to exist before the thumb's notifications are registered through it below.
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    mThumbEndRCPtr = GetChild(u"thumbEnd");
    mThumbStartRCPtr = GetChild(u"thumbStart");
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    if (mThumbStartRCPtr && factory && !mThumbRCPtr) {
        const RCPtr<LControlDescriptor> descriptor = MakeThumbDescriptor();
        RCPtr<LControl> made;
        if (descriptor)
            factory->CreateControl(made, descriptor, self);
        mThumbRCPtr = RCPtr<LButton>(dynamic_cast<LButton*>(made.Get()));
        if (made && !mThumbRCPtr) {
            // A thumb must be a button; another class counts as none.
            made->Close();
        }
        if (mThumbRCPtr) {
            const RCPtr<LControl> thumb(mThumbRCPtr.Get());
            thumb->SetVisible(true);
            mNotificationHandlerRCPtr->RegisterForNotification(&LSlider::OnThumbLeftDragChange, thumb,
                                                               u"NID_LEFT_DRAG_CONDITION_CHANGE");
            mNotificationHandlerRCPtr->RegisterForNotification(&LSlider::OnThumbMouseMove, thumb,
                                                               u"NID_MOUSE_MOVE");
            mThumbRCPtr->SetPressedWhileCaptured(true);
        }
    }
    OnBoundsChanged();
    SetValueRange(0.0, 127.0, 0);
    SetDragThreshold(0);
    if (mHasInitialValue) {
        mHasInitialValue = false;
        SetSliderValue(mInitialValue);
    }
    return 0;
}

KWRESULT LSlider::OnCreated()
{
    const RCPtr<LControl> self(this);
    if (mThumbEndRCPtr)
        mThumbEndRCPtr->SetVisible(false);
    if (mThumbStartRCPtr) {
        mThumbStartRCPtr->SetVisible(false);
        const RectT<double>& bounds = mThumbStartRCPtr->GetBounds();
        // The hot spot is the point of the thumb that paging brings under the pointer. It starts
        // as the marker's centre, and an axis with a non-zero anchor replaces it: a width of 20
        // gives 10, but 5 with an anchor of 0.25.
        mThumbHotSpot = {SliderPixel(bounds.width * 0.5), SliderPixel(bounds.height * 0.5)};
        for (std::int32_t axis = 0; axis < 2; ++axis) {
            PositionSpec position;
            SizeSpec size;
            if (mThumbStartRCPtr->GetAxisPlacement(axis, position, size) < 0 || position.anchor == 0.0f)
                continue;
            const double extent = axis == 0 ? bounds.width : bounds.height;
            (axis == 0 ? mThumbHotSpot.x : mThumbHotSpot.y) = SliderPixel(position.anchor * extent);
        }
    }
    OnBoundsChanged();
    return 0;
}

// Looks the thumb up by name if none is known yet, then places it again from the value, since the
// markers may have moved with the new bounds.
void LSlider::OnBoundsChanged()
{
    if (!mThumbRCPtr)
        mThumbRCPtr = FindChildAs<LButton>(this, u"thumb");
    if (mThumbRCPtr)
        UpdateThumbPosition();
}

NHRESULT LSlider::OnThumbLeftDragChange(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    const auto* c = notification ? dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    if (c == nullptr || !mThumbRCPtr)
        return 1;
    const RCPtr<LControl> self(this);
    if (SliderBegan(c, kConditionLeftDrag)) {
        // Without both markers the thumb has no track to travel.
        if (!HasTrack() || mDragging)
            return 1;
        mDragging = true;
        const PointT<int> thumb = ThumbPosition();
        // The press point relative to the thumb's corner: a press at 130 on a thumb at 120 stores
        // 10, so a pointer at 150 later puts the thumb at 140.
        mGrabOffset = {SliderPixel(c->mX - thumb.x), SliderPixel(c->mY - thumb.y)};
        mPendingValue = -1.0;
        Notify(u"NID_VALUE_CHANGE_CAPTURE", RCPtr<LRefCountedObject>(new LHolder<bool>(true)));
    } else if (SliderEnded(c, kConditionLeftDrag) && mDragging) {
        // Must be cleared before the pending value is applied, or UpdateThumbPosition would return
        // early and leave the thumb where it was dropped.
        mDragging = false;
        // The range test also rejects -1, which means that nothing is pending. A parked value
        // outside 0 to 1 is dropped and the dragged value stays.
        if (mPendingValue >= 0.0 && mPendingValue <= 1.0)
            SetSliderValue(mPendingValue);
        mPendingValue = -1.0;
        Notify(u"NID_VALUE_CHANGE_CAPTURE", RCPtr<LRefCountedObject>(new LHolder<bool>(false)));
        if (mFinalValueNotification)
            Notify(u"NID_VALUE_CHANGE", LValueParam::Create(mValue, ValueFromNormalized(mValue)));
    }
    return 1;
}

NHRESULT LSlider::OnThumbMouseMove(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    if (!mDragging || !HasTrack())
        return 0;
    const auto* move =
        notification ? dynamic_cast<const LPointWithModifiersParam*>(notification->GetPayload().Get()) : nullptr;
    if (move == nullptr)
        return 0;
    const RCPtr<LControl> self(this);
    // The thumb's point in the frame of the thumb's own position (the
    // slider's client area, where the press point and the markers are).
    const PointT<int> thumb = ThumbPosition();
    const PointT<int> target = ComputeThumbTravel(SliderPixel(move->mX + thumb.x), SliderPixel(move->mY + thumb.y));
    if (target.x != thumb.x || target.y != thumb.y) {
        // The thumb has to move first, because SetValueFromThumbPos reads the position back from
        // it. On a track from 10 to 110, a move to 45 gives the value 0.35.
        WriteThumbPosition(target);
        SetValueFromThumbPos();
    }
    return 0;
}

// --- Paging ------------------------------------------------------------------------------

void LSlider::PageToward(PointT<double> point)
{
    if (!HasTrack())
        return;
    const PointT<double> s = StartPosition();
    // Shifts the pointer by the hot spot so that it compares directly with thumb positions.
    const double qx = point.x - mThumbHotSpot.x;
    const double qy = point.y - mThumbHotSpot.y;
    const double target = ValueFromThumbPosition(SliderPixel(qx), SliderPixel(qy));
    const PointT<int> thumb = ThumbPosition();
    const double pointDistance = std::hypot(qx - s.x, qy - s.y);
    const double thumbDistance = std::hypot(thumb.x - s.x, thumb.y - s.y);
    // The side is chosen by distance from the start marker, and max or min stops the step at the
    // pointer. With a value of 0.5, a step of 0.1 and a target of 0.25, repeated calls give 0.4,
    // 0.3 and then 0.25, where the thumb rests.
    const double value = pointDistance < thumbDistance ? std::max(target, mValue - mPageStep)
                                                       : std::min(target, mValue + mPageStep);
    SetSliderValue(value);
}

void LSlider::OnLeftClick(const RCPtr<LMouseButtonParam>& event)
{
    LPanel::OnLeftClick(event);
    if (!event)
        return;
    // From the slider's own frame into that of its children and markers.
    const RectT<double> client = GetLookClientRect(-1);
    PageToward({event->mX - client.x + mScrollOffset.x, event->mY - client.y + mScrollOffset.y});
}

void LSlider::OnIdle()
{
    // Leaving the track suspends the repeat without ending it. The clock is not updated meanwhile,
    // so the time spent away counts when the pointer returns and the next page can follow at once.
    LPanel::OnIdle();
    if (!mPaging || !IsEnabled(true) || (GetConditions() & kConditionHover) == 0)
        return;
    const RCPtr<LControl> self(this);
    const double now = NowSeconds();
    mPagingCountdown -= now - mPagingLastTime;
    mPagingLastTime = now;
    if (mPagingCountdown > 0.0)
        return;
    // The wait restarts in full rather than carrying over any overrun, so a late tick causes one
    // page and not a burst.
    mPagingCountdown = 0.1;
    const RCPtr<LRootWindow>& root = GetRootWindow();
    if (!root)
        return;
    // The pointer is read afresh on each repeat, so paging follows it if it moves while the button
    // is held.
    const PointT<int> mouse = root->GetMousePosition();
    const PointT<double> local = ConvertPointFrom(nullptr, {double(mouse.x), double(mouse.y)});
    const RectT<double> client = GetLookClientRect(-1);
    PageToward({local.x - client.x + mScrollOffset.x, local.y - client.y + mScrollOffset.y});
}

// --- Conditions, keys and wheel -------------------------------------------------------------

void LSlider::UpdateFocusLook(bool containsFocus)
{
    // Being disabled outranks focus: look 2 is used whether or not the slider contains the focus.
    if (!IsEnabled(true))
        SelectLook(2);
    else
        SelectLook(containsFocus ? 1 : 0);
}

void LSlider::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LPanel::OnConditionsChanged(conditions);
    const LConditionsParam* c = conditions.Get();
    if (c == nullptr)
        return;
    const RCPtr<LControl> self(this);
    if (SliderBegan(c, kConditionLeftDrag) && IsEnabled(true) && !mPaging) {
        mPaging = true;
        // mHoldsIdle pairs each AcquireIdle with a single ReleaseIdle.
        if (!mHoldsIdle) {
            mHoldsIdle = true;
            AcquireIdle();
        }
        mPagingLastTime = NowSeconds();
        // The first repeat waits 0.3 seconds; OnIdle then uses 0.1 between pages.
        mPagingCountdown = 0.3;
    } else if (SliderEnded(c, kConditionLeftDrag) && mPaging) {
        mPaging = false;
        if (mHoldsIdle) {
            mHoldsIdle = false;
            ReleaseIdle();
        }
    }
    // Every look the slider picks is its only look.
    if (SliderBegan(c, kConditionContainsFocus)) {
        UpdateFocusLook(true);
    } else if (SliderEnded(c, kConditionContainsFocus)) {
        // Focus can leave while a step key is still down. The key-up notice is sent here so that
        // listeners are not left waiting for the release.
        if (mKeyHeld) {
            mKeyHeld = false;
            Notify(u"NID_VALUE_CHANGE_KEY_UP");
        }
        UpdateFocusLook(false);
    }
    // The exclusive or catches a change in either direction, so the focus look comes back when the
    // slider is enabled again.
    if (((c->mOldConditions ^ c->mNewConditions) & kConditionEnabled) != 0)
        UpdateFocusLook((c->mNewConditions & kConditionContainsFocus) != 0);
}

KWRESULT LSlider::HandleSiblingKey(const RCPtr<LKeyParam>& event)
{
    if (!event)
        return 1;
    const RCPtr<LControl> self(this);
    // A result of 0 ends the handling here; anything else passes the key on to the panel. The
    // helper is given the same mKeyHeld flag that OnConditionsChanged checks when focus leaves.
    if (LValueStepInput::HandleKey(*this, event, mKeyHeld, LValueStepInput::KeyUpOrder::kNotifyThenClear) == 0)
        return 0;
    return LPanel::HandleSiblingKey(event);
}

KWRESULT LSlider::OnMouseWheel(const RCPtr<LMouseWheelParam>& event)
{
    return LValueStepInput::HandleWheel(*this, event);
}

KWRESULT LSlider::OnMouseWheelHorizontal(const RCPtr<LMouseWheelParam>& event)
{
    return LValueStepInput::HandleWheelHorizontal(*this, event);
}

} // namespace KW
