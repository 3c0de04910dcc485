/*
 * Implements an event as a flag under a mutex, with a condition variable for threads that wait on
 * this event alone. A thread waiting on several events registers one MultiWaiter with each of
 * them, sleeps on that waiter's own condition, and looks through the flags again whenever a Set
 * marks it notified. Both kinds of wait take the signal through TryConsumeLocked, which needs the
 * event's mutex held.
 */
#include "KWFramework/System/WaitableEvent.h"

#include "KWFramework/System/WaitResult.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace KW {

namespace {

using Clock = std::chrono::steady_clock;

// An absolute limit lets WaitForAny sleep several times without stretching the total; no value
// stands for no limit.
std::optional<Clock::time_point> DeadlineAfter(uint32_t milliseconds)
{
    if (milliseconds == kWaitInfinite)
        return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

} // namespace

// One thread inside WaitForAny. Each watched event marks it notified when
// set; the lock order is event mutex first, then the waiter's mutex.
struct WaitableEvent::MultiWaiter {
    std::mutex mutex;
    std::condition_variable condition;
    bool notified = false;
};

WaitableEvent::WaitableEvent(ResetMode mode)
    : mMode(mode)
{
}

WaitableEvent::~WaitableEvent() = default;

void WaitableEvent::Set()
{
    std::lock_guard lock(mMutex);
    mSignaled = true;
    if (mMode == ResetMode::Manual)
        mCondition.notify_all();
    else
        mCondition.notify_one();
    for (MultiWaiter* waiter : mMultiWaiters) {
        std::lock_guard waiterLock(waiter->mutex);
        waiter->notified = true;
        waiter->condition.notify_one();
    }
}

void WaitableEvent::Reset()
{
    std::lock_guard lock(mMutex);
    mSignaled = false;
}

bool WaitableEvent::TryConsumeLocked()
{
    if (!mSignaled)
        return false;
    if (mMode == ResetMode::Automatic)
        mSignaled = false;
    return true;
}

uint32_t WaitableEvent::Wait(uint32_t milliseconds)
{
    const auto deadline = DeadlineAfter(milliseconds);
    std::unique_lock lock(mMutex);
    const auto isSet = [this] { return mSignaled; };
    if (deadline)
        mCondition.wait_until(lock, *deadline, isSet);
    else
        mCondition.wait(lock, isSet);
    // The flag decides, not how the wait ended, so a Set that arrives just at the deadline still
    // counts.
    return TryConsumeLocked() ? kWaitObject0 : kWaitTimeout;
}

void WaitableEvent::AddMultiWaiter(MultiWaiter* waiter)
{
    std::lock_guard lock(mMutex);
    mMultiWaiters.push_back(waiter);
}

void WaitableEvent::RemoveMultiWaiter(MultiWaiter* waiter)
{
    std::lock_guard lock(mMutex);
    // The waiter must be registered. An event listed twice holds it twice, and each call takes out
    // one entry.
    mMultiWaiters.erase(std::find(mMultiWaiters.begin(), mMultiWaiters.end(), waiter));
}

int32_t WaitableEvent::WaitForAny(WaitableEvent* const* events, uint32_t count, uint32_t milliseconds)
{
    if (count == 0)
        return -1;
    const auto deadline = DeadlineAfter(milliseconds);

    // Registered before the first look, so a Set after a look that found
    // nothing still wakes this thread.
    MultiWaiter waiter;
    for (uint32_t i = 0; i < count; ++i)
        events[i]->AddMultiWaiter(&waiter);

    int32_t result = -1;
    for (;;) {
        // If events 1 and 2 are both set, the result is 1 and event 2 keeps its signal.
        for (uint32_t i = 0; i < count && result < 0; ++i) {
            std::lock_guard lock(events[i]->mMutex);
            if (events[i]->TryConsumeLocked())
                result = static_cast<int32_t>(i);
        }
        if (result >= 0)
            break;
        std::unique_lock lock(waiter.mutex);
        const auto isNotified = [&waiter] { return waiter.notified; };
        if (deadline) {
            if (!waiter.condition.wait_until(lock, *deadline, isNotified))
                break;
        } else {
            waiter.condition.wait(lock, isNotified);
        }
        // Another thread may have consumed the signal first, so waking only leads to a new look.
        // Clearing the mark before that look keeps a later Set from being lost.
        waiter.notified = false;
    }

    // The waiter lives on this stack, so no event may keep its address after the return.
    for (uint32_t i = 0; i < count; ++i)
        events[i]->RemoveMultiWaiter(&waiter);
    return result;
}

} // namespace KW
