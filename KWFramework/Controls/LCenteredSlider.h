#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LSlider.h"

namespace KW {

// A slider with two range panels, "lowRangeBounds" and "highRangeBounds"
// (each may hold a "fill"), whose position along the track follows the
// centre of the thumb after every value change and drag step; the skin's
// layout of the panels decides how far each reaches toward the middle of
// the track. The panels let the mouse through to the track and thumb.
// GUI thread only.
class LCenteredSlider : public LControlLevel<LCenteredSlider, LSlider> {
public:
    LCenteredSlider(const RCPtr<LControl>& parent, const WideString& name);

    // Places the panels at the thumb's centre on a horizontal or vertical
    // track. Throws when the slider has no thumb.
    virtual void SetBoundsPosFromThumbPos();

    KWRESULT Initialize() override;
    double SetSliderValue(double normalized) override;

    const RCPtr<LControl>& GetLowRangeBounds() const { return mLowRangeBoundsRCPtr; }
    const RCPtr<LControl>& GetHighRangeBounds() const { return mHighRangeBoundsRCPtr; }

protected:
    ~LCenteredSlider() override;
    NHRESULT OnThumbMouseMoveBounds(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    RCPtr<LControl> mLowRangeBoundsRCPtr;
    RCPtr<LControl> mHighRangeBoundsRCPtr;
    // Set once this class has bound its parts: value changes made while the
    // slider part initialises (a stored "INITIAL_VALUE") place nothing yet.
    bool mBoundsBound = false;
};

} // namespace KW
