/*
 * Holds the single drawing surface and replaces it on every resize, so a pointer taken from
 * GetSurface is dead after the next Resize.
 */
#include "KWFramework/Renderer/Gdi/LGDIRendererOffscreenSurface.h"

#include "Platform/Graphics/Surface.h"

namespace KW {

LGDIRendererOffscreenSurface::LGDIRendererOffscreenSurface(const PointT<int>& size, RenderWindow window)
    : mWindow(window)
{
    Resize(size);
}

LGDIRendererOffscreenSurface::~LGDIRendererOffscreenSurface() = default;

KWRESULT LGDIRendererOffscreenSurface::Resize(const PointT<int>& size)
{
    // The old surface is freed before its successor is made, so both never take memory together.
    mSurface.reset();
    mSurface = Platform::Surface::Create(size.x > 0 ? size.x : 1, size.y > 0 ? size.y : 1);
    return 0;
}

PointT<int> LGDIRendererOffscreenSurface::GetSize() const
{
    if (mSurface == nullptr)
        return {0, 0};
    return {mSurface->Width(), mSurface->Height()};
}

} // namespace KW
