/*
 * Keeps the stack of started contexts, changes the origin, clip and stencil of the last one, and
 * makes the renderer for a kind. RenderStart and RenderFinish push and pop contexts, and the state
 * operations work on the top one. PushTranslate and PushClip save the whole state before they
 * change it, so one PopState undoes either. The offsets and clip edges they compute are brought to
 * whole pixels by the two rounding helpers.
 */
#include "KWFramework/Renderer/LRenderer.h"

#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Renderer/D3D9/LD3D9Renderer.h"
#include "KWFramework/Renderer/FontRenderer/LFreetypeFontRenderer.h"
#include "KWFramework/Renderer/OpenGL/LGLGlyphRenderer.h"
#include "KWFramework/Renderer/OpenGL/LGLRenderer.h"
#include "KWFramework/Renderer/Gdi/LGDIRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace KW {
namespace {

// Keeps a value inside the range a 64-bit integer holds exactly enough for
// pixel work.
double ClampForInteger(double value)
{
    // Casting a double outside the 64-bit range is undefined; 2^62 leaves room for the half, the
    // one or the tolerance that the callers add.
    constexpr double kLimit = 4611686018427387904.0; // 2^62
    // std::clamp would let a NaN through, because its comparisons are all false.
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, -kLimit, kLimit);
}

} // namespace

double LRenderer::RoundHalfAway(double value)
{
    value = ClampForInteger(value);
    // The cast cuts towards zero, so half a unit outwards comes first: 2.5 becomes 3.0 and gives
    // 3, -2.5 becomes -3.0 and gives -3.
    if (std::signbit(value))
        return static_cast<double>(static_cast<std::int64_t>(value - 0.5));
    return static_cast<double>(static_cast<std::int64_t>(value + 0.5));
}

double LRenderer::FloorTolerant(double value)
{
    value = ClampForInteger(value);
    constexpr double kTolerance = 1.0 / 4503599627370496.0; // 2^-52
    // The tolerance lifts a value that lies a rounding error under a whole number:
    // 2.9999999999999996 gives 3, while 2.9 still gives 2.
    if (value >= 0)
        return static_cast<double>(static_cast<std::int64_t>(value + value * kTolerance));
    // Going down by almost one before the cut floors a negative value: -2.5 becomes about -3.5 and
    // gives -3, while -3 stops just short of -4 and stays -3.
    return static_cast<double>(static_cast<std::int64_t>(value - (value * kTolerance + 1.0)));
}

void LRenderer::Create(RCPtr<LRenderer>& renderer, int kind, const RectT<int>&, RenderWindow window)
{
    switch (kind) {
    case kRendererOpenGL: {
        const RCPtr<LGLGlyphRenderer> glyphs = LGLGlyphRenderer::Create();
        const RCPtr<LFontRenderer> fonts(new LFreetypeFontRenderer(glyphs, glyphs));
        renderer = RCPtr<LRenderer>(new LGLRenderer(fonts, window));
        return;
    }
    case kRendererGDI:
        renderer = RCPtr<LRenderer>(new LGDIRenderer);
        return;
    case kRendererD3D9:
        renderer = RCPtr<LRenderer>(new LD3D9Renderer);
        return;
    default:
        ThrowDomainError("Domain Error : " KW_WHERE("KW::LRenderer::Create"));
    }
}

LRenderer::~LRenderer() = default;

LRenderContextInfo* LRenderer::GetCurrentContext() const
{
    // The pointer is borrowed: the stack holds the reference until the matching RenderFinish.
    return mContexts.empty() ? nullptr : mContexts.back().Get();
}

KWRESULT LRenderer::SetViewport(const RectT<int>& viewport)
{
    if (LRenderContextInfo* context = GetCurrentContext())
        context->SetViewport(viewport);
    return 0;
}

KWRESULT LRenderer::SetStencil(const RCPtr<LStencil>& stencil)
{
    if (LRenderContextInfo* context = GetCurrentContext())
        context->GetState().stencil = stencil;
    return 0;
}

KWRESULT LRenderer::RenderStart(const ConstRCPtr<LRenderContextInfo>& context)
{
    if (context == nullptr)
        ThrowRuntimeError("Runtime Error : Render context is NULL : " KW_WHERE("KW::LRenderer::RenderStart"));
    // The whole stack is searched, not just its top, because a context started at two depths would
    // share one state between both brackets.
    for (const RCPtr<LRenderContextInfo>& started : mContexts)
        if (started.Get() == context.Get())
            ThrowRuntimeError("Runtime Error : Render context reentered. : " KW_WHERE("KW::LRenderer::RenderStart"));
    // The renderer draws into the context: it holds it with modifying access.
    mContexts.emplace_back(const_cast<LRenderContextInfo*>(context.Get()));
    return 0;
}

KWRESULT LRenderer::RenderFinish(const ConstRCPtr<LRenderContextInfo>& context)
{
    // Brackets close in reverse order; a null, outer or unstarted context throws before the stack
    // changes.
    if (mContexts.empty() || mContexts.back().Get() != context.Get())
        ThrowRuntimeError("Runtime Error : RenderFinish context does not match RenderStart context : " KW_WHERE(
            "KW::LRenderer::RenderFinish"));
    mContexts.pop_back();
    return 0;
}

void LRenderer::FillAndFrameRect(const RectT<int>& rect, const ColorRGBA& fill, const ColorRGBA& frame,
                                 float lineWidth)
{
    // The frame comes second so that the fill can't cover it.
    if (fill.alpha > 0.0f)
        FillRect(rect, fill, true);
    if (frame.alpha > 0.0f)
        DrawRect(rect, frame, lineWidth);
}

void LRenderer::PushState()
{
    LRenderContextInfo* context = GetCurrentContext();
    if (context == nullptr)
        return;
    context->GetSavedStates().push_back(context->GetState());
}

void LRenderer::PopState()
{
    LRenderContextInfo* context = GetCurrentContext();
    if (context == nullptr || context->GetSavedStates().empty())
        return;
    // This must be a copy, since pop_back destroys the element.
    const RenderState saved = context->GetSavedStates().back();
    context->GetSavedStates().pop_back();
    const RenderState& current = context->GetState();
    // The origin goes back by a difference, so that a renderer's own Translate follows: from
    // origin 30 to a saved 10 it gets -20. The clip comes after it, as its numbers count from the
    // restored origin.
    Translate({saved.originX - current.originX, saved.originY - current.originY});
    context->GetState().alpha = saved.alpha;
    SetClipRect(saved.clip);
    SetStencil(saved.stencil);
    context->GetState().stencilSet = saved.stencilSet;
}

void LRenderer::PushTranslate(const PointT<double>& offset)
{
    LRenderContextInfo* context = GetCurrentContext();
    // With nothing saved yet this does nothing, so the first save on a context has to come from
    // PushState or PushClip.
    if (context == nullptr || context->GetSavedStates().empty())
        return;
    PushState();
    const PointT<double> d{RoundHalfAway(offset.x), RoundHalfAway(offset.y)};
    Translate(d);
    // The clip stays where it is on the target, so its numbers move against the origin: an offset
    // of 10.4 rounds to 10, and a clip.x of 15 becomes 5.
    context->GetState().clip.x -= d.x;
    context->GetState().clip.y -= d.y;
}

void LRenderer::PushClip(const RectT<double>& bounds, const RectT<double>& clip, const RCPtr<LStencil>& stencil,
                         bool relative)
{
    LRenderContextInfo* context = GetCurrentContext();
    if (context == nullptr)
        return;
    const RenderState& current = context->GetState();
    // Relative bounds already count from the current origin. Otherwise the origin is taken off
    // first: bounds.x 50 with origin 30 moves by 20.
    PointT<double> d = relative ? PointT<double>{bounds.x, bounds.y}
                                : PointT<double>{bounds.x - current.originX, bounds.y - current.originY};
    d = {RoundHalfAway(d.x), RoundHalfAway(d.y)};
    PushState();

    RectT<double> r = clip;
    // A relative clip is cut to the bounds and the clip in force: spans 0 to 100, 20 to 80 and 10
    // to 60 leave 20 to 60. Otherwise the clip is taken as given.
    if (relative) {
        const RectT<double>& now = context->GetState().clip;
        const double left = std::max({bounds.x, clip.x, now.x});
        const double top = std::max({bounds.y, clip.y, now.y});
        const double right = std::min({bounds.x + bounds.width, clip.x + clip.width, now.x + now.width});
        const double bottom = std::min({bounds.y + bounds.height, clip.y + clip.height, now.y + now.height});
        r = {left, top, right - left, bottom - top};
    }
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    // Edges are floored, not the size, so clips that share an edge still share it: x 0.6 with
    // width 1.6 runs from 0 to 2, and a neighbour at 2.2 starts at 2.
    const double left = FloorTolerant(r.x);
    const double top = FloorTolerant(r.y);
    const double right = FloorTolerant(r.x + r.width);
    const double bottom = FloorTolerant(r.y + r.height);
    SetClipRect({left, top, right - left, bottom - top});
    Translate(d);
    // The relative clip was set in numbers of the old origin, which Translate has just moved.
    if (relative) {
        context->GetState().clip.x -= d.x;
        context->GetState().clip.y -= d.y;
    }

    // The first stencil is the caller's own object; under a state that already has one, a new
    // stencil of the same size is set instead. SetStencil doesn't touch the flag, so it is raised
    // here.
    if (stencil != nullptr) {
        if (!context->GetState().stencilSet) {
            SetStencil(stencil);
            context->GetState().stencilSet = true;
        } else {
            RCPtr<LStencil> made;
            LStencil::Create(made, stencil->GetSize());
            SetStencil(made);
        }
    }
}

void LRenderer::SetClipRect(const RectT<double>& clip)
{
    if (LRenderContextInfo* context = GetCurrentContext())
        context->GetState().clip = clip;
}

void LRenderer::Translate(const PointT<double>& offset)
{
    if (LRenderContextInfo* context = GetCurrentContext()) {
        context->GetState().originX += offset.x;
        context->GetState().originY += offset.y;
    }
}

} // namespace KW
