#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "Platform/Graphics/Surface.h"

#include <vector>

namespace KW {

// The prepared geometry of a polyline: its points as (x, y) pairs and the
// shape they stand for.
class LGraphicsPath : public virtual LRefCountedObject {
public:
    LGraphicsPath(const float* coordinates, std::uint32_t count, Platform::PathShape shape)
        : mCoordinates(coordinates, coordinates + 2 * static_cast<std::size_t>(count)), mShape(shape)
    {
    }

    const float* GetCoordinates() const { return mCoordinates.data(); }
    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(mCoordinates.size() / 2); }
    Platform::PathShape GetShape() const { return mShape; }

private:
    std::vector<float> mCoordinates;
    Platform::PathShape mShape;
};

} // namespace KW
