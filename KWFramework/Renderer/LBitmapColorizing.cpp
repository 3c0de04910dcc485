// The colorizing makers of LBitmap. They live beside the renderer because
// they need the skin model's colorizers, which the core library does not see.

#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"
#include "KWFramework/Utilities/Graphics/PixelLimits.h"

#include <algorithm>

namespace KW {
namespace {

// A gradient whose two end colours are equal also counts as solid, which spares it the gradient
// bitmap.
bool IsSolid(const LColorizer& colorizer)
{
    return colorizer.GetType() == kColorizerSolid || colorizer.GetColor() == colorizer.GetEndColor();
}

ColorRGBA WithAlpha(ColorRGBA colour, float modifier)
{
    colour.alpha *= modifier;
    return colour;
}

// Source over for non-premultiplied 0xAARRGGBB words.
std::uint32_t Over(std::uint32_t source, std::uint32_t destination)
{
    // Half-transparent red 0x80FF0000 over opaque blue 0xFF0000FF has sa = 128/255 and outA = 1,
    // which gives red 128, blue 127 and the word 0xFF80007F.
    const float sa = static_cast<float>(source >> 24) / 255.0f;
    const float da = static_cast<float>(destination >> 24) / 255.0f;
    const float outA = sa + da * (1.0f - sa);
    // Two fully transparent pixels give outA 0, which must not reach the division below.
    if (outA <= 0.0f)
        return 0;
    std::uint32_t result = static_cast<std::uint32_t>(outA * 255.0f + 0.5f) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const float sc = static_cast<float>((source >> shift) & 0xFF);
        const float dc = static_cast<float>((destination >> shift) & 0xFF);
        const float c = (sc * sa + dc * da * (1.0f - sa)) / outA;
        // The cap keeps a rounding excess from running into the bits of the next channel.
        result |= static_cast<std::uint32_t>(std::min(255.0f, c + 0.5f)) << shift;
    }
    return result;
}

} // namespace

// The member is held as the base type, so the cast brings the colorizer back; a bitmap without one
// gives null.
const LColorizer* LBitmap::GetColorizer() const { return dynamic_cast<const LColorizer*>(mColorizer.Get()); }

RCPtr<LBitmap> LBitmap::CreateColorizedBitmap(const ConstRCPtr<LColorizer>& colorizer, float alphaModifier,
                                              const PointT<int>& size)
{
    // This check has to come before IsSolid, which dereferences the colorizer.
    if (!IsAllowedPixelSize(size.x, size.y) || colorizer == nullptr)
        ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LBitmap::CreateColorizedBitmap"));
    RCPtr<LBitmap> image;
    if (IsSolid(*colorizer)) {
        image = CreateFilledBitmap(size, WithAlpha(colorizer->GetColor(), alphaModifier));
    } else {
        // Gradient points are fractions of the bitmap's size, cut to whole pixels: a width of 200
        // with a start of 0.25 begins at pixel 50.
        const PointT<int> start{static_cast<int>(size.x * colorizer->GetStartX()),
                                static_cast<int>(size.y * colorizer->GetStartY())};
        const PointT<int> end{static_cast<int>(size.x * colorizer->GetEndX()),
                              static_cast<int>(size.y * colorizer->GetEndY())};
        image = CreateGradientFilledBitmap(size, WithAlpha(colorizer->GetColor(), alphaModifier),
                                           WithAlpha(colorizer->GetEndColor(), alphaModifier), start, end,
                                           colorizer->GetType() == kColorizerRadialGradient);
    }
    image->mColorizer = ConstRCPtr<LRefCountedObject>(colorizer);
    image->mColorizerName = colorizer->GetName();
    return image;
}

// Colours an image or a mask, but not both: giving both is a domain error, and giving neither
// makes a new bitmap filled by the colorizer alone. The size argument counts only in that last
// case; otherwise the bitmap's own width and height are used. A null colorizer raises a runtime
// error on every path that gets as far as needing it.
RCPtr<LBitmap> LBitmap::ApplyColorizer(const ConstRCPtr<LColorizer>& colorizer, float alphaModifier,
                                       const PointT<int>& size, const ConstRCPtr<LBitmap>& image,
                                       const ConstRCPtr<LBitmap>& mask)
{
    RCPtr<LBitmap> work;
    if (image != nullptr)
        work = image->GetWriteable();
    if (mask == nullptr) {
        if (image == nullptr)
            return CreateColorizedBitmap(colorizer, alphaModifier, size);
        if (colorizer == nullptr)
            ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LBitmap::ApplyColorizer"));
    } else {
        if (image != nullptr)
            ThrowDomainError("Domain Error : " KW_WHERE("KW::LBitmap::ApplyColorizer"));
        work = mask->GetWriteable();
        if (colorizer == nullptr)
            ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LBitmap::ApplyColorizer"));
    }

    work->mColorizer = ConstRCPtr<LRefCountedObject>(colorizer);
    work->mColorizerName = colorizer->GetName();
    LPixelBuffer<std::uint32_t>* pixels = work->GetImageBuffer();
    if (pixels == nullptr || !pixels->HasMemory())
        ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LBitmap::ApplyColorizer"));
    const int width = work->mWidth;
    const int height = work->mHeight;
    if (!IsSolid(*colorizer)) {
        // The gradient is made at the size of the work bitmap so that rows and columns match one
        // to one. The alpha modifier is already in its colours and must not be applied again in
        // the loop.
        RCPtr<LBitmap> gradient = CreateColorizedBitmap(colorizer, alphaModifier, {width, height});
        const LPixelBuffer<std::uint32_t>* over = gradient->GetImageBuffer();
        for (int y = 0; y < height; ++y) {
            std::uint32_t* row = pixels->GetRow(y);
            const std::uint32_t* top = over->GetRow(y);
            for (int x = 0; x < width; ++x)
                row[x] = Over(top[x], row[x]);
        }
        return work;
    }
    const ColorRGBA& colour = colorizer->GetColor();
    const float a = alphaModifier * colour.alpha;
    // The order blue, green, red matches the shifts 0, 8 and 16 of the pixel word.
    const float components[3] = {colour.blue, colour.green, colour.red};
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = pixels->GetRow(y);
        for (int x = 0; x < width; ++x) {
            // Alpha is carried over unchanged, so a mask keeps its shape and only its colour moves
            // towards the colorizer's.
            std::uint32_t pixel = row[x] & 0xFF000000u;
            for (int channel = 0; channel < 3; ++channel) {
                float v = static_cast<float>((row[x] >> (8 * channel)) & 0xFF) / 255.0f;
                // A linear mix by a: a channel of 51 is 0.2, and with a = 0.5 and a component of
                // 1.0 it becomes 0.1 + 0.5 = 0.6, stored as 153.
                v = v * (1.0f - a) + a * components[channel];
                pixel |= (static_cast<std::uint32_t>(static_cast<int>(v * 255.0f + 0.5f)) & 0xFF) << (8 * channel);
            }
            row[x] = pixel;
        }
    }
    return work;
}

} // namespace KW
