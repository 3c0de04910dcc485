// An exception in the message loop while an update runs, on the test's own
// X server against the simulated device. The updater runs in a child of
// this test process, with an application whose idle handler throws, so
// that the error reaches the loop as a failing handler's would.

#include "Support/GuiTestSupport.h"
#include "Support/OwnProcess.h"
#include "Support/TorvexTestSupport.h"
#include "Support/XvfbDisplay.h"

#include "KWFramework/Application/MFCFrameworkApp.h"
#include "Panel/Engine/LUpdateEngineInterface.h"
#include "Panel/UI/LApplication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace TorvexTest;
using namespace std::chrono_literals;
using TestSupport::RunTool;

// Throws from its idle pass twice, once the update has run for a moment:
// the first error reaches the loop, the second comes at the very next pass.
class ThrowingApplication : public KW::LApplication {
public:
    using KW::LApplication::LApplication;

    bool OnIdle(bool firstPass) override
    {
        const bool more = KW::LApplication::OnIdle(firstPass);
        const auto now = std::chrono::steady_clock::now();
        if (mThrown >= 2 || CanExit())
            return more;
        if (mRunningSince == std::chrono::steady_clock::time_point{})
            mRunningSince = now;
        if (mThrown == 0 && now - mRunningSince < 300ms)
            return more;
        ++mThrown;
        std::fprintf(stderr, "probe: throwing %d\n", mThrown);
        throw std::runtime_error("probe handler failed");
    }

private:
    std::chrono::steady_clock::time_point mRunningSince;
    int mThrown = 0;
};

class LoopErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.IsRunning());
        imagePath = temp.Path("Update Image.kfw");
        image = SampleImage(2, 4, 12000);
        WriteBytes(imagePath, image);
    }

    // True once the child's standard error holds the text.
    bool WaitForError(const std::string& text, std::chrono::milliseconds timeout)
    {
        return TestSupport::WaitUntil(
            [&] { return ReadText(temp.Path("stderr.txt")).find(text) != std::string::npos; }, timeout,
            [] { std::this_thread::sleep_for(50ms); });
    }

    // Runs the updater with the throwing application in a child process;
    // its standard error goes to stderr.txt.
    pid_t StartChild()
    {
        const std::string errors = temp.Path("stderr.txt");
        const std::string config = temp.Path("config");
        const std::string data = temp.Path("data");
        const std::string runtime = MakeRuntimeFolder(temp.Path("runtime"));
        const std::string ports = simulator.PortFolder();
        const std::vector<std::string> arguments{"-START_UPDATE_AUTOMATICALLY", "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath};
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0)
            ::dup2(fd, STDERR_FILENO);
        ::setenv("KW_VIRTUAL_MIDI_DIR", ports.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("KW_INSTANCE_DIR", runtime.c_str(), 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        KW::MFCFrameworkApp<KW::LApplication> framework(
            [](const KW::RCPtr<KW::LControlFactory>& factory, const KW::RCPtr<KW::LStringTable>& table,
               const KW::WideString& commandLine, const KW::StringArray& list) {
                return KW::RCPtr<KW::LApplication>(new ThrowingApplication(factory, table, commandLine, list));
            });
        KW::WideString location;
        location.AssignNarrow(KW_SOURCE_DIR "/resources");
        framework.SetDescriptionLocation(location);
        const int code = framework.RunEntry(arguments, "torvex-updater -START_UPDATE_AUTOMATICALLY");
        std::fflush(nullptr);
        ::_exit(code);
    }

    // The error box's window id, or "" when none is shown. (Its title is
    // UTF-8 text, which xdotool's search does not read in this locale.)
    static std::string ErrorBox()
    {
        const std::string tree = RunTool({"xwininfo", "-root", "-children", "-int"}).output;
        const std::size_t at = tree.find(" \"Error\": ");
        if (at == std::string::npos)
            return "";
        const std::size_t start = tree.rfind('\n', at) + 1;
        return std::to_string(std::stoull(tree.substr(start, at - start)));
    }

    // The child's exit code once it ended, else -1 after the timeout (the
    // child is then killed).
    static int WaitForExit(pid_t pid, std::chrono::milliseconds timeout, int& boxes)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // A second box would be a fault: it is counted and answered.
            if (const std::string box = ErrorBox(); !box.empty()) {
                ++boxes;
                RunTool({"xdotool", "windowfocus", "--sync", box});
                RunTool({"xdotool", "key", "--window", box, "Return"});
            }
            std::this_thread::sleep_for(100ms);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }

    TestSupport::XvfbDisplay display;
    TempFolder temp;
    Simulator simulator{temp};
    std::string imagePath;
    std::vector<uint8_t> image;
};

// The updater runs in a forked copy that does not exec.
KW_EACH_TEST_IN_ITS_OWN_PROCESS(LoopErrorTest);

TEST_F(LoopErrorTest, TheUpdateOutlivesAnErrorInTheLoopAndTheProgramEndsAfterIt)
{
    const std::string test = "TheUpdateOutlivesAnErrorInTheLoopAndTheProgramEndsAfterIt";
    // The device holds its acknowledgements until the test releases them:
    // the update cannot end before the errors have come and gone.
    ASSERT_TRUE(simulator.Start({"--mode", "bootloader", "--fault", "hold@ack"}));
    const pid_t child = StartChild();
    ASSERT_GT(child, 0);
    std::string box;
    const bool shown = TestSupport::WaitUntil(
        [&] {
            box = ErrorBox();
            return !box.empty();
        },
        60s, [] { std::this_thread::sleep_for(50ms); });
    if (!shown) {
        int status = 0;
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "no error box\n" << ReadText(temp.Path("stderr.txt"));
    }
    TestSupport::Screenshot(test, "error-box");
    RunTool({"xdotool", "windowfocus", "--sync", box});
    RunTool({"xdotool", "key", "--window", box, "Return"});
    // The second error comes at the pass after the box, while the update
    // waits for its held answer; then the update goes on, and the loop with it.
    EXPECT_TRUE(WaitForError("probe: throwing 2", 60s)) << ReadText(temp.Path("stderr.txt"));
    EXPECT_TRUE(simulator.WaitForHold());
    EXPECT_EQ(ReadText(simulator.LogPath()).find("flash written"), std::string::npos);
    ASSERT_TRUE(simulator.Release());
    EXPECT_TRUE(simulator.WaitForLog("flash written", 60s));
    TestSupport::Screenshot(test, "flash-written");

    // Nothing closes the program: it asks to exit again once the update
    // has ended, and ends by itself.
    int laterBoxes = 0;
    const int exitCode = WaitForExit(child, 90s, laterBoxes);
    TestSupport::Screenshot(test, "ended");
    const std::string errors = ReadText(temp.Path("stderr.txt"));
    EXPECT_EQ(exitCode, 0) << errors;
    EXPECT_EQ(laterBoxes, 0) << "one box only";
    EXPECT_EQ(ReadBytes(simulator.FlashPath()), ImageDataInAddressOrder(image));
    std::size_t logged = 0;
    for (std::size_t at = errors.find("an error in the message loop: probe handler failed"); at != std::string::npos;
         at = errors.find("an error in the message loop: probe handler failed", at + 1))
        ++logged;
    EXPECT_EQ(logged, 2u) << errors;
    EXPECT_EQ(errors.find("start-up failed"), std::string::npos) << errors;
}

} // namespace
