#pragma once

// The fixtures of the skin editor's window tests, each suite on an X server
// of its own:
// - PanelWindowFixture: editor panels made from the editor skin's
//   descriptions in a window of their own, over the test application;
// - EditorAppFixture: the editor's application with a main window made from
//   the editor skin's "mainControl", its idle passes run by an IdleScript.

#include "KWFramework/Application/LApplicationBase.h"
#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"
#include "KWFramework/Controls/StandardControlsTestSupport.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "Platform/Window/EventLoop.h"
#include "Support/EditorDriver.h"
#include "Support/GuiTestSupport.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace EditorTest {

// The window of the panels: its top control, a panel of the window's size,
// holds what the suite's TopChildren gives.
template <class App = StandardControlsTest::TestApplication>
class PanelWindowFixture : public ::testing::Test {
protected:
    // The factory's name, the window's title and its client rectangle.
    PanelWindowFixture(const char16_t* factoryName, const char16_t* title, const KW::RectT<int>& rect)
        : mFactoryName(factoryName), mTitle(title), mRect(rect)
    {
    }

    static void SetUpTestSuite() { sSuite.StartWithVideo(); }
    static void TearDownTestSuite() { sSuite.Stop(); }

    void SetUp() override
    {
        using namespace StandardControlsTest;
        ASSERT_TRUE(sSuite.Started()) << sSuite.Failure();
        Platform::EventLoop::ClearQuit();
        skinRoot = std::make_unique<EditorSkinRoot>();
        factory = LControlFactory::Create(mFactoryName);
        RegisterStandardClasses(factory);
        ASSERT_EQ(factory->LoadApplicationDescriptor(SkinUtils::GetSkinFolder(), 9), S_OK);
        factory->SetCurrentSkinIndex(0);
        app.factory = factory;
        SetCurrentControlFactory(factory);

        std::string error;
        window = OSWindow::Create(mTitle, mRect, OSWindow::Style{}, error);
        ASSERT_NE(window, nullptr) << error;
        ASSERT_EQ(window->Initialize(kRendererGDI), 0);
        root = window->GetRootWindow();
        TestSupport::MeasureWithFirstWindow();
        std::vector<RCPtr<LControlDescriptor>> children;
        TopChildren(children);
        if (::testing::Test::HasFatalFailure())
            return;
        factory->CreateRootControl(top,
                                   Make({u"Framework.Panel", u"top", FixedLayout(0, 0, mRect.width, mRect.height),
                                         {SolidLook(0xFFD8D8D8)}, nullptr, nullptr, children}),
                                   root);
        ASSERT_TRUE(top);
        root->SetRootControl(top);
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
        TestSupport::CloseTestWindow(root, top, window);
        KW::SetMeasurementRendererSource(nullptr);
        SetCurrentControlFactory(nullptr);
        app.factory = nullptr;
        factory = nullptr;
        skinRoot.reset();
    }

    // The descriptions of the top control's children (the factory and the
    // window are made by then).
    virtual void TopChildren(std::vector<RCPtr<LControlDescriptor>>& children) = 0;

    // The editor skin's top-level description of that name.
    RCPtr<LControlDescriptor> EditorPanel(const char16_t* name)
    {
        const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
        return skin ? factory->FindTopLevelDescriptor(WideString(name), skin.Get()) : nullptr;
    }

    // A holder of that rectangle with the editor skin's panel of that name.
    RCPtr<LControlDescriptor> Holder(const char16_t* name, const char16_t* panel, const KW::RectT<double>& rect)
    {
        using namespace StandardControlsTest;
        return Make({u"Framework.Panel", name, FixedLayout(rect.x, rect.y, rect.width, rect.height),
                     {SolidLook(0xFFECECEC)}, nullptr, nullptr, {EditorPanel(panel)}});
    }
    // The panel of that name in one of the top control's holders.
    template <class T>
    T* Panel(const char16_t* name)
    {
        const LControl::ChildControlList& holders = top->GetChildren();
        for (std::uint32_t i = 0; i < holders.GetCount(); ++i)
            if (T* panel = dynamic_cast<T*>(holders.GetAt(i)->GetChild(WideString(name)).Get()))
                return panel;
        return nullptr;
    }

    static void Pump(std::chrono::milliseconds time) { TestSupport::PumpFor(time); }
    static std::function<void()> Pumper() { return TestSupport::Pumper(); }
    static void Settle() { TestSupport::RunFor(std::chrono::milliseconds(150)); }
    // A control's rectangle in the window's client coordinates.
    static RectT<double> ClientRect(const LControl* control) { return TestSupport::ClientRectOf(control); }
    // A click as SDL reports it, dx pixels from the left of a control,
    // half-way down, then time for the window to take it.
    void ClickInside(const LControl* control, double dx)
    {
        const RectT<double> r = ClientRect(control);
        TestSupport::PushClick(SDL_GetWindowID(window->GetNative().GetSdlWindow()), static_cast<int>(r.x + dx),
                               static_cast<int>(r.y + r.height / 2));
        Settle();
    }
    // A click near the left of a control (a check box's box).
    void ClickNearLeftOf(const LControl* control) { ClickInside(control, 8); }
    // A picture of the window, named after the state.
    void Shoot(const std::string& state)
    {
        EXPECT_FALSE(TestSupport::ShootAfterRepaint(*window, TestSupport::SuiteAndTestName(), state).empty())
            << state;
    }

    static inline TestSupport::SuiteDisplay sSuite;
    std::unique_ptr<EditorSkinRoot> skinRoot;
    App app;
    RCPtr<LControlFactory> factory;
    OSWindow* window = nullptr;
    RCPtr<LRootWindow> root;
    RCPtr<LControl> top;

private:
    const char16_t* mFactoryName;
    const char16_t* mTitle;
    KW::RectT<int> mRect;
};

// Counts the notifications it is registered for, on the GUI thread.
class NotificationCounter : public LNotificationClient {
public:
    int changes = 0;
    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr) override { ++changes; }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }
};

// The editor's application for the window tests: the editor skin's
// "mainControl" as its main control, and message boxes answered from a
// queue.
class EditorWindowTestApp : public LApplicationBase<EditorWindowTestApp> {
public:
    explicit EditorWindowTestApp(const RCPtr<LControlFactory>& factory)
        : LApplicationBase<EditorWindowTestApp>(factory, LControlFactory::GetBuiltInStringTable(), u"test")
    {
    }
    WideString GetSkinVersion() override { return u"1_0_0"; }
    WideString GetMainControlName() override { return u"mainControl"; }
    std::int32_t ShowMessageBox(const WideString& text, const WideString& caption, std::uint32_t flags) override
    {
        if (!realBoxes)
            return boxes.Answer(text, caption, flags);
        boxes.shown.push_back({Utf8(text), Utf8(caption), flags});
        return LApplicationBase<EditorWindowTestApp>::ShowMessageBox(text, caption, flags);
    }

    TestSupport::MessageBoxAnswers boxes;
    // The boxes are the program's own, shown on the screen and answered
    // there (they are still recorded in boxes.shown).
    bool realBoxes = false;
};

// The editor's application started with the editor skin, its main window
// shown, and the application's idle passes run by the script. A suite
// starts its X server with its own config folders:
// `static void SetUpTestSuite() { sSuite.StartWithConfigFolders("prefix"); }`.
class EditorAppFixture : public ::testing::Test {
protected:
    static void TearDownTestSuite() { sSuite.Stop(); }

    void SetUp() override
    {
        ASSERT_TRUE(sSuite.IsRunning()) << TestSupport::SuiteDisplay::kNoServer;
        Platform::EventLoop::ClearQuit();
        root.emplace();
        factory = MakeEditorFactory();
        RegisterTestClasses(factory);
        SetCurrentControlFactory(factory);
        app = new EditorWindowTestApp(factory);
        ASSERT_EQ(app->RunApplicationStartup(), S_OK);
        ASSERT_EQ(app->SetSkin(0), S_OK);
        ASSERT_EQ(app->CreateMainWindow(1), S_OK);
        ASSERT_EQ(MainRoot()->SetRootControlByName(u"mainControl"), S_OK);
        app->ShowMainWindow();
        script = std::make_unique<TestSupport::IdleScript>([this](bool first) { return app->OnIdle(first); });
        Pump(std::chrono::milliseconds(200));
    }
    void TearDown() override
    {
        script.reset();
        if (app) {
            app->CloseMainWindow();
            app->Shutdown();
        }
        app = nullptr;
        SetCurrentControlFactory(nullptr);
        factory = nullptr;
        root.reset();
    }

    // Control classes of the suite's own, registered before the
    // application starts.
    virtual void RegisterTestClasses(const RCPtr<LControlFactory>&) {}

    static RCPtr<LRootWindow> MainRoot() { return RCPtr<LRootWindow>(GetRootWindows().front()); }
    static void Pump(std::chrono::milliseconds time) { TestSupport::RunFor(time); }
    static std::function<void()> Pumper() { return TestSupport::Pumper(); }
    static std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
    // A picture of a window, named after its state.
    void Shoot(const RCPtr<LRootWindow>& windowRoot, const std::string& state)
    {
        TestSupport::ShootRootWindow(windowRoot, TestName(), state);
    }

    static inline TestSupport::SuiteDisplay sSuite;
    std::optional<EditorSkinRoot> root;
    RCPtr<LControlFactory> factory;
    RCPtr<EditorWindowTestApp> app;
    std::unique_ptr<TestSupport::IdleScript> script;
};

} // namespace EditorTest
