/*
 * Defines look content by its client part, non-client list and text placement, and hands creation,
 * lookup, naming and renaming to the interning helper over one shared registry. The Make functions
 * build a candidate object and pass it on, and the caller must use the returned pointer, since
 * that may be an older look of equivalent content. HasEquivalentContent decides that match without
 * the name, while IsBefore gives the sort order and does use it. A look leaves the registry
 * through ReleaseInternalReferences.
 */
#include "KWFramework/ControlBase/LLookDescriptorBase.h"

#include "KWFramework/ControlBase/NamedItemInterning.h"

namespace KW {

namespace {

using LookRegistry = SkinRegistry<LLookDescriptorBase>;

// Looks of equivalent content are one look, whatever their names.
using LookInterning = NamedItemInterning<LLookDescriptorBase, &LLookDescriptorBase::HasEquivalentContent,
                                         CaseSensitivity::Sensitive, &ISkinItemSource::LoadLook,
                                         &ISkinItemSource::GetLookNames>;

// -1, 0 or 1 by an order with null first.
template <class T>
int CompareNullFirst(const T* a, const T* b)
{
    // Needs both directions of IsBefore: if neither object comes before the other they tie, and
    // the caller moves on to its next key.
    if (T::IsBefore(a, b))
        return -1;
    if (T::IsBefore(b, a))
        return 1;
    return 0;
}

} // namespace

LLookDescriptorBase::LLookDescriptorBase(const WideString& name, const RCPtr<LDockedPart>& clientPart,
                                         const RCPtr<LNonClientList>& nonClientList,
                                         const RCPtr<LLookTextDescriptor>& text)
    : mName(name), mClientPart(clientPart), mNonClientList(nonClientList), mText(text)
{
}

LLookDescriptorBase::~LLookDescriptorBase() = default;

bool LLookDescriptorBase::HasEquivalentContent(const LLookDescriptorBase* other) const
{
    if (other == nullptr)
        return false;
    // Two null parts skip the comparison. If only this look's part is null, the second test fails
    // the match before the pointer is used; if only the other's is null, IsEqual receives null and
    // has to answer false. The list and the text below follow the same pattern.
    if ((mClientPart || other->mClientPart) && (!mClientPart || !mClientPart->IsEqual(other->mClientPart.Get())))
        return false;
    if ((mNonClientList || other->mNonClientList) &&
        (!mNonClientList || !mNonClientList->HasSameParts(other->mNonClientList.Get())))
        return false;
    if ((mText || other->mText) && (!mText || !mText->IsEqual(other->mText.Get())))
        return false;
    return true;
}

bool LLookDescriptorBase::IsBefore(const LLookDescriptorBase* a, const LLookDescriptorBase* b)
{
    // Testing b first makes two nulls compare as false, which a strict ordering needs, and leaves
    // both pointers usable below.
    if (b == nullptr)
        return false;
    if (a == nullptr)
        return true;
    // A later key counts only when all earlier ones tie. With equal client parts and a list only
    // in b, the order is -1 and a comes first, whatever the texts and names are.
    if (const int order = CompareNullFirst(a->mClientPart.Get(), b->mClientPart.Get()); order != 0)
        return order < 0;
    if (const int order = CompareNullFirst(a->mNonClientList.Get(), b->mNonClientList.Get()); order != 0)
        return order < 0;
    if (const int order = CompareNullFirst(a->mText.Get(), b->mText.Get()); order != 0)
        return order < 0;
    // The name breaks the tie between looks whose parts all compare the same.
    return a->mName < b->mName;
}

WideString LLookDescriptorBase::ToString() const
{
    WideString text;
    if (mClientPart)
        text = mClientPart->ToString();
    if (mNonClientList) {
        text.Append(WideString(u":"));
        text.Append(mNonClientList->GetName());
    }
    if (mText) {
        text.Append(WideString(u":"));
        text.Append(mText->ToString());
    }
    return text;
}

KWRESULT LLookDescriptorBase::ReleaseInternalReferences()
{
    // Takes the look out of the registry before the base class finishes the release, so the
    // registry does not keep an entry for an object on its way out.
    LookRegistry::Instance().Remove(this);
    return LRefCountedObject::ReleaseInternalReferences();
}

std::uint32_t LLookDescriptorBase::GetRegisteredCount()
{
    return LookRegistry::Instance().GetCount();
}

RCPtr<LLookDescriptorBase> MakeLookDescriptorBase(const RCPtr<LDockedPart>& clientPart,
                                                  const RCPtr<LNonClientList>& nonClientList,
                                                  const RCPtr<LLookTextDescriptor>& text)
{
    if (!clientPart)
        return nullptr;
    // The empty name marks the candidate as not explicitly named. If an equivalent look is
    // registered, that one comes back and the candidate is freed with its last reference.
    return LookInterning::InternAutomatic(
        RCPtr<LLookDescriptorBase>(new LLookDescriptorBase(WideString(), clientPart, nonClientList, text)));
}

RCPtr<LLookDescriptorBase> MakeNamedLookDescriptorBase(const WideString& name, const RCPtr<LDockedPart>& clientPart,
                                                       const RCPtr<LNonClientList>& nonClientList,
                                                       const RCPtr<LLookTextDescriptor>& text)
{
    // Refused before anything is built, so a bad name or a missing client part leaves the registry
    // unchanged.
    if (!clientPart || !LookInterning::IsUsableName(name))
        return nullptr;
    return LookInterning::InternNamed(
        RCPtr<LLookDescriptorBase>(new LLookDescriptorBase(name, clientPart, nonClientList, text)));
}

RCPtr<LLookDescriptorBase> FindLookDescriptor(const WideString& name, bool load)
{
    return LookInterning::Find(name, load);
}

std::int32_t GetLookNames(StringArray& names, bool includeAutomatic)
{
    return LookInterning::GetNames(names, includeAutomatic);
}

KWRESULT RenameLook(const WideString& oldName, const WideString& newName)
{
    return LookInterning::Rename(oldName, newName);
}

} // namespace KW
