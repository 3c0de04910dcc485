#pragma once

#include "KWFramework/Notification/LNotificationCenter.h"

#include <cstdint>
#include <deque>
#include <string>

namespace KW {

// Keeps the process's notification centres and drains them all. The manager
// and the "application" centre are made on the GUI thread before any other
// thread posts; afterwards the centre list is only read, so none of these
// operations takes a lock. Draining is for the GUI thread.
class LNotificationCenterManager : public virtual LRefCountedObject {
public:
    // The process-wide manager, made on first use.
    static RCPtr<LNotificationCenterManager>& GetInstance();

    // Lets go of the process-wide manager (the application does so when it
    // is destroyed); the next GetInstance makes a new, empty one.
    static void ReleaseInstance();

    // The centre of that name (case-sensitive), or a null pointer.
    const RCPtr<LNotificationCenter>& FindNotificationCenter(const std::u16string& name) const;

    // The centre of that name, made and kept when there is none; a null
    // pointer for an empty name. The reference stays valid while the
    // manager lives.
    const RCPtr<LNotificationCenter>& GetNotificationCenter(const std::u16string& name);

    // Drains every centre, the one made last first; true when any centre
    // still holds notifications afterwards.
    bool DispatchQueuedNotifications(bool sendIdle);

    std::uint32_t GetCenterCount() const { return static_cast<std::uint32_t>(mCenters.size()); }

    ~LNotificationCenterManager() override;

private:
    LNotificationCenterManager() = default;

    // In the order the centres were made. Elements keep their addresses.
    std::deque<RCPtr<LNotificationCenter>> mCenters;
};

} // namespace KW
