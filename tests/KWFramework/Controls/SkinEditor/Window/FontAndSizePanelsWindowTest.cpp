// The font selection panel and the placement panels as the editor skin
// draws them, in a real window on the test's own X server, with a click of
// real (SDL-queued) input; a picture of each state is kept for a person to
// look at.

#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LFontSelectionPanel.h"
#include "KWFramework/Controls/LSizeOrPositionPanel.h"
#include "KWFramework/Controls/SkinEditor/EditorTestSupport.h"
#include "KWFramework/Controls/StandardControlsTestSupport.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "Platform/Window/EventLoop.h"
#include "Platform/Window/VideoSystem.h"
#include "Support/GuiTestSupport.h"
#include "Support/XvfbDisplay.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace StandardControlsTest;
using namespace std::chrono_literals;

// Counts the panels' notifications on the GUI thread.
class PanelsWindowListener : public LNotificationClient {
public:
    // Read directly by the test; it starts at zero for a listener made after the panels are
    // filled, so their loading is not part of the count.
    int changes = 0;
    // Looks at neither argument: which notifications arrive is settled by the id given at
    // registration.
    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr) override { ++changes; }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }
};

// Shares one X display and one video system across the suite, while each test gets its own
// factory, window and control tree. SetUp builds these in order of dependence and TearDown takes
// them apart again, also after a SetUp that stopped halfway.
class FontAndSizePanelsWindowTest : public ::testing::Test {
protected:
    // The right column starts at 356 and is 336 wide, so it ends at 692 and leaves a margin of 8.
    static constexpr int kWidth = 700;
    // The lowest holder ends at 192 + 60 = 252, which leaves 20 below it.
    static constexpr int kHeight = 272;

    static void SetUpTestSuite()
    {
        ::setenv("LC_ALL", "C.UTF-8", 1);
        sDisplay = std::make_unique<TestSupport::XvfbDisplay>();
        std::string error;
        // The order matters: the video system is started only once the display runs. A false
        // result makes the tests skip in SetUp instead of failing.
        sStarted = sDisplay->IsRunning() && Platform::VideoSystem::Start("TorvexProbe", error);
    }
    static void TearDownTestSuite()
    {
        // The video system is a client of the X server, so it stops before the display goes away.
        Platform::VideoSystem::Stop();
        sDisplay.reset();
    }

    void SetUp() override
    {
        // GTEST_SKIP leaves SetUp and the test body is not run, but googletest still calls
        // TearDown, which therefore has to cope with a null root and window.
        if (!sStarted)
            GTEST_SKIP() << "no X server for the window test";
        // The event loop is shared by the whole process, so a quit request from earlier must not
        // reach this test.
        Platform::EventLoop::ClearQuit();
        // Has to outlive the factory, which loads from the skin folder; TearDown resets it last.
        skinRoot = std::make_unique<EditorTest::EditorSkinRoot>();
        factory = LControlFactory::Create(u"FontAndSizePanelsWindowTest");
        EditorTest::RegisterStandardClasses(factory);
        ASSERT_EQ(factory->LoadApplicationDescriptor(SkinUtils::GetSkinFolder(), 9), S_OK);
        factory->SetCurrentSkinIndex(0);
        app.factory = factory;
        SetCurrentControlFactory(factory);

        std::string error;
        window = OSWindow::Create(u"Font and placement panels", {60, 50, kWidth, kHeight}, OSWindow::Style{}, error);
        ASSERT_NE(window, nullptr) << error;
        ASSERT_EQ(window->Initialize(kRendererGDI), 0);
        root = window->GetRootWindow();
        // Looks up the first root window at each call instead of holding a renderer. It answers
        // null while there is no window or no renderer, and it keeps nothing alive past the test.
        SetMeasurementRendererSource([]() -> RCPtr<LMeasurementRenderer> {
            const std::vector<LRootWindow*>& windows = GetRootWindows();
            if (windows.empty() || !windows.front()->GetRenderer())
                return nullptr;
            return RCPtr<LMeasurementRenderer>(windows.front()->GetRenderer().Get());
        });
        // The four panels side by side, each in a holder of its size.
        const auto holder = [&](const char16_t* name, const char16_t* panel, double x, double y, double height) {
            // The holders differ in place and height but share the width 336. The holder has a
            // name of its own, and the panel inside keeps the name by which Panel finds it.
            return Make({u"Framework.Panel", name, FixedLayout(x, y, 336, height), {SolidLook(0xFFECECEC)}, nullptr,
                         nullptr, {EditorPanel(panel)}});
        };
        // The right column is stacked with gaps of 6: 8 + 86 = 94, next at 100; 100 + 86 = 186,
        // next at 192.
        std::vector<RCPtr<LControlDescriptor>> holders = {
            holder(u"holderFont", u"fontSelectionPanel", 8, 8, 164),
            holder(u"holderPosition", u"positionPanel", 356, 8, 86),
            holder(u"holderSize", u"sizePanel", 356, 100, 86),
            holder(u"holderLimit", u"minMaxSizePanel", 356, 192, 60),
        };
        factory->CreateRootControl(top,
                                   Make({u"Framework.Panel", u"top", FixedLayout(0, 0, kWidth, kHeight),
                                         {SolidLook(0xFFD8D8D8)}, nullptr, nullptr, holders}),
                                   root);
        ASSERT_TRUE(top);
        root->SetRootControl(top);
        // Gives every root window its turn, even after one has asked for more, and returns true if
        // at least one did. The temporary RCPtr holds a reference to the window while its idle
        // work runs.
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
        Settle();
    }
    void TearDown() override
    {
        // The idle handler goes first, so that no idle pass walks the root windows while they are
        // being taken down.
        Platform::EventLoop::SetIdleHandler({});
        if (root)
            root->SetRootControl(nullptr);
        // The test's own references to the controls and the root window are dropped before the
        // window is destroyed.
        top = nullptr;
        root = nullptr;
        if (window != nullptr)
            window->Destroy();
        // These settings are global and would otherwise reach into the next test with a factory
        // that is gone.
        SetMeasurementRendererSource(nullptr);
        SetCurrentControlFactory(nullptr);
        app.factory = nullptr;
        factory = nullptr;
        skinRoot.reset();
    }

    RCPtr<LControlDescriptor> EditorPanel(const char16_t* name)
    {
        // The panels come from the framework's skinning skin, not from the application skin loaded
        // in SetUp. Without that skin the result is null.
        const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
        return skin ? factory->FindTopLevelDescriptor(WideString(name), skin.Get()) : nullptr;
    }
    template <class T>
    T* Panel(const char16_t* name)
    {
        // Searches the direct children of top. Three of the panels have the same class, so the
        // name decides and the cast only guards the type. The pointer returned is owned by the
        // control tree and must not be used after TearDown.
        const LControl::ChildControlList& holders = top->GetChildren();
        for (std::uint32_t i = 0; i < holders.GetCount(); ++i)
            if (T* panel = dynamic_cast<T*>(holders.GetAt(i)->GetChild(WideString(name)).Get()))
                return panel;
        return nullptr;
    }

    static void Pump(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        // The time is checked between slices, so the wait can run slightly over.
        while (std::chrono::steady_clock::now() < end)
            Platform::EventLoop::Pump(5, false);
    }
    static std::function<void()> Pumper()
    {
        // Lets the screenshot helper turn the event loop by itself.
        return [] { Platform::EventLoop::Pump(5, false); };
    }
    static void Settle()
    {
        // This is real time. It does not move the test application's clock, so a growth on that
        // clock also needs app.Advance.
        const auto end = std::chrono::steady_clock::now() + 150ms;
        Platform::EventLoop::Run([&] { return std::chrono::steady_clock::now() < end; });
    }
    // A control's rectangle in the window's client coordinates.
    static RectT<double> ClientRect(const LControl* control)
    {
        // Bounds are relative to the parent's client area, so each ancestor adds its own origin
        // and its client offset and takes off its scroll. For example, x 10 in a parent at 8 with
        // a client offset of 2, scrolled by 5, gives 10 + 8 + 2 - 5 = 15.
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
        const std::uint32_t id = SDL_GetWindowID(window->GetNative().GetSdlWindow());
        // For a control at x 20, y 30 with height 18 this gives the point 28, 39.
        const int x = static_cast<int>(r.x + 8);
        const int y = static_cast<int>(r.y + r.height / 2);
        SDL_Event move{};
        // The pointer is moved to the spot before the button goes down, as with a real mouse.
        move.type = SDL_MOUSEMOTION;
        move.motion.windowID = id;
        move.motion.x = x;
        move.motion.y = y;
        SDL_PushEvent(&move);
        // Press and release are both queued before Settle runs the loop, and SDL delivers them in
        // that order.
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
        Settle();
    }
    void Shoot(const std::string& state)
    {
        window->RedrawWindow();
        // Gives the redraw time to reach the X server before the picture is taken.
        Pump(50ms);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string test = std::string(info->test_suite_name()) + "." + info->name();
        // An empty result means no picture was made. That fails the test but lets the remaining
        // checks run.
        EXPECT_FALSE(TestSupport::Screenshot(test, state, window->GetWindowHandle(), Pumper()).empty()) << state;
    }

    static inline std::unique_ptr<TestSupport::XvfbDisplay> sDisplay;
    static inline bool sStarted = false;
    std::unique_ptr<EditorTest::EditorSkinRoot> skinRoot;
    TestApplication app;
    RCPtr<LControlFactory> factory;
    // A plain pointer: the window is ended through Destroy in TearDown, not by the fixture's
    // destructor.
    OSWindow* window = nullptr;
    RCPtr<LRootWindow> root;
    RCPtr<LControl> top;
};

RCPtr<LFontDescriptor> WindowFont(const char16_t* family, std::int32_t style, float size, std::int32_t x,
                                  std::int32_t y)
{
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    font->SetFamily(WideString(family));
    font->SetStyle(style);
    font->SetSize(size);
    font->SetXOverflow(x);
    font->SetYOverflow(y);
    return font;
}

TEST_F(FontAndSizePanelsWindowTest, PanelsShowTheirRecordsAndAClickTurnsAnOverrideOff)
{
    auto* font = Panel<LFontSelectionPanel>(u"fontSelectionPanel");
    auto* position = Panel<LSizeOrPositionPanel>(u"positionPanel");
    auto* size = Panel<LSizeOrPositionPanel>(u"sizePanel");
    auto* limit = Panel<LSizeOrPositionPanel>(u"minMaxSizePanel");
    ASSERT_TRUE(font && position && size && limit);

    // The first record is the one read back at the end: its style 1 must survive the click, while
    // its family is emptied.
    ASSERT_EQ(font->SetFont(WindowFont(u"DejaVu Sans Mono", 1, 0.0f, 2, -1), WindowFont(u"DejaVu Sans", 0, 9.0f, 0, 0),
                            WindowFont(u"DejaVu Serif", 2, 12.0f, 1, 1), false),
              S_OK);
    // Holds both names that the position and size records below refer to.
    StringArray siblings;
    siblings.Add(WideString(u"labelTitle"));
    siblings.Add(WideString(u"buttonApply"));
    PositionSpec at;
    at.kind = PositionSibling;
    at.name = WideString(u"labelTitle");
    at.anchor = 0.5f;
    at.relOffset = 0.25f;
    at.absOffset = 12;
    at.docked = true;
    ASSERT_EQ(position->SetPosition(at, siblings, false), S_OK);
    SizeSpec extent;
    // A sibling kind is what opens the sizeToSibTypePanel section measured below.
    extent.kind = SizeSiblingWidth;
    extent.name = WideString(u"buttonApply");
    extent.absOffset = -4;
    extent.relOffset = 1.0f;
    ASSERT_EQ(size->SetSize(extent, siblings, false), S_OK);
    SizeLimitSpec most;
    most.named = true;
    most.name = WideString(u"Children");
    most.absOffset = 8;
    ASSERT_EQ(limit->SetMinMaxSize(most, siblings), S_OK);
    // The sibling measures grow open on the application clock; a growth
    // ends at an idle pass that finds the clock where it was, so the clock
    // moves once by more than the section's height.
    const RCPtr<LControl>& measures = size->GetChild(WideString(u"sizeToSibTypePanel"));
    app.Advance(100);
    Settle();
    // The clock moved by 100, so exactly 24 also shows that the growth stops at the section's full
    // height.
    EXPECT_EQ(24.0, measures->GetBounds().height);
    Shoot("loaded");

    RCPtr<PanelsWindowListener> listener(new PanelsWindowListener());
    // Registered only now and only with the font panel, so the setters above do not count.
    listener->RegisterWithDistributor(RCPtr<LNotificationDistributor>(font), u"NID_VALUE_CHANGE");
    auto* name = dynamic_cast<LButton*>(font->GetChild(WideString(u"buttonOverrideFontName")).Get());
    ASSERT_NE(name, nullptr);
    // The override is on because the record loaded above names a family; the click can only turn
    // it off from this state.
    ASSERT_TRUE(name->IsOn());
    ClickNearLeftOf(name);
    EXPECT_FALSE(name->IsOn());
    auto* family = dynamic_cast<LComboBox*>(font->GetChild(WideString(u"comboBoxFont")).Get());
    ASSERT_NE(family, nullptr);
    EXPECT_FALSE(family->IsEnabled(false));
    // At least one report is required; the exact number is left open.
    EXPECT_GE(listener->changes, 1);
    RCPtr<LFontDescriptor> back;
    // Starts as true so that the false expected below must have been written by GetFont.
    bool fromParent = true;
    font->GetFont(back, fromParent);
    // An empty family is how the record says that the family is no longer overridden.
    EXPECT_TRUE(back->GetFamily().IsEmpty());
    EXPECT_EQ(1, back->GetStyle());
    EXPECT_FALSE(fromParent);
    Shoot("family-inherited");
}

} // namespace
