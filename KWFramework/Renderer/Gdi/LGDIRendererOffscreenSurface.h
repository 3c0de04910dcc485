#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/Renderer/LRenderContextInfo.h"
#include "KWFramework/Utilities/Storage/PointT.h"

#include <memory>

namespace Platform {
class Surface;
}

namespace KW {

// One drawing surface of a render context: a 32-bit premultiplied image at
// 96 dots per inch with its drawing state. A resize re-makes it empty.
class LGDIRendererOffscreenSurface : public virtual LRefCountedObject {
public:
    // Sides not above 0 become 1.
    LGDIRendererOffscreenSurface(const PointT<int>& size, RenderWindow window);
    ~LGDIRendererOffscreenSurface() override;

    KWRESULT Resize(const PointT<int>& size);
    // (0, 0) when the surface could not be made.
    PointT<int> GetSize() const;
    Platform::Surface* GetSurface() const { return mSurface.get(); }
    // The window the surface was made for; null for an offscreen surface.
    RenderWindow GetWindow() const { return mWindow; }

private:
    RenderWindow mWindow = nullptr;
    std::unique_ptr<Platform::Surface> mSurface;
};

} // namespace KW
