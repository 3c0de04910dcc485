#pragma once

#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

class LBitmap;
class LRenderer;

// The runtime piece of a skin made from a visual part descriptor: the loaded
// (and colorized) image or a plain colour fill, drawn into a rectangle.
//
// The part holds its descriptor; the descriptor keeps the part as an
// internal reference (GetVisualPart), so a part lives while looks use it.
// When the last holder besides the descriptor lets go, the descriptor
// forgets it and a later GetVisualPart makes a new one.
//
// A part whose image could not be read keeps no image and no mask: with a
// colorizer it is a plain fill, without one it draws nothing and is
// transparent everywhere. GUI thread only.
class LVisualPart : public virtual LRefCountedObject {
public:
    // With an image, the size becomes the image's.
    LVisualPart(const WideString& name, const RCPtr<LBitmap>& image, std::int32_t resizeType,
                const RCPtr<LColorizer>& colorizer, std::int32_t width, std::int32_t height, float alphaModifier,
                const RCPtr<LBitmap>& mask);
    ~LVisualPart() override;

    // Draws into (0, 0, w, h) of the renderer's current origin; always 0.
    virtual std::int32_t Draw(const RCPtr<LRenderer>& renderer, float width, float height);

    // The packed ARGB colour of a pixel of the natural size; 0x00FFFFFF
    // outside it.
    std::uint32_t GetColorAtPoint(std::int32_t x, std::int32_t y) const;
    // The colour Draw at that size shows at the point.
    std::uint32_t GetColorAtPoint(float x, float y, float width, float height) const;

    const WideString& GetName() const { return mName; }
    const RCPtr<LBitmap>& GetImage() const { return mImage; }
    std::int32_t GetWidth() const { return mWidth; }
    std::int32_t GetHeight() const { return mHeight; }
    std::int32_t GetResizeType() const { return mResizeType; }
    const RCPtr<LColorizer>& GetColorizer() const { return mColorizer; }
    float GetAlphaModifier() const { return mAlphaModifier; }
    const RCPtr<LVisualPartDescriptor>& GetDescriptor() const { return mDescriptor; }
    // Whether the part draws a plain fill of the colorizer's colour.
    bool IsPlainColor() const { return !mImage && mColorizer && mColorizer->GetType() == 0; }

    KWRESULT ReleaseInternalReferences() override;

private:
    friend class LVisualPartDescriptor;
    // The descriptor's reference to the part is an internal one.
    void CountDescriptorReference() { AddInternalCount(); }
    friend RCPtr<LVisualPart> MakeVisualPart(const RCPtr<LVisualPartDescriptor>& descriptor);

    WideString mName;
    RCPtr<LBitmap> mImage;
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::int32_t mResizeType;
    RCPtr<LColorizer> mColorizer;
    float mAlphaModifier;
    RCPtr<LBitmap> mMask;
    RCPtr<LVisualPartDescriptor> mDescriptor;
};

// The part of a descriptor: null for null. Loads the image rectangle (and
// the mask) through the bitmap cache and keeps the loaded image in the
// descriptor. An image or mask that cannot be read is named once in the
// debug log and left out.
RCPtr<LVisualPart> MakeVisualPart(const RCPtr<LVisualPartDescriptor>& descriptor);

// The descriptor of a part showing an image already in memory: the image's
// file (that of its root for a sub-image) when it has one, else an
// in-memory descriptor that holds the image itself. Null for a null image.
RCPtr<LVisualPartDescriptor> MakePartFromBitmap(const RCPtr<LBitmap>& image, std::int32_t resizeType,
                                                float alphaModifier, const ImageSource& mask);

} // namespace KW
