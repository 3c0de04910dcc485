/*
 * Draws text, shapes, bitmaps and other contexts onto the front surface of the current context.
 * RenderStart picks that context, prepares its surfaces and passes on its origin and clip;
 * RenderFinish presents it and takes the current context from the base class again. SetClipRect
 * and Translate change the base class's state first and then hand the result to the surface.
 * Fonts, paths and rendered bitmaps are kept between calls, the fonts in a list sorted by
 * RecordLess, and the bitmap cache is purged at intervals from RenderFinish.
 */
#include "KWFramework/Renderer/Gdi/LGDIRenderer.h"

#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "KWFramework/Utilities/Graphics/PixelLimits.h"
#include "Platform/Graphics/Surface.h"
#include "Platform/Graphics/TextFont.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace KW {
namespace {

// Q: round half away from zero in single precision.
int RoundAway(float value)
{
    return static_cast<int>(value >= 0.0f ? value + 0.5f : value - 0.5f);
}

// Clamped before the cast, because a double outside the range of int has no defined value there:
// 3e9 becomes INT_MAX.
int SaturatedRound(double value)
{
    const double rounded = LRenderer::RoundHalfAway(value);
    return static_cast<int>(std::clamp(rounded, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Keeps DrawPath's offset finite. An infinite offset added and then taken away again would leave
// NaN in the origin, and a NaN offset would do so at once.
double Saturate52(double value)
{
    constexpr double kLimit = 4503599627370496.0; // 2^52
    return std::isnan(value) ? 0.0 : std::clamp(value, -kLimit, kLimit);
}

// Text ends at its first NUL, as a terminated text does.
std::string ToUtf8(const WideString& text)
{
    const std::u16string_view view = text.GetView();
    // Without a NUL, find returns npos, the largest value, so the minimum is the whole length.
    const std::size_t end = std::min(view.find(u'\0'), view.size());
    NarrowString narrow;
    ConvertWideToUtf8(narrow, text.GetText(), static_cast<std::int32_t>(end));
    return std::string(narrow.GetText(), narrow.GetLength());
}

// A clip that covers at least the default one counts as no clip, and the callers then reset the
// surface's clip instead of setting one.
bool IsDefaultClip(const RectT<double>& clip)
{
    return clip.x <= RenderState::kDefaultClipOrigin && clip.y <= RenderState::kDefaultClipOrigin &&
           clip.width >= RenderState::kDefaultClipExtent && clip.height >= RenderState::kDefaultClipExtent;
}

// Record order: em size, style, unit, then the family's UTF-16 code units.
bool RecordLess(const LGDIRenderer::FontRecord& record, float emSize, int style, int unit, const WideString& family)
{
    // A field decides only when the ones before it are equal. The searches and the insertion in
    // GetFontRecord rely on this one order.
    if (record.emSize != emSize)
        return record.emSize < emSize;
    if (record.style != style)
        return record.style < style;
    if (record.unit != unit)
        return record.unit < unit;
    return record.family < family;
}

} // namespace

LGDIRenderer::LGDIRenderer() : mLastSweep(GetRendererMilliseconds()) {}

LGDIRenderer::~LGDIRenderer() = default;

// Turns design units into whole pixels at 96 dots per inch. Adding 0.499 before the rounding takes
// nearly any fraction up to the next pixel, while a whole value stays. Size 12 with 2000 units per
// em, ascent 1800, descent 450 and line spacing 2300 gives 18.4, -14.4 and 3.6, and so height 19,
// ascent -15 and descent 4. An em of zero or less gives zeros instead of a division by zero.
void LGDIRenderer::ComputeMetrics(float size, float unitsPerEm, float cellAscent, float cellDescent,
                                  float lineSpacing, int& height, int& ascent, int& descent)
{
    if (unitsPerEm <= 0.0f) {
        height = ascent = descent = 0;
        return;
    }
    // The line height at 72 dots per inch, in points.
    const float lineHeight = size * lineSpacing / unitsPerEm;
    height = RoundAway(lineHeight * 96.0f / 72.0f + 0.499f);
    ascent = RoundAway(cellAscent * 96.0f * (-size) / (unitsPerEm * 72.0f) - 0.499f);
    descent = RoundAway(cellDescent * 96.0f * size / (unitsPerEm * 72.0f) + 0.499f);
}

// Finds the record of a family, scaled size, style and unit, or makes and inserts it. The returned
// reference outlives later insertions, because the list moves the unique_ptrs and not the records
// behind them. The unit belongs to the key only: neither the font nor the metrics are computed
// from it.
const LGDIRenderer::FontRecord& LGDIRenderer::GetFontRecord(const LFont& font, FontUnit unit, float scale) const
{
    const float emSize = font.GetSize() * scale;
    const int style = font.GetStyle();
    const WideString& family = font.GetFamily();
    // The value 0 is a placeholder, as the key sits in the lambda's captures. The search stops at
    // the first record not less than the key, so equality must still be tested.
    auto position = std::lower_bound(mFontRecords.begin(), mFontRecords.end(), 0,
                                     [&](const std::unique_ptr<FontRecord>& record, int) {
                                         return RecordLess(*record, emSize, style, unit, family);
                                     });
    if (position != mFontRecords.end() && (*position)->emSize == emSize && (*position)->style == style &&
        (*position)->unit == unit && (*position)->family == family)
        return **position;

    auto record = std::make_unique<FontRecord>();
    record->family = family;
    record->emSize = emSize;
    record->style = style;
    record->unit = unit;
    // The record of the other unit, when there is one, has the same font.
    const int otherUnit = unit == kUnitPixel ? kUnitPoint : kUnitPixel;
    const auto other = std::lower_bound(mFontRecords.begin(), mFontRecords.end(), 0,
                                        [&](const std::unique_ptr<FontRecord>& kept, int) {
                                            return RecordLess(*kept, emSize, style, otherUnit, family);
                                        });
    if (other != mFontRecords.end() && (*other)->emSize == emSize && (*other)->style == style &&
        (*other)->unit == otherUnit && (*other)->family == family)
        record->font = (*other)->font;
    else
        record->font = Platform::TextFont::Create(ToUtf8(family), emSize, style);
    const Platform::FontDesignMetrics& design = record->font->GetDesignMetrics();
    ComputeMetrics(emSize, static_cast<float>(design.unitsPerEm), static_cast<float>(design.ascent),
                   static_cast<float>(design.descent), static_cast<float>(design.ascent + design.descent + design.lineGap),
                   record->height, record->ascent, record->descent);
    // After every record that is not greater than the key.
    auto after = std::upper_bound(mFontRecords.begin(), mFontRecords.end(), 0,
                                  [&](int, const std::unique_ptr<FontRecord>& other) {
                                      return RecordLess(*record, other->emSize, other->style, other->unit,
                                                        other->family);
                                  });
    return **mFontRecords.insert(after, std::move(record));
}

// Measured at scale 1 whatever the text scale of the current paint, so it can be called outside
// one.
KWRESULT LGDIRenderer::GetFontMetrics(const ConstRCPtr<LFont>& font, int& height, int& ascent, int& descent) const
{
    if (font == nullptr)
        return E_INVALIDARG;
    const FontRecord& record = GetFontRecord(*font, kUnitPixel, 1.0f);
    height = record.height;
    ascent = record.ascent;
    descent = record.descent;
    return 0;
}

// The box has its top at the ascent, which is negative, and the full line height. Null font, empty
// text and text that starts with a NUL give zeros.
RectT<float> LGDIRenderer::MeasureText(const WideString& text, const ConstRCPtr<LFont>& font) const
{
    if (text.IsEmpty() || text.GetText()[0] == 0 || font == nullptr)
        return {0, 0, 0, 0};
    const FontRecord& record = GetFontRecord(*font, kUnitPoint, 1.0f);
    int height = 0;
    int ascent = 0;
    int descent = 0;
    // This may insert the pixel record while the point record is in use; the reference above stays
    // valid through that.
    GetFontMetrics(font, height, ascent, descent);
    const Platform::TextExtent extent = record.font->Measure(ToUtf8(text));
    // Rounds the right edge up and adds 3 pixels to any width above 0: an extent of 20.3 from x 0
    // becomes 21 and then 24.
    double width = std::trunc(extent.x + extent.width + 0.9999);
    if (width > 0)
        width += 3;
    return {0.0f, static_cast<float>(ascent), static_cast<float>(width), static_cast<float>(height)};
}

KWRESULT LGDIRenderer::InitRenderContextInfo(const RectT<int>& viewport, RenderWindow window, bool offscreen,
                                             RCPtr<LRenderContextInfo>& context)
{
    context = RCPtr<LRenderContextInfo>(new LGDIRenderContextInfo(viewport, window, offscreen));
    return context != nullptr ? 0 : E_FAIL;
}

// Null when no context of this renderer is current or its front surface has none. The drawing
// methods test for it and then do nothing.
Platform::Surface* LGDIRenderer::CurrentSurface() const
{
    return mCurrent != nullptr ? mCurrent->GetFrontSurface()->GetSurface() : nullptr;
}

// Gives the surface the origin and clip kept in the context's state. The clip is stored relative
// to the origin, so the origin is added: a clip at x 10 under an origin of 100 is set at 110.
// Needed whenever the front surface may be another one or a new one, as after PrepareSurfaces and
// SwapSurfaces.
void LGDIRenderer::SyncSurfaceState(LGDIRenderContextInfo& context)
{
    Platform::Surface* surface = context.GetFrontSurface()->GetSurface();
    if (surface == nullptr)
        return;
    const RenderState& state = context.GetState();
    surface->SetOrigin(state.originX, state.originY);
    // The stored clip was set under the origin of its time; drawing state
    // carried across brackets is balanced, so the current origin stands in.
    if (IsDefaultClip(state.clip))
        surface->ResetClip();
    else
        surface->SetClip(state.clip.x + state.originX, state.clip.y + state.originY, state.clip.width,
                         state.clip.height);
}

KWRESULT LGDIRenderer::RenderStart(const ConstRCPtr<LRenderContextInfo>& context)
{
    LRenderer::RenderStart(context);
    // A context of another type gives null here. RenderStart still returns 0, and the drawing
    // methods then have no surface.
    mCurrent = RCPtr<LGDIRenderContextInfo>(
        dynamic_cast<LGDIRenderContextInfo*>(const_cast<LRenderContextInfo*>(context.Get())));
    if (mCurrent == nullptr)
        return 0;
    mCurrent->PrepareSurfaces();
    // Surfaces are 96 dots per inch, so text keeps its point size.
    mTextScale = 1.0f;
    SyncSurfaceState(*mCurrent);
    return 0;
}

KWRESULT LGDIRenderer::RenderFinish(const ConstRCPtr<LRenderContextInfo>& context)
{
    // Only the current context is presented, and while mCurrent still refers to it; finishing
    // another one skips the copy.
    if (mCurrent != nullptr && mCurrent.Get() == context.Get()) {
        mCurrent->Present();
        mCurrent = nullptr;
    }
    LRenderer::RenderFinish(context);
    // Whatever context the base class reports now becomes current, so a paint that encloses the
    // finished one can go on drawing.
    mCurrent = RCPtr<LGDIRenderContextInfo>(dynamic_cast<LGDIRenderContextInfo*>(GetCurrentContext()));
    const std::uint32_t now = GetRendererMilliseconds();
    // The unsigned difference stays right when the millisecond counter wraps: from 4294967000 to
    // 200 it is 496. Purging happens only here, so without finished paints the cache is left as it
    // is.
    if (static_cast<std::int32_t>(now - mLastSweep) > static_cast<std::int32_t>(kSweepIntervalMs)) {
        mBitmapCache.PurgeUnused();
        mLastSweep = now;
    }
    return 0;
}

void LGDIRenderer::SetClipRect(const RectT<double>& clip)
{
    LRenderer::SetClipRect(clip);
    Platform::Surface* surface = CurrentSurface();
    if (surface == nullptr)
        return;
    // The clip is read back from the state, not taken from the argument, so the surface follows
    // what the base class kept.
    const RenderState& state = mCurrent->GetState();
    if (IsDefaultClip(state.clip))
        surface->ResetClip();
    else
        surface->SetClip(state.clip.x + state.originX, state.clip.y + state.originY, state.clip.width,
                         state.clip.height);
}

// The surface gets the summed origin from the state, not the offset. Callers that move the origin
// for one drawing undo it with the negated offset.
void LGDIRenderer::Translate(const PointT<double>& offset)
{
    LRenderer::Translate(offset);
    if (Platform::Surface* surface = CurrentSurface())
        surface->SetOrigin(mCurrent->GetState().originX, mCurrent->GetState().originY);
}

void LGDIRenderer::DrawText(const WideString& text, const ConstRCPtr<LFont>& font, const PointT<int>& position,
                            const ColorRGBA& colour)
{
    Platform::Surface* surface = CurrentSurface();
    if (surface == nullptr || font == nullptr || text.IsEmpty())
        return;
    const FontRecord& record = GetFontRecord(*font, kUnitPoint, mTextScale);
    // The line box starts one pixel above the position.
    const double top = position.y - 1.0;
    // The surface is given the baseline, and the ascent is negative, so taking it away moves down:
    // position y 20 with ascent -15 puts the baseline at 34.
    surface->DrawText(ToUtf8(text), *record.font, position.x, top - record.ascent, colour.ToARGB());
}

void LGDIRenderer::DrawRect(const RectT<int>& rect, const ColorRGBA& colour, float lineWidth)
{
    if (Platform::Surface* surface = CurrentSurface())
        surface->StrokeRect(rect.x, rect.y, rect.width, rect.height, colour.ToARGB(), lineWidth);
}

void LGDIRenderer::FillRect(const RectT<int>& rect, const ColorRGBA& colour, bool blend)
{
    Platform::Surface* surface = CurrentSurface();
    if (surface == nullptr)
        return;
    if (blend)
        surface->FillRect(rect.x, rect.y, rect.width, rect.height, colour.ToARGB());
    else
        surface->SetPixels(rect.x, rect.y, rect.width, rect.height, colour.ToARGB());
}

// Scales the rectangles of a list and fills them blended, with the origin moved by the offset for
// the time of the loop.
void LGDIRenderer::FillColorRectList(const ColorRectListT<float>& list, const PointT<double>& offset, bool)
{
    if (CurrentSurface() == nullptr)
        return;
    Translate(offset);
    const PointT<float> scale = list.GetScale();
    // Runs from the last entry to the first, so entry 0 ends on top where rectangles overlap.
    // Testing before the decrement takes effect lets the unsigned index stop at 0, and an empty
    // list draws nothing.
    for (std::uint32_t n = list.GetCount(); n-- > 0;) {
        ColorRGBA colour;
        colour.FromARGB(list.GetColor(n));
        const RectT<float>& r = list.GetRect(n);
        // Position and extent are rounded separately: at scale 1.2 an x of 4 and a width of 6
        // become 5 and 7.
        FillRect({SaturatedRound(double{scale.x} * r.x), SaturatedRound(double{scale.y} * r.y),
                  SaturatedRound(double{scale.x} * r.width), SaturatedRound(double{scale.y} * r.height)},
                 colour, true);
    }
    Translate({-offset.x, -offset.y});
}

void LGDIRenderer::DrawLine(const PointT<float>& from, const PointT<float>& to, const ColorRGBA& colour,
                            float lineWidth)
{
    if (Platform::Surface* surface = CurrentSurface())
        surface->DrawLine(from.x, from.y, to.x, to.y, colour.ToARGB(), lineWidth);
}

// Common body of the line and polygon methods. The path is cached in its unscaled form under the
// polyline, so offset, scale, colour and line width can differ between calls without building it
// again.
void LGDIRenderer::DrawPath(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                            const PointT<float>& scale, bool keepCached, Platform::PathShape shape, bool fill)
{
    if (CurrentSurface() == nullptr)
        return;
    RCPtr<LGraphicsPath>& slot = mPathCache.GetEntry(points, false);
    // The changed flag is how an edited polyline reports that its cached path is stale. Clearing
    // it here means that only this cache gets to see the change.
    if (points.IsChanged()) {
        points.SetChanged(false);
        slot = nullptr;
    }
    if (slot == nullptr) {
        std::uint32_t count = points.GetCount();
        // Segments take their points in pairs, so an odd last point is left out when the path is
        // built: 7 points become 6.
        if (shape == Platform::PathShape::Segments)
            count &= ~1u;
        // Gives an empty polyline a valid coordinate pointer to go with its count of 0.
        static const float kNoPoints[2] = {0, 0};
        slot = RCPtr<LGraphicsPath>(
            new LGraphicsPath(count > 0 ? points.GetCoordinates() : kNoPoints, count, shape));
        ++mPathBuilds;
    }
    // A reference of its own keeps the path alive while it is drawn, independent of the cache
    // entry.
    RCPtr<LGraphicsPath> path = slot;
    const PointT<double> moved{Saturate52(offset.x), Saturate52(offset.y)};
    Translate(moved);
    constexpr float kScaleEpsilon = 1.1920929e-6f;
    // A scale within about a millionth of 1 on both axes counts as exactly 1; otherwise both axes
    // are used as given.
    const bool scaled = std::fabs(scale.x - 1.0f) > kScaleEpsilon || std::fabs(scale.y - 1.0f) > kScaleEpsilon;
    const double sx = scaled ? scale.x : 1.0;
    const double sy = scaled ? scale.y : 1.0;
    Platform::Surface* surface = CurrentSurface();
    // The geometry is kept per polyline; the operation decides the shape.
    if (fill)
        surface->FillPolygon(path->GetCoordinates(), path->GetCount(), 0, 0, sx, sy, colour.ToARGB());
    else
        surface->StrokePath(path->GetCoordinates(), path->GetCount(), shape, 0, 0, sx, sy, colour.ToARGB(),
                            points.GetLineWidth());
    Translate({-moved.x, -moved.y});
    // Drops the path but leaves an empty entry, so the next call with this polyline builds it
    // again.
    if (!keepCached)
        mPathCache.GetEntry(points, false) = nullptr;
}

void LGDIRenderer::DrawLines(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                             const PointT<float>& scale, bool keepCached)
{
    DrawPath(points, colour, offset, scale, keepCached, Platform::PathShape::Segments, false);
}

void LGDIRenderer::DrawPolyline(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                                const PointT<float>& scale, bool keepCached)
{
    DrawPath(points, colour, offset, scale, keepCached, Platform::PathShape::OpenLine, false);
}

void LGDIRenderer::DrawPolygon(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                               const PointT<float>& scale, bool keepCached)
{
    DrawPath(points, colour, offset, scale, keepCached, Platform::PathShape::Closed, false);
}

void LGDIRenderer::FillPolygon(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                               const PointT<float>& scale, bool keepCached)
{
    DrawPath(points, colour, offset, scale, keepCached, Platform::PathShape::Closed, true);
}

// Draws a bitmap through a copy already rendered at the destination size, making that copy on the
// first call for this bitmap, size and resize type. The position is not part of the key, so one
// copy serves every place it is drawn at. Without a current context it throws, while a missing
// surface, a null or empty bitmap or a size that is not allowed just draws nothing.
void LGDIRenderer::DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectT<int>& destination, ResizeType type)
{
    if (mCurrent == nullptr)
        ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LGDIRenderer::DrawBitmap"));
    Platform::Surface* surface = CurrentSurface();
    if (surface == nullptr || bitmap == nullptr || !IsAllowedPixelSize(destination.width, destination.height))
        return;
    const LPixelBuffer<std::uint32_t>* root = bitmap->GetImageBuffer();
    const PointT<int> size = bitmap->GetSize();
    if (root == nullptr || size.x <= 0 || size.y <= 0)
        return;
    const int dw = destination.width;
    const int dh = destination.height;
    RCPtr<LCachedBitmap>& slot = mBitmapCache.GetEntry(BitmapKey{bitmap, dw, dh, static_cast<int>(type)}, false);
    if (slot == nullptr) {
        // At equal size the source is used unchanged and the resize type does not matter, so it is
        // checked only when the sizes differ, and only when the copy has to be made.
        const bool sameSize = size.x == dw && size.y == dh;
        if (!sameSize && (type < kResizeStretch || type > kResizeFit))
            ThrowInvalidArgument("Invalid Argument : Invalid ResizeType passed to DrawBitmap. : " KW_WHERE(
                "KW::LGDIRenderer::DrawBitmap"));
        // The source: the bitmap's rectangle of its root, transparent where
        // it reaches past the root.
        const PointT<int> origin = bitmap->GetOrigin();
        std::unique_ptr<Platform::Surface> source =
            Platform::Surface::FromPixels(root->GetRow(0), root->GetWidth(), root->GetHeight(), root->GetStride(),
                                          origin.x, origin.y, size.x, size.y);
        // Leaving here or after a failed Create keeps the slot null, so the next call tries again.
        if (source == nullptr)
            return;
        std::unique_ptr<Platform::Surface> rendered;
        if (sameSize) {
            rendered = std::move(source);
        } else {
            rendered = Platform::Surface::Create(dw, dh);
            if (rendered == nullptr)
                return;
            const double sw = size.x;
            const double sh = size.y;
            switch (static_cast<int>(type)) {
            case kResizeStretch:
                rendered->DrawSurfaceScaled(*source, 0, 0, sw, sh, 0, 0, dw, dh, Platform::ImageFilter::Bilinear);
                break;
            case kResizeTile:
                rendered->FillTiled(*source, 0, 0, dw, dh);
                break;
            // Rounded down to whole pixels so the copy stays sharp: a width of 5 in 10 starts at
            // 2, and a width of 10 in 5 starts at -3 and is cut on both sides.
            case kResizeCenter:
                rendered->DrawSurface(*source, 0, 0, sw, sh, std::floor((dw - sw) * 0.5), std::floor((dh - sh) * 0.5));
                break;
            case kResizeFit:
                // The smaller ratio limits the size, and the other axis is centred. A bitmap of
                // 200 by 100 in 100 by 100 has ratios 0.5 and 1, so it is drawn 50 high starting
                // at y 25.
                if (dw / sw < dh / sh) {
                    const double h = sh * (dw / sw);
                    rendered->DrawSurfaceScaled(*source, 0, 0, sw, sh, 0, (dh - h) * 0.5, dw, h,
                                                Platform::ImageFilter::Bilinear);
                } else {
                    const double w = sw * (dh / sh);
                    rendered->DrawSurfaceScaled(*source, 0, 0, sw, sh, (dw - w) * 0.5, 0, w, dh,
                                                Platform::ImageFilter::Bilinear);
                }
                break;
            }
        }
        // Finishes the drawing before the copy is stored, since from then on it is only read as a
        // source.
        rendered->Flush();
        slot = RCPtr<LCachedBitmap>(new LCachedBitmap(std::move(rendered)));
        ++mBitmapRenders;
    }
    surface->DrawSurface(*slot->GetSurface(), 0, 0, dw, dh, destination.x, destination.y);
}

// Copies a rectangle of an offscreen context, unscaled, to the current surface. A null source, a
// window context or one of another renderer is refused with E_INVALIDARG; a missing surface on
// either side gives E_FAIL.
KWRESULT LGDIRenderer::DrawRenderContext(const ConstRCPtr<LRenderContextInfo>& source, const PointT<int>& destination,
                                         const RectT<int>& sourceRect)
{
    const auto* gdiSource = dynamic_cast<const LGDIRenderContextInfo*>(source.Get());
    if (gdiSource == nullptr || !gdiSource->IsOffscreen())
        return E_INVALIDARG;
    Platform::Surface* surface = CurrentSurface();
    const Platform::Surface* sourceSurface = gdiSource->GetFrontSurface()->GetSurface();
    if (surface == nullptr || sourceSurface == nullptr)
        return E_FAIL;
    // Pending drawing must be in the source's pixels before they are read.
    const_cast<Platform::Surface*>(sourceSurface)->Flush();
    surface->DrawSurface(*sourceSurface, sourceRect.x, sourceRect.y, sourceRect.width, sourceRect.height,
                         destination.x, destination.y);
    return 0;
}

// Shifts the content of an offscreen context by drawing its old front surface onto the swapped-in
// one. An offset of (0, -20) moves it up by 20 pixels and leaves the lowest 20 rows cleared for
// the caller to paint.
KWRESULT LGDIRenderer::ScrollRenderContext(const ConstRCPtr<LRenderContextInfo>& context, const PointT<int>& offset)
{
    auto* gdiContext = dynamic_cast<LGDIRenderContextInfo*>(const_cast<LRenderContextInfo*>(context.Get()));
    if (gdiContext == nullptr || !gdiContext->IsOffscreen())
        return E_INVALIDARG;
    // Held across the swap, which makes this surface the back one; it is the source of the copy.
    RCPtr<LGDIRendererOffscreenSurface> kept = gdiContext->GetFrontSurface();
    gdiContext->SwapSurfaces();
    Platform::Surface* front = gdiContext->GetFrontSurface()->GetSurface();
    Platform::Surface* old = kept->GetSurface();
    if (front == nullptr || old == nullptr)
        return E_FAIL;
    old->Flush();
    front->Clear();
    // The swapped-in surface can still carry the origin and clip of its earlier use, which would
    // displace or cut the copy.
    front->SetOrigin(0, 0);
    front->ResetClip();
    front->DrawSurface(*old, 0, 0, old->Width(), old->Height(), offset.x, offset.y);
    // Puts the context's own origin and clip on the new front surface, so that drawing continues
    // as before the scroll.
    SyncSurfaceState(*gdiContext);
    return 0;
}

} // namespace KW
