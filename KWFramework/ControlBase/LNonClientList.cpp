/*
 * Puts docked parts into one canonical order and shares equal lists through a process-wide
 * registry. The constructor does the sorting, and HasSameParts and IsBefore rely on it when they
 * compare two lists position by position. The free functions build a candidate where they need one
 * and leave lookup, naming and renaming to ListInterning. The list without name and parts stays
 * outside that path and comes from GetEmpty.
 */
#include "KWFramework/ControlBase/LNonClientList.h"

#include "KWFramework/ControlBase/NamedItemInterning.h"

#include <algorithm>
#include <vector>

namespace KW {

namespace {

using ListRegistry = SkinRegistry<LNonClientList>;

// Lists of the same part objects are one list; the registry orders their
// names ignoring case.
using ListInterning =
    NamedItemInterning<LNonClientList, &LNonClientList::HasSameParts, CaseSensitivity::Insensitive,
                       &ISkinItemSource::LoadNonClientList, &ISkinItemSource::GetNonClientListNames>;

} // namespace

// The parts in docked-part order; equal parts keep the order they were given
// in. Sorted apart and stored at once: inserting each at its place moved the
// parts behind it, so a long list took quadratic time.
LNonClientList::LNonClientList(const WideString& name, const ConstRCPtrArray<LDockedPart>& parts) : mName(name)
{
    // Borrowed pointers are enough for sorting, because the caller's array holds the references
    // until mParts takes over.
    std::vector<const LDockedPart*> sorted;
    sorted.reserve(parts.GetCount());
    for (std::uint32_t i = 0; i < parts.GetCount(); ++i) {
        if (parts.GetAt(i))
            sorted.push_back(parts.GetAt(i).Get());
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const LDockedPart* a, const LDockedPart* b) { return LDockedPart::IsBefore(a, b); });
    // An array that is empty or holds just nulls leaves mParts untouched, so GetCount gives 0.
    if (sorted.empty())
        return;
    mParts.SetCount(static_cast<std::uint32_t>(sorted.size()));
    for (std::size_t i = 0; i < sorted.size(); ++i)
        mParts.GetAt(static_cast<std::uint32_t>(i)) = const_cast<LDockedPart*>(sorted[i]);
}

LNonClientList::~LNonClientList() = default;

// Compares by object identity: two separate parts with equal content make the lists different.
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
    // Testing b first makes two nulls compare as not before each other, which a strict ordering
    // needs; a lone null sorts first.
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
        // Different objects with A not before B decide against a; the next position counts just
        // when both hold the same object.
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
    // Sorting the texts makes the result independent of the part order: "b" and "a" give "ab",
    // with no separator.
    std::sort(texts.begin(), texts.end(), [](const WideString& a, const WideString& b) { return a < b; });
    WideString text;
    for (const WideString& part : texts)
        text.Append(part);
    return text;
}

KWRESULT LNonClientList::ReleaseInternalReferences()
{
    // Leaves the registry before the base class gives up the remaining references, while the
    // object is still whole.
    ListRegistry::Instance().Remove(this);
    return LRefCountedObject::ReleaseInternalReferences();
}

const RCPtr<LNonClientList>& LNonClientList::GetEmpty()
{
    // Held through a pointer that is not deleted, so the list outlives static destruction and
    // returned references stay valid until the process ends.
    static const RCPtr<LNonClientList>* const empty =
        new RCPtr<LNonClientList>(new LNonClientList(WideString(), ConstRCPtrArray<LDockedPart>()));
    return *empty;
}

std::uint32_t LNonClientList::GetRegisteredCount()
{
    return ListRegistry::Instance().GetCount();
}

RCPtr<LNonClientList> MakeNonClientList(const ConstRCPtrArray<LDockedPart>& parts)
{
    return ListInterning::InternAutomatic(RCPtr<LNonClientList>(new LNonClientList(WideString(), parts)));
}

RCPtr<LNonClientList> MakeNamedNonClientList(const WideString& name, const ConstRCPtrArray<LDockedPart>& parts)
{
    if (IsAutomaticName(name) || HoldsNulCharacter(name))
        return nullptr;
    RCPtr<LNonClientList> list(new LNonClientList(name, parts));
    // GetCount is taken after nulls were dropped, so an array of nulls with an empty name also
    // gives the shared empty list.
    if (name.IsEmpty())
        return list->GetCount() == 0 ? LNonClientList::GetEmpty() : RCPtr<LNonClientList>();
    return ListInterning::InternNamed(list);
}

RCPtr<LNonClientList> FindNonClientList(const WideString& name, bool askStorage)
{
    return ListInterning::Find(name, askStorage);
}

std::int32_t GetNonClientListNames(StringArray& names, bool includeAutomatic)
{
    return ListInterning::GetNames(names, includeAutomatic);
}

KWRESULT RenameNonClientList(const WideString& oldName, const WideString& newName)
{
    return ListInterning::Rename(oldName, newName);
}

} // namespace KW
