#include "KWFramework/Notification/NotificationId.h"

#include "KWFramework/System/GlobalOrder.h"
#include "KWFramework/System/MutexLock.h"
#include "KWFramework/System/ProcessGlobal.h"

#include <string_view>

namespace KW {

namespace {

constinit ProcessGlobal<Mutex> gNotificationLock(GlobalOrder::NotificationLock);

NotificationIdRegistry& Registry()
{
    // Never destroyed: an id is the address of its entry's text, and ids stay
    // valid until the process ends, also for static objects destroyed late.
    static auto* const registry = new NotificationIdRegistry();
    return *registry;
}

} // namespace

Mutex& GetNotificationLock()
{
    return gNotificationLock.Get();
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
        if (entry->GetText() == text)
            return text;
    }
    const std::u16string_view wanted(text);
    for (const WideString& entry : registry) {
        if (entry.GetView() == wanted)
            return entry.GetText();
    }
    registry.emplace_back(wanted);
    return registry.back().GetText();
}

} // namespace KW
