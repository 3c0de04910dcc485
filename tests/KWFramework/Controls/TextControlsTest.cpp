/*
 * Exercises the label, progress bar, tool tip and status bar by installing small descriptor trees
 * and driving the real controls found in them by path. Results are read back as UTF-8 text, bounds
 * and visibility. Time comes from the test application's own clock, so a test moves that clock
 * before the call whose timing it checks. Deferred work, such as a posted status text, takes
 * effect when the window idles, so checks before and after an idle pass can rightly differ.
 */
#include "StandardControlsTestSupport.h"

#include "KWFramework/Controls/LLabel.h"
#include "KWFramework/Controls/LPanel.h"
#include "KWFramework/Controls/LProgressBar.h"
#include "KWFramework/Controls/LStatusBar.h"
#include "KWFramework/Controls/LToolTip.h"

#include <climits>

using namespace StandardControlsTest;

namespace {

std::string Text(const LControl* control)
{
    return control != nullptr ? Utf8(control->GetText()) : std::string("<none>");
}

// --- Label ---------------------------------------------------------------------

TEST_F(ControlsFixture, LabelTakesItsTextFromTheLookEntries)
{
    // The "02" suffix is read as a number and serves look 2. Two suffixes without digits both land
    // on look 0, and the test leaves open which of them wins, hence the either-or checks below.
    Install({Make({u"Framework.Label", u"label", FixedLayout(0, 0, 100, 20), Looks(4),
                   Table({{u"LABEL", u"start"}, {u"LABEL.LOOK.02", u"two"}, {u"LABEL.LOOK.", u"zero"},
                          {u"LABEL.LOOK.x", u"letters"}}),
                   Params({{u"TAB_STOP", u"1"}})})});
    auto* label = Find<LLabel>(window.root->GetRootControl(), {u"label"});
    ASSERT_NE(label, nullptr);
    // The label refuses the focus even though its parameters set TAB_STOP to 1.
    EXPECT_FALSE(label->CanTakeFocus());
    // Creation selects look 0, whose entry replaces the "LABEL" text.
    EXPECT_TRUE(Text(label) == "zero" || Text(label) == "letters");
    label->SelectLook(2);
    EXPECT_EQ(Text(label), "two");
    EXPECT_EQ(label->GetActiveLookIndex(), 2);
    label->SelectLook(1);
    EXPECT_EQ(Text(label), "two") << "no entry for look 1";
    label->SelectLook(0);
    EXPECT_TRUE(Text(label) == "zero" || Text(label) == "letters") << "no digits count as 0";
    EXPECT_LT(label->SelectLook(9), 0);
    EXPECT_TRUE(Text(label) == "zero" || Text(label) == "letters") << "a failed selection keeps the text";
}

// --- Progress bar ------------------------------------------------------------------

class ProgressBarTest : public ControlsFixture {
protected:
    void SetUp() override
    {
        // The overlay starts as wide as the bar, 200, so a value's fill width is the value times
        // 200, rounded to whole pixels.
        Install({Make({u"Framework.ProgressBar", u"bar", FixedLayout(10, 10, 200, 20), Looks(1), nullptr, nullptr,
                       {Make({u"Framework.Panel", u"activeOverlay", FixedLayout(0, 0, 200, 20), Looks(1)}),
                        Make({u"Framework.Label", u"timeRemainingLabel", FixedLayout(0, 20, 200, 20), Looks(1)}),
                        Make({u"Framework.Label", u"percentCompleteLabel", FixedLayout(0, 40, 40, 20), Looks(1)})}})});
        bar = Find<LProgressBar>(window.root->GetRootControl(), {u"bar"});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use bar
        // without checking it again.
        ASSERT_NE(bar, nullptr);
        overlay = Find<LControl>(window.root->GetRootControl(), {u"bar", u"activeOverlay"});
        time = Find<LControl>(window.root->GetRootControl(), {u"bar", u"timeRemainingLabel"});
        percent = Find<LControl>(window.root->GetRootControl(), {u"bar", u"percentCompleteLabel"});
    }
    bool Shows(const LControl* control) const { return control->IsShowing(false); }

    LProgressBar* bar = nullptr;
    LControl* overlay = nullptr;
    LControl* time = nullptr;
    LControl* percent = nullptr;
};

TEST_F(ProgressBarTest, FillAndPercentage)
{
    EXPECT_FALSE(Shows(overlay));
    EXPECT_EQ(Text(percent), "0");
    EXPECT_FALSE(Shows(time)) << "hidden until first set";
    struct Case {
        double value;
        bool shown;
        double width;
        const char* text;
    };
    // Fill and percentage round separately: 0.0025 gives 0.5 px, which rounds up to a visible 1,
    // while its 0.25 % still reads "0". For 0.426 the fill is 85.2 px, so 85, and the text rounds
    // 42.6 up to 43.
    const Case cases[] = {
        {0.002, false, 0, "0"},     // 0.4 px
        {0.0025, true, 1, "0"},     // 0.5 px
        {0.426, true, 85, "43"},    // 42.6 % shows 43
        {1.0, true, 200, "100"},
    };
    // The same bar runs through all cases in rising order, so the second one also covers the step
    // from a hidden overlay to a shown one.
    for (const Case& c : cases) {
        bar->SetValue(c.value);
        EXPECT_EQ(Shows(overlay), c.shown) << c.value;
        if (c.shown) {
            EXPECT_EQ(overlay->GetBounds().width, c.width) << c.value;
        }
        EXPECT_EQ(Text(percent), c.text) << c.value;
    }
}

TEST_F(ProgressBarTest, TimeTexts)
{
    // The text begins at the largest unit that is not zero and keeps every smaller one, so 7200
    // still names 0 minutes and 0 seconds. 3725 splits into 3600 + 120 + 5. Exactly 1 takes the
    // singular, 0 the plural, and negative times count as 0.
    const std::pair<std::int32_t, const char*> cases[] = {
        {3725, "1 Hour 2 Minutes 5 Seconds Remaining"},
        {7200, "2 Hours 0 Minutes 0 Seconds Remaining"},
        {3600, "1 Hour 0 Minutes 0 Seconds Remaining"},
        {61, "1 Minute 1 Second Remaining"},
        {45, "45 Seconds Remaining"},
        {1, "1 Second Remaining"},
        {0, "0 Seconds Remaining"},
        {-1, "0 Seconds Remaining"},
    };
    for (const auto& [seconds, text] : cases) {
        bar->SetTimeRemaining(seconds);
        EXPECT_EQ(Text(time), text) << seconds;
    }
    EXPECT_TRUE(Shows(time));
}

TEST_F(ProgressBarTest, EstimateStartsHoldsAndStopsAtTheEnd)
{
    // Measuring begins here, so the clock must advance after this call and before the value
    // changes. The estimate is elapsed * (1 - value) / value: 10 s at 0.1 gives 10 * 0.9 / 0.1 =
    // 90 s.
    bar->SetEstimateTimeRemaining(true);
    EXPECT_FALSE(Shows(time)) << "nothing measured yet";
    app.Advance(10000);
    bar->SetValue(0.1);
    EXPECT_EQ(Text(time), "1 Minute 30 Seconds Remaining") << "0.1 in 10 s leaves 90 s";
    // Turning it on again does not restart the measurement.
    bar->SetEstimateTimeRemaining(true);
    // The 5 is a marker: if setting the same value again recomputed the estimate, it would
    // overwrite this text.
    bar->SetTimeRemaining(5);
    bar->SetValue(0.1);
    EXPECT_EQ(Text(time), "5 Seconds Remaining") << "an unchanged value recomputes nothing";
    app.Advance(10000);
    // 20 s have passed since the first enabling, so 20 * 0.8 / 0.2 = 80 s. A restart at the second
    // enabling would have seen 10 s instead.
    bar->SetValue(0.2);
    EXPECT_EQ(Text(time), "1 Minute 20 Seconds Remaining");
    app.Advance(10000);
    // Reaching 1.0 also switches estimating off, which is why the marker set next survives a later
    // change of value.
    bar->SetValue(1.0);
    EXPECT_EQ(Text(time), "0 Seconds Remaining");
    EXPECT_FALSE(bar->IsEstimatingTimeRemaining());
    bar->SetTimeRemaining(7);
    bar->SetValue(0.5);
    EXPECT_EQ(Text(time), "7 Seconds Remaining") << "later changes leave the text alone";
}

TEST_F(ProgressBarTest, ANearZeroRateIsClampedToTheLargestTime)
{
    bar->SetEstimateTimeRemaining(true);
    // 1000 s for a progress of 1e-15 leaves about 1e18 s, far beyond INT_MAX. Converting such a
    // double to an int is undefined in C++, so the limit has to apply before the conversion.
    app.Advance(1000000);
    bar->SetValue(1e-15);
    EXPECT_EQ(Text(time), Utf8(bar->FormatTimeRemaining(INT_MAX)));
}

TEST_F(ControlsFixture, ProgressBarWithoutItsPartsStillWorks)
{
    Install({Make({u"Framework.ProgressBar", u"bar", FixedLayout(10, 10, 200, 20), Looks(1)})});
    auto* bar = Find<LProgressBar>(window.root->GetRootControl(), {u"bar"});
    ASSERT_NE(bar, nullptr);
    bar->SetEstimateTimeRemaining(true);
    app.Advance(1000);
    bar->SetValue(0.5);
    EXPECT_EQ(bar->GetValue(), 0.5);
    // The value is kept without any parts, but setting a time with no label to show it answers a
    // negative result.
    EXPECT_LT(bar->SetTimeRemaining(3), 0);
}

// --- Tool tip ---------------------------------------------------------------------

class ToolTipTest : public ControlsFixture {
protected:
    void SetUp() override
    {
        Install({Make({kTestClass, u"owner", FixedLayout(0, 0, 400, 300), Looks(1)})});
        // The close time is static and outlives each test; a leftover value could make the first
        // tip of the next test show without its delay.
        LToolTip::sLastCloseTime = 0;
    }
    // Returns a borrowed pointer, or null if the factory did not produce a tool tip. The tests do
    // not touch a tip again once they have dismissed it.
    LToolTip* NewTip(const char16_t* text, double width = 100, double height = 20)
    {
        const RCPtr<LControl> owner = window.root->GetRootControl()->GetChild(u"owner");
        owner->GetChildren().GetCount();
        RCPtr<LControl> tip;
        app.factory->CreateControl(
            tip, Make({u"Framework.ToolTip", u"toolTip", FixedLayout(0, 0, width, height), Looks(1)}), owner);
        auto* result = dynamic_cast<LToolTip*>(tip.Get());
        if (result != nullptr)
            result->SetText(WideString(text));
        return result;
    }
    bool Visible(const LControl* c) const { return c->GetLayout()->visible; }
};

TEST_F(ToolTipTest, TimingAcrossTheCounterWrap)
{
    // The 500 ms wait ends after the wrap, at counter value 244. Unsigned subtraction still gives
    // the right span: 244 - 0xFFFFFF00 is 500 modulo 2^32. Comparing the raw times would go wrong
    // here.
    app.timeMs = 0xFFFFFF00u; // wraps 256 ms from now
    LToolTip* tip = NewTip(u"hello");
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(Visible(tip));
    tip->ShowAtMouse();
    EXPECT_EQ(tip->GetShowState(), 1);
    // Both limits are exclusive: exactly 500 ms still waits and exactly 5000 ms still shows, and
    // one more millisecond moves the state from 1 to 2, then from 2 to 0.
    IdleAfter(500);
    EXPECT_FALSE(Visible(tip)) << "shows after more than 500 ms";
    IdleAfter(1);
    EXPECT_TRUE(Visible(tip));
    EXPECT_EQ(tip->GetShowState(), 2);
    IdleAfter(5000);
    EXPECT_EQ(tip->GetShowState(), 2);
    IdleAfter(1);
    EXPECT_EQ(tip->GetShowState(), 0) << "closes itself after 5000 ms";
    EXPECT_EQ(LToolTip::sLastCloseTime, app.timeMs);

    // The next tip within 50 ms shows at once; one later waits again.
    app.Advance(49);
    LToolTip* second = NewTip(u"next");
    second->ShowAtMouse();
    EXPECT_EQ(second->GetShowState(), 2);
    EXPECT_TRUE(Visible(second));
    second->Dismiss();
    // Exactly 50 ms after the second tip's dismissal is already too late for showing at once.
    app.Advance(50);
    LToolTip* third = NewTip(u"later");
    third->ShowAtMouse();
    EXPECT_EQ(third->GetShowState(), 1);
    const std::uint32_t closed = LToolTip::sLastCloseTime;
    third->Dismiss();
    EXPECT_EQ(LToolTip::sLastCloseTime, closed) << "a tip never shown does not count as closed";
    window.Idle();
}

TEST_F(ToolTipTest, PlacedBelowThePointerInsideTheWindow)
{
    struct Case {
        PointT<int> mouse;
        double width;
        double height;
        PointT<double> expected;
    };
    // The window is 400 by 300, and an unhindered tip sits 20 below the pointer. At x 390 a width
    // of 100 would end at 490, so x becomes 400 - 100 = 300. For the oversized tip that step gives
    // 400 - 500 = -100, so the limit at 0 must have the last word.
    const Case cases[] = {
        {{50, 50}, 100, 20, {50, 70}},
        {{390, 50}, 100, 20, {300, 70}},   // pushed left to end at the edge
        {{50, 290}, 100, 20, {50, 280}},   // pushed up
        {{50, 50}, 500, 400, {0, 0}},      // larger than the window: left and top edges
    };
    for (const Case& c : cases) {
        window.services.cursor = c.mouse;
        LToolTip* tip = NewTip(u"tip", c.width, c.height);
        tip->PlaceAtMouse();
        EXPECT_EQ(tip->GetBounds().x, c.expected.x) << c.mouse.x << "," << c.mouse.y;
        EXPECT_EQ(tip->GetBounds().y, c.expected.y) << c.mouse.x << "," << c.mouse.y;
        tip->Dismiss();
        window.Idle();
    }
}

TEST_F(ToolTipTest, WidthIsCappedToTheWindow)
{
    LToolTip* tip = NewTip(u"wide", 1000, 20);
    tip->ShowAtMouse();
    // The cap is 8 less than the window's width of 400.
    EXPECT_EQ(tip->GetBounds().width, 392.0);
    tip->Dismiss();
}

// --- Status bar -------------------------------------------------------------------

class StatusBarTest : public ControlsFixture {
protected:
    void SetUp() override
    {
        // The label's initial text doubles as the bar's default status text, which later posts
        // leave unchanged.
        Install({Make({u"Framework.StatusBar", u"status", FixedLayout(0, 280, 400, 20), Looks(1), nullptr, nullptr,
                       {Make({u"Framework.Label", u"label1", FixedLayout(0, 0, 400, 20), Looks(1),
                              Table({{u"LABEL", u"Ready"}})})}})});
        status = Find<LStatusBar>(window.root->GetRootControl(), {u"status"});
        label = Find<LControl>(window.root->GetRootControl(), {u"status", u"label1"});
    }
    LStatusBar* status = nullptr;
    LControl* label = nullptr;
};

TEST_F(StatusBarTest, OnlyTheLatestPostShows)
{
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->CanTakeFocus());
    EXPECT_EQ(Utf8(status->GetDefaultStatusText()), "Ready");
    status->PostStatusText(u"one");
    status->PostStatusText(u"two");
    status->PostStatusText(u"three");
    // Posting alone changes nothing on screen; the label keeps its text until the idle pass.
    EXPECT_EQ(Text(label), "Ready");
    window.Idle();
    EXPECT_EQ(Text(label), "three");
    EXPECT_EQ(Utf8(status->GetDefaultStatusText()), "Ready");
}

TEST_F(StatusBarTest, ASetAfterAPostStays)
{
    status->PostStatusText(u"posted");
    // Setting acts at once and also cancels the waiting post; otherwise the idle pass would bring
    // "posted" back over "now".
    status->SetStatusText(u"now");
    EXPECT_EQ(Text(label), "now");
    window.Idle();
    EXPECT_EQ(Text(label), "now");
}

TEST_F(ControlsFixture, StatusBarWithoutItsLabelDropsTexts)
{
    Install({Make({u"Framework.StatusBar", u"status", FixedLayout(0, 280, 400, 20), Looks(1)})});
    auto* status = Find<LStatusBar>(window.root->GetRootControl(), {u"status"});
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->GetDefaultStatusText().IsEmpty());
    // A missing label is no error here, unlike the progress bar's missing time label: both calls
    // report success.
    EXPECT_EQ(status->SetStatusText(u"x"), 0);
    EXPECT_GE(status->PostStatusText(u"y"), 0);
    // Runs the idle pass after a post that has no label to write to, which must pass without harm.
    window.Idle();
}

} // namespace
