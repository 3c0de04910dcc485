// Runs the OpenGL renderer against an X server and judges it by pixels, by its own counters of
// compiled lists, loaded textures and purges, and by the errors it reports. The shared fixture
// builds clock, window, renderer and context in that order and drops them again; a test draws
// between RenderStart and RenderFinish, reads pixels with ReadGL before the finish, or takes a
// screenshot after it. One test repeats its drawing through Cairo and compares the two. The last
// tests work without the fixture, because there the creation of a renderer is itself the subject.
// The macro must be defined before the GL headers, since glext.h declares its function prototypes
// only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include "GLTestSupport.h"

#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Renderer/OpenGL/LGLDisplayList.h"
#include "KWFramework/Renderer/OpenGL/LGLTexture.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <stdexcept>

using namespace KW;
using namespace GLTest;
using namespace std::chrono_literals;

namespace {

// Side of the square window in pixels. Pixels read back form one row after another, so the point
// x, y of a draw call is found at pixels[y * kSize + x].
constexpr int kSize = 96;

// Takes the alpha in the top byte: 0x8000FF00 is green at about half opacity. Most comparisons
// mask with 0xFFFFFF so that the alpha read back does not matter.
ColorRGBA Colour(std::uint32_t argb)
{
    ColorRGBA colour;
    colour.FromARGB(argb);
    return colour;
}

// A renderer of its own on a shown window, made after the test's clock.
class GLFrames : public ::testing::Test {
protected:
    // Each step needs the one before it: the renderer is made on the window, and the measurer and
    // the context come from the renderer. When an ASSERT fails here, GoogleTest skips the test
    // body but still calls TearDown, so TearDown has to cope with members that were never filled.
    void SetUp() override
    {
        ASSERT_TRUE(World::Get().IsReady()) << "no X server";
        clock.emplace(1000);
        window = MakeWindow(kSize, kSize, true);
        ASSERT_TRUE(window);
        LRenderer::Create(renderer, kRendererOpenGL, {0, 0, kSize, kSize}, window.get());
        // The counters and MakeCurrent are reached through the concrete type. The pointer shares
        // no ownership and is valid only as long as the renderer member holds the object.
        gl = dynamic_cast<LGLRenderer*>(renderer.Get());
        ASSERT_NE(nullptr, gl);
        measurer.emplace(renderer);
        renderer->InitRenderContextInfo({0, 0, kSize, kSize}, window.get(), false, context);
    }
    // Lets go in the order of dependence: whatever was made through the renderer first, then the
    // renderer, then the window it was given as a plain pointer, and the clock last.
    void TearDown() override
    {
        measurer.reset();
        context = nullptr;
        offscreen = nullptr;
        renderer = nullptr;
        window.reset();
        clock.reset();
    }

    // Draws one complete outermost frame. Tests that read pixels or GL state open the frame by
    // hand instead, because they have to do so before RenderFinish.
    void Frame(const std::function<void()>& draw)
    {
        renderer->RenderStart(context);
        draw();
        renderer->RenderFinish(context);
    }
    // Returns the colour the X server shows at x, y of the window, not what is in the GL buffer,
    // so it is meant for use after a frame has finished. The expectations take the result as
    // 0xRRGGBB without alpha. The test's name and the state label the picture, and the lambda lets
    // pending window events be handled.
    std::uint32_t Shown(const std::string& state, int x, int y)
    {
        const std::string shot = TestSupport::Screenshot(
            ::testing::UnitTest::GetInstance()->current_test_info()->name(), state, window->GetHandle(),
            [] { Platform::EventLoop::Pump(5, false); });
        return static_cast<std::uint32_t>(TestSupport::PixelOf(shot, x, y));
    }

    std::optional<RendererTest::ScopedRendererClock> clock;
    std::unique_ptr<Platform::NativeWindow> window;
    RCPtr<LRenderer> renderer;
    LGLRenderer* gl = nullptr;
    std::optional<RendererTest::ScopedMeasurementRenderer> measurer;
    // Stands for the window itself; SetUp fills it.
    RCPtr<LRenderContextInfo> context;
    // Stays null unless a test fills it, with no window and its own size, to get a surface for
    // nested frames.
    RCPtr<LRenderContextInfo> offscreen;
};

// Follows one window through four states: a full red frame, a green patch painted over part of it,
// a blue overdraw from outside the renderer, and the last frame shown again.
TEST_F(GLFrames, TheServerShowsEachFinishedFrameAndItsLastAgain)
{
    const std::uintptr_t handle = window->GetHandle();
    Frame([&] { renderer->FillRect({0, 0, kSize, kSize}, Colour(0xFFC02020), true); });
    EXPECT_EQ(0xC02020u, Shown("first-frame", 50, 50));
    EXPECT_EQ(handle, window->GetHandle()) << "the X window survives the first paint";

    // A partial repaint keeps the rest of the window.
    Frame([&] { renderer->FillRect({10, 10, 20, 20}, Colour(0xFF20C020), true); });
    EXPECT_EQ(0x20C020u, Shown("partial-frame", 15, 15));
    EXPECT_EQ(0xC02020u, Shown("partial-frame", 60, 60));

    // Something else draws over the front buffer; showing the last frame
    // again puts it back.
    ASSERT_TRUE(gl->MakeCurrent());
    // Drawing to the front buffer changes what is on screen without a buffer swap, so the finished
    // frame is left out of it.
    glDrawBuffer(GL_FRONT);
    // glClear obeys the scissor box; left on, it could limit the blue to part of the window.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clear colour, scissor test and draw buffer are context state that outlives this block,
    // so they are put back before the renderer draws again.
    glClearColor(0, 0, 0, 0);
    glEnable(GL_SCISSOR_TEST);
    glDrawBuffer(GL_BACK);
    // Waits until the blue has really been drawn, so the screenshot below cannot be taken too
    // early.
    glFinish();
    window->ReleaseGLCurrent();
    EXPECT_EQ(0x0000FFu, Shown("front-overdrawn", 60, 60));
    // Nothing is drawn between here and the screenshot, so both the red and the later green patch
    // can only come from the frame that was finished last.
    window->Represent();
    EXPECT_EQ(0xC02020u, Shown("represented", 60, 60));
    EXPECT_EQ(0x20C020u, Shown("represented", 15, 15));
}

// Open frames form a stack. A context that is already on it cannot be started again, whether it is
// on top or below another, and only the one on top can be finished. The refused calls must leave
// the stack as it was, hence the depth of 2 after three of them, and finishing with an empty stack
// is refused as well.
TEST_F(GLFrames, ReentryAndMismatchAreRefused)
{
    renderer->InitRenderContextInfo({0, 0, 32, 32}, nullptr, true, offscreen);
    renderer->RenderStart(context);
    EXPECT_THROW(renderer->RenderStart(context), std::runtime_error);
    renderer->RenderStart(offscreen);
    EXPECT_THROW(renderer->RenderStart(context), std::runtime_error);
    EXPECT_THROW(renderer->RenderFinish(context), std::runtime_error);
    EXPECT_EQ(2u, renderer->GetContextDepth());
    renderer->RenderFinish(offscreen);
    renderer->RenderFinish(context);
    EXPECT_EQ(0u, renderer->GetContextDepth());
    EXPECT_THROW(renderer->RenderFinish(context), std::runtime_error);
}

// Paints the window dark blue, then tries to fill it with white under clips that miss it. The
// second frame draws nothing that shows, so the blue read back also proves that the first frame's
// picture was kept.
TEST_F(GLFrames, AClipOutsideTheViewportDrawsNothing)
{
    Frame([&] { renderer->FillRect({0, 0, kSize, kSize}, Colour(0xFF000080), true); });
    renderer->RenderStart(context);
    // The first clip spans columns -50 to -31, left of the window; the second starts at row 101,
    // below the last row, 95.
    for (const RectT<double>& clip : {RectT<double>{-50, 10, 20, 20}, RectT<double>{10, kSize + 5, 20, 20}}) {
        renderer->SetClipRect(clip);
        GLint box[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        // A clip with nothing inside becomes a box of one pixel at column 96, the first one past
        // the viewport's columns 0 to 95, so no visible pixel can pass the scissor test.
        EXPECT_EQ((std::vector<GLint>{kSize, 0, 1, 1}), std::vector<GLint>(box, box + 4));
        renderer->FillRect({0, 0, kSize, kSize}, Colour(0xFFFFFFFF), true);
    }
    const Pixels pixels = ReadGL(kSize, kSize);
    renderer->SetClipRect({RenderState::kDefaultClipOrigin, RenderState::kDefaultClipOrigin,
                           RenderState::kDefaultClipExtent, RenderState::kDefaultClipExtent});
    renderer->RenderFinish(context);
    for (std::uint32_t pixel : pixels)
        ASSERT_EQ(0x000080u, pixel & 0xFFFFFF);
}

// The inner frame has its own viewport and framebuffer, and finishing it must bring back both of
// the outer frame's, or later drawing would land on the wrong surface or at the wrong scale.
TEST_F(GLFrames, NestedFramesRestoreTheOuterViewportAndFramebuffer)
{
    renderer->InitRenderContextInfo({0, 0, 32, 16}, nullptr, true, offscreen);
    renderer->RenderStart(context);
    renderer->FillRect({0, 0, kSize, kSize}, Colour(0xFF000000), true);
    renderer->RenderStart(offscreen);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Element 2 of GL_VIEWPORT is the width, here that of the 32 by 16 surface.
    EXPECT_EQ(32, viewport[2]);
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    // Name 0 is the window's own framebuffer, so any other name means drawing goes to a separate
    // object.
    EXPECT_NE(0, framebuffer);
    renderer->FillRect({0, 0, 32, 16}, Colour(0xFFFFFFFF), true);
    renderer->RenderFinish(offscreen);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ((std::vector<GLint>{0, 0, kSize, kSize}), std::vector<GLint>(viewport, viewport + 4));
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(0, framebuffer);
    // Drawn after the inner frame has ended: it must reach the window at columns and rows 40 to
    // 49, where 45, 45 is checked. The point 5, 5 lies inside the white offscreen fill and must
    // still be black in the window.
    renderer->FillRect({40, 40, 10, 10}, Colour(0xFF00FF00), true);
    const Pixels pixels = ReadGL(kSize, kSize);
    renderer->RenderFinish(context);
    EXPECT_EQ(0x00FF00u, pixels[45 * kSize + 45] & 0xFFFFFF);
    EXPECT_EQ(0x000000u, pixels[5 * kSize + 5] & 0xFFFFFF) << "the offscreen fill stayed offscreen";
}

TEST_F(GLFrames, CachesArePurgedPastFiveMinutesAtTheEndOfAnOutermostFrame)
{
    renderer->InitRenderContextInfo({0, 0, 16, 16}, nullptr, true, offscreen);
    const RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap({4, 4}, Colour(0xFF808080));
    const RCPtr<LBitmap> other = LBitmap::CreateFilledBitmap({4, 4}, Colour(0xFF408080));
    Frame([&] { renderer->DrawBitmap(bitmap, {0, 0, 4, 4}, kResizeStretch); });
    EXPECT_EQ(1u, gl->GetTextureLoadCount());
    // The clock counts milliseconds, so this is exactly five minutes. A purge needs more than
    // that, which the single step further down provides.
    clock->Advance(300000);
    Frame([] {});
    EXPECT_EQ(0u, gl->GetPurgeCount()) << "exactly five minutes does not purge";
    clock->Advance(1);
    renderer->RenderStart(context);
    // The purge is due by now, but the inner frame ends while the outer one is still open, so it
    // has to wait for the outer RenderFinish.
    renderer->RenderStart(offscreen);
    renderer->RenderFinish(offscreen);
    EXPECT_EQ(0u, gl->GetPurgeCount()) << "an inner frame never purges";
    renderer->RenderFinish(context);
    EXPECT_EQ(1u, gl->GetPurgeCount());
    // A bitmap drawn in every frame keeps its texture across purges; one
    // no longer drawn loses it within two more (the caches' clocks count
    // lookups, and the last lookup before a purge still counts as recent).
    for (int purge = 2; purge <= 3; ++purge) {
        // The wait starts anew with each purge, so every round has to pass the limit again by one
        // millisecond.
        clock->Advance(300001);
        Frame([&] { renderer->DrawBitmap(other, {0, 0, 4, 4}, kResizeStretch); });
        EXPECT_EQ(static_cast<std::uint64_t>(purge), gl->GetPurgeCount());
    }
    // One load for each bitmap: the second one was drawn on both sides of a purge and was not
    // loaded again.
    EXPECT_EQ(2u, gl->GetTextureLoadCount());
    // The first bitmap has not been drawn since the opening frame, so its texture is gone and this
    // draw loads it a third time in all.
    Frame([&] { renderer->DrawBitmap(bitmap, {0, 0, 4, 4}, kResizeStretch); });
    EXPECT_EQ(3u, gl->GetTextureLoadCount());
}

// Runs the same drawing through both renderers and compares every pixel, so Cairo's result serves
// as the expected picture for copying, partial copying, blending and scrolling.
TEST_F(GLFrames, AnOffscreenSurfaceDrawnBackAndScrolledMatchesCairo)
{
    // The cache is passed by reference because InitRenderContextInfo fills it. Each renderer gets
    // one of its own, as a surface made by one cannot serve the other.
    auto draw = [](LRenderer& r, RCPtr<LRenderContextInfo>& cache) {
        r.InitRenderContextInfo({0, 0, 40, 30}, nullptr, true, cache);
        r.FillRect({0, 0, kSize, kSize}, Colour(0xFF204060), true);
        r.RenderStart(cache);
        r.FillRect({0, 0, 20, 15}, Colour(0xFFFF0000), true);
        r.FillRect({20, 15, 20, 15}, Colour(0xFF0000FF), true);
        // Lies on a part of the surface that neither opaque fill covers, so its transparency has
        // to survive in the surface and take effect when the copy is laid over the window's
        // colour.
        r.FillRect({5, 20, 10, 5}, Colour(0x8000FF00), true);
        r.RenderFinish(cache);
        r.DrawRenderContext(cache, {5, 5}, {0, 0, 40, 30});
        r.DrawRenderContext(cache, {60, 5}, {10, 5, 25, 20});
        r.ScrollRenderContext(cache, {8, -6});
        // Copies the whole surface once more, now with its contents moved by the scroll, to a
        // place clear of the first two copies.
        r.DrawRenderContext(cache, {5, 50}, {0, 0, 40, 30});
        // Texturing is off again: a line after the copy takes no texels.
        r.FillRect({60, 60, 20, 20}, Colour(0xFFFFFF00), true);
    };
    renderer->RenderStart(context);
    draw(*renderer, offscreen);
    const Pixels glPixels = ReadGL(kSize, kSize);
    renderer->RenderFinish(context);
    RCPtr<LRenderContextInfo> cairoCache;
    const Pixels cairo = DrawWithCairo(kSize, kSize, [&](LRenderer& r) { draw(r, cairoCache); });
    const std::string folder = RendererTest::ArtifactFolder().string();
    WritePicture(glPixels, kSize, kSize, folder + "/gl.png");
    WritePicture(cairo, kSize, kSize, folder + "/cairo.png");
    int off = 0;
    // The two renderers may round blended colours differently, so a difference of up to 16 is
    // accepted; not a single pixel may exceed it.
    for (std::size_t i = 0; i < cairo.size(); ++i)
        if (ChannelDelta(glPixels[i] & 0xFFFFFF, cairo[i]) > 16)
            ++off;
    EXPECT_EQ(0, off);
}

// Adds nothing to the fixture; the separate name groups the cache tests.
class GLCaches : public GLFrames {};

// Counts compiled display lists frame by frame: 4, 4, 5, 7, 7 and 8. Each step changes one thing,
// so the difference shows which cached entries were dropped.
TEST_F(GLCaches, UnchangedGeometryReplaysAndChangedRecompiles)
{
    PolylineT<float> line({{1, 1}, {30, 20}, {60, 5}}, 2.0f);
    PolylineT<float> polygon({{1, 1}, {30, 20}, {60, 5}}, 1.0f);
    line.SetChanged();
    polygon.SetChanged();
    ColorRectListT<float> list;
    list.Add({0, 0, 10, 10}, 0xFFFF0000u);
    auto draw = [&] {
        renderer->DrawPolyline(line, Colour(0xFFFFFFFF), {0, 0}, {1, 1}, true);
        renderer->DrawPolygon(polygon, Colour(0xFFFFFFFF), {5, 5}, {1, 1}, true);
        renderer->FillPolygon(polygon, Colour(0xFFFFFFFF), {5, 5}, {1, 1}, true);
        renderer->FillColorRectList(list, {3, 3}, true);
    };
    Frame(draw);
    // One list each for the polyline, the polygon's outline, the polygon's fill and the rectangle
    // list.
    EXPECT_EQ(4u, gl->GetCompileCount());
    Frame(draw);
    EXPECT_EQ(4u, gl->GetCompileCount()) << "unchanged geometry replays its lists";
    // Adding a point marks the line as changed without a call to SetChanged, and only its own list
    // is compiled again.
    line.Add(70, 40);
    Frame(draw);
    EXPECT_EQ(5u, gl->GetCompileCount());
    // A changed polygon's outline also drops its fill's list, so the fill
    // (which sees the flag already cleared) compiles again too.
    polygon.Add(70, 40);
    Frame(draw);
    EXPECT_EQ(7u, gl->GetCompileCount());
    // Without keep cached the entry is emptied and drawn directly.
    Frame([&] { renderer->DrawPolyline(line, Colour(0xFFFFFFFF), {0, 0}, {1, 1}, false); });
    EXPECT_EQ(7u, gl->GetCompileCount());
    // The uncached draw threw the line's list away, so the line alone is compiled again although
    // its points are the same; the other three replay.
    Frame(draw);
    EXPECT_EQ(8u, gl->GetCompileCount());
}

// After a first frame has filled the caches, repeating it must neither compile a list nor load a
// texture.
TEST_F(GLCaches, WarmRepaintsMakeNothing)
{
    const RCPtr<LBitmap> sheet = LBitmap::CreateFilledBitmap({20, 10}, Colour(0xFF406080));
    PolylineT<float> line({{1, 1}, {30, 20}}, 1.0f);
    line.SetChanged();
    auto draw = [&] {
        // Both sub-bitmaps are new objects in every frame, so this only stays at one load if the
        // cache goes by the image behind them and not by the view.
        renderer->DrawBitmap(sheet->CreateSubBitmap({0, 0, 10, 10}), {0, 0, 30, 30}, kResizeTile);
        renderer->DrawBitmap(sheet->CreateSubBitmap({10, 0, 10, 10}), {30, 0, 30, 30}, kResizeStretch);
        renderer->DrawLines(line, Colour(0xFFFFFFFF), {0, 0}, {1, 1}, true);
        renderer->DrawText(u"Warm", LFont::GetFont(u"DejaVu Sans", 11, 0), {2, 50}, Colour(0xFFFFFFFF));
    };
    Frame(draw);
    // Recorded instead of fixed, since the test cares only that the number stands still and not
    // how many lists the text takes.
    const std::uint64_t compiles = gl->GetCompileCount();
    const std::uint64_t loads = gl->GetTextureLoadCount();
    EXPECT_EQ(1u, loads) << "views of one image share its texture";
    Frame(draw);
    Frame(draw);
    EXPECT_EQ(compiles, gl->GetCompileCount());
    EXPECT_EQ(loads, gl->GetTextureLoadCount());
}

// Sizes go up to the next power of two, so 100 gives 128 and 129 gives 256, while exact powers and
// 0 stay as they are. The result is capped at 16384, which makes 20000 come out smaller than it
// went in.
TEST(GLTextureSizes, RoundUpTextureSize)
{
    const std::pair<int, int> cases[] = {{0, 0},     {1, 1},     {2, 2},         {3, 4},        {100, 128},
                                         {128, 128}, {129, 256}, {16384, 16384}, {20000, 16384}};
    for (const auto& [n, expected] : cases)
        EXPECT_EQ(expected, LGLTexture::RoundUpTextureSize(n)) << n;
}

// The alpha grows with darkness: opaque black gives 255, mid grey 128 and white 0. A pixel with
// zero alpha gives 0 whatever its colour. Red at alpha 0x80 gives 179, more than 128, so a partial
// alpha does not scale the value.
TEST(GLTextureImage, ConvertToAlpha)
{
    const std::uint32_t pixels[] = {0x00000000u, 0xFF000000u, 0xFFFFFFFFu, 0x00FFFFFFu, 0xFF808080u, 0x80FF0000u};
    const unsigned char expected[] = {0, 255, 0, 0, 128, 179};
    TextureImage image;
    image.Set(pixels, sizeof pixels, 4, 6, 1, GL_BGRA, GL_UNSIGNED_BYTE);
    image.ConvertToAlpha();
    EXPECT_EQ(static_cast<GLenum>(GL_ALPHA), image.format);
    EXPECT_EQ(1, image.bytesPerPixel);
    // Six one-byte pixels are padded to a multiple of four, the row alignment OpenGL expects by
    // default.
    EXPECT_EQ(8, image.stride);
    EXPECT_TRUE(image.ownsData);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], image.data[i]) << i;
}

// Works on textures directly, outside any frame, so it has to make the context current itself and
// release it at the end.
TEST_F(GLCaches, TextureStorageAndCoordinates)
{
    ASSERT_TRUE(gl->MakeCurrent());
    // The 6000 pixels are enough for every image below, including the 100 by 50 one, which needs
    // 5000.
    std::vector<std::uint32_t> pixels(300 * 20, 0xFF102030u);
    TextureImage image;
    image.Set(pixels.data(), 300 * 4, 4, 300, 20, GL_BGRA, GL_UNSIGNED_BYTE);
    RCPtr<LGLTexture> texture(new LGLTexture);
    texture->Create(image, GL_RGBA8, 0, 1.0f);
    EXPECT_EQ(512.0f, texture->GetTextureWidth());
    EXPECT_EQ(32.0f, texture->GetTextureHeight());
    // Coordinates are fractions of the storage and not of the image: 300 / 512 and 20 / 32.
    EXPECT_FLOAT_EQ(0.5859375f, texture->TexCoordX(300));
    EXPECT_FLOAT_EQ(0.625f, texture->TexCoordY(20));

    for (const auto& [w, h, tw, th] : {std::array<int, 4>{1, 1, 1, 1}, std::array<int, 4>{0, 0, 0, 0}}) {
        TextureImage small;
        small.Set(pixels.data(), w * 4, 4, w, h, GL_BGRA, GL_UNSIGNED_BYTE);
        RCPtr<LGLTexture> made(new LGLTexture);
        made->Create(small, GL_RGBA8, 0, 1.0f);
        EXPECT_EQ(static_cast<float>(tw), made->GetTextureWidth());
        EXPECT_EQ(static_cast<float>(th), made->GetTextureHeight());
    }

    // A repeating texture is filled by its image, rescaled.
    TextureImage repeating;
    repeating.Set(pixels.data(), 100 * 4, 4, 100, 50, GL_BGRA, GL_UNSIGNED_BYTE);
    RCPtr<LGLTexture> tiled(new LGLTexture);
    // OpenGL wraps at the edge of the storage, so padding would show up between repeats. The image
    // is therefore stretched from 100 by 50 to 128 by 64, which changes the TextureImage passed
    // in, while TexCoordX and TexCoordY still take positions in the original size: 100 gives 1.0.
    tiled->Create(repeating, GL_RGBA8, LGLTexture::TextureRepeat, 1.0f);
    EXPECT_EQ(128, repeating.width);
    EXPECT_EQ(64, repeating.height);
    EXPECT_FLOAT_EQ(1.0f, tiled->TexCoordX(100));
    EXPECT_FLOAT_EQ(1.0f, tiled->TexCoordY(50));
    // Dropped while the context is still current, because deleting a texture name acts on the
    // current context.
    texture = nullptr;
    tiled = nullptr;
    window->ReleaseGLCurrent();
}

// A list object that was never compiled can be neither called nor ended. Once compiled, Call takes
// a first index and a count, and both must stay within the number given to Create: with one list,
// 0, 2 and 1, 1 are out of range.
TEST_F(GLCaches, DisplayListErrors)
{
    ASSERT_TRUE(gl->MakeCurrent());
    const RCPtr<LGLDisplayList> never = LGLDisplayList::Create(1);
    EXPECT_EQ(E_FAIL, never->Call(0, 1));
    EXPECT_EQ(E_FAIL, never->EndCompile());
    const RCPtr<LGLDisplayList> list = LGLDisplayList::Create(1);
    EXPECT_EQ(0, list->BeginCompile(0));
    glBegin(GL_POINTS);
    glVertex2f(1, 1);
    glEnd();
    EXPECT_EQ(0, list->EndCompile());
    EXPECT_EQ(0, list->Call(0, 1));
    EXPECT_EQ(E_INVALIDARG, list->Call(0, 2));
    EXPECT_EQ(E_INVALIDARG, list->Call(1, 1));
    window->ReleaseGLCurrent();
}

// A cached entry whose list could not be made must not pass for a good one, or the line would stay
// invisible for as long as it is unchanged.
TEST_F(GLCaches, AListWhoseNamesCouldNotBeMadeCountsAsEmptyAndIsMadeAgain)
{
    PolylineT<float> line({{10, 40}, {80, 40}}, 1.0f);
    line.SetChanged();
    auto draw = [&] {
        renderer->FillRect({0, 0, kSize, kSize}, Colour(0xFF000000), true);
        renderer->DrawPolyline(line, Colour(0xFFFFFFFF), {0, 0}, {1, 1}, true);
    };
    // Between glBegin and glEnd the driver makes no list names: the cached
    // draw gets an empty list and draws nothing.
    renderer->RenderStart(context);
    // The background is painted before glBegin, as it could not be drawn correctly inside the
    // pair.
    renderer->FillRect({0, 0, kSize, kSize}, Colour(0xFF000000), true);
    glBegin(GL_POINTS);
    renderer->DrawPolyline(line, Colour(0xFFFFFFFF), {0, 0}, {1, 1}, true);
    glEnd();
    const Pixels refused = ReadGL(kSize, kSize);
    renderer->RenderFinish(context);
    // The failed attempt counts as a compile, which is why the frames below expect 2.
    EXPECT_EQ(1u, gl->GetCompileCount());
    EXPECT_EQ(0x000000u, refused[40 * kSize + 40] & 0xFFFFFF);

    // The unchanged line's next cached draw compiles again and draws; the
    // one after replays that list.
    for (int frame = 0; frame < 2; ++frame) {
        renderer->RenderStart(context);
        draw();
        const Pixels pixels = ReadGL(kSize, kSize);
        renderer->RenderFinish(context);
        WritePicture(pixels, kSize, kSize,
                     RendererTest::ArtifactFolder().string() + "/frame-" + std::to_string(frame + 2) + ".png");
        // Holds in both rounds: the first makes the second compile, the next one adds none.
        EXPECT_EQ(2u, gl->GetCompileCount()) << frame;
        // The line is one pixel thick, so it colours row 40 and leaves row 41 black.
        EXPECT_EQ(0xFFFFFFu, pixels[40 * kSize + 40] & 0xFFFFFF) << frame;
        EXPECT_EQ(0x000000u, pixels[41 * kSize + 40] & 0xFFFFFF) << frame;
    }
    WritePicture(refused, kSize, kSize, RendererTest::ArtifactFolder().string() + "/frame-1.png");
}

// Guards against texture filtering that mixes in neighbouring cells or the storage around the
// image when a bitmap lies between whole pixels.
TEST_F(GLCaches, ABitmapOffWholePixelsTakesNothingFromAroundItsCell)
{
    // Red, green and blue cells side by side; the green one drawn at its own
    // size a quarter of a pixel right of and three quarters below whole
    // pixels: it covers columns 20 to 29 and rows 21 to 30, whose first
    // column and last row sample past the cell's edge texels.
    const RCPtr<LBitmap> sheet = LBitmap::CreateFilledBitmap({30, 10}, Colour(0xFF00FF00));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            *sheet->GetImageBuffer()->GetPixelAddress(x, y) = 0xFFFF0000u;
            *sheet->GetImageBuffer()->GetPixelAddress(x + 20, y) = 0xFF0000FFu;
        }
    renderer->RenderStart(context);
    renderer->FillRect({0, 0, kSize, kSize}, Colour(0xFF000000), true);
    // The cell now spans 20.25 to 30.25 across and 20.75 to 30.75 down, and a pixel is drawn when
    // its centre lies inside. Column 20 samples 0.25 texels into the cell, before the first
    // texel's centre at 0.5, and row 30 samples at 9.75, past the last centre at 9.5; unlimited
    // filtering would blend in what lies beyond.
    renderer->Translate({0.25, 0.75});
    renderer->DrawBitmap(sheet->CreateSubBitmap({10, 0, 10, 10}), {20, 20, 10, 10}, kResizeStretch);
    // Translations add up, so the opposite shift undoes the first.
    renderer->Translate({-0.25, -0.75});
    const Pixels pixels = ReadGL(kSize, kSize);
    renderer->RenderFinish(context);
    WritePicture(pixels, kSize, kSize, RendererTest::ArtifactFolder().string() + "/shifted.png");
    for (int y = 21; y <= 30; ++y)
        for (int x = 20; x <= 29; ++x)
            EXPECT_EQ(0x00FF00u, pixels[y * kSize + x] & 0xFFFFFF) << x << ", " << y;
}

// The source rectangle is given in the image's own 20000 texels although the storage holds only
// 16384, so Draw has to scale its coordinates to match.
TEST_F(GLCaches, AnImageLargerThanItsStorageDrawsScaledWithHalvesInPlace)
{
    // 20000 × 4: red left half, blue right half; the storage is 16384 wide.
    std::vector<std::uint32_t> pixels(20000 * 4, 0xFF0000FFu);
    for (int y = 0; y < 4; ++y)
        std::fill_n(pixels.begin() + y * 20000, 10000, 0xFFFF0000u);
    renderer->RenderStart(context);
    renderer->FillRect({0, 0, kSize, kSize}, Colour(0xFF000000), true);
    TextureImage image;
    image.Set(pixels.data(), 20000 * 4, 4, 20000, 4, GL_BGRA, GL_UNSIGNED_BYTE);
    RCPtr<LGLTexture> texture(new LGLTexture);
    texture->Create(image, GL_RGBA8, 0, 1.0f);
    EXPECT_EQ(16384.0f, texture->GetTextureWidth());
    EXPECT_EQ(4.0f, texture->GetTextureHeight());
    // Textures are modulated by the current colour.
    glColor4f(1, 1, 1, 1);
    // Each of the 80 columns covers 250 texels, so the colours meet at column 40. Columns 37 and
    // 43 are checked to leave room for filtering at the seam, and column 82 lies outside the
    // destination.
    texture->Draw(0, 0, 20000, 4, 0, 10, 80, 18);
    const Pixels read = ReadGL(kSize, kSize);
    // Released before RenderFinish, while the frame's context is still current.
    texture = nullptr;
    renderer->RenderFinish(context);
    WritePicture(read, kSize, kSize, RendererTest::ArtifactFolder().string() + "/wide.png");
    EXPECT_EQ(0xFF0000u, read[14 * kSize + 5] & 0xFFFFFF);
    EXPECT_EQ(0xFF0000u, read[14 * kSize + 37] & 0xFFFFFF);
    EXPECT_EQ(0x0000FFu, read[14 * kSize + 43] & 0xFFFFFF);
    EXPECT_EQ(0x0000FFu, read[14 * kSize + 78] & 0xFFFFFF);
    EXPECT_EQ(0x000000u, read[14 * kSize + 82] & 0xFFFFFF);
}

TEST_F(GLCaches, ATileOf10Into25IsCutAtTheDestination)
{
    const RCPtr<LBitmap> cell = LBitmap::CreateFilledBitmap({10, 10}, Colour(0xFFFFFFFF));
    renderer->RenderStart(context);
    renderer->FillRect({0, 0, kSize, kSize}, Colour(0xFF000000), true);
    // Tiles start at 10, 20 and 30, and the third is cut at 35, halfway through. Row 38 would be
    // white if it were drawn whole.
    renderer->DrawBitmap(cell, {10, 10, 25, 25}, kResizeTile);
    // The cell is larger than its destination, so only its middle may show, at 50 to 54; the
    // pixels just outside, 49 and 55, must stay black.
    renderer->DrawBitmap(cell, {50, 50, 5, 5}, kResizeCenter);
    const Pixels pixels = ReadGL(kSize, kSize);
    renderer->RenderFinish(context);
    EXPECT_EQ(0xFFFFFFu, pixels[34 * kSize + 34] & 0xFFFFFF);
    EXPECT_EQ(0x000000u, pixels[35 * kSize + 35] & 0xFFFFFF);
    EXPECT_EQ(0x000000u, pixels[38 * kSize + 20] & 0xFFFFFF);
    EXPECT_EQ(0xFFFFFFu, pixels[54 * kSize + 54] & 0xFFFFFF);
    EXPECT_EQ(0x000000u, pixels[55 * kSize + 55] & 0xFFFFFF);
    EXPECT_EQ(0x000000u, pixels[49 * kSize + 49] & 0xFFFFFF);
}

// A window made for OpenGL on which no context can be made current.
class RefusingWindow : public Platform::PresentTarget, public Platform::GLWindowTarget {
public:
    explicit RefusingWindow(std::string reason) : mReason(std::move(reason)) {}
    void CopyFrom(const Platform::Surface&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    // Lets the renderer's constructor go on to make a context, so that the failure comes from
    // MakeGLCurrent.
    bool IsOpenGL() const override { return true; }
    // Any non-null pointer will do as a context here, since this class never looks behind it.
    void* CreateGLContext() override { return &mContext; }
    void DeleteGLContext(void*) override { ++deleted; }
    bool MakeGLCurrent(void*) override { return false; }
    void ReleaseGLCurrent() override {}
    bool IsGLDoubleBuffered() const override { return true; }
    bool HasGLExtension(const char*) const override { return false; }
    void* GetGLProcAddress(const char*) const override { return nullptr; }
    std::string GetGLError() const override { return mReason; }
    void SetGLRepresent(std::function<void()>) override {}
    int deleted = 0;

private:
    std::string mReason;
    int mContext = 0;
};

// Texts with printf-style conversions, as the string tables hold them.
class FormatReporter : public RecordingReporter {
public:
    explicit FormatReporter(KW::WideString message) : mMessage(std::move(message)) {}
    // Returns the message under test for every identifier except the caption and the advice,
    // whichever error the renderer asks for. The advice contains a %s on purpose: it must come out
    // unchanged, which shows that it is not used as a format.
    KW::WideString GetText(const KW::WideString& id) override
    {
        if (id == KW::WideString(u"GL_ERROR_CAPTION"))
            return KW::WideString(u"OpenGL Error");
        if (id == KW::WideString(u"GL_ERROR_UPDATE_DRIVER"))
            return KW::WideString(u" Update the driver (100%s).");
        return mMessage;
    }

private:
    KW::WideString mMessage;
};

TEST(GLRendererErrors, AReportFillsTheNumberAndTheReasonAlone)
{
    // The table's text is a format for the error number and the window
    // system's words; those words, and the text appended after it, are
    // shown as they stand.
    const std::string longReason(2000, 'r');
    // An empty shown marks the case whose exact text is not spelled out and which is checked by
    // its start, length and end instead.
    struct Case {
        const char16_t* message;
        std::string reason;
        std::string shown;
    };
    // In the second case %d becomes 0, %% becomes a single percent sign and the empty reason
    // leaves nothing, so two spaces meet before the advice.
    const Case cases[] = {
        {u"wglMakeCurrent failed with error %d: %s.", "BadMatch %s%n%d",
         "OpenGL Error / wglMakeCurrent failed with error 0: BadMatch %s%n%d. Update the driver (100%s)."},
        {u"Failed (%d%%): %s", "", "OpenGL Error / Failed (0%):  Update the driver (100%s)."},
        // Conversions without an argument write nothing; %n is not one the
        // formatter knows, and stays as it is.
        {u"Failed %d: %s %s %d %n", "BadAlloc", "OpenGL Error / Failed 0: BadAlloc   %n Update the driver (100%s)."},
        {u"Failed %d: %s", longReason, ""},
    };
    for (const Case& c : cases) {
        // Shortened so that the 2000-character reason does not flood the output of a failure.
        SCOPED_TRACE(c.reason.substr(0, 40));
        FormatReporter reporter{KW::WideString(c.message)};
        RefusingWindow window(c.reason);
        try {
            LGLRenderer renderer(nullptr, &window);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("KW::LGLRenderer::LGLRenderer"), std::string::npos);
        }
        // A constructor that throws never gets its destructor run, so the context has to be
        // deleted before the exception leaves it.
        EXPECT_EQ(1, window.deleted) << "the context made is deleted";
        ASSERT_EQ(1u, reporter.shown.size());
        if (!c.shown.empty()) {
            EXPECT_EQ(c.shown, reporter.shown[0]);
        } else {
            // A reason too long for the message is cut, and the advice still
            // follows it.
            const std::string& shown = reporter.shown[0];
            EXPECT_EQ(0u, shown.find("OpenGL Error / Failed 0: rrrr"));
            EXPECT_LT(shown.size(), 600u);
            // The advice is 27 characters long, so finding it at this position means the message
            // ends with it.
            EXPECT_EQ(shown.size() - 27, shown.find(" Update the driver (100%s)."));
        }
    }
}

// Creates renderers through LRenderer::Create and checks the three outcomes: success without a
// window, refusal of a second renderer, and refusal of an unsuitable window.
TEST(GLRendererFactory, KindZeroAndItsErrors)
{
    ASSERT_TRUE(World::Get().IsReady()) << "no X server";
    RecordingReporter reporter;
    // Without a window the renderer makes a hidden one of its own.
    RCPtr<LRenderer> renderer;
    LRenderer::Create(renderer, kRendererOpenGL, {}, nullptr);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(kRendererOpenGL, renderer->GetRendererType());
    // One FreeType font renderer at a time.
    RCPtr<LRenderer> second;
    EXPECT_THROW(LRenderer::Create(second, kRendererOpenGL, {}, nullptr), std::logic_error);
    // Released first, or the next Create would be refused for the renderer still alive and never
    // get as far as the window.
    renderer = nullptr;

    // A window not made for OpenGL cannot take a context.
    const std::unique_ptr<Platform::NativeWindow> plain = MakeWindow(40, 40, false, false);
    try {
        LRenderer::Create(renderer, kRendererOpenGL, {}, plain.get());
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("KW::LGLRenderer::LGLRenderer"), std::string::npos);
    }
    // A failed Create leaves the caller's pointer null.
    EXPECT_EQ(nullptr, renderer);
    // Each text appears as its identifier and a bar, so the string shows which texts were fetched
    // and in what order. There is only one entry, so the refused second renderer reported nothing.
    EXPECT_EQ((std::vector<std::string>{
                  "GL_ERROR_CAPTION| / GL_ERROR_MESSAGE_SET_PIXEL_FORMAT|GL_ERROR_UPDATE_DRIVER|"}),
              reporter.shown);
}

} // namespace
