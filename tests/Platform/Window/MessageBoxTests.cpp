#include "Platform/Window/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using Platform::MessageBox;

struct LayoutCase {
    std::uint32_t style;
    std::vector<int> results;
    int defaultResult;
    int escapeResult;
};

TEST(MessageBox, StylesChooseButtonsDefaultAndEscape)
{
    const LayoutCase cases[] = {
        {0x10, {MessageBox::kIdOk}, MessageBox::kIdOk, MessageBox::kIdOk},
        {0x1, {MessageBox::kIdOk, MessageBox::kIdCancel}, MessageBox::kIdOk, MessageBox::kIdCancel},
        {0x101, {MessageBox::kIdOk, MessageBox::kIdCancel}, MessageBox::kIdCancel, MessageBox::kIdCancel},
        {0x2, {MessageBox::kIdAbort, MessageBox::kIdRetry, MessageBox::kIdIgnore}, MessageBox::kIdAbort,
         MessageBox::kIdAbort},
        {0x223, {MessageBox::kIdYes, MessageBox::kIdNo, MessageBox::kIdCancel}, MessageBox::kIdCancel,
         MessageBox::kIdCancel},
        {0x104, {MessageBox::kIdYes, MessageBox::kIdNo}, MessageBox::kIdNo, MessageBox::kIdNo},
        {0x5, {MessageBox::kIdRetry, MessageBox::kIdCancel}, MessageBox::kIdRetry, MessageBox::kIdCancel},
        {0x206, {MessageBox::kIdCancel, MessageBox::kIdTryAgain, MessageBox::kIdContinue}, MessageBox::kIdContinue,
         MessageBox::kIdCancel},
        // A default button the box does not have falls back to the first.
        {0x304, {MessageBox::kIdYes, MessageBox::kIdNo}, MessageBox::kIdYes, MessageBox::kIdNo},
        // An unknown kind shows OK.
        {0x9, {MessageBox::kIdOk}, MessageBox::kIdOk, MessageBox::kIdOk},
    };
    for (const LayoutCase& c : cases) {
        const MessageBox::Layout layout = MessageBox::GetLayout(c.style);
        std::vector<int> results;
        for (const MessageBox::Button& button : layout.buttons)
            results.push_back(button.result);
        EXPECT_EQ(results, c.results) << std::hex << c.style;
        EXPECT_EQ(layout.buttons[layout.defaultButton].result, c.defaultResult) << std::hex << c.style;
        EXPECT_EQ(layout.escapeResult, c.escapeResult) << std::hex << c.style;
    }
}

class MessageBoxWithoutDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* value = std::getenv(name);
            mSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : mSaved)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};

TEST_F(MessageBoxWithoutDisplay, WritesToStandardErrorAndAnswersTheDefault)
{
    EXPECT_FALSE(MessageBox::HasDisplay());
    ::setenv("DISPLAY", "", 1);
    EXPECT_FALSE(MessageBox::HasDisplay()) << "an empty variable names no display";
    ::unsetenv("DISPLAY");
    ::testing::internal::CaptureStderr();
    const int result = MessageBox::Show("The application encountered problems during startup and will now close.",
                                        "Error", MessageBox::kIconError);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: The application encountered problems during startup and will now close.\n");
    EXPECT_EQ(result, MessageBox::kIdOk);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox::Show("Save?", "Question", 0x223), MessageBox::kIdCancel);
    ::testing::internal::GetCapturedStderr();
}

} // namespace
