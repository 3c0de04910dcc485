#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace KW {

// The process-wide request to stop, made once, by the first stop signal
// (SIGINT, SIGTERM, SIGHUP) that the program's signal thread reads. It is
// never withdrawn: whatever has not started when it comes does not start.
//
// RequestStop runs on the signal thread: it records the signal, ends the
// child processes a thread waits for (Platform::WaitedChildren: a message
// box's copy of the process, a file dialog) and the waits for the
// desktop's font family (Platform::EndSystemSansFamilyWaits), and calls
// every registered handler there, under the registry's lock, so that a
// handler is never called once RemoveStopHandler has returned. Handlers do
// little (set a flag) and never register or remove handlers. Any thread
// may read the request.
void RequestStop(int signal);
bool IsStopRequested();
// The signal that asked for the stop; 0 while none did.
int GetStopSignal();
// Its name ("SIGTERM"); "a stop request" when no signal number is known.
const char* GetStopSignalName();

using StopHandlerId = std::uint32_t;
StopHandlerId AddStopHandler(std::function<void()> handler);
void RemoveStopHandler(StopHandlerId id);

// The gate between a stop and the device. Stopping is cooperative, but a
// thread held inside a library never sees the request; the gate tells the
// signal thread when the process may be ended from outside instead.
//   Idle: nothing under way can leave the device half changed.
//   Committed: a message that can change the device is being sent, or an
//     update runs; the process is never ended from outside.
//   Stopping: a stop request came while idle (or the change under way has
//     ended since); nothing commits any more. Final.
enum class StopGate { Idle, Committed, Stopping };

StopGate GetStopGate();
// What a commit is for: a message that can change the device (the request
// for update mode), or an update, which a stop ends at its next data packet.
enum class DeviceChange { Message, Update };
// Before the first message that can change the device (the request for
// update mode, the start of a write): idle or committed becomes committed,
// true; false, with nothing to be sent, once stopping. Any thread.
bool CommitToDeviceChange(DeviceChange change = DeviceChange::Message);
// True while an update is committed and has not ended. Any thread.
bool IsUpdateUnderWay();
// When what was committed has ended (the request sent or refused, an update
// done, failed or aborted): committed becomes idle, and stopping at once
// when a stop request came meanwhile. exitCode is the code the process ends
// with when it must be ended from outside after that; by default 128 + the
// signal. Any thread.
void EndDeviceChange(std::optional<int> exitCode = std::nullopt);
// The run has done what it was asked and chosen its exit code: ended from
// outside after a stop, whenever the stop came, it ends with that code.
// Any thread.
void SettleExitCode(int exitCode);
// On the signal thread: when stopping began at least `grace` ago, the code
// to end the process with; otherwise nothing.
std::optional<int> GetOverdueStopExitCode(std::chrono::milliseconds grace);

} // namespace KW
