#include "KWFramework/Notification/NotificationId.h"

#include "KWFramework/System/MutexLock.h"

#include <string_view>

namespace KW {

namespace {

NotificationIdRegistry& Registry()
{
    // Made after the lock, so destroyed before it at process exit.
    GetNotificationLock();
    static NotificationIdRegistry registry;
    return registry;
}

} // namespace

Mutex& GetNotificationLock()
{
    static Mutex lock;
    return lock;
}

const NotificationIdRegistry& GetNotificationIdRegistry()
{
    return Registry();
}

NotificationId InternNotificationId(const char16_t* text)
{
    if (text == nullptr || text[0] == 0)
        return nullptr;
    MutexLock lock(GetNotificationLock());
    NotificationIdRegistry& registry = Registry();
    // An id that is interned already is found by its address, newest first.
    for (auto entry = registry.rbegin(); entry != registry.rend(); ++entry) {
        if (entry->data() == text)
            return text;
    }
    const std::u16string_view wanted(text);
    for (const std::u16string& entry : registry) {
        if (entry == wanted)
            return entry.data();
    }
    registry.emplace_back(wanted);
    return registry.back().data();
}

} // namespace KW
