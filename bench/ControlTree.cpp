// Control tree costs that must not grow with the size of the tree:
// (a) resizing a container whose children are stacked one after another by
//     name, their widths following it: the time per child for 1,000 and for
//     10,000 children, and their ratio;
// (b) invalidating from controls six levels deep against adding the same
//     rectangles straight to a RectList: both times and their ratio.
// Each ratio must stay under 2; it is taken in each of several runs, and the
// program exits non-zero when the median of those misses the limit. Times
// are the thread's own processor time, so that other programs on a shared
// machine do not pass for a cost of the tree.

#include "SizeRatio.h"
#include "tests/Support/ControlTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

using namespace ControlTestSupport;
// The calling thread's processor time, in seconds.
double ThreadSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

RCPtr<LControlDescriptor> StackedContainer(int count)
{
    std::vector<RCPtr<LControlDescriptor>> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        RCPtr<LLayoutDescriptor> layout = FixedLayout(0, 0, 0, 20);
        layout->x.size.kind = SizeClient;
        layout->x.size.relOffset = 1.0f;
        if (i > 0) {
            layout->y.position.kind = PositionSibling;
            layout->y.position.name = WideString::Format(u"item%d", i - 1);
            layout->y.position.relOffset = 1.0f;
        }
        items.push_back(Describe({WideString::Format(u"item%d", i).GetText(), layout}));
    }
    return Describe({u"container", FixedLayout(0, 0, 10, 10), {}, {}, {}, items});
}

// Seconds per child of one resize of the container, over several resizes.
double ResizeSecondsPerChild(int count)
{
    TestApplication app;
    app.factory = MakeTestFactory();
    RCPtr<LRootWindow> root(new LRootWindow(nullptr, nullptr));
    RCPtr<LControl> top;
    app.factory->CreateRootControl(top, StackedContainer(count), root);
    root->SetRootControl(top);
    const int rounds = 20;
    const double start = ThreadSeconds();
    for (int i = 0; i < rounds; ++i) {
        PositionSpec x, y;
        SizeSpec w, h;
        top->GetAxisPlacement(0, x, w);
        top->GetAxisPlacement(1, y, h);
        w.kind = SizeSelf;
        w.relOffset = 0.0f;
        w.absOffset = i % 2 == 0 ? 300.0 : 400.0;
        top->SetPlacement(x, w, y, h);
        RectList dirty;
        root->CollectDirtyRegion(dirty);
    }
    const double seconds = ThreadSeconds() - start;
    root->SetRootControl(nullptr);
    root = nullptr;
    app.factory = nullptr;
    return seconds / rounds / count;
}

void BM_ResizeStackedContainer(benchmark::State& state)
{
    BenchLimits::SizeRatio bench{"resize", "1,000", "10,000", "ns", 1e9, "per child"};
    bench.figure = "resize, time per child of 10,000 against 1,000";
    bench.limit = 2.0;
    BenchLimits::RunSizes(state, bench, [] { return ResizeSecondsPerChild(1000); },
                          [] { return ResizeSecondsPerChild(10000); });
}
BENCHMARK(BM_ResizeStackedContainer)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_InvalidateDeepControls(benchmark::State& state)
{
    TestApplication app;
    app.factory = MakeTestFactory();
    // Six levels: the root control and five nested panels, each inset by 2.
    RCPtr<LControlDescriptor> chain = Describe({u"level5", FixedLayout(2, 2, 900, 700)});
    for (int level = 4; level >= 1; --level)
        chain = Describe({WideString::Format(u"level%d", level).GetText(), FixedLayout(2, 2, 900, 700), {}, {}, {}, {chain}});
    RCPtr<LRootWindow> root(new LRootWindow(nullptr, nullptr));
    RCPtr<LControl> top;
    app.factory->CreateRootControl(top, Describe({u"top", FixedLayout(0, 0, 1000, 760), {}, {}, {}, {chain}}), root);
    root->SetRootControl(top);
    RCPtr<LControl> deepest = top;
    while (deepest->GetChildren().GetCount() > 0)
        deepest = deepest->GetChildren().GetAt(0);

    std::vector<RectT<double>> rects;
    for (int i = 0; i < 100; ++i)
        rects.push_back({double((i % 10) * 40), double((i / 10) * 40), 8.0, 8.0});
    std::vector<double> viaControlsRuns, directRuns, ratios;
    for (auto _ : state) {
        RectList dirty;
        root->CollectDirtyRegion(dirty);
        double start = ThreadSeconds();
        for (int repeat = 0; repeat < 100; ++repeat)
            for (const RectT<double>& r : rects)
                deepest->Invalidate(r, true);
        const double viaControls = ThreadSeconds() - start;
        root->CollectDirtyRegion(dirty);

        RectList straight;
        start = ThreadSeconds();
        for (int repeat = 0; repeat < 100; ++repeat)
            for (const RectT<double>& r : rects)
                straight.Add({static_cast<std::int32_t>(r.x) + 9, static_cast<std::int32_t>(r.y) + 9,
                              static_cast<std::int32_t>(r.x + r.width) + 11,
                              static_cast<std::int32_t>(r.y + r.height) + 11});
        const double direct = ThreadSeconds() - start;
        benchmark::DoNotOptimize(straight.GetCount());
        viaControlsRuns.push_back(viaControls);
        directRuns.push_back(direct);
        ratios.push_back(viaControls / direct);
    }
    const double viaControls = BenchLimits::Median(viaControlsRuns);
    const double direct = BenchLimits::Median(directRuns);
    const double ratio = BenchLimits::Median(ratios);
    state.counters["controls_ms"] = viaControls * 1e3;
    state.counters["rectlist_ms"] = direct * 1e3;
    state.counters["ratio"] = ratio;
    std::printf("invalidate: 10,000 through six levels %.2f ms, straight into a RectList %.2f ms, ratio %.2f, median "
                "of %zu runs (must stay under 2)\n",
                viaControls * 1e3, direct * 1e3, ratio, ratios.size());
    BenchLimits::Require("invalidate, six levels deep against a RectList", ratios, BenchLimits::Bound::Below, 2.0);
    root->SetRootControl(nullptr);
    deepest = nullptr;
    top = nullptr;
    root = nullptr;
    app.factory = nullptr;
}
BENCHMARK(BM_InvalidateDeepControls)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return BenchLimits::RunBenchmarks(argc, argv); }
