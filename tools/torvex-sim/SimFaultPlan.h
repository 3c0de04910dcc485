#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace TorvexSim {

enum class SimFaultKind : uint8_t {
    NoAnswer,         // the message is ignored: not acted on, not answered
    Late,             // acted on at once, answered value ms later
    Hold,             // acted on at once, answered when the simulator is told (SIGUSR1)
    Negative,         // a negative answer (0x82) in place of the answer
    WrongCrc,         // the acknowledgement of a data packet carries a wrong CRC
    WrongRegionIndex, // the region answer names another region
    WrongKey,         // the region answer carries another key
    WrongVerify,      // the verify answer carries a wrong check value
    ForeignPrefix,    // answers carry prefix words that are not the device's
    Vanish,           // the ports vanish for good instead of handling the message
    VanishAfter,      // the message is answered, then the ports vanish for good
    Split,            // answers go out in writes of value bytes
    Realtime,         // realtime bytes are written before and after each answer
    BackToBootloader, // the done command restarts the device into its bootloader again
};

// The messages a fault can be tied to, each with its own counter from 1.
enum class SimMessageKind : uint8_t {
    Any,
    VersionRequest,
    EnterUpdateMode,
    Command, // every bootloader frame
    Hello,
    Done,
    Start,
    RegionCount,
    SelectRegion,
    RegionDescriptor,
    Data,             // data packets with and without acknowledgement
    AcknowledgedData, // data packets with acknowledgement
    Verify,
    Count_,
};

struct SimFault {
    SimFaultKind kind = SimFaultKind::NoAnswer;
    uint32_t value = 0;
    SimMessageKind where = SimMessageKind::Any;
    uint64_t first = 1;
    uint64_t last = std::numeric_limits<uint64_t>::max();
};

// What the faults make of one received message.
struct SimFaultEffects {
    bool ignore = false;
    bool vanish = false;
    bool vanishAfter = false;
    bool negative = false;
    bool wrongCrc = false;
    bool wrongRegionIndex = false;
    bool wrongKey = false;
    bool wrongVerify = false;
    bool foreignPrefix = false;
    bool realtime = false;
    bool hold = false;
    bool backToBootloader = false;
    uint32_t lateMs = 0;
    uint32_t splitBytes = 0;

    // The names of the effects that are on, blank-separated; empty for none.
    std::string Describe() const;
};

// The faults chosen on the command line and the message counters they are
// matched against. Syntax of one fault: KIND[=VALUE][@WHERE[:N | :N-M | :N-]].
class SimFaultPlan {
public:
    static constexpr uint32_t kDefaultLateMs = 6000;
    static constexpr uint32_t kDefaultSplitBytes = 4;

    static bool Parse(std::string_view text, SimFault& fault, std::string& error);

    void Add(const SimFault& fault) { mFaults.push_back(fault); }
    bool Empty() const { return mFaults.empty(); }

    // Counts a received message under each of its kinds (and Any) and returns
    // the effects of every fault whose kind's counter is in its range.
    SimFaultEffects Next(std::initializer_list<SimMessageKind> kinds);

private:
    std::vector<SimFault> mFaults;
    std::array<uint64_t, static_cast<size_t>(SimMessageKind::Count_)> mCounts {};
};

} // namespace TorvexSim
