#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Renderer/LStencil.h"
#include "KWFramework/Utilities/Storage/RectT.h"

namespace KW {

// One state of a render context, copied by value: the origin of drawing,
// the clip (in the drawing coordinates current when it was set), the alpha
// the control base multiplies while it paints (kept and restored, never
// drawn with), and the stencil.
struct RenderState {
    // The single-precision values nearest -5e15 and 1e16: a clip that
    // covers every reachable pixel.
    static constexpr double kDefaultClipOrigin = -5000000136282112.0;
    static constexpr double kDefaultClipExtent = 10000000272564224.0;

    RenderState() = default;
    RenderState(const RenderState&) = default;
    RenderState& operator=(const RenderState&) = default;
    virtual ~RenderState() = default;

    double originX = 0.0;
    double originY = 0.0;
    RectT<double> clip {kDefaultClipOrigin, kDefaultClipOrigin, kDefaultClipExtent, kDefaultClipExtent};
    float alpha = 1.0f;
    bool stencilSet = false;
    RCPtr<LStencil> stencil;
};

} // namespace KW
