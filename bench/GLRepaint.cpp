// Repaints of the updater's window (800 × 630) through the OpenGL renderer
// on llvmpipe, under an X server of its own: the renderer benchmark's scene
// plus 24 polylines of 60 points and a list of 120 coloured rectangles.
//  warm: everything cached (textures, display lists, glyph atlases);
//  cold: the polylines and the rectangle list marked changed, the texture
//        cache emptied and one more label in a new font size every frame.
// A frame is timed from RenderStart to a glFinish before RenderFinish: the
// drawing and its GL work, without the presentation (on llvmpipe under Xvfb
// the copy to the front buffer goes through the X server and costs the
// same, warm or cold). Two rounds of each, alternating, of 60 frames after 10 untimed ones;
// medians over both rounds. Warm must take at
// most half of cold: the program exits 1 when it does not. The first frame
// and the cairo renderer's repaint of the same scene are printed as they
// are (llvmpipe's figures, without a bound).

#include "bench/RendererScene.h"

#include "KWFramework/Renderer/Gdi/LGDIRenderer.h"
#include "KWFramework/Renderer/OpenGL/LGLRenderer.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "Platform/Graphics/PresentTarget.h"
#include "Platform/Window/EventLoop.h"
#include "Platform/Window/NativeWindow.h"
#include "Platform/Window/VideoSystem.h"
#include "tests/Support/XvfbDisplay.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace KW;
using namespace BenchScene;

namespace {

constexpr int kWarmup = 10;
constexpr int kTimed = 60;
constexpr double kLimit = 0.5;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double Median(std::vector<double> times)
{
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    return times[times.size() / 2];
}

struct Extras {
    std::vector<PolylineT<float>> polylines;
    ColorRectListT<float> rects;

    Extras()
    {
        for (int p = 0; p < 24; ++p) {
            std::vector<PointT<float>> points;
            for (int i = 0; i < 60; ++i)
                points.push_back({12.0f * static_cast<float>(i) + 40.0f,
                                  300.0f + 30.0f * std::sin(0.3f * static_cast<float>(i + p))});
            polylines.emplace_back(std::move(points), 1.0f + static_cast<float>(p % 3));
            polylines.back().SetChanged();
        }
        for (int i = 0; i < 120; ++i)
            rects.Add({static_cast<float>(20 + (i % 30) * 25), static_cast<float>(520 + (i / 30) * 10), 20, 8},
                      0xFF000000u | (0x10305u * static_cast<std::uint32_t>(i + 1)));
    }

    void Draw(LRenderer& renderer) const
    {
        for (std::size_t p = 0; p < polylines.size(); ++p)
            renderer.DrawPolyline(polylines[p], ColorRGBA(0.9f, 0.4f, 0.1f, 0.8f), {0, static_cast<float>(p)},
                                  {1, 1}, true);
        renderer.FillColorRectList(rects, {0, 0}, true);
    }

    void MarkChanged() const
    {
        for (const PolylineT<float>& polyline : polylines)
            polyline.SetChanged();
        rects.SetChanged();
    }
};

} // namespace

int main()
{
    TestSupport::XvfbDisplay display(1280, 1024);
    std::string error;
    if (!display.IsRunning() || !Platform::VideoSystem::Start("GLRepaint", error)) {
        std::printf("no X server: %s\n", error.c_str());
        return 1;
    }
    Platform::WindowCreateParams params;
    params.title = "GLRepaint";
    params.client = {0, 0, kWidth, kHeight};
    params.openGL = true;
    std::unique_ptr<Platform::NativeWindow> window = Platform::NativeWindow::Create(params, nullptr, error);
    if (!window) {
        std::printf("no window: %s\n", error.c_str());
        return 1;
    }
    window->Show();
    for (int i = 0; i < 20; ++i)
        Platform::EventLoop::Pump(5, false);

    Scene scene;
    SceneDrawing drawing(scene);
    Extras extras;
    const auto firstStart = Clock::now();
    RCPtr<LRenderer> renderer;
    LRenderer::Create(renderer, kRendererOpenGL, {0, 0, kWidth, kHeight}, window.get());
    auto* gl = dynamic_cast<LGLRenderer*>(renderer.Get());
    SetMeasurementRendererSource([renderer] { return RCPtr<LMeasurementRenderer>(renderer); });
    RCPtr<LRenderContextInfo> context;
    renderer->InitRenderContextInfo({0, 0, kWidth, kHeight}, window.get(), false, context);

    int frame = 0;
    double drawn = 0;
    auto paint = [&](bool cold) {
        if (cold) {
            extras.MarkChanged();
            gl->GetTextureCache().EmptyAll();
        }
        const auto start = Clock::now();
        renderer->RenderStart(context);
        drawing.Draw(*renderer);
        extras.Draw(*renderer);
        const float size = cold ? 8.0f + 0.25f * static_cast<float>(frame % 400) : 10.0f;
        renderer->DrawText(u"Firmware update in progress 42%", LFont::GetFont(u"DejaVu Sans", size, 0), {420, 600},
                           ColorRGBA(1, 1, 1, 1));
        glFinish();
        drawn = Ms(start);
        renderer->RenderFinish(context);
        ++frame;
    };
    paint(false);
    const double firstMs = Ms(firstStart);
    const char* name = nullptr;
    if (gl->MakeCurrent()) {
        name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        std::printf("GL_RENDERER: %s\n", name != nullptr ? name : "?");
        window->ReleaseGLCurrent();
    }

    // Warm and cold rounds alternate, so that neither has the machine to
    // itself; each figure is the median over both of its rounds.
    std::vector<double> times[2];
    std::vector<double> whole[2];
    std::uint64_t compiles = 0;
    std::uint64_t loads = 0;
    for (int round = 0; round < 4; ++round) {
        const bool cold = round % 2 == 1;
        for (int i = 0; i < kWarmup; ++i)
            paint(cold);
        const std::uint64_t compilesBefore = gl->GetCompileCount();
        const std::uint64_t loadsBefore = gl->GetTextureLoadCount();
        for (int i = 0; i < kTimed; ++i) {
            const auto start = Clock::now();
            paint(cold);
            whole[cold].push_back(Ms(start));
            times[cold].push_back(drawn);
        }
        if (cold) {
            compiles += gl->GetCompileCount() - compilesBefore;
            loads += gl->GetTextureLoadCount() - loadsBefore;
        } else if (gl->GetCompileCount() != compilesBefore || gl->GetTextureLoadCount() != loadsBefore) {
            std::printf("a warm frame compiled or loaded something\n");
            return 1;
        }
    }
    const double warm = Median(times[0]);
    const double cold = Median(times[1]);
    std::printf("timed cold frames compiled %llu lists and loaded %llu textures; warm frames none\n",
                static_cast<unsigned long long>(compiles), static_cast<unsigned long long>(loads));
    std::printf("with their presentation: warm %.3f ms, cold %.3f ms\n", Median(whole[0]), Median(whole[1]));

    // The cairo renderer's repaint of the same scene, into memory.
    Platform::MemoryPresentTarget target(kWidth, kHeight);
    RCPtr<LRenderer> cairo(new LGDIRenderer);
    RCPtr<LRenderContextInfo> cairoContext;
    cairo->InitRenderContextInfo({0, 0, kWidth, kHeight}, &target, false, cairoContext);
    std::vector<double> cairoTimes;
    for (int i = 0; i < kWarmup + kTimed; ++i) {
        cairoContext->GetDirtyRegion().Add({0, 0, kWidth, kHeight});
        const auto start = Clock::now();
        cairo->RenderStart(cairoContext);
        drawing.Draw(*cairo);
        extras.Draw(*cairo);
        cairo->RenderFinish(cairoContext);
        if (i >= kWarmup)
            cairoTimes.push_back(Ms(start));
    }

    const double ratio = warm / cold;
    std::printf("first frame (renderer made, everything compiled and uploaded): %.3f ms\n", firstMs);
    std::printf("repaint 800x630, median of %d: warm %.3f ms, cold %.3f ms, ratio %.2f (limit %.2f)\n",
                2 * kTimed, warm, cold, ratio, kLimit);
    std::printf("cairo renderer repaint of the same scene: %.3f ms\n", Median(cairoTimes));
    SetMeasurementRendererSource(nullptr);
    context = nullptr;
    renderer = nullptr;
    window.reset();
    Platform::VideoSystem::Stop();
    if (ratio > kLimit) {
        std::printf("warm repaints take more than %.0f%% of cold ones\n", kLimit * 100);
        return 1;
    }
    return 0;
}
