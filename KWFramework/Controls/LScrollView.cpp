/*
 * Scrolls a client area that may be larger than its control and keeps the extent, the offset and
 * two bars in agreement. UpdateScrollBars is the centre: it decides which bars are needed, resizes
 * them, sets their ranges and reports a changed client rect. Bar values enter through
 * OnScrollBarValueChange and become offsets, while ShowOffsetOnBars sends offsets back with the
 * handler muted. Layout, children and bars call into one another, so mUpdating, mScrolling,
 * mBoundsChanging and mApplyingDescriptor cut the loops. Initialize creates the handler before
 * binding the bars, and a null handler marks a view that is not ready.
 */
#include "KWFramework/Controls/LScrollView.h"

#include "KWFramework/Application/LMouseWheelParam.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LScrollbar.h"
#include "KWFramework/Notification/CAutoNotificationDisabler.h"

#include <algorithm>
#include <cmath>

namespace KW {

namespace {

// The scroll range of an axis whose extent is zero or less. Doubles hold whole numbers exactly up
// to this size, so whole pixel offsets below it lose nothing.
constexpr double kUnboundedExtent = 4503599627370496.0; // 2^52

} // namespace

LScrollView::LScrollView(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LScrollView::~LScrollView()
{
    mCornerRCPtr = nullptr;
    mHBarRCPtr = nullptr;
    mVBarRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

// SetClientExtent calls this virtual after storing a new extent, which gives a subclass with its
// own content a place to lay it out.
KWRESULT LScrollView::RefreshLayout()
{
    return UpdateScrollBars();
}

void LScrollView::OnClientRectChanged() {}

void LScrollView::OnScrollBarVisibilityChanged(std::int32_t) {}

// SetScrollBarVisible hides a bar by giving it no breadth, so the visible flag alone does not tell
// and the bounds are tested too.
bool LScrollView::IsBarShown(const LControl* bar)
{
    return bar != nullptr && bar->GetLayout() && bar->GetLayout()->visible && bar->GetBounds().width > 0 &&
           bar->GetBounds().height > 0;
}

KWRESULT LScrollView::Initialize()
{
    const KWRESULT result = LControl::Initialize();
    if (result < 0)
        return result;
    // BindScrollBars registers on this handler, so it has to exist first.
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    mCornerRCPtr = GetChild(u"corner");
    mHBarRCPtr = FindChildAs<LScrollbar>(this, u"hBar");
    mVBarRCPtr = FindChildAs<LScrollbar>(this, u"vBar");
    return BindScrollBars() < 0 ? E_FAIL : 0;
}

// Records the full breadth of both bars. It is kept in fields because a hidden bar's size is
// written as 0 and could not tell how wide to become again. SetDescriptor runs this a second time,
// when the layout may be a new one.
KWRESULT LScrollView::BindScrollBars()
{
    if (mCornerRCPtr && mCornerRCPtr->GetLayout()) {
        const LLayoutDescriptor& layout = *mCornerRCPtr->GetLayout();
        // A size tied to a sibling is worked out from that sibling's bounds: relOffset 1.0, an
        // extent of 16 and absOffset 2 give 18. If the sibling is not found, the old breadth stays
        // and the result is still true.
        auto breadth = [&](const SizeSpec& size, double& out) -> bool {
            if (size.kind == SizeSelf) {
                out = size.absOffset;
                return true;
            }
            if (size.kind == SizeSiblingWidth || size.kind == SizeSiblingHeight) {
                if (const RCPtr<LControl>& other = GetChild(size.name)) {
                    const double extent =
                        size.kind == SizeSiblingWidth ? other->GetBounds().width : other->GetBounds().height;
                    out = size.relOffset * extent + size.absOffset;
                }
                return true;
            }
            return false;
        };
        if (!breadth(layout.x.size, mVBarWidth))
            return E_FAIL;
        breadth(layout.y.size, mHBarHeight);
    } else if (!mCornerRCPtr) {
        // Clearing the breadths makes the tests for 0.0 below take them from the bars themselves.
        mVBarWidth = 0.0;
        mHBarHeight = 0.0;
    }
    if (mHBarRCPtr) {
        // Registration belongs to the first binding; a rebind after creation finds it already in
        // place.
        if (!mCreated)
            mNotificationHandlerRCPtr->RegisterForNotification(&LScrollView::OnScrollBarValueChange,
                                                               RCPtr<LControl>(mHBarRCPtr.Get()), u"NID_VALUE_CHANGE");
        if (mHBarHeight == 0.0 && mHBarRCPtr->GetLayout())
            mHBarHeight = mHBarRCPtr->GetLayout()->y.size.absOffset;
    }
    if (mVBarRCPtr) {
        if (!mCreated)
            mNotificationHandlerRCPtr->RegisterForNotification(&LScrollView::OnScrollBarValueChange,
                                                               RCPtr<LControl>(mVBarRCPtr.Get()), u"NID_VALUE_CHANGE");
        if (mVBarWidth == 0.0 && mVBarRCPtr->GetLayout())
            mVBarWidth = mVBarRCPtr->GetLayout()->x.size.absOffset;
    }
    UpdateScrollBars();
    return 0;
}

// Turns the two parameters into mode bits, 1 for the width and 2 for the height, so both together
// give 3. Without a parameter table the present mode stays.
KWRESULT LScrollView::ProcessCreateParams()
{
    const KWRESULT result = LControl::ProcessCreateParams();
    const LCreateParamTable* table = mDescriptorRCPtr ? mDescriptorRCPtr->GetCreateParams().Get() : nullptr;
    if (table == nullptr)
        return result;
    WideString text;
    std::int32_t mode = 0;
    if (FindCreateParam(table, u"AUTO_CLIENT_EXTENT_X", text) && IsCreateParamTrue(text))
        mode |= 1;
    if (FindCreateParam(table, u"AUTO_CLIENT_EXTENT_Y", text) && IsCreateParamTrue(text))
        mode |= 2;
    mAutoExtentMode = mode;
    mAutoExtraWidth = 0;
    mAutoExtraHeight = 0;
    UpdateAutoClientExtent();
    return result;
}

// Mode 0 switches automatic sizing off and leaves the last extent in place. The extras are added
// to the children's size: children reaching x 480 with an extraWidth of 20 give an extent of 500.
KWRESULT LScrollView::SetAutoClientExtent(std::int32_t mode, std::int32_t extraWidth, std::int32_t extraHeight)
{
    mAutoExtentMode = mode;
    mAutoExtraWidth = extraWidth;
    mAutoExtraHeight = extraHeight;
    UpdateAutoClientExtent();
    return 0;
}

KWRESULT LScrollView::SetClientExtent(double width, double height)
{
    constexpr double kEpsilon = 2.220446049250313e-15;
    // An unchanged extent ends here, which stops the circle of a layout pass measuring the extent
    // and the extent asking for a layout pass.
    if (std::fabs(width - mClientExtentWidth) < kEpsilon && std::fabs(height - mClientExtentHeight) < kEpsilon)
        return 1;
    // Stored before RefreshLayout, so that a nested call with the same numbers stops at the test
    // above.
    mClientExtentWidth = width;
    mClientExtentHeight = height;
    const RCPtr<LControl> self(this);
    RefreshLayout();
    Notify(u"NID_CLIENT_EXTENT_CHANGE");
    return 0;
}

// The corner's width stands for the vertical bar's breadth and its height for the horizontal
// bar's. These are current bounds, unlike mVBarWidth and mHBarHeight, which keep the unscaled full
// breadth while a bar is hidden.
PointT<double> LScrollView::GetScrollBarBreadths() const
{
    if (mCornerRCPtr)
        return {mCornerRCPtr->GetBounds().width, mCornerRCPtr->GetBounds().height};
    return {mVBarRCPtr ? mVBarRCPtr->GetBounds().width : 0.0, mHBarRCPtr ? mHBarRCPtr->GetBounds().height : 0.0};
}

RectT<double> LScrollView::GetClientRect()
{
    RectT<double> rect = GetLookClientRect(-1);
    if (IsBarShown(mVBarRCPtr.Get()))
        rect.width = std::max(0.0, rect.width - GetScrollBarBreadths().x);
    if (IsBarShown(mHBarRCPtr.Get()))
        rect.height = std::max(0.0, rect.height - GetScrollBarBreadths().y);
    return rect;
}

// Gives the range the offset may move in, not the size of the content: an extent of 1000 in a
// client width of 300 leaves 700. Content that fits leaves 0.
RectT<double> LScrollView::GetContentExtent()
{
    const RectT<double> client = GetClientRect();
    const double w = mClientExtentWidth <= 0.0 ? kUnboundedExtent : std::max(0.0, mClientExtentWidth - client.width);
    const double h =
        mClientExtentHeight <= 0.0 ? kUnboundedExtent : std::max(0.0, mClientExtentHeight - client.height);
    return {0.0, 0.0, w, h};
}

// Finds the farthest right and bottom edges of the children, at least 0. A child docked on an axis
// is left out there, because its size follows the view and the extent would come to depend on
// itself.
PointT<double> LScrollView::GetChildrenSize() const
{
    double right = 0.0;
    double bottom = 0.0;
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i) {
        const RCPtr<LControl>& child = mChildren.GetAt(i);
        const RectT<double>& b = child->GetBounds();
        if (!child->IsDocked(0))
            right = std::max(right, RoundHalfAway(b.x + b.width));
        if (!child->IsDocked(1))
            bottom = std::max(bottom, RoundHalfAway(b.y + b.height));
    }
    return {right, bottom};
}

// An axis with a named maxSize is limited by its children; otherwise the layout's number is scaled
// and used.
PointT<double> LScrollView::GetMaxSize()
{
    PointT<double> result = LControl::GetMaxSize();
    if (!mLayoutRCPtr)
        return result;
    const PointT<double> children = GetChildrenSize();
    result.x = !mLayoutRCPtr->x.maxSize.named ? mLayoutRCPtr->x.maxSize.absOffset * GetScaleFactor() : children.x;
    result.y = !mLayoutRCPtr->y.maxSize.named ? mLayoutRCPtr->y.maxSize.absOffset * GetScaleFactor() : children.y;
    return result;
}

// The part to draw starts at the scroll offset and takes the smaller of children and client area:
// children reaching 500 in a client width of 300 give 300. The floor of 1 keeps the size from
// becoming empty.
RectT<double> LScrollView::GetRenderExtent()
{
    const RectT<double> children = GetChildrenExtent();
    const bool hasLook = GetActiveLookIndex() >= 0;
    const RectT<double> client = hasLook ? GetLookClientRect(-1) : RectT<double>{0, 0, mBounds.width, mBounds.height};
    return {std::max(0.0, mScrollOffset.x), std::max(0.0, mScrollOffset.y),
            std::max(1.0, std::min(children.x + children.width, client.width)),
            std::max(1.0, std::min(children.y + children.height, client.height))};
}

bool LScrollView::MayScrollTo(const PointT<double>&)
{
    return true;
}

const PointT<double>& LScrollView::SetScrollOffset(const PointT<double>& offset)
{
    // The rounded offset serves the comparison and the question, so a move that rounds to the
    // present offset is not put to MayScrollTo. The base class gets the offset as passed.
    const PointT<double> rounded{std::round(offset.x), std::round(offset.y)};
    // The owner, asked, may drop the view: it lives until its move is done.
    const RCPtr<LControl> hold(this);
    if ((rounded.x != mScrollOffset.x || rounded.y != mScrollOffset.y) && !MayScrollTo(rounded)) {
        // A bar that caused this call already shows the refused value and has to be set back.
        ShowOffsetOnBars(mScrollOffset);
        return mScrollOffset;
    }
    // While this is set, OnChildInvalidated skips its extent and bar updates.
    mScrolling = 1;
    const PointT<double>& result = LControl::SetScrollOffset(offset);
    mScrolling = 0;
    return result;
}

KWRESULT LScrollView::UpdateScrollBars()
{
    // The steps below resize bars and may change the extent, and both can lead back here. The
    // nested call ends at once and the outer pass finishes the work.
    if (mUpdating)
        return 1;
    mUpdating = 1;
    const RCPtr<LControl> self(this);
    const double s = GetScaleFactor();
    const double V = mVBarWidth * s;
    const double H = mHBarHeight * s;
    bool vShown;
    bool hShown;
    if (mCornerRCPtr) {
        vShown = mCornerRCPtr->GetBounds().width > 0;
        hShown = mCornerRCPtr->GetBounds().height > 0;
    } else {
        vShown = mVBarRCPtr && mVBarRCPtr->GetBounds().width > 0;
        hShown = mHBarRCPtr && mHBarRCPtr->GetBounds().height > 0;
    }
    const bool vBarBefore = IsBarShown(mVBarRCPtr.Get());
    const bool hBarBefore = IsBarShown(mHBarRCPtr.Get());
    const RectT<double> client = GetClientRect();
    // The client rect already excludes a shown bar. Adding its breadth back gives the room without
    // bars, so the decision does not depend on which bars are on now.
    const double fullWidth = client.width + (vShown ? V : 0.0);
    const double fullHeight = client.height + (hShown ? H : 0.0);
    UpdateAutoClientExtent();
    // A bar takes room from the other axis. With 300 by 200 of room and breadths of 16, an extent
    // of 290 by 500 needs the vertical bar, and 290 then exceeds the remaining 284, so it needs
    // both. An extent of 310 by 190 needs the horizontal bar first, and the last test then finds
    // 190 above 184. No further test is needed, since needH is already on there.
    bool needV = mClientExtentHeight > fullHeight;
    const bool needH = mClientExtentWidth > fullWidth - (needV ? V : 0.0);
    if (needH && !needV)
        needV = mClientExtentHeight > fullHeight - H;
    SetScrollBarVisible(1, needV);
    SetScrollBarVisible(0, needH);
    // Ranges follow visibility because they use the client rect that the bars leave over.
    UpdateScrollBarRanges();
    if (IsBarShown(mVBarRCPtr.Get()) != vBarBefore)
        OnScrollBarVisibilityChanged(1);
    if (IsBarShown(mHBarRCPtr.Get()) != hBarBefore)
        OnScrollBarVisibilityChanged(0);
    const RectT<double> after = GetClientRect();
    RectT<double> before = client;
    if (after.x != before.x || after.y != before.y || after.width != before.width || after.height != before.height)
        OnClientRectChanged();
    // Children may have moved with the client rect. The guard is still set, so a changed extent is
    // stored and announced while a nested UpdateScrollBars returns at once.
    UpdateAutoClientExtent();
    mUpdating = 0;
    return 0;
}

void LScrollView::SetScrollBarVisible(std::int32_t axis, bool show)
{
    const RCPtr<LScrollbar>& bar = axis == 0 ? mHBarRCPtr : mVBarRCPtr;
    if (!bar)
        return;
    // While a descriptor is applied the size is written even if the bar looks right, since the
    // layout that held the earlier size may have been replaced.
    if (IsBarShown(bar.Get()) == show && !mApplyingDescriptor)
        return;
    // With a corner present the corner is resized instead of the bar, so the bar's layout has to
    // follow the corner.
    const RCPtr<LControl> target = mCornerRCPtr ? mCornerRCPtr : RCPtr<LControl>(bar.Get());
    const std::int32_t sizeAxis = axis == 0 ? 1 : 0;
    const double breadth = (axis == 0 ? mHBarHeight : mVBarWidth) * GetScaleFactor();
    PositionSpec position;
    SizeSpec size;
    if (target->GetAxisPlacement(sizeAxis, position, size) < 0)
        return;
    size.kind = SizeSelf;
    size.name = WideString();
    size.relOffset = 0.0f;
    size.absOffset = show ? std::trunc(breadth) : 0.0;
    target->SetAxisPlacement(sizeAxis, position, size);
}

void LScrollView::UpdateScrollBarRanges()
{
    const RectT<double> client = GetClientRect();
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        const RCPtr<LScrollbar> bar = axis == 0 ? mHBarRCPtr : mVBarRCPtr;
        if (!bar || !bar->GetParent())
            continue;
        if (axis == 1 && ScrollsByRows()) {
            // Row mode counts whole rows: an extent of 400, rows of 20 and a client height of 110
            // give n = 20 and v = 5. The range is 15 rows, a line step 1/15, a page 5/15, and the
            // thumb fills a quarter of its channel. Dropping the partly visible row from v lets
            // the last row scroll fully into view.
            const std::int64_t n = static_cast<std::int64_t>(mClientExtentHeight / mRowHeight);
            const std::int64_t v = static_cast<std::int64_t>(client.height / mRowHeight);
            double proportion;
            if (n > v) {
                bar->mLineStep = 1.0 / double(n - v);
                bar->mPageStep = std::min(1.0, bar->mLineStep * double(v));
                proportion = double(v) / double(n);
            } else {
                bar->mLineStep = 1.0;
                bar->mPageStep = std::min(1.0, double(v));
                proportion = 1.0;
            }
            bar->mThumbProportion = proportion;
            bar->UpdateThumbSize();
            // Read before the range changes, so the bar stays on its row or, if the list became
            // shorter, moves to the last possible one.
            const double r = bar->ValueFromNormalized(bar->GetValue());
            const double range = n > v ? double(n - v) : 0.0;
            bar->SetValueRange(0.0, range, 0);
            bar->SetValue(bar->NormalizedFromValue(std::min(range, r)));
            continue;
        }
        const double E = axis == 0 ? mClientExtentWidth : mClientExtentHeight;
        const double C = axis == 0 ? client.width : client.height;
        float proportion = 1.0f;
        float page = 1.0f;
        // In pixel mode an extent of 1000 and a client size of 200 give a proportion of 0.2, a
        // page of 200/800 = 0.25 and a line step of 0.025, which is 20 of the 800 pixels. The test
        // also keeps the divisor above zero.
        if (E > C) {
            proportion = static_cast<float>(C / E);
            page = std::clamp(static_cast<float>(C / (E - C)), 0.0f, 1.0f);
        }
        bar->SetValueRange(0.0, E - C, 0);
        bar->mThumbProportion = proportion;
        bar->UpdateThumbSize();
        bar->mPageStep = page;
        bar->mLineStep = page / 10.0;
        // Moves the view to where its bar now stands. Content that fits gives 0, so a view whose
        // content shrank returns to its start.
        const double o = std::max(0.0, RoundHalfAway(std::max(0.0, E - C) * bar->GetValue()));
        const double current = axis == 0 ? mScrollOffset.x : mScrollOffset.y;
        if (o != current)
            SetScrollOffset(axis == 0 ? PointT<double>{o, mScrollOffset.y} : PointT<double>{mScrollOffset.x, o});
    }
}

// The rows a bar's real value stands for. The bar keeps a normalised value,
// and whole rows summed from its line or page steps come back a hair short
// (3/17 of 17 rows is 2.9999999999999996): a value that close to a whole row
// is that row, anything else is its integer part.
double LScrollView::WholeRows(double rows)
{
    // Above one row the tolerance grows with the number: it is 0.001 at row 1,000,000. A value of
    // 2.6 is too far from 3 and becomes 2.
    constexpr double kTolerance = 1e-9;
    const double nearest = std::round(rows);
    if (std::fabs(rows - nearest) <= kTolerance * std::max(1.0, std::fabs(nearest)))
        return nearest;
    return std::trunc(rows);
}

NHRESULT LScrollView::OnScrollBarValueChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    LNotificationDistributor* sender = distributor.Get();
    const bool horizontal = mHBarRCPtr && sender == static_cast<LNotificationDistributor*>(mHBarRCPtr.Get());
    const bool vertical = mVBarRCPtr && sender == static_cast<LNotificationDistributor*>(mVBarRCPtr.Get());
    if (!horizontal && !vertical)
        return 1;
    const RCPtr<LScrollbar>& bar = horizontal ? mHBarRCPtr : mVBarRCPtr;
    const double r = bar->ValueFromNormalized(bar->GetValue());
    double offset = RoundHalfAway(r);
    // Row mode lands on a row boundary: a real value of 2.9999999999999996 with rows of 20 gives
    // 60.
    if (vertical && ScrollsByRows())
        offset = WholeRows(r) * mRowHeight;
    SetScrollOffset(horizontal ? PointT<double>{offset, mScrollOffset.y} : PointT<double>{mScrollOffset.x, offset});
    return 1;
}

void LScrollView::ScrollRenderCache(const PointT<double>& oldOffset, const PointT<double>& newOffset)
{
    ShowOffsetOnBars(newOffset);
    LControl::ScrollRenderCache(oldOffset, newOffset);
}

void LScrollView::ShowOffsetOnBars(const PointT<double>& newOffset)
{
    const RectT<double> client = GetClientRect();
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        const RCPtr<LScrollbar>& bar = axis == 0 ? mHBarRCPtr : mVBarRCPtr;
        if (!bar || !mNotificationHandlerRCPtr)
            continue;
        const RCPtr<LNotificationDistributor> distributor(bar.Get());
        if (!mNotificationHandlerRCPtr->IsRegisteredForNotification(distributor, u"NID_VALUE_CHANGE"))
            continue;
        // Without the mute, SetValue would reach OnScrollBarValueChange and scroll again. A bar
        // whose thumb is being dragged stores the value and applies it when the drag ends.
        CAutoNotificationDisabler<LScrollView> mute(mNotificationHandlerRCPtr, distributor, u"NID_VALUE_CHANGE");
        double range;
        double offset;
        if (axis == 1 && ScrollsByRows()) {
            // Both numbers are in rows here, to match UpdateScrollBarRanges: an offset of 60 with
            // rows of 20 in a range of 15 gives 3/15 = 0.2.
            range = bar->GetMaximum() - bar->GetMinimum();
            offset = newOffset.y / mRowHeight;
        } else {
            const double E = axis == 0 ? mClientExtentWidth : mClientExtentHeight;
            range = std::max(0.0, E - (axis == 0 ? client.width : client.height));
            offset = axis == 0 ? newOffset.x : newOffset.y;
        }
        bar->SetValue(range > 0.0 ? offset / range : 0.0);
    }
}

KWRESULT LScrollView::UpdateAutoClientExtent()
{
    if (mAutoExtentMode == 0)
        return 1;
    const PointT<double> children = GetChildrenSize();
    const double w = children.x + mAutoExtraWidth;
    const double h = children.y + mAutoExtraHeight;
    switch (mAutoExtentMode) {
    case 1: return SetClientExtent(w, mClientExtentHeight);
    case 2: return SetClientExtent(mClientExtentWidth, h);
    default: return SetClientExtent(w, h);
    }
}

KWRESULT LScrollView::OnMouseWheel(const RCPtr<LMouseWheelParam>& event)
{
    const bool v = IsBarShown(mVBarRCPtr.Get());
    const bool h = IsBarShown(mHBarRCPtr.Get());
    if ((!v && !h) || !event)
        return 1;
    // With both bars shown, bit 0x40 turns the wheel to the horizontal one; bit 0x08 takes the
    // page step instead of the line step. The bar clamps the value, so the ends need no test.
    const RCPtr<LScrollbar> bar = (v && h) ? ((event->mModifiers & 0x40) ? mHBarRCPtr : mVBarRCPtr)
                                           : (v ? mVBarRCPtr : mHBarRCPtr);
    const double step = (event->mModifiers & 0x08) ? bar->mPageStep : bar->mLineStep;
    bar->SetValue(event->mDirection == 0 ? bar->GetValue() + step : bar->GetValue() - step);
    return 0;
}

KWRESULT LScrollView::OnMouseWheelHorizontal(const RCPtr<LMouseWheelParam>& event)
{
    const bool v = IsBarShown(mVBarRCPtr.Get());
    const bool h = IsBarShown(mHBarRCPtr.Get());
    if ((!v && !h) || !event)
        return 1;
    // Here the horizontal bar comes first, and the vertical one serves if it is the one shown.
    const RCPtr<LScrollbar> bar = h ? mHBarRCPtr : mVBarRCPtr;
    const double step = (event->mModifiers & 0x08) ? bar->mPageStep : bar->mLineStep;
    bar->SetValue(event->mDirection == 2 ? bar->GetValue() + step : bar->GetValue() - step);
    return 0;
}

void LScrollView::OnBoundsChanging()
{
    // Children moved by a resize should not trigger updates one by one; OnBoundsChanged clears the
    // flag and updates once.
    mBoundsChanging = 1;
    LControl::OnBoundsChanging();
}

void LScrollView::OnBoundsChanged()
{
    LControl::OnBoundsChanged();
    mBoundsChanging = 0;
    // SetDescriptor calls this method again once its flag is clear, so the update is left to that
    // call.
    if (mApplyingDescriptor && mCreated)
        return;
    if (!mNotificationHandlerRCPtr)
        return;
    UpdateAutoClientExtent();
    UpdateScrollBars();
}

void LScrollView::OnChildInvalidated(LControl* child)
{
    if (!mUpdating && !mScrolling && !mBoundsChanging && child != nullptr && mNotificationHandlerRCPtr) {
        // A child docked on both axes adds nothing to GetChildrenSize, so its change cannot alter
        // the automatic extent and the bars are checked instead.
        if (child->IsDocked(0) && child->IsDocked(1))
            UpdateScrollBars();
        else
            UpdateAutoClientExtent();
    }
    LControl::OnChildInvalidated(child);
}

void LScrollView::OnChildRemoved(const RCPtr<LControl>& child, std::int32_t index)
{
    LControl::OnChildRemoved(child, index);
    if (GetRootWindow() && mNotificationHandlerRCPtr)
        UpdateAutoClientExtent();
}

KWRESULT LScrollView::SetDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    mApplyingDescriptor = 1;
    if (!mCreated) {
        const KWRESULT result = LControl::SetDescriptor(descriptor);
        mApplyingDescriptor = 0;
        return result;
    }
    // Automatic sizing is off while the base class applies the descriptor, so the extent is not
    // measured from half-changed children.
    const std::int32_t mode = mAutoExtentMode;
    mAutoExtentMode = 0;
    const KWRESULT result = LControl::SetDescriptor(descriptor);
    BindScrollBars();
    mAutoExtentMode = mode;
    if (mode != 0)
        UpdateAutoClientExtent();
    UpdateScrollBars();
    // Cleared first, or OnBoundsChanged would return before its update.
    mApplyingDescriptor = 0;
    OnBoundsChanged();
    return result;
}

} // namespace KW
