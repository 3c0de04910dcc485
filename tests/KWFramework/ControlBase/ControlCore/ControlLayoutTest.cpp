/*
 * Builds small control trees under a test window with a client area of 400 by 300 and checks the
 * bounds that their layout records lead to. A test shapes the records first, installs them as
 * children of a root control, and reads the bounds back by child name. Later edits go straight
 * into a control's own record and show once a call such as ApplyLayout or BeginGrow works from it.
 * In the results compared here 0 means done, 1 means nothing to change or already running, and an
 * error code means refused.
 */
#include "Support/ControlTestSupport.h"

#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLayout.h"

#include <gtest/gtest.h>

using namespace ControlTestSupport;

namespace {

class ControlLayoutTest : public ::testing::Test {
protected:
    ControlLayoutTest()
    {
        // Both have to be in place before a test body runs: Install creates controls through the
        // factory, and the expected widths are worked out from the client width of 400.
        app.factory = MakeTestFactory();
        window.services.client = {0, 0, 400, 300};
    }
    ~ControlLayoutTest() override
    {
        // The tree leaves the window while the factory is still set. The members go afterwards in
        // reverse order of declaration, the window before the application.
        window.root->SetRootControl(nullptr);
        app.factory = nullptr;
    }

    // Installs a root control holding the children; returns the root.
    RCPtr<LControl> Install(std::vector<RCPtr<LControlDescriptor>> children)
    {
        RCPtr<LControl> top;
        // The 10 by 10 given here is not the size the root ends up with: children that follow
        // their parent's width come out 400 wide, so the root fills the client area. A further
        // call replaces the root installed before, which the tests that loop over cases rely on.
        app.factory->CreateRootControl(top, Describe({u"top", FixedLayout(0, 0, 10, 10), {}, {}, {}, children}),
                                       window.root);
        window.root->SetRootControl(top);
        return top;
    }

    TestApplication app;
    Window window;
};

// The edit is applied to a 10 by 10 record at the origin before any control sees it, so a test
// spells out just the values that matter to it.
RCPtr<LLayoutDescriptor> Layout(std::function<void(LLayoutDescriptor&)> edit)
{
    RCPtr<LLayoutDescriptor> layout = FixedLayout(0, 0, 10, 10);
    edit(*layout);
    return layout;
}

RectT<double> BoundsOf(const RCPtr<LControl>& top, const char16_t* name)
{
    // The child is dereferenced unchecked, so the name has to belong to an existing child of top.
    return top->GetChild(name)->GetBounds();
}

TEST_F(ControlLayoutTest, AxisSolverCases)
{
    struct Case {
        const char* what;
        std::function<void(LLayoutDescriptor&)> edit;
        RectT<double> expected;
    };
    const Case cases[] = {
        {"inset label follows the client width",
         [](LLayoutDescriptor& l) {
             // With SizeClient the size fields place the far edge and do not give the width
             // itself: the edge lies at 1.0 * 400 - 60 = 340, and the width is what remains from
             // the position, 340 - 60 = 280.
             l.x.position.absOffset = 60;
             l.x.size.kind = SizeClient;
             l.x.size.relOffset = 1.0f;
             l.x.size.absOffset = -60;
         },
         {60, 0, 280, 10}},
        {"anchor 1 puts the right edge on the client's right edge",
         [](LLayoutDescriptor& l) {
             // The anchor is the share of the control's own width taken off the position: 1.0 *
             // 400 - 1.0 * 50 = 350.
             l.x.position.anchor = 1.0f;
             l.x.position.relOffset = 1.0f;
             l.x.size.absOffset = 50;
         },
         {350, 0, 50, 10}},
        {"anchor 0.5 centres",
         [](LLayoutDescriptor& l) {
             // The same sum with halves: 0.5 * 400 - 0.5 * 50 = 175.
             l.x.position.anchor = 0.5f;
             l.x.position.relOffset = 0.5f;
             l.x.size.absOffset = 50;
         },
         {175, 0, 50, 10}},
        {"a relative far edge before the position gives width 0",
         [](LLayoutDescriptor& l) {
             // The far edge falls at 0.1 * 400 = 40, left of the position 100. The difference of
             // -60 is held at 0, and the position stays where it was.
             l.x.position.absOffset = 100;
             l.x.size.kind = SizeClient;
             l.x.size.relOffset = 0.1f;
         },
         {100, 0, 0, 10}},
        {"halves round away from zero",
         [](LLayoutDescriptor& l) {
             // Opposite signs tell the rounding rules apart: rounding half up would turn -10.5
             // into -10, whereas -11 is expected.
             l.x.position.absOffset = 10.5;
             l.y.position.absOffset = -10.5;
         },
         {11, -11, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<LControl> top = Install({Describe({u"c", Layout(c.edit)})});
        const RectT<double> b = BoundsOf(top, u"c");
        EXPECT_EQ(b.x, c.expected.x);
        EXPECT_EQ(b.y, c.expected.y);
        EXPECT_EQ(b.width, c.expected.width);
        EXPECT_EQ(b.height, c.expected.height);
    }
}

TEST_F(ControlLayoutTest, SolveAxisWithoutRecordIsRefusedUnderAParent)
{
    const RCPtr<LControl> top = Install({});
    RectT<double> out{};
    // With a parent given, a null layout record has nothing to solve from, so the call must answer
    // with an error and not read through the pointer.
    EXPECT_EQ(LLayout::SolveAxis(nullptr, top.Get(), nullptr, 1.0f, out), E_INVALIDARG);
}

TEST_F(ControlLayoutTest, DockedChildKeepsItsPlaceWhenTheParentScrolls)
{
    // Two children with the same offset of 20 differ in the docked flag alone, so a difference
    // after scrolling can come from nothing else.
    const RCPtr<LControl> top = Install({Describe({u"docked", Layout([](LLayoutDescriptor& l) {
                                                      l.y.position.absOffset = 20;
                                                      l.y.position.docked = true;
                                                  })}),
                                         Describe({u"free", Layout([](LLayoutDescriptor& l) {
                                                      l.y.position.absOffset = 20;
                                                  })})});
    top->SetScrollOffset({0.0, 15.0});
    // Bounds are kept in scrolled coordinates. The docked child has to move along by the scroll
    // offset, 20 + 15 = 35, to appear at the same place, while the free one keeps 20 and scrolls
    // away with the content.
    EXPECT_EQ(BoundsOf(top, u"docked").y, 35);
    EXPECT_EQ(BoundsOf(top, u"free").y, 20);
}

TEST_F(ControlLayoutTest, SetBoundsWithTheCurrentBoundsChangesAndInvalidatesNothing)
{
    const RCPtr<LControl> top = Install({Describe({u"c", FixedLayout(5, 5, 20, 20)})});
    const RCPtr<LControl> c = top->GetChild(u"c");
    RectList dirty;
    // Takes away what installing the tree left dirty, so the second collection shows just what
    // SetBounds adds.
    window.root->CollectDirtyRegion(dirty);
    const RectT<double> b = c->GetBounds();
    EXPECT_EQ(c->SetBounds({b.x, b.y}, {b.width, b.height}), 1);
    window.root->CollectDirtyRegion(dirty);
    EXPECT_TRUE(dirty.IsEmpty());
}

TEST_F(ControlLayoutTest, DisplayScaleMultipliesAbsoluteOffsets)
{
    // The scale is set before Install because the first layout already uses it: 144 / 96 = 1.5, so
    // the stored 40 becomes 60 pixels.
    window.services.dpiX = 144;
    window.services.dpiY = 144;
    const RCPtr<LControl> top = Install({Describe({u"c", FixedLayout(40, 0, 40, 10)})});
    const RCPtr<LControl> c = top->GetChild(u"c");
    EXPECT_EQ(c->GetBounds().x, 60);
    PositionSpec position;
    SizeSpec size;
    // Placements are read and written in scaled pixels while the record keeps unscaled units.
    // Reading gives 60, and writing it back must divide by 1.5 and leave 40 in the record; storing
    // the 60 as it is would enlarge the control at the next layout.
    c->GetAxisPlacement(0, position, size);
    EXPECT_EQ(position.absOffset, 60);
    EXPECT_EQ(c->SetAxisPlacement(0, position, size), 0);
    EXPECT_EQ(AsTest(c)->Layout()->x.position.absOffset, 40);
    // Axis 0 is x and axis 1 is y; 2 is the first index out of range.
    EXPECT_EQ(c->GetAxisPlacement(2, position, size), E_INVALIDARG);
}

// Size limits are given and read in pixels at the display scale, as
// placements are: a limit read and written back again and again stays what
// the layout says, and the extents agree with the bounds.
TEST_F(ControlLayoutTest, SizeLimitsReadAndWrittenBackStayTheSameAtEveryScale)
{
    for (const std::int32_t dpi : {96, 120, 144, 192}) {
        SCOPED_TRACE(dpi);
        // These scales, 1, 1.25, 1.5 and 2, are exact in binary and so are their products with 40
        // and 80, which is why the doubles can be compared for equality.
        const double scale = dpi / 96.0;
        window.root->SetDpi(dpi, dpi);
        RCPtr<LLayoutDescriptor> layout = FixedLayout(0, 0, 100, 10);
        layout->x.minSize.absOffset = 40;
        layout->x.maxSize.absOffset = 80;
        const RCPtr<LControl> top = Install({Describe({u"c", layout})});
        const RCPtr<LControl> c = top->GetChild(u"c");
        // More than one round is needed to catch a scale applied on one side only: at 120 dpi the
        // minimum reads 40 * 1.25 = 50, and if that were stored unscaled the next read would give
        // 62.5.
        for (int round = 0; round < 3; ++round) {
            SizeLimitSpec minimum;
            SizeLimitSpec maximum;
            ASSERT_EQ(c->GetAxisSizeLimits(0, minimum, maximum), 0);
            EXPECT_EQ(minimum.absOffset, 40 * scale) << "round " << round;
            EXPECT_EQ(maximum.absOffset, 80 * scale) << "round " << round;
            EXPECT_EQ(c->SetAxisSizeLimits(0, minimum, maximum), 0) << "the limits read back as given";
        }
        EXPECT_EQ(AsTest(c)->Layout()->x.minSize.absOffset, 40);
        EXPECT_EQ(AsTest(c)->Layout()->x.maxSize.absOffset, 80);
        // The wanted width of 100 exceeds the maximum of 80, so the limit decides the bounds: 100
        // pixels at 120 dpi, where the unlimited width would be 125.
        EXPECT_EQ(c->GetBounds().width, 80 * scale);
        EXPECT_EQ(c->GetMaxExtent(0), 80 * scale);
        EXPECT_EQ(c->GetMinExtent(0), 40 * scale);
    }
}

TEST_F(ControlLayoutTest, GrowNeedsASelfSizeAndAMaximum)
{
    const RCPtr<LControl> top = Install({Describe({u"c", FixedLayout(0, 0, 40, 10)})});
    const RCPtr<LControl> c = top->GetChild(u"c");
    // The record has no maximum yet, and a maximum of 0 counts as none, so there is nothing to
    // grow towards. The call after it fails for its axis, which does not exist.
    EXPECT_EQ(c->BeginGrow(0), E_FAIL);
    EXPECT_EQ(c->BeginGrow(5), E_FAIL);
    AsTest(c)->Layout()->x.maxSize.absOffset = 100;
    EXPECT_EQ(c->BeginGrow(0), 0);
    // A second start on an axis that is already growing reports 1, and the idle count checked
    // below stays at 1 instead of rising to 2.
    EXPECT_EQ(c->BeginGrow(0), 1);
    // A pass in the same millisecond as the start is no end of the growth.
    window.Idle();
    EXPECT_EQ(c->GetIdleCount(), 1);
    // Growth runs at one pixel per millisecond of the application's clock: 40 + 30 = 70. The next
    // 100 milliseconds would lead to 170 and are cut off at the maximum of 100.
    app.Advance(30);
    window.Idle();
    EXPECT_EQ(c->GetBounds().width, 70);
    app.Advance(100);
    window.Idle();
    EXPECT_EQ(c->GetBounds().width, 100);
    // The next step that finds the size unchanged ends the growth.
    app.Advance(1);
    window.Idle();
    EXPECT_EQ(c->GetIdleCount(), 0);
}

TEST_F(ControlLayoutTest, ShrinkNeedsASelfSizeAndAPlainMinimumAndStopsThere)
{
    struct Case {
        const char* what;
        double minimum;
        double expected;
    };
    // A minimum of 0 sets no limit of its own, yet the width must still stop at 0.
    const Case cases[] = {{"down to the minimum", 40, 40}, {"never below nothing", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RCPtr<LLayoutDescriptor> layout = FixedLayout(0, 0, 100, 10);
        layout->x.minSize.absOffset = c.minimum;
        const RCPtr<LControl> top = Install({Describe({u"c", layout})});
        const RCPtr<LControl> c2 = top->GetChild(u"c");
        EXPECT_EQ(c2->BeginShrink(5), E_FAIL);
        EXPECT_EQ(c2->BeginShrink(0), 0);
        EXPECT_EQ(c2->BeginShrink(0), 1);
        EXPECT_EQ(c2->GetIdleCount(), 1);
        window.Idle();
        EXPECT_EQ(c2->GetIdleCount(), 1) << "a pass in the same millisecond goes on";
        app.Advance(30);
        window.Idle();
        EXPECT_EQ(c2->GetBounds().width, 70);
        // From 70, another 500 milliseconds would lead to -430, far past both minimums, so one big
        // step has to be clamped as well as small ones.
        app.Advance(500);
        window.Idle();
        EXPECT_EQ(c2->GetBounds().width, c.expected);
        // The stored size is checked besides the bounds, since a negative offset in the record
        // could hide behind a width that is held at 0.
        EXPECT_GE(AsTest(c2)->Layout()->x.size.absOffset, 0);
        app.Advance(1);
        window.Idle();
        EXPECT_EQ(c2->GetIdleCount(), 0);
    }

    RCPtr<LLayoutDescriptor> named = FixedLayout(0, 0, 100, 10);
    // Neither of these two can shrink: one has a minimum that is named instead of a plain number,
    // the other takes its width from the client area and has no size of its own to reduce.
    named->x.minSize.named = true;
    named->x.minSize.name = u"Children";
    RCPtr<LLayoutDescriptor> following = FixedLayout(0, 0, 0, 10);
    following->x.size.kind = SizeClient;
    following->x.size.relOffset = 1.0f;
    const RCPtr<LControl> top = Install({Describe({u"named", named}), Describe({u"following", following})});
    EXPECT_EQ(top->GetChild(u"named")->BeginShrink(0), E_FAIL);
    EXPECT_EQ(top->GetChild(u"following")->BeginShrink(0), E_FAIL);
}

// A maximum of 0 leaves the width open. The font's expand setting lets the text widen the label
// beyond its 10 pixels, so it has to be set for the widths below to come out.
RCPtr<LControlDescriptor> TextLabel(const char16_t* name, double maximum)
{
    RCPtr<LLayoutDescriptor> layout = FixedLayout(0, 0, 10, 20);
    layout->x.maxSize.absOffset = maximum;
    RCPtr<LControlDescriptor> d = Describe({name, layout, {SolidLook(0xFF000000, {}, SolidPart(0xFFFFFFFF))}});
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    font->SetXOverflow(kOverflowExpand);
    d->SetFont(font);
    return d;
}

TEST_F(ControlLayoutTest, SelfMinimumGrowsToTheTextAndWrapsAtASmallerMaximum)
{
    const RCPtr<LControl> top = Install({TextLabel(u"free", 0), TextLabel(u"capped", 50)});
    for (const char16_t* name : {u"free", u"capped"})
        top->GetChild(name)->SetText(u"abcdefghij");
    // Ten characters at the renderer's fixed advance give the width; the capped label gets the
    // same text and stops at 50.
    EXPECT_EQ(BoundsOf(top, u"free").width, 10 * RecordingRenderer::kAdvance);
    EXPECT_EQ(BoundsOf(top, u"capped").width, 50);
    // The same text again changes nothing, repaints nothing.
    window.root->ApplyQueuedLayouts(100);
    RectList dirty;
    window.root->CollectDirtyRegion(dirty);
    window.services.invalidations.clear();
    EXPECT_EQ(top->GetChild(u"free")->SetText(u"abcdefghij"), 1);
    EXPECT_TRUE(window.services.invalidations.empty());
    EXPECT_EQ(window.root->GetPendingLayoutCount(), 0u);
}

TEST_F(ControlLayoutTest, MinimumExtentLaysOutOnlyWhenTheSizeDependsOnSomething)
{
    RCPtr<LLayoutDescriptor> plain = FixedLayout(0, 0, 60, 10);
    plain->x.minSize.absOffset = 15;
    plain->y.minSize.absOffset = 4;
    RCPtr<LLayoutDescriptor> holder = FixedLayout(0, 30, 90, 40);
    // The minimum is taken from the children's extent times relOffset. The inner child starts at 5
    // and is 25 wide, so the holder needs 1.0 * (5 + 25) = 30.
    holder->x.minSize.named = true;
    holder->x.minSize.name = u"Children";
    holder->x.minSize.relOffset = 1.0f;
    RCPtr<LLayoutDescriptor> label = FixedLayout(0, 80, 0, 20);
    // The label's actual width follows the client area, 400, so its minimum cannot be read off its
    // bounds and has to be measured from the text.
    label->x.size.kind = SizeClient;
    label->x.size.relOffset = 1.0f;
    RCPtr<LControlDescriptor> text = Describe({u"label", label, {SolidLook(0xFF000000, {}, SolidPart(0xFFFFFFFF))}});
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    font->SetXOverflow(kOverflowExpand);
    text->SetFont(font);
    const RCPtr<LControl> top = Install({Describe({u"plain", plain}),
                                         Describe({u"holder", holder, {}, {}, {}, {Describe({u"inner", FixedLayout(5, 0, 25, 10)})}}),
                                         text});
    top->GetChild(u"label")->SetText(u"abcd");

    struct Case {
        const char16_t* name;
        std::int32_t axis;
        double expected;
    };
    const Case cases[] = {
        {u"plain", 0, 15},                                // the stored minimum
        {u"plain", 1, 4},                                 //
        {u"holder", 0, 30},                               // what its children need
        {u"label", 0, 4.0 * RecordingRenderer::kAdvance}, // its text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        const RCPtr<LControl> control = top->GetChild(c.name);
        // Finding a minimum may take a trial layout, and a caller that merely asks must not see
        // the control resized; hence the bounds are compared before and after.
        const RectT<double> before = control->GetBounds();
        EXPECT_EQ(control->GetMinExtent(c.axis), c.expected);
        const RectT<double> after = control->GetBounds();
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.height, before.height);
    }
    EXPECT_EQ(top->GetChild(u"label")->GetBounds().width, 400);
    // The size kind is checked too, because a measurement that switched it and did not put it back
    // would stop the label following its parent.
    EXPECT_EQ(AsTest(top->GetChild(u"label"))->Layout()->x.size.kind, SizeClient);
}

// Items stacked one after another by name, widths following the parent.
std::vector<RCPtr<LControlDescriptor>> Stack(int count)
{
    std::vector<RCPtr<LControlDescriptor>> items;
    for (int i = 0; i < count; ++i) {
        RCPtr<LLayoutDescriptor> layout = FixedLayout(0, 0, 0, 20);
        layout->x.size.kind = SizeClient;
        layout->x.size.relOffset = 1.0f;
        // The first item has no predecessor and stays at 0. Each later one names the item before
        // it, and relOffset 1 puts it at that item's far edge, so item 4 lies at 4 * 20 = 80.
        if (i > 0) {
            layout->y.position.kind = PositionSibling;
            layout->y.position.name = WideString::Format(u"item%d", i - 1);
            layout->y.position.relOffset = 1.0f;
        }
        items.push_back(Describe({WideString::Format(u"item%d", i).GetText(), layout}));
        items.back()->SetLayoutDescriptor(layout);
    }
    return items;
}

TEST_F(ControlLayoutTest, SiblingPassLaysOutEveryLaterSiblingOnce)
{
    const RCPtr<LControl> top = Install(Stack(5));
    EXPECT_EQ(BoundsOf(top, u"item4").y, 80);
    EXPECT_EQ(BoundsOf(top, u"item4").width, 400);
    // A taller first item moves every later one down, in one pass.
    RCPtr<LControl> first = top->GetChild(u"item0");
    // Writing the record moves nothing until ApplyLayout runs. Item 1 then starts at 50 and item 4
    // at 50 + 3 * 20 = 110, although only the first item was asked to lay out.
    AsTest(first)->Layout()->y.size.absOffset = 50;
    first->ApplyLayout();
    EXPECT_EQ(BoundsOf(top, u"item1").y, 50);
    EXPECT_EQ(BoundsOf(top, u"item4").y, 110);
    // The window's client rectangle and the size passed to WindowResized are changed together so
    // that they agree.
    window.services.client = {0, 0, 250, 300};
    top->WindowResized({250, 300});
    EXPECT_EQ(BoundsOf(top, u"item4").width, 250);
}

TEST_F(ControlLayoutTest, TenThousandChainedSiblingsResizeWithoutDeepRecursion)
{
    // Each item depends on the one before it, so a layout that called itself once per sibling
    // would go 10000 levels deep and could exhaust the stack.
    const int count = 10000;
    const RCPtr<LControl> top = Install(Stack(count));
    const std::u16string last = u"item" + std::u16string(WideString::Format(u"%d", count - 1).GetView());
    EXPECT_EQ(top->GetChild(WideString(last.c_str()))->GetBounds().y, 20.0 * (count - 1));
    RCPtr<LControl> first = top->GetChild(u"item0");
    AsTest(first)->Layout()->y.size.absOffset = 21;
    first->ApplyLayout();
    window.services.client = {0, 0, 300, 300};
    top->WindowResized({300, 300});
    const RectT<double> b = top->GetChild(WideString(last.c_str()))->GetBounds();
    // One extra pixel in the first item has to arrive at the far end of the chain: 20 * 9999 + 1 =
    // 199981.
    EXPECT_EQ(b.y, 20.0 * (count - 1) + 1);
    EXPECT_EQ(b.width, 300);
}

} // namespace
