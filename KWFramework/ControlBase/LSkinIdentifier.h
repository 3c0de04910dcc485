#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// The identity of a skin: a control class name and a skin name within it.
// Identifiers are interned by their text form ("Framework.Button:Small", or
// "-App-:Skin1" for an application skin, whose class name is empty), so two
// identifiers are equal exactly when they are the same object. The registry
// holds each once, sorted by text, with an internal reference; the last
// outside release takes it out again.
//
// GUI thread only.
class LSkinIdentifier : public virtual LRefCountedObject {
public:
    ~LSkinIdentifier() override = default;

    const WideString& GetClassName() const { return mClassName; }
    const WideString& GetSkinName() const { return mSkinName; }

    // The class name, ":" and the skin name; "-App-:" and the skin name when
    // the class name is empty.
    WideString ToString() const override { return mText; }
    const WideString& GetText() const { return mText; }

    KWRESULT ReleaseInternalReferences() override;

    // The interned identifier of the pair, made when new.
    static RCPtr<LSkinIdentifier> Make(const WideString& className, const WideString& skinName);
    // The number of identifiers registered now.
    static std::uint32_t GetRegisteredCount();

private:
    LSkinIdentifier(const WideString& className, const WideString& skinName);

    WideString mClassName;
    WideString mSkinName;
    WideString mText;
};

RCPtr<LSkinIdentifier>& MakeSkinIdentifier(RCPtr<LSkinIdentifier>& identifier, const WideString& className,
                                           const WideString& skinName);
RCPtr<LSkinIdentifier> MakeSkinIdentifier(const WideString& className, const WideString& skinName);

// The registry's order and equality: by text form, UTF-16 code units.
// SkinIdentifierLess is "less than or equal"; SkinIdentifierEqual is false
// for a null b.
bool SkinIdentifierLess(const LSkinIdentifier& a, const LSkinIdentifier& b);
bool SkinIdentifierEqual(const LSkinIdentifier& a, const LSkinIdentifier* b);

} // namespace KW
