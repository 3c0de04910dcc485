#pragma once

#include "KWFramework/ControlBase/LControl.h"

namespace KW {

// A rotary control drawn as a strip of frame looks: look k shows the knob
// at the k-th of N positions. Dragging turns it, either linearly (right or
// up raises the value; Ctrl gives fine steps) or, when the skin gives
// angles, radially around the knob's centre. Arrow keys and the wheel step
// the real value (default range 0 .. 127) by 1. The looks after an empty
// one overlay focus and disabled marks on every frame. A skin without
// frames shows no frame and has no linear gesture. GUI thread only.
class LKnob : public LControl {
public:
    LKnob(const RCPtr<LControl>& parent, const WideString& name);

    // Held back as the pending value during a left drag on the knob.
    double SetValue(double normalized) override;
    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    void OnMouseMove(const RCPtr<LPointWithModifiersParam>& event) override;
    KWRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>& event) override;
    KWRESULT OnMouseWheelHorizontal(const RCPtr<LMouseWheelParam>& event) override;
    KWRESULT PreviewKey(const RCPtr<LKeyParam>& event) override;
    KWRESULT Initialize() override;
    KWRESULT OnCreated() override;

    bool IsRadial() const { return mRadial; }
    std::int32_t GetLinearFullRange() const { return mLinearFullRange; }
    double GetRadialStartAngle() const { return mRadialStartAngle; }
    double GetRadialEndAngle() const { return mRadialEndAngle; }
    double GetFineAdjustMultiplier() const { return mFineAdjustMultiplier; }
    std::int32_t GetFrameCount() const { return mFrameCount; }
    std::int32_t GetFocusLook() const { return mFocusLook; }
    std::int32_t GetDisabledLook() const { return mDisabledLook; }
    PointT<int> GetCentre() const { return mCentre; }
    double GetPendingValue() const { return mPendingValue; }

protected:
    ~LKnob() override = default;
    void SetValueFromAngle(std::int32_t x, std::int32_t y);
    // Hands a look's picture to every frame as its overlay; null removes it.
    void OverlayFrames(std::int32_t lookIndex, bool on);
    bool LookExists(std::int32_t index) const;

    bool mRadial = false;
    std::int32_t mLinearFullRange = 0;
    double mRadialStartAngle = 0.0;
    double mRadialEndAngle = 0.0;
    double mFineAdjustMultiplier = 0.0;
    std::int32_t mFrameCount = 0;
    PointT<int> mLastPoint{0, 0};
    PointT<int> mPreviousPoint{0, 0};
    PointT<int> mCentre{0, 0};
    double mPendingValue = -1.0;
    std::int32_t mFocusLook = -1;
    std::int32_t mDisabledLook = -1;
    bool mKeyHeld = false;
};

} // namespace KW
