#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "Platform/Graphics/Surface.h"

#include <memory>

namespace KW {

// A bitmap rendered at its destination size, ready to be drawn unscaled.
class LCachedBitmap : public virtual LRefCountedObject {
public:
    explicit LCachedBitmap(std::unique_ptr<Platform::Surface> surface) : mSurface(std::move(surface)) {}
    const Platform::Surface* GetSurface() const { return mSurface.get(); }

private:
    std::unique_ptr<Platform::Surface> mSurface;
};

} // namespace KW
