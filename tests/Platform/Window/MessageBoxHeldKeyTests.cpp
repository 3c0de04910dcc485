// A key held down when a message box appears, on an X server of each
// case's own with real X input (xdotool's keys go through the server, which
// repeats a held key as a press and release pair, as it does for a person):
// the key went down before the box was there, so neither it nor its
// repeats answer the box. Nothing held, a fresh Return or Escape answers
// it as before. Each case shows a Yes/No box (Yes takes Return, No Escape)
// with the key held, waits with it held until the server repeated it to
// the box, lets it go, and then presses the row's fresh key; the answer is
// what Show returned.

#include "Platform/Window/MessageBox.h"

#include "Support/GuiTestSupport.h"
#include "Support/ShownWindow.h"
#include "Support/XvfbDisplay.h"
#include "Support/XInputState.h"
#include "Support/XKeyState.h"


#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace MessageBoxHeldKeyTests {

using Platform::MessageBox;
using namespace std::chrono_literals;

constexpr char kCaption[] = "Held Key Box";

struct HeldKeyRow {
    const char* name;
    const char* held; // the key held down before the box shows, or none
    const char* fresh; // the key pressed once the held one is let go
    int answer;
};

const HeldKeyRow kRows[] = {
    {"ReturnHeldThenEscape", "Return", "Escape", MessageBox::kIdNo},
    {"KeypadEnterHeldThenEscape", "KP_Enter", "Escape", MessageBox::kIdNo},
    {"EscapeHeldThenReturn", "Escape", "Return", MessageBox::kIdYes},
    {"NothingHeldReturn", nullptr, "Return", MessageBox::kIdYes},
    {"NothingHeldEscape", nullptr, "Escape", MessageBox::kIdNo},
};

void PrintTo(const HeldKeyRow& row, std::ostream* os)
{
    *os << row.name;
}

class MessageBoxHeldKey : public ::testing::TestWithParam<HeldKeyRow> {};

TEST_P(MessageBoxHeldKey, AKeyHeldWhenTheBoxAppearsNeverAnswersIt)
{
    const HeldKeyRow& row = GetParam();
    const std::string test = std::string("MessageBoxHeldKey.") + row.name;
    const TestSupport::XvfbDisplay display;
    ASSERT_TRUE(display.IsRunning());
    // The server's own repeat, as a desktop has it: after 300 ms, 25 a
    // second.
    ASSERT_EQ(TestSupport::RunTool({"xset", "r", "on", "r", "rate", "300", "25"}).exitCode, 0);
    if (row.held != nullptr) {
        ASSERT_EQ(TestSupport::RunTool({"xdotool", "keydown", row.held}).exitCode, 0);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return TestSupport::IsKeyDown(row.held); }, 10s)) << row.held << " is down";
    }

    std::atomic<bool> shown{false};
    std::atomic<bool> focused{false};
    std::atomic<bool> goneWhileHeld{false};
    std::atomic<bool> stillUpAfterRelease{false};
    std::thread user([&] {
        shown = TestSupport::WaitUntil([] { return TestSupport::FindShownWindow(kCaption) != 0; }, 60s);
        const std::uint64_t box = TestSupport::FindShownWindow(kCaption);
        // The box has the keyboard: from here on the held key's repeats
        // reach it.
        focused = shown && TestSupport::WaitUntil([&] { return TestSupport::FocusedWindow() == box; }, 20s);
        TestSupport::Screenshot(test, "01-box-shown");
        if (row.held != nullptr) {
            // A person holding the key: the repeats come every 40 ms after
            // the first 300 ms, and each is a press and a release.
            std::this_thread::sleep_for(1500ms);
            goneWhileHeld = TestSupport::FindShownWindow(kCaption) == 0;
            TestSupport::Screenshot(test, "02-key-held");
            TestSupport::RunTool({"xdotool", "keyup", row.held});
            TestSupport::WaitUntil([&] { return !TestSupport::IsKeyDown(row.held); }, 10s);
            // What the box does with the events of the hold is done before
            // it takes the next key.
            std::this_thread::sleep_for(300ms);
            TestSupport::Screenshot(test, "03-key-let-go");
        }
        stillUpAfterRelease = TestSupport::FindShownWindow(kCaption) != 0;
        if (stillUpAfterRelease)
            TestSupport::RunTool({"xdotool", "key", row.fresh});
        TestSupport::WaitUntil([] { return TestSupport::FindShownWindow(kCaption) == 0; }, 10s);
        TestSupport::Screenshot(test, "04-after-the-fresh-key");
        // A box that is still up is closed, so that the case ends.
        for (int i = 0; i < 5 && TestSupport::FindShownWindow(kCaption) != 0; ++i) {
            TestSupport::RunTool({"xdotool", "key", "Escape"});
            TestSupport::WaitUntil([] { return TestSupport::FindShownWindow(kCaption) == 0; }, 3s);
        }
    });
    const int answer =
        MessageBox::Show("Save the changes to the skin?", kCaption, MessageBox::kYesNo | MessageBox::kIconQuestion);
    user.join();

    EXPECT_TRUE(shown) << "the box showed";
    EXPECT_TRUE(focused) << "the box took the keyboard focus";
    EXPECT_FALSE(goneWhileHeld) << "the held key's repeats answered the box";
    EXPECT_TRUE(stillUpAfterRelease) << "the box waited for a key pressed in it";
    EXPECT_EQ(answer, row.answer) << (answer == MessageBox::kIdYes ? "Yes" : answer == MessageBox::kIdNo ? "No" : "?");
}

INSTANTIATE_TEST_SUITE_P(Keys, MessageBoxHeldKey, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<HeldKeyRow>& info) { return std::string(info.param.name); });

} // namespace MessageBoxHeldKeyTests
