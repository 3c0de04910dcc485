// The busy indicator over root windows on fake window services: its cursor
// while it lives and after, and the idle pass it runs at once, which may
// deliver an exit request that closes a secondary window under it. No
// display is needed, so this runs in the sanitizer build too.

#include "ApplicationTestSupport.h"

#include "KWFramework/Application/AppCursors.h"
#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Application/ShellServices.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Notification/LNotification.h"
#include "Platform/Window/EventLoop.h"
#include "Support/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace KW;
using AppTest::TestApplication;
using ControlTestSupport::FakeWindowServices;
using ControlTestSupport::RecordingRenderer;

constexpr CursorHandle kOwnCursor = 55;

// The services of a secondary window that ends its modal loop outside a
// loop: as the native window does, it lets its root window go at once.
class ClosingServices : public FakeWindowServices {
public:
    RCPtr<LRootWindow>* held = nullptr;
    int ends = 0;

    KWRESULT EndModal(KWRESULT) override
    {
        ++ends;
        if (held == nullptr || !*held)
            return 0;
        const RCPtr<LRootWindow> root = *held;
        *held = nullptr;
        root->SetRootControl(nullptr);
        root->ReleaseInternalReferences();
        return 0;
    }
};

class BusyScopeTest : public AppTest::PrivateFolders {
protected:
    void SetUp() override
    {
        AppTest::PrivateFolders::SetUp();
        Platform::EventLoop::ClearQuit();
        factory = LControlFactory::Create(u"TORVEX Updater");
        application = new TestApplication(factory);
        ASSERT_EQ(application->RunApplicationStartup(), S_OK);
        mainServices.active = false;
        mainServices.cursorHandle = kOwnCursor;
        mainRoot = RCPtr<LRootWindow>(new LRootWindow(RCPtr<LRenderer>(renderer.Get()), &mainServices));
    }
    void TearDown() override
    {
        for (RCPtr<LRootWindow>* root : {&secondRoot, &mainRoot})
            if (*root) {
                (*root)->ReleaseInternalReferences();
                *root = nullptr;
            }
        application->Shutdown();
        application = nullptr;
        factory = nullptr;
        Platform::EventLoop::ClearQuit();
        AppTest::PrivateFolders::TearDown();
    }

    // A secondary window over the main one, inactive, with a cursor of its
    // own.
    void OpenSecondary()
    {
        secondServices.active = false;
        secondServices.cursorHandle = kOwnCursor;
        secondServices.held = &secondRoot;
        secondRoot = RCPtr<LRootWindow>(new LRootWindow(RCPtr<LRenderer>(renderer.Get()), &secondServices));
    }

    RCPtr<LControlFactory> factory;
    RCPtr<TestApplication> application;
    RCPtr<RecordingRenderer> renderer{new RecordingRenderer()};
    FakeWindowServices mainServices;
    ClosingServices secondServices;
    RCPtr<LRootWindow> mainRoot;
    RCPtr<LRootWindow> secondRoot;
};

TEST_F(BusyScopeTest, TheWaitCursorShowsWhileTheScopeLivesAndTheOldOneAfter)
{
    const CursorHandle wait = LoadAppCursor(u"UI_CURSOR_WAIT");
    const CursorHandle shownWait = wait != 0 ? wait : GetApplicationServices().GetDefaultCursor();
    ASSERT_NE(shownWait, kOwnCursor);
    {
        BusyScope outer(u"Reading");
        EXPECT_EQ(mainServices.cursorHandle, shownWait) << "no window is active: the first one";
        {
            BusyScope inner(u"Writing");
            EXPECT_EQ(mainServices.cursorHandle, shownWait);
        }
        EXPECT_EQ(mainServices.cursorHandle, shownWait) << "the outer scope still lives";
    }
    EXPECT_EQ(mainServices.cursorHandle, kOwnCursor);

    // The active window is the one that waits.
    OpenSecondary();
    secondServices.active = true;
    {
        BusyScope busy(u"Reading");
        EXPECT_EQ(secondServices.cursorHandle, shownWait);
        EXPECT_EQ(mainServices.cursorHandle, kOwnCursor);
    }
    EXPECT_EQ(secondServices.cursorHandle, kOwnCursor);
}

TEST_F(BusyScopeTest, AnExitRequestInItsIdlePassClosesASecondaryWindowUnderIt)
{
    OpenSecondary();
    mainServices.active = true;
    ASSERT_EQ(GetRootWindows().size(), 2u);
    ASSERT_FALSE(Failed(GetMainNotificationQueue()->PostNotification(LNotification::Create(u"NID_APP_EXIT_REQ"))));
    {
        // Its idle pass delivers the request: the application exits, the
        // secondary window is asked to close and goes in the same pass,
        // while the pass is still going over the windows.
        BusyScope busy(u"Working");
        EXPECT_TRUE(application->IsExiting());
        EXPECT_TRUE(Platform::EventLoop::IsQuitRequested());
        EXPECT_EQ(secondServices.ends, 1);
        EXPECT_FALSE(secondRoot);
        ASSERT_EQ(GetRootWindows().size(), 1u);
        EXPECT_EQ(GetRootWindows().front(), mainRoot.Get());
        EXPECT_NE(mainServices.cursorHandle, kOwnCursor);
    }
    EXPECT_EQ(mainServices.cursorHandle, kOwnCursor);
    EXPECT_EQ(secondServices.cursorHandle, kOwnCursor) << "the closed window was not touched";
    EXPECT_FALSE(application->OnIdle(true));
}

} // namespace
