#pragma once

#include "KWFramework/ControlBase/ISkinItemSource.h"
#include "KWFramework/ControlBase/SkinNames.h"
#include "KWFramework/ControlBase/SkinRegistry.h"
#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// How the named skin items (colorizers, part descriptors, non-client lists,
// looks) are interned in their registry, found, listed and renamed. An item
// of a given value is one object: named explicitly, or automatically with '*'
// and its text form; a named make adopts an automatically named item of its
// value, so every holder of that item sees the name.
//
// What differs between the kinds of item:
//   kHasSameValue: whether two items describe the same thing, whatever their
//     names;
//   kNameCase: how the registry's order compares the names of two items of
//     the same value;
//   kLoad, kGetStoredNames: the skin item source's members that load an item
//     of a name and list the stored names; only Find, GetNames and Rename
//     use them, so a kind that no source stores leaves them out.
//
// GUI thread only, as the registry.
template <class T, bool (T::*kHasSameValue)(const T*) const, CaseSensitivity kNameCase, auto kLoad = nullptr,
          auto kGetStoredNames = nullptr>
class NamedItemInterning {
public:
    using Registry = SkinRegistry<T>;

    // Not empty, not automatic and without a NUL character.
    static bool IsUsableName(const WideString& name)
    {
        return !name.IsEmpty() && !IsAutomaticName(name) && !HoldsNulCharacter(name);
    }

    // The registered item of the candidate's value, whatever its name; when
    // there is none, the candidate, named '*' and its text form and
    // registered.
    static RCPtr<T> InternAutomatic(const RCPtr<T>& candidate)
    {
        Registry& registry = Registry::Instance();
        const std::uint32_t position = FindInsertPosition(candidate.Get());
        for (const std::uint32_t index : {position - 1, position}) {
            if (index < registry.GetCount() && HasSameValue(registry.GetAt(index), candidate.Get()))
                return RCPtr<T>(registry.GetAt(index));
        }
        registry.SetName(candidate.Get(), WideString(u"*") + candidate->ToString());
        registry.Insert(position, candidate.Get());
        return candidate;
    }

    // The candidate carries a usable name. The registered item of that name
    // when it has the candidate's value, and null when it has another (a
    // name never stands for two values); else an automatically named item of
    // that value, which takes the name and keeps its place; else the
    // candidate, registered.
    static RCPtr<T> InternNamed(const RCPtr<T>& candidate)
    {
        Registry& registry = Registry::Instance();
        const WideString& name = candidate->GetName();
        if (T* named = registry.FindByName(name))
            return HasSameValue(named, candidate.Get()) ? RCPtr<T>(named) : RCPtr<T>();
        const std::uint32_t position = FindInsertPosition(candidate.Get());
        for (const std::uint32_t index : {position - 1, position}) {
            if (index >= registry.GetCount())
                continue;
            T* entry = registry.GetAt(index);
            if (IsAutomaticName(entry->GetName()) && HasSameValue(entry, candidate.Get())) {
                registry.SetName(entry, name);
                return RCPtr<T>(entry);
            }
        }
        registry.Insert(position, candidate.Get());
        return candidate;
    }

    // The registered item of exactly that name; when there is none and
    // askStorage is set, the one the current skin item source loads; else
    // null.
    static RCPtr<T> Find(const WideString& name, bool askStorage)
    {
        if (T* found = Registry::Instance().FindByName(name))
            return RCPtr<T>(found);
        RCPtr<T> loaded;
        if (askStorage) {
            if (ISkinItemSource* source = GetCurrentSkinItemSource())
                (source->*kLoad)(loaded, name);
        }
        return loaded;
    }

    // The names of the registered items (automatic ones only when asked) and
    // of the stored ones, each once, sorted; the result is the count.
    static std::int32_t GetNames(StringArray& names, bool includeAutomatic)
    {
        names.RemoveAll();
        const Registry& registry = Registry::Instance();
        for (std::uint32_t i = 0; i < registry.GetCount(); ++i) {
            const WideString& name = registry.GetAt(i)->GetName();
            if (includeAutomatic || !IsAutomaticName(name))
                names.Add(name);
        }
        StringArray stored;
        if (ISkinItemSource* source = GetCurrentSkinItemSource())
            (source->*kGetStoredNames)(stored);
        return CompleteNameList(names, stored);
    }

    // E_INVALIDARG for a new name that is not usable or is an explicit name
    // already registered or stored; E_FAIL when no registered item has the
    // old name (nothing is loaded); else 0.
    static KWRESULT Rename(const WideString& oldName, const WideString& newName)
    {
        if (!IsUsableName(newName))
            return E_INVALIDARG;
        StringArray explicitNames;
        GetNames(explicitNames, false);
        if (explicitNames.Find(newName) >= 0)
            return E_INVALIDARG;
        T* item = Registry::Instance().FindByName(oldName);
        if (item == nullptr)
            return E_FAIL;
        Registry::Instance().SetName(item, newName);
        return S_OK;
    }

private:
    static bool HasSameValue(const T* entry, const T* key) { return (entry->*kHasSameValue)(key); }

    // The first position whose entry is neither before the key nor of its
    // value with the same name.
    static std::uint32_t FindInsertPosition(const T* key)
    {
        return Registry::Instance().UpperBound([key](const T* entry) {
            return T::IsBefore(entry, key) ||
                   (HasSameValue(entry, key) && entry->GetName().Compare(key->GetName(), kNameCase) == 0);
        });
    }
};

} // namespace KW
