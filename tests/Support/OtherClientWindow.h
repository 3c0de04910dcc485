#pragma once

// A window of another X client beside the program under test, on the
// display that DISPLAY names: xmessage, which takes the keyboard focus and
// does nothing with the keys it gets (it has no default button). A key
// pressed there goes down in another client's window, as in a terminal the
// user typed in.

#include "Support/ChildProgram.h"
#include "Support/GuiTestSupport.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <unistd.h>

namespace TestSupport {

class OtherClientWindow {
public:
    // Opens the window with its top-left corner at a point of the screen;
    // `waiting` runs while it waits for it (a test whose own window must go
    // on answering the X server).
    explicit OtherClientWindow(int x, int y, const std::function<void()>& waiting = {})
    {
        static std::atomic<int> made{0};
        const std::string name = "torvex-other-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
        if (mProgram.Start({"/usr/bin/xmessage", "-name", name, "-geometry",
                            "+" + std::to_string(x) + "+" + std::to_string(y), "another client"}) != 0)
            return;
        WaitUntil(
            [&] {
                const ToolResult found = RunTool({"xdotool", "search", "--onlyvisible", "--classname", name}, waiting);
                if (found.exitCode == 0 && !found.output.empty())
                    mId = std::stoull(found.output.substr(0, found.output.find('\n')));
                return mId != 0;
            },
            std::chrono::seconds(20), [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    }

    // The X window id; 0 when the window never showed.
    std::uint64_t Id() const { return mId; }

    // Gives the window the keyboard focus, and waits until the server has.
    bool Focus(const std::function<void()>& waiting = {}) const
    {
        return mId != 0 && RunTool({"xdotool", "windowfocus", "--sync", std::to_string(mId)}, waiting).exitCode == 0;
    }

private:
    ChildProgram mProgram;
    std::uint64_t mId = 0;
};

} // namespace TestSupport
