/*
 * Drives a screen control's notification handler, which ties a pair of distributor and id to a
 * member function, and checks which functions run when a button is clicked, a notification is
 * handed over directly or a centre is drained. The bound functions write text into the screen's
 * mCalls, so an expected list shows both which function ran and in what order. A control has one
 * handler at the FakeMainControl level and another at the FakeControl level, and a notification
 * the first does not handle, or forwards, goes on to the second. Binding also registers the
 * control at the distributor, so several tests look at both sides.
 */
#include "KWFramework/Notification/CAutoNotificationDisabler.h"
#include "KWFramework/ObjectBase/Exception.h"
#include "KWFramework/ObjectBase/FailedResultException.h"

#include "ServiceDoubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace KWTest {
namespace {

using Strings = std::vector<std::string>;

// Gives each test a fresh screen and a shortcut to its derived-level handler. Controls made inside
// a test body are released when the body ends, before TearDown counts what is left.
class HandlerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Released by hand because members are destroyed only after TearDown has returned, which
        // would be too late for the count. mHandler refers into the screen and must not be used
        // from here on.
        mScreen = nullptr;
        EXPECT_EQ(FakeControl::sAlive, 0) << "controls that nobody holds are freed";
    }

    // Has to stay declared before mHandler: members are initialised in declaration order, and the
    // reference below is taken through this pointer.
    RCPtr<FakeMainControl> mScreen = FakeControl::Create<FakeMainControl>();
    LNotificationHandler<FakeMainControl>& mHandler = *mScreen->mNotificationHandlerRCPtr;
};

TEST_F(HandlerTest, EachBindingServesItsOwnDistributorOnly)
{
    EXPECT_EQ(mHandler.RegisterForNotification(&FakeMainControl::OnButtonXClick, mScreen->mButtonX, u"NID_LEFT_CLICK"),
              S_OK);
    EXPECT_EQ(mHandler.RegisterForNotification(&FakeMainControl::OnButtonYClick, mScreen->mButtonY, u"NID_LEFT_CLICK"),
              S_OK);
    // Both bindings use the same id, so just the distributor can tell them apart. A lookup by id
    // alone could run the X function here.
    mScreen->mButtonY->Click();
    EXPECT_EQ(mScreen->mCalls, (Strings{"Y click"}));
}

TEST_F(HandlerTest, BindingAPairTwiceKeepsTheFirstFunctionAndTakesTheNewFlags)
{
    mHandler.RegisterForNotification(&FakeMainControl::OnButtonXClick, mScreen->mButtonX, u"NID_LEFT_CLICK");
    // The pair is already bound, so the call succeeds without replacing OnButtonXClick, while the
    // flags stored for the pair become 6.
    EXPECT_EQ(mHandler.RegisterForNotification(&FakeMainControl::OnButtonYClick, mScreen->mButtonX, u"NID_LEFT_CLICK", 6),
              S_OK);
    std::uint32_t flags = 0;
    // The flags are read from the button, since the distributor's side of the registration is
    // where the new value has to arrive.
    mScreen->mButtonX->GetClientValue(mScreen.Get(), u"NID_LEFT_CLICK", flags);
    EXPECT_EQ(flags, 6u);
    mScreen->mButtonX->Click();
    EXPECT_EQ(mScreen->mCalls, (Strings{"X click"}));
}

TEST_F(HandlerTest, ForwardingAndMissingBindingsReachTheBaseLevel)
{
    // One row for each way a click can reach the base level: bindDerived says whether the derived
    // handler knows the pair, forward whether its function passes the click on.
    struct Case {
        const char* name;
        bool bindDerived;
        bool forward;
        Strings expected;
    };
    for (const Case& c : std::vector<Case>{{"derived handles", true, false, {"Y click"}},
                                           {"derived forwards", true, true, {"Y click", "base click"}},
                                           {"no derived binding", false, false, {"base click"}}}) {
        SCOPED_TRACE(c.name);
        // Each row gets its own screen, so neither bindings nor recorded calls carry over from the
        // row before.
        RCPtr<FakeMainControl> screen = FakeControl::Create<FakeMainControl>();
        screen->mForwardYClick = c.forward;
        if (c.bindDerived)
            screen->mNotificationHandlerRCPtr->RegisterForNotification(&FakeMainControl::OnButtonYClick,
                                                                       screen->mButtonY, u"NID_LEFT_CLICK");
        // The qualified name picks the FakeControl handler; without it the derived class's member
        // of the same name would be used and the base level would stay unbound.
        screen->FakeControl::mNotificationHandlerRCPtr->RegisterForNotification(&FakeMainControl::OnBaseClick,
                                                                                screen->mButtonY, u"NID_LEFT_CLICK");
        screen->mButtonY->Click();
        EXPECT_EQ(screen->mCalls, c.expected);
    }
}

TEST_F(HandlerTest, DisabledControlRunsNoMemberFunction)
{
    mHandler.RegisterForNotification(&FakeMainControl::OnButtonXClick, mScreen->mButtonX, u"NID_LEFT_CLICK");
    mScreen->mNotificationsEnabled = false;
    // The click still reports S_OK because the control remains registered at the button. It is the
    // control that declines to run the function, unlike the S_FALSE a button returns when it has
    // no client for the id.
    EXPECT_EQ(mScreen->mButtonX->Click(), S_OK);
    EXPECT_TRUE(mScreen->mCalls.empty());
}

TEST_F(HandlerTest, UnregisteringRemovesBindingAndRegistration)
{
    // Unregistering a pair that was not bound is reported as E_FAIL, not silently accepted.
    EXPECT_EQ(mHandler.UnregisterForNotification(mScreen->mButtonX, u"NID_LEFT_CLICK"), E_FAIL);
    mHandler.RegisterForNotification(&FakeMainControl::OnButtonXClick, mScreen->mButtonX, u"NID_LEFT_CLICK");
    EXPECT_TRUE(mHandler.IsRegisteredForNotification(mScreen->mButtonX, u"NID_LEFT_CLICK"));
    EXPECT_EQ(mHandler.UnregisterForNotification(mScreen->mButtonX, u"NID_LEFT_CLICK"), S_OK);
    EXPECT_FALSE(mHandler.IsRegisteredForNotification(mScreen->mButtonX, u"NID_LEFT_CLICK"));
    // S_FALSE shows that the registration at the button went together with the binding. Had the
    // binding alone been removed, the button would still have found a client.
    EXPECT_EQ(mScreen->mButtonX->Click(), S_FALSE);
    EXPECT_TRUE(mScreen->mCalls.empty());
}

// A port's thread delivers through the handler while its owner binds and
// unbinds other pairs: the engine registers for captured data while the
// port it has just opened may already deliver.
TEST_F(HandlerTest, BindingWhileAnotherThreadDeliversLosesNothing)
{
    constexpr int kClicks = 20000;
    mHandler.RegisterForNotification(&FakeMainControl::OnButtonXClick, mScreen->mButtonX, u"NID_LEFT_CLICK");
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::thread port([&] {
        started = true;
        // This thread alone appends to mCalls: the other controls that get bound below are not
        // clicked. The list therefore needs no lock as long as the main thread reads it after the
        // join.
        for (int i = 0; i < kClicks; ++i)
            mScreen->mButtonX->Click();
        finished = true;
    });
    // Waits until the port thread runs, so that the rounds below overlap with its deliveries.
    while (!started)
        std::this_thread::yield();
    const RCPtr<FakeControl> others[] = {FakeControl::Create<FakeControl>(), FakeControl::Create<FakeControl>(),
                                         FakeControl::Create<FakeControl>()};
    int rounds = 0;
    // Goes on as long as clicks are being delivered, and for at least 100 rounds even if the other
    // thread finishes early.
    while (!finished || rounds < 100) {
        const RCPtr<FakeControl>& other = others[rounds % 3];
        mHandler.RegisterForNotification(&FakeMainControl::OnButtonYClick, other, u"NID_LEFT_CLICK");
        EXPECT_TRUE(mHandler.IsRegisteredForNotification(other, u"NID_LEFT_CLICK"));
        // Odd rounds leave the pair bound, so later rounds meet both new and existing pairs. The
        // first control is bound and unbound in round 0, bound and left in round 3, then bound
        // again and unbound in round 6.
        if (rounds % 2 == 0)
            mHandler.UnregisterForNotification(other, u"NID_LEFT_CLICK");
        ++rounds;
    }
    port.join();
    // Some of the three may be unbound already, depending on the round in which the loop stopped,
    // so the results are not checked.
    for (const RCPtr<FakeControl>& other : others)
        mHandler.UnregisterForNotification(other, u"NID_LEFT_CLICK");
    // Compares the exact number of entries: one delivery lost or doubled during the binding
    // changes would show.
    EXPECT_EQ(mScreen->mCalls, Strings(kClicks, "X click"));
}

TEST_F(HandlerTest, RegistrationArgumentsAreChecked)
{
    EXPECT_EQ(mHandler.RegisterForNotification(&FakeMainControl::OnButtonXClick, nullptr, u"NID_LEFT_CLICK"),
              E_INVALIDARG);
    EXPECT_EQ(mHandler.RegisterForNotification(&FakeMainControl::OnButtonXClick, mScreen->mButtonX, u""), E_FAIL);
    EXPECT_EQ(mHandler.RegisterForNotificationFromAny(&FakeMainControl::OnButtonXClick, nullptr), E_FAIL);
    // The refused calls must leave no trace on the client's side either, so its count of
    // registrations is still zero.
    EXPECT_EQ(mScreen->LNotificationClient::GetRegistrationCount(), 0);
}

TEST_F(HandlerTest, FromAnyBindingServesOnlyDirectDelivery)
{
    EXPECT_EQ(mHandler.RegisterForNotificationFromAny(&FakeMainControl::OnButtonXClick, u"NID_LEFT_CLICK"), S_OK);
    // A null distributor stands for direct delivery: no pair can match, and the binding made for
    // the id alone is used.
    mScreen->ReceiveNotification(nullptr, LNotification::Create(u"NID_LEFT_CLICK"));
    EXPECT_EQ(mScreen->mCalls, (Strings{"X click"}));
    // Registered at the button through another level, the pair (button, id) has no binding here.
    mScreen->FakeControl::mNotificationHandlerRCPtr->RegisterForNotification(&FakeMainControl::OnBaseClick,
                                                                             mScreen->mButtonX, u"NID_LEFT_CLICK");
    // The button now delivers to the screen, but the derived handler has no binding for this pair
    // and does not fall back on the one made for any distributor. The click passes to the base
    // level and adds "base click".
    mScreen->mButtonX->Click();
    EXPECT_EQ(mScreen->mCalls, (Strings{"X click", "base click"}));
}

TEST_F(HandlerTest, DisablerSilencesABindingForItsScope)
{
    mHandler.RegisterForNotification(&FakeMainControl::OnButtonXClick, mScreen->mButtonX, u"NID_VALUE_CHANGE", 4);
    const auto change = [&] { return mScreen->mButtonX->Notify(LNotification::Create(u"NID_VALUE_CHANGE")); };
    {
        CAutoNotificationDisabler<FakeMainControl> disabler(mScreen->mNotificationHandlerRCPtr, mScreen->mButtonX,
                                                            u"NID_VALUE_CHANGE");
        // While the disabler lives, the button has no client left for the id, hence S_FALSE
        // instead of a delivery that is ignored.
        EXPECT_EQ(change(), S_FALSE);
        EXPECT_FALSE(mHandler.IsRegisteredForNotification(mScreen->mButtonX, u"NID_VALUE_CHANGE"));
    }
    // The disabler's scope has ended, so this second change is the one that gives the single "X
    // click" below.
    change();
    EXPECT_EQ(mScreen->mCalls, (Strings{"X click"}));
    std::uint32_t flags = 0;
    // The registration is put back with the flags it had, 4, and not with the default.
    EXPECT_EQ(mScreen->mButtonX->GetClientValue(mScreen.Get(), u"NID_VALUE_CHANGE", flags), S_OK);
    EXPECT_EQ(flags, 4u);
}

TEST_F(HandlerTest, DisablerOfAnUnboundPairThrowsFailedResult)
{
    try {
        // The pair was never bound, so there is nothing to disable and the constructor throws; no
        // disabler object comes into being.
        CAutoNotificationDisabler<FakeMainControl> disabler(mScreen->mNotificationHandlerRCPtr, mScreen->mButtonX,
                                                            u"NID_VALUE_CHANGE");
        FAIL() << "no exception";
    } catch (const Exception<FailedResultException>& error) {
        // The whole text is compared, including class name, header path and line number, so a
        // change to any of these in the message has to be repeated here.
        EXPECT_EQ(std::string(error.what()),
                  "Failed Result : KWRESULT = 80004005 : "
                  "KW::CAutoNotificationDisabler<class KWTest::FakeMainControl>::CAutoNotificationDisabler : "
                  "KWFramework/Notification/CAutoNotificationDisabler.h : Line 245");
    }
}

TEST_F(HandlerTest, HandlersRegisterAndUnregisterDuringAQueuedDelivery)
{
    FakeApplication application;
    const RCPtr<LNotificationCenter>& center = FakeApplication::GetMainNotificationQueue();
    const RCPtr<FakeMainControl> other = FakeControl::Create<FakeMainControl>();
    mHandler.RegisterForNotification(&FakeMainControl::OnDeviceStateChangeNotification, center,
                                     u"NID_DEVICE_STATE_CHANGE");
    other->mNotificationHandlerRCPtr->RegisterForNotification(&FakeMainControl::OnIdle, center, u"NID_IDLE");
    // On the idle notification, the other screen drops that binding and binds the device state.
    FakeMainControl* raw = other.Get();
    LNotificationCenter* rawCenter = center.Get();
    // Captures plain pointers because the function is stored in the screen itself: a counted
    // pointer to that screen would make it keep itself alive, and the count in TearDown would not
    // reach zero.
    raw->mOnIdle = [raw, rawCenter] {
        const RCPtr<LNotificationDistributor> distributor(rawCenter);
        // Removes the very registration whose delivery is running, then adds another at the same
        // centre, so the centre's client list changes while it is in use.
        raw->mNotificationHandlerRCPtr->UnregisterForNotification(distributor, u"NID_IDLE");
        raw->mNotificationHandlerRCPtr->RegisterForNotification(&FakeMainControl::OnDeviceStateChangeNotification,
                                                                distributor, u"NID_DEVICE_STATE_CHANGE");
    };
    center->PostNotification(LNotification::Create(u"NID_DEVICE_STATE_CHANGE", MakePayload(1)));
    // This pass delivers state 1 to the first screen, the other not being bound to it yet, and
    // then sends idle, on which the other screen switches its bindings. State 2 in the next pass
    // therefore reaches both, and the other records no second idle.
    application.IdlePass(true);
    center->PostNotification(LNotification::Create(u"NID_DEVICE_STATE_CHANGE", MakePayload(2)));
    application.IdlePass(true);
    EXPECT_EQ(mScreen->mCalls, (Strings{"device state 1", "device state 2"}));
    EXPECT_EQ(other->mCalls, (Strings{"idle", "device state 2"}));
}

TEST_F(HandlerTest, HotKeyIsActedOnAtTheNextIdlePass)
{
    FakeApplication application;
    const RCPtr<LNotificationCenter>& center = FakeApplication::GetMainNotificationQueue();
    mHandler.RegisterForNotification(&FakeMainControl::OnDeviceStateChangeNotification, center, u"NID_APP_EXIT_REQ");
    // Pressing the key just posts a notification whose payload is 115; the list stays empty until
    // the idle pass drains the centre.
    application.mHotKeys.Press(u"NID_APP_EXIT_REQ", 115);
    // Without an id nothing is delivered for 116, so the final list has a single entry.
    application.mHotKeys.Press(nullptr, 116);
    EXPECT_TRUE(mScreen->mCalls.empty());
    EXPECT_FALSE(application.IdlePass(false));
    EXPECT_EQ(mScreen->mCalls, (Strings{"device state 115"}));
}

} // namespace
} // namespace KWTest
