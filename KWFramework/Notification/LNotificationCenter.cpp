/*
 * Builds a centre that is its own distributor, and takes that self-reference apart again.
 */
#include "KWFramework/Notification/LNotificationCenter.h"

namespace KW {

RCPtr<LNotificationCenter> LNotificationCenter::Create(const std::u16string& name)
{
    RCPtr<LNotificationCenter> center(new LNotificationCenter(name));
    center->AttachDistributor(RCPtr<LNotificationDistributor>(center));
    center->AddInternalCount();
    return center;
}

LNotificationCenter::~LNotificationCenter() = default;

KWRESULT LNotificationCenter::ReleaseInternalReferences()
{
    // Clients go before the flush and the attachments last, while the caller's reference still
    // keeps the centre alive.
    UnregisterAllClients();
    Flush();
    ReleaseAttachments(DistributorReference::Internal);
    return LRefCountedObject::ReleaseInternalReferences();
}

} // namespace KW
