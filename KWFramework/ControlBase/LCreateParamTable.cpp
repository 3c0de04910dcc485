/*
 * Stores creation parameters as text with a type name, and keeps one process-wide sorted list of
 * the ids entered through SetEntry or MakeCreateParamTable. Both register ids before returning,
 * and removing an entry leaves its id in that list.
 */
#include "KWFramework/ControlBase/LCreateParamTable.h"

#include <algorithm>

namespace KW {

namespace {

// Indexed by the type code, so the order must follow CreateParamType.
constexpr const char16_t* kTypeNames[] = {u"Boolean", u"Integer", u"Real", u"String"};

StringArray& KnownIds()
{
    // Never destroyed: it outlives every table.
    static StringArray* ids = new StringArray();
    return *ids;
}

// upper_bound relies on the list being sorted, and an equal id would sit just before the position
// found. With {a, c}, adding b finds position 1, sees a before it and inserts there; adding a also
// finds 1 but returns.
void RegisterKnownId(const WideString& id)
{
    StringArray& ids = KnownIds();
    WideString* begin = ids.GetData();
    WideString* end = begin + ids.GetCount();
    WideString* position = std::upper_bound(begin, end, id);
    if (position != begin && position[-1] == id)
        return;
    ids.Insert(static_cast<std::uint32_t>(position - begin), id);
}

} // namespace

KWRESULT CreateParamTypeToName(std::int32_t type, WideString& name)
{
    if (type < 0 || type > 3)
        return E_FAIL;
    name = kTypeNames[type];
    return S_OK;
}

KWRESULT CreateParamTypeFromName(const WideString& name, std::int32_t& type)
{
    // In this order: Boolean, Real, Integer, String.
    if (name == u"Boolean")
        type = CreateParamBoolean;
    else if (name == u"Real")
        type = CreateParamReal;
    else if (name == u"Integer")
        type = CreateParamInteger;
    else if (name == u"String")
        type = CreateParamString;
    else
        return E_INVALIDARG;
    return S_OK;
}

KWRESULT LCreateParamTable::SetEntry(const WideString& id, const WideString& value, std::int32_t type)
{
    if (id.IsEmpty())
        return E_INVALIDARG;
    WideString typeName;
    CreateParamTypeToName(type, typeName);
    const auto found = mEntries.find(id);
    if (found == mEntries.end()) {
        mEntries.emplace(id, CreateParamEntry{value, typeName});
        RegisterKnownId(id);
        return S_OK;
    }
    found->second = CreateParamEntry{value, typeName};
    return S_FALSE;
}

KWRESULT LCreateParamTable::RemoveEntry(const WideString& id, WideString& value, std::int32_t& type)
{
    if (id.IsEmpty())
        return E_INVALIDARG;
    const auto found = mEntries.find(id);
    if (found == mEntries.end())
        return E_INVALIDARG;
    // Copied out before erase, which destroys the entry.
    value = found->second.value;
    CreateParamTypeFromName(found->second.typeName, type);
    mEntries.erase(found);
    return S_OK;
}

// The pointer leads into the map: it stays valid until that id is removed, and a later SetEntry
// changes the entry behind it.
const CreateParamEntry* LCreateParamTable::Find(const WideString& id) const
{
    const auto found = mEntries.find(id);
    return found == mEntries.end() ? nullptr : &found->second;
}

RCPtr<LCreateParamTable> MakeCreateParamTable(const CreateParamMap& entries)
{
    // The table's constructor does not register ids, so it is done here.
    for (const auto& entry : entries)
        RegisterKnownId(entry.first);
    return RCPtr<LCreateParamTable>(new LCreateParamTable(entries));
}

// Returns the live list, so positions shift when a new id is inserted.
const StringArray& KnownCreateParamIds()
{
    return KnownIds();
}

} // namespace KW
