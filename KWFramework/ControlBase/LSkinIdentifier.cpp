/*
 * Turns a class name and a skin name into one shared identifier object. Make builds the pair's
 * text, asks the registry for it and creates an identifier only when that search finds nothing.
 * The registry's reference is counted as internal, so ReleaseInternalReferences can take the
 * identifier out of the registry and then judge by the counts that are left.
 */
#include "KWFramework/ControlBase/LSkinIdentifier.h"

#include "KWFramework/ControlBase/IdentifierRegistry.h"

#include <string>
#include <string_view>

namespace KW {

namespace {

// Make's search and the constructor both use this function, so the key sought is the text stored:
// "Edit" and "Flat" give "Edit:Flat".
std::u16string TextOf(const WideString& className, const WideString& skinName)
{
    const std::u16string_view classText = className.GetView();
    std::u16string text = classText.empty() ? std::u16string(u"-App-:") : std::u16string(classText) + u':';
    text += skinName.GetView();
    return text;
}

} // namespace

LSkinIdentifier::LSkinIdentifier(const WideString& className, const WideString& skinName)
    : mClassName(className), mSkinName(skinName), mText(std::u16string_view(TextOf(className, skinName)))
{
}

RCPtr<LSkinIdentifier> LSkinIdentifier::Make(const WideString& className, const WideString& skinName)
{
    // Most pairs asked for are registered already: they are looked up by
    // their text before an identifier is made.
    IdentifierRegistry<LSkinIdentifier>& registry = IdentifierRegistry<LSkinIdentifier>::Get();
    if (LSkinIdentifier* existing = registry.Find(TextOf(className, skinName)))
        return RCPtr<LSkinIdentifier>(existing);
    RCPtr<LSkinIdentifier> identifier(new LSkinIdentifier(className, skinName));
    // The internal count is raised only when Add accepts the identifier, to pair with the single
    // drop after a successful Remove.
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
        // The inner block releases this reference before the counts are read below; S_OK then
        // means no internal reference and exactly one other are left.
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
