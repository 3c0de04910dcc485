/*
 * Keeps the pair of surfaces a context draws on and copies the painted parts to the window.
 * PrepareSurfaces belongs before drawing and Present after it; both read the dirty region, the
 * first to decide whether the surfaces are re-made, the second to choose what to copy.
 * SwapSurfaces only exchanges front and back, so moving the content across is left to its caller.
 */
#include "KWFramework/Renderer/Gdi/LGDIRenderContextInfo.h"

#include "Platform/Graphics/PresentTarget.h"
#include "Platform/Graphics/Surface.h"

#include <algorithm>

namespace KW {

LGDIRenderContextInfo::LGDIRenderContextInfo(const RectT<int>& viewport, RenderWindow window, bool offscreen)
    : LRenderContextInfo(viewport, window, offscreen), mPresentTarget(window)
{
    mFront = RCPtr<LGDIRendererOffscreenSurface>(
        new LGDIRendererOffscreenSurface({viewport.width, viewport.height}, window));
}

void LGDIRenderContextInfo::PrepareSurfaces()
{
    const RectT<int>& viewport = GetViewport();
    const PointT<int> size = mFront->GetSize();
    bool wholeViewport = false;
    if (const RectList::Node* node = GetDirtyRegion().GetFirst(); node != nullptr && node->next == nullptr)
        wholeViewport = node->left == viewport.x && node->top == viewport.y &&
                        node->right - node->left == viewport.width && node->bottom - node->top == viewport.height;
    // Kept surfaces still hold the last paint, which a partly dirty region needs for the pixels
    // that are not drawn again.
    if (size.x == viewport.width && size.y == viewport.height && !wholeViewport)
        return;
    mFront->Resize({viewport.width, viewport.height});
    if (mBack != nullptr)
        mBack->Resize({viewport.width, viewport.height});
}

void LGDIRenderContextInfo::Present()
{
    Platform::Surface* surface = mFront->GetSurface();
    if (surface == nullptr)
        return;
    // Drawing must have reached the pixels before they are copied; an offscreen surface is flushed
    // too, though nothing is copied from it here.
    surface->Flush();
    if (IsOffscreen() || mPresentTarget == nullptr)
        return;
    for (const RectList::Node* node = GetDirtyRegion().GetFirst(); node != nullptr; node = node->next) {
        // A rectangle from -5 to 120 on a surface 100 wide is cut to 0 to 100; one wholly outside
        // becomes empty and is skipped.
        const std::int32_t left = std::max(node->left, 0);
        const std::int32_t top = std::max(node->top, 0);
        const std::int32_t right = std::min(node->right, surface->Width());
        const std::int32_t bottom = std::min(node->bottom, surface->Height());
        if (left < right && top < bottom)
            mPresentTarget->CopyFrom(*surface, left, top, right - left, bottom - top);
    }
}

void LGDIRenderContextInfo::SwapSurfaces()
{
    if (mBack == nullptr)
        mBack = RCPtr<LGDIRendererOffscreenSurface>(new LGDIRendererOffscreenSurface(mFront->GetSize(), GetWindow()));
    std::swap(mFront, mBack);
}

} // namespace KW
