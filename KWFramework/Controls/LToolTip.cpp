/*
 * Runs a tip as a small state machine on idle ticks: 0 is off, 1 waits unseen, 2 is on screen.
 * ShowAtMouse arms it, OnIdle takes it from waiting to shown and later to Dismiss, and
 * PlaceAtMouse sets its place just before it becomes visible. Dismiss stamps sLastCloseTime, which
 * the next tip reads to decide whether it may skip the wait.
 */
#include "KWFramework/Controls/LToolTip.h"

#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Controls/ControlHelpers.h"

namespace KW {

std::uint32_t LToolTip::sLastCloseTime = 0;

LToolTip::LToolTip(const RCPtr<LControl>& parent, const WideString& name) : LControl(parent, name) {}

KWRESULT LToolTip::ProcessCreateParams()
{
    SetNotFocusable(true);
    return 0;
}

KWRESULT LToolTip::OnCreated()
{
    SetVisible(false);
    return 0;
}

bool LToolTip::IsTransparentAt(const PointT<int>&)
{
    return false;
}

KWRESULT LToolTip::ShowAtMouse()
{
    const RCPtr<LControl> self(this);
    if (const RCPtr<LRootWindow>& root = GetRootWindow()) {
        const RectT<int>& client = root->GetScreenClientRect();
        // Caps the width at the window's client width less 8, so that a long text can't make the
        // tip wider than the window.
        SizeLimitSpec minimum;
        SizeLimitSpec maximum;
        if (GetAxisSizeLimits(0, minimum, maximum) >= 0) {
            maximum.named = false;
            maximum.absOffset = client.width - 8;
            SetAxisSizeLimits(0, minimum, maximum);
        }
    }
    const std::uint32_t now = NowMilliseconds();
    mStateTime = now;
    // With the last close at 0xFFFFFFF0 and now at 0x10 the unsigned difference is 32, so the tip
    // shows at once.
    if (static_cast<std::uint32_t>(now - sLastCloseTime) < 50u) {
        mShowState = 2;
        PlaceAtMouse();
        SetVisible(true);
    } else {
        mShowState = 1;
    }
    AcquireIdle();
    return 0;
}

void LToolTip::OnIdle()
{
    const std::uint32_t now = NowMilliseconds();
    const std::uint32_t elapsed = now - mStateTime;
    if (mShowState == 1 && elapsed > 500u) {
        const RCPtr<LControl> self(this);
        mShowState = 2;
        mStateTime = now;
        PlaceAtMouse();
        SetVisible(true);
    } else if (mShowState == 2 && elapsed > 5000u) {
        Dismiss();
    }
}

KWRESULT LToolTip::Dismiss()
{
    const RCPtr<LControl> self(this);
    if (mShowState != 0) {
        mShowState = 0;
        ReleaseIdle();
    }
    // A tip dismissed while still waiting leaves the stamp alone, so it can't make the next one
    // skip its wait.
    if (mLayoutRCPtr && mLayoutRCPtr->visible && mBounds.width > 0 && mBounds.height > 0)
        sLastCloseTime = NowMilliseconds();
    if (mParentRCPtr)
        mParentRCPtr->CloseChildLater(self);
    return 0;
}

void LToolTip::PlaceAtMouse()
{
    const RCPtr<LRootWindow>& root = GetRootWindow();
    if (!root || !mParentRCPtr)
        return;
    const PointT<int> m = root->GetMousePosition();
    const PointT<double> parentAt = mParentRCPtr->GetPositionInRoot();
    const PointT<double> o{RoundHalfAway(parentAt.x - mParentRCPtr->GetScrollOffset().x),
                           RoundHalfAway(parentAt.y - mParentRCPtr->GetScrollOffset().y)};
    const RectT<int>& client = root->GetScreenClientRect();
    const double c[2] = {double(client.width), double(client.height)};
    const double s[2] = {RoundHalfAway(mBounds.width), RoundHalfAway(mBounds.height)};
    const double origin[2] = {o.x, o.y};
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        // With a client width of 800, a tip 100 wide and the pointer at x 750, v becomes 700; with
        // o.x at 120 the offset is 580. The test against 0 comes last, so a tip larger than the
        // window keeps its top left corner in view.
        double v = axis == 0 ? m.x : m.y + 20.0;
        if (v + s[axis] > c[axis])
            v = c[axis] - s[axis];
        if (v < 0)
            v = 0;
        PositionSpec position;
        SizeSpec size;
        if (GetAxisPlacement(axis, position, size) < 0)
            continue;
        position.kind = PositionParent;
        position.relOffset = 0.0f;
        position.absOffset = v - origin[axis];
        SetAxisPlacement(axis, position, size);
    }
}

} // namespace KW
