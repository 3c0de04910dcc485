#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

struct ScreenRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const ScreenRect&) const = default;
    bool Contains(std::int32_t px, std::int32_t py) const
    {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

// The video side of SDL: started once, with the first window, and stopped
// at exit. X11 comes first, because placement and activation need it;
// other drivers are SDL's choice, and SDL_VIDEODRIVER overrides both. SDL's
// own signal handlers stay off (the program has its own signal thread) and
// closing the last window does not quit. GUI thread only.
class VideoSystem {
public:
    // What video needs of the process as a whole: the X11 window class in
    // the environment and the user's character type. Changing the
    // environment is safe only while no other thread may read it (the font
    // family's lookup does), so a caller that starts such a thread calls
    // this first; later calls then change nothing and wait for nothing.
    // One that has to change something waits for a lookup under way as
    // FinishSystemSansFamilyLookup does: false, with nothing changed, when
    // fontconfig holds it or the program stops.
    static bool PrepareProcess(std::string_view windowClass);
    // Waits for the font family's lookup as above (SDL's set-up changes the
    // locale for a moment), prepares the process, then starts video. False,
    // with the reason, when no display can be opened or the lookup is held.
    static bool Start(std::string_view windowClass, std::string& error);
    static bool IsStarted();
    static void Stop();

    // The bounding rectangle of all monitors; {0, 0, 0, 0} before Start.
    static ScreenRect GetVirtualScreen();
    // The usable area of a monitor (the primary one for index 0).
    static ScreenRect GetWorkArea(int displayIndex = 0);
    static ScreenRect GetDisplayBounds(int displayIndex);
    static int GetDisplayCount();

    // The desktop's text scaling: the X resource "Xft.dpi", else 96; read
    // once and again after RefreshDpi.
    static int GetDpi();
    static void RefreshDpi();
    // True once when a desktop has set another "Xft.dpi" since it was last
    // read (the root window's resources changed); GetDpi then answers the
    // new one.
    static bool TakeDpiChange();
    // "Xft.dpi" of an X resource text (several "name:\tvalue" lines), or
    // nothing when absent or not a number in 24..960.
    static std::optional<int> ParseXftDpi(std::string_view resources);

    // Keyboard and pointer state at this moment. Virtual keys 16, 17, 18
    // are Shift, Ctrl and Alt; others by their key.
    static bool IsKeyDown(std::int32_t virtualKey);
    static bool IsKeyToggled(std::int32_t virtualKey);
    // Buttons held (1 left, 2 middle, 4 right) and the pointer on the screen.
    static std::int32_t GetGlobalMouseState(std::int32_t& x, std::int32_t& y);
    static bool WarpMouse(std::int32_t x, std::int32_t y);
    static int ShowCursor(bool show);
};

} // namespace Platform
