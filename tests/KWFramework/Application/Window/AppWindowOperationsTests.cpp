/*
 * Drives the application base through real windows on a private X server: secondary, modal and
 * child windows, skin changes, status texts, input, saved placement and message boxes. The suite
 * shares one server and one settings folder, while each test gets a fresh factory, a two-skin
 * description and a started application. Most tests then open the main window, after which much of
 * the work happens in idle passes, so the event loop has to be pumped before results are read.
 * Tests of modal loops act from an idle handler of their own, because the call under test blocks.
 */
#include "KWFramework/Application/LApplicationBase.h"

#include "KWFramework/Application/ShellServices.h"
#include "KWFramework/Controls/LStatusBar.h"
#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "Platform/Window/EventLoop.h"
#include "Platform/Window/VideoSystem.h"
#include "Support/ControlTestSupport.h"
#include "Support/EditorDriver.h"
#include "Support/GuiTestSupport.h"
#include "Support/StartProgram.h"
#include "Support/TempFolder.h"
#include "Support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

using namespace ControlTestSupport;
using namespace std::chrono_literals;
using TestSupport::RunTool;
using TestSupport::Screenshot;

namespace {

class WindowApp : public LApplicationBase<WindowApp> {
public:
    explicit WindowApp(const RCPtr<LControlFactory>& factory)
        : LApplicationBase<WindowApp>(factory, LControlFactory::GetBuiltInStringTable(), u"test")
    {
    }
    WideString GetSkinVersion() override { return u"1_0_0"; }
    // Must match the name MakeSkin gives its main control, or start-up finds no skin to use.
    WideString GetMainControlName() override { return u"mainControl"; }
};

// A layout whose minimum and maximum are equal: a window of fixed size.
RCPtr<LLayoutDescriptor> FixedSizeLayout(double width, double height)
{
    RCPtr<LLayoutDescriptor> layout = FixedLayout(0, 0, width, height);
    // With a width of 320 both limits are 320, and the window is then expected not to be
    // resizable. A plain FixedLayout, as "panel" has, leaves the window sizable.
    layout->x.minSize.absOffset = layout->x.maxSize.absOffset = width;
    layout->y.minSize.absOffset = layout->y.maxSize.absOffset = height;
    return layout;
}

// One skin of the test description: the main control with a status bar,
// a fixed-size "dialog" and a freely sized "panel", in the skin's colour.
RCPtr<LAppSkin> MakeSkin(const char16_t* name, std::uint32_t argb)
{
    // "Ready" is the default text that the status bar tests expect to come back.
    const RCPtr<LControlDescriptor> label = DescribeClass(
        u"Framework.Label", {u"label1", FixedLayout(0, 0, 300, 20), {}, Table({{u"LABEL", u"Ready"}})}, name);
    // The bar begins at 180 and is 20 high, so it ends at the bottom edge of the main control,
    // 200. The pixel at (20, 20) that the skin test reads is well clear of it.
    const RCPtr<LControlDescriptor> statusBar =
        DescribeClass(u"Framework.StatusBar", {u"statusBar", FixedLayout(0, 180, 300, 20), {}, {}, {}, {label}}, name);
    RCPtrArray<LControlDescriptor> controls;
    controls.Add(DescribeClass(kTestClass,
                               {u"mainControl", FixedSizeLayout(320, 200), {SolidLook(argb)}, {}, {}, {statusBar}}, name));
    // The LABEL text becomes the window title; "panel" has none, so its title is expected to be
    // empty.
    controls.Add(DescribeClass(
        kTestClass, {u"dialog", FixedSizeLayout(200, 100), {SolidLook(argb)}, Table({{u"LABEL", u"Dialog title"}})}, name));
    controls.Add(DescribeClass(kTestClass, {u"panel", FixedLayout(0, 0, 240, 150), {SolidLook(argb)}}, name));
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    font->SetFamily(WideString(u"DejaVu Sans"));
    font->SetSize(9.0f);
    return MakeAppSkin(AppSkinName(WideString(name)), font, nullptr, controls);
}

// Kept without alpha because they are compared with pixels of screenshots. The looks get the same
// values with 0xFF000000 added to make them opaque.
constexpr std::uint32_t kFirstSkinColour = 0x336699;
constexpr std::uint32_t kSecondSkinColour = 0x993366;

// The application base over a real window on the test's own X server, with
// its own configuration folders, made from a two-skin description.
class AppWindowOperations : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::setenv("LC_ALL", "C.UTF-8", 1);
        sDisplay = std::make_unique<TestSupport::XvfbDisplay>();
        const std::string folder = TestSupport::MakeTempFolder("kwappwin");
        if (!folder.empty()) {
            sFolder = folder;
            ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        }
    }
    static void TearDownTestSuite()
    {
        // The video system lets go of the display before the server behind it is stopped.
        Platform::VideoSystem::Stop();
        sDisplay.reset();
        // With an error code, remove_all reports a failure here instead of throwing out of the
        // suite's teardown.
        std::error_code ignored;
        std::filesystem::remove_all(sFolder, ignored);
    }

    void SetUp() override
    {
        // A failure here skips the test's body but not TearDown, which is why that checks whether
        // the application was made.
        ASSERT_TRUE(sDisplay->IsRunning());
        // The event loop belongs to the process, so a quit asked in one test would otherwise reach
        // the next.
        Platform::EventLoop::ClearQuit();
        factory = MakeTestFactory();
        RCPtrArray<LAppSkin> skins;
        skins.Add(MakeSkin(u"First", 0xFF000000 | kFirstSkinColour));
        skins.Add(MakeSkin(u"Second", 0xFF000000 | kSecondSkinColour));
        factory->SetApplicationDescriptor(MakeApplicationDescriptor(WideString(u"App"), skins));
        factory->SetCurrentSkinIndex(0);
        SetCurrentControlFactory(factory);
        app = new WindowApp(factory);
        ASSERT_EQ(app->RunApplicationStartup(), S_OK);
        // The settings folder is shared by the suite, and a test that changed the skin has stored
        // 1 there. This puts the first skin back whatever start-up took from the settings.
        ASSERT_EQ(app->SetSkin(0), S_OK);
    }

    void TearDown() override
    {
        // The handlers refer to the application and often to locals of the test that has just
        // ended, so they go before anything can turn the loop again.
        Platform::EventLoop::SetIdleHandler({});
        if (app) {
            app->CloseMainWindow();
            app->Shutdown();
        }
        app = nullptr;
        // The process-wide reference is dropped along with the fixture's, so the next test starts
        // from its own factory.
        SetCurrentControlFactory(nullptr);
        factory = nullptr;
    }

    // The main window, shown and focused, with its idle passes running.
    void OpenMainWindow()
    {
        ASSERT_EQ(app->CreateMainWindow(1), S_OK);
        // The control is set while the window is still hidden, so the window first appears with
        // its content and skin.
        ASSERT_EQ(MainRoot()->SetRootControlByName(u"mainControl"), S_OK);
        app->ShowMainWindow();
        // Count 0 marks the first pass of an idle period. From count 2 on the handler returns
        // false whatever OnIdle says, so OnIdle cannot keep the loop busy with idle passes.
        Platform::EventLoop::SetIdleHandler([this](int count) { return app->OnIdle(count == 0) && count < 2; });
        Pump(200ms);
        // Without a window manager nothing else hands out the focus. With --sync the tool waits
        // for the focus to arrive, so this program's loop is pumped meanwhile.
        RunTool({"xdotool", "windowfocus", "--sync", Id(MainRoot())}, Pumper());
        Pump(100ms);
    }

    // The main window is made first and so stands at the front. The list must not be empty, since
    // front() on an empty vector is undefined.
    static RCPtr<LRootWindow> MainRoot() { return RCPtr<LRootWindow>(GetRootWindows().front()); }
    static std::string Id(const RCPtr<LRootWindow>& root)
    {
        // Decimal, which xdotool and xprop accept as a window id.
        return std::to_string(root->GetServices()->GetWindowHandle());
    }
    // Turns of the loop with idle passes, as the message loop runs them;
    // at least one, however short the time.
    static void Pump(std::chrono::milliseconds time) { TestSupport::RunFor(time); }
    static std::function<void()> Pumper() { return TestSupport::Pumper(); }

    // The server and the folder live as long as the suite; the two members after them are made
    // anew for each test.
    static inline std::unique_ptr<TestSupport::XvfbDisplay> sDisplay;
    static inline std::string sFolder;
    RCPtr<LControlFactory> factory;
    RCPtr<WindowApp> app;
};

TEST_F(AppWindowOperations, SecondaryWindowsNeedARootWindowToBeMadeFrom)
{
    // OpenMainWindow is left out on purpose: with no root window to start from, each call below
    // has to fail without leaving a window behind.
    RCPtr<LRootWindow> root;
    app->CreateRootWindowForControl(root, u"dialog", kFrameSystemMenu);
    EXPECT_FALSE(root);
    RCPtr<LControl> dialog;
    // The control itself can be made without a window, so the failures that follow are about the
    // window and not about the control.
    app->CreateTopLevelControl(dialog, u"dialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(app->CreateChildRootWindow(dialog, kFrameNone), E_FAIL);
    EXPECT_EQ(app->RunModalWindow(dialog, true), E_FAIL);
    EXPECT_EQ(app->SetStatusText(u"Busy", true), E_FAIL) << "no window, no status bar";
    EXPECT_TRUE(GetRootWindows().empty());
}

TEST_F(AppWindowOperations, ANamedControlMissingFromTheSkinIsAClearFailure)
{
    OpenMainWindow();
    RCPtr<LRootWindow> root;
    // This line of failure is reached only if the call returns normally. An exception of another
    // type passes the handler below and is reported by the test framework.
    try {
        app->CreateRootWindowForControl(root, u"noSuchControl", kFrameNone);
        ADD_FAILURE() << "no failure raised";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("Control descriptor is null"), std::string::npos) << error.what();
    }
    // The throw leaves neither a half-made window in the caller's pointer nor an extra entry in
    // the list.
    EXPECT_FALSE(root);
    EXPECT_EQ(GetRootWindows().size(), 1u);
}

// The descriptor form: an owned window of fixed size for "dialog", an
// ownerless one for a resizable "panel" asked to be resizable; both are
// hidden until shown, titled from "LABEL", and go at the next idle pass
// once their end is asked outside a modal loop.
TEST_F(AppWindowOperations, RootWindowsForNamedControlsAreOwnedUnlessResizable)
{
    OpenMainWindow();
    struct Case {
        const char16_t* name;
        std::uint32_t flags;
        bool owned;
        std::string title;
    };
    // Both the flag and the layout count. "dialog" asks to be resizable, but its fixed layout
    // keeps it fixed and owned; "panel" is sizable and ownerless only when the flag is given as
    // well.
    const Case cases[] = {
        {u"dialog", kFrameSystemMenu | kFrameResizable, true, "Dialog title"},
        {u"panel", kFrameResizable | kFrameMaximizeBox, false, ""},
        {u"panel", kFrameNone, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(WideString(c.name)));
        RCPtr<LRootWindow> root;
        app->CreateRootWindowForControlInSkin(root, c.name, factory->GetCurrentSkin().Get(), c.flags);
        ASSERT_TRUE(root);
        ASSERT_EQ(GetRootWindows().size(), 2u);
        // A new root window is appended, so the latest one is at the back.
        EXPECT_EQ(GetRootWindows().back(), root.Get());
        ASSERT_TRUE(root->GetRootControl());
        EXPECT_EQ(Utf8(root->GetRootControl()->GetName()), Utf8(WideString(c.name)));
        EXPECT_EQ(root->GetParentRootWindow() == MainRoot(), c.owned);
        OSWindow* window = OSWindow::FromRootWindow(root.Get());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetNative().GetTitle(), c.title);
        EXPECT_EQ(window->GetNative().IsResizable(), !c.owned);
        EXPECT_FALSE(window->GetNative().IsVisible());
        const Platform::ScreenRect screen = Platform::VideoSystem::GetVirtualScreen();
        const Platform::ScreenRect client = window->GetNative().GetClientRect();
        // The last pixel inside is at x + width - 1: a client area at x = 100 that is 240 wide
        // ends at 339. Checking x + width would refuse a window that touches the screen's edge.
        EXPECT_TRUE(screen.Contains(client.x, client.y) &&
                    screen.Contains(client.x + client.width - 1, client.y + client.height - 1));

        // Outside a modal loop this is only a request, and the window goes in a later idle pass.
        // The local reference keeps the root window object alive, so its root control can still be
        // checked after that.
        EXPECT_EQ(root->EndModal(0), S_OK);
        EXPECT_TRUE(TestSupport::WaitUntil([] { return GetRootWindows().size() == 1u; }, 10s, [] { Pump(20ms); }))
            << "ended outside a loop, the window goes";
        EXPECT_FALSE(root->GetRootControl());
    }
}

// The tests' wait for what an idle pass does: each turn of the loop waits
// for its tick (33 ms), so after a pump that ended on a tick, a pump
// shorter than the tick still has to run an idle pass.
TEST_F(AppWindowOperations, APumpShorterThanTheTickRunsAnIdlePass)
{
    OpenMainWindow();
    int passes = 0;
    // Replaces the handler set by OpenMainWindow. It must still call OnIdle, or the application's
    // own idle work would stop.
    Platform::EventLoop::SetIdleHandler([&](int count) {
        // Counts idle periods and not repeated passes: a run with counts 0, 1 and 2 adds one.
        passes += count == 0 ? 1 : 0;
        return app->OnIdle(count == 0) && count < 2;
    });
    Pump(100ms);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Read anew in each round, so that every single pump has to bring its own pass.
        const int before = passes;
        Pump(20ms);
        EXPECT_GT(passes, before);
    }
}

TEST_F(AppWindowOperations, AModalWindowReturnsItsEndModalResultAndTheOwnerKnowsItMeanwhile)
{
    OpenMainWindow();
    RCPtr<LControl> dialog;
    app->CreateTopLevelControl(dialog, u"dialog");
    ASSERT_TRUE(dialog);
    bool sawModalChild = false;
    bool shown = false;
    int passes = 0;
    // RunModalWindow does not return until the window is ended, so what holds during the loop can
    // only be looked at from inside it.
    Platform::EventLoop::SetIdleHandler([&](int count) {
        // The order of the two tests matters: passes is raised only at count 0, so repeated passes
        // do not count. Waiting for the fifteenth gives the window time to appear and be drawn
        // before the screenshot.
        if (count == 0 && ++passes == 15) {
            const RCPtr<LRootWindow> modal(GetRootWindows().back());
            sawModalChild = MainRoot()->GetModalChild() == modal;
            shown = OSWindow::FromRootWindow(modal.Get())->GetNative().IsVisible();
            Screenshot("AModalWindowReturnsItsEndModalResult", "modal-over-main");
            modal->EndModal(7);
        }
        return app->OnIdle(count == 0) && count < 2;
    });
    // The 7 given to EndModal in the handler comes back as this call's result.
    EXPECT_EQ(app->RunModalWindow(dialog, true), 7);
    EXPECT_TRUE(sawModalChild);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(MainRoot()->GetModalChild()) << "cleared after the loop";
    // No pump is needed here: a window ended within its modal loop is gone when the call returns,
    // unlike one ended outside a loop.
    EXPECT_EQ(GetRootWindows().size(), 1u);
    EXPECT_TRUE(OSWindow::FromRootWindow(MainRoot().Get())->GetNative().IsEnabled());
}

// An exception out of a modal window's loop leaves the owner neither
// knowing a modal child whose loop no longer runs nor refusing input.
TEST_F(AppWindowOperations, TheOwnerForgetsAModalWindowWhoseLoopThrows)
{
    OpenMainWindow();
    RCPtr<LControl> dialog;
    app->CreateTopLevelControl(dialog, u"dialog");
    ASSERT_TRUE(dialog);
    bool sawModalChild = false;
    int passes = 0;
    Platform::EventLoop::SetIdleHandler([&](int count) {
        if (count == 0 && ++passes == 15) {
            sawModalChild = MainRoot()->GetModalChild().Get() == GetRootWindows().back();
            // Leaves through the event loop and RunModalWindow, the way an error in an idle pass
            // would.
            throw std::runtime_error("the loop failed");
        }
        return app->OnIdle(count == 0) && count < 2;
    });
    EXPECT_THROW(app->RunModalWindow(dialog, true), std::runtime_error);
    EXPECT_TRUE(sawModalChild);
    EXPECT_FALSE(MainRoot()->GetModalChild());
    EXPECT_TRUE(OSWindow::FromRootWindow(MainRoot().Get())->GetNative().IsEnabled()) << "the owner takes input again";
    // The loop was left without EndModal, so the modal window is still there beside the main one
    // and has to be ended separately.
    ASSERT_EQ(GetRootWindows().size(), 2u);
    // The plain handler takes over for the cleaning up, since the pass that removes the window
    // must run OnIdle.
    Platform::EventLoop::SetIdleHandler([this](int count) { return app->OnIdle(count == 0) && count < 2; });
    EXPECT_EQ(GetRootWindows().back()->EndModal(0), S_OK);
    EXPECT_TRUE(TestSupport::WaitUntil([] { return GetRootWindows().size() == 1u; }, 10s, [] { Pump(20ms); }))
        << "the window goes once ended";
}

// The close box of a secondary window (the desktop's close message) asks
// its root window to close: the modal loop ends with 0.
TEST_F(AppWindowOperations, TheCloseBoxOfAModalWindowEndsItsLoopWithZero)
{
    OpenMainWindow();
    RCPtr<LControl> dialog;
    app->CreateTopLevelControl(dialog, u"dialog");
    ASSERT_TRUE(dialog);
    int passes = 0;
    Platform::EventLoop::SetIdleHandler([&](int count) {
        if (count == 0 && ++passes == 15) {
            const RCPtr<LRootWindow> modal(GetRootWindows().back());
            // Sent from inside the loop because the call below blocks. The message arrives as an
            // event in a later turn of that same loop.
            EXPECT_TRUE(TestSupport::SendDeleteWindow(modal->GetServices()->GetWindowHandle()));
        }
        // A way out if the close message has no effect: after 300 idle periods the loop ends with
        // 99, so the test fails on the result instead of hanging.
        if (passes > 300)
            GetRootWindows().back()->EndModal(99);
        return app->OnIdle(count == 0) && count < 2;
    });
    EXPECT_EQ(app->RunModalWindow(dialog, false), 0);
    EXPECT_EQ(GetRootWindows().size(), 1u);
}

TEST_F(AppWindowOperations, AChildRootWindowIsOwnerlessAndSizedByItsLayout)
{
    OpenMainWindow();
    struct Case {
        const char16_t* name;
        bool resizable;
    };
    for (const Case& c : {Case{u"dialog", false}, Case{u"panel", true}}) {
        SCOPED_TRACE(Utf8(WideString(c.name)));
        RCPtr<LControl> control;
        app->CreateTopLevelControl(control, c.name);
        ASSERT_TRUE(control);
        // Set before the window is made, which takes its title from the control's text.
        control->SetText(u"Child window");
        // Success is 1 here and not S_OK, which is 0.
        EXPECT_EQ(app->CreateChildRootWindow(control, kFrameMinimizeBox), 1);
        ASSERT_EQ(GetRootWindows().size(), 2u);
        const RCPtr<LRootWindow> child(GetRootWindows().back());
        EXPECT_EQ(child->GetRootControl(), control);
        // Unlike the windows made from a descriptor, even the fixed-size one has no owner.
        EXPECT_FALSE(child->GetParentRootWindow());
        OSWindow* window = OSWindow::FromRootWindow(child.Get());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetNative().IsResizable(), c.resizable);
        EXPECT_EQ(window->GetNative().GetTitle(), "Child window");
        // Destroying the window takes it off the list at once, without an idle pass. The child
        // reference still keeps the root window object until the end of the round.
        window->Destroy();
        EXPECT_EQ(GetRootWindows().size(), 1u);
    }
}

// A skin change re-skins the windows it finds when it starts; one that its
// busy scope's idle pass removes is skipped.
TEST_F(AppWindowOperations, SetSkinOverTwoWindowsSkipsOneRemovedDuringThePass)
{
    OpenMainWindow();
    // The first screenshot proves that the first skin was really on the screen, so the second
    // colour later can only come from the change.
    const std::string shotBefore = Screenshot("SetSkinOverTwoWindows", "first-skin", GetRootWindows().front()->GetServices()->GetWindowHandle(), Pumper());
    EXPECT_EQ(TestSupport::PixelOf(shotBefore, 20, 20), kFirstSkinColour);
    {
        // This reference has to end with the block. Held during SetSkin it would keep the root
        // window alive, and the change would never meet one that is freed in mid-pass.
        RCPtr<LRootWindow> secondary;
        app->CreateRootWindowForControl(secondary, u"dialog", kFrameNone);
        ASSERT_TRUE(secondary);
        // Asked to end: the first idle pass inside SetSkin deletes it, and
        // with it the last reference to its root window.
        secondary->EndModal(0);
    }
    ASSERT_EQ(GetRootWindows().size(), 2u);

    EXPECT_EQ(app->SetSkin(1), S_OK);
    EXPECT_EQ(GetRootWindows().size(), 1u);
    const RCPtr<LControl> main = MainRoot()->GetRootControl();
    // Both skins use the same control name, so the descriptor shows whether the main window was
    // rebuilt from the new skin.
    EXPECT_EQ(main->GetDescriptor(), factory->FindControlDescriptor(u"mainControl"));
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 1);
    EXPECT_EQ(app->GetCurrentSkinIndex(), 1) << "stored in the user's settings";
    EXPECT_TRUE(MainRoot()->GetFocusedControl()) << "the focus came back";
    // The new skin is in place already, but the window needs turns of the loop to be drawn before
    // its pixels are read.
    Pump(150ms);
    const std::string shotAfter =
        Screenshot("SetSkinOverTwoWindows", "second-skin", MainRoot()->GetServices()->GetWindowHandle(), Pumper());
    EXPECT_EQ(TestSupport::PixelOf(shotAfter, 20, 20), kSecondSkinColour);
}

TEST_F(AppWindowOperations, StatusTextsGoToTheMainControlsStatusBar)
{
    OpenMainWindow();
    const RCPtr<LStatusBar> bar = app->GetStatusBar();
    ASSERT_TRUE(bar);
    const RCPtr<LControl> label = bar->GetChild(u"label1");
    ASSERT_TRUE(label);
    // With true the text is on the label when the call returns; the restore below passes false and
    // waits for the loop.
    EXPECT_EQ(app->SetStatusText(u"Working", true), S_OK);
    EXPECT_EQ(Utf8(label->GetText()), "Working");
    EXPECT_TRUE(Succeeded(app->RestoreStatusText(false)));
    EXPECT_EQ(Utf8(label->GetText()), "Working") << "posted: shown at the next idle pass";
    Pump(100ms);
    EXPECT_EQ(Utf8(label->GetText()), "Ready");
    {
        // The text appears as the scope is entered. Leaving the scope brings the old text back
        // through an idle pass, hence the pump after the block.
        BusyScope busy(u"Loading");
        EXPECT_EQ(Utf8(label->GetText()), "Loading");
    }
    Pump(100ms);
    EXPECT_EQ(Utf8(label->GetText()), "Ready");
}

// A text of the bar's own stays: a busy period's text gives way to it, not
// to the default, until an empty own text gives the default back.
TEST_F(AppWindowOperations, TheStatusBarsOwnTextComesBackAfterABusyPeriod)
{
    OpenMainWindow();
    const RCPtr<LStatusBar> bar = app->GetStatusBar();
    ASSERT_TRUE(bar);
    const RCPtr<LControl> label = bar->GetChild(u"label1");
    ASSERT_TRUE(label);
    using Kind = LFrameworkApp::StatusTextKind;
    // An own text stands between passing texts and the default: busy and ordinary texts cover it,
    // and a restore goes back to it first.
    EXPECT_EQ(app->SetStatusText(u"Why it cannot", true, Kind::Own), S_OK);
    EXPECT_EQ(Utf8(label->GetText()), "Why it cannot");
    // The second round shows that coming back once does not use the own text up.
    for (int round = 0; round < 2; ++round) {
        {
            BusyScope busy(u"Loading");
            EXPECT_EQ(Utf8(label->GetText()), "Loading");
        }
        Pump(100ms);
        EXPECT_EQ(Utf8(label->GetText()), "Why it cannot") << round;
    }
    EXPECT_EQ(app->SetStatusText(u"Working", true), S_OK);
    // Restored at once because of the true. The covering "Working" gives way to the own text and
    // not to "Ready".
    EXPECT_TRUE(Succeeded(app->RestoreStatusText(true)));
    EXPECT_EQ(Utf8(label->GetText()), "Why it cannot");
    // Setting an own text has left the default as it was, which is why clearing the own text can
    // bring "Ready" back.
    EXPECT_EQ(Utf8(bar->GetDefaultStatusText()), "Ready");
    EXPECT_EQ(app->SetStatusText(u"", true, Kind::Own), S_OK);
    EXPECT_EQ(Utf8(label->GetText()), "Ready");
    {
        // Once the own text is cleared, a busy period must end with the default and not revive the
        // earlier text.
        BusyScope busy(u"Loading");
    }
    Pump(100ms);
    EXPECT_EQ(Utf8(label->GetText()), "Ready");
}

TEST_F(AppWindowOperations, TextIsMeasuredWithTheMainWindowsRenderer)
{
    EXPECT_FALSE(app->GetMeasurementRenderer()) << "no window yet";
    OpenMainWindow();
    const RCPtr<LMeasurementRenderer> renderer = app->GetMeasurementRenderer();
    ASSERT_TRUE(renderer);
    // The cast turns the window's renderer into the type the application returns, so that both
    // sides compare the same kind of pointer.
    EXPECT_EQ(renderer.Get(), static_cast<LMeasurementRenderer*>(MainRoot()->GetRenderer().Get()));
    EXPECT_EQ(KW::GetMeasurementRenderer(), renderer) << "the fonts' and text layout's source";
}

TEST_F(AppWindowOperations, TheWindowShowsTheDrawnIcon)
{
    OpenMainWindow();
    // The property as numbers: width, height, then ARGB rows.
    const TestSupport::ToolResult icon =
        RunTool({"xprop", "-id", Id(MainRoot()), "-f", "_NET_WM_ICON", "32c", " $0+", "_NET_WM_ICON"}, Pumper());
    // Fatal, because without the tool's output the searches below would only report misleading
    // failures.
    ASSERT_EQ(icon.exitCode, 0);
    // The first two numbers are the width and height, and the third is the top left pixel, where 0
    // means fully transparent.
    EXPECT_NE(icon.output.find(" 32, 32, 0, "), std::string::npos) << icon.output.substr(0, 200)
                                                                   << ": 32 x 32, the corner left clear";
    // The property is printed in decimal, so the colour is searched for as 4280241785, which is
    // 0xFF1F4E79.
    EXPECT_NE(icon.output.find(std::to_string(0xFF1F4E79u)), std::string::npos) << "the tile's colour";
}

TEST_F(AppWindowOperations, PointerAndKeysAsTheApplicationSeesThem)
{
    OpenMainWindow();
    // The result behaves as a counter: hiding takes it from 0 to -1 and showing brings it back to
    // 0, so the two calls must be paired to leave the pointer visible.
    EXPECT_EQ(app->ShowCursor(false), -1);
    EXPECT_EQ(app->ShowCursor(true), 0);

    EXPECT_EQ(app->SetCursorPos(400, 300), S_OK);
    Pump(100ms);
    // Asks the server where the pointer is, so the check does not rest on the application's own
    // record of it.
    const TestSupport::ToolResult where = RunTool({"xdotool", "getmouselocation"}, Pumper());
    EXPECT_NE(where.output.find("x:400 y:300"), std::string::npos) << where.output;

    // xdotool moves in screen coordinates, so the offsets 30 and 40 are added to the client area's
    // corner. Both lie well inside the 320 x 200 window.
    const RectT<int> client = MainRoot()->GetScreenClientRect();
    RunTool({"xdotool", "mousemove", std::to_string(client.x + 30), std::to_string(client.y + 40)}, Pumper());
    // The wait only gives the motion event time to arrive. Its result is not used, as the
    // comparisons below decide.
    TestSupport::WaitUntil([&] { return app->GetCursorPos().x == client.x + 30; }, 10s, [] { Pump(20ms); });
    const PointT<int> point = app->GetCursorPos();
    EXPECT_EQ(point.x, client.x + 30);
    EXPECT_EQ(point.y, client.y + 40);

    bool down = false;
    bool toggled = false;
    // Each state is what the events said: waited for until they came.
    const auto shiftDown = [&] {
        // Writes to the outer down and toggled, so every wait also refreshes the values that are
        // checked afterwards.
        app->GetKeyState(0x10, down, toggled);
        return down;
    };
    RunTool({"xdotool", "keydown", "--window", Id(MainRoot()), "shift"}, Pumper());
    TestSupport::WaitUntil(shiftDown, 10s, [] { Pump(20ms); });
    EXPECT_EQ(app->GetKeyState(0x10, down, toggled), S_OK);
    EXPECT_TRUE(down);
    RunTool({"xdotool", "keyup", "--window", Id(MainRoot()), "shift"}, Pumper());
    // Waits for the opposite state: the release is an event of its own, and the key counts as held
    // until it has been handled.
    TestSupport::WaitUntil([&] { return !shiftDown(); }, 10s, [] { Pump(20ms); });
    app->GetKeyState(0x10, down, toggled);
    EXPECT_FALSE(down);

    RunTool({"xdotool", "mousedown", "1"}, Pumper());
    TestSupport::WaitUntil([&] { return app->GetMouseButtonState() == 1; }, 10s, [] { Pump(20ms); });
    // A pressed first button reads as 1, and 0 means that no button is held.
    EXPECT_EQ(app->GetMouseButtonState(), 1);
    RunTool({"xdotool", "mouseup", "1"}, Pumper());
    TestSupport::WaitUntil([&] { return app->GetMouseButtonState() == 0; }, 10s, [] { Pump(20ms); });
    EXPECT_EQ(app->GetMouseButtonState(), 0);
}

} // namespace

#include "KWFramework/Application/StartupValues.h"
#include "KWFramework/Application/Version.h"
#include "Platform/System/KeyValueStore.h"
#include "Platform/Window/WindowPlacement.h"

namespace {

// A window saved maximised opens maximised; one saved minimised opens
// normal. Only a window that can be resized is maximised. Without a window
// manager the size stays as it was: the window's state is what is checked.
TEST_F(AppWindowOperations, TheSavedShowStateIsRestored)
{
    struct Case {
        std::int32_t showCommand;
        Platform::ShowState expected;
    };
    // The fixture's main control has a fixed size and could not be maximised, so a skin with a
    // sizable one takes its place.
    RCPtrArray<LAppSkin> skins;
    RCPtrArray<LControlDescriptor> controls;
    controls.Add(Describe({u"mainControl", FixedLayout(0, 0, 320, 200), {SolidLook(0xFF000000 | kFirstSkinColour)}}));
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    skins.Add(MakeAppSkin(AppSkinName(WideString(u"Sizable")), font, nullptr, controls));
    factory->SetApplicationDescriptor(MakeApplicationDescriptor(WideString(u"App"), skins));
    ASSERT_EQ(app->SetSkin(0), S_OK);
    const Version version;
    // Built from the product's own names so that the values land in the file the application reads
    // its placement from.
    const std::string profile = Platform::KeyValueStore::ProfileFilePath(
        Utf8(version.GetCompanyName()), Utf8(version.GetProductName()));
    // The settings folder may not exist yet, and the store needs it to save.
    std::filesystem::create_directories(std::filesystem::path(profile).parent_path());
    for (const Case& c : {Case{Platform::WindowPlacement::kShowMaximized, Platform::ShowState::Maximized},
                          Case{Platform::WindowPlacement::kShowMinimized, Platform::ShowState::Normal}}) {
        SCOPED_TRACE(c.showCommand);
        Platform::WindowPlacement placement;
        placement.showCommand = c.showCommand;
        placement.SetNormalRect({100, 80, 320, 200});
        Platform::KeyValueStore store(profile);
        // Loading first keeps the other settings in the file, which saving a fresh store would
        // lose.
        store.Load();
        // The placement is filed under the window class name, where the main window looks for it
        // when it is made.
        store.Set(Utf8(WideString(GetWindowClassName())), "WP", placement.ToBytes());
        ASSERT_EQ(store.Save(), 0);
        // The placement is read as the window is made, so it has to be saved before this call.
        OpenMainWindow();
        OSWindow* window = OSWindow::FromRootWindow(MainRoot().Get());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->GetNative().IsResizable());
        EXPECT_EQ(window->GetNative().GetShowState(), c.expected);
        Screenshot("TheSavedShowStateIsRestored", "show-" + std::to_string(c.showCommand), 0, Pumper());
        // The handler is removed before its window is closed, and the next round installs it again
        // with a new window.
        Platform::EventLoop::SetIdleHandler({});
        app->CloseMainWindow();
    }
}

} // namespace

#include <fstream>

namespace {

// While the main window exists a message box is kept above the active
// root window: the desktop sees it as that window's transient. A helper
// process finds the box, notes its owner and answers it with Return.
TEST_F(AppWindowOperations, AMessageBoxIsOwnedByTheActiveWindow)
{
    OpenMainWindow();
    const std::string noted = sFolder + "/transient-for.txt";
    // The box blocks this program, so another process has to answer it. The script looks up to 100
    // times with a tenth of a second between tries, and exits with 1 if no box appears. It notes
    // the owner before pressing Return, because the property goes with the window.
    const std::string script =
        "for i in $(seq 100); do box=$(xwininfo -root -tree | awk '/\"Owner check\"/ {print $1; exit}'); "
        "[ -n \"$box\" ] && break; sleep 0.1; done; [ -n \"$box\" ] || exit 1; "
        "xprop -id \"$box\" WM_TRANSIENT_FOR > \"$1\"; xdotool windowfocus --sync \"$box\"; xdotool key Return";
    TestSupport::ProgramLaunch launch;
    // After "sh -c script" the next word becomes $0, so "answerer" only fills that place and the
    // file's path arrives as $1.
    launch.arguments = {"sh", "-c", script, "answerer", noted};
    launch.lookup = TestSupport::ProgramLookup::OnPath;
    pid_t answerer = 0;
    // Started before the box is shown, since the next call returns only when the box has been
    // answered.
    ASSERT_EQ(TestSupport::StartProgram(launch, answerer), 0);
    const std::int32_t result = app->ShowMessageBox(u"Is this box above its window?", u"Owner check", 0x4);
    // Waiting for the helper also makes sure that its file is complete before it is read.
    ASSERT_EQ(TestSupport::WaitForProgram(answerer), 0) << "no box appeared";
    EXPECT_EQ(result, 6) << "Return takes the default button, Yes";
    std::ifstream file(noted);
    const std::string transientFor((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // xprop names the window in hexadecimal.
    char hex[32];
    // Id gives a decimal number while xprop prints hexadecimal: 2097153 has to be searched for as
    // 0x200001.
    std::snprintf(hex, sizeof hex, "0x%llx", std::stoull(Id(MainRoot())));
    EXPECT_NE(transientFor.find(hex), std::string::npos) << transientFor << " (owner " << hex << ")";
}

} // namespace
