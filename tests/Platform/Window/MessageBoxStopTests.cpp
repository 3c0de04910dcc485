// A stop while a message box waits for its answer: SDL shows the box in a
// forked copy of the process, which the stop ends, and with it the wait.
// Each case runs in a process of its own (a death test), since a stop is
// final.

#include "Platform/System/WaitedChildren.h"
#include "Platform/Window/MessageBox.h"

#include "Support/GuiTestSupport.h"
#include "Support/ShownWindow.h"
#include "Support/XvfbDisplay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace MessageBoxStopTests {

using Platform::MessageBox;
using Platform::WaitedChildren;
using namespace std::chrono_literals;

constexpr char kCaption[] = "Stop Test Box";
constexpr char kTest[] = "MessageBoxStopTest";

// A picture of the screen by a program that is none of the WaitedChildren,
// so that it is taken after the stop too.
void ScreenAfterStop(const std::string& state)
{
    const std::string path = TestSupport::ArtifactFolder(kTest) + "/" + state + ".png";
    TestSupport::RunProgramToEnd(
        {.arguments = {"import", "-window", "root", path}, .lookup = TestSupport::ProgramLookup::OnPath});
}

TEST(MessageBoxStopTest, AStopEndsTheBoxShownWhichCountsAsClosed)
{
    // The server is this process's: the case's process, forked from it,
    // leaves none behind.
    const TestSupport::XvfbDisplay display;
    ASSERT_TRUE(display.IsRunning());
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            // A box that never ends fails the case instead of holding it.
            std::thread([] {
                std::this_thread::sleep_for(120s);
                std::_Exit(3);
            }).detach();
            std::atomic<bool> stopped{false};
            std::thread stopper([&] {
                // The stop comes once the box is on the screen.
                const bool shown = TestSupport::WaitUntil([] { return TestSupport::FindShownWindow(kCaption) != 0; },
                                                          60s, [] { std::this_thread::sleep_for(50ms); });
                if (!shown)
                    std::_Exit(4);
                TestSupport::Screenshot(kTest, "01-box-shown");
                stopped = true;
                WaitedChildren::EndAll();
            });
            // Yes is the default button, No what closing the box answers.
            const int answer = MessageBox::Show("Save the changes?", kCaption,
                                                MessageBox::kYesNo | MessageBox::kIconQuestion);
            stopper.join();
            ScreenAfterStop("02-after-stop");
            // Once stopped, no box comes (one that did would wait for the
            // watchdog above).
            const int later = MessageBox::Show("Another question?", kCaption, MessageBox::kOkCancel);
            std::_Exit(stopped && answer == MessageBox::kIdNo && later == MessageBox::kIdCancel ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr(kCaption)));
}

} // namespace MessageBoxStopTests
