/*
 * Keeps two parallel lists, the events and their raw handles, and waits on the handles as one
 * group. The events own what the handles point to, and neither list changes between construction
 * and destruction.
 */
#include "KWFramework/System/EventPool.h"

#include <new>

namespace KW {

EventPool::EventPool(uint32_t count)
    : mBlock(std::make_unique<Block>())
{
    try {
        mBlock->events.reserve(count);
        mBlock->handles.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            mBlock->events.emplace_back(new LEvent());
            mBlock->handles.push_back(mBlock->events.back()->GetHandle());
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory midway leaves an empty pool, not a shorter one; callers can detect
        // this with GetCount.
        mBlock->handles.clear();
        mBlock->events.clear();
    }
}

EventPool::~EventPool()
{
    mBlock->events.clear();
    mBlock->handles.clear();
}

int32_t EventPool::Wait(uint32_t milliseconds)
{
    mBlock->waiterCount.fetch_add(1);
    const int32_t index = WaitableEvent::WaitForAny(mBlock->handles.data(),
                                                    static_cast<uint32_t>(mBlock->handles.size()), milliseconds);
    mBlock->waiterCount.fetch_add(-1);
    return index;
}

RCPtr<LEvent> EventPool::GetEvent(uint32_t index) const
{
    if (index >= mBlock->events.size())
        return nullptr;
    return mBlock->events[index];
}

uint32_t EventPool::GetCount() const
{
    return static_cast<uint32_t>(mBlock->events.size());
}

} // namespace KW
