#pragma once

#include "KWFramework/Application/KeyCode.h"
#include "KWFramework/Notification/NotificationId.h"
#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/Utilities/Storage/Array.h"
#include "KWFramework/Utilities/Storage/Pair.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <map>
#include <vector>

namespace KW {

class LStringTable;

// Hot-key bindings: notification ids, interned and ordered by address, to the
// key codes bound to them. A key code is bound to at most one id (matching
// as KeyCode::Matches says); an id may have several key codes. Bindings are
// written in string tables as entries "<prefix>.<anything>.<notification id>"
// whose text is a key text such as "Alt+VKEY_F4". A plain member, used on
// the GUI thread only.
class HotKeyMap {
public:
    // 0 when bound; E_INVALIDARG when the key code already matches a bound
    // one (of any id) or the id text is empty.
    KWRESULT Add(const KeyCode& keyCode, const WideString& idText);
    // The id bound to a key code matching this one, or the empty text.
    WideString FindByKeyCode(const KeyCode& keyCode) const;
    // The id's key codes in binding order; empty for an empty or unbound id.
    Array<KeyCode> GetKeyCodes(const WideString& idText) const;
    bool Contains(const WideString& idText) const;
    void RemoveAll() { mBindings.clear(); }
    bool IsEmpty() const { return mBindings.empty(); }

    // Binds the table's entries, in its current language and in id order,
    // as AddFromEntries does. E_INVALIDARG for a null table, else 0.
    KWRESULT AddFromStringTable(const LStringTable* table, const WideString& prefix);
    // Binds every (entry id, text) pair, in the given order, whose id begins
    // with the prefix and a full stop: the id after the entry id's last full
    // stop to the key code of the entry's text. Entries that cannot be bound
    // are skipped.
    void AddFromEntries(const std::vector<Pair<WideString, WideString>>& entries, const WideString& prefix);

private:
    // The id of a binding matching the key code, or null.
    NotificationId FindMatch(const KeyCode& keyCode) const;

    std::map<NotificationId, Array<KeyCode>> mBindings;
};

} // namespace KW
