#pragma once

#include <cstdint>

namespace KW {

// The lengths that the MIDI layer gives short messages by their status byte.
class MidiMessageLength {
public:
    // The bytes a capture record keeps of a short message: 3 for 0x80-0xBF
    // and 0xE0-0xEF, 2 for 0xC0-0xDF, 1 for everything else (data bytes and
    // every system message).
    static std::uint32_t Captured(std::uint8_t status);

    // The bytes a short message puts on the wire, and what a send reports:
    // 3 for 0x80-0xBF, 0xE0-0xEF and 0xF2; 2 for 0xC0-0xDF and 0xF1, 0xF3,
    // 0xF4, 0xF5; 1 for 0xF6 and 0xF8-0xFF. 0 for the bytes that begin no
    // short message (data bytes, 0xF0, 0xF7).
    static std::uint32_t Sent(std::uint8_t status);
};

} // namespace KW
