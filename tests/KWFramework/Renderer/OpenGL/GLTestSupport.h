/*
 * Lets a test run the same drawing calls through GL and through cairo and compare the two pictures
 * number by number. World has to be ready before a window is made; MakeWindow then gives GL
 * something to draw on, while DrawWithCairo needs only a memory target. Both readers return Pixels
 * row by row from the top, so the pixel at (x, y) is element y * width + x, and ChannelDelta and
 * InkOf measure how far such pictures differ.
 */
#pragma once

// The OpenGL tests' world: one X server of their own, the video system, and
// helpers that read pixels back from GL and from the cairo renderer.

#include "KWFramework/Renderer/Gdi/LGDIRenderer.h"
#include "KWFramework/Renderer/LRenderer.h"
#include "KWFramework/Renderer/OpenGL/LGLRenderer.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "Platform/Graphics/PresentTarget.h"
#include "Platform/Graphics/Surface.h"
#include "Platform/Window/EventLoop.h"
#include "Platform/Window/NativeWindow.h"
#include "Platform/Window/VideoSystem.h"
#include "Support/GuiTestSupport.h"
#include "Support/RendererTestSupport.h"
#include "Support/XvfbDisplay.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GLTest {

using Pixels = std::vector<std::uint32_t>;

// The X server and video system of the whole program, started once.
class World {
public:
    // The static is built on the first call, so a failed start is not tried again: IsReady then
    // stays false for the rest of the program.
    static World& Get()
    {
        static World world;
        return world;
    }
    bool IsReady() const { return mReady; }

private:
    World()
    {
        mDisplay = std::make_unique<TestSupport::XvfbDisplay>();
        std::string error;
        // The && keeps the video system from starting when the display is not running. The error
        // text is dropped here; callers see only the flag.
        mReady = mDisplay->IsRunning() && Platform::VideoSystem::Start("KWGLTests", error);
    }
    std::unique_ptr<TestSupport::XvfbDisplay> mDisplay;
    bool mReady = false;
};

// Records what the renderer would tell the user.
class RecordingReporter : public KW::RendererErrorReporter {
public:
    RecordingReporter() { KW::SetRendererErrorReporter(this); }
    // Clears the reporter instead of restoring an earlier one, so two recorders must not overlap
    // in lifetime.
    ~RecordingReporter() override { KW::SetRendererErrorReporter(nullptr); }
    KW::WideString GetText(const KW::WideString& id) override
    {
        // The bar marks where each looked-up id ends, so a recorded message shows the ids it was
        // built from.
        KW::WideString text = id;
        text += KW::WideString(u"|");
        return text;
    }
    void Show(const KW::WideString& text, const KW::WideString& caption) override
    {
        shown.push_back(std::string(caption.ToNarrow().GetText()) + " / " + text.ToNarrow().GetText());
    }
    std::vector<std::string> shown;
};

// A failed creation is reported by EXPECT_TRUE, which does not stop the test, so the caller can
// still receive null.
inline std::unique_ptr<Platform::NativeWindow> MakeWindow(int width, int height, bool openGL, bool show = true)
{
    Platform::WindowCreateParams params;
    params.title = "GL test";
    params.client = {40, 40, width, height};
    params.openGL = openGL;
    std::string error;
    std::unique_ptr<Platform::NativeWindow> window = Platform::NativeWindow::Create(params, nullptr, error);
    EXPECT_TRUE(window) << error;
    if (window && show) {
        window->Show();
        for (int i = 0; i < 20; ++i)
            Platform::EventLoop::Pump(5, false);
    }
    return window;
}

// The back buffer (or bound framebuffer) as 0xAARRGGBB words, top row first.
inline Pixels ReadGL(int width, int height)
{
    Pixels rows(static_cast<std::size_t>(width) * height);
    // Four-byte pixels always fill rows to a multiple of four, so GL adds no padding and the rows
    // match the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    Pixels flipped(rows.size());
    // GL hands over the bottom row first. With a height of 128, row 0 moves to row 127.
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(y) * width, width,
                    flipped.begin() + static_cast<std::ptrdiff_t>(height - 1 - y) * width);
    return flipped;
}

inline void WritePicture(const Pixels& pixels, int width, int height, const std::string& path)
{
    std::unique_ptr<Platform::Surface> surface = Platform::Surface::Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface->SetPixels(x, y, 1, 1, 0xFF000000u | pixels[static_cast<std::size_t>(y) * width + x]);
    surface->WritePng(path.c_str());
}

// What the cairo renderer draws for the same calls, colour only.
inline Pixels DrawWithCairo(int width, int height, const std::function<void(KW::LRenderer&)>& draw)
{
    KW::RCPtr<KW::LRenderer> renderer(new KW::LGDIRenderer);
    Platform::MemoryPresentTarget target(width, height);
    KW::RCPtr<KW::LRenderContextInfo> context;
    renderer->InitRenderContextInfo({0, 0, width, height}, &target, false, context);
    context->GetDirtyRegion().Add({0, 0, width, height});
    renderer->RenderStart(context);
    draw(*renderer);
    renderer->RenderFinish(context);
    // The pixels are read once the frame has finished, and the mask drops alpha.
    Pixels pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = target.GetPixel(x, y) & 0xFFFFFFu;
    return pixels;
}

// The largest difference among the three colour bytes; alpha is ignored. 0x305070 against 0x30586E
// differs by 0, 8 and 2, giving 8. The casts to int keep a negative difference from wrapping.
inline int ChannelDelta(std::uint32_t a, std::uint32_t b)
{
    int delta = 0;
    for (int shift = 0; shift < 24; shift += 8)
        delta = std::max(delta, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return delta;
}

// The starting values form an empty box, with left beyond right, which the first inked pixel
// replaces whole.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    double amount = 0;
};

// Pixels that differ from the background: their box and their summed
// difference.
inline Ink InkOf(const Pixels& pixels, int width, int height, std::uint32_t background)
{
    Ink ink;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int delta = ChannelDelta(pixels[static_cast<std::size_t>(y) * width + x], background);
            ink.amount += delta / 255.0;
            // Faint pixels add to the amount but do not widen the box: a delta of 51 adds 0.2 and
            // counts for the box, one of 30 adds about 0.12 and does not.
            if (delta > 48) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    return ink;
}

} // namespace GLTest
