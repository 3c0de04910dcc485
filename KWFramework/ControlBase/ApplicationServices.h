#pragma once

#include "KWFramework/Application/LGlobalHotKeyManager.h"
#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/PointT.h"
#include "KWFramework/Utilities/Storage/RectT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <vector>

namespace KW {

class LControlFactory;
class LRootWindow;

// What controls and root windows ask of the application: its clocks, the
// system font, the window-side state (keys, buttons, pointer, screen,
// cursors), its hot keys, its control factory and its root windows.
//
// The base answers neutrally, as an application without a window would:
// nothing held, the pointer at (0, 0), the virtual screen equal to the first
// root window's client area, cursor 0, no hot keys, the current control
// factory. The application object replaces it with the real answers
// (SetApplicationServices); tests install one whose clock they move.
// GUI thread only.
class IApplicationServices {
public:
    virtual ~IApplicationServices() = default;

    // Milliseconds of a monotonic clock, wrapping at 2^32.
    virtual std::uint32_t GetTimeMs();
    // Seconds since the application started.
    virtual double GetElapsedSeconds();
    // The desktop's face, its size in points and style bits; false when
    // unknown (a sans-serif 9-point face is used then).
    virtual bool GetSystemFont(WideString& family, float& size, std::int32_t& style);

    // Whether a virtual key (16 Shift, 17 Ctrl, 18 Alt) is held.
    virtual bool IsKeyDown(std::int32_t virtualKey);
    // The buttons held: 1 left, 2 middle, 4 right.
    virtual std::int32_t GetMouseButtonState();
    // The pointer on the screen.
    virtual PointT<int> GetCursorPos();
    // Moves the pointer to a screen point; false when the window layer
    // refuses (the base always does).
    virtual bool SetCursorPos(const PointT<int>& point);
    virtual RectT<int> GetVirtualScreenRect();
    // The framework's default cursor and a named application cursor
    // ("UI_CURSOR_NO_DROP", "UI_CURSOR_DROP_MOVE").
    virtual CursorHandle GetDefaultCursor();
    virtual CursorHandle GetCursor(const WideString& name);

    // The application's hot keys ("GHK" entries); null without any.
    virtual RCPtr<LGlobalHotKeyManager> GetGlobalHotKeyManager();
    virtual RCPtr<LControlFactory> GetControlFactory();
};

// The installed services, or the neutral base when none is installed. The
// caller keeps an installed object alive until it installs null again.
IApplicationServices& GetApplicationServices();
void SetApplicationServices(IApplicationServices* services);

// The application's root windows, in the order they were made; the first is
// the main root window. A root window is listed from its construction until
// its native window goes (or, without one, until it is destroyed).
// The first listed window's renderer is the default measurement renderer
// of fonts and text layout (RendererServices.h).
const std::vector<LRootWindow*>& GetRootWindows();
void AddRootWindow(LRootWindow* rootWindow);
void RemoveRootWindow(LRootWindow* rootWindow);

} // namespace KW
