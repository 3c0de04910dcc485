#pragma once

#include "KWFramework/ControlBase/ImageSource.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/ResizeType.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>

namespace KW {

class LBitmap;
class LVisualPart;
template <class T>
class SkinRegistry;

// The description of the smallest drawable piece of a skin: a rectangle of an
// image file, a fill by a colorizer, or an image tinted by one, with its
// natural size, resize type, alpha modifier and optional alpha-mask image.
//
// Descriptors are interned like colorizers: one process-wide registry sorted
// by IsBefore, made only through the make functions below, named explicitly
// ("SolidColor.Black") or automatically ('*' and the text form). The
// registry's reference is internal; the last outside release removes the
// descriptor from it. Values never change; only a named make's adoption and
// RenamePart change the name. GUI thread only.
class LVisualPartDescriptor : public virtual LRefCountedObject {
public:
    // With an image file, the size is the image rectangle's, whatever size
    // is given.
    LVisualPartDescriptor(const WideString& name, const ImageSource& image, std::int32_t width, std::int32_t height,
                          std::int32_t resizeType, const RCPtr<LColorizer>& colorizer, float alphaModifier,
                          const ImageSource& mask);

    const WideString& GetName() const { return mName; }
    const ImageSource& GetImage() const { return mImage; }
    bool IsInMemory() const { return mInMemory; }
    std::int32_t GetWidth() const { return mWidth; }
    std::int32_t GetHeight() const { return mHeight; }
    std::int32_t GetResizeType() const { return mResizeType; }
    const RCPtr<LColorizer>& GetColorizer() const { return mColorizer; }
    float GetAlphaModifier() const { return mAlphaModifier; }
    const ImageSource& GetMask() const { return mMask; }

    // Equal values; names are not compared. False for null.
    bool IsValueEqual(const LVisualPartDescriptor* other) const;
    // Equal values and names equal ignoring case: one description.
    bool IsSameDescription(const LVisualPartDescriptor* other) const;

    // The registry's order: image, size, resize type, colorizer, alpha
    // modifier, mask, in-memory flag, then the name.
    static bool IsBefore(const LVisualPartDescriptor* a, const LVisualPartDescriptor* b);

    // "%s:%d:%d:%d:%s:%.20g:%s": image, width, height, resize type,
    // colorizer name, alpha modifier, mask.
    WideString ToString() const override;
    KWRESULT ReleaseInternalReferences() override;

    static std::uint32_t GetRegisteredCount();

    // The runtime part, made on the first call and kept; the descriptor's
    // reference counts as internal in the part.
    RCPtr<LVisualPart> GetVisualPart();
    // The image rectangle once loaded, or the in-memory image.
    const RCPtr<LBitmap>& GetLoadedImage() const { return mLoadedImage; }

    ~LVisualPartDescriptor() override;

private:
    friend class SkinRegistry<LVisualPartDescriptor>;
    friend class LVisualPart;
    friend RCPtr<LVisualPart> MakeVisualPart(const RCPtr<LVisualPartDescriptor>& descriptor);
    friend RCPtr<LVisualPartDescriptor> MakePartFromBitmap(const RCPtr<LBitmap>& image, std::int32_t resizeType,
                                                           float alphaModifier, const ImageSource& mask);

    WideString mName;
    ImageSource mImage;
    bool mInMemory = false;
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::int32_t mResizeType;
    RCPtr<LColorizer> mColorizer;
    float mAlphaModifier;
    ImageSource mMask;
    RCPtr<LVisualPart> mVisualPart;
    RCPtr<LBitmap> mLoadedImage;
};

// The named makers refuse (null) an empty name, a name beginning with '*', a
// name registered for other values, and the image maker an image without
// file name, the colorizer maker a null colorizer. An automatically named
// descriptor of equal values takes the name.
RCPtr<LVisualPartDescriptor> MakeNamedPartFromImage(const WideString& name, const ImageSource& image,
                                                    std::int32_t resizeType, const RCPtr<LColorizer>& colorizer,
                                                    float alphaModifier, const ImageSource& mask);
RCPtr<LVisualPartDescriptor> MakeNamedPartFromColorizer(const WideString& name, const RCPtr<LColorizer>& colorizer,
                                                        std::int32_t width, std::int32_t height,
                                                        std::int32_t resizeType, float alphaModifier,
                                                        const ImageSource& mask);

// The registered descriptor of these values, whatever its name, or a new
// automatically named one; null for an image without file name or a null
// colorizer.
RCPtr<LVisualPartDescriptor> MakePartFromImage(const ImageSource& image, std::int32_t resizeType,
                                               const RCPtr<LColorizer>& colorizer, float alphaModifier,
                                               const ImageSource& mask);
RCPtr<LVisualPartDescriptor> MakePartFromColorizer(const RCPtr<LColorizer>& colorizer, std::int32_t width,
                                                   std::int32_t height, std::int32_t resizeType,
                                                   float alphaModifier, const ImageSource& mask);

// Interns a descriptor built without a name, as the unnamed makers do.
RCPtr<LVisualPartDescriptor> InternUnnamedPart(const RCPtr<LVisualPartDescriptor>& descriptor);

// The registered descriptor of exactly that name; when there is none and
// askStorage is set, the one the current skin item source loads; else null.
RCPtr<LVisualPartDescriptor> FindVisualPartDescriptor(const WideString& name, bool askStorage);

// The names of the registered descriptors (automatic ones only when asked)
// and of the stored parts, each once, sorted; the result is the count.
std::int32_t GetPartNames(StringArray& names, bool includeAutomatic);

// E_INVALIDARG for an empty new name, one beginning with '*' or an explicit
// part name already used; E_FAIL when no registered descriptor has the old
// name; else 0.
KWRESULT RenamePart(const WideString& oldName, const WideString& newName);

} // namespace KW
