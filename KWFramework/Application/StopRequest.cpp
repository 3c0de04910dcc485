#include "KWFramework/Application/StopRequest.h"

#include "Platform/Graphics/SystemFont.h"
#include "Platform/System/WaitedChildren.h"

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>

namespace KW {

namespace {

constinit std::atomic<int> gStopSignal{0};
constinit std::atomic<StopGate> gGate{StopGate::Idle};
// When stopping began (steady clock, nanoseconds since its epoch) and the
// code to end with; written before the gate turns to Stopping, read after.
constinit std::atomic<std::int64_t> gStoppingSince{0};
constinit std::atomic<int> gStoppingExitCode{0};
// Set while the commit is an update's.
constinit std::atomic<bool> gUpdateCommitted{false};
// The code of a run that has settled it; -1 while none has.
constinit std::atomic<int> gSettledExitCode{-1};

// Plain objects with constant initialisation or trivial lifetimes, so that
// a signal thread still running at exit finds them whole.
std::mutex& HandlerMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

std::map<StopHandlerId, std::function<void()>>& Handlers()
{
    static auto* handlers = new std::map<StopHandlerId, std::function<void()>>();
    return *handlers;
}

StopHandlerId gNextId = 1;

std::int64_t Now()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

// Idle becomes stopping; the exit code and the time are set first, so that
// whoever sees Stopping reads them whole. The signal thread and the end of
// an update may both get here; the lock lets the first one alone set them.
void BeginStopping(int exitCode)
{
    static std::mutex* mutex = new std::mutex();
    std::lock_guard lock(*mutex);
    if (gGate.load() != StopGate::Idle)
        return;
    gStoppingExitCode = exitCode;
    gStoppingSince = Now();
    StopGate expected = StopGate::Idle;
    gGate.compare_exchange_strong(expected, StopGate::Stopping);
}

int SignalExitCode()
{
    return 128 + gStopSignal.load();
}

} // namespace

void RequestStop(int signal)
{
    int expected = 0;
    if (!gStopSignal.compare_exchange_strong(expected, signal > 0 ? signal : 1))
        return;
    BeginStopping(SignalExitCode());
    // A message box's copy of the process, or a file dialog, that the GUI
    // thread waits for ends, and with it the wait; so does a wait for
    // fontconfig to read its files.
    Platform::WaitedChildren::EndAll();
    Platform::EndSystemSansFamilyWaits();
    std::lock_guard lock(HandlerMutex());
    for (const auto& [id, handler] : Handlers())
        handler();
}

bool IsStopRequested()
{
    return gStopSignal.load() != 0;
}

int GetStopSignal()
{
    return gStopSignal.load();
}

const char* GetStopSignalName()
{
    switch (gStopSignal.load()) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a stop request";
    }
}

StopHandlerId AddStopHandler(std::function<void()> handler)
{
    std::lock_guard lock(HandlerMutex());
    const StopHandlerId id = gNextId++;
    Handlers().emplace(id, std::move(handler));
    return id;
}

void RemoveStopHandler(StopHandlerId id)
{
    std::lock_guard lock(HandlerMutex());
    Handlers().erase(id);
}

StopGate GetStopGate()
{
    return gGate.load();
}

bool CommitToDeviceChange(DeviceChange change)
{
    StopGate state = gGate.load();
    while (state != StopGate::Stopping) {
        if (state == StopGate::Committed || gGate.compare_exchange_weak(state, StopGate::Committed)) {
            if (change == DeviceChange::Update)
                gUpdateCommitted = true;
            return true;
        }
    }
    return false;
}

bool IsUpdateUnderWay()
{
    return gUpdateCommitted.load() && gGate.load() == StopGate::Committed;
}

void EndDeviceChange(std::optional<int> exitCode)
{
    gUpdateCommitted = false;
    StopGate expected = StopGate::Committed;
    if (!gGate.compare_exchange_strong(expected, StopGate::Idle))
        return;
    // A stop that came while committed was recorded, not acted on: stopping
    // begins now. One that comes after this finds the gate idle itself.
    if (IsStopRequested())
        BeginStopping(exitCode.value_or(SignalExitCode()));
}

void SettleExitCode(int exitCode)
{
    gSettledExitCode = exitCode;
}

std::optional<int> GetOverdueStopExitCode(std::chrono::milliseconds grace)
{
    if (gGate.load() != StopGate::Stopping)
        return std::nullopt;
    const std::int64_t since = gStoppingSince.load();
    const auto elapsed = std::chrono::steady_clock::duration(Now() - since);
    if (elapsed < grace)
        return std::nullopt;
    const int settled = gSettledExitCode.load();
    return settled >= 0 ? settled : gStoppingExitCode.load();
}

} // namespace KW
