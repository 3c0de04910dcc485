#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/PointT.h"
#include "KWFramework/Utilities/Storage/RectT.h"

namespace KW {

// A stencil as render states carry it: a size and the rectangle at (0, 0)
// of that size. Callers set, save and restore it; no renderer draws
// through it.
class LStencil : public virtual LRefCountedObject {
public:
    // A new, unshared stencil of the size, replacing what the pointer held.
    static void Create(RCPtr<LStencil>& stencil, const PointT<int>& size);

    PointT<int> GetSize() const { return mSize; }
    // A stencil of the same size: state copies of an unshared stencil get
    // their own.
    ConstRCPtr<LRefCountedObject> CreateCopy() const override;
    RectT<int> GetRect() const { return mRect; }

private:
    explicit LStencil(const PointT<int>& size) : mSize(size), mRect{0, 0, size.x, size.y} {}

    PointT<int> mSize;
    RectT<int> mRect;
};

} // namespace KW
