#pragma once

#include "Panel/Engine/VantorImageLayout.h"

#include <array>
#include <cstdint>

namespace KW {

// A copy of a region's 68 header bytes, through the section count.
struct VantorFileRegionHeader {
    std::array<uint8_t, VantorImageLayout::kRegionHeaderSize> bytes {};

    uint32_t Field(size_t offset) const { return VantorImageLayout::ReadField(bytes.data(), offset); }
    uint32_t Magic() const { return Field(VantorImageLayout::kMagicOffset); }
    uint32_t PrefixA() const { return Field(VantorImageLayout::kPrefixAOffset); }
    uint32_t RegionIndex() const { return Field(VantorImageLayout::kRegionIndexOffset); }
    uint32_t DeviceValue1() const { return Field(VantorImageLayout::kDeviceValue1Offset); }
    uint32_t DeviceValue2() const { return Field(VantorImageLayout::kDeviceValue2Offset); }
    uint32_t DataSize() const { return Field(VantorImageLayout::kDataSizeOffset); }
    uint32_t CheckValue() const { return Field(VantorImageLayout::kCheckValueOffset); }
    uint32_t RegionSize() const { return Field(VantorImageLayout::kRegionSizeOffset); }
    uint32_t SectionCount() const { return Field(VantorImageLayout::kSectionCountOffset); }
};

} // namespace KW
