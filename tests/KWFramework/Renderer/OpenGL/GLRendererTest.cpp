#include "GLTestSupport.h"

#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"

#include <GL/gl.h>

#include <cstdio>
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

enum class Compare { Fill, Stroke, Text };

struct DrawCase {
    const char* name;
    Compare compare;
    std::function<void(LRenderer&)> draw;
};

void Background(LRenderer& r) { r.FillRect({0, 0, kSceneSize, kSceneSize}, SceneColour(0xFF000000u | kBackground), true); }

const std::vector<DrawCase>& Cases()
{
    static const std::vector<DrawCase> cases{
        {"fill-blended", Compare::Fill, [](LRenderer& r) { r.FillRect({10, 12, 50, 40}, SceneColour(0xFFE03010), true); }},
        {"fill-translucent", Compare::Fill,
         [](LRenderer& r) { r.FillRect({20, 20, 70, 60}, ColorRGBA(1.0f, 0.9f, 0.1f, 0.5f), true); }},
        {"fill-unblended", Compare::Fill, [](LRenderer& r) { r.FillRect({30, 40, 50, 20}, ColorRGBA(), false); }},
        {"fill-and-frame", Compare::Fill,
         [](LRenderer& r) { r.FillAndFrameRect({30, 30, 40, 30}, SceneColour(0xFF20C020), ColorRGBA(), 1.0f); }},
        {"rect-list-offset-scale", Compare::Fill,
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
        {"fill-convex", Compare::Fill,
         [](LRenderer& r) {
             static PolylineT<float> shape = Points({{20, 20}, {100, 30}, {90, 100}, {30, 90}});
             r.FillPolygon(shape, SceneColour(0xFFFFA000), {0, 0}, {1, 1}, true);
         }},
        {"fill-concave", Compare::Fill,
         [](LRenderer& r) {
             static PolylineT<float> shape = Points({{10, 10}, {110, 10}, {110, 110}, {60, 40}, {10, 110}});
             r.FillPolygon(shape, SceneColour(0xFF40FF80), {0, 0}, {1, 1}, true);
         }},
        {"fill-self-intersecting", Compare::Fill,
         [](LRenderer& r) {
             // A five-pointed star drawn in one stroke: its centre is outside
             // by the odd rule.
             static PolylineT<float> star = Points({{64, 8}, {98, 112}, {10, 46}, {118, 46}, {30, 112}});
             r.FillPolygon(star, SceneColour(0xFFFFFFFF), {0, 0}, {1, 1}, true);
         }},
        {"fill-scaled-offset", Compare::Fill,
         [](LRenderer& r) {
             static PolylineT<float> shape = Points({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
             r.FillPolygon(shape, SceneColour(0xFF00FFFF), {30, 40}, {3, 4}, false);
         }},
        {"bitmap-stretch", Compare::Fill,
         [](LRenderer& r) { r.DrawBitmap(SpriteSheet()->CreateSubBitmap({0, 0, 20, 20}), {10, 10, 80, 60}, kResizeStretch); }},
        {"bitmap-tile", Compare::Fill,
         [](LRenderer& r) {
             r.DrawBitmap(SpriteSheet()->CreateSubBitmap({0, 0, 10, 10}), {10, 10, 25, 25}, kResizeTile);
             r.DrawBitmap(SpriteSheet()->CreateSubBitmap({0, 5, 20, 10}), {50, 50, 50, 35}, kResizeTile);
         }},
        {"bitmap-centre", Compare::Fill,
         [](LRenderer& r) {
             r.DrawBitmap(SpriteSheet()->CreateSubBitmap({20, 0, 20, 20}), {10, 10, 50, 40}, kResizeCenter);
             r.DrawBitmap(SpriteSheet()->CreateSubBitmap({0, 0, 20, 20}), {70, 70, 10, 12}, kResizeCenter);
         }},
        {"nested-clips-and-translations", Compare::Fill,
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
        {"frame-width-1", Compare::Stroke,
         [](LRenderer& r) { r.DrawRect({20, 20, 70, 50}, SceneColour(0xFFFFFFFF), 1.0f); }},
        {"frame-width-3", Compare::Stroke,
         [](LRenderer& r) { r.DrawRect({20, 20, 70, 50}, SceneColour(0xFFFFFFFF), 3.0f); }},
        {"line", Compare::Stroke,
         [](LRenderer& r) { r.DrawLine({10, 20}, {110, 90}, SceneColour(0xFFFFFF00), 2.0f); }},
        {"segments", Compare::Stroke,
         [](LRenderer& r) {
             static PolylineT<float> pairs = Points({{10, 10}, {100, 10}, {10, 50}, {60, 100}, {120, 120}}, 2.0f);
             r.DrawLines(pairs, SceneColour(0xFFFFFFFF), {0, 0}, {1, 1}, true);
         }},
        {"polyline", Compare::Stroke,
         [](LRenderer& r) {
             static PolylineT<float> line = Points({{10, 100}, {40, 20}, {70, 80}, {110, 15}}, 2.0f);
             r.DrawPolyline(line, SceneColour(0xFFFFFFFF), {0, 0}, {1, 1}, true);
         }},
        {"polygon-outline-closed", Compare::Stroke,
         [](LRenderer& r) {
             static PolylineT<float> triangle = Points({{20, 20}, {100, 30}, {50, 100}}, 2.0f);
             r.DrawPolygon(triangle, SceneColour(0xFFFFFFFF), {0, 0}, {1, 1}, true);
         }},
        {"text", Compare::Text,
         [](LRenderer& r) {
             r.DrawText(u"Firmware 1.3", LFont::GetFont(u"DejaVu Sans", 12, 0), {8, 20}, SceneColour(0xFFFFFFFF));
             r.DrawText(u"UPDATE", LFont::GetFont(u"DejaVu Sans", 16, 1), {8, 60}, SceneColour(0xFFFFE000));
         }},
    };
    return cases;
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
        bool ok = true;
        if (c.compare == Compare::Fill) {
            // Colours agree within 16 a channel, except next to an edge of
            // either picture.
            Pixels diff(gl.size(), 0x202020);
            int off = 0;
            for (int y = 0; y < kSceneSize; ++y)
                for (int x = 0; x < kSceneSize; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * kSceneSize + x;
                    if (ChannelDelta(gl[i], cairo[i]) <= 16)
                        continue;
                    bool edge = false;
                    for (int dy = -1; dy <= 1 && !edge; ++dy)
                        for (int dx = -1; dx <= 1 && !edge; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            if (nx < 0 || ny < 0 || nx >= kSceneSize || ny >= kSceneSize)
                                continue;
                            const std::size_t n = static_cast<std::size_t>(ny) * kSceneSize + nx;
                            edge = ChannelDelta(cairo[n], cairo[i]) > 16 || ChannelDelta(gl[n], gl[i]) > 16;
                        }
                    diff[i] = edge ? 0xFFC000 : 0xFF0000;
                    if (!edge)
                        ++off;
                }
            if (off > 0) {
                ok = false;
                ADD_FAILURE() << off << " pixels off";
                WritePicture(diff, kSceneSize, kSceneSize, folder + "/" + c.name + "-diff.png");
            }
        } else {
            const Ink a = InkOf(gl, kSceneSize, kSceneSize, kBackground);
            const Ink b = InkOf(cairo, kSceneSize, kSceneSize, kBackground);
            const int slack = c.compare == Compare::Text ? 3 : 1;
            EXPECT_NEAR(a.left, b.left, slack);
            EXPECT_NEAR(a.top, b.top, slack);
            EXPECT_NEAR(a.right, b.right, slack);
            EXPECT_NEAR(a.bottom, b.bottom, slack);
            EXPECT_NEAR(a.amount, b.amount, 0.25 * b.amount) << "ink";
            ok = !::testing::Test::HasFailure();
        }
        if (!ok) {
            Pixels diff(gl.size());
            for (std::size_t i = 0; i < gl.size(); ++i)
                diff[i] = ChannelDelta(gl[i], cairo[i]) > 16 ? 0xFF0000 : 0x202020;
            WritePicture(diff, kSceneSize, kSceneSize, folder + "/" + c.name + "-diff.png");
        }
    }
}

} // namespace
