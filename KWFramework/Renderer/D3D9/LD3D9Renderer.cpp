/*
 * Makes the placeholder's contexts; InitRenderContextInfo hands the new object to the caller's
 * pointer and reports success with 0, with no device involved.
 */
#include "KWFramework/Renderer/D3D9/LD3D9Renderer.h"

#include "KWFramework/Renderer/D3D9/LD3D9RenderContextInfo.h"

namespace KW {

KWRESULT LD3D9Renderer::InitRenderContextInfo(const RectT<int>& viewport, RenderWindow window, bool offscreen,
                                              RCPtr<LRenderContextInfo>& context)
{
    context = RCPtr<LRenderContextInfo>(new LD3D9RenderContextInfo(viewport, window, offscreen));
    return 0;
}

} // namespace KW
