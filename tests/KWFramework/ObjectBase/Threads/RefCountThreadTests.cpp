/*
 * Runs eight threads against shared reference counts to show that no update is lost and that
 * deletion and cycle breaking happen once. The first test keeps one holder alive throughout, while
 * the other two let all holders go at once behind a barrier. Counters are read only after every
 * thread has been joined.
 */
#include "KWFramework/ObjectBase/RefCountedTestObjects.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

namespace {

using namespace KW;
using KWTest::Node;
using KWTest::Parent;

constexpr int kThreads = 8;

TEST(RefCountThreadTest, ConcurrentCopiesAndReleasesKeepTheCountExact)
{
    std::atomic<int> destroyed{0};
    RCPtr<Node> shared(new Node(&destroyed));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                // The threads only read shared, whose own reference keeps the count at 1 or more,
                // so no thread can delete the node. Each round takes four references and returns
                // all four.
                ConstRCPtr<Node> copy = shared;
                ConstRCPtr<LRefCountedObject> asBase = copy;
                shared.Get()->AddRef();
                shared.Get()->Release();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(destroyed, 0);
    shared = nullptr;
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCountThreadTest, ObjectHandedBetweenThreadsIsDeletedOnceByTheLastHolder)
{
    for (int round = 0; round < 100; ++round) {
        std::atomic<int> destroyed{0};
        // The temporary pointer is copied into eight elements and dies with this statement,
        // leaving exactly eight references.
        std::vector<RCPtr<Node>> holders(kThreads, RCPtr<Node>(new Node(&destroyed)));
        std::barrier start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                // Each thread writes only its own element, so the object's count is the only thing
                // they contend for.
                holders[t] = nullptr;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(destroyed, 1) << "round " << round;
    }
}

// Several holders let go of a parent at once: exactly one of them is the
// last external holder, and the cycle with its children is broken once.
TEST(RefCountThreadTest, SimultaneousLastReleasesBreakTheCycleExactlyOnce)
{
    for (int round = 0; round < 100; ++round) {
        std::atomic<int> destroyed{0};
        std::atomic<int> releaseCalls{0};
        std::vector<RCPtr<Parent>> holders(kThreads);
        {
            // This local holder must be gone before the threads start, or the last external
            // release would not happen among them. Eight external and two internal references then
            // remain.
            RCPtr<Parent> parent(new Parent(&destroyed, &releaseCalls));
            parent->AddChild();
            parent->AddChild();
            for (RCPtr<Parent>& holder : holders)
                holder = parent;
        }
        std::barrier start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                holders[t] = nullptr;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(releaseCalls, 1) << "round " << round;
        ASSERT_EQ(destroyed, 3) << "round " << round;
    }
}

} // namespace
