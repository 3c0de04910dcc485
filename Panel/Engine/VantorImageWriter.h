#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace KW {

// Writes firmware images, well formed or broken in one chosen way. The
// updater itself never writes images; the image tool, the simulated device
// and the tests do. A region is written as its header, its section records
// and its sections' data back to back, in section order.
//
// The region check value that the device answers to the verify command is,
// by the convention this writer shares with the simulated device, the CRC-32
// of the region's section data concatenated in section-record order.
class VantorImageWriter {
public:
    struct Section {
        uint32_t address = 0;
        std::vector<uint8_t> data;
    };

    struct Region {
        uint32_t prefixA = 0;
        // Unset: the region's position in the image.
        std::optional<uint32_t> regionIndex;
        uint32_t deviceValue1 = 0;
        uint32_t deviceValue2 = 0;
        // Unset: the sum of the section lengths.
        std::optional<uint32_t> dataSize;
        // Unset: RegionCheckValue of the region.
        std::optional<uint32_t> checkValue;
        // The 32 header bytes that the updater does not read.
        std::array<uint8_t, 32> reserved {};
        std::vector<Section> sections;
    };

    // The ways WriteBroken breaks an image; each one must make the image invalid.
    enum class Fault {
        Empty,
        BadMagic,
        TruncatedHeader,
        StrayBytes,
        TrailingBytes,
        RegionSizeZero,
        RegionSizeBelowTable,
        RegionSizePastEnd,
        SectionCountHuge,
        SectionOutsideRegion,
        SectionOffsetWraps,
        SectionDataFlipped,
        SectionCrcWrong,
        RegionIndexOutOfOrder,
        MixedPrefixA,
        TooManyRegions,
        ZeroDataSize,
        TooLarge,
    };

    struct SampleOptions {
        uint32_t regionCount = 2;
        uint32_t sectionsPerRegion = 2;
        uint32_t sectionLength = 300;
        uint32_t prefixA = 0x00010203;
        uint32_t deviceValue1 = 0;
        uint32_t deviceValue2 = 0;
        uint32_t baseAddress = 0x08000000;
        uint32_t seed = 1;
    };

    // A writer holding regions of pseudo-random data, the same for the same options.
    static VantorImageWriter Sample(const SampleOptions& options);

    void AddRegion(Region region) { mRegions.push_back(std::move(region)); }
    std::vector<Region>& Regions() { return mRegions; }
    const std::vector<Region>& Regions() const { return mRegions; }

    std::vector<uint8_t> Write() const;
    // Needs at least one region whose first section holds data; the writer
    // itself is left unchanged.
    std::vector<uint8_t> WriteBroken(Fault fault) const;

    static uint32_t RegionCheckValue(const Region& region);

    static std::span<const Fault> AllFaults();
    static std::string_view FaultName(Fault fault);
    static std::optional<Fault> FaultFromName(std::string_view name);

private:
    std::vector<uint8_t> Write(std::vector<size_t>& regionOffsets) const;

    std::vector<Region> mRegions;
};

} // namespace KW
