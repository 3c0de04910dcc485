// The look edit panel as the editor skin draws it, in a real window on the
// test's own X server, in both modes and after a click of real (SDL-queued)
// input; a picture of each state is kept for a person to look at.

#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/ControlBase/ImageSource.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LLookEditPanel.h"
#include "KWFramework/Controls/SkinEditor/EditorTestSupport.h"
#include "KWFramework/Controls/StandardControlsTestSupport.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "Platform/Window/EventLoop.h"
#include "Platform/Window/VideoSystem.h"
#include "Support/GuiTestSupport.h"
#include "Support/XvfbDisplay.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

using namespace StandardControlsTest;
using namespace std::chrono_literals;

// The test application with a clock that moves 40 ms each time it is read:
// the sections' growing and shrinking moves at every step, whatever the
// machine's speed, and ends at its limit.
class LookWindowApplication : public TestApplication {
public:
    std::uint32_t GetTimeMs() override
    {
        // Moves the clock before returning it, so no two reads give the same time: from 0, three
        // reads give 40, 80 and 120. Every reader moves it, so elapsed time here depends on the
        // number of reads and not on real time.
        timeMs += 40;
        return timeMs;
    }
};

// Counts the panel's notifications on the GUI thread.
class LookWindowListener : public LNotificationClient {
public:
    // Compared with an exact number in the test, so the listener must be registered after the
    // panel has been loaded.
    int changes = 0;
    // Counts whatever arrives; the filter is the id passed to RegisterWithDistributor.
    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr) override { ++changes; }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }
};

// Runs a single lookEditPanel in a real window. Display and video system live as long as the
// suite, everything else as long as one test. Because the sections move in steps, checks on their
// size go through SettleUntil and not through a single wait.
class LookPanelWindowTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 456;
    static constexpr int kHeight = 616;

    static void SetUpTestSuite()
    {
        ::setenv("LC_ALL", "C.UTF-8", 1);
        sDisplay = std::make_unique<TestSupport::XvfbDisplay>();
        std::string error;
        // Start is not tried without a running display. The result is kept for SetUp, which skips
        // the tests when it is false.
        sStarted = sDisplay->IsRunning() && Platform::VideoSystem::Start("TorvexProbe", error);
    }
    static void TearDownTestSuite()
    {
        // Stopped while the X server is still there, since the video system is connected to it.
        Platform::VideoSystem::Stop();
        sDisplay.reset();
    }

    void SetUp() override
    {
        // Skipping ends SetUp here with window and root still null; TearDown runs all the same and
        // checks both.
        if (!sStarted)
            GTEST_SKIP() << "no X server for the window test";
        Platform::EventLoop::ClearQuit();
        // Created before the skin folder is read and released after the factory.
        skinRoot = std::make_unique<EditorTest::EditorSkinRoot>();
        factory = LControlFactory::Create(u"LookPanelWindowTest");
        EditorTest::RegisterStandardClasses(factory);
        ASSERT_EQ(factory->LoadApplicationDescriptor(SkinUtils::GetSkinFolder(), 9), S_OK);
        factory->SetCurrentSkinIndex(0);
        app.factory = factory;
        // The factory is set both in the application object and as the current one; TearDown
        // clears both.
        SetCurrentControlFactory(factory);

        std::string error;
        window = OSWindow::Create(u"Look panel", {60, 40, kWidth, kHeight}, OSWindow::Style{}, error);
        ASSERT_NE(window, nullptr) << error;
        ASSERT_EQ(window->Initialize(kRendererGDI), 0);
        root = window->GetRootWindow();
        // Fetches the renderer anew at each call, so a window without a renderer, or no window at
        // all, gives null instead of a stale pointer.
        SetMeasurementRendererSource([]() -> RCPtr<LMeasurementRenderer> {
            const std::vector<LRootWindow*>& windows = GetRootWindows();
            if (windows.empty() || !windows.front()->GetRenderer())
                return nullptr;
            return RCPtr<LMeasurementRenderer>(windows.front()->GetRenderer().Get());
        });
        const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
        // Skin and panel descriptor are checked before the tree is built, so a missing one stops
        // the test here and not later at a null panel.
        ASSERT_TRUE(skin);
        const RCPtr<LControlDescriptor> panel = factory->FindTopLevelDescriptor(u"lookEditPanel", skin.Get());
        ASSERT_TRUE(panel);
        factory->CreateRootControl(top,
                                   Make({u"Framework.Panel", u"top", FixedLayout(0, 0, kWidth, kHeight),
                                         {SolidLook(0xFFD8D8D8)}, nullptr, nullptr, {panel}}),
                                   root);
        ASSERT_TRUE(top);
        root->SetRootControl(top);
        // The count is 0 on the first idle pass of a row, which is passed on to ProcessIdle as a
        // flag. The return value asks for another pass as long as some root window has work left.
        Platform::EventLoop::SetIdleHandler([](int count) {
            bool more = false;
            for (LRootWindow* each : GetRootWindows())
                if (RCPtr<LRootWindow>(each)->ProcessIdle(count == 0))
                    more = true;
            OSWindow::SyncForeignInvalidations();
            return more;
        });
        window->Show(true);
        window->RedrawWindow();
        // Runs the loop once, so that showing and the first drawing are done before a test starts
        // to measure.
        Settle();
    }
    void TearDown() override
    {
        // Removed before the tree and the window, which the handler would otherwise still visit.
        Platform::EventLoop::SetIdleHandler({});
        if (root)
            root->SetRootControl(nullptr);
        // Controls and root window are let go before Destroy, and the factory only after it.
        top = nullptr;
        root = nullptr;
        if (window != nullptr)
            window->Destroy();
        SetMeasurementRendererSource(nullptr);
        SetCurrentControlFactory(nullptr);
        app.factory = nullptr;
        factory = nullptr;
        skinRoot.reset();
    }

    // Null if the child is missing or of another class; the test asserts on it before use.
    LLookEditPanel* Panel() { return dynamic_cast<LLookEditPanel*>(top->GetChild(u"lookEditPanel").Get()); }
    LControl* Child(std::initializer_list<const char16_t*> path)
    {
        // Follows the names one level at a time from the panel down. Once a name is not found, the
        // result stays null for the rest of the path. The pointer returned holds no reference, so
        // it is good only while the tree under top exists.
        RCPtr<LControl> at = top->GetChild(u"lookEditPanel");
        for (const char16_t* name : path)
            at = at ? at->GetChild(WideString(name)) : RCPtr<LControl>();
        return at.Get();
    }

    static void Pump(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        // Unlike SettleUntil this waits for time alone and looks at no condition.
        while (std::chrono::steady_clock::now() < end)
            Platform::EventLoop::Pump(5, false);
    }
    static std::function<void()> Pumper()
    {
        return [] { Platform::EventLoop::Pump(5, false); };
    }
    static void Settle()
    {
        // Always takes the full 150 ms, even if nothing is left to do.
        const auto end = std::chrono::steady_clock::now() + 150ms;
        Platform::EventLoop::Run([&] { return std::chrono::steady_clock::now() < end; });
    }
    // Sections grow and shrink a step at each idle notification: waits
    // until the condition holds (at most 100 steps).
    bool SettleUntil(const std::function<bool()>& done)
    {
        // The condition is tested before each step, so one that already holds costs no time. One
        // that never holds gives up after 100 steps of 150 ms, about 15 seconds.
        for (int i = 0; i < 100 && !done(); ++i) {
            // Sent by hand so that each round has at least one step, whatever the event loop does
            // with its own idle passes.
            root->Notify(ConstRCPtr<LNotification>(LNotification::Create(u"NID_IDLE", nullptr)));
            Settle();
        }
        // Asked once more, because the last step may have been the one that reached the goal.
        return done();
    }
    // A control's rectangle in the window's client coordinates.
    static RectT<double> ClientRect(const LControl* control)
    {
        // Starts with the bounds inside the parent and climbs to the root, adding each parent's
        // origin and client offset and subtracting its scroll. Only x and y change; width and
        // height stay as they are.
        RectT<double> r = control->GetBounds();
        for (RCPtr<LControl> parent = control->GetParent(); parent; parent = parent->GetParent()) {
            const RectT<double> client = parent->GetLookClientRect(-1);
            const PointT<double> scroll = parent->GetScrollOffset();
            r.x += parent->GetBounds().x + client.x - scroll.x;
            r.y += parent->GetBounds().y + client.y - scroll.y;
        }
        return r;
    }
    // A click as SDL reports it, near the left of a control (a check box's box).
    void ClickNearLeftOf(const LControl* control)
    {
        const RectT<double> r = ClientRect(control);
        // The events carry the window's SDL id, by which they are matched to this window.
        const std::uint32_t id = SDL_GetWindowID(window->GetNative().GetSdlWindow());
        // Stays 8 from the left edge because the box sits there; the middle of a wide check box
        // would be its label.
        const int x = static_cast<int>(r.x + 8);
        const int y = static_cast<int>(r.y + r.height / 2);
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.windowID = id;
        move.motion.x = x;
        move.motion.y = y;
        SDL_PushEvent(&move);
        // The state field has to agree with the event type, so it is derived from it for both
        // halves of the click.
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event{};
            event.type = type;
            event.button.windowID = id;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = x;
            event.button.y = y;
            SDL_PushEvent(&event);
        }
        // Nothing has been handled up to here; the queued events are delivered while this runs.
        Settle();
    }
    void Shoot(const std::string& state)
    {
        // Draws the present state first, then leaves 50 ms for it to appear on the display.
        window->RedrawWindow();
        Pump(50ms);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together keep pictures of different tests apart, and the state tells
        // those of one test apart.
        const std::string test = std::string(info->test_suite_name()) + "." + info->name();
        EXPECT_FALSE(TestSupport::Screenshot(test, state, window->GetWindowHandle(), Pumper()).empty()) << state;
    }

    static inline std::unique_ptr<TestSupport::XvfbDisplay> sDisplay;
    static inline bool sStarted = false;
    std::unique_ptr<EditorTest::EditorSkinRoot> skinRoot;
    // Its clock runs on by itself with each read, so the tests need no call to advance it.
    LookWindowApplication app;
    RCPtr<LControlFactory> factory;
    OSWindow* window = nullptr;
    RCPtr<LRootWindow> root;
    RCPtr<LControl> top;
};

RCPtr<LDockedPart> LookWindowClientPart(std::uint32_t argb, std::int32_t inset)
{
    ColorRGBA colour;
    colour.FromARGB(argb);
    DockedPartLayout layout;
    layout.sideMask = 15;
    layout.left = inset;
    layout.top = inset;
    // Right and bottom count from the far edges, so they are negative for an inset: 3 gives 3, 3,
    // -3, -3 and an equal border on all sides.
    layout.right = -inset;
    layout.bottom = -inset;
    return MakeDockedPart(MakePartFromColorizer(MakeColorizer(colour), 8, 8, 0, 1.0f, ImageSource()), layout);
}

RCPtr<LLookTextDescriptor> LookWindowText(std::uint32_t argb)
{
    ColorRGBA colour;
    colour.FromARGB(argb);
    LookTextBox box;
    box.xNearAbsolute = 4;
    // The far edge is a share of the width plus an offset: at a width of 100 it lies at 100 - 4 =
    // 96. The vertical pair works alike with 2, so a height of 20 ends at 18.
    box.xFarRelative = 1.0f;
    box.xFarAbsolute = -4;
    box.xAlignment = 0.5f;
    box.yNearAbsolute = 2;
    box.yFarRelative = 1.0f;
    box.yFarAbsolute = -2;
    box.yAlignment = 0.5f;
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    font->SetFamily(WideString(u"DejaVu Sans"));
    font->SetSize(11.0f);
    return RCPtr<LLookTextDescriptor>(new LLookTextDescriptor(
        box, MakePartFromColorizer(MakeColorizer(colour), 4, 4, 0, 1.0f, ImageSource()), font.Get()));
}

// Takes one panel through three states in a row: base mode, override mode, and override mode with
// the text switched off. Each state builds on the one before, so the order of the blocks matters.
TEST_F(LookPanelWindowTest, BothModesShowTheirSectionsAndAClickSwitchesTheTextOff)
{
    LLookEditPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    // The look has a client area but no text, which is what keeps the text section closed in the
    // first part.
    const RCPtr<LLookDescriptor> entry =
        LLookDescriptor::Create(MakeLookDescriptorBase(LookWindowClientPart(0xFF336699u, 2), nullptr, nullptr));
    ASSERT_TRUE(entry);

    // Base mode: no override buttons; the text section closed for a look
    // without text.
    ASSERT_EQ(panel->SetLook(entry, false, nullptr), 0);
    // Both pointers are fetched once and used through all three states.
    auto* overrideClient = Child({u"panelClientAreaDefinition", u"panelHeader", u"buttonOverrideClientAreaDefinition"});
    auto* editText = Child({u"panelTextDescriptor", u"panelEditTextDescriptor"});
    ASSERT_TRUE(overrideClient && editText);
    // In base mode the button is not removed but shrunk to width 0, so its width is what gets
    // checked.
    EXPECT_TRUE(SettleUntil([&] {
        return overrideClient->GetBounds().width == 0.0 && editText->GetBounds().height == 0.0;
    }));
    Shoot("base-without-text");

    // Override mode with all three overridden: everything open.
    entry->SetParts(LookWindowClientPart(0xFF993366u, 3), nullptr, LookWindowText(0xFFFF0000u));
    ASSERT_EQ(panel->SetLook(entry, true, nullptr), 0);
    // 100 and 372 are the sizes of the fully open button and section; waiting for the exact values
    // means the growth has ended.
    EXPECT_TRUE(SettleUntil([&] {
        return overrideClient->GetBounds().width == 100.0 && editText->GetBounds().height == 372.0;
    }));
    Shoot("override-with-text");

    // A click on "Shown" switches the text off: one report, the section
    // closes and the copy button goes.
    RCPtr<LookWindowListener> listener(new LookWindowListener());
    // Registered after both SetLook calls, so only the click can raise the count.
    listener->RegisterWithDistributor(RCPtr<LNotificationDistributor>(panel), u"NID_VALUE_CHANGE");
    auto* shown = dynamic_cast<LButton*>(Child({u"panelTextDescriptor", u"panelHeader", u"buttonIsEnabled"}));
    auto* copy = Child({u"panelTextDescriptor", u"panelHeader", u"buttonCopyToAllOtherLooks"});
    ASSERT_TRUE(shown && copy);
    // The text loaded above must have switched this on, or the click would turn it on instead of
    // off.
    ASSERT_TRUE(shown->IsOn());
    ClickNearLeftOf(shown);
    EXPECT_FALSE(shown->IsOn());
    // Checked before the section is stepped closed, right after the click has been handled.
    EXPECT_EQ(listener->changes, 1);
    EXPECT_TRUE(SettleUntil([&] { return editText->GetBounds().height == 0.0; }));
    // The copy button is hidden through its layout flag, so its bounds would not tell.
    EXPECT_FALSE(copy->GetLayout()->visible);
    // Writes the panel's state back into the same entry it was loaded from.
    EXPECT_EQ(panel->ApplyToLookDescriptor(entry), 0);
    // Compares addresses: switched-off text is the one shared object from GetNoText, so a separate
    // descriptor without text would not pass.
    EXPECT_EQ(entry->GetTextOverride().Get(), LLookTextDescriptor::GetNoText().Get());
    Shoot("override-text-off");
}

} // namespace
