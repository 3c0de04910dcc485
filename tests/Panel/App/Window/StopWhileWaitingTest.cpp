// A stop signal while the window waits for another process: SELECT FILE
// shows the file dialog (zenity), or, when no dialog program is on PATH, a
// message box that SDL shows in a forked copy of the updater. The stop is
// obeyed as at any other moment, and no process of the updater outlives it
// or holds its lock.

#include "UpdaterWindowFixture.h"

#include "Support/ProcessTree.h"
#include "Support/ShownWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>

namespace StopWhileWaitingTest {

using namespace TorvexTest;
using namespace std::chrono_literals;
using TestSupport::ProcessEntry;

struct WaitCase {
    const char* name;
    bool dialogProgram; // zenity on PATH, else nothing
    const char* title;  // of the window the updater then waits for
};

void PrintTo(const WaitCase& c, std::ostream* out)
{
    *out << c.name;
}

class StopWhileWaitingTest : public UpdaterWindowTest, public ::testing::WithParamInterface<WaitCase> {
protected:
    void SetUp() override
    {
        UpdaterWindowTest::SetUp();
        std::filesystem::remove_all(TestSupport::ArtifactFolder(Name()));
        // No image: the window offers SELECT FILE.
        std::filesystem::remove(imagePath);
        std::filesystem::create_directories(temp.Path("no-programs"));
    }
    void TearDown() override
    {
        // A case that failed half way leaves nothing behind.
        mUpdater.Signal(SIGKILL);
        mUpdater.Wait();
        for (const ProcessEntry& process : mWaitedFor)
            if (!TestSupport::HasEnded(process))
                ::kill(process.pid, SIGKILL);
    }

    std::string Name() const { return std::string("StopWhileWaitingTest.") + GetParam().name; }
    std::string Shot(const std::string& state, std::uint64_t window = 0)
    {
        return TestSupport::Screenshot(Name(), state, window);
    }

    std::map<std::string, std::string> Variables() const
    {
        std::map<std::string, std::string> variables = Environment();
        const char* path = std::getenv("PATH");
        variables["PATH"] = GetParam().dialogProgram && path != nullptr ? path : temp.Path("no-programs");
        return variables;
    }

    // Where the window's refreshes put SELECT FILE (the debug console
    // logs each child shown as name=x,y,width,height).
    bool FindSelectFile(int& x, int& y) const
    {
        static const std::regex button(R"( buttonSelectFirmwareFile=(-?\d+),(-?\d+),(\d+),(\d+))");
        const std::string log = ReadText(temp.Path("stderr.txt"));
        std::smatch match;
        if (!std::regex_search(log, match, button))
            return false;
        x = std::stoi(match[1]) + std::stoi(match[3]) / 2;
        y = std::stoi(match[2]) + std::stoi(match[4]) / 2;
        return true;
    }

    RunningProgram mUpdater;
    std::vector<ProcessEntry> mWaitedFor;
};

TEST_P(StopWhileWaitingTest, ASigtermEndsTheRunAndEveryProcessOfIt)
{
    const WaitCase& c = GetParam();
    ASSERT_TRUE(mUpdater.Start({KW_BIN_DIR "/torvex-updater", "-DEBUG_CONSOLE", "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath},
                               Variables(), temp.Path("stderr.txt"), {"WAYLAND_DISPLAY"}));
    const std::uint64_t window = WaitForWindow(60s);
    ASSERT_NE(window, 0u) << ReadText(temp.Path("stderr.txt"));
    int x = 0, y = 0;
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return FindSelectFile(x, y); }, 30s,
                                       [] { std::this_thread::sleep_for(50ms); }))
        << ReadText(temp.Path("stderr.txt"));
    Shot("01-select-file", window);
    const auto pid = RunTool({"xdotool", "getwindowpid", std::to_string(window)});
    ASSERT_EQ(pid.exitCode, 0);
    const pid_t updater = static_cast<pid_t>(std::stol(pid.output));

    ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
                       std::to_string(y), "click", "1"})
                  .exitCode,
              0);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return TestSupport::FindShownWindow(c.title) != 0; }, 60s,
                                       [] { std::this_thread::sleep_for(100ms); }))
        << "no window \"" << c.title << "\" came\n"
        << ReadText(temp.Path("stderr.txt"));
    Shot("02-waiting");
    mWaitedFor = TestSupport::Descendants(updater);
    ASSERT_FALSE(mWaitedFor.empty()) << "the window is shown by no process of the updater";

    const auto signalled = std::chrono::steady_clock::now();
    mUpdater.Signal(SIGTERM);
    ProgramResult result;
    ASSERT_TRUE(mUpdater.WaitFor(10s, result)) << "the updater did not end";
    EXPECT_EQ(result.exitCode, 128 + SIGTERM) << result.standardError;
    EXPECT_EQ(result.standardError.find("did not end within 5 s"), std::string::npos)
        << "ended from outside instead of obeying the stop:\n"
        << result.standardError;
    // Each process that was below the updater ends within 10 s of the signal.
    TestSupport::WaitUntil(
        [&] {
            return std::all_of(mWaitedFor.begin(), mWaitedFor.end(),
                               [](const ProcessEntry& process) { return TestSupport::HasEnded(process); });
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(signalled + 10s - std::chrono::steady_clock::now()),
        [] { std::this_thread::sleep_for(50ms); });
    for (const ProcessEntry& process : mWaitedFor)
        EXPECT_TRUE(TestSupport::HasEnded(process)) << "still running: " << process.pid << " " << process.commandLine;
    Shot("03-after-stop");
    EXPECT_EQ(TestSupport::FindShownWindow(c.title), 0u) << "the window stayed";

    // The lock is free: a status query runs, finds no device and says so.
    const ProgramResult status = RunProgram({KW_BIN_DIR "/torvex-updater", "-RETURN_UPDATE_MODE_STATUS"},
                                            Environment(), temp.Path("status.txt"), DisplayVariables());
    EXPECT_NE(status.exitCode, 8) << status.standardError;
    EXPECT_EQ(status.exitCode, 1) << status.standardError;
}

INSTANTIATE_TEST_SUITE_P(Waits, StopWhileWaitingTest,
                         ::testing::Values(WaitCase{"MessageBox", false, "File Dialog"},
                                           WaitCase{"FileDialog", true, "Select Firmware File"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace StopWhileWaitingTest
