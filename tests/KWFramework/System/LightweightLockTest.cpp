#include "KWFramework/System/LightweightLock.h"

#include <gtest/gtest.h>
#include <chrono>

#include <atomic>
#include <thread>
#include <vector>

namespace KW {
namespace {

// True when another thread takes and gives back the lock within seconds. A
// lock left taken is released here so that the thread can end.
bool AnotherThreadTakes(LightweightLock& lock)
{
    std::atomic<bool> taken{false};
    std::thread other([&] {
        lock.Acquire();
        taken = true;
        lock.Release();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!taken && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool result = taken;
    if (!result)
        lock.Release();
    other.join();
    return result;
}

TEST(LightweightLockTest, CanBeTakenAgainAfterRelease)
{
    LightweightLock lock;
    lock.Acquire();
    lock.Release();
    EXPECT_TRUE(AnotherThreadTakes(lock)) << "after Release";
    {
        LightweightLock::Guard guard(lock);
    }
    EXPECT_TRUE(AnotherThreadTakes(lock)) << "after a guard";
    lock.Acquire();
    lock.Release();
    EXPECT_TRUE(AnotherThreadTakes(lock)) << "after being taken again";
}

// Plain counters inside the region: a lock that lets two threads in at once
// shows up as a lost count, as an overlap, and under the thread sanitizer.
TEST(LightweightLockTest, ContendingThreadsPassOneAtATime)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    LightweightLock lock;
    long counter = 0;
    int inside = 0;
    std::atomic<bool> overlapped{false};
    std::atomic<bool> go{false};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i) {
                LightweightLock::Guard guard(lock);
                if (++inside != 1)
                    overlapped = true;
                ++counter;
                if (i % 64 == 0)
                    std::this_thread::yield();
                --inside;
            }
        });
    go = true;
    for (auto& thread : threads)
        thread.join();

    EXPECT_FALSE(overlapped.load());
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

} // namespace
} // namespace KW
