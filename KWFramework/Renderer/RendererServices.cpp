#include "KWFramework/Renderer/RendererServices.h"

#include <chrono>
#include <utility>

namespace KW {
namespace {

MillisecondClock& ClockSlot()
{
    static MillisecondClock clock;
    return clock;
}

MeasurementRendererSource& SourceSlot()
{
    static MeasurementRendererSource source;
    return source;
}

MeasurementRendererSource& DefaultSourceSlot()
{
    static MeasurementRendererSource source;
    return source;
}

} // namespace

void SetRendererClock(MillisecondClock clock) { ClockSlot() = std::move(clock); }

std::uint32_t GetRendererMilliseconds()
{
    if (ClockSlot())
        return ClockSlot()();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetMeasurementRendererSource(MeasurementRendererSource source) { SourceSlot() = std::move(source); }

void SetDefaultMeasurementRendererSource(MeasurementRendererSource source)
{
    DefaultSourceSlot() = std::move(source);
}

RCPtr<LMeasurementRenderer> GetMeasurementRenderer()
{
    if (SourceSlot())
        return SourceSlot()();
    if (DefaultSourceSlot())
        return DefaultSourceSlot()();
    return nullptr;
}

} // namespace KW
