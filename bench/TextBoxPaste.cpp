// A long paste must cost in proportion to its length: one filtering pass,
// one text replacement and one layout, never one per character. Lines of
// letters (line feeds between them, which a single-line box drops) are
// pasted into an empty single-line text box, 2,000 and 20,000 characters in
// the same run; the time of each and their ratio (linear 10, quadratic 100;
// must stay within 15). The ratio is taken in each of several runs; the
// program exits non-zero when their median misses the limit. The desktop's
// clipboard is replaced by the in-process one. The allocator keeps its
// default settings: a paste that leaves more freed copies of the text than
// the heap's trim threshold (128 KiB) pays for handing that memory back and
// faulting it in again at the next paste, a cost the short text never meets,
// so the figures also hold the box to few temporary copies.

#include "SizeRatio.h"
#include "tests/Support/ControlTestSupport.h"

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Application/StandardControlClassTable.h"
#include "KWFramework/Controls/LTextBox.h"
#include "Platform/Window/ClipboardText.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace ControlTestSupport;
using Clock = std::chrono::steady_clock;

RCPtr<LControlDescriptor> PasteBenchDescriptor(const char16_t* className, const char16_t* name,
                                               const RCPtr<LLayoutDescriptor>& layout, bool text,
                                               std::vector<RCPtr<LControlDescriptor>> children = {})
{
    RCPtr<LControlDescriptor> descriptor(
        new LControlDescriptor(WideString(className), WideString(name), u"Bench.Owner", u"BenchSkin"));
    descriptor->SetLayoutDescriptor(layout);
    descriptor->SetSkin(RCPtr<LSkinDescriptor>(new LSkinDescriptor(u"Skin", WideString(className), nullptr)));
    RCPtr<LookDescriptorList> list(new LookDescriptorList());
    for (std::uint32_t i = 0; i < (text ? 12u : 1u); ++i)
        list->Insert(i, text ? SolidLook(0xFFF0F0F0u + i, {}, SolidPart(0xFF000000u)) : SolidLook(0xFF000000u));
    descriptor->GetSkin()->SetLooks(list);
    std::int32_t order = 0;
    for (const auto& child : children) {
        child->GetLayout()->lOrder = order++;
        descriptor->InsertSubControl(child);
    }
    return descriptor;
}

// Lines of 39 letters, each ended by a line feed, cut to the length.
std::string PasteBenchText(std::size_t characters)
{
    std::string text;
    text.reserve(characters);
    for (std::size_t i = 0; text.size() < characters; ++i)
        text.push_back(i % 40 == 39 ? '\n' : static_cast<char>('a' + i % 26));
    return text;
}

// Seconds per paste of the characters into an empty box, over several pastes.
double SecondsPerPaste(std::size_t characters)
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
        PasteBenchDescriptor(u"Framework.Panel", u"top", FixedLayout(0, 0, 400, 300), false,
                             {PasteBenchDescriptor(u"Framework.TextBox", u"box", FixedLayout(0, 0, 300, 20), true)}),
        root);
    root->SetRootControl(top);
    auto* box = dynamic_cast<LTextBox*>(top->GetChild(u"box").Get());
    if (box == nullptr || !Platform::ClipboardText::Set(PasteBenchText(characters))) {
        std::fprintf(stderr, "text box paste: no box or no clipboard\n");
        return 0.0;
    }
    box->SetFocus(true);
    // One untimed paste first, so that the timed ones run on warmed memory.
    box->PerformEdit(EditPaste);
    const int pastes = 20;
    double seconds = 0.0;
    for (int p = 0; p < pastes; ++p) {
        box->SetText(u"");
        const auto start = Clock::now();
        const KWRESULT result = box->PerformEdit(EditPaste);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (result != 0 || box->GetTextLength() == 0)
            std::fprintf(stderr, "text box paste: the paste failed\n");
    }
    root->SetRootControl(nullptr);
    root = nullptr;
    app.factory = nullptr;
    return seconds / pastes;
}

void BM_PasteIntoTextBox(benchmark::State& state)
{
    Platform::ClipboardText::UseMemoryForTesting(true);
    // An untimed paste warms the allocator and the caches.
    SecondsPerPaste(20000);
    BenchLimits::SizeRatio bench{"text box paste", "2,000 characters", "20,000", "us", 1e6};
    bench.figure = "text box paste, 20,000 characters against 2,000";
    bench.bound = BenchLimits::Bound::AtMost;
    bench.limit = 15.0;
    BenchLimits::RunSizes(state, bench, [] { return SecondsPerPaste(2000); }, [] { return SecondsPerPaste(20000); });
    Platform::ClipboardText::UseMemoryForTesting(false);
}
BENCHMARK(BM_PasteIntoTextBox)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return BenchLimits::RunBenchmarks(argc, argv); }
