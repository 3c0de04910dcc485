// Scrolling a list row by row must cost the same per step whatever the
// number of entries: a list of 100,000 entries against one of 100, in the
// same run, the cost per step and their ratio (must stay within 1.5). The
// ratio is taken in each of several runs; the program exits non-zero when
// their median misses the limit.

#include "SizeRatio.h"
#include "tests/Support/ControlTestSupport.h"

#include "KWFramework/Application/StandardControlClassTable.h"
#include "KWFramework/Controls/LListBox.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace ControlTestSupport;
using Clock = std::chrono::steady_clock;

RCPtr<LControlDescriptor> Make(const char16_t* className, const char16_t* name, const RCPtr<LLayoutDescriptor>& layout,
                               std::uint32_t looks, std::vector<RCPtr<LControlDescriptor>> children = {})
{
    RCPtr<LControlDescriptor> descriptor(
        new LControlDescriptor(WideString(className), WideString(name), u"Bench.Owner", u"BenchSkin"));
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

// Seconds per one-row scroll step over a list of the given size.
double SecondsPerStep(std::uint32_t entries)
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
             {Make(u"Framework.ListBox", u"list", FixedLayout(0, 0, 200, 200), 1,
                   {Make(u"Framework.ListBoxItem", u"templateItem", FixedLayout(0, 0, 180, 10), 14)})}),
        root);
    root->SetRootControl(top);
    auto* list = dynamic_cast<LListBox*>(top->GetChild(u"list").Get());
    StringArray texts;
    for (std::uint32_t i = 0; i < entries; ++i)
        texts.Add(WideString::Format(u"entry %u", i));
    list->SetItems(texts);
    // Some hidden entries make the list use its block counts.
    for (std::uint32_t i = 5; i < entries; i += 50)
        list->SetItemHidden(i, true);
    const int steps = 2000;
    const std::uint32_t shown = list->ShownBefore(entries);
    const auto start = Clock::now();
    for (int s = 0; s < steps; ++s) {
        // Row by row through the whole list, wrapping at its end.
        const std::uint32_t row = static_cast<std::uint32_t>(s) % (shown > 20 ? shown - 20 : 1);
        list->SetScrollOffset({0.0, double(row) * list->GetRowHeight()});
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    root->SetRootControl(nullptr);
    root = nullptr;
    app.factory = nullptr;
    return seconds / steps;
}

void BM_ScrollListRowByRow(benchmark::State& state)
{
    BenchLimits::SizeRatio bench{"list scroll", "100 entries", "100,000", "us", 1e6, "per step"};
    bench.figure = "list scroll, cost per step of 100,000 entries against 100";
    bench.bound = BenchLimits::Bound::AtMost;
    bench.limit = 1.5;
    BenchLimits::RunSizes(state, bench, [] { return SecondsPerStep(100); }, [] { return SecondsPerStep(100000); });
}
BENCHMARK(BM_ScrollListRowByRow)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return BenchLimits::RunBenchmarks(argc, argv); }
