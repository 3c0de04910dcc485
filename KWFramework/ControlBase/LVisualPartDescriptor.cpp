#include "KWFramework/ControlBase/LVisualPartDescriptor.h"

#include "KWFramework/ControlBase/ISkinItemSource.h"
#include "KWFramework/ControlBase/SkinNames.h"
#include "KWFramework/ControlBase/LVisualPart.h"
#include "KWFramework/ControlBase/SkinRegistry.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"

#include <cinttypes>
#include <cstdio>

#include <cmath>

namespace KW {

struct VisualPartRegistryAccess {
    static void SetName(LVisualPartDescriptor* descriptor, const WideString& name)
    {
        SkinRegistry<LVisualPartDescriptor>::Instance().SetName(descriptor, name);
    }
};

namespace {

using PartRegistry = SkinRegistry<LVisualPartDescriptor>;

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
    if (!image.fileName.IsEmpty()) {
        mWidth = image.width;
        mHeight = image.height;
    }
}

LVisualPartDescriptor::~LVisualPartDescriptor() = default;

bool LVisualPartDescriptor::IsValueEqual(const LVisualPartDescriptor* other) const
{
    if (other == nullptr)
        return false;
    if (!(mImage == other->mImage) || mWidth != other->mWidth || mHeight != other->mHeight ||
        mResizeType != other->mResizeType || !(mMask == other->mMask))
        return false;
    if (mColorizer || other->mColorizer) {
        if (!mColorizer || !mColorizer->IsValueEqual(other->mColorizer.Get()))
            return false;
    }
    if (!(std::fabs(mAlphaModifier - other->mAlphaModifier) < kAlphaTolerance))
        return false;
    if (mInMemory != other->mInMemory)
        return false;
    return !mInMemory || mLoadedImage.Get() == other->mLoadedImage.Get();
}

bool LVisualPartDescriptor::IsSameDescription(const LVisualPartDescriptor* other) const
{
    return IsValueEqual(other) && mName.Compare(other->mName, CaseSensitivity::Insensitive) == 0;
}

bool LVisualPartDescriptor::IsBefore(const LVisualPartDescriptor* a, const LVisualPartDescriptor* b)
{
    if (b == nullptr || a == b)
        return false;
    if (a == nullptr)
        return true;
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
    if (colorizerA == nullptr || colorizerB == nullptr) {
        if (colorizerA != colorizerB)
            return colorizerA == nullptr;
    } else {
        if (LColorizer::IsBefore(colorizerA, colorizerB))
            return true;
        if (!colorizerA->IsSame(colorizerB))
            return false;
    }
    if (a->mAlphaModifier != b->mAlphaModifier)
        return a->mAlphaModifier < b->mAlphaModifier;
    if (ImageSource::IsBefore(a->mMask, b->mMask))
        return true;
    if (!(a->mMask == b->mMask))
        return false;
    if (a->mInMemory != b->mInMemory)
        return !a->mInMemory;
    if (a->mInMemory) {
        const auto addressA = reinterpret_cast<std::uintptr_t>(a->mLoadedImage.Get());
        const auto addressB = reinterpret_cast<std::uintptr_t>(b->mLoadedImage.Get());
        if (addressA != addressB)
            return addressA < addressB;
    }
    return a->mName < b->mName;
}

WideString LVisualPartDescriptor::ToString() const
{
    WideString text;
    if (mInMemory) {
        // The in-memory image's identity: its address, sign-extended to 64
        // bits, in upper-case hexadecimal.
        char address[32];
        const auto value = static_cast<std::uint64_t>(
            static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(mLoadedImage.Get())));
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
    PartRegistry::Instance().Remove(this);
    return LRefCountedObject::ReleaseInternalReferences();
}

std::uint32_t LVisualPartDescriptor::GetRegisteredCount()
{
    return PartRegistry::Instance().GetCount();
}

namespace {

std::uint32_t FindInsertPosition(const LVisualPartDescriptor* key)
{
    return PartRegistry::Instance().UpperBound([key](const LVisualPartDescriptor* entry) {
        return LVisualPartDescriptor::IsBefore(entry, key) || entry->IsSameDescription(key);
    });
}

LVisualPartDescriptor* FindRegistered(const WideString& name)
{
    return PartRegistry::Instance().FindByName(name);
}

RCPtr<LVisualPartDescriptor> InternNamed(const RCPtr<LVisualPartDescriptor>& descriptor)
{
    PartRegistry& registry = PartRegistry::Instance();
    const WideString& name = descriptor->GetName();
    if (LVisualPartDescriptor* named = FindRegistered(name)) {
        return named->IsValueEqual(descriptor.Get()) ? RCPtr<LVisualPartDescriptor>(named)
                                                     : RCPtr<LVisualPartDescriptor>();
    }
    const std::uint32_t position = FindInsertPosition(descriptor.Get());
    for (const std::uint32_t index : {position - 1, position}) {
        if (index >= registry.GetCount())
            continue;
        LVisualPartDescriptor* entry = registry.GetAt(index);
        if (IsAutomaticName(entry->GetName()) && entry->IsValueEqual(descriptor.Get())) {
            VisualPartRegistryAccess::SetName(entry, name);
            return RCPtr<LVisualPartDescriptor>(entry);
        }
    }
    registry.Insert(position, descriptor.Get());
    return descriptor;
}

RCPtr<LVisualPartDescriptor> InternUnnamed(const RCPtr<LVisualPartDescriptor>& descriptor)
{
    PartRegistry& registry = PartRegistry::Instance();
    const std::uint32_t position = FindInsertPosition(descriptor.Get());
    for (const std::uint32_t index : {position - 1, position}) {
        if (index < registry.GetCount() && registry.GetAt(index)->IsValueEqual(descriptor.Get()))
            return RCPtr<LVisualPartDescriptor>(registry.GetAt(index));
    }
    VisualPartRegistryAccess::SetName(descriptor.Get(), WideString(u"*") + descriptor->ToString());
    registry.Insert(position, descriptor.Get());
    return descriptor;
}

} // namespace

RCPtr<LVisualPartDescriptor> InternUnnamedPart(const RCPtr<LVisualPartDescriptor>& descriptor)
{
    return InternUnnamed(descriptor);
}

namespace {

bool IsUsableName(const WideString& name)
{
    return !name.IsEmpty() && !IsAutomaticName(name) && !HoldsNulCharacter(name);
}

} // namespace

RCPtr<LVisualPartDescriptor> MakeNamedPartFromImage(const WideString& name, const ImageSource& image,
                                                    std::int32_t resizeType, const RCPtr<LColorizer>& colorizer,
                                                    float alphaModifier, const ImageSource& mask)
{
    if (!IsUsableName(name) || image.fileName.IsEmpty())
        return nullptr;
    return InternNamed(RCPtr<LVisualPartDescriptor>(new LVisualPartDescriptor(
        name, image, image.width, image.height, resizeType, colorizer, alphaModifier, mask)));
}

RCPtr<LVisualPartDescriptor> MakeNamedPartFromColorizer(const WideString& name, const RCPtr<LColorizer>& colorizer,
                                                        std::int32_t width, std::int32_t height,
                                                        std::int32_t resizeType, float alphaModifier,
                                                        const ImageSource& mask)
{
    if (!IsUsableName(name) || !colorizer)
        return nullptr;
    return InternNamed(RCPtr<LVisualPartDescriptor>(new LVisualPartDescriptor(
        name, ImageSource(), width, height, resizeType, colorizer, alphaModifier, mask)));
}

RCPtr<LVisualPartDescriptor> MakePartFromImage(const ImageSource& image, std::int32_t resizeType,
                                               const RCPtr<LColorizer>& colorizer, float alphaModifier,
                                               const ImageSource& mask)
{
    if (image.fileName.IsEmpty())
        return nullptr;
    return InternUnnamed(RCPtr<LVisualPartDescriptor>(new LVisualPartDescriptor(
        WideString(), image, image.width, image.height, resizeType, colorizer, alphaModifier, mask)));
}

RCPtr<LVisualPartDescriptor> MakePartFromColorizer(const RCPtr<LColorizer>& colorizer, std::int32_t width,
                                                   std::int32_t height, std::int32_t resizeType,
                                                   float alphaModifier, const ImageSource& mask)
{
    if (!colorizer)
        return nullptr;
    return InternUnnamed(RCPtr<LVisualPartDescriptor>(new LVisualPartDescriptor(
        WideString(), ImageSource(), width, height, resizeType, colorizer, alphaModifier, mask)));
}

RCPtr<LVisualPartDescriptor> FindVisualPartDescriptor(const WideString& name, bool askStorage)
{
    if (LVisualPartDescriptor* found = FindRegistered(name))
        return RCPtr<LVisualPartDescriptor>(found);
    RCPtr<LVisualPartDescriptor> loaded;
    if (askStorage) {
        if (ISkinItemSource* source = GetCurrentSkinItemSource())
            source->LoadPart(loaded, name);
    }
    return loaded;
}

std::int32_t GetPartNames(StringArray& names, bool includeAutomatic)
{
    names.RemoveAll();
    const PartRegistry& registry = PartRegistry::Instance();
    for (std::uint32_t i = 0; i < registry.GetCount(); ++i) {
        const WideString& name = registry.GetAt(i)->GetName();
        if (includeAutomatic || !IsAutomaticName(name))
            names.Add(name);
    }
    StringArray stored;
    if (ISkinItemSource* source = GetCurrentSkinItemSource())
        source->GetPartNames(stored);
    return CompleteNameList(names, stored);
}

KWRESULT RenamePart(const WideString& oldName, const WideString& newName)
{
    if (!IsUsableName(newName))
        return E_INVALIDARG;
    StringArray explicitNames;
    GetPartNames(explicitNames, false);
    if (explicitNames.Find(newName) >= 0)
        return E_INVALIDARG;
    LVisualPartDescriptor* descriptor = FindRegistered(oldName);
    if (descriptor == nullptr)
        return E_FAIL;
    VisualPartRegistryAccess::SetName(descriptor, newName);
    return S_OK;
}

} // namespace KW
