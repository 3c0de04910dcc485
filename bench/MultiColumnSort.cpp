// Sorting a multi-column table must grow like n log n, not n squared: a
// two-column table of equal-width keys in reverse order, sorted at 10,000
// and at 20,000 rows in the same run. Equal widths make every replaced item
// the widest one, which is where re-measuring the column per item would
// show. Each table's time is the median of three ascending sorts; the
// ratio of the two times (n log n gives about 2.1, quadratic work 4) is
// taken in each of several runs, on the thread's own processor time; the
// program exits non-zero when their median reaches 2.5.

#include "SizeRatio.h"
#include "tests/Support/ControlTestSupport.h"

#include "KWFramework/Application/StandardControlClassTable.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Utilities/Storage/LWrapperStringable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using namespace ControlTestSupport;

double ThreadSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

RCPtr<LControlDescriptor> Make(const char16_t* className, const WideString& name,
                               const RCPtr<LLayoutDescriptor>& layout, std::uint32_t looks,
                               std::vector<RCPtr<LControlDescriptor>> children = {})
{
    RCPtr<LControlDescriptor> descriptor(
        new LControlDescriptor(WideString(className), name, u"Bench.Owner", u"BenchSkin"));
    descriptor->SetLayoutDescriptor(layout);
    descriptor->SetSkin(RCPtr<LSkinDescriptor>(new LSkinDescriptor(u"Skin", WideString(className), nullptr)));
    RCPtr<LookDescriptorList> list(new LookDescriptorList());
    for (std::uint32_t i = 0; i < looks; ++i)
        list->Insert(i, SolidLook(0xFF000000u + i));
    descriptor->GetSkin()->SetLooks(list);
    std::int32_t order = 0;
    for (const auto& child : children) {
        child->GetLayout()->lOrder = order++;
        descriptor->InsertSubControl(child);
    }
    return descriptor;
}

RCPtr<LControlDescriptor> Column(std::int32_t number, double x)
{
    return Make(u"Framework.listboxNoScroll", WideString::Format(u"listboxNoScroll%d", number),
                FixedLayout(x, 10, 100, 200), 1,
                {Make(u"Framework.ListBoxItem", u"templateItem", FixedLayout(0, 0, 90, 10), 14)});
}

// Seconds of one sort of a table of the given number of rows, whose keys
// are all as wide and come in reverse order.
double SecondsPerSort(std::uint32_t rows)
{
    TestApplication app;
    app.factory = LControlFactory::Create(u"Bench");
    for (const StandardControlRegistration& r : GetStandardControlRegistrations())
        app.factory->RegisterControlClass(r.skinClassName, GetStandardControlCreator(r.controlClass));
    FakeWindowServices services;
    RCPtr<LRootWindow> root(new LRootWindow(RCPtr<LRenderer>(new RecordingRenderer()), &services));
    RCPtr<LControl> top;
    app.factory->CreateRootControl(
        top,
        Make(u"Framework.Panel", u"top", FixedLayout(0, 0, 400, 300), 1,
             {Make(u"Framework.listbox2ColumnSortable", u"table", FixedLayout(0, 0, 300, 250), 1,
                   {Make(u"Framework.Button", u"buttonColumnHeader1", FixedLayout(0, 0, 100, 10), 14),
                    Make(u"Framework.Button", u"buttonColumnHeader2", FixedLayout(100, 0, 100, 10), 14),
                    Column(1, 0), Column(2, 100)})}),
        root);
    root->SetRootControl(top);
    auto* table = dynamic_cast<LMultiColumnListBox*>(top->GetChild(u"table").Get());
    table->SetRowCount(rows);
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint32_t key = rows - 1 - r;
        table->SetRow(r, {RCPtr<LTaggableObject>(new LWrapperStringable<>(WideString::Format(u"%06u", key))),
                          RCPtr<LTaggableObject>(new LWrapperStringable<>(WideString::Format(u"%06u", r)))});
    }
    // A descending sort, untimed, puts the keys back in reverse order and
    // lets the heap reach the table's size before each timed ascending
    // sort, so that the figure is the sort's own work, not the first touch
    // of fresh memory.
    std::vector<double> times;
    for (int round = 0; round < 3; ++round) {
        table->SetColumnSortOrder(0, false);
        const double start = ThreadSeconds();
        table->SetColumnSortOrder(0, true);
        times.push_back(ThreadSeconds() - start);
        if (!(table->GetItemText(0, 0) == WideString(u"000000")))
            std::printf("multi-column sort: the table did not sort\n");
    }
    const double seconds = BenchLimits::Median(times);
    root->SetRootControl(nullptr);
    root = nullptr;
    app.factory = nullptr;
    return seconds;
}

void BM_SortTwoColumns(benchmark::State& state)
{
    BenchLimits::SizeRatio bench{"multi-column sort", "10,000 rows", "20,000 rows", "ms", 1e3};
    bench.figure = "multi-column sort, time of 20,000 rows against 10,000";
    bench.limit = 2.5;
    BenchLimits::RunSizes(state, bench, [] { return SecondsPerSort(10000); }, [] { return SecondsPerSort(20000); });
}
BENCHMARK(BM_SortTwoColumns)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return BenchLimits::RunBenchmarks(argc, argv); }
