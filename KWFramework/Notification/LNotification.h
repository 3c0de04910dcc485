#pragma once

#include "KWFramework/Notification/NotificationId.h"
#include "KWFramework/ObjectBase/RCPtr.h"

#include <cstdint>
#include <vector>

namespace KW {

// What happened (an interned id) and an optional reference-counted payload.
// Notifications are made only by Create, on any thread. With pooling on, a
// notification whose last reference goes is kept, without its payload, and
// handed out again by a later Create: first in a small cache of the thread
// that released it, which hands out the one released last first, and beyond
// that in the process-wide pool. A thread's cache goes back to the pool when
// the thread ends. Caches and pool count as one pool for GetPooledCount and
// SetPoolingEnabled(false).
class LNotification : public virtual LRefCountedObject {
public:
    // The result is null when the id text is null or empty. The id text may
    // be an interned id or any wide text.
    static void Create(RCPtr<LNotification>& result, const char16_t* idText,
                       const RCPtr<LRefCountedObject>& payload);
    static RCPtr<LNotification> Create(const char16_t* idText,
                                       const RCPtr<LRefCountedObject>& payload = nullptr);

    // Turned on early in the application's start-up and off when the
    // application goes, on the GUI thread; turning it off destroys every
    // pooled notification, also those in other threads' caches.
    static void SetPoolingEnabled(bool enable);
    static std::uint32_t GetPooledCount();

    // Lets go of every notification in the list and empties it: what the
    // list held the last reference to is kept as by Release, in one step,
    // its payload dropped before.
    static void ReleaseAll(std::vector<RCPtr<LNotification>>& notifications);

    NotificationId GetId() const { return mId; }
    const RCPtr<LRefCountedObject>& GetPayload() const { return mPayload; }

    // The payload as the class the sender of this id uses, or null.
    template <class P>
    const P* GetPayloadAs() const
    {
        return dynamic_cast<const P*>(mPayload.Get());
    }

    // Set from the moment a queue accepts the notification until the queue
    // has delivered or discarded it. Only the queues change it; a
    // notification is in one queue at a time and its poster leaves it alone
    // once posted.
    bool IsPosted() const { return mPosted; }
    void SetPosted(bool posted) { mPosted = posted; }

    std::int32_t Release() override;

    ~LNotification() override;

private:
    LNotification() = default;

    friend class NotificationKeeper;

    NotificationId mId = nullptr;
    RCPtr<LRefCountedObject> mPayload;
    bool mPosted = false;
    bool mRecycling = false;
};

} // namespace KW
