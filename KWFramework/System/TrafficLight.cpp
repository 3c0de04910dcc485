/*
 * Maps a gate onto a manual-reset event: green is the set state, and IsGreen is a counted wait of
 * zero milliseconds.
 */
#include "KWFramework/System/TrafficLight.h"

#include "KWFramework/System/WaitResult.h"

namespace KW {

TrafficLight::TrafficLight()
    : Event(ResetMode::Manual)
{
}

bool TrafficLight::SetGreen()
{
    return Set();
}

bool TrafficLight::SetRed()
{
    return Reset();
}

bool TrafficLight::IsGreen()
{
    return CountedWait(0) != kWaitTimeout;
}

bool TrafficLight::HasWaiters() const
{
    return GetWaiterCount() != 0;
}

} // namespace KW
