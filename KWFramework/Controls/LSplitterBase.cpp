/*
 * Turns mouse drags on the bar into edits of layout specs: the bar's own position and the size of
 * the control before it. BeginDrag works out the allowed range, saves the bar's tie and replaces
 * it with a fixed position; GetDragLimits hands that range to the control base, OnDragMoved
 * resizes the previous control from its starting size, and EndDrag writes the tie back. These
 * steps share mPreviousRCPtr, the saved offsets and the start size, so they depend on BeginDrag
 * having run first. MouseMove separately corrects a captured bar that is still tied when its
 * neighbours' limits are overstepped.
 */
#include "KWFramework/Controls/LSplitterBase.h"

#include "KWFramework/Application/LPointWithModifiersParam.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LConditionsParam.h"
#include "KWFramework/ControlBase/LLayout.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"

#include <algorithm>
#include <cmath>

namespace KW {

namespace {

// Stands for no upper limit; being finite, it keeps the arithmetic in GetDragLimits finite as
// well.
constexpr double kUnbounded = 4503599627370496.0; // 2^52
// A solved size this close to the asked one counts as not clamped.
constexpr double kSizeEpsilon = 2.220446049250313e-15;

enum class Binding { None, Size, Position };

// How a sibling follows the bar: by a size that reaches to it, or by a
// position relative to it with a size that is not fixed. The relative
// offset of the binding spec tells which side of the sibling moves.
Binding BindingOf(const LControl& sibling, std::int32_t axis, const WideString& barName, float& relOffset)
{
    PositionSpec position;
    SizeSpec size;
    if (sibling.GetAxisPlacement(axis, position, size) < 0)
        return Binding::None;
    // Size is tested before position, so a sibling that names the bar in both counts as bound by
    // size. relOffset is left untouched when neither matches.
    if (size.kind == SizeSibling && size.name == barName) {
        relOffset = size.relOffset;
        return Binding::Size;
    }
    if (position.kind == PositionSibling && position.name == barName && size.kind != SizeSelf) {
        relOffset = position.relOffset;
        return Binding::Position;
    }
    return Binding::None;
}

// Narrows [low, high] so that a sibling of size s between its minimum m and
// maximum M (none when 0 or less) keeps within them as the bar moves from
// position. A nonzero relative offset means the sibling shrinks as the bar
// moves on, zero that it shrinks as the bar moves back.
void Narrow(double position, double s, double m, double M, float relOffset, double& low, double& high)
{
    // With position 200, s 100, m 40 and M 150, a nonzero offset gives the range 150 to 260: 60
    // forward until the minimum, 50 back until the maximum. A zero offset mirrors it to 140 to
    // 250.
    if (relOffset != 0.0f) {
        high = std::min(high, position + (s - m));
        if (M > 0)
            low = std::max(low, position - (M - s));
    } else {
        low = std::max(low, position - (s - m));
        if (M > 0)
            high = std::min(high, position + (M - s));
    }
}

// Reads the absolute offset of the size spec rather than the solved bounds, because that offset is
// the quantity the drag code writes back.
double SizeSpecValue(const LControl& control, std::int32_t axis)
{
    PositionSpec position;
    SizeSpec size;
    control.GetAxisPlacement(axis, position, size);
    return size.absOffset;
}

} // namespace

LSplitterBase::LSplitterBase(const RCPtr<LControl>& parent, const WideString& name, std::uint32_t orientation)
    : LControl(parent, name), mOrientation(orientation)
{
}

LSplitterBase::~LSplitterBase()
{
    mPreviousRCPtr = nullptr;
}

KWRESULT LSplitterBase::Initialize()
{
    const KWRESULT result = LControl::Initialize();
    SetCursor(GetApplicationServices().GetCursor(mOrientation == 0 ? u"UI_CURSOR_SIZE_NS" : u"UI_CURSOR_SIZE_WE"));
    UpdateLook();
    return result;
}

void LSplitterBase::UpdateLook()
{
    // Look 6 is the disabled one. Otherwise 0 is idle, 1 is hover or a drag with the mouse off the
    // bar, and 2 is a drag with the mouse over it; focus adds 3, so a focused bar dragged under
    // the mouse gets 5.
    std::uint32_t look = 6;
    if (IsEnabled(true)) {
        const bool dragging = mCaptured && mLeftDrag;
        if (dragging)
            look = mMouseOver ? 2 : 1;
        else
            look = mMouseOver && !mCaptured ? 1 : 0;
        if (HasFocus())
            look += 3;
    }
    SelectLook(look);
}

void LSplitterBase::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    // Without a parameter the old word counts as 0, so a left drag bit set in the current
    // conditions is treated as having just come on.
    const std::uint32_t oldWord = conditions ? conditions->mOldConditions : 0;
    const std::uint32_t newWord = conditions ? conditions->mNewConditions : GetConditions();
    const bool before = (oldWord & kConditionLeftDrag) != 0;
    const bool now = (newWord & kConditionLeftDrag) != 0;
    // Only a change of the bit acts. Its fall is where the previous control is released, since
    // EndDrag reads that reference but does not clear it.
    if (now && !before)
        SetDragMode(3, mOrientation == 0 ? 2 : 1);
    else if (before && !now)
        mPreviousRCPtr = nullptr;
    UpdateLook();
}

void LSplitterBase::NarrowByBoundSiblings(double position, double& low, double& high, bool solvedSizes) const
{
    const LControl* parent = mParentRCPtr.Get();
    if (parent == nullptr || !mLayoutRCPtr)
        return;
    const std::int32_t axis = DragAxis();
    const std::int32_t order = mLayoutRCPtr->lOrder;
    const ChildControlList& siblings = parent->GetChildren();
    for (std::uint32_t i = 0; i < siblings.GetCount(); ++i) {
        const RCPtr<LControl> sibling = siblings.GetAt(i);
        // Siblings at the same or a lower layout order are skipped, as is the bar itself; what
        // they ask for does not limit the bar here.
        if (sibling.Get() == this || !sibling->GetLayout() || sibling->GetLayout()->lOrder <= order)
            continue;
        float relOffset = 0.0f;
        if (BindingOf(*sibling, axis, mName, relOffset) == Binding::None)
            continue;
        const RectT<double>& bounds = sibling->GetBounds();
        double s = axis == 0 ? bounds.width : bounds.height;
        if (solvedSizes) {
            // Only a sibling its limits hold at another size than its layout
            // asks for narrows the range, by the size it asks for.
            RectT<double> solved{};
            LLayout::SolveAxis(sibling->GetLayout().Get(), parent, nullptr, sibling->GetScaleFactor(), solved,
                               sibling.Get());
            const double asked = axis == 0 ? solved.width : solved.height;
            if (std::fabs(asked - s) < kSizeEpsilon)
                continue;
            s = asked;
        }
        // In solved mode s can lie below the minimum, which pushes the limit past the bar. A
        // sibling that asks for 30 but is held at its minimum of 50, with a nonzero offset and the
        // bar at 200, gives a high of 180: the bar has to go back by 20.
        Narrow(position, s, sibling->GetMinExtent(axis), sibling->GetMaxExtent(axis), relOffset, low, high);
    }
}

void LSplitterBase::BeginDrag()
{
    const RCPtr<LControl> hold(this);
    const std::int32_t axis = DragAxis();
    const double pos = Position();
    mDragMin = 0.0;
    mDragMax = kUnbounded;
    PositionSpec position;
    SizeSpec size;
    GetAxisPlacement(axis, position, size);
    mPreviousRCPtr = nullptr;
    // Only a position that refers to a sibling yields a control to resize. Otherwise
    // mPreviousRCPtr stays null, and OnDragMoved and EndDrag skip their work on it.
    if (position.kind == PositionSibling && mParentRCPtr)
        mPreviousRCPtr = mParentRCPtr->GetChild(position.name);
    if (mPreviousRCPtr) {
        const RCPtr<LControl> previous = mPreviousRCPtr;
        // Stay where it is, but no longer follow the control before it.
        mSavedRelOffset = position.relOffset;
        mSavedAbsOffset = position.absOffset;
        PositionSpec untied = position;
        untied.kind = PositionClient;
        untied.name = WideString();
        untied.relOffset = 0.0f;
        const double extent = axis == 0 ? mBounds.width : mBounds.height;
        double scroll = 0.0;
        if (position.docked && mParentRCPtr)
            scroll = axis == 0 ? mParentRCPtr->GetScrollOffset().x : mParentRCPtr->GetScrollOffset().y;
        // Rewrites the current place as an offset in the parent: the anchor's share of the extent
        // is added and, for a docked position, the scroll offset taken out. At 200 with anchor
        // 0.5, extent 8 and scroll 30 the offset is 200 + 4 - 30 = 174.
        untied.absOffset = pos + position.anchor * extent - scroll;
        SetAxisPlacement(axis, untied, size);

        mPreviousStartSize = SizeSpecValue(*previous, axis);
        // The bar can go back only as far as the previous control can shrink, and forward as far
        // as it can grow. At 200 with a start size of 120, a minimum of 50 and a maximum of 300,
        // the range is 130 to 380.
        mDragMin = std::max(mDragMin, pos - (mPreviousStartSize - previous->GetMinExtent(axis)));
        const double maximum = previous->GetMaxExtent(axis);
        if (maximum > 0)
            mDragMax = std::min(mDragMax, pos + (maximum - mPreviousStartSize));
    }
    NarrowByBoundSiblings(pos, mDragMin, mDragMax, false);
    LControl::BeginDrag();
    // Taken after the base's BeginDrag because it needs the drag origin of this drag, while pos is
    // still the position from before the bar was untied.
    mLimitShift = (axis == 0 ? mDragOrigin.x : mDragOrigin.y) - pos;
}

void LSplitterBase::GetDragLimits(RectT<double>& limits)
{
    // The control base keeps the dragged box inside the limits, measured in
    // layout offsets: the bar's own extent is added so that its position
    // ranges over [mDragMin, mDragMax].
    const std::int32_t axis = DragAxis();
    const double extent = axis == 0 ? mDragOrigin.width : mDragOrigin.height;
    const double low = mDragMin + mLimitShift;
    // A range of 130 to 380 with an extent of 8 gives a length of 258. If the limits cross, the
    // length falls to the bare extent, which leaves the bar no room to move. The other axis of
    // limits is not written.
    const double length = std::max(0.0, mDragMax - mDragMin) + extent;
    if (axis == 0) {
        limits.x = low;
        limits.width = length;
    } else {
        limits.y = low;
        limits.height = length;
    }
}

void LSplitterBase::OnDragMoved(const RCPtr<LPointWithModifiersParam>&)
{
    if (!mPreviousRCPtr)
        return;
    const RCPtr<LControl> previous = mPreviousRCPtr;
    const std::int32_t axis = DragAxis();
    PositionSpec position;
    SizeSpec size;
    if (previous->GetAxisPlacement(axis, position, size) < 0)
        return;
    // Computed from the start size each time, not added to the last size, so repeated moves do not
    // accumulate: a start of 120 with an offset of -30 gives 90 however many events led there.
    size.absOffset = mPreviousStartSize + (axis == 0 ? mDragOffset.x : mDragOffset.y);
    previous->SetAxisPlacement(axis, position, size);
}

void LSplitterBase::EndDrag()
{
    const RCPtr<LControl> hold(this);
    if (const RCPtr<LControl> previous = mPreviousRCPtr) {
        const std::int32_t axis = DragAxis();
        PositionSpec position;
        SizeSpec size;
        // Only the position spec is restored, with the offsets BeginDrag saved. The previous
        // control already has its new size, so following it again puts the bar where that size
        // ends.
        if (GetAxisPlacement(axis, position, size) >= 0) {
            position.kind = PositionSibling;
            position.name = previous->GetName();
            position.relOffset = mSavedRelOffset;
            position.absOffset = mSavedAbsOffset;
            SetAxisPlacement(axis, position, size);
        }
    }
    LControl::EndDrag();
}

KWRESULT LSplitterBase::MouseMove(const RCPtr<LPointWithModifiersParam>& event)
{
    // Keeps the bar alive past the base handler, since its members are read afterwards.
    const RCPtr<LControl> hold(this);
    const KWRESULT result = LControl::MouseMove(event);
    if (mCaptured)
        KeepNeighboursInRange();
    return result;
}

void LSplitterBase::KeepNeighboursInRange()
{
    if (!mParentRCPtr)
        return;
    const std::int32_t axis = DragAxis();
    const double pos = Position();
    PositionSpec position;
    SizeSpec size;
    if (GetAxisPlacement(axis, position, size) < 0)
        return;
    RCPtr<LControl> previous;
    // While a drag has the bar untied, its position kind is PositionClient, so previous stays null
    // and nothing is changed below.
    if (position.kind == PositionSibling)
        previous = mParentRCPtr->GetChild(position.name);
    double low = 0.0;
    double high = kUnbounded;
    if (previous) {
        const double s = SizeSpecValue(*previous, axis);
        low = std::max(0.0, pos - (s - previous->GetMinExtent(axis)));
        const double maximum = previous->GetMaxExtent(axis);
        if (maximum > 0)
            high = std::min(kUnbounded, pos + (maximum - s));
    }
    NarrowByBoundSiblings(pos, low, high, true);
    // Opposing limits can cross when neighbours cannot all be satisfied; swapping them makes the
    // stretch between them count as in range, so a bar already there is left alone.
    if (low > high)
        std::swap(low, high);
    double target = pos;
    if (pos < low)
        target = low;
    else if (pos > high)
        target = high;
    else
        return;
    if (target == pos || !previous)
        return;
    PositionSpec previousPosition;
    SizeSpec previousSize;
    if (previous->GetAxisPlacement(axis, previousPosition, previousSize) < 0)
        return;
    // The bar is moved indirectly, by resizing the control it follows. With the bar at 200, a high
    // of 180 and a size of 120, the size becomes 100.
    previousSize.absOffset += target - pos;
    previous->SetAxisPlacement(axis, previousPosition, previousSize);
}

} // namespace KW
