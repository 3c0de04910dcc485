/*
 * Runs a scrollbar made of two step buttons, a channel and a thumb around one normalised value
 * from 0 to 1. Buttons, channel presses, idle repeats and sibling keys go through SetValue, which
 * clamps the value and moves the thumb. A thumb drag works the other way round: OnThumbMouseMove
 * places the thumb and derives the value from it, while SetValue stores requests until the drag
 * ends. OnBoundsChanged measures the channel, on which thumb size, position and hit tests depend,
 * so it runs again whenever those measures may have changed.
 */
#include "KWFramework/Controls/LScrollbar.h"

#include "KWFramework/Application/LPointWithModifiersParam.h"
#include "KWFramework/ControlBase/LConditionsParam.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LSiblingKeyParam.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Notification/LNotification.h"

#include <algorithm>

namespace KW {

namespace {

// Began and Ended compare the old and new bits, so they report a change of state and not the state
// itself. A null argument gives false, which lets callers pass the result of ConditionsOf
// unchecked.
bool Began(const LConditionsParam* c, std::uint32_t bit)
{
    return c != nullptr && (c->mOldConditions & bit) == 0 && (c->mNewConditions & bit) != 0;
}

bool Ended(const LConditionsParam* c, std::uint32_t bit)
{
    return c != nullptr && (c->mOldConditions & bit) != 0 && (c->mNewConditions & bit) == 0;
}

const LConditionsParam* ConditionsOf(ConstNotificationRCPtr notification)
{
    return notification ? dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
}

} // namespace

LScrollbar::LScrollbar(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name)
{
    mMinValue = 0.0;
    mMaxValue = 100.0;
    mScaleType = 0;
}

LScrollbar::~LScrollbar()
{
    mThumbRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

double LScrollbar::SetValue(double normalized)
{
    // During a drag the thumb belongs to the pointer. The request is kept, a later one replacing
    // it, and OnThumbLeftDragChange applies it at the end.
    if (mDragging) {
        mPendingValue = normalized;
        return mValue;
    }
    return SetValueDirect(normalized);
}

double LScrollbar::SetValueDirect(double normalized)
{
    // Clamping here lets callers add a step without testing the ends: 0.98 plus a step of 0.05
    // stops at 1.0.
    LControl::SetValue(std::clamp(normalized, 0.0, 1.0));
    UpdateThumbPosition();
    return mValue;
}

KWRESULT LScrollbar::SetValueRange(double minimum, double maximum, std::int32_t scaleType)
{
    // The real value is kept, not the thumb's place: a real 50 stays 50 when a range of 0 to 100
    // becomes 0 to 200, so the normalised value is computed anew. It has to be read under the old
    // range first. Scale type 1 needs both ends above 0, and a refused range leaves the old one in
    // force.
    const double real = ValueFromNormalized(mValue);
    KWRESULT result = 0;
    if (scaleType == 0 || (scaleType == 1 && minimum > 0.0 && maximum > 0.0)) {
        mMinValue = minimum;
        mMaxValue = maximum;
        mScaleType = scaleType;
    } else {
        result = E_INVALIDARG;
    }
    SetValue(NormalizedFromValue(real));
    UpdateThumbPosition();
    return result;
}

void LScrollbar::OnBoundsChanged()
{
    if (!mThumbRCPtr)
        return;
    const RCPtr<LControl> channel = GetChild(u"channel");
    if (!channel)
        return;
    const RectT<double> client = channel->GetLookClientRect(-1);
    // Start and end are measured inside the channel's client area, where the thumb is placed, so
    // the start is 0. mChannelOrigin is that area's offset within the bar, which OnThumbMouseMove
    // needs to convert the pointer.
    mChannelStart = 0.0;
    if (mVertical) {
        mChannelOrigin = client.y + channel->GetBounds().y;
        mChannelEnd = client.height;
    } else {
        mChannelOrigin = client.x + channel->GetBounds().x;
        mChannelEnd = client.width;
    }
    UpdateThumbSize();
    UpdateThumbPosition();
}

void LScrollbar::UpdateThumbSize()
{
    if (!mThumbRCPtr)
        return;
    // A channel of 200 with a proportion of 0.25 gives a thumb of 50; at 0.01 the result of 2
    // gives way to a larger minimum. Adding 0.5 before the cut rounds to a whole pixel.
    mThumbLength = static_cast<double>(
        static_cast<std::int64_t>(std::max(mMinThumbLength, (mChannelEnd - mChannelStart) * mThumbProportion) + 0.5));
    const std::int32_t axis = mVertical ? 1 : 0;
    PositionSpec position;
    SizeSpec size;
    if (mThumbRCPtr->GetAxisPlacement(axis, position, size) >= 0) {
        // The placement is read, changed in one number and written back, so the thumb keeps its
        // other layout settings.
        size.absOffset = RoundHalfAway(mThumbLength);
        mThumbRCPtr->SetAxisPlacement(axis, position, size);
    }
    UpdateThumbPosition();
}

double LScrollbar::ThumbPosition() const
{
    if (!mThumbRCPtr)
        return 0.0;
    return mVertical ? mThumbRCPtr->GetBounds().y : mThumbRCPtr->GetBounds().x;
}

void LScrollbar::UpdateThumbPosition()
{
    if (mDragging || !mThumbRCPtr)
        return;
    // A thumb that fills its channel (or more) has no travel; it sits at the
    // channel's start.
    const double travel = std::max(0.0, Travel());
    // With a start of 0 and a travel of 150, a value of 0.5 puts the thumb at 75. If it is there
    // already, the layout is not touched.
    const double p = RoundHalfAway(mChannelStart + mValue * travel);
    if (p == ThumbPosition())
        return;
    const std::int32_t axis = mVertical ? 1 : 0;
    PositionSpec position;
    SizeSpec size;
    if (mThumbRCPtr->GetAxisPlacement(axis, position, size) >= 0) {
        position.absOffset = p;
        mThumbRCPtr->SetAxisPlacement(axis, position, size);
    }
}

// Gives 1 before the thumb, 2 after it and 0 on it or outside the channel. The point must be
// relative to the channel's client area. With a thumb from 50 to 80 in a channel of 200, 40 gives
// 1, 60 gives 0 and 120 gives 2.
std::int32_t LScrollbar::HitTestChannel(const PointT<double>& point) const
{
    if (!mThumbRCPtr)
        return 0;
    const double a = mVertical ? point.y : point.x;
    const double t = ThumbPosition();
    const double l = mVertical ? mThumbRCPtr->GetBounds().height : mThumbRCPtr->GetBounds().width;
    if (mChannelStart <= a && a <= t)
        return 1;
    if (t + l <= a && a <= mChannelEnd)
        return 2;
    return 0;
}

KWRESULT LScrollbar::Initialize()
{
    if (LControl::Initialize() < 0)
        return E_FAIL;
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    const RCPtr<LControl> channel = GetChild(u"channel");
    if (channel) {
        mNotificationHandlerRCPtr->RegisterForNotification(&LScrollbar::OnChannelLeftDragChange, channel,
                                                           u"NID_LEFT_DRAG_CONDITION_CHANGE");
        mNotificationHandlerRCPtr->RegisterForNotification(&LScrollbar::OnChannelHoverChange, channel,
                                                           u"NID_HOVER_CONDITION_CHANGE");
        mThumbRCPtr = FindChildAs<LButton>(channel.Get(), u"thumb");
        if (mThumbRCPtr) {
            const RCPtr<LControl> thumb(mThumbRCPtr.Get());
            mNotificationHandlerRCPtr->RegisterForNotification(&LScrollbar::OnThumbMouseMove, thumb,
                                                               u"NID_MOUSE_MOVE");
            mNotificationHandlerRCPtr->RegisterForNotification(&LScrollbar::OnThumbLeftDragChange, thumb,
                                                               u"NID_LEFT_DRAG_CONDITION_CHANGE");
            mThumbRCPtr->SetPressedWhileCaptured(true);
        }
    }
    const RCPtr<LButton> dec = FindChildAs<LButton>(this, u"dec");
    const RCPtr<LButton> inc = FindChildAs<LButton>(this, u"inc");
    for (const RCPtr<LButton>& button : {dec, inc}) {
        if (!button)
            continue;
        mNotificationHandlerRCPtr->RegisterForNotification(&LScrollbar::OnStepButtonAutoRepeat,
                                                           RCPtr<LControl>(button.Get()), u"NID_BUTTON_AUTOREPEAT");
        button->SetAutoRepeat(true);
        button->SetAutoRepeating(false);
    }
    if (dec && inc) {
        const RectT<double>& d = dec->GetBounds();
        const RectT<double>& i = inc->GetBounds();
        // The bar is vertical if inc lies at least as far below dec as to its right: dec at (0, 0)
        // and inc at (0, 184) compare 0 with 184. Without both buttons mVertical stays as it was.
        // This has to be settled before OnBoundsChanged, which measures along that axis.
        mVertical = (i.x - d.x) <= (i.y - d.y) ? 1 : 0;
    }
    OnBoundsChanged();
    // A mask of 0 means the keys are not set up yet. Afterwards the eight bits are on, one for
    // each row of kBindings.
    if (mKeyMask == 0) {
        if (mParentRCPtr)
            mNotificationHandlerRCPtr->RegisterForNotification(&LScrollbar::OnSiblingKey, mParentRCPtr,
                                                               u"NID_SIBLING_KEY");
        mNotificationHandlerRCPtr->RegisterForNotificationFromAny(&LScrollbar::OnSiblingKey, u"NID_SIBLING_KEY");
        mKeyMask = 0xFF;
    }
    return 0;
}

KWRESULT LScrollbar::OnCreated()
{
    // The bar and its parts take no focus; keys reach it through NID_SIBLING_KEY instead.
    SetNotFocusable(true);
    for (const char16_t* name : {u"dec", u"inc", u"channel"}) {
        if (const RCPtr<LControl>& child = GetChild(name))
            child->SetNotFocusable(true);
    }
    if (mThumbRCPtr) {
        mThumbRCPtr->SetNotFocusable(true);
        // The thumb is kept at least as long as it is broad. OnBoundsChanged then runs again to
        // apply this minimum.
        mMinThumbLength = mVertical ? mThumbRCPtr->GetBounds().width : mThumbRCPtr->GetBounds().height;
    }
    OnBoundsChanged();
    return 0;
}

NHRESULT LScrollbar::OnStepButtonAutoRepeat(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    const auto* sender = dynamic_cast<const LControl*>(distributor.Get());
    if (sender == nullptr)
        return 1;
    // One handler serves both buttons and tells them apart by name, so a layout has to use exactly
    // these names.
    if (sender->GetName() == u"dec")
        SetValue(mValue - mLineStep);
    else if (sender->GetName() == u"inc")
        SetValue(mValue + mLineStep);
    return 1;
}

// Undoes UpdatePageHighlight: the masks go and look 0 is back at full weight.
void LScrollbar::ResetChannelLook()
{
    const RCPtr<LControl> channel = GetChild(u"channel");
    if (!channel)
        return;
    channel->ClearLookMasks();
    channel->SetLookWeight(0, 1.0f, true);
}

bool LScrollbar::PointerInPageZone()
{
    const RCPtr<LControl> channel = GetChild(u"channel");
    const RCPtr<LRootWindow>& root = GetRootWindow();
    if (!channel || !root || !channel->IsMouseOver())
        return false;
    const PointT<int> mouse = root->GetMousePosition();
    // HitTestChannel wants a point relative to the channel's client area, so the mouse position is
    // converted to the channel and the inset taken off.
    PointT<double> local = channel->ConvertPointFrom(nullptr, {double(mouse.x), double(mouse.y)});
    const RectT<double> inset = channel->GetLookClientRect(-1);
    local.x -= inset.x;
    local.y -= inset.y;
    // Compared with the zone first pressed: once the thumb has come under the pointer the hit is
    // 0, and paging stops there.
    return HitTestChannel(local) == mPageZone;
}

void LScrollbar::UpdatePageHighlight()
{
    const RCPtr<LControl> channel = GetChild(u"channel");
    if (!channel || !mThumbRCPtr)
        return;
    if (!PointerInPageZone()) {
        ResetChannelLook();
        return;
    }
    channel->SetLookWeight(1, 1.0f, false);
    channel->ClearLookMask(1);
    const RectT<double> inset = channel->GetLookClientRect(0);
    const RectT<double>& thumb = mThumbRCPtr->GetBounds();
    RectT<double> area{0.0, 0.0, channel->GetBounds().width, channel->GetBounds().height};
    // Look 1 is limited to the part between the thumb and the pressed end. Thumb bounds are
    // relative to the client area but the mask covers the whole channel, hence the inset. In a
    // vertical channel 200 high with an inset of 2 and the thumb from 50 to 80, zone 1 runs from 0
    // to 52 and zone 2 from 82 to 200.
    if (mPageZone == 1) {
        if (mVertical)
            area.height = inset.y + thumb.y;
        else
            area.width = inset.x + thumb.x;
    } else {
        if (mVertical) {
            area.y = thumb.y + thumb.height + inset.y;
            area.height = channel->GetBounds().height - area.y;
        } else {
            area.x = thumb.x + thumb.width + inset.x;
            area.width = channel->GetBounds().width - area.x;
        }
    }
    auto trunc = [](double v) { return static_cast<double>(static_cast<std::int64_t>(v + 0.5)); };
    area = {trunc(area.x), trunc(area.y), trunc(area.width), trunc(area.height)};
    RectList mask;
    // The mask takes edges, so right and bottom are position plus size.
    mask.Add({static_cast<std::int32_t>(area.x), static_cast<std::int32_t>(area.y),
              static_cast<std::int32_t>(area.x + area.width), static_cast<std::int32_t>(area.y + area.height)});
    channel->SetLookMask(1, mask);
    channel->MaskLookWithLook(0, 1);
}

NHRESULT LScrollbar::OnChannelLeftDragChange(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    const LConditionsParam* c = ConditionsOf(notification);
    const RCPtr<LControl> channel = GetChild(u"channel");
    if (c == nullptr || !channel)
        return 1;
    // A listener told of the new value may drop the bar, so it is held until the handler is done.
    const RCPtr<LControl> self(this);
    if (Began(c, kConditionLeftDown)) {
        const RectT<double> inset = channel->GetLookClientRect(-1);
        const PointT<double> point{c->mX - RoundHalfAway(channel->GetBounds().x + inset.x),
                                   c->mY - RoundHalfAway(channel->GetBounds().y + inset.y)};
        mPageZone = HitTestChannel(point);
        if (mPageZone == 1 || mPageZone == 2) {
            // The first page moves at once. Repeats begin after mRepeatDelay and then follow at
            // mRepeatInterval, driven by OnIdle. AcquireIdle is matched by ReleaseIdle below under
            // the same zone test, so a press that hits neither zone starts no idle work.
            SetValue(mPageZone == 1 ? mValue - mPageStep : mValue + mPageStep);
            UpdatePageHighlight();
            mLastTime = NowSeconds();
            mCountdown = mRepeatDelay;
            AcquireIdle();
        }
    } else if (Ended(c, kConditionCaptured) && (mPageZone == 1 || mPageZone == 2)) {
        // Cleared first, so that the test at the end does not put the highlight back.
        mPageZone = 0;
        ResetChannelLook();
        ReleaseIdle();
    }
    if (mPageZone == 1 || mPageZone == 2)
        UpdatePageHighlight();
    return 1;
}

NHRESULT LScrollbar::OnChannelHoverChange(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    // OnIdle leaves mLastTime alone while the pointer is outside the zone. Restarting the clock on
    // return keeps that absence out of the countdown, which would otherwise run out and page at
    // once.
    if (Began(ConditionsOf(notification), kConditionHover))
        mLastTime = NowSeconds();
    if (mPageZone == 1 || mPageZone == 2)
        UpdatePageHighlight();
    return 1;
}

void LScrollbar::OnIdle()
{
    if ((mPageZone != 1 && mPageZone != 2) || !PointerInPageZone())
        return;
    const RCPtr<LControl> self(this);
    const double now = NowSeconds();
    mCountdown -= now - mLastTime;
    mLastTime = now;
    if (mCountdown <= 0.0) {
        // Set to the full interval and not added to what is left, so a late idle call gives one
        // page and not a burst.
        mCountdown = mRepeatInterval;
        SetValue(mPageZone == 1 ? mValue - mPageStep : mValue + mPageStep);
        UpdatePageHighlight();
    }
}

NHRESULT LScrollbar::OnThumbLeftDragChange(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    const LConditionsParam* c = ConditionsOf(notification);
    if (c == nullptr || !mThumbRCPtr)
        return 1;
    if (Began(c, kConditionLeftDrag)) {
        // The grab offset is the pointer's place on the thumb: a press at 60 on a thumb at 50
        // gives 10, and the same spot then stays under the pointer. A pending value of -1 means
        // that nothing is stored.
        mDragging = 1;
        mGrabOffsetX = static_cast<std::int32_t>(RoundHalfAway(c->mX - mThumbRCPtr->GetBounds().x));
        mGrabOffsetY = static_cast<std::int32_t>(RoundHalfAway(c->mY - mThumbRCPtr->GetBounds().y));
        mPendingValue = -1.0;
    } else if (Ended(c, kConditionLeftDrag)) {
        // Cleared before the stored value is applied, because UpdateThumbPosition leaves the thumb
        // alone during a drag. Here the thumb goes from the pointer's place to the value a
        // listener set, such as a whole row of a scroll view.
        mDragging = 0;
        if (mPendingValue >= 0.0 && mPendingValue <= 1.0)
            SetValueDirect(mPendingValue);
        mPendingValue = -1.0;
    }
    return 1;
}

NHRESULT LScrollbar::OnThumbMouseMove(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification)
{
    if (!mDragging || !mThumbRCPtr || distributor.Get() != static_cast<LNotificationDistributor*>(mThumbRCPtr.Get()))
        return 0;
    const auto* move =
        notification ? dynamic_cast<const LPointWithModifiersParam*>(notification->GetPayload().Get()) : nullptr;
    const RCPtr<LControl> channel = GetChild(u"channel");
    if (move == nullptr || !channel)
        return 0;
    const RCPtr<LControl> self(this);
    const RectT<double>& thumb = mThumbRCPtr->GetBounds();
    const RectT<double> channelInset = channel->GetLookClientRect(-1);
    const RectT<double> barInset = GetLookClientRect(-1);
    // The move is relative to the thumb, so the thumb's and the channel's places are added to
    // reach the bar, and the origin, grab offset and bar inset come off again. Vertically, without
    // insets or scrolling, with the channel at 16, the thumb at 50, a grab of 10 and the pointer
    // at 12: 12 + 50 + 16 = 78, then 78 - 16 - 10 = 52, two pixels further down.
    const double offsetX1 = RoundHalfAway(thumb.x - channel->GetScrollOffset().x + channelInset.x);
    const double offsetY1 = RoundHalfAway(thumb.y - channel->GetScrollOffset().y + channelInset.y);
    const double offsetX2 = RoundHalfAway(channel->GetBounds().x - mScrollOffset.x + barInset.x);
    const double offsetY2 = RoundHalfAway(channel->GetBounds().y - mScrollOffset.y + barInset.y);
    const double px = move->mX + offsetX1 + offsetX2;
    const double py = move->mY + offsetY1 + offsetY2;
    double a = mVertical ? py - RoundHalfAway(mChannelOrigin) - mGrabOffsetY - barInset.y
                         : px - RoundHalfAway(mChannelOrigin) - mGrabOffsetX - barInset.x;
    // With no travel the thumb stays at the channel's start and the value
    // stays as it is.
    if (Travel() <= 0.0)
        return 0;
    if (a < mChannelStart)
        a = mChannelStart;
    if (a > mChannelEnd - mThumbLength)
        a = mChannelEnd - mThumbLength;
    if (a != ThumbPosition()) {
        const std::int32_t axis = mVertical ? 1 : 0;
        PositionSpec position;
        SizeSpec size;
        if (mThumbRCPtr->GetAxisPlacement(axis, position, size) >= 0) {
            position.absOffset = a;
            mThumbRCPtr->SetAxisPlacement(axis, position, size);
        }
        // The value comes from where the layout put the thumb: 52 in a travel of 150 gives about
        // 0.347. The base class is called directly because the bar's own SetValue would store the
        // value during a drag. The travel test above also keeps this division from zero.
        const double e = ThumbPosition();
        LControl::SetValue(std::clamp((e - mChannelStart) / Travel(), 0.0, 1.0));
        UpdateThumbPosition();
    }
    return 0;
}

NHRESULT LScrollbar::OnSiblingKey(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    if (!IsShowing(true) || !notification)
        return 0;
    // The payload arrives const, but the handler answers by writing mUnhandled into it.
    auto* param = dynamic_cast<LSiblingKeyParam*>(const_cast<LRefCountedObject*>(notification->GetPayload().Get()));
    if (param == nullptr)
        return 0;
    struct Binding {
        std::int32_t virtualKey;
        std::uint32_t bit;
        std::int32_t orientation; // 1 vertical, 0 horizontal, -1 either
        std::int32_t action;      // -1/+1 line, -2/+2 page, 3 home, 4 end
    };
    static constexpr Binding kBindings[] = {
        {0x26, 0, 1, -1}, {0x28, 1, 1, 1},  {0x25, 2, 0, -1}, {0x27, 3, 0, 1},
        {0x21, 4, 1, -2}, {0x22, 5, 1, 2},  {0x24, 6, -1, 3}, {0x23, 7, -1, 4},
    };
    const RCPtr<LControl> self(this);
    for (const Binding& b : kBindings) {
        if (!param->mKeyCode.Matches(KeyCode::FromVirtualKey(b.virtualKey, 0)))
            continue;
        // A key that is masked off or meant for the other orientation stays marked as unhandled.
        // The first matching row ends the search either way.
        if ((mKeyMask & (1u << b.bit)) == 0 || (b.orientation >= 0 && b.orientation != mVertical))
            return 0;
        switch (b.action) {
        case -1: SetValue(mValue - mLineStep); break;
        case 1: SetValue(mValue + mLineStep); break;
        case -2: SetValue(mValue - mPageStep); break;
        case 2: SetValue(mValue + mPageStep); break;
        case 3: SetValue(0.0); break;
        default: SetValue(1.0); break;
        }
        param->mUnhandled = 0;
        return 0;
    }
    return 0;
}

} // namespace KW
