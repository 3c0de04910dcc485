#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Renderer/LMeasurementRenderer.h"
#include "KWFramework/Utilities/Storage/StringT.h"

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

// The family of the system font, the last fallback when a font's family has
// no file. By default the desktop's sans-serif family; a test installs its
// own. Null restores the default.
using SystemFontFamilySource = std::function<WideString()>;
void SetSystemFontFamilySource(SystemFontFamilySource source);
WideString GetSystemFontFamily();

// How a renderer reports an error it cannot draw around (the OpenGL
// renderer's failures to make its context): the texts of string-table ids,
// looked up by the reporter, and a ready message. The application installs
// a reporter that reads its string table and shows a message box; without
// one, the texts come from the framework's built-in table and go to the
// debug log.
class RendererErrorReporter {
public:
    virtual ~RendererErrorReporter() = default;
    // The text of a string-table id; empty when the table lacks it.
    virtual WideString GetText(const WideString& id) = 0;
    virtual void Show(const WideString& text, const WideString& caption) = 0;
};
void SetRendererErrorReporter(RendererErrorReporter* reporter);
RendererErrorReporter& GetRendererErrorReporter();

} // namespace KW
