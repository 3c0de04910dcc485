#pragma once

#include <cstdint>
#include <vector>

namespace KW {

// A bootloader frame as the device receives it: the two prefix words, the
// command code and the argument bytes that follow it.
struct BootloaderCommandFrame {
    uint32_t prefixA = 0;
    uint32_t prefixB = 0;
    uint8_t command = 0;
    std::vector<uint8_t> arguments;
};

} // namespace KW
