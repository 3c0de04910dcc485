/*
 * Builds, compares and writes out the values that describe one drawable part of a skin, and shares
 * equal ones through a registry. The makers refuse unusable input, build a candidate and hand it
 * to PartInterning, which returns an entry already registered or the candidate itself, so callers
 * must go on with the returned pointer. Interning finds its place with IsBefore, recognises equal
 * values with IsValueEqual and makes automatic names from ToString, so a new value field belongs
 * in all three. ReleaseInternalReferences takes the descriptor out of the registry again.
 */
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"

#include "KWFramework/ControlBase/LVisualPart.h"
#include "KWFramework/ControlBase/NamedItemInterning.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"

#include <cinttypes>
#include <cstdio>

#include <cmath>

namespace KW {

namespace {

using PartRegistry = SkinRegistry<LVisualPartDescriptor>;

// Descriptors of equal values are one descriptor; the registry orders their
// names ignoring case, as IsSameDescription compares them.
using PartInterning =
    NamedItemInterning<LVisualPartDescriptor, &LVisualPartDescriptor::IsValueEqual, CaseSensitivity::Insensitive,
                       &ISkinItemSource::LoadPart, &ISkinItemSource::GetPartNames>;

// Alpha modifiers closer than this count as equal.
constexpr float kAlphaTolerance = 1.1920929e-6f;

} // namespace

LVisualPartDescriptor::LVisualPartDescriptor(const WideString& name, const ImageSource& image, std::int32_t width,
                                             std::int32_t height, std::int32_t resizeType,
                                             const RCPtr<LColorizer>& colorizer, float alphaModifier,
                                             const ImageSource& mask)
    : mName(name), mImage(image), mWidth(width), mHeight(height), mResizeType(resizeType), mColorizer(colorizer),
      mAlphaModifier(alphaModifier), mMask(mask)
{
    // An image file settles the size whatever was passed: a 16 by 8 rectangle with a given size of
    // 100 by 100 yields 16 by 8. Without a file name the given size stands, as colorizer parts
    // need.
    if (!image.fileName.IsEmpty()) {
        mWidth = image.width;
        mHeight = image.height;
    }
}

// Defined here because the header only forward-declares LVisualPart and LBitmap, whose full types
// the RCPtr members need when they release them.
LVisualPartDescriptor::~LVisualPartDescriptor() = default;

bool LVisualPartDescriptor::IsValueEqual(const LVisualPartDescriptor* other) const
{
    if (other == nullptr)
        return false;
    if (!(mImage == other->mImage) || mWidth != other->mWidth || mHeight != other->mHeight ||
        mResizeType != other->mResizeType || !(mMask == other->mMask))
        return false;
    // Two parts without a colorizer match; one with and one without do not. Colorizers are
    // compared by value, so different objects can still match.
    if (mColorizer || other->mColorizer) {
        if (!mColorizer || !mColorizer->IsValueEqual(other->mColorizer.Get()))
            return false;
    }
    // The limit itself is already unequal, and a NaN difference fails the test too. 1.0 and the
    // next float above it, about 1.2e-7 away, are equal; 0.5 and 0.50001 are not.
    if (!(std::fabs(mAlphaModifier - other->mAlphaModifier) < kAlphaTolerance))
        return false;
    if (mInMemory != other->mInMemory)
        return false;
    // Only an in-memory part is identified by its bitmap object. For a file part mLoadedImage is
    // ignored, so loading the image does not change what the descriptor equals.
    return !mInMemory || mLoadedImage.Get() == other->mLoadedImage.Get();
}

bool LVisualPartDescriptor::IsSameDescription(const LVisualPartDescriptor* other) const
{
    return IsValueEqual(other) && mName.Compare(other->mName, CaseSensitivity::Insensitive) == 0;
}

bool LVisualPartDescriptor::IsBefore(const LVisualPartDescriptor* a, const LVisualPartDescriptor* b)
{
    // Null sorts before every descriptor, and nothing sorts before itself.
    if (b == nullptr || a == b)
        return false;
    if (a == nullptr)
        return true;
    // Each field decides only when all earlier ones tie. Where a type offers just a "before" test,
    // a second test for equality tells a tie from the reverse order.
    if (ImageSource::IsBefore(a->mImage, b->mImage))
        return true;
    if (!(a->mImage == b->mImage))
        return false;
    if (const int order = CompareSizes(a->mWidth, a->mHeight, b->mWidth, b->mHeight); order != 0)
        return order < 0;
    if (a->mResizeType != b->mResizeType)
        return a->mResizeType < b->mResizeType;
    const LColorizer* colorizerA = a->mColorizer.Get();
    const LColorizer* colorizerB = b->mColorizer.Get();
    // A part without a colorizer comes before one that has it; two without tie and go on to the
    // alpha modifier.
    if (colorizerA == nullptr || colorizerB == nullptr) {
        if (colorizerA != colorizerB)
            return colorizerA == nullptr;
    } else {
        if (LColorizer::IsBefore(colorizerA, colorizerB))
            return true;
        if (!colorizerA->IsSame(colorizerB))
            return false;
    }
    // Compared exactly, without the tolerance of IsValueEqual, so two descriptors of equal value
    // can still have an order here.
    if (a->mAlphaModifier != b->mAlphaModifier)
        return a->mAlphaModifier < b->mAlphaModifier;
    if (ImageSource::IsBefore(a->mMask, b->mMask))
        return true;
    if (!(a->mMask == b->mMask))
        return false;
    if (a->mInMemory != b->mInMemory)
        return !a->mInMemory;
    // The bitmap's address serves as its sort key. It cannot change or be reused while the
    // descriptor holds its reference, but the order differs between runs.
    if (a->mInMemory) {
        const auto addressA = reinterpret_cast<std::uintptr_t>(a->mLoadedImage.Get());
        const auto addressB = reinterpret_cast<std::uintptr_t>(b->mLoadedImage.Get());
        if (addressA != addressB)
            return addressA < addressB;
    }
    return a->mName < b->mName;
}

// InternAutomatic puts '*' before this text to name an unnamed descriptor, so changing the format
// changes the automatic names.
WideString LVisualPartDescriptor::ToString() const
{
    WideString text;
    if (mInMemory) {
        // The in-memory image's identity: its address, sign-extended to 64
        // bits, in upper-case hexadecimal.
        char address[32];
        const auto value = static_cast<std::uint64_t>(
            static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(mLoadedImage.Get())));
        // A 64-bit value takes at most 16 digits and the terminator, so the buffer cannot
        // overflow.
        std::snprintf(address, sizeof address, "%" PRIX64, value);
        text.AssignNarrow(address, static_cast<std::uint32_t>(std::char_traits<char>::length(address)));
    } else {
        text = mImage.ToString();
    }
    for (const std::int32_t value : {mWidth, mHeight, mResizeType}) {
        AppendText(text, u":");
        AppendInt(text, value);
    }
    AppendText(text, u":");
    // Without a colorizer the field stays empty but keeps its colons: a 16 by 8 part of resize
    // type 0 and alpha 1 has ":16:8:0::1:" between image and mask.
    if (mColorizer)
        text.Append(mColorizer->GetName());
    AppendText(text, u":");
    AppendDouble20g(text, static_cast<double>(mAlphaModifier));
    AppendText(text, u":");
    text.Append(mMask.ToString());
    return text;
}

KWRESULT LVisualPartDescriptor::ReleaseInternalReferences()
{
    // Leaves the registry before the base class drops the internal references, so that no later
    // lookup can return a descriptor on its way out.
    PartRegistry::Instance().Remove(this);
    return LRefCountedObject::ReleaseInternalReferences();
}

std::uint32_t LVisualPartDescriptor::GetRegisteredCount()
{
    return PartRegistry::Instance().GetCount();
}

// The descriptor must not be null. If its values are already registered, under an automatic or an
// explicit name, that entry comes back and the argument stays unregistered.
RCPtr<LVisualPartDescriptor> InternUnnamedPart(const RCPtr<LVisualPartDescriptor>& descriptor)
{
    return PartInterning::InternAutomatic(descriptor);
}

RCPtr<LVisualPartDescriptor> MakeNamedPartFromImage(const WideString& name, const ImageSource& image,
                                                    std::int32_t resizeType, const RCPtr<LColorizer>& colorizer,
                                                    float alphaModifier, const ImageSource& mask)
{
    // InternNamed does not check the name itself, so an unusable one has to be stopped here.
    if (!PartInterning::IsUsableName(name) || image.fileName.IsEmpty())
        return nullptr;
    // Values registered under another explicit name do not count as a match: the candidate then
    // becomes a second descriptor of the same values. Only an automatically named entry is renamed
    // and reused.
    return PartInterning::InternNamed(RCPtr<LVisualPartDescriptor>(new LVisualPartDescriptor(
        name, image, image.width, image.height, resizeType, colorizer, alphaModifier, mask)));
}

RCPtr<LVisualPartDescriptor> MakeNamedPartFromColorizer(const WideString& name, const RCPtr<LColorizer>& colorizer,
                                                        std::int32_t width, std::int32_t height,
                                                        std::int32_t resizeType, float alphaModifier,
                                                        const ImageSource& mask)
{
    if (!PartInterning::IsUsableName(name) || !colorizer)
        return nullptr;
    // There is no image to take a size from, so the caller's width and height become the natural
    // size.
    return PartInterning::InternNamed(RCPtr<LVisualPartDescriptor>(new LVisualPartDescriptor(
        name, ImageSource(), width, height, resizeType, colorizer, alphaModifier, mask)));
}

RCPtr<LVisualPartDescriptor> MakePartFromImage(const ImageSource& image, std::int32_t resizeType,
                                               const RCPtr<LColorizer>& colorizer, float alphaModifier,
                                               const ImageSource& mask)
{
    if (image.fileName.IsEmpty())
        return nullptr;
    // The empty name is a placeholder; interning replaces it with the automatic name if the
    // candidate gets registered.
    return PartInterning::InternAutomatic(RCPtr<LVisualPartDescriptor>(new LVisualPartDescriptor(
        WideString(), image, image.width, image.height, resizeType, colorizer, alphaModifier, mask)));
}

RCPtr<LVisualPartDescriptor> MakePartFromColorizer(const RCPtr<LColorizer>& colorizer, std::int32_t width,
                                                   std::int32_t height, std::int32_t resizeType,
                                                   float alphaModifier, const ImageSource& mask)
{
    if (!colorizer)
        return nullptr;
    return PartInterning::InternAutomatic(RCPtr<LVisualPartDescriptor>(new LVisualPartDescriptor(
        WideString(), ImageSource(), width, height, resizeType, colorizer, alphaModifier, mask)));
}

RCPtr<LVisualPartDescriptor> FindVisualPartDescriptor(const WideString& name, bool askStorage)
{
    // A registered descriptor wins over a stored one. The load's own result is not looked at:
    // whatever it left in the pointer is returned, null if nothing.
    return PartInterning::Find(name, askStorage);
}

std::int32_t GetPartNames(StringArray& names, bool includeAutomatic)
{
    // Clears the array first, so names the caller had in it are lost.
    return PartInterning::GetNames(names, includeAutomatic);
}

KWRESULT RenamePart(const WideString& oldName, const WideString& newName)
{
    // The new name is checked first, so a bad new name gives E_INVALIDARG even if the old one is
    // unknown. Renaming an explicit name to itself is refused as already used, and a part that is
    // stored but not registered gives E_FAIL.
    return PartInterning::Rename(oldName, newName);
}

} // namespace KW
