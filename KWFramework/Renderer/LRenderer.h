#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Renderer/LMeasurementRenderer.h"
#include "KWFramework/Renderer/LRenderContextInfo.h"
#include "KWFramework/Renderer/LStencil.h"
#include "KWFramework/Renderer/ResizeType.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"
#include "KWFramework/Utilities/Storage/ColorRGBA.h"
#include "KWFramework/Utilities/Storage/ColorRectListT.h"
#include "KWFramework/Utilities/Storage/PointT.h"
#include "KWFramework/Utilities/Storage/PolylineT.h"

#include <vector>

namespace KW {



// Renderer kinds, the argument of Create and the result of GetRendererType.
enum RendererKind : int { kRendererOpenGL = 0, kRendererGDI = 1, kRendererD3D9 = 2 };

// The drawing interface every control paints through. A window makes one
// renderer and its window context; painting is bracketed by RenderStart and
// RenderFinish on a context, and brackets nest (a control's render cache is
// started inside the window's bracket). Drawing targets the last started
// context; coordinates are relative to its current origin, y down. The
// state operations here are shared by every renderer, which extend
// Translate and SetClipRect to move and clip their own drawing. Without a
// started context the state operations do nothing.
//
// GUI thread only; nothing here locks.
class LRenderer : public LMeasurementRenderer {
public:
    // kRendererOpenGL draws with OpenGL on the window (which must have been
    // made for OpenGL), or on a hidden window of its own without one, and
    // lays text out with FreeType; it throws when no OpenGL context can be
    // made. Any other kind than the three raises a domain error. The out
    // pointer keeps what it held when Create throws. The client rectangle is
    // not used; the window only by kRendererOpenGL.
    static void Create(RCPtr<LRenderer>& renderer, int kind, const RectT<int>& clientRect, RenderWindow window);

    virtual int GetRendererType() const = 0;
    virtual KWRESULT InitRenderContextInfo(const RectT<int>& viewport, RenderWindow window, bool offscreen,
                                           RCPtr<LRenderContextInfo>& context) = 0;
    virtual KWRESULT SetViewport(const RectT<int>& viewport);
    virtual KWRESULT SetStencil(const RCPtr<LStencil>& stencil);
    virtual KWRESULT RenderStart(const ConstRCPtr<LRenderContextInfo>& context);
    virtual KWRESULT RenderFinish(const ConstRCPtr<LRenderContextInfo>& context);

    virtual void DrawText(const WideString& text, const ConstRCPtr<LFont>& font, const PointT<int>& position,
                          const ColorRGBA& colour) = 0;
    virtual void DrawRect(const RectT<int>& rect, const ColorRGBA& colour, float lineWidth) = 0;
    virtual void FillRect(const RectT<int>& rect, const ColorRGBA& colour, bool blend) = 0;
    // Fills (blended) when the fill alpha is above 0, then frames when the
    // frame alpha is above 0.
    virtual void FillAndFrameRect(const RectT<int>& rect, const ColorRGBA& fill, const ColorRGBA& frame,
                                  float lineWidth);
    virtual void FillColorRectList(const ColorRectListT<float>& list, const PointT<double>& offset,
                                   bool cacheable) = 0;
    virtual void DrawLine(const PointT<float>& from, const PointT<float>& to, const ColorRGBA& colour,
                          float lineWidth) = 0;
    virtual void DrawLines(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                           const PointT<float>& scale, bool keepCached) = 0;
    virtual void DrawPolyline(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                              const PointT<float>& scale, bool keepCached) = 0;
    virtual void DrawPolygon(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                             const PointT<float>& scale, bool keepCached) = 0;
    virtual void FillPolygon(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                             const PointT<float>& scale, bool keepCached) = 0;
    virtual void DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectT<int>& destination, ResizeType type) = 0;
    virtual KWRESULT DrawRenderContext(const ConstRCPtr<LRenderContextInfo>& source, const PointT<int>& destination,
                                       const RectT<int>& sourceRect) = 0;
    virtual KWRESULT ScrollRenderContext(const ConstRCPtr<LRenderContextInfo>& context, const PointT<int>& offset) = 0;

    virtual void PushTranslate(const PointT<double>& offset);
    virtual void PushClip(const RectT<double>& bounds, const RectT<double>& clip, const RCPtr<LStencil>& stencil,
                          bool relative);
    virtual void PushState();
    virtual void PopState();
    virtual void SetClipRect(const RectT<double>& clip);
    virtual void Translate(const PointT<double>& offset);

    // The last started context, or null between paints.
    LRenderContextInfo* GetCurrentContext() const;
    std::size_t GetContextDepth() const { return mContexts.size(); }

    ~LRenderer() override;

    // Round half away from zero and floor with a tolerance of one part in
    // 2^52, through 64-bit integers.
    static double RoundHalfAway(double value);
    static double FloorTolerant(double value);

protected:
    LRenderer() = default;

private:
    std::vector<RCPtr<LRenderContextInfo>> mContexts;
};

} // namespace KW
