#pragma once

#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LControlLevel.h"

namespace KW {

class LPanel;

// A signal level as a bar ("activeOverlay"), a peak as a marker ("peakLo",
// travelling towards the place of "peakHi") and a clip light
// ("clipButton"). The meter is vertical when it is taller than wide. The
// normalised value is the level; levels and peaks are fractions, kept
// within 0 to 1 (NaN counts as 0). Without "activeOverlay" no bar shows;
// without "peakHi" there is no marker. A latching clip light stays on until
// it is clicked, which sends "NID_CLIPLIGHT_UNLATCHED". Never takes the
// focus. GUI thread only.
class LLevelMeter : public LControlLevel<LLevelMeter, LControl> {
public:
    LLevelMeter(const RCPtr<LControl>& parent, const WideString& name);

    // The levels with the current clip state: the clip light is not lit.
    virtual KWRESULT SetLevels(double level, double peak);
    // A clip state other than the last lights the clip light; the same one
    // turns it off unless it latches.
    virtual KWRESULT SetLevelsAndClipState(double level, double peak, std::int32_t clipState);
    // Turns the light off; E_FAIL without a clip light.
    virtual KWRESULT SetClipLatching(bool latching);
    virtual bool IsClipped() const;
    virtual std::int32_t GetClipState() const;
    // Stores the clip state without touching the light.
    virtual void SetClipState(std::int32_t clipState);

    void OnValueChanged() override;
    KWRESULT Initialize() override;
    KWRESULT OnCreated() override;

    bool IsClipLatching() const { return mClipLatching; }
    std::int32_t GetAxis() const { return mAxis; }

protected:
    ~LLevelMeter() override;
    NHRESULT OnClipLightClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    std::int32_t mClipState = 0;
    bool mClipLatching = false;
    PointT<double> mPeakLoPosition;
    PointT<double> mPeakHiPosition;
    RCPtr<LPanel> mPeakLoRCPtr;
    RCPtr<LPanel> mActiveOverlayRCPtr;
    RCPtr<LControl> mClipButtonRCPtr;
    bool mSettingLevels = false;
    std::int32_t mAxis = 0;
};

} // namespace KW
