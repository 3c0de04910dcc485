// Notifications posted from worker threads and drained on one thread, against
// the obvious baseline: a mutex-guarded std::deque of std::function calls.
// Both run in each iteration with the same threads and counts. Each thread
// count runs three times; with one posting thread the median ratio must be
// at least 1, and the program exits non-zero when it is not. With four the
// target is 0.8, printed but not required.

#include "KWFramework/Notification/LNotificationCenter.h"
#include "KWFramework/Notification/LNotificationClient.h"
#include "Limits.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPostsPerThread = 20000;

// The counters are plain integers, so deliveries must run on the thread that drains, which is also
// where RunRound reads mCount between drains.
class CountingClient : public KW::LNotificationClient {
public:
    void ReceiveNotification(KW::NotificationDistributorRCPtr, KW::ConstNotificationRCPtr notification) override
    {
        mSum += notification->GetPayload() ? 1 : 0;
        ++mCount;
    }
    std::int64_t mCount = 0;
    std::int64_t mSum = 0;
};

// An empty payload; one instance serves all posts of a round, so allocating it is not part of the
// timed work.
class Progress : public KW::LRefCountedObject {};

// Starts the workers together and drains on this thread until every post
// has been delivered; the result is the elapsed time in seconds.
template <class Post, class Drain, class Delivered>
double RunRound(int threads, Post post, Drain drain, Delivered delivered)
{
    // Workers spin on this flag until all of them exist, which keeps thread creation out of the
    // measured time.
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            for (int i = 0; i < kPostsPerThread; ++i)
                post();
        });
    }
    // Each post must raise the delivered count by exactly one, or the loop below does not end at
    // the right moment; four threads give 4 * 20000 = 80000.
    const std::int64_t expected = static_cast<std::int64_t>(threads) * kPostsPerThread;
    // The clock is read before the flag is released, so no post can precede the start.
    const auto start = Clock::now();
    go.store(true, std::memory_order_release);
    while (delivered() < expected)
        drain();
    // Taken before the joins, so that thread shutdown is not counted.
    const auto end = Clock::now();
    for (std::thread& worker : workers)
        worker.join();
    return std::chrono::duration<double>(end - start).count();
}

double FrameworkRound(int threads)
{
    // A new center and client for each round let mCount start at zero, as RunRound expects.
    const KW::RCPtr<KW::LNotificationCenter> center = KW::LNotificationCenter::Create(u"bench");
    const KW::RCPtr<CountingClient> client(new CountingClient);
    client->RegisterWithDistributor(center, u"NID_FIRMWARE_UPDATE_PROGRESS");
    const KW::NotificationId id = KW::InternNotificationId(u"NID_FIRMWARE_UPDATE_PROGRESS");
    const KW::RCPtr<KW::LRefCountedObject> payload(new Progress);
    // The post runs on the workers and creates a notification each time, so creation is measured
    // along with queueing and delivery.
    const double seconds = RunRound(
        threads,
        [&] { center->PostNotification(KW::LNotification::Create(id, payload)); },
        [&] { center->DispatchQueuedNotifications(false); }, [&] { return client->mCount; });
    client->UnregisterFromAllDistributors();
    return seconds;
}

double BaselineRound(int threads)
{
    std::mutex mutex;
    std::deque<std::function<void()>> calls;
    std::int64_t count = 0;
    const auto payload = std::make_shared<int>(1);
    const double seconds = RunRound(
        threads,
        [&] {
            // The call is built before the lock is taken, so the mutex covers only the push.
            // Copying the shared payload costs a reference count, and count itself changes only
            // when the draining thread runs the call.
            std::function<void()> call = [&count, payload] { count += *payload; };
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(std::move(call));
        },
        [&] {
            // One drain empties the queue, taking the lock once per call and releasing it before
            // the call runs, so posters do not wait for the work itself.
            for (;;) {
                std::function<void()> call;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (calls.empty())
                        return;
                    call = std::move(calls.front());
                    calls.pop_front();
                }
                call();
            }
        },
        [&] { return count; });
    return seconds;
}

// Filled by PostAndDrain with one ratio per run, keyed by the number of posting threads, and read
// by main once the benchmarks have finished.
std::map<int, std::vector<double>>& Ratios()
{
    static std::map<int, std::vector<double>> ratios;
    return ratios;
}

void PostAndDrain(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    KW::LNotification::SetPoolingEnabled(true);
    double frameworkSeconds = 0;
    double baselineSeconds = 0;
    for (auto _ : state) {
        const double framework = FrameworkRound(threads);
        baselineSeconds += BaselineRound(threads);
        frameworkSeconds += framework;
        // Only the framework's round is reported as iteration time, which UseManualTime requires
        // to be set here; the baseline's time goes into the ratio alone.
        state.SetIterationTime(framework);
    }
    KW::LNotification::SetPoolingEnabled(false);
    // Both sides make the same number of posts, 30 * 1 * 20000 = 600000 for one thread, so the
    // ratio comes down to baseline time over framework time: 0.45 s against 0.30 s gives 1.5, and
    // above 1 the framework is faster.
    const double posts = static_cast<double>(state.iterations()) * threads * kPostsPerThread;
    const double frameworkRate = posts / frameworkSeconds;
    const double baselineRate = posts / baselineSeconds;
    state.counters["notifications_per_s"] = frameworkRate;
    state.counters["baseline_per_s"] = baselineRate;
    state.counters["ratio"] = frameworkRate / baselineRate;
    state.SetItemsProcessed(static_cast<std::int64_t>(posts));
    Ratios()[threads].push_back(frameworkRate / baselineRate);
}
// Each of the three runs is 30 rounds, so that every call is one run.
BENCHMARK(PostAndDrain)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(30)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [threads, ratios] : Ratios())
        std::printf("notification queue / mutex+deque baseline throughput, %d posting thread%s: %.2f (median of %zu "
                    "runs)%s\n",
                    threads, threads == 1 ? "" : "s", BenchLimits::Median(ratios), ratios.size(),
                    threads == 1 ? ", must be at least 1.0" : threads == 4 ? ", target 0.8" : "");
    // A benchmark filter can leave out the one-thread run. Without this test, operator[] would
    // insert an empty list, which Require counts as a missed limit.
    if (Ratios().count(1) > 0)
        BenchLimits::Require("notifications with one posting thread against the baseline", Ratios()[1],
                             BenchLimits::Bound::AtLeast, 1.0);
    return BenchLimits::Report();
}
