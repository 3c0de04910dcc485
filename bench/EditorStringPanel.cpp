// The skin editor's string-table panel refills its whole list after every
// edit. Filling it and then making one edit with its refills must grow in
// step with the table: a table of 10,000 entries against one of 1,000, in
// the same run, the median time of each and their ratio (must stay below
// 15; a linear refill gives about 10, a quadratic one about 100). The
// program exits non-zero when the median ratio misses the limit.

#include "SizeRatio.h"
#include "tests/Support/ControlTestSupport.h"
#include "tests/Support/TempFolder.h"

#include "KWFramework/Application/StandardControlClassTable.h"
#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/SkinEditor/LControlEditStringPropertyPanel.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/SkinEditor/SkinEditorWindows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace ControlTestSupport;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A skin root with the editor tests' description and the editor skin, in
// a temporary folder that lives as long as the object.
class StringPanelBenchRoot {
public:
    StringPanelBenchRoot()
    {
        if (mFolder.Path().empty())
            std::abort();
        mPath = mFolder.Path();
        const fs::path source(KW_SOURCE_DIR);
        const fs::path fixture = source / "tests/KWFramework/SkinEditor/fixture";
        for (const char* folder : {"AppSkins", "Images"})
            fs::copy(fixture / folder, mPath / folder, fs::copy_options::recursive);
        fs::create_directories(mPath / "SharedComponents/Skins");
        fs::copy_file(source / "resources/editor/Framework.Skinning.appskin",
                      mPath / "SharedComponents/Skins/Framework.Skinning.appskin");
        const std::string text = mPath.string();
        WideString root;
        ConvertUtf8ToWide(root, text.data(), static_cast<std::int32_t>(text.size()));
        SkinUtils::SetSkinFolderForTesting(root);
    }
    ~StringPanelBenchRoot() { SkinUtils::SetSkinFolderForTesting(WideString()); }

private:
    TestSupport::TempFolder mFolder{"kw-bench-strings"};
    fs::path mPath;
};

RCPtr<LStringTable> StringPanelBenchTable(std::uint32_t entries)
{
    StringTableMap map;
    for (std::uint32_t i = 0; i < entries; ++i)
        map.emplace(WideString::Format(u"STRING_%06u", i),
                    StringTableEntry(WideString(), {{9u, WideString::Format(u"English text %u", i)},
                                                    {12u, WideString::Format(u"Texte %u", i)}}));
    return MakeStringTable(map);
}

// Seconds to show a table of that size and make one edit, the best of
// three passes.
double SecondsToFillAndEdit(std::uint32_t entries)
{
    StringPanelBenchRoot root;
    TestApplication app;
    app.factory = LControlFactory::Create(u"Bench");
    for (const StandardControlRegistration& r : GetStandardControlRegistrations())
        app.factory->RegisterControlClass(r.skinClassName, GetStandardControlCreator(r.controlClass));
    if (app.factory->LoadApplicationDescriptor(SkinUtils::GetSkinFolder(), 9) != S_OK)
        std::abort();
    app.factory->SetCurrentSkinIndex(0);
    SetCurrentControlFactory(app.factory);
    FakeWindowServices services;
    RCPtr<LRootWindow> window(new LRootWindow(RCPtr<LRenderer>(new RecordingRenderer()), &services));
    const RCPtr<LControlDescriptor> descriptor =
        app.factory->FindTopLevelDescriptor(u"stringEditPanel", GetFrameworkSkinningSkin().Get());
    RCPtr<LControl> control;
    if (descriptor)
        app.factory->CreateRootControl(control, descriptor, window);
    auto* panel = dynamic_cast<LControlEditStringPropertyPanel*>(control.Get());
    if (panel == nullptr)
        std::abort();
    window->SetRootControl(control);
    // One untimed pass first, so that both sizes are timed with the memory
    // they need already in use by the program; then the best of three
    // passes, each with a table of its own, so that a moment of another
    // program's load counts less. Each pass starts from an empty list, as
    // the editor's string tab opens, and the tables stay alive as the
    // application's table does while the editor shows it.
    const RCPtr<LStringTable> empty = StringPanelBenchTable(0);
    std::vector<RCPtr<LStringTable>> shown{StringPanelBenchTable(entries)};
    panel->SetStringTable(shown.back());
    panel->ApplyStringTableEntry(u"STRING_000000", u"Warm", u"");
    double seconds = 0.0;
    for (int pass = 0; pass < 3; ++pass) {
        const RCPtr<LStringTable> table = StringPanelBenchTable(entries);
        shown.push_back(table);
        panel->SetStringTable(empty);
        if (panel->GetList()->GetItemCount() != 0)
            std::abort();
        const auto start = Clock::now();
        panel->SetStringTable(table);
        panel->ApplyStringTableEntry(WideString::Format(u"STRING_%06u", entries / 2), u"Edited text", u"");
        const double taken = std::chrono::duration<double>(Clock::now() - start).count();
        seconds = pass == 0 ? taken : std::min(seconds, taken);
    }
    if (panel->GetList()->GetItemCount() != entries)
        std::abort();

    window->SetRootControl(nullptr);
    control = nullptr;
    window = nullptr;
    SetCurrentControlFactory(nullptr);
    app.factory = nullptr;
    return seconds;
}

void BM_EditorStringPanelFillAndEdit(benchmark::State& state)
{
    BenchLimits::SizeRatio bench{"string panel fill and one edit", "1,000 entries", "10,000", "ms", 1e3};
    bench.figure = "string panel, fill and one edit of 10,000 entries against 1,000";
    bench.limit = 15.0;
    BenchLimits::RunSizes(state, bench, [] { return SecondsToFillAndEdit(1000); },
                          [] { return SecondsToFillAndEdit(10000); });
}
BENCHMARK(BM_EditorStringPanelFillAndEdit)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return BenchLimits::RunBenchmarks(argc, argv); }
