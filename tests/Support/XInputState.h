#pragma once

// Which window of the X server that DISPLAY names has the keyboard focus.
// Each call runs a tool of its own, so any thread may ask.

#include "Support/GuiTestSupport.h"

#include <cstdint>
#include <string>

namespace TestSupport {

// The window with the keyboard focus; 0 when none can be told.
inline std::uint64_t FocusedWindow()
{
    const ToolResult focus = RunTool({"xdotool", "getwindowfocus"});
    return focus.exitCode == 0 && !focus.output.empty() ? std::stoull(focus.output) : 0;
}

} // namespace TestSupport
