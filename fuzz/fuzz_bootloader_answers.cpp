// Captured MIDI messages are outside input: every parser must take any bytes.
// Packing followed by unpacking must give the input back.

#include "Panel/Engine/BootloaderMessages.h"
#include "Panel/Engine/SevenBitPacking.h"

#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> message(data, size);

    KW::FirmwareVersionFields version;
    uint32_t prefixA = 0;
    uint32_t prefixB = 0;
    // Both parsers must accept exactly the same messages, although they hand back different
    // fields.
    const bool parsed = KW::ParseVersionAnswer(message, version) == 0;
    const bool infoParsed = KW::ParseDeviceInfoReply(message, prefixB, prefixA) == 0;
    if (parsed != infoParsed)
        std::abort();
    const bool normal = KW::IsNormalModeVersionAnswer(message);
    const bool bootloader = KW::IsBootloaderVersionAnswer(message);
    // A message that parses is in exactly one of the two modes, and one that does not parse is in
    // neither.
    if ((normal || bootloader) != parsed || (normal && bootloader))
        std::abort();
    // The results do not matter here: the calls only have to survive the bytes.
    KW::IsHelloAnswer(message);
    KW::IsDeviceSysEx(message);

    KW::BootloaderAnswerFields answer;
    if (KW::DecodeBootloaderAnswer(message, answer) == 0 && (answer.code < 0x80 || answer.code > 0x84))
        std::abort();
    KW::BootloaderCommandFrame command;
    KW::DecodeBootloaderCommand(message, command);

    // Not empty at the start, so that unpacking also meets a vector that already holds something.
    std::vector<uint8_t> unpacked = {1};
    KW::UnpackSevenBitPayload(message, unpacked);

    std::vector<uint8_t> packed;
    KW::PackSevenBitPayload(message, packed);
    // Unpacking takes a whole message, so the packed bytes are framed from F0 to F7.
    std::vector<uint8_t> framed = {0xF0, 0x00, 0x00, 0x17, 0x73};
    framed.insert(framed.end(), packed.begin(), packed.end());
    framed.push_back(0xF7);
    std::vector<uint8_t> back;
    KW::UnpackSevenBitPayload(framed, back);
    // Sizes are compared first, because std::equal reads as many bytes of data as back holds.
    if (back.size() != size || (size != 0 && !std::equal(back.begin(), back.end(), data)))
        std::abort();
    return 0;
}
