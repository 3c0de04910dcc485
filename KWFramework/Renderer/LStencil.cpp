/*
 * Makes stencils that consist of a size and its rectangle, so a copy is rebuilt from the size
 * alone.
 */
#include "KWFramework/Renderer/LStencil.h"

namespace KW {

void LStencil::Create(RCPtr<LStencil>& stencil, const PointT<int>& size)
{
    LStencil* made = new LStencil(size);
    RCPtr<LStencil> held(made);
    made->SetUnshareable(true);
    stencil = held;
}

ConstRCPtr<LRefCountedObject> LStencil::CreateCopy() const
{
    return ConstRCPtr<LRefCountedObject>(new LStencil(mSize));
}

} // namespace KW
