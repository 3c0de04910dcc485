// The multi-state button, the radio-button panel, the level meter, the graph
// and the drag tokens.

#include "StandardControlsTestSupport.h"

#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LDropper.h"
#include "KWFramework/Controls/LFileDropper.h"
#include "KWFramework/Controls/LGraph.h"
#include "KWFramework/Controls/LLevelMeter.h"
#include "KWFramework/Controls/LMultiStateButton.h"
#include "KWFramework/Controls/LPanel.h"
#include "KWFramework/Controls/LRadioButtonPanel.h"
#include "KWFramework/Utilities/Storage/LHolder.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace StandardControlsTest;

namespace {

// --- Multi-state button --------------------------------------------------------------------

class MultiStateButtonTest : public ControlsFixture {
protected:
    // Puts one button of 40 x 20 at (10, 10) into the window. The 21 looks are three states of
    // seven looks each. Focus is dropped before the button is handed out because several tests
    // expect an exact unfocused look index, such as 7 for state 1.
    LMultiStateButton* MakeButton(std::initializer_list<std::pair<const char16_t*, const char16_t*>> params,
                                  std::uint32_t looks = 21)
    {
        Install({Make({u"Framework.MultiStateButton", u"b", FixedLayout(10, 10, 40, 20), Looks(looks), nullptr,
                       Params(params)})});
        auto* button = Find<LMultiStateButton>(window.root->GetRootControl(), {u"b"});
        if (button != nullptr)
            button->LoseFocus();
        return button;
    }
    // The press and the release fall at the same point inside the button, which spans x 10 to 50
    // and y 10 to 30. The last move takes the mouse off it again, so that a look read afterwards
    // carries no hover: state 1 then gives 7 + 3 = 10, not 11.
    void Click()
    {
        Move({20, 15});
        Press({20, 15});
        Release({20, 15});
        Move({300, 200});
    }
};

TEST_F(MultiStateButtonTest, ClicksGoThroughTheStatesAndWrap)
{
    LMultiStateButton* b = MakeButton({{u"NUMBER_OF_STATES", u"3"}, {u"AUTO_VALUE_SET", u"true"}});
    ASSERT_NE(b, nullptr);
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(b), {u"NID_VALUE_CHANGE"});
    EXPECT_EQ(b->GetState(), 0);
    const struct {
        std::int64_t state;
        double normalized;
    } after[] = {{1, 0.5}, {2, 1.0}, {0, 0.0}, {1, 0.5}};
    // The normalized value is the state divided by the last state, so with three states it moves
    // in steps of 1 / 2. The third click passes state 2 and lands on 0; the fourth shows that the
    // cycle goes on from there.
    for (std::size_t i = 0; i < std::size(after); ++i) {
        Click();
        EXPECT_EQ(b->GetState(), after[i].state) << "click " << i + 1;
        EXPECT_EQ(b->GetValue(), after[i].normalized) << "click " << i + 1;
        EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), i + 1) << "one value change per click";
        // Focused by the press, the mouse gone: the focused look of the state.
        EXPECT_EQ(b->GetActiveLookIndex(), static_cast<std::int32_t>(7 * after[i].state + 3));
    }
}

TEST_F(MultiStateButtonTest, AValueBetweenStatesCountsAsTheNearestAndClicksOnFromThere)
{
    LMultiStateButton* b = MakeButton({{u"NUMBER_OF_STATES", u"3"}, {u"AUTO_VALUE_SET", u"true"}});
    ASSERT_NE(b, nullptr);
    // The range for three states is 0 to 2, so 0.7 stands for 1.4. The look follows the rounded
    // state: 7 x 1 + 0 = 7, the normal look.
    b->SetValue(0.7);
    EXPECT_EQ(b->GetState(), 1) << "1.4 rounds to 1";
    EXPECT_EQ(b->GetActiveLookIndex(), 7);
    // The click counts from the rounded state 1 and stores a whole state, so the value becomes
    // exactly 1.0. Adding a step to the raw 1.4 would have passed the end of the range.
    Click();
    EXPECT_EQ(b->GetState(), 2);
    EXPECT_EQ(b->GetValue(), 1.0);
}

TEST_F(MultiStateButtonTest, PressedLookOnlyOnceThePressBecomesADrag)
{
    LMultiStateButton* b = MakeButton({{u"NUMBER_OF_STATES", u"3"}});
    ASSERT_NE(b, nullptr);
    // State 1 owns looks 7 to 13. The offsets checked below are 0 normal, 1 hover, 3 focused, 4
    // focused hover, 5 focused pressed and 6 disabled.
    b->SetValue(0.5);
    EXPECT_EQ(b->GetActiveLookIndex(), 7) << "state 1, normal";
    Move({20, 15});
    EXPECT_EQ(b->GetActiveLookIndex(), 8) << "hover";
    Press({20, 15});
    ASSERT_TRUE(b->HasFocus());
    EXPECT_EQ(b->GetActiveLookIndex(), 10) << "held without moving: focused, not pressed";
    // Two pixels of travel are enough to turn the held press into a drag, and only then does the
    // look go from 7 + 3 to 7 + 5.
    Move({22, 15});
    EXPECT_EQ(b->GetActiveLookIndex(), 12) << "dragging over it: focused pressed";
    // The mouse is still held, so the button goes on tracking it outside its bounds. That is why
    // the look is 7 + 4 here and not the plain focused 7 + 3.
    Move({300, 200});
    EXPECT_EQ(b->GetActiveLookIndex(), 11) << "dragged off: focused hover";
    Release({300, 200});
    EXPECT_EQ(b->GetState(), 1) << "no click off the button";
    b->SetEnabled(false);
    EXPECT_EQ(b->GetActiveLookIndex(), 13) << "disabled look of state 1";
}

TEST_F(MultiStateButtonTest, EnterShowsThePressedLookOfTheStateThenAdvances)
{
    LMultiStateButton* b = MakeButton({{u"NUMBER_OF_STATES", u"3"}, {u"AUTO_VALUE_SET", u"true"}});
    ASSERT_NE(b, nullptr);
    b->SetValue(1.0);
    // The button needs the focus first, since the key press is not aimed at a control by position
    // as a click is.
    b->SetFocus(true);
    // The key only starts the hold. The expected look 19 = 7 x 2 + 5 still belongs to state 2, so
    // the state must not advance before the idle pass below.
    Key(0x0D);
    EXPECT_EQ(b->GetActiveLookIndex(), 7 * 2 + 5) << "state 2, focused pressed";
    // The idle pass ends the hold and performs the click. State 2 is the last of three, so the
    // step leads to state 0, whose focused look is 3.
    IdleAfter(150);
    EXPECT_EQ(b->GetState(), 0) << "the click at the end of the hold wraps";
    EXPECT_EQ(b->GetActiveLookIndex(), 3) << "state 0, focused";
}

TEST_F(MultiStateButtonTest, NeverARadioButtonAndAnIndicatorKeepsItsLook)
{
    LMultiStateButton* b = MakeButton({{u"NUMBER_OF_STATES", u"3"}, {u"IS_RADIO", u"true"}});
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->IsRadio());
    // Turning the radio mode on is refused, while turning it off succeeds because that is the
    // state the button is already in.
    EXPECT_EQ(b->SetIsRadio(true), E_FAIL);
    EXPECT_EQ(b->SetIsRadio(false), 0);
    // For an indicator the look belongs to the owner. Without this flag the value 1.0 would select
    // a look of state 2, which start at 14; with it the look 4 chosen by hand stays.
    b->SetIndicatorOnly(true);
    b->SelectLook(4);
    b->SetValue(1.0);
    EXPECT_EQ(b->GetActiveLookIndex(), 4);
}

// Counts below 2 or past 2^31 - 1 leave the range as the control base set
// it (0 to 0): a click then stays in state 0 and the look index never goes
// negative.
TEST_F(MultiStateButtonTest, OnlyCountsFromTwoTo2Pow31Minus1SetTheRange)
{
    // The number is read from the front of the text: leading blanks and trailing words are
    // accepted, so " 4 states" gives 4, and text without a number counts as no valid count.
    // 3000000000 passes 2147483647, and the twenty-digit text does not even fit in 64 bits.
    const struct {
        const char16_t* text;
        double last;
    } cases[] = {
        {u"0", 0.0},           {u"abc", 0.0},           {u"-3", 0.0},
        {u"1", 0.0},           {u"3000000000", 0.0},    {u"99999999999999999999", 0.0},
        {u"2", 1.0},           {u" 4 states", 3.0},     {u"2147483647", 2147483646.0},
    };
    for (const auto& c : cases) {
        LMultiStateButton* b = MakeButton({{u"NUMBER_OF_STATES", c.text}, {u"AUTO_VALUE_SET", u"true"}});
        ASSERT_NE(b, nullptr);
        const std::string label = Utf8(WideString(c.text));
        // A normalized 1.0 maps to the top of the range, which is the last state, one less than
        // the count. For a refused count the top is 0.
        EXPECT_EQ(b->ValueFromNormalized(1.0), c.last) << label;
        // With a range of 0 to 0 there is no next state to go to, so the click leaves the state at
        // 0. With any accepted count it leads from 0 to 1.
        Click();
        EXPECT_EQ(b->GetState(), c.last > 0 ? 1 : 0) << label;
        EXPECT_GE(b->GetActiveLookIndex(), 0) << label;
    }
}

TEST_F(MultiStateButtonTest, AStateWhoseLooksPassThe32BitIndexPicksNone)
{
    // Fourteen looks cover states 0 and 1 only, while the count allows states up to 999999999. The
    // product of state and seven therefore has to be formed in more than 32 bits before it is
    // compared with the number of looks.
    LMultiStateButton* b = MakeButton({{u"NUMBER_OF_STATES", u"1000000000"}}, 14);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->GetActiveLookIndex(), 0);
    // 7 x 613566757 = 2^32 + 3: cut to 32 bits it would name look 3.
    b->SetScaledValue(613566757.0);
    EXPECT_EQ(b->GetState(), 613566757);
    EXPECT_EQ(b->GetActiveLookIndex(), 0);
    // State 999999999 would start at look 6999999993. Cut to 32 bits that is a negative number, so
    // this case covers the sign as the one above covers a wrapped index that looks valid.
    b->SetValue(1.0);
    EXPECT_EQ(b->GetState(), 999999999);
    EXPECT_EQ(b->GetActiveLookIndex(), 0);
    b->SetValue(0.0);
    b->SetScaledValue(1.0);
    EXPECT_EQ(b->GetActiveLookIndex(), 7) << "state 1 still has its looks";
}

// --- Radio-button panel --------------------------------------------------------------------

class RadioButtonPanelTest : public ControlsFixture {
protected:
    // Buttons a, b, c inserted in that order with tab stops 2, 0, 1, and a
    // label that takes no part.
    LRadioButtonPanel* MakePanel()
    {
        std::vector<RCPtr<LControlDescriptor>> children;
        const std::pair<const char16_t*, std::int32_t> buttons[] = {{u"a", 2}, {u"b", 0}, {u"c", 1}};
        double x = 0;
        for (const auto& [name, tabStop] : buttons) {
            RCPtr<LControlDescriptor> d = Make({u"Framework.Button", name, FixedLayout(x, 0, 30, 20), Looks(14)});
            // The tab stops run against the order of insertion, so a panel that numbered its
            // buttons by child order would give a, b, c instead of the b, c, a that the test
            // expects.
            d->GetLayout()->tabStop = tabStop;
            children.push_back(d);
            // Buttons are 30 wide and start 40 apart, which leaves gaps of 10, so each click
            // position in the test can belong to one button only.
            x += 40;
        }
        children.push_back(Make({u"Framework.Label", u"caption", FixedLayout(0, 30, 100, 20), Looks(1)}));
        Install({Make({u"Framework.RadioButtonPanel", u"radio", FixedLayout(10, 10, 200, 60), Looks(1), nullptr,
                       nullptr, children})});
        return Find<LRadioButtonPanel>(window.root->GetRootControl(), {u"radio"});
    }
    LButton* Button(const char16_t* name) { return Find<LButton>(window.root->GetRootControl(), {u"radio", name}); }
    // Reads the button index out of a notification's payload. The cast gives null for a missing
    // payload or one of another type, and the result is then 0xDEAD, which matches no index of a
    // three-button panel, so the comparison fails instead of crashing.
    static std::uint32_t IndexIn(const RCPtr<LRefCountedObject>& payload)
    {
        const auto* holder = dynamic_cast<const LHolder<unsigned int>*>(payload.Get());
        return holder != nullptr ? holder->GetValue() : 0xDEADu;
    }
};

TEST_F(RadioButtonPanelTest, TheFirstInTabOrderIsOnAndOnlyChangesAreSent)
{
    LRadioButtonPanel* panel = MakePanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetButtonCount(), 3u) << "the label takes no part";
    EXPECT_EQ(panel->GetButton(0).Get(), Button(u"b"));
    EXPECT_EQ(panel->GetButton(1).Get(), Button(u"c"));
    EXPECT_EQ(panel->GetButton(2).Get(), Button(u"a"));
    EXPECT_TRUE(Button(u"b")->IsOn());
    EXPECT_FALSE(Button(u"a")->IsOn());
    EXPECT_FALSE(Button(u"c")->IsOn());
    // The button descriptors ask for neither property, so it is the panel that has to make its
    // buttons radio buttons which set their own value on a click.
    EXPECT_TRUE(Button(u"a")->IsRadio() && Button(u"a")->IsAutoValueSet());

    RCPtr<NotificationLog> log(new NotificationLog());
    // The log can only be attached once the panel exists, so a notification sent during creation
    // would be missed here. What this can still catch is one that was queued, which is why an idle
    // pass comes before the count.
    log->Listen(RCPtr<LNotificationDistributor>(panel), {u"NID_SELECTION_CHANGE"});
    IdleAfter(10);
    EXPECT_EQ(log->ids.size(), 0u) << "nothing for the first button, also nothing queued";

    // In the window a spans x 10..40, b 50..80 and c 90..120.
    const struct {
        int x;
        std::size_t count;
        std::uint32_t index;
    } clicks[] = {
        {105, 1, 1}, // c
        {105, 1, 1}, // c again: no change, nothing sent
        {25, 2, 2},  // a
        {65, 3, 0},  // b
    };
    for (const auto& click : clicks) {
        // The height 20 lies inside the buttons, which span y 10 to 30 in the window.
        Move({click.x, 20});
        Press({click.x, 20});
        Release({click.x, 20});
        // This must be an ASSERT because the next line calls back() on the payloads, which is
        // undefined for an empty list.
        ASSERT_EQ(log->ids.size(), click.count) << "click at " << click.x;
        // After the second click on c the last payload is still the one from the first click, so
        // index 1 is expected again although nothing new was sent.
        EXPECT_EQ(IndexIn(log->payloads.back()), click.index);
        EXPECT_EQ(panel->GetSelection(), click.index);
    }
    // A change made in code takes the same path as a click: the panel switches the old button off
    // and sends the new index, here 2 for a.
    Button(u"a")->SetOn(true);
    ASSERT_EQ(log->ids.size(), 4u) << "turned on from outside";
    EXPECT_EQ(IndexIn(log->payloads.back()), 2u);
    EXPECT_FALSE(Button(u"b")->IsOn());
}

TEST_F(RadioButtonPanelTest, APanelWithoutButtonsHasAnEmptyGroup)
{
    Install({Make({u"Framework.RadioButtonPanel", u"radio", FixedLayout(10, 10, 200, 60), Looks(1)})});
    auto* panel = Find<LRadioButtonPanel>(window.root->GetRootControl(), {u"radio"});
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetButtonCount(), 0u);
    // All bits set means that no button is selected. It cannot be confused with the first button,
    // whose index is 0.
    EXPECT_EQ(panel->GetSelection(), 0xFFFFFFFFu);
    EXPECT_FALSE(panel->GetButton(0));
}

// --- Level meter --------------------------------------------------------------------------

// Which sub-controls a test meter has.
struct MeterParts {
    bool overlay = true;
    bool peakLo = true;
    bool peakHi = true;
    bool clip = true;
};

class LevelMeterTest : public ControlsFixture {
protected:
    // A meter of 100 x 20 (or 20 x 100), the marker's travel 80 pixels.
    LLevelMeter* MakeMeter(MeterParts parts = {}, bool vertical = false)
    {
        std::vector<RCPtr<LControlDescriptor>> children;
        // The overlay's size of 1 x 1 is only a placeholder, since the meter sizes it from the
        // level.
        if (parts.overlay)
            children.push_back(Make({u"Framework.Panel", u"activeOverlay", FixedLayout(0, 0, 1, 1), Looks(1)}));
        if (parts.peakLo)
            children.push_back(Make({u"Framework.Panel", u"peakLo", FixedLayout(0, 0, 2, 2), Looks(1)}));
        // The marker travels from peakLo's position to peakHi's, both given along the meter's
        // axis, so a peak of 0.5 puts it at 0.5 x 80 = 40.
        if (parts.peakHi)
            children.push_back(Make({u"Framework.Panel", u"peakHi", vertical ? FixedLayout(0, 80, 2, 2)
                                                                                 : FixedLayout(80, 0, 2, 2),
                                     Looks(1)}));
        if (parts.clip)
            children.push_back(Make({u"Framework.Button", u"clipButton", FixedLayout(5, 5, 8, 8), Looks(14)}));
        Install({Make({u"Framework.LevelMeter", u"meter",
                       vertical ? FixedLayout(10, 10, 20, 100) : FixedLayout(10, 10, 100, 20), Looks(1), nullptr,
                       nullptr, children})});
        return Find<LLevelMeter>(window.root->GetRootControl(), {u"meter"});
    }
    LControl* Part(const char16_t* name) { return Find<LControl>(window.root->GetRootControl(), {u"meter", name}); }
};

TEST_F(LevelMeterTest, ClipLightLightsOnANewStateAndLatchesUntilClicked)
{
    LLevelMeter* meter = MakeMeter();
    ASSERT_NE(meter, nullptr);
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(meter), {u"NID_CLIPLIGHT_UNLATCHED"});
    auto levels = [&] { return meter->SetLevels(0.5, 0.25); };
    // The inner lambda copies s because it runs long after state() has returned. Captured by
    // reference, s would dangle by the time the step is performed.
    auto state = [&](std::int32_t s) { return [&, s] { return meter->SetLevelsAndClipState(0.5, 0.25, s); }; };
    auto latching = [&](bool on) { return [&, on] { return meter->SetClipLatching(on); }; };
    // The clip light sits at (5, 5) in the meter, which sits at (10, 10).
    auto click = [&] {
        // The light covers 15 to 23 on both axes in the window, so 19 is its middle. Moving away
        // afterwards ends the hover before the next step.
        Move({19, 19});
        Press({19, 19});
        Release({19, 19});
        Move({300, 200});
        // The steps share one signature that returns a result code. A click has none of its own,
        // so it reports success.
        return KWRESULT(0);
    };
    // The steps build on each other and cannot be reordered. A clip state is new only when it
    // differs from the last one given, so the numbers rise whenever the light has to come on.
    // Without latching, an update with an unchanged state turns the light off; with latching only
    // a click or a call to SetClipLatching does.
    const struct {
        const char* step;
        std::function<KWRESULT()> action;
        bool clipped;
        std::size_t unlatched;
    } steps[] = {
        {"levels", levels, false, 0},
        {"same levels again", levels, false, 0},
        {"new clip state", state(1), true, 0},
        {"same clip state: off again", state(1), false, 0},
        {"new clip state", state(2), true, 0},
        {"latching on turns it off", latching(true), false, 0},
        {"new clip state, latching", state(3), true, 0},
        {"levels keep it on", levels, true, 0},
        {"same clip state keeps it on", state(3), true, 0},
        {"click unlatches", click, false, 1},
        {"a click on a dark light does nothing", click, false, 1},
        {"new clip state", state(4), true, 1},
        {"latching on again still turns it off", latching(true), false, 1},
        {"new clip state", state(5), true, 1},
        {"latching off turns it off", latching(false), false, 1},
        {"new clip state", state(6), true, 1},
        {"a click without latching is not an unlatch", click, true, 1},
        {"the same state turns it off", state(6), false, 1},
    };
    for (const auto& step : steps) {
        EXPECT_GE(step.action(), 0) << step.step;
        EXPECT_EQ(meter->IsClipped(), step.clipped) << step.step;
        EXPECT_EQ(log->Count("NID_CLIPLIGHT_UNLATCHED"), step.unlatched) << step.step;
    }
    // The light is off at this point and the stored state is 6. An update through
    // SetLevelsAndClipState with 9 would have lit it, whereas the plain setter only records the
    // number.
    meter->SetClipState(9);
    EXPECT_EQ(meter->GetClipState(), 9);
    EXPECT_FALSE(meter->IsClipped()) << "storing a state leaves the light alone";
}

TEST_F(LevelMeterTest, BarAndMarkerFollowLevelAndPeakKeptWithinZeroAndOne)
{
    LLevelMeter* meter = MakeMeter();
    ASSERT_NE(meter, nullptr);
    LControl* bar = Part(u"activeOverlay");
    LControl* marker = Part(u"peakLo");
    // peakHi only marks the far end of the marker's travel, so it is never meant to be seen
    // itself.
    EXPECT_FALSE(Part(u"peakHi")->IsShowing(false));
    EXPECT_FALSE(bar->IsShowing(false)) << "a level of 0 shows no bar";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The bar is the level times 100 and the marker the peak times 80, rounded to whole pixels. A
    // level of 0.004 gives 0.4 and is hidden, 0.996 gives 99.6 and fills all 100. Values outside 0
    // to 1 go to the nearer end, and NaN counts as 0.
    const struct {
        double level;
        double peak;
        double barWidth; // 0: hidden
        double markerX;  // 0: hidden
    } cases[] = {
        {0.5, 0.5, 50, 40}, {0.25, 1.0, 25, 80}, {0.004, 0.004, 0, 0}, {2.0, 7.0, 100, 80},
        {-1.0, -1.0, 0, 0}, {nan, nan, 0, 0},    {0.996, 0.5, 100, 40},
    };
    for (const auto& c : cases) {
        // Out-of-range and NaN input still reports success, because it is brought into range and
        // not refused.
        EXPECT_EQ(meter->SetLevels(c.level, c.peak), 0);
        const std::string label = std::to_string(c.level) + " / " + std::to_string(c.peak);
        EXPECT_GE(meter->GetValue(), 0.0) << label;
        EXPECT_LE(meter->GetValue(), 1.0) << label;
        EXPECT_EQ(bar->IsShowing(false), c.barWidth > 0) << label;
        // The size is compared only for a visible bar. A hidden one may keep whatever bounds it
        // had, and nothing depends on them.
        if (c.barWidth > 0) {
            EXPECT_EQ(bar->GetBounds().width, c.barWidth) << label;
        }
        EXPECT_EQ(marker->IsShowing(false), c.markerX > 0) << label;
        if (c.markerX > 0) {
            EXPECT_EQ(marker->GetBounds().x, c.markerX) << label;
        }
    }
    // A value set from outside is the level, without a peak.
    meter->SetLevelsAndClipState(0.5, 0.5, 1);
    ASSERT_TRUE(meter->IsClipped());
    // The bar becomes 0.3 x 100 = 30 wide. The peak of 0.5 and the lit clip light from the call
    // above must both go, as a plain value carries neither.
    meter->SetValue(0.3);
    EXPECT_EQ(bar->GetBounds().width, 30);
    EXPECT_FALSE(marker->IsShowing(false));
    EXPECT_FALSE(meter->IsClipped());
    EXPECT_TRUE(meter->IsNotFocusable(false));
}

TEST_F(LevelMeterTest, AVerticalBarCoversWhatLiesAboveTheLevel)
{
    LLevelMeter* meter = MakeMeter({}, true);
    ASSERT_NE(meter, nullptr);
    // The descriptor has no parameter for the direction. The layouts are all the meter has to go
    // by: 20 wide by 100 high, with the two peak controls one above the other.
    EXPECT_EQ(meter->GetAxis(), 1);
    LControl* bar = Part(u"activeOverlay");
    // The overlay hides the unlit part from the top down, so its height is (1 - 0.25) x 100 = 75
    // and it shrinks as the level rises. The marker sits at 0.5 x 80 = 40.
    meter->SetLevels(0.25, 0.5);
    EXPECT_TRUE(bar->IsShowing(false));
    EXPECT_EQ(bar->GetBounds().height, 75);
    EXPECT_EQ(Part(u"peakLo")->GetBounds().y, 40);
    // A full level leaves 0 pixels to cover, so the bar is hidden at the very value at which a
    // horizontal one would be widest.
    meter->SetLevels(1.0, 0.0);
    EXPECT_FALSE(bar->IsShowing(false));
    EXPECT_FALSE(Part(u"peakLo")->IsShowing(false));
}

TEST_F(LevelMeterTest, MissingPartsLeaveOutWhatTheyWouldShow)
{
    MeterParts noBarNoHiNoClip;
    noBarNoHiNoClip.overlay = false;
    noBarNoHiNoClip.peakHi = false;
    noBarNoHiNoClip.clip = false;
    LLevelMeter* meter = MakeMeter(noBarNoHiNoClip);
    ASSERT_NE(meter, nullptr);
    // The call succeeds and stores the level even though there is no bar to show it and no light
    // to switch on.
    EXPECT_EQ(meter->SetLevelsAndClipState(0.5, 0.5, 1), 0);
    EXPECT_EQ(meter->GetValue(), 0.5);
    // Without peakHi the end of the travel is unknown, so the marker cannot be placed and stays
    // hidden even though peakLo exists.
    EXPECT_FALSE(Part(u"peakLo")->IsShowing(false)) << "no marker without peakHi";
    EXPECT_FALSE(meter->IsClipped());
    // Latching needs a clip button that can be clicked to release it. Without one the request
    // fails and the flag stays off.
    EXPECT_EQ(meter->SetClipLatching(true), E_FAIL);
    EXPECT_FALSE(meter->IsClipLatching());
}

// --- Graph ------------------------------------------------------------------------------------

class GraphTest : public ControlsFixture {
protected:
    // A point template of 14 looks whose layout anchor fractions pick the
    // point's anchor.
    static RCPtr<LControlDescriptor> PointTemplate(float anchorX, float anchorY, double width, double height,
                                                   const char16_t* name = u"pointTemplate")
    {
        // The graph turns the fractions into pixels by multiplying them with the template's size:
        // 0.5 of a width of 10 gives an offset of 5, and 1.0 of a width of 20 gives 20.
        RCPtr<LLayoutDescriptor> layout = FixedLayout(0, 0, width, height);
        layout->x.position.anchor = anchorX;
        layout->y.position.anchor = anchorY;
        return Make({u"Framework.Button", name, layout, Looks(14)});
    }
    static RCPtr<LControlDescriptor> Graph(const char16_t* name, double x, double y,
                                           std::vector<RCPtr<LControlDescriptor>> children)
    {
        return Make({u"Framework.Graph", name, FixedLayout(x, y, 150, 100), Looks(1), nullptr, nullptr,
                     std::move(children)});
    }
    LGraph* GraphNamed(const char16_t* name) { return Find<LGraph>(window.root->GetRootControl(), {name}); }
    // The lines drawn, as start and end in window coordinates.
    std::vector<std::pair<PointT<double>, PointT<double>>> Lines()
    {
        // Painting comes first so that the recorded operations match the current points, which
        // means that calling this method also repaints the window.
        window.PaintAll();
        std::vector<std::pair<PointT<double>, PointT<double>>> lines;
        for (const RenderOp& op : window.renderer->OpsOf("line")) {
            // A recorded line keeps its start in x and y and its extent in width and height, so
            // the end is the sum of the two.
            const std::pair<PointT<double>, PointT<double>> line{
                {op.rect.x, op.rect.y}, {op.rect.x + op.rect.width, op.rect.y + op.rect.height}};
            // The foreground is drawn once per dirty piece.
            if (std::find_if(lines.begin(), lines.end(), [&](const auto& l) {
                    // Exact comparison of doubles is right here, since a repeated drawing of the
                    // same line yields identical coordinates. First appearances keep their order,
                    // which the tests rely on when they index the result.
                    return l.first.x == line.first.x && l.first.y == line.first.y && l.second.x == line.second.x &&
                           l.second.y == line.second.y;
                }) == lines.end())
                lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(GraphTest, EachGraphDrawsItsLinesAtItsOwnTemplatesAnchor)
{
    Install({Graph(u"centred", 0, 0, {PointTemplate(0.5f, 0.5f, 10, 10)}),
             Graph(u"cornered", 200, 150, {PointTemplate(1.0f, 1.0f, 20, 6)})});
    LGraph* centred = GraphNamed(u"centred");
    LGraph* cornered = GraphNamed(u"cornered");
    ASSERT_NE(centred, nullptr);
    ASSERT_NE(cornered, nullptr);
    // The template serves only as a pattern for points, so it must not remain as a visible child.
    EXPECT_FALSE(centred->GetChild(u"pointTemplate")) << "the template control is closed";
    EXPECT_EQ(centred->GetPointAnchorOffset().x, 5.0);
    EXPECT_EQ(cornered->GetPointAnchorOffset().x, 20.0);
    EXPECT_EQ(cornered->GetPointAnchorOffset().y, 6.0);
    for (LGraph* graph : {centred, cornered}) {
        // The position is relative to the graph. In the second graph, which sits at (200, 150),
        // the point (30, 20) lands at (230, 170) in the window, as the expected lines show.
        ASSERT_EQ(graph->AppendPointAt({30, 20}), 0);
        ASSERT_EQ(graph->AppendPointAt({90, 70}), 0);
    }
    EXPECT_EQ(centred->GetPoint(0)->GetBounds().x, 25.0) << "the layout places the anchor at 30";
    // The anchor is the right edge of a control 20 wide, so its left edge is at 30 - 20 = 10. The
    // line still starts at 30, because it runs through the anchors and not the corners.
    EXPECT_EQ(cornered->GetPoint(0)->GetBounds().x, 10.0);

    const auto lines = Lines();
    // Two points in each graph make one line per graph. The count is asserted because the loop
    // below indexes both.
    ASSERT_EQ(lines.size(), 2u);
    const struct {
        double x0, y0, x1, y1;
    } expected[] = {{30, 20, 90, 70}, {230, 170, 290, 220}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i].first.x, expected[i].x0) << i;
        EXPECT_EQ(lines[i].first.y, expected[i].y0) << i;
        EXPECT_EQ(lines[i].second.x, expected[i].x1) << i;
        EXPECT_EQ(lines[i].second.y, expected[i].y1) << i;
    }
}

TEST_F(GraphTest, ANewTemplateMovesTheAnchorAndOnlyTheExactNameIsTaken)
{
    Install({Graph(u"g", 0, 0, {PointTemplate(0.5f, 0.5f, 10, 10)})});
    LGraph* graph = GraphNamed(u"g");
    ASSERT_NE(graph, nullptr);
    const RCPtr<LControlDescriptor> before = graph->GetPointTemplate();
    // The name differs from the accepted one only in the case of its first letter, and it is still
    // refused. A refused child must leave both the template and the anchor untouched.
    EXPECT_EQ(graph->AddChild(nullptr, PointTemplate(0.0f, 0.0f, 4, 4, u"PointTemplate")), E_FAIL);
    EXPECT_EQ(graph->AddChild(nullptr, PointTemplate(0.0f, 0.0f, 4, 4, u"other")), E_FAIL);
    EXPECT_EQ(graph->GetPointTemplate().Get(), before.Get());
    EXPECT_EQ(graph->GetPointAnchorOffset().x, 5.0);
    // The exact name replaces the template and recomputes the offset: 1.0 x 8 = 8 across and 0.5 x
    // 12 = 6 down.
    EXPECT_EQ(graph->AddChild(nullptr, PointTemplate(1.0f, 0.5f, 8, 12)), 0);
    EXPECT_NE(graph->GetPointTemplate().Get(), before.Get());
    EXPECT_EQ(graph->GetPointAnchorOffset().x, 8.0);
    EXPECT_EQ(graph->GetPointAnchorOffset().y, 6.0);

    // A new skin brings its template the same way.
    ASSERT_EQ(graph->AppendPointAt({10, 10}), 0);
    // The new offset is 0.0 x 30 = 0 across and 1.0 x 16 = 16 down. The point added just before
    // shows that replacing the skin also empties the list of points.
    graph->SetDescriptor(Graph(u"g", 0, 0, {PointTemplate(0.0f, 1.0f, 30, 16)}));
    EXPECT_EQ(graph->GetPointAnchorOffset().x, 0.0);
    EXPECT_EQ(graph->GetPointAnchorOffset().y, 16.0);
    EXPECT_EQ(graph->GetPointCount(), 0u) << "the points go with the old skin's children";
    EXPECT_FALSE(graph->GetChild(u"pointTemplate"));
}

TEST_F(GraphTest, WithoutATemplateAPointNeedsADescriptorAndTheAnchorIsTheCorner)
{
    Install({Graph(u"g", 0, 0, {})});
    LGraph* graph = GraphNamed(u"g");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetPointAnchorOffset().x, 0.0);
    EXPECT_EQ(graph->GetPointAnchorOffset().y, 0.0);
    RCPtr<LControl> bare(new TestControl(nullptr, u"bare"));
    // There is neither a template nor a descriptor to give the control looks and a layout. The
    // failure must not leave the control half attached, hence the check of its parent.
    EXPECT_EQ(graph->AppendPoint(bare), E_FAIL);
    EXPECT_FALSE(bare->GetParent());
    // A position alone is not enough, since the graph has to build the control itself and can do
    // so only from a template. Adding a point by descriptor does not supply one, so the same call
    // fails again further down.
    EXPECT_EQ(graph->AppendPointAt({1, 1}), E_FAIL);
    EXPECT_EQ(graph->AppendPoint(nullptr), E_INVALIDARG);
    EXPECT_EQ(graph->AppendPoint(bare, Make({u"Framework.Button", u"bare", FixedLayout(40, 30, 6, 6), Looks(14)})),
              0);
    EXPECT_EQ(bare->GetParent().Get(), graph);
    EXPECT_EQ(graph->AppendPoint(bare), E_FAIL) << "already a point";
    ASSERT_EQ(graph->AppendPointAt({1, 1}), E_FAIL);
    RCPtr<LControl> second(new TestControl(nullptr, u"second"));
    ASSERT_EQ(graph->AppendPoint(second, Make({u"Framework.Button", u"second", FixedLayout(100, 60, 6, 6),
                                               Looks(14)})),
              0);
    // With an offset of (0, 0) the line joins the top left corners, from (40, 30) to (100, 60).
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first.x, 40.0);
    EXPECT_EQ(lines[0].second.y, 60.0);
}

TEST_F(GraphTest, APlainControlBecomesAPointThroughTheTemplate)
{
    Install({Graph(u"g", 0, 0, {PointTemplate(0.5f, 0.5f, 10, 10)})});
    LGraph* graph = GraphNamed(u"g");
    ASSERT_NE(graph, nullptr);
    RCPtr<LControl> mine(new TestControl(nullptr, u"mine"));
    ASSERT_EQ(graph->AppendPoint(mine), 0);
    EXPECT_EQ(mine->GetParent().Get(), graph);
    EXPECT_EQ(mine->GetLookCount(), 14u) << "the template's looks";
    EXPECT_EQ(mine->GetBounds().width, 10.0) << "the template's layout";
    // Points are children of the graph and share its names, so a second control called "mine" is
    // refused and the count stays at 1.
    RCPtr<LControl> twin(new TestControl(nullptr, u"mine"));
    EXPECT_EQ(graph->AppendPoint(twin), E_FAIL) << "a child has that name";
    EXPECT_EQ(graph->GetPointCount(), 1u);
}

TEST_F(GraphTest, HoveringAPointReportsItAsMoved)
{
    Install({Graph(u"g", 0, 0, {PointTemplate(0.5f, 0.5f, 10, 10)})});
    LGraph* graph = GraphNamed(u"g");
    ASSERT_NE(graph, nullptr);
    RCPtr<LControl> point;
    ASSERT_EQ(graph->AppendPointAt({50, 50}, &point), 0);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->GetName(), WideString(u"point1"));
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(graph), {u"NID_GRAPH_POINT_MOVED"});
    // Adding the point already caused redraws. They are cleared so that the search below sees only
    // what the hover brings about.
    window.services.invalidations.clear();
    Move({50, 50});
    ASSERT_TRUE(point->IsMouseOver());
    ASSERT_GE(log->Count("NID_GRAPH_POINT_MOVED"), 1u) << "the hover look's change";
    // The cast brings both sides to the same base class pointer before they are compared.
    EXPECT_EQ(log->payloads.back().Get(), static_cast<LRefCountedObject*>(point.Get()));
    bool wholeGraph = false;
    // Redrawing the point's own 10 x 10 area would not do, since its lines reach beyond it. One
    // rectangle has to cover the full 150 x 100.
    for (const RectT<int>& r : window.services.invalidations)
        wholeGraph = wholeGraph || (r.x <= 0 && r.y <= 0 && r.width >= 150 && r.height >= 100);
    EXPECT_TRUE(wholeGraph) << "the lines are redrawn";

    const std::size_t before = log->ids.size();
    PositionSpec position;
    SizeSpec size;
    // The placement is read first and only its offset changed, so that the anchor and size chosen
    // by the template survive the write. Axis 0 is the horizontal one.
    point->GetAxisPlacement(0, position, size);
    position.absOffset = 70;
    point->SetAxisPlacement(0, position, size);
    EXPECT_GT(log->ids.size(), before) << "a moved point";
}

TEST_F(GraphTest, SettersShapeTheLines)
{
    Install({Graph(u"g", 0, 0, {PointTemplate(0.0f, 0.0f, 4, 4)})});
    LGraph* graph = GraphNamed(u"g");
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->AppendPointAt({10, 10}), 0);
    EXPECT_TRUE(Lines().empty()) << "one point draws nothing";
    ASSERT_EQ(graph->AppendPointAt({20, 10}), 0);
    ASSERT_EQ(graph->AppendPointAt({30, 40}), 0);
    EXPECT_EQ(Lines().size(), 2u);
    // The checks of front() depend on each paint replacing the recorded operations. If they piled
    // up, the first line would still be black after the colour changes.
    window.PaintAll();
    EXPECT_EQ(window.renderer->OpsOf("line").front().colour, 0xFF000000u) << "opaque black";

    ColorRGBA red;
    red.FromARGB(0xFFFF0000u);
    graph->SetLineColor(red);
    EXPECT_EQ(graph->SetLineWidth(-1.0f), E_INVALIDARG);
    // NaN needs a case of its own because a plain test for a width below zero is false for it.
    EXPECT_EQ(graph->SetLineWidth(std::numeric_limits<float>::quiet_NaN()), E_INVALIDARG);
    EXPECT_EQ(graph->SetLineWidth(3.0f), 0);
    EXPECT_EQ(graph->GetLineWidth(), 3.0f);
    window.PaintAll();
    EXPECT_EQ(window.renderer->OpsOf("line").front().colour, 0xFFFF0000u);

    graph->SetShowLines(false);
    EXPECT_TRUE(Lines().empty());
    graph->SetShowLines(true);

    // The reference keeps the control alive after its removal, so that its parent can still be
    // examined.
    const RCPtr<LControl> middle = graph->GetPoint(1);
    EXPECT_EQ(graph->RemovePoint(1), 0);
    // Two points are left after the removal, with indexes 0 and 1, so 2 is now out of range.
    EXPECT_EQ(graph->RemovePoint(2), E_INVALIDARG);
    EXPECT_FALSE(middle->GetParent()) << "a removed point is closed";
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The neighbours of the removed point are joined directly, so the one remaining line ends at
    // the former third point, x = 30.
    EXPECT_EQ(lines[0].second.x, 30.0);

    // A point closed by someone else leaves the lines too.
    graph->GetPoint(1)->Close();
    EXPECT_EQ(graph->GetPointCount(), 1u);
    EXPECT_TRUE(Lines().empty());
    graph->ClearPoints();
    EXPECT_EQ(graph->GetPointCount(), 0u);
    EXPECT_EQ(graph->GetChildren().GetCount(), 0u);

    EXPECT_EQ(graph->GetClientRect().width, 150.0) << "an empty plot rectangle leaves the base's";
    // A rectangle with no height counts as empty even though its width is 100, so the client area
    // stays that of the base.
    graph->SetPlotRect({5, 5, 100, 0});
    EXPECT_EQ(graph->GetClientRect().width, 150.0);
    graph->SetPlotRect({5, 6, 100, 50});
    EXPECT_EQ(graph->GetClientRect().x, 5.0);
    EXPECT_EQ(graph->GetClientRect().height, 50.0);
}

// --- Drag tokens -------------------------------------------------------------------------------

TEST_F(ControlsFixture, DragTokensFollowTheMouseFromThePressAndCloseAfterTheDrop)
{
    for (const char16_t* className : {u"Framework.FileDropper", u"Framework.Dropper"}) {
        const std::string label = Utf8(WideString(className));
        RCPtr<LLayoutDescriptor> hidden = FixedLayout(20, 20, 10, 10);
        hidden->visible = false;
        // The descriptor is hidden, yet the token has to be visible after creation, so the
        // visibility comes from the control and not from its layout.
        const RCPtr<LControl> top = Install({Make({className, u"token", hidden, Looks(1)})});
        // The held reference lets the test go on asking the token for its parent after it has been
        // closed and removed.
        const RCPtr<LControl> token = top->GetChild(u"token");
        ASSERT_TRUE(token) << label;
        EXPECT_TRUE(token->IsShowing(true)) << label << ": shown once created";
        EXPECT_TRUE(token->IsNotFocusable(false)) << label;

        Move({25, 25});
        Press({25, 25});
        EXPECT_NE(token->GetConditions() & kConditionLeftDrag, 0u) << label << ": dragging without a move";
        EXPECT_EQ(token->GetDragMode(), 1) << label;
        // The press was 5 pixels inside the token on both axes, and the drag keeps that distance:
        // 65 - 5 = 60 and 45 - 5 = 40.
        Move({65, 45});
        EXPECT_EQ(token->GetBounds().x, 60.0) << label;
        EXPECT_EQ(token->GetBounds().y, 40.0) << label;
        Release({65, 45});
        EXPECT_FALSE(token->IsShowing(false)) << label << ": hidden at once";
        EXPECT_EQ(token->GetParent().Get(), top.Get()) << label << ": still a child until the idle pass";
        // The release only hides the token, and the closing waits for this pass. That way the
        // control is still attached while the release is being handled.
        IdleAfter(0);
        EXPECT_FALSE(token->GetParent()) << label;
        EXPECT_FALSE(top->GetChild(u"token")) << label;
    }
}

TEST_F(ControlsFixture, RightAndMiddlePressesDragNoToken)
{
    // Both values are buttons other than the left one, which Press uses when no button is given.
    for (const std::int32_t button : {4, 2}) {
        const RCPtr<LControl> top = Install({Make({u"Framework.FileDropper", u"token", FixedLayout(20, 20, 10, 10),
                                                   Looks(1)})});
        const RCPtr<LControl> token = top->GetChild(u"token");
        ASSERT_TRUE(token);
        Move({25, 25});
        Press({25, 25}, button);
        EXPECT_EQ(token->GetConditions() & (kConditionLeftDrag | kConditionLeftDown), 0u) << button;
        EXPECT_EQ(token->GetDragMode(), 0) << button;
        Move({65, 45});
        EXPECT_EQ(token->GetBounds().x, 20.0) << button;
        Release({65, 45}, button);
        // A pending close would be carried out in this pass, so a token that is still shown and
        // still a child afterwards was never dropped.
        IdleAfter(0);
        EXPECT_TRUE(token->IsShowing(true)) << button;
        EXPECT_EQ(top->GetChild(u"token").Get(), token.Get()) << button;
    }
}

TEST_F(ControlsFixture, TokensCarryWhatTheirOwnerGivesThem)
{
    RCPtr<LControl> file;
    // The control is made by the factory directly and has no parent, so no window closes it. The
    // test does so itself at its end.
    app.factory->CreateControl(file, Make({u"Framework.FileDropper", u"f", FixedLayout(0, 0, 5, 5)}), nullptr);
    auto* fileDropper = dynamic_cast<LFileDropper*>(file.Get());
    ASSERT_NE(fileDropper, nullptr);
    fileDropper->SetDropText(u"UpdateImage.kfw");
    EXPECT_EQ(fileDropper->GetDropText(), WideString(u"UpdateImage.kfw"));
    RCPtr<LControl> object;
    app.factory->CreateControl(object, Make({u"Framework.Dropper", u"o", FixedLayout(0, 0, 5, 5)}), nullptr);
    auto* dropper = dynamic_cast<LDropper*>(object.Get());
    ASSERT_NE(dropper, nullptr);
    const RCPtr<LRefCountedObject> payload(new LHolder<int>(7));
    dropper->SetDropObject(payload);
    // The pointers are compared, not the number inside, so the dropper must hand back the very
    // object it was given and not a copy.
    EXPECT_EQ(dropper->GetDropObject().Get(), payload.Get());
    file->Close();
    object->Close();
}

} // namespace
