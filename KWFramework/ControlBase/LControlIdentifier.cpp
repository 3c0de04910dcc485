#include "KWFramework/ControlBase/LControlIdentifier.h"

#include "KWFramework/ControlBase/IdentifierRegistry.h"

namespace KW {

LControlIdentifier::LControlIdentifier(const WideString& instanceName, const RCPtr<LSkinIdentifier>& owner)
    : mInstanceName(instanceName), mOwner(owner)
{
    mText = owner->GetText() + WideString(u":") + instanceName;
}

RCPtr<LControlIdentifier> LControlIdentifier::Make(const WideString& ownerClass, const WideString& ownerSkin,
                                                   const WideString& instanceName)
{
    if (instanceName.IsEmpty())
        return nullptr;
    RCPtr<LControlIdentifier> identifier(
        new LControlIdentifier(instanceName, LSkinIdentifier::Make(ownerClass, ownerSkin)));
    RCPtrArray<LControlIdentifier>& registry = IdentifierRegistry::Get<LControlIdentifier>();
    const std::uint32_t position = IdentifierRegistry::UpperBound(registry, identifier->mText);
    if (LControlIdentifier* existing = IdentifierRegistry::FindEqual(registry, position, identifier->mText))
        return RCPtr<LControlIdentifier>(existing);
    if (registry.Insert(position, identifier) >= 0)
        identifier->AddInternalCount();
    return identifier;
}

std::uint32_t LControlIdentifier::GetRegisteredCount()
{
    return IdentifierRegistry::Get<LControlIdentifier>().GetCount();
}

KWRESULT LControlIdentifier::ReleaseInternalReferences()
{
    RCPtrArray<LControlIdentifier>& registry = IdentifierRegistry::Get<LControlIdentifier>();
    const std::int32_t index = registry.IndexOf(this);
    if (index >= 0) {
        RCPtr<LControlIdentifier> removed;
        registry.RemoveItem(static_cast<std::uint32_t>(index), removed);
        DropInternalCount();
    }
    return GetInternalRefCount() == 0 && GetRefCount() == 1 ? S_OK : E_FAIL;
}

RCPtr<LControlIdentifier> MakeControlIdentifier(const WideString& ownerClass, const WideString& ownerSkin,
                                                const WideString& instanceName)
{
    return LControlIdentifier::Make(ownerClass, ownerSkin, instanceName);
}

} // namespace KW
