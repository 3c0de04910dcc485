#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// The desktop's clipboard, text only, through SDL (X11: this program
// answers other programs' requests from its event loop, so the loop must
// run for them to read what it set). UTF-8. GUI thread only, after the
// video system started.
class ClipboardText {
public:
    static bool Set(std::string_view utf8);
    // Nothing when the clipboard holds no text.
    static std::optional<std::string> Get();

    // Tests and benchmarks without a desktop: while on, Set and Get use a
    // text kept in this process (empty at the start), never SDL. Turning it
    // off forgets that text.
    static void UseMemoryForTesting(bool on);
};

} // namespace Platform
