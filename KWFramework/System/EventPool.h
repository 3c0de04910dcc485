#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/System/LEvent.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace KW {

// A fixed set of reference-counted events that a thread waits on together.
// Several threads may wait on one pool; each set event releases one of them.
class EventPool {
public:
    explicit EventPool(uint32_t count);
    EventPool(const EventPool&) = delete;
    EventPool& operator=(const EventPool&) = delete;
    virtual ~EventPool();

    // Waits until any event is set, the lowest index first when several
    // are, and resets that one event. Returns its index, or -1 on time-out
    // or when the pool has no events.
    int32_t Wait(uint32_t milliseconds);

    // Null for an index out of range.
    RCPtr<LEvent> GetEvent(uint32_t index) const;
    uint32_t GetCount() const;

private:
    struct Block {
        std::vector<RCPtr<LEvent>> events;
        std::atomic<int32_t> waiterCount{0};
        std::vector<WaitableEvent*> handles;
    };
    std::unique_ptr<Block> mBlock;
};

} // namespace KW
