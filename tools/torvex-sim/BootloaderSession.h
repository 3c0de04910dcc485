#pragma once

#include "Panel/Engine/BootloaderAnswerFields.h"
#include "Panel/Engine/BootloaderCommandFrame.h"
#include "tools/torvex-sim/SimFlash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TorvexSim {

// What the device's bootloader does with one command frame, apart from the
// transport: it checks the frame, programs the flash and says what to answer.
// The region check value it answers to the verify command is the CRC-32 of
// the region's data bytes in the order they arrived, which for the updater's
// images is the section data concatenated in section-record order.
class BootloaderSession {
public:
    struct Outcome {
        std::optional<KW::BootloaderAnswerFields> answer;
        bool done = false;          // the done command: restart into the firmware
        std::string note;           // what was done, for the log
    };

    // A region that was verified since the last start command.
    struct VerifiedRegion {
        uint32_t index = 0;
        uint32_t checkValue = 0;     // what the device answered
        uint32_t expectedValue = 0;  // what the region descriptor announced
        uint64_t byteCount = 0;
    };

    // The flash outlives the session: it is the device's.
    BootloaderSession(uint32_t prefixA, uint32_t prefixB, uint32_t regionCount, SimFlash& flash);

    // Frames addressed with these words are accepted as well as the device's
    // own (the words a version answer advertised under a fault).
    void AcceptPrefixWords(uint32_t prefixA, uint32_t prefixB);

    Outcome Handle(const KW::BootloaderCommandFrame& frame);

    bool Started() const { return mStarted; }
    const std::vector<VerifiedRegion>& VerifiedRegions() const { return mVerified; }

    // The programmed bytes in address order into path, and a text index of
    // runs and verified regions into path + ".index"; both written atomically.
    // 0 or a negative errno value.
    int WriteFlashOut(const std::string& path) const;

private:
    struct CurrentRegion {
        uint32_t index = 0;
        bool described = false;
        bool damaged = false;
        uint32_t dataSize = 0;
        uint32_t checkValue = 0;
        std::vector<uint8_t> received;
    };

    bool IsAddressedToDevice(const KW::BootloaderCommandFrame& frame) const;
    Outcome Negative(uint32_t value, std::string note) const;
    Outcome HandleData(const KW::BootloaderCommandFrame& frame);

    const uint32_t mPrefixA;
    const uint32_t mPrefixB;
    std::optional<std::pair<uint32_t, uint32_t>> mAcceptedWords;
    uint32_t mRegionCount;
    SimFlash& mFlash;
    bool mStarted = false;
    std::optional<CurrentRegion> mCurrent;
    std::vector<VerifiedRegion> mVerified;
};

} // namespace TorvexSim
