/*
 * Ties one push on the renderer's state stack to a scope: the constructor pushes according to the
 * flavor and the destructor pops once.
 */
#include "KWFramework/ControlBase/CAutoClip.h"

#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Renderer/LRenderContextInfo.h"

namespace KW {

CAutoClip::CAutoClip(const RCPtr<LRenderer>& renderer, const ClipRecord& record)
{
    switch (record.flavor) {
    case 0:
        renderer->PushState();
        break;
    case 1:
        renderer->PushClip(record.extent, record.clip, record.stencil, record.relative);
        break;
    case 2:
        renderer->PushTranslate(record.offset);
        break;
    default:
        ThrowRuntimeError("Runtime Error : Unknown PushClip flavor : " KW_WHERE("KW::CAutoClip::CAutoClip"));
    }
    mRenderer = renderer;
}

CAutoClip::~CAutoClip()
{
    if (mRenderer)
        mRenderer->PopState();
}

// Acts on the renderer's current state, so call it before anything else is pushed. Factors
// accumulate: two calls with 0.5 leave a quarter of the alpha.
void CAutoClip::MultiplyAlpha(float factor)
{
    if (LRenderContextInfo* context = mRenderer ? mRenderer->GetCurrentContext() : nullptr)
        context->GetState().alpha *= factor;
}

} // namespace KW
