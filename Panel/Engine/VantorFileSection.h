#pragma once

#include "Panel/Engine/VantorImageLayout.h"

#include <cstdint>
#include <span>

namespace KW {

// One section of an indexed image. Both pointers point into the image bytes,
// which the caller keeps alive for as long as the index is used.
struct VantorFileSection {
    const uint8_t* record = nullptr; // the 16-byte section record
    const uint8_t* data = nullptr;   // the section's first data byte

    uint32_t Address() const { return VantorImageLayout::ReadField(record, VantorImageLayout::kSectionAddressOffset); }
    uint32_t Length() const { return VantorImageLayout::ReadField(record, VantorImageLayout::kSectionLengthOffset); }
    uint32_t Crc() const { return VantorImageLayout::ReadField(record, VantorImageLayout::kSectionCrcOffset); }
    uint32_t DataOffset() const
    {
        return VantorImageLayout::ReadField(record, VantorImageLayout::kSectionDataOffsetOffset);
    }
    std::span<const uint8_t> Data() const { return {data, Length()}; }
};

} // namespace KW
