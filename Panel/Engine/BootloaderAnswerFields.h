#pragma once

#include <cstdint>

namespace KW {

// One decoded bootloader answer as plain numbers. The reference-counted
// LProtoBootloaderMidiMessagePayloadData, whose value is a Variant, is made
// from it: valueWidth says whether that Variant is an unsigned 8-bit value
// (start answer), an unsigned 32-bit value (value, negative and region
// answers) or empty (hello answer).
struct BootloaderAnswerFields {
    enum class ValueWidth : uint8_t { None, UInt8, UInt32 };

    uint32_t code = 0;
    uint32_t value = 0;
    ValueWidth valueWidth = ValueWidth::None;
    // Only the region answer carries a key.
    uint32_t key = 0;

    bool operator==(const BootloaderAnswerFields&) const = default;
};

} // namespace KW
