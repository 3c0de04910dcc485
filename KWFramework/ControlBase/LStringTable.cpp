/*
 * Stores localised texts by id and resolves each lookup through a chain of languages. GetString
 * and the two list methods share Resolve, so a listed text is the one a single lookup would give.
 * Beside the tables, one process-wide sorted array collects ids as MakeStringTable and SetEntry
 * enter them; removing an entry leaves that array alone. Callers set the two language members
 * directly, and the next lookup uses them, as no resolved text is cached.
 */
#include "KWFramework/ControlBase/LStringTable.h"

#include <algorithm>

namespace KW {

namespace {

Array<WideString>& KnownIds()
{
    // Never destroyed: tables made by other static objects may still be
    // edited while the process ends.
    static Array<WideString>* ids = new Array<WideString>();
    return *ids;
}

// Keeps the array sorted and free of duplicates by inserting only at the place a binary search
// finds.
void RegisterKnownId(const WideString& id)
{
    Array<WideString>& ids = KnownIds();
    WideString* begin = ids.GetData();
    WideString* end = begin + ids.GetCount();
    // upper_bound gives the first id that sorts after the new one, so an equal id can only be
    // directly before it. With b and d stored, a new c goes to index 1, while a second b finds
    // itself at index 0 and returns.
    WideString* position = std::upper_bound(begin, end, id, StringTableIdLess());
    if (position != begin && position[-1] == id)
        return;
    ids.Insert(static_cast<std::uint32_t>(position - begin), id);
}

void SortPairs(StringPairArray& strings)
{
    Pair<WideString, WideString>* begin = strings.GetData();
    // An array without storage has nothing to sort.
    if (begin == nullptr)
        return;
    std::sort(begin, begin + strings.GetCount(), [](const auto& a, const auto& b) {
        if (a.first < b.first)
            return true;
        if (b.first < a.first)
            return false;
        return a.second < b.second;
    });
}

} // namespace

LStringTable::LStringTable(const StringTableMap& entries) : mEntries(entries) {}

// Picks the text by language. With current 7, second 12 and texts for 9 and 12 only, the result is
// the text for 12; with a text for 9 only, it is that one.
void LStringTable::Resolve(const StringTableEntry& entry, WideString& text) const
{
    const auto current = entry.texts.find(mCurrentLanguage);
    if (current != entry.texts.end()) {
        text = current->second;
        return;
    }
    // A second language equal to the current one has already been tried, and English has its own
    // turn last.
    if (mSecondLanguage != mCurrentLanguage && mSecondLanguage != kLanguageEnglish) {
        const auto second = entry.texts.find(mSecondLanguage);
        if (second != entry.texts.end()) {
            text = second->second;
            return;
        }
    }
    // English was the first lookup here and was not found, so searching again could not succeed.
    if (mCurrentLanguage == kLanguageEnglish) {
        text = WideString();
        return;
    }
    const auto english = entry.texts.find(kLanguageEnglish);
    text = english != entry.texts.end() ? english->second : WideString();
}

bool LStringTable::GetString(const char16_t* id, WideString& text) const
{
    return GetString(WideString(id), text);
}

bool LStringTable::GetString(const WideString& id, WideString& text) const
{
    const auto found = mEntries.find(id);
    if (found == mEntries.end())
        return false;
    Resolve(found->second, text);
    return true;
}

bool LStringTable::GetEntry(const WideString& id, StringTableEntry& entry) const
{
    const auto found = mEntries.find(id);
    if (found == mEntries.end())
        return false;
    entry = found->second;
    return true;
}

bool LStringTable::GetHelp(const WideString& id, WideString& help) const
{
    const auto found = mEntries.find(id);
    if (found == mEntries.end())
        return false;
    help = found->second.help;
    return true;
}

KWRESULT LStringTable::GetAllStrings(StringPairArray& strings) const
{
    // The caller's array is emptied first, so earlier contents never mix with the result.
    strings.RemoveAll();
    for (const auto& [id, entry] : mEntries) {
        WideString text;
        Resolve(entry, text);
        strings.Add(Pair<WideString, WideString>(id, text));
    }
    SortPairs(strings);
    return S_OK;
}

KWRESULT LStringTable::GetStringsWithPrefix(const WideString& prefix, StringPairArray& strings) const
{
    strings.RemoveAll();
    const auto wanted = prefix.GetView();
    for (const auto& [id, entry] : mEntries) {
        // substr shortens itself for ids shorter than the prefix, which then compare unequal; an
        // empty prefix matches every id.
        if (id.GetView().substr(0, wanted.size()) != wanted)
            continue;
        WideString text;
        Resolve(entry, text);
        strings.Add(Pair<WideString, WideString>(id, text));
    }
    SortPairs(strings);
    return S_OK;
}

KWRESULT LStringTable::SetEntry(const WideString& id, const StringTableEntry& entry)
{
    if (id.IsEmpty())
        return E_INVALIDARG;
    const auto found = mEntries.find(id);
    if (found != mEntries.end()) {
        found->second = entry;
        return S_FALSE;
    }
    mEntries.emplace(id, entry);
    RegisterKnownId(id);
    return S_OK;
}

KWRESULT LStringTable::RemoveEntry(const WideString& id, StringTableEntry& removed)
{
    if (id.IsEmpty())
        return E_INVALIDARG;
    const auto found = mEntries.find(id);
    if (found == mEntries.end())
        return E_INVALIDARG;
    // The entry is copied out before erase destroys it.
    removed = found->second;
    mEntries.erase(found);
    return S_OK;
}

bool LStringTable::IsEqual(const LStringTable& other) const
{
    // Equal sizes let the loop below test only the end of a while it steps both iterators.
    if (mEntries.size() != other.mEntries.size())
        return false;
    auto a = mEntries.begin();
    auto b = other.mEntries.begin();
    for (; a != mEntries.end(); ++a, ++b) {
        if (!(a->first == b->first) || !(a->second.help == b->second.help) ||
            a->second.texts != b->second.texts)
            return false;
    }
    return true;
}

RCPtr<LStringTable> MakeStringTable(const StringTableMap& entries)
{
    for (const auto& entry : entries)
        RegisterKnownId(entry.first);
    return RCPtr<LStringTable>(new LStringTable(entries));
}

RCPtr<LStringTable> CopyStringTable(const ConstRCPtr<LStringTable>& table)
{
    if (!table)
        return nullptr;
    // The constructor is used instead of MakeStringTable, so copying does not register the ids
    // again.
    RCPtr<LStringTable> copy(new LStringTable(table->GetEntries()));
    copy->mCurrentLanguage = table->mCurrentLanguage;
    copy->mSecondLanguage = kLanguageEnglish;
    return copy;
}

const Array<WideString>& KnownStringIds()
{
    return KnownIds();
}

} // namespace KW
