/*
 * Turns pixel coordinates into addresses, with both address accessors ending in Address. A
 * non-null mBuffer switches size, stride and addresses to the object's own buffer; otherwise they
 * come from the bitmap, whose coordinates are shifted by its origin into the root's pixel buffer.
 */
#include "KWFramework/Utilities/Graphics/LBitmapData.h"

#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"

namespace KW {

LBitmapData::LBitmapData(const RCPtr<LBitmap>& bitmap, int lockMode, const RCPtr<LPixelBuffer<std::uint32_t>>& buffer)
{
    if (buffer != nullptr)
        ThrowDomainError("Domain Error : " KW_WHERE("KW::LBitmapData::LBitmapData"));
    mBitmap = bitmap;
    mLockMode = lockMode;
    if (bitmap != nullptr) {
        mWidth = bitmap->GetSize().x;
        mHeight = bitmap->GetSize().y;
    }
}

LBitmapData::~LBitmapData() = default;

RCPtr<LBitmapData> LBitmapData::Create(std::int32_t width, std::int32_t height, std::int64_t stride)
{
    RCPtr<LBitmapData> data(new LBitmapData);
    // A size the pixel limits refuse still gives an object reporting that size, but its buffer has
    // no memory and its addresses are null.
    data->mBuffer = RCPtr<LPixelBuffer<std::uint32_t>>(new LPixelBuffer<std::uint32_t>(width, height, stride, nullptr));
    data->mWidth = width;
    data->mHeight = height;
    return data;
}

std::int32_t LBitmapData::GetWidth() const { return mBuffer != nullptr ? mBuffer->GetWidth() : mWidth; }
std::int32_t LBitmapData::GetHeight() const { return mBuffer != nullptr ? mBuffer->GetHeight() : mHeight; }

std::int64_t LBitmapData::GetStride() const
{
    if (mBuffer != nullptr)
        return mBuffer->GetStride();
    // A view's rows are the root's rows, so stepping down one row takes the root's stride, not one
    // derived from the view's width.
    const LPixelBuffer<std::uint32_t>* root = mBitmap != nullptr ? mBitmap->GetImageBuffer() : nullptr;
    return root != nullptr ? root->GetStride() : 0;
}

std::uint32_t* LBitmapData::Address(std::int32_t x, std::int32_t y) const
{
    if (mBuffer != nullptr)
        return mBuffer->GetPixelAddress(x, y);
    if (mBitmap == nullptr || x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return nullptr;
    LPixelBuffer<std::uint32_t>* root = mBitmap->GetImageBuffer();
    if (root == nullptr)
        return nullptr;
    // Added in 64 bits so that origin plus coordinate cannot overflow. With origin x 30, x 5 gives
    // 35, which is null for a root 32 wide; the buffer's own check covers only its memory, so that
    // x could land in padding or the next row.
    const std::int64_t rootX = std::int64_t{mBitmap->GetOrigin().x} + x;
    const std::int64_t rootY = std::int64_t{mBitmap->GetOrigin().y} + y;
    if (rootX < 0 || rootY < 0 || rootX >= root->GetWidth() || rootY >= root->GetHeight())
        return nullptr;
    return root->GetPixelAddress(static_cast<std::int32_t>(rootX), static_cast<std::int32_t>(rootY));
}

const std::uint32_t* LBitmapData::GetConstPixelAddress(std::int32_t x, std::int32_t y) const { return Address(x, y); }

std::uint32_t* LBitmapData::GetPixelAddress(std::int32_t x, std::int32_t y) { return Address(x, y); }

} // namespace KW
