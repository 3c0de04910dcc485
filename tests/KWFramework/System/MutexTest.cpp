/*
 * Checks that the mutex is recursive for its owner and exclusive between threads, both by direct
 * calls and through the scoped lock.
 */
#include "KWFramework/System/Mutex.h"
#include "KWFramework/System/MutexLock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace KW {
namespace {

// The attempt needs a thread of its own, because the owner could simply take the mutex again. That
// thread also gives it back, and the join makes the plain bool readable here.
bool TryLockFromAnotherThread(Mutex& mutex)
{
    bool taken = false;
    std::thread other([&] {
        taken = mutex.TryLock();
        if (taken)
            mutex.Unlock();
    });
    other.join();
    return taken;
}

TEST(MutexTest, TakenTwiceByOneThreadItIsFreeOnlyAfterLeavingTwice)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    mutex.Unlock();
    // Two locks and one unlock: the owner still holds it once.
    EXPECT_FALSE(TryLockFromAnotherThread(mutex));
    mutex.Unlock();
    EXPECT_TRUE(TryLockFromAnotherThread(mutex));
}

TEST(MutexTest, ScopedLocksNestOnOneThread)
{
    Mutex mutex;
    {
        MutexLock outer(mutex);
        MutexLock inner(mutex);
        EXPECT_FALSE(TryLockFromAnotherThread(mutex));
    }
    EXPECT_TRUE(TryLockFromAnotherThread(mutex));
}

TEST(MutexTest, ScopedLockExcludesOtherThreads)
{
    Mutex mutex;
    // Deliberately not atomic, so threads let in together could lose counts and miss 4 × 10000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                MutexLock lock(mutex);
                ++counter;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 40000);
}

} // namespace
} // namespace KW
