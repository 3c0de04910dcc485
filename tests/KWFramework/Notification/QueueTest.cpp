/*
 * Follows notifications from posting to delivery, through the ring that stores them, the queue
 * that drains the ring into a distributor, and the manager that drains named centres. The ring
 * tests pin down its growth rule and its order, the queue tests what a drain does when receivers
 * post, throw, flush or drain again, and the centre tests the order between centres and their
 * release. A queue needs a distributor before it accepts posts, and once detached it cannot be
 * attached again. Receivers write to a shared log, so most expectations are lists of entries in
 * delivery order.
 */
#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "KWFramework/Notification/LNotificationQueue.h"
#include "KWFramework/ObjectBase/ExceptionBase.h"

#include "NotificationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace KWTest {
namespace {

using Strings = std::vector<std::string>;

TEST(RCPtrQueueTest, GrowsByOneSlotWhenFullAndKeepsOrder)
{
    Mutex lock;
    // The ring takes a pointer to a lock; the tests below pass null instead and use the ring from
    // a single thread.
    RCPtrQueue<Payload, 4, Mutex> ring(&lock);
    EXPECT_EQ(ring.GetCapacity(), 4u);
    for (int i = 0; i < 3; ++i)
        ring.Enqueue(RCPtr<Payload>(new Payload(i)));
    EXPECT_EQ(ring.GetCapacity(), 4u);
    // Enqueue returns the new count. The fourth item makes the count equal to the capacity of 4,
    // and the ring grows by one, so the capacity stays above the count.
    EXPECT_EQ(ring.Enqueue(RCPtr<Payload>(new Payload(3))), 4u);
    EXPECT_EQ(ring.GetCapacity(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ring.Dequeue()->mValue, i);
    EXPECT_EQ(ring.GetCount(), 0u);
}

TEST(RCPtrQueueTest, GrowsWhenFullAfterWrappingAround)
{
    RCPtrQueue<Payload, 4, Mutex> ring(nullptr);
    int next = 0;
    int expected = 0;
    // Wrap the indices around a few times, growing at every position.
    for (int round = 0; round < 12; ++round) {
        // Fills up to one below the capacity, so the next item forces growth. Round 0 ends with
        // capacity 5 and 2 items, round 1 with 6 and 3, and the last of the twelve with 16 and 13.
        while (ring.GetCount() < ring.GetCapacity() - 1)
            ring.Enqueue(RCPtr<Payload>(new Payload(next++)));
        ring.Enqueue(RCPtr<Payload>(new Payload(next++)));
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(ring.Dequeue()->mValue, expected++);
    }
    while (ring.GetCount() > 0)
        EXPECT_EQ(ring.Dequeue()->mValue, expected++);
    // Every number handed in has come out again, in order.
    EXPECT_EQ(expected, next);
}

TEST(RCPtrQueueTest, RingGrownPastItsFirstBlockWhileWrappedKeepsOrderAndTheCapacityRule)
{
    RCPtrQueue<Payload, 256, Mutex> ring(nullptr);
    int next = 0;
    int expected = 0;
    // 200 items go in and 150 come out, which leaves 50 items that do not start at the first slot.
    for (; next < 200; ++next)
        ring.Enqueue(RCPtr<Payload>(new Payload(next)));
    for (; expected < 150; ++expected)
        ASSERT_EQ(ring.Dequeue()->mValue, expected);
    // The items now sit in the middle of the block; the next posts wrap
    // around its end and then need two more blocks.
    std::uint32_t peak = 0;
    for (; next < 800; ++next) {
        // Tracks the highest count so far, since the capacity depends on that and not on the
        // current count: it stays 256 up to a peak of 255, becomes 257 at 256 and ends as 651 at
        // 650.
        peak = std::max(peak, ring.Enqueue(RCPtr<Payload>(new Payload(next))));
        ASSERT_EQ(ring.GetCapacity(), std::max(256u, peak + 1)) << "after post " << next;
    }
    EXPECT_EQ(ring.GetCount(), 650u);
    while (ring.GetCount() > 0)
        ASSERT_EQ(ring.Dequeue()->mValue, expected++);
    EXPECT_EQ(expected, next);
    EXPECT_EQ(ring.GetCapacity(), 651u) << "the ring never shrinks";
}

TEST(RCPtrQueueTest, TakenItemsCountUntilSettledAndGoBackInFront)
{
    RCPtrQueue<Payload, 4, Mutex> ring(nullptr);
    for (int i = 0; i < 3; ++i)
        ring.Enqueue(RCPtr<Payload>(new Payload(i)));
    std::vector<RCPtr<Payload>> taken;
    // The items move to the vector but still count as queued until Settle reports them as
    // delivered.
    EXPECT_EQ(ring.TakeAll(taken), 3u);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(ring.GetCount(), 3u);
    ring.Settle(1);
    EXPECT_EQ(ring.GetCount(), 2u);
    // Posted meanwhile: the taken items still count for the growth rule.
    EXPECT_EQ(ring.Enqueue(RCPtr<Payload>(new Payload(3))), 3u);
    // Two unsettled items plus two new ones make 4, which reaches the capacity and makes the ring
    // grow to 5, although just two items are stored in it.
    EXPECT_EQ(ring.Enqueue(RCPtr<Payload>(new Payload(4))), 4u);
    EXPECT_EQ(ring.GetCapacity(), 5u);
    // Index 1 is the first item not yet settled, so payloads 1 and 2 return ahead of 3 and 4. The
    // count stays 4 because they were included in it all along.
    ring.PutBack(taken, 1);
    EXPECT_EQ(ring.GetCount(), 4u);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(ring.Dequeue()->mValue, i);
}

TEST(RCPtrQueueTest, DequeueOnEmptyRingThrowsTheRuntimeError)
{
    RCPtrQueue<LNotification, 256, Mutex> ring(nullptr);
    try {
        ring.Dequeue();
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        // The text spells out the template arguments 256 and Mutex, so the ring above has to be
        // declared with exactly these.
        EXPECT_EQ(std::string(error.what()),
                  "Runtime Error : KW::RCPtrQueue<class KW::LNotification,256,class KW::Mutex>::Dequeue : "
                  "KWFramework/Utilities/Storage/RCPtrQueue.h : Line 113");
    }
}

// Supplies a queue attached to a distributor, with client A registered for NID_X and idle. Client
// B starts unregistered and joins in the tests that need a second receiver.
class QueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mQueue->AttachDistributor(mDistributor), S_OK);
        mA->RegisterWithDistributor(mDistributor, u"NID_X");
        mA->RegisterWithDistributor(mDistributor, u"NID_IDLE");
    }

    void TearDown() override
    {
        // The queue and the registrations refer to the distributor and the clients too. They are
        // undone before the test's own pointers are dropped, as otherwise the live counts below
        // might not reach zero.
        mQueue->DetachDistributor();
        mDistributor->UnregisterAllClients();
        mQueue = nullptr;
        mDistributor = nullptr;
        mA = mB = nullptr;
        LNotification::SetPoolingEnabled(false);
        EXPECT_EQ(RecordingClient::sAlive, 0);
        EXPECT_EQ(TestDistributor::sAlive, 0);
    }

    // Posts a new notification carrying the value and returns what the queue returns: the number
    // now queued, or an error code.
    KWRESULT Post(int value, const char16_t* id = u"NID_X")
    {
        return mQueue->PostNotification(LNotification::Create(id, MakePayload(value)));
    }

    // Declared first because both clients keep a reference to it.
    Strings mLog;
    RCPtr<LNotificationDistributor> mDistributor{new TestDistributor};
    RCPtr<LNotificationQueue> mQueue{new LNotificationQueue};
    RCPtr<RecordingClient> mA{new RecordingClient("A", mLog)};
    RCPtr<RecordingClient> mB{new RecordingClient("B", mLog)};
};

TEST_F(QueueTest, GrowsPast255QueuedAndDeliversAllInOrder)
{
    EXPECT_EQ(mQueue->GetCapacity(), 256u);
    // The return values run from 1 to 255 without growth. The 256th post brings the count up to
    // the capacity and makes it 257, following the ring's rule.
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(Post(i), i + 1);
    EXPECT_EQ(mQueue->GetCapacity(), 256u);
    EXPECT_EQ(Post(255), 256);
    EXPECT_EQ(mQueue->GetCapacity(), 257u);
    // False means that nothing is waiting after the drain.
    EXPECT_FALSE(mQueue->DispatchQueuedNotifications(false));
    ASSERT_EQ(mLog.size(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(mLog[static_cast<std::size_t>(i)], "A:NID_X:" + std::to_string(i));
}

TEST_F(QueueTest, WrapsAroundTheRing)
{
    for (int i = 0; i < 200; ++i)
        Post(i);
    mQueue->DispatchQueuedNotifications(false);
    mLog.clear();
    // Together 300 notifications pass through 256 slots, but at most 200 wait at once, so the
    // capacity does not change.
    for (int i = 0; i < 100; ++i)
        Post(i);
    mQueue->DispatchQueuedNotifications(false);
    ASSERT_EQ(mLog.size(), 100u);
    EXPECT_EQ(mLog.front(), "A:NID_X:0");
    EXPECT_EQ(mLog.back(), "A:NID_X:99");
    EXPECT_EQ(mQueue->GetCapacity(), 256u);
}

TEST_F(QueueTest, NotificationSitsInOneQueueAtATime)
{
    const RCPtr<LNotification> notification = LNotification::Create(u"NID_X");
    EXPECT_EQ(mQueue->PostNotification(notification), 1);
    EXPECT_TRUE(notification->IsPosted());
    // The posted mark, set by the first post, makes the second one fail; delivery clears it, after
    // which the same object can be posted again.
    EXPECT_EQ(mQueue->PostNotification(notification), E_INVALIDARG);
    mQueue->DispatchQueuedNotifications(false);
    EXPECT_FALSE(notification->IsPosted());
    EXPECT_EQ(mQueue->PostNotification(notification), 1);
    EXPECT_EQ(mQueue->PostNotification(nullptr), E_INVALIDARG);
}

TEST_F(QueueTest, PostingWithoutDistributorFails)
{
    const RCPtr<LNotificationQueue> unattached(new LNotificationQueue);
    const RCPtr<LNotification> notification = LNotification::Create(u"NID_X");
    EXPECT_EQ(unattached->PostNotification(notification), E_FAIL);
    // A refused post must not leave the mark behind, or the notification could not be posted
    // anywhere else.
    EXPECT_FALSE(notification->IsPosted());
    unattached->DetachDistributor();
}

TEST_F(QueueTest, LatestOnlyClientGetsOnlyTheLastPostedOfABurst)
{
    mB->RegisterWithDistributor(mDistributor, u"NID_X", LNotificationDistributor::kLatestOnly);
    Post(1);
    Post(2);
    mQueue->DispatchQueuedNotifications(false);
    // B skips 1 because 2 is still waiting behind it. For 2 both are served, and B, which
    // registered later, comes before A.
    EXPECT_EQ(mLog, (Strings{"A:NID_X:1", "B:NID_X:2", "A:NID_X:2"}));
}

TEST_F(QueueTest, NotificationPostedDuringADrainWaitsForTheNext)
{
    mA->mAction = [&](NotificationDistributorRCPtr, ConstNotificationRCPtr notification) {
        if (PayloadValue(notification) == 1)
            Post(2);
    };
    Post(1);
    // The drain covers what was queued when it began. The notification posted by the action stays
    // behind, which is what true reports.
    EXPECT_TRUE(mQueue->DispatchQueuedNotifications(false));
    EXPECT_EQ(mLog, (Strings{"A:NID_X:1"}));
    EXPECT_FALSE(mQueue->DispatchQueuedNotifications(false));
    EXPECT_EQ(mLog, (Strings{"A:NID_X:1", "A:NID_X:2"}));
    mA->mAction = nullptr;
}

TEST_F(QueueTest, IdleIsSentOnlyWhenAsked)
{
    EXPECT_FALSE(mQueue->DispatchQueuedNotifications(false));
    EXPECT_TRUE(mLog.empty());
    // Idle is sent as part of the call and is not queued, so the result is still false.
    EXPECT_FALSE(mQueue->DispatchQueuedNotifications(true));
    EXPECT_EQ(mLog, (Strings{"A:NID_IDLE"}));
}

TEST_F(QueueTest, NestedDrainIsRefusedButStillSendsIdle)
{
    Strings nested;
    mA->mAction = [&](NotificationDistributorRCPtr, ConstNotificationRCPtr notification) {
        // The action also runs for the idle notification sent by the nested call. That one has no
        // payload, so its value is -1 and the nesting stops there.
        if (PayloadValue(notification) == 1) {
            const std::size_t before = mLog.size();
            // The outer drain is still delivering 1, so this call sends idle without touching 2,
            // and returns true because 2 is still undelivered.
            EXPECT_TRUE(mQueue->DispatchQueuedNotifications(true));
            nested.assign(mLog.begin() + static_cast<std::ptrdiff_t>(before), mLog.end());
        }
    };
    Post(1);
    Post(2);
    EXPECT_FALSE(mQueue->DispatchQueuedNotifications(false));
    EXPECT_EQ(nested, (Strings{"A:NID_IDLE"}));
    EXPECT_EQ(mLog, (Strings{"A:NID_X:1", "A:NID_IDLE", "A:NID_X:2"}));
    // The action refers to the local list above, which is gone when the body ends, so it is taken
    // off first.
    mA->mAction = nullptr;
}

TEST_F(QueueTest, FlushDiscardsAndClearsPostedFlags)
{
    const RCPtr<LNotification> notification = LNotification::Create(u"NID_X");
    mQueue->PostNotification(notification);
    Post(2);
    // Discards both notifications without delivering them and reports that nothing is left.
    EXPECT_FALSE(mQueue->Flush());
    EXPECT_FALSE(notification->IsPosted());
    EXPECT_FALSE(mQueue->DispatchQueuedNotifications(false));
    EXPECT_TRUE(mLog.empty());
}

TEST_F(QueueTest, ThrowingReceiverLeavesTheRestQueuedAndTheQueueUsable)
{
    mA->mAction = [](NotificationDistributorRCPtr, ConstNotificationRCPtr notification) {
        if (PayloadValue(notification) == 1)
            throw std::runtime_error("boom");
    };
    const RCPtr<LNotification> first = LNotification::Create(u"NID_X", MakePayload(1));
    mQueue->PostNotification(first);
    Post(2);
    // The exception reaches the caller of the drain. Notification 1 counts as delivered and is not
    // repeated, while 2 remains for the next drain.
    EXPECT_THROW(mQueue->DispatchQueuedNotifications(false), std::runtime_error);
    // The mark is cleared even though the receiver threw, so the notification can be posted again.
    EXPECT_FALSE(first->IsPosted());
    EXPECT_FALSE(mQueue->DispatchQueuedNotifications(false));
    EXPECT_EQ(mLog, (Strings{"A:NID_X:1", "A:NID_X:2"}));
    mA->mAction = nullptr;
}

TEST_F(QueueTest, ThrowingReceiverPutsTheUndeliveredBackInFrontOfLaterPosts)
{
    mA->mAction = [&](NotificationDistributorRCPtr, ConstNotificationRCPtr notification) {
        if (PayloadValue(notification) == 1) {
            Post(4);
            throw std::runtime_error("boom");
        }
    };
    for (int i = 1; i <= 3; ++i)
        Post(i);
    EXPECT_THROW(mQueue->DispatchQueuedNotifications(false), std::runtime_error);
    // The drain had taken 1, 2 and 3. After the throw, 2 and 3 go back in front of 4, which was
    // posted in the meantime, so three wait in the order 2, 3, 4.
    EXPECT_EQ(mQueue->GetQueuedCount(), 3u);
    EXPECT_FALSE(mQueue->DispatchQueuedNotifications(false));
    EXPECT_EQ(mLog, (Strings{"A:NID_X:1", "A:NID_X:2", "A:NID_X:3", "A:NID_X:4"}));
    mA->mAction = nullptr;
}

TEST_F(QueueTest, UndeliveredCountAsQueuedDuringADrain)
{
    std::vector<std::uint32_t> counts;
    mA->mAction = [&](NotificationDistributorRCPtr, ConstNotificationRCPtr) {
        counts.push_back(mQueue->GetQueuedCount());
    };
    for (int i = 1; i <= 3; ++i)
        Post(i);
    mQueue->DispatchQueuedNotifications(false);
    // The notification being delivered no longer counts: during the first of three deliveries two
    // remain, and during the last none.
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{2, 1, 0}));
    mA->mAction = nullptr;
}

// Deliveries reach the ring in steps; what the draining thread itself sees
// is exact all the same, however long the drain.
TEST_F(QueueTest, ReceiverThatPostsDuringALongDrainSeesExactCounts)
{
    constexpr int kQueued = 150;
    int mismatches = 0;
    int posted = 0;
    mA->mAction = [&](NotificationDistributorRCPtr, ConstNotificationRCPtr notification) {
        const int value = PayloadValue(notification);
        // Values from 150 up are those posted by this action itself; they are delivered by the
        // second drain and post nothing further.
        if (value >= kQueued)
            return;
        // During the delivery of value 0, 149 of the original notifications are undelivered, and
        // with the one posted here the count must be 150. It stays 150 throughout, as each
        // delivery removes one and adds one.
        const auto undelivered = static_cast<KWRESULT>(kQueued - 1 - value);
        ++posted;
        if (Post(kQueued + value) != undelivered + posted)
            ++mismatches;
        if (mQueue->GetQueuedCount() != static_cast<std::uint32_t>(undelivered + posted))
            ++mismatches;
    };
    for (int i = 0; i < kQueued; ++i)
        Post(i);
    EXPECT_TRUE(mQueue->DispatchQueuedNotifications(false));
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(mQueue->GetQueuedCount(), static_cast<std::uint32_t>(kQueued));
    EXPECT_FALSE(mQueue->DispatchQueuedNotifications(false));
    EXPECT_EQ(mLog.size(), 2u * kQueued);
    mA->mAction = nullptr;
}

// A receiver that empties the queue it is delivered from ends the drain: what
// the drain had not delivered yet is discarded like everything else queued.
TEST_F(QueueTest, ReceiverThatFlushesOrDetachesDiscardsTheRestOfTheDrain)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*empty)(LNotificationQueue&);
    };
    const Case cases[] = {
        {"flush", [](LNotificationQueue& queue) { queue.Flush(); }},
        {"detach", [](LNotificationQueue& queue) { queue.DetachDistributor(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RCPtr<LNotificationDistributor> distributor(new TestDistributor);
        // Each case needs a queue of its own, because a detached queue cannot be attached again.
        const RCPtr<LNotificationQueue> queue(new LNotificationQueue);
        ASSERT_EQ(queue->AttachDistributor(distributor), S_OK);
        const RCPtr<RecordingClient> client(new RecordingClient("C", mLog));
        client->RegisterWithDistributor(distributor, u"NID_X");
        client->mAction = [&](NotificationDistributorRCPtr, ConstNotificationRCPtr notification) {
            // Acts during the first of three deliveries, so two notifications already taken by the
            // drain are left to be discarded.
            if (PayloadValue(notification) == 1)
                c.empty(*queue);
        };
        mLog.clear();
        const int alive = Payload::sAlive;
        // Holds on to the notifications, so that their posted marks can still be read after the
        // queue has let them go.
        std::vector<RCPtr<LNotification>> posted;
        for (int i = 1; i <= 3; ++i) {
            posted.push_back(LNotification::Create(u"NID_X", MakePayload(i)));
            queue->PostNotification(posted.back());
        }
        EXPECT_FALSE(queue->DispatchQueuedNotifications(false));
        EXPECT_EQ(mLog, (Strings{"C:NID_X:1"}));
        EXPECT_EQ(queue->GetQueuedCount(), 0u);
        for (const RCPtr<LNotification>& notification : posted)
            EXPECT_FALSE(notification->IsPosted());
        // These references keep the payloads alive and have to go before the payload count is
        // compared.
        posted.clear();
        EXPECT_EQ(Payload::sAlive, alive);
        client->mAction = nullptr;
        queue->DetachDistributor();
        distributor->UnregisterAllClients();
    }
}

TEST_F(QueueTest, PostingReceiverPostsACopy)
{
    const RCPtr<LNotificationQueue::LPostingReceiver> receiver = mQueue->GetPostingReceiver();
    const RCPtr<LNotification> original = LNotification::Create(u"NID_X", MakePayload(3));
    // The receiver posts a new notification with the same id and payload, so the original is not
    // marked and its owner may post it elsewhere.
    receiver->ReceiveNotification(nullptr, original);
    EXPECT_FALSE(original->IsPosted()) << "the caller's notification stays free";
    EXPECT_EQ(mQueue->GetQueuedCount(), 1u);
    mQueue->DispatchQueuedNotifications(false);
    EXPECT_EQ(mLog, (Strings{"A:NID_X:3"}));
    // The receiver keeps no registrations, so there is none to remove.
    EXPECT_EQ(receiver->RemoveRegistration(nullptr, original->GetId()), E_FAIL);
}

TEST_F(QueueTest, PostingReceiverOfUnattachedOrDetachedQueueDropsWhatItGets)
{
    const RCPtr<LNotificationQueue> unattached(new LNotificationQueue);
    unattached->GetPostingReceiver()->ReceiveNotification(nullptr, LNotification::Create(u"NID_X"));
    EXPECT_EQ(unattached->GetQueuedCount(), 0u);
    // Fetched before detaching, because the queue gives out no receiver afterwards. One that is
    // still held may go on getting notifications and has to drop them.
    const RCPtr<LNotificationQueue::LPostingReceiver> receiver = unattached->GetPostingReceiver();
    unattached->DetachDistributor();
    EXPECT_FALSE(unattached->GetPostingReceiver());
    receiver->ReceiveNotification(nullptr, LNotification::Create(u"NID_X"));
    EXPECT_EQ(unattached->GetQueuedCount(), 0u);
}

TEST_F(QueueTest, AttachingTwiceOrAfterDetachFails)
{
    const RCPtr<LNotificationDistributor> other(new TestDistributor);
    EXPECT_EQ(mQueue->AttachDistributor(other), E_FAIL);
    EXPECT_EQ(mQueue->GetDistributor().Get(), mDistributor.Get());
    const RCPtr<LNotificationQueue> queue(new LNotificationQueue);
    // Attaching null is accepted and leaves the queue without a distributor.
    EXPECT_EQ(queue->AttachDistributor(nullptr), S_OK);
    EXPECT_FALSE(queue->GetDistributor());
    queue->DetachDistributor();
    // Fails although no distributor is attached: detaching is final.
    EXPECT_EQ(queue->AttachDistributor(other), E_FAIL);
    EXPECT_EQ(queue->GetRefCount(), 1);
    // No internal references remain after the detach, and the one reference counted above is the
    // local variable.
    EXPECT_EQ(queue->GetInternalRefCount(), 0);
}

TEST_F(QueueTest, RecyclesNotificationsWithPoolingOnAndOff)
{
    for (const bool pooling : {false, true}) {
        SCOPED_TRACE(pooling ? "pooling" : "no pooling");
        LNotification::SetPoolingEnabled(pooling);
        mLog.clear();
        const int alive = Payload::sAlive;
        for (int round = 0; round < 3; ++round) {
            // 300 posts exceed the initial 256 slots, so the first round also makes the ring grow.
            for (int i = 0; i < 300; ++i)
                Post(i);
            mQueue->DispatchQueuedNotifications(false);
        }
        EXPECT_EQ(mLog.size(), 900u);
        EXPECT_EQ(mLog.back(), "A:NID_X:299");
        EXPECT_EQ(Payload::sAlive, alive) << "delivered notifications let go of their payloads";
        // At most 300 notifications exist at once and later rounds reuse them, so 900 deliveries
        // leave 300 in the pool, or none with pooling off.
        EXPECT_EQ(LNotification::GetPooledCount(), pooling ? 300u : 0u);
    }
}

class CenterTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The manager is a single shared instance. Releasing it here gives the next test a new one
        // without centres.
        LNotificationCenterManager::ReleaseInstance();
        EXPECT_EQ(RecordingClient::sAlive, 0);
    }
    Strings mLog;
};

TEST_F(CenterTest, CentresAreFoundByExactName)
{
    LNotificationCenterManager& manager = *LNotificationCenterManager::GetInstance();
    const RCPtr<LNotificationCenter>& application = manager.GetNotificationCenter(u"application");
    ASSERT_TRUE(application);
    EXPECT_EQ(manager.GetNotificationCenter(u"application").Get(), application.Get());
    EXPECT_NE(manager.GetNotificationCenter(u"Application").Get(), application.Get());
    EXPECT_FALSE(manager.GetNotificationCenter(u""));
    // Finding does not create, so the count below stays at the two centres whose names differ in
    // case.
    EXPECT_FALSE(manager.FindNotificationCenter(u"other"));
    EXPECT_EQ(manager.GetCenterCount(), 2u);
    EXPECT_EQ(application->GetName(), u"application");
}

TEST_F(CenterTest, CentreMadeLastIsDrainedFirstAndSendsItsOwnIdle)
{
    LNotificationCenterManager& manager = *LNotificationCenterManager::GetInstance();
    const RCPtr<LNotificationCenter> first = manager.GetNotificationCenter(u"first");
    const RCPtr<LNotificationCenter> second = manager.GetNotificationCenter(u"second");
    const RCPtr<RecordingClient> a(new RecordingClient("A", mLog));
    const RCPtr<RecordingClient> b(new RecordingClient("B", mLog));
    a->RegisterWithDistributor(first, u"NID_X");
    a->RegisterWithDistributor(first, u"NID_IDLE");
    b->RegisterWithDistributor(second, u"NID_X");
    b->RegisterWithDistributor(second, u"NID_IDLE");
    first->PostNotification(LNotification::Create(u"NID_X", MakePayload(1)));
    second->PostNotification(LNotification::Create(u"NID_X", MakePayload(2)));
    // The centre made second is emptied and sends its idle before the first one is touched, so the
    // entries of the two do not mix.
    EXPECT_FALSE(manager.DispatchQueuedNotifications(true));
    EXPECT_EQ(mLog, (Strings{"B:NID_X:2", "B:NID_IDLE", "A:NID_X:1", "A:NID_IDLE"}));
}

TEST_F(CenterTest, DrainReportsNotificationsPostedMeanwhile)
{
    LNotificationCenterManager& manager = *LNotificationCenterManager::GetInstance();
    const RCPtr<LNotificationCenter> center = manager.GetNotificationCenter(u"application");
    const RCPtr<RecordingClient> a(new RecordingClient("A", mLog));
    a->RegisterWithDistributor(center, u"NID_X");
    // The action captures a plain pointer, so the client stored at the centre does not in turn
    // hold a reference to that centre.
    LNotificationCenter* raw = center.Get();
    a->mAction = [raw](NotificationDistributorRCPtr, ConstNotificationRCPtr notification) {
        if (PayloadValue(notification) == 1)
            raw->PostNotification(LNotification::Create(u"NID_X", MakePayload(2)));
    };
    center->PostNotification(LNotification::Create(u"NID_X", MakePayload(1)));
    EXPECT_TRUE(manager.DispatchQueuedNotifications(false));
    EXPECT_FALSE(manager.DispatchQueuedNotifications(false));
    EXPECT_EQ(mLog, (Strings{"A:NID_X:1", "A:NID_X:2"}));
    a->mAction = nullptr;
}

TEST_F(CenterTest, ReleasingTheManagerFreesCentresAndTheirClients)
{
    std::int32_t refs = 0;
    {
        const RCPtr<RecordingClient> a(new RecordingClient("A", mLog));
        LNotificationCenterManager& manager = *LNotificationCenterManager::GetInstance();
        const RCPtr<LNotificationCenter>& center = manager.GetNotificationCenter(u"application");
        a->RegisterWithDistributor(center, u"NID_X");
        center->PostNotification(LNotification::Create(u"NID_X", MakePayload(1)));
        // Taken while the manager still exists and compared after the block; it is one more than
        // the three internal references.
        refs = center->GetRefCount();
        EXPECT_EQ(center->GetInternalRefCount(), 3) << "queue, posting receiver, registration";
        // The posted notification was never drained, so releasing the manager has to discard it
        // along with its payload.
        LNotificationCenterManager::ReleaseInstance();
        EXPECT_EQ(a->GetRegistrationCount(), 0);
        // The local pointer is the sole owner left, so the registration's hold on the client is
        // gone.
        EXPECT_EQ(a->GetRefCount(), 1);
    }
    EXPECT_EQ(refs, 4);
    const int alive = Payload::sAlive;
    EXPECT_EQ(alive, 0) << "the discarded notification's payload went with the centre";
    EXPECT_EQ(LNotificationCenterManager::GetInstance()->GetCenterCount(), 0u) << "a new, empty manager";
}

} // namespace
} // namespace KWTest
