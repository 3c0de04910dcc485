#pragma once

#include "Panel/Engine/VantorFileSection.h"
#include "Panel/Engine/VantorImageLayout.h"

#include <cstdint>
#include <span>
#include <vector>

namespace KW {

// One region of an indexed image. header points at the region header in the
// image bytes; copying a region copies its section list, whose pointers keep
// pointing into the same bytes.
struct VantorFileRegion {
    const uint8_t* header = nullptr;
    std::vector<VantorFileSection> sections;

    uint32_t Field(size_t offset) const { return VantorImageLayout::ReadField(header, offset); }
    bool HasMagic() const { return Field(VantorImageLayout::kMagicOffset) == VantorImageLayout::kMagic; }
    uint32_t PrefixA() const { return Field(VantorImageLayout::kPrefixAOffset); }
    uint32_t RegionIndex() const { return Field(VantorImageLayout::kRegionIndexOffset); }
    uint32_t DeviceValue1() const { return Field(VantorImageLayout::kDeviceValue1Offset); }
    uint32_t DeviceValue2() const { return Field(VantorImageLayout::kDeviceValue2Offset); }
    uint32_t DataSize() const { return Field(VantorImageLayout::kDataSizeOffset); }
    uint32_t CheckValue() const { return Field(VantorImageLayout::kCheckValueOffset); }
    uint32_t RegionSize() const { return Field(VantorImageLayout::kRegionSizeOffset); }
    uint32_t SectionCount() const { return Field(VantorImageLayout::kSectionCountOffset); }
    std::span<const uint8_t, VantorImageLayout::kRegionHeaderSize> HeaderBytes() const
    {
        return std::span<const uint8_t, VantorImageLayout::kRegionHeaderSize>(header, VantorImageLayout::kRegionHeaderSize);
    }
};

} // namespace KW
