#include "KWFramework/Application/StopRequest.h"

#include <atomic>
#include <map>
#include <mutex>

namespace KW {

namespace {

constinit std::atomic<int> gStopSignal{0};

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

} // namespace

void RequestStop(int signal)
{
    int expected = 0;
    if (!gStopSignal.compare_exchange_strong(expected, signal > 0 ? signal : 1))
        return;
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

} // namespace KW
