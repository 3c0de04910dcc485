/*
 * Keeps a client's own bookkeeping in step with what distributors hold for it. A new registration
 * raises the internal count and mRegistrationCount together, and a removal lowers both. The
 * distributor list is a set: an entry is added only if absent and dropped when the client has
 * nothing left there.
 */
#include "KWFramework/Notification/LNotificationClient.h"

#include "KWFramework/Notification/LNotificationDistributor.h"

namespace KW {

LNotificationClient::~LNotificationClient() = default;

void LNotificationClient::ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
}

KWRESULT LNotificationClient::RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id)
{
    return UnregisterFromDistributor(distributor, id);
}

NotificationId LNotificationClient::RegisterWithDistributor(const RCPtr<LNotificationDistributor>& distributor,
                                                            const char16_t* idText, std::uint32_t flags)
{
    if (!distributor)
        return nullptr;
    const NotificationId id = InternNotificationId(idText);
    if (id == nullptr)
        return nullptr;
    const RCPtr<LNotificationClient> self(this);
    const KWRESULT result = distributor->RegisterClient(self, id, flags);
    if (result == S_OK) {
        // The new registration's reference to this client is internal.
        AddInternalCount();
        ++mRegistrationCount;
    }
    // S_FALSE adds no registration, so the counts above stay as they are, but the distributor must
    // still be listed.
    if (result == S_OK || result == S_FALSE) {
        bool listed = false;
        for (std::uint32_t i = 0; i < mDistributors.GetCount() && !listed; ++i)
            listed = mDistributors.GetAt(i) == distributor.Get();
        if (!listed)
            mDistributors.Add(distributor.Get());
    }
    return id;
}

KWRESULT LNotificationClient::UnregisterFromDistributor(const RCPtr<LNotificationDistributor>& distributor,
                                                        const char16_t* idText)
{
    if (mRegistrationCount == 0)
        return S_FALSE;
    if (!distributor || idText == nullptr)
        return E_INVALIDARG;
    // Unregistering drops a reference to this client, perhaps the last one, and the members are
    // still used below.
    const RCPtr<LNotificationClient> self(this);
    const KWRESULT result = distributor->UnregisterClient(this, idText);
    if (result == S_OK) {
        DropInternalCount();
        --mRegistrationCount;
        // With two ids at one distributor, the first removal keeps the list entry and the second
        // one drops it.
        if (!distributor->HasClient(this))
            ForgetDistributor(distributor.Get());
    }
    return result;
}

std::int32_t LNotificationClient::UnregisterFromAllDistributors()
{
    if (mRegistrationCount < 1)
        return 0;
    // Takes off the internal share of all registrations at once, so the loop below must not drop
    // it again for each one.
    DropInternalCount(mRegistrationCount);
    const RCPtr<LNotificationClient> self(this);
    std::int32_t removed = 0;
    while (mDistributors.GetCount() != 0) {
        const std::uint32_t last = mDistributors.GetCount() - 1;
        const RCPtr<LNotificationDistributor> distributor(mDistributors.GetAt(last));
        // One call covers every id at this distributor. Only a positive result is added to the
        // total.
        const KWRESULT count = distributor->UnregisterClientFromAll(this);
        if (count > 0)
            removed += count;
        LNotificationDistributor* dropped = nullptr;
        // The entry goes whatever the call returned, so the loop always ends.
        mDistributors.RemoveItem(last, dropped);
    }
    mRegistrationCount = 0;
    return removed;
}

KWRESULT LNotificationClient::ReleaseInternalReferences()
{
    UnregisterFromAllDistributors();
    return LNotificationReceiver::ReleaseInternalReferences();
}

// Removes the first match only, which is enough because a distributor is listed once; an unlisted
// one changes nothing.
void LNotificationClient::ForgetDistributor(const LNotificationDistributor* distributor)
{
    for (std::uint32_t i = 0; i < mDistributors.GetCount(); ++i) {
        if (mDistributors.GetAt(i) == distributor) {
            LNotificationDistributor* dropped = nullptr;
            mDistributors.RemoveItem(i, dropped);
            return;
        }
    }
}

} // namespace KW
