/*
 * Pairs a shared base look with per-entry overrides and keeps the process-wide flag that blocks
 * new entries. Clone goes through Create, so a null base look or a set flag stops both.
 * GetBaseParts reads the base look alone and never mixes the overrides in.
 */
#include "KWFramework/ControlBase/LLookDescriptor.h"

namespace KW {

namespace {

bool gLookUnderConstruction = false;

} // namespace

void SetLookUnderConstruction(bool underConstruction)
{
    gLookUnderConstruction = underConstruction;
}

bool IsLookUnderConstruction()
{
    return gLookUnderConstruction;
}

LLookDescriptor::~LLookDescriptor() = default;

RCPtr<LLookDescriptor> LLookDescriptor::Create(const RCPtr<LLookDescriptorBase>& baseLook)
{
    if (!baseLook || IsLookUnderConstruction())
        return nullptr;
    return RCPtr<LLookDescriptor>(new LLookDescriptor(baseLook));
}

RCPtr<LLookDescriptor> LLookDescriptor::Clone(bool dropOverrides) const
{
    RCPtr<LLookDescriptor> copy = Create(mBaseLook);
    // Create can return null, hence the test. The copy shares the override objects with this
    // entry; only the pointers are copied.
    if (copy && !dropOverrides)
        copy->SetParts(mClientPart, mNonClientList, mText);
    return copy;
}

KWRESULT LLookDescriptor::SetParts(const RCPtr<LDockedPart>& clientPart, const RCPtr<LNonClientList>& nonClientList,
                                   const RCPtr<LLookTextDescriptor>& text)
{
    mClientPart = clientPart;
    mNonClientList = nonClientList;
    mText = text;
    return S_OK;
}

KWRESULT LLookDescriptor::GetBaseParts(RCPtr<LDockedPart>& clientPart, RCPtr<LNonClientList>& nonClientList,
                                       RCPtr<LLookTextDescriptor>& text) const
{
    const LLookDescriptorBase* base = mBaseLook.Get();
    // Assigns only when the pointers differ, so an output that already holds the same object is
    // left untouched. Without a base look the source is a null pointer, which clears the output.
    const auto copy = [](auto& to, const auto& from) {
        if (to.Get() != from.Get())
            to = from;
    };
    copy(clientPart, base ? base->GetClientPart() : RCPtr<LDockedPart>());
    copy(nonClientList, base ? base->GetNonClientList() : RCPtr<LNonClientList>());
    copy(text, base ? base->GetText() : RCPtr<LLookTextDescriptor>());
    return S_OK;
}

WideString LLookDescriptor::ToString() const
{
    return mBaseLook ? mBaseLook->ToString() : WideString();
}

} // namespace KW
