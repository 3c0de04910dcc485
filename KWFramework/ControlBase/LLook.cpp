/*
 * Resolves a look descriptor into visual parts and rectangles, then draws them and answers colour
 * queries. SetDescriptor() picks the parts and clears the per-entry arrays; Layout() fills in the
 * rectangles whenever size, scale or descriptor changes. The draw methods only read that state:
 * each builds a region with GetDrawRegion() and lets ForEachPiece() cut it to the target
 * rectangle. Background, foreground and label text are separate calls, so the caller decides their
 * order. Text, font and wrap are kept only while the descriptor has text settings.
 */
#include "KWFramework/ControlBase/LLook.h"

#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/SkinLog.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Renderer/LRenderContextInfo.h"
#include "KWFramework/Renderer/LRenderer.h"

#include <algorithm>
#include <cmath>

namespace KW {

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;
constexpr std::uint32_t kTransparent = 0x00FFFFFFu;

// The alpha value is the top byte: 0x80FF0000 counts as visible, 0x00FFFFFF does not.
bool IsTransparent(std::uint32_t colour)
{
    return (colour >> 24) == 0;
}

// Truncation is toward zero, so an offset of -5 at scale 1.5 gives -7 and not -8.
std::int32_t Scaled(std::int32_t value, float scale)
{
    return static_cast<std::int32_t>(std::trunc(static_cast<double>(value) * scale));
}

RCPtr<LVisualPart> PartOf(const RCPtr<LVisualPartDescriptor>& descriptor)
{
    return descriptor ? descriptor->GetVisualPart() : RCPtr<LVisualPart>();
}

// Compares by family, size and style, so two separate font objects can be the same font. Null
// matches only null.
bool SameFont(const LFont* a, const LFont* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a == b || (a->GetFamily() == b->GetFamily() && a->GetSize() == b->GetSize() &&
                      a->GetStyle() == b->GetStyle());
}

} // namespace

RCPtr<LLook> LLook::Create(const RCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    RCPtr<LLook> look(new LLook());
    look->SetDescriptor(descriptor, wrap);
    return look;
}

// An override in the descriptor wins over the base look. The pointer is borrowed: it is good only
// as long as the descriptor or base look holds the docked part.
const LDockedPart* LLook::GetClientDockedPart() const
{
    if (!mDescriptor)
        return nullptr;
    if (mDescriptor->GetClientPartOverride())
        return mDescriptor->GetClientPartOverride().Get();
    const RCPtr<LLookDescriptorBase>& base = mDescriptor->GetBaseLook();
    return base ? base->GetClientPart().Get() : nullptr;
}

const LNonClientList* LLook::GetNonClientList() const
{
    if (!mDescriptor)
        return nullptr;
    const LNonClientList* list = nullptr;
    if (mDescriptor->GetNonClientListOverride())
        list = mDescriptor->GetNonClientListOverride().Get();
    else if (mDescriptor->GetBaseLook())
        list = mDescriptor->GetBaseLook()->GetNonClientList().Get();
    // The shared empty list is how an override switches off the base look's list. It becomes null
    // here, so callers have one case for "nothing to draw".
    if (list == LNonClientList::GetEmpty().Get())
        return nullptr;
    return list;
}

const LLookTextDescriptor* LLook::GetTextSettings() const
{
    if (!mDescriptor)
        return nullptr;
    const LLookTextDescriptor* text = nullptr;
    if (mDescriptor->GetTextOverride())
        text = mDescriptor->GetTextOverride().Get();
    else if (mDescriptor->GetBaseLook())
        text = mDescriptor->GetBaseLook()->GetText().Get();
    // The no-text object works like the empty list above: as an override it hides the base look's
    // text, and callers see null.
    if (text == LLookTextDescriptor::GetNoText().Get())
        return nullptr;
    return text;
}

WideString LLook::GetName() const
{
    if (mDescriptor && mDescriptor->GetBaseLook())
        return mDescriptor->GetBaseLook()->GetName();
    return WideString();
}

KWRESULT LLook::SetDescriptor(const RCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    // Stored before anything else, because the getters used below all read mDescriptor.
    mDescriptor = descriptor;
    if (const LLookTextDescriptor* text = GetTextSettings()) {
        mTextPart = PartOf(text->GetTextPart());
        // An existing text layout is kept with its font and text when the descriptor changes. A
        // new one starts with empty text and no font, so both have to be set again through
        // SetFont() and SetText().
        if (!mTextLayout) {
            mTextLayout = RCPtr<LFontText>(new LFontText(WideString(), RCPtr<LFont>()));
            // The cached settings start over with the new object. Values left from an earlier one
            // could make the comparisons below and in Layout() skip a call that the new object
            // needs.
            mWrap = false;
            mXAlignment = 0.0f;
            mYAlignment = 0.0f;
            mBoxWidth = 0;
            mBoxHeight = 0;
        }
        SetWrap(wrap);
        const LookTextBox& box = text->GetTextBox();
        if (box.xAlignment != mXAlignment || box.yAlignment != mYAlignment) {
            mXAlignment = box.xAlignment;
            mYAlignment = box.yAlignment;
            mTextLayout->SetAlignment(mXAlignment, mYAlignment);
        }
    } else {
        mTextLayout = nullptr;
        mTextPart = nullptr;
    }
    const LDockedPart* client = GetClientDockedPart();
    mClientPart = client ? PartOf(client->GetPart()) : RCPtr<LVisualPart>();
    const LNonClientList* list = GetNonClientList();
    const std::uint32_t count = list ? list->GetCount() : 0;
    // Both arrays get one entry per list entry, so an index means the same docked part in the list
    // and in each array. Layout() fills them in.
    mNonClientRects.assign(count, RectT<std::int32_t>{});
    mNonClientParts.assign(count, RCPtr<LVisualPart>());
    const std::int32_t width = mWidth;
    const std::int32_t height = mHeight;
    // SetSize() ignores an unchanged size, so the stored size is cleared first to force a new
    // layout. If it was 0 by 0 already, no layout runs and the non-client parts stay null until a
    // real size arrives.
    mWidth = 0;
    mHeight = 0;
    SetSize(width, height);
    return 0;
}

void LLook::SetWrap(bool wrap)
{
    // Without a text layout the request is dropped, not remembered. SetDescriptor() therefore
    // takes the wrap flag again each time.
    if (mTextLayout && wrap != mWrap) {
        mWrap = wrap;
        mTextLayout->SetWrap(wrap);
    }
}

bool LLook::SetSize(std::int32_t width, std::int32_t height)
{
    if (width == mWidth && height == mHeight)
        return true;
    mWidth = width;
    mHeight = height;
    Layout();
    return true;
}

void LLook::Layout()
{
    const std::int32_t W = mWidth;
    const std::int32_t H = mHeight;
    const float s = mScale;
    DockedPartLayout offsets;
    if (const LDockedPart* client = GetClientDockedPart())
        offsets = client->GetLayout();
    // Only the four offsets shape the client rectangle; the side mask and fixed sizes that
    // GetPlacement() uses play no part. Each edge is clamped to the look. Width 100, scale 1.5,
    // left 5 and right -5 give x = 7 and w = -7 + 100 - 7 = 86.
    std::int32_t x = Scaled(offsets.left, s);
    x = x < 0 ? 0 : std::min(x, W);
    std::int32_t y = Scaled(offsets.top, s);
    y = y < 0 ? 0 : std::min(y, H);
    std::int32_t w = Scaled(offsets.right, s) + W - x;
    w = w < 0 ? 0 : std::min(w, W - x);
    std::int32_t h = Scaled(offsets.bottom, s) + H - y;
    h = h < 0 ? 0 : std::min(h, H - y);
    mClientRect = {x, y, w, h};

    if (const LNonClientList* list = GetNonClientList()) {
        const ConstRCPtrArray<LDockedPart>& parts = list->GetParts();
        for (std::uint32_t i = 0; i < parts.GetCount() && i < mNonClientRects.size(); ++i) {
            // A null entry keeps the empty rectangle and null part from SetDescriptor(), and the
            // draw and colour loops skip it.
            const ConstRCPtr<LDockedPart>& docked = parts.GetAt(i);
            if (!docked)
                continue;
            mNonClientRects[i] = docked->GetPlacement(W, H, s);
            mNonClientParts[i] = PartOf(docked->GetPart());
        }
    }

    if (mTextLayout) {
        if (GetTextSettings() != nullptr) {
            const RectT<float> r = GetTextRect(static_cast<float>(W), static_cast<float>(H));
            const auto boxW = static_cast<std::int32_t>(std::round(r.width));
            const auto boxH = static_cast<std::int32_t>(std::round(r.height));
            // The box is passed on only when its rounded size changes, which spares the text
            // layout needless work. Size is rounded but position truncated: a left edge of 7.5
            // gives 7, a width of 85.5 gives 86.
            if (boxW != mBoxWidth || boxH != mBoxHeight) {
                mBoxWidth = boxW;
                mBoxHeight = boxH;
                mTextLayout->SetBox(boxW, boxH);
            }
            mTextLeft = static_cast<std::int32_t>(std::trunc(r.x));
            mTextTop = static_cast<std::int32_t>(std::trunc(r.y));
        }
    }
    // A stencil does not outlive a layout. Later foreground and text drawing passes none until it
    // is set anew.
    mStencil = nullptr;
}

KWRESULT LLook::SetScale(float scale)
{
    // Returns 1 for an unchanged scale and 0 for a new one.
    if (scale == mScale)
        return 1;
    mScale = scale;
    // The size in pixels stays the same, but scaled offsets move, so the size is cleared and set
    // again to get past the early return in SetSize(). A look of 0 by 0 just stores the scale for
    // its first layout.
    if (mWidth != 0 || mHeight != 0) {
        const std::int32_t width = mWidth;
        const std::int32_t height = mHeight;
        mWidth = 0;
        mHeight = 0;
        SetSize(width, height);
    }
    return 0;
}

RectT<float> LLook::GetTextRect(float width, float height) const
{
    const LLookTextDescriptor* text = GetTextSettings();
    if (text == nullptr)
        return {};
    const LookTextBox& box = text->GetTextBox();
    const float s = mScale;
    // Each edge is a fraction of the look plus a scaled pixel offset. Width 200, far fraction 1,
    // far offset -10 and scale 1.5 give 200 - 15 = 185. Nothing is clamped, so width or height is
    // negative when the far edge falls before the near one.
    const float left = width * box.xNearRelative + static_cast<float>(box.xNearAbsolute) * s;
    const float right = width * box.xFarRelative + static_cast<float>(box.xFarAbsolute) * s;
    const float top = height * box.yNearRelative + static_cast<float>(box.yNearAbsolute) * s;
    const float bottom = height * box.yFarRelative + static_cast<float>(box.yFarAbsolute) * s;
    return {left, top, right - left, bottom - top};
}

PointT<float> LLook::GetTextRelativeSize() const
{
    const LLookTextDescriptor* text = GetTextSettings();
    if (text == nullptr)
        return {};
    const LookTextBox& box = text->GetTextBox();
    // Tells how much of the look's growth the text box takes on: fractions 0 and 1 give 1, so the
    // box grows with the look, while equal fractions give 0, a box of fixed size.
    return {box.xFarRelative - box.xNearRelative, box.yFarRelative - box.yNearRelative};
}

bool LLook::SetFont(const RCPtr<LFont>& font)
{
    if (!mTextLayout)
        return true;
    // Only the very same font object is skipped. An equal font in another object is still stored,
    // but the result is false because the text looks the same. Without a text layout the result is
    // true and the font is not kept.
    if (SameFont(mTextLayout->GetFont().Get(), font.Get()) && mTextLayout->GetFont().Get() == font.Get())
        return false;
    const bool differs = !SameFont(mTextLayout->GetFont().Get(), font.Get());
    mTextLayout->SetFont(font);
    return differs;
}

bool LLook::SetText(const WideString& text)
{
    // Without a text layout the text is not kept and the result is true. Otherwise the result
    // tells whether the text changed.
    if (!mTextLayout)
        return true;
    if (mTextLayout->GetText() == text)
        return false;
    mTextLayout->SetText(text);
    return true;
}

KWRESULT LLook::SetOverlay(const RCPtr<LBitmap>& image, std::int32_t resizeType, bool replacesClient)
{
    if (!image) {
        // Removing an overlay that is not there gives 1, so the caller can tell that nothing
        // changed.
        if (!mOverlayPart)
            return 1;
        mOverlayPart = nullptr;
        return 0;
    }
    const RCPtr<LVisualPartDescriptor> descriptor = MakePartFromBitmap(image, resizeType, 1.0f, ImageSource());
    // The part is built from the image at once, with no base look involved. If no descriptor comes
    // back, the earlier overlay is gone too.
    mOverlayPart = descriptor ? descriptor->GetVisualPart() : RCPtr<LVisualPart>();
    mOverlayReplacesClient = replacesClient;
    return 0;
}

void LLook::GetDrawRegion(const RCPtr<LRenderer>& renderer, const RectList& dirty, RectList& region) const
{
    region.Clear();
    // An empty mask means that no mask is set, so the whole dirty region is drawn.
    if (mMask.IsEmpty()) {
        region.CopyFrom(dirty);
        return;
    }
    region.CopyFrom(mMask);
    if (const LRenderContextInfo* context = renderer->GetCurrentContext()) {
        const RenderState& state = context->GetState();
        // The mask is in the look's own coordinates and the dirty region in those of the render
        // target, so the mask is moved by the current origin before the two are intersected.
        region.Offset(static_cast<std::int32_t>(state.originX), static_cast<std::int32_t>(state.originY));
    }
    region.IntersectWith(dirty);
    region.Normalize();
}

template <class Draw>
void LLook::ForEachPiece(const RCPtr<LRenderer>& renderer, const RectList& region, const RectT<double>& target,
                         Draw draw) const
{
    // Origin and clip are copied before the loop, so states that draw pushes cannot shift the
    // later pieces. Without a context the origin is 0 and the default clip applies.
    double originX = 0.0;
    double originY = 0.0;
    RectT<double> clip{RenderState::kDefaultClipOrigin, RenderState::kDefaultClipOrigin,
                       RenderState::kDefaultClipExtent, RenderState::kDefaultClipExtent};
    if (const LRenderContextInfo* context = renderer->GetCurrentContext()) {
        originX = context->GetState().originX;
        originY = context->GetState().originY;
        clip = context->GetState().clip;
    }
    for (const RectList::Node* node = region.GetFirst(); node != nullptr; node = node->next) {
        // Moves the region's rectangle into local coordinates and cuts it to the target. With
        // origin 10, a rectangle from 0 to 50 and a target from 5 to 105, the piece runs from
        // max(-10, 5) = 5 to min(40, 105) = 40.
        const double left = std::max(node->left - originX, target.x);
        const double top = std::max(node->top - originY, target.y);
        const double right = std::min(node->right - originX, target.x + target.width);
        const double bottom = std::min(node->bottom - originY, target.y + target.height);
        // Skips empty and inverted pieces and slivers no wider than the rounding error. Written as
        // a negation, the test skips NaN as well.
        if (!(right - left > kEpsilon) || !(bottom - top > kEpsilon))
            continue;
        // A piece that merely touches the clip's edge has no area in common with it and is
        // skipped.
        if (right <= clip.x || left >= clip.x + clip.width || bottom <= clip.y || top >= clip.y + clip.height)
            continue;
        draw(RectT<double>{left, top, right - left, bottom - top});
    }
}

KWRESULT LLook::DrawBackground(const RCPtr<LRenderer>& renderer, const RectList& dirty)
{
    RectList region;
    GetDrawRegion(renderer, dirty, region);
    // Parts are drawn in list order, so a later one covers an earlier one where they overlap.
    for (std::size_t i = 0; i < mNonClientParts.size(); ++i) {
        const RCPtr<LVisualPart>& part = mNonClientParts[i];
        if (!part)
            continue;
        const RectT<std::int32_t>& r = mNonClientRects[i];
        const RectT<double> target{double(r.x), double(r.y), double(r.width), double(r.height)};
        ForEachPiece(renderer, region, target, [&](const RectT<double>& piece) {
            renderer->PushClip(target, piece, nullptr, true);
            try {
                // The part gets its full size for each piece and the pushed clip limits the
                // output. Passing the piece's size instead would stretch the image differently in
                // every piece.
                part->Draw(renderer, static_cast<float>(r.width), static_cast<float>(r.height));
            } catch (...) {
                // The pushed state must come off even when drawing throws, or everything drawn
                // afterwards would inherit this clip.
                renderer->PopState();
                throw;
            }
            renderer->PopState();
        });
    }
    return 0;
}

KWRESULT LLook::DrawForeground(const RCPtr<LRenderer>& renderer, const RectList& dirty)
{
    RectList region;
    GetDrawRegion(renderer, dirty, region);
    const RectT<std::int32_t>& r = mClientRect;
    const RectT<double> target{double(r.x), double(r.y), double(r.width), double(r.height)};
    ForEachPiece(renderer, region, target, [&](const RectT<double>& piece) {
        renderer->PushClip(target, piece, mStencil, true);
        try {
            // The overlay is drawn after the client part and so lies over it, unless it was set to
            // replace it.
            if (mClientPart && !(mOverlayPart && mOverlayReplacesClient))
                mClientPart->Draw(renderer, static_cast<float>(r.width), static_cast<float>(r.height));
            if (mOverlayPart)
                mOverlayPart->Draw(renderer, static_cast<float>(r.width), static_cast<float>(r.height));
        } catch (...) {
            renderer->PopState();
            throw;
        }
        renderer->PopState();
    });
    return 0;
}

KWRESULT LLook::DrawLabelText(const RCPtr<LRenderer>& renderer, const RectList& dirty,
                              const PointT<double>& textOffset)
{
    if (!mTextLayout)
        return 1;
    // Only a plain colour can colour text; any other text part leaves the
    // look without text.
    if (!mTextPart || !mTextPart->GetColorizer())
        return 0;
    if (!mTextPart->IsPlainColor()) {
        LogSkinProblemOnce("Look whose text part is not a plain colour draws no text", GetName());
        return 0;
    }
    ColorRGBA colour = mTextPart->GetColorizer()->GetColor();
    // The part's own alpha modifier is applied on top of the colour's alpha, so a faded part fades
    // its text too.
    colour.alpha *= mTextPart->GetAlphaModifier();

    RectList region;
    GetDrawRegion(renderer, dirty, region);
    const RectT<double> target{double(mTextLeft), double(mTextTop), double(mBoxWidth), double(mBoxHeight)};
    const RectT<double> whole{0.0, 0.0, double(mWidth), double(mHeight)};
    ForEachPiece(renderer, region, target, [&](const RectT<double>& piece) {
        // The first state limits drawing to the dirty piece, the second to the text box, whose
        // corner becomes the origin for the line rectangles. Two pushes need two pops on both ways
        // out.
        renderer->PushClip(whole, piece, mStencil, true);
        renderer->PushClip(target, target, nullptr, true);
        try {
            const std::uint32_t lines = mTextLayout->GetLineCount();
            const StringArray& texts = mTextLayout->GetLineTexts();
            const std::vector<RectT<float>>& rects = mTextLayout->GetLineRects();
            for (std::uint32_t i = 0; i < lines && i < texts.GetCount() && i < rects.size(); ++i) {
                // The offset is subtracted before rounding: a line at 30 with an offset of 12.4
                // gives 17.6 and is drawn at 18.
                const PointT<int> at{static_cast<int>(std::round(rects[i].x - textOffset.x)),
                                     static_cast<int>(std::round(rects[i].y - textOffset.y))};
                renderer->DrawText(texts.GetAt(i), mTextLayout->GetFont(), at, colour);
            }
        } catch (...) {
            renderer->PopState();
            renderer->PopState();
            throw;
        }
        renderer->PopState();
        renderer->PopState();
    });
    return 0;
}

std::uint32_t LLook::GetColorAtPoint(std::int32_t x, std::int32_t y) const
{
    std::uint32_t answer = kTransparent;
    // The search stops at the first non-client part that is not transparent at the point, so list
    // order decides between overlapping parts.
    for (std::size_t i = 0; i < mNonClientParts.size() && IsTransparent(answer); ++i) {
        if (!mNonClientParts[i])
            continue;
        const RectT<std::int32_t>& r = mNonClientRects[i];
        // The point is made relative to the part's rectangle. No bounds test is made here, so a
        // point outside reaches the part with coordinates below 0 or beyond its size.
        answer = mNonClientParts[i]->GetColorAtPoint(static_cast<float>(x - r.x), static_cast<float>(y - r.y),
                                                     static_cast<float>(r.width), static_cast<float>(r.height));
    }
    if (!IsTransparent(answer))
        return answer;
    const float cx = static_cast<float>(x - mClientRect.x);
    const float cy = static_cast<float>(y - mClientRect.y);
    const auto cw = static_cast<float>(mClientRect.width);
    const auto ch = static_cast<float>(mClientRect.height);
    // The overlay is asked before the client part because it is drawn over it. Where it is
    // transparent, the client part's colour is the answer.
    if (mOverlayPart) {
        answer = mOverlayPart->GetColorAtPoint(cx, cy, cw, ch);
        if (!IsTransparent(answer))
            return answer;
    }
    if (!mClientPart)
        return kTransparent;
    return mClientPart->GetColorAtPoint(cx, cy, cw, ch);
}

} // namespace KW
