#include "StandardControlsTestSupport.h"

#include "KWFramework/Controls/LButton.h"

using namespace StandardControlsTest;

namespace {

class ButtonTest : public ControlsFixture {
protected:
    RCPtr<LControlDescriptor> ButtonAt(const char16_t* name, double x, const RCPtr<LCreateParamTable>& params = nullptr)
    {
        return Make({u"Framework.Button", name, FixedLayout(x, 10, 40, 20), Looks(14), nullptr, params});
    }
    LButton* Button(const char16_t* name) { return Find<LButton>(window.root->GetRootControl(), {name}); }

    // For the cases of Enter on a button with a hold-off at 60,10 whose
    // showing was at `shown`:
    void At(std::uint32_t afterShownMs) { app.timeMs = shown + afterShownMs; }
    // Enter as the window reads it, stamped now.
    void Enter(bool repeat = false, std::uint32_t stamp = 0)
    {
        const RCPtr<LKeyParam> key = LKeyParam::Create(KeyCode::FromKeyMessage(0x0D, true, repeat, 0), true);
        key->mTimeMs = stamp != 0 ? stamp : app.timeMs;
        window.root->DispatchKey(key);
    }
    void Tab(bool backward = false) { Key(0x09, backward ? 0x8 : 0); }
    // A press of a mouse button (1 left, 2 middle, 4 right) on the button
    // with the hold-off, released over it (a click) or off it.
    void PressIt(bool releaseOver = true, std::int32_t button = 1)
    {
        window.services.cursor = {80, 20};
        window.services.buttons = button;
        window.root->DispatchMouseButton(0, button, 0, {80, 20}, 0, app.timeMs);
        const PointT<int> release = releaseOver ? PointT<int>{80, 20} : PointT<int>{300, 200};
        Move(release);
        window.services.buttons = 0;
        window.root->DispatchMouseButton(1, button, 0, release, 0, app.timeMs + 10);
    }

    std::uint32_t shown = 0;
};

TEST_F(ButtonTest, LookFollowsTheConditions)
{
    Install({ButtonAt(u"b", 10)});
    LButton* b = Button(u"b");
    ASSERT_NE(b, nullptr);
    // The window gives the first focusable control the focus.
    b->LoseFocus();
    EXPECT_EQ(b->GetActiveLookIndex(), 0);
    Move({20, 15});
    EXPECT_EQ(b->GetActiveLookIndex(), 1) << "hover";
    Press({20, 15});
    EXPECT_EQ(b->GetActiveLookIndex(), 5) << "focused and pressed";
    Move({200, 200});
    EXPECT_EQ(b->GetActiveLookIndex(), 4) << "pressed and dragged off shows hover";
    b->SetPressedWhileCaptured(true);
    b->UpdateLook();
    EXPECT_EQ(b->GetActiveLookIndex(), 5) << "pressed while captured";
    Release({201, 200});
    EXPECT_EQ(b->GetValue(), 0.0);
    b->SetOn(true);
    EXPECT_EQ(b->GetActiveLookIndex(), 10) << "on, focused";
    b->SetEnabled(false);
    EXPECT_EQ(b->GetActiveLookIndex(), 13) << "disabled wins";
    b->SetIndicatorOnly(true);
    b->UpdateLook();
    EXPECT_EQ(b->GetActiveLookIndex(), 7) << "an indicator shows only off or on";
    EXPECT_EQ(b->GetLookName(9).ToNarrow().GetText(), std::string("BUTTON_ON_PRESSED"));
    EXPECT_EQ(b->GetLookName(20).ToNarrow().GetText(), std::string("Undefined Look Index 20:"));
}

TEST_F(ButtonTest, ClicksOnlyOnAReleaseOverIt)
{
    Install({ButtonAt(u"b", 10)});
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(Button(u"b")), {u"NID_LEFT_CLICK"});
    Press({20, 15});
    Move({300, 200});
    Release({300, 200});
    EXPECT_EQ(log->Count("NID_LEFT_CLICK"), 0u);
    Press({20, 15});
    Release({21, 15});
    EXPECT_EQ(log->Count("NID_LEFT_CLICK"), 1u);
}

TEST_F(ButtonTest, EnterClicksAfterTheHoldAndShiftEnterDoesNot)
{
    Install({ButtonAt(u"b", 10)});
    LButton* b = Button(u"b");
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(b), {u"NID_LEFT_CLICK"});
    b->SetFocus(true);
    Key(0x0D, 0x8);
    IdleAfter(200);
    EXPECT_EQ(log->Count("NID_LEFT_CLICK"), 0u) << "Shift+Enter passes on";

    Key(0x0D);
    EXPECT_EQ(b->GetActiveLookIndex(), 2) << "pressed look during the hold";
    IdleAfter(100);
    EXPECT_EQ(log->Count("NID_LEFT_CLICK"), 0u);
    IdleAfter(50);
    EXPECT_EQ(log->Count("NID_LEFT_CLICK"), 1u) << "clicks once 0.15 s have passed";
    EXPECT_FALSE(b->IsSimulatingClick());
    EXPECT_EQ(b->GetIdleCount(), 0);

    b->SimulateClick();
    IdleAfter(50);
    b->SimulateClick();
    EXPECT_EQ(log->Count("NID_LEFT_CLICK"), 2u) << "a second click in the hold completes the first";
    IdleAfter(150);
    EXPECT_EQ(log->Count("NID_LEFT_CLICK"), 3u);
}

TEST_F(ButtonTest, AutoRepeatAtPressThenDelayThenInterval)
{
    Install({ButtonAt(u"b", 10)});
    LButton* b = Button(u"b");
    b->SetAutoRepeat(true);
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(b), {u"NID_BUTTON_AUTOREPEAT"});
    Move({20, 15});
    Press({20, 15});
    EXPECT_EQ(log->Count("NID_BUTTON_AUTOREPEAT"), 1u) << "at the press";
    // Steps of 5 ms past each due time keep the clock's rounding out of it.
    const std::pair<std::uint32_t, std::size_t> steps[] = {
        {290, 1}, {15, 2}, {90, 2}, {15, 3}, {90, 3}, {15, 4},
    };
    for (const auto& [ms, expected] : steps) {
        IdleAfter(ms);
        EXPECT_EQ(log->Count("NID_BUTTON_AUTOREPEAT"), expected) << "after " << ms;
    }
    // Off the button the countdown stands still.
    Move({300, 200});
    IdleAfter(500);
    EXPECT_EQ(log->Count("NID_BUTTON_AUTOREPEAT"), 4u);
    Move({20, 15});
    IdleAfter(50);
    EXPECT_EQ(log->Count("NID_BUTTON_AUTOREPEAT"), 4u);
    IdleAfter(55);
    EXPECT_EQ(log->Count("NID_BUTTON_AUTOREPEAT"), 5u);
    Release({20, 15});
    IdleAfter(500);
    EXPECT_EQ(log->Count("NID_BUTTON_AUTOREPEAT"), 5u);
    EXPECT_EQ(b->GetIdleCount(), 0);
}

TEST_F(ButtonTest, RadioGroupTurnsSiblingsOffBeforeTheNewOneReports)
{
    const RCPtr<LCreateParamTable> radio = Params({{u"AUTO_VALUE_SET", u"True"}, {u"IS_RADIO", u"TRUE"}});
    Install({ButtonAt(u"a", 10, radio), ButtonAt(u"b", 60, radio), ButtonAt(u"c", 110, radio),
             ButtonAt(u"plain", 160, Params({{u"IS_RADIO", u"yes"}}))});
    EXPECT_TRUE(Button(u"a")->IsRadio());
    EXPECT_TRUE(Button(u"a")->IsAutoValueSet());
    EXPECT_FALSE(Button(u"plain")->IsRadio());
    Button(u"a")->SetOn(true);
    Button(u"c")->SetOn(true);
    std::vector<std::string> order;
    struct Recorder : NotificationLog {
        std::vector<std::string>* order = nullptr;
        void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr n) override
        {
            order->push_back(Utf8(dynamic_cast<LControl*>(distributor.Get())->GetName()));
            NotificationLog::ReceiveNotification(distributor, n);
        }
    };
    RCPtr<Recorder> recorder(new Recorder());
    recorder->order = &order;
    for (const char16_t* name : {u"a", u"b", u"c"})
        recorder->Listen(RCPtr<LNotificationDistributor>(Button(name)), {u"NID_VALUE_CHANGE"});
    // Only "c" is on now; clicking "b" turns it off before "b" reports.
    Press({70, 15});
    Release({70, 15});
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b"}));
    EXPECT_TRUE(Button(u"b")->IsOn());
    EXPECT_FALSE(Button(u"c")->IsOn());
    order.clear();
    Press({70, 15});
    Release({70, 15});
    EXPECT_TRUE(order.empty()) << "a radio button that is on stays on";
}

TEST_F(ButtonTest, SimulateClickNotificationRespectsEnabled)
{
    Install({ButtonAt(u"b", 10)});
    LButton* b = Button(u"b");
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(b), {u"NID_LEFT_CLICK"});
    b->SetEnabled(false);
    LControl::SendNotification(b, u"NID_SIMULATE_CLICK", nullptr);
    IdleAfter(200);
    EXPECT_EQ(log->Count("NID_LEFT_CLICK"), 0u);
    b->SetEnabled(true);
    LControl::SendNotification(b, u"NID_SIMULATE_CLICK", nullptr);
    IdleAfter(200);
    EXPECT_EQ(log->Count("NID_LEFT_CLICK"), 1u);
}

// A button with a hold-off ignores a press, by the press's own time, that
// comes too soon after it changed from hidden to shown: no pressed look, no
// capture, no click.
struct HoldOffCase {
    const char* name;
    std::uint32_t holdOffMs;
    // When the press happened, from the showing.
    std::int32_t pressAfterShownMs;
    // Shown again (a refresh) 400 ms after the showing.
    bool refreshed;
    bool clicks;
};

void PrintTo(const HoldOffCase& c, std::ostream* out)
{
    *out << c.name;
}

class ButtonHoldOffTest : public ButtonTest, public ::testing::WithParamInterface<HoldOffCase> {};

TEST_P(ButtonHoldOffTest, IgnoresAPressThatCameTooSoonAfterItWasShown)
{
    const HoldOffCase& c = GetParam();
    Install({ButtonAt(u"b", 10)});
    LButton* b = Button(u"b");
    b->LoseFocus();
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(b), {u"NID_LEFT_CLICK"});
    b->SetPressHoldOff(c.holdOffMs);
    b->SetVisible(false);
    const std::uint32_t shown = app.timeMs;
    b->SetVisible(true);
    if (c.refreshed) {
        app.Advance(400);
        b->SetVisible(true);
    }
    // The press is read later than it happened, as after a busy moment.
    app.Advance(2000);
    const std::uint32_t at = shown + static_cast<std::uint32_t>(c.pressAfterShownMs);
    window.services.cursor = {20, 15};
    window.services.buttons = 1;
    window.root->DispatchMouseButton(0, 1, 0, {20, 15}, 0, at);
    if (!c.clicks) {
        EXPECT_FALSE(window.root->GetCaptureControl()) << "the ignored press took the capture";
        EXPECT_EQ(b->GetActiveLookIndex(), 1) << "hover only, not pressed";
        EXPECT_FALSE(b->HasFocus());
    }
    window.services.buttons = 0;
    window.root->DispatchMouseButton(1, 1, 0, {20, 15}, 0, at + 80);
    EXPECT_EQ(log->Count("NID_LEFT_CLICK"), c.clicks ? 1u : 0u);
    // The next press, long after, is taken.
    Press({20, 15});
    Release({20, 15});
    EXPECT_EQ(log->Count("NID_LEFT_CLICK"), c.clicks ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, ButtonHoldOffTest,
    ::testing::Values(HoldOffCase{"StampedBeforeItWasShown", 500, -40, false, false},
                      HoldOffCase{"SoonAfter", 500, 80, false, false},
                      HoldOffCase{"AtTheHoldOffsLastMillisecond", 500, 499, false, false},
                      HoldOffCase{"AtTheHoldOff", 500, 500, false, true},
                      HoldOffCase{"ASecondAfter", 500, 1000, false, true},
                      HoldOffCase{"WithoutAHoldOff", 0, 80, false, true},
                      HoldOffCase{"ARefreshThatLeavesItShownDoesNotStartTheTimeAgain", 500, 600, true, true},
                      // However long before: the signed difference
                      // holds across a wrap of the clock, so only a press
                      // that waited, or a wrong stamp, lies that far back.
                      HoldOffCase{"StampedBeforeTheClockWrapped", 500, -70000, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A burst of clicks that began within the hold-off: each press less than
// the hold-off after the one it ignored is ignored too, however long the
// burst lasts; the first press after a quiet hold-off clicks. A press
// stamped before the button was shown does not move the time.
TEST_F(ButtonTest, APressWithinTheHoldOffOfAnIgnoredOneIsIgnoredToo)
{
    struct Case {
        const char* name;
        std::vector<int> pressesAfterShownMs;
        std::uint32_t clicks;
    };
    const Case cases[] = {
        {"twenty presses 30 ms apart", {20, 50, 80, 110, 140, 170, 200, 230, 260, 290, 320, 350, 380, 410, 440, 470,
                                        500, 530, 560, 590}, 0},
        {"presses 450 ms apart", {100, 550, 1000, 1450}, 0},
        {"a quiet hold-off after an ignored press", {100, 600}, 1},
        {"before it was shown, then after the hold-off", {-40, 500}, 1},
        {"before it was shown, then within the hold-off", {-40, 450}, 0},
    };
    Install({ButtonAt(u"b", 10)});
    LButton* b = Button(u"b");
    b->LoseFocus();
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(b), {u"NID_LEFT_CLICK"});
    b->SetPressHoldOff(500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b->SetVisible(false);
        const std::uint32_t shown = app.timeMs;
        b->SetVisible(true);
        app.Advance(3000);
        const std::size_t before = log->Count("NID_LEFT_CLICK");
        window.services.cursor = {20, 15};
        for (const int after : c.pressesAfterShownMs) {
            const std::uint32_t at = shown + static_cast<std::uint32_t>(after);
            window.services.buttons = 1;
            window.root->DispatchMouseButton(0, 1, 0, {20, 15}, 0, at);
            window.services.buttons = 0;
            window.root->DispatchMouseButton(1, 1, 0, {20, 15}, 0, at + 10);
        }
        EXPECT_EQ(log->Count("NID_LEFT_CLICK") - before, c.clicks);
    }
}

// Enter on a button that holds off presses acts only as a deliberate press:
// where the user put the focus (Tab, Shift+Tab, a left press the button
// took), never where the window, a refresh or a right or middle press put it, never a held key's repeat,
// and after the hold-off by the key's own time; an Enter that the hold-off
// ignored starts its time again, as an ignored press does. The button
// beside it, without a hold-off, takes Enter as before. Times are from when
// the button with the hold-off was shown.
TEST_F(ButtonTest, EnterActsOnAButtonWithAHoldOffOnlyAsADeliberatePress)
{
    struct Case {
        const char* name;
        // a: a plain button, first in the focus order, which the window
        // gives the focus; b: the button with the hold-off.
        std::function<void(LButton* a, LButton* b)> steps;
        std::uint32_t aClicks;
        std::uint32_t bClicks;
    };
    const Case cases[] = {
        {"the program gave it the focus as it was shown",
         [&](LButton*, LButton* b) {
             b->SetFocus(true);
             Enter();
             At(1000);
             Enter();
         },
         0, 0},
        {"the focused button beside it was hidden",
         [&](LButton* a, LButton* b) {
             a->SetVisible(false);
             EXPECT_TRUE(b->HasFocus());
             At(1000);
             Enter();
         },
         0, 0},
        {"Tab", [&](LButton*, LButton*) {
             At(100);
             Tab();
             At(1000);
             Enter();
         },
         0, 1},
        {"Shift+Tab", [&](LButton*, LButton*) {
             At(100);
             Tab(true);
             At(1000);
             Enter();
         },
         0, 1},
        {"Tab, then Enter within the hold-off", [&](LButton*, LButton*) {
             At(100);
             Tab();
             At(300);
             Enter();
         },
         0, 0},
        {"an ignored Enter holds off the press after it",
         [&](LButton*, LButton*) {
             At(100);
             Tab();
             At(300);
             Enter();
             At(700);
             PressIt();
             At(1300);
             Enter();
         },
         0, 1},
        {"stamped within the hold-off, read long after", [&](LButton*, LButton*) {
             At(50);
             Tab();
             At(2000);
             Enter(false, shown + 200);
         },
         0, 0},
        {"a press it took, released off it", [&](LButton*, LButton*) {
             At(600);
             PressIt(false);
             At(700);
             Enter();
         },
         0, 1},
        {"a right press it took clicks nothing and aims nothing", [&](LButton*, LButton* b) {
             At(600);
             PressIt(true, 4);
             EXPECT_TRUE(b->HasFocus());
             At(1400);
             Enter();
         },
         0, 0},
        {"a middle press it took", [&](LButton*, LButton*) {
             At(600);
             PressIt(true, 2);
             At(1400);
             Enter();
         },
         0, 0},
        {"a press it ignored gives it no focus", [&](LButton*, LButton*) {
             At(100);
             PressIt();
             At(1000);
             Enter();
         },
         1, 0},
        {"a held key's repeat", [&](LButton*, LButton*) {
             At(100);
             Tab();
             At(1000);
             Enter(true);
             At(1100);
             Enter(true);
         },
         0, 0},
        {"the window's focus gone and back", [&](LButton*, LButton*) {
             At(100);
             Tab();
             window.root->KillFocus();
             window.root->RestoreFocus();
             At(1000);
             Enter();
         },
         0, 1},
        {"hidden and shown again while the window's focus was away",
         [&](LButton*, LButton* b) {
             At(100);
             Tab();
             window.root->KillFocus();
             b->SetVisible(false);
             b->SetVisible(true);
             window.root->RestoreFocus();
             EXPECT_TRUE(b->HasFocus());
             At(1000);
             Enter();
         },
         0, 0},
        {"the plain button takes Enter and its repeat", [&](LButton*, LButton*) {
             At(1000);
             Enter();
             IdleAfter(200);
             Enter(true);
         },
         2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install({ButtonAt(u"a", 10), ButtonAt(u"b", 60)});
        LButton* a = Button(u"a");
        LButton* b = Button(u"b");
        ASSERT_TRUE(a != nullptr && b != nullptr);
        RCPtr<NotificationLog> aLog(new NotificationLog());
        aLog->Listen(RCPtr<LNotificationDistributor>(a), {u"NID_LEFT_CLICK"});
        RCPtr<NotificationLog> bLog(new NotificationLog());
        bLog->Listen(RCPtr<LNotificationDistributor>(b), {u"NID_LEFT_CLICK"});
        b->SetPressHoldOff(500);
        b->SetVisible(false);
        shown = app.timeMs;
        b->SetVisible(true);
        ASSERT_TRUE(a->HasFocus()) << "the window gives the first control the focus";
        c.steps(a, b);
        IdleAfter(200);
        EXPECT_EQ(aLog->Count("NID_LEFT_CLICK"), c.aClicks);
        EXPECT_EQ(bLog->Count("NID_LEFT_CLICK"), c.bClicks);
        app.Advance(5000);
    }
}

// The focused look of a button that holds off presses tells where Return
// goes: it shows where the user put the focus, and not where the window or
// a refresh put it, though the button has the focus there too.
TEST_F(ButtonTest, AButtonWithAHoldOffLooksFocusedOnlyWhereEnterActs)
{
    struct Case {
        const char* name;
        std::function<void(LButton* a, LButton* b)> steps;
        bool focusedLook;
    };
    const Case cases[] = {
        {"the program gave it the focus", [&](LButton*, LButton* b) { b->SetFocus(true); }, false},
        {"the focused button beside it was hidden", [&](LButton* a, LButton*) { a->SetVisible(false); }, false},
        {"Tab", [&](LButton*, LButton*) { Tab(); }, true},
        {"a press it took", [&](LButton*, LButton*) {
             At(600);
             PressIt(false);
         },
         true},
        {"a right press it took", [&](LButton*, LButton*) {
             At(600);
             PressIt(false, 4);
         },
         false},
        {"a middle press it took", [&](LButton*, LButton*) {
             At(600);
             PressIt(false, 2);
         },
         false},
        {"Tab, then the window's focus gone and back", [&](LButton*, LButton*) {
             Tab();
             window.root->KillFocus();
             window.root->RestoreFocus();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install({ButtonAt(u"a", 10), ButtonAt(u"b", 60)});
        LButton* a = Button(u"a");
        LButton* b = Button(u"b");
        ASSERT_TRUE(a != nullptr && b != nullptr);
        b->SetPressHoldOff(500);
        b->SetVisible(false);
        shown = app.timeMs;
        b->SetVisible(true);
        c.steps(a, b);
        window.services.cursor = {0, 0};
        b->UpdateLook();
        ASSERT_TRUE(b->HasFocus());
        EXPECT_EQ(b->GetActiveLookIndex(), c.focusedLook ? 3 : 0);
        app.Advance(5000);
    }
}

} // namespace
