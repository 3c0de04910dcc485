#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Renderer/Gdi/LGDIRendererOffscreenSurface.h"
#include "KWFramework/Renderer/LRenderContextInfo.h"

namespace KW {

// A render context of the cairo renderer. Drawing goes to the front
// surface; the back surface serves only the scrolling of render caches and
// is made at the first swap. At the end of each paint a window context
// copies its dirty rectangles, in order and cut to the surface, from the
// front surface to its present target; an offscreen context presents
// nothing.
class LGDIRenderContextInfo : public LRenderContextInfo {
public:
    LGDIRenderContextInfo(const RectT<int>& viewport, RenderWindow window, bool offscreen);

    std::pair<int, int> GetMaxSurfaceSize() const override { return {4096, 4096}; }

    // Where Present copies to: the window's target, which the window may
    // replace before each paint.
    RenderWindow GetPresentTarget() const { return mPresentTarget; }
    void SetPresentTarget(RenderWindow target) { mPresentTarget = target; }

    const RCPtr<LGDIRendererOffscreenSurface>& GetFrontSurface() const { return mFront; }
    const RCPtr<LGDIRendererOffscreenSurface>& GetBackSurface() const { return mBack; }

    // Re-makes the surfaces at the viewport size when it changed, or when
    // the dirty region is exactly one rectangle equal to the viewport.
    void PrepareSurfaces();
    void Present();
    void SwapSurfaces();

private:
    RenderWindow mPresentTarget = nullptr;
    RCPtr<LGDIRendererOffscreenSurface> mFront;
    RCPtr<LGDIRendererOffscreenSurface> mBack;
};

} // namespace KW
