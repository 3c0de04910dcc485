#pragma once

#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LControlLevel.h"

namespace KW {

// The push button and base of every clickable part of the standard controls.
// Its on/off state is the normalised value (on at 0.5 or more); it picks one
// of fourteen looks from its state, can toggle or act as a radio button,
// repeats while held (for arrow buttons) and clicks from Enter or a hot key
// with a short visible press. Timing runs on idle ticks and the
// application's clock in seconds. GUI thread only.
class LButton : public LControlLevel<LButton, LControl> {
public:
    LButton(const RCPtr<LControl>& parent, const WideString& name);

    virtual KWRESULT SetAutoValueSet(bool on);
    virtual KWRESULT SetIsRadio(bool on);
    virtual bool SetOn(bool on);
    virtual KWRESULT UpdateLook();
    virtual KWRESULT SimulateClick();

    KWRESULT MouseDown(const RCPtr<LMouseButtonParam>& event) override;
    bool SetVisible(bool visible) override;
    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    WideString GetLookName(std::uint32_t index) override;
    void SetEnabled(bool enabled) override;
    void OnLeftClick(const RCPtr<LMouseButtonParam>& event) override;
    bool ContainsPoint(const PointT<int>& point) override;
    KWRESULT PreviewKey(const RCPtr<LKeyParam>& event) override;
    KWRESULT SetFocus(bool forward) override;
    bool LoseFocus() override;
    void OnIdle() override;
    KWRESULT Initialize() override;
    WideString GetToolTipText() override;

    bool IsOn() const { return GetValue() >= 0.5; }
    bool IsRadio() const { return mIsRadio; }
    bool IsAutoValueSet() const { return mAutoValueSet; }
    bool IsSimulatingClick() const { return mSimulatingClick; }
    bool IsAutoRepeating() const { return mAutoRepeating; }
    // A simulated click of a button that leaves the focus where it is
    // commits nothing that the focused control holds (a number editor's
    // arrows step from the typed number).
    void SetClickKeepsFocus(bool on) { mClickKeepsFocus = on; }
    // Ends a simulated click in its pressed phase, without its click, and
    // the repeats of a held button: what they would act on is gone.
    void CancelPendingClicks();
    // A mouse press that comes less than this long after the button changed
    // from hidden to shown, or after a press or Enter it ignored, is
    // ignored, judged by the press's own time: it was aimed at what stood
    // there before (the second click of a double click whose first one put
    // this button there, or any later click of a longer burst). An ignored
    // press gives no pressed look, takes no capture, gives no focus and
    // leads to no click. 0, the default, ignores none.
    // A button with a hold-off takes Enter only as a deliberate press: when
    // the user put the focus on it (by Tab or Shift+Tab, or by a left press
    // it took; not when the window, a refresh or a right or middle press
    // gave it the focus), never a held key's repeat, and held off as a press
    // is, by the key's own time. It shows the focus only there.
    void SetPressHoldOff(std::uint32_t milliseconds) { mPressHoldOffMs = milliseconds; }
    // Whether the button may show the keyboard focus at all (it may by
    // default): a window that takes no key for a while (it waits) shows it
    // on none of its buttons, wherever the focus is.
    void SetFocusShown(bool shown);
    void SetAutoRepeat(bool on) { mAutoRepeat = on; }
    void SetAutoRepeating(bool on) { mAutoRepeating = on; }
    void SetIndicatorOnly(bool on) { mIndicatorOnly = on; }
    void SetPressedWhileCaptured(bool on) { mPressedWhileCaptured = on; }

protected:
    ~LButton() override;
    NHRESULT OnSimulateClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    void CompleteClick();
    void UpdateIdle();
    // Whether an input at timeMs (the application's millisecond clock)
    // comes after the hold-off; one that does not is ignored, and `what`
    // names it in the debug log.
    bool PassesHoldOff(std::uint32_t timeMs, const char* what);

    bool mAutoValueSet = false;
    bool mIsRadio = false;
    bool mAutoRepeat = false;
    bool mIndicatorOnly = false;
    bool mAutoRepeating = false;
    bool mPressedWhileCaptured = false;
    double mRepeatInterval = 0.1;
    double mRepeatDelay = 0.3;
    double mLastRepeatTime = 0.0;
    double mRepeatCountdown = 0.0;
    double mSimulatedClickDuration = 0.15;
    double mSimulatedClickStart = 0.0;
    bool mSimulatingClick = false;
    bool mClickKeepsFocus = false;
    // Whether this button holds its idle subscription.
    bool mHoldsIdle = false;
    std::uint32_t mPressHoldOffMs = 0;
    // When the button was last shown, or last ignored a press or Enter (the
    // application's millisecond clock), and whether presses may still come
    // within the hold-off after it.
    std::uint32_t mShownAtMs = 0;
    bool mHoldingOff = false;
    // Whether the user put the keyboard focus on the button (by Tab or
    // Shift+Tab, or by a left press it took) rather than the window or a
    // refresh, and whether that was so when the window's focus went, which
    // gives the focus back.
    bool mFocusPutByUser = false;
    bool mFocusPutByUserAside = false;
    bool mFocusShown = true;
};

} // namespace KW
