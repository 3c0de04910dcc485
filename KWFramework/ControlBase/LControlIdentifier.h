#pragma once

#include "KWFramework/ControlBase/LSkinIdentifier.h"

namespace KW {

// The identity of a control instance: its name within its owner and the
// owner's skin identifier. Interned by text form, the owner's text, ":" and
// the instance name ("-App-:Skin1:mainControl"), like skin identifiers.
//
// GUI thread only.
class LControlIdentifier : public virtual LRefCountedObject {
public:
    ~LControlIdentifier() override = default;

    const WideString& GetInstanceName() const { return mInstanceName; }
    const RCPtr<LSkinIdentifier>& GetOwnerSkinIdentifier() const { return mOwner; }
    const WideString& GetOwnerClassName() const { return mOwner->GetClassName(); }
    const WideString& GetOwnerSkinName() const { return mOwner->GetSkinName(); }

    WideString ToString() const override { return mText; }
    const WideString& GetText() const { return mText; }

    KWRESULT ReleaseInternalReferences() override;

    // Null for an empty instance name; else the interned identifier.
    static RCPtr<LControlIdentifier> Make(const WideString& ownerClass, const WideString& ownerSkin,
                                          const WideString& instanceName);
    static std::uint32_t GetRegisteredCount();

private:
    LControlIdentifier(const WideString& instanceName, const RCPtr<LSkinIdentifier>& owner);

    WideString mInstanceName;
    RCPtr<LSkinIdentifier> mOwner;
    WideString mText;
};

RCPtr<LControlIdentifier> MakeControlIdentifier(const WideString& ownerClass, const WideString& ownerSkin,
                                                const WideString& instanceName);

// The instance name of the root of an application skin.
inline constexpr const char16_t* kRootInstanceName = u"-Root-";
// The class name that stands for an application skin's owner.
inline constexpr const char16_t* kAppOwnerClass = u"-App-";

} // namespace KW
