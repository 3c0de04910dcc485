/*
 * Answers what controls ask by passing it on: time, font, hot keys and control factory come from
 * the application object, keys, pointer and screens from the video layer, and cursors from
 * LoadAppCursor. It holds nothing but a reference to the application, which must therefore outlive
 * it. The screen rectangle and the control factory fall back to the base class when their usual
 * source is not there.
 */
#include "KWFramework/Application/ApplicationWindowServices.h"

#include "KWFramework/Application/AppCursors.h"
#include "KWFramework/Application/LFrameworkApp.h"
#include "Platform/Window/VideoSystem.h"

namespace KW {

std::uint32_t ApplicationWindowServices::GetTimeMs() { return mApplication.GetTimeMs(); }

double ApplicationWindowServices::GetElapsedSeconds() { return mApplication.GetElapsedSeconds(); }

bool ApplicationWindowServices::GetSystemFont(WideString& family, float& size, std::int32_t& style)
{
    return Succeeded(mApplication.GetSystemFont(family, size, style));
}

bool ApplicationWindowServices::IsKeyDown(std::int32_t virtualKey)
{
    return Platform::VideoSystem::IsKeyDown(virtualKey);
}

std::int32_t ApplicationWindowServices::GetMouseButtonState()
{
    std::int32_t x = 0, y = 0;
    // The buttons are the return value; x and y are needed only to make the call. GetCursorPos
    // makes the same call and keeps the position instead.
    return Platform::VideoSystem::GetGlobalMouseState(x, y);
}

PointT<int> ApplicationWindowServices::GetCursorPos()
{
    std::int32_t x = 0, y = 0;
    Platform::VideoSystem::GetGlobalMouseState(x, y);
    return {x, y};
}

bool ApplicationWindowServices::SetCursorPos(const PointT<int>& point)
{
    return Platform::VideoSystem::WarpMouse(point.x, point.y);
}

RectT<int> ApplicationWindowServices::GetVirtualScreenRect()
{
    // The screens are asked for only while video runs.
    if (!Platform::VideoSystem::IsStarted())
        return IApplicationServices::GetVirtualScreenRect();
    const Platform::ScreenRect screen = Platform::VideoSystem::GetVirtualScreen();
    return {screen.x, screen.y, screen.width, screen.height};
}

CursorHandle ApplicationWindowServices::GetDefaultCursor() { return LoadAppCursor(u"UI_CURSOR_ARROW"); }

CursorHandle ApplicationWindowServices::GetCursor(const WideString& name) { return LoadAppCursor(name); }

RCPtr<LGlobalHotKeyManager> ApplicationWindowServices::GetGlobalHotKeyManager()
{
    return mApplication.GetGlobalHotKeyManager();
}

RCPtr<LControlFactory> ApplicationWindowServices::GetControlFactory()
{
    return mApplication.GetControlFactory() ? mApplication.GetControlFactory()
                                            : IApplicationServices::GetControlFactory();
}

} // namespace KW
