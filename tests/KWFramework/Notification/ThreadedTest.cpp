#include "KWFramework/Notification/LNotificationCenterManager.h"

#include "NotificationTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace KWTest {
namespace {

// Counts deliveries per posting thread and checks each thread's order.
class OrderCheckingClient : public LNotificationClient {
public:
    explicit OrderCheckingClient(int threads) : mNext(static_cast<std::size_t>(threads), 0) {}

    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification) override
    {
        const int value = PayloadValue(notification);
        const auto thread = static_cast<std::size_t>(value / kPerThread);
        if (value % kPerThread != mNext[thread])
            ++mOutOfOrder;
        mNext[thread] = value % kPerThread + 1;
        ++mReceived;
    }

    static constexpr int kPerThread = 5000;
    std::vector<int> mNext;
    int mOutOfOrder = 0;
    int mReceived = 0;
};

class ThreadedTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { LNotification::SetPoolingEnabled(GetParam()); }
    void TearDown() override
    {
        LNotificationCenterManager::ReleaseInstance();
        LNotification::SetPoolingEnabled(false);
        EXPECT_EQ(Payload::sAlive, 0);
    }
};

TEST_P(ThreadedTest, PostingOrderIsKeptPerThreadWhileAnotherThreadDrains)
{
    constexpr int kThreads = 4;
    const RCPtr<LNotificationCenter> center =
        LNotificationCenterManager::GetInstance()->GetNotificationCenter(u"application");
    const RCPtr<OrderCheckingClient> client(new OrderCheckingClient(kThreads));
    client->RegisterWithDistributor(center, u"NID_FIRMWARE_UPDATE_PROGRESS");

    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < OrderCheckingClient::kPerThread; ++i) {
                const KWRESULT posted = center->PostNotification(LNotification::Create(
                    u"NID_FIRMWARE_UPDATE_PROGRESS", MakePayload(t * OrderCheckingClient::kPerThread + i)));
                if (posted < 1)
                    ADD_FAILURE() << "post failed: " << posted;
            }
            ++done;
        });
    }
    // This thread is the GUI thread: it drains while the workers post.
    while (done < kThreads || LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false))
        LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(true);
    for (std::thread& worker : workers)
        worker.join();
    LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);

    EXPECT_EQ(client->mReceived, kThreads * OrderCheckingClient::kPerThread);
    EXPECT_EQ(client->mOutOfOrder, 0);
}

TEST_P(ThreadedTest, LatestOnlyClientSeesRisingValuesAndTheLastOne)
{
    const RCPtr<LNotificationCenter> center =
        LNotificationCenterManager::GetInstance()->GetNotificationCenter(u"application");
    std::vector<std::string> log;
    const RCPtr<RecordingClient> latest(new RecordingClient("L", log));
    latest->RegisterWithDistributor(center, u"NID_SET_STATUS_TEXT", LNotificationDistributor::kLatestOnly);

    constexpr int kPosts = 20000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 1; i <= kPosts; ++i)
            center->PostNotification(LNotification::Create(u"NID_SET_STATUS_TEXT", MakePayload(i)));
        done = true;
    });
    while (!done)
        center->DispatchQueuedNotifications(false);
    worker.join();
    center->DispatchQueuedNotifications(false);

    ASSERT_FALSE(log.empty());
    int previous = 0;
    for (const std::string& entry : log) {
        const int value = std::stoi(entry.substr(entry.rfind(':') + 1));
        EXPECT_GT(value, previous);
        previous = value;
    }
    EXPECT_EQ(previous, kPosts);
}

TEST_P(ThreadedTest, RegistrationChurnOnTheDrainingThreadWhileWorkersPost)
{
    const RCPtr<LNotificationCenter> center =
        LNotificationCenterManager::GetInstance()->GetNotificationCenter(u"application");
    const RCPtr<OrderCheckingClient> steady(new OrderCheckingClient(2));
    steady->RegisterWithDistributor(center, u"NID_MIDI_DATA_CAPTURED");
    std::vector<std::string> log;

    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 2; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < OrderCheckingClient::kPerThread; ++i)
                center->PostNotification(LNotification::Create(
                    u"NID_MIDI_DATA_CAPTURED", MakePayload(t * OrderCheckingClient::kPerThread + i)));
            ++done;
        });
    }
    int round = 0;
    while (done < 2 || center->GetQueuedCount() > 0) {
        // Clients come and go, some latest-only, between and during drains.
        const RCPtr<RecordingClient> passing(new RecordingClient("P", log));
        passing->RegisterWithDistributor(center, u"NID_MIDI_DATA_CAPTURED",
                                         (round & 1) != 0 ? LNotificationDistributor::kLatestOnly : 0);
        RecordingClient* raw = passing.Get();
        const RCPtr<LNotificationDistributor> distributor(center);
        passing->mAction = [raw, distributor](NotificationDistributorRCPtr, ConstNotificationRCPtr) {
            raw->UnregisterFromDistributor(distributor, u"NID_MIDI_DATA_CAPTURED");
        };
        center->DispatchQueuedNotifications(true);
        passing->mAction = nullptr;
        ++round;
    }
    for (std::thread& worker : workers)
        worker.join();
    center->DispatchQueuedNotifications(false);
    EXPECT_EQ(steady->mReceived, 2 * OrderCheckingClient::kPerThread);
    EXPECT_EQ(steady->mOutOfOrder, 0);
    EXPECT_EQ(center->GetRegistrationCount(), 1);
}

TEST_P(ThreadedTest, NotificationsAreMadeAndRecycledOnManyThreads)
{
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < 20000; ++i) {
                const RCPtr<LNotification> notification =
                    LNotification::Create(i % 2 == 0 ? u"NID_A" : u"NID_B", MakePayload(t));
                if (PayloadValue(notification) != t)
                    ADD_FAILURE() << "payload mixed up";
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_LE(LNotification::GetPooledCount(), GetParam() ? 4u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Pooling, ThreadedTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

} // namespace
} // namespace KWTest
