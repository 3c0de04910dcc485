#pragma once

#include "KWFramework/Renderer/LRenderContextInfo.h"

namespace KW {

// A render context of the Direct3D 9 placeholder: no surface at all.
class LD3D9RenderContextInfo : public LRenderContextInfo {
public:
    LD3D9RenderContextInfo(const RectT<int>& viewport, RenderWindow window, bool offscreen)
        : LRenderContextInfo(viewport, window, offscreen)
    {
    }

    std::pair<int, int> GetMaxSurfaceSize() const override { return {0, 0}; }
};

} // namespace KW
