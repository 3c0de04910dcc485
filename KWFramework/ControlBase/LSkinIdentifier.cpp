#include "KWFramework/ControlBase/LSkinIdentifier.h"

#include "KWFramework/ControlBase/IdentifierRegistry.h"

namespace KW {

LSkinIdentifier::LSkinIdentifier(const WideString& className, const WideString& skinName)
    : mClassName(className), mSkinName(skinName)
{
    mText = className.IsEmpty() ? WideString(u"-App-:") : className + WideString(u":");
    mText += skinName;
}

RCPtr<LSkinIdentifier> LSkinIdentifier::Make(const WideString& className, const WideString& skinName)
{
    RCPtr<LSkinIdentifier> identifier(new LSkinIdentifier(className, skinName));
    IdentifierRegistry<LSkinIdentifier>& registry = IdentifierRegistry<LSkinIdentifier>::Get();
    if (LSkinIdentifier* existing = registry.Find(identifier->mText))
        return RCPtr<LSkinIdentifier>(existing);
    if (registry.Add(identifier.Get()))
        identifier->AddInternalCount();
    return identifier;
}

std::uint32_t LSkinIdentifier::GetRegisteredCount()
{
    return IdentifierRegistry<LSkinIdentifier>::Get().GetCount();
}

KWRESULT LSkinIdentifier::ReleaseInternalReferences()
{
    {
        RCPtr<LSkinIdentifier> removed;
        if (IdentifierRegistry<LSkinIdentifier>::Get().Remove(this, removed))
            DropInternalCount();
    }
    return GetInternalRefCount() == 0 && GetRefCount() == 1 ? S_OK : E_FAIL;
}

RCPtr<LSkinIdentifier>& MakeSkinIdentifier(RCPtr<LSkinIdentifier>& identifier, const WideString& className,
                                           const WideString& skinName)
{
    identifier = LSkinIdentifier::Make(className, skinName);
    return identifier;
}

RCPtr<LSkinIdentifier> MakeSkinIdentifier(const WideString& className, const WideString& skinName)
{
    return LSkinIdentifier::Make(className, skinName);
}

bool SkinIdentifierLess(const LSkinIdentifier& a, const LSkinIdentifier& b)
{
    return !(b.GetText() < a.GetText());
}

bool SkinIdentifierEqual(const LSkinIdentifier& a, const LSkinIdentifier* b)
{
    return b != nullptr && a.GetText() == b->GetText();
}

} // namespace KW
