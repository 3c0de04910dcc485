/*
 * Passes its calls to the Event member, whose automatic reset lets one wait use up each set.
 */
#include "KWFramework/System/LEvent.h"

namespace KW {

LEvent::LEvent() = default;

bool LEvent::Set()
{
    return mEvent.Set();
}

bool LEvent::Reset()
{
    return mEvent.Reset();
}

uint32_t LEvent::Wait(uint32_t milliseconds)
{
    return mEvent.Wait(milliseconds);
}

WaitableEvent* LEvent::GetHandle() const
{
    return mEvent.GetHandle();
}

} // namespace KW
