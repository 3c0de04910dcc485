/*
 * Checks how VantorImageIndex accepts, refuses and looks up the regions of an image held in
 * memory. VantorImageWriter builds the images: a test takes a sample, may change its regions, then
 * calls Write for the bytes or WriteBroken for bytes with one named fault. ValidateImage applies
 * the full checks and leaves the index empty on refusal, while ParseImage keeps the regions it
 * could walk. The index points into the image bytes, so an image has to outlive any use of its
 * regions.
 */
#include "Panel/Engine/Crc32.h"
#include "Panel/Engine/VantorImageIndex.h"
#include "Panel/Engine/VantorImageLayout.h"
#include "Panel/Engine/VantorImageWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KW {
namespace {

namespace Layout = VantorImageLayout;
using Bytes = std::vector<uint8_t>;
using Writer = VantorImageWriter;

// Gives two regions of two 20-byte sections, 80 data bytes in all. It returns the writer rather
// than the bytes, so a test can still alter regions before Write.
Writer SmallWriter()
{
    Writer::SampleOptions options;
    options.regionCount = 2;
    options.sectionsPerRegion = 2;
    options.sectionLength = 20;
    return Writer::Sample(options);
}

TEST(Crc32, IsTheStandardCrc)
{
    const std::string text = "123456789";
    // 0xCBF43926 is the published check value of CRC-32 for these nine digits; text.size() leaves
    // out the terminating null.
    EXPECT_EQ(ComputeCrc32(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())), 0xCBF43926u);
    EXPECT_EQ(ComputeCrc32({}), 0u);
}

TEST(VantorImageIndex, AcceptsWellFormedImages)
{
    // The cases cover single-byte data, odd lengths and many regions. For {5, 1, 1921} the
    // expected total is 5 * 1 * 1921 = 9605.
    const struct {
        uint32_t regions, sections, length;
    } cases[] = {{1, 1, 1}, {1, 3, 240}, {2, 2, 300}, {5, 1, 1921}, {255, 1, 2}};
    for (const auto& c : cases) {
        Writer::SampleOptions options;
        options.regionCount = c.regions;
        options.sectionsPerRegion = c.sections;
        options.sectionLength = c.length;
        const Bytes image = Writer::Sample(options).Write();
        VantorImageIndex index;
        ASSERT_TRUE(index.ValidateImage(image)) << c.regions << " " << c.sections << " " << c.length;
        EXPECT_EQ(index.RegionCount(), c.regions);
        EXPECT_EQ(index.TotalDataSize(), uint64_t(c.regions) * c.sections * c.length);
    }
}

TEST(VantorImageIndex, OneRegionFillingTheWholeFileIsValid)
{
    Writer::SampleOptions options;
    options.regionCount = 1;
    const Bytes image = Writer::Sample(options).Write();
    VantorImageIndex index;
    ASSERT_TRUE(index.ValidateImage(image));
    // The region ends exactly at the end of the file, so the bounds check has to allow equality.
    EXPECT_EQ(index.Regions()[0].RegionSize(), image.size());
}

TEST(VantorImageIndex, IndexPointsIntoTheImageBytes)
{
    Writer writer = SmallWriter();
    writer.Regions()[1].deviceValue1 = 0x11111111;
    writer.Regions()[1].deviceValue2 = 0x22222222;
    const Bytes image = writer.Write();
    VantorImageIndex index;
    ASSERT_TRUE(index.ValidateImage(image));
    ASSERT_EQ(index.RegionCount(), 2u);

    const VantorFileRegion& second = index.Regions()[1];
    // Regions lie back to back, so the size of the first is also the file offset of the second.
    const size_t secondStart = index.Regions()[0].RegionSize();
    EXPECT_EQ(second.header, image.data() + secondStart);
    EXPECT_EQ(second.RegionIndex(), 1u);
    EXPECT_EQ(second.DeviceValue1(), 0x11111111u);
    EXPECT_EQ(second.DeviceValue2(), 0x22222222u);
    // Two sections of 20 bytes each.
    EXPECT_EQ(second.DataSize(), 40u);
    EXPECT_EQ(second.CheckValue(), Writer::RegionCheckValue(writer.Regions()[1]));
    ASSERT_EQ(second.sections.size(), 2u);
    const VantorFileSection& section = second.sections[1];
    // The section records follow the 68-byte region header and take 16 bytes each, so record 1
    // starts at 68 + 16 = 84.
    EXPECT_EQ(section.record, second.header + 68 + 16);
    // A section's data offset counts from its own region's header, not from the start of the file;
    // only a region after the first can show the difference.
    EXPECT_EQ(section.data, second.header + section.DataOffset());
    EXPECT_EQ(section.Address(), writer.Regions()[1].sections[1].address);
    EXPECT_EQ(Bytes(section.Data().begin(), section.Data().end()), writer.Regions()[1].sections[1].data);
}

TEST(VantorImageIndex, ARegionWithoutSectionsGetsAnEmptySectionList)
{
    Writer writer = SmallWriter();
    writer.Regions()[1].sections.clear();
    const Bytes image = writer.Write();
    VantorImageIndex index;
    ASSERT_TRUE(index.ValidateImage(image));
    EXPECT_TRUE(index.Regions()[1].sections.empty());
}

TEST(VantorImageIndex, RefusesEveryBrokenImage)
{
    const Writer writer = SmallWriter();
    for (Writer::Fault fault : Writer::AllFaults()) {
        const Bytes image = writer.WriteBroken(fault);
        VantorImageIndex index;
        // Filling the index first makes the emptiness check below meaningful. The image is a
        // temporary that is gone after this statement, so the regions must not be read in between.
        ASSERT_TRUE(index.ValidateImage(writer.Write()));
        EXPECT_FALSE(index.ValidateImage(image)) << Writer::FaultName(fault);
        EXPECT_TRUE(index.Regions().empty()) << Writer::FaultName(fault);
    }
}

// With one region holding a single one-byte section, each fault has to be caught without a second
// region or section to give it away.
TEST(VantorImageIndex, RefusesBrokenOneRegionImages)
{
    Writer::SampleOptions options;
    options.regionCount = 1;
    options.sectionsPerRegion = 1;
    options.sectionLength = 1;
    const Writer writer = Writer::Sample(options);
    for (Writer::Fault fault : Writer::AllFaults()) {
        VantorImageIndex index;
        EXPECT_FALSE(index.ValidateImage(writer.WriteBroken(fault))) << Writer::FaultName(fault);
    }
}

// The reserved bytes of the first region's header are covered by neither a field check nor a
// checksum, so all their bit flips are tried one at a time.
TEST(VantorImageIndex, AFlippedBitInTheUnreadHeaderBytesStillValidates)
{
    const Bytes original = SmallWriter().Write();
    for (size_t byte = Layout::kReservedOffset; byte < Layout::kReservedOffset + Layout::kReservedLength; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes image = original;
            image[byte] ^= static_cast<uint8_t>(1 << bit);
            VantorImageIndex index;
            EXPECT_TRUE(index.ValidateImage(image)) << byte << ":" << bit;
        }
    }
}

TEST(VantorImageIndex, AFlippedBitInAnySectionsDataIsRefused)
{
    const Bytes original = SmallWriter().Write();
    VantorImageIndex reference;
    ASSERT_TRUE(reference.ValidateImage(original));
    for (const VantorFileRegion& region : reference.Regions()) {
        for (const VantorFileSection& section : region.sections) {
            // Turns the section's pointer into a file offset, so that the same byte can be changed
            // in a copy. The reference index points into original, which therefore stays
            // unmodified.
            const size_t first = static_cast<size_t>(section.data - original.data());
            for (size_t i = first; i < first + section.Length(); ++i) {
                Bytes image = original;
                image[i] ^= 0x01;
                VantorImageIndex index;
                EXPECT_FALSE(index.ValidateImage(image)) << "byte " << i;
            }
        }
    }
}

TEST(VantorImageIndex, AFailedCheckEmptiesAnEarlierIndex)
{
    const Writer writer = SmallWriter();
    VantorImageIndex index;
    ASSERT_TRUE(index.ValidateImage(writer.Write()));
    EXPECT_FALSE(index.ValidateImage(writer.WriteBroken(Writer::Fault::SectionDataFlipped)));
    EXPECT_TRUE(index.Regions().empty());
}

TEST(VantorImageIndex, DataSizesAreSummedWithoutWrapping)
{
    Writer writer = SmallWriter();
    // The two sizes add up to 0x100000000, which would be 0 in 32 bits. The sections still hold 40
    // bytes per region, so validation does not tie this field to their lengths.
    writer.Regions()[0].dataSize = 0x80000000u;
    writer.Regions()[1].dataSize = 0x80000000u;
    const Bytes image = writer.Write();
    VantorImageIndex index;
    ASSERT_TRUE(index.ValidateImage(image));
    EXPECT_EQ(index.TotalDataSize(), 0x100000000ull);
}

TEST(VantorImageIndex, OneRegionWithDataSizeZeroAmongOthersIsValid)
{
    Writer writer = SmallWriter();
    writer.Regions()[0].dataSize = 0;
    VantorImageIndex index;
    EXPECT_TRUE(index.ValidateImage(writer.Write()));
}

TEST(VantorImageIndex, SectionsThatAddUpPastTheLimitAreRefused)
{
    // Every section points at the same bytes, so the image is small but the
    // checksum walk would cover far more than any image holds.
    Writer::SampleOptions options;
    options.regionCount = 1;
    options.sectionsPerRegion = 1;
    options.sectionLength = 1 << 20;
    Bytes image = Writer::Sample(options).Write();
    // 65 sections of 1 MiB claim 68157440 bytes, although the image stores that data only once.
    const uint32_t sectionCount = 65;
    Bytes overlapping(image.begin(), image.begin() + 68);
    // The shared data moves behind the longer record table: 68 + 16 * 65 = 1108, where the sample
    // with one record had it at 84.
    const uint32_t dataOffset = 68 + 16 * sectionCount;
    Layout::WriteField(overlapping.data(), Layout::kSectionCountOffset, sectionCount);
    // The region has to end where the single copy of the data ends, at 1108 + 1048576 = 1049684,
    // or the image would fail for its size instead.
    Layout::WriteField(overlapping.data(), Layout::kRegionSizeOffset, dataOffset + (1u << 20));
    // Each record keeps the sample's other fields, and only the data offset is redirected to the
    // shared bytes.
    for (uint32_t s = 0; s < sectionCount; ++s) {
        Bytes record(image.begin() + 68, image.begin() + 84);
        Layout::WriteField(record.data(), Layout::kSectionDataOffsetOffset, dataOffset);
        overlapping.insert(overlapping.end(), record.begin(), record.end());
    }
    overlapping.insert(overlapping.end(), image.begin() + 84, image.end());
    VantorImageIndex index;
    EXPECT_FALSE(index.ValidateImage(overlapping));
    // 64 sections claim exactly 64 MiB, which is still accepted. The last record stays in place as
    // unused bytes, so the data offset of 1108 remains right.
    Layout::WriteField(overlapping.data(), Layout::kSectionCountOffset, 64);
    EXPECT_TRUE(index.ValidateImage(overlapping));
}

TEST(VantorImageIndex, FindRegionCopiesTheHeaderOfTheMatchingRegion)
{
    Writer writer = SmallWriter();
    writer.Regions()[1].deviceValue2 = 0xBEEF;
    const Bytes image = writer.Write();
    VantorImageIndex index;
    ASSERT_TRUE(index.ValidateImage(image));

    VantorFileRegionHeader header;
    ASSERT_EQ(index.FindRegion(0x00010203, 1, header), 0);
    // The header is compared byte for byte with the one in the image, before single fields are
    // read from the copy.
    EXPECT_TRUE(std::equal(header.bytes.begin(), header.bytes.end(), index.Regions()[1].header));
    EXPECT_EQ(header.RegionIndex(), 1u);
    EXPECT_EQ(header.DeviceValue2(), 0xBEEFu);
    EXPECT_EQ(header.Magic(), Layout::kMagic);

    // Both keys have to match: here the region index 2 does not exist, and below the first value
    // is off by one.
    EXPECT_EQ(index.FindRegion(0x00010203, 2, header), E_FAIL);
    EXPECT_EQ(index.FindRegion(0x00010204, 0, header), E_FAIL);
}

TEST(VantorImageIndex, FindRegionTakesTheFirstOfTwoEqualRegions)
{
    Writer writer = SmallWriter();
    // Both regions now share index 0, and the differing deviceValue1 tells which one was found.
    writer.Regions()[1].regionIndex = 0;
    writer.Regions()[1].deviceValue1 = 2;
    writer.Regions()[0].deviceValue1 = 1;
    const Bytes image = writer.Write();
    VantorImageIndex index;
    EXPECT_FALSE(index.ValidateImage(image));
    // ValidateImage refuses the duplicate and leaves nothing to search, so ParseImage, which does
    // not check for duplicates, fills the index.
    index.ParseImage(image);
    ASSERT_EQ(index.RegionCount(), 2u);
    VantorFileRegionHeader header;
    ASSERT_EQ(index.FindRegion(0x00010203, 0, header), 0);
    EXPECT_EQ(header.DeviceValue1(), 1u);
}

TEST(VantorImageIndex, ParseImageStopsAtTheFirstRegionThatDoesNotFit)
{
    const Writer writer = SmallWriter();
    // The count is the number of regions kept before the walk stopped: 1 means the second region
    // was rejected, 0 the first. Trailing bytes and flipped section data leave both, since
    // ParseImage does not verify checksums.
    const struct {
        Writer::Fault fault;
        uint32_t regions;
    } cases[] = {
        {Writer::Fault::BadMagic, 1},
        {Writer::Fault::RegionSizeZero, 1},
        {Writer::Fault::RegionSizePastEnd, 1},
        {Writer::Fault::SectionOffsetWraps, 0},
        {Writer::Fault::SectionCountHuge, 0},
        {Writer::Fault::TruncatedHeader, 2},
        {Writer::Fault::StrayBytes, 2},
        {Writer::Fault::SectionDataFlipped, 2},
    };
    for (const auto& c : cases) {
        const Bytes image = writer.WriteBroken(c.fault);
        VantorImageIndex index;
        index.ParseImage(image);
        EXPECT_EQ(index.RegionCount(), c.regions) << Writer::FaultName(c.fault);
    }
}

} // namespace
} // namespace KW
