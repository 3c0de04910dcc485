#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <map>

namespace KW {

// The value types of creation parameters and the names their entries store.
enum CreateParamType : std::int32_t {
    CreateParamBoolean = 0,
    CreateParamInteger = 1,
    CreateParamReal = 2,
    CreateParamString = 3,
};

// E_FAIL, name untouched, for a code outside 0 to 3.
KWRESULT CreateParamTypeToName(std::int32_t type, WideString& name);
// Exact comparison; E_INVALIDARG, code untouched, for any other text.
KWRESULT CreateParamTypeFromName(const WideString& name, std::int32_t& type);

struct CreateParamEntry {
    WideString value;
    WideString typeName;

    bool operator==(const CreateParamEntry& other) const
    {
        return value == other.value && typeName == other.typeName;
    }
};

struct CreateParamIdLess {
    bool operator()(const WideString& a, const WideString& b) const { return a < b; }
};

using CreateParamMap = std::map<WideString, CreateParamEntry, CreateParamIdLess>;

// The named creation settings of a control descriptor, values stored as text
// with the name of their type. The table never converts a value.
// GUI thread only.
class LCreateParamTable : public virtual LRefCountedObject {
public:
    explicit LCreateParamTable(const CreateParamMap& entries) : mEntries(entries) {}
    LCreateParamTable(const LCreateParamTable& other) : LRefCountedObject(), mEntries(other.mEntries) {}
    ~LCreateParamTable() override = default;

    // E_INVALIDARG for an empty id. 0 when added (the id joins the known
    // ids), 1 when replaced. A type code outside 0 to 3 stores an empty name.
    KWRESULT SetEntry(const WideString& id, const WideString& value, std::int32_t type);
    // E_INVALIDARG, outputs untouched, for an empty or absent id. The type
    // code stays as the caller set it when the stored name is none of the
    // four.
    KWRESULT RemoveEntry(const WideString& id, WideString& value, std::int32_t& type);

    const CreateParamMap& GetEntries() const { return mEntries; }
    // Null when the id is absent.
    const CreateParamEntry* Find(const WideString& id) const;

    bool IsEqual(const LCreateParamTable& other) const { return mEntries == other.mEntries; }

private:
    CreateParamMap mEntries;
};

// Registers every id of the map among the known ids, then makes a table
// holding a copy of the map.
RCPtr<LCreateParamTable> MakeCreateParamTable(const CreateParamMap& entries);

// Every parameter id ever entered in a table, sorted, each once; it only
// grows. GUI thread only.
const StringArray& KnownCreateParamIds();

} // namespace KW
