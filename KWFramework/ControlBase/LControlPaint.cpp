/*
 * Draws a control and its subtree, carries repaint requests up to the root window, and finds the
 * control under a point. Paint draws the looks that have a weight, recurses through PaintChildRuns
 * for clipping children and hands non-clipping ones back in a list, because it accepts those only
 * in a second pass. Invalidate climbs the parents through InvalidateInParent and gives up at the
 * first one that is hidden or empty. HitTest undoes the client and scroll offsets that painting
 * applies, so the two must change together. Layout, bounds, scroll offset and mNonClippingCount
 * are read on these paths, and the setters in between keep them and the screen in step.
 */
#include "KWFramework/ControlBase/CAutoClip.h"
#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Renderer/LRenderContextInfo.h"
#include "KWFramework/Renderer/LRenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace KW {

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;

// GetLook returns a reference, so an absent look needs a null pointer that has an address. It is
// never destroyed, which keeps the reference valid during program exit too.
const RCPtr<LLook>& NullLook()
{
    static const RCPtr<LLook>* const null = new RCPtr<LLook>();
    return *null;
}

// The clip is in the coordinates of the current context, so it is comparable only with rectangles
// in that same space.
RectT<double> CurrentClip(const RCPtr<LRenderer>& renderer)
{
    if (const LRenderContextInfo* context = renderer->GetCurrentContext())
        return context->GetState().clip;
    return {RenderState::kDefaultClipOrigin, RenderState::kDefaultClipOrigin, RenderState::kDefaultClipExtent,
            RenderState::kDefaultClipExtent};
}

PointT<double> CurrentOrigin(const RCPtr<LRenderer>& renderer)
{
    if (const LRenderContextInfo* context = renderer->GetCurrentContext())
        return {context->GetState().originX, context->GetState().originY};
    return {0.0, 0.0};
}

// Disjoint inputs give a negative size instead of an empty rectangle: x 0 to 10 against x 20 to 25
// yields left 20, right 10, width -10. Callers therefore test the result with HasArea or a
// greater-than-zero check before using it.
RectT<double> Intersect(const RectT<double>& a, const RectT<double>& b)
{
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

// Slivers no wider than rounding noise count as empty, as do negative sizes from Intersect.
bool HasArea(const RectT<double>& r)
{
    return r.width > kEpsilon && r.height > kEpsilon;
}

// One list serves every call of InvalidateNonClippingDescendants, which uses it as a stack: each
// call works above the size it found and cuts the list back to that size.
std::vector<RCPtr<LControl>>& SharedNonClippingList()
{
    static std::vector<RCPtr<LControl>> list;
    return list;
}

} // namespace

// --- Painting ------------------------------------------------------------------

KWRESULT LControl::Paint(const RCPtr<LRenderer>& renderer, const RectList& dirty,
                         std::vector<RCPtr<LControl>>& nonClipping, bool secondPass)
{
    // The first pass takes only clipping controls and the second only non-clipping ones; the wrong
    // pairing is refused before anything is drawn.
    if (secondPass == GetClipFlag())
        return E_INVALIDARG;
    // Writing the size tests as a negated greater-than also rejects NaN.
    if (!mLayoutRCPtr || !mLayoutRCPtr->visible || !(mBounds.width > 0) || !(mBounds.height > 0))
        return 0;
    // Keeps the control alive until Paint returns, whatever the drawing calls below release.
    const RCPtr<LControl> hold(this);
    RectT<double> visible = mBounds;
    // A control in the second pass is not cut to the clip in force, which is what lets it show
    // outside its parent.
    if (!secondPass)
        visible = Intersect(visible, CurrentClip(renderer));
    if (!HasArea(visible)) {
        // Even when nothing of this control shows, its non-clipping descendants may lie elsewhere
        // in view, so they are still handed to the caller. The control itself is left out.
        if (mNonClippingCount > 0)
            CollectNonClipping(nonClipping, true, false);
        return 0;
    }
    CAutoClip state(renderer, ClipRecord::Clip(RoundToPixels(mBounds), visible));
    state.MultiplyAlpha(mAlpha);
    // Read after the clip above is pushed, so it is this control's own origin; dirty rectangles
    // are shifted by it into local coordinates.
    const PointT<double> origin = CurrentOrigin(renderer);
    if (!dirty.Intersects({0.0, 0.0, mBounds.width, mBounds.height}, origin.x, origin.y)) {
        if (mNonClippingCount > 0)
            CollectNonClipping(nonClipping, true, false);
        return 0;
    }
    // Drawing order is foreground, background, overlay, then label text and children per look,
    // then PaintForeground. Each look gets its own state, so its weight multiplies the control's
    // alpha without reaching the next look: alpha 0.5 and weight 0.5 draw at 0.25.
    for (std::size_t i = 0; i < mLooks.size(); ++i) {
        if (!mLooks[i] || !(GetLookWeight(static_cast<std::uint32_t>(i)) > 0))
            continue;
        CAutoClip lookState(renderer, ClipRecord::Copy());
        lookState.MultiplyAlpha(mLookWeights[i]);
        mLooks[i]->DrawForeground(renderer, dirty);
    }
    for (std::size_t i = 0; i < mLooks.size(); ++i) {
        if (!mLooks[i] || !(GetLookWeight(static_cast<std::uint32_t>(i)) > 0))
            continue;
        CAutoClip lookState(renderer, ClipRecord::Copy());
        lookState.MultiplyAlpha(mLookWeights[i]);
        mLooks[i]->DrawBackground(renderer, dirty);
    }
    // Runs draw once for each dirty rectangle that meets the current clip. With the origin at x
    // 100, a node from 110 to 130 becomes local x 10, width 20. The pushed clip keeps the
    // control's origin and narrows only the drawable area.
    auto forEachDirtyPiece = [&](auto draw) {
        const RectT<double> clip = CurrentClip(renderer);
        for (const RectList::Node* node = dirty.GetFirst(); node != nullptr; node = node->next) {
            const RectT<double> local{node->left - origin.x, node->top - origin.y, double(node->right - node->left),
                                      double(node->bottom - node->top)};
            const RectT<double> piece = Intersect(local, clip);
            if (!HasArea(piece))
                continue;
            CAutoClip pieceState(renderer, ClipRecord::Clip({0.0, 0.0, mBounds.width, mBounds.height}, piece));
            draw();
        }
    };
    forEachDirtyPiece([&] { PaintOverlay(renderer); });
    for (std::size_t i = 0; i < mLooks.size(); ++i) {
        if (!mLooks[i] || !(GetLookWeight(static_cast<std::uint32_t>(i)) > 0))
            continue;
        CAutoClip lookState(renderer, ClipRecord::Copy());
        lookState.MultiplyAlpha(mLookWeights[i]);
        mLooks[i]->DrawLabelText(renderer, dirty, mLabelScrolls ? mScrollOffset : PointT<double>{0.0, 0.0});
        // Children are drawn once for each look that has a weight, inside that look's alpha, so
        // during a blend of two looks they are painted twice.
        if (mChildren.GetCount() > 0)
            PaintChildRuns(renderer, dirty, nonClipping, static_cast<std::uint32_t>(i));
    }
    // With no active look the children still have to appear. The index lies beyond any look, which
    // makes PaintChildRuns use the whole control area and no stencil.
    if (GetActiveLookIndex() < 0 && mChildren.GetCount() > 0)
        PaintChildRuns(renderer, dirty, nonClipping, 0xFFFFFFFFu);
    forEachDirtyPiece([&] { PaintForeground(renderer); });
    // Direct non-clipping children are only queued here, after everything else. They need a later
    // Paint call with secondPass true, which puts them above the clipping content drawn now.
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i) {
        const RCPtr<LControl>& child = mChildren.GetAt(i, 1);
        if (!child->GetClipFlag() && child->mLayoutRCPtr && child->mLayoutRCPtr->visible &&
            child->mBounds.width > 0 && child->mBounds.height > 0)
            nonClipping.push_back(child);
    }
    return 0;
}

// Paints the clipping children in three runs by how many axes they are docked on: none, one, both.
// The first two runs are cut to the look's client area, the last is not. One index moves through
// all runs, so order 1 of the child list must already group children this way; a child out of
// place ends the runs early.
void LControl::PaintChildRuns(const RCPtr<LRenderer>& renderer, const RectList& dirty,
                              std::vector<RCPtr<LControl>>& nonClipping, std::uint32_t lookIndex)
{
    // A control without looks lays its children over its whole area.
    const RectT<double> client = lookIndex < mLooks.size() && mLooks[lookIndex]
                                     ? GetLookClientRect(static_cast<std::int32_t>(lookIndex))
                                     : RectT<double>{0.0, 0.0, mBounds.width, mBounds.height};
    const RCPtr<LStencil> stencil =
        lookIndex < mLooks.size() && mLooks[lookIndex] ? mLooks[lookIndex]->GetStencil() : RCPtr<LStencil>();
    // Same origin that the clipped runs reach in two steps, client offset then scroll, so children
    // docked on both axes share their coordinate space and differ only in clipping.
    const PointT<double> scrolledOrigin{client.x - mScrollOffset.x, client.y - mScrollOffset.y};
    const bool runsVisible = HasArea(client) && HasArea(Intersect(client, CurrentClip(renderer)));

    const std::uint32_t count = mChildren.GetCount();
    std::uint32_t i = 0;
    // A child without a layout or without the clip flag fits no run, so it stops the loops;
    // non-clipping children are queued by Paint instead.
    auto fits = [&](std::uint32_t index, std::int32_t docked) {
        const LControl& child = *mChildren.GetAt(index, 1);
        if (!child.mLayoutRCPtr || !child.GetClipFlag())
            return false;
        return (child.IsDocked(0) ? 1 : 0) + (child.IsDocked(1) ? 1 : 0) == docked;
    };
    for (std::int32_t run = 0; run < 2; ++run) {
        if (runsVisible) {
            CAutoClip clipState(renderer, ClipRecord::Clip(client, client, stencil));
            CAutoClip scrolled(renderer, ClipRecord::Translate({-mScrollOffset.x, -mScrollOffset.y}));
            for (; i < count && fits(i, run); ++i) {
                // A copy rather than a reference, so the child survives its own Paint even if the
                // list changes meanwhile.
                const RCPtr<LControl> child = mChildren.GetAt(i, 1);
                child->Paint(renderer, dirty, nonClipping, false);
            }
        } else {
            // The client area is out of view, so these children are not painted, but the index
            // must still pass them for the last run to start at the right child.
            for (; i < count && fits(i, run); ++i) {
                const RCPtr<LControl>& child = mChildren.GetAt(i, 1);
                if (child->mNonClippingCount > 0)
                    child->CollectNonClipping(nonClipping, true, false);
            }
        }
    }
    CAutoClip unclipped(renderer, ClipRecord::Translate(scrolledOrigin));
    for (; i < count && fits(i, 2); ++i) {
        const RCPtr<LControl> child = mChildren.GetAt(i, 1);
        child->Paint(renderer, dirty, nonClipping, false);
    }
}

// Empty by default. Paint calls it below label text and children, and once per dirty piece, so an
// override may run several times in one paint and must draw the same content each time.
KWRESULT LControl::PaintOverlay(const RCPtr<LRenderer>&)
{
    return 0;
}

// Empty by default. Paint calls it above the clipping children, again once per dirty piece.
KWRESULT LControl::PaintForeground(const RCPtr<LRenderer>&)
{
    return 0;
}

// Appends the non-clipping controls of this subtree, parents before their descendants, and returns
// how many were added. With visibleOnly a hidden or empty control ends its whole branch.
// includeSelf concerns only the control it is called on; children are always considered.
std::int32_t LControl::CollectNonClipping(std::vector<RCPtr<LControl>>& list, bool visibleOnly, bool includeSelf)
{
    const std::size_t before = list.size();
    const bool showing = mLayoutRCPtr && mLayoutRCPtr->visible && mBounds.width > 0 && mBounds.height > 0;
    if (!GetClipFlag() && (!visibleOnly || showing) && includeSelf)
        list.push_back(RCPtr<LControl>(this));
    if (visibleOnly && !showing)
        return static_cast<std::int32_t>(list.size() - before);
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i)
        mChildren.GetAt(i, 1)->CollectNonClipping(list, visibleOnly, true);
    return static_cast<std::int32_t>(list.size() - before);
}

// --- Invalidation -----------------------------------------------------------------

KWRESULT LControl::Invalidate(const RectT<double>& rect, bool clip)
{
    const RectT<double> grown{rect.x - 1.0, rect.y - 1.0, rect.width + 2.0, rect.height + 2.0};
    const PointT<double> origin = GetOriginInRoot();
    const RectT<double> window{grown.x + origin.x, grown.y + origin.y, grown.width, grown.height};
    return InvalidateInParent(window, clip, grown);
}

// Returns 1 when a hidden or empty control, or clipping, leaves nothing to repaint. Otherwise it
// converts rect to the parent's coordinates and continues there, until the control without a
// parent passes the area to the root window. Without a root window it returns 0 and does nothing.
KWRESULT LControl::InvalidateInParent(const RectT<double>& windowRect, bool clip, RectT<double> rect)
{
    if (!mLayoutRCPtr || !mLayoutRCPtr->visible || !(mBounds.width > 0) || !(mBounds.height > 0))
        return 1;
    LControl* parent = mParentRCPtr.Get();
    RectT<double> parentClient{};
    if (parent != nullptr)
        parentClient = parent->GetLookClientRect(-1);
    // Where this control's local coordinates sit in the parent's.
    const PointT<double> shift = parent != nullptr
                                     ? PointT<double>{mBounds.x - parent->mScrollOffset.x + parentClient.x,
                                                      mBounds.y - parent->mScrollOffset.y + parentClient.y}
                                     : PointT<double>{mBounds.x, mBounds.y};
    // Becomes the clip argument of the next level. Once a non-clipping control is met it stays
    // false all the way up, so no higher ancestor cuts the area either.
    bool clipped = false;
    if (clip && GetClipFlag()) {
        RectT<double> area{0.0, 0.0, mBounds.width, mBounds.height};
        if (parent != nullptr) {
            // The parent's bounds seen from this control: with a shift of (10, 20) and a parent of
            // 100 by 50, the area is {-10, -20, 100, 50}.
            area = {-shift.x, -shift.y, parent->mBounds.width, parent->mBounds.height};
        } else if (mRootWindowRCPtr) {
            const RectT<int> client = mRootWindowRCPtr->GetScreenClientRect();
            area = {-shift.x, -shift.y, double(client.width), double(client.height)};
        }
        rect = Intersect(rect, area);
        if (!(rect.width > 0) || !(rect.height > 0))
            return 1;
        clipped = true;
    }
    rect.x += shift.x;
    rect.y += shift.y;
    if (parent != nullptr) {
        if (parent->mHearsChildInvalidation) {
            // OnChildInvalidated may release the parent, which is still needed for the next step
            // up.
            const RCPtr<LControl> hold(parent);
            parent->OnChildInvalidated(this);
            return parent->InvalidateInParent(windowRect, clipped, rect);
        }
        return parent->InvalidateInParent(windowRect, clipped, rect);
    }
    if (!mRootWindowRCPtr)
        return 0;
    RectT<double> w = windowRect;
    // rect is in window coordinates by now and holds what every level let through. If clipping was
    // dropped on the way, the unclipped window rectangle is used alone.
    if (clipped)
        w = Intersect(w, rect);
    if (!(w.width > 0) || !(w.height > 0))
        return 0;
    mRootWindowRCPtr->InvalidateRect(RoundToPixels(w));
    return 0;
}

// Repaints this control if it is non-clipping, and every showing non-clipping control below it.
// These can lie outside this control's bounds, so invalidating the bounds alone would miss them.
KWRESULT LControl::InvalidateNonClippingDescendants()
{
    if (mNonClippingCount < 1) {
        if (!GetClipFlag())
            return Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, false);
        return 0;
    }
    std::vector<RCPtr<LControl>>& list = SharedNonClippingList();
    // Entries below start belong to a call still running further up the stack, which can happen
    // when OnChildInvalidated leads back here.
    const std::size_t start = list.size();
    CollectNonClipping(list, true, true);
    KWRESULT result = 0;
    for (std::size_t i = list.size(); i-- > start;) {
        // Copied because a nested call may grow the shared list and move its elements.
        const RCPtr<LControl> control = list[i];
        result = control->Invalidate({0.0, 0.0, control->mBounds.width, control->mBounds.height},
                                     control->GetClipFlag());
    }
    list.resize(start);
    return result;
}

// --- Visibility, enabling, clipping -----------------------------------------------

bool LControl::SetVisible(bool visible)
{
    if (mLayoutRCPtr && mLayoutRCPtr->visible != visible) {
        const RCPtr<LControl> hold(this);
        if (visible) {
            // The flag is set before invalidating, since InvalidateInParent ignores a hidden
            // control. Hiding reverses the order for the same reason: the area is reported while
            // the control still counts as visible.
            mLayoutRCPtr->visible = true;
            if (mParentRCPtr && mParentRCPtr->mHasFocus && CanTakeOrLeadFocus())
                SetFocus(true);
            Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
            InvalidateNonClippingDescendants();
        } else {
            Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
            InvalidateNonClippingDescendants();
            mLayoutRCPtr->visible = false;
            // A hidden control must not keep the focus, so it goes to the parent.
            if ((mHasFocus || mContainsFocus) && mParentRCPtr)
                mParentRCPtr->SetFocus(true);
        }
        UpdateConditions();
    }
    return IsShowing(true);
}

// Disabling passes the focus from this control or its contents to the parent; enabling takes it
// back if the parent itself holds it. The flag changes first, so the focus code already sees the
// new state.
void LControl::SetEnabled(bool enabled)
{
    if (!mLayoutRCPtr || mLayoutRCPtr->enabled == enabled)
        return;
    const RCPtr<LControl> hold(this);
    mLayoutRCPtr->enabled = enabled;
    if (!enabled && (mHasFocus || mContainsFocus) && mParentRCPtr)
        mParentRCPtr->SetFocus(true);
    if (enabled && mParentRCPtr && mParentRCPtr->mHasFocus && CanTakeOrLeadFocus())
        SetFocus(true);
    UpdateConditions();
    Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
    InvalidateNonClippingDescendants();
}

bool LControl::SetClip(bool clip)
{
    if (!mLayoutRCPtr || mLayoutRCPtr->clip == clip)
        return GetClipFlag();
    if (clip) {
        // Invalidated without clipping in both directions, because the part that reaches beyond
        // the parent has to be repainted when it disappears as well as when it appears.
        Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, false);
        mLayoutRCPtr->clip = true;
        if (mParentRCPtr) {
            // The clip flag decides whether the parent paints this child in its runs or queues it,
            // so the parent's list and the ancestor counts have to follow each change.
            mParentRCPtr->mChildren.Touch();
            mParentRCPtr->DecrementAncestorCounts();
        }
    } else {
        mLayoutRCPtr->clip = false;
        if (mParentRCPtr) {
            mParentRCPtr->mChildren.Touch();
            mParentRCPtr->IncrementAncestorCounts();
        }
        Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, false);
    }
    return clip;
}

// --- Looks ---------------------------------------------------------------------------

const RCPtr<LLook>& LControl::GetLook(std::int32_t index) const
{
    if (index >= 0 && static_cast<std::size_t>(index) < mLooks.size())
        return mLooks[index];
    if (mLooks.empty())
        return NullLook();
    const std::int32_t active = GetActiveLookIndex();
    if (active >= 0)
        return mLooks[active];
    for (const RCPtr<LLook>& look : mLooks)
        if (look)
            return look;
    return NullLook();
}

float LControl::GetLookWeight(std::uint32_t index) const
{
    return index < mLookWeights.size() ? mLookWeights[index] : 0.0f;
}

// During a blend several looks have a weight; the lowest index wins.
std::int32_t LControl::GetActiveLookIndex() const
{
    for (std::size_t i = 0; i < mLooks.size(); ++i)
        if (mLooks[i] && GetLookWeight(static_cast<std::uint32_t>(i)) > 0)
            return static_cast<std::int32_t>(i);
    return -1;
}

// A new look starts with weight 0 and stays unseen until SelectLook or SetLookWeight raises it.
// Returns its index.
std::int32_t LControl::AddLook(const RCPtr<LLook>& look)
{
    mLooks.push_back(look);
    if (mLookWeights.size() < mLooks.size())
        mLookWeights.push_back(0.0f);
    return static_cast<std::int32_t>(mLooks.size() - 1);
}

KWRESULT LControl::SelectLook(std::uint32_t index)
{
    return SetLookWeight(index, 1.0f, true);
}

// With exclusive, the other weights drop to 0: selecting look 1 turns {1, 0} into {0, 1}. One
// repaint covers all changes, and none is requested when every weight already had its value.
KWRESULT LControl::SetLookWeight(std::uint32_t index, float weight, bool exclusive)
{
    if (index >= mLookWeights.size())
        return E_INVALIDARG;
    bool changed = false;
    if (weight >= 0.0f && weight <= 1.0f && mLookWeights[index] != weight) {
        mLookWeights[index] = weight;
        changed = true;
    }
    if (exclusive) {
        for (std::size_t i = 0; i < mLookWeights.size(); ++i) {
            if (i != index && mLookWeights[i] != 0.0f) {
                mLookWeights[i] = 0.0f;
                changed = true;
            }
        }
    }
    if (changed)
        Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
    return 0;
}

WideString LControl::GetLookName(std::uint32_t index)
{
    if (index < mLooks.size())
        return WideString::Format(u"Look Index %02u:", index);
    return WideString::Format(u"Undefined Look Index %02u:", index);
}

KWRESULT LControl::ClearLookMask(std::uint32_t index)
{
    if (index >= mLooks.size() || !mLooks[index])
        return E_INVALIDARG;
    mLooks[index]->GetMask().Clear();
    return 0;
}

KWRESULT LControl::ClearLookMasks()
{
    for (std::size_t i = mLooks.size(); i-- > 0;)
        if (mLooks[i])
            mLooks[i]->GetMask().Clear();
    return 0;
}

KWRESULT LControl::SetLookMask(std::uint32_t index, const RectList& mask)
{
    if (index >= mLooks.size() || !mLooks[index])
        return E_INVALIDARG;
    RectList& target = mLooks[index]->GetMask();
    target.Clear();
    target.CopyFrom(mask);
    Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
    return 0;
}

// Gives look a the area that the mask of look b leaves free. In a control 100 wide, a mask on b
// covering x 0 to 40 over the full height leaves x 40 to 100 for a. The result is built in a
// separate list, so a and b may be the same look.
KWRESULT LControl::MaskLookWithLook(std::uint32_t a, std::uint32_t b)
{
    if (a >= mLooks.size() || b >= mLooks.size() || !mLooks[a] || !mLooks[b])
        return E_INVALIDARG;
    const RectT<double> whole = RoundToPixels({0.0, 0.0, mBounds.width, mBounds.height});
    RectList mask;
    mask.Add({static_cast<std::int32_t>(whole.x), static_cast<std::int32_t>(whole.y),
              static_cast<std::int32_t>(whole.x + whole.width), static_cast<std::int32_t>(whole.y + whole.height)});
    mask.SubtractList(mLooks[b]->GetMask());
    mask.Normalize();
    RectList& target = mLooks[a]->GetMask();
    target.Clear();
    target.CopyFrom(mask);
    Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
    return 0;
}

KWRESULT LControl::SetLookOverlay(const RCPtr<LBitmap>& image, std::int32_t resizeType, std::uint32_t lookIndex,
                                  bool replacesClient)
{
    if (lookIndex >= mLooks.size() || !mLooks[lookIndex])
        return E_FAIL;
    const KWRESULT result = mLooks[lookIndex]->SetOverlay(image, resizeType, replacesClient);
    // A result of 1 asks for no repaint, and a look other than the active one does not trigger
    // one.
    if (result != 1 && static_cast<std::int32_t>(lookIndex) == GetActiveLookIndex())
        Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
    return result;
}

// Goes from the last look to the first, skipping empty slots, and stops at the first failure.
// Looks handled before it keep the new overlay.
KWRESULT LControl::SetOverlayOnLooks(const RCPtr<LBitmap>& image, std::int32_t resizeType, bool replacesClient)
{
    KWRESULT result = 0;
    for (std::size_t i = mLooks.size(); i-- > 0;) {
        if (!mLooks[i])
            continue;
        result = SetLookOverlay(image, resizeType, static_cast<std::uint32_t>(i), replacesClient);
        if (result < 0)
            break;
    }
    return result;
}

KWRESULT LControl::SetLookTextPart(const RCPtr<LVisualPart>& part, std::int32_t lookIndex)
{
    const std::int32_t index = lookIndex < 0 ? GetActiveLookIndex() : lookIndex;
    if (index < 0 || static_cast<std::size_t>(index) >= mLooks.size() || !mLooks[index])
        return E_FAIL;
    if (!part)
        return E_INVALIDARG;
    mLooks[index]->SetTextPart(part);
    return 0;
}

// --- Hit testing -------------------------------------------------------------------------

std::int32_t LControl::GetEffectiveZ() const
{
    std::int32_t z = INT_MIN;
    for (const LControl* c = this; c != nullptr; c = c->mParentRCPtr.Get())
        if (!c->GetClipFlag() && c->mLayoutRCPtr)
            z = std::max(z, c->mLayoutRCPtr->zOrder);
    return z;
}

// Takes a point in the parent's coordinates. The position is rounded but the size is not, and the
// right and bottom edges are outside: x 10.4 with width 20 covers 10 to 29.
bool LControl::ContainsPoint(const PointT<int>& point)
{
    const double x = std::round(mBounds.x);
    const double y = std::round(mBounds.y);
    return x <= point.x && point.x < x + mBounds.width && y <= point.y && point.y < y + mBounds.height;
}

std::uint32_t LControl::GetLookPixel(const PointT<int>& point, std::int32_t lookIndex)
{
    if (lookIndex < 0 || static_cast<std::size_t>(lookIndex) >= mLooks.size() || !mLooks[lookIndex])
        return 0x00FFFFFFu;
    return mLooks[lookIndex]->GetColorAtPoint(point.x, point.y);
}

bool LControl::IsTransparentAt(const PointT<int>& point)
{
    for (std::size_t i = 0; i < mLooks.size(); ++i) {
        if (!mLooks[i] || !(GetLookWeight(static_cast<std::uint32_t>(i)) > 0))
            continue;
        if ((GetLookPixel(point, static_cast<std::int32_t>(i)) >> 24) != 0)
            return false;
    }
    return true;
}

// point is local to this control, and inside tells whether every ancestor so far contained it.
// depth carries the z value to beat and is updated only on a hit; without one, out is null.
LControl* LControl::HitTest(RCPtr<LControl>& out, const PointT<int>& point, bool inside, PointT<int>& outPoint,
                            std::int32_t& depth)
{
    outPoint = {0, 0};
    out = nullptr;
    if (!mLayoutRCPtr || !mLayoutRCPtr->visible || !(mBounds.width > 0) || !(mBounds.height > 0))
        return nullptr;
    const PointT<int> inParent{point.x + static_cast<int>(std::round(mBounds.x)),
                               point.y + static_cast<int>(std::round(mBounds.y))};
    const bool pointInside = ContainsPoint(inParent);
    // Outside the bounds only a non-clipping descendant can still be hit.
    if (!pointInside && mNonClippingCount == 0)
        return nullptr;
    const std::int32_t ownZ = GetEffectiveZ();
    RCPtr<LControl> candidate;
    std::int32_t candidateDepth = INT_MIN;
    PointT<int> candidatePoint{};
    auto tryChildren = [&](const RectT<double>& client) {
        const bool inClient = client.x <= point.x && point.x < client.x + client.width && client.y <= point.y &&
                              point.y < client.y + client.height;
        // Backwards, so that children painted later are asked first.
        for (std::uint32_t i = mChildren.GetCount(); i-- > 0;) {
            const RCPtr<LControl> child = mChildren.GetAt(i, 1);
            const bool dockedBoth = child->IsDocked(0) && child->IsDocked(1);
            // Once a candidate exists, only children that are non-clipping or contain such
            // controls can still outrank it, so the rest are skipped. Before that, a child docked
            // on both axes may be hit outside the client area, matching how it is painted.
            const bool tried = (!candidate && ((pointInside && inside && (dockedBoth || inClient)) || ownZ > INT_MIN)) ||
                               !child->GetClipFlag() || child->mNonClippingCount > 0;
            if (!tried)
                continue;
            // Inverse of the paint offsets, each rounded on its own: point 50, client 5, scroll 10
            // and child at 20 give 35.
            const PointT<int> childPoint{
                point.x - static_cast<int>(std::round(client.x)) + static_cast<int>(std::round(mScrollOffset.x)) -
                    static_cast<int>(std::round(child->mBounds.x)),
                point.y - static_cast<int>(std::round(client.y)) + static_cast<int>(std::round(mScrollOffset.y)) -
                    static_cast<int>(std::round(child->mBounds.y))};
            RCPtr<LControl> found;
            PointT<int> foundPoint{};
            std::int32_t foundDepth = depth;
            child->HitTest(found, childPoint, inside && pointInside, foundPoint, foundDepth);
            // On equal depth the earlier find stays, which is the child painted later.
            if (found && (!candidate || foundDepth > candidateDepth)) {
                candidate = found;
                candidateDepth = foundDepth;
                candidatePoint = foundPoint;
            }
        }
    };
    bool anyLook = false;
    for (std::size_t l = 0; l < mLooks.size(); ++l) {
        if (!mLooks[l] || !(GetLookWeight(static_cast<std::uint32_t>(l)) > 0))
            continue;
        anyLook = true;
        tryChildren(GetLookClientRect(static_cast<std::int32_t>(l)));
    }
    if (!anyLook)
        tryChildren({0.0, 0.0, mBounds.width, mBounds.height});
    if (candidate) {
        depth = candidateDepth;
        outPoint = candidatePoint;
        out = candidate;
        return out.Get();
    }
    if (IsTransparentAt(point) || mExcludedFromHitTest || !pointInside)
        return nullptr;
    if (GetClipFlag() && mParentRCPtr && !(IsDocked(0) && IsDocked(1))) {
        const RectT<double> client = GetLookClientRect(-1);
        if (!(client.x <= point.x && point.x < client.x + client.width && client.y <= point.y &&
              point.y < client.y + client.height))
            return nullptr;
    }
    // In a fully clipping chain it is enough that the ancestors contain the point; in a
    // non-clipping branch the z value must beat the one passed in.
    if ((ownZ == INT_MIN && inside) || ownZ > depth) {
        outPoint = point;
        depth = ownZ;
        out = this;
        return this;
    }
    return nullptr;
}

} // namespace KW
