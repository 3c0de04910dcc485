// The control editor's list panels (child controls, string table, creation
// parameters) as the editor skin draws them, in a real window on the test's
// own X server, with real (SDL-queued) clicks on the language choice; a
// picture of each state is kept for a person to look at.

#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/Controls/LCheckedComboBox.h"
#include "KWFramework/Controls/LCheckedListBox.h"
#include "KWFramework/Controls/LCheckedListBoxItem.h"
#include "KWFramework/Controls/LControlEditStringPropertyPanel.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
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

// Puts three list panels of the editor skin into one 904 x 544 window, fills them with data and
// works one of them by mouse. The X display and the video system are started once for the suite,
// while the skin root, factory, window and control tree are built anew in SetUp and taken apart in
// TearDown. The test finds the panels by name, loads them and clicks through events pushed onto
// SDL's queue. Those events take effect only when the event loop runs, so clicks and loading are
// followed by a settling run before results are read or a picture is taken.
class StringPanelsWindowTest : public ::testing::Test {
protected:
    // Room for two columns and two rows of 440 x 260 holders with a margin of 8: 456 + 440 + 8 =
    // 904 and 276 + 260 + 8 = 544.
    static constexpr int kWidth = 904;
    static constexpr int kHeight = 544;

    static void SetUpTestSuite()
    {
        ::setenv("LC_ALL", "C.UTF-8", 1);
        // The display has to run before the video system starts, since that connects to it. If
        // either fails, sStarted stays false and SetUp skips the test.
        sDisplay = std::make_unique<TestSupport::XvfbDisplay>();
        std::string error;
        sStarted = sDisplay->IsRunning() && Platform::VideoSystem::Start("TorvexProbe", error);
    }
    static void TearDownTestSuite()
    {
        // Reverse order of the start: the video system lets go of the X server before the server
        // itself is dropped.
        Platform::VideoSystem::Stop();
        sDisplay.reset();
    }

    void SetUp() override
    {
        if (!sStarted)
            GTEST_SKIP() << "no X server for the window test";
        // The quit flag belongs to the event loop, not to this fixture, so one set earlier would
        // otherwise carry over into this test.
        Platform::EventLoop::ClearQuit();
        skinRoot = std::make_unique<EditorTest::EditorSkinRoot>();
        factory = LControlFactory::Create(u"StringPanelsWindowTest");
        EditorTest::RegisterStandardClasses(factory);
        ASSERT_EQ(factory->LoadApplicationDescriptor(SkinUtils::GetSkinFolder(), 9), S_OK);
        factory->SetCurrentSkinIndex(0);
        app.factory = factory;
        SetCurrentControlFactory(factory);

        std::string error;
        window = OSWindow::Create(u"List panels", {60, 50, kWidth, kHeight}, OSWindow::Style{}, error);
        ASSERT_NE(window, nullptr) << error;
        ASSERT_EQ(window->Initialize(kRendererGDI), 0);
        root = window->GetRootWindow();
        // The window is looked up at each call rather than captured, so the source holds no
        // reference that would outlive it. With no window, or one without a renderer, it answers
        // null.
        SetMeasurementRendererSource([]() -> RCPtr<LMeasurementRenderer> {
            const std::vector<LRootWindow*>& windows = GetRootWindows();
            if (windows.empty() || !windows.front()->GetRenderer())
                return nullptr;
            return RCPtr<LMeasurementRenderer>(windows.front()->GetRenderer().Get());
        });
        // The three panels, each in a holder of its size.
        const auto holder = [&](const char16_t* name, const char16_t* panel, double x, double y) {
            return Make({u"Framework.Panel", name, FixedLayout(x, y, 440, 260), {SolidLook(0xFFECECEC)}, nullptr,
                         nullptr, {EditorPanel(panel)}});
        };
        std::vector<RCPtr<LControlDescriptor>> holders = {
            holder(u"holderChildren", u"childViewPanel", 8, 8),
            holder(u"holderStrings", u"stringEditPanel", 456, 8),
            holder(u"holderParams", u"createParamsEditPanel", 8, 276),
        };
        factory->CreateRootControl(top,
                                   Make({u"Framework.Panel", u"top", FixedLayout(0, 0, kWidth, kHeight),
                                         {SolidLook(0xFFD8D8D8)}, nullptr, nullptr, holders}),
                                   root);
        ASSERT_TRUE(top);
        root->SetRootControl(top);
        // Each root window gets its idle pass even after another has asked for more, so the result
        // is gathered in a flag instead of returned early. The RCPtr keeps a window alive through
        // its own pass.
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
        // The idle handler goes first because it walks the root windows being taken down. The null
        // checks below matter: GoogleTest runs TearDown after a skipped or failed SetUp too, when
        // root and window may never have been set.
        Platform::EventLoop::SetIdleHandler({});
        if (root)
            root->SetRootControl(nullptr);
        top = nullptr;
        root = nullptr;
        if (window != nullptr)
            window->Destroy();
        SetMeasurementRendererSource(nullptr);
        SetCurrentControlFactory(nullptr);
        app.factory = nullptr;
        factory = nullptr;
        // Made before the factory loaded its skins, so released after the factory reference is
        // gone.
        skinRoot.reset();
    }

    RCPtr<LControlDescriptor> EditorPanel(const char16_t* name)
    {
        const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
        return skin ? factory->FindTopLevelDescriptor(WideString(name), skin.Get()) : nullptr;
    }
    template <class T>
    T* Panel(const char16_t* name)
    {
        // Each holder is asked for a child of that name. A missing child and one of another type
        // both give null from the cast, so the search moves on to the next holder. The raw pointer
        // returned is good only while top keeps the tree alive.
        const LControl::ChildControlList& holders = top->GetChildren();
        for (std::uint32_t i = 0; i < holders.GetCount(); ++i)
            if (T* panel = dynamic_cast<T*>(holders.GetAt(i)->GetChild(WideString(name)).Get()))
                return panel;
        return nullptr;
    }

    static void Pump(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end)
            Platform::EventLoop::Pump(5, false);
    }
    static std::function<void()> Pumper()
    {
        return [] { Platform::EventLoop::Pump(5, false); };
    }
    static void Settle()
    {
        // The condition tells the loop to go on, not to stop: it is true for 150 ms, then ends the
        // run.
        const auto end = std::chrono::steady_clock::now() + 150ms;
        Platform::EventLoop::Run([&] { return std::chrono::steady_clock::now() < end; });
    }
    // A control's rectangle in the window's client coordinates.
    static RectT<double> ClientRect(const LControl* control)
    {
        // Bounds are relative to the parent, so each ancestor adds its position and client inset
        // and takes off its scroll offset. A control at x 10 in a parent at 8, with inset 2 and
        // scrolled by 5, lies at 10 + 8 + 2 - 5 = 15.
        RectT<double> r = control->GetBounds();
        for (RCPtr<LControl> parent = control->GetParent(); parent; parent = parent->GetParent()) {
            const RectT<double> client = parent->GetLookClientRect(-1);
            const PointT<double> scroll = parent->GetScrollOffset();
            r.x += parent->GetBounds().x + client.x - scroll.x;
            r.y += parent->GetBounds().y + client.y - scroll.y;
        }
        return r;
    }
    // A click as SDL reports it, dx pixels from the left of a control,
    // half-way down.
    void ClickInside(const LControl* control, double dx)
    {
        const RectT<double> r = ClientRect(control);
        const std::uint32_t id = SDL_GetWindowID(window->GetNative().GetSdlWindow());
        const int x = static_cast<int>(r.x + dx);
        const int y = static_cast<int>(r.y + r.height / 2);
        // The pointer is moved onto the control first, so that the press arrives with the pointer
        // already there.
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.windowID = id;
        move.motion.x = x;
        move.motion.y = y;
        SDL_PushEvent(&move);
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
        // SDL_PushEvent only queues. Without this run the caller would check the state from before
        // the click.
        Settle();
    }
    void Shoot(const std::string& state)
    {
        // Drawing and then pumping gives the window's output time to reach the X server before the
        // picture is taken.
        window->RedrawWindow();
        Pump(50ms);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string test = std::string(info->test_suite_name()) + "." + info->name();
        EXPECT_FALSE(TestSupport::Screenshot(test, state, window->GetWindowHandle(), Pumper()).empty()) << state;
    }

    static inline std::unique_ptr<TestSupport::XvfbDisplay> sDisplay;
    static inline bool sStarted = false;
    std::unique_ptr<EditorTest::EditorSkinRoot> skinRoot;
    TestApplication app;
    RCPtr<LControlFactory> factory;
    // Not reference counted, unlike root and top: TearDown ends it with Destroy.
    OSWindow* window = nullptr;
    RCPtr<LRootWindow> root;
    RCPtr<LControl> top;
};


TEST_F(StringPanelsWindowTest, PanelsShowTheirListsAndAClickedLanguageLeavesTheDescription)
{
    // All three panels are of one class, so only the name tells them apart.
    auto* children = Panel<LControlEditStringPropertyPanel>(u"childViewPanel");
    auto* strings = Panel<LControlEditStringPropertyPanel>(u"stringEditPanel");
    auto* params = Panel<LControlEditStringPropertyPanel>(u"createParamsEditPanel");
    ASSERT_TRUE(children && strings && params);

    const RCPtr<LApplicationDescriptor> description = factory->GetApplicationDescriptor();
    const RCPtr<LControlDescriptor> main =
        factory->FindTopLevelDescriptor(u"mainControl", description->mAppSkins.GetAt(0).Get());
    ASSERT_TRUE(main);
    ASSERT_EQ(children->SetChildControls(main), S_OK);
    ASSERT_EQ(strings->SetLanguages(description, AppSkinName(u"Default")), S_OK);
    // One entry of each of four types, which makes the four rows expected below.
    const RCPtr<LCreateParamTable> table = MakeCreateParamTable(CreateParamMap());
    table->SetEntry(u"AUTO_VALUE_SET", u"True", CreateParamBoolean);
    table->SetEntry(u"DECIMAL_PLACES", u"2", CreateParamInteger);
    table->SetEntry(u"INCREMENT", u"0.500000", CreateParamReal);
    table->SetEntry(u"TOOLTIP", u"Hello", CreateParamString);
    ASSERT_EQ(params->SetCreateParams(table), S_OK);
    Settle();
    EXPECT_EQ(children->GetList()->GetItemCount(), 3u);
    EXPECT_GT(strings->GetList()->GetItemCount(), 0u);
    EXPECT_EQ(params->GetList()->GetItemCount(), 4u);
    Shoot("loaded");

    // The language list drops open under its box; French's check box is
    // clicked off.
    const RCPtr<LCheckedComboBox>& languages = strings->GetLanguageCombo();
    ClickInside(languages.Get(), 40);
    ASSERT_TRUE(languages->IsDroppedDown());
    const RCPtr<LCheckedListBox> list = languages->GetCheckedListBox();
    // The list keeps item numbers and item controls apart, so item 1 must be turned into a control
    // position. A negative position would mean no control to click, hence the check before it is
    // used.
    const std::int32_t position = list->GetItemControlIndex(1);
    ASSERT_GE(position, 0);
    const RCPtr<LCheckedListBoxItem> french = list->GetCheckedItemControl(position);
    ASSERT_TRUE(french);
    Shoot("languages-open");
    ClickInside(french->GetChild(u"checkBox").Get(), 8);
    EXPECT_FALSE(list->IsItemChecked(1));
    // Read back from the same description that SetLanguages was given: the click has to change
    // that object, not just the check box. The comparison covers the order of the remaining
    // locales too.
    std::vector<std::uint32_t> locales;
    for (std::uint32_t i = 0; i < description->mLocales.GetCount(); ++i)
        locales.push_back(description->mLocales.GetAt(i));
    EXPECT_EQ(locales, (std::vector<std::uint32_t>{31748, 9}));
    Shoot("french-unchecked");
}

} // namespace
