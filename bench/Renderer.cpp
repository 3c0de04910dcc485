// One repaint of the updater's window (800 × 630): background, sprite-sheet
// button cells, a tiled and a stretched strip, colorizer fills, label lines
// and one clip per control. Two timed loops in one run, each 200 repaints
// after 10 untimed ones, each figure the median:
//  (a) the framework's cairo renderer, warm, with a viewport-sized dirty
//      region (so its surfaces are re-made every paint), presenting into a
//      memory target;
//  (b) the floor: the same drawing in raw cairo and pango, images decoded,
//      scaled and tiled before timing, a new surface per repaint and a new
//      layout per line, and the same copy out. Its images are made the way
//      the renderer makes them: the same pixel buffers through the same
//      surface maker (Platform::Surface::FromPixels, which copies opaque
//      rows whole), the button cells cut from the sheet as the renderer's
//      sub-bitmaps are, and drawn straight from those surfaces.
// Both pictures are compared first. Prints both medians and (a)/(b), which
// must be at most 1.5: the program exits non-zero when it is not.
//
// The floor calls cairo and pango directly: it is what the renderer is
// measured against.

#include "bench/RendererScene.h"

#include "KWFramework/Renderer/Gdi/LGDIRenderer.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"
#include "Platform/Graphics/PresentTarget.h"
#include "Platform/Graphics/Surface.h"
#include "Limits.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace KW;
using namespace BenchScene;

namespace {

constexpr int kWarmup = 10;
constexpr int kTimed = 200;

// (a) through the renderer.
class RendererPaint {
public:
    explicit RendererPaint(const Scene& scene) : mDrawing(scene), mTarget(kWidth, kHeight)
    {
        mRenderer->InitRenderContextInfo({0, 0, kWidth, kHeight}, &mTarget, false, mContext);
        mContext->GetDirtyRegion().Add({0, 0, kWidth, kHeight});
    }

    void Paint()
    {
        mRenderer->RenderStart(mContext);
        mDrawing.Draw(*mRenderer);
        mRenderer->RenderFinish(mContext);
    }

    const Platform::MemoryPresentTarget& Target() const { return mTarget; }
    int Ascent(std::size_t i) const
    {
        return mRenderer->GetFontRecord(*mDrawing.GetFont(i), LGDIRenderer::kUnitPoint, 1.0f).ascent;
    }

private:
    SceneDrawing mDrawing;
    Platform::MemoryPresentTarget mTarget;
    RCPtr<LGDIRenderer> mRenderer{new LGDIRenderer};
    RCPtr<LRenderContextInfo> mContext;
};

// An image's surface, made as the renderer makes it from a bitmap: the
// rectangle (x, y, width, height) of the pixels through the same copy.
std::unique_ptr<Platform::Surface> ImageSurface(const std::vector<std::uint32_t>& pixels, int pixelsWidth,
                                                int pixelsHeight, int x, int y, int width, int height)
{
    return Platform::Surface::FromPixels(pixels.data(), pixelsWidth, pixelsHeight, pixelsWidth * 4, x, y, width,
                                         height);
}

cairo_surface_t* Native(const std::unique_ptr<Platform::Surface>& surface)
{
    return static_cast<cairo_surface_t*>(surface->NativeSurface());
}

// (b) the floor in raw cairo and pango.
class RawPaint {
public:
    RawPaint(const Scene& scene, const std::vector<int>& ascents) : mScene(scene), mAscents(ascents),
                                                                    mPixels(static_cast<std::size_t>(kWidth) * kHeight)
    {
        mBackground = ImageSurface(scene.background, kWidth, kHeight, 0, 0, kWidth, kHeight);
        for (int i = 0; i < 4; ++i)
            mCells.push_back(ImageSurface(scene.sheet, 160, 160, 0, i * 40, 160, 40));
        const LPixelBuffer<std::uint32_t>* gradient = scene.gradient->GetImageBuffer();
        mGradient = Platform::Surface::FromPixels(gradient->GetRow(0), 760, 40, gradient->GetStride(), 0, 0, 760, 40);
        const std::unique_ptr<Platform::Surface> stripSurface = ImageSurface(scene.strip, 10, 20, 0, 0, 10, 20);
        cairo_surface_t* strip = Native(stripSurface);
        // Scaled and tiled before timing.
        mTiled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 760, 20);
        cairo_t* cr = cairo_create(mTiled);
        cairo_set_source_surface(cr, strip, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
        cairo_paint(cr);
        cairo_destroy(cr);
        mStretched = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 760, 20);
        cr = cairo_create(mStretched);
        cairo_scale(cr, 76.0, 1.0);
        cairo_set_source_surface(cr, strip, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0, 0, 10, 20);
        cairo_fill(cr);
        cairo_destroy(cr);

        PangoFontMap* map = pango_cairo_font_map_new();
        mContext = pango_font_map_create_context(map);
        g_object_unref(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(mContext, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(mContext, 96);
        pango_context_set_round_glyph_positions(mContext, FALSE);
        for (const Label& label : kLabels) {
            PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
            pango_font_description_set_size(description, static_cast<int>(std::lround(label.points * PANGO_SCALE)));
            mDescriptions.push_back(description);
        }
    }

    ~RawPaint()
    {
        for (PangoFontDescription* description : mDescriptions)
            pango_font_description_free(description);
        g_object_unref(mContext);
        for (cairo_surface_t* s : {mTiled, mStretched})
            cairo_surface_destroy(s);
    }

    void Paint()
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        cairo_t* cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        Blit(cr, Native(mBackground), 0, 0, kWidth, kHeight);
        for (const RectT<int>& control : mScene.controls) {
            cairo_save(cr);
            cairo_rectangle(cr, control.x, control.y, control.width, control.height);
            cairo_clip(cr);
            cairo_restore(cr);
        }
        Blit(cr, Native(mGradient), 20, 180, 760, 40);
        for (const Fill& fill : mScene.fills) {
            cairo_set_source_rgba(cr, ((fill.argb >> 16) & 0xFF) / 255.0, ((fill.argb >> 8) & 0xFF) / 255.0,
                                  (fill.argb & 0xFF) / 255.0, (fill.argb >> 24) / 255.0);
            cairo_rectangle(cr, fill.rect.x, fill.rect.y, fill.rect.width, fill.rect.height);
            cairo_fill(cr);
        }
        Blit(cr, mTiled, 20, 380, 760, 20);
        Blit(cr, mStretched, 20, 400, 760, 20);
        for (int b = 0; b < 6; ++b) {
            const int x = 40 + (b % 3) * 260;
            const int y = 450 + (b / 3) * 60;
            cairo_save(cr);
            cairo_rectangle(cr, x, y, 160, 40);
            cairo_clip(cr);
            Blit(cr, Native(mCells[static_cast<std::size_t>(b % 4)]), x, y, 160, 40);
            cairo_restore(cr);
        }
        cairo_set_source_rgba(cr, 0x0D / 255.0, 0x0D / 255.0, 0x1A / 255.0, 1.0);
        for (std::size_t i = 0; i < std::size(kLabels); ++i) {
            PangoLayout* layout = pango_layout_new(mContext);
            pango_layout_set_font_description(layout, mDescriptions[i]);
            pango_layout_set_text(layout, kLabels[i].text, -1);
            cairo_move_to(cr, kLabels[i].x, kLabels[i].y - 1 - mAscents[i]);
            pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(layout, 0));
            g_object_unref(layout);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const auto* source = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
        const int stride = cairo_image_surface_get_stride(surface) / 4;
        for (int row = 0; row < kHeight; ++row)
            std::copy(source + row * stride, source + row * stride + kWidth, mPixels.begin() + row * kWidth);
        cairo_surface_destroy(surface);
    }

    std::uint32_t GetPixel(int x, int y) const { return mPixels[static_cast<std::size_t>(y) * kWidth + x]; }

private:
    static void Blit(cairo_t* cr, cairo_surface_t* source, int x, int y, int width, int height)
    {
        cairo_set_source_surface(cr, source, x, y);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr, x, y, width, height);
        cairo_fill(cr);
    }

    const Scene& mScene;
    std::vector<int> mAscents;
    std::vector<std::uint32_t> mPixels;
    std::unique_ptr<Platform::Surface> mBackground;
    std::vector<std::unique_ptr<Platform::Surface>> mCells;
    std::unique_ptr<Platform::Surface> mGradient;
    cairo_surface_t* mTiled = nullptr;
    cairo_surface_t* mStretched = nullptr;
    PangoContext* mContext = nullptr;
    std::vector<PangoFontDescription*> mDescriptions;
};

template <class Paint>
double MedianMs(Paint paint)
{
    for (int i = 0; i < kWarmup; ++i)
        paint();
    std::vector<double> times;
    for (int i = 0; i < kTimed; ++i) {
        const auto start = std::chrono::steady_clock::now();
        paint();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

} // namespace

int main()
{
    Scene scene;
    RendererPaint framework(scene);
    framework.Paint();
    std::vector<int> ascents;
    for (std::size_t i = 0; i < std::size(kLabels); ++i)
        ascents.push_back(framework.Ascent(i));
    RawPaint floor(scene, ascents);
    floor.Paint();

    // The two pictures first: channels within 48, a few text pixels more.
    int off = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t a = framework.Target().GetPixel(x, y);
            const std::uint32_t b = floor.GetPixel(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 48) {
                    if (off < 5)
                        std::printf("  differs at %d,%d: %08X %08X\n", x, y, a, b);
                    ++off;
                    break;
                }
        }
    std::printf("pictures: %d of %d pixels differ beyond the tolerance\n", off, kWidth * kHeight);
    if (off > kWidth * kHeight / 1000) {
        std::printf("the renderer's picture does not match the floor's\n");
        return 1;
    }

    const double rendererMs = MedianMs([&] { framework.Paint(); });
    const double floorMs = MedianMs([&] { floor.Paint(); });
    std::printf("repaint 800x630, median of %d: renderer %.3f ms, raw cairo and pango %.3f ms, ratio %.2f\n", kTimed,
                rendererMs, floorMs, rendererMs / floorMs);
    BenchLimits::Require("repaint through the renderer against raw cairo and pango (ratio of the medians)",
                         {rendererMs / floorMs}, BenchLimits::Bound::AtMost, 1.5);
    return BenchLimits::Report();
}
