#pragma once

#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LControlLevel.h"

namespace KW {

class LButton;

// The framework-drawn scroll bar. Its value (0 to 1) places the thumb in its
// channel; "dec" and "inc" step it, a press in the "channel" beside the
// thumb pages it (repeating on idle ticks), dragging the "thumb" sets it.
// It reports changes only through "NID_VALUE_CHANGE". A scroll view writes
// the steps and the thumb proportion and calls UpdateThumbSize. GUI thread
// only.
class LScrollbar : public LControlLevel<LScrollbar, LControl> {
public:
    LScrollbar(const RCPtr<LControl>& parent, const WideString& name);

    double SetValue(double normalized) override;
    KWRESULT SetValueRange(double minimum, double maximum, std::int32_t scaleType) override;
    void OnBoundsChanged() override;
    void OnIdle() override;
    KWRESULT Initialize() override;
    KWRESULT OnCreated() override;

    double SetValueDirect(double normalized);
    void UpdateThumbSize();
    void UpdateThumbPosition();
    // 1 before the thumb, 2 after it, 0 on it or outside the travel; the
    // point is in the channel's client coordinates.
    std::int32_t HitTestChannel(const PointT<double>& point) const;

    bool IsVertical() const { return mVertical != 0; }
    bool IsDragging() const { return mDragging != 0; }
    std::int32_t GetPageZone() const { return mPageZone; }
    double GetThumbLength() const { return mThumbLength; }
    double GetMinimum() const { return mMinValue; }
    double GetMaximum() const { return mMaxValue; }
    const RCPtr<LButton>& GetThumb() const { return mThumbRCPtr; }

    double mLineStep = 0.02;
    double mPageStep = 0.2;
    double mThumbProportion = 0.1;

protected:
    ~LScrollbar() override;

    NHRESULT OnChannelLeftDragChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnChannelHoverChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnThumbLeftDragChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnThumbMouseMove(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnStepButtonAutoRepeat(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnSiblingKey(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    void UpdatePageHighlight();
    void ResetChannelLook();
    // Whether the pointer lies over the channel in the zone being paged.
    bool PointerInPageZone();
    double ThumbPosition() const;
    double Travel() const { return mChannelEnd - mChannelStart - mThumbLength; }

    std::int32_t mVertical = 1;
    RCPtr<LButton> mThumbRCPtr;
    double mMinThumbLength = 10.0;
    double mThumbLength = 0.0;
    double mChannelStart = 0.0;
    double mChannelEnd = 0.0;
    double mChannelOrigin = 0.0;
    std::uint8_t mDragging = 0;
    std::int32_t mGrabOffsetX = 0;
    std::int32_t mGrabOffsetY = 0;
    std::int32_t mPageZone = 0;
    double mRepeatInterval = 0.2;
    double mRepeatDelay = 0.4;
    double mLastTime = 0.0;
    double mCountdown = 0.0;
    double mPendingValue = -1.0;
    std::uint32_t mKeyMask = 0;
};

} // namespace KW
