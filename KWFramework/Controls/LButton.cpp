/*
 * Turns mouse, key and focus input into the looks, clicks and notifications of an on/off button.
 * Input sets flags, and UpdateLook derives the look from them. Enter or NID_SIMULATE_CLICK starts
 * a simulated click: SimulateClick shows the pressed look and holds idle, then OnIdle ends it
 * after its duration and calls CompleteClick. Idle also drives the auto-repeat. While a hold-off
 * runs after the button is shown, MouseDown and PreviewKey drop what PassesHoldOff refuses.
 */
#include "KWFramework/Controls/LButton.h"

#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/System/DebugLog.h"

#include <stdexcept>
#include <string>

namespace KW {

namespace {

// The order is fixed by the sums in UpdateLook: seven looks for off, then the same seven for on.
// Within each, hover adds 1, pressed 2, focused 3 more, and disabled is 6.
constexpr const char16_t* kButtonLookNames[14] = {
    u"BUTTON_OFF",         u"BUTTON_OFF_HOVER",         u"BUTTON_OFF_PRESSED",         u"BUTTON_OFF_FOCUSED",
    u"BUTTON_OFF_FOCUSED_HOVER", u"BUTTON_OFF_FOCUSED_PRESSED", u"BUTTON_OFF_DISABLED", u"BUTTON_ON",
    u"BUTTON_ON_HOVER",    u"BUTTON_ON_PRESSED",        u"BUTTON_ON_FOCUSED",          u"BUTTON_ON_FOCUSED_HOVER",
    u"BUTTON_ON_FOCUSED_PRESSED", u"BUTTON_ON_DISABLED",
};

constexpr std::int32_t kEnterKey = 0x200D0000;

} // namespace

LButton::LButton(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LButton::~LButton()
{
    // The handler was built with this button's pointer, so it is let go before the members and
    // bases are destroyed.
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LButton::SetAutoValueSet(bool on)
{
    mAutoValueSet = on;
    return 0;
}

KWRESULT LButton::SetIsRadio(bool on)
{
    mIsRadio = on;
    return 0;
}

bool LButton::SetOn(bool on)
{
    SetValue(on ? 1.0 : 0.0);
    // Read back rather than echoed, so the caller gets the state the button really has.
    return IsOn();
}

KWRESULT LButton::UpdateLook()
{
    const std::uint32_t base = IsOn() ? 7 : 0;
    if (mIndicatorOnly) {
        SetLookWeight(base, 1.0f, true);
        return 0;
    }
    // The pressed look that SimulateClick set must stay until the click ends. Whoever ends it
    // clears the flag first and then calls this method.
    if (mSimulatingClick)
        return 0;
    std::uint32_t index = base;
    if (!IsEnabled(true)) {
        index += 6;
    } else {
        // A button that takes Enter only where the user put the focus shows
        // the focus only there: the look tells where Return goes.
        if (HasFocus() && mFocusShown && (mPressHoldOffMs == 0 || mFocusPutByUser))
            index += 3;
        // With the left button held, a captured button looks pressed under the mouse and hovered
        // away from it, unless mPressedWhileCaptured keeps it pressed. An on, focused button
        // pressed under the mouse gives 7 + 3 + 2 = 12, BUTTON_ON_FOCUSED_PRESSED.
        if (mCaptured && (mLeftButtonDown || mLeftDrag))
            index += (mMouseOver || mPressedWhileCaptured) ? 2 : 1;
        else if (mMouseOver && !mCaptured)
            index += 1;
    }
    SelectLook(index);
    return 0;
}

void LButton::SetFocusShown(bool shown)
{
    if (mFocusShown == shown)
        return;
    mFocusShown = shown;
    UpdateLook();
}

bool LButton::SetVisible(bool visible)
{
    // Read before the base call, which may change it; only a change from hidden to shown starts
    // the hold-off.
    const bool wasVisible = mLayoutRCPtr && mLayoutRCPtr->visible;
    const bool showing = LControl::SetVisible(visible);
    if (!visible) {
        // Hiding forgets who put the focus here, so Enter needs the user to put it here anew.
        mFocusPutByUser = false;
        mFocusPutByUserAside = false;
    }
    // A refresh that leaves the button shown does not start the time again.
    if (visible && !wasVisible && mLayoutRCPtr && mLayoutRCPtr->visible) {
        mShownAtMs = NowMilliseconds();
        mHoldingOff = mPressHoldOffMs > 0;
    }
    return showing;
}

KWRESULT LButton::MouseDown(const RCPtr<LMouseButtonParam>& event)
{
    // A refused press ends here, before the base class can act on it. A press that comes while the
    // button is captured is not tested.
    if (event && !mCaptured && !PassesHoldOff(event->mTimeMs, "a press"))
        return 0;
    const KWRESULT result = LControl::MouseDown(event);
    // The left press the button took put the focus here, or found it here.
    // A right or middle press clicks nothing: the focus it gives is not
    // aimed at the button.
    if (result == 0 && event->mButton == LMouseButtonParam::kLeft && mHasFocus && !mFocusPutByUser) {
        mFocusPutByUser = true;
        UpdateLook();
    }
    return result;
}

KWRESULT LButton::SetFocus(bool forward)
{
    // An own reference keeps the button alive to the end of the method, even if something the base
    // call runs drops the others.
    const RCPtr<LControl> self(this);
    const bool had = mHasFocus;
    const RCPtr<LRootWindow> root = GetRootWindow();
    const bool byKey = root && root->IsMovingFocusByKey();
    const KWRESULT result = LControl::SetFocus(forward);
    // Only gaining the focus decides this; a further SetFocus on a focused button leaves the
    // record alone. Focus given by code counts as not put by the user until MouseDown says
    // otherwise.
    if (!had && mHasFocus) {
        // Back with the window's focus, it was put here as it was before.
        mFocusPutByUser = byKey || mFocusPutByUserAside;
        mFocusPutByUserAside = false;
        UpdateLook();
        if (mPressHoldOffMs > 0 && DebugLog::GetInstance().IsConsoleOpen())
            DebugLog::WriteLine("button " + std::string(GetName().ToNarrow().GetText()) +
                                (mFocusPutByUser ? ": has the focus, put there by the user"
                                                 : ": has the focus, which came to it by itself"));
    }
    return result;
}

bool LButton::LoseFocus()
{
    const RCPtr<LControl> self(this);
    // Without the focus there is nothing to record, and a second call must not wipe what the first
    // one set aside for SetFocus.
    if (mHasFocus) {
        const RCPtr<LRootWindow> root = GetRootWindow();
        mFocusPutByUserAside = mFocusPutByUser && root && root->IsPuttingFocusAside();
        mFocusPutByUser = false;
    }
    return LControl::LoseFocus();
}

// With a hold-off of 500 ms and the button shown at 1000, a press at 1200 is ignored and moves the
// start to 1200, one at 1600 is 400 ms in and moves it to 1600, and one at 2100 is taken. After
// that everything passes until the button is shown again.
bool LButton::PassesHoldOff(std::uint32_t timeMs, const char* what)
{
    if (!mHoldingOff)
        return true;
    // The signed difference holds across a wrap of the millisecond clock:
    // one stamped before the time began, however long before, is ignored
    // (it waited while the program was stopped, or its stamp is wrong).
    const auto since = static_cast<std::int32_t>(timeMs - mShownAtMs);
    // Across a wrap, a start of 0xFFFFFF00 and a stamp of 0x00000100 give 512 ms.
    if (since >= static_cast<std::int32_t>(mPressHoldOffMs)) {
        mHoldingOff = false;
        if (DebugLog::GetInstance().IsConsoleOpen())
            DebugLog::WriteLine("button " + std::string(GetName().ToNarrow().GetText()) + ": " + what + " " +
                                std::to_string(since) + " ms into its hold-off is taken, at " +
                                std::to_string(timeMs) + " ms");
        return true;
    }
    // What comes within the hold-off starts its time again, so that a burst
    // never gets through; what is stamped before the time began moves it
    // not.
    if (since > 0)
        mShownAtMs = timeMs;
    if (DebugLog::GetInstance().IsConsoleOpen())
        DebugLog::WriteLine("button " + std::string(GetName().ToNarrow().GetText()) + ": " + what + " " +
                            std::to_string(since) + " ms into its hold-off is ignored, at " +
                            std::to_string(timeMs) + " ms");
    return false;
}

void LButton::OnValueChanged()
{
    // Only a radio button that is on clears its siblings, so one switched off here does not clear
    // others in turn.
    if (mIsRadio && IsOn() && mParentRCPtr) {
        const RCPtr<LControl> parent = mParentRCPtr;
        ChildControlList& siblings = parent->GetChildren();
        for (std::uint32_t i = siblings.GetCount(); i-- > 0;) {
            // Switching a sibling off may run code that removes children, so the index is checked
            // against the current count each time.
            if (i >= siblings.GetCount())
                continue;
            const RCPtr<LControl> sibling = siblings.GetAt(i);
            auto* button = dynamic_cast<LButton*>(sibling.Get());
            if (button != nullptr && button != this && button->IsRadio())
                button->SetValue(0.0);
        }
    }
    UpdateLook();
}

void LButton::UpdateIdle()
{
    // Both reasons share one hold on idle, and mHoldsIdle pairs each AcquireIdle with one
    // ReleaseIdle. Call this after changing either flag.
    const bool wanted = mSimulatingClick || mAutoRepeating;
    if (wanted && !mHoldsIdle) {
        mHoldsIdle = true;
        AcquireIdle();
    } else if (!wanted && mHoldsIdle) {
        mHoldsIdle = false;
        ReleaseIdle();
    }
}

void LButton::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    // Without a parameter the old word is 0, so every condition now set counts as just begun.
    const std::uint32_t oldWord = conditions ? conditions->mOldConditions : 0;
    const std::uint32_t newWord = conditions ? conditions->mNewConditions : GetConditions();
    auto began = [&](std::uint32_t bit) { return (oldWord & bit) == 0 && (newWord & bit) != 0; };
    auto ended = [&](std::uint32_t bit) { return (oldWord & bit) != 0 && (newWord & bit) == 0; };
    // OnIdle does not count down while the mouse is away. Restarting the clock on return keeps
    // that time out of the countdown.
    if (mAutoRepeat && began(kConditionHover)) {
        mLastRepeatTime = NowSeconds();
    } else if (began(kConditionLeftDown)) {
        // The press itself sends the first notice; the next follows after mRepeatDelay and later
        // ones after mRepeatInterval.
        if (mAutoRepeat && IsEnabled(true) && !mAutoRepeating) {
            Notify(u"NID_BUTTON_AUTOREPEAT");
            mAutoRepeating = true;
            UpdateIdle();
            mLastRepeatTime = NowSeconds();
            mRepeatCountdown = mRepeatDelay;
        }
    } else if (ended(kConditionCaptured)) {
        if (mAutoRepeat && mAutoRepeating) {
            mAutoRepeating = false;
            UpdateIdle();
        }
    }
    UpdateLook();
}

WideString LButton::GetLookName(std::uint32_t index)
{
    if (index < 14)
        return WideString(kButtonLookNames[index]);
    return LControl::GetLookName(index);
}

void LButton::SetEnabled(bool enabled)
{
    LControl::SetEnabled(enabled);
    UpdateLook();
}

void LButton::OnLeftClick(const RCPtr<LMouseButtonParam>& event)
{
    LControl::OnLeftClick(event);
    if (!mAutoValueSet)
        return;
    // A radio button is only ever switched on by a click. The other kind flips the value it has
    // after the base call, so a change made there counts.
    if (mIsRadio)
        SetValue(1.0);
    else
        SetValue(IsOn() ? 0.0 : 1.0);
}

bool LButton::ContainsPoint(const PointT<int>& point)
{
    if (mIndicatorOnly)
        return false;
    return LControl::ContainsPoint(point);
}

KWRESULT LButton::PreviewKey(const RCPtr<LKeyParam>& event)
{
    // 1 leaves the key to others and 0 takes it. An Enter ignored below is still taken.
    if (!event || event->mKeyCode.mKey != kEnterKey)
        return 1;
    if (mPressHoldOffMs > 0) {
        // A button that holds off presses takes Enter only as a deliberate
        // press: the user put the focus here, the key is not a held key
        // repeating, and it comes after the hold-off as a press must.
        const char* ignored = nullptr;
        if (event->mKeyCode.mRepeat)
            ignored = "a repeat of Enter is ignored";
        else if (!mFocusPutByUser || !mHasFocus)
            ignored = "Enter is ignored: the focus came to it by itself";
        // An Enter refused here does not reach PassesHoldOff, so a held key does not start the
        // hold-off time again.
        if (ignored != nullptr) {
            if (DebugLog::GetInstance().IsConsoleOpen())
                DebugLog::WriteLine("button " + std::string(GetName().ToNarrow().GetText()) + ": " + ignored);
            return 0;
        }
        // A key that no window read carries no time: it comes now.
        if (!PassesHoldOff(event->mTimeMs != 0 ? event->mTimeMs : NowMilliseconds(), "Enter"))
            return 0;
    }
    SimulateClick();
    return 0;
}

void LButton::CompleteClick()
{
    // A simulated press does not pass through the left-down branch of OnConditionsChanged, so the
    // notice sent there is sent here.
    if (mAutoRepeat)
        Notify(u"NID_BUTTON_AUTOREPEAT");
    const std::int32_t buttons = GetRootWindow() ? GetRootWindow()->GetMouseButtonState() : 0;
    PerformLeftClick(LMouseButtonParam::Create(1, 0, 0, 0, 0, buttons, 0));
}

KWRESULT LButton::SimulateClick()
{
    const RCPtr<LControl> self(this);
    // A click still pending is completed at once, so that quick repeats lose none; then the time
    // starts afresh.
    if (mSimulatingClick)
        CompleteClick();
    mSimulatingClick = true;
    if (!mClickKeepsFocus)
        SetFocus(true);
    UpdateIdle();
    mSimulatedClickStart = NowSeconds();
    // Set directly, as UpdateLook does nothing during a simulated click: 9 is the pressed look for
    // on, 2 the one for off.
    SetLookWeight(IsOn() ? 9 : 2, 1.0f, true);
    return Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
}

void LButton::CancelPendingClicks()
{
    const RCPtr<LControl> self(this);
    if (!mSimulatingClick && !mAutoRepeating)
        return;
    // The click is dropped, not completed: no notice goes out and the value stays.
    mSimulatingClick = false;
    mSimulatedClickStart = 0.0;
    mAutoRepeating = false;
    UpdateIdle();
    UpdateLook();
}

void LButton::OnIdle()
{
    const RCPtr<LControl> self(this);
    if (mSimulatingClick && NowSeconds() - mSimulatedClickStart >= mSimulatedClickDuration) {
        // Everything is reset before CompleteClick, because its handlers may start a new simulated
        // click, which must neither find the old one pending nor be wiped afterwards.
        mSimulatingClick = false;
        mSimulatedClickStart = 0.0;
        UpdateIdle();
        UpdateLook();
        CompleteClick();
    }
    if (mAutoRepeating && mMouseOver && IsEnabled(true)) {
        const double now = NowSeconds();
        // With 0.1 s left and 0.3 s passed, one notice goes out and the countdown restarts at
        // mRepeatInterval: lateness is not made up, and one idle call sends at most one repeat.
        mRepeatCountdown -= now - mLastRepeatTime;
        mLastRepeatTime = now;
        if (mRepeatCountdown <= 0.0) {
            mRepeatCountdown = mRepeatInterval;
            Notify(u"NID_BUTTON_AUTOREPEAT");
            // Read again so that the time the handlers took does not count towards the next
            // repeat.
            mLastRepeatTime = NowSeconds();
        }
    }
}

NHRESULT LButton::OnSimulateClick(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (IsEnabled(true))
        SimulateClick();
    return 1;
}

KWRESULT LButton::Initialize()
{
    const KWRESULT result = LControl::Initialize();
    if (result < 0)
        return result;
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    try {
        if (mNotificationHandlerRCPtr->RegisterForNotificationFromAny(&LButton::OnSimulateClick,
                                                                        u"NID_SIMULATE_CLICK") < 0)
            KW_THROW_FAILED_RESULT(E_FAIL, "KW::LButton::Initialize");
        const LCreateParamTable* table = mDescriptorRCPtr ? mDescriptorRCPtr->GetCreateParams().Get() : nullptr;
        WideString text;
        // Only a parameter that is found sets its switch; otherwise the member keeps its value.
        if (table != nullptr && FindCreateParam(table, u"AUTO_VALUE_SET", text))
            SetAutoValueSet(IsCreateParamTrue(text));
        if (table != nullptr && FindCreateParam(table, u"IS_RADIO", text))
            SetIsRadio(IsCreateParamTrue(text));
    } catch (const std::runtime_error&) {
        // A runtime error above does not fail the button: switches not yet read keep their values,
        // and the base class's result, not negative here, is returned.
        return result;
    }
    return 0;
}

WideString LButton::GetToolTipText()
{
    // Text that is cut off takes precedence over the button's own tool tip, so it can be read in
    // full.
    if (IsTextTruncated())
        return GetText();
    return LControl::GetToolTipText();
}

} // namespace KW
