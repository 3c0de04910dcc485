#include "KWFramework/System/LightweightLock.h"

#include "KWFramework/System/WaitResult.h"

namespace KW {

LightweightLock::LightweightLock() = default;

LightweightLock::~LightweightLock() = default;

void LightweightLock::Acquire()
{
    if (mState.exchange(kHeld, std::memory_order_acquire) == kFree)
        return;
    // Whoever takes the lock from here leaves it marked contended, so its
    // release wakes the next waiter.
    while (mState.exchange(kContended, std::memory_order_acquire) != kFree)
        mWakeEvent.Wait(kWaitInfinite);
}

void LightweightLock::Release()
{
    if (mState.exchange(kFree, std::memory_order_release) == kContended)
        mWakeEvent.Set();
}

} // namespace KW
