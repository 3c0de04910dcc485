#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LPanel.h"

namespace KW {

class LButton;

// A panel whose value is set by dragging a thumb along a straight track.
// The skin places two markers, "thumbStart" (value 0) and "thumbEnd"
// (value 1); they are hidden at run time and the slider makes its "thumb"
// as a copy of "thumbStart" and moves it between them, in any direction.
// The real range defaults to 0 .. 127; arrow keys and the wheel step the
// real value by 1; pressing the track pages toward the pointer and repeats
// while held. A value set from outside during a drag is applied when the
// drag ends. Without both markers only keys and the wheel change the value;
// a track of zero length keeps the value and shows the thumb at its start.
// GUI thread only.
class LSlider : public LControlLevel<LSlider, LPanel> {
public:
    LSlider(const RCPtr<LControl>& parent, const WideString& name);

    // Sets the value now, even during a drag, and places the thumb.
    virtual double SetSliderValue(double normalized);
    virtual void SetValueFromThumbPos();
    virtual void UpdateThumbPosition();
    // The thumb position for a pointer point in the slider's client area.
    virtual PointT<int> ComputeThumbTravel(std::int32_t x, std::int32_t y);
    // The unclamped value of a thumb position; the current value when the
    // track has no length or no markers.
    virtual double ValueFromThumbPosition(std::int32_t x, std::int32_t y);

    // Held back as the pending value while the thumb is dragged.
    double SetValue(double normalized) override;
    void OnBoundsChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    KWRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>& event) override;
    KWRESULT OnMouseWheelHorizontal(const RCPtr<LMouseWheelParam>& event) override;
    void OnLeftClick(const RCPtr<LMouseButtonParam>& event) override;
    KWRESULT HandleSiblingKey(const RCPtr<LKeyParam>& event) override;
    void OnIdle() override;
    KWRESULT Initialize() override;
    KWRESULT ProcessCreateParams() override;
    KWRESULT AddChild(const RCPtr<LControl>& control, const RCPtr<LControlDescriptor>& descriptor) override;
    KWRESULT OnCreated() override;

    const RCPtr<LButton>& GetThumb() const { return mThumbRCPtr; }
    bool IsDragging() const { return mDragging; }
    bool IsPaging() const { return mPaging; }
    double GetPendingValue() const { return mPendingValue; }
    double GetPageStep() const { return mPageStep; }
    void SetPageStep(double step) { mPageStep = step; }
    // Sends "NID_VALUE_CHANGE" once more when a drag ends.
    void SetFinalValueNotification(bool on) { mFinalValueNotification = on; }
    bool IsKeyHeld() const { return mKeyHeld; }
    PointT<int> GetThumbHotSpot() const { return mThumbHotSpot; }

protected:
    ~LSlider() override;
    NHRESULT OnThumbLeftDragChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnThumbMouseMove(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    // Both markers and the thumb are there.
    bool HasTrack() const;
    PointT<double> StartPosition() const;
    PointT<double> EndPosition() const;
    PointT<int> ThumbPosition() const;
    void WriteThumbPosition(const PointT<int>& position);
    RCPtr<LControlDescriptor> MakeThumbDescriptor() const;
    void PageToward(PointT<double> point);
    void UpdateFocusLook(bool containsFocus);

    RCPtr<LButton> mThumbRCPtr;
    RCPtr<LControl> mThumbStartRCPtr;
    RCPtr<LControl> mThumbEndRCPtr;
    bool mDragging = false;
    PointT<int> mGrabOffset{0, 0};
    double mPageStep = 0.1;
    bool mPaging = false;
    double mPagingLastTime = 0.0;
    double mPagingCountdown = 0.0;
    double mPendingValue = -1.0;
    bool mFinalValueNotification = false;
    bool mKeyHeld = false;
    PointT<int> mThumbHotSpot{0, 0};
    // An "INITIAL_VALUE" arrives while the base initialises, before the
    // markers and the thumb are known; it is kept and applied once they are.
    bool mReadingCreateParams = false;
    bool mHasInitialValue = false;
    double mInitialValue = 0.0;
    bool mHoldsIdle = false;
};

} // namespace KW
