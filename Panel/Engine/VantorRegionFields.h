/*
 * Decodes header numbers on demand for a class that passes itself as Derived; nothing is stored,
 * so each call reads the current bytes.
 */
#pragma once

#include "Panel/Engine/VantorImageLayout.h"

#include <cstddef>
#include <cstdint>

namespace KW {

// The named fields of a region header, read from the 68 bytes that
// Derived::HeaderData() points at.
template <class Derived>
struct VantorRegionFields {
    // The cast finds HeaderData() without a virtual call and is valid only if Derived inherits
    // from VantorRegionFields<Derived>. No length is checked: the pointer must cover all 68 bytes.
    uint32_t Field(size_t offset) const
    {
        return VantorImageLayout::ReadField(static_cast<const Derived*>(this)->HeaderData(), offset);
    }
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
