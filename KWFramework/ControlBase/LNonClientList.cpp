#include "KWFramework/ControlBase/LNonClientList.h"

#include "KWFramework/ControlBase/ISkinItemSource.h"
#include "KWFramework/ControlBase/SkinNames.h"
#include "KWFramework/ControlBase/SkinRegistry.h"

#include <algorithm>
#include <vector>

namespace KW {

struct NonClientListRegistryAccess {
    static void SetName(LNonClientList* list, const WideString& name)
    {
        SkinRegistry<LNonClientList>::Instance().SetName(list, name);
    }
};

namespace {

using ListRegistry = SkinRegistry<LNonClientList>;

} // namespace

// The parts in docked-part order; equal parts keep the order they were given
// in. Sorted apart and stored at once: inserting each at its place moved the
// parts behind it, so a long list took quadratic time.
LNonClientList::LNonClientList(const WideString& name, const ConstRCPtrArray<LDockedPart>& parts) : mName(name)
{
    std::vector<const LDockedPart*> sorted;
    sorted.reserve(parts.GetCount());
    for (std::uint32_t i = 0; i < parts.GetCount(); ++i) {
        if (parts.GetAt(i))
            sorted.push_back(parts.GetAt(i).Get());
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const LDockedPart* a, const LDockedPart* b) { return LDockedPart::IsBefore(a, b); });
    if (sorted.empty())
        return;
    mParts.SetCount(static_cast<std::uint32_t>(sorted.size()));
    for (std::size_t i = 0; i < sorted.size(); ++i)
        mParts.GetAt(static_cast<std::uint32_t>(i)) = const_cast<LDockedPart*>(sorted[i]);
}

LNonClientList::~LNonClientList() = default;

bool LNonClientList::HasSameParts(const LNonClientList* other) const
{
    if (other == nullptr || other->mParts.GetCount() != mParts.GetCount())
        return false;
    for (std::uint32_t i = 0; i < mParts.GetCount(); ++i) {
        if (mParts.GetAt(i).Get() != other->mParts.GetAt(i).Get())
            return false;
    }
    return true;
}

bool LNonClientList::IsBefore(const LNonClientList* a, const LNonClientList* b)
{
    if (b == nullptr)
        return false;
    if (a == nullptr)
        return true;
    if (a->mParts.GetCount() != b->mParts.GetCount())
        return a->mParts.GetCount() < b->mParts.GetCount();
    for (std::uint32_t i = 0; i < a->mParts.GetCount(); ++i) {
        const LDockedPart* partA = a->mParts.GetAt(i).Get();
        const LDockedPart* partB = b->mParts.GetAt(i).Get();
        if (LDockedPart::IsBefore(partA, partB))
            return true;
        if (partA != partB)
            return false;
    }
    return a->mName.Compare(b->mName, CaseSensitivity::Insensitive) < 0;
}

WideString LNonClientList::ToString() const
{
    std::vector<WideString> texts;
    texts.reserve(mParts.GetCount());
    for (std::uint32_t i = 0; i < mParts.GetCount(); ++i)
        texts.push_back(mParts.GetAt(i)->ToString());
    std::sort(texts.begin(), texts.end(), [](const WideString& a, const WideString& b) { return a < b; });
    WideString text;
    for (const WideString& part : texts)
        text.Append(part);
    return text;
}

KWRESULT LNonClientList::ReleaseInternalReferences()
{
    ListRegistry::Instance().Remove(this);
    return LRefCountedObject::ReleaseInternalReferences();
}

const RCPtr<LNonClientList>& LNonClientList::GetEmpty()
{
    static const RCPtr<LNonClientList>* const empty =
        new RCPtr<LNonClientList>(new LNonClientList(WideString(), ConstRCPtrArray<LDockedPart>()));
    return *empty;
}

std::uint32_t LNonClientList::GetRegisteredCount()
{
    return ListRegistry::Instance().GetCount();
}

namespace {

std::uint32_t FindInsertPosition(const LNonClientList* key)
{
    return ListRegistry::Instance().UpperBound([key](const LNonClientList* entry) {
        return LNonClientList::IsBefore(entry, key) ||
               (entry->HasSameParts(key) && entry->GetName().Compare(key->GetName(), CaseSensitivity::Insensitive) == 0);
    });
}

LNonClientList* FindRegistered(const WideString& name)
{
    return ListRegistry::Instance().FindByName(name);
}

} // namespace

RCPtr<LNonClientList> MakeNonClientList(const ConstRCPtrArray<LDockedPart>& parts)
{
    ListRegistry& registry = ListRegistry::Instance();
    RCPtr<LNonClientList> list(new LNonClientList(WideString(), parts));
    const std::uint32_t position = FindInsertPosition(list.Get());
    for (const std::uint32_t index : {position - 1, position}) {
        if (index < registry.GetCount() && registry.GetAt(index)->HasSameParts(list.Get()))
            return RCPtr<LNonClientList>(registry.GetAt(index));
    }
    NonClientListRegistryAccess::SetName(list.Get(), WideString(u"*") + list->ToString());
    registry.Insert(position, list.Get());
    return list;
}

RCPtr<LNonClientList> MakeNamedNonClientList(const WideString& name, const ConstRCPtrArray<LDockedPart>& parts)
{
    if (IsAutomaticName(name) || HoldsNulCharacter(name))
        return nullptr;
    ListRegistry& registry = ListRegistry::Instance();
    RCPtr<LNonClientList> list(new LNonClientList(name, parts));
    if (name.IsEmpty())
        return list->GetCount() == 0 ? LNonClientList::GetEmpty() : RCPtr<LNonClientList>();
    if (LNonClientList* named = FindRegistered(name))
        return named->HasSameParts(list.Get()) ? RCPtr<LNonClientList>(named) : RCPtr<LNonClientList>();
    const std::uint32_t position = FindInsertPosition(list.Get());
    for (const std::uint32_t index : {position - 1, position}) {
        if (index >= registry.GetCount())
            continue;
        LNonClientList* entry = registry.GetAt(index);
        if (IsAutomaticName(entry->GetName()) && entry->HasSameParts(list.Get())) {
            NonClientListRegistryAccess::SetName(entry, name);
            return RCPtr<LNonClientList>(entry);
        }
    }
    registry.Insert(position, list.Get());
    return list;
}

RCPtr<LNonClientList> FindNonClientList(const WideString& name, bool askStorage)
{
    if (LNonClientList* found = FindRegistered(name))
        return RCPtr<LNonClientList>(found);
    RCPtr<LNonClientList> loaded;
    if (askStorage) {
        if (ISkinItemSource* source = GetCurrentSkinItemSource())
            source->LoadNonClientList(loaded, name);
    }
    return loaded;
}

std::int32_t GetNonClientListNames(StringArray& names, bool includeAutomatic)
{
    names.RemoveAll();
    const ListRegistry& registry = ListRegistry::Instance();
    for (std::uint32_t i = 0; i < registry.GetCount(); ++i) {
        const WideString& name = registry.GetAt(i)->GetName();
        if (includeAutomatic || !IsAutomaticName(name))
            names.Add(name);
    }
    StringArray stored;
    if (ISkinItemSource* source = GetCurrentSkinItemSource())
        source->GetNonClientListNames(stored);
    return CompleteNameList(names, stored);
}

KWRESULT RenameNonClientList(const WideString& oldName, const WideString& newName)
{
    if (newName.IsEmpty() || IsAutomaticName(newName) || HoldsNulCharacter(newName))
        return E_INVALIDARG;
    StringArray explicitNames;
    GetNonClientListNames(explicitNames, false);
    if (explicitNames.Find(newName) >= 0)
        return E_INVALIDARG;
    LNonClientList* list = FindRegistered(oldName);
    if (list == nullptr)
        return E_FAIL;
    NonClientListRegistryAccess::SetName(list, newName);
    return S_OK;
}

} // namespace KW
