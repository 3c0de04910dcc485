#pragma once

#include "KWFramework/Notification/LNotificationDistributor.h"
#include "KWFramework/Notification/LNotificationQueue.h"

#include <string>

namespace KW {

// A distributor and a queue in one object: what is posted into the queue is
// delivered through the centre itself. The queue's reference to the centre
// and the posting receiver's are internal; when only they remain, the centre
// unregisters its clients, discards its queue and lets go of both.
class LNotificationCenter : public LNotificationDistributor, public LNotificationQueue {
public:
    static RCPtr<LNotificationCenter> Create(const std::u16string& name);

    const std::u16string& GetName() const { return mName; }

    KWRESULT ReleaseInternalReferences() override;

    ~LNotificationCenter() override;

private:
    explicit LNotificationCenter(const std::u16string& name) : mName(name) {}

    std::u16string mName;
};

} // namespace KW
