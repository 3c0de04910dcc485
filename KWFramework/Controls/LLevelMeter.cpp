/*
 * Turns a level, a peak and a clip state into the sizes, places and values of child controls.
 * Initialize finds the children, and OnCreated then picks the axis, hides the moving parts and
 * notes where the peak's travel starts and ends. After that SetLevels and a plain change of value
 * both lead to SetLevelsAndClipState, which stores the level as the control's value and moves the
 * children. mSettingLevels keeps that stored value from starting a second round.
 */
#include "KWFramework/Controls/LLevelMeter.h"

#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LPanel.h"

#include <cmath>

namespace KW {

namespace {

// A level or peak as the meter shows it: within 0 to 1, NaN as 0.
double Fraction(double value)
{
    // The test is negated so that NaN, which fails every comparison, ends up here and gives 0.
    if (!(value > 0.0))
        return 0.0;
    return value < 1.0 ? value : 1.0;
}

} // namespace

LLevelMeter::LLevelMeter(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LLevelMeter::~LLevelMeter()
{
    mPeakLoRCPtr = nullptr;
    mActiveOverlayRCPtr = nullptr;
    mClipButtonRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LLevelMeter::Initialize()
{
    const KWRESULT result = LControl::Initialize();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    mPeakLoRCPtr = FindChildAs<LPanel>(this, u"peakLo");
    if (mPeakLoRCPtr)
        mPeakLoRCPtr->SetUseParentToolTip(true);
    mActiveOverlayRCPtr = FindChildAs<LPanel>(this, u"activeOverlay");
    if (mActiveOverlayRCPtr)
        mActiveOverlayRCPtr->SetUseParentToolTip(true);
    mClipButtonRCPtr = GetChild(u"clipButton");
    return result;
}

KWRESULT LLevelMeter::OnCreated()
{
    const RCPtr<LControl> hold(this);
    // A square meter counts as horizontal.
    mAxis = mBounds.height > mBounds.width ? 1 : 0;
    if (mPeakLoRCPtr) {
        mPeakLoRCPtr->SetVisible(false);
        mPeakLoRCPtr->SetNotFocusable(true);
        mPeakLoPosition = {mPeakLoRCPtr->GetBounds().x, mPeakLoRCPtr->GetBounds().y};
        if (const RCPtr<LControl> peakHi = GetChild(u"peakHi")) {
            peakHi->SetVisible(false);
            peakHi->SetNotFocusable(true);
            mPeakHiPosition = {peakHi->GetBounds().x, peakHi->GetBounds().y};
        } else {
            // The marker's travel is the distance between the two places. With one of them gone
            // there is nothing to scale, and dropping the pointer makes SetLevelsAndClipState
            // leave the marker alone.
            mPeakLoRCPtr = nullptr;
        }
    }
    if (mActiveOverlayRCPtr) {
        mActiveOverlayRCPtr->SetVisible(false);
        mActiveOverlayRCPtr->SetNotFocusable(true);
    }
    if (mClipButtonRCPtr)
        mClipButtonRCPtr->SetNotFocusable(true);
    SetNotFocusable(true);
    OnValueChanged();
    return 0;
}

void LLevelMeter::OnValueChanged()
{
    // SetValue inside SetLevelsAndClipState can lead back here. Without the flag that call would
    // start over with a peak of 0 and hide the marker just asked for.
    if (!mSettingLevels)
        SetLevelsAndClipState(GetValue(), 0.0, mClipState);
}

KWRESULT LLevelMeter::SetLevels(double level, double peak)
{
    return SetLevelsAndClipState(level, peak, mClipState);
}

KWRESULT LLevelMeter::SetLevelsAndClipState(double level, double peak, std::int32_t clipState)
{
    const RCPtr<LControl> hold(this);
    level = Fraction(level);
    peak = Fraction(peak);
    if (mClipButtonRCPtr) {
        const RCPtr<LControl> light = mClipButtonRCPtr;
        // The new state is held against the last one, so this must run before mClipState is
        // overwritten below. With a last state of 3, passing 4 lights the light; passing 4 again
        // turns it off unless it latches.
        if (clipState != mClipState)
            light->SetValue(1.0);
        else if (!mClipLatching)
            light->SetValue(0.0);
    }
    mClipState = clipState;

    struct SettingLevels {
        explicit SettingLevels(bool& flag) : mFlag(flag) { mFlag = true; }
        ~SettingLevels() { mFlag = false; }
        bool& mFlag;
    };
    {
        const SettingLevels setting(mSettingLevels);
        SetValue(level);
    }

    if (const RCPtr<LPanel> bar = mActiveOverlayRCPtr) {
        // In a vertical meter the panel gets shorter as the level rises: at a height of 100 and a
        // level of 0.25 it is 75 long. In a horizontal one it grows with the level: 25 at a width
        // of 100.
        const double length = RoundHalfAway(mAxis == 1 ? mBounds.height * (1.0 - level) : mBounds.width * level);
        if (length < 1.0) {
            bar->SetVisible(false);
        } else {
            bar->SetVisible(true);
            PositionSpec position;
            SizeSpec size;
            if (bar->GetAxisPlacement(mAxis, position, size) >= 0) {
                size.kind = SizeSelf;
                size.absOffset = length;
                bar->SetAxisPlacement(mAxis, position, size);
            }
        }
    }

    if (const RCPtr<LPanel> marker = mPeakLoRCPtr) {
        // The travel keeps its sign, so the marker can move either way. From y 90 to y 10 it is
        // -80, and a peak of 0.5 gives an offset of -40.
        const double travel =
            mAxis == 1 ? mPeakHiPosition.y - mPeakLoPosition.y : mPeakHiPosition.x - mPeakLoPosition.x;
        const double offset = RoundHalfAway(travel * peak);
        if (offset == 0.0) {
            marker->SetVisible(false);
        } else {
            marker->SetVisible(true);
            PositionSpec position;
            SizeSpec size;
            if (marker->GetAxisPlacement(mAxis, position, size) >= 0) {
                position.absOffset = offset;
                marker->SetAxisPlacement(mAxis, position, size);
            }
        }
    }
    return 0;
}

KWRESULT LLevelMeter::SetClipLatching(bool latching)
{
    if (!mClipButtonRCPtr)
        return E_FAIL;
    const RCPtr<LControl> light = mClipButtonRCPtr;
    light->SetValue(0.0);
    // The light has been turned off by now even when the mode stays the same. Returning here keeps
    // the click handler from being registered twice.
    if (latching == mClipLatching)
        return 0;
    mClipLatching = latching;
    if (!mNotificationHandlerRCPtr)
        return 0;
    const RCPtr<LNotificationDistributor> distributor(light.Get());
    if (latching)
        mNotificationHandlerRCPtr->RegisterForNotification(&LLevelMeter::OnClipLightClick, distributor,
                                                           u"NID_LEFT_CLICK");
    else
        mNotificationHandlerRCPtr->UnregisterForNotification(distributor, u"NID_LEFT_CLICK");
    return 0;
}

bool LLevelMeter::IsClipped() const
{
    return mClipButtonRCPtr && mClipButtonRCPtr->GetValue() >= 0.5;
}

std::int32_t LLevelMeter::GetClipState() const
{
    return mClipState;
}

void LLevelMeter::SetClipState(std::int32_t clipState)
{
    mClipState = clipState;
}

NHRESULT LLevelMeter::OnClipLightClick(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    const RCPtr<LControl> hold(this);
    // Uses the same threshold as IsClipped, so a click on a light that is off sends nothing.
    if (mClipButtonRCPtr && mClipButtonRCPtr->GetValue() >= 0.5) {
        mClipButtonRCPtr->SetValue(0.0);
        Notify(u"NID_CLIPLIGHT_UNLATCHED");
    }
    return 1;
}

} // namespace KW
