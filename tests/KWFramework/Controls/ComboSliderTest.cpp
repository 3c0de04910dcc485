// The combo slider: the value shared with its slider, the last word after a
// drag, where the panel opens, its keys, and combo sliders that miss parts.

#include "StandardControlsTestSupport.h"

#include "KWFramework/Application/LValueParam.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboSlider.h"
#include "KWFramework/Controls/LPanel.h"
#include "KWFramework/Controls/LSlider.h"

namespace {

using namespace StandardControlsTest;

// Windows virtual-key codes, handed to Key() in the tests below.
constexpr std::int32_t kComboSliderTestEscape = 0x1B;
constexpr std::int32_t kComboSliderTestDown = 0x28;
constexpr std::int32_t kComboSliderTestEnter = 0x0D;

// Chooses which children the descriptor gets: no drop-down panel at all, an empty panel, a panel
// with a real slider, or a panel whose child is named "slider" but is a plain Framework.Panel.
enum ComboSliderParts { kComboSliderBare, kComboSliderPanelOnly, kComboSliderWhole, kComboSliderOtherSlider };

// A combo slider at (x, 10), 100 x 20, its panel 300 x 40 designed at
// (panelX, 20) holding a slider over the whole panel whose markers run from
// x 0 to 254 (one pixel of thumb travel is 1/254).
RCPtr<LControlDescriptor> ComboSliderDescriptor(double x, double panelX, RCPtr<LCreateParamTable> params = nullptr,
                                                ComboSliderParts parts = kComboSliderWhole)
{
    // The tree is built from the inside out, because each descriptor takes its finished list of
    // children. For kComboSliderPanelOnly neither branch below applies, so the list stays empty
    // and the panel is made without children.
    std::vector<RCPtr<LControlDescriptor>> panelChildren;
    if (parts == kComboSliderWhole)
        panelChildren.push_back(
            Make({u"Framework.Slider", u"slider", FixedLayout(0, 0, 300, 40), Looks(3), nullptr, nullptr,
                  {Make({u"Framework.Button", u"thumbStart", FixedLayout(0, 10, 20, 20), Looks(14)}),
                   Make({u"Framework.Button", u"thumbEnd", FixedLayout(254, 10, 20, 20), Looks(14)})}}));
    else if (parts == kComboSliderOtherSlider)
        panelChildren.push_back(Make({u"Framework.Panel", u"slider", FixedLayout(0, 0, 300, 40), Looks(1)}));
    std::vector<RCPtr<LControlDescriptor>> children;
    if (parts != kComboSliderBare) {
        // The panel's place is relative to the combo slider. At y 20 it starts just where the 20
        // high combo slider ends, so the whole panel lies outside its parent's bounds.
        RCPtr<LLayoutDescriptor> layout = FixedLayout(panelX, 20, 300, 40);
        layout->clip = false;
        layout->zOrder = 999;
        children.push_back(Make({u"Framework.ComboSlider.DropDownPanel", u"dropDownPanel", layout, Looks(1), nullptr,
                                 nullptr, std::move(panelChildren)}));
    }
    return Make({u"Framework.ComboSlider", u"comboSlider", FixedLayout(x, 10, 100, 20), Looks(7), nullptr,
                 std::move(params), std::move(children)});
}

// Holds one combo slider at a time. The raw pointer combo points into the control tree that top
// keeps, so it has to be fetched anew whenever top is replaced; MakeComboSlider does both, and
// starts a fresh log too.
class ComboSliderTest : public ControlsFixture {
protected:
    // Can be called repeatedly within one test, as the table-driven tests do. Listening starts
    // only after Install, so notifications sent during creation, such as for an INITIAL_VALUE, are
    // not in the log. The result is null if no combo slider was created, which callers must assert
    // before using combo.
    LComboSlider* MakeComboSlider(double x, double panelX, RCPtr<LCreateParamTable> params = nullptr,
                                  ComboSliderParts parts = kComboSliderWhole)
    {
        top = Install({Make({u"Framework.Button", u"other", FixedLayout(300, 250, 20, 20), Looks(14)}),
                       ComboSliderDescriptor(x, panelX, std::move(params), parts)});
        combo = Find<LComboSlider>(top, {u"comboSlider"});
        log = RCPtr<NotificationLog>(new NotificationLog());
        if (combo != nullptr)
            log->Listen(RCPtr<LNotificationDistributor>(combo), {u"NID_VALUE_CHANGE", u"NID_DROPDOWN_OPENING"});
        return combo;
    }
    // Reads the value carried by the logged notification at this index. The tests use values from
    // 0 to 1, so -1 for a payload of another type can't match an expected one; an index past the
    // end throws from at().
    double LoggedValue(std::size_t index) const
    {
        const auto* value = dynamic_cast<const LValueParam*>(log->payloads.at(index).Get());
        return value != nullptr ? value->mValue : -1.0;
    }

    RCPtr<LControl> top;
    LComboSlider* combo = nullptr;
    RCPtr<NotificationLog> log;
};

TEST_F(ComboSliderTest, ValuesGoBothWaysOnceAndShowAsWholeNumbers)
{
    ASSERT_NE(MakeComboSlider(20, 0), nullptr);
    const RCPtr<LSlider> slider = combo->GetSlider();
    ASSERT_TRUE(slider);
    // The range changes only the text shown: 0.37 of 0 to 10 is 3.7, shown as "4", and 0.81 is
    // 8.1, shown as "8". GetValue stays on the scale from 0 to 1.
    ASSERT_EQ(combo->SetValueRange(0, 10, 0), 0);
    RCPtr<NotificationLog> sliderLog(new NotificationLog());
    sliderLog->Listen(RCPtr<LNotificationDistributor>(slider.Get()), {u"NID_VALUE_CHANGE"});

    combo->SetValue(0.37);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.37);
    EXPECT_EQ(Utf8(combo->GetText()), "4");
    // Each side listens to the other, so an echo of the change would show up here as a second
    // notification.
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
    EXPECT_EQ(sliderLog->Count("NID_VALUE_CHANGE"), 1u);

    slider->SetValue(0.81);
    EXPECT_DOUBLE_EQ(combo->GetValue(), 0.81);
    EXPECT_EQ(Utf8(combo->GetText()), "8");
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 2u);
    EXPECT_EQ(sliderLog->Count("NID_VALUE_CHANGE"), 2u);
    EXPECT_EQ(log->Count("NID_DROPDOWN_OPENING"), 0u);
}

TEST_F(ComboSliderTest, ADragReportsEveryStepAndTheFinalValueOnceMore)
{
    ASSERT_NE(MakeComboSlider(20, 0), nullptr);
    const RCPtr<LSlider> slider = combo->GetSlider();
    ASSERT_TRUE(slider);
    // Puts the thumb's left edge at x 51 of its 254 pixels of travel, which the grab point below
    // relies on.
    combo->SetValue(51.0 / 254.0);
    ASSERT_EQ(combo->SetDroppedDown(true), 0);
    ASSERT_TRUE(combo->IsDroppedDown());
    // Drops the notification from SetValue above, so that index 0 is the first step of the drag.
    // Both lists have to be cleared, since one is counted and the other is read by index.
    log->ids.clear();
    log->payloads.clear();
    // The thumb's centre: the slider lies at (20, 30), the thumb at x 51.
    const PointT<int> grab{20 + 51 + 10, 30 + 10 + 10};
    Press(grab);
    // Offsets from the grab point, not from the step before: the thumb goes to 76, 101, 126 and
    // 152, so the first value is 76/254.
    const int steps[] = {25, 50, 75, 101};
    for (const int dx : steps)
        Move({grab.x + dx, grab.y});
    EXPECT_TRUE(slider->IsDragging());
    ASSERT_EQ(log->Count("NID_VALUE_CHANGE"), 4u) << "one for every step";
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(LoggedValue(i), (51.0 + steps[i]) / 254.0);
    // Releases where the last move ended, so the fifth notification repeats 152/254 although the
    // value no longer changes.
    Release({grab.x + 101, grab.y});
    EXPECT_FALSE(slider->IsDragging());
    ASSERT_EQ(log->Count("NID_VALUE_CHANGE"), 5u) << "and once more when the drag ends";
    EXPECT_DOUBLE_EQ(LoggedValue(4), 152.0 / 254.0);
    EXPECT_DOUBLE_EQ(combo->GetValue(), 152.0 / 254.0);
    // 152/254 is about 0.598, within one pixel of travel from 0.6.
    EXPECT_NEAR(combo->GetValue(), 0.6, 1.0 / 254.0);
    EXPECT_TRUE(combo->IsDroppedDown()) << "the thumb lies inside the drop-down";
}

TEST_F(ComboSliderTest, ThePanelEndsOnTheTopControlsRightEdgeAtTheFurthest)
{
    // x is the combo slider's place in the top control; panelX and placedX are the panel's
    // designed and expected places relative to the combo slider.
    struct Case {
        const char* what;
        double x;
        double panelX;
        double placedX;
    };
    // With the 300 wide panel, the first case would end at 200 + 0 + 300 = 500; moved to -100 it
    // ends at 400. The second runs from -30 to 270 and the third from 50 to 350, so neither passes
    // that edge and both stay put.
    const Case cases[] = {
        {"designed past the right edge", 200, 0, -100},
        {"designed left of the top control: not moved", 20, -50, -50},
        {"room enough: where the skin puts it", 20, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(MakeComboSlider(c.x, c.panelX), nullptr);
        const RCPtr<LPanel> panel = combo->GetDropDownPanel();
        ASSERT_TRUE(panel);
        // Gives the focus to a control outside the combo slider, so that the check below can tell
        // whether opening the panel takes it away.
        top->GetChild(u"other")->SetFocus(true);
        EXPECT_FALSE(combo->IsDroppedDown());
        ASSERT_EQ(combo->SetDroppedDown(true), 0);
        EXPECT_TRUE(combo->IsDroppedDown());
        EXPECT_DOUBLE_EQ(panel->GetBounds().x, c.placedX);
        EXPECT_DOUBLE_EQ(panel->GetBounds().y, 20.0) << "the skin's vertical place";
        EXPECT_EQ(window.root->GetFocusedControl().Get(), top->GetChild(u"other").Get()) << "the focus stays";
        // Opening through SetDroppedDown sends no NID_DROPDOWN_OPENING.
        EXPECT_EQ(log->Count("NID_DROPDOWN_OPENING"), 0u);
        EXPECT_EQ(combo->SetDroppedDown(false), 0);
        EXPECT_FALSE(combo->IsDroppedDown());
    }
}

TEST_F(ComboSliderTest, KeysOpenAndClose)
{
    ASSERT_NE(MakeComboSlider(20, 0), nullptr);
    // The combo slider itself needs the focus for the keys that follow.
    combo->SetFocus(true);
    ASSERT_TRUE(combo->HasFocus());
    Key(kComboSliderTestDown);
    EXPECT_TRUE(combo->IsDroppedDown());
    Key(kComboSliderTestEscape);
    EXPECT_FALSE(combo->IsDroppedDown());
    Key(kComboSliderTestEnter);
    EXPECT_TRUE(combo->IsDroppedDown());
    EXPECT_EQ(combo->GetActiveLookIndex(), 4);
    // Escape that the slider leaves closes the panel too.
    const RCPtr<LSlider> slider = combo->GetSlider();
    // Now the key starts at the thumb, inside the slider inside the panel, and has to travel up to
    // the combo slider.
    slider->GetThumb()->SetFocus(true);
    ASSERT_TRUE(slider->GetThumb()->HasFocus());
    Key(kComboSliderTestEscape);
    EXPECT_FALSE(combo->IsDroppedDown());
}

TEST_F(ComboSliderTest, AnInitialValueReachesTheSliderOnceItIsBound)
{
    ASSERT_NE(MakeComboSlider(20, 0, Params({{u"INITIAL_VALUE", u"0.25"}})), nullptr);
    EXPECT_DOUBLE_EQ(combo->GetValue(), 0.25);
    ASSERT_TRUE(combo->GetSlider());
    EXPECT_DOUBLE_EQ(combo->GetSlider()->GetValue(), 0.25);
    EXPECT_FALSE(combo->IsDroppedDown()) << "closed after creation";
    EXPECT_FALSE(combo->GetDropDownPanel()->IsShowing(false));
}

TEST_F(ComboSliderTest, MissingPartsNeitherOpenNorFail)
{
    // opens depends on the panel alone: without a slider in it the panel still drops down, and
    // only the bare combo slider answers E_FAIL.
    struct Case {
        const char* what;
        ComboSliderParts parts;
        bool opens;
    };
    const Case cases[] = {
        {"no panel", kComboSliderBare, false},
        {"a panel without a slider", kComboSliderPanelOnly, true},
        {"a slider of another class", kComboSliderOtherSlider, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(MakeComboSlider(20, 0, Params({{u"INITIAL_VALUE", u"0.5"}}), c.parts), nullptr);
        // A child named "slider" isn't enough; in the last case it is of another class and
        // GetSlider still returns null.
        EXPECT_FALSE(combo->GetSlider());
        // The combo slider keeps its value itself, so both the initial value and SetValue work
        // with no slider bound.
        EXPECT_DOUBLE_EQ(combo->GetValue(), 0.5);
        EXPECT_EQ(combo->SetDroppedDown(true), c.opens ? 0 : E_FAIL);
        EXPECT_EQ(combo->IsDroppedDown(), c.opens);
        // Closes the panel again so that the Down key further on has to open it from the closed
        // state.
        combo->SetDroppedDown(false);
        combo->SetValue(0.75);
        EXPECT_DOUBLE_EQ(combo->GetValue(), 0.75);
        if (c.parts == kComboSliderOtherSlider) {
            // Its value changes reach the combo slider, which ignores them.
            top->GetChild(u"comboSlider")->GetChild(u"dropDownPanel")->GetChild(u"slider")->SetValue(0.1);
            EXPECT_DOUBLE_EQ(combo->GetValue(), 0.75);
        }
        combo->SetFocus(true);
        Key(kComboSliderTestDown);
        EXPECT_EQ(combo->IsDroppedDown(), c.opens);
        // In the bare case nothing was opened, so this also covers Escape on a closed combo
        // slider.
        Key(kComboSliderTestEscape);
        EXPECT_FALSE(combo->IsDroppedDown());
    }
}

} // namespace
