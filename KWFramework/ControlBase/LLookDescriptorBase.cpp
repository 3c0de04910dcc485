#include "KWFramework/ControlBase/LLookDescriptorBase.h"

#include "KWFramework/ControlBase/ISkinItemSource.h"
#include "KWFramework/ControlBase/SkinNames.h"
#include "KWFramework/ControlBase/SkinRegistry.h"

namespace KW {

struct LookRegistryAccess {
    static void SetName(LLookDescriptorBase* look, const WideString& name)
    {
        SkinRegistry<LLookDescriptorBase>::Instance().SetName(look, name);
    }
};

namespace {

using LookRegistry = SkinRegistry<LLookDescriptorBase>;

// -1, 0 or 1 by an order with null first.
template <class T>
int CompareNullFirst(const T* a, const T* b)
{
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
    if (b == nullptr)
        return false;
    if (a == nullptr)
        return true;
    if (const int order = CompareNullFirst(a->mClientPart.Get(), b->mClientPart.Get()); order != 0)
        return order < 0;
    if (const int order = CompareNullFirst(a->mNonClientList.Get(), b->mNonClientList.Get()); order != 0)
        return order < 0;
    if (const int order = CompareNullFirst(a->mText.Get(), b->mText.Get()); order != 0)
        return order < 0;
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
    LookRegistry::Instance().Remove(this);
    return LRefCountedObject::ReleaseInternalReferences();
}

std::uint32_t LLookDescriptorBase::GetRegisteredCount()
{
    return LookRegistry::Instance().GetCount();
}

namespace {

// The first entry that is neither before the key nor equivalent to it with
// an equal name.
std::uint32_t FindInsertPosition(const LLookDescriptorBase* key)
{
    return LookRegistry::Instance().UpperBound([key](const LLookDescriptorBase* entry) {
        return LLookDescriptorBase::IsBefore(entry, key) ||
               (entry->HasEquivalentContent(key) && entry->GetName() == key->GetName());
    });
}

LLookDescriptorBase* FindRegistered(const WideString& name)
{
    return LookRegistry::Instance().FindByName(name);
}

} // namespace

RCPtr<LLookDescriptorBase> MakeLookDescriptorBase(const RCPtr<LDockedPart>& clientPart,
                                                  const RCPtr<LNonClientList>& nonClientList,
                                                  const RCPtr<LLookTextDescriptor>& text)
{
    if (!clientPart)
        return nullptr;
    LookRegistry& registry = LookRegistry::Instance();
    RCPtr<LLookDescriptorBase> look(new LLookDescriptorBase(WideString(), clientPart, nonClientList, text));
    const std::uint32_t position = FindInsertPosition(look.Get());
    for (const std::uint32_t index : {position - 1, position}) {
        if (index < registry.GetCount() && registry.GetAt(index)->HasEquivalentContent(look.Get()))
            return RCPtr<LLookDescriptorBase>(registry.GetAt(index));
    }
    LookRegistryAccess::SetName(look.Get(), WideString(u"*") + look->ToString());
    registry.Insert(position, look.Get());
    return look;
}

RCPtr<LLookDescriptorBase> MakeNamedLookDescriptorBase(const WideString& name, const RCPtr<LDockedPart>& clientPart,
                                                       const RCPtr<LNonClientList>& nonClientList,
                                                       const RCPtr<LLookTextDescriptor>& text)
{
    if (name.IsEmpty() || !clientPart || IsAutomaticName(name) || HoldsNulCharacter(name))
        return nullptr;
    LookRegistry& registry = LookRegistry::Instance();
    RCPtr<LLookDescriptorBase> look(new LLookDescriptorBase(name, clientPart, nonClientList, text));
    if (LLookDescriptorBase* named = FindRegistered(name)) {
        return named->HasEquivalentContent(look.Get()) ? RCPtr<LLookDescriptorBase>(named)
                                                       : RCPtr<LLookDescriptorBase>();
    }
    const std::uint32_t position = FindInsertPosition(look.Get());
    for (const std::uint32_t index : {position - 1, position}) {
        if (index >= registry.GetCount())
            continue;
        LLookDescriptorBase* entry = registry.GetAt(index);
        if (IsAutomaticName(entry->GetName()) && entry->HasEquivalentContent(look.Get())) {
            LookRegistryAccess::SetName(entry, name);
            return RCPtr<LLookDescriptorBase>(entry);
        }
    }
    registry.Insert(position, look.Get());
    return look;
}

RCPtr<LLookDescriptorBase> FindLookDescriptor(const WideString& name, bool load)
{
    if (LLookDescriptorBase* found = FindRegistered(name))
        return RCPtr<LLookDescriptorBase>(found);
    RCPtr<LLookDescriptorBase> loaded;
    if (load) {
        if (ISkinItemSource* source = GetCurrentSkinItemSource())
            source->LoadLook(loaded, name);
    }
    return loaded;
}

std::int32_t GetLookNames(StringArray& names, bool includeAutomatic)
{
    names.RemoveAll();
    const LookRegistry& registry = LookRegistry::Instance();
    for (std::uint32_t i = 0; i < registry.GetCount(); ++i) {
        const WideString& name = registry.GetAt(i)->GetName();
        if (includeAutomatic || !IsAutomaticName(name))
            names.Add(name);
    }
    StringArray stored;
    if (ISkinItemSource* source = GetCurrentSkinItemSource())
        source->GetLookNames(stored);
    return CompleteNameList(names, stored);
}

KWRESULT RenameLook(const WideString& oldName, const WideString& newName)
{
    if (newName.IsEmpty() || IsAutomaticName(newName) || HoldsNulCharacter(newName))
        return E_INVALIDARG;
    StringArray explicitNames;
    GetLookNames(explicitNames, false);
    if (explicitNames.Find(newName) >= 0)
        return E_INVALIDARG;
    LLookDescriptorBase* look = FindRegistered(oldName);
    if (look == nullptr)
        return E_FAIL;
    LookRegistryAccess::SetName(look, newName);
    return S_OK;
}

} // namespace KW
