#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// Where a look places its text box and how it aligns the text in it, per
// axis: the near and far edges as a fraction of the look's whole extent
// plus absolute pixels (scaled with the look), and the alignment (0 near,
// 0.5 centre, 1 far). Ten 4-byte values in this storage order.
struct LookTextBox {
    float xNearRelative = 0.0f;
    std::int32_t xNearAbsolute = 0;
    float xFarRelative = 0.0f;
    std::int32_t xFarAbsolute = 0;
    float xAlignment = 0.0f;
    float yNearRelative = 0.0f;
    std::int32_t yNearAbsolute = 0;
    float yFarRelative = 0.0f;
    std::int32_t yFarAbsolute = 0;
    float yAlignment = 0.0f;

    static constexpr std::uint32_t kByteCount = 40;

    // Floats compared as numbers, integers as integers.
    bool operator==(const LookTextBox& other) const;
    // The ten values in storage order.
    static bool IsBefore(const LookTextBox& a, const LookTextBox& b);

    // The 40 bytes, little-endian, in storage order.
    void GetBytes(std::uint8_t (&bytes)[kByteCount]) const;
    // Standard Base64 of those bytes, with padding.
    WideString ToString() const;
};

} // namespace KW
