/*
 * Answers what controls ask of the application, with fallbacks for when no application object
 * exists. Callers go through GetApplicationServices, which gives the installed object or a
 * built-in neutral one; the neutral time, font and hot key answers still ask gFrameworkApp first
 * when it is set. The list of root windows is kept apart from the installed services, and feeds
 * both the virtual screen rectangle and the default measurement renderer.
 */
#include "KWFramework/ControlBase/ApplicationServices.h"

#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Renderer/LRenderer.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "Platform/Graphics/SystemFont.h"

#include <algorithm>
#include <chrono>

namespace KW {

namespace {

IApplicationServices* gInstalledServices = nullptr;

// A function-local static is built on first use, so the list does not depend on the initialization
// order of other globals.
std::vector<LRootWindow*>& RootWindowList()
{
    static std::vector<LRootWindow*> list;
    return list;
}

// The clock starts at the first call, not at program start, so the first fallback reading of
// GetElapsedSeconds is about 0.
std::chrono::steady_clock::time_point StartTime()
{
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return start;
}

} // namespace

std::uint32_t IApplicationServices::GetTimeMs()
{
    if (gFrameworkApp != nullptr)
        return gFrameworkApp->GetTimeMs();
    return GetRendererMilliseconds();
}

double IApplicationServices::GetElapsedSeconds()
{
    if (gFrameworkApp != nullptr)
        return gFrameworkApp->GetElapsedSeconds();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - StartTime()).count();
}

bool IApplicationServices::GetSystemFont(WideString& family, float& size, std::int32_t& style)
{
    if (gFrameworkApp != nullptr && gFrameworkApp->GetSystemFont(family, size, style) >= 0)
        return true;
    // The fallback writes all three outputs, so a caller that ignores the false result still has a
    // usable font request.
    family.AssignNarrow(Platform::SystemSansFamily().c_str());
    size = 9.0f;
    style = 0;
    return false;
}

bool IApplicationServices::IsKeyDown(std::int32_t)
{
    return false;
}

std::int32_t IApplicationServices::GetMouseButtonState()
{
    return 0;
}

bool IApplicationServices::SetCursorPos(const PointT<int>&)
{
    return false;
}

PointT<int> IApplicationServices::GetCursorPos()
{
    return {0, 0};
}

RectT<int> IApplicationServices::GetVirtualScreenRect()
{
    const std::vector<LRootWindow*>& windows = RootWindowList();
    if (windows.empty())
        return {0, 0, 0, 0};
    return windows.front()->GetScreenClientRect();
}

CursorHandle IApplicationServices::GetDefaultCursor()
{
    return 0;
}

CursorHandle IApplicationServices::GetCursor(const WideString&)
{
    return 0;
}

RCPtr<LGlobalHotKeyManager> IApplicationServices::GetGlobalHotKeyManager()
{
    if (gFrameworkApp != nullptr)
        return gFrameworkApp->GetGlobalHotKeyManager();
    return {};
}

RCPtr<LControlFactory> IApplicationServices::GetControlFactory()
{
    return GetCurrentControlFactory();
}

IApplicationServices& GetApplicationServices()
{
    static IApplicationServices neutral;
    return gInstalledServices != nullptr ? *gInstalledServices : neutral;
}

void SetApplicationServices(IApplicationServices* services)
{
    gInstalledServices = services;
}

const std::vector<LRootWindow*>& GetRootWindows()
{
    return RootWindowList();
}

// Each call sets the same renderer source again. It captures nothing and reads the list when
// asked, so RemoveRootWindow can leave it in place.
void AddRootWindow(LRootWindow* rootWindow)
{
    RootWindowList().push_back(rootWindow);
    // Fonts and text layout measure with the first root window's renderer,
    // asked afresh each time: the first window can change as windows go.
    SetDefaultMeasurementRendererSource([]() -> RCPtr<LMeasurementRenderer> {
        const std::vector<LRootWindow*>& windows = RootWindowList();
        if (windows.empty() || !windows.front()->GetRenderer())
            return nullptr;
        return RCPtr<LMeasurementRenderer>(windows.front()->GetRenderer().Get());
    });
}

// Erases every occurrence and changes nothing for an unlisted window. Removing the first entry
// makes the next one the main root window.
void RemoveRootWindow(LRootWindow* rootWindow)
{
    std::vector<LRootWindow*>& list = RootWindowList();
    list.erase(std::remove(list.begin(), list.end(), rootWindow), list.end());
}

} // namespace KW
