/*
 * Provides the small doubles that the notification tests share: a payload holding an int, a
 * distributor, and a client that logs what it receives. Each of these classes counts its live
 * instances, which lets a test see whether references were let go. A client writes its entry
 * before running the optional action, so the log shows the delivery even when the action throws,
 * posts or drains.
 */
#pragma once

#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/Notification/LNotificationDistributor.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace KWTest {

using namespace KW;

// Copies character by character with a plain cast, which suits the ASCII ids used in the tests; a
// null pointer gives an empty string.
inline std::string Narrow(const char16_t* text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(static_cast<char>(*text));
    return out;
}

// A payload that counts its live instances.
class Payload : public LRefCountedObject {
public:
    explicit Payload(int value) : mValue(value) { ++sAlive; }
    ~Payload() override { --sAlive; }
    int mValue;
    static inline std::atomic<int> sAlive{0};
};

inline RCPtr<LRefCountedObject> MakePayload(int value)
{
    return RCPtr<LRefCountedObject>(new Payload(value));
}

// Gives -1 when the notification has no Payload to offer, so actions can compare values without
// testing for idle notifications first.
inline int PayloadValue(ConstNotificationRCPtr notification)
{
    const Payload* payload = notification->GetPayloadAs<Payload>();
    return payload != nullptr ? payload->mValue : -1;
}

class TestDistributor : public LNotificationDistributor {
public:
    TestDistributor() { ++sAlive; }
    ~TestDistributor() override { --sAlive; }

    // Distributors unregister their clients when only internal references remain.
    KWRESULT ReleaseInternalReferences() override
    {
        // Clients go first, while the distributor is still whole; the base class then lets go of
        // its own references.
        UnregisterAllClients();
        return LNotificationDistributor::ReleaseInternalReferences();
    }

    // Atomic and inline, so all test files that include this header share one counter.
    static inline std::atomic<int> sAlive{0};
};

// Writes "name:ID" (and ":payload" when there is one) for every delivery
// into a shared log, then runs an optional action.
class RecordingClient : public LNotificationClient {
public:
    RecordingClient(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log) { ++sAlive; }
    ~RecordingClient() override { --sAlive; }

    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override
    {
        std::string entry = mName + ":" + Narrow(notification->GetId());
        if (notification->GetPayload())
            entry += ":" + std::to_string(PayloadValue(notification));
        mLog.push_back(entry);
        if (mAction)
            mAction(distributor, notification);
    }

    std::function<void(NotificationDistributorRCPtr, ConstNotificationRCPtr)> mAction;
    static inline std::atomic<int> sAlive{0};

private:
    std::string mName;
    // A reference to the test's log, which therefore has to outlive the client.
    std::vector<std::string>& mLog;
};

} // namespace KWTest
