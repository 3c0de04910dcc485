#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Graphics/LBitmapData.h"
#include "KWFramework/Utilities/Graphics/LPixelBuffer.h"
#include "KWFramework/Utilities/Storage/ColorRGBA.h"
#include "KWFramework/Utilities/Storage/PointT.h"
#include "KWFramework/Utilities/Storage/RectT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <string>

namespace KW {

class LColorizer;

// An image as the skin model and the renderers share it: a root image
// (decoded from a PNG file or embedded resource, or made in memory), or a
// view of a rectangle of a root image (a sprite-sheet cell). Views are one
// level deep and are never clipped to their root: pixels outside the root
// read as transparent. Root pixels are 32-bit 0xAARRGGBB words, not
// premultiplied, in a pixel buffer that renderers read.
//
// Images requested by name are shared through a process-wide cache; a cached
// image leaves the cache when the last holder outside it lets it go, and the
// next request loads it again. GUI thread only; the cache has no lock.
class LBitmap : public virtual LRefCountedObject {
public:
    // The shared image for a name; null when it cannot be loaded. Names
    // beginning "::" are embedded resources, keyed upper-cased; other names
    // are files, keyed by their canonical path. Only PNG is decoded.
    static RCPtr<LBitmap> GetCachedBitmap(const WideString& name);
    // Made in memory. A size not above 0, or past the pixel limits, throws
    // the maker's runtime error and allocates nothing.
    static RCPtr<LBitmap> CreateFilledBitmap(const PointT<int>& size, const ColorRGBA& colour);
    // A linear gradient from start (colour1) to end (colour2), repeating
    // beyond them, over a colour1 fill; coinciding points leave the fill.
    // A radial gradient throws a domain error.
    static RCPtr<LBitmap> CreateGradientFilledBitmap(const PointT<int>& size, const ColorRGBA& colour1,
                                                     const ColorRGBA& colour2, const PointT<int>& start,
                                                     const PointT<int>& end, bool radial);

    // Colorized images (made where the skin model's colorizers are known).
    // A solid colorizer fills; a gradient one (a colorizer whose two colours
    // differ) fills with its gradient, whose points are fractions of the
    // size. A size not above 0 or past the pixel limits, or no colorizer,
    // throws the maker's runtime error; a radial gradient a domain error.
    static RCPtr<LBitmap> CreateColorizedBitmap(const ConstRCPtr<LColorizer>& colorizer, float alphaModifier,
                                                const PointT<int>& size);
    // Tints a copy of the image, or of the mask, with the colorizer: a solid
    // colorizer moves red, green and blue toward its colour by its alpha ×
    // the modifier and keeps alpha; a gradient is composited over the copy.
    // Without image and mask, the colorized image of the size.
    static RCPtr<LBitmap> ApplyColorizer(const ConstRCPtr<LColorizer>& colorizer, float alphaModifier,
                                         const PointT<int>& size, const ConstRCPtr<LBitmap>& image,
                                         const ConstRCPtr<LBitmap>& mask);

    LBitmap() = default;
    // Loads the image: an embedded "GDIPLUS" resource for a "::" name, else
    // a file. Without success the image has no pixels.
    LBitmap(const WideString& name, const WideString& key);
    ~LBitmap() override;

    // A view of the rectangle, in this image's coordinates; a width or
    // height below 1 means the whole image.
    RCPtr<LBitmap> CreateSubBitmap(const RectT<int>& rect) const;
    PointT<int> GetSize() const { return {mWidth, mHeight}; }
    PointT<int> GetOrigin() const { return {mX, mY}; }
    // (0, 0, 0, 0) outside the root image.
    ColorRGBA GetPixel(int x, int y) const;
    // The root's pixels (this image's own, else its parent's); null when
    // the image could not be loaded.
    LPixelBuffer<std::uint32_t>* GetImageBuffer() const;
    const RCPtr<LBitmap>& GetParent() const { return mParent; }
    // The identity of the root's pixels: a root and its views share it.
    static std::uintptr_t GetHandle(const ConstRCPtr<LBitmap>& image);
    RCPtr<LBitmapData> GetBitmapData() const;
    // A new root image with a copy of this image's pixels; parts outside
    // the root are transparent. Throws a runtime error when there are no
    // pixels to read or the size is past the pixel limits.
    RCPtr<LBitmap> GetWriteable() const;
    const WideString& GetName() const { return mName; }
    const WideString& GetKey() const { return mKey; }
    // The colorizer the image was made or tinted with; null otherwise.
    const LColorizer* GetColorizer() const;

    WideString ToString() const override;
    KWRESULT ReleaseInternalReferences() override;

    // The cache's key for a name.
    static WideString MakeCacheKey(const WideString& name);
    // The number of images in the cache.
    static std::size_t GetCacheCount();

    // Starts decoding the program's embedded PNG images ("GDIPLUS"
    // resources, the first few) on a thread of its own, so that the caller
    // goes on meanwhile (a window's set-up, say). An image later made from
    // such a resource takes its pixels, waiting for them when they are not
    // ready yet. Does nothing while decoded images are still held.
    static void DecodeEmbeddedImagesAhead();
    // Lets go of the images decoded ahead that nothing took.
    static void DropImagesDecodedAhead();

private:
    static RCPtr<LBitmap> MakeInMemory(const PointT<int>& size);
    bool IsValidLoaded() const;

    std::int32_t mX = 0;
    std::int32_t mY = 0;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    RCPtr<LBitmap> mParent;
    WideString mName;
    WideString mKey;
    RCPtr<LBitmapData> mPixelData;
    RCPtr<LPixelBuffer<std::uint32_t>> mImage;
    // The colorizer, held through its object base (the skin model's class
    // lives in another library), and its name for ToString.
    ConstRCPtr<LRefCountedObject> mColorizer;
    WideString mColorizerName;
};

} // namespace KW
