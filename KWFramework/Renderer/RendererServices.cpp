/*
 * Keeps the process-wide hooks through which rendering reaches the application: clock, measuring
 * renderer, system font family and error reporter. Each hook lives in a static slot that a setter
 * overwrites and a getter reads again on every call, so a replacement takes effect with the next
 * call. An empty slot makes the getter fall back to a built-in answer. The slots have no lock.
 */
#include "KWFramework/Renderer/RendererServices.h"

#include "KWFramework/ControlBase/FrameworkStringTable.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/System/DebugLog.h"
#include "Platform/Graphics/SystemFont.h"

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

// Kept apart from SourceSlot, so that clearing the explicitly installed source uncovers the
// default again.
MeasurementRendererSource& DefaultSourceSlot()
{
    static MeasurementRendererSource source;
    return source;
}

SystemFontFamilySource& FamilySlot()
{
    static SystemFontFamilySource source;
    return source;
}

// Texts from the framework's built-in table; messages to the debug log.
class LoggingErrorReporter : public RendererErrorReporter {
public:
    WideString GetText(const WideString& id) override
    {
        WideString text;
        if (const RCPtr<LStringTable> table = GetFrameworkStringTable())
            table->GetString(id, text);
        return text;
    }
    void Show(const WideString& text, const WideString& caption) override
    {
        DebugLog::WriteLine(caption.ToNarrow().GetText() + std::string(": ") + text.ToNarrow().GetText());
    }
};

// Holds a borrowed pointer: the reporter must live until another one, or null, is installed.
RendererErrorReporter*& ReporterSlot()
{
    static RendererErrorReporter* reporter = nullptr;
    return reporter;
}

} // namespace

void SetSystemFontFamilySource(SystemFontFamilySource source) { FamilySlot() = std::move(source); }

WideString GetSystemFontFamily()
{
    if (FamilySlot())
        return FamilySlot()();
    WideString family;
    family.AssignNarrow(Platform::SystemSansFamily().c_str());
    return family;
}

void SetRendererErrorReporter(RendererErrorReporter* reporter) { ReporterSlot() = reporter; }

RendererErrorReporter& GetRendererErrorReporter()
{
    static LoggingErrorReporter fallback;
    return ReporterSlot() != nullptr ? *ReporterSlot() : fallback;
}

void SetRendererClock(MillisecondClock clock) { ClockSlot() = std::move(clock); }

std::uint32_t GetRendererMilliseconds()
{
    if (ClockSlot())
        return ClockSlot()();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days. Take elapsed time
    // as an unsigned difference: from 4294967290 to 5 is 11 ms.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetMeasurementRendererSource(MeasurementRendererSource source) { SourceSlot() = std::move(source); }

void SetDefaultMeasurementRendererSource(MeasurementRendererSource source)
{
    DefaultSourceSlot() = std::move(source);
}

RCPtr<LMeasurementRenderer> GetMeasurementRenderer()
{
    // The installed source's answer is final: when it gives null, the default source is not asked.
    if (SourceSlot())
        return SourceSlot()();
    if (DefaultSourceSlot())
        return DefaultSourceSlot()();
    return nullptr;
}

} // namespace KW
