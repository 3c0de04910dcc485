/*
 * Forwards to a WaitableEvent kept in a heap block together with a count of waiting threads; Wait
 * goes through CountedWait, so its callers are counted too.
 */
#include "KWFramework/System/Event.h"

namespace KW {

Event::Event(ResetMode mode)
    : mBlock(std::make_unique<Block>(mode == ResetMode::Automatic ? WaitableEvent::ResetMode::Automatic
                                                                  : WaitableEvent::ResetMode::Manual))
{
}

Event::~Event() = default;

bool Event::Set()
{
    mBlock->handle.Set();
    return true;
}

bool Event::Reset()
{
    mBlock->handle.Reset();
    return true;
}

uint32_t Event::Wait(uint32_t milliseconds)
{
    return CountedWait(milliseconds);
}

WaitableEvent* Event::GetHandle() const
{
    return &mBlock->handle;
}

uint32_t Event::CountedWait(uint32_t milliseconds)
{
    // Raised before blocking and lowered after waking, so a thread just released may still be
    // counted.
    mBlock->waiterCount.fetch_add(1);
    const uint32_t result = mBlock->handle.Wait(milliseconds);
    mBlock->waiterCount.fetch_add(-1);
    return result;
}

int32_t Event::GetWaiterCount() const
{
    return mBlock->waiterCount.load();
}

} // namespace KW
