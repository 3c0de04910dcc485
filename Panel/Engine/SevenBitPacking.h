#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The 7-in-8 packing that carries arbitrary bytes in system-exclusive data.
// Each group is one byte of high bits followed by up to seven data bytes;
// bit b of the high-bits byte is bit 7 of the group's data byte b.
namespace KW {

// Length of the packed form of n bytes, (8n + 6) / 7; 0 when that does not fit in size_t.
size_t PackedSevenBitSize(size_t n);

// Replaces out with the packed form of input and returns its length. Returns 0
// (out empty) for an empty input or when the output cannot be allocated.
size_t PackSevenBitPayload(std::span<const uint8_t> input, std::vector<uint8_t>& out);

// Packs input into the first PackedSevenBitSize(input.size()) bytes of out
// without allocating; returns that length, or 0 when input is empty or out
// is too short (out unchanged).
size_t PackSevenBitPayloadInto(std::span<const uint8_t> input, std::span<uint8_t> out);

// Unpacks packed group data that carries no framing. out is replaced.
void UnpackSevenBitData(std::span<const uint8_t> packed, std::vector<uint8_t>& out);

// Whether packed group data could have come from PackSevenBitPayload: every
// byte below 0x80, no group that holds only its high-bits byte, and no high
// bit set for a data byte that the last group does not hold.
bool IsWellFormedSevenBitData(std::span<const uint8_t> packed);

// Unpacks a whole captured message: drops the first five bytes (F0 00 00 17 and
// the type byte) and the last byte, whatever it is, then unpacks the rest.
// A message of five bytes or fewer leaves out as it was.
void UnpackSevenBitPayload(std::span<const uint8_t> message, std::vector<uint8_t>& out);

} // namespace KW
