/*
 * Keeps two range panels at the centre of a slider's thumb. Initialize lets LSlider set up its
 * parts first, then finds the panels by child name and makes the first placement. After that,
 * SetBoundsPosFromThumbPos is reached from SetSliderValue when the value changes and from the
 * thumb's mouse move notification during a drag. mBoundsBound holds back the first of these until
 * the panels and the handler are in place.
 */
#include "KWFramework/Controls/LCenteredSlider.h"

#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/ObjectBase/Throw.h"

namespace KW {

LCenteredSlider::LCenteredSlider(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LCenteredSlider::~LCenteredSlider()
{
    mNotificationHandlerRCPtr = nullptr;
    mLowRangeBoundsRCPtr = nullptr;
    mHighRangeBoundsRCPtr = nullptr;
}

KWRESULT LCenteredSlider::Initialize()
{
    if (LSlider::Initialize() < 0)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    mLowRangeBoundsRCPtr = GetChild(u"lowRangeBounds");
    mHighRangeBoundsRCPtr = GetChild(u"highRangeBounds");
    for (const RCPtr<LControl>& bounds : {mLowRangeBoundsRCPtr, mHighRangeBoundsRCPtr}) {
        if (!bounds)
            continue;
        bounds->SetExcludedFromHitTest(true);
        if (const RCPtr<LControl>& fill = bounds->GetChild(u"fill"))
            fill->SetExcludedFromHitTest(true);
    }
    if (mThumbRCPtr)
        mNotificationHandlerRCPtr->RegisterForNotification(&LCenteredSlider::OnThumbMouseMoveBounds,
                                                           RCPtr<LControl>(mThumbRCPtr.Get()), u"NID_MOUSE_MOVE");
    // Set before the placement below, which makes up for the value changes that SetSliderValue let
    // pass while LSlider::Initialize ran.
    mBoundsBound = true;
    SetBoundsPosFromThumbPos();
    return 0;
}

double LCenteredSlider::SetSliderValue(double normalized)
{
    // The base goes first: the panels are placed from the thumb's own placement, which must
    // already be that of the new value.
    const double result = LSlider::SetSliderValue(normalized);
    if (mBoundsBound)
        SetBoundsPosFromThumbPos();
    return result;
}

void LCenteredSlider::SetBoundsPosFromThumbPos()
{
    if (!mThumbRCPtr)
        KW_THROW_NULL_POINTER("Thumb Child was not created.", "KW::LCenteredSlider::SetBoundsPosFromThumbPos");
    if (!mThumbStartRCPtr || !mThumbEndRCPtr)
        return;
    const RectT<double>& s = mThumbStartRCPtr->GetBounds();
    const RectT<double>& e = mThumbEndRCPtr->GetBounds();
    const RCPtr<LButton> thumb = mThumbRCPtr;
    // Each axis is tested on its own, so a slanted track, whose ends differ in both x and y, moves
    // the panels along neither.
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        // Horizontal tracks move the panels along x, vertical ones along y.
        if ((axis == 0 && s.y != e.y) || (axis == 1 && s.x != e.x))
            continue;
        PositionSpec thumbPosition;
        SizeSpec thumbSize;
        if (thumb->GetAxisPlacement(axis, thumbPosition, thumbSize) < 0)
            continue;
        for (const RCPtr<LControl>& bounds : {mLowRangeBoundsRCPtr, mHighRangeBoundsRCPtr}) {
            if (!bounds)
                continue;
            PositionSpec position;
            SizeSpec size;
            if (bounds->GetAxisPlacement(axis, position, size) < 0)
                continue;
            // The offset alone is replaced; the panel's size goes back as it was read. A thumb at
            // offset 40 with size 12 puts the panel at 40 + 0.5 * 12 = 46.
            position.absOffset = thumbPosition.absOffset + 0.5 * thumbSize.absOffset;
            bounds->SetAxisPlacement(axis, position, size);
        }
    }
}

NHRESULT LCenteredSlider::OnThumbMouseMoveBounds(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    const RCPtr<LControl> self(this);
    SetBoundsPosFromThumbPos();
    return 0;
}

} // namespace KW
