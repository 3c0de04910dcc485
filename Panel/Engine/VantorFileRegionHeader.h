#pragma once

#include "Panel/Engine/VantorImageLayout.h"
#include "Panel/Engine/VantorRegionFields.h"

#include <array>
#include <cstdint>

namespace KW {

// A copy of a region's 68 header bytes, through the section count.
struct VantorFileRegionHeader : VantorRegionFields<VantorFileRegionHeader> {
    std::array<uint8_t, VantorImageLayout::kRegionHeaderSize> bytes {};

    const uint8_t* HeaderData() const { return bytes.data(); }
    uint32_t Magic() const { return Field(VantorImageLayout::kMagicOffset); }
};

} // namespace KW
