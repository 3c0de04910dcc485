// The updater's start-up must grow linearly with its argument count: the
// arguments are carried into wide text as the entry does, and the update
// processor joins them for the engine and looks each switch up among them.
// Timed at 20,000 and at 80,000 arguments in the same run, against an engine
// that stands in for the device, on the thread's own processor time. The
// ratio of the times per argument (1 when linear, 4 when the work grows with
// the count squared) is taken in each of several runs; the program exits
// non-zero when their median exceeds 1.5.

#include "SizeRatio.h"
#include "tests/Panel/Engine/StandInEngine.h"

#include "KWFramework/Application/ProcessExitCode.h"
#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "KWFramework/Utilities/Storage/FileNameText.h"
#include "Panel/Engine/LUpdateProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

double ThreadSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Seconds per argument of one start with count arguments: every one a
// switch, the last the one that ends the run after the first scan.
double SecondsPerArgument(std::uint32_t count)
{
    std::vector<std::string> bytes(count - 1, "-ALWAYS_UPDATE");
    bytes.push_back("-RETURN_UPDATE_MODE_STATUS");
    const KW::RCPtr<EngineTest::StandInEngine> engine(new EngineTest::StandInEngine());
    const KW::RCPtr<KW::LUpdateProcessor> processor(new KW::LUpdateProcessor(engine));

    const double start = ThreadSeconds();
    KW::StringArray arguments;
    for (const std::string& argument : bytes)
        arguments.Insert(arguments.GetCount(), KW::FileNameText::FromBytes(argument));
    const KW::KWRESULT result = processor->Initialize(arguments);
    const double seconds = ThreadSeconds() - start;

    if (result != KW::KW_E_QUIT)
        std::printf("arguments: the run did not end after the scan\n");
    KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);
    KW::SetProcessExitCode(0);
    return seconds / count;
}

void BM_StartWithManyArguments(benchmark::State& state)
{
    // Untimed: the heap reaches its size before the first timed run.
    (void)SecondsPerArgument(80000);
    BenchLimits::SizeRatio bench{"start-up with many arguments", "20,000", "80,000", "us", 1e6, "per argument"};
    bench.figure = "start-up, time per argument at 80,000 arguments against 20,000";
    bench.bound = BenchLimits::Bound::AtMost;
    bench.limit = 1.5;
    BenchLimits::RunSizes(state, bench, [] { return SecondsPerArgument(20000); },
                          [] { return SecondsPerArgument(80000); });
}
BENCHMARK(BM_StartWithManyArguments)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return BenchLimits::RunBenchmarks(argc, argv); }
