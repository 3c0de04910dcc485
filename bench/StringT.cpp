/*
 * Times the common uses of the wide string: copying, appending, formatting, conversion to narrow
 * text and comparison without regard to case. Source strings are built before the timed loop, so
 * that only the work on them counts. Each result goes through DoNotOptimize, since the compiler
 * could otherwise drop work whose result nobody reads.
 */
#include "KWFramework/Utilities/Storage/StringT.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using KW::NarrowString;
using KW::WideString;

void CopySharedString(benchmark::State& state)
{
    const WideString text(u"a notification id of moderate length");
    for (auto _ : state) {
        WideString copy(text);
        benchmark::DoNotOptimize(copy.GetText());
    }
}
BENCHMARK(CopySharedString);

void AppendSmallPieces(benchmark::State& state)
{
    const WideString piece(u"piece");
    for (auto _ : state) {
        WideString text;
        for (int i = 0; i < 16; ++i)
            text.Append(piece);
        benchmark::DoNotOptimize(text.GetText());
    }
}
BENCHMARK(AppendSmallPieces);

void FormatShared(benchmark::State& state)
{
    for (auto _ : state) {
        const WideString text = WideString::Format(u"%s: %d of %u (%.2f%%)", u"Section", 7, 12u, 58.33);
        benchmark::DoNotOptimize(text.GetText());
    }
}
// Measured with one, two and four threads, each formatting "Section: 7 of 12 (58.33%)" into a
// string of its own.
BENCHMARK(FormatShared)->ThreadRange(1, 4);

void ConvertToUtf8(benchmark::State& state)
{
    const std::u16string source(static_cast<std::size_t>(state.range(0)), u'\u00E9');
    const WideString text(source.c_str());
    for (auto _ : state) {
        const NarrowString narrow = text.ToNarrow();
        benchmark::DoNotOptimize(narrow.GetText());
    }
    // Counts the input: U+00E9 is one two-byte UTF-16 unit, so 4096 characters are 8192 bytes an
    // iteration.
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(ConvertToUtf8)->Arg(16)->Arg(4096);

void CompareCaseInsensitive(benchmark::State& state)
{
    // The texts differ only in the case of letters, so no real difference can end the comparison
    // early.
    const WideString left(u"\u041F\u0440\u0438\u0432\u0435\u0442 World, Stra\u00DFe");
    const WideString right(u"\u043F\u0420\u0418\u0412\u0415\u0422 wORLD, STRA\u00DFE");
    for (auto _ : state)
        benchmark::DoNotOptimize(left.Compare(right, KW::CaseSensitivity::Insensitive));
}
BENCHMARK(CompareCaseInsensitive);

} // namespace

BENCHMARK_MAIN();
