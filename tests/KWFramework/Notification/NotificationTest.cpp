/*
 * Checks the two stores behind notifications: the registry that turns equal texts into one id
 * pointer, and the pool that keeps released notification objects for reuse. Both are shared by the
 * whole process, so the tests compare sizes and live counts with values taken beforehand, and the
 * pooling fixture switches pooling off after each test. Released objects are followed by address,
 * which shows whether a later creation reuses them and in what order. A helper thread that stays
 * alive between steps makes it possible to look at notifications kept on behalf of another thread,
 * both while it runs and after it has ended.
 */
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/System/MutexLock.h"

#include "NotificationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace KWTest {
namespace {

// Reads the number of interned texts under the notification lock, which guards the registry
// against threads that are adding to it.
std::size_t RegistrySize()
{
    MutexLock lock(GetNotificationLock());
    return GetNotificationIdRegistry().size();
}

TEST(NotificationIdTest, EqualTextsInternToOneIdAndCaseMatters)
{
    const std::u16string first = u"NID_VALUE_CHANGE";
    // A second string with a buffer of its own, so finding the same id depends on the text and not
    // on the caller's address.
    const std::u16string second = u"NID_VALUE_CHANGE";
    const NotificationId id = InternNotificationId(first.c_str());
    ASSERT_NE(id, nullptr);
    // The id points into the registry's own storage, not at the caller's buffer, and so stays
    // valid after the buffer is gone.
    EXPECT_NE(static_cast<const void*>(id), static_cast<const void*>(first.c_str()));
    EXPECT_EQ(InternNotificationId(second.c_str()), id);

    const std::size_t size = RegistrySize();
    // An id is itself a text and may be interned again: it gives itself back and the registry does
    // not grow.
    EXPECT_EQ(InternNotificationId(id), id);
    EXPECT_EQ(RegistrySize(), size);

    const NotificationId lower = InternNotificationId(u"nid_value_change");
    EXPECT_NE(lower, id);
    EXPECT_EQ(Narrow(lower), "nid_value_change");
}

TEST(NotificationIdTest, NullAndEmptyTextsAreNoIdAndAddNothing)
{
    // Measured first because earlier tests in the same process may have filled the registry.
    const std::size_t size = RegistrySize();
    EXPECT_EQ(InternNotificationId(nullptr), nullptr);
    EXPECT_EQ(InternNotificationId(u""), nullptr);
    EXPECT_EQ(RegistrySize(), size);
}

TEST(NotificationIdTest, IdsKeepTheirAddressWhileTheRegistryGrows)
{
    const NotificationId id = InternNotificationId(u"NID_STABLE");
    // Makes 2000 different texts from a letter and a run of x: i = 0 gives "Ax", i = 27 gives
    // "Bxx", i = 1999 gives X followed by 77 x. That many additions would expose ids that move
    // when the container grows.
    for (int i = 0; i < 2000; ++i)
        InternNotificationId((u"NID_GROWTH_" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                              std::u16string(static_cast<std::size_t>(i / 26 + 1), u'x'))
                                 .c_str());
    EXPECT_EQ(InternNotificationId(u"NID_STABLE"), id);
    EXPECT_EQ(Narrow(id), "NID_STABLE");
}

class NotificationPoolingTest : public ::testing::Test {
protected:
    // Pooling is a process-wide switch. Turning it off also destroys what the pool holds, so the
    // next test starts with an empty pool.
    void TearDown() override { LNotification::SetPoolingEnabled(false); }
};

TEST_F(NotificationPoolingTest, WithoutPoolingTheLastReleaseDestroysNotificationAndPayload)
{
    // Live payloads are compared with the number at the start, not with zero.
    const int alive = Payload::sAlive;
    RCPtr<LNotification> notification = LNotification::Create(u"NID_TEST", MakePayload(1));
    ASSERT_TRUE(notification);
    EXPECT_EQ(Payload::sAlive, alive + 1);
    notification = nullptr;
    EXPECT_EQ(Payload::sAlive, alive);
    EXPECT_EQ(LNotification::GetPooledCount(), 0u);
}

TEST_F(NotificationPoolingTest, ReleasedNotificationIsReusedWithNewIdAndPayload)
{
    LNotification::SetPoolingEnabled(true);
    const int alive = Payload::sAlive;
    RCPtr<LNotification> a = LNotification::Create(u"NID_A", MakePayload(1));
    // Kept for comparing addresses only; the notification is released on the next line.
    const LNotification* address = a.Get();
    a = nullptr;
    EXPECT_EQ(Payload::sAlive, alive) << "the payload goes when the notification is released";
    EXPECT_EQ(LNotification::GetPooledCount(), 1u);

    RCPtr<LNotification> b = LNotification::Create(u"NID_B", MakePayload(2));
    // The same object comes back, so its id and payload must have been replaced and no longer be
    // those of NID_A.
    EXPECT_EQ(b.Get(), address);
    EXPECT_EQ(b->GetId(), InternNotificationId(u"NID_B"));
    EXPECT_EQ(PayloadValue(b), 2);
    EXPECT_EQ(LNotification::GetPooledCount(), 0u);

    b = nullptr;
    RCPtr<LNotification> c = LNotification::Create(u"NID_C");
    // The object last carried payload 2. A creation without payload must not let that show
    // through.
    EXPECT_EQ(c.Get(), address);
    EXPECT_FALSE(c->GetPayload()) << "a reused notification made without payload has none";
}

TEST_F(NotificationPoolingTest, PoolHandsOutTheLastReleasedFirst)
{
    LNotification::SetPoolingEnabled(true);
    RCPtr<LNotification> a = LNotification::Create(u"NID_A");
    RCPtr<LNotification> c = LNotification::Create(u"NID_C");
    const LNotification* addressA = a.Get();
    const LNotification* addressC = c.Get();
    a = nullptr;
    c = nullptr;
    const RCPtr<LNotification> first = LNotification::Create(u"NID_X");
    const RCPtr<LNotification> second = LNotification::Create(u"NID_X");
    // The pool works as a stack: c was released last and is handed out first, then a.
    EXPECT_EQ(first.Get(), addressC);
    EXPECT_EQ(second.Get(), addressA);
}

TEST_F(NotificationPoolingTest, PostedNotificationKeepsItsPayloadWhenReleased)
{
    LNotification::SetPoolingEnabled(true);
    RCPtr<LRefCountedObject> payload = MakePayload(7);
    RCPtr<LNotification> notification = LNotification::Create(u"NID_A", payload);
    // Sets the mark by hand, as if the notification were sitting in a queue; no queue takes part
    // here.
    notification->SetPosted(true);
    LNotification* raw = notification.Get();
    notification = nullptr;
    // One reference is the local variable, the other belongs to the pooled notification. For an
    // unmarked notification the payload would have been let go on release.
    EXPECT_EQ(payload->GetRefCount(), 2) << "still held by the pooled notification";
    EXPECT_EQ(LNotification::GetPooledCount(), 1u);
    // The object lives on in the pool, so the raw pointer still reaches it; the mark is taken off
    // again before TearDown empties the pool.
    raw->SetPosted(false);
}

TEST_F(NotificationPoolingTest, TurningPoolingOffDestroysPooledNotifications)
{
    LNotification::SetPoolingEnabled(true);
    // Each temporary is released before the next creation, which takes the same object back, so
    // three rounds leave one pooled notification and not three.
    for (int i = 0; i < 3; ++i)
        LNotification::Create(u"NID_A");
    EXPECT_EQ(LNotification::GetPooledCount(), 1u);
    // This creation takes the single pooled object and the next has to make a new one; releasing
    // both leaves two.
    RCPtr<LNotification> a = LNotification::Create(u"NID_A");
    RCPtr<LNotification> b = LNotification::Create(u"NID_A");
    a = nullptr;
    b = nullptr;
    EXPECT_EQ(LNotification::GetPooledCount(), 2u);
    LNotification::SetPoolingEnabled(false);
    EXPECT_EQ(LNotification::GetPooledCount(), 0u);
    RCPtr<LNotification> fresh = LNotification::Create(u"NID_A");
    ASSERT_TRUE(fresh);
    // With pooling off the release destroys the object, so the count stays at zero.
    fresh = nullptr;
    EXPECT_EQ(LNotification::GetPooledCount(), 0u);
}

// Runs the steps on a thread of their own that stays alive between them.
class OtherThread {
public:
    OtherThread()
        : mThread([this] {
              for (;;) {
                  std::function<void()> step;
                  {
                      std::unique_lock lock(mMutex);
                      // The thread sleeps until there is a step to run or it is told to quit; the
                      // condition is checked under the lock, so spurious wake-ups do no harm.
                      mChanged.wait(lock, [this] { return mStep || mQuit; });
                      // Reached without a step just when mQuit is set. A step that is still
                      // waiting is run first, even if quitting has been requested.
                      if (!mStep)
                          return;
                      step = std::move(mStep);
                  }
                  // Runs without the lock held, so the step may take its time and the mutex guards
                  // nothing but the hand-over.
                  step();
                  std::lock_guard lock(mMutex);
                  // A moved-from std::function is not guaranteed to be empty. Without this the
                  // wait above could take the finished step for a new one.
                  mStep = nullptr;
                  ++mDone;
                  mChanged.notify_all();
              }
          })
    {
    }
    ~OtherThread() { End(); }

    // Hands the step over and blocks until it has finished. Meant for one caller at a time, as a
    // second one could overwrite mStep before the thread has picked it up.
    void Run(std::function<void()> step)
    {
        std::unique_lock lock(mMutex);
        // Read under the same lock that publishes the step, so the change of mDone awaited below
        // can only come from this step.
        const int done = mDone;
        mStep = std::move(step);
        mChanged.notify_all();
        mChanged.wait(lock, [&] { return mDone != done; });
    }

    void End()
    {
        {
            // The lock is confined to this block: the thread needs the mutex to wake from its
            // wait, and joining while holding it would block for good.
            std::lock_guard lock(mMutex);
            mQuit = true;
            mChanged.notify_all();
        }
        // Lets End be called by hand and again from the destructor: after the first join the
        // thread is no longer joinable.
        if (mThread.joinable())
            mThread.join();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::function<void()> mStep;
    int mDone = 0;
    bool mQuit = false;
    // Declared last so that the mutex, the condition variable and the flags exist before the
    // thread starts using them.
    std::thread mThread;
};

TEST_F(NotificationPoolingTest, OtherThreadsKeptNotificationsAreCountedAndGoWhenPoolingGoesOff)
{
    LNotification::SetPoolingEnabled(true);
    const int alive = Payload::sAlive;
    OtherThread other;
    other.Run([] {
        // Released while still marked posted: it is kept with its payload.
        RCPtr<LNotification> posted = LNotification::Create(u"NID_A", MakePayload(1));
        posted->SetPosted(true);
        RCPtr<LNotification> a = LNotification::Create(u"NID_A");
        RCPtr<LNotification> b = LNotification::Create(u"NID_A");
    });
    // The two plain notifications and the marked one are counted although they were released on
    // another thread that is still running.
    EXPECT_EQ(LNotification::GetPooledCount(), 3u);
    EXPECT_EQ(Payload::sAlive, alive + 1);
    LNotification::SetPoolingEnabled(false);
    EXPECT_EQ(LNotification::GetPooledCount(), 0u);
    EXPECT_EQ(Payload::sAlive, alive) << "the kept notification was destroyed on the other thread's behalf";
    // Asks on the other thread too, whose own view must not show notifications that have been
    // destroyed meanwhile.
    other.Run([] { EXPECT_EQ(LNotification::GetPooledCount(), 0u); });
}

TEST_F(NotificationPoolingTest, ThreadsKeptNotificationsGoToThePoolWhenTheThreadEnds)
{
    LNotification::SetPoolingEnabled(true);
    std::set<const LNotification*> released;
    {
        // The inner block ends the thread, which is joined by the destructor, before the count is
        // taken.
        OtherThread other;
        other.Run([&] {
            std::vector<RCPtr<LNotification>> notifications;
            // All three are held at the same time, so they are three distinct objects; releasing
            // each before the next creation would reuse one.
            for (int i = 0; i < 3; ++i) {
                notifications.push_back(LNotification::Create(u"NID_A"));
                released.insert(notifications.back().Get());
            }
        });
    }
    EXPECT_EQ(LNotification::GetPooledCount(), 3u);
    std::vector<RCPtr<LNotification>> reused;
    // Sets are compared because this test asks which objects come back, not in what order.
    std::set<const LNotification*> handedOut;
    for (int i = 0; i < 3; ++i) {
        reused.push_back(LNotification::Create(u"NID_B"));
        handedOut.insert(reused.back().Get());
    }
    EXPECT_EQ(handedOut, released);
    EXPECT_EQ(LNotification::GetPooledCount(), 0u);
}

// However many a thread releases, one by one or as a drain does, the last of
// them is the first it gets back, and none is lost on the way to the pool.
TEST_F(NotificationPoolingTest, LastReleasedOnAThreadIsTheFirstHandedOutOnIt)
{
    enum class Way { OneByOne, AllAtOnce };
    struct Case {
        int count;
        Way way;
    };
    for (const Case c : {Case{1, Way::OneByOne}, Case{200, Way::OneByOne}, Case{1, Way::AllAtOnce},
                         Case{200, Way::AllAtOnce}}) {
        SCOPED_TRACE(std::to_string(c.count) + (c.way == Way::OneByOne ? " one by one" : " all at once"));
        LNotification::SetPoolingEnabled(true);
        // Another thread's notifications wait in the pool meanwhile.
        std::thread([] {
            // All hundred are held together and released when the vector goes. The thread ends
            // right after, so they wait in the pool when the main thread starts creating.
            std::vector<RCPtr<LNotification>> notifications(100);
            for (RCPtr<LNotification>& notification : notifications)
                notification = LNotification::Create(u"NID_OTHER");
        }).join();
        std::vector<RCPtr<LNotification>> notifications;
        std::set<const LNotification*> released;
        // With a count of 1, one of the hundred waiting is taken and returned, leaving 100. With
        // 200, the hundred run out and a hundred more are made, leaving 200.
        for (int i = 0; i < c.count; ++i) {
            notifications.push_back(LNotification::Create(u"NID_A", MakePayload(i)));
            released.insert(notifications.back().Get());
        }
        const LNotification* const last = notifications.back().Get();
        if (c.way == Way::AllAtOnce) {
            LNotification::ReleaseAll(notifications);
            EXPECT_TRUE(notifications.empty());
        } else {
            // Releases from front to back, so the notification at the back is the last one, as the
            // check on the next creation needs.
            for (RCPtr<LNotification>& notification : notifications)
                notification = nullptr;
            notifications.clear();
        }
        // The notifications made here came out of the pool first.
        EXPECT_EQ(LNotification::GetPooledCount(), static_cast<std::uint32_t>(std::max(c.count, 100)));
        const RCPtr<LNotification> first = LNotification::Create(u"NID_B");
        EXPECT_EQ(first.Get(), last);
        EXPECT_FALSE(first->GetPayload());
        // Empties the pool, so the next case starts without this one's leftovers.
        LNotification::SetPoolingEnabled(false);
    }
}

TEST_F(NotificationPoolingTest, ReleaseAllLeavesWhatOthersStillHold)
{
    LNotification::SetPoolingEnabled(true);
    const RCPtr<LNotification> held = LNotification::Create(u"NID_A", MakePayload(1));
    // The list holds a second reference to the first notification, the sole reference to another,
    // and a null entry, which ReleaseAll has to accept.
    std::vector<RCPtr<LNotification>> list{held, LNotification::Create(u"NID_A", MakePayload(2)), nullptr};
    LNotification::ReleaseAll(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(PayloadValue(held), 1);
    // Just the notification nobody else held went to the pool; the held one keeps its payload and
    // a single reference.
    EXPECT_EQ(LNotification::GetPooledCount(), 1u);
}

TEST_F(NotificationPoolingTest, EmptyIdMakesNothingInEitherPoolingState)
{
    for (const bool pooling : {false, true}) {
        LNotification::SetPoolingEnabled(pooling);
        if (pooling)
            LNotification::Create(u"NID_A"); // one pooled notification to take from
        EXPECT_FALSE(LNotification::Create(u"")) << "pooling " << pooling;
        EXPECT_FALSE(LNotification::Create(nullptr)) << "pooling " << pooling;
    }
    EXPECT_EQ(LNotification::GetPooledCount(), 1u) << "a refused creation keeps the pooled one";
}

TEST(NotificationIdTest, ABufferReusedForAnotherTextGivesThatTextsId)
{
    // The thread's recent ids are found again by their text, so a buffer that
    // holds another text at the same address must not be taken for the first.
    std::u16string buffer = u"NID_REUSED_ONE";
    // The notification is a temporary that is gone after this line, but the id belongs to the
    // registry and can be compared later.
    const NotificationId one = LNotification::Create(buffer.c_str())->GetId();
    // Overwrites the three characters after the 11 of "NID_REUSED_" with as many new ones, so the
    // text changes while the buffer keeps its length and place.
    buffer.replace(11, 3, u"TWO");
    const NotificationId two = LNotification::Create(buffer.c_str())->GetId();
    EXPECT_NE(one, two);
    EXPECT_EQ(two, InternNotificationId(u"NID_REUSED_TWO"));
    EXPECT_EQ(LNotification::Create(u"NID_REUSED_ONE")->GetId(), one);
}

} // namespace
} // namespace KWTest
