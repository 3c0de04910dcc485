#pragma once

#include <set>
#include <sys/types.h>

namespace Platform {

// Windows of other programs on the display that DISPLAY names, reached
// through a connection of their own. GUI thread only.
class ForeignWindows {
public:
    // Raises the shown top-level windows that name one of the processes in
    // their _NET_WM_PID (a window manager's frame with them), and gives the
    // first of them the keyboard focus: through the window manager's
    // _NET_ACTIVE_WINDOW, and directly for a server without one. A window
    // manager may decline. True when such a window was found.
    static bool RaiseWindowsOf(const std::set<pid_t>& processes);
};

} // namespace Platform
