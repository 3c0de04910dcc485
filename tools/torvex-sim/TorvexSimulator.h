#pragma once

#include "Panel/Engine/FirmwareVersionFields.h"
#include "Platform/Midi/MidiWakeup.h"
#include "Platform/Midi/VirtualMidiDevice.h"
#include "tools/torvex-sim/BootloaderSession.h"
#include "tools/torvex-sim/SimFaultPlan.h"
#include "tools/torvex-sim/SimFlash.h"
#include "tools/torvex-sim/SimLog.h"
#include "tools/torvex-sim/SimOptions.h"
#include "tools/torvex-sim/SysExAssembler.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace TorvexSim {

// The simulated device: its normal firmware or its bootloader on one pair of
// virtual MIDI ports, restarts that make the ports vanish and come back, and
// the faults of the command line.
//
// Threads: the port's thread only queues what it receives; everything else,
// the handling of messages included, runs on the thread that calls Run().
class TorvexSimulator {
public:
    TorvexSimulator(const SimOptions& options, SimLog& log);
    ~TorvexSimulator();
    TorvexSimulator(const TorvexSimulator&) = delete;
    TorvexSimulator& operator=(const TorvexSimulator&) = delete;

    // Publishes the ports and plays the device until a stop signal (SIGINT or
    // SIGTERM) comes through signalFd, a signalfd; SIGUSR1 there releases the
    // answers of the hold fault, and SIGUSR2 publishes the ports of a device
    // started unplugged. Then removes the ports. Returns the process exit
    // code.
    int Run(int signalFd);

private:
    using Clock = std::chrono::steady_clock;

    struct HeldAnswer {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
        SimFaultEffects effects;
        std::string what;
        uint64_t generation = 0;
    };

    void OnReceive(std::span<const uint8_t> bytes);
    std::vector<std::vector<uint8_t>> TakeIncoming();

    void HandleMessage(const std::vector<uint8_t>& message);
    void HandleBootloaderFrame(const std::vector<uint8_t>& message);
    // Logs the received message with the faults that act on it; true when a
    // fault takes it (the ports vanish or the message is ignored). Every
    // message of the device's own comes through here.
    bool TakenByFault(std::string_view what, const std::vector<uint8_t>& message, const SimFaultEffects& effects);

    std::pair<uint32_t, uint32_t> AnswerWords(const SimFaultEffects& effects) const;
    void Answer(std::vector<uint8_t> bytes, const SimFaultEffects& effects, std::string what);
    void Transmit(const std::vector<uint8_t>& bytes, const SimFaultEffects& effects, const std::string& what);

    // Publishes the ports and logs it after `why`; false, said on stderr,
    // when they cannot be published.
    bool PublishPorts(const std::string& why);
    // The ports' id where it is not their name, for the log.
    std::string IdText() const;
    // The ports go now and come back after --reboot-ms, under the hold
    // fault of the message that restarts the device no earlier than SIGUSR1.
    void Restart(SimMode target, const SimFaultEffects& effects);
    void FinishRestart();
    void Vanish();
    void EnterMode(SimMode mode);
    void RunDueWork();
    int MillisecondsToNextWork() const;
    // The hold fault: the answer kept until SIGUSR1, and dropped when the
    // device handles another message first or restarts.
    void HoldUntilReleased(std::vector<uint8_t> bytes, const SimFaultEffects& effects, std::string what);
    void DropHeldUntilReleased(std::string_view why);
    void ReleaseHolds();

    const SimOptions& mOptions;
    SimLog& mLog;
    SimFaultPlan mFaults;
    SimFlash mFlash;
    SysExAssembler mAssembler;
    std::unique_ptr<BootloaderSession> mSession;
    SimMode mMode;
    KW::FirmwareVersionFields mVersion;
    // The prefix words that a version answer advertised under a fault.
    std::optional<std::pair<uint32_t, uint32_t>> mAdvertisedWords;

    std::optional<SimMode> mRestartTarget;
    Clock::time_point mRestartDue;
    bool mRestartHeld = false;
    bool mGone = false;
    uint64_t mGeneration = 0;
    std::vector<HeldAnswer> mHeld;
    std::optional<HeldAnswer> mHeldUntilReleased;
    bool mHoldsReleased = false;

    std::mutex mIncomingMutex;
    std::vector<std::vector<uint8_t>> mIncoming;
    Platform::MidiWakeup mWakeup;
    // Last, so that it goes first: its thread calls OnReceive.
    Platform::VirtualMidiDevice mPort;
};

} // namespace TorvexSim
