/*
 * Converts colours between float channels and packed or hexadecimal bytes; ToARGB rounds each
 * channel while ToString truncates it, so each has its own helper.
 */
#include "KWFramework/Utilities/Storage/ColorRGBA.h"

#include "KWFramework/Utilities/Storage/ScanFormat.h"

#include <cmath>
#include <cstring>

namespace KW {

namespace {

constexpr float kByteScale = 1.0f / 255.0f;

// The mask drops higher bits, so callers only shift the wanted byte down.
float FromByte(std::uint32_t value)
{
    return static_cast<float>(value & 0xFF) * kByteScale;
}

// 0.5 gives 127.5 and then 128, where TruncateToByte gives 127. NaN becomes 0, as its cast would
// be undefined.
std::uint32_t RoundToByte(float channel)
{
    const float v = channel * 255.0f;
    if (std::isnan(v)) {
        return 0;
    }
    const float rounded = std::trunc(v < 0.0f ? v - 0.5f : v + 0.5f);
    if (rounded > 255.0f) {
        return 255;
    }
    if (rounded < 0.0f) {
        return 0;
    }
    return static_cast<std::uint32_t>(rounded);
}

int TruncateToByte(float channel)
{
    const float v = std::trunc(channel * 255.0f);
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(v > 0.0f)) {
        return 0;
    }
    return v > 255.0f ? 255 : static_cast<int>(v);
}

} // namespace

void ColorRGBA::FromARGB(std::uint32_t packed)
{
    alpha = FromByte(packed >> 24);
    red = FromByte(packed >> 16);
    green = FromByte(packed >> 8);
    blue = FromByte(packed);
}

void ColorRGBA::Parse(const char* text)
{
    if (text == nullptr) {
        return;
    }
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
    }
    // Measured after the prefix is skipped, so "0x80" counts as two digits and sets alpha to
    // 128/255.
    const std::size_t length = std::strlen(text);
    if (length != 2 && length != 6 && length != 8) {
        return;
    }
    // Starts at 0, so if the scan stores nothing, the channels chosen by the length become 0.
    unsigned long scanned = 0;
    ScanFormat(text, "%08lx", &scanned);
    const auto value = static_cast<std::uint32_t>(scanned);
    if (length == 2) {
        alpha = FromByte(value);
        return;
    }
    if (length == 8) {
        alpha = FromByte(value >> 24);
    }
    red = FromByte(value >> 16);
    green = FromByte(value >> 8);
    blue = FromByte(value);
}

std::uint32_t ColorRGBA::ToARGB() const
{
    return (RoundToByte(alpha) << 24) | (RoundToByte(red) << 16) | (RoundToByte(green) << 8) | RoundToByte(blue);
}

WideString ColorRGBA::ToString() const
{
    return WideString::Format(u"0x%02x%02x%02x%02x", TruncateToByte(alpha), TruncateToByte(red),
                              TruncateToByte(green), TruncateToByte(blue));
}

} // namespace KW
