#pragma once

#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/LTaggableObject.h"

namespace KW {

// One entry of a skin's look list: a base look and three optional part
// overrides (client part, non-client list, text placement), null after
// creation. Entries are not registered. The null pointer is the shared
// default look descriptor. GUI thread only.
class LLookDescriptor : public LTaggableObject {
public:
    // A new entry over the base look; the shared default (null) for a null
    // base look, and while a skin reader has a look under construction.
    static RCPtr<LLookDescriptor> Create(const RCPtr<LLookDescriptorBase>& baseLook);

    // A new entry over the same base look, with this entry's overrides
    // unless dropOverrides is set; null under the conditions of Create.
    RCPtr<LLookDescriptor> Clone(bool dropOverrides) const;

    // Sets the three overrides (null allowed); 0.
    KWRESULT SetParts(const RCPtr<LDockedPart>& clientPart, const RCPtr<LNonClientList>& nonClientList,
                      const RCPtr<LLookTextDescriptor>& text);

    // Copies the base look's client part, non-client list and text into the
    // three pointers (all null without a base look); 0.
    KWRESULT GetBaseParts(RCPtr<LDockedPart>& clientPart, RCPtr<LNonClientList>& nonClientList,
                          RCPtr<LLookTextDescriptor>& text) const;

    const RCPtr<LLookDescriptorBase>& GetBaseLook() const { return mBaseLook; }
    const RCPtr<LDockedPart>& GetClientPartOverride() const { return mClientPart; }
    const RCPtr<LNonClientList>& GetNonClientListOverride() const { return mNonClientList; }
    const RCPtr<LLookTextDescriptor>& GetTextOverride() const { return mText; }

    // The base look's text form.
    WideString ToString() const override;

    ~LLookDescriptor() override;

private:
    explicit LLookDescriptor(const RCPtr<LLookDescriptorBase>& baseLook) : mBaseLook(baseLook) {}

    RCPtr<LLookDescriptorBase> mBaseLook;
    RCPtr<LDockedPart> mClientPart;
    RCPtr<LNonClientList> mNonClientList;
    RCPtr<LLookTextDescriptor> mText;
};

// The process-wide mark that a skin reader is building a look: while it is
// set, LLookDescriptor::Create and Clone and the merge of look lists give the
// shared default look descriptor. Only the XML skin reader sets it.
void SetLookUnderConstruction(bool underConstruction);
bool IsLookUnderConstruction();

} // namespace KW
