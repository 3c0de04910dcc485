/*
 * Turns the control's normalised value into a fill width, a percentage text and a time text.
 * Initialize looks up the sub-controls and loads the words for the time text, and after that each
 * OnValueChanged redraws from mValue. While estimating is on, the same call derives the seconds
 * left and passes them through SetTimeRemaining to FormatTimeRemaining. An owner can also call
 * SetTimeRemaining directly.
 */
#include "KWFramework/Controls/LProgressBar.h"

#include "KWFramework/ControlBase/FrameworkStringTable.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LLabel.h"
#include "KWFramework/Controls/LPanel.h"

#include <cmath>
#include <limits>

namespace KW {

LProgressBar::LProgressBar(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LProgressBar::~LProgressBar()
{
    mActiveOverlayRCPtr = nullptr;
    mTimeRemainingLabelRCPtr = nullptr;
    mPercentCompleteLabelRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LProgressBar::Initialize()
{
    const KWRESULT result = LControl::Initialize();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    mActiveOverlayRCPtr = FindChildAs<LPanel>(this, u"activeOverlay");
    mTimeRemainingLabelRCPtr = FindChildAs<LLabel>(this, u"timeRemainingLabel");
    mPercentCompleteLabelRCPtr = FindChildAs<LLabel>(this, u"percentCompleteLabel");
    // Stays hidden until SetTimeRemaining has a time to show.
    if (mTimeRemainingLabelRCPtr)
        mTimeRemainingLabelRCPtr->SetVisible(false);
    // The application's texts fall back to the framework's own.
    if (const RCPtr<LStringTable> table = GetFrameworkStringTable()) {
        table->GetString(u"HOURS_SINGULAR", mHoursSingular);
        table->GetString(u"HOURS_PLURAL", mHoursPlural);
        table->GetString(u"MINUTES_SINGULAR", mMinutesSingular);
        table->GetString(u"MINUTES_PLURAL", mMinutesPlural);
        table->GetString(u"SECONDS_SINGULAR", mSecondsSingular);
        table->GetString(u"SECONDS_PLURAL", mSecondsPlural);
        table->GetString(u"REMAINING", mRemaining);
    }
    SetValue(0.0);
    SetValueRange(0.0, 100.0, 0);
    return result;
}

KWRESULT LProgressBar::OnCreated()
{
    SetNotFocusable(true);
    OnValueChanged();
    return 0;
}

void LProgressBar::OnValueChanged()
{
    // Holds a reference so that the control outlives the calls made below.
    const RCPtr<LControl> self(this);
    const double percent = mValue * 100.0;
    // Whole pixels of fill: a width of 250 at value 0.5 gives 125.
    const double w = RoundHalfAway(mBounds.width * percent / 100.0);
    if (mActiveOverlayRCPtr) {
        if (w < 1.0) {
            mActiveOverlayRCPtr->SetVisible(false);
        } else {
            mActiveOverlayRCPtr->SetVisible(true);
            PositionSpec position;
            SizeSpec size;
            // The placement is read first so that the position is written back unchanged and only
            // the width differs.
            if (mActiveOverlayRCPtr->GetAxisPlacement(0, position, size) >= 0) {
                size.kind = SizeSelf;
                size.absOffset = w;
                mActiveOverlayRCPtr->SetAxisPlacement(0, position, size);
            }
        }
    }
    if (mPercentCompleteLabelRCPtr)
        mPercentCompleteLabelRCPtr->SetText(WideString(percent, 0));
    if (!mEstimateTimeRemaining)
        return;
    const double now = NowSeconds();
    const double v = mValue;
    // Only progress beyond the last sample updates the estimate. As the sample never lies before
    // the start in value or time, both differences below are positive and the rate cannot be zero.
    if (v > mEstimateSampleValue && now > mEstimateSampleTime) {
        // Averaged from the start, not from the last sample. Starting at 0.2 and reaching 0.4
        // after 10 s gives 0.02 per second, so the remaining 0.6 needs 30 s.
        const double rate = (v - mEstimateStartValue) / (now - mEstimateStartTime);
        // The sample moves at most about once a second, but the text is refreshed on every call
        // that gets here.
        if (now - mEstimateSampleTime > 1.0) {
            mEstimateSampleValue = v;
            mEstimateSampleTime = now;
        }
        // A tiny rate would give more seconds than an int holds.
        double remaining = RoundHalfAway((1.0 - v) / rate);
        constexpr double kMax = std::numeric_limits<std::int32_t>::max();
        constexpr double kMin = std::numeric_limits<std::int32_t>::min();
        // Written as a negated test so that NaN is also clamped; converting an out-of-range double
        // to an integer is undefined.
        if (!(remaining <= kMax))
            remaining = kMax;
        if (remaining < kMin)
            remaining = kMin;
        SetTimeRemaining(static_cast<std::int32_t>(remaining));
    }
    // Estimating ends at completion; a later run has to switch it on again.
    if (v >= 1.0)
        mEstimateTimeRemaining = false;
}

void LProgressBar::SetEstimateTimeRemaining(bool on)
{
    // Repeating the current state keeps the running start point. Switching off and on again
    // restarts from the present value.
    if (mEstimateTimeRemaining == on)
        return;
    mEstimateTimeRemaining = on;
    if (on) {
        mEstimateStartTime = mEstimateSampleTime = NowSeconds();
        mEstimateStartValue = mEstimateSampleValue = mValue;
    }
}

// Hours and minutes are left out when zero, except that minutes are kept after hours. With English
// words, 3605 gives "1 hour 0 minutes 5 seconds remaining" and 120 gives "2 minutes 0 seconds
// remaining". A negative count matches no branch and reads like zero.
WideString LProgressBar::FormatTimeRemaining(std::int32_t s) const
{
    const WideString space(u" ");
    if (s == 0)
        return WideString(u"0") + space + mSecondsPlural + space + mRemaining;
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    if (s >= 3600) {
        hours = s / 3600;
        minutes = (s % 3600) / 60;
        seconds = s % 60;
    } else if (s >= 60) {
        minutes = s / 60;
        seconds = s % 60;
    } else if (s > 0) {
        seconds = s;
    }
    WideString text;
    auto add = [&](const WideString& part) {
        if (!text.IsEmpty())
            text += space;
        text += part;
    };
    if (hours > 0) {
        add(WideString(hours, 0));
        add(hours == 1 ? mHoursSingular : mHoursPlural);
        if (minutes == 0) {
            add(WideString(u"0"));
            add(mMinutesPlural);
        }
    }
    if (minutes > 0) {
        add(WideString(minutes, 0));
        add(minutes == 1 ? mMinutesSingular : mMinutesPlural);
    }
    add(WideString(seconds, 0));
    add(seconds == 1 ? mSecondsSingular : mSecondsPlural);
    add(mRemaining);
    return text;
}

KWRESULT LProgressBar::SetTimeRemaining(std::int32_t seconds)
{
    // Without the label there is nowhere to show the time, so the call fails.
    if (!mTimeRemainingLabelRCPtr)
        return E_FAIL;
    mTimeRemainingLabelRCPtr->SetVisible(true);
    return mTimeRemainingLabelRCPtr->SetText(FormatTimeRemaining(seconds));
}

} // namespace KW
