/*
 * Serialises a list of regions into one image, and can damage that image in a single named way.
 * Write lays the regions out in turn, works out sizes, offsets and CRCs from the section data, and
 * notes where each region starts. WriteBroken handles some faults by changing a copy and writing
 * that, and the others by patching bytes of a finished image at the noted starts. One fault table
 * serves the list of faults and the name lookups in both directions.
 */
#include "Panel/Engine/VantorImageWriter.h"

#include "Panel/Engine/Crc32.h"
#include "Panel/Engine/VantorImageLayout.h"

#include <stdexcept>

namespace KW {

namespace Layout = VantorImageLayout;

namespace {

struct FaultEntry {
    VantorImageWriter::Fault fault;
    std::string_view name;
};

// A new fault needs an entry here and a higher count. Raising the count alone leaves a spare
// element that reads as Fault::Empty with an empty name.
constexpr std::array<FaultEntry, 18> kFaults = {{
    {VantorImageWriter::Fault::Empty, "empty"},
    {VantorImageWriter::Fault::BadMagic, "bad-magic"},
    {VantorImageWriter::Fault::TruncatedHeader, "truncated-header"},
    {VantorImageWriter::Fault::StrayBytes, "stray-bytes"},
    {VantorImageWriter::Fault::TrailingBytes, "trailing-bytes"},
    {VantorImageWriter::Fault::RegionSizeZero, "region-size-zero"},
    {VantorImageWriter::Fault::RegionSizeBelowTable, "region-size-below-table"},
    {VantorImageWriter::Fault::RegionSizePastEnd, "region-size-past-end"},
    {VantorImageWriter::Fault::SectionCountHuge, "section-count-huge"},
    {VantorImageWriter::Fault::SectionOutsideRegion, "section-outside-region"},
    {VantorImageWriter::Fault::SectionOffsetWraps, "section-offset-wraps"},
    {VantorImageWriter::Fault::SectionDataFlipped, "section-data-flipped"},
    {VantorImageWriter::Fault::SectionCrcWrong, "section-crc-wrong"},
    {VantorImageWriter::Fault::RegionIndexOutOfOrder, "region-index-out-of-order"},
    {VantorImageWriter::Fault::MixedPrefixA, "mixed-prefix-a"},
    {VantorImageWriter::Fault::TooManyRegions, "too-many-regions"},
    {VantorImageWriter::Fault::ZeroDataSize, "zero-data-size"},
    {VantorImageWriter::Fault::TooLarge, "too-large"},
}};

constexpr std::array<VantorImageWriter::Fault, kFaults.size()> MakeFaultList()
{
    std::array<VantorImageWriter::Fault, kFaults.size()> list {};
    for (size_t i = 0; i < kFaults.size(); ++i)
        list[i] = kFaults[i].fault;
    return list;
}

constexpr std::array<VantorImageWriter::Fault, kFaults.size()> kFaultList = MakeFaultList();

// Sums in 64 bits so that the limit is tested before narrowing. Once it passes, each section
// length fits in 32 bits too, which the casts in Write rely on.
uint32_t DataLength(const VantorImageWriter::Region& region)
{
    uint64_t total = 0;
    for (const VantorImageWriter::Section& section : region.sections)
        total += section.data.size();
    if (total > UINT32_MAX)
        throw std::length_error("region data too long for an image");
    return static_cast<uint32_t>(total);
}

// Offset from the region's start to its first data byte: with two sections, 68 + 2 * 16 = 100.
uint32_t TableEnd(const VantorImageWriter::Region& region)
{
    return static_cast<uint32_t>(Layout::kRegionHeaderSize + Layout::kSectionRecordSize * region.sections.size());
}

// Simple linear congruential generator: the same seed gives the same bytes everywhere.
class ByteSequence {
public:
    explicit ByteSequence(uint32_t seed) : mState(seed * 2654435761u + 1) {}
    uint8_t Next()
    {
        mState = mState * 1664525u + 1013904223u;
        // The top byte is used because the low bits of a generator modulo 2^32 repeat after short
        // periods. From state 1 the first byte is 60.
        return static_cast<uint8_t>(mState >> 24);
    }

private:
    uint32_t mState;
};

} // namespace

VantorImageWriter VantorImageWriter::Sample(const SampleOptions& options)
{
    VantorImageWriter writer;
    // One sequence runs through all regions, so a section's bytes depend on the number and length
    // of the sections before it.
    ByteSequence bytes(options.seed);
    uint32_t address = options.baseAddress;
    for (uint32_t r = 0; r < options.regionCount; ++r) {
        Region region;
        region.prefixA = options.prefixA;
        region.deviceValue1 = options.deviceValue1;
        region.deviceValue2 = options.deviceValue2;
        for (uint32_t i = 0; i < region.reserved.size(); ++i)
            region.reserved[i] = static_cast<uint8_t>(0xA0 + i);
        for (uint32_t s = 0; s < options.sectionsPerRegion; ++s) {
            Section section;
            section.address = address;
            section.data.resize(options.sectionLength);
            for (uint8_t& byte : section.data)
                byte = bytes.Next();
            // The address carries on across regions: with the defaults the four sections start at
            // 0x08000000, 0x0800012C, 0x08000258 and 0x08000384.
            address += options.sectionLength;
            region.sections.push_back(std::move(section));
        }
        writer.AddRegion(std::move(region));
    }
    return writer;
}

uint32_t VantorImageWriter::RegionCheckValue(const Region& region)
{
    // The CRC is taken over one joined buffer because the sections' own CRCs do not simply add up
    // to it. An override in checkValue is not looked at.
    std::vector<uint8_t> all;
    for (const Section& section : region.sections)
        all.insert(all.end(), section.data.begin(), section.data.end());
    return ComputeCrc32(all);
}

std::vector<uint8_t> VantorImageWriter::Write() const
{
    std::vector<size_t> offsets;
    return Write(offsets);
}

std::vector<uint8_t> VantorImageWriter::Write(std::vector<size_t>& regionOffsets) const
{
    std::vector<uint8_t> image;
    regionOffsets.clear();
    for (size_t position = 0; position < mRegions.size(); ++position) {
        const Region& region = mRegions[position];
        const size_t start = image.size();
        regionOffsets.push_back(start);
        const uint32_t tableEnd = TableEnd(region);
        const uint32_t dataLength = DataLength(region);
        // Grows by the header and record table only. Pointers taken from data() below hold until
        // the section data is appended, which may reallocate the buffer.
        image.resize(start + tableEnd, 0);
        uint8_t* header = image.data() + start;
        Layout::WriteField(header, Layout::kMagicOffset, Layout::kMagic);
        std::copy(region.reserved.begin(), region.reserved.end(), header + Layout::kReservedOffset);
        Layout::WriteField(header, Layout::kPrefixAOffset, region.prefixA);
        Layout::WriteField(header, Layout::kRegionIndexOffset,
            region.regionIndex.value_or(static_cast<uint32_t>(position)));
        Layout::WriteField(header, Layout::kDeviceValue1Offset, region.deviceValue1);
        Layout::WriteField(header, Layout::kDeviceValue2Offset, region.deviceValue2);
        Layout::WriteField(header, Layout::kDataSizeOffset, region.dataSize.value_or(dataLength));
        Layout::WriteField(header, Layout::kCheckValueOffset, region.checkValue.value_or(RegionCheckValue(region)));
        Layout::WriteField(header, Layout::kRegionSizeOffset, tableEnd + dataLength);
        Layout::WriteField(header, Layout::kSectionCountOffset, static_cast<uint32_t>(region.sections.size()));
        // Data offsets count from the region's start, not the image's: two sections of 300 bytes
        // get 100 and 400, in a region of 700. The data must be appended in this same order.
        uint32_t dataOffset = tableEnd;
        for (size_t s = 0; s < region.sections.size(); ++s) {
            const Section& section = region.sections[s];
            uint8_t* record = image.data() + start + Layout::kRegionHeaderSize + Layout::kSectionRecordSize * s;
            Layout::WriteField(record, Layout::kSectionAddressOffset, section.address);
            Layout::WriteField(record, Layout::kSectionLengthOffset, static_cast<uint32_t>(section.data.size()));
            Layout::WriteField(record, Layout::kSectionCrcOffset, ComputeCrc32(section.data));
            Layout::WriteField(record, Layout::kSectionDataOffsetOffset, dataOffset);
            dataOffset += static_cast<uint32_t>(section.data.size());
        }
        for (const Section& section : region.sections)
            image.insert(image.end(), section.data.begin(), section.data.end());
    }
    return image;
}

std::vector<uint8_t> VantorImageWriter::WriteBroken(Fault fault) const
{
    // The patches below read and alter the first record and its data. The check comes before the
    // switch, so it applies to every fault, even Empty.
    if (mRegions.empty() || mRegions.front().sections.empty() || mRegions.front().sections.front().data.empty())
        throw std::invalid_argument("a broken image needs a first region whose first section holds data");

    switch (fault) {
    case Fault::Empty:
        return {};
    case Fault::MixedPrefixA: {
        VantorImageWriter copy = *this;
        // A lone region has no other to disagree with, so it is doubled. The copy drops any set
        // index and takes its position, 1.
        if (copy.mRegions.size() < 2) {
            copy.mRegions.push_back(copy.mRegions.front());
            copy.mRegions.back().regionIndex.reset();
        }
        copy.mRegions.back().prefixA ^= 1;
        return copy.Write();
    }
    case Fault::TooManyRegions: {
        VantorImageWriter copy;
        // The inclusive bound makes 256 regions, one over the limit, by cycling through those
        // present. Resetting the indexes lets them run from 0 to 255.
        for (uint32_t i = 0; i <= Layout::kMaxRegionCount; ++i) {
            Region region = mRegions[i % mRegions.size()];
            region.regionIndex.reset();
            copy.mRegions.push_back(std::move(region));
        }
        return copy.Write();
    }
    case Fault::ZeroDataSize: {
        VantorImageWriter copy = *this;
        // An explicit 0 counts as set, so Write stores it in place of the sum.
        for (Region& region : copy.mRegions)
            region.dataSize = 0;
        return copy.Write();
    }
    case Fault::TooLarge: {
        VantorImageWriter copy = *this;
        const size_t size = Write().size();
        Section filler;
        filler.address = 0;
        // Brings the image to exactly one byte over the limit, counting the filler's own record:
        // 1400 bytes get 67107449 bytes of filler and end at 67108865.
        filler.data.assign(Layout::kMaxImageSize + 1 - size - Layout::kSectionRecordSize, 0);
        copy.mRegions.back().sections.push_back(std::move(filler));
        return copy.Write();
    }
    default:
        break;
    }

    std::vector<size_t> offsets;
    std::vector<uint8_t> image = Write(offsets);
    // These pointers go into image, so a case that inserts bytes must not use them afterwards.
    // With one region, first and last are equal.
    uint8_t* first = image.data();
    uint8_t* last = image.data() + offsets.back();
    uint8_t* firstRecord = first + Layout::kRegionHeaderSize;
    const uint32_t firstLength = Layout::ReadField(firstRecord, Layout::kSectionLengthOffset);
    const uint32_t firstRegionSize = Layout::ReadField(first, Layout::kRegionSizeOffset);

    switch (fault) {
    case Fault::BadMagic:
        last[Layout::kMagicOffset] ^= 0x01;
        break;
    case Fault::TruncatedHeader:
        image.insert(image.end(), image.begin(), image.begin() + 40);
        break;
    case Fault::StrayBytes:
        // The first three bytes of the magic, which is stored low byte first, without its fourth.
        image.insert(image.end(), {0x21, 0x4B, 0x66});
        break;
    case Fault::TrailingBytes:
        image.insert(image.end(), 16, 0xAA);
        break;
    case Fault::RegionSizeZero:
        Layout::WriteField(last, Layout::kRegionSizeOffset, 0);
        break;
    case Fault::RegionSizeBelowTable:
        // One byte short of the table's end: 99 for two sections.
        Layout::WriteField(first, Layout::kRegionSizeOffset, TableEnd(mRegions.front()) - 1);
        break;
    case Fault::RegionSizePastEnd:
        // The last region ends where the image does, so one more byte is not there.
        Layout::WriteField(last, Layout::kRegionSizeOffset, Layout::ReadField(last, Layout::kRegionSizeOffset) + 1);
        break;
    case Fault::SectionCountHuge:
        // In 32-bit arithmetic 68 + 16 * count wraps to 52 here, so a table end computed that way
        // looks small enough.
        Layout::WriteField(first, Layout::kSectionCountOffset, 0xFFFFFFFFu);
        break;
    case Fault::SectionOutsideRegion:
        // With size 700 and length 300 the offset becomes 401, and 401 + 300 = 701 is one past the
        // region. If another region follows, that byte still lies inside the image.
        Layout::WriteField(firstRecord, Layout::kSectionDataOffsetOffset, firstRegionSize - firstLength + 1);
        break;
    case Fault::SectionOffsetWraps:
        // Offset plus length wraps to 1 in 32-bit arithmetic.
        Layout::WriteField(firstRecord, Layout::kSectionDataOffsetOffset, 0u - firstLength + 1u);
        break;
    case Fault::SectionDataFlipped:
        // The stored CRC was computed before this flip and is left as it was, so the two disagree.
        first[Layout::ReadField(firstRecord, Layout::kSectionDataOffsetOffset)] ^= 0x10;
        break;
    case Fault::SectionCrcWrong:
        Layout::WriteField(firstRecord, Layout::kSectionCrcOffset,
            Layout::ReadField(firstRecord, Layout::kSectionCrcOffset) ^ 0x80000000u);
        break;
    case Fault::RegionIndexOutOfOrder:
        // Leaves a gap: regions numbered 0 and 1 become 0 and 2.
        Layout::WriteField(last, Layout::kRegionIndexOffset, Layout::ReadField(last, Layout::kRegionIndexOffset) + 1);
        break;
    // A fault without a case in either switch ends here and gets the intact image.
    default:
        break;
    }
    return image;
}

std::span<const VantorImageWriter::Fault> VantorImageWriter::AllFaults()
{
    return kFaultList;
}

std::string_view VantorImageWriter::FaultName(Fault fault)
{
    for (const FaultEntry& entry : kFaults) {
        if (entry.fault == fault)
            return entry.name;
    }
    return {};
}

std::optional<VantorImageWriter::Fault> VantorImageWriter::FaultFromName(std::string_view name)
{
    // Names must match exactly, case included; an unknown one gives no value.
    for (const FaultEntry& entry : kFaults) {
        if (entry.name == name)
            return entry.fault;
    }
    return std::nullopt;
}

} // namespace KW
