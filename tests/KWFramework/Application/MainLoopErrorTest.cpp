// Errors that leave the message loop while the application may not exit
// (an update runs): the loop is entered again until the exit is granted,
// with one error box, every error logged, and nothing escaping the main
// loop. No window: the loop is a stand-in that runs idle passes.

#include "ApplicationTestSupport.h"

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Notification/LNotification.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

namespace {

using namespace KW;

struct Case {
    const char* name;
    int loopThrows;   // times the loop throws as it starts
    int idleThrows;   // idle passes that throw once the first error came
    int busyPasses;   // idle passes during which the exit is refused
    int loops;        // times the loop is entered
    int logged;       // errors written to standard error
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class StandInApplication : public AppTest::TestApplication {
public:
    StandInApplication(const RCPtr<LControlFactory>& factory, const Case& c)
        : AppTest::TestApplication(factory), mCase(c)
    {
    }

    void RunMessageLoop() override
    {
        ++loops;
        if (mLoopThrows < mCase.loopThrows) {
            ++mLoopThrows;
            throw std::runtime_error("loop failed");
        }
        for (int guard = 0; !IsExiting() && guard < 1000; ++guard)
            OnIdle(true);
    }
    bool OnIdle(bool firstPass) override
    {
        if (++passes > mCase.busyPasses)
            busy = false;
        if (mLoopThrows > 0 && mIdleThrows < mCase.idleThrows) {
            ++mIdleThrows;
            throw std::runtime_error("idle pass failed");
        }
        return AppTest::TestApplication::OnIdle(firstPass);
    }
    bool CanExit() override { return !busy; }
    // As the updater does: the request is refused while it may not exit.
    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override
    {
        if (notification && notification->GetId() == InternNotificationId(u"NID_APP_EXIT_REQ") && !CanExit())
            return;
        AppTest::TestApplication::ReceiveNotification(distributor, notification);
    }
    std::int32_t ShowMessageBox(const WideString&, const WideString&, std::uint32_t) override
    {
        ++boxes;
        // Its words are on standard error already: the box's text goes
        // there only when no box can be shown.
        if (IsShowingBoxOfLoggedError())
            ++boxesOfLoggedErrors;
        return 1;
    }

    int loops = 0;
    int passes = 0;
    int boxes = 0;
    int boxesOfLoggedErrors = 0;
    bool busy = true;

private:
    Case mCase;
    int mLoopThrows = 0;
    int mIdleThrows = 0;
};

class MainLoopErrorTest : public AppTest::PrivateFolders, public ::testing::WithParamInterface<Case> {};

TEST_P(MainLoopErrorTest, TheLoopGoesOnUntilTheExitIsGranted)
{
    const Case& c = GetParam();
    const RCPtr<LControlFactory> factory = LControlFactory::Create(u"TORVEX Updater");
    const RCPtr<StandInApplication> application(new StandInApplication(factory, c));
    ASSERT_EQ(application->RunApplicationStartup(), S_OK);
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(application->RunMainLoop());
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(application->IsExiting());
    EXPECT_FALSE(application->busy) << "the loop ended while the exit was refused";
    EXPECT_EQ(application->loops, c.loops);
    EXPECT_EQ(application->boxes, c.loopThrows > 0 ? 1 : 0);
    EXPECT_EQ(application->boxesOfLoggedErrors, application->boxes);
    EXPECT_FALSE(application->IsShowingBoxOfLoggedError());
    int logged = 0;
    for (std::size_t at = errors.find("an error in the message loop"); at != std::string::npos;
         at = errors.find("an error in the message loop", at + 1))
        ++logged;
    EXPECT_EQ(logged, c.logged) << errors;
    application->Shutdown();
}

// Each loop that is entered and does not throw runs until the exit.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainLoopErrorTest,
    ::testing::Values(Case{"OneErrorWhileBusy", 1, 0, 5, 2, 1}, Case{"TwoErrorsWhileBusy", 2, 0, 5, 3, 2},
                      Case{"TheRecoveryPassFailsToo", 1, 1, 5, 2, 2},
                      Case{"EveryRecoveryPassFails", 3, 3, 5, 4, 6}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
