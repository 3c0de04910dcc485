// Firmware images are outside input: any bytes must be checked or refused
// without reading outside them, looping or allocating without bound.

#include "Panel/Engine/Crc32.h"
#include "Panel/Engine/VantorImageIndex.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> image(data, size);

    KW::VantorImageIndex validated;
    if (validated.ValidateImage(image)) {
        if (validated.RegionCount() == 0 || validated.RegionCount() > 255 || validated.TotalDataSize() == 0)
            std::abort();
        for (const KW::VantorFileRegion& region : validated.Regions()) {
            KW::VantorFileRegionHeader header;
            if (validated.FindRegion(region.PrefixA(), region.RegionIndex(), header) != 0)
                std::abort();
        }
    } else if (!validated.Regions().empty()) {
        std::abort();
    }

    // The walk without the checks must stay inside the bytes as well.
    KW::VantorImageIndex parsed;
    parsed.ParseImage(image);
    uint32_t sum = 0;
    for (const KW::VantorFileRegion& region : parsed.Regions()) {
        for (const KW::VantorFileSection& section : region.sections)
            sum ^= KW::ComputeCrc32(section.Data()) ^ section.Address() ^ section.Crc();
    }
    KW::VantorFileRegionHeader header;
    parsed.FindRegion(sum, 0, header);
    return 0;
}
