#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace Platform {

// Windows of other programs on the display that DISPLAY names, reached
// through a connection of their own.
class ForeignWindows {
public:
    // Raises the shown top-level windows that name one of the processes in
    // their _NET_WM_PID (a window manager's frame with them), and gives the
    // first of them the keyboard focus: through the window manager's
    // _NET_ACTIVE_WINDOW, and directly for a server without one. A window
    // manager may decline. True when such a window was found. GUI thread
    // only.
    static bool RaiseWindowsOf(const std::set<pid_t>& processes);

    // The keys held down on the keyboard now, as the server has them, each
    // by the symbol of its first level, the one a key event is read by
    // (XK_Return, XK_KP_Enter, XK_Escape, ...). Empty when the display
    // cannot be reached. Any thread.
    static std::set<unsigned long> KeysDown();

    // While it lives, a thread of its own keeps a dialog that another
    // process shows for this program (a message box) in front: the first
    // new top-level window of that title that says it is a dialog gets the
    // keyboard focus once it shows, when the focus is in one of the
    // program's own windows (their X ids) or nowhere, and again whenever one
    // of them takes the focus or comes over it, as a click on a window that
    // waits for the dialog does. Other programs' windows are left alone.
    // Made and ended on the GUI thread, which makes no X request meanwhile
    // (it waits for the dialog).
    class DialogKeeper {
    public:
        DialogKeeper(std::string title, std::vector<std::uintptr_t> ownWindows);
        ~DialogKeeper();
        DialogKeeper(const DialogKeeper&) = delete;
        DialogKeeper& operator=(const DialogKeeper&) = delete;

    private:
        void Keep(void* display, const std::string& title, const std::vector<std::uintptr_t>& own,
                  const std::set<std::uintptr_t>& before);

        void* mDisplay = nullptr;
        std::atomic<bool> mStop{false};
        std::thread mThread;
    };
};

} // namespace Platform
