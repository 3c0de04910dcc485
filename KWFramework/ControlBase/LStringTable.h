#pragma once

#include "KWFramework/ControlBase/StringTableEntry.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/Array.h"
#include "KWFramework/Utilities/Storage/Pair.h"

#include <cstdint>

namespace KW {

// Language ids the framework names. English is the fallback of every lookup.
inline constexpr std::uint32_t kLanguageEnglish = 9;

using StringPairArray = Array<Pair<WideString, WideString>>;

// The localisable texts of one owner (a control descriptor, an application
// skin, the framework). A lookup tries the current language, then the second
// language (unless it is English), then English. An id that is not in the
// table is never sought in another table.
//
// GUI thread only; no lock.
class LStringTable : public virtual LRefCountedObject {
public:
    // A table holding a copy of the map; the known ids are not touched.
    // Current language 0, second language 9.
    explicit LStringTable(const StringTableMap& entries);
    ~LStringTable() override = default;

    // False, with text untouched, when the id has no entry. Otherwise true
    // and the resolved text, which may be empty: an empty text stored for a
    // language counts as present and ends the fallback.
    bool GetString(const char16_t* id, WideString& text) const;
    bool GetString(const WideString& id, WideString& text) const;
    bool GetEntry(const WideString& id, StringTableEntry& entry) const;
    bool GetHelp(const WideString& id, WideString& help) const;

    // (id, resolved text) of every entry, sorted by id and then by text.
    KWRESULT GetAllStrings(StringPairArray& strings) const;
    // The same for the ids that begin with the prefix (exactly, by case).
    KWRESULT GetStringsWithPrefix(const WideString& prefix, StringPairArray& strings) const;

    // E_INVALIDARG for an empty id; 0 when added (the id joins the known
    // ids), 1 when an entry was replaced with all its languages.
    KWRESULT SetEntry(const WideString& id, const StringTableEntry& entry);
    // E_INVALIDARG for an empty or absent id; 0 with the entry copied out.
    KWRESULT RemoveEntry(const WideString& id, StringTableEntry& removed);

    const StringTableMap& GetEntries() const { return mEntries; }
    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(mEntries.size()); }

    // Same ids, help texts and language texts.
    bool IsEqual(const LStringTable& other) const;

    // Written directly by the table's makers.
    std::uint32_t mCurrentLanguage = 0;
    std::uint32_t mSecondLanguage = kLanguageEnglish;

private:
    void Resolve(const StringTableEntry& entry, WideString& text) const;

    StringTableMap mEntries;
};

// A new table holding a copy of the map (current language 0, second 9);
// every id of the map, the empty one too, joins the known ids.
RCPtr<LStringTable> MakeStringTable(const StringTableMap& entries);

// A copy of a table's entries with its current language and second
// language 9; null for null.
RCPtr<LStringTable> CopyStringTable(const ConstRCPtr<LStringTable>& table);

// Every id ever entered in a table by MakeStringTable or SetEntry, sorted by
// StringTableIdLess, each once. It only grows and lives until the process
// ends. GUI thread only.
const Array<WideString>& KnownStringIds();

} // namespace KW
