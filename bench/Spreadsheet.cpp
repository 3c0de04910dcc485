// The localisation spreadsheet goes out and comes back whole: the export of
// a description's string tables and the import of that sheet must grow in
// step with the number of entries. A description of 10,000 entries (three
// languages, twenty entries a control) against one of 1,000, in the same run,
// the median time of each and their ratio (must stay below 15; a linear
// export and import give about 10, a quadratic one about 100). The program
// exits non-zero when the median ratio misses the limit.

#include "SizeRatio.h"

#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/SkinEditor/LocalisationSpreadsheet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

using namespace KW;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSheetEntriesPerControl = 20;

// One app skin whose own table and top-level controls hold the entries,
// twenty to a table, each with a hint and English, French and German texts
// that need escapes.
RCPtr<LApplicationDescriptor> SpreadsheetBenchDescription(std::uint32_t entries)
{
    RCPtrArray<LControlDescriptor> controls;
    RCPtrArray<LAppSkin> skins;
    skins.Add(MakeAppSkin(AppSkinName(u"Default"), nullptr, nullptr, controls));
    LAppSkin& skin = *skins.GetAt(0);
    for (std::uint32_t first = 0; first < entries; first += kSheetEntriesPerControl) {
        StringTableMap map;
        for (std::uint32_t i = first; i < std::min(entries, first + kSheetEntriesPerControl); ++i)
            map.emplace(WideString::Format(u"STRING_%06u", i),
                        StringTableEntry(WideString::Format(u"Hint \"%u\"\\ of the entry", i),
                                         {{9u, WideString::Format(u"English text %u\nsecond line", i)},
                                          {12u, WideString::Format(u"Texte fran\u00E7ais %u\tavec tab", i)},
                                          {7u, WideString::Format(u"Deutscher Text %u", i)}}));
        if (first == 0) {
            skin.SetStringTable(MakeStringTable(map));
            continue;
        }
        RCPtr<LControlDescriptor> control(new LControlDescriptor(
            u"Framework.Label", WideString::Format(u"control%06u", first / kSheetEntriesPerControl), &skin));
        control->SetStringTable(MakeStringTable(map));
        skin.GetControlDescriptors().Add(control);
    }
    return MakeApplicationDescriptor(u"Bench App", skins);
}

struct SpreadsheetSeconds {
    double exportSeconds = 0.0;
    double importSeconds = 0.0;
    double Total() const { return exportSeconds + importSeconds; }
};

// Seconds to export the description's sheet and to import it back, the pass
// of three with the best total, after one untimed pass, so that both sizes
// are timed with the memory they need already in use by the program.
SpreadsheetSeconds SecondsToExportAndImport(std::uint32_t entries)
{
    const RCPtr<LApplicationDescriptor> description = SpreadsheetBenchDescription(entries);
    SpreadsheetSeconds best;
    for (int pass = -1; pass < 3; ++pass) {
        const auto start = Clock::now();
        const std::string sheet = MakeLocalisationSpreadsheet(description);
        const auto exported = Clock::now();
        SpreadsheetImportCounts counts;
        WideString error;
        const KWRESULT result = ApplyLocalisationSpreadsheet(
            description,
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(sheet.data()), sheet.size()), counts,
            error);
        const SpreadsheetSeconds taken{std::chrono::duration<double>(exported - start).count(),
                                       std::chrono::duration<double>(Clock::now() - exported).count()};
        if (result != S_OK || counts.applied != entries || counts.skipped != 0) {
            std::fprintf(stderr, "the sheet of %u entries did not come back whole\n", entries);
            std::abort();
        }
        if (pass == 0 || (pass > 0 && taken.Total() < best.Total()))
            best = taken;
    }
    return best;
}

void BM_SpreadsheetExportAndImport(benchmark::State& state)
{
    std::vector<double> smallExport, largeExport, smallImport, largeImport;
    const auto time = [](int entries, std::vector<double>& exports, std::vector<double>& imports) {
        const SpreadsheetSeconds taken = SecondsToExportAndImport(entries);
        exports.push_back(taken.exportSeconds);
        imports.push_back(taken.importSeconds);
        return taken.Total();
    };
    BenchLimits::SizeRatio bench{"spreadsheet export and import", "1,000 entries", "10,000", "ms", 1e3};
    bench.figure = "spreadsheet, export and import of 10,000 entries against 1,000";
    bench.limit = 15.0;
    BenchLimits::RunSizes(state, bench, [&] { return time(1000, smallExport, smallImport); },
                          [&] { return time(10000, largeExport, largeImport); });
    std::printf("  of which export %.2f ms and %.2f ms, import %.2f ms and %.2f ms\n",
                BenchLimits::Median(smallExport) * 1e3, BenchLimits::Median(largeExport) * 1e3,
                BenchLimits::Median(smallImport) * 1e3, BenchLimits::Median(largeImport) * 1e3);
}
BENCHMARK(BM_SpreadsheetExportAndImport)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Freed memory stays with the program instead of going back to the
    // system, so that the timed passes measure the export and the import,
    // not the first touch of fresh pages (tens of microseconds a page on
    // some virtual machines, which would weigh on the larger sheet alone).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    return BenchLimits::RunBenchmarks(argc, argv);
}
