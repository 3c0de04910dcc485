#pragma once

#include "KWFramework/System/Mutex.h"

#include <cstdint>
#include <deque>
#include <string>

namespace KW {

// An interned notification id: the registry's own copy of a wide text, by
// convention beginning "NID_". Two ids are equal exactly when their addresses
// are; nothing compares their characters. Ids stay valid until the process
// ends. Null means no id.
using NotificationId = const char16_t*;

// Entries are only appended, never changed or removed; the elements do not
// move when the registry grows, so an entry's characters keep their address.
using NotificationIdRegistry = std::deque<std::u16string>;

// The interned id of the text, or null for a null or empty text. Any thread.
NotificationId InternNotificationId(const char16_t* text);

// The registry of every interned text. Readers hold GetNotificationLock()
// while they search it.
const NotificationIdRegistry& GetNotificationIdRegistry();

// The process-wide notification lock: it guards the id registry and the
// notification pool. It is the innermost lock of the notification system,
// re-entrant, and taken by no code that holds it around any other lock.
Mutex& GetNotificationLock();

} // namespace KW
