#pragma once

#include "KWFramework/Renderer/LRenderer.h"

namespace KW {

// A placeholder renderer that draws nothing: it makes contexts, measures
// everything as zero, reports E_NOTIMPL for copying and scrolling contexts,
// and never puts a context on its stack, so the state operations find no
// context and do nothing. The updater never asks for it.
class LD3D9Renderer : public LRenderer {
public:
    KWRESULT GetFontMetrics(const ConstRCPtr<LFont>&, int&, int&, int&) const override { return 0; }
    RectT<float> MeasureText(const WideString&, const ConstRCPtr<LFont>&) const override { return {0, 0, 0, 0}; }
    int GetRendererType() const override { return kRendererD3D9; }
    KWRESULT InitRenderContextInfo(const RectT<int>& viewport, RenderWindow window, bool offscreen,
                                   RCPtr<LRenderContextInfo>& context) override;
    KWRESULT RenderStart(const ConstRCPtr<LRenderContextInfo>&) override { return 0; }
    KWRESULT RenderFinish(const ConstRCPtr<LRenderContextInfo>&) override { return 0; }

    void DrawText(const WideString&, const ConstRCPtr<LFont>&, const PointT<int>&, const ColorRGBA&) override {}
    void DrawRect(const RectT<int>&, const ColorRGBA&, float) override {}
    void FillRect(const RectT<int>&, const ColorRGBA&, bool) override {}
    void FillAndFrameRect(const RectT<int>&, const ColorRGBA&, const ColorRGBA&, float) override {}
    void FillColorRectList(const ColorRectListT<float>&, const PointT<double>&, bool) override {}
    void DrawLine(const PointT<float>&, const PointT<float>&, const ColorRGBA&, float) override {}
    void DrawLines(const PolylineT<float>&, const ColorRGBA&, const PointT<float>&, const PointT<float>&,
                   bool) override {}
    void DrawPolyline(const PolylineT<float>&, const ColorRGBA&, const PointT<float>&, const PointT<float>&,
                      bool) override {}
    void DrawPolygon(const PolylineT<float>&, const ColorRGBA&, const PointT<float>&, const PointT<float>&,
                     bool) override {}
    void FillPolygon(const PolylineT<float>&, const ColorRGBA&, const PointT<float>&, const PointT<float>&,
                     bool) override {}
    void DrawBitmap(const ConstRCPtr<LBitmap>&, const RectT<int>&, ResizeType) override {}
    KWRESULT DrawRenderContext(const ConstRCPtr<LRenderContextInfo>&, const PointT<int>&,
                               const RectT<int>&) override { return E_NOTIMPL; }
    KWRESULT ScrollRenderContext(const ConstRCPtr<LRenderContextInfo>&, const PointT<int>&) override
    {
        return E_NOTIMPL;
    }
};

} // namespace KW
