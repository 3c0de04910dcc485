#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "Panel/Engine/VantorFileRegion.h"
#include "Panel/Engine/VantorFileRegionHeader.h"

#include <cstdint>
#include <span>
#include <vector>

namespace KW {

// Checks a firmware image and indexes its regions and sections. Nothing is
// copied out of the image: the index points into the bytes given to
// ValidateImage or ParseImage, and is valid only while the caller keeps them
// alive and unchanged. The bootloader protocol object owns one per update.
class VantorImageIndex {
public:
    VantorImageIndex() = default;
    virtual ~VantorImageIndex() = default;

    // Why an image failed its check: nothing at all, a layout that is not
    // a firmware image's, or a section whose CRC-32 is not its stored one.
    enum class Problem { None, Empty, Layout, CheckValue };

    // Empties the region list, checks the image and indexes it when it is
    // valid. After a failed check the region list is empty, and problem,
    // when given, says why.
    bool ValidateImage(std::span<const uint8_t> image, Problem* problem = nullptr);

    // Appends one region per well-formed region from byte 0 on; the walk ends
    // at the end of the image or at the first region that is not well formed.
    virtual void ParseImage(std::span<const uint8_t> image);

    // Copies the header of the first region (in file order) with the given
    // prefix A and region index; E_FAIL when there is none.
    KWRESULT FindRegion(uint32_t prefixA, uint32_t regionIndex, VantorFileRegionHeader& header) const;

    const std::vector<VantorFileRegion>& Regions() const { return mRegions; }
    uint32_t RegionCount() const { return static_cast<uint32_t>(mRegions.size()); }
    // The sum of the regions' data sizes, without 32-bit wrap-around.
    uint64_t TotalDataSize() const;
    void Clear() { mRegions.clear(); }

private:
    static bool CheckStructure(std::span<const uint8_t> image);
    bool CheckSectionCrcs() const;

    std::vector<VantorFileRegion> mRegions;
};

} // namespace KW
