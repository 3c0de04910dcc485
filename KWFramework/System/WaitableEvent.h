#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace KW {

// The event object behind every framework event handle: a flag with
// automatic or manual reset that threads wait on, alone or several at once.
// Any thread may call every operation; the object must outlive its waiters.
class WaitableEvent {
public:
    enum class ResetMode { Manual, Automatic };

    explicit WaitableEvent(ResetMode mode);
    WaitableEvent(const WaitableEvent&) = delete;
    WaitableEvent& operator=(const WaitableEvent&) = delete;
    ~WaitableEvent();

    // Sets the event. A manual-reset event releases every waiter; an
    // automatic-reset event releases one, which resets it.
    void Set();
    void Reset();

    // Waits up to milliseconds (kWaitInfinite: no limit); returns
    // kWaitObject0 when the event was set, kWaitTimeout otherwise.
    uint32_t Wait(uint32_t milliseconds);

    // Waits until any of the events is set; the lowest index wins when
    // several are. Returns that index, having reset the event when it resets
    // automatically, or -1 on time-out or when count is 0.
    static int32_t WaitForAny(WaitableEvent* const* events, uint32_t count, uint32_t milliseconds);

private:
    struct MultiWaiter;

    bool TryConsumeLocked();
    void AddMultiWaiter(MultiWaiter* waiter);
    void RemoveMultiWaiter(MultiWaiter* waiter);

    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mSignaled = false;
    const ResetMode mMode;
    // Threads inside WaitForAny that watch this event; guarded by mMutex.
    std::vector<MultiWaiter*> mMultiWaiters;
};

} // namespace KW
