#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace Platform {

class TextFont;

// How a scaled image is sampled.
enum class ImageFilter { Nearest, Bilinear };

// Which shape a point list stands for.
enum class PathShape {
    Segments, // one segment per pair of points (0-1, 2-3, ...)
    OpenLine, // one line through all points
    Closed    // the closed outline through all points
};

// A drawing surface: a 32-bit image with premultiplied alpha at 96 dots per
// inch, the word 0xAARRGGBB in native byte order, with its own drawing state
// (origin and clip). Shapes are not antialiased. Coordinates grow right and
// down from the origin. Integer rectangles fill [x, x + w) × [y, y + h); pens
// are centred on pixel centres, so a 1-wide line at integer y covers row y.
// The clip is given and kept in device pixels. One thread at a time.
class Surface {
public:
    // A transparent surface; sides below 1 become 1. Null when the memory
    // cannot be had.
    static std::unique_ptr<Surface> Create(std::int32_t width, std::int32_t height);
    // A surface from non-premultiplied 0xAARRGGBB pixels (stride in bytes).
    // Pixels outside the source (a rectangle that reaches past it) are
    // transparent: the rectangle (x, y, width, height) of the source is copied.
    static std::unique_ptr<Surface> FromPixels(const std::uint32_t* pixels, std::int32_t sourceWidth,
                                               std::int32_t sourceHeight, std::int64_t stride,
                                               std::int32_t x, std::int32_t y,
                                               std::int32_t width, std::int32_t height);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    std::int32_t Width() const { return mWidth; }
    std::int32_t Height() const { return mHeight; }
    std::int64_t Stride() const;
    // Premultiplied pixels, after Flush.
    const std::uint32_t* Pixels() const;
    std::uint32_t* MutablePixels();
    // Finishes pending drawing, and marks direct pixel writes as done.
    void Flush();
    void MarkDirty();

    // The origin of drawing in device pixels.
    void SetOrigin(double x, double y);
    // The clip, in device pixels; anything beyond the surface counts as outside.
    void SetClip(double x, double y, double width, double height);
    void ResetClip();

    // Drawing, source over, colours as non-premultiplied 0xAARRGGBB.
    void Clear();
    void FillRect(double x, double y, double width, double height, std::uint32_t argb);
    void StrokeRect(double x, double y, double width, double height, std::uint32_t argb, double lineWidth);
    void DrawLine(double x1, double y1, double x2, double y2, std::uint32_t argb, double lineWidth);
    // Points are (x, y) pairs; they are moved by the offset and scaled by
    // the scale about the moved origin; the pen is not scaled.
    void StrokePath(const float* points, std::uint32_t count, PathShape shape, double offsetX, double offsetY,
                    double scaleX, double scaleY, std::uint32_t argb, double lineWidth);
    // The closed polygon, filled by the even-odd rule.
    void FillPolygon(const float* points, std::uint32_t count, double offsetX, double offsetY,
                     double scaleX, double scaleY, std::uint32_t argb);
    // The source rectangle of another surface at (x, y), unscaled, through
    // the origin and the clip.
    void DrawSurface(const Surface& source, double sourceX, double sourceY, double width, double height,
                     double x, double y);
    // The source rectangle scaled into the destination rectangle.
    void DrawSurfaceScaled(const Surface& source, double sourceX, double sourceY, double sourceWidth,
                           double sourceHeight, double x, double y, double width, double height,
                           ImageFilter filter);
    // The whole source repeated from (x, y) over the destination rectangle.
    void FillTiled(const Surface& source, double x, double y, double width, double height);
    // One line of text whose baseline starts at (x, baseline).
    void DrawText(std::string_view utf8, const TextFont& font, double x, double baseline, std::uint32_t argb);
    // Sets pixels directly, ignoring origin and clip, alpha as given;
    // pixels outside the surface are left alone.
    void SetPixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t argb);
    // A pixel, not premultiplied; 0 outside the surface.
    std::uint32_t GetPixel(std::int32_t x, std::int32_t y) const;

    // Writes the surface as a PNG file; false on failure.
    bool WritePng(const char* path) const;

    // The underlying drawing objects, for this library's own use.
    void* NativeSurface() const { return mSurface; }
    void* NativeContext() const { return mContext; }

private:
    Surface() = default;
    void ApplyClip();

    void* mSurface = nullptr;
    void* mContext = nullptr;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    double mOriginX = 0.0;
    double mOriginY = 0.0;
    bool mHasClip = false;
    double mClip[4] = {0, 0, 0, 0};
};

// Fills non-premultiplied 0xAARRGGBB pixels with a linear gradient from
// (x0, y0) in colour0 to (x1, y1) in colour1, repeating beyond the two
// points, composited source over what is there. Coinciding points leave the
// pixels unchanged.
void FillLinearGradient(std::uint32_t* pixels, std::int32_t width, std::int32_t height, std::int64_t stride,
                        double x0, double y0, std::uint32_t colour0, double x1, double y1, std::uint32_t colour1);

// Reads a PNG file with the drawing library's own reader (tests compare
// against golden images this way); null when it cannot be read.
std::unique_ptr<Surface> ReadPngFile(const char* path);

} // namespace Platform
