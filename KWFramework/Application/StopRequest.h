#pragma once

#include <cstdint>
#include <functional>

namespace KW {

// The process-wide request to stop, made once, by the first stop signal
// (SIGINT, SIGTERM, SIGHUP) that the program's signal thread reads. It is
// never withdrawn: whatever has not started when it comes does not start.
//
// RequestStop runs on the signal thread: it records the signal and calls
// every registered handler there, under the registry's lock, so that a
// handler is never called once RemoveStopHandler has returned. Handlers do
// little (set a flag) and never register or remove handlers. Any thread may
// read the request.
void RequestStop(int signal);
bool IsStopRequested();
// The signal that asked for the stop; 0 while none did.
int GetStopSignal();

using StopHandlerId = std::uint32_t;
StopHandlerId AddStopHandler(std::function<void()> handler);
void RemoveStopHandler(StopHandlerId id);

} // namespace KW
