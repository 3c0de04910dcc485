#include "GLTestSupport.h"

#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

using namespace KW;
using namespace GLTest;

namespace {

constexpr int kSceneSize = 128;
constexpr std::uint32_t kBackground = 0x305070;

ColorRGBA SceneColour(std::uint32_t argb)
{
    ColorRGBA colour;
    colour.FromARGB(argb);
    return colour;
}

// A sprite sheet of two 20 × 20 cells: the first red over blue halves, the
// second green.
RCPtr<LBitmap> SpriteSheet()
{
    static RCPtr<LBitmap> sheet = [] {
        RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap({40, 20}, SceneColour(0xFF00C000));
        LPixelBuffer<std::uint32_t>* pixels = bitmap->GetImageBuffer();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                *pixels->GetPixelAddress(x, y) = y < 10 ? 0xFFE02020u : 0xFF2020E0u;
        return bitmap;
    }();
    return sheet;
}

// Three rows of three 10 × 10 cells, each in a colour of its own; the
// middle cell shades from yellow at its left to magenta at its right, over
// a white top row and a black bottom row.
RCPtr<LBitmap> CellSheet()
{
    static RCPtr<LBitmap> sheet = [] {
        static const std::uint32_t colours[9] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF00FFFFu, 0,
                                                 0xFFFF8000u, 0xFF8000FFu, 0xFF008080u, 0xFF808000u};
        RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap({30, 30}, SceneColour(0xFF000000));
        LPixelBuffer<std::uint32_t>* pixels = bitmap->GetImageBuffer();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                std::uint32_t colour = colours[(y / 10) * 3 + x / 10];
                if (colour == 0) {
                    const std::uint32_t blue = static_cast<std::uint32_t>((x - 10) * 255 / 9);
                    colour = y == 10 ? 0xFFFFFFFFu : y == 19 ? 0xFF000000u : 0xFFFF0000u | ((255 - blue) << 8) | blue;
                }
                *pixels->GetPixelAddress(x, y) = colour;
            }
        return bitmap;
    }();
    return sheet;
}

PolylineT<float> Points(std::vector<PointT<float>> points, float width = 1.0f)
{
    PolylineT<float> line(std::move(points), width);
    line.SetChanged();
    return line;
}

// One renderer on one shown 128 × 128 window for the whole program.
class GLRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!World::Get().IsReady())
            return;
        sWindow = MakeWindow(kSceneSize, kSceneSize, true).release();
        LRenderer::Create(sRenderer, kRendererOpenGL, {0, 0, kSceneSize, kSceneSize}, sWindow);
        sMeasurer = new RendererTest::ScopedMeasurementRenderer(sRenderer);
        sGL = dynamic_cast<LGLRenderer*>(sRenderer.Get());
        sGL->InitRenderContextInfo({0, 0, kSceneSize, kSceneSize}, sWindow, false, sContext);
        sGL->MakeCurrent();
        std::printf("GL_RENDERER: %s\nGL_VERSION: %s\n", glGetString(GL_RENDERER), glGetString(GL_VERSION));
        sWindow->ReleaseGLCurrent();
    }
    static void TearDownTestSuite()
    {
        delete sMeasurer;
        sContext = nullptr;
        sRenderer = nullptr;
        delete sWindow;
    }
    void SetUp() override
    {
        ASSERT_TRUE(World::Get().IsReady()) << "no X server";
        ASSERT_NE(nullptr, sGL) << "no OpenGL renderer";
    }

    // Draws in a window frame; the back buffer's pixels before the frame ends.
    Pixels DrawWithGL(const std::function<void(LRenderer&)>& draw)
    {
        sRenderer->RenderStart(sContext);
        draw(*sRenderer);
        Pixels pixels = ReadGL(kSceneSize, kSceneSize);
        sRenderer->RenderFinish(sContext);
        for (std::uint32_t& pixel : pixels)
            pixel &= 0xFFFFFF;
        return pixels;
    }

    static inline Platform::NativeWindow* sWindow = nullptr;
    static inline RCPtr<LRenderer> sRenderer;
    static inline LGLRenderer* sGL = nullptr;
    static inline RCPtr<LRenderContextInfo> sContext;
    static inline RendererTest::ScopedMeasurementRenderer* sMeasurer = nullptr;
};

// How a case's GL picture must agree with cairo's, pixel by pixel:
//  Exact:    every pixel within kTolerance a channel.
//  Edges:    so too, except pixels next to an edge of either picture (the
//            tessellator and cairo cut slanted polygon edges apart).
//  Lines:    every pixel within kTolerance, except near the ends of the
//            segments (within one and a half line widths, at least two
//            pixels): GL lines have neither caps nor joins, where cairo
//            draws flat ends and mitred corners. There GL's pixel must lie
//            between the background and the line's colour.
//  Slanted:  as Lines, and slanted strokes, which GL smooths and cairo does
//            not, may also differ where cairo's stroke has an edge next to
//            the pixel, when GL's pixel lies between the background and the
//            line's colour and cairo's matches a GL pixel within one pixel.
//            Where each stroke lies is held by the upright cases of the same
//            operations, which a stroke half a pixel off fails.
//  Text:     glyphs are placed by different rasterisers: box within 3
//            pixels, ink within 25%.
enum class Compare { Exact, Edges, Slanted, Text };

constexpr int kTolerance = 8;

struct DrawCase {
    const char* name;
    Compare compare;
    std::function<void(LRenderer&)> draw;
    // Slanted: the ends of the segments, in the picture, and the widest
    // line's width.
    std::vector<PointT<float>> ends = {};
    float width = 1.0f;
};

void Background(LRenderer& r) { r.FillRect({0, 0, kSceneSize, kSceneSize}, SceneColour(0xFF000000u | kBackground), true); }

const std::vector<DrawCase>& Cases()
{
    static const std::vector<DrawCase> cases{
        {"fill-blended", Compare::Exact, [](LRenderer& r) { r.FillRect({10, 12, 50, 40}, SceneColour(0xFFE03010), true); }},
        {"fill-translucent", Compare::Exact,
         [](LRenderer& r) { r.FillRect({20, 20, 70, 60}, ColorRGBA(1.0f, 0.9f, 0.1f, 0.5f), true); }},
        {"fill-unblended", Compare::Exact, [](LRenderer& r) { r.FillRect({30, 40, 50, 20}, ColorRGBA(), false); }},
        {"fill-and-frame", Compare::Exact,
         [](LRenderer& r) { r.FillAndFrameRect({30, 30, 40, 30}, SceneColour(0xFF20C020), SceneColour(0xFFFFFFFF), 1.0f); }},
        {"rect-list-offset-scale", Compare::Exact,
         [](LRenderer& r) {
             static ColorRectListT<float> list = [] {
                 ColorRectListT<float> made;
                 made.Add({0, 0, 20, 10}, 0xFFFF0000u);
                 made.Add({10, 5, 20, 20}, 0x8000FF00u);
                 made.Add({30, 30, 10, 10}, 0xFF0000FFu);
                 made.SetScale(2.0f, 1.5f);
                 return made;
             }();
             r.FillColorRectList(list, {5, 7}, true);
         }},
        {"fill-convex", Compare::Edges,
         [](LRenderer& r) {
             static PolylineT<float> shape = Points({{20, 20}, {100, 30}, {90, 100}, {30, 90}});
             r.FillPolygon(shape, SceneColour(0xFFFFA000), {0, 0}, {1, 1}, true);
         }},
        {"fill-concave", Compare::Edges,
         [](LRenderer& r) {
             static PolylineT<float> shape = Points({{10, 10}, {110, 10}, {110, 110}, {60, 40}, {10, 110}});
             r.FillPolygon(shape, SceneColour(0xFF40FF80), {0, 0}, {1, 1}, true);
         }},
        {"fill-self-intersecting", Compare::Edges,
         [](LRenderer& r) {
             // A five-pointed star drawn in one stroke: its centre is outside
             // by the odd rule.
             static PolylineT<float> star = Points({{64, 8}, {98, 112}, {10, 46}, {118, 46}, {30, 112}});
             r.FillPolygon(star, SceneColour(0xFFFFFFFF), {0, 0}, {1, 1}, true);
         }},
        {"fill-scaled-offset", Compare::Exact,
         [](LRenderer& r) {
             static PolylineT<float> shape = Points({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
             r.FillPolygon(shape, SceneColour(0xFF00FFFF), {30, 40}, {3, 4}, false);
         }},
        {"bitmap-stretch", Compare::Exact,
         [](LRenderer& r) { r.DrawBitmap(SpriteSheet()->CreateSubBitmap({0, 0, 20, 20}), {10, 10, 80, 60}, kResizeStretch); }},
        {"bitmap-stretch-middle-cell", Compare::Exact,
         [](LRenderer& r) { r.DrawBitmap(CellSheet()->CreateSubBitmap({10, 10, 10, 10}), {8, 12, 100, 45}, kResizeStretch); }},
        {"bitmap-stretch-edge-cells", Compare::Exact,
         [](LRenderer& r) {
             // Cells that meet the image's own edges, stretched unevenly.
             r.DrawBitmap(CellSheet()->CreateSubBitmap({0, 0, 10, 10}), {5, 5, 37, 23}, kResizeStretch);
             r.DrawBitmap(CellSheet()->CreateSubBitmap({20, 20, 10, 10}), {50, 40, 23, 70}, kResizeStretch);
             r.DrawBitmap(CellSheet()->CreateSubBitmap({20, 10, 10, 20}), {90, 10, 30, 100}, kResizeStretch);
         }},
        {"bitmap-shrink", Compare::Exact,
         [](LRenderer& r) { r.DrawBitmap(CellSheet()->CreateSubBitmap({10, 10, 10, 10}), {20, 20, 7, 6}, kResizeStretch); }},
        {"bitmap-tile", Compare::Exact,
         [](LRenderer& r) {
             r.DrawBitmap(SpriteSheet()->CreateSubBitmap({0, 0, 10, 10}), {10, 10, 25, 25}, kResizeTile);
             r.DrawBitmap(SpriteSheet()->CreateSubBitmap({0, 5, 20, 10}), {50, 50, 50, 35}, kResizeTile);
             r.DrawBitmap(CellSheet()->CreateSubBitmap({10, 10, 10, 10}), {10, 90, 45, 25}, kResizeTile);
         }},
        {"bitmap-centre", Compare::Exact,
         [](LRenderer& r) {
             r.DrawBitmap(SpriteSheet()->CreateSubBitmap({20, 0, 20, 20}), {10, 10, 50, 40}, kResizeCenter);
             r.DrawBitmap(SpriteSheet()->CreateSubBitmap({0, 0, 20, 20}), {70, 70, 10, 12}, kResizeCenter);
             r.DrawBitmap(CellSheet()->CreateSubBitmap({10, 10, 10, 10}), {70, 10, 30, 31}, kResizeCenter);
         }},
        {"nested-clips-and-translations", Compare::Exact,
         [](LRenderer& r) {
             r.PushClip({10, 10, 100, 100}, {0, 0, 100, 100}, nullptr, true);
             r.FillRect({-20, -20, 60, 60}, SceneColour(0xFFFF00FF), true);
             r.PushClip({30, 30, 50, 50}, {10, 0, 30, 80}, nullptr, true);
             r.FillRect({-5, -5, 200, 200}, SceneColour(0xFF00FF00), true);
             r.PushTranslate({5.5, 4.4});
             r.FillRect({0, 0, 8, 8}, SceneColour(0xFFFFFFFF), true);
             r.PopState();
             r.PopState();
             r.FillRect({60, 60, 100, 10}, SceneColour(0xFF0000FF), true);
             r.PopState();
             r.FillRect({0, 120, 20, 8}, SceneColour(0xFFFFFF00), true);
         }},
        {"frame-width-1", Compare::Exact,
         [](LRenderer& r) { r.DrawRect({20, 20, 70, 50}, SceneColour(0xFFFFFFFF), 1.0f); }},
        {"frame-width-2", Compare::Exact,
         [](LRenderer& r) { r.DrawRect({20, 20, 70, 50}, SceneColour(0xFFFFFFFF), 2.0f); }},
        {"frame-width-3", Compare::Exact,
         [](LRenderer& r) { r.DrawRect({20, 20, 70, 50}, SceneColour(0xFFFFFFFF), 3.0f); }},
        {"frame-translucent-negative-size", Compare::Exact,
         [](LRenderer& r) {
             // Corners are blended once; a negative size frames the same box.
             r.DrawRect({90, 70, -70, -50}, ColorRGBA(1.0f, 1.0f, 0.0f, 0.5f), 3.0f);
             // A frame without height or width is a line; without both, nothing.
             r.DrawRect({100, 100, 4, 0}, SceneColour(0xFFFFFFFF), 1.0f);
             r.DrawRect({110, 90, 0, 5}, SceneColour(0xFFFFFFFF), 2.0f);
             r.DrawRect({60, 100, 0, 0}, SceneColour(0xFFFFFFFF), 3.0f);
         }},
        {"frame-translated", Compare::Exact,
         [](LRenderer& r) {
             r.PushTranslate({7, 9});
             r.DrawRect({10, 10, 30, 20}, SceneColour(0xFFFFFFFF), 1.0f);
             r.PopState();
         }},
        // Upright strokes end and turn as cairo's do, pixel for pixel.
        {"lines-upright", Compare::Exact,
         [](LRenderer& r) {
             r.DrawLine({10, 30}, {110, 30}, SceneColour(0xFFFFFFFF), 1.0f);
             r.DrawLine({40, 40}, {40, 120}, SceneColour(0xFFFFFF00), 3.0f);
             r.DrawLine({60, 50}, {120, 50}, SceneColour(0xFF00FFFF), 2.0f);
             r.DrawLine({80, 60}, {80, 120}, SceneColour(0xFF00FFFF), 2.0f);
             r.DrawLine({120, 10}, {100, 10}, SceneColour(0xFFFFFFFF), 1.0f);
             r.DrawLine({100, 100}, {100, 100}, SceneColour(0xFFFFFFFF), 3.0f);
         }},
        {"polyline-upright", Compare::Exact,
         [](LRenderer& r) {
             static PolylineT<float> line = Points({{10, 100}, {10, 20}, {100, 20}, {100, 60}}, 1.0f);
             r.DrawPolyline(line, SceneColour(0xFFFFFFFF), {0, 0}, {1, 1}, true);
             static PolylineT<float> pairs = Points({{20, 110}, {120, 110}, {120, 70}, {120, 30}}, 1.0f);
             r.DrawLines(pairs, SceneColour(0xFFFFFF00), {0, 0}, {1, 1}, true);
             static PolylineT<float> wide = Points({{30, 90}, {30, 40}, {70, 40}, {70, 70}}, 3.0f);
             r.DrawPolyline(wide, SceneColour(0xFF00FFFF), {0, 0}, {1, 1}, true);
         }},
        {"polygon-upright-offset-scale", Compare::Exact,
         [](LRenderer& r) {
             static PolylineT<float> box = Points({{0, 0}, {20, 0}, {20, 10}, {0, 10}}, 1.0f);
             r.DrawPolygon(box, SceneColour(0xFFFFFFFF), {30, 40}, {3, 4}, true);
             // The same cached outline at another scale is drawn at that scale.
             r.DrawPolygon(box, SceneColour(0xFFFFFFFF), {10, 10}, {2, 2}, true);
         }},
        {"polygon-upright-wide-translucent", Compare::Exact,
         [](LRenderer& r) {
             // Every pixel is covered once, corners too.
             static PolylineT<float> box = Points({{20, 20}, {100, 20}, {100, 90}, {20, 90}}, 3.0f);
             r.DrawPolygon(box, ColorRGBA(1.0f, 1.0f, 0.0f, 0.5f), {0, 0}, {1, 1}, true);
             static PolylineT<float> even = Points({{40, 40}, {80, 40}, {80, 70}, {40, 70}, {40, 40}}, 4.0f);
             r.DrawPolygon(even, ColorRGBA(0.0f, 1.0f, 1.0f, 0.5f), {0, 0}, {1, 1}, true);
         }},
        {"line", Compare::Slanted,
         [](LRenderer& r) { r.DrawLine({10, 20}, {110, 90}, SceneColour(0xFFFFFF00), 2.0f); },
         {{10, 20}, {110, 90}},
         2.0f},
        {"segments", Compare::Slanted,
         [](LRenderer& r) {
             static PolylineT<float> pairs = Points({{10, 10}, {100, 10}, {10, 50}, {60, 100}, {120, 120}}, 2.0f);
             r.DrawLines(pairs, SceneColour(0xFFFFFFFF), {0, 0}, {1, 1}, true);
         },
         {{10, 10}, {100, 10}, {10, 50}, {60, 100}},
         2.0f},
        {"polyline", Compare::Slanted,
         [](LRenderer& r) {
             static PolylineT<float> line = Points({{10, 100}, {40, 20}, {70, 80}, {110, 15}}, 2.0f);
             r.DrawPolyline(line, SceneColour(0xFFFFFFFF), {0, 0}, {1, 1}, true);
         },
         {{10, 100}, {40, 20}, {70, 80}, {110, 15}},
         2.0f},
        {"polygon-outline-closed", Compare::Slanted,
         [](LRenderer& r) {
             static PolylineT<float> triangle = Points({{20, 20}, {100, 30}, {50, 100}}, 2.0f);
             r.DrawPolygon(triangle, SceneColour(0xFFFFFFFF), {0, 0}, {1, 1}, true);
         },
         {{20, 20}, {100, 30}, {50, 100}},
         2.0f},
        {"text", Compare::Text,
         [](LRenderer& r) {
             r.DrawText(u"Firmware 1.3", LFont::GetFont(u"DejaVu Sans", 12, 0), {8, 20}, SceneColour(0xFFFFFFFF));
             r.DrawText(u"UPDATE", LFont::GetFont(u"DejaVu Sans", 16, 1), {8, 60}, SceneColour(0xFFFFE000));
         }},
    };
    return cases;
}

std::size_t At(int x, int y) { return static_cast<std::size_t>(y) * kSceneSize + x; }

// Whether any pixel around (x, y), itself included, differs from the pixel
// at (x, y) by more than the tolerance.
bool NearEdge(const Pixels& pixels, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < kSceneSize && ny < kSceneSize &&
                ChannelDelta(pixels[At(nx, ny)], pixels[At(x, y)]) > kTolerance)
                return true;
        }
    return false;
}

// Whether a pixel lies, channel by channel, between two colours.
bool Between(std::uint32_t pixel, std::uint32_t a, std::uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int p = static_cast<int>((pixel >> shift) & 0xFF);
        const int lo = static_cast<int>(std::min((a >> shift) & 0xFF, (b >> shift) & 0xFF));
        const int hi = static_cast<int>(std::max((a >> shift) & 0xFF, (b >> shift) & 0xFF));
        if (p < lo - kTolerance || p > hi + kTolerance)
            return false;
    }
    return true;
}

// Whether a pixel around (x, y), itself included, matches the colour.
bool MatchesNearby(const Pixels& pixels, int x, int y, std::uint32_t colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < kSceneSize && ny < kSceneSize &&
                ChannelDelta(pixels[At(nx, ny)], colour) <= kTolerance)
                return true;
        }
    return false;
}

// Whether a pixel lies between the background and the colour of a stroke
// that cairo draws within three pixels of it.
bool BetweenBackgroundAndInk(std::uint32_t pixel, const Pixels& cairo, int x, int y)
{
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < kSceneSize && ny < kSceneSize &&
                ChannelDelta(cairo[At(nx, ny)], kBackground) > kTolerance &&
                Between(pixel, kBackground, cairo[At(nx, ny)]))
                return true;
        }
    return false;
}

// Whether the pixel lies near the end of one of the case's segments.
bool NearEnd(const DrawCase& c, int x, int y)
{
    const double reach = std::max(2.0, 1.5 * c.width);
    for (const PointT<float>& end : c.ends)
        if (std::hypot(x - end.x, y - end.y) <= reach)
            return true;
    return false;
}

// The pixels that break the case's rule: 1 where they do.
std::vector<int> Misses(const DrawCase& c, const Pixels& gl, const Pixels& cairo)
{
    std::vector<int> misses(gl.size(), 0);
    for (int y = 0; y < kSceneSize; ++y)
        for (int x = 0; x < kSceneSize; ++x) {
            const std::size_t i = At(x, y);
            if (ChannelDelta(gl[i], cairo[i]) <= kTolerance)
                continue;
            bool forgiven = false;
            if (c.compare == Compare::Edges) {
                forgiven = NearEdge(cairo, x, y) || NearEdge(gl, x, y);
            } else if (c.compare == Compare::Slanted) {
                const bool matched = NearEdge(cairo, x, y) && MatchesNearby(gl, x, y, cairo[i]);
                forgiven = (matched || NearEnd(c, x, y)) && BetweenBackgroundAndInk(gl[i], cairo, x, y);
            }
            if (!forgiven)
                misses[i] = 1;
        }
    return misses;
}

TEST_F(GLRendererTest, DrawsAsTheCairoRendererDoes)
{
    for (const DrawCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto draw = [&](LRenderer& r) {
            Background(r);
            c.draw(r);
        };
        const Pixels gl = DrawWithGL(draw);
        const Pixels cairo = DrawWithCairo(kSceneSize, kSceneSize, draw);
        const std::string folder = RendererTest::ArtifactFolder().string();
        WritePicture(gl, kSceneSize, kSceneSize, folder + "/" + c.name + "-gl.png");
        WritePicture(cairo, kSceneSize, kSceneSize, folder + "/" + c.name + "-cairo.png");
        std::filesystem::remove(folder + "/" + c.name + "-diff.png");
        // Red: pixels that break the rule; amber: pixels that differ where
        // the rule allows it.
        std::vector<int> misses(gl.size(), 0);
        bool ok = true;
        if (c.compare == Compare::Text) {
            const Ink a = InkOf(gl, kSceneSize, kSceneSize, kBackground);
            const Ink b = InkOf(cairo, kSceneSize, kSceneSize, kBackground);
            ok = std::abs(a.left - b.left) <= 3 && std::abs(a.top - b.top) <= 3 && std::abs(a.right - b.right) <= 3 &&
                 std::abs(a.bottom - b.bottom) <= 3 && std::abs(a.amount - b.amount) <= 0.25 * b.amount;
            if (!ok)
                ADD_FAILURE() << "text box (" << a.left << ", " << a.top << ") to (" << a.right << ", " << a.bottom
                              << ") ink " << a.amount << " against (" << b.left << ", " << b.top << ") to ("
                              << b.right << ", " << b.bottom << ") ink " << b.amount;
        } else {
            misses = Misses(c, gl, cairo);
            int off = 0;
            std::string first;
            for (int y = 0; y < kSceneSize; ++y)
                for (int x = 0; x < kSceneSize; ++x)
                    if (misses[At(x, y)] != 0 && off++ < 4) {
                        char text[80];
                        std::snprintf(text, sizeof text, " (%d, %d) %06X/%06X", x, y, gl[At(x, y)], cairo[At(x, y)]);
                        first += text;
                    }
            if (off > 0) {
                ok = false;
                ADD_FAILURE() << off << " pixels off, GL/cairo:" << first;
            }
        }
        if (!ok) {
            Pixels diff(gl.size());
            for (std::size_t i = 0; i < gl.size(); ++i)
                diff[i] = misses[i] != 0 ? 0xFF0000 : ChannelDelta(gl[i], cairo[i]) > kTolerance ? 0xFFC000 : 0x202020;
            WritePicture(diff, kSceneSize, kSceneSize, folder + "/" + c.name + "-diff.png");
        }
    }
}

} // namespace
