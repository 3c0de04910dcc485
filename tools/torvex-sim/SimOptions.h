#pragma once

#include "Panel/Engine/FirmwareVersionFields.h"
#include "tools/torvex-sim/SimFaultPlan.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TorvexSim {

enum class SimMode { Normal, Bootloader };

// The simulated device's command line.
struct SimOptions {
    std::string portName = "Vantor TORVEX";
    // The ports' name while the bootloader runs; empty: portName.
    std::string bootloaderPortName;
    // The ports' id in the folder while the firmware runs (empty: the
    // mode's name), and while the bootloader runs (empty: portId where
    // given, else the mode's name).
    std::string portId;
    std::string bootloaderPortId;
    // Where the device declares it is plugged in; empty: portId, else portName.
    std::string connection;
    std::string folder;  // empty: the virtual MIDI folder that the environment names
    SimMode mode = SimMode::Normal;
    KW::FirmwareVersionFields version {1, 3, 0, 12};
    KW::FirmwareVersionFields newVersion {1, 3, 0, 13};
    uint32_t prefixA = 0x00010203;  // the image tool's default prefix A
    uint32_t prefixB = 0x00020001;
    uint32_t regionCount = 0;
    uint32_t rebootMs = 1000;
    std::string flashOut;
    std::string logFile;
    std::string readyFile;
    // The ports are published only when SIGUSR2 comes.
    bool unplugged = false;
    bool debugConsole = false;
    bool help = false;
    std::vector<SimFault> faults;

    // False with a message on a usage error.
    static bool Parse(int argc, const char* const* argv, SimOptions& options, std::string& error);
    const std::string& PortNameIn(SimMode running) const
    {
        return running == SimMode::Bootloader && !bootloaderPortName.empty() ? bootloaderPortName : portName;
    }
    const std::string& PortIdIn(SimMode running) const
    {
        if (running == SimMode::Bootloader && !bootloaderPortId.empty())
            return bootloaderPortId;
        return !portId.empty() ? portId : PortNameIn(running);
    }
    const std::string& Connection() const
    {
        return !connection.empty() ? connection : !portId.empty() ? portId : portName;
    }
    static const char* Usage();
};

} // namespace TorvexSim
