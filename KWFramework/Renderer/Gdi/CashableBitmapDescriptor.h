#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"
#include "KWFramework/Utilities/Storage/HashBits.h"

#include <cstdint>

namespace KW {

// The key of a bitmap rendered at one size with one fitting: the bitmap
// (held), the destination width and height, and the resize type. Equal when
// all four are; hashed by the address of the pixels the bitmap views, so
// all cells of one sprite sheet share a bucket.
template <std::uint32_t HashBits>
struct CashableBitmapDescriptor {
    ConstRCPtr<LBitmap> bitmap;
    int width = 0;
    int height = 0;
    int resizeType = 0;

    bool operator==(const CashableBitmapDescriptor& other) const
    {
        return bitmap.Get() == other.bitmap.Get() && width == other.width && height == other.height &&
               resizeType == other.resizeType;
    }

    static CashableBitmapDescriptor GetSelf(const CashableBitmapDescriptor& descriptor) { return descriptor; }

    static std::uint32_t GetHashBits(const CashableBitmapDescriptor& descriptor)
    {
        return GetBits<HashBits, 4>(LBitmap::GetHandle(descriptor.bitmap));
    }
};

} // namespace KW
