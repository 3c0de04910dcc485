#include "StandardControlsTestSupport.h"

#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Controls/LSplitterH.h"
#include "KWFramework/Controls/LSplitterV.h"

#include <optional>

using namespace StandardControlsTest;

namespace {

constexpr CursorHandle kSizeWE = 81;
constexpr CursorHandle kSizeNS = 82;

// The layouts below run along x for a vertical bar; Along swaps them to y
// for a horizontal one.
RCPtr<LLayoutDescriptor> Along(std::int32_t axis, RCPtr<LLayoutDescriptor> layout)
{
    if (axis == 1)
        std::swap(layout->x, layout->y);
    return layout;
}

// A control of width `size` at x, 100 high, limited to [minimum, maximum]
// (no maximum when 0).
RCPtr<LLayoutDescriptor> Sized(double x, double size, double minimum, double maximum)
{
    RCPtr<LLayoutDescriptor> layout = FixedLayout(x, 0, size, 100);
    layout->x.minSize.absOffset = minimum;
    layout->x.maxSize.absOffset = maximum;
    return layout;
}

// A 4-pixel bar placed right after the named control.
RCPtr<LLayoutDescriptor> BarAfter(const char16_t* previous)
{
    RCPtr<LLayoutDescriptor> layout = FixedLayout(0, 0, 4, 100);
    layout->x.position.kind = PositionSibling;
    layout->x.position.name = previous;
    layout->x.position.relOffset = 1.0f;
    return layout;
}

// Bound to the bar by its position: it starts after the bar and reaches to
// 46 pixels before the parent's right edge (150 wide for a bar at 200).
RCPtr<LLayoutDescriptor> StartsAfterBar(double minimum)
{
    RCPtr<LLayoutDescriptor> layout = FixedLayout(0, 150, 0, 20);
    layout->x.position.kind = PositionSibling;
    layout->x.position.name = u"bar";
    layout->x.position.relOffset = 1.0f;
    layout->x.size.kind = SizeParent;
    layout->x.size.relOffset = 1.0f;
    layout->x.size.absOffset = -46.0;
    layout->x.minSize.absOffset = minimum;
    return layout;
}

// Bound to the bar by its size: from x 50 it reaches to the bar's near
// edge (150 wide for a bar at 200).
RCPtr<LLayoutDescriptor> ReachesToBar(double minimum)
{
    RCPtr<LLayoutDescriptor> layout = FixedLayout(50, 150, 0, 20);
    layout->x.size.kind = SizeSibling;
    layout->x.size.name = u"bar";
    layout->x.minSize.absOffset = minimum;
    return layout;
}

class SplitterTest : public ControlsFixture {
protected:
    SplitterTest()
    {
        app.cursors[u"UI_CURSOR_SIZE_WE"] = kSizeWE;
        app.cursors[u"UI_CURSOR_SIZE_NS"] = kSizeNS;
    }

    LSplitterBase* Bar() { return Find<LSplitterBase>(window.root->GetRootControl(), {u"bar"}); }
    LControl* Child(const char16_t* name) { return Find<LControl>(window.root->GetRootControl(), {name}); }

    // A point on the drag axis, 50 pixels into the other.
    static PointT<int> At(std::int32_t axis, int along)
    {
        return axis == 0 ? PointT<int>{along, 50} : PointT<int>{50, along};
    }
};

// "before" is 200 wide (or high) with the given limits; the bar follows it
// at 200; the later neighbours narrow the range. A drag far to either side
// stops at the range's end, and the bar follows "before" again afterwards,
// which keeps its new size.
TEST_F(SplitterTest, ADragStaysWithinWhatTheNeighboursAllowAndTiesTheBarAgain)
{
    struct Case {
        const char* what;
        std::int32_t axis;
        double maximum;
        std::optional<RCPtr<LLayoutDescriptor>> neighbour;
        int dragTo;
        double expected;
    };
    const Case cases[] = {
        {"down to the minimum of the control before", 0, 300, std::nullopt, 0, 50},
        {"up to its maximum", 0, 300, std::nullopt, 399, 300},
        {"a horizontal bar down to the minimum", 1, 300, std::nullopt, 0, 50},
        {"a later neighbour after the bar shrinks to its minimum", 0, 0, StartsAfterBar(40), 399, 310},
        {"a later neighbour before the bar shrinks to its minimum", 0, 0, ReachesToBar(40), 0, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RCPtr<LControlDescriptor>> children = {
            Make({u"Framework.Panel", u"before", Along(c.axis, Sized(0, 200, 50, c.maximum)), Looks(1)}),
            Make({c.axis == 0 ? u"Framework.SplitterV" : u"Framework.SplitterH", u"bar",
                  Along(c.axis, BarAfter(u"before")), Looks(7)}),
        };
        if (c.neighbour)
            children.push_back(Make({u"Framework.Panel", u"next", Along(c.axis, (*c.neighbour)->Clone()), Looks(1)}));
        Install(children);
        LSplitterBase* bar = Bar();
        LControl* before = Child(u"before");
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(bar->GetOrientation(), c.axis == 0 ? 1u : 0u);
        auto position = [&] { return c.axis == 0 ? bar->GetBounds().x : bar->GetBounds().y; };
        auto extent = [&](LControl* control) {
            return c.axis == 0 ? control->GetBounds().width : control->GetBounds().height;
        };
        ASSERT_EQ(position(), 200);

        Move(At(c.axis, 202));
        EXPECT_EQ(window.services.cursorHandle, c.axis == 0 ? kSizeWE : kSizeNS);
        Press(At(c.axis, 202));
        Move(At(c.axis, c.dragTo));
        EXPECT_EQ(bar->GetDragMode(), 3);
        EXPECT_EQ(position(), c.expected);
        EXPECT_EQ(extent(before), c.expected) << "the control before follows";
        if (c.neighbour) {
            LControl* next = Child(u"next");
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(extent(next), 40) << "the neighbour is at its minimum";
        }
        Release(At(c.axis, c.dragTo));

        PositionSpec spec;
        SizeSpec size;
        ASSERT_EQ(bar->GetAxisPlacement(c.axis, spec, size), 0);
        EXPECT_EQ(spec.kind, PositionSibling) << "tied again";
        EXPECT_EQ(Utf8(spec.name), "before");
        EXPECT_EQ(spec.relOffset, 1.0f);
        EXPECT_EQ(spec.absOffset, 0.0);
        EXPECT_FALSE(bar->GetPrevious());
        ASSERT_EQ(before->GetAxisPlacement(c.axis, spec, size), 0);
        EXPECT_EQ(size.absOffset, c.expected) << "the control before keeps its size";
        size.absOffset = 120;
        before->SetAxisPlacement(c.axis, spec, size);
        EXPECT_EQ(position(), 120) << "the bar follows the control before";
    }
}

// Looks: 0 idle, 1 hover, 2 dragging over the bar, 1 dragging off it, the
// focused ones 3 higher, 6 disabled; a disabled bar does not move.
TEST_F(SplitterTest, TheLookFollowsHoverDragFocusAndEnabling)
{
    Install({Make({u"Framework.Panel", u"before", Sized(0, 200, 50, 300), Looks(1)}),
             Make({u"Framework.SplitterV", u"bar", BarAfter(u"before"), Looks(7)})});
    LSplitterBase* bar = Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetActiveLookIndex(), 0);
    Move({202, 50});
    EXPECT_EQ(bar->GetActiveLookIndex(), 1);
    Press({202, 50});
    const std::int32_t focus = bar->HasFocus() ? 3 : 0;
    EXPECT_EQ(bar->GetActiveLookIndex(), focus + 0) << "captured, not yet dragging";
    // The pointer counts as over the bar from the move after the one that
    // moved the bar under it.
    Move({210, 50});
    Move({211, 50});
    EXPECT_EQ(bar->GetActiveLookIndex(), focus + 2);
    Move({380, 50});
    EXPECT_EQ(bar->GetBounds().x, 300);
    EXPECT_EQ(bar->GetActiveLookIndex(), focus + 1) << "the pointer left the bar at its limit";
    Release({380, 50});

    bar->SetEnabled(false);
    EXPECT_EQ(bar->GetActiveLookIndex(), 6);
    Move({302, 50});
    Press({302, 50});
    Move({250, 50});
    Release({250, 50});
    EXPECT_EQ(bar->GetBounds().x, 300);
}

} // namespace
