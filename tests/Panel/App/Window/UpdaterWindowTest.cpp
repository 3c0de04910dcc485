// The real torvex-updater with its window on an X server of the test's own,
// against the simulated device over virtual MIDI ports. Every test has its
// own X server, folders and ports, so ctest runs them side by side.

#include "Support/GuiTestSupport.h"
#include "Support/TorvexTestSupport.h"
#include "Support/XvfbDisplay.h"
#include "Platform/Graphics/Surface.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace {

using namespace TorvexTest;
using namespace std::chrono_literals;
using TestSupport::RunTool;

constexpr std::uint32_t kBackground = 0x1F2B38;

class UpdaterWindowTest : public ::testing::Test {
protected:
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
        return {{"KW_VIRTUAL_MIDI_DIR", simulator.PortFolder()},
                {"DISPLAY", display.Name()},
                {"LC_ALL", "C.UTF-8"},
                {"XDG_CONFIG_HOME", temp.Path("config")},
                {"XDG_DATA_HOME", temp.Path("data")},
                {"XDG_RUNTIME_DIR", MakeRuntimeFolder(temp.Path("runtime"))}};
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

    TestSupport::XvfbDisplay display;
    TempFolder temp;
    Simulator simulator{temp};
    std::string imagePath;
    std::vector<uint8_t> image;
};

TEST_F(UpdaterWindowTest, OpensItsFixedWindowAndClosesWithoutAnUpdate)
{
    RunningProgram updater;
    Start(updater, {});
    const std::uint64_t window = WaitForWindow();
    ASSERT_NE(window, 0u) << ReadText(temp.Path("stderr.txt"));
    const std::string id = std::to_string(window);
    EXPECT_EQ(RunTool({"xdotool", "search", "--class", "Vantor"}).output, id) << "one window";
    EXPECT_EQ(RunTool({"xdotool", "getwindowname", id}).output, "Vantor");
    const std::string geometry = RunTool({"xdotool", "getwindowgeometry", id}).output;
    EXPECT_NE(geometry.find("Geometry: 800x630"), std::string::npos) << geometry;
    const std::string hints = RunTool({"xprop", "-id", id, "WM_NORMAL_HINTS"}).output;
    EXPECT_NE(hints.find("minimum size: 800 by 630"), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: 800 by 630"), std::string::npos) << hints;
    const std::string shot = Shot("shown", window);
    EXPECT_EQ(TestSupport::PixelOf(shot, 5, 5), kBackground);
    EXPECT_EQ(TestSupport::PixelOf(shot, 794, 624), kBackground);

    Close(updater, window);
    const ProgramResult result = updater.Wait();
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    Shot("closed");
}

// The screen's texts as a person reads them, on the no-device screen: each
// caption whole and in the middle of its button, the lines of a label one
// under another, and the right-aligned version inside the window.
TEST_F(UpdaterWindowTest, CaptionsSitInTheMiddleOfTheirButtonsAndLabelLinesStack)
{
    RunningProgram updater;
    Start(updater, {"-DEBUG_CONSOLE"});
    const std::uint64_t window = WaitForWindow();
    ASSERT_NE(window, 0u) << ReadText(temp.Path("stderr.txt"));
    EXPECT_TRUE(TestSupport::WaitUntil(
        [&] { return ReadText(temp.Path("stderr.txt")).find("result 0 device 2 ") != std::string::npos; }, 30s,
        [] { std::this_thread::sleep_for(50ms); }));
    std::this_thread::sleep_for(300ms);
    const std::string shot = Shot("no-device", window);
    Close(updater, window);
    EXPECT_EQ(updater.Wait().exitCode, 0);
    const std::unique_ptr<Platform::Surface> picture = Platform::ReadPngFile(shot.c_str());
    ASSERT_NE(picture, nullptr) << shot;
    const auto luma = [&](int x, int y) {
        const std::uint32_t p = picture->GetPixel(x, y);
        return (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
    };
    struct Ink {
        int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1, bands = 0;
    };
    // Pixels darker or lighter than the threshold inside a rectangle.
    const auto inkIn = [&](int x0, int y0, int width, int height, bool dark, std::uint32_t threshold) {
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
    };
    // The embedded description's buttons, 200 by 44 at the bottom right; the
    // faces are light and the captions dark. A few pixels of the rounded
    // border are left out.
    for (const int buttonX : {300, 540}) {
        SCOPED_TRACE(buttonX);
        constexpr int kButtonY = 540, kInset = 6;
        const Ink caption = inkIn(buttonX + kInset, kButtonY + kInset, 200 - 2 * kInset, 44 - 2 * kInset, true, 100);
        ASSERT_GE(caption.right, 0) << "no caption";
        EXPECT_NEAR(caption.left - buttonX, buttonX + 199 - caption.right, 4);
        EXPECT_NEAR(caption.top - kButtonY, kButtonY + 43 - caption.bottom, 5);
        EXPECT_EQ(caption.bands, 1);
    }
    // "No Vantor TORVEX device was found.", an empty line, then the request
    // to connect it: two lines of light text one under another.
    const Ink words = inkIn(60, 220, 680, 90, false, 150);
    EXPECT_EQ(words.bands, 2);
    EXPECT_NEAR(words.left, 60, 2);
    // The updater's version, right-aligned in its label at the bottom right.
    const Ink version = inkIn(440, 600, 340, 22, false, 120);
    ASSERT_GE(version.right, 0) << "no version text";
    EXPECT_GE(version.right, 770);
    EXPECT_LT(version.right, 780);
}

TEST_F(UpdaterWindowTest, AltF4EndsTheProgramWhenNoUpdateRuns)
{
    RunningProgram updater;
    Start(updater, {});
    const std::uint64_t window = WaitForWindow();
    ASSERT_NE(window, 0u);
    RunTool({"xdotool", "windowfocus", "--sync", std::to_string(window)});
    RunTool({"xdotool", "key", "alt+F4"});
    EXPECT_EQ(updater.Wait().exitCode, 0);
}

TEST_F(UpdaterWindowTest, AStopSignalWithoutAnUpdateClosesTheWindowWith128PlusTheSignal)
{
    RunningProgram updater;
    Start(updater, {});
    ASSERT_NE(WaitForWindow(), 0u);
    updater.Signal(SIGTERM);
    EXPECT_EQ(updater.Wait().exitCode, 128 + SIGTERM);
    EXPECT_EQ(RunTool({"xdotool", "search", "--class", "Vantor"}).output, "");
}

TEST_F(UpdaterWindowTest, ThePlacementIsKeptAndFittedToTheScreen)
{
    {
        RunningProgram updater;
        Start(updater, {});
        const std::uint64_t window = WaitForWindow();
        ASSERT_NE(window, 0u);
        RunTool({"xdotool", "windowmove", "--sync", std::to_string(window), "130", "90"});
        std::this_thread::sleep_for(200ms);
        Shot("moved");
        Close(updater, window);
        EXPECT_EQ(updater.Wait().exitCode, 0);
    }
    const std::vector<std::uint8_t> stored = StoredPlacement();
    ASSERT_EQ(stored.size(), 44u);
    EXPECT_EQ(Int(stored, 0), 44);
    EXPECT_EQ((std::vector<std::int32_t>{Int(stored, 7), Int(stored, 8), Int(stored, 9), Int(stored, 10)}),
              (std::vector<std::int32_t>{130, 90, 930, 720}));
    {
        RunningProgram updater;
        Start(updater, {});
        const std::uint64_t window = WaitForWindow();
        const std::string geometry = RunTool({"xdotool", "getwindowgeometry", std::to_string(window)}).output;
        EXPECT_NE(geometry.find("Position: 130,90"), std::string::npos) << geometry;
        Shot("reopened");
        Close(updater, window);
        EXPECT_EQ(updater.Wait().exitCode, 0);
    }
    // Off the screen and the wrong size: inside the screen at 800 x 630.
    const std::string path = temp.Path("config/Vantor/TORVEX Updater/Profile.json");
    std::ofstream(path) << R"({"Vantor_DEVICE_FAMILY_NAME_String_Tidewell": {"WP": {"hex": )"
                        << R"("2c000000000000000100000000000000000000000000000000000000)"
                        << R"(881300008813000040190000c8190000"}}})";
    {
        RunningProgram updater;
        Start(updater, {});
        const std::uint64_t window = WaitForWindow();
        const std::string geometry = RunTool({"xdotool", "getwindowgeometry", std::to_string(window)}).output;
        EXPECT_NE(geometry.find("Position: 480,394"), std::string::npos) << geometry;
        EXPECT_NE(geometry.find("Geometry: 800x630"), std::string::npos) << geometry;
        Shot("off-screen-placement-fitted");
        Close(updater, window);
        EXPECT_EQ(updater.Wait().exitCode, 0);
    }
}

TEST_F(UpdaterWindowTest, ASecondStartExits8AndTheFirstWindowGetsTheFocus)
{
    RunningProgram first;
    Start(first, {});
    const std::uint64_t window = WaitForWindow();
    ASSERT_NE(window, 0u);
    // Focus elsewhere: the root window.
    const std::string root = RunTool({"xwininfo", "-root", "-int"}).output;
    const std::size_t at = root.find("Window id: ");
    ASSERT_NE(at, std::string::npos) << root;
    const std::string rootId = root.substr(at + 11, root.find(' ', at + 11) - at - 11);
    RunTool({"xdotool", "windowfocus", rootId});
    EXPECT_NE(RunTool({"xdotool", "getwindowfocus"}).output, std::to_string(window));
    RunningProgram second;
    Start(second, {}, "second.txt");
    EXPECT_EQ(second.Wait().exitCode, 8);
    EXPECT_NE(ReadText(temp.Path("second.txt")).find("it was brought to the front"), std::string::npos)
        << ReadText(temp.Path("second.txt"));
    EXPECT_TRUE(TestSupport::WaitUntil(
        [&] { return RunTool({"xdotool", "getwindowfocus"}).output == std::to_string(window); }, 5s,
        [] { std::this_thread::sleep_for(50ms); }));
    Close(first, window);
    EXPECT_EQ(first.Wait().exitCode, 0);
}

class UpdaterWindowDuringAnUpdateTest : public UpdaterWindowTest {
protected:
    std::vector<ReceivedCommand> Commands() const { return ReceivedCommands(ReadText(simulator.LogPath())); }
    bool WaitForDataPhase() const
    {
        return TestSupport::WaitUntil(
            [&] { return CountCommands(Commands(), 0xC7) + CountCommands(Commands(), 0xC6) >= 3; }, 60s,
            [] { std::this_thread::sleep_for(20ms); });
    }
};

TEST_F(UpdaterWindowDuringAnUpdateTest, CloseRequestsWaitForTheUpdateToEnd)
{
    ASSERT_TRUE(simulator.Start({"--mode", "bootloader"}));
    RunningProgram updater;
    Start(updater, {"-START_UPDATE_AUTOMATICALLY"});
    const std::uint64_t window = WaitForWindow(60s);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForDataPhase());
    ASSERT_TRUE(TestSupport::SendDeleteWindow(window));
    RunTool({"xdotool", "windowfocus", "--sync", std::to_string(window)});
    RunTool({"xdotool", "key", "alt+F4"});
    Shot("close-refused", window);
    ASSERT_TRUE(simulator.WaitForLog("flash written"));
    EXPECT_EQ(ReadBytes(simulator.FlashPath()), ImageDataInAddressOrder(image));
    EXPECT_NE(RunTool({"xdotool", "search", "--class", "Vantor"}).output, "") << "still open after the update";
    // Once the update has ended (the device is back) a close request is
    // granted; until then each one is refused and may be asked again.
    const bool closed = TestSupport::WaitUntil(
        [&] {
            TestSupport::SendDeleteWindow(window);
            std::this_thread::sleep_for(300ms);
            return RunTool({"xdotool", "search", "--class", "Vantor"}).output.empty();
        },
        60s);
    if (!closed)
        updater.Signal(SIGKILL);
    EXPECT_TRUE(closed);
    const ProgramResult result = updater.Wait();
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
}

TEST_F(UpdaterWindowDuringAnUpdateTest, AStopSignalStopsTheUpdateAtAPacketAndExits6)
{
    ASSERT_TRUE(simulator.Start({"--mode", "bootloader"}));
    RunningProgram updater;
    Start(updater, {"-START_UPDATE_AUTOMATICALLY"});
    ASSERT_NE(WaitForWindow(60s), 0u);
    ASSERT_TRUE(WaitForDataPhase());
    updater.Signal(SIGTERM);
    const ProgramResult result = updater.Wait();
    EXPECT_EQ(result.exitCode, 6) << result.standardError;
    EXPECT_TRUE(simulator.Sync());
    EXPECT_EQ(CountCommands(Commands(), 0xC1), 0u) << "no done command";
}

} // namespace
