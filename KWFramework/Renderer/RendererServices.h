#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Renderer/LMeasurementRenderer.h"

#include <cstdint>
#include <functional>

namespace KW {

// What rendering asks of the application shell, behind two replaceable
// hooks until the shell answers them itself. Both are called on the GUI
// thread; install them before the first renderer or font uses them.
//
// The millisecond clock that times the renderers' cache sweeps: an unsigned
// 32-bit count that wraps. By default a monotonic clock of the process; the
// application object installs its own, and tests install a clock they move.
using MillisecondClock = std::function<std::uint32_t()>;
void SetRendererClock(MillisecondClock clock);
std::uint32_t GetRendererMilliseconds();

// The renderer fonts and text layout measure with: the renderer of the
// application's first root window. The control layer installs the default
// source, which answers that renderer, when it lists its first root window;
// a source installed with SetMeasurementRendererSource (a test's measurer)
// comes before it. Null while neither answers.
using MeasurementRendererSource = std::function<RCPtr<LMeasurementRenderer>()>;
void SetMeasurementRendererSource(MeasurementRendererSource source);
void SetDefaultMeasurementRendererSource(MeasurementRendererSource source);
RCPtr<LMeasurementRenderer> GetMeasurementRenderer();

} // namespace KW
