/*
 * Turns mouse events on a control into capture, drags, clicks and wheel scrolling, and keeps the
 * condition word and the normalized value that listeners hear about. A press runs its handler and
 * then takes capture, a move past the threshold turns the press into a drag, and a release may
 * click and drops capture once no button is held. Changed flags are published through
 * UpdateConditions, which compares them with the last word, begins or ends drags, swaps the cursor
 * and notifies. Handlers run between these steps and can call back in, so the order of steps
 * matters.
 */
#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/Application/LMouseWheelParam.h"
#include "KWFramework/Application/LPointWithModifiersParam.h"
#include "KWFramework/Application/LValueParam.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"

#include <algorithm>
#include <cmath>

namespace KW {

namespace {

// Up to this size a double still holds whole numbers exactly, so a clamped press point can be
// rounded back to pixels.
constexpr double kCoordinateLimit = 4503599627370496.0; // 2^52

// Accepts exactly one button bit. A combined mask such as 3 is refused, since the switches below
// handle a single button at a time.
bool IsButton(std::int32_t button)
{
    return button == 1 || button == 2 || button == 4;
}

// The control must be showing and have an enabled layout, and its parent, if it has one, must
// report itself enabled.
bool AcceptsInput(const LControl& control)
{
    if (!control.IsShowing(true) || !control.GetLayout() || !control.GetLayout()->enabled)
        return false;
    return !control.GetParent() || control.GetParent()->IsEnabled(true);
}

} // namespace

// --- Mouse -------------------------------------------------------------------------

KWRESULT LControl::MouseEnter()
{
    // The flag has to change before UpdateConditions, which recomputes the condition word from the
    // flags.
    mMouseOver = true;
    UpdateConditions();
    return 0;
}

KWRESULT LControl::MouseLeave()
{
    mMouseOver = false;
    UpdateConditions();
    return 0;
}

KWRESULT LControl::MouseDown(const RCPtr<LMouseButtonParam>& event)
{
    if (!event || !IsButton(event->mButton))
        return E_INVALIDARG;
    // Handlers and listeners may drop the last outside reference, so this one keeps the control
    // alive until the method returns.
    const RCPtr<LControl> hold(this);
    // A second button pressed during a capture skips the input check and the focus change and goes
    // straight to its handler.
    if (!mCaptured) {
        if (!AcceptsInput(*this))
            return 1;
        // The control takes focus itself if it is focusable and is parentless, a focus scope, or
        // under a parent that does not rule focus out. Otherwise the parent is asked to deal with
        // the request.
        if (!mNotFocusable && (!mParentRCPtr || mFocusScope || !mParentRCPtr->IsNotFocusable(true)))
            SetFocus(true);
        else if (mParentRCPtr)
            mParentRCPtr->RequestFocus(this);
    }
    switch (event->mButton) {
    case 1:
        mLastLeftMouseDown = event;
        OnLeftMouseDown(event);
        break;
    case 2:
        OnMiddleMouseDown(event);
        break;
    default:
        OnRightMouseDown(event);
        break;
    }
    Notify(u"NID_MOUSE_DOWN", event);
    // Tested again because the handler or a listener may already have begun a capture.
    if (!mCaptured)
        BeginCapture(event->mButton, event->mX, event->mY);
    return 0;
}

// Takes the mouse for this control, returning 1 if it is already captured or cannot accept input.
// Button 0 captures without a press: no drag start is recorded and no down flag is set.
KWRESULT LControl::BeginCapture(std::int32_t button, std::int32_t x, std::int32_t y)
{
    if (!AcceptsInput(*this) || mCaptured)
        return 1;
    if (button != 0) {
        const RCPtr<LRootWindow>& root = GetRootWindow();
        // The button must still be held according to the root window. With state 5, button 2 fails
        // because 5 & 2 is 0; without a root nothing counts as held.
        const std::int32_t held = root ? root->GetMouseButtonState() : 0;
        if (!IsButton(button) || (held & button) == 0)
            return 1;
        // The press point is stored with the control's position added, so it stays put if the
        // control moves. A press at x 10 in a control at 100 is kept as 110; if the control moves
        // to 105, MouseMove reads it back as 5.
        mDragStart = {std::clamp(mBounds.x + x, -kCoordinateLimit, kCoordinateLimit),
                      std::clamp(mBounds.y + y, -kCoordinateLimit, kCoordinateLimit)};
        mDragOffset = {0.0, 0.0};
    }
    // A new capture stops scrolling still running on either axis, including momentum started by
    // MouseUp.
    StopAutoScroll(0);
    StopAutoScroll(1);
    mCaptured = true;
    mCaptureTime = mPreviousMoveTime = GetApplicationServices().GetTimeMs();
    mDragVelocity = {0.0, 0.0};
    if (const RCPtr<LRootWindow>& root = GetRootWindow())
        root->SetCaptureControl(RCPtr<LControl>(this));
    switch (button) {
    case 1:
        mLeftButtonDown = true;
        mDragMode = 0;
        break;
    case 2:
        mMiddleButtonDown = true;
        break;
    case 4:
        mRightButtonDown = true;
        break;
    default:
        break;
    }
    UpdateConditions();
    // With a zero threshold the press becomes a drag at once, without waiting for a move. The
    // update above has already published the down state, so listeners see down and drag as two
    // changes.
    if (mDragThreshold == 0 && button != 0) {
        if (mLeftButtonDown) {
            mLeftButtonDown = false;
            mLeftDrag = true;
        } else if (mMiddleButtonDown) {
            mMiddleButtonDown = false;
            mMiddleDrag = true;
        } else if (mRightButtonDown) {
            mRightButtonDown = false;
            mRightDrag = true;
        }
        UpdateConditions();
        // A left press set mDragMode to 0 above, so this runs only if something called since then
        // has chosen a mode.
        if (mLeftDrag && mDragMode != 0)
            OnMouseDrag(LPointWithModifiersParam::Create(x, y, 0, 0));
    }
    return 0;
}

KWRESULT LControl::MouseMove(const RCPtr<LPointWithModifiersParam>& event)
{
    if (!event)
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    mMoveTime = GetApplicationServices().GetTimeMs();
    if (mLeftButtonDown || mMiddleButtonDown || mRightButtonDown) {
        const auto pressX = static_cast<std::int32_t>(std::round(mDragStart.x - mBounds.x));
        const auto pressY = static_cast<std::int32_t>(std::round(mDragStart.y - mBounds.y));
        // The larger of the two axis distances counts, not the diagonal: 3 across and 5 down gives
        // 5. Reaching the threshold exactly is enough.
        const std::int32_t distance = std::max(std::abs(event->mX - pressX), std::abs(event->mY - pressY));
        if (distance >= mDragThreshold) {
            // Replays a move at the press point, so handlers see where the drag started before the
            // drag flag is set. In the nested call the distance is 0, so a positive threshold
            // stops it from recursing further.
            MouseMove(LPointWithModifiersParam::Create(pressX, pressY, event->mModifiers, event->mPointerIndex));
            if (mLeftButtonDown)
                mLeftDrag = true;
            else if (mMiddleButtonDown)
                mMiddleDrag = true;
            else
                mRightDrag = true;
            mLeftButtonDown = mMiddleButtonDown = mRightButtonDown = false;
            UpdateConditions();
        }
    }
    OnMouseMove(event);
    Notify(u"NID_MOUSE_MOVE", event);
    if (mLeftDrag && mDragMode != 0)
        OnMouseDrag(event);
    // Updated after the handlers, so that while they run it does not yet hold the time of this
    // move.
    mPreviousMoveTime = mMoveTime;
    return 0;
}

// Runs the release handler, may start momentum scrolling, then drops capture and clicks. A
// captured control still gets its release after being disabled or hidden, so the capture can end.
KWRESULT LControl::MouseUp(const RCPtr<LMouseButtonParam>& event)
{
    if (!event || !IsButton(event->mButton))
        return E_INVALIDARG;
    if (!AcceptsInput(*this) && !mCaptured)
        return 1;
    const RCPtr<LControl> hold(this);
    // Decided here because ReleaseCapture clears the flags it depends on. The pointer must be over
    // the control, and the button must be either still down or in a drag with mode 0; a drag with
    // another mode uses up the press.
    bool click = false;
    switch (event->mButton) {
    case 1:
        OnLeftMouseUp(event);
        click = mMouseOver && (mLeftButtonDown || (mLeftDrag && mDragMode == 0));
        break;
    case 2:
        OnMiddleMouseUp(event);
        click = mMouseOver && (mMiddleButtonDown || (mMiddleDrag && mDragMode == 0));
        break;
    default:
        OnRightMouseUp(event);
        click = mMouseOver && (mRightButtonDown || (mRightDrag && mDragMode == 0));
        break;
    }
    if (event->mButton == 1 && mLeftDrag && mDragMode == 6) {
        // Momentum: a release soon after the last move keeps scrolling.
        const std::uint32_t now = GetApplicationServices().GetTimeMs();
        mReleaseTime = now;
        // A release 99 ms after the last move still counts, one at 100 ms does not. This keeps a
        // drag that came to rest from scrolling on.
        if (now - mMoveTime < 100u) {
            const RectT<double> content = GetContentExtent();
            for (std::int32_t axis = 0; axis < 2; ++axis) {
                // Bit 1 of mDragAxes enables axis 0, the horizontal one, and bit 2 enables axis 1,
                // so a value of 3 allows both.
                if ((mDragAxes & (axis + 1)) == 0)
                    continue;
                const double velocity = axis == 0 ? mDragVelocity.x : mDragVelocity.y;
                // The limit applies to speed in either direction: -1500 starts scrolling, 900 does
                // not.
                if (std::fabs(velocity) < 1000.0)
                    continue;
                StartAutoScroll(axis, velocity, axis == 0 ? content.width : content.height, 0.0, nullptr);
                mAutoScrollActive[axis] = true;
            }
        }
    }
    Notify(u"NID_MOUSE_UP", event);
    // Capture lasts until the last button is up. Releasing the left button while the right is held
    // leaves the state at 4 and keeps it.
    if (mCaptured && event->mButtonState == 0)
        ReleaseCapture();
    // The enabled state is read again because the handlers above may have changed it. The click
    // comes after the capture is released, so click handlers do not run inside it.
    if (click && mLayoutRCPtr && mLayoutRCPtr->enabled && (!mParentRCPtr || mParentRCPtr->IsEnabled(true)))
        PerformClick(event);
    return 0;
}

KWRESULT LControl::ReleaseCapture()
{
    if (!mCaptured)
        return 1;
    const RCPtr<LControl> hold(this);
    // Cleared before the root window is told, so a nested call returns 1 at once. The update that
    // follows sees the drag flags off and ends a drag that had a mode.
    mCaptured = false;
    mLeftButtonDown = mMiddleButtonDown = mRightButtonDown = false;
    mLeftDrag = mMiddleDrag = mRightDrag = false;
    KWRESULT result = 0;
    if (const RCPtr<LRootWindow>& root = GetRootWindow())
        result = root->ReleaseCaptureControl(this);
    UpdateConditions();
    // Dropped after the update, so handlers called from there can still read the press.
    mLastLeftMouseDown = nullptr;
    return result;
}

KWRESULT LControl::MouseWheel(const RCPtr<LMouseWheelParam>& event)
{
    return DispatchMouseWheel(event);
}

KWRESULT LControl::MouseWheelHorizontal(const RCPtr<LMouseWheelParam>& event)
{
    return DispatchMouseWheel(event);
}

// Offers the wheel event to one control after another until one returns something other than 1.
// That includes error codes, which also end the search.
KWRESULT LControl::DispatchMouseWheel(const RCPtr<LMouseWheelParam>& event)
{
    if (!event)
        return -1;
    const bool vertical = event->mDirection == 0 || event->mDirection == 1;
    std::vector<RCPtr<LControl>> tried;
    RCPtr<LControl> receiver(this);
    KWRESULT result = 1;
    while (receiver) {
        result = vertical ? receiver->OnMouseWheel(event) : receiver->OnMouseWheelHorizontal(event);
        if (result != 1)
            return result;
        // If the receiver and all its ancestors have the clip flag, the parent is next. If one of
        // them lacks it, a hit test finds what else lies at that point.
        bool allClip = true;
        for (const LControl* c = receiver.Get(); c != nullptr; c = c->mParentRCPtr.Get())
            if (!c->GetClipFlag())
                allClip = false;
        if (allClip) {
            receiver = receiver->mParentRCPtr;
            continue;
        }
        tried.push_back(receiver);
        const RCPtr<LRootWindow>& root = GetRootWindow();
        if (!root)
            break;
        // Controls already tried are hidden from the hit test, and only while it runs, so it can
        // reach what lies behind them.
        for (const RCPtr<LControl>& c : tried)
            c->mExcludedFromHitTest = true;
        PointT<int> local{};
        RCPtr<LControl> next = root->HitTest({event->mX, event->mY}, false, local);
        for (const RCPtr<LControl>& c : tried)
            c->mExcludedFromHitTest = false;
        // Getting a tried control again would loop forever. A null result is not in the list, so
        // it ends the loop through the while condition with result 1.
        if (std::find(tried.begin(), tried.end(), next) != tried.end())
            break;
        receiver = next;
    }
    return result;
}

// Returning 1 declines the event, which makes DispatchMouseWheel move on to the next candidate.
KWRESULT LControl::OnMouseWheel(const RCPtr<LMouseWheelParam>&)
{
    return 1;
}

KWRESULT LControl::OnMouseWheelHorizontal(const RCPtr<LMouseWheelParam>&)
{
    return 1;
}

// These hooks do nothing here. Each one is called just ahead of the matching notification, so an
// implementation can change state before listeners see it.
void LControl::OnLeftMouseDown(const RCPtr<LMouseButtonParam>&) {}
void LControl::OnLeftMouseUp(const RCPtr<LMouseButtonParam>&) {}
void LControl::OnMiddleMouseDown(const RCPtr<LMouseButtonParam>&) {}
void LControl::OnMiddleMouseUp(const RCPtr<LMouseButtonParam>&) {}
void LControl::OnRightMouseDown(const RCPtr<LMouseButtonParam>&) {}
void LControl::OnRightMouseUp(const RCPtr<LMouseButtonParam>&) {}
void LControl::OnMouseMove(const RCPtr<LPointWithModifiersParam>&) {}
void LControl::OnLeftClick(const RCPtr<LMouseButtonParam>&) {}
void LControl::OnMiddleClick(const RCPtr<LMouseButtonParam>&) {}
void LControl::OnRightClick(const RCPtr<LMouseButtonParam>&) {}

// Picks the click method by button and does not check whether the control is enabled; MouseUp does
// that before calling.
KWRESULT LControl::PerformClick(const RCPtr<LMouseButtonParam>& event)
{
    if (!event)
        return E_INVALIDARG;
    switch (event->mButton) {
    case 1:
        return PerformLeftClick(event);
    case 2:
        return PerformMiddleClick(event);
    case 4:
        return PerformRightClick(event);
    default:
        return E_INVALIDARG;
    }
}

KWRESULT LControl::PerformLeftClick(const RCPtr<LMouseButtonParam>& event)
{
    if (!event)
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    OnLeftClick(event);
    Notify(u"NID_LEFT_CLICK", event);
    return 0;
}

KWRESULT LControl::PerformMiddleClick(const RCPtr<LMouseButtonParam>& event)
{
    if (!event)
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    OnMiddleClick(event);
    Notify(u"NID_MIDDLE_CLICK", event);
    return 0;
}

KWRESULT LControl::PerformRightClick(const RCPtr<LMouseButtonParam>& event)
{
    if (!event)
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    OnRightClick(event);
    Notify(u"NID_RIGHT_CLICK", event);
    // The menu is fetched after the notification, so a listener can still set or replace it for
    // this click.
    if (const RCPtr<LMenuDescriptor>& menu = GetContextMenu())
        ShowContextMenu(menu);
    return 0;
}

// Passes the question up the parent chain; a control without a parent answers false.
bool LControl::InheritedQuery(const RCPtr<LRefCountedObject>& value)
{
    return mParentRCPtr ? mParentRCPtr->InheritedQuery(value) : false;
}

KWRESULT LControl::InheritedPermission(const RCPtr<LRefCountedObject>& value)
{
    return mParentRCPtr ? mParentRCPtr->InheritedPermission(value) : 1;
}

// --- Conditions ----------------------------------------------------------------------

std::uint32_t LControl::GetConditions() const
{
    // The word is rebuilt from the flags on each call, so it cannot drift from them. Enabled and
    // visible also depend on ancestors, and hover is on when either the pointer or the forced flag
    // says so.
    std::uint32_t w = 0;
    if (mHasFocus)
        w |= kConditionHasFocus;
    if (mContainsFocus)
        w |= kConditionContainsFocus;
    if (mMouseOver)
        w |= kConditionMouseOver;
    if (mCaptured)
        w |= kConditionCaptured;
    if (mLeftButtonDown)
        w |= kConditionLeftDown;
    if (mMiddleButtonDown)
        w |= kConditionMiddleDown;
    if (mRightButtonDown)
        w |= kConditionRightDown;
    if (mLeftDrag)
        w |= kConditionLeftDrag;
    if (mMiddleDrag)
        w |= kConditionMiddleDrag;
    if (mRightDrag)
        w |= kConditionRightDrag;
    if (mLayoutRCPtr && mLayoutRCPtr->enabled && (!mParentRCPtr || mParentRCPtr->IsEnabled(true)))
        w |= kConditionEnabled;
    if (IsShowing(true))
        w |= kConditionVisible;
    if (mMouseOver || mForcedHover)
        w |= kConditionHover;
    return w;
}

// Publishes a change in the condition word. The steps run in a fixed order: cursor, end of drag,
// notifications, start of drag, new hit test, children.
void LControl::UpdateConditions()
{
    const std::uint32_t w = GetConditions();
    LConditionsParam& record = *mConditionsParam;
    if (w == record.mNewConditions)
        return;
    const RCPtr<LControl> hold(this);
    const RCPtr<LConditionsParam> param = mConditionsParam;
    // The record is stored before any handler runs, so a nested call compares against the new
    // word. That call overwrites this shared record, which is why the old word and the changed
    // bits are also kept in locals.
    record.mOldConditions = record.mNewConditions;
    record.mNewConditions = w;
    record.mX = mDragStart.x;
    record.mY = mDragStart.y;
    const std::uint32_t before = record.mOldConditions;
    const std::uint32_t changed = before ^ w;
    auto cameOn = [&](std::uint32_t bit) { return (changed & bit) != 0 && (w & bit) != 0; };
    auto wentOff = [&](std::uint32_t bit) { return (changed & bit) != 0 && (w & bit) == 0; };
    const RCPtr<LRootWindow>& root = GetRootWindow();
    // The cursor is swapped when the pointer enters and put back when it leaves. During a capture
    // the swap back waits until the capture ends, so dragging outside the control keeps its
    // cursor.
    if (mCursor != 0 && root) {
        if (cameOn(kConditionMouseOver) && !mCaptured)
            mSavedCursor = root->SetCursor(mCursor);
        else if ((wentOff(kConditionMouseOver) && !mCaptured) || (wentOff(kConditionCaptured) && !mMouseOver))
            root->SetCursor(mSavedCursor);
    }
    if (mDragMode != 0 && wentOff(kConditionLeftDrag))
        EndDrag();
    OnConditionsChanged(param);
    Notify(u"NID_CONDITION_CHANGE", param);
    // Down and drag share an entry, so a press turning into a drag changes two bits but sends one
    // notification.
    static const struct {
        std::uint32_t bits;
        const char16_t* id;
    } kPerCondition[] = {
        {kConditionHasFocus, u"NID_HAS_FOCUS_CONDITION_CHANGE"},
        {kConditionContainsFocus, u"NID_CONTAINS_FOCUS_CONDITION_CHANGE"},
        {kConditionHover, u"NID_HOVER_CONDITION_CHANGE"},
        {kConditionCaptured, u"NID_CAPTURE_CONDITION_CHANGE"},
        {kConditionLeftDown | kConditionLeftDrag, u"NID_LEFT_DRAG_CONDITION_CHANGE"},
        {kConditionMiddleDown | kConditionMiddleDrag, u"NID_MIDDLE_DRAG_CONDITION_CHANGE"},
        {kConditionRightDown | kConditionRightDrag, u"NID_RIGHT_DRAG_CONDITION_CHANGE"},
        {kConditionEnabled, u"NID_ENABLED_CONDITION_CHANGE"},
        {kConditionVisible, u"NID_VISIBLITY_CONDITION_CHANGE"},
    };
    for (const auto& entry : kPerCondition)
        if ((changed & entry.bits) != 0)
            Notify(entry.id, param);
    if (mDragMode != 0 && cameOn(kConditionLeftDrag))
        BeginDrag();
    // When the control under the pointer disappears, or a capture ends with the pointer elsewhere,
    // the hit test is repeated at the current position without waiting for a move.
    if (root) {
        const bool visibleLost = (changed & kConditionVisible) != 0 && !IsShowing(true) && !mCaptured;
        const bool captureLost = wentOff(kConditionCaptured) && !mMouseOver;
        if ((mMouseOver && visibleLost) || captureLost) {
            PointT<int> local{};
            root->HitTest(root->GetMousePosition(), true, local);
        }
    }
    // Children's enabled and visible bits depend on this control. Each child stops at once if its
    // own word did not change, so the walk goes down only where it has an effect.
    if ((changed & (kConditionEnabled | kConditionVisible)) != 0) {
        for (std::uint32_t i = mChildren.GetCount(); i-- > 0;) {
            const RCPtr<LControl> child = mChildren.GetAt(i);
            child->UpdateConditions();
        }
    }
}

void LControl::OnConditionsChanged(const RCPtr<LConditionsParam>&) {}

// Turns on the hover condition without the pointer. The mouse-over bit stays as it is, so the
// cursor is not touched.
void LControl::SetForcedHover(bool on)
{
    if (on == mForcedHover)
        return;
    mForcedHover = on;
    UpdateConditions();
}

void LControl::SetCursor(CursorHandle cursor)
{
    if (cursor == mCursor)
        return;
    const CursorHandle before = mCursor;
    mCursor = cursor;
    if (mMouseOver) {
        const CursorHandle replaced = ApplyCursor();
        // With no cursor set before, nothing was saved on entry, so the replaced one is saved now.
        // Otherwise mSavedCursor already holds the cursor from before the pointer entered.
        if (before == 0)
            mSavedCursor = replaced;
    }
}

CursorHandle LControl::ApplyCursor()
{
    const RCPtr<LRootWindow>& root = GetRootWindow();
    if (!root)
        return 0;
    // A cursor of 0 means none of its own, so the application default is shown.
    return root->SetCursor(mCursor != 0 ? mCursor : GetApplicationServices().GetDefaultCursor());
}

// --- Values ----------------------------------------------------------------------------

double LControl::SetValue(double normalized)
{
    double t = normalized;
    // Written as a negated test so that NaN also becomes 0, since comparisons with NaN are false.
    if (!(t >= 0.0))
        t = 0.0;
    else if (t > 1.0)
        t = 1.0;
    // Compared after clamping, so setting 1.7 on a control already at 1 notifies nobody.
    if (t == mValue)
        return mValue;
    const RCPtr<LControl> hold(this);
    mValue = t;
    OnValueChanged();
    // Computed after the hook, so the notification carries whatever value the hook left in mValue.
    const double real = ValueFromNormalized(mValue);
    Notify(u"NID_VALUE_CHANGE", LValueParam::Create(mValue, real));
    return mValue;
}

void LControl::OnValueChanged() {}

// Scale 1 needs both ends above zero because it uses their ratio and a logarithm. The normalized
// value is kept, so at 0.5 a change from 0..10 to 0..100 moves the real value from 5 to 50 without
// a notification.
KWRESULT LControl::SetValueRange(double minimum, double maximum, std::int32_t scaleType)
{
    if (scaleType != 0 && scaleType != 1)
        return E_INVALIDARG;
    if (scaleType == 1 && (!(minimum > 0.0) || !(maximum > 0.0)))
        return E_INVALIDARG;
    mMinValue = minimum;
    mMaxValue = maximum;
    mScaleType = scaleType;
    return 0;
}

double LControl::ValueFromNormalized(double t) const
{
    // Equal steps of t multiply the value by equal factors: with 10..1000, t = 0.5 gives 10 *
    // 100^0.5 = 100, where the linear scale gives 505.
    if (mScaleType == 1)
        return mMinValue * std::pow(mMaxValue / mMinValue, t);
    return (mMaxValue - mMinValue) * t + mMinValue;
}

// Inverse of ValueFromNormalized, with x first limited to the range. The ends may be reversed: for
// 10..0, x = 2.5 gives -7.5 / -10 = 0.75.
double LControl::NormalizedFromValue(double x) const
{
    const double low = std::min(mMinValue, mMaxValue);
    const double high = std::max(mMinValue, mMaxValue);
    // The negated test also sends NaN to the high end.
    if (!(x <= high))
        x = high;
    if (x < low)
        x = low;
    // An empty range would divide by zero below, so it maps to 0.
    if (mMinValue == mMaxValue)
        return 0.0;
    if (mScaleType == 1)
        return std::log(x / mMinValue) / std::log(mMaxValue / mMinValue);
    return (x - mMinValue) / (mMaxValue - mMinValue);
}

// Returns the real value actually in effect, which can differ from x: with a linear range of
// 0..10, asking for 12 gives 10.
double LControl::SetScaledValue(double x)
{
    SetValue(NormalizedFromValue(x));
    return ValueFromNormalized(mValue);
}

} // namespace KW
