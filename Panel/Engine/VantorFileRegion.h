#pragma once

#include "Panel/Engine/VantorFileSection.h"
#include "Panel/Engine/VantorImageLayout.h"
#include "Panel/Engine/VantorRegionFields.h"

#include <cstdint>
#include <span>
#include <vector>

namespace KW {

// One region of an indexed image. header points at the region header in the
// image bytes; copying a region copies its section list, whose pointers keep
// pointing into the same bytes.
struct VantorFileRegion : VantorRegionFields<VantorFileRegion> {
    const uint8_t* header = nullptr;
    std::vector<VantorFileSection> sections;

    const uint8_t* HeaderData() const { return header; }
    bool HasMagic() const { return Field(VantorImageLayout::kMagicOffset) == VantorImageLayout::kMagic; }
    std::span<const uint8_t, VantorImageLayout::kRegionHeaderSize> HeaderBytes() const
    {
        return std::span<const uint8_t, VantorImageLayout::kRegionHeaderSize>(header, VantorImageLayout::kRegionHeaderSize);
    }
};

} // namespace KW
