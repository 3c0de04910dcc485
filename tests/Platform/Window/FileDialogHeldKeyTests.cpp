// A key held down when a file dialog would appear, with the real zenity on
// an X server of each case's own and real X input (xdotool's keys go
// through the server, which repeats a held key as presses to the window
// that has the focus, as it does for a person). The key goes down in
// another client's window, as in the window whose button or menu item
// opens the dialog, and is held while the dialog would show and take the
// focus: neither it nor its repeats accept or cancel the dialog. Once it is
// let go, the row's fresh key answers the dialog; the answer is what Run
// returned.

#include "Platform/Window/FileDialog.h"

#include "Support/GuiTestSupport.h"
#include "Support/OtherClientWindow.h"
#include "Support/TorvexTestSupport.h"
#include "Support/XvfbDisplay.h"
#include "Support/XInputState.h"
#include "Support/XKeyState.h"


#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace FileDialogHeldKeyTests {

using Platform::FileDialog;
using namespace std::chrono_literals;

struct HeldKeyRow {
    const char* name;
    const char* held;  // the key held down before the dialog shows
    const char* fresh; // the key pressed in the dialog once the held one is let go
    FileDialog::Result answer;
};

// The dialog opens in a folder of one file, which it selects: Return
// chooses it, Escape cancels.
const HeldKeyRow kRows[] = {
    {"ReturnHeldThenEscape", "Return", "Escape", FileDialog::Result::Cancelled},
    {"KeypadEnterHeldThenEscape", "KP_Enter", "Escape", FileDialog::Result::Cancelled},
    {"EscapeHeldThenReturn", "Escape", "Return", FileDialog::Result::Chosen},
};

void PrintTo(const HeldKeyRow& row, std::ostream* os)
{
    *os << row.name;
}

// The dialog's window, 0 while none shows.
std::uint64_t DialogWindow()
{
    const TestSupport::ToolResult found = TestSupport::RunTool({"xdotool", "search", "--onlyvisible", "--class", "zenity"});
    return found.exitCode == 0 && !found.output.empty() ? std::stoull(found.output.substr(0, found.output.find('\n')))
                                                        : 0;
}

// The dialog gets the keyboard focus, as a window manager gives it a new
// dialog.
bool FocusDialog(std::uint64_t dialog)
{
    TestSupport::RunTool({"xdotool", "windowfocus", std::to_string(dialog)});
    return TestSupport::WaitUntil([&] { return TestSupport::FocusedWindow() == dialog; }, 10s);
}

class FileDialogHeldKey : public ::testing::TestWithParam<HeldKeyRow> {};

TEST_P(FileDialogHeldKey, AKeyHeldWhenTheDialogAppearsNeverAnswersIt)
{
    const HeldKeyRow& row = GetParam();
    const std::string test = std::string("FileDialogHeldKey.") + row.name;
    if (FileDialog::FindProgram() != "zenity")
        GTEST_SKIP() << "zenity is not installed";
    const TestSupport::XvfbDisplay display;
    ASSERT_TRUE(display.IsRunning());
    // The server's own repeat, as a desktop has it: after 300 ms, 25 a
    // second.
    ASSERT_EQ(TestSupport::RunTool({"xset", "r", "on", "r", "rate", "300", "25"}).exitCode, 0);
    const TorvexTest::TempFolder folder;
    const std::string file = folder.Path() + "/image.kfw";
    std::ofstream(file) << "image\n";

    // The key goes down in the window that has the focus, and stays down.
    const TestSupport::OtherClientWindow other(600, 600);
    ASSERT_NE(other.Id(), 0u);
    ASSERT_TRUE(other.Focus());
    ASSERT_EQ(TestSupport::RunTool({"xdotool", "keydown", row.held}).exitCode, 0);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return TestSupport::IsKeyDown(row.held); }, 10s)) << row.held << " is down";

    std::atomic<bool> done{false};
    std::atomic<bool> shownWhileHeld{false};
    std::atomic<bool> answeredWhileHeld{false};
    std::atomic<bool> shown{false};
    std::atomic<bool> focused{false};
    std::atomic<bool> waitedForAFreshKey{false};
    std::thread user([&] {
        // The user holds the key for a while, in which a dialog that shows
        // gets the focus and the held key's repeats for more than a second.
        const auto letGo = std::chrono::steady_clock::now() + 4s;
        if (TestSupport::WaitUntil([&] { return DialogWindow() != 0 || done; }, 4s) && !done) {
            shownWhileHeld = true;
            FocusDialog(DialogWindow());
            TestSupport::Screenshot(test, "01-dialog-shown-key-held");
            std::this_thread::sleep_for(1500ms);
        } else {
            std::this_thread::sleep_until(letGo);
            TestSupport::Screenshot(test, "01-key-held-no-dialog");
        }
        answeredWhileHeld = done.load();
        TestSupport::RunTool({"xdotool", "keyup", row.held});
        TestSupport::WaitUntil([&] { return !TestSupport::IsKeyDown(row.held); }, 10s);
        shown = TestSupport::WaitUntil([&] { return DialogWindow() != 0 || done; }, 60s) && !done;
        const std::uint64_t dialog = DialogWindow();
        focused = shown && FocusDialog(dialog);
        // The folder's one file is listed and selected before the fresh key.
        std::this_thread::sleep_for(1000ms);
        TestSupport::Screenshot(test, "02-key-let-go");
        waitedForAFreshKey = !done;
        if (waitedForAFreshKey)
            TestSupport::RunTool({"xdotool", "key", row.fresh});
        TestSupport::WaitUntil([&] { return done.load(); }, 20s);
        TestSupport::Screenshot(test, "03-after-the-fresh-key");
        // A dialog that is still up is closed, so that the case ends.
        for (int i = 0; i < 5 && !done; ++i) {
            if (const std::uint64_t left = DialogWindow(); left != 0)
                FocusDialog(left);
            TestSupport::RunTool({"xdotool", "key", "Escape"});
            TestSupport::WaitUntil([&] { return done.load(); }, 3s);
        }
    });
    FileDialog::Options options;
    options.title = "Select Firmware File";
    options.folder = folder.Path();
    std::vector<std::string> paths;
    const FileDialog::Result answer = FileDialog::Run(options, paths);
    done = true;
    user.join();

    EXPECT_FALSE(answeredWhileHeld) << "the held key's repeats answered the dialog"
                                    << (paths.empty() ? "" : " with " + paths.front());
    EXPECT_FALSE(shownWhileHeld) << "the dialog showed while the key was held";
    EXPECT_TRUE(shown) << "the dialog showed once the key was let go";
    EXPECT_TRUE(focused) << "the dialog took the keyboard focus";
    EXPECT_TRUE(waitedForAFreshKey) << "the dialog waited for a key pressed in it";
    EXPECT_EQ(answer, row.answer);
    if (row.answer == FileDialog::Result::Chosen) {
        EXPECT_EQ(paths, std::vector<std::string>{file});
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, FileDialogHeldKey, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<HeldKeyRow>& info) { return std::string(info.param.name); });

} // namespace FileDialogHeldKeyTests
