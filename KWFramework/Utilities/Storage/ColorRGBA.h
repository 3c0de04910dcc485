#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// A colour as the skin model and the renderers hold it: four channels,
// nominally from 0 to 1. The packed form is 0xAARRGGBB.
class ColorRGBA {
public:
    constexpr ColorRGBA() = default;
    constexpr ColorRGBA(float r, float g, float b, float a) : red(r), green(g), blue(b), alpha(a) {}

    // Each channel becomes its byte times the float nearest to 1/255.
    void FromARGB(std::uint32_t packed);
    // "AA", "RRGGBB" or "AARRGGBB" in hexadecimal, with an optional "0x";
    // "AA" sets only alpha and "RRGGBB" keeps it. Null text and other
    // lengths change nothing.
    void Parse(const char* text);
    // Each channel times 255, rounded half away from zero, clamped to a byte.
    std::uint32_t ToARGB() const;
    // "0x" and alpha, red, green, blue as two lower-case hexadecimal digits
    // each: the channel times 255 truncated toward zero (so it can differ by
    // one from ToARGB), and kept within 0 to 255.
    WideString ToString() const;

    bool operator==(const ColorRGBA& other) const = default;

    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;
};

} // namespace KW
