#include "KWFramework/ControlBase/LSkinIdentifier.h"

#include "KWFramework/ControlBase/IdentifierRegistry.h"

namespace KW {

namespace {

WideString TextOf(const WideString& className, const WideString& skinName)
{
    WideString text = className.IsEmpty() ? WideString(u"-App-:") : className + WideString(u":");
    text += skinName;
    return text;
}

} // namespace

LSkinIdentifier::LSkinIdentifier(const WideString& className, const WideString& skinName)
    : mClassName(className), mSkinName(skinName), mText(TextOf(className, skinName))
{
}

RCPtr<LSkinIdentifier> LSkinIdentifier::Make(const WideString& className, const WideString& skinName)
{
    // Most pairs asked for are registered already: they are looked up by
    // their text before an identifier is made.
    IdentifierRegistry<LSkinIdentifier>& registry = IdentifierRegistry<LSkinIdentifier>::Get();
    if (LSkinIdentifier* existing = registry.Find(TextOf(className, skinName).GetView()))
        return RCPtr<LSkinIdentifier>(existing);
    RCPtr<LSkinIdentifier> identifier(new LSkinIdentifier(className, skinName));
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
