/*
 * Drives a root window through fake window services and a recording renderer, and checks what
 * reaches the controls, the native window and the screen. Most tests build a small tree with Make
 * and Panel, install it with SetRootControl, send input or invalidations and then read the
 * recorded events, fills or rectangles. Installing a tree already changes state: it sets focus and
 * may leave dirty areas or queued layouts, so several tests drain or clear those records before
 * the step they measure.
 */
#include "KWFramework/Application/KeyCode.h"
#include "KWFramework/Application/LKeyParam.h"
#include "Support/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace ControlTestSupport;

namespace {

// Holds the application and one window for a test. The window is declared after the application,
// so it is destroyed first and the application outlives it.
class RootWindowTest : public ::testing::Test {
protected:
    RootWindowTest() { app.factory = MakeTestFactory(); }
    // The control tree is taken out of the window before the factory that made it is released;
    // both steps run while the window and the application still exist.
    ~RootWindowTest() override
    {
        window.root->SetRootControl(nullptr);
        app.factory = nullptr;
    }

    // Builds a control named "top" with a black look and the given children, but does not install
    // it. Its layout of (5, 5, 10, 10) differs from the client area on purpose, so a test can see
    // the window resize it.
    RCPtr<LControl> Make(std::vector<RCPtr<LControlDescriptor>> children)
    {
        RCPtr<LControl> top;
        app.factory->CreateRootControl(
            top, Describe({u"top", FixedLayout(5, 5, 10, 10), {SolidLook(0xFF000000)}, {}, {}, children}), window.root);
        return top;
    }

    TestApplication app;
    Window window;
};

// Describes a 20 x 20 child filled with one colour, which then identifies it among the recorded
// fills. With clip set to false the control is painted as an overlay, ordered by zOrder.
RCPtr<LControlDescriptor> Panel(const char16_t* name, double x, double y, std::uint32_t argb, bool clip = true,
                                std::int32_t zOrder = 0)
{
    RCPtr<LLayoutDescriptor> layout = FixedLayout(x, y, 20, 20);
    layout->clip = clip;
    layout->zOrder = zOrder;
    return Describe({name, layout, {SolidLook(argb)}});
}

// The press at (5, 5) lands on a, which covers 0 to 20, and leaves both a capture and a hover
// control. Replacing the tree has to drop both, since they point into the old one. Focus goes to
// the child b and not to top itself, and top grows from 10 x 10 to the client's 400 x 300.
TEST_F(RootWindowTest, InstallingARootControlClearsInputStateFillsTheWindowAndFocuses)
{
    const RCPtr<LControl> first = Make({Panel(u"a", 0, 0, 0xFF111111)});
    window.root->SetRootControl(first);
    window.services.buttons = 1;
    window.root->DispatchMouseButton(0, 1, 0, {5, 5}, 0);
    EXPECT_TRUE(window.root->GetCaptureControl());
    EXPECT_TRUE(window.root->GetHoverControl());

    const RCPtr<LControl> second = Make({Panel(u"b", 0, 0, 0xFF222222)});
    window.root->SetRootControl(second);
    EXPECT_FALSE(window.root->GetCaptureControl());
    EXPECT_FALSE(window.root->GetHoverControl());
    EXPECT_EQ(Utf8(window.root->GetFocusedControl()->GetName()), "b");
    const RectT<double>& b = second->GetBounds();
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.width, window.services.client.width);
    EXPECT_EQ(b.height, window.services.client.height);
    // The old tree is still held by the test here, so it can be asked whether it was detached from
    // the window.
    EXPECT_FALSE(first->GetRootWindow());
}

// Rectangles are cut to the 400 x 300 client area and turned into whole pixels before they count.
// One at (500, 500) lies outside, and one 0.5 wide leaves no area.
TEST_F(RootWindowTest, InvalidationOutsideTheClientAreaAddsNothing)
{
    window.root->SetRootControl(Make({}));
    RectList dirty;
    // Empties the region first, so that nothing left from installing the tree is taken for a
    // result of the calls below. The same list is filled again later and must then show just the
    // newer areas.
    window.root->CollectDirtyRegion(dirty);
    window.root->InvalidateRect({500, 500, 20, 20});
    window.root->InvalidateRect({10, 10, 0.5, 20});
    window.root->CollectDirtyRegion(dirty);
    EXPECT_TRUE(dirty.IsEmpty());
    // Spans -5 to 5 on both axes; the part below zero is cut off, which leaves 0 to 5.
    window.root->InvalidateRect({-5, -5, 10, 10});
    window.root->CollectDirtyRegion(dirty);
    RectList::Rect bounds;
    ASSERT_TRUE(dirty.GetBounds(bounds));
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.right, 5);
}

// Adds up the rectangles of a region in 64 bits. The sum equals the area of the union only if the
// rectangles do not overlap, so a region that stored an overlap twice would come out too large.
std::int64_t AreaOf(const RectList& region)
{
    std::int64_t area = 0;
    for (const RectList::Node* n = region.GetFirst(); n != nullptr; n = n->next)
        area += std::int64_t(n->right - n->left) * (n->bottom - n->top);
    return area;
}

// In the second case two squares of 10000 share 50 x 50 = 2500, so 17500 remain. In the third the
// last rectangle runs from 40 to 60, wholly inside the two before it, and adds nothing to 500 +
// 500. How many rectangles the union is split into is checked only where one is enough.
TEST_F(RootWindowTest, DirtyRegionHoldsTheUnionOfWhatWasInvalidated)
{
    struct Case {
        const char* what;
        std::vector<RectT<double>> rects;
        std::int64_t area;
        std::uint32_t count; // 0: not checked
    };
    const Case cases[] = {
        {"an area inside one already dirty", {{0, 0, 100, 100}, {10, 10, 5, 5}, {0, 0, 100, 100}}, 10000, 1},
        {"overlapping areas", {{0, 0, 100, 100}, {50, 50, 100, 100}}, 10000 + 10000 - 2500, 0},
        {"an area across two dirty ones", {{0, 0, 50, 10}, {50, 0, 50, 10}, {40, 0, 20, 10}}, 1000, 0},
        {"the same small area again and again", {{7, 7, 8, 8}, {7, 7, 8, 8}, {7, 7, 8, 8}}, 64, 1},
    };
    window.root->SetRootControl(Make({}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RectList dirty;
        // Takes over what installing the tree or the previous case left dirty, so each case starts
        // from an empty region.
        window.root->CollectDirtyRegion(dirty);
        window.services.invalidations.clear();
        for (const RectT<double>& r : c.rects)
            window.root->InvalidateRect(r);
        window.root->CollectDirtyRegion(dirty);
        EXPECT_EQ(AreaOf(dirty), c.area);
        if (c.count != 0) {
            EXPECT_EQ(dirty.GetCount(), c.count);
        }
        // The native window hears of every one.
        EXPECT_EQ(window.services.invalidations.size(), c.rects.size());
    }
}

// QueueLayout answers with the number of controls waiting. Queuing top twice in a row leaves it at
// 1, the child makes it 2, and ApplyQueuedLayouts then reports both as done.
TEST_F(RootWindowTest, QueueLayoutDoesNotAddTheLastControlTwice)
{
    const RCPtr<LControl> top = Make({Panel(u"a", 0, 0, 0xFF111111)});
    window.root->SetRootControl(top);
    // Layouts queued by installing the tree would otherwise be part of the counts below.
    window.root->ApplyQueuedLayouts(100);
    EXPECT_EQ(window.root->QueueLayout(nullptr), E_INVALIDARG);
    EXPECT_EQ(window.root->QueueLayout(top), 1);
    EXPECT_EQ(window.root->QueueLayout(top), 1);
    EXPECT_EQ(window.root->QueueLayout(top->GetChild(u"a")), 2);
    EXPECT_EQ(window.root->ApplyQueuedLayouts(5), 2);
    EXPECT_EQ(window.root->GetPendingLayoutCount(), 0u);
}

// At most one control holds the capture. When b begins its own, a loses it without having been
// told to let go, and CaptureLost takes it from b in turn. A null control is refused, so that call
// is no way to end a capture.
TEST_F(RootWindowTest, CaptureChangesHandsReleasesToTheOldHolder)
{
    const RCPtr<LControl> top = Make({Panel(u"a", 0, 0, 0xFF111111), Panel(u"b", 40, 0, 0xFF222222)});
    window.root->SetRootControl(top);
    const RCPtr<LControl> a = top->GetChild(u"a");
    const RCPtr<LControl> b = top->GetChild(u"b");
    EXPECT_EQ(window.root->SetCaptureControl(nullptr), E_INVALIDARG);
    EXPECT_EQ(a->BeginCapture(0, 0, 0), 0);
    EXPECT_EQ(window.root->GetCaptureControl().Get(), a.Get());
    // While a holds the capture, hovering elsewhere shows nothing.
    window.root->SetHoverControl(b);
    EXPECT_FALSE(window.root->GetHoverControl());

    EXPECT_EQ(b->BeginCapture(0, 0, 0), 0);
    EXPECT_FALSE(a->IsCaptured());
    EXPECT_TRUE(b->IsCaptured());
    window.root->CaptureLost();
    EXPECT_FALSE(b->IsCaptured());
    EXPECT_FALSE(window.root->GetCaptureControl());
}

// The wheel step is offered to the control below the pointer first: (55, 55) lies in "under",
// which covers 50 to 70. That control records the event but does not handle it, so the focused
// control gets it too. Each must see it exactly once.
TEST_F(RootWindowTest, UnhandledWheelStepGoesToTheFocusedControl)
{
    const RCPtr<LControl> top = Make({Panel(u"focus", 0, 0, 0xFF111111), Panel(u"under", 50, 50, 0xFF222222)});
    window.root->SetRootControl(top);
    const RCPtr<LControl> focus = top->GetChild(u"focus");
    // Nothing in the test sets the focus; installing the tree gave it to the first child.
    EXPECT_TRUE(focus->HasFocus());
    window.services.cursor = {55, 55};
    window.root->DispatchMouseWheel({55, 55}, 0, 0);
    EXPECT_EQ(AsTest(focus)->events, std::vector<std::string>{"OnMouseWheel"});
    EXPECT_EQ(AsTest(top->GetChild(u"under"))->events, std::vector<std::string>{"OnMouseWheel"});
}

// The last byte of each overlay's colour is its zOrder. "five" is listed before "two" and yet
// painted after it, and both come after "plain", which is last in the tree but clips and so
// belongs to the normal pass.
TEST_F(RootWindowTest, OverlayControlsPaintAfterTheTreeInZOrder)
{
    const RCPtr<LControl> top = Make({Panel(u"five", 0, 0, 0xFF000005, false, 5), Panel(u"two", 10, 10, 0xFF000002, false, 2),
                                      Panel(u"plain", 30, 30, 0xFF0000AA)});
    window.root->SetRootControl(top);
    window.PaintAll();
    std::vector<std::uint32_t> order;
    for (const RenderOp& op : window.renderer->OpsOf("fill"))
        order.push_back(op.colour);
    const std::vector<std::uint32_t> expected{0xFF000000, 0xFF0000AA, 0xFF000002, 0xFF000005};
    EXPECT_EQ(order, expected);
}

// The hover control and the tool tip control can differ. The item has no tip of its own and is
// marked to use its parent's, so the search climbs to the list, while the hover stays on the item.
// "plain" has neither text nor the mark, so moving there clears the source.
TEST_F(RootWindowTest, HoverFindsTheToolTipSourceThroughParentsThatLendTheirs)
{
    RCPtr<LControlDescriptor> item = Panel(u"item", 0, 0, 0xFF333333);
    item->SetCreateParams(Params({{u"USE_PARENT_TOOLTIP", u"true"}}));
    RCPtr<LControlDescriptor> list = Describe({u"list", FixedLayout(0, 0, 60, 60), {SolidLook(0xFF222222)},
                                               Table({{u"TOOLTIP", u"All items"}}), {}, {item}});
    const RCPtr<LControl> top = Make({list, Panel(u"plain", 70, 0, 0xFF444444)});
    window.root->SetRootControl(top);
    window.root->DispatchMouseMove({5, 5}, 0, 0);
    EXPECT_EQ(Utf8(window.root->GetHoverControl()->GetName()), "item");
    ASSERT_TRUE(window.root->GetToolTipControl());
    EXPECT_EQ(Utf8(window.root->GetToolTipControl()->GetName()), "list");
    window.root->DispatchMouseMove({75, 5}, 0, 0);
    EXPECT_FALSE(window.root->GetToolTipControl());
}

// The handle 5 stands for whatever cursor was showing before. Entering a replaces it with 33, and
// moving on to b, which has no cursor of its own, must bring 5 back.
TEST_F(RootWindowTest, ControlCursorShowsWhileThePointerIsOverIt)
{
    const RCPtr<LControl> top = Make({Panel(u"a", 0, 0, 0xFF111111), Panel(u"b", 40, 0, 0xFF222222)});
    window.root->SetRootControl(top);
    window.services.cursorHandle = 5;
    top->GetChild(u"a")->SetCursor(33);
    window.root->DispatchMouseMove({5, 5}, 0, 0);
    EXPECT_EQ(window.services.cursorHandle, 33);
    window.root->DispatchMouseMove({45, 5}, 0, 0);
    EXPECT_EQ(window.services.cursorHandle, 5);
}

// A negative answer is treated like zero: neither may reach the scale, where it would collapse or
// mirror the sizes computed from it.
TEST_F(RootWindowTest, DpiAnswersOfZeroCountAsStandard)
{
    window.services.dpiX = 0;
    window.services.dpiY = -4;
    EXPECT_FLOAT_EQ(window.root->GetDpiScale(), 1.0f);
}

// While the mark is set, a paint pass draws nothing, yet the dirty region has already been handed
// over. To avoid losing it, the pass asks the native window to repaint all 400 x 300, and the next
// normal paint fills both top and a.
TEST_F(RootWindowTest, SkipPaintingMarkRepaintsTheWholeWindowLater)
{
    window.root->SetRootControl(Make({Panel(u"a", 0, 0, 0xFF111111)}));
    RectList dirty;
    window.root->CollectDirtyRegion(dirty);
    window.services.invalidations.clear();
    window.renderer->ops.clear();
    // The region is painted directly here, between the renderer's own Begin and End, because the
    // mark has to be set on the context after Begin and cleared before End.
    window.renderer->Begin();
    window.renderer->GetContext()->GetState().skipPainting = true;
    window.root->PaintDirtyRegion(dirty);
    window.renderer->GetContext()->GetState().skipPainting = false;
    window.renderer->End();
    EXPECT_TRUE(window.renderer->ops.empty());
    ASSERT_EQ(window.services.invalidations.size(), 1u);
    EXPECT_EQ(window.services.invalidations[0].width, 400);
    EXPECT_EQ(window.services.invalidations[0].height, 300);

    window.Paint();
    EXPECT_EQ(window.renderer->OpsOf("fill").size(), 2u);
}

// A top control that asks for room around itself, as a window frame would.
class FramedControl : public TestControl {
public:
    using TestControl::TestControl;
    // Every rectangle offered to the control, in order and before any change.
    std::vector<RectT<int>> proposals;
    std::int32_t answer = 0;
    // An answer of 1 means the rectangle was changed and is to be used; with 0 the caller's own
    // stands. The frame adds 4 at the left, right and bottom and 20 at the top: (100, 50, 300,
    // 200) becomes (96, 30, 308, 224).
    std::int32_t AdjustRootWindowRect(RectT<int>& rect) override
    {
        proposals.push_back(rect);
        if (answer == 1)
            rect = {rect.x - 4, rect.y - 20, rect.width + 8, rect.height + 24};
        return answer;
    }
};

// Installing the control does not consult it about the window's size. Only giving it a new
// descriptor does, and exactly once, with the new 300 x 200 as the proposal.
TEST_F(RootWindowTest, ReappliedDescriptorFitsTheWindowToTheRootControl)
{
    struct Case {
        const char* what;
        std::int32_t answer;
        RectT<int> expected;
    };
    const Case cases[] = {
        {"the control's size at the window's place", 0, {100, 50, 300, 200}},
        {"as the control adjusts it", 1, {96, 30, 308, 224}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RCPtr<LControlFactory> factory = LControlFactory::Create(u"FramedTests");
        // Registered under the class name the descriptors use, so the factory makes a
        // FramedControl without the descriptor naming it.
        factory->RegisterControlClass(kTestClass, &LControl::Create<FramedControl>);
        RCPtr<LControl> top;
        factory->CreateRootControl(top, Describe({u"top", FixedLayout(0, 0, 10, 10), {SolidLook(0xFF000000)}}),
                                   window.root);
        window.root->SetRootControl(top);
        FramedControl* framed = dynamic_cast<FramedControl*>(top.Get());
        ASSERT_NE(framed, nullptr);
        EXPECT_TRUE(framed->proposals.empty());
        framed->answer = c.answer;
        window.services.windowRects.clear();
        EXPECT_EQ(top->SetDescriptor(Describe({u"top", FixedLayout(0, 0, 300, 200), {SolidLook(0xFF000000)}})), 0);
        ASSERT_EQ(framed->proposals.size(), 1u);
        EXPECT_EQ(framed->proposals[0].width, 300);
        EXPECT_EQ(framed->proposals[0].height, 200);
        ASSERT_FALSE(window.services.windowRects.empty());
        const RectT<int>& last = window.services.windowRects.back();
        EXPECT_EQ(last.x, c.expected.x);
        EXPECT_EQ(last.y, c.expected.y);
        EXPECT_EQ(last.width, c.expected.width);
        EXPECT_EQ(last.height, c.expected.height);
        // Takes the control out of the window while the factory that made it still exists, as that
        // factory ends with this pass of the loop.
        window.root->SetRootControl(nullptr);
    }
}

TEST_F(RootWindowTest, TitleFollowsTheRootControlsText)
{
    const RCPtr<LControl> top = Make({});
    window.root->SetRootControl(top);
    top->SetText(u"Updater");
    EXPECT_EQ(Utf8(window.services.title), "Updater");
}

} // namespace

namespace {

// Keys posted from other threads wait for the idle pass, which gives them
// to the focused control oldest first; a key its handler posts goes in the
// same pass.
TEST_F(RootWindowTest, PostedKeysReachTheFocusedControlAtTheIdlePassInOrder)
{
    const RCPtr<LControl> top = Make({Panel(u"focus", 0, 0, 0xFF111111)});
    window.root->SetRootControl(top);
    TestControl* focus = AsTest(top->GetChild(u"focus"));
    ASSERT_TRUE(focus->HasFocus());

    // Four threads post at the same time. They are joined before the count is read, so all four
    // keys must be there, and one lost to a race would show as fewer than 4.
    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i)
        posters.emplace_back([&] { window.root->PostKey(LKeyParam::Create(KeyCode::FromCharacter(u'a', 0), true)); });
    for (std::thread& poster : posters)
        poster.join();
    // A null key is ignored and does not take a place in the queue.
    window.root->PostKey(nullptr);
    EXPECT_EQ(window.root->GetQueuedKeyCount(), 4u);
    EXPECT_TRUE(focus->events.empty()) << "nothing is dispatched before the idle pass";

    window.root->ProcessIdle(true);
    // One PreviewKey for each key posted, so nothing was dropped or delivered twice.
    EXPECT_EQ(std::count(focus->events.begin(), focus->events.end(), "PreviewKey"), 4);
    EXPECT_EQ(window.root->GetQueuedKeyCount(), 0u);

    // Without a focused control a queued key is dropped, not kept.
    window.root->SetRootControl(nullptr);
    window.root->PostKey(LKeyParam::Create(KeyCode::FromCharacter(u'b', 0), true));
    window.root->ProcessIdle(false);
    EXPECT_EQ(window.root->GetQueuedKeyCount(), 0u);
}

} // namespace

namespace {

// A new skin's descriptor replaces the looks but keeps their weights: the
// control goes on showing the look of its state, not nothing.
TEST_F(RootWindowTest, ReappliedDescriptorKeepsTheLookWeights)
{
    for (const std::uint32_t selected : {0u, 1u}) {
        SCOPED_TRACE(selected);
        const RCPtr<LControl> top = Make({Panel(u"panel", 0, 0, 0xFF111111)});
        window.root->SetRootControl(top);
        const RCPtr<LControl> panel = top->GetChild(u"panel");
        // Panel describes a single look, so a second is added first; otherwise there would be no
        // index 1 to select.
        ASSERT_EQ(panel->SetDescriptor(Describe(
                      {u"panel", FixedLayout(0, 0, 20, 20), {SolidLook(0xFF111111), SolidLook(0xFF222222)}})),
                  0);
        EXPECT_EQ(panel->GetActiveLookIndex(), 0);
        panel->SelectLook(selected);
        EXPECT_EQ(panel->SetDescriptor(Describe(
                      {u"panel", FixedLayout(0, 0, 20, 20), {SolidLook(0xFF333333), SolidLook(0xFF444444)}})),
                  0);
        // Checked for both indices, because a reset to the first look would go unnoticed with 0
        // alone.
        EXPECT_EQ(panel->GetActiveLookIndex(), static_cast<std::int32_t>(selected));
        EXPECT_EQ(panel->GetLookWeight(selected), 1.0f);
        window.root->SetRootControl(nullptr);
    }
}

} // namespace
