/*
 * Posts notifications from several worker threads into one center's queue while the test's own
 * thread drains it, and checks what arrives, in which order, and which locks are free meanwhile.
 * Numbers carried as payloads tell the receiver who posted what. The drains all run on the test
 * thread, so clients keep plain counters and logs that are read after the workers are joined. Each
 * test joins its workers and, where it has posted into the queue, drains once more before judging,
 * since a worker may finish right after a pass. The whole suite runs with notification pooling off
 * and on.
 */
#include "KWFramework/Notification/LNotificationCenterManager.h"

#include "NotificationTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace KWTest {
namespace {

// Counts deliveries per posting thread and checks each thread's order.
class OrderCheckingClient : public LNotificationClient {
public:
    // One slot per posting thread, each expecting position 0 first. Payloads must stay below
    // threads * kPerThread, or the index taken from them runs past the vector.
    explicit OrderCheckingClient(int threads) : mNext(static_cast<std::size_t>(threads), 0) {}

    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification) override
    {
        // A payload is thread * kPerThread + position, so 12345 is position 2345 of thread 2:
        // 12345 / 5000 = 2 and 12345 % 5000 = 2345.
        const int value = PayloadValue(notification);
        const auto thread = static_cast<std::size_t>(value / kPerThread);
        if (value % kPerThread != mNext[thread])
            ++mOutOfOrder;
        // Expecting the successor of what came, not of what was due, keeps one gap from counting
        // again: if 3 is due and 5 comes, one error is counted and 6 is due next.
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
    // Pooling is set before the test body creates its first notification, so the whole test runs
    // in one mode.
    void SetUp() override { LNotification::SetPoolingEnabled(GetParam()); }
    void TearDown() override
    {
        // The manager goes first, then pooling, and the live payloads are counted last, so a
        // payload that something still holds after both steps shows up as a leak.
        LNotificationCenterManager::ReleaseInstance();
        LNotification::SetPoolingEnabled(false);
        EXPECT_EQ(Payload::sAlive, 0);
    }
};

TEST_P(ThreadedTest, PostingOrderIsKeptPerThreadWhileAnotherThreadDrains)
{
    // Sizes the client's slots, the number of workers and the expected total alike; the three must
    // agree.
    constexpr int kThreads = 4;
    const RCPtr<LNotificationCenter> center =
        LNotificationCenterManager::GetInstance()->GetNotificationCenter(u"application");
    const RCPtr<OrderCheckingClient> client(new OrderCheckingClient(kThreads));
    client->RegisterWithDistributor(center, u"NID_FIRMWARE_UPDATE_PROGRESS");

    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while workers run. The rest is
        // captured by reference and outlives the workers, which are joined below.
        workers.emplace_back([&, t] {
            for (int i = 0; i < OrderCheckingClient::kPerThread; ++i) {
                const KWRESULT posted = center->PostNotification(LNotification::Create(
                    u"NID_FIRMWARE_UPDATE_PROGRESS", MakePayload(t * OrderCheckingClient::kPerThread + i)));
                // A result below 1 counts as a failed post. The worker carries on after it, so
                // done still reaches kThreads and the draining loop can end.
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
    // Nothing can be posted after the join, so this pass leaves the counts below independent of
    // how the loop's last pass fell.
    LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);

    EXPECT_EQ(client->mReceived, kThreads * OrderCheckingClient::kPerThread);
    EXPECT_EQ(client->mOutOfOrder, 0);
}

// A latest-only client may miss values in between, so the test asks only that the values rise and
// that the last one posted arrives.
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
        // Set after the last post, so whoever sees it true knows that all values have been posted,
        // though not that they have been delivered.
        done = true;
    });
    while (!done)
        center->DispatchQueuedNotifications(false);
    worker.join();
    // The loop above can see done before it has drained the last post; without this pass the final
    // value could be missing from the log.
    center->DispatchQueuedNotifications(false);

    ASSERT_FALSE(log.empty());
    // The posted values start at 1, so 0 lies below any valid first entry.
    int previous = 0;
    for (const std::string& entry : log) {
        // The value is whatever follows the last colon of a log entry: an entry ending in ":17"
        // gives 17.
        const int value = std::stoi(entry.substr(entry.rfind(':') + 1));
        // Strictly greater, so a value delivered twice fails as well as one that arrives late.
        EXPECT_GT(value, previous);
        previous = value;
    }
    EXPECT_EQ(previous, kPosts);
}

TEST_P(ThreadedTest, RegistrationChurnOnTheDrainingThreadWhileWorkersPost)
{
    const RCPtr<LNotificationCenter> center =
        LNotificationCenterManager::GetInstance()->GetNotificationCenter(u"application");
    // Stays registered throughout and must get all 2 * 5000 notifications in order, whatever the
    // passing clients do to the registrations around it.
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
    // Both conditions are needed: the queue can be empty while workers still post, and the workers
    // can be done while notifications wait.
    while (done < 2 || center->GetQueuedCount() > 0) {
        // Clients come and go, some latest-only, between and during drains.
        const RCPtr<RecordingClient> passing(new RecordingClient("P", log));
        // Odd rounds register as latest-only and even rounds normally, so both kinds are added and
        // removed during the run.
        passing->RegisterWithDistributor(center, u"NID_MIDI_DATA_CAPTURED",
                                         (round & 1) != 0 ? LNotificationDistributor::kLatestOnly : 0);
        // The action is stored in the client itself, so it holds a raw pointer; a counted one
        // would make the client keep itself alive.
        RecordingClient* raw = passing.Get();
        const RCPtr<LNotificationDistributor> distributor(center);
        // Unregisters from inside the delivery, so the registrations change while the center is
        // handing out notifications.
        passing->mAction = [raw, distributor](NotificationDistributorRCPtr, ConstNotificationRCPtr) {
            raw->UnregisterFromDistributor(distributor, u"NID_MIDI_DATA_CAPTURED");
        };
        center->DispatchQueuedNotifications(true);
        // Drops the action along with the reference to the center that it captured.
        passing->mAction = nullptr;
        ++round;
    }
    for (std::thread& worker : workers)
        worker.join();
    center->DispatchQueuedNotifications(false);
    EXPECT_EQ(steady->mReceived, 2 * OrderCheckingClient::kPerThread);
    EXPECT_EQ(steady->mOutOfOrder, 0);
    // Only the steady client may remain. A passing client that got no delivery never ran its
    // action, so its registration must be gone as well.
    EXPECT_EQ(center->GetRegistrationCount(), 1);
}

TEST_P(ThreadedTest, NotificationsAreMadeAndRecycledOnManyThreads)
{
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < 20000; ++i) {
                // The reference ends with each turn of the loop, so notifications are given back
                // all the time while the other workers ask for the same two ids.
                const RCPtr<LNotification> notification =
                    LNotification::Create(i % 2 == 0 ? u"NID_A" : u"NID_B", MakePayload(t));
                // Each worker uses its own number as payload, so a reused notification that still
                // carried another worker's payload would be noticed.
                if (PayloadValue(notification) != t)
                    ADD_FAILURE() << "payload mixed up";
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_LE(LNotification::GetPooledCount(), GetParam() ? 4u : 0u);
}

// Whether another thread can take the notification lock and the queue lock
// right now; a thread that holds either would make it fail.
bool NotificationLocksAreFree()
{
    bool free = false;
    // The probe needs a thread of its own: a lock that its owner may take again would look free to
    // the very thread holding it. Each lock is given back before the next is tried, and the join
    // makes the result ready to read.
    std::thread([&free] {
        Mutex& notificationLock = GetNotificationLock();
        Mutex& queueLock = LNotificationQueue::GetQueueLock();
        const bool notification = notificationLock.TryLock();
        if (notification)
            notificationLock.Unlock();
        const bool queue = queueLock.TryLock();
        if (queue)
            queueLock.Unlock();
        free = notification && queue;
    }).join();
    return free;
}

// A payload that looks at the locks when it goes, which is when a
// notification that carried it is recycled.
class LockCheckingPayload : public LRefCountedObject {
public:
    explicit LockCheckingPayload(std::atomic<int>& lockedReleases) : mLockedReleases(lockedReleases) {}
    ~LockCheckingPayload() override
    {
        if (!NotificationLocksAreFree())
            ++mLockedReleases;
    }

private:
    // Refers to a counter in the test body, which must outlive the payload. It is atomic because
    // the last reference may be dropped on any thread.
    std::atomic<int>& mLockedReleases;
};

TEST_P(ThreadedTest, ReceiversRunAndPayloadsGoOutsideEveryNotificationLock)
{
    const RCPtr<LNotificationCenter> center =
        LNotificationCenterManager::GetInstance()->GetNotificationCenter(u"application");
    std::vector<std::string> log;
    const RCPtr<RecordingClient> client(new RecordingClient("A", log));
    client->RegisterWithDistributor(center, u"NID_X");
    int lockedDeliveries = 0;
    std::atomic<int> lockedReleases{0};
    client->mAction = [&](NotificationDistributorRCPtr, ConstNotificationRCPtr) {
        if (!NotificationLocksAreFree())
            ++lockedDeliveries;
        // Another thread posts into this queue and registers at the
        // distributor meanwhile: that needs the queue, distributor and pool
        // locks, and would never finish if this thread held one.
        std::thread([&] {
            center->PostNotification(
                LNotification::Create(u"NID_Y", RCPtr<LRefCountedObject>(new LockCheckingPayload(lockedReleases))));
            const RCPtr<RecordingClient> late(new RecordingClient("L", log));
            late->RegisterWithDistributor(center, u"NID_Y");
            late->UnregisterFromAllDistributors();
        }).join();
    };
    for (int i = 0; i < 3; ++i)
        center->PostNotification(
            LNotification::Create(u"NID_X", RCPtr<LRefCountedObject>(new LockCheckingPayload(lockedReleases))));
    center->DispatchQueuedNotifications(false);
    // Each delivery of NID_X posts a NID_Y during the first pass; this pass takes those still
    // queued, so their payloads are released and checked too.
    center->DispatchQueuedNotifications(false);
    client->mAction = nullptr;
    // Three entries for the three NID_X posts. The late client adds none, since it comes and goes
    // while the draining thread waits in the join.
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(lockedDeliveries, 0);
    EXPECT_EQ(lockedReleases, 0);
}

TEST_P(ThreadedTest, PoolsOfNewIdsAreFoundWhileWorkersPost)
{
    constexpr int kIds = 64;
    std::vector<std::u16string> ids;
    // The letter repeats after 26 ids and the run of x grows instead, which keeps the ids
    // distinct: 0 gives NID_NEW_Ax, 26 gives NID_NEW_Axx and 63 gives NID_NEW_Lxxx.
    for (int i = 0; i < kIds; ++i)
        ids.push_back(u"NID_NEW_" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                      std::u16string(static_cast<std::size_t>(i / 26 + 1), u'x'));
    const RCPtr<LNotificationCenter> center =
        LNotificationCenterManager::GetInstance()->GetNotificationCenter(u"application");
    std::atomic<bool> done{false};
    std::atomic<int> failed{0};
    // The workers post a bounded number of notifications for each id
    // registered, so that every registration meets posts of its own and the
    // queue never outgrows what the main thread drains, however the threads
    // are scheduled: unbounded posters starved it on a busy machine.
    constexpr int kPostsPerStep = 100;
    std::atomic<int> registered{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 2; ++t) {
        workers.emplace_back([&] {
            for (int round = 0; !done;) {
                // With nothing registered a worker may post 100 times, after the first
                // registration 200, and so on. A step of 100 exceeds the 64 ids, so each step
                // covers every id at least once. Waiting does not advance round, and done is still
                // checked each turn.
                if (round >= (registered + 1) * kPostsPerStep) {
                    std::this_thread::yield();
                    continue;
                }
                if (center->PostNotification(LNotification::Create(ids[static_cast<std::size_t>(round % kIds)].c_str())) < 1)
                    ++failed;
                ++round;
            }
        });
    }
    // Each id gets its pool while the workers post it.
    std::vector<std::string> log;
    std::vector<RCPtr<RecordingClient>> clients;
    for (const std::u16string& id : ids) {
        clients.emplace_back(new RecordingClient("C", log));
        clients.back()->RegisterWithDistributor(center, id.c_str());
        center->DispatchQueuedNotifications(false);
        // Raised only after the drain, so the workers get their next share once this pass is over.
        ++registered;
    }
    done = true;
    for (std::thread& worker : workers)
        worker.join();
    center->DispatchQueuedNotifications(false);
    // Forgets the deliveries made under load, so the 64 direct notifications below account for
    // every entry counted, one per id.
    log.clear();
    for (const std::u16string& id : ids)
        EXPECT_EQ(center->Notify(LNotification::Create(id.c_str())), S_OK);
    EXPECT_EQ(log.size(), static_cast<std::size_t>(kIds));
    EXPECT_EQ(failed, 0);
    for (const RCPtr<RecordingClient>& client : clients)
        client->UnregisterFromAllDistributors();
}

// Bool() supplies false and true, and the name function turns them into the suffixes Off and On.
INSTANTIATE_TEST_SUITE_P(Pooling, ThreadedTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

} // namespace
} // namespace KWTest
