/*
 * Draws shapes, images and text into an in-memory 32-bit image through cairo, with pango for the
 * text. A surface owns one cairo image and one context on it. The shape, image and text calls
 * start from an identity matrix and add the origin afresh, so none depends on the matrix an
 * earlier call left; the clip, by contrast, stays in the context until it is changed. Pixels are
 * stored premultiplied while colours come in and go out non-premultiplied, so code that touches
 * the memory directly converts them, flushing cairo before and marking the image dirty after a
 * write.
 */
#include "Platform/Graphics/Surface.h"

#include "Platform/Graphics/TextFont.h"
#include "Platform/System/MemoryPages.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Platform {
namespace {

cairo_surface_t* AsSurface(void* p) { return static_cast<cairo_surface_t*>(p); }
cairo_t* AsContext(void* p) { return static_cast<cairo_t*>(p); }

// Cairo takes non-premultiplied components from 0 to 1 and premultiplies them itself, so the
// colour must not pass through Premultiply first. Setting a colour also replaces an image that an
// earlier call left as the source.
void SetColour(cairo_t* cr, std::uint32_t argb)
{
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          (argb >> 24) / 255.0);
}

// Scales each colour channel by alpha, rounding to nearest: 0x80FF4000 has alpha 128, so 255
// becomes 128 and 64 becomes 32, giving 0x80802000. With alpha 0 the colour bits are dropped,
// since a premultiplied channel may not exceed its alpha.
std::uint32_t Premultiply(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    if (a == 0xFF)
        return argb;
    if (a == 0)
        return 0;
    auto channel = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (channel((argb >> 16) & 0xFF) << 16) | (channel((argb >> 8) & 0xFF) << 8) |
           channel(argb & 0xFF);
}

// The inverse of Premultiply, as far as rounding allows: 0x80802000 gives 0x80FF4000 again, but at
// alpha 1 a channel of 100 is stored as 0 and comes back as 0, and one of 200 is stored as 1 and
// comes back as 255. Alpha 0 is handled first because it would be the divisor.
std::uint32_t Unpremultiply(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    if (a == 0xFF || a == 0)
        return a == 0 ? 0 : argb;
    // A channel larger than its alpha would give more than 255 and spill into the neighbouring
    // channel's bits, hence the limit.
    auto channel = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (channel((argb >> 16) & 0xFF) << 16) | (channel((argb >> 8) & 0xFF) << 8) |
           channel(argb & 0xFF);
}

// The surface's coordinates for shapes: pens are centred on pixel centres,
// which lie half a pixel from the drawing library's integer grid.
constexpr double kPenShift = 0.5;

// Appends the points to the context's current path, already scaled, and leaves stroking or filling
// to the caller. Closing the outline joins its last corner to the first like the others, where an
// open line has two ends.
void AddPoints(cairo_t* cr, const float* points, std::uint32_t count, PathShape shape, double scaleX,
               double scaleY)
{
    auto px = [&](std::uint32_t i) { return points[2 * i] * scaleX; };
    auto py = [&](std::uint32_t i) { return points[2 * i + 1] * scaleY; };
    if (shape == PathShape::Segments) {
        // A last point without a partner is dropped: five points give the segments 0-1 and 2-3.
        // Adding to i, not subtracting from the unsigned count, keeps a count of 0 from wrapping
        // round.
        for (std::uint32_t i = 0; i + 1 < count; i += 2) {
            cairo_move_to(cr, px(i), py(i));
            cairo_line_to(cr, px(i + 1), py(i + 1));
        }
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i == 0)
            cairo_move_to(cr, px(i), py(i));
        else
            cairo_line_to(cr, px(i), py(i));
    }
    if (shape == PathShape::Closed && count > 0)
        cairo_close_path(cr);
}

// Surfaces from this size on are backed with memory when made.
constexpr std::size_t kPrefaultedSurfaceBytes = 256 * 1024;

} // namespace

std::unique_ptr<Surface> Surface::Create(std::int32_t width, std::int32_t height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure by an object in an error state, not by null, so the status is checked,
    // and the failed object is still destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Both settings hold for the context's whole life. The drawing calls do not set them again, so
    // code that changes the operator must put it back, as Clear does with save and restore.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // A large surface is drawn whole soon after it is made.
    const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
                              static_cast<std::size_t>(height);
    // The limit is inclusive: a 256 by 256 surface has 1024 bytes a row, 262144 in all, and just
    // reaches it.
    if (bytes >= kPrefaultedSurfaceBytes)
        PrefaultForWriting(cairo_image_surface_get_data(surface), bytes);
    std::unique_ptr<Surface> result(new Surface);
    result->mSurface = surface;
    result->mContext = cr;
    result->mWidth = width;
    result->mHeight = height;
    return result;
}

// Clips the rectangle to the source and writes the pixels straight into a new surface. Rows and
// columns outside the source are skipped and keep the transparency that Create gave them.
std::unique_ptr<Surface> Surface::FromPixels(const std::uint32_t* pixels, std::int32_t sourceWidth,
                                             std::int32_t sourceHeight, std::int64_t stride, std::int32_t x,
                                             std::int32_t y, std::int32_t width, std::int32_t height)
{
    std::unique_ptr<Surface> result = Create(width, height);
    if (result == nullptr)
        return nullptr;
    cairo_surface_flush(AsSurface(result->mSurface));
    std::uint32_t* target = result->MutablePixels();
    const std::int64_t targetStride = result->Stride() / 4;
    // The columns of the rectangle that lie inside the source.
    const std::int64_t first = std::clamp<std::int64_t>(-std::int64_t{x}, 0, width);
    // Columns count from the rectangle's left edge, in 64 bits so that extreme positions do not
    // overflow. With x = -3, width 10 and a source 5 wide, first is 3 and last is 8, so source
    // columns 0 to 4 land in target columns 3 to 7. The lower bound of first makes the range empty
    // when the rectangle misses the source.
    const std::int64_t last = std::clamp<std::int64_t>(std::int64_t{sourceWidth} - x, first, width);
    for (std::int32_t row = 0; row < height && first < last; ++row) {
        const std::int64_t sy = std::int64_t{y} + row;
        if (pixels == nullptr || sy < 0 || sy >= sourceHeight)
            continue;
        // The source stride is in bytes, so the row is found by byte arithmetic before the column
        // is added in pixels.
        const auto* from = reinterpret_cast<const std::uint32_t*>(
                               reinterpret_cast<const unsigned char*>(pixels) + sy * stride) +
                           (x + first);
        std::uint32_t* to = target + row * targetStride + first;
        const std::int64_t count = last - first;
        // Opaque pixels are their own premultiplied form.
        const bool opaque = std::all_of(from, from + count, [](std::uint32_t p) { return (p >> 24) == 0xFF; });
        if (opaque) {
            std::memcpy(to, from, static_cast<std::size_t>(count) * 4);
            continue;
        }
        for (std::int64_t i = 0; i < count; ++i)
            to[i] = Premultiply(from[i]);
    }
    cairo_surface_mark_dirty(AsSurface(result->mSurface));
    return result;
}

// Drops this object's two references. Cairo counts references, so an image that another surface's
// context still has as its source lives on until that source is replaced.
Surface::~Surface()
{
    cairo_destroy(AsContext(mContext));
    cairo_surface_destroy(AsSurface(mSurface));
}

std::int64_t Surface::Stride() const { return cairo_image_surface_get_stride(AsSurface(mSurface)); }

const std::uint32_t* Surface::Pixels() const
{
    return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(AsSurface(mSurface)));
}

std::uint32_t* Surface::MutablePixels()
{
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(AsSurface(mSurface)));
}

void Surface::Flush() { cairo_surface_flush(AsSurface(mSurface)); }
void Surface::MarkDirty() { cairo_surface_mark_dirty(AsSurface(mSurface)); }

// Nothing is passed to cairo here; the next drawing call reads the origin. A clip already set does
// not move with it.
void Surface::SetOrigin(double x, double y)
{
    mOriginX = x;
    mOriginY = y;
}

// Replaces the earlier clip instead of narrowing it. On a surface 100 wide, x = -1e9 with width
// 2e9 becomes left -2 and right 102, so 104 wide. A negative width or height gives an empty clip,
// through which nothing is drawn.
void Surface::SetClip(double x, double y, double width, double height)
{
    mHasClip = true;
    // Far-away edges are brought near the surface; the drawing library
    // keeps coordinates in a limited fixed-point range.
    const double left = std::clamp(x, -2.0, mWidth + 2.0);
    const double top = std::clamp(y, -2.0, mHeight + 2.0);
    const double right = std::clamp(x + width, -2.0, mWidth + 2.0);
    const double bottom = std::clamp(y + height, -2.0, mHeight + 2.0);
    mClip[0] = left;
    mClip[1] = top;
    mClip[2] = std::max(0.0, right - left);
    mClip[3] = std::max(0.0, bottom - top);
    ApplyClip();
}

void Surface::ResetClip()
{
    mHasClip = false;
    ApplyClip();
}

// The matrix is reset first because the clip is in device pixels, and the old clip is removed
// because cairo_clip can only intersect with it. Without that, a clip could shrink but never grow.
void Surface::ApplyClip()
{
    cairo_t* cr = AsContext(mContext);
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    if (mHasClip) {
        cairo_rectangle(cr, mClip[0], mClip[1], mClip[2], mClip[3]);
        cairo_clip(cr);
    }
}

// Makes the whole surface transparent, whatever the clip; the restore brings back both the clip
// and the source-over operator.
void Surface::Clear()
{
    cairo_t* cr = AsContext(mContext);
    cairo_save(cr);
    cairo_reset_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
}

void Surface::FillRect(double x, double y, double width, double height, std::uint32_t argb)
{
    // In device pixels, cut to just beyond the surface: the drawing library
    // keeps coordinates in a limited fixed-point range, and cutting an
    // axis-aligned rectangle changes none of its pixels.
    double left = x + mOriginX;
    double top = y + mOriginY;
    double right = left + width;
    double bottom = top + height;
    // A negative size extends to the left or upwards: x = 10 with width -5 fills from 5 to 10.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    left = std::max(left, -1.0);
    top = std::max(top, -1.0);
    right = std::min(right, mWidth + 1.0);
    bottom = std::min(bottom, mHeight + 1.0);
    // Written as a negation so that NaN coordinates, for which each comparison is false, return
    // here too.
    if (!(left < right && top < bottom))
        return;
    cairo_t* cr = AsContext(mContext);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    SetColour(cr, argb);
    cairo_fill(cr);
}

// The pen runs along the edges, so the outline reaches one pixel further than a fill of the same
// size: (0, 0, 4, 3) with a pen 1 wide covers columns 0 to 4 and rows 0 to 3. The miter join keeps
// the corners square.
void Surface::StrokeRect(double x, double y, double width, double height, std::uint32_t argb, double lineWidth)
{
    cairo_t* cr = AsContext(mContext);
    cairo_identity_matrix(cr);
    cairo_translate(cr, mOriginX + kPenShift, mOriginY + kPenShift);
    cairo_rectangle(cr, x, y, width, height);
    SetColour(cr, argb);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr);
}

// Butt caps add no length: from (2, 5) to (6, 5) with width 1 the line spans 2.5 to 6.5 across and
// 5 to 6 down. A line whose ends coincide draws nothing.
void Surface::DrawLine(double x1, double y1, double x2, double y2, std::uint32_t argb, double lineWidth)
{
    cairo_t* cr = AsContext(mContext);
    cairo_identity_matrix(cr);
    cairo_translate(cr, mOriginX + kPenShift, mOriginY + kPenShift);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    SetColour(cr, argb);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
}

void Surface::StrokePath(const float* points, std::uint32_t count, PathShape shape, double offsetX,
                         double offsetY, double scaleX, double scaleY, std::uint32_t argb, double lineWidth)
{
    if (points == nullptr || count == 0)
        return;
    cairo_t* cr = AsContext(mContext);
    cairo_identity_matrix(cr);
    // A point lands at origin + offset + half a pixel + point * scale: origin 10, offset 5, scale
    // 2 and point 3 give 21.5.
    cairo_translate(cr, mOriginX + offsetX + kPenShift, mOriginY + offsetY + kPenShift);
    // The points are scaled, the pen is not: the path is built from scaled
    // coordinates under an unscaled matrix.
    AddPoints(cr, points, count, shape, scaleX, scaleY);
    SetColour(cr, argb);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
}

// Has no half-pixel shift, unlike the strokes: a fill's edges lie on the pixel grid, as in
// FillRect. Fewer than three points enclose no area.
void Surface::FillPolygon(const float* points, std::uint32_t count, double offsetX, double offsetY, double scaleX,
                          double scaleY, std::uint32_t argb)
{
    if (points == nullptr || count < 3)
        return;
    cairo_t* cr = AsContext(mContext);
    cairo_identity_matrix(cr);
    cairo_translate(cr, mOriginX + offsetX, mOriginY + offsetY);
    AddPoints(cr, points, count, PathShape::Closed, scaleX, scaleY);
    SetColour(cr, argb);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    // The fill rule stays in the context, and the other fills do not set it, so cairo's default is
    // put back.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void Surface::DrawSurface(const Surface& source, double sourceX, double sourceY, double width, double height,
                          double x, double y)
{
    const double left = x + mOriginX;
    const double top = y + mOriginY;
    // Skips a rectangle wholly outside the surface before cairo is involved. This tests the
    // surface's bounds, not the clip.
    if (!(left < mWidth && top < mHeight && left + width > 0 && top + height > 0))
        return;
    cairo_t* cr = AsContext(mContext);
    cairo_identity_matrix(cr);
    cairo_translate(cr, mOriginX, mOriginY);
    // Places the whole source image so that its pixel (sourceX, sourceY) falls on (x, y): for
    // sourceX 16 and x 100 the image starts at 84. The rectangle below then lets only the wanted
    // part through, and where it reaches past the image nothing is drawn.
    cairo_set_source_surface(cr, AsSurface(source.mSurface), x - sourceX, y - sourceY);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
}

// Scales the matrix so that one unit is one source pixel, then fills the source rectangle in those
// units: 16 by 16 into 32 by 48 scales by 2 and 3. Empty or negative sizes draw nothing, so an
// image cannot be mirrored this way, and the divisors are never 0.
void Surface::DrawSurfaceScaled(const Surface& source, double sourceX, double sourceY, double sourceWidth,
                                double sourceHeight, double x, double y, double width, double height,
                                ImageFilter filter)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0)
        return;
    cairo_t* cr = AsContext(mContext);
    cairo_identity_matrix(cr);
    cairo_translate(cr, mOriginX + x, mOriginY + y);
    cairo_scale(cr, width / sourceWidth, height / sourceHeight);
    cairo_set_source_surface(cr, AsSurface(source.mSurface), -sourceX, -sourceY);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, filter == ImageFilter::Bilinear ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    // Padding repeats the image's border pixels, so bilinear sampling does not blend its edges
    // with transparency. It acts at the edge of the whole image: for a smaller source rectangle,
    // samples at the border can still take in neighbouring pixels of the image.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, sourceWidth, sourceHeight);
    cairo_fill(cr);
}

// The pattern starts at the rectangle's own corner, so the tiling moves with it: a source 32 wide
// over a width of 100 gives three whole tiles and 4 columns of a fourth.
void Surface::FillTiled(const Surface& source, double x, double y, double width, double height)
{
    cairo_t* cr = AsContext(mContext);
    cairo_identity_matrix(cr);
    cairo_translate(cr, mOriginX, mOriginY);
    cairo_set_source_surface(cr, AsSurface(source.mSurface), x, y);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
}

// The font lays the text out, and its first line alone is drawn, with the current point as the
// left end of the baseline. There is no half-pixel shift here.
void Surface::DrawText(std::string_view utf8, const TextFont& font, double x, double baseline, std::uint32_t argb)
{
    if (utf8.empty())
        return;
    auto* layout = static_cast<PangoLayout*>(font.PrepareLayout(utf8));
    if (layout == nullptr)
        return;
    cairo_t* cr = AsContext(mContext);
    cairo_identity_matrix(cr);
    cairo_translate(cr, mOriginX, mOriginY);
    SetColour(cr, argb);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (line == nullptr)
        return;
    cairo_move_to(cr, x, baseline);
    pango_cairo_show_layout_line(cr, line);
    // The path outlives the call, so the point set above is removed before the next shape adds to
    // it.
    cairo_new_path(cr);
}

// Overwrites instead of blending, so a colour with alpha 0 erases. The sums are in 64 bits so that
// x + width cannot overflow; x = -2 with width 5 leaves columns 0 to 2.
void Surface::SetPixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        std::uint32_t argb)
{
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + width, mWidth);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + height, mHeight);
    if (left >= right || top >= bottom)
        return;
    Flush();
    const std::uint32_t value = Premultiply(argb);
    std::uint32_t* pixels = MutablePixels();
    const std::int64_t stride = Stride() / 4;
    for (std::int64_t row = top; row < bottom; ++row)
        std::fill(pixels + row * stride + left, pixels + row * stride + right, value);
    MarkDirty();
}

// Returns what the stored pixel converts back to, which for translucent pixels can differ slightly
// from the colour that was drawn.
std::uint32_t Surface::GetPixel(std::int32_t x, std::int32_t y) const
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return 0;
    cairo_surface_flush(AsSurface(mSurface));
    return Unpremultiply(Pixels()[std::int64_t{y} * (Stride() / 4) + x]);
}

bool Surface::WritePng(const char* path) const
{
    cairo_surface_flush(AsSurface(mSurface));
    return cairo_surface_write_to_png(AsSurface(mSurface), path) == CAIRO_STATUS_SUCCESS;
}

// Works on a premultiplied copy that cairo can draw on, then writes every pixel back. Even where
// the gradient is transparent, pixels of low alpha can change by rounding, and those of alpha 0
// come back as 0. When the copy cannot be made, the caller's pixels stay as they are.
void FillLinearGradient(std::uint32_t* pixels, std::int32_t width, std::int32_t height, std::int64_t stride,
                        double x0, double y0, std::uint32_t colour0, double x1, double y1, std::uint32_t colour1)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || (x0 == x1 && y0 == y1))
        return;
    std::unique_ptr<Surface> work = Surface::FromPixels(pixels, width, height, stride, 0, 0, width, height);
    if (work == nullptr)
        return;
    cairo_t* cr = AsContext(work->NativeContext());
    cairo_pattern_t* gradient = cairo_pattern_create_linear(x0, y0, x1, y1);
    auto stop = [gradient](double offset, std::uint32_t argb) {
        cairo_pattern_add_color_stop_rgba(gradient, offset, ((argb >> 16) & 0xFF) / 255.0,
                                          ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                                          (argb >> 24) / 255.0);
    };
    stop(0.0, colour0);
    stop(1.0, colour1);
    // From (0, 0) to (10, 0), column 12 is sampled at its centre, 12.5: that is 1.25 lengths,
    // which repeats as 0.25, a quarter of the way from colour0 to colour1.
    cairo_pattern_set_extend(gradient, CAIRO_EXTEND_REPEAT);
    cairo_set_source(cr, gradient);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    // The context holds its own reference to the gradient, so this one can go before the surface
    // does.
    cairo_pattern_destroy(gradient);
    work->Flush();
    const std::uint32_t* result = work->Pixels();
    const std::int64_t resultStride = work->Stride() / 4;
    for (std::int32_t row = 0; row < height; ++row) {
        auto* target = reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(pixels) + row * stride);
        for (std::int32_t column = 0; column < width; ++column)
            target[column] = Unpremultiply(result[row * resultStride + column]);
    }
}

// The image is copied into a surface from Create because cairo picks the loaded format by the
// file, without alpha for an opaque one, while the pixel methods here rely on 32 bits with alpha.
std::unique_ptr<Surface> ReadPngFile(const char* path)
{
    cairo_surface_t* loaded = cairo_image_surface_create_from_png(path);
    if (cairo_surface_status(loaded) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(loaded);
        return nullptr;
    }
    const int width = cairo_image_surface_get_width(loaded);
    const int height = cairo_image_surface_get_height(loaded);
    std::unique_ptr<Surface> result = Surface::Create(width, height);
    if (result != nullptr) {
        cairo_t* cr = AsContext(result->NativeContext());
        cairo_save(cr);
        // Copies colour and alpha as they are. The save and restore around it bring back source
        // over, and also drop the loaded image as the context's source.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, loaded, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        result->Flush();
    }
    cairo_surface_destroy(loaded);
    return result;
}

} // namespace Platform
