#pragma once

#include "KWFramework/System/Event.h"

namespace KW {

// A manual-reset gate, red when made. A green light lets every waiter pass
// and stays green until it is set red again.
class TrafficLight : public Event {
public:
    TrafficLight();

    bool SetGreen();
    bool SetRed();

    // Looks without blocking; the caller counts as a waiter meanwhile.
    bool IsGreen();
    bool HasWaiters() const;
};

} // namespace KW
