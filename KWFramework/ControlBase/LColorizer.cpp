/*
 * Defines a colour fill, solid or running between two colours and points, with its equality, its
 * order and its text. The factories construct a candidate and pass it to ColorizerInterning, which
 * uses IsValueEqual to recognise a fill that exists already. Callers should therefore keep the
 * pointer they get back and not count on a new object. ReleaseInternalReferences takes a colorizer
 * out of the registry again.
 */
#include "KWFramework/ControlBase/LColorizer.h"

#include "KWFramework/ControlBase/NamedItemInterning.h"

namespace KW {

namespace {

using ColorizerRegistry = SkinRegistry<LColorizer>;

// Colorizers of the same fill are one colorizer, whatever their names. No
// skin item source loads colorizers by name.
using ColorizerInterning = NamedItemInterning<LColorizer, &LColorizer::IsValueEqual, CaseSensitivity::Sensitive>;

// -1, 0 or 1: the packed values as signed integers first; colours that pack
// alike but differ below the packed resolution by their floats, alpha first.
int CompareColors(const ColorRGBA& a, std::uint32_t packedA, const ColorRGBA& b, std::uint32_t packedB)
{
    // As signed numbers, values with the top bit set come first: 0xFF000000 is negative and sorts
    // before 0x7F000000.
    if (packedA != packedB)
        return static_cast<std::int32_t>(packedA) < static_cast<std::int32_t>(packedB) ? -1 : 1;
    const float channelsA[] = {a.alpha, a.red, a.green, a.blue};
    const float channelsB[] = {b.alpha, b.red, b.green, b.blue};
    for (int i = 0; i < 4; ++i) {
        if (channelsA[i] < channelsB[i])
            return -1;
        if (channelsB[i] < channelsA[i])
            return 1;
    }
    return 0;
}

int CompareFloats(float a, float b)
{
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    return 0;
}

} // namespace

LColorizer::LColorizer(const WideString& name, std::int32_t type, const ColorRGBA& color, const ColorRGBA& endColor,
                       float startX, float startY, float endX, float endY)
    : mName(name), mType(type), mColor(color), mEndColor(endColor), mStartX(startX), mStartY(startY), mEndX(endX),
      mEndY(endY)
{
    // A solid fill drops its end colour and points, so two solids made with different leftover
    // arguments hold the same values.
    if (type == kColorizerSolid) {
        mEndColor = ColorRGBA();
        mStartX = mStartY = mEndX = mEndY = 0.0f;
    }
    // Packed only after the reset above, so that the stored end value matches the end colour kept.
    // IsBefore reads both instead of packing at each comparison.
    mPackedColor = mColor.ToARGB();
    mPackedEndColor = mEndColor.ToARGB();
}

LColorizer::~LColorizer() = default;

bool LColorizer::IsValueEqual(const LColorizer* other) const
{
    if (other == nullptr)
        return false;
    if (mType != other->mType || !(mColor == other->mColor))
        return false;
    if (mType == kColorizerSolid)
        return true;
    return mEndColor == other->mEndColor && mStartX == other->mStartX && mStartY == other->mStartY &&
           mEndX == other->mEndX && mEndY == other->mEndY;
}

// Stricter than IsValueEqual, which ignores the name.
bool LColorizer::IsSame(const LColorizer* other) const
{
    return IsValueEqual(other) && mName == other->mName;
}

bool LColorizer::IsBefore(const LColorizer* a, const LColorizer* b)
{
    // Testing b first makes two nulls unordered; after that a null a comes before any colorizer.
    if (b == nullptr || a == b)
        return false;
    if (a == nullptr)
        return true;
    if (a->mType != b->mType)
        return a->mType < b->mType;
    if (const int order = CompareColors(a->mColor, a->mPackedColor, b->mColor, b->mPackedColor); order != 0)
        return order < 0;
    // The types are equal by now, so testing a's type settles it for both.
    if (a->mType != kColorizerSolid) {
        if (const int order = CompareColors(a->mEndColor, a->mPackedEndColor, b->mEndColor, b->mPackedEndColor);
            order != 0)
            return order < 0;
        const float pointsA[] = {a->mStartX, a->mStartY, a->mEndX, a->mEndY};
        const float pointsB[] = {b->mStartX, b->mStartY, b->mEndX, b->mEndY};
        for (int i = 0; i < 4; ++i) {
            if (const int order = CompareFloats(pointsA[i], pointsB[i]); order != 0)
                return order < 0;
        }
    }
    // The name breaks the tie, so fills that IsValueEqual calls equal can still be ordered here.
    return a->mName < b->mName;
}

// A solid gives its type and colour; other types add the end colour and the four point values, all
// joined by ":". The name is left out.
WideString LColorizer::ToString() const
{
    WideString text;
    AppendInt(text, mType);
    AppendText(text, u":");
    text.Append(mColor.ToString());
    if (mType != kColorizerSolid) {
        AppendText(text, u":");
        text.Append(mEndColor.ToString());
        for (const float value : {mStartX, mStartY, mEndX, mEndY}) {
            AppendText(text, u":");
            AppendFixed6(text, static_cast<double>(value));
        }
    }
    return text;
}

KWRESULT LColorizer::ReleaseInternalReferences()
{
    // Done before the base class releases its part, so that the registry no longer lists a
    // colorizer being released.
    ColorizerRegistry::Instance().Remove(this);
    return LRefCountedObject::ReleaseInternalReferences();
}

std::uint32_t LColorizer::GetRegisteredCount()
{
    return ColorizerRegistry::Instance().GetCount();
}

RCPtr<LColorizer> MakeColorizer(const ColorRGBA& color, std::int32_t type, const ColorRGBA& endColor, float startX,
                                float startY, float endX, float endY)
{
    return ColorizerInterning::InternAutomatic(
        RCPtr<LColorizer>(new LColorizer(WideString(), type, color, endColor, startX, startY, endX, endY)));
}

RCPtr<LColorizer> MakeNamedColorizer(const WideString& name, const ColorRGBA& color, std::int32_t type,
                                     const ColorRGBA& endColor, float startX, float startY, float endX, float endY)
{
    // An unusable name is turned down before anything is constructed, and the caller gets null.
    if (!ColorizerInterning::IsUsableName(name))
        return nullptr;
    return ColorizerInterning::InternNamed(
        RCPtr<LColorizer>(new LColorizer(name, type, color, endColor, startX, startY, endX, endY)));
}

} // namespace KW
