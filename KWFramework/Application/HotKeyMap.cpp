/*
 * Keeps a list of key codes for each notification id and searches the lists one by one, because a
 * key is found by a matching rule and not by plain equality. Bindings enter through Add, which
 * refuses a code that already matches one, so when string table entries compete for a key the
 * first one keeps it.
 */
#include "KWFramework/Application/HotKeyMap.h"

#include "KWFramework/ControlBase/LStringTable.h"

namespace KW {

NotificationId HotKeyMap::FindMatch(const KeyCode& keyCode) const
{
    for (const auto& [id, codes] : mBindings) {
        // The index is tested before it is lowered, so the unsigned count stops at 0 without
        // wrapping and an empty list is passed over.
        for (std::uint32_t i = codes.GetCount(); i-- > 0;) {
            if (keyCode.Matches(codes.GetAt(i)))
                return id;
        }
    }
    return nullptr;
}

KWRESULT HotKeyMap::Add(const KeyCode& keyCode, const WideString& idText)
{
    // Checked before mBindings[id] below, which creates a list for a new id; a refused key thus
    // leaves no empty list behind.
    if (FindMatch(keyCode) != nullptr || idText.IsEmpty())
        return E_INVALIDARG;
    const NotificationId id = InternNotificationId(idText.GetText());
    Array<KeyCode>& codes = mBindings[id];
    codes.Insert(codes.GetCount(), keyCode);
    return S_OK;
}

WideString HotKeyMap::FindByKeyCode(const KeyCode& keyCode) const
{
    const NotificationId id = FindMatch(keyCode);
    return id == nullptr ? WideString() : WideString(id);
}

Array<KeyCode> HotKeyMap::GetKeyCodes(const WideString& idText) const
{
    if (idText.IsEmpty())
        return Array<KeyCode>();
    // The map compares ids by address, so the text has to be interned before the search.
    const auto found = mBindings.find(InternNotificationId(idText.GetText()));
    return found == mBindings.end() ? Array<KeyCode>() : found->second;
}

bool HotKeyMap::Contains(const WideString& idText) const
{
    if (idText.IsEmpty())
        return false;
    const auto found = mBindings.find(InternNotificationId(idText.GetText()));
    return found != mBindings.end() && found->second.GetCount() != 0;
}

KWRESULT HotKeyMap::AddFromStringTable(const LStringTable* table, const WideString& prefix)
{
    if (table == nullptr)
        return E_INVALIDARG;
    StringPairArray strings;
    table->GetAllStrings(strings);
    std::vector<Pair<WideString, WideString>> entries;
    for (std::uint32_t i = 0; i < strings.GetCount(); ++i)
        entries.push_back(strings.GetAt(i));
    AddFromEntries(entries, prefix);
    return S_OK;
}

void HotKeyMap::AddFromEntries(const std::vector<Pair<WideString, WideString>>& entries, const WideString& prefix)
{
    // The full stop belongs to the comparison: with the prefix "HotKey", "HotKeys.Main.Close" is
    // passed over.
    const WideString start = prefix + WideString(u".");
    for (const auto& [entryId, text] : entries) {
        const std::u16string_view id = entryId.GetView();
        if (id.substr(0, start.GetLength()) != start.GetView())
            continue;
        // "HotKey.Main.Close" gives "Close"; an entry id ending in a full stop gives an empty
        // text, which Add refuses.
        const WideString notificationId(id.substr(id.rfind(u'.') + 1));
        const KeyCode keyCode = KeyCode::FromString(text);
        if (!keyCode.IsEmpty())
            Add(keyCode, notificationId);
    }
}

} // namespace KW
