#pragma once

#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LControlLevel.h"

namespace KW {

class LLabel;
class LPanel;

// Shows the fraction done (the normalised value; the real range is 0 to 100)
// as a fill ("activeOverlay"), the whole percentage ("percentCompleteLabel")
// and the time remaining ("timeRemainingLabel"), given by the owner in
// seconds or estimated from the average rate since the estimate began. A
// missing sub-control is skipped. GUI thread only.
class LProgressBar : public LControlLevel<LProgressBar, LControl> {
public:
    LProgressBar(const RCPtr<LControl>& parent, const WideString& name);

    virtual KWRESULT SetTimeRemaining(std::int32_t seconds);
    virtual void SetEstimateTimeRemaining(bool on);

    KWRESULT Initialize() override;
    KWRESULT OnCreated() override;
    void OnValueChanged() override;

    bool IsEstimatingTimeRemaining() const { return mEstimateTimeRemaining; }
    // The time text for a number of seconds.
    WideString FormatTimeRemaining(std::int32_t seconds) const;

protected:
    ~LProgressBar() override;

    RCPtr<LPanel> mActiveOverlayRCPtr;
    RCPtr<LLabel> mTimeRemainingLabelRCPtr;
    RCPtr<LLabel> mPercentCompleteLabelRCPtr;
    WideString mHoursSingular;
    WideString mHoursPlural;
    WideString mMinutesSingular;
    WideString mMinutesPlural;
    WideString mSecondsSingular;
    WideString mSecondsPlural;
    WideString mRemaining;
    double mEstimateStartTime = 0.0;
    double mEstimateStartValue = 0.0;
    double mEstimateSampleTime = 0.0;
    double mEstimateSampleValue = 0.0;
    bool mEstimateTimeRemaining = false;
};

} // namespace KW
