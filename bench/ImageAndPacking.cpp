/*
 * Times two jobs of the panel engine on data built before the timed loop: validating a sample
 * image of 4 regions with 4 sections each, at two section lengths, and packing a 254-byte payload
 * into seven-bit form and unpacking it again.
 */
#include "Panel/Engine/SevenBitPacking.h"
#include "Panel/Engine/VantorImageIndex.h"
#include "Panel/Engine/VantorImageWriter.h"

#include <benchmark/benchmark.h>

namespace {

void ValidateImage(benchmark::State& state)
{
    KW::VantorImageWriter::SampleOptions options;
    options.regionCount = 4;
    options.sectionsPerRegion = 4;
    options.sectionLength = static_cast<uint32_t>(state.range(0));
    const std::vector<uint8_t> image = KW::VantorImageWriter::Sample(options).Write();
    KW::VantorImageIndex index;
    for (auto _ : state)
        benchmark::DoNotOptimize(index.ValidateImage(image));
    // The throughput counts the whole written image, which is what each iteration hands to the
    // index.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(ValidateImage)->Arg(4096)->Arg(256 * 1024);

void PackAndUnpackDataPacket(benchmark::State& state)
{
    const std::vector<uint8_t> plain(254, 0xA5);
    std::vector<uint8_t> packed;
    std::vector<uint8_t> unpacked;
    for (auto _ : state) {
        KW::PackSevenBitPayload(plain, packed);
        KW::UnpackSevenBitData(packed, unpacked);
        benchmark::DoNotOptimize(unpacked.data());
    }
}
BENCHMARK(PackAndUnpackDataPacket);

} // namespace

BENCHMARK_MAIN();
