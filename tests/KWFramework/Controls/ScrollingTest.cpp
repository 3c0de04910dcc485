/*
 * Google Test cases that build small control trees from descriptors, drive them with simulated
 * pointer, wheel, key and idle input, and check the values, offsets and focus that result. A tree
 * is installed first, then controls are looked up by name path, so the window coordinates in a
 * test depend on the layout installed for it. A scroll bar holds a normalised value from 0 to 1,
 * which the scroll view converts to and from an offset in pixels or rows; several tests change one
 * side and check the other. The last tests follow keys through nested panels.
 */
#include "StandardControlsTestSupport.h"

#include "KWFramework/Application/LMouseWheelParam.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LPanel.h"
#include "KWFramework/Controls/LScrollView.h"
#include "KWFramework/Controls/LScrollbar.h"
#include "KWFramework/ControlBase/LSiblingKeyParam.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace StandardControlsTest;

namespace {

// A vertical bar at (x, y): "dec" 10 x 20, a 10 x 200 "channel" with a
// 10-pixel-wide "thumb", "inc" 10 x 20.
RCPtr<LControlDescriptor> VerticalBar(const char16_t* name, double x, double y)
{
    return Make({u"Framework.ScrollBar", name, FixedLayout(x, y, 10, 240), Looks(1), nullptr, nullptr,
                 {Make({u"Framework.Button", u"dec", FixedLayout(0, 0, 10, 20), Looks(14)}),
                  Make({u"Framework.ScrollChannel", u"channel", FixedLayout(0, 20, 10, 200), Looks(2), nullptr,
                        nullptr, {Make({u"Framework.Button", u"thumb", FixedLayout(0, 0, 10, 10), Looks(14)})}}),
                  Make({u"Framework.Button", u"inc", FixedLayout(0, 220, 10, 20), Looks(14)})}});
}

// The same parts with the axes swapped: ends 20 wide and a channel 200 long. Apart from the name,
// only the layout differs from the vertical bar, so the orientation has to come from the geometry.
RCPtr<LControlDescriptor> HorizontalBar(const char16_t* name, double x, double y)
{
    return Make({u"Framework.ScrollBar", name, FixedLayout(x, y, 240, 10), Looks(1), nullptr, nullptr,
                 {Make({u"Framework.Button", u"dec", FixedLayout(0, 0, 20, 10), Looks(14)}),
                  Make({u"Framework.ScrollChannel", u"channel", FixedLayout(20, 0, 200, 10), Looks(2), nullptr,
                        nullptr, {Make({u"Framework.Button", u"thumb", FixedLayout(0, 0, 10, 10), Looks(14)})}}),
                  Make({u"Framework.Button", u"inc", FixedLayout(220, 0, 20, 10), Looks(14)})}});
}

// Neither bar is given parameters, so the tests work with the defaults: a thumb proportion of 0.1,
// a line step of 0.02 and a page step of 0.2.
class ScrollBarTest : public ControlsFixture {
protected:
    void SetUp() override
    {
        Install({VerticalBar(u"v", 10, 10), HorizontalBar(u"h", 50, 10)});
        v = Find<LScrollbar>(window.root->GetRootControl(), {u"v"});
        h = Find<LScrollbar>(window.root->GetRootControl(), {u"h"});
        // A fatal failure in SetUp makes Google Test skip the test body, so the tests use both
        // pointers without checking them again.
        ASSERT_NE(v, nullptr);
        ASSERT_NE(h, nullptr);
    }
    // Measured from the start of the channel. A 20-pixel thumb in the 200-pixel channel has 180
    // pixels of travel, so the result is the value times 180.
    double ThumbY() const { return v->GetThumb()->GetBounds().y; }

    LScrollbar* v = nullptr;
    LScrollbar* h = nullptr;
};

TEST_F(ScrollBarTest, OrientationThumbSizeAndPosition)
{
    EXPECT_TRUE(v->IsVertical());
    EXPECT_FALSE(h->IsVertical());
    EXPECT_EQ(v->GetThumbLength(), 20.0) << "0.1 of a 200-pixel channel";
    // The proportion is a plain field, so UpdateThumbSize has to follow each write to turn it into
    // a length. Here 0.02 of 200 would be 4 pixels, less than the thumb's breadth of 10, and the
    // breadth wins.
    v->mThumbProportion = 0.02;
    v->UpdateThumbSize();
    EXPECT_EQ(v->GetThumbLength(), 10.0) << "the thumb's breadth is the minimum";
    v->mThumbProportion = 0.1;
    v->UpdateThumbSize();
    v->SetValue(0.5);
    EXPECT_EQ(ThumbY(), 90.0);
    v->SetValue(0.99);
    // The log starts listening after the value is 0.99, so it counts the click alone. One line
    // step would give 1.01; the cut to 1.0 is still a change and is reported once.
    NotificationLog* raw = new NotificationLog();
    RCPtr<NotificationLog> log(raw);
    log->Listen(RCPtr<LNotificationDistributor>(v), {u"NID_VALUE_CHANGE"});
    // Window y 245 is 235 within the bar, which starts at 10, and so falls in the button that
    // spans 220 to 240.
    Press({15, 245}); // "inc"
    Release({15, 245});
    EXPECT_EQ(v->GetValue(), 1.0) << "clamped";
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
}

TEST_F(ScrollBarTest, KeysFollowTheOrientation)
{
    struct Case {
        const char* what;
        bool vertical;
        std::int32_t key;
        double expected;
    };
    // Arrows along the bar move it by 0.02, and arrows across it leave 0.5 untouched. The page
    // keys move the vertical bar by 0.2 and are ignored by the horizontal one.
    const Case cases[] = {
        {"Up on vertical", true, 0x26, 0.48},     {"Down on vertical", true, 0x28, 0.52},
        {"Left on vertical", true, 0x25, 0.5},    {"Right on horizontal", false, 0x27, 0.52},
        {"Up on horizontal", false, 0x26, 0.5},   {"Page Down", true, 0x22, 0.7},
        {"Page Up on horizontal", false, 0x21, 0.5}, {"Home", false, 0x24, 0.0},
        {"End", true, 0x23, 1.0},
    };
    for (const Case& c : cases) {
        LScrollbar* bar = c.vertical ? v : h;
        // Starting each case from the middle leaves room in both directions, so an ignored key can
        // be told from a clamped one.
        bar->SetValue(0.5);
        const RCPtr<LSiblingKeyParam> param =
            LSiblingKeyParam::Create(KeyCode::FromVirtualKey(c.key, 0), RCPtr<LControl>());
        LControl::SendNotification(bar, u"NID_SIBLING_KEY", RCPtr<LRefCountedObject>(param.Get()));
        EXPECT_NEAR(bar->GetValue(), c.expected, 1e-9) << c.what;
    }
    // A modified arrow is not obeyed.
    v->SetValue(0.5);
    // 0x8 is the Shift modifier, the same value the Tab test uses for Shift+Tab. The key is Down,
    // which moves this bar when it comes without a modifier.
    const RCPtr<LSiblingKeyParam> shifted =
        LSiblingKeyParam::Create(KeyCode::FromVirtualKey(0x28, 0x8), RCPtr<LControl>());
    LControl::SendNotification(v, u"NID_SIBLING_KEY", RCPtr<LRefCountedObject>(shifted.Get()));
    EXPECT_EQ(v->GetValue(), 0.5);
}

TEST_F(ScrollBarTest, PagingRepeatsAfterTheDelayAndPausesOffTheChannel)
{
    // At 0 the thumb covers 0 to 20 of the channel, so a press at 150 lies past it and pages
    // towards the end.
    v->SetValue(0.0);
    // Channel client origin in the window: bar at (10, 10), channel at 20.
    const PointT<int> below{15, 10 + 20 + 150};
    Move(below);
    Press(below);
    EXPECT_EQ(v->GetPageZone(), 2);
    EXPECT_NEAR(v->GetValue(), 0.2, 1e-9) << "pages once at once";
    // The waits straddle the first delay: 390 ms is too early, 405 ms in total is past 400. The
    // next pair does the same for the repeat interval, with 190 and 205 ms around 200.
    IdleAfter(390);
    EXPECT_NEAR(v->GetValue(), 0.2, 1e-9);
    IdleAfter(15);
    EXPECT_NEAR(v->GetValue(), 0.4, 1e-9) << "again after 0.4 s";
    IdleAfter(190);
    EXPECT_NEAR(v->GetValue(), 0.4, 1e-9);
    IdleAfter(15);
    EXPECT_NEAR(v->GetValue(), 0.6, 1e-9) << "then every 0.2 s";
    // The thumb (20 px at 0.6 of 180 = 108) has not reached the pointer at 150.
    Move({300, 280});
    IdleAfter(1000);
    EXPECT_NEAR(v->GetValue(), 0.6, 1e-9) << "paused off the channel";
    Move(below);
    // The button is still held, so paging resumes on return. The 100 ms here and the next 105 ms
    // together pass the 200 ms interval, while the second spent outside adds nothing.
    IdleAfter(100);
    EXPECT_NEAR(v->GetValue(), 0.6, 1e-9) << "the time outside does not count";
    IdleAfter(105);
    EXPECT_NEAR(v->GetValue(), 0.8, 1e-9);
    // At 0.8 the thumb spans 144 to 164 and covers the pointer: paging stops.
    IdleAfter(500);
    EXPECT_NEAR(v->GetValue(), 0.8, 1e-9);
    Release(below);
    // Releasing must leave neither a page zone nor an idle count behind, even though paging had
    // already stopped under the pointer.
    EXPECT_EQ(v->GetPageZone(), 0);
    EXPECT_EQ(v->GetIdleCount(), 0);
}

TEST_F(ScrollBarTest, DraggingTheThumbAndAValueSetMeanwhile)
{
    v->SetValue(0.0);
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(v), {u"NID_VALUE_CHANGE"});
    // Window y 35 is 5 within the channel, inside the 20-pixel thumb, so the press takes hold of
    // the thumb instead of paging. Moving on to 125 shifts it by 90 of its 180 pixels, hence 0.5.
    Move({15, 35});
    Press({15, 35});
    Move({15, 60});
    Move({15, 125});
    EXPECT_TRUE(v->IsDragging());
    EXPECT_EQ(ThumbY(), 90.0);
    EXPECT_NEAR(v->GetValue(), 0.5, 1e-9);
    EXPECT_GE(log->Count("NID_VALUE_CHANGE"), 2u) << "changes reported during the drag";
    // A value set from code must not pull the thumb from under the pointer, so the bar keeps it
    // aside and applies it on release, even after the drag has gone on to 1.0. The thumb then
    // lands at 0.25 of 180, which is 45.
    v->SetValue(0.25);
    EXPECT_NEAR(v->GetValue(), 0.5, 1e-9) << "held back while dragging";
    Move({15, 500});
    EXPECT_EQ(v->GetValue(), 1.0);
    Release({15, 500});
    EXPECT_FALSE(v->IsDragging());
    EXPECT_NEAR(v->GetValue(), 0.25, 1e-9) << "the held-back value wins at the end";
    EXPECT_EQ(ThumbY(), 45.0);
}

TEST_F(ScrollBarTest, AThumbThatFillsTheChannelDoesNotMove)
{
    // A proportion above 1 leaves the thumb no travel, so converting a drag distance to a value
    // would divide by zero. The value must stay at 0.3 through the whole drag, and the finite
    // check catches a NaN or infinity.
    v->mThumbProportion = 1.5;
    v->UpdateThumbSize();
    v->SetValue(0.3);
    EXPECT_EQ(ThumbY(), 0.0) << "no travel: the thumb sits at the start";
    Move({15, 35});
    Press({15, 35});
    Move({15, 80});
    Move({15, 150});
    EXPECT_NEAR(v->GetValue(), 0.3, 1e-9);
    EXPECT_TRUE(std::isfinite(v->GetValue()));
    Release({15, 150});
    EXPECT_NEAR(v->GetValue(), 0.3, 1e-9);
}

TEST_F(ControlsFixture, ScrollBarWithoutThumbOrChannel)
{
    // A bar with no child controls at all. Its value is kept independently of any thumb, and both
    // calls below have to cope with there being nothing to size or move.
    Install({Make({u"Framework.ScrollBar", u"bare", FixedLayout(0, 0, 10, 100), Looks(1)})});
    auto* bar = Find<LScrollbar>(window.root->GetRootControl(), {u"bare"});
    ASSERT_NE(bar, nullptr);
    bar->SetValue(0.7);
    bar->UpdateThumbSize();
    EXPECT_NEAR(bar->GetValue(), 0.7, 1e-9);
}

// --- Scroll view ----------------------------------------------------------------------

// A 200 x 100 client area with bars of breadth 15 that refer to "corner".
class ScrollViewTest : public ControlsFixture {
protected:
    // Installs the view at (10, 10) with the corner, the two bars and then the given content as
    // children. The parts go into the vertical bar; without them it has no buttons or thumb, which
    // is enough for tests that set values directly. The result is null if the view is not found as
    // the requested type, so callers can check it.
    LScrollView* Build(const char16_t* className = u"Framework.ScrollView", RCPtr<LCreateParamTable> params = nullptr,
                       std::vector<RCPtr<LControlDescriptor>> content = {},
                       std::vector<RCPtr<LControlDescriptor>> vBarParts = {})
    {
        RCPtr<LLayoutDescriptor> corner = FixedLayout(0, 0, 15, 15);
        corner->x.position.kind = PositionParent;
        corner->x.position.anchor = 1.0f;
        corner->y.position.kind = PositionParent;
        corner->y.position.anchor = 1.0f;
        RCPtr<LLayoutDescriptor> vBar = FixedLayout(0, 0, 15, 100);
        vBar->x.position.kind = PositionParent;
        vBar->x.position.anchor = 1.0f;
        vBar->x.size.kind = SizeSiblingWidth;
        vBar->x.size.name = u"corner";
        vBar->x.size.relOffset = 1.0f;
        // The fixed layout left a pixel size here. Clearing it makes the breadth just the corner's
        // 15, taken once through the relative factor, with nothing added.
        vBar->x.size.absOffset = 0;
        RCPtr<LLayoutDescriptor> hBar = FixedLayout(0, 0, 200, 15);
        hBar->y.position.kind = PositionParent;
        hBar->y.position.anchor = 1.0f;
        hBar->y.size.kind = SizeSiblingHeight;
        hBar->y.size.name = u"corner";
        hBar->y.size.relOffset = 1.0f;
        hBar->y.size.absOffset = 0;
        std::vector<RCPtr<LControlDescriptor>> children = {
            Make({kTestClass, u"corner", corner, Looks(1)}),
            Make({u"Framework.ScrollBar", u"vBar", vBar, Looks(1), nullptr, nullptr, std::move(vBarParts)}),
            Make({u"Framework.ScrollBar", u"hBar", hBar, Looks(1)}),
        };
        for (const auto& c : content)
            children.push_back(c);
        Install({Make({className, u"view", FixedLayout(10, 10, 200, 100), Looks(1), nullptr, params, children})});
        return Find<LScrollView>(window.root->GetRootControl(), {u"view"});
    }
};

TEST_F(ScrollViewTest, BarsShowWhereTheExtentDoesNotFit)
{
    LScrollView* view = Build();
    ASSERT_NE(view, nullptr);
    struct Case {
        double width;
        double height;
        bool vBar;
        bool hBar;
    };
    // The bars affect each other: a width of 200 fits until the vertical bar takes 15 and leaves
    // 185. In the last case the horizontal bar leaves a height of 85, still enough for 50. An
    // extent equal to the client area counts as fitting.
    const Case cases[] = {
        {200, 300, true, true},   // the vertical bar makes the width not fit
        {185, 300, true, false},
        {200, 100, false, false},
        {300, 50, false, true},
    };
    for (const Case& c : cases) {
        // All cases run on one view, so a bar shown for one extent must also disappear again for
        // the next.
        view->SetClientExtent(c.width, c.height);
        EXPECT_EQ(view->GetVBar()->GetBounds().width > 0, c.vBar) << c.width << " x " << c.height;
        EXPECT_EQ(view->GetHBar()->GetBounds().height > 0, c.hBar) << c.width << " x " << c.height;
    }
}

TEST_F(ScrollViewTest, PixelStepsAndNoEchoBetweenBarsAndOffset)
{
    LScrollView* view = Build();
    // A width of 185 is what remains beside the vertical bar, so the horizontal one stays hidden
    // and the client height stays 100. That leaves 300 - 100 = 200 pixels to scroll: a page is 100
    // / 200 = 0.5, and a line is 10 / 200 = 0.05.
    view->SetClientExtent(185, 300);
    LScrollbar* bar = view->GetVBar().Get();
    EXPECT_NEAR(bar->mPageStep, 0.5, 1e-6);
    EXPECT_NEAR(bar->mLineStep, 0.05, 1e-6);
    bar->SetValue(bar->GetValue() + bar->mPageStep);
    EXPECT_EQ(view->GetScrollOffset().y, 100.0) << "one page is one client height";

    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(bar), {u"NID_VALUE_CHANGE"});
    log->Listen(RCPtr<LNotificationDistributor>(view), {u"NID_SCROLL_OFFSET_CHANGE"});
    // Setting the offset moves the bar to 150 / 200 = 0.75, and the bar reports that change in
    // turn. If the view treated the report as a new request, a second offset notification would be
    // counted.
    view->SetScrollOffset({0, 150});
    EXPECT_NEAR(bar->GetValue(), 0.75, 1e-9) << "the thumb follows the offset";
    EXPECT_EQ(log->Count("NID_SCROLL_OFFSET_CHANGE"), 1u) << "the bar's change does not come back";
    EXPECT_EQ(view->GetScrollOffset().y, 150.0);

    // A shrinking extent pulls the offset back to its end.
    view->SetClientExtent(185, 180);
    // The furthest offset is now 180 - 100 = 80, so the earlier 150 can't stand.
    EXPECT_EQ(view->GetScrollOffset().y, 80.0);
    EXPECT_EQ(view->SetClientExtent(185, 180), 1) << "an unchanged extent reports nothing";
}

TEST_F(ScrollViewTest, RowScrolling)
{
    LScrollView* view = Build();
    view->SetRowScrolling(true, 20);
    view->SetClientExtent(185, 200);
    // Client height 100 gives v = 5 here; check the rule against its own inputs.
    LScrollbar* bar = view->GetVBar().Get();
    const double client = view->GetClientRect().height;
    const std::int32_t n = 10;
    const std::int32_t v = static_cast<std::int32_t>(client / 20);
    // With 10 rows and 5 shown there are 5 positions below the top, so a line step is 1/5. A page
    // is 5/5 = 1.0; the minimum matters once more rows are shown than remain to scroll.
    EXPECT_NEAR(bar->mLineStep, 1.0 / (n - v), 1e-9);
    EXPECT_NEAR(bar->mPageStep, std::min(1.0, v * 1.0 / (n - v)), 1e-9);
    EXPECT_EQ(bar->GetMaximum(), double(n - v));
    // In row mode the bar's own range counts rows, so row 2 of 5 is 0.4 normalised and gives an
    // offset of 2 x 20 pixels.
    bar->SetValue(bar->NormalizedFromValue(2));
    EXPECT_EQ(view->GetScrollOffset().y, 40.0) << "two rows";
    // Dividing the client height by a row height of 0 would have no finite result, so the range
    // must come from pixels although row scrolling is switched on.
    view->SetRowScrolling(true, 0);
    view->SetClientExtent(185, 260);
    EXPECT_TRUE(std::isfinite(bar->GetValue())) << "a row height of 0 scrolls by pixels";
    EXPECT_GT(bar->GetMaximum(), 0.0);
}

TEST_F(ScrollViewTest, RowRangeFromTheStatedNumbers)
{
    // Rows of 20, extent 200, client 90: n = 10, v = 4.
    LScrollView* view = Build();
    view->SetRowScrolling(true, 20);
    PositionSpec position;
    SizeSpec size;
    // The current placement is read back and only the height is replaced, which keeps the view
    // where it is. 90 / 20 is 4.5, and the half row does not count as shown: 4 of 10 rows leave 6
    // positions and a page of 4/6.
    view->GetAxisPlacement(1, position, size);
    size.absOffset = 90;
    view->SetAxisPlacement(1, position, size);
    view->SetClientExtent(185, 200);
    LScrollbar* bar = view->GetVBar().Get();
    EXPECT_NEAR(bar->mLineStep, 1.0 / 6.0, 1e-9);
    EXPECT_NEAR(bar->mPageStep, 2.0 / 3.0, 1e-9);
    EXPECT_EQ(bar->GetMaximum(), 6.0);
}

// The bar keeps a normalised value, so whole rows summed from line steps come
// back a hair short of the row (3/17 of 17 rows is 2.9999999999999996): each
// notch, arrow click and key still moves the first shown row by exactly the
// rows it stands for, from the top to the end and back, whatever the count.
TEST_F(ScrollViewTest, EveryStepMovesTheRowsItStandsFor)
{
    // A 15 x 100 bar: "dec" and "inc" 15 pixels high at its ends.
    LScrollView* view = Build(u"Framework.ScrollView", nullptr, {},
                              {Make({u"Framework.Button", u"dec", FixedLayout(0, 0, 15, 15), Looks(14)}),
                               Make({u"Framework.ScrollChannel", u"channel", FixedLayout(0, 15, 15, 70), Looks(2),
                                     nullptr, nullptr,
                                     {Make({u"Framework.Button", u"thumb", FixedLayout(0, 0, 15, 10), Looks(14)})}}),
                               Make({u"Framework.Button", u"inc", FixedLayout(0, 85, 15, 15), Looks(14)})});
    ASSERT_NE(view, nullptr);
    LScrollbar* bar = view->GetVBar().Get();
    // The bar along the view's right edge, staying there as the view
    // scrolls, where a click reaches it.
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        PositionSpec position;
        SizeSpec size;
        bar->GetAxisPlacement(axis, position, size);
        if (axis == 0)
            position.relOffset = 1.0f;
        position.docked = true;
        bar->SetAxisPlacement(axis, position, size);
    }
    constexpr double kRow = 20;
    view->SetRowScrolling(true, static_cast<std::int32_t>(kRow));
    // Client height 100: five rows show.
    constexpr std::int32_t kShown = 5;
    // The centres of the two end buttons in the window. With the view at (10, 10), the bar spans x
    // 195 to 210, "inc" spans y 95 to 110 and "dec" spans y 10 to 25.
    const PointT<int> inc{202, 102};
    const PointT<int> dec{202, 17};
    auto sendKey = [&](std::int32_t virtualKey) {
        const RCPtr<LSiblingKeyParam> param =
            LSiblingKeyParam::Create(KeyCode::FromVirtualKey(virtualKey, 0), RCPtr<LControl>());
        LControl::SendNotification(bar, u"NID_SIBLING_KEY", RCPtr<LRefCountedObject>(param.Get()));
    };
    struct Way {
        const char* what;
        std::int32_t rows; // rows one step moves; 0 for the rows shown
        std::function<void(bool down)> step;
    };
    // Three ways move by a line and two by the rows shown; Shift (0x8) turns a wheel notch into a
    // page. The last wheel argument is 0 for down and 1 for up.
    const Way ways[] = {
        {"wheel notch", 1,
         [&](bool down) {
             view->OnMouseWheel(RCPtr<LMouseWheelParam>(new LMouseWheelParam(50, 50, 0, down ? 0 : 1)));
         }},
        {"arrow click", 1,
         [&](bool down) {
             Move(down ? inc : dec);
             Press(down ? inc : dec);
             Release(down ? inc : dec);
         }},
        {"arrow key", 1, [&](bool down) { sendKey(down ? 0x28 : 0x26); }},
        {"page key", 0, [&](bool down) { sendKey(down ? 0x22 : 0x21); }},
        {"Shift wheel notch", 0,
         [&](bool down) {
             view->OnMouseWheel(RCPtr<LMouseWheelParam>(new LMouseWheelParam(50, 50, 0x8, down ? 0 : 1)));
         }},
    };
    for (const Way& way : ways) {
        const std::int32_t by = way.rows == 0 ? kShown : way.rows;
        // Up to 5 rows everything fits, so the last first row is 0 and a step must change nothing.
        // Above that the bar's range is count - 5, so each count brings different fractions and
        // different rounding.
        for (std::int32_t count = 1; count <= 60; ++count) {
            view->SetClientExtent(185, count * kRow);
            view->SetScrollOffset({0, 0});
            const std::int32_t last = std::max(0, count - kShown);
            std::int32_t want = 0;
            std::int32_t steps = 0;
            // Down to the end and one step more, then back up to the top and one step more.
            for (const bool down : {true, false}) {
                while (true) {
                    way.step(down);
                    ++steps;
                    const std::int32_t before = want;
                    // The expected row is worked out without reading the view. Paging through 12
                    // rows goes 5, 7, 7 on the way down and 2, 0, 0 on the way up; the repeated
                    // number is the extra step at the end.
                    want = down ? std::min(last, want + by) : std::max(0, want - by);
                    const double first = view->GetScrollOffset().y / kRow;
                    // The comparison is exact on purpose: an offset a hair short of a whole row
                    // has to fail, and a tolerance would hide it.
                    ASSERT_EQ(first, want) << way.what << ", " << count << " rows, step " << steps << " "
                                           << (down ? "down" : "up") << ", bar at "
                                           << bar->ValueFromNormalized(bar->GetValue());
                    // This comes after the assertion so that the extra step against the end is
                    // checked too before the direction changes.
                    if (want == before)
                        break;
                }
            }
        }
    }
}

TEST_F(ScrollViewTest, WheelStepsABarOrReachesTheParent)
{
    LScrollView* view = Build();
    RCPtr<LMouseWheelParam> down(new LMouseWheelParam(50, 50, 0, 0));
    // A result of 1 leaves the notch to the parent, and 0 means the view has used it up. Which one
    // comes back depends on whether a bar is shown to step.
    EXPECT_EQ(view->OnMouseWheel(down), 1) << "no bar shown: the parent gets it";
    view->SetClientExtent(185, 300);
    EXPECT_EQ(view->OnMouseWheel(down), 0);
    EXPECT_NEAR(view->GetVBar()->GetValue(), 0.05, 1e-6);
    // A page is 0.5 here, so going up from 0.05 would pass the top; the bar stops at 0.
    RCPtr<LMouseWheelParam> pageUp(new LMouseWheelParam(50, 50, 0x8, 1));
    view->OnMouseWheel(pageUp);
    EXPECT_NEAR(view->GetVBar()->GetValue(), 0.0, 1e-6);
}

TEST_F(ScrollViewTest, AutomaticExtentFromTheChildren)
{
    // The child starts at 250 and is 50 high, so the extent becomes 300 without a call to
    // SetClientExtent. That exceeds the client height of 100 and brings up the vertical bar.
    LScrollView* view = Build(u"Framework.ScrollView", Params({{u"AUTO_CLIENT_EXTENT_Y", u"true"}}),
                              {Make({kTestClass, u"content", FixedLayout(0, 250, 50, 50), Looks(1)})});
    EXPECT_EQ(view->GetClientExtent().y, 300.0);
    EXPECT_GT(view->GetVBar()->GetBounds().width, 0.0);
}

// --- Panels -----------------------------------------------------------------------------

TEST_F(ControlsFixture, TabMovesThroughNestedPanels)
{
    auto button = [](const char16_t* name, double x) {
        return Make({u"Framework.Button", name, FixedLayout(x, 0, 20, 20), Looks(14)});
    };
    Install({button(u"a", 0),
             Make({u"Framework.Panel", u"inner", FixedLayout(30, 0, 100, 20), Looks(1), nullptr, nullptr,
                   {button(u"b", 0), button(u"c", 30)}}),
             button(u"d", 140)});
    const RCPtr<LControl> top = window.root->GetRootControl();
    // The placeholder name turns a lost focus into a readable mismatch instead of a null
    // dereference.
    auto focused = [&]() { return Utf8(window.root->GetFocusedControl() ? window.root->GetFocusedControl()->GetName()
                                                                        : WideString(u"<none>")); };
    Find<LControl>(top, {u"a"})->SetFocus(true);
    // Each step starts from the focus the previous one left, so the order matters. The panel is
    // never a stop itself: Tab passes from "a" straight to its first button, and both directions
    // wrap between "d" and "a".
    const std::pair<std::int32_t, const char*> steps[] = {
        {0, "b"}, {0, "c"}, {0, "d"}, {0, "a"}, {0x8, "d"}, {0x8, "c"}, {0x8, "b"}, {0x8, "a"},
    };
    for (const auto& [modifiers, expected] : steps) {
        Key(0x09, modifiers);
        EXPECT_EQ(focused(), expected) << (modifiers ? "Shift+Tab" : "Tab");
    }
}

// A container that records the keys its children hand up to it.
class KeyRecorder : public TestControl {
public:
    KeyRecorder(const RCPtr<LControl>& parent, const WideString& name) : TestControl(parent, name) {}
    // The last entry of the path is the child that passed the key up. The path is tested first
    // because back() on an empty vector is undefined. The result is 1 whether or not a name was
    // recorded.
    KWRESULT ProcessKey(const RCPtr<LKeyParam>& event) override
    {
        if (event && !event->mPath.empty())
            handedUpBy.push_back(Utf8(event->mPath.back()->GetName()));
        return 1;
    }
    std::vector<std::string> handedUpBy;
};

TEST_F(ControlsFixture, CtrlTabGoesStraightFromThePanelToItsParent)
{
    // The class has to be registered before Install, because the descriptors refer to it by this
    // name.
    app.factory->RegisterControlClass(u"Test.KeyRecorder", &LControl::Create<KeyRecorder>);
    auto button = [](const char16_t* name, double x) {
        return Make({u"Framework.Button", name, FixedLayout(x, 0, 20, 20), Looks(14)});
    };
    struct Case {
        const char* what;
        std::int32_t modifiers;
        const char* focus;
        std::vector<std::string> handedUpBy;
    };
    // With Ctrl (0x1) the panel must pass the key up exactly once and leave the focus on "b",
    // since the recorder does not move it. A plain Tab moves to "c" and never reaches the
    // recorder.
    const Case cases[] = {
        {"Tab moves inside the panel", 0, "c", {}},
        {"Ctrl+Tab leaves the panel at once", 0x1, "b", {"inner"}},
    };
    for (const Case& c : cases) {
        // A new tree for each case gives an empty recorder, so names from the previous case can't
        // leak into the comparison.
        Install({Make({u"Test.KeyRecorder", u"outer", FixedLayout(0, 0, 300, 100), Looks(1), nullptr, nullptr,
                       {Make({u"Framework.Panel", u"inner", FixedLayout(0, 0, 100, 20), Looks(1), nullptr, nullptr,
                              {button(u"b", 0), button(u"c", 30)}})}})});
        const RCPtr<LControl> top = window.root->GetRootControl();
        auto* outer = Find<KeyRecorder>(top, {u"outer"});
        ASSERT_NE(outer, nullptr);
        Find<LControl>(top, {u"outer", u"inner", u"b"})->SetFocus(true);
        Key(0x09, c.modifiers);
        EXPECT_EQ(Utf8(window.root->GetFocusedControl()->GetName()), c.focus) << c.what;
        EXPECT_EQ(outer->handedUpBy, c.handedUpBy) << c.what;
    }
}

TEST_F(ControlsFixture, PanelOffersItsParentsSiblingKeysToItsChildren)
{
    Install({Make({u"Framework.Panel", u"inner", FixedLayout(0, 0, 100, 260), Looks(1), nullptr, nullptr,
                   {VerticalBar(u"bar", 0, 0)}}),
             Make({u"Framework.Button", u"b", FixedLayout(200, 0, 20, 20), Looks(14)})});
    const RCPtr<LControl> top = window.root->GetRootControl();
    auto* bar = Find<LScrollbar>(top, {u"inner", u"bar"});
    ASSERT_NE(bar, nullptr);
    Find<LControl>(top, {u"b"})->SetFocus(true);
    // The focus is on "b", outside the panel, so the key can reach the bar only through the panel
    // that is the button's sibling. The bar is vertical and starts at 0, so Down adds one line
    // step of 0.02.
    Key(0x28);
    EXPECT_NEAR(bar->GetValue(), 0.02, 1e-9) << "Down reached the bar inside the panel";
}

} // namespace
