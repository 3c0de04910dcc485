/*
 * Converts arbitrary bytes to and from groups in which every byte stays below 0x80. Packing works
 * out the length first and then fills group by group; the vector form only allocates and hands
 * over to the span form. Unpacking takes whatever it is given, so a caller that needs strict input
 * asks IsWellFormedSevenBitData first.
 */
#include "Panel/Engine/SevenBitPacking.h"

#include <algorithm>

#include <limits>
#include <new>
#include <stdexcept>

namespace KW {

namespace {
constexpr size_t kFrameHeadLength = 5;
constexpr size_t kGroupLength = 8;
constexpr size_t kDataPerGroup = 7;
} // namespace

size_t PackedSevenBitSize(size_t n)
{
    // Keeps 8 * n + 6 from wrapping. The division rounds up: 7 bytes take 62 / 7 = 8, and 8 bytes
    // take 70 / 7 = 10, the second group being a high-bits byte and one data byte.
    if (n > (std::numeric_limits<size_t>::max() - 6) / 8)
        return 0;
    return (8 * n + 6) / 7;
}

size_t PackSevenBitPayload(std::span<const uint8_t> input, std::vector<uint8_t>& out)
{
    out.clear();
    const size_t packedLength = PackedSevenBitSize(input.size());
    if (packedLength == 0)
        return 0;
    try {
        out.assign(packedLength, 0);
    } catch (const std::bad_alloc&) {
        out.clear();
        return 0;
    } catch (const std::length_error&) {
        out.clear();
        return 0;
    }
    return PackSevenBitPayloadInto(input, out);
}

size_t PackSevenBitPayloadInto(std::span<const uint8_t> input, std::span<uint8_t> out)
{
    const size_t packedLength = PackedSevenBitSize(input.size());
    if (packedLength == 0 || out.size() < packedLength)
        return 0;
    for (size_t group = 0; group < input.size(); group += kDataPerGroup) {
        const size_t count = std::min(kDataPerGroup, input.size() - group);
        uint8_t* const packed = out.data() + (group / kDataPerGroup) * kGroupLength;
        uint8_t highBits = 0;
        for (size_t slot = 0; slot < count; ++slot) {
            const uint8_t byte = input[group + slot];
            packed[1 + slot] = byte & 0x7F;
            // For example, 81 02 FF packs to 05 01 02 7F: bits 0 and 2 of the 05 belong to the
            // first and third data bytes.
            highBits = static_cast<uint8_t>(highBits | ((byte >> 7) << slot));
        }
        packed[0] = highBits;
    }
    return packedLength;
}

void UnpackSevenBitData(std::span<const uint8_t> packed, std::vector<uint8_t>& out)
{
    out.clear();
    out.reserve(packed.size() - (packed.size() + kGroupLength - 1) / kGroupLength);
    uint8_t highBits = 0;
    size_t position = 0;
    for (uint8_t byte : packed) {
        if (position == 0) {
            highBits = byte;
        } else {
            // A data byte is not masked: a set bit 7 that arrives stays set.
            const uint8_t high = static_cast<uint8_t>(((highBits >> (position - 1)) & 1) << 7);
            out.push_back(static_cast<uint8_t>(byte | high));
        }
        position = (position + 1) % kGroupLength;
    }
}

bool IsWellFormedSevenBitData(std::span<const uint8_t> packed)
{
    for (uint8_t byte : packed) {
        if (byte & 0x80)
            return false;
    }
    const size_t lastGroupLength = packed.size() % kGroupLength;
    if (lastGroupLength == 0)
        return true;
    if (lastGroupLength == 1)
        return false;
    // With 4 bytes in the last group 3 are data, so bits 3 and up must be 0.
    const uint8_t highBits = packed[packed.size() - lastGroupLength];
    return (highBits >> (lastGroupLength - 1)) == 0;
}

void UnpackSevenBitPayload(std::span<const uint8_t> message, std::vector<uint8_t>& out)
{
    if (message.size() <= kFrameHeadLength)
        return;
    // A message of six bytes has nothing between head and last byte, and out is then emptied.
    UnpackSevenBitData(message.subspan(kFrameHeadLength, message.size() - kFrameHeadLength - 1), out);
}

} // namespace KW
