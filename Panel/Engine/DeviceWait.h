#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "Panel/Engine/UpdateEngineStates.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace KW {

class LUpdateEngineInterface;

// The waits for the device that the screen and the command line share:
// rounds of a pause and a rescan, bounded by the clock. Each rescan runs on
// the engine's probe thread while the caller's pause serves what it must
// meanwhile (a window keeps answering; a run without one just sleeps). A
// stop request ends a wait at once and cancels the rescan under way. GUI
// thread, as the engine's rescans.
class DeviceWait {
public:
    using Clock = std::chrono::steady_clock;

    // A rescan begun before a wait's bound may take one answer time beyond it.
    static constexpr std::uint32_t kRoundMs = 500;
    static constexpr std::chrono::milliseconds kAnswerTime{2000};
    // The wait for the device's restart after an update's done command.
    static constexpr std::uint32_t kResetRounds = 30;
    static constexpr std::chrono::milliseconds kResetWait{15000};
    // How often a rescan under way is looked at.
    static constexpr std::uint32_t kPollMs = 33;

    // The caller's pause and clock. Without a pause the thread sleeps, and
    // wakes within a few milliseconds of a stop request; without a clock the
    // steady clock bounds the waits.
    struct Services {
        std::function<void(std::uint32_t milliseconds)> sleep;
        std::function<Clock::time_point()> now;
    };

    enum class RescanEnd { Answered, TimeUp, Stopped };

    // What the device came to after an update whose done command it
    // acknowledged, once the wait for its restart has ended.
    enum class ResetOutcome {
        // Back running its firmware, of the image's version.
        Updated,
        // Back running its firmware, of another version: the image did not
        // take.
        OtherVersion,
        // Answering from its bootloader: the new firmware did not start.
        InBootloader,
        // Not answering: whether the update took cannot be told.
        NotBack,
    };

    explicit DeviceWait(LUpdateEngineInterface& engine, Services services = {});

    // One rescan, ended with its answer, or cancelled once the deadline (at
    // least one answer time from now) has passed or a stop came; result is
    // the rescan's (E_FAIL when none could begin).
    RescanEnd RescanUntil(Clock::time_point deadline, KWRESULT& result);

    // After the done command: at most kResetRounds rounds within kResetWait,
    // until the device is back in normal mode or a rescan fails. The
    // engine's rescans look only for the device that was written, so
    // another device that answers meanwhile never ends the wait. A device
    // still told as being updated then (no rescan came to an end) is told as
    // not answering (DeviceAccessFailure).
    void WaitForReset();

    // The device in this state (the engine's, or the one a refresh shows)
    // after the reset wait. Only the device that the update wrote is
    // judged: with another one selected, the written one is not back.
    ResetOutcome JudgeReset(DeviceState state) const;

    // The selected device reports exactly the firmware file's version, and
    // is the one that the last update which ended done wrote, if any.
    static bool DeviceHasFileVersion(const LUpdateEngineInterface& engine);

    void Sleep(std::uint32_t milliseconds) const;
    Clock::time_point Now() const;

private:
    LUpdateEngineInterface& mEngine;
    Services mServices;
};

} // namespace KW
