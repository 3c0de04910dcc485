#include "KWFramework/Application/OSWindow.h"

#include "Platform/Window/EventLoop.h"
#include "Platform/Window/VideoSystem.h"
#include "Support/ControlTestSupport.h"
#include "Support/GuiTestSupport.h"
#include "Support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ControlTestSupport;
using namespace std::chrono_literals;
using TestSupport::RunTool;
using TestSupport::Screenshot;

namespace {

// A real window on the test's own X server, with a control tree from test
// descriptors painted by the cairo renderer.
class OSWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::setenv("LC_ALL", "C.UTF-8", 1);
        sDisplay = std::make_unique<TestSupport::XvfbDisplay>();
        std::string error;
        sStarted = sDisplay->IsRunning() && Platform::VideoSystem::Start("TorvexProbe", error);
    }
    static void TearDownTestSuite()
    {
        Platform::VideoSystem::Stop();
        sDisplay.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(sStarted);
        Platform::EventLoop::ClearQuit();
        app.factory = MakeTestFactory();
    }
    void TearDown() override
    {
        if (window != nullptr)
            window->Destroy();
        app.factory = nullptr;
    }

    // A shown, focused window whose root control is the descriptor's.
    RCPtr<LControl> Open(const RCPtr<LControlDescriptor>& top, int width = 320, int height = 200)
    {
        std::string error;
        window = OSWindow::Create(u"Probe", {60, 50, width, height}, OSWindow::Style{}, error);
        EXPECT_NE(window, nullptr) << error;
        EXPECT_EQ(window->Initialize(kRendererGDI), 0);
        RCPtr<LControl> control;
        app.factory->CreateRootControl(control, top, window->GetRootWindow());
        window->GetRootWindow()->SetRootControl(control);
        window->Show(true);
        window->RedrawWindow();
        Pump(200ms);
        RunTool({"xdotool", "windowfocus", "--sync", Id()}, Pumper());
        Pump(100ms);
        return control;
    }

    static std::function<void()> Pumper()
    {
        return [] { Platform::EventLoop::Pump(5, false); };
    }
    static void Pump(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end)
            Platform::EventLoop::Pump(5, false);
    }
    std::string Id() const { return std::to_string(window->GetWindowHandle()); }
    void Xdotool(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "xdotool");
        RunTool(arguments, Pumper());
        Pump(150ms);
    }

    static inline std::unique_ptr<TestSupport::XvfbDisplay> sDisplay;
    static inline bool sStarted = false;
    TestApplication app;
    OSWindow* window = nullptr;
};

TEST_F(OSWindowTest, PaintsTheTreeIntoTheWindow)
{
    const RCPtr<LControlDescriptor> top = Describe({u"top", FixedLayout(0, 0, 320, 200), {SolidLook(0xFF336699)}});
    Open(top);
    const std::string shot = Screenshot("PaintsTheTreeIntoTheWindow", "shown", window->GetWindowHandle(), Pumper());
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(TestSupport::PixelOf(shot, 10, 10), 0x336699);
    EXPECT_EQ(TestSupport::PixelOf(shot, 319, 199), 0x336699);
}

} // namespace
