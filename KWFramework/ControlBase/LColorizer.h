#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/ColorRGBA.h"
#include "KWFramework/Utilities/Storage/LTaggableObject.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

template <class T>
class SkinRegistry;

// The kinds of fill; the application description names them "solid",
// "linearGradient" and "radialGradient". Other values are kept and printed
// like gradients.
enum ColorizerType : std::int32_t {
    kColorizerSolid = 0,
    kColorizerLinearGradient = 1,
    kColorizerRadialGradient = 2,
};

// A fill: one solid colour, or a gradient from the colour to the end colour
// between a start and an end point. Colorizers are values interned in one
// process-wide registry sorted by LColorizer::IsBefore, so equal fills are one
// object; they are made only by MakeColorizer and MakeNamedColorizer.
//
// A colorizer made from values alone is named '*' and its text form; a named
// make adopts such an object, and every holder then sees the new name. The
// registry's reference is internal: the last outside release removes the
// colorizer from it. Never mark a colorizer unshareable (it has no copy).
// GUI thread only.
class LColorizer : public LTaggableObject {
public:
    // A solid colorizer (type 0) carries no gradient values: they are zeroed.
    LColorizer(const WideString& name, std::int32_t type, const ColorRGBA& color, const ColorRGBA& endColor,
               float startX, float startY, float endX, float endY);

    const WideString& GetName() const { return mName; }
    std::int32_t GetType() const { return mType; }
    const ColorRGBA& GetColor() const { return mColor; }
    const ColorRGBA& GetEndColor() const { return mEndColor; }
    float GetStartX() const { return mStartX; }
    float GetStartY() const { return mStartY; }
    float GetEndX() const { return mEndX; }
    float GetEndY() const { return mEndY; }

    // Same fill, floats compared exactly; names are not compared. False for
    // null.
    bool IsValueEqual(const LColorizer* other) const;
    // Same fill and the same name (case-sensitive).
    bool IsSame(const LColorizer* other) const;

    // The registry's strict order: type, packed colour, end colour and points
    // (gradients only), then the name. Colours with equal packed values but
    // different floats are ordered by their floats (alpha, red, green, blue).
    static bool IsBefore(const LColorizer* a, const LColorizer* b);

    // "%d:%s" of type and colour; gradients add ":%s:%f:%f:%f:%f" with the end
    // colour and start x, start y, end x, end y.
    WideString ToString() const override;
    KWRESULT ReleaseInternalReferences() override;

    // The number of registered colorizers.
    static std::uint32_t GetRegisteredCount();

    ~LColorizer() override;

private:
    friend class SkinRegistry<LColorizer>;

    WideString mName;
    std::int32_t mType;
    ColorRGBA mColor;
    ColorRGBA mEndColor;
    // The packed forms of the two colours, which the registry's order
    // compares first.
    std::uint32_t mPackedColor;
    std::uint32_t mPackedEndColor;
    float mStartX;
    float mStartY;
    float mEndX;
    float mEndY;
};

// The registered colorizer with these values, whatever its name, or a new
// automatically named one. Never null.
RCPtr<LColorizer> MakeColorizer(const ColorRGBA& color, std::int32_t type = kColorizerSolid,
                                const ColorRGBA& endColor = ColorRGBA(), float startX = 0.0f, float startY = 0.0f,
                                float endX = 0.0f, float endY = 0.0f);

// The colorizer of that name with these values. Null for an empty name, an
// automatic ('*') name, or a name already taken by other values. An
// automatically named colorizer of equal values takes the name.
RCPtr<LColorizer> MakeNamedColorizer(const WideString& name, const ColorRGBA& color,
                                     std::int32_t type = kColorizerSolid, const ColorRGBA& endColor = ColorRGBA(),
                                     float startX = 0.0f, float startY = 0.0f, float endX = 0.0f, float endY = 0.0f);

} // namespace KW
