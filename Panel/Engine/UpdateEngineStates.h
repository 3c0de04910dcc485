#pragma once

#include <cstdint>

// The state codes of the update engine. They travel as plain signed 32-bit
// numbers in the engine's notifications.
namespace KW {

enum class DeviceState : std::int32_t {
    NoDeviceDefined = 0,
    NoDriverInstalled = 1,
    NoDeviceFound = 2,
    Scanning = 3,
    DevicesAvailableNoneSelected = 4,
    DeviceAccessFailure = 5,
    DeviceInNormalMode = 6,
    TransitioningToUpdateMode = 7,
    DeviceInUpdateMode = 8,
    Updating = 9,
};

// Scanning, switching into update mode and updating: no new probing or
// change of definitions may start.
constexpr bool IsBusyDeviceState(DeviceState state)
{
    return state == DeviceState::Scanning || state == DeviceState::TransitioningToUpdateMode ||
           state == DeviceState::Updating;
}

enum class FirmwareFileState : std::int32_t {
    NoFileDefined = 0,
    FileMissing = 1,
    FileInvalid = 2,
    FileFoundVersionKnown = 3,
};

enum class UpdateResult : std::int32_t {
    Idle = 0,
    Running = 1,
    Failed = 2,
    Aborted = 3,
    Done = 4,
};

enum class CannotUpdateReason : std::int32_t {
    NoReason = 0,
    DriverTooOld = 1,
    SystemFailure = 2,
    FileAccessFailure = 3,
    DeviceAccessFailure = 4,
};

// The task handed to the engine's worker thread.
enum class ThreadWorkerTask : std::int32_t {
    EnterUpdateMode = 0,
    RunUpdate = 1,
    Rescan = 2,
};

} // namespace KW
