#pragma once

// The X server that DISPLAY names: which window has the keyboard focus and
// how its top-level windows are stacked. Each call runs a tool of its own, so
// any thread may ask.

#include "Support/GuiTestSupport.h"

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

// The window with the keyboard focus; 0 when none can be told.
inline std::uint64_t FocusedWindow()
{
    const ToolResult focus = RunTool({"xdotool", "getwindowfocus"});
    return focus.exitCode == 0 && !focus.output.empty() ? std::stoull(focus.output) : 0;
}

// The server's top-level windows, the topmost first (xwininfo lists the
// root's children so; no window manager reparents them). waiting runs while
// the tool does, as RunTool's does.
inline std::vector<std::uint64_t> Stacking(const std::function<void()>& waiting = {})
{
    const ToolResult result = RunTool({"xwininfo", "-root", "-children"}, waiting);
    std::vector<std::uint64_t> ids;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find("0x");
        if (at == std::string::npos || line.find("children") != std::string::npos)
            continue;
        ids.push_back(std::stoull(line.substr(at), nullptr, 16));
    }
    return ids;
}

} // namespace TestSupport
