// Draws shapes, text and bitmaps with fixed-function GL, in frames that may nest. RenderStart
// makes the one GL context current on the frame's window and loads target, viewport, origin and
// clip; RenderFinish shows the frame and returns to the outer one or releases the context.
// mCurrent has to mirror whether the context is current, because drawing methods ask CurrentGL,
// which is null otherwise, and then draw nothing. Shapes and rectangle lists pass through
// BeginCached and EndCached, which replay or record display lists. Upright lines become filled
// quads, so that they cover the pixels cairo would.
#define GL_GLEXT_PROTOTYPES 1
#include "KWFramework/Renderer/OpenGL/LGLRenderer.h"

#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Renderer/OpenGL/CGLPolygon.h"
#include "KWFramework/Renderer/OpenGL/TextureImage.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "KWFramework/Utilities/Storage/TextFormatter.h"
#include "Platform/Graphics/GLWindowTarget.h"
#include "Platform/Graphics/PresentTarget.h"
#include "Platform/Window/NativeWindow.h"
#include "Platform/Window/VideoSystem.h"

#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace KW {

namespace {

// Round half away from zero, saturated to the 32-bit range.
int RoundSaturated(double value)
{
    // NaN would pass through the clamp, and converting it to int is undefined.
    if (std::isnan(value))
        return 0;
    const double rounded = LRenderer::RoundHalfAway(value);
    return static_cast<int>(std::clamp(rounded, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

struct DoubleRect {
    double x, y, width, height;
};

// An integer rectangle as doubles, clamped to ±2^52 and with a negative
// side moved to the other edge.
DoubleRect Normalised(const RectT<int>& rect)
{
    constexpr double kLimit = 4503599627370496.0;
    DoubleRect r{std::clamp<double>(rect.x, -kLimit, kLimit), std::clamp<double>(rect.y, -kLimit, kLimit),
                 std::clamp<double>(rect.width, -kLimit, kLimit), std::clamp<double>(rect.height, -kLimit, kLimit)};
    // For example x 10 with width -4 becomes x 6 with width 4.
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

// Lines are centred on pixel centres, half a pixel from the integer grid
// the coordinates name, so that a line of odd width covers whole pixels.
constexpr double kPenShift = 0.5;
// A filled band whose edge lies on a row of pixel centres: GL takes the row
// on its lower edge and cairo the row on its upper edge. Bands lifted by a
// sliver take the rows cairo takes.
constexpr double kTieLift = 1.0 / 64.0;

// Where a line of the width is centred. The cairo renderer centres every
// line on pixel centres; a line of even whole width then has its edges on
// pixel centres, and cairo takes the pixels above and left of them: the
// same pixels that the line centred on the grid covers whole.
double PenShift(double width)
{
    // Widths 2 and 4 give 0; widths 1, 3 and 2.5 give 0.5.
    return width >= 2.0 && std::fmod(width, 2.0) == 0.0 ? 0.0 : kPenShift;
}

void Colour(const ColorRGBA& colour) { glColor4f(colour.red, colour.green, colour.blue, colour.alpha); }

struct Point2 {
    double x, y;
};

// Also true for two equal points, so callers must cope with a segment that has no direction.
bool Upright(const Point2& a, const Point2& b) { return a.x == b.x || a.y == b.y; }

// The direction of an upright segment: a unit step along x or y, or none.
Point2 Direction(const Point2& a, const Point2& b)
{
    // Equal points end here with {0, 0}, so the return below always has a real step. A slanted
    // segment would be taken as vertical, so callers check Upright first.
    if (a.y == b.y)
        return {b.x > a.x ? 1.0 : b.x < a.x ? -1.0 : 0.0, 0.0};
    return {0.0, b.y > a.y ? 1.0 : -1.0};
}

// The band cairo fills for an upright segment from a to b, half the width
// on either side, drawn as one quad on the grid DrawRect uses. Along the
// segment it starts `before` ahead of a and ends `after` past b: half the
// width where a square corner belongs to it, minus that where the corner
// belongs to the other segment, nothing at a flat end.
void EmitBand(const Point2& a, const Point2& b, double half, double before, double after)
{
    // Example: a (2, 5), b (8, 5), half 1, before -1, after 1. The band starts at x 3, ends at 9
    // and reaches from y 4 to 6; after the shifts it is the quad from (3.5, 4.484375) to (9.5,
    // 6.484375).
    const Point2 step = Direction(a, b);
    if (step.x == 0.0 && step.y == 0.0)
        return;
    const double startX = a.x - step.x * before, startY = a.y - step.y * before;
    const double endX = b.x + step.x * after, endY = b.y + step.y * after;
    double left, right, top, bottom;
    if (step.y == 0.0) {
        left = std::min(startX, endX);
        right = std::max(startX, endX);
        top = a.y - half;
        bottom = a.y + half;
    } else {
        left = a.x - half;
        right = a.x + half;
        top = std::min(startY, endY);
        bottom = std::max(startY, endY);
    }
    // Written as negations so that NaN coordinates are dropped together with empty bands.
    if (!(left < right) || !(top < bottom))
        return;
    left += kPenShift;
    right += kPenShift;
    top += kPenShift - kTieLift;
    bottom += kPenShift - kTieLift;
    glVertex2d(left, top);
    glVertex2d(right, top);
    glVertex2d(right, bottom);
    glVertex2d(left, bottom);
}

// Whether two upright segments meet at a right angle.
bool SquareCorner(const Point2& a, const Point2& corner, const Point2& b)
{
    // The corner is square when both segments have a length and their directions' dot product is
    // 0. Straight on gives 1 and turning back gives -1.
    const Point2 in = Direction(a, corner);
    const Point2 out = Direction(corner, b);
    return (in.x != 0.0 || in.y != 0.0) && (out.x != 0.0 || out.y != 0.0) && in.x * out.x + in.y * out.y == 0.0;
}

WideString Text(const char16_t* id) { return GetRendererErrorReporter().GetText(WideString(id)); }

} // namespace

// With a window the context belongs to that window; without one a hidden GL window is made to
// carry it. The context is made current once, so that a driver failure shows here and not in the
// first frame, and is then released, as it is between frames.
LGLRenderer::LGLRenderer(const RCPtr<LFontRenderer>& fontRenderer, RenderWindow window)
    : mFontRenderer(fontRenderer)
{
    if (window != nullptr) {
        mWindow = dynamic_cast<Platform::GLWindowTarget*>(window);
        if (mWindow == nullptr || !mWindow->IsOpenGL())
            Fail(u"GL_ERROR_MESSAGE_SET_PIXEL_FORMAT", std::string(), KW_WHERE("KW::LGLRenderer::LGLRenderer"));
    } else {
        std::string error;
        if (!Platform::VideoSystem::IsStarted() && !Platform::VideoSystem::Start("KWFramework", error))
            ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LGLRenderer::LGLRenderer"));
        mOwnWindow = Platform::NativeWindow::CreateHiddenGL(error);
        if (!mOwnWindow)
            ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LGLRenderer::LGLRenderer"));
        mWindow = mOwnWindow.get();
    }
    mContext = mWindow->CreateGLContext();
    if (mContext == nullptr)
        Fail(u"GL_ERROR_MESSAGE_CREATE_CONTEXT", std::string(), KW_WHERE("KW::LGLRenderer::LGLRenderer"));
    if (!mWindow->MakeGLCurrent(mContext)) {
        const std::string reason = mWindow->GetGLError();
        mWindow->DeleteGLContext(mContext);
        mContext = nullptr;
        Fail(u"GL_ERROR_MESSAGE_MAKE_CONTEXT_CURRENT", reason, KW_WHERE("KW::LGLRenderer::LGLRenderer"));
    }
    mDoubleBuffered = mWindow->IsGLDoubleBuffered();
    mSwapCopies = false;
    mWindow->ReleaseGLCurrent();
    mLastPurgeTime = GetRendererMilliseconds();
}

LGLRenderer::~LGLRenderer()
{
    // The GL objects of the caches and the contexts' surfaces go with the
    // rendering context; they are deleted while it is current.
    const bool current = mContext != nullptr && mWindow->MakeGLCurrent(mContext);
    for (LGLRenderContextInfo* context : mContexts) {
        if (current)
            context->DeleteSurface();
        // The callback holds raw pointers to this renderer and the context, so it has to go before
        // either of them does.
        if (context->GetGLTarget() != nullptr)
            context->GetGLTarget()->SetGLRepresent(nullptr);
        context->ForgetRenderer();
    }
    mContexts.clear();
    mTextures.PurgeUnused();
    mTextures.PurgeUnused();
    for (ListCache* cache : {&mFillLists, &mOutlineLists, &mSegmentLists, &mPolylineLists}) {
        cache->PurgeUnused();
        cache->PurgeUnused();
    }
    mRectLists.PurgeUnused();
    mRectLists.PurgeUnused();
    // The font renderer's glyph processor can hold atlas textures, so it is released while the GL
    // context still exists.
    mFontRenderer = nullptr;
    if (mContext != nullptr) {
        mWindow->ReleaseGLCurrent();
        mWindow->DeleteGLContext(mContext);
    }
    mContext = nullptr;
}

// Shows the message to the user, then throws. Callers rely on it not returning: the code after a
// Fail assumes that the step succeeded.
void LGLRenderer::Fail(const char16_t* messageId, const std::string& reason, const char* where)
{
    RendererErrorReporter& reporter = GetRendererErrorReporter();
    WideString message = Text(messageId);
    if (!reason.empty() || message.Find(WideString(u"%")) >= 0) {
        // The table's text is a format for a number and the system's words;
        // only those two are filled.
        char16_t buffer[512];
        WideString wideReason;
        wideReason.AssignNarrow(reason.c_str());
        const FormatArg args[] = {FormatArg(0), FormatArg(wideReason.GetText())};
        TextFormatter::Format(buffer, 512, std::u16string_view(message.GetText(), message.GetLength()), args);
        message = WideString(buffer);
    }
    message += Text(u"GL_ERROR_UPDATE_DRIVER");
    reporter.Show(message, Text(u"GL_ERROR_CAPTION"));
    ThrowRuntimeErrorString(std::string("Runtime Error : ") + where);
}

bool LGLRenderer::MakeCurrent()
{
    mCurrent = mContext != nullptr && mWindow->MakeGLCurrent(mContext);
    return mCurrent;
}

// A window frame makes the context current on its own window. An offscreen frame draws into a
// framebuffer object, so the renderer's window serves for it. The GL context is the same in both
// cases, which is why textures and lists can be shared by all frames.
bool LGLRenderer::MakeCurrentFor(LGLRenderContextInfo& context)
{
    Platform::GLWindowTarget* target =
        (!context.IsOffscreen() && context.GetGLTarget() != nullptr) ? context.GetGLTarget() : mWindow;
    mCurrent = target->MakeGLCurrent(mContext);
    return mCurrent;
}

// The cast relies on RenderStart, which throws for a context of another renderer before it becomes
// the current one.
LGLRenderContextInfo* LGLRenderer::CurrentGL() const
{
    return mCurrent ? static_cast<LGLRenderContextInfo*>(GetCurrentContext()) : nullptr;
}

KWRESULT LGLRenderer::GetFontMetrics(const ConstRCPtr<LFont>& font, int& height, int& ascent, int& descent) const
{
    if (mFontRenderer == nullptr)
        return E_FAIL;
    return mFontRenderer->GetFontMetrics(font, height, ascent, descent);
}

RectT<float> LGLRenderer::MeasureText(const WideString& text, const ConstRCPtr<LFont>& font) const
{
    if (mFontRenderer == nullptr)
        return {0, 0, 0, 0};
    return mFontRenderer->MeasureText(text, font);
}

KWRESULT LGLRenderer::InitRenderContextInfo(const RectT<int>& viewport, RenderWindow window, bool offscreen,
                                            RCPtr<LRenderContextInfo>& context)
{
    RCPtr<LGLRenderContextInfo> made(new LGLRenderContextInfo(viewport, window, offscreen, this));
    // The list holds plain pointers. They stay valid because a context's destructor calls
    // ForgetContext, which takes it out again.
    mContexts.push_back(made.Get());
    context = made;
    if (!offscreen && window != nullptr && (made->GetGLTarget() == nullptr || !made->GetGLTarget()->IsOpenGL()))
        Fail(u"GL_ERROR_MESSAGE_SET_PIXEL_FORMAT", std::string(), KW_WHERE("KW::LGLRenderer::InitRenderContextInfo"));
    const bool wasCurrent = mCurrent;
    if (!MakeCurrentFor(*made))
        Fail(u"GL_ERROR_MESSAGE_MAKE_CONTEXT_CURRENT", made->GetGLTarget() != nullptr && !offscreen
                                                           ? made->GetGLTarget()->GetGLError()
                                                           : mWindow->GetGLError(),
             KW_WHERE("KW::LGLRenderer::InitRenderContextInfo"));
    // These settings belong to the one GL context and hold for every later frame, so code that
    // changes one of them for a moment has to put it back. The transparent clear colour is what
    // FillRect and ScrollRenderContext clear with.
    glClearColor(0, 0, 0, 0);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    // Rows of texture data follow each other without padding; the default alignment of 4 would
    // misread rows whose length is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_ALPHA_TEST);
    // Fragments with an alpha of 1/255 or less are dropped before blending. ScrollRenderContext
    // switches this test off for its copy.
    glAlphaFunc(GL_GREATER, 0.003921569f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_SCISSOR_TEST);
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    // From here on PrepareSurface can refuse viewports larger than the driver allows.
    made->SetMaxViewport(dims[0], dims[1]);
    DrainGLErrors();
    if (!offscreen && made->GetGLTarget() != nullptr) {
        // The callback keeps a plain pointer, because a counted one would keep the context alive
        // for as long as its window. ForgetContext removes the callback.
        LGLRenderContextInfo* raw = made.Get();
        made->GetGLTarget()->SetGLRepresent([this, raw] { Represent(*raw); });
    }
    // Between frames no context stays current.
    if (GetContextDepth() == 0 || !wasCurrent) {
        mWindow->ReleaseGLCurrent();
        mCurrent = false;
    } else if (LGLRenderContextInfo* top = static_cast<LGLRenderContextInfo*>(GetCurrentContext())) {
        MakeCurrentFor(*top);
        BindTarget(*top);
    }
    return 0;
}

// Called from the context's destructor. The GL context is needed only if there is something to
// delete; it is borrowed when a frame has it current, and otherwise made current and released
// again.
void LGLRenderer::ForgetContext(LGLRenderContextInfo& context)
{
    mContexts.erase(std::remove(mContexts.begin(), mContexts.end(), &context), mContexts.end());
    if (context.GetGLTarget() != nullptr && !context.IsOffscreen())
        context.GetGLTarget()->SetGLRepresent(nullptr);
    if (context.GetFramebuffer() != 0 || context.GetScratchTexture() != 0) {
        const bool wasCurrent = mCurrent;
        if (wasCurrent || mWindow->MakeGLCurrent(mContext)) {
            context.DeleteSurface();
            if (!wasCurrent)
                mWindow->ReleaseGLCurrent();
        }
    }
}

// The base class stores the viewport even when GL is not current; RenderStart and RenderFinish
// load it into GL afterwards.
KWRESULT LGLRenderer::SetViewport(const RectT<int>& viewport)
{
    LRenderer::SetViewport(viewport);
    if (!mCurrent)
        return 0;
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    GLint read[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, read);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is the height and top is 0, so y grows downwards and one unit is one pixel.
    glOrtho(0, viewport.width, viewport.height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    return 0;
}

// For example, a layer of alpha 0.5 over a transparent surface leaves alpha 0.5, and a second one
// leaves 0.5 + 0.5 × 0.5 = 0.75. The plain function would multiply the source alpha by itself and
// leave 0.25 after the first layer.
void LGLRenderer::SetBlending(const LGLRenderContextInfo& context)
{
    // An offscreen surface starts transparent: its alpha adds up as layers
    // are drawn over it, so that its colours are premultiplied by it and it
    // can be drawn back as cairo's surfaces are.
    if (context.IsOffscreen())
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Blending, framebuffer and draw buffer all depend on the target, so this has to run again
// whenever another frame takes over. For an offscreen context it also remakes the surface after a
// change of viewport size.
void LGLRenderer::BindTarget(LGLRenderContextInfo& context)
{
    SetBlending(context);
    if (context.IsOffscreen()) {
        context.PrepareSurface();
        glBindFramebuffer(GL_FRAMEBUFFER, context.GetFramebuffer());
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (mDoubleBuffered)
            glDrawBuffer(GL_BACK);
    }
}

KWRESULT LGLRenderer::RenderStart(const ConstRCPtr<LRenderContextInfo>& context)
{
    auto* gl = dynamic_cast<LGLRenderContextInfo*>(const_cast<LRenderContextInfo*>(context.Get()));
    if (context != nullptr && gl == nullptr)
        ThrowRuntimeError("Runtime Error : not an OpenGL render context : " KW_WHERE("KW::LGLRenderer::RenderStart"));
    // The base class makes this the current context first, because SetViewport and
    // ApplyCurrentClip below work on the current one.
    LRenderer::RenderStart(context);
    if (!MakeCurrentFor(*gl)) {
        const std::string reason =
            gl->GetGLTarget() != nullptr ? gl->GetGLTarget()->GetGLError() : mWindow->GetGLError();
        // Takes the context off again before throwing, so that the nesting depth stays right.
        LRenderer::RenderFinish(context);
        Fail(u"GL_ERROR_MESSAGE_MAKE_CONTEXT_CURRENT", reason, KW_WHERE("KW::LGLRenderer::RenderStart"));
    }
    BindTarget(*gl);
    // The scissor set further down is computed from the viewport's height, and the projection has
    // to be in place before anything is drawn.
    SetViewport(gl->GetViewport());
    // The model-view matrix holds this context's origin for the frame.
    glPushMatrix();
    glLoadIdentity();
    const RenderState& state = gl->GetState();
    // The matrix was just reset, so the origin kept in the state is applied again. From here
    // Translate moves both in step.
    if (state.originX != 0.0 || state.originY != 0.0)
        glTranslatef(static_cast<float>(state.originX), static_cast<float>(state.originY), 0.0f);
    ApplyCurrentClip();
    gl->SetHasFrame();
    return 0;
}

// Shows a frame by copying, not swapping, because a swap may leave the back buffer undefined. The
// back buffer keeps the last frame, which Represent can show again. The GL state touched here is
// saved and put back, and the matrices are pushed and popped on their own stacks.
void LGLRenderer::CopyBackToFront()
{
    GLint readBuffer = 0, drawBuffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glReadBuffer(GL_BACK);
    glDrawBuffer(GL_FRONT);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, viewport[2], 0, viewport[3]);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    GLdouble raster[4] = {0, 0, 0, 1};
    glGetDoublev(GL_CURRENT_RASTER_POSITION, raster);
    // With identity matrices and a projection in pixels this is the viewport's bottom-left corner,
    // which is where glCopyPixels starts to write.
    glRasterPos4d(0, 0, 0, 1);
    GLint logicOp = GL_COPY;
    glGetIntegerv(GL_LOGIC_OP_MODE, &logicOp);
    glLogicOp(GL_COPY);
    // The copy is of pixels as they are: no scissor, blending or test.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean blend = glIsEnabled(GL_BLEND);
    GLboolean alphaTest = glIsEnabled(GL_ALPHA_TEST);
    GLboolean texture = glIsEnabled(GL_TEXTURE_2D);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glCopyPixels(0, 0, viewport[2], viewport[3], GL_COLOR);
    DrainGLErrors();
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    if (blend)
        glEnable(GL_BLEND);
    if (alphaTest)
        glEnable(GL_ALPHA_TEST);
    if (texture)
        glEnable(GL_TEXTURE_2D);
    glLogicOp(static_cast<GLenum>(logicOp));
    // The saved raster position is in window pixels, so it is put back while the pixel projection
    // is still loaded, before the matrices are popped.
    glRasterPos4dv(raster);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glReadBuffer(static_cast<GLenum>(readBuffer));
    glDrawBuffer(static_cast<GLenum>(drawBuffer));
}

// Shows the last frame again from the back buffer without drawing anything. The window calls it
// through the callback set in InitRenderContextInfo. A window with a single buffer has no kept
// copy, so nothing can be shown.
void LGLRenderer::Represent(LGLRenderContextInfo& context)
{
    // Only between frames, and only when a frame was drawn.
    if (GetContextDepth() != 0 || !context.HasFrame() || context.GetGLTarget() == nullptr || !mDoubleBuffered)
        return;
    if (!context.GetGLTarget()->MakeGLCurrent(mContext))
        return;
    // An offscreen framebuffer could still be bound, and the copy takes its size from the GL
    // viewport, so both are set for this window first.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, context.GetViewport().width, context.GetViewport().height);
    CopyBackToFront();
    glFlush();
    DrainGLErrors();
    context.GetGLTarget()->ReleaseGLCurrent();
    mCurrent = false;
}

// Ends the frame in a fixed order: pop the matrix RenderStart pushed, show the result while the GL
// context is still on this window, take the context off the base class's stack, then restore the
// outer frame or release GL. Caches are purged only after the outermost frame.
KWRESULT LGLRenderer::RenderFinish(const ConstRCPtr<LRenderContextInfo>& context)
{
    auto* gl = dynamic_cast<LGLRenderContextInfo*>(const_cast<LRenderContextInfo*>(context.Get()));
    if (mCurrent && gl != nullptr) {
        DrainGLErrors();
        glPopMatrix();
        // An offscreen frame has nothing to show, and the GL context stays current for a possible
        // outer frame.
        if (gl->IsOffscreen()) {
            glFlush();
        } else {
            if (!mDoubleBuffered) {
                glFlush();
            } else {
                // The first flush sends the frame's drawing, the second sends the copy to the
                // front buffer.
                glFlush();
                CopyBackToFront();
                glFlush();
            }
            DrainGLErrors();
            (gl->GetGLTarget() != nullptr ? gl->GetGLTarget() : mWindow)->ReleaseGLCurrent();
            mCurrent = false;
        }
    }
    LRenderer::RenderFinish(context);
    if (LGLRenderContextInfo* top = static_cast<LGLRenderContextInfo*>(GetCurrentContext())) {
        // Back to the outer frame: its window, framebuffer, viewport and clip.
        if (!mCurrent)
            MakeCurrentFor(*top);
        if (mCurrent) {
            // The inner frame replaced these GL settings. The outer frame's model-view matrix is
            // back already, through the pop above.
            BindTarget(*top);
            SetViewport(top->GetViewport());
            ApplyCurrentClip();
        }
        return 0;
    }
    if (mCurrent) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        mWindow->ReleaseGLCurrent();
        mCurrent = false;
    }
    const std::uint32_t now = GetRendererMilliseconds();
    // The unsigned difference stays right when the millisecond counter wraps: now 5 and last
    // 4294967290 give 11.
    if (static_cast<std::uint32_t>(now - mLastPurgeTime) > kPurgeIntervalMs) {
        mLastPurgeTime = now;
        PurgeCaches();
    }
    return 0;
}

// Borrows the GL context if no frame has it current, because dropping an entry deletes its texture
// or lists. It goes back to released afterwards, so mCurrent leaves as it came.
void LGLRenderer::PurgeCaches()
{
    ++mPurges;
    // Textures and lists are deleted while the context is current.
    const bool wasCurrent = mCurrent;
    if (!wasCurrent)
        MakeCurrent();
    mTextures.PurgeUnused();
    mRectLists.PurgeUnused();
    mPolylineLists.PurgeUnused();
    mSegmentLists.PurgeUnused();
    mOutlineLists.PurgeUnused();
    mFillLists.PurgeUnused();
    if (!wasCurrent && mCurrent) {
        mWindow->ReleaseGLCurrent();
        mCurrent = false;
    }
}

// Takes a rectangle in device pixels from the top-left corner; GL counts the scissor's rows from
// the bottom. With a viewport height of 100, y 10 and height 20 give bottom 100 - 30 = 70.
void LGLRenderer::ApplyScissor(double x, double y, double width, double height)
{
    LRenderContextInfo* context = GetCurrentContext();
    if (context == nullptr || !mCurrent)
        return;
    const RectT<int>& viewport = context->GetViewport();
    // In 64 bits, so that the default clip (about ±5e15) keeps its extent.
    std::int64_t left = static_cast<std::int64_t>(RoundHalfAway(x));
    std::int64_t bottom = static_cast<std::int64_t>(RoundHalfAway(static_cast<double>(viewport.height) - (y + height)));
    std::int64_t w = static_cast<std::int64_t>(RoundHalfAway(width));
    std::int64_t h = static_cast<std::int64_t>(RoundHalfAway(height));
    // The part outside the left or bottom edge is cut from the size, not only moved: left -5 with
    // width 20 becomes left 0 with width 15. A rectangle wholly outside ends with a size of 0 or
    // less.
    if (left < 0) {
        w += left;
        left = 0;
    }
    if (bottom < 0) {
        h += bottom;
        bottom = 0;
    }
    // An empty clip becomes a single pixel just past the viewport's right edge, so nothing inside
    // it is drawn.
    if (w > 0 && h > 0)
        glScissor(static_cast<GLint>(std::min<std::int64_t>(left, INT32_MAX)),
                  static_cast<GLint>(std::min<std::int64_t>(bottom, INT32_MAX)),
                  static_cast<GLsizei>(std::min<std::int64_t>(w, INT32_MAX)),
                  static_cast<GLsizei>(std::min<std::int64_t>(h, INT32_MAX)));
    else
        glScissor(viewport.width, 0, 1, 1);
}

// The clip is kept relative to the origin, while the scissor needs device pixels, so the origin is
// added.
void LGLRenderer::ApplyCurrentClip()
{
    LRenderContextInfo* context = GetCurrentContext();
    if (context == nullptr)
        return;
    const RenderState& state = context->GetState();
    ApplyScissor(state.clip.x + state.originX, state.clip.y + state.originY, state.clip.width, state.clip.height);
}

void LGLRenderer::SetClipRect(const RectT<double>& clip)
{
    LRenderer::SetClipRect(clip);
    ApplyCurrentClip();
}

// The state's origin and the GL matrix have to move together: clips are computed from the one and
// vertices from the other.
void LGLRenderer::Translate(const PointT<double>& offset)
{
    LRenderer::Translate(offset);
    if (mCurrent && GetCurrentContext() != nullptr && (offset.x != 0.0 || offset.y != 0.0))
        glTranslatef(static_cast<float>(offset.x), static_cast<float>(offset.y), 0.0f);
}

void LGLRenderer::DrawText(const WideString& text, const ConstRCPtr<LFont>& font, const PointT<int>& position,
                           const ColorRGBA& colour)
{
    if (mFontRenderer == nullptr || text.IsEmpty() || text.GetText()[0] == 0 || CurrentGL() == nullptr)
        return;
    // Glyph quads are drawn in the current GL colour, so it is set before the font renderer runs.
    Colour(colour);
    // The text is laid out from (0, 0), so the origin moves to its position and back by the same
    // amount afterwards.
    Translate({static_cast<double>(position.x), static_cast<double>(position.y)});
    mFontRenderer->RenderText(text, font, mFontRenderer->GetGlyphProcessor(), 0, 0.0f, 15);
    Translate({-static_cast<double>(position.x), -static_cast<double>(position.y)});
}

// Example: x 10, y 20, width 30, height 40 with a line width of 1. The outer edges lie at x 10 and
// 41 and, less the lift, y 20 and 61; the inner ones lie one pixel further in. The frame therefore
// covers columns 10 to 40 and rows 20 to 60, one more each way than FillRect with the same
// rectangle.
void LGLRenderer::DrawRect(const RectT<int>& rect, const ColorRGBA& colour, float lineWidth)
{
    if (CurrentGL() == nullptr)
        return;
    const DoubleRect r = Normalised(rect);
    const double half = static_cast<double>(lineWidth) / 2.0;
    // The negated test also turns away a NaN width. A rectangle that is a single point draws
    // nothing.
    if (!(half > 0.0) || (r.width == 0.0 && r.height == 0.0))
        return;
    // The pen runs through the centres of the edge pixels with square
    // corners: the frame is the band between the outline grown and shrunk
    // by half the width, filled as up to four quads that do not overlap. A
    // frame without height or width is its one side, with flat ends.
    const double growX = r.height != 0.0 ? half : 0.0;
    const double growY = r.width != 0.0 ? half : 0.0;
    const double left = r.x + kPenShift - growX;
    const double top = r.y + kPenShift - kTieLift - growY;
    const double right = r.x + r.width + kPenShift + growX;
    const double bottom = r.y + r.height + kPenShift - kTieLift + growY;
    const double innerLeft = left + 2.0 * half;
    const double innerTop = top + 2.0 * half;
    const double innerRight = right - 2.0 * half;
    const double innerBottom = bottom - 2.0 * half;
    const bool flat = r.width == 0.0 || r.height == 0.0;
    auto quad = [](double x0, double y0, double x1, double y1) {
        glVertex2d(x0, y0);
        glVertex2d(x1, y0);
        glVertex2d(x1, y1);
        glVertex2d(x0, y1);
    };
    Colour(colour);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    // One quad is enough when there is no hole: a flat frame, or a pen wide enough to close it.
    // Width 2 at x 0 with a line width of 3 gives inner edges 2 and 1, which have crossed.
    if (flat || innerLeft >= innerRight || innerTop >= innerBottom) {
        quad(left, top, right, bottom);
    } else {
        // The top and bottom strips take the corners and the sides fill only the rows between,
        // because a translucent colour would show darker wherever two quads overlap.
        quad(left, top, right, innerTop);
        quad(left, innerBottom, right, bottom);
        quad(left, innerTop, innerLeft, innerBottom);
        quad(innerRight, innerTop, right, innerBottom);
    }
    glEnd();
}

// A blended fill covers columns x to x + width - 1 with no pen shift. The unblended form ignores
// the colour.
void LGLRenderer::FillRect(const RectT<int>& rect, const ColorRGBA& colour, bool blend)
{
    LRenderContextInfo* context = CurrentGL();
    if (context == nullptr)
        return;
    const DoubleRect r = Normalised(rect);
    if (blend) {
        Colour(colour);
        glDisable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        glVertex2d(r.x, r.y);
        glVertex2d(r.x + r.width, r.y);
        glVertex2d(r.x + r.width, r.y + r.height);
        glVertex2d(r.x, r.y + r.height);
        glEnd();
        return;
    }
    // Unblended: the rectangle is cleared to transparent black, whatever
    // the clip.
    const RenderState& state = context->GetState();
    // glClear takes no rectangle but obeys the scissor, so the scissor stands in for it and the
    // real clip is put back afterwards. The scissor ignores the matrix, so the origin is added by
    // hand.
    ApplyScissor(r.x + state.originX, r.y + state.originY, r.width, r.height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ApplyCurrentClip();
}

// Returns true when a recorded list was replayed and there is nothing left to draw. On false the
// caller must issue its geometry and then call EndCached: with compiling set the GL calls are
// being recorded, with compiling null they draw at once. Only what is issued between the two is in
// the list, so colour or offset set before it may differ at each replay.
template <class Cache, class Object>
bool LGLRenderer::BeginCached(Cache& cache, const Object& object, bool keep, RCPtr<LGLDisplayList>& compiling,
                              const PointT<float>* recordedScale)
{
    compiling = nullptr;
    // The object is drawn directly this time, and a list kept from earlier is dropped, so that it
    // cannot be replayed later with old content.
    if (!keep) {
        if (auto* entry = cache.Peek(object))
            entry->Reset();
        return false;
    }
    // Read before it is cleared: the flag tells the cache once that the object has changed. Other
    // caches holding the same object have to be dealt with before this point.
    const bool changed = object.IsChanged();
    object.SetChanged(false);
    RCPtr<LGLDisplayList>& slot = cache.GetEntry(object, changed);
    // A list recorded for another scale, or recorded scaled and now wanted
    // without one, is recorded again.
    const bool fits = slot != nullptr && (recordedScale != nullptr
                                              ? slot->IsRecordedAt(recordedScale->x, recordedScale->y)
                                              : !slot->IsRecordedScaled());
    // A list whose names could not be made holds nothing: it counts as empty.
    if (fits && !slot->IsEmpty()) {
        slot->Call(0, 1);
        return true;
    }
    slot = LGLDisplayList::Create(1);
    ++mCompiles;
    // If recording cannot start, compiling stays null and the caller's drawing goes straight to
    // the screen, uncached.
    if (slot->BeginCompile(0) == 0)
        compiling = slot;
    return false;
}

// Recording with GL_COMPILE draws nothing by itself, so the finished list is called once to show
// this frame's shape. With null the shape is already drawn.
void LGLRenderer::EndCached(const RCPtr<LGLDisplayList>& compiling)
{
    if (compiling == nullptr)
        return;
    compiling->EndCompile();
    compiling->Call(0, 1);
}

void LGLRenderer::FillColorRectList(const ColorRectListT<float>& list, const PointT<double>& offset, bool cacheable)
{
    if (CurrentGL() == nullptr)
        return;
    glPushMatrix();
    // The offset stays outside the list, so the list can be replayed at another place. The list's
    // own scale and colours are recorded in it.
    glTranslatef(static_cast<float>(offset.x), static_cast<float>(offset.y), 0.0f);
    RCPtr<LGLDisplayList> compiling;
    if (!BeginCached(mRectLists, list, cacheable, compiling)) {
        // Every rectangle is a blended fill, last first; they go out as one
        // batch of quads, each in its own colour.
        const PointT<float> scale = list.GetScale();
        glDisable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        // Drawing from the last to the first leaves rectangle 0 on top. The unsigned counter is
        // tested before it is reduced, so a count of 0 draws nothing.
        for (std::uint32_t i = list.GetCount(); i-- > 0;) {
            const RectT<float>& r = list.GetRect(i);
            // Position and size are scaled and rounded each on its own: x 3 at scale 1.5 is 4.5
            // and becomes 5, and a width of 3 becomes 5 as well.
            const DoubleRect q = Normalised({RoundSaturated(static_cast<double>(scale.x) * r.x),
                                             RoundSaturated(static_cast<double>(scale.y) * r.y),
                                             RoundSaturated(static_cast<double>(scale.x) * r.width),
                                             RoundSaturated(static_cast<double>(scale.y) * r.height)});
            ColorRGBA colour;
            colour.FromARGB(list.GetColor(i));
            Colour(colour);
            glVertex2d(q.x, q.y);
            glVertex2d(q.x + q.width, q.y);
            glVertex2d(q.x + q.width, q.y + q.height);
            glVertex2d(q.x, q.y + q.height);
        }
        glEnd();
        EndCached(compiling);
    }
    glPopMatrix();
}

// An upright line is filled as a band with flat ends: from (2, 5) to (8, 5) with width 1 it is a
// quad from x 2.5 to 8.5. A slanted one is left to GL's line drawing, with its points moved by
// PenShift.
void LGLRenderer::DrawLine(const PointT<float>& from, const PointT<float>& to, const ColorRGBA& colour,
                           float lineWidth)
{
    if (CurrentGL() == nullptr)
        return;
    Colour(colour);
    if (Upright({from.x, from.y}, {to.x, to.y})) {
        glDisable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        EmitBand({from.x, from.y}, {to.x, to.y}, static_cast<double>(lineWidth) / 2.0, 0.0, 0.0);
        glEnd();
        return;
    }
    glLineWidth(lineWidth);
    glBegin(GL_LINES);
    const double pen = PenShift(lineWidth);
    glVertex2d(from.x + pen, from.y + pen);
    glVertex2d(to.x + pen, to.y + pen);
    glEnd();
}

// Emits the points in their own coordinates and leaves scale and offset to the matrix DrawShape
// has set, so a list recorded from it fits any scale.
void LGLRenderer::EmitShape(const PolylineT<float>& points, Shape shape)
{
    const std::uint32_t count = points.GetCount();
    switch (shape) {
    case Shape::Lines:
    case Shape::Strip:
        if (count == 0)
            return;
        glLineWidth(points.GetLineWidth());
        glEnableClientState(GL_VERTEX_ARRAY);
        // glDrawArrays reads the points when it is called, even while a list is being recorded, so
        // the list keeps a copy and later changes to the points do not reach it.
        glVertexPointer(2, GL_FLOAT, 0, points.GetCoordinates());
        glDrawArrays(shape == Shape::Lines ? GL_LINES : GL_LINE_STRIP, 0, static_cast<GLsizei>(count));
        glDisableClientState(GL_VERTEX_ARRAY);
        return;
    case Shape::Outline: {
        // The outline is closed: it ends where it began.
        glBegin(GL_LINE_STRIP);
        const PointT<float>* data = points.GetData();
        for (std::uint32_t i = 0; i < count; ++i)
            glVertex2f(data[i].x, data[i].y);
        // The closing point is added only when the last point is not already the first, and only
        // from three points on; two points stay a single line.
        if (count > 2 && (data[0].x != data[count - 1].x || data[0].y != data[count - 1].y))
            glVertex2f(data[0].x, data[0].y);
        glEnd();
        return;
    }
    case Shape::Fill:
        CGLPolygon().Fill(points);
        return;
    }
}

// Decides whether EmitBands or EmitShape draws the shape. Points are tested after scaling, as
// EmitBands will use them. EmitBands relies on the checks made here: at least two points, and for
// a strip or outline only upright segments.
bool LGLRenderer::UsesBands(const PolylineT<float>& points, Shape shape, const PointT<float>& scale)
{
    const std::uint32_t count = points.GetCount();
    const PointT<float>* data = points.GetData();
    if (shape == Shape::Fill || count < 2 || data == nullptr)
        return false;
    auto at = [&](std::uint32_t i) {
        return Point2{static_cast<double>(scale.x) * data[i].x, static_cast<double>(scale.y) * data[i].y};
    };
    // Mixed segments are fine here, since EmitBands sends the slanted ones to GL as lines.
    if (shape == Shape::Lines) {
        // Separate segments: any upright one is a band.
        for (std::uint32_t i = 0; i + 1 < count; i += 2)
            if (Upright(at(i), at(i + 1)))
                return true;
        return false;
    }
    // A polyline or outline is banded whole, when each of its segments is
    // upright and each turn a right angle or none.
    for (std::uint32_t i = 0; i + 1 < count; ++i)
        if (!Upright(at(i), at(i + 1)))
            return false;
    const bool closed = shape == Shape::Outline && count > 2;
    if (closed && !Upright(at(count - 1), at(0)))
        return false;
    // Repeated points are left out because they have no direction and would hide a reversal: in
    // (0, 0), (5, 0), (5, 0), (2, 0) both turns would give a product of 0.
    std::vector<Point2> path;
    for (std::uint32_t i = 0; i < count; ++i)
        if (path.empty() || path.back().x != at(i).x || path.back().y != at(i).y)
            path.push_back(at(i));
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        const Point2 in = Direction(path[i - 1], path[i]);
        const Point2 out = Direction(path[i], path[i + 1]);
        // A path that turns back on itself would cover the same pixels with two bands, so it is
        // drawn as a GL line strip.
        if (in.x * out.x + in.y * out.y < 0.0)
            return false;
    }
    return true;
}

// Emits vertices already scaled, with their own half-pixel shift, so the matrix may hold nothing
// but the offset. The recorded list then fits this scale alone.
void LGLRenderer::EmitBands(const PolylineT<float>& points, Shape shape, const PointT<float>& scale)
{
    const std::uint32_t count = points.GetCount();
    const PointT<float>* data = points.GetData();
    const double width = points.GetLineWidth();
    const double half = width / 2.0;
    auto at = [&](std::uint32_t i) {
        return Point2{static_cast<double>(scale.x) * data[i].x, static_cast<double>(scale.y) * data[i].y};
    };
    if (shape == Shape::Lines) {
        // The shift is for the slanted segments only; EmitBand adds its own. They need a second
        // batch, because quads and lines cannot share one glBegin and the line width cannot be set
        // inside it.
        const double pen = PenShift(width);
        glBegin(GL_QUADS);
        for (std::uint32_t i = 0; i + 1 < count; i += 2)
            if (Upright(at(i), at(i + 1)))
                EmitBand(at(i), at(i + 1), half, 0.0, 0.0);
        glEnd();
        glLineWidth(points.GetLineWidth());
        glBegin(GL_LINES);
        for (std::uint32_t i = 0; i + 1 < count; i += 2)
            if (!Upright(at(i), at(i + 1))) {
                glVertex2d(at(i).x + pen, at(i).y + pen);
                glVertex2d(at(i + 1).x + pen, at(i + 1).y + pen);
            }
        glEnd();
        return;
    }
    // The path without repeated points; an outline ends where it began.
    std::vector<Point2> path;
    for (std::uint32_t i = 0; i < count; ++i)
        if (path.empty() || path.back().x != at(i).x || path.back().y != at(i).y)
            path.push_back(at(i));
    bool closed = false;
    if (shape == Shape::Outline && count > 2) {
        if (path.size() > 1 && (path.front().x != path.back().x || path.front().y != path.back().y))
            path.push_back(path.front());
        // Two different points give the path A, B, A once closed; that is the shortest closed
        // path.
        closed = path.size() > 2;
    }
    // The path holds at least one point, because UsesBands asks for two or more, so this cannot
    // wrap below zero. If all points are equal there are 0 segments and nothing is drawn.
    const std::size_t segments = path.size() - 1;
    // A square corner belongs to the segment that comes into it, so that
    // no pixel is covered twice.
    auto cornerAt = [&](std::size_t point) {
        // In a closed path the first and last points are one corner, between the last segment and
        // the first. In an open path they are flat ends.
        if (point == 0 || point == segments) {
            if (!closed)
                return false;
            return SquareCorner(path[segments - 1], path[0], path[1]);
        }
        return SquareCorner(path[point - 1], path[point], path[point + 1]);
    };
    glBegin(GL_QUADS);
    // Example: the outline (0, 0), (4, 0), (4, 4), (0, 4) with width 2, before the pixel shift.
    // The first segment fills x 1 to 5 and y -1 to 1, taking the corner at (4, 0); the second
    // fills x 3 to 5 and starts at y 1, just below it. The last one runs up to y -1 and takes the
    // corner at (0, 0), which the first left free.
    for (std::size_t i = 0; i < segments; ++i) {
        const double before = cornerAt(i) ? -half : 0.0;
        const double after = cornerAt(i + 1) ? half : 0.0;
        EmitBand(path[i], path[i + 1], half, before, after);
    }
    glEnd();
}

// Common path of the four polygon methods: set the matrix, colour and cache for the shape, then
// replay its list or emit and record it. Matrix and colour are set before BeginCached and so stay
// out of the list; one list serves every offset and colour.
void LGLRenderer::DrawShape(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                            const PointT<float>& scale, bool keepCached, Shape shape)
{
    if (CurrentGL() == nullptr)
        return;
    glPushMatrix();
    const bool banded = UsesBands(points, shape, scale);
    // Strokes are drawn with the pen on the pixel centres, fills on the
    // pixel grid; the shift is not scaled. Banded strokes are scaled as
    // they are emitted, and shift their own vertices.
    const double pen = shape == Shape::Fill || banded ? 0.0 : PenShift(points.GetLineWidth());
    glTranslated(offset.x + pen, offset.y + pen, 0.0);
    // Bands carry the scale in their vertices, so a scale here would apply it twice.
    if (!banded)
        glScalef(scale.x, scale.y, 1.0f);
    ListCache* cache = nullptr;
    ListCache* partner = nullptr;
    switch (shape) {
    case Shape::Lines:
        glDisable(GL_TEXTURE_2D);
        Colour(colour);
        cache = &mSegmentLists;
        break;
    case Shape::Strip:
        glDisable(GL_TEXTURE_2D);
        Colour(colour);
        cache = &mPolylineLists;
        break;
    case Shape::Outline:
        Colour(colour);
        // The outline's list holds vertices only when it is not banded, so the line width is set
        // here each time, for replays too.
        glLineWidth(points.GetLineWidth());
        cache = &mOutlineLists;
        partner = &mFillLists;
        break;
    case Shape::Fill:
        Colour(colour);
        glDisable(GL_TEXTURE_2D);
        cache = &mFillLists;
        partner = &mOutlineLists;
        break;
    }
    // An outline and a fill of one polygon go stale together.
    if (partner != nullptr && (!keepCached || points.IsChanged()))
        if (auto* entry = partner->Peek(points))
            entry->Reset();
    // Has to come after the reset above, because BeginCached clears the changed flag which that
    // reset tests. The scale is passed for banded shapes only; other lists fit every scale.
    RCPtr<LGLDisplayList> compiling;
    if (BeginCached(*cache, points, keepCached, compiling, banded ? &scale : nullptr)) {
        // Replayed (the colour above was already set for it).
    } else {
        if (banded) {
            // Noted on the list so that BeginCached replays it at exactly this scale and records
            // it again at another.
            if (compiling != nullptr)
                compiling->SetRecordedScale(scale.x, scale.y);
            glDisable(GL_TEXTURE_2D);
            EmitBands(points, shape, scale);
        } else {
            EmitShape(points, shape);
        }
        EndCached(compiling);
    }
    glPopMatrix();
}

// Points are taken in pairs, 0 with 1, 2 with 3; a last point without a partner is not drawn.
void LGLRenderer::DrawLines(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                            const PointT<float>& scale, bool keepCached)
{
    DrawShape(points, colour, offset, scale, keepCached, Shape::Lines);
}

// The path stays open: its last point is not joined to its first.
void LGLRenderer::DrawPolyline(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                               const PointT<float>& scale, bool keepCached)
{
    DrawShape(points, colour, offset, scale, keepCached, Shape::Strip);
}

// Outline and fill of one polygon have separate lists; drawing either one changed or uncached
// drops the other's list.
void LGLRenderer::DrawPolygon(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                              const PointT<float>& scale, bool keepCached)
{
    DrawShape(points, colour, offset, scale, keepCached, Shape::Outline);
}

// Fills stay on the pixel grid, with no pen shift, and are never drawn as bands.
void LGLRenderer::FillPolygon(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                              const PointT<float>& scale, bool keepCached)
{
    DrawShape(points, colour, offset, scale, keepCached, Shape::Fill);
}

// Draws a bitmap stretched (0), tiled (1) or centred (2). Its texture is loaded once and cached;
// each mode then only builds pieces, pairs of a texel rectangle and a target rectangle, which are
// drawn in one call.
void LGLRenderer::DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectT<int>& destination, ResizeType type)
{
    if (bitmap == nullptr)
        KW_THROW_FAILED_RESULT(E_INVALIDARG, "KW::LGLRenderer::DrawBitmap");
    const PointT<int> origin = bitmap->GetOrigin();
    const PointT<int> size = bitmap->GetSize();
    const int sw = size.x;
    const int sh = size.y;
    int resize = static_cast<int>(type);
    // At equal size the three modes give the same picture, so the single-piece case is used.
    if (destination.width == sw && destination.height == sh)
        resize = 0;
    if (resize != 0 && resize != 1 && resize != 2)
        ThrowLogicErrorText("Logic Error : Invalid ResizeType passed to DrawBitmap! : " KW_WHERE(
            "KW::LGLRenderer::DrawBitmap"));
    if (CurrentGL() == nullptr || sw <= 0 || sh <= 0 || bitmap->GetImageBuffer() == nullptr)
        return;
    RCPtr<LGLTexture>& slot = mTextures.GetEntry(bitmap, false);
    // The name is checked with GL as well, since a cached object whose texture GL no longer knows
    // would draw nothing useful; such an entry is loaded again.
    if (slot == nullptr || !slot->HasName() || !glIsTexture(static_cast<GLuint>(slot->GetName()))) {
        slot = RCPtr<LGLTexture>(new LGLTexture);
        slot->LoadFromBitmap(bitmap);
        ++mTextureLoads;
    }
    const RCPtr<LGLTexture> texture = slot;
    // White, because the texture is multiplied by the current colour.
    glColor4f(1, 1, 1, 1);
    const double left = destination.x;
    const double top = destination.y;
    const double right = left + destination.width;
    const double bottom = top + destination.height;
    // One piece of the source at (x, y), cut at the destination's right and
    // bottom edges (and at its left and top for a centred bitmap); the
    // pieces go out together.
    std::vector<LGLTexture::Quad> pieces;
    auto piece = [&](double x, double y) {
        // What is cut from the target is cut from the source by the same amount, so pieces are
        // cropped and not squeezed.
        const double x0 = std::max(x, left);
        const double y0 = std::max(y, top);
        const double x1 = std::min(x + sw, right);
        const double y1 = std::min(y + sh, bottom);
        if (x1 <= x0 || y1 <= y0)
            return;
        pieces.push_back({{static_cast<float>(origin.x + (x0 - x)), static_cast<float>(origin.y + (y0 - y)),
                           static_cast<float>(origin.x + (x1 - x)), static_cast<float>(origin.y + (y1 - y))},
                          {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                           static_cast<float>(y1)}});
    };
    switch (resize) {
    case 0:
        pieces.push_back({{static_cast<float>(origin.x), static_cast<float>(origin.y),
                           static_cast<float>(origin.x + sw), static_cast<float>(origin.y + sh)},
                          {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                           static_cast<float>(bottom)}});
        break;
    case 1:
        // Example: a bitmap 10 wide in a destination 25 wide gives columns at 0, 10 and 20, the
        // last one cut to 5 pixels and 5 texels.
        for (double x = left; x < right; x += sw)
            for (double y = top; y < bottom; y += sh)
                piece(x, y);
        break;
    case 2:
        // A bitmap larger than the destination starts left of it: width 30 in 20 gives -5, and the
        // piece then begins 5 texels into the source. The integer division keeps the position on
        // whole pixels.
        piece(destination.x + (destination.width - sw) / 2, destination.y + (destination.height - sh) / 2);
        break;
    default:
        return;
    }
    if (pieces.empty())
        return;
    // The bitmap is one cell of its root image: filtering stays inside it,
    // so a stretched cell shows none of its neighbours' texels. Drawn at its
    // own size on whole pixels, every pixel samples one texel of the cell
    // at its centre, and the quads go out as they are (which the driver
    // copies fastest).
    const RenderState& state = CurrentGL()->GetState();
    // Tiles and centred pieces are cropped but not scaled, so apart from the origin they are
    // always at their own size. An origin with a fraction puts samples between texels and takes
    // the bounded path below.
    const bool ownSize = resize != 0 || (destination.width == sw && destination.height == sh);
    if (ownSize && state.originX == std::floor(state.originX) && state.originY == std::floor(state.originY)) {
        texture->DrawQuads(pieces.data(), pieces.size());
        return;
    }
    const float cell[4] = {static_cast<float>(origin.x), static_cast<float>(origin.y),
                           static_cast<float>(origin.x + sw), static_cast<float>(origin.y + sh)};
    texture->DrawQuadsWithin(pieces.data(), pieces.size(), cell);
}

// Draws part of an offscreen surface into the current frame. A source that is not an offscreen GL
// context is an error; one that has had no frame yet has no texture, and the call succeeds without
// drawing.
KWRESULT LGLRenderer::DrawRenderContext(const ConstRCPtr<LRenderContextInfo>& source, const PointT<int>& destination,
                                        const RectT<int>& sourceRect)
{
    const auto* gl = dynamic_cast<const LGLRenderContextInfo*>(source.Get());
    if (gl == nullptr || !gl->IsOffscreen())
        return E_INVALIDARG;
    if (CurrentGL() == nullptr || gl->GetSurfaceTexture() == 0)
        return 0;
    const double W = gl->GetViewport().width;
    const double H = gl->GetViewport().height;
    const double s0 = sourceRect.x / W;
    // The surface's rows run from the bottom up, so t is turned over: with H 100, y 10 and height
    // 20, t goes from 0.9 at the top to 0.7 at the bottom.
    const double t0 = (H - sourceRect.y) / H;
    const double s1 = (sourceRect.x + sourceRect.width) / W;
    const double t1 = (H - sourceRect.y - sourceRect.height) / H;
    const double px = destination.x;
    const double py = destination.y;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, gl->GetSurfaceTexture());
    glColor4f(1, 1, 1, 1);
    // The surface's colours are premultiplied by its alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);
    glTexCoord2d(s0, t0);
    glVertex2d(px, py);
    glTexCoord2d(s0, t1);
    glVertex2d(px, py + sourceRect.height);
    glTexCoord2d(s1, t1);
    glVertex2d(px + sourceRect.width, py + sourceRect.height);
    glTexCoord2d(s1, t0);
    glVertex2d(px + sourceRect.width, py);
    glEnd();
    // Later lines and fills must not take the surface's texels.
    glDisable(GL_TEXTURE_2D);
    // Back to the blending of the frame being drawn into, which may be a window or another
    // offscreen surface.
    SetBlending(*CurrentGL());
    return 0;
}

// Moves the surface's content inside a frame of its own, so it may be called between frames or
// within one. With H 100 and offset (0, -10) the copy covers y -10 to 90, and the last 10 rows
// stay transparent.
KWRESULT LGLRenderer::ScrollRenderContext(const ConstRCPtr<LRenderContextInfo>& context, const PointT<int>& offset)
{
    auto* gl = dynamic_cast<LGLRenderContextInfo*>(const_cast<LRenderContextInfo*>(context.Get()));
    if (gl == nullptr || !gl->IsOffscreen())
        return E_INVALIDARG;
    RenderStart(context);
    const RectT<int>& viewport = gl->GetViewport();
    const RectT<double> whole{static_cast<double>(viewport.x), static_cast<double>(viewport.y),
                              static_cast<double>(viewport.width), static_cast<double>(viewport.height)};
    // The whole viewport becomes the clip for this step; PopState takes it off again before the
    // frame ends.
    PushClip(whole, whole, nullptr, false);
    // Must follow RenderStart, which makes or resizes the surface whose size the scratch takes.
    const GLuint scratch = gl->PrepareScratch();
    if (scratch != 0 && gl->GetSurfaceTexture() != 0) {
        // A copy of the surface, then the surface cleared, then the copy
        // drawn back at the offset: the uncovered strips stay transparent.
        glBindTexture(GL_TEXTURE_2D, scratch);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, viewport.width, viewport.height);
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        const double W = viewport.width;
        const double H = viewport.height;
        const double s0 = viewport.x / W;
        const double s1 = (W + viewport.x) / W;
        const double ox = offset.x;
        const double oy = offset.y;
        glEnable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
        // The texels replace what is there, alpha included. The alpha test is off so that nearly
        // transparent pixels are copied as well.
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_ALPHA_TEST);
        glBegin(GL_QUADS);
        // Texture row 1 is the surface's top, so it goes with the smaller y.
        glTexCoord2d(s0, 1);
        glVertex2d(ox, oy);
        glTexCoord2d(s0, 0);
        glVertex2d(ox, oy + H);
        glTexCoord2d(s1, 0);
        glVertex2d(ox + W, oy + H);
        glTexCoord2d(s1, 1);
        glVertex2d(ox + W, oy);
        glEnd();
        glEnable(GL_ALPHA_TEST);
        SetBlending(*gl);
        glDisable(GL_TEXTURE_2D);
        DrainGLErrors();
    }
    PopState();
    RenderFinish(context);
    return 0;
}

} // namespace KW
