/*
 * Builds the drawable form of a skin part, draws it and answers which colour lies at a point.
 * MakeVisualPart loads the image and mask a descriptor names, and the constructor bakes colorizer,
 * alpha modifier and mask into one image unless a plain fill is enough. Draw and GetColorAtPoint
 * then work from that image or, without one, from the colorizer's colour. Part and descriptor
 * refer to each other; GetVisualPart sets up that cycle and ReleaseInternalReferences breaks it.
 */
#include "KWFramework/ControlBase/LVisualPart.h"

#include "KWFramework/ControlBase/SkinLog.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Renderer/LRenderer.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace KW {

namespace {

// The alpha byte is zero, so callers that test only alpha see nothing here, although the colour
// bytes are full.
constexpr std::uint32_t kTransparent = 0x00FFFFFFu;
constexpr float kSizeTolerance = 1.1920929e-6f;

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3, and clamps to the int range,
// because casting a value outside it is undefined.
std::int32_t RoundToInt(double value)
{
    const double rounded = std::round(value);
    // The negated comparison is also true for NaN, which therefore becomes INT_MIN instead of
    // reaching the cast.
    if (!(rounded > static_cast<double>(INT_MIN)))
        return INT_MIN;
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<std::int32_t>(rounded);
}

std::int32_t TruncToInt(double value)
{
    const double truncated = std::trunc(value);
    if (!(truncated > static_cast<double>(INT_MIN)))
        return INT_MIN;
    if (truncated >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<std::int32_t>(truncated);
}

// A whole-pixel floor where a value just below a whole number counts as it.
double FloorNear(double value)
{
    // The tolerance is 2^-23 of the value, and at least 2^-23 for values below 1. Thus 2.99999999
    // counts as 3, while 2.5 goes down to 2.
    const double up = std::ceil(value);
    if (up - value < std::ldexp(1.0, -23) * std::max(1.0, std::fabs(value)))
        return up;
    return std::floor(value);
}

ColorRGBA ModifiedColor(const LColorizer& colorizer, float alphaModifier)
{
    ColorRGBA colour = colorizer.GetColor();
    colour.alpha *= alphaModifier;
    return colour;
}

// The image tinted by the colorizer and masked, or for a gradient without an
// image a gradient image of the size. Each channel of the image is
// multiplied by the colorizer's colour, the alpha also by the alpha
// modifier and by the mask's alpha.
RCPtr<LBitmap> ColorizeImage(const LColorizer& colorizer, float alphaModifier, std::int32_t width,
                             std::int32_t height, const RCPtr<LBitmap>& image, const RCPtr<LBitmap>& mask)
{
    RCPtr<LBitmap> result;
    const ColorRGBA colour = colorizer.GetColor();
    if (image) {
        result = image->GetWriteable();
    } else if (width > 0 && height > 0) {
        // Gradient points are stored as fractions of the size and cut to whole pixels: a start x
        // of 0.5 on a width of 101 gives 50.
        if (colorizer.GetType() == 1) {
            const ColorRGBA end = colorizer.GetEndColor();
            result = LBitmap::CreateGradientFilledBitmap(
                {width, height}, colour, end,
                {TruncToInt(colorizer.GetStartX() * static_cast<float>(width)),
                 TruncToInt(colorizer.GetStartY() * static_cast<float>(height))},
                {TruncToInt(colorizer.GetEndX() * static_cast<float>(width)),
                 TruncToInt(colorizer.GetEndY() * static_cast<float>(height))},
                false);
        } else {
            result = LBitmap::CreateFilledBitmap({width, height}, colour);
        }
    }
    if (!result)
        return result;
    // Only a supplied image is multiplied by the colour. A generated fill or gradient already
    // contains it, and a second pass would turn a channel of 0.5 into 0.25.
    const bool tint = image != nullptr;
    LPixelBuffer<std::uint32_t>* pixels = result->GetImageBuffer();
    if (pixels == nullptr)
        return result;
    const PointT<int> size = result->GetSize();
    for (std::int32_t y = 0; y < size.y; ++y) {
        for (std::int32_t x = 0; x < size.x; ++x) {
            std::uint32_t* pixel = pixels->GetPixelAddress(x, y);
            if (pixel == nullptr)
                continue;
            ColorRGBA value;
            value.FromARGB(*pixel);
            if (tint) {
                value.red *= colour.red;
                value.green *= colour.green;
                value.blue *= colour.blue;
                value.alpha *= colour.alpha;
            }
            // The alpha modifier and the mask apply to generated images too, so they stay outside
            // the tint branch.
            value.alpha *= alphaModifier;
            if (mask)
                value.alpha *= mask->GetPixel(x, y).alpha;
            *pixel = value.ToARGB();
        }
    }
    return result;
}

RCPtr<LBitmap> LoadImageRectangle(const ImageSource& source, const WideString& partName)
{
    const RCPtr<LBitmap> whole = LBitmap::GetCachedBitmap(source.fileName);
    // A bitmap without a pixel buffer is treated like one that was not found, and the caller gets
    // null.
    if (!whole || whole->GetImageBuffer() == nullptr) {
        LogSkinProblemOnce("Visual part without its image", partName);
        return {};
    }
    return whole->CreateSubBitmap({source.x, source.y, source.width, source.height});
}

} // namespace

LVisualPart::LVisualPart(const WideString& name, const RCPtr<LBitmap>& image, std::int32_t resizeType,
                         const RCPtr<LColorizer>& colorizer, std::int32_t width, std::int32_t height,
                         float alphaModifier, const RCPtr<LBitmap>& mask)
    : mName(name), mImage(image), mWidth(width), mHeight(height), mResizeType(resizeType), mColorizer(colorizer),
      mAlphaModifier(alphaModifier), mMask(mask)
{
    // The image's size replaces the given one, as the bounds checks and scaling in GetColorAtPoint
    // must match the real pixels.
    if (mImage) {
        const PointT<int> size = mImage->GetSize();
        mWidth = size.x;
        mHeight = size.y;
    }
    // A type 0 colorizer with neither image nor mask is one even colour, so no bitmap is made and
    // Draw fills a rectangle instead. In the other cases with a colorizer the result is baked once
    // here, and later drawing applies no modifier again.
    if (mColorizer && (mImage || mMask || mColorizer->GetType() != 0))
        mImage = ColorizeImage(*mColorizer, mAlphaModifier, mWidth, mHeight, mImage, mMask);
}

LVisualPart::~LVisualPart() = default;

KWRESULT LVisualPart::ReleaseInternalReferences()
{
    if (GetInternalRefCount() == 0)
        return 1;
    // A part made by calling MakeVisualPart directly also has a descriptor but may not be the part
    // stored in it, so the pointer is compared before anything is cleared.
    if (mDescriptor && mDescriptor->mVisualPart.Get() == this) {
        RCPtr<LVisualPart> held;
        // The swap empties the descriptor's member first, so the descriptor no longer points to
        // the part while it is released. DropInternalCount works on this object and so must run
        // while held still keeps it alive.
        std::swap(held, mDescriptor->mVisualPart);
        DropInternalCount();
        held = nullptr;
    }
    return 0;
}

std::int32_t LVisualPart::Draw(const RCPtr<LRenderer>& renderer, float width, float height)
{
    const std::int32_t w = RoundToInt(width);
    const std::int32_t h = RoundToInt(height);
    if (mImage) {
        renderer->DrawBitmap(mImage, {0, 0, w, h}, static_cast<ResizeType>(mResizeType));
        return 0;
    }
    // A part whose image could not be read, like a docked part without a
    // part, draws nothing.
    if (!mColorizer)
        return 0;
    const ColorRGBA colour = ModifiedColor(*mColorizer, mAlphaModifier);
    // The negated test also skips a NaN alpha.
    if (!(colour.alpha > 0.0f))
        return 0;
    // Resize type 2 keeps the natural size and centres it: a width of 40 in 100 starts at x 30.
    // The other types fill the whole rectangle.
    if (mResizeType == 2)
        renderer->FillRect({(w - mWidth) / 2, (h - mHeight) / 2, mWidth, mHeight}, colour, true);
    else
        renderer->FillRect({0, 0, w, h}, colour, true);
    return 0;
}

std::uint32_t LVisualPart::GetColorAtPoint(std::int32_t x, std::int32_t y) const
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return kTransparent;
    if (mImage)
        return mImage->GetPixel(x, y).ToARGB();
    if (!mColorizer)
        return kTransparent;
    // A gradient has no single colour, so without its image there is no answer to give for a
    // pixel.
    if (mColorizer->GetType() != 0)
        ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LVisualPart::GetColorAtPoint"));
    return ModifiedColor(*mColorizer, mAlphaModifier).ToARGB();
}

// Maps a point of the drawn rectangle back to a pixel of the natural size, by the rule of the
// resize type, and leaves the bounds check and colour to the other overload.
std::uint32_t LVisualPart::GetColorAtPoint(float x, float y, float width, float height) const
{
    const float naturalW = std::clamp(static_cast<float>(mWidth), -8388608.0f, 8388608.0f);
    const float naturalH = std::clamp(static_cast<float>(mHeight), -8388608.0f, 8388608.0f);
    // At the natural size the point is already a pixel position, so the resize type plays no part.
    if (std::fabs(width - naturalW) < kSizeTolerance && std::fabs(height - naturalH) < kSizeTolerance)
        return GetColorAtPoint(RoundToInt(x), RoundToInt(y));
    // Written as a negated test so that NaN coordinates or sizes also end here. Past this line x
    // and y are not negative and the drawn size is above zero, which the divisions and remainders
    // below rely on.
    if (!(x >= 0.0f && y >= 0.0f && x < width && y < height))
        return kTransparent;
    double px = 0.0;
    double py = 0.0;
    switch (mResizeType) {
    case 0: {
        const double sx = static_cast<double>(mWidth) / width;
        const double sy = static_cast<double>(mHeight) / height;
        // When neither side shrinks, each drawn point falls in one pixel: an image 10 wide drawn
        // 40 wide maps x 39 to 9.75 and so to column 9.
        if (width >= static_cast<float>(mWidth) && height >= static_cast<float>(mHeight)) {
            px = std::trunc(sx * x);
            py = std::trunc(sy * y);
            break;
        }
        // A reduced image: the drawn point covers a block of pixels; the
        // first opaque one answers, so thin lines stay hittable.
        const double startX = std::floor(sx * x);
        const double startY = std::floor(sy * y);
        const auto left = static_cast<std::int32_t>(FloorNear(startX));
        const auto top = static_cast<std::int32_t>(FloorNear(startY));
        // The block is as wide as the reduction: 30 pixels drawn at 10 give sx 3, so x 2 covers
        // columns 6 to 8. A side that is not reduced uses a factor of 1 and covers one pixel.
        auto right = static_cast<std::int32_t>(FloorNear(startX + std::max(1.0, sx)));
        auto bottom = static_cast<std::int32_t>(FloorNear(startY + std::max(1.0, sy)));
        // At least one column and one row are examined even if both edges fall on the same pixel.
        right = std::max(right, left + 1);
        bottom = std::max(bottom, top + 1);
        for (std::int32_t column = left; column < right; ++column) {
            for (std::int32_t row = top; row < bottom; ++row) {
                const std::uint32_t colour = GetColorAtPoint(column, row);
                // Opaque here means any alpha above zero; columns are searched from the left, each
                // from top to bottom.
                if ((colour >> 24) != 0)
                    return colour;
            }
        }
        return kTransparent;
    }
    case 1: {
        // A tile of no area has no pixel to repeat.
        const std::int32_t tileW = TruncToInt(mWidth + 0.5);
        const std::int32_t tileH = TruncToInt(mHeight + 0.5);
        if (tileW <= 0 || tileH <= 0)
            return kTransparent;
        // The remainder repeats the tile: with a width of 16, x 35.2 rounds to 35 and lands in
        // column 3.
        px = TruncToInt(x + 0.5) % tileW;
        py = TruncToInt(y + 0.5) % tileH;
        break;
    }
    case 2:
        // Removes the centring margin: 40 pixels in a width of 100 leave 30 on each side, so x 35
        // is column 5. A point in the margin, such as x 10, becomes -20 and the other overload
        // reports it as transparent.
        px = x - (width - static_cast<float>(mWidth)) / 2.0f;
        py = y - (height - static_cast<float>(mHeight)) / 2.0f;
        break;
    default:
        ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LVisualPart::GetColorAtPoint"));
    }
    return GetColorAtPoint(RoundToInt(px), RoundToInt(py));
}

RCPtr<LVisualPart> MakeVisualPart(const RCPtr<LVisualPartDescriptor>& descriptor)
{
    if (!descriptor)
        return {};
    // The image is loaded once and kept in the descriptor for later parts. After a failed load the
    // member stays null, so the next call tries again.
    if (!descriptor->mImage.fileName.IsEmpty() && !descriptor->mLoadedImage)
        descriptor->mLoadedImage = LoadImageRectangle(descriptor->mImage, descriptor->mName);
    RCPtr<LBitmap> mask;
    if (!descriptor->mMask.fileName.IsEmpty())
        mask = LoadImageRectangle(descriptor->mMask, descriptor->mName);
    // Taken from the descriptor and not from the load above, because an in-memory descriptor has
    // an image but no file name.
    RCPtr<LBitmap> image = descriptor->mLoadedImage;
    if (!descriptor->mImage.fileName.IsEmpty() && !image)
        mask = nullptr; // a part that lost its image keeps no mask either
    RCPtr<LVisualPart> part(new LVisualPart(descriptor->mName, image, descriptor->mResizeType,
                                            descriptor->mColorizer, descriptor->mWidth, descriptor->mHeight,
                                            descriptor->mAlphaModifier, mask));
    part->mDescriptor = descriptor;
    return part;
}

RCPtr<LVisualPart> LVisualPartDescriptor::GetVisualPart()
{
    // Creates the part on first use and returns the same one until ReleaseInternalReferences
    // clears the member. The stored reference is counted as internal so that it can be told from
    // those of outside users.
    if (!mVisualPart) {
        mVisualPart = MakeVisualPart(RCPtr<LVisualPartDescriptor>(this));
        if (mVisualPart)
            mVisualPart->CountDescriptorReference();
    }
    return mVisualPart;
}

RCPtr<LVisualPartDescriptor> MakePartFromBitmap(const RCPtr<LBitmap>& image, std::int32_t resizeType,
                                                float alphaModifier, const ImageSource& mask)
{
    if (!image)
        return {};
    // Images carry no colorizer of their own in this framework.
    const RCPtr<LColorizer> colorizer;
    // Climbs to the outermost parent, since a sub-image takes its file name from there.
    const LBitmap* root = image.Get();
    while (root->GetParent())
        root = root->GetParent().Get();
    const PointT<int> size = image->GetSize();
    if (!root->GetName().IsEmpty()) {
        ImageSource source;
        source.fileName = root->GetName();
        // The rectangle is the image's own place and size: a 16 by 16 image with origin (32, 0)
        // gives the source rectangle 32, 0, 16, 16.
        const PointT<int> origin = image->GetOrigin();
        source.x = origin.x;
        source.y = origin.y;
        source.width = size.x;
        source.height = size.y;
        RCPtr<LVisualPartDescriptor> made = MakePartFromImage(source, resizeType, colorizer, alphaModifier, mask);
        // Storing the image here lets MakeVisualPart use it without loading the file.
        if (made)
            made->mLoadedImage = image;
        return made;
    }
    RCPtr<LVisualPartDescriptor> descriptor(new LVisualPartDescriptor(WideString(), ImageSource(), size.x, size.y,
                                                                      resizeType, colorizer, alphaModifier, mask));
    // Flag and image are set before the descriptor is handed to InternUnnamedPart, whose result is
    // what the caller receives.
    descriptor->mInMemory = true;
    descriptor->mLoadedImage = image;
    return InternUnnamedPart(descriptor);
}

} // namespace KW
