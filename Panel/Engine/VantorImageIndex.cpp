/*
 * Checks a firmware image and builds a list of pointers into it. ValidateImage runs in three steps
 * whose order matters: the structure is checked from the raw bytes, the regions are then indexed,
 * and the CRCs are computed last, through that index. The structure check and the indexing walk
 * share ReadRegionBounds, so they agree on where each region ends. Lookups and totals afterwards
 * read only the index.
 */
#include "Panel/Engine/VantorImageIndex.h"

#include "Panel/Engine/Crc32.h"

#include <algorithm>

namespace KW {

namespace Layout = VantorImageLayout;

namespace {

// Where one region's header, section table and section data lie, checked
// against the bytes left from the region's start before anything is read
// from them. All sums are 64-bit, so no field value can wrap around.
struct RegionBounds {
    uint64_t regionSize = 0;
    uint64_t sectionCount = 0;
};

bool ReadRegionBounds(std::span<const uint8_t> image, uint64_t start, RegionBounds& bounds)
{
    // Also what ends the loop in ParseImage: after the last region start equals the image size.
    if (start >= image.size())
        return false;
    const uint64_t remaining = image.size() - start;
    if (remaining < Layout::kRegionHeaderSize)
        return false;
    const uint8_t* header = image.data() + start;
    if (Layout::ReadField(header, Layout::kMagicOffset) != Layout::kMagic)
        return false;
    bounds.regionSize = Layout::ReadField(header, Layout::kRegionSizeOffset);
    bounds.sectionCount = Layout::ReadField(header, Layout::kSectionCountOffset);
    // Two sections give 68 + 16 * 2 = 100. With the table inside the region and the region inside
    // the image, the records below can be read. It also makes a region at least 68 bytes long, so
    // a walk that adds regionSize always moves forward.
    const uint64_t tableEnd = Layout::kRegionHeaderSize + Layout::kSectionRecordSize * bounds.sectionCount;
    if (tableEnd > bounds.regionSize || bounds.regionSize > remaining)
        return false;
    for (uint64_t s = 0; s < bounds.sectionCount; ++s) {
        const uint8_t* record = header + Layout::kRegionHeaderSize + Layout::kSectionRecordSize * s;
        const uint64_t offset = Layout::ReadField(record, Layout::kSectionDataOffsetOffset);
        const uint64_t length = Layout::ReadField(record, Layout::kSectionLengthOffset);
        // Offsets count from the region's start, not the image's. An empty section may lie at the
        // very end of the region.
        if (offset + length > bounds.regionSize)
            return false;
    }
    return true;
}

} // namespace

bool VantorImageIndex::ValidateImage(std::span<const uint8_t> image, Problem* problem)
{
    const auto fail = [problem](Problem why) {
        if (problem != nullptr)
            *problem = why;
        return false;
    };
    // ParseImage appends, so regions of an earlier image would otherwise stay in front of the new
    // ones.
    mRegions.clear();
    if (image.empty())
        return fail(Problem::Empty);
    if (!CheckStructure(image))
        return fail(Problem::Layout);
    ParseImage(image);
    if (!CheckSectionCrcs()) {
        mRegions.clear();
        return fail(Problem::CheckValue);
    }
    if (problem != nullptr)
        *problem = Problem::None;
    return true;
}

bool VantorImageIndex::CheckStructure(std::span<const uint8_t> image)
{
    if (image.empty() || image.size() > Layout::kMaxImageSize)
        return false;
    uint64_t position = 0;
    uint32_t regionCount = 0;
    uint32_t prefixA = 0;
    uint64_t dataSizeSum = 0;
    uint64_t sectionBytes = 0;
    // Regions must fill the image exactly: bytes left over after the last one are taken as another
    // region and fail its checks.
    while (position < image.size()) {
        RegionBounds bounds;
        if (!ReadRegionBounds(image, position, bounds))
            return false;
        // Tested before this region is counted, so exactly kMaxRegionCount regions still pass.
        if (regionCount == Layout::kMaxRegionCount)
            return false;
        const uint8_t* header = image.data() + position;
        // The protocol finds a region by its index and sends the n-th region of the file as region n.
        if (Layout::ReadField(header, Layout::kRegionIndexOffset) != regionCount)
            return false;
        const uint32_t regionPrefixA = Layout::ReadField(header, Layout::kPrefixAOffset);
        if (regionCount == 0)
            prefixA = regionPrefixA;
        else if (regionPrefixA != prefixA)
            return false;
        for (uint64_t s = 0; s < bounds.sectionCount; ++s) {
            const uint8_t* record = header + Layout::kRegionHeaderSize + Layout::kSectionRecordSize * s;
            // Summed over all regions. Sections may name the same bytes more than once, so the
            // image size alone does not limit this total; the cap does, and with it the work of
            // CheckSectionCrcs.
            sectionBytes += Layout::ReadField(record, Layout::kSectionLengthOffset);
            if (sectionBytes > Layout::kMaxTotalSectionBytes)
                return false;
        }
        dataSizeSum += Layout::ReadField(header, Layout::kDataSizeOffset);
        position += bounds.regionSize;
        ++regionCount;
    }
    // The data sizes divide the progress; a sum of 0 leaves it without a value.
    return dataSizeSum != 0;
}

// Needs the index that ParseImage builds: with no regions there is nothing to compare and the
// result is true.
bool VantorImageIndex::CheckSectionCrcs() const
{
    for (const VantorFileRegion& region : mRegions) {
        for (const VantorFileSection& section : region.sections) {
            if (ComputeCrc32(section.Data()) != section.Crc())
                return false;
        }
    }
    return true;
}

// Applies only the checks of ReadRegionBounds. The region order, the common prefix A and the
// limits on counts and sizes are CheckStructure's, and hold only for an image that went through
// ValidateImage.
void VantorImageIndex::ParseImage(std::span<const uint8_t> image)
{
    uint64_t position = 0;
    RegionBounds bounds;
    while (ReadRegionBounds(image, position, bounds)) {
        VantorFileRegion region;
        region.header = image.data() + position;
        region.sections.reserve(bounds.sectionCount);
        for (uint64_t s = 0; s < bounds.sectionCount; ++s) {
            VantorFileSection section;
            section.record = region.header + Layout::kRegionHeaderSize + Layout::kSectionRecordSize * s;
            // DataOffset reads through record, which must be set first. For a region at byte 4096,
            // an offset of 100 leads to image byte 4196.
            section.data = region.header + section.DataOffset();
            region.sections.push_back(section);
        }
        mRegions.push_back(std::move(region));
        position += bounds.regionSize;
    }
}

KWRESULT VantorImageIndex::FindRegion(
    uint32_t prefixA, uint32_t regionIndex, VantorFileRegionHeader& header) const
{
    for (const VantorFileRegion& region : mRegions) {
        if (region.HasMagic() && region.PrefixA() == prefixA && region.RegionIndex() == regionIndex) {
            // The copy stays usable after the image bytes are gone. When no region matches, header
            // is left as it was.
            std::ranges::copy(region.HeaderBytes(), header.bytes.begin());
            return S_OK;
        }
    }
    return E_FAIL;
}

// An empty index gives 0, so a caller that divides by the total has to rule that out first.
uint64_t VantorImageIndex::TotalDataSize() const
{
    uint64_t total = 0;
    for (const VantorFileRegion& region : mRegions)
        total += region.DataSize();
    return total;
}

} // namespace KW
