/*
 * Builds control identifiers and keeps one shared instance per text form in a registry. Make
 * builds a full candidate first, because the registry is searched with an object, and drops it if
 * an equal one is already there. A newly registered identifier gets an internal count, which
 * ReleaseInternalReferences takes back when it removes the entry.
 */
#include "KWFramework/ControlBase/LControlIdentifier.h"

#include "KWFramework/ControlBase/IdentifierRegistry.h"

#include <string>
#include <string_view>

namespace KW {

LControlIdentifier::LControlIdentifier(const WideString& instanceName, const RCPtr<LSkinIdentifier>& owner)
    : mInstanceName(instanceName), mOwner(owner)
{
    std::u16string text(owner->GetText().GetView());
    text += u':';
    text += instanceName.GetView();
    mText = WideString(std::u16string_view(text));
}

RCPtr<LControlIdentifier> LControlIdentifier::Make(const WideString& ownerClass, const WideString& ownerSkin,
                                                   const WideString& instanceName)
{
    if (instanceName.IsEmpty())
        return nullptr;
    RCPtr<LControlIdentifier> identifier(
        new LControlIdentifier(instanceName, LSkinIdentifier::Make(ownerClass, ownerSkin)));
    LControlIdentifier* registered = IdentifierRegistry<LControlIdentifier>::Get().FindOrAdd(identifier.Get());
    if (registered != identifier.Get())
        return RCPtr<LControlIdentifier>(registered);
    identifier->AddInternalCount();
    return identifier;
}

std::uint32_t LControlIdentifier::GetRegisteredCount()
{
    return IdentifierRegistry<LControlIdentifier>::Get().GetCount();
}

KWRESULT LControlIdentifier::ReleaseInternalReferences()
{
    {
        // The inner scope matters: it lets go of the reference in removed before the counts are
        // read. Success then means no internal count and a single remaining reference; one more
        // holder gives E_FAIL, although the entry is already gone.
        RCPtr<LControlIdentifier> removed;
        if (IdentifierRegistry<LControlIdentifier>::Get().Remove(this, removed))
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
