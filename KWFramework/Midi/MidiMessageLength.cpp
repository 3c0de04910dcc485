/*
 * Maps a status byte to a length by range tests alone, keeping no state.
 */
#include "KWFramework/Midi/MidiMessageLength.h"

namespace KW {

std::uint32_t MidiMessageLength::Captured(std::uint8_t status)
{
    if ((status >= 0x80 && status <= 0xBF) || (status >= 0xE0 && status <= 0xEF))
        return 3;
    if (status >= 0xC0 && status <= 0xDF)
        return 2;
    return 1;
}

std::uint32_t MidiMessageLength::Sent(std::uint8_t status)
{
    if (status < 0x80 || status == 0xF0 || status == 0xF7)
        return 0;
    // Data bytes, 0xF0 and 0xF7 have returned already, so at most 0xBF means 0x80-0xBF here.
    if (status <= 0xBF || (status >= 0xE0 && status <= 0xEF) || status == 0xF2)
        return 3;
    if (status <= 0xDF || (status >= 0xF1 && status <= 0xF5))
        return 2;
    return 1;
}

} // namespace KW
