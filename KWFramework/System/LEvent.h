#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/System/Event.h"

#include <cstdint>

namespace KW {

// A reference-counted event, shared by the threads that hold it. It always
// resets automatically and is not set when made. Any thread may set, reset
// and wait on it.
class LEvent : public virtual LRefCountedObject {
public:
    LEvent();

    bool Set();
    bool Reset();

    // kWaitObject0 when the event was set (the wait resets it), kWaitTimeout
    // on time-out.
    uint32_t Wait(uint32_t milliseconds);

    WaitableEvent* GetHandle() const;

private:
    Event mEvent{Event::ResetMode::Automatic};
};

} // namespace KW
