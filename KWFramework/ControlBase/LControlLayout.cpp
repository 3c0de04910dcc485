/*
 * Turns a layout descriptor into pixel bounds for a control and carries the effects of a bounds
 * change through the control tree. ApplyLayout solves both axes against the parent, the client
 * area or a named sibling, then bends the result by the minimum and maximum sizes, snaps it to
 * pixels and hands it to SetBounds. SetBounds updates the looks, then the children, then the later
 * siblings, and last tells the parent, so one change can run through much of the tree. Pass
 * counters and in-progress flags on the controls keep that recursion from repeating work.
 * Descriptor offsets are stored unscaled and multiplied by the scale factor when used, while the
 * placement and limit accessors speak in pixels.
 */
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLayout.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Renderer/LRenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace KW {

namespace {

// Extents at or below this count as empty in GetChildrenExtentRange.
constexpr double kEpsilon = 2.220446049250313e-16;
// A size change smaller than this is treated as a pure move in SetBounds, so the children are not
// laid out again for floating-point noise.
constexpr double kSizeEpsilon = 2.220446049250313e-15;

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
double R(double value)
{
    return std::round(value);
}

std::int32_t ToInt(double value)
{
    const double rounded = std::round(value);
    // The comparison is negated so that NaN also lands here and gives INT_MIN. Casting NaN or a
    // value outside the int range would be undefined behaviour, so both ends are clamped before
    // the cast: 1e12 gives INT_MAX.
    if (!(rounded > static_cast<double>(INT_MIN)))
        return INT_MIN;
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<std::int32_t>(rounded);
}

double Start(const RectT<double>& r, std::int32_t axis)
{
    return axis == 0 ? r.x : r.y;
}

double Length(const RectT<double>& r, std::int32_t axis)
{
    return axis == 0 ? r.width : r.height;
}

const LLayoutDescriptor::Axis& AxisOf(const LLayoutDescriptor& layout, std::int32_t axis)
{
    return axis == 0 ? layout.x : layout.y;
}

LLayoutDescriptor::Axis& AxisOf(LLayoutDescriptor& layout, std::int32_t axis)
{
    return axis == 0 ? layout.x : layout.y;
}

// The edge a size limit that names an extent sets on an axis, from the
// control's position, size and anchor there: the named extent ("Children"
// for all the children, else the child of that name) times the limit's
// relative part, from where that extent would start about the anchor, plus
// the limit's absolute part. None when the control has no children or the
// extent is not positive or equals the size: the limit then leaves the axis
// as it is.
std::optional<double> NamedLimitEdge(LControl& control, const SizeLimitSpec& limit, std::int32_t axis,
                                     double position, double size, double anchor, double scale)
{
    LControl::ChildControlList& children = control.GetChildren();
    if (children.GetCount() == 0)
        return std::nullopt;
    double extent = 0.0;
    if (limit.name == u"Children") {
        extent = control.GetChildrenExtentRange(0, children.GetCount() - 1, axis);
    } else if (const RCPtr<LControl>& child = control.GetChild(limit.name)) {
        // Going through the index lets one child be measured by the same range function as all of
        // them. A range of a single child also counts a child that does not clip, which the
        // "Children" range leaves out.
        const std::int32_t index = children.IndexOf(child.Get());
        extent = control.GetChildrenExtentRange(index, index, axis);
    }
    if (!(extent > 0) || extent == size)
        return std::nullopt;
    // The extent is placed about the same anchor point as the control. With position 20, size 100,
    // anchor 0.5 and extent 160, it starts at 20 + 0.5 * (100 - 160) = -10, so a relative part of
    // 1 and no absolute part give the edge 150.
    const double start = position + anchor * (size - extent);
    return limit.relOffset * extent + start + limit.absOffset * scale;
}

} // namespace

// Looks a name up among the parent's children, trying the index of the last hit before searching
// the list. The hint is a shortcut that may have gone stale, so its range and the name at that
// index are checked on each use.
const LControl* LControl::FindNamedSibling(const WideString& name) const
{
    const LControl* parent = mParentRCPtr.Get();
    if (parent == nullptr)
        return nullptr;
    const ChildControlList& list = parent->mChildren;
    if (mNamedSiblingHint < list.GetCount()) {
        const LControl* hinted = list.GetAt(mNamedSiblingHint).Get();
        if (hinted->mName == name)
            return hinted;
    }
    const LControl* found = list.FindByName(name);
    if (found != nullptr)
        mNamedSiblingHint = found->mChildIndex;
    return found;
}

// Computes both axes, despite the name, and writes whole-pixel bounds to out in the coordinates of
// the parent's client area, or of the window's client area when there is no parent. Size limits
// are not applied here. When self is a child of parent, sibling lookups go through its cached
// hint.
KWRESULT LLayout::SolveAxis(const LLayoutDescriptor* layout, const LControl* parent,
                            const TopLevelReferences* topLevel, float scale, RectT<double>& out, const LControl* self)
{
    // A missing descriptor is accepted when there is nothing to lay out against, and out is then
    // left as the caller set it.
    if (layout == nullptr) {
        if (parent != nullptr || (topLevel != nullptr && (topLevel->parent.width != 0 || topLevel->parent.height != 0)))
            return E_INVALIDARG;
        return 0;
    }
    RectT<double> parentRef{};
    RectT<double> clientRef{};
    if (parent != nullptr) {
        const RectT<double> client = const_cast<LControl*>(parent)->GetLookClientRect(-1);
        // Zero is the client origin, so the parent's own box starts at minus the client inset.
        // With an inset of 5, a position tied to the parent's left edge begins at -5 and one tied
        // to the client area begins at 0.
        parentRef = {-client.x, -client.y, parent->GetBounds().width, parent->GetBounds().height};
        clientRef = {0.0, 0.0, client.width, client.height};
    } else if (topLevel != nullptr) {
        parentRef = topLevel->parent;
        clientRef = topLevel->client;
    }
    auto siblingNamed = [&](const WideString& name) -> const LControl* {
        if (parent == nullptr)
            return nullptr;
        if (self != nullptr && self->GetParent().Get() == parent)
            return self->FindNamedSibling(name);
        return parent->GetChild(name).Get();
    };
    auto named = [&](const WideString& name) -> RectT<double> {
        // Without a parent there are no siblings, so any name resolves to the one named rectangle
        // the caller supplied.
        if (parent == nullptr)
            return topLevel != nullptr ? topLevel->named : RectT<double>{};
        const LControl* sibling = siblingNamed(name);
        // An unknown name gives an empty rectangle at the origin, which leaves just the absolute
        // offset to place or size the control.
        return sibling != nullptr ? sibling->GetBounds() : RectT<double>{};
    };
    auto reference = [&](std::int32_t kind, const WideString& name) -> RectT<double> {
        if (kind == 0)
            return parentRef;
        if (kind == 1)
            return clientRef;
        return named(name);
    };
    const double S = scale;
    double position[2];
    double size[2];
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        const LLayoutDescriptor::Axis& spec = AxisOf(*layout, axis);
        const RectT<double> posRef = reference(spec.position.kind, spec.position.name);
        // The relative part is rounded before the absolute part is added: half of a reference 101
        // wide gives 51, not 50.5. Up to the anchor step below, p is the anchor point and not yet
        // the near edge.
        double p = Start(posRef, axis) + R(spec.position.relOffset * Length(posRef, axis)) +
                   spec.position.absOffset * S;
        double s = 0.0;
        const double anchor = spec.position.anchor;
        switch (spec.size.kind) {
        case SizeSelf:
            // A self-sized axis depends on nothing but its own offset. A negative size is raised
            // to zero here, so the anchor step cannot move the control the wrong way.
            s = std::max(0.0, spec.size.absOffset * S);
            break;
        case SizeSiblingWidth:
        case SizeSiblingHeight: {
            // The named sibling's width or height is used whichever axis is being solved, so a
            // control's height can follow a sibling's width.
            const RectT<double> sibling = named(spec.size.name);
            const double length = spec.size.kind == SizeSiblingWidth ? sibling.width : sibling.height;
            s = std::max(0.0, spec.size.relOffset * length + spec.size.absOffset * S);
            break;
        }
        default: {
            const RectT<double> sizeRef = reference(spec.size.kind == SizeSibling ? 2 : spec.size.kind, spec.size.name);
            const double e = Start(sizeRef, axis) + R(spec.size.relOffset * Length(sizeRef, axis)) +
                             spec.size.absOffset * S;
            // The size specification describes the far side as an edge e, and the size follows
            // from its distance to the anchor point. With p = 100, e = 190 and anchor 0.5, the
            // part after the anchor is 90, so the full size is 90 / 0.5 = 180 and the near edge
            // ends up at 10. An edge before the anchor point uses the part in front of it: p =
            // 190, e = 10 and anchor 1 also give 180.
            const double d = e - p;
            if (d > 0)
                s = (anchor >= 0 && anchor < 1) ? d / (1 - anchor) : 0.0;
            else if (d < 0)
                s = (anchor > 0 && anchor <= 1) ? -d / anchor : 0.0;
            break;
        }
        }
        // Needs the final size, which is why the position is finished after the switch.
        p -= anchor * s;
        // Children are drawn shifted back by the parent's scroll offset, as GetPositionInRoot
        // shows. Adding the offset here cancels that shift, so a docked child stays put while the
        // rest scrolls.
        if (spec.position.docked && parent != nullptr) {
            // A place taken from a sibling docked on this axis already holds
            // the scroll offset.
            const LControl* from =
                spec.position.kind == PositionSibling ? siblingNamed(spec.position.name) : nullptr;
            if (from == nullptr || !from->IsDocked(axis))
                p += axis == 0 ? parent->GetScrollOffset().x : parent->GetScrollOffset().y;
        }
        position[axis] = p;
        size[axis] = s;
    }
    out.x = R(position[0]);
    out.y = R(position[1]);
    // The far edge is rounded and the width derived from it, so controls that share an edge before
    // rounding still share it afterwards. Position 0.4 with size 10.2 gives x 0, right edge 11 and
    // width 11, where rounding the size alone would give 10.
    out.width = R(position[0] + size[0]) - out.x;
    out.height = R(position[1] + size[1]) - out.y;
    return 0;
}

// Returns what SetBounds returns: 0 when the bounds changed and 1 when they were already right. It
// fails without a descriptor, or when a control without a parent has no root window to measure
// against.
KWRESULT LControl::ApplyLayout()
{
    if (!mLayoutRCPtr)
        return E_FAIL;
    RectT<double> r{};
    if (mParentRCPtr) {
        LLayout::SolveAxis(mLayoutRCPtr.Get(), mParentRCPtr.Get(), nullptr, GetScaleFactor(), r, this);
    } else {
        // A created top-level control must have its own window. Before creation, the first
        // existing root window stands in so that a layout can already be solved.
        if (mCreated && !mRootWindowRCPtr)
            return E_FAIL;
        LRootWindow* root = mRootWindowRCPtr.Get();
        if (root == nullptr && !GetRootWindows().empty())
            root = GetRootWindows().front();
        if (root == nullptr)
            return E_FAIL;
        IApplicationServices& app = GetApplicationServices();
        const RectT<int> client = root->GetScreenClientRect();
        const RectT<int> screen = app.GetVirtualScreenRect();
        const PointT<int> pointer = app.GetCursorPos();
        TopLevelReferences refs;
        // Screen rectangles are shifted into the window's client coordinates. With the virtual
        // screen at 0,0 and the client area at 100,50, the parent reference starts at -100,-50.
        // For the same reason the named reference is the pointer position, with no size, relative
        // to the client area.
        refs.parent = {double(screen.x - client.x), double(screen.y - client.y), double(screen.width),
                       double(screen.height)};
        refs.client = {0.0, 0.0, double(client.width), double(client.height)};
        refs.named = {double(pointer.x - client.x), double(pointer.y - client.y), 0.0, 0.0};
        LLayout::SolveAxis(mLayoutRCPtr.Get(), nullptr, &refs, GetScaleFactor(), r, this);
    }
    PointT<double> position{r.x, r.y};
    PointT<double> size{r.width, r.height};
    // The order decides conflicts: the maximum is applied last, so an absolute minimum of 100 with
    // an absolute maximum of 80 yields 80.
    ApplyMinSize(position, size);
    ApplyMaxSize(position, size);
    const RectT<double> rounded = RoundToPixels({position.x, position.y, size.x, size.y});
    return SetBounds({rounded.x, rounded.y}, {rounded.width, rounded.height});
}

// Grows the box in place while keeping its anchor point where it was. Returns 0 when nothing
// changed, 1 when an axis grew, and E_FAIL when an anchor made a named limit unreachable; a
// failure on one axis is not overwritten by success on the other. ApplyLayout goes on with the
// adjusted values whatever the result.
KWRESULT LControl::ApplyMinSize(PointT<double>& position, PointT<double>& size)
{
    if (!mLayoutRCPtr)
        return 0;
    const double S = GetScaleFactor();
    KWRESULT result = 0;
    // The horizontal axis has to come first: the text height below is measured at size.x, which by
    // then includes any growth in width.
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        const LLayoutDescriptor::Axis& spec = AxisOf(*mLayoutRCPtr, axis);
        double& H = axis == 0 ? position.x : position.y;
        double& F = axis == 0 ? size.x : size.y;
        const double G = spec.position.anchor;
        if (spec.minSize.named) {
            const std::optional<double> edge = NamedLimitEdge(*this, spec.minSize, axis, H, F, G, S);
            if (!edge)
                continue;
            const double T = *edge;
            // The limit lies before the near edge. Growing by g moves that edge back by G * g, so
            // g is the distance divided by G: from 100 with size 50 and anchor 0.5, an edge at 80
            // needs 40 more, giving 80 with size 90 and the anchor point still at 125. With anchor
            // 0 the near edge cannot move.
            if (H > T) {
                if (G > 0 && G <= 1) {
                    F += R((H - T) / G);
                    H = T;
                    if (result == 0)
                        result = 1;
                } else {
                    result = E_FAIL;
                }
            } else if (T > H + F) {
                if (G >= 0 && G < 1) {
                    const double J = R(G * (T - (H + F)) / (1 - G));
                    F = R(T) - (H - J);
                    H = H - J;
                    if (result == 0)
                        result = 1;
                } else {
                    result = E_FAIL;
                }
            }
            continue;
        }
        double candidate = spec.minSize.absOffset * S;
        const std::int32_t overflow = axis == 0 ? mXOverflow : mYOverflow;
        const std::int32_t active = GetActiveLookIndex();
        LLook* look = active >= 0 ? mLooks[active].Get() : nullptr;
        // Growing to fit text needs an active look that has both a text layout and a font. Without
        // them the plain absolute minimum applies.
        if (overflow != 0 && look != nullptr && look->GetTextLayout() && look->GetTextLayout()->GetFont()) {
            LFontText& text = *look->GetTextLayout();
            // The text box the look would have at the size being solved: the
            // box at the control's previous size would make a control that
            // grows from a smaller size overshoot by the difference.
            const RectT<float> solved = look->GetTextRect(static_cast<float>(size.x), static_cast<float>(size.y));
            const PointT<std::int32_t> box{static_cast<std::int32_t>(std::round(solved.width)),
                                           static_cast<std::int32_t>(std::round(solved.height))};
            const PointT<float> relative = look->GetTextRelativeSize();
            if (axis == 1) {
                const double needed = std::ceil(double(text.GetTextHeight(box.x)) - box.y);
                // The text box may cover just part of the look, so a shortfall in the box needs a
                // larger growth of the control. With text 50 high, a box of 30 and a relative size
                // of 0.5, 20 missing pixels become 40. A relative size of zero or less is taken as
                // 1 to avoid dividing by it.
                const double scaleY = relative.y > 0 ? relative.y : 1.0;
                const double extra = std::ceil(needed / scaleY);
                if (extra > 0)
                    candidate = std::max(candidate, F + extra);
            } else if (overflow == 1) {
                const double needed = std::ceil(double(text.GetLines()) - box.x);
                const double scaleX = relative.x > 0 ? relative.x : 1.0;
                const double extra = std::ceil(needed / scaleX);
                if (extra > 0)
                    candidate = std::max(candidate, F + extra);
                const SizeLimitSpec& maximum = spec.maxSize;
                // Growth to fit the text stops at an absolute maximum, and wrapping is switched on
                // for the looks instead. With a maximum of 200 at scale 1, a text that asks for
                // 260 is held at 200 and wraps. A maximum of 0 means none is set.
                if (!maximum.named && maximum.absOffset > 0 && maximum.absOffset * S < candidate) {
                    candidate = maximum.absOffset * S;
                    for (const RCPtr<LLook>& each : mLooks)
                        if (each)
                            each->SetWrap(true);
                }
            }
        }
        if (candidate > F) {
            const double growth = candidate - F;
            F = candidate;
            // The near edge takes the anchor's share of the growth: from 80 to 100 at anchor 0.5
            // it moves back by 10.
            H -= R(G * growth);
            if (result == 0)
                result = 1;
        }
    }
    return result;
}

// The counterpart of ApplyMinSize: it shrinks the box and returns 1 if an axis changed, else 0.
KWRESULT LControl::ApplyMaxSize(PointT<double>& position, PointT<double>& size)
{
    if (!mLayoutRCPtr)
        return 0;
    const double S = GetScaleFactor();
    KWRESULT result = 0;
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        const LLayoutDescriptor::Axis& spec = AxisOf(*mLayoutRCPtr, axis);
        double& H = axis == 0 ? position.x : position.y;
        double& F = axis == 0 ? size.x : size.y;
        const double G = spec.position.anchor;
        if (spec.maxSize.named) {
            const std::optional<double> edge = NamedLimitEdge(*this, spec.maxSize, axis, H, F, G, S);
            if (!edge)
                continue;
            const double T = *edge;
            // A named maximum acts when its edge falls strictly inside the box; an edge beyond it
            // demands nothing. With anchor 0, position 20, size 100 and an edge at 80, the size
            // becomes 60.
            if (T > H && T < H + F) {
                if (G > 0 && G < 1) {
                    H += -R(G * (T - (H + F)));
                    F = R(T) - H;
                } else {
                    F = R(T) - H;
                }
                result = 1;
            }
            continue;
        }
        const double limit = spec.maxSize.absOffset * S;
        // Zero means no maximum, so it must not be taken as a limit of zero pixels.
        if (limit != 0 && limit < F) {
            const double old = F;
            F = limit;
            H += R(G * (old - F));
            result = 1;
        }
    }
    return result;
}

// Snaps the edges, not the size, so boxes that touch before the call still touch after it. A
// negative size is first turned round: x 10 with width -4 becomes x 6 with width 4.
RectT<double> LControl::RoundToPixels(RectT<double> rect)
{
    if (rect.width < 0) {
        rect.x += rect.width;
        rect.width = -rect.width;
    }
    if (rect.height < 0) {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    const double left = LRenderer::FloorTolerant(rect.x);
    const double top = LRenderer::FloorTolerant(rect.y);
    const double right = LRenderer::FloorTolerant(rect.x + rect.width);
    const double bottom = LRenderer::FloorTolerant(rect.y + rect.height);
    return {left, top, right - left, bottom - top};
}

// Lays out again the siblings that come after this one, since they may take their place or size
// from it. Earlier siblings are not revisited, so a control that refers to a sibling should come
// later in the child list. Siblings whose bounds do not change return early from SetBounds.
void LControl::RelayoutLaterSiblings()
{
    LControl* parent = mParentRCPtr.Get();
    if (parent == nullptr || parent->mSiblingPassActive)
        return; // a running pass reaches the later siblings itself
    // Laying out siblings can run code that drops the last other reference to the parent, and its
    // flag still has to be cleared at the end.
    const RCPtr<LControl> hold(parent);
    parent->mSiblingPassActive = true;
    for (std::uint32_t i = mChildIndex + 1; i < parent->mChildren.GetCount(); ++i) {
        const RCPtr<LControl> sibling = parent->mChildren.GetAt(i);
        sibling->ApplyLayout();
        // Marks the sibling as done for the parent's current pass, so the child loop in SetBounds
        // skips it rather than laying it out twice.
        sibling->mLaidOutInPass = parent->mChildPass;
    }
    parent->mSiblingPassActive = false;
}

// Stores new bounds and spreads the consequences. Returns 1 without side effects when the bounds
// are exactly equal, which is also what ends the chains of layout calls between parents, children
// and siblings.
KWRESULT LControl::SetBounds(const PointT<double>& position, const PointT<double>& size)
{
    if (position.x == mBounds.x && position.y == mBounds.y && size.x == mBounds.width && size.y == mBounds.height)
        return 1;
    const RCPtr<LControl> hold(this);
    // Must run before mBounds and the looks change, because it keeps the old client rectangle.
    OnBoundsChanging();
    const bool sizeChanged =
        std::fabs(size.x - mBounds.width) >= kSizeEpsilon || std::fabs(size.y - mBounds.height) >= kSizeEpsilon;
    // The old area is invalidated here and the new one near the end, so both the place left and
    // the place taken are repainted. Descendants that do not clip can draw outside these bounds
    // and are invalidated separately.
    Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
    if (mNonClippingCount > 0)
        InvalidateNonClippingDescendants();
    mBounds = {position.x, position.y, size.x, size.y};
    const float scale = GetScaleFactor();
    // The looks are resized before the children, because the children are solved against the
    // active look's client rectangle.
    for (const RCPtr<LLook>& look : mLooks) {
        if (!look)
            continue;
        look->SetScale(scale);
        look->SetSize(ToInt(size.x), ToInt(size.y));
    }
    // While this flag is set, children that report their own changes do not make this control lay
    // itself out again, and the nested ApplyLayout below does not start a second child pass.
    if (sizeChanged && !mInLayout) {
        mInLayout = true;
        const PointT<int> whole{ToInt(size.x), ToInt(size.y)};
        ++mChildPass;
        for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i) {
            const RCPtr<LControl> child = mChildren.GetAt(i);
            if (child->mLaidOutInPass == mChildPass)
                continue; // an earlier sibling's pass has laid it out already
            child->WindowResized(whole);
        }
        // Named limits depend on the children's extent, so they can be settled once the children
        // have their new bounds.
        if (mHasSizeLimits)
            ApplyLayout();
        mInLayout = false;
    }
    if (mParentRCPtr) {
        RelayoutLaterSiblings();
        // The parent is tested again because laying out the siblings may have detached this
        // control.
        if (mParentRCPtr)
            mParentRCPtr->OnChildBoundsChanged(this);
    } else if (mRootWindowRCPtr && mRootWindowRCPtr->GetRootControl().Get() == this) {
        // The window's root control has no parent to report to, so its bounds are applied to the
        // window itself, after conversion from client to screen coordinates.
        if (IWindowOSServices* services = mRootWindowRCPtr->GetServices()) {
            PointT<int> screen{};
            services->ClientToScreen(screen, {ToInt(position.x), ToInt(position.y)});
            mRootWindowRCPtr->SetWindowRect({screen.x, screen.y, ToInt(size.x), ToInt(size.y)});
        }
    }
    // A control with no visible area should not keep the focus. The negated comparisons also catch
    // NaN.
    if ((!(size.x > 0) || !(size.y > 0)) && (mHasFocus || mContainsFocus) && mParentRCPtr)
        mParentRCPtr->SetFocus(true);
    Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
    if (mNonClippingCount > 0)
        InvalidateNonClippingDescendants();
    OnBoundsChanged();
    return 0;
}

void LControl::OnBoundsChanging()
{
    mChangingClientRect = GetLookClientRect(-1);
    mBoundsChanging = true;
}

void LControl::OnBoundsChanged()
{
    mBoundsChanging = false;
}

void LControl::OnChildBoundsChanged(LControl* child)
{
    // This control's size may depend on the child through a named limit. With a window the new
    // layout is queued, and without one it is applied at once. During its own child pass nothing
    // is needed, since SetBounds applies the limits after the loop.
    if (mHasSizeLimits && !mInLayout) {
        if (const RCPtr<LRootWindow>& root = GetRootWindow())
            root->QueueLayout(RCPtr<LControl>(this));
        else
            ApplyLayout();
    }
    OnChildInvalidated(child);
}

KWRESULT LControl::OnParentScrolled(const PointT<double>&, const PointT<double>&)
{
    // A docked position has the parent's scroll offset built in, so it goes out of date with each
    // scroll.
    if (IsDocked(0) || IsDocked(1))
        ApplyLayout();
    return 0;
}

// Scrolls to a whole-pixel offset and returns the offset now in force. An offset that rounds to
// the current one changes nothing and sends no notification.
const PointT<double>& LControl::SetScrollOffset(const PointT<double>& offset)
{
    const PointT<double> rounded{R(offset.x), R(offset.y)};
    if (rounded.x == mScrollOffset.x && rounded.y == mScrollOffset.y)
        return mScrollOffset;
    const RCPtr<LControl> hold(this);
    InvalidateNonClippingDescendants();
    const PointT<double> old = mScrollOffset;
    // Has to be stored before the children are told, because docked children read it back from the
    // parent when they are laid out.
    mScrollOffset = rounded;
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i) {
        const RCPtr<LControl> child = mChildren.GetAt(i);
        child->OnParentScrolled(old, rounded);
    }
    Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
    ScrollRenderCache(old, rounded);
    Notify(u"NID_SCROLL_OFFSET_CHANGE");
    if (const RCPtr<LRootWindow>& root = GetRootWindow()) {
        // The content has moved under a pointer that may be standing still, so a mouse move is
        // sent to let the window find what now lies beneath it. The test excludes the far edges: a
        // control 80 wide is hit from 0 to just under 80.
        if (root->IsPointerInWindow()) {
            const PointT<int> pointer = root->GetMousePosition();
            const PointT<double> inRoot = GetPositionInRoot();
            const double px = pointer.x - inRoot.x;
            const double py = pointer.y - inRoot.y;
            if (px >= 0 && py >= 0 && px < mBounds.width && py < mBounds.height)
                root->DispatchMouseMove(pointer, root->GetModifierFlags(), 0);
        }
    }
    return mScrollOffset;
}

void LControl::ScrollRenderCache(const PointT<double>&, const PointT<double>&) {}

void LControl::OnChildInvalidated(LControl*) {}

// Measures how large this control must be along one axis to hold the children first to last, both
// included, counting the look's insets on both sides. Returns 0 for an empty or invalid range, and
// when no child reaches past the near edge.
double LControl::GetChildrenExtentRange(std::uint32_t first, std::uint32_t last, std::int32_t axis)
{
    const std::uint32_t count = mChildren.GetCount();
    if (count == 0 || first > last || last >= count || axis < 0 || axis > 1)
        return 0.0;
    const RectT<double> client = GetLookClientRect(-1);
    const double scroll = axis == 0 ? mScrollOffset.x : mScrollOffset.y;
    const double inset = axis == 0 ? client.x : client.y;
    double extent = 0.0;
    // Starts one past the end and decrements in the test, so the unsigned index can reach 0
    // without wrapping round.
    for (std::uint32_t i = last + 1; i-- > first;) {
        const LControl& child = *mChildren.GetAt(i);
        if (first != last && !child.GetClipFlag())
            continue;
        double edge = (axis == 0 ? child.mBounds.x : child.mBounds.y) - scroll + inset;
        if (child.IsDocked(axis))
            edge -= scroll;
        edge += axis == 0 ? child.mBounds.width : child.mBounds.height;
        extent = std::max(extent, edge);
    }
    if (!(extent > kEpsilon))
        return 0.0;
    const std::int32_t active = GetActiveLookIndex();
    if (active >= 0) {
        const LLook& look = *mLooks[active];
        const RectT<std::int32_t>& c = look.GetClientRect();
        // Adds the look's inset on the far side. A child ending at 90 in a client area 100 wide,
        // inset 5 in a look 110 wide, gives 90 + 5 and then 110 - 100 - 5 = 5 more, so 100 in all.
        extent += axis == 0 ? double(look.GetWidth() - c.width - c.x) : double(look.GetHeight() - c.height - c.y);
    }
    return extent;
}

// Bounding box of the children in client coordinates, with the scroll offset left in. Children
// docked on either axis are skipped because they do not move with the content. Without any other
// child the box is all zero.
RectT<double> LControl::GetChildrenExtent()
{
    bool any = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i) {
        const LControl& child = *mChildren.GetAt(i);
        if (child.IsDocked(0) || child.IsDocked(1))
            continue;
        const RectT<double>& b = child.mBounds;
        // The first child sets the box, so the origin is not drawn into it: a lone child from 50
        // to 80 gives a width of 30, not 80.
        if (!any) {
            left = b.x, top = b.y, right = b.x + b.width, bottom = b.y + b.height;
            any = true;
        } else {
            left = std::min(left, b.x);
            top = std::min(top, b.y);
            right = std::max(right, b.x + b.width);
            bottom = std::max(bottom, b.y + b.height);
        }
    }
    return {left, top, right - left, bottom - top};
}

KWRESULT LControl::GetAxisPlacement(std::int32_t axis, PositionSpec& position, SizeSpec& size) const
{
    if ((axis != 0 && axis != 1) || !mLayoutRCPtr)
        return E_INVALIDARG;
    const LLayoutDescriptor::Axis& spec = AxisOf(*mLayoutRCPtr, axis);
    const double S = GetScaleFactor();
    position = spec.position;
    size = spec.size;
    position.absOffset *= S;
    size.absOffset *= S;
    return 0;
}

// Takes pixel offsets, stores them unscaled and lays the control out at once. Returns 0 when
// reading the values back gives exactly what was passed, and 1 otherwise, for instance after a
// rounding difference in the scaling; the new placement is in force either way.
KWRESULT LControl::SetAxisPlacement(std::int32_t axis, const PositionSpec& position, const SizeSpec& size)
{
    if ((axis != 0 && axis != 1) || !mLayoutRCPtr)
        return E_INVALIDARG;
    LLayoutDescriptor::Axis& spec = AxisOf(*mLayoutRCPtr, axis);
    const double S = GetScaleFactor();
    const bool dockChanged = spec.position.docked != position.docked;
    spec.position = position;
    spec.size = size;
    if (S != 1.0) {
        // Relative parts are fractions and need no scaling. At scale 1.5 an offset of 30 pixels is
        // stored as 20, and GetAxisPlacement returns 30 again.
        spec.position.absOffset /= S;
        spec.size.absOffset /= S;
    }
    RecomputeLayoutFlags();
    if (dockChanged && mParentRCPtr)
        mParentRCPtr->mChildren.Touch();
    ApplyLayout();
    PositionSpec readPosition;
    SizeSpec readSize;
    GetAxisPlacement(axis, readPosition, readSize);
    return readPosition == position && readSize == size ? 0 : 1;
}

// Sets both axes before a single layout, so no intermediate state with one old and one new axis
// reaches the children or siblings.
KWRESULT LControl::SetPlacement(const PositionSpec& xPosition, const SizeSpec& xSize, const PositionSpec& yPosition,
                                const SizeSpec& ySize)
{
    if (!mLayoutRCPtr)
        return E_INVALIDARG;
    const double S = GetScaleFactor();
    const bool dockChanged =
        mLayoutRCPtr->x.position.docked != xPosition.docked || mLayoutRCPtr->y.position.docked != yPosition.docked;
    mLayoutRCPtr->x.position = xPosition;
    mLayoutRCPtr->x.size = xSize;
    mLayoutRCPtr->y.position = yPosition;
    mLayoutRCPtr->y.size = ySize;
    if (S != 1.0) {
        for (LLayoutDescriptor::Axis* spec : {&mLayoutRCPtr->x, &mLayoutRCPtr->y}) {
            spec->position.absOffset /= S;
            spec->size.absOffset /= S;
        }
    }
    RecomputeLayoutFlags();
    if (dockChanged && mParentRCPtr)
        mParentRCPtr->mChildren.Touch();
    ApplyLayout();
    PositionSpec px, py;
    SizeSpec sx, sy;
    GetAxisPlacement(0, px, sx);
    GetAxisPlacement(1, py, sy);
    return px == xPosition && sx == xSize && py == yPosition && sy == ySize ? 0 : 1;
}

KWRESULT LControl::GetAxisSizeLimits(std::int32_t axis, SizeLimitSpec& minimum, SizeLimitSpec& maximum) const
{
    if ((axis != 0 && axis != 1) || !mLayoutRCPtr)
        return E_INVALIDARG;
    // In pixels at the control's scale, as SetAxisSizeLimits takes them: a
    // limit read and written back stays what it was at any scale.
    const double S = GetScaleFactor();
    minimum = AxisOf(*mLayoutRCPtr, axis).minSize;
    maximum = AxisOf(*mLayoutRCPtr, axis).maxSize;
    minimum.absOffset *= S;
    maximum.absOffset *= S;
    return 0;
}

KWRESULT LControl::SetAxisSizeLimits(std::int32_t axis, const SizeLimitSpec& minimum, const SizeLimitSpec& maximum)
{
    if ((axis != 0 && axis != 1) || !mLayoutRCPtr)
        return E_INVALIDARG;
    LLayoutDescriptor::Axis& spec = AxisOf(*mLayoutRCPtr, axis);
    const double S = GetScaleFactor();
    spec.minSize = minimum;
    spec.maxSize = maximum;
    if (S != 1.0) {
        spec.minSize.absOffset /= S;
        spec.maxSize.absOffset /= S;
    }
    // The flags must match the new limits before ApplyLayout, since SetBounds reads them on the
    // way.
    RecomputeLayoutFlags();
    ApplyLayout();
    SizeLimitSpec readMin, readMax;
    GetAxisSizeLimits(axis, readMin, readMax);
    return readMin == minimum && readMax == maximum ? 0 : 1;
}

// Caches what the layout depends on and must be called after each edit of the descriptor's kinds
// or limits. Kinds 0 and 1 refer to the parent or its client area, so WindowResized skips a
// control that uses neither. Absolute limits do not count as size limits here, because a change in
// the children cannot alter them.
void LControl::RecomputeLayoutFlags()
{
    const LLayoutDescriptor* layout = mLayoutRCPtr.Get();
    if (layout == nullptr)
        return;
    auto followsParent = [](std::int32_t kind) { return kind == 0 || kind == 1; };
    mLayoutFollowsParent = followsParent(layout->x.position.kind) || followsParent(layout->y.position.kind) ||
                           followsParent(layout->x.size.kind) || followsParent(layout->y.size.kind);
    mHasSizeLimits =
        layout->x.minSize.named || layout->x.maxSize.named || layout->y.minSize.named || layout->y.maxSize.named;
}

bool LControl::IsDocked(std::int32_t axis) const
{
    if (!mLayoutRCPtr)
        return false;
    return axis == 0 ? mLayoutRCPtr->x.position.docked : mLayoutRCPtr->y.position.docked;
}

bool LControl::GetClipFlag() const
{
    // A control without a descriptor clips.
    return !mLayoutRCPtr || mLayoutRCPtr->clip;
}

// A negative index selects the active look. Without a usable look the whole control serves as its
// client area, so callers get a rectangle in any case.
RectT<double> LControl::GetLookClientRect(std::int32_t lookIndex)
{
    const std::int32_t index = lookIndex < 0 ? GetActiveLookIndex() : lookIndex;
    if (index >= 0 && static_cast<std::size_t>(index) < mLooks.size() && mLooks[index]) {
        const RectT<std::int32_t>& c = mLooks[index]->GetClientRect();
        return {double(c.x), double(c.y), double(c.width), double(c.height)};
    }
    return {0.0, 0.0, mBounds.width, mBounds.height};
}

RectT<double> LControl::GetClientRect()
{
    const RectT<double> client = GetLookClientRect(-1);
    return {0.0, 0.0, client.width, client.height};
}

RectT<double> LControl::GetContentExtent()
{
    // Up to this size a double still holds each whole pixel exactly.
    const double unbounded = 4503599627370496.0; // 2^52
    return {0.0, 0.0, unbounded, unbounded};
}

// The part of the content now in view, in content coordinates: the scroll offset with the client
// size.
RectT<double> LControl::GetRenderExtent()
{
    const RectT<double> client = GetLookClientRect(-1);
    return {mScrollOffset.x, mScrollOffset.y, client.width, client.height};
}

// A result of 0 from an absolute maximum means no limit, as in ApplyMaxSize. A named maximum has
// no fixed number, so the current size is returned.
double LControl::GetMaxExtent(std::int32_t axis)
{
    if (mLayoutRCPtr) {
        const SizeLimitSpec& maximum = AxisOf(*mLayoutRCPtr, axis & 1).maxSize;
        if (!maximum.named)
            return maximum.absOffset * GetScaleFactor();
    }
    return axis == 0 ? mBounds.width : mBounds.height;
}

PointT<double> LControl::GetMaxSize()
{
    return {GetMaxExtent(0), GetMaxExtent(1)};
}

// An absolute minimum can be read straight from the descriptor. One that depends on children,
// siblings or text is found by trial: the axis is given a size of zero, laid out so that the
// limits push it up, measured and put back. Both layouts go through SetBounds, so this getter
// really changes the bounds for a moment and sets off the usual updates.
double LControl::GetMinExtent(std::int32_t axis)
{
    if (!mLayoutRCPtr)
        return 0.0;
    LLayoutDescriptor::Axis& spec = AxisOf(*mLayoutRCPtr, axis & 1);
    bool dependent = spec.minSize.named || spec.size.kind == SizeSibling || spec.size.relOffset != 0;
    if (!dependent) {
        // The looks' text settings may ask for an overflow mode the control's
        // own font description does not.
        const RCPtr<LLookTextDescriptor> text = GetEffectiveTextDescriptor();
        const LFontDescriptor* font = text ? text->GetFont().Get() : nullptr;
        const std::int32_t overflow =
            font == nullptr ? 0 : ((axis & 1) == 0 ? font->GetXOverflow() : font->GetYOverflow());
        dependent = overflow != 0 && overflow != kOverflowNotRequested;
    }
    if (dependent) {
        const SizeSpec saved = spec.size;
        spec.size = SizeSpec{};
        spec.size.kind = SizeSelf;
        spec.size.absOffset = 0.0;
        ApplyLayout();
        const double extent = (axis & 1) == 0 ? mBounds.width : mBounds.height;
        // The specification is restored before the second layout, which brings back the bounds it
        // describes.
        spec.size = saved;
        ApplyLayout();
        return extent;
    }
    return spec.minSize.absOffset * GetScaleFactor();
}

PointT<double> LControl::GetMinSize()
{
    return {GetMinExtent(0), GetMinExtent(1)};
}

// Scaling needs a root window; until there is one, offsets count as pixels one to one.
float LControl::GetScaleFactor() const
{
    const RCPtr<LRootWindow>& root = GetRootWindow();
    if (root && IsScalingEnabled(true))
        return root->GetDpiScale();
    return 1.0f;
}

// One control in the parent chain that turns scaling off turns it off for its descendants too.
// Controls without a descriptor have no say.
bool LControl::IsScalingEnabled(bool inherit) const
{
    for (const LControl* c = this; c != nullptr; c = c->mParentRCPtr.Get()) {
        if (c->mLayoutRCPtr && !c->mLayoutRCPtr->scaled)
            return false;
        if (!inherit)
            break;
    }
    return true;
}

PointT<double> LControl::GetPositionInRoot() const
{
    PointT<double> p{mBounds.x, mBounds.y};
    for (const LControl* a = mParentRCPtr.Get(); a != nullptr; a = a->mParentRCPtr.Get()) {
        const RectT<double> client = const_cast<LControl*>(a)->GetLookClientRect(-1);
        // Each step moves from an ancestor's client coordinates to those of its own parent. A
        // child at 10 in a parent at 100 with inset 5 and scroll offset 20 lands at 10 + 5 - 20 +
        // 100 = 95.
        p.x += client.x - a->mScrollOffset.x + a->mBounds.x;
        p.y += client.y - a->mScrollOffset.y + a->mBounds.y;
    }
    return p;
}

PointT<double> LControl::GetOriginInRoot() const
{
    if (!mParentRCPtr)
        return {mBounds.x, mBounds.y};
    const PointT<double> parent = mParentRCPtr->GetOriginInRoot();
    const RectT<double> client = const_cast<LControl*>(mParentRCPtr.Get())->GetLookClientRect(-1);
    return {parent.x + client.x - mParentRCPtr->mScrollOffset.x + mBounds.x,
            parent.y + client.y - mParentRCPtr->mScrollOffset.y + mBounds.y};
}

// Goes by way of root coordinates; with a null other, the point is taken to be in them already.
// Each origin is rounded by itself, so whole-pixel points stay whole: from an origin of 10.4 to
// one of 20.6, point 50 becomes 50 + 10 - 21 = 39.
PointT<double> LControl::ConvertPointFrom(const LControl* other, const PointT<double>& point) const
{
    PointT<double> result = point;
    if (other != nullptr) {
        const PointT<double> from = other->GetPositionInRoot();
        result.x += R(from.x);
        result.y += R(from.y);
    }
    const PointT<double> to = GetPositionInRoot();
    result.x -= R(to.x);
    result.y -= R(to.y);
    return result;
}

// Starts growing from the current size. The axis must be self-sized with a nonzero absolute
// maximum, which gives the growth an end. Returns 1 when it is already growing.
KWRESULT LControl::BeginGrow(std::int32_t axis)
{
    if (axis != 0 && axis != 1)
        return E_FAIL;
    if (mGrowing[axis])
        return 1;
    if (!mLayoutRCPtr)
        return E_FAIL;
    LLayoutDescriptor::Axis& spec = AxisOf(*mLayoutRCPtr, axis);
    if (spec.size.kind != SizeSelf || spec.maxSize.named || spec.maxSize.absOffset == 0)
        return E_FAIL;
    const double S = GetScaleFactor();
    // The present size becomes the starting size, in unscaled units with the fraction dropped: 155
    // pixels at scale 1.5 start from 103.
    spec.size.absOffset = std::trunc((axis == 0 ? mBounds.width : mBounds.height) / S);
    mGrowing[axis] = true;
    mShrinking[axis] = false;
    mGrowTime[axis] = GetApplicationServices().GetTimeMs();
    AcquireIdle();
    return 0;
}

KWRESULT LControl::BeginShrink(std::int32_t axis)
{
    if (axis != 0 && axis != 1)
        return E_FAIL;
    if (mShrinking[axis])
        return 1;
    if (!mLayoutRCPtr)
        return E_FAIL;
    LLayoutDescriptor::Axis& spec = AxisOf(*mLayoutRCPtr, axis);
    // Unlike the maximum in BeginGrow, an absolute minimum of zero is accepted, since zero is a
    // usable lower end.
    if (spec.size.kind != SizeSelf || spec.minSize.named)
        return E_FAIL;
    const double S = GetScaleFactor();
    spec.size.absOffset = std::trunc((axis == 0 ? mBounds.width : mBounds.height) / S);
    mShrinking[axis] = true;
    mGrowing[axis] = false;
    mShrinkTime[axis] = GetApplicationServices().GetTimeMs();
    AcquireIdle();
    return 0;
}

// Reacts to a new size of the parent or the window. The size argument matters just for a root
// control; a child reads its parent's bounds while it is being solved.
KWRESULT LControl::WindowResized(const PointT<int>& size)
{
    if (!mLayoutFollowsParent || !mLayoutRCPtr)
        return 0;
    const PointT<int> before{ToInt(mBounds.width), ToInt(mBounds.height)};
    ApplyLayout();
    if (!mParentRCPtr && mRootWindowRCPtr) {
        const PointT<int> after{ToInt(mBounds.width), ToInt(mBounds.height)};
        // The window was given a size that the layout did not take. As the control's size did not
        // change, SetBounds may have returned early without touching the window, so the window is
        // set back here. With a layout held at 300 wide and a window dragged to 400, the window
        // returns to 300.
        if (after.x == before.x && after.y == before.y && (after.x != size.x || after.y != size.y)) {
            if (IWindowOSServices* services = mRootWindowRCPtr->GetServices()) {
                PointT<int> origin{};
                services->ClientToScreen(origin, {0, 0});
                mRootWindowRCPtr->SetWindowRect({origin.x, origin.y, after.x, after.y});
            }
        }
    }
    return 0;
}

} // namespace KW
