#pragma once

#include "KWFramework/Notification/LNotificationReceiver.h"
#include "KWFramework/Utilities/Storage/Array.h"

#include <cstdint>

namespace KW {

// A receiver that registers itself with distributors and remembers where.
// Each registration holds a reference to the client, counted as internal:
// when only those remain, ReleaseInternalReferences unregisters everywhere
// and the client is freed. Register only once the object is held by a
// pointer; not from its constructor.
//
// The registration count and the distributor list have no lock: a client
// registers and unregisters on one thread at a time (the GUI thread).
class LNotificationClient : public LNotificationReceiver {
public:
    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override;
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override;

    // The interned id, or null (nothing registered) when the distributor is
    // null or the id text null or empty. Flags bit 0: latest-only.
    NotificationId RegisterWithDistributor(const RCPtr<LNotificationDistributor>& distributor, const char16_t* idText,
                                           std::uint32_t flags = 0);

    // 0 removed; 1 not registered there, or no registration anywhere (then
    // the arguments are not examined); E_INVALIDARG for a null distributor
    // or id text.
    KWRESULT UnregisterFromDistributor(const RCPtr<LNotificationDistributor>& distributor, const char16_t* idText);

    // The number of registrations removed.
    std::int32_t UnregisterFromAllDistributors();

    KWRESULT ReleaseInternalReferences() override;

    std::int32_t GetRegistrationCount() const { return mRegistrationCount; }
    std::uint32_t GetDistributorCount() const { return mDistributors.GetCount(); }

protected:
    LNotificationClient() = default;
    ~LNotificationClient() override;

private:
    void ForgetDistributor(const LNotificationDistributor* distributor);

    std::int32_t mRegistrationCount = 0;
    // Each distributor where this client holds a registration, once, in the
    // order of the first registration there. No references: the
    // registrations keep the distributors alive.
    Array<LNotificationDistributor*> mDistributors;
};

} // namespace KW
