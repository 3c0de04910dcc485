/*
 * Moves, resizes or scrolls a control while the pointer drags it, offers it to drop targets and
 * scrolls a container when the pointer nears its edge. BeginDrag records the starting placement
 * and parent scroll, OnMouseDrag turns each pointer position into an offset from that start and
 * applies it, and EndDrag undoes the temporary layout changes and delivers the drop. Auto
 * scrolling runs on the container: OnMouseDrag starts or stops it per axis, and AutoScrollStep
 * sends a new move back to the dragged control. BeginDrag has to come before the first
 * OnMouseDrag, which measures against its baseline.
 */
#include "KWFramework/Application/LPointWithModifiersParam.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"

#include <algorithm>
#include <cmath>

namespace KW {

namespace {

// Pointer coordinates are clamped to this range; at this size neighbouring doubles are still at
// most 1 apart, so whole pixels survive the sums.
constexpr double kCoordinateLimit = 4503599627370496.0; // 2^52
// Widest band along a container edge, in pixels, in which the pointer triggers auto scrolling.
constexpr double kEdgeZone = 30.0;

} // namespace

// Mode 1 drags towards drop targets, 2 and 3 move within the parent, 4 and 5 resize, 6 scrolls; 3
// and 5 also auto scroll the parent. In axes, bits 1 and 2 allow x and y for moving and scrolling;
// for resizing, 0x8 and 0x4 pick the near and far x edge, 0x10 and 0x20 the near and far y edge.
KWRESULT LControl::SetDragMode(std::int32_t mode, std::int32_t axes)
{
    mDragMode = mode;
    mDragAxes = axes;
    return 0;
}

KWRESULT LControl::SetDragThreshold(std::int32_t pixels)
{
    // A negative value is refused and the previous threshold stays in force.
    if (pixels < 0)
        return E_INVALIDARG;
    mDragThreshold = pixels;
    return 0;
}

// Takes the baseline for later offsets. Mode 1 also changes the layout for the length of the drag,
// which EndDrag reverses from the values saved here.
void LControl::BeginDrag()
{
    mDragStartSize = {mBounds.width, mBounds.height};
    mDragParentScroll = mParentRCPtr ? mParentRCPtr->mScrollOffset : PointT<double>{};
    if (mDragMode == 1 && mLayoutRCPtr) {
        DropTreeReference(mDropTarget);
        // Saved before clipping is switched off, so EndDrag turns it back on only where it was on.
        mDragRestoreClip = mLayoutRCPtr->clip;
        SetClip(false);
        for (std::int32_t axis = 0; axis < 2; ++axis) {
            PositionSpec position;
            SizeSpec size;
            GetAxisPlacement(axis, position, size);
            const bool following = position.docked;
            (axis == 0 ? mDragXWasFixed : mDragYWasFixed) = following;
            // A docked offset does not include the parent's scroll, so the scroll is taken out to
            // keep the control in place: offset 200 with the parent scrolled by 50 becomes 150.
            if (!following) {
                position.docked = true;
                position.absOffset -= axis == 0 ? mDragParentScroll.x : mDragParentScroll.y;
                SetAxisPlacement(axis, position, size);
            }
        }
    }
    // Read after the loop above, so the origin matches the placement the drag works on. Scaling
    // brings it to the unit of the pointer offsets: 40 at a factor of 1.5 gives 60.
    const double S = GetScaleFactor();
    if (mLayoutRCPtr)
        mDragOrigin = {mLayoutRCPtr->x.position.absOffset * S, mLayoutRCPtr->y.position.absOffset * S,
                       mLayoutRCPtr->x.size.absOffset * S, mLayoutRCPtr->y.size.absOffset * S};
}

// Rebases a running drag on the current state. With a start of 100 and an offset of 30 the start
// becomes 130, so a pointer still at 130 yields an offset of 0 against the freshly read origin and
// size.
void LControl::OffsetDrag()
{
    mDragStart.x += mDragOffset.x;
    mDragStart.y += mDragOffset.y;
    mDragStartSize = {mBounds.width, mBounds.height};
    mDragParentScroll = mParentRCPtr ? mParentRCPtr->mScrollOffset : PointT<double>{};
    const double S = GetScaleFactor();
    if (mLayoutRCPtr)
        mDragOrigin = {mLayoutRCPtr->x.position.absOffset * S, mLayoutRCPtr->y.position.absOffset * S,
                       mLayoutRCPtr->x.size.absOffset * S, mLayoutRCPtr->y.size.absOffset * S};
}

void LControl::OnMouseDrag(const RCPtr<LPointWithModifiersParam>& event)
{
    // A step can move content under the pointer, which sends a move again;
    // that move must not start a step inside this one.
    if (!event || mInDragStep)
        return;
    // Drop targets and handlers called below may release this control; the reference keeps it
    // alive until the step flag is cleared.
    const RCPtr<LControl> hold(this);
    mInDragStep = true;
    const double px = std::clamp(double(event->mX), -kCoordinateLimit, kCoordinateLimit);
    const double py = std::clamp(double(event->mY), -kCoordinateLimit, kCoordinateLimit);
    // The event is relative to the control, the drag start to the parent, hence the added bounds:
    // bounds at 50, pointer at 12 and start at 60 give an offset of 2.
    PointT<double> d{mBounds.x + px - mDragStart.x, mBounds.y + py - mDragStart.y};
    const PointT<double> inRoot = GetPositionInRoot();
    // Worked out before the placement changes, because the event coordinates refer to the
    // control's position before this step.
    const PointT<double> pointer{inRoot.x + px, inRoot.y + py};
    LControl* parent = mParentRCPtr.Get();
    bool zone[2] = {false, false};
    double zoneSpeed[2] = {0.0, 0.0};

    if (mDragMode != 1 && mDragMode != 6 && parent != nullptr) {
        const RectT<double> client = parent->GetClientRect();
        // The visible part of the parent in content coordinates: a client area 300 wide, starting
        // at 0 and scrolled by 120, covers 120 to 420.
        const RectT<double> visible{client.x + parent->mScrollOffset.x, client.y + parent->mScrollOffset.y,
                                    client.width, client.height};
        RectT<double> limits = visible;
        GetDragLimits(limits);
        double low[2], high[2];
        // Moving keeps the whole control inside the limits. With limits 0 to 300 and a control at
        // 40 that is 100 wide, the offset may run from -40 to 160. A control larger than the
        // limits gets high equal to low and stays at the near side.
        if (mDragMode == 2 || mDragMode == 3) {
            low[0] = limits.x - mDragOrigin.x;
            high[0] = std::max(low[0], limits.x + limits.width - (mDragOrigin.x + mDragOrigin.width));
            low[1] = limits.y - mDragOrigin.y;
            high[1] = std::max(low[1], limits.y + limits.height - (mDragOrigin.y + mDragOrigin.height));
        } else {
            // Resizing limits the pointer rather than the control's rectangle, since only one edge
            // follows it.
            low[0] = limits.x - mDragStart.x;
            high[0] = std::max(low[0], limits.x + limits.width - mDragStart.x);
            low[1] = limits.y - mDragStart.y;
            high[1] = std::max(low[1], limits.y + limits.height - mDragStart.y);
            // The control keeps at least one pixel.
            if (mDragAxes & 0x8)
                high[0] = std::min(high[0], mDragStartSize.x - 1);
            // The far edge changes the size by the offset itself, so a control 80 wide stops at
            // -79.
            if (mDragAxes & 0x4)
                low[0] = std::max(low[0], 1 - mDragStartSize.x);
            if (mDragAxes & 0x10)
                high[1] = std::min(high[1], mDragStartSize.y - 1);
            if (mDragAxes & 0x20)
                low[1] = std::max(low[1], 1 - mDragStartSize.y);
        }
        bool clamped[2] = {false, false};
        for (std::int32_t axis = 0; axis < 2; ++axis) {
            double& value = axis == 0 ? d.x : d.y;
            // The one-pixel rule can push high below low, which std::clamp does not allow; the
            // inner max lets low win in that case.
            const double kept = std::clamp(value, low[axis], std::max(low[axis], high[axis]));
            clamped[axis] = kept != value;
            value = kept;
        }
        if (mDragMode == 3 || mDragMode == 5) {
            const PointT<double> inParent{mBounds.x + px, mBounds.y + py};
            for (std::int32_t axis = 0; axis < 2; ++axis) {
                // Collects the bits that involve this axis: 1, 4 and 8 for x, 2, 0x10 and 0x20 for
                // y. An axis already stopped at its limit does not scroll.
                const std::int32_t mask = axis == 0 ? 0xd : 0x32;
                if ((mDragAxes & mask) == 0 || clamped[axis])
                    continue;
                const double start = axis == 0 ? visible.x : visible.y;
                const double length = axis == 0 ? visible.width : visible.height;
                const double limitStart = axis == 0 ? limits.x : limits.y;
                const double limitLength = axis == 0 ? limits.width : limits.height;
                const double p = axis == 0 ? inParent.x : inParent.y;
                const bool farSide = p > start + length / 2;
                const double gap = farSide ? (start + length) - (limitStart + limitLength) : limitStart - start;
                // The band shrinks by the distance between the limit and the visible edge: a gap
                // of 12 leaves 18 pixels, and a gap of 30 or more leaves none.
                const double width = std::clamp(std::round(kEdgeZone - std::fabs(gap)), 0.0, kEdgeZone);
                const double depth = farSide ? p - (start + length - width) : (start + width) - p;
                if (width > 0 && depth > 0) {
                    zone[axis] = true;
                    // Speed in pixels per second grows with depth, negative towards the start. In
                    // a visible range of 0 to 300 with a full band, a pointer at 280 is 10 deep
                    // and scrolls at 165; at 5 it is 25 deep and scrolls at -390.
                    zoneSpeed[axis] = (depth + 1) * 15.0 * (farSide ? 1 : -1);
                }
            }
        }
        // Stored after clamping, so OffsetDrag advances the start only by what was really allowed.
        mDragOffset = d;
    }

    if (mDragMode >= 1 && mDragMode <= 5 && mLayoutRCPtr) {
        const PointT<double> parentScroll = parent ? parent->mScrollOffset : PointT<double>{};
        for (std::int32_t axis = 0; axis < 2; ++axis) {
            PositionSpec position;
            SizeSpec size;
            if (GetAxisPlacement(axis, position, size) < 0)
                continue;
            const double delta = axis == 0 ? d.x : d.y;
            const double origin = axis == 0 ? mDragOrigin.x : mDragOrigin.y;
            const double extent = axis == 0 ? mDragOrigin.width : mDragOrigin.height;
            // The offset contains any scrolling of the parent since the drag began, but a docked
            // placement does not count it, so it has to be subtracted there.
            const double scrollChange =
                position.docked ? (axis == 0 ? parentScroll.x - mDragParentScroll.x : parentScroll.y - mDragParentScroll.y)
                                : 0.0;
            if (mDragMode <= 3) {
                if ((mDragAxes & (axis + 1)) == 0)
                    continue;
                position.absOffset = origin + delta - scrollChange;
            } else {
                const std::int32_t nearEdge = axis == 0 ? 0x8 : 0x10;
                const std::int32_t farEdge = axis == 0 ? 0x4 : 0x20;
                // The near edge moves the position and takes the same amount off the size, leaving
                // the far edge still: 100 with size 80 and an offset of 10 becomes 110 with size
                // 70. If both edge bits are set, the near edge wins.
                if (mDragAxes & nearEdge) {
                    position.absOffset = origin + delta - scrollChange;
                    size.absOffset = extent - delta;
                } else if (mDragAxes & farEdge) {
                    size.absOffset = extent + delta;
                } else {
                    continue;
                }
            }
            SetAxisPlacement(axis, position, size);
        }
    } else if (mDragMode == 6) {
        const double dt = static_cast<double>(mMoveTime - mPreviousMoveTime) / 1000.0;
        // Two moves with the same time stamp would divide by zero. Skipping the second leaves
        // mDragOffset alone, so its distance is counted with the next move.
        if (dt > 0) {
            const RectT<double> content = parent ? parent->GetContentExtent() : GetContentExtent();
            const PointT<double> previousOffset = mDragOffset;
            mDragOffset = d;
            for (std::int32_t axis = 0; axis < 2; ++axis) {
                const double previous = axis == 0 ? previousOffset.x : previousOffset.y;
                const double now = axis == 0 ? d.x : d.y;
                // Reversed on purpose: content follows the pointer, so a pointer moving 5 to the
                // right lowers the scroll offset by 5.
                const double change = previous - now;
                double& velocity = axis == 0 ? mDragVelocity.x : mDragVelocity.y;
                const double measured = change / dt;
                // The first sample, or one after a pause of 0.2 seconds or more, is taken as it
                // is; others are averaged to smooth jitter. A velocity of 100 and a measured 300
                // give 200.
                velocity = (velocity == 0.0 || dt >= 0.2) ? measured : (velocity + measured) / 2;
                if ((mDragAxes & (axis + 1)) != 0 && change != 0) {
                    PointT<double> offset = mScrollOffset;
                    double& value = axis == 0 ? offset.x : offset.y;
                    const double start = axis == 0 ? content.x : content.y;
                    const double length = axis == 0 ? content.width : content.height;
                    value = std::clamp(value + change, start, start + length);
                    SetScrollOffset(offset);
                }
            }
        }
    }

    LControl* container = parent;
    if (mDragMode == 1) {
        container = nullptr;
        if (const RCPtr<LRootWindow>& root = GetRootWindow()) {
            // Without this the hit test would find the dragged control itself instead of what lies
            // under it.
            mExcludedFromHitTest = true;
            PointT<int> local{};
            const RCPtr<LControl> under =
                root->HitTest({static_cast<int>(std::round(pointer.x)), static_cast<int>(std::round(pointer.y))},
                              false, local);
            mExcludedFromHitTest = false;
            RCPtr<LControl> candidate = under ? under->FindDropTarget(hold, pointer) : RCPtr<LControl>();
            IApplicationServices& app = GetApplicationServices();
            if (candidate.Get() == mDropTarget.Get()) {
                if (mDropTarget)
                    mDropTarget->OnDragOver(hold, pointer);
                else
                    root->SetCursor(app.GetCursor(u"UI_CURSOR_NO_DROP"));
            } else {
                // The old target stops scrolling and gets its leave call before the reference is
                // replaced; the new one gets enter before its first over.
                if (mDropTarget) {
                    mDropTarget->StopAutoScroll(0);
                    mDropTarget->StopAutoScroll(1);
                    mDropTarget->OnDragLeave(hold);
                }
                HoldTreeReference(mDropTarget, candidate.Get());
                if (mDropTarget) {
                    root->SetCursor(app.GetCursor(u"UI_CURSOR_DROP_MOVE"));
                    mDropTarget->OnDragEnter(hold);
                    mDropTarget->OnDragOver(hold, pointer);
                } else {
                    root->SetCursor(app.GetCursor(u"UI_CURSOR_NO_DROP"));
                }
            }
            container = mDropTarget.Get();
        }
    }
    if (container != nullptr && mDragMode != 6) {
        bool any = false;
        for (std::int32_t axis = 0; axis < 2; ++axis) {
            if (!zone[axis]) {
                container->StopAutoScroll(axis);
                continue;
            }
            any = true;
            const RectT<double> content = container->GetContentExtent();
            const double low = axis == 0 ? content.x : content.y;
            const double high = low + (axis == 0 ? content.width : content.height);
            // Calling this on each step is fine while scrolling runs: it only refreshes speed,
            // range and drag target.
            container->StartAutoScroll(axis, zoneSpeed[axis], high, low, hold);
        }
        (void)any;
    }
    // Runs with the step flag still set, so a move caused by the handler is ignored rather than
    // nested.
    OnDragMoved(event);
    mInDragStep = false;
}

void LControl::OnDragMoved(const RCPtr<LPointWithModifiersParam>&) {}

// Mode 1 restores the layout before the drop, so the target receives the control with its own
// clipping and docking. Other modes only stop the parent's scrolling.
void LControl::EndDrag()
{
    const RCPtr<LControl> hold(this);
    if (mDragMode == 1) {
        if (const RCPtr<LRootWindow>& root = GetRootWindow())
            root->SetCursor(GetApplicationServices().GetDefaultCursor());
        if (mDragRestoreClip)
            SetClip(true);
        const PointT<double> parentScroll = mParentRCPtr ? mParentRCPtr->mScrollOffset : PointT<double>{};
        for (std::int32_t axis = 0; axis < 2; ++axis) {
            if (axis == 0 ? mDragXWasFixed : mDragYWasFixed)
                continue;
            PositionSpec position;
            SizeSpec size;
            if (GetAxisPlacement(axis, position, size) < 0)
                continue;
            position.docked = false;
            // Uses the parent's scroll as it is now, not as at the start: a docked offset of 150
            // with the parent scrolled to 80 becomes 230.
            position.absOffset += axis == 0 ? parentScroll.x : parentScroll.y;
            SetAxisPlacement(axis, position, size);
        }
        if (mDropTarget) {
            // The member is cleared before the callbacks, so code they run sees no current target,
            // while the local reference keeps the target alive through both calls.
            const RCPtr<LControl> target = mDropTarget;
            DropTreeReference(mDropTarget);
            target->StopAutoScroll(0);
            target->StopAutoScroll(1);
            target->DropControl(hold);
            target->OnDragLeave(hold);
        }
    } else if (mParentRCPtr) {
        mParentRCPtr->StopAutoScroll(0);
        mParentRCPtr->StopAutoScroll(1);
    }
}

// Searches from this control for one that accepts the dragged control. It goes up through parents
// while they clip; a control that does not clip may reach outside its parent, so there the hit
// test is repeated with the passed controls hidden. Returns null when nothing accepts.
RCPtr<LControl> LControl::FindDropTarget(const RCPtr<LControl>& dragged, const PointT<double>& point)
{
    RCPtr<LControl> candidate(this);
    std::vector<RCPtr<LControl>> passed;
    const RCPtr<LRootWindow>& root = GetRootWindow();
    while (candidate) {
        if (candidate->AcceptsDroppedControl(dragged))
            return candidate;
        if (candidate->GetClipFlag()) {
            candidate = candidate->mParentRCPtr;
            continue;
        }
        // Meeting a passed control again means no progress is possible, and without a root there
        // is nothing to hit test.
        if (std::find(passed.begin(), passed.end(), candidate) != passed.end() || !root)
            return {};
        candidate->CollectNonClipping(passed, false, true);
        if (std::find(passed.begin(), passed.end(), candidate) == passed.end())
            passed.push_back(candidate);
        if (dragged)
            dragged->mExcludedFromHitTest = true;
        for (const RCPtr<LControl>& c : passed)
            c->mExcludedFromHitTest = true;
        PointT<int> local{};
        const RCPtr<LControl> found = root->HitTest(
            {static_cast<int>(std::round(point.x)), static_cast<int>(std::round(point.y))}, false, local);
        // Reset before any return below, otherwise these controls would stay invisible to later
        // hit tests.
        for (const RCPtr<LControl>& c : passed)
            c->mExcludedFromHitTest = false;
        if (dragged)
            dragged->mExcludedFromHitTest = false;
        if (std::find(passed.begin(), passed.end(), found) != passed.end())
            return {};
        candidate = found;
    }
    return {};
}

// Refusing by default makes FindDropTarget pass over plain controls. A class that accepts must
// also supply DropControl, whose default fails.
bool LControl::AcceptsDroppedControl(const RCPtr<LControl>&)
{
    return false;
}

std::int32_t LControl::GetDropScrollEdges(const RCPtr<LControl>&)
{
    return 0;
}

// By default the limits stay at the parent's visible area that OnMouseDrag passes in.
void LControl::GetDragLimits(RectT<double>&) {}
void LControl::OnDragEnter(const RCPtr<LControl>&) {}
void LControl::OnDragOver(const RCPtr<LControl>&, const PointT<double>&) {}
void LControl::OnDragLeave(const RCPtr<LControl>&) {}

KWRESULT LControl::DropControl(const RCPtr<LControl>&)
{
    return E_FAIL;
}

KWRESULT LControl::StartAutoScroll(std::int32_t axis, double speed, double maximum, double minimum,
                                   const RCPtr<LControl>& dragTarget)
{
    if (axis != 0 && axis != 1)
        return E_INVALIDARG;
    mAutoScrollSpeed[axis] = speed;
    mAutoScrollMax[axis] = maximum;
    mAutoScrollMin[axis] = minimum;
    mAutoScrollDragTarget[axis] = dragTarget;
    // The clock and the idle request are set up only on the first call of a run, so each
    // AcquireIdle is matched by one ReleaseIdle in StopAutoScroll.
    if (!mAutoScrolling[axis]) {
        mAutoScrolling[axis] = true;
        mAutoScrollTime[axis] = GetApplicationServices().GetElapsedSeconds();
        AcquireIdle();
    }
    return 0;
}

KWRESULT LControl::StopAutoScroll(std::int32_t axis)
{
    if (axis != 0 && axis != 1)
        return E_INVALIDARG;
    // Released even when the axis is not scrolling, so no reference to the dragged control
    // lingers.
    mAutoScrollDragTarget[axis] = nullptr;
    // Returning here keeps a repeated stop from releasing idle twice.
    if (!mAutoScrolling[axis])
        return 1;
    mAutoScrolling[axis] = false;
    mAutoScrollActive[axis] = false;
    ReleaseIdle();
    return 0;
}

void LControl::AutoScrollStep(std::int32_t axis)
{
    IApplicationServices& app = GetApplicationServices();
    const double now = app.GetElapsedSeconds();
    const double elapsed = now - mAutoScrollTime[axis];
    // Speed is per second: 165 over 0.2 seconds moves 33 pixels.
    const double step = std::round(elapsed * mAutoScrollSpeed[axis]);
    mAutoScrollTime[axis] = now;
    if (step != 0) {
        PointT<double> offset = mScrollOffset;
        double& value = axis == 0 ? offset.x : offset.y;
        // Ordering the bounds here lets callers pass minimum and maximum either way round.
        value = std::clamp(value + step, std::min(mAutoScrollMin[axis], mAutoScrollMax[axis]),
                           std::max(mAutoScrollMin[axis], mAutoScrollMax[axis]));
        SetScrollOffset(offset);
        // The pointer may be at rest while the content moves, so a move is made up for the dragged
        // control. The local copy matters because OnMouseDrag can stop this scrolling and clear
        // the member.
        if (const RCPtr<LControl> target = mAutoScrollDragTarget[axis]) {
            if (const RCPtr<LRootWindow>& root = GetRootWindow()) {
                const PointT<int> pointer = root->GetMousePosition();
                const PointT<double> origin = target->GetPositionInRoot();
                target->OnMouseDrag(LPointWithModifiersParam::Create(
                    static_cast<int>(std::round(pointer.x - origin.x)), static_cast<int>(std::round(pointer.y - origin.y)),
                    root->GetModifierFlags(), 0));
            }
        }
    }
    // Checked after the move above, which may have ended the scrolling.
    if (mAutoScrollActive[axis] && mAutoScrolling[axis]) {
        // Millisecond stamps wrap at 2^32: only their difference counts.
        const std::uint32_t sinceRelease = app.GetTimeMs() - mReleaseTime;
        if (sinceRelease > 1000u) {
            const double slow = std::round(elapsed * mAutoScrollDeceleration);
            double& speed = mAutoScrollSpeed[axis];
            // Stops once the reduction would reach or pass zero, so the direction never flips.
            // Otherwise the speed shrinks towards zero: -300 with a reduction of 40 becomes -260.
            if (std::fabs(speed) <= slow)
                StopAutoScroll(axis);
            else
                speed -= speed > 0 ? slow : -slow;
        }
    }
}

} // namespace KW
