#pragma once

#include "KWFramework/System/WaitableEvent.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace KW {

// An event with automatic or manual reset, not set when made. Owned by its
// holder; any thread may set, reset and wait on it.
class Event {
public:
    enum class ResetMode { Manual, Automatic };

    explicit Event(ResetMode mode);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    virtual ~Event();

    bool Set();
    bool Reset();

    // kWaitObject0 when the event was set, kWaitTimeout on time-out; a set
    // automatic-reset event is reset by the wait that it releases.
    uint32_t Wait(uint32_t milliseconds);

    WaitableEvent* GetHandle() const;

protected:
    // Counts the calling thread as a waiter while it waits.
    uint32_t CountedWait(uint32_t milliseconds);
    int32_t GetWaiterCount() const;

private:
    struct Block {
        explicit Block(WaitableEvent::ResetMode mode) : handle(mode) {}
        WaitableEvent handle;
        std::atomic<int32_t> waiterCount{0};
    };
    std::unique_ptr<Block> mBlock;
};

} // namespace KW
