#pragma once

// Finds a top-level window by its title on the test's own display, as a
// person sees it: mapped and viewable. xwininfo reads titles of every kind
// of text property; xdotool's search misses those SDL's message boxes set.

#include "Support/GuiTestSupport.h"

#include <cstdint>
#include <string>

namespace TestSupport {

// The id of the first viewable top-level window with exactly that title; 0
// when there is none.
inline std::uint64_t FindShownWindow(const std::string& title)
{
    const std::string tree = RunTool({"xwininfo", "-root", "-children", "-int"}).output;
    const std::string quoted = " \"" + title + "\": ";
    for (std::size_t at = tree.find(quoted); at != std::string::npos; at = tree.find(quoted, at + 1)) {
        const std::size_t start = tree.rfind('\n', at) + 1;
        const std::string id = tree.substr(start, at - start);
        if (id.find_first_not_of(" 0123456789") != std::string::npos)
            continue;
        const ToolResult info = RunTool({"xwininfo", "-id", id});
        if (info.exitCode == 0 && info.output.find("Map State: IsViewable") != std::string::npos)
            return std::stoull(id);
    }
    return 0;
}

} // namespace TestSupport
