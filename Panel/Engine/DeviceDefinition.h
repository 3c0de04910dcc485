#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// One device model the engine looks for, by the names of its MIDI ports in
// normal mode and in its bootloader. A plain record, copied by value.
struct DeviceDefinition {
    // Carried with the definition; the engine never reads them.
    std::uint32_t mValue1 = 0;
    std::uint32_t mValue2 = 0;
    std::uint32_t mValue3 = 0;
    std::uint32_t mValue4 = 0;
    // The MIDI input the firmware answers on.
    WideString mNormalCapturePortName;
    // The MIDI input of the device in its bootloader.
    WideString mBootloaderCapturePortName;
    // The MIDI output to the firmware.
    WideString mNormalRenderPortName;
    // The MIDI output to the bootloader.
    WideString mBootloaderRenderPortName;
    WideString mSpareName;
};

} // namespace KW
