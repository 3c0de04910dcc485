#pragma once

#include "KWFramework/System/Event.h"

#include <atomic>
#include <cstdint>

namespace KW {

// A lock for short regions that stays out of the kernel while uncontended.
// Not re-entrant: a thread must not acquire it twice.
class LightweightLock {
public:
    // Holds the lock for the lifetime of the scope.
    class Guard {
    public:
        explicit Guard(LightweightLock& lock) : mLock(lock) { mLock.Acquire(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { mLock.Release(); }

    private:
        LightweightLock& mLock;
    };

    LightweightLock();
    LightweightLock(const LightweightLock&) = delete;
    LightweightLock& operator=(const LightweightLock&) = delete;
    ~LightweightLock();

    void Acquire();
    void Release();

private:
    enum : uint32_t { kFree = 0, kHeld = 1, kContended = 2 };

    // Changed only by exchange.
    std::atomic<uint32_t> mState{kFree};
    Event mWakeEvent{Event::ResetMode::Automatic};
};

} // namespace KW
