#pragma once

// The real torvex-updater with its window on an X server of the test's own,
// against the simulated device over virtual MIDI ports: a fixture with the
// test's own X server, folders and ports, so ctest runs tests side by side.

#include "Support/GuiTestSupport.h"
#include "Support/TorvexTestSupport.h"
#include "Support/XvfbDisplay.h"
#include "Platform/Graphics/Surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

namespace TorvexTest {

using TestSupport::RunTool;

constexpr std::uint32_t kBackground = 0x1F2B38;

class UpdaterWindowTest : public ::testing::Test {
protected:
    UpdaterWindowTest() = default;
    // A screen of another size, for windows larger than the default one.
    UpdaterWindowTest(int screenWidth, int screenHeight) : display(screenWidth, screenHeight) {}

    void SetUp() override
    {
        ASSERT_TRUE(display.IsRunning());
        std::filesystem::create_directories(temp.Path("images"));
        imagePath = temp.Path("images/Update Image.kfw");
        image = SampleImage(2, 2, 6000);
        WriteBytes(imagePath, image);
    }

    std::string Test() const { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    std::map<std::string, std::string> Environment() const
    {
        std::map<std::string, std::string> variables{{"KW_VIRTUAL_MIDI_DIR", simulator.PortFolder()},
                                                     {"DISPLAY", display.Name()},
                                                     {"LC_ALL", "C.UTF-8"},
                                                     {"XDG_CONFIG_HOME", temp.Path("config")},
                                                     {"XDG_DATA_HOME", temp.Path("data")},
                                                     {"XDG_RUNTIME_DIR", MakeRuntimeFolder(temp.Path("runtime"))},
                                                     {"KW_INSTANCE_DIR", MakeRuntimeFolder(temp.Path("runtime"))}};
        for (const auto& [name, value] : extraEnvironment)
            variables[name] = value;
        return variables;
    }

    void Start(RunningProgram& program, std::vector<std::string> arguments, const std::string& errors = "stderr.txt")
    {
        arguments.insert(arguments.begin(), KW_BIN_DIR "/torvex-updater");
        arguments.push_back("-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath);
        ASSERT_TRUE(program.Start(arguments, Environment(), temp.Path(errors), {"WAYLAND_DISPLAY"}));
    }

    // The updater's window once it is shown and stays the same window for a
    // moment (a window seen while the program is still starting may not be
    // the one it keeps); 0 when none came.
    std::uint64_t WaitForWindow(std::chrono::milliseconds timeout = 20s)
    {
        const auto visible = [] {
            const auto result = RunTool({"xdotool", "search", "--onlyvisible", "--class", "Vantor"});
            if (result.exitCode != 0 || result.output.empty())
                return std::uint64_t{0};
            return static_cast<std::uint64_t>(std::stoull(result.output.substr(0, result.output.find('\n'))));
        };
        std::uint64_t found = 0;
        TestSupport::WaitUntil(
            [&] {
                found = visible();
                if (found == 0)
                    return false;
                // The first frame follows the window's mapping closely.
                std::this_thread::sleep_for(300ms);
                return visible() == found;
            },
            timeout, [] { std::this_thread::sleep_for(50ms); });
        return found;
    }
    // Closes the window as the desktop does; a program whose window cannot
    // be reached is stopped, so a failing test never waits for it forever.
    static void Close(RunningProgram& program, std::uint64_t window)
    {
        const bool sent = TestSupport::SendDeleteWindow(window);
        EXPECT_TRUE(sent) << "window " << window << " could not be closed";
        if (!sent)
            program.Signal(SIGKILL);
    }
    std::string Shot(const std::string& state, std::uint64_t window = 0)
    {
        return TestSupport::Screenshot(Test(), state, window);
    }

    // The desktop's text scaling, as a desktop sets it for its programs.
    void SetXftDpi(int dpi)
    {
        const std::string path = temp.Path("resources.txt");
        std::ofstream(path) << "Xft.dpi:\t" << dpi << "\n";
        ASSERT_EQ(RunTool({"xrdb", "-nocpp", "-merge", path}).exitCode, 0);
        ASSERT_NE(RunTool({"xrdb", "-query"}).output.find("Xft.dpi:\t" + std::to_string(dpi)), std::string::npos);
    }

    std::vector<std::uint8_t> StoredPlacement() const
    {
        const std::string path = temp.Path("config/Vantor/TORVEX Updater/Profile.json");
        const auto result = RunTool({"python3", "-c",
                                     "import json,sys; print(json.load(open(sys.argv[1]))"
                                     "['Vantor_DEVICE_FAMILY_NAME_String_Tidewell']['WP']['hex'])",
                                     path});
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i + 1 < result.output.size(); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(result.output.substr(i, 2), nullptr, 16)));
        return bytes;
    }
    static std::int32_t Int(const std::vector<std::uint8_t>& bytes, std::size_t index)
    {
        if (bytes.size() < (index + 1) * 4)
            return INT32_MIN;
        return static_cast<std::int32_t>(bytes[index * 4] | (bytes[index * 4 + 1] << 8) | (bytes[index * 4 + 2] << 16) |
                                         (static_cast<std::uint32_t>(bytes[index * 4 + 3]) << 24));
    }

    // The pixels of a rectangle of a picture darker (dark) or lighter than
    // a threshold of their mean of red, green and blue: where they lie, and
    // how many bands of rows, one under another, hold them.
    struct Ink {
        int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1, bands = 0;
        int Width() const { return right < 0 ? 0 : right - left + 1; }
        int Height() const { return bottom < 0 ? 0 : bottom - top + 1; }
    };
    static Ink InkIn(const Platform::Surface& picture, int x0, int y0, int width, int height, bool dark,
                     std::uint32_t threshold)
    {
        const auto luma = [&](int x, int y) {
            const std::uint32_t p = picture.GetPixel(x, y);
            return (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
        };
        Ink ink;
        bool previous = false;
        for (int y = y0; y < y0 + height; ++y) {
            bool row = false;
            for (int x = x0; x < x0 + width; ++x) {
                if (dark ? luma(x, y) >= threshold : luma(x, y) <= threshold)
                    continue;
                row = true;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
            ink.bands += row && !previous ? 1 : 0;
            previous = row;
        }
        return ink;
    }

    TestSupport::XvfbDisplay display;
    TempFolder temp;
    Simulator simulator{temp};
    std::string imagePath;
    std::vector<uint8_t> image;
    // Set in the programs' environment besides the test's own folders.
    std::map<std::string, std::string> extraEnvironment;
};

} // namespace TorvexTest
