#pragma once

// Helpers of GUI tests: the X tools run against the test's own display
// (DISPLAY as XvfbDisplay sets it), and screenshots kept under
// build/test-artifacts/<test>/ for a person to look at.

#include "Platform/Graphics/Surface.h"
#include "Platform/System/Process.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

struct ToolResult {
    int exitCode = -1;
    std::string output;
};

// Runs an X tool (xdotool, xprop, xclip, import ...) to its end.
inline ToolResult RunTool(const std::vector<std::string>& arguments,
                          const std::function<void()>& waiting = {})
{
    ToolResult result;
    if (Platform::Process::RunWithOutput(arguments, 1 << 20, result.output, result.exitCode, waiting) != 0)
        result.exitCode = -1;
    while (!result.output.empty() && (result.output.back() == '\n' || result.output.back() == '\r'))
        result.output.pop_back();
    return result;
}

// The folder of one test's screenshots, made on first use.
inline std::string ArtifactFolder(const std::string& test)
{
    const std::filesystem::path folder = std::filesystem::path(KW_BIN_DIR).parent_path() / "test-artifacts" / test;
    std::filesystem::create_directories(folder);
    return folder.string();
}

// Takes a picture of a window (an X window id) or of the whole screen
// (window 0) as <folder>/<state>.png; the path, or empty on failure.
inline std::string Screenshot(const std::string& test, const std::string& state, std::uint64_t window = 0,
                              const std::function<void()>& waiting = {})
{
    const std::string path = ArtifactFolder(test) + "/" + state + ".png";
    const std::string target = window != 0 ? std::to_string(window) : std::string("root");
    // A picture taken while a window comes or goes can leave import waiting
    // for the server for good: such a try fails instead, and a caller that
    // waits for a picture tries again.
    const ToolResult result = RunTool({"timeout", "20", "import", "-window", target, path}, waiting);
    return result.exitCode == 0 ? path : std::string();
}

// The colour of one pixel of a picture file as 0xRRGGBB, or -1.
inline std::int64_t PixelOf(const std::string& picture, int x, int y)
{
    const ToolResult result = RunTool({"convert", picture, "-crop",
                                       "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8",
                                       "-format", "%[hex:p{0,0}]", "info:"});
    if (result.exitCode != 0 || result.output.size() < 6)
        return -1;
    return static_cast<std::int64_t>(std::stoul(result.output.substr(0, 6), nullptr, 16));
}

// The number of pixels of a rectangle of a picture file (from x0, y0 up to
// x1, y1, far edges excluded) whose mean of red, green and blue is below
// the brightness; -1 when the picture cannot be read.
inline int PixelsDarkerThan(const std::string& picture, int brightness, int x0, int y0, int x1, int y1)
{
    const std::unique_ptr<Platform::Surface> surface = Platform::ReadPngFile(picture.c_str());
    if (surface == nullptr)
        return -1;
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(y1, surface->Height()); ++y) {
        for (int x = std::max(0, x0); x < std::min(x1, surface->Width()); ++x) {
            const std::uint32_t p = surface->Pixels()[static_cast<std::int64_t>(y) * (surface->Stride() / 4) + x];
            if (static_cast<int>((((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3) < brightness)
                ++count;
        }
    }
    return count;
}

// Polls until the condition holds or the timeout passes, calling step in
// between (a test that runs its own event loop pumps it there).
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                      const std::function<void()>& step = {})
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (step)
            step();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Asks a window to close as a window manager's close button does: the
// WM_DELETE_WINDOW message, sent by the x11-close tool.
inline bool SendDeleteWindow(std::uint64_t window)
{
    return RunTool({KW_BIN_DIR "/x11-close", std::to_string(window)}).exitCode == 0;
}

} // namespace TestSupport
