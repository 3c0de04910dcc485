#pragma once

// The harness of the control galleries: a description loaded from disk into a
// real window on the test's own X server (one per test program run, so one
// per test under ctest), driven by real input, shot after every state and
// compared with golden pictures.

#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/Application/StandardControlClassTable.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "KWFramework/Utilities/Storage/LWrapperStringable.h"
#include "Platform/Graphics/Surface.h"
#include "Platform/Window/EventLoop.h"
#include "Platform/Window/VideoSystem.h"
#include "Support/ControlTestSupport.h"
#include "Support/EditorDriver.h"
#include "Support/GuiTestSupport.h"
#include "Support/RendererTestSupport.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace ControlTestSupport;
using namespace std::chrono_literals;
using TestSupport::RunTool;

namespace {

WideString Wide(const std::string& text)
{
    WideString wide;
    ConvertUtf8ToWide(wide, text.c_str(), static_cast<std::int32_t>(text.size()));
    return wide;
}

RCPtr<LTaggableObject> Text(const char16_t* text)
{
    return RCPtr<LTaggableObject>(new LWrapperStringable<>(WideString(text)));
}

// Receives notifications on the GUI thread and hands each to a function.
class Listener : public LNotificationClient {
public:
    std::function<void(const std::string& id, const RCPtr<LRefCountedObject>& payload)> onNotification;

    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification) override
    {
        if (onNotification)
            onNotification(Utf8(WideString(notification->GetId())), notification->GetPayload());
    }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }
    void Listen(const RCPtr<LControl>& control, const char16_t* id)
    {
        RegisterWithDistributor(RCPtr<LNotificationDistributor>(control.Get()), id);
    }
};

class GalleryFixture : public ::testing::Test {
protected:
    // The gallery of the folder below gallery/, its top-level control, the
    // window's client size.
    GalleryFixture(const char* folder, const char16_t* topName, int width, int height)
        : mFolder(folder), mTopName(topName), mWidth(width), mHeight(height)
    {
    }

    static void SetUpTestSuite() { sSuite.StartWithVideo(); }
    static void TearDownTestSuite() { sSuite.Stop(); }

    void SetUp() override
    {
        ASSERT_TRUE(sSuite.Started()) << sSuite.Failure();
        Platform::EventLoop::ClearQuit();
        app.factory = LControlFactory::Create(u"GalleryWindowTest");
        for (const StandardControlRegistration& r : GetStandardControlRegistrations())
            app.factory->RegisterControlClass(r.skinClassName, GetStandardControlCreator(r.controlClass));
        ASSERT_EQ(app.factory->LoadApplicationDescriptor(Wide(std::string(KW_TEST_DATA_DIR "/gallery/") + mFolder), 9), 0);
        ASSERT_EQ(app.factory->GetStorageKind(), SkinStorageJson);

        // The real pointer outside the window, wherever an earlier test of
        // the same server left it: a control under it would show hot.
        RunTool({"xdotool", "mousemove", "--sync", "0", "0"}, Pumper());
        std::string error;
        window = OSWindow::Create(u"Control gallery", {60, 50, mWidth, mHeight}, OSWindow::Style{}, error);
        ASSERT_NE(window, nullptr) << error;
        ASSERT_EQ(window->Initialize(kRendererGDI), 0);
        root = window->GetRootWindow();
        TestSupport::MeasureWithFirstWindow();
        app.factory->CreateTopLevelControl(top, mTopName, root);
        ASSERT_TRUE(top);
        root->SetRootControl(top);
        // The idle pass of every window, the last made first, as the
        // application's own idle handler runs them.
        sOnIdle = &onIdle;
        Platform::EventLoop::SetIdleHandler([](int count) {
            std::vector<RCPtr<LRootWindow>> windows;
            for (LRootWindow* each : GetRootWindows())
                windows.emplace_back(each);
            bool more = false;
            for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
                const auto& listed = GetRootWindows();
                if (std::find(listed.begin(), listed.end(), it->Get()) != listed.end() &&
                    (*it)->ProcessIdle(count == 0))
                    more = true;
            }
            OSWindow::SyncForeignInvalidations();
            if (sOnIdle != nullptr && *sOnIdle)
                (*sOnIdle)();
            return more;
        });
        window->Show(true);
        window->RedrawWindow();
        Pump(200ms);
        RunTool({"xdotool", "windowfocus", "--sync", Id()}, Pumper());
        Pump(100ms);
    }
    void TearDown() override
    {
        TestSupport::CloseTestWindow(root, top, window);
        sOnIdle = nullptr;
        SetMeasurementRendererSource(nullptr);
        app.factory = nullptr;
    }

    template <class T>
    T* Find(std::initializer_list<const char16_t*> path)
    {
        RCPtr<LControl> at = top;
        for (const char16_t* name : path) {
            if (!at)
                return nullptr;
            at = at->GetChild(name);
        }
        return dynamic_cast<T*>(at.Get());
    }

    static std::function<void()> Pumper() { return TestSupport::Pumper(); }
    static void Pump(std::chrono::milliseconds time) { TestSupport::PumpFor(time); }
    // Runs the event loop, idle passes included, until the condition holds
    // (true) or the time is up (false).
    static bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s)
    {
        return TestSupport::RunUntil(condition, timeout);
    }
    // A few turns of the loop with their idle passes.
    static void Settle() { TestSupport::RunFor(150ms); }

    std::string Id() const { return std::to_string(window->GetWindowHandle()); }
    static std::uint32_t SdlId(OSWindow* of) { return SDL_GetWindowID(of->GetNative().GetSdlWindow()); }

    // A click as SDL reports it, where only the event's point counts: a
    // move there, a press and a release. Safe from any thread.
    static void PushClick(std::uint32_t sdlWindow, int x, int y) { TestSupport::PushClick(sdlWindow, x, y); }
    // Clicks the middle of a control of the gallery window.
    void ClickOn(const LControl* control)
    {
        const RectT<double> r = ScreenOf(control);
        PushClick(SdlId(window), static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
        Settle();
    }
    // A control's rectangle in its window's client coordinates.
    static RectT<double> ScreenOf(const LControl* control) { return TestSupport::ClientRectOf(control); }
    // Real pointer input through the X server, then time for the window's
    // loop to take it.
    void Xdotool(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "xdotool");
        RunTool(arguments, Pumper());
        Settle();
    }
    void PointerTo(int x, int y) { Xdotool({"mousemove", "--window", Id(), std::to_string(x), std::to_string(y)}); }

    // A picture of the window after a full repaint, kept under the test's
    // artefact folder; with a golden name also compared with the golden
    // picture: at most 8 per channel, on at most 0.5 % of the pixels.
    void Shoot(const std::string& state, const char* golden = nullptr, OSWindow* of = nullptr)
    {
        const std::string path = TestSupport::ShootAfterRepaint(of != nullptr ? *of : *window, TestName(), state);
        ASSERT_FALSE(path.empty()) << state;
        if (golden != nullptr)
            CompareWithGolden(path, golden);
    }
    static void CompareWithGolden(const std::string& path, const char* golden)
    {
        std::unique_ptr<Platform::Surface> picture = Platform::ReadPngFile(path.c_str());
        ASSERT_NE(picture, nullptr) << path;
        const int pixels = picture->Width() * picture->Height();
        RendererTest::ExpectMatchesGolden(*picture, golden, RendererTest::GoldenTolerance{8, pixels / 200, 255.0});
    }
    static std::string TestName() { return TestSupport::SuiteAndTestName(); }

    static inline TestSupport::SuiteDisplay sSuite;
    TestApplication app;
    OSWindow* window = nullptr;
    RCPtr<LRootWindow> root;
    RCPtr<LControl> top;
    // Run on the GUI thread at the end of every idle pass.
    std::function<void()> onIdle;
    static inline std::function<void()>* sOnIdle = nullptr;
    const char* mFolder;
    const char16_t* mTopName;
    int mWidth;
    int mHeight;
};

} // namespace
