/*
 * Paints control trees into a renderer that records its drawing operations, then checks order,
 * clipping, alpha and balanced pushes from the record. Controls are given distinct fill colours,
 * so a colour in the record tells which control drew it. Painting runs from the window's root down
 * the tree, between Begin and End on the renderer when a test calls PaintDirtyRegion itself. The
 * hit test part sends points and wheel steps into the same root and checks which control answers
 * or which events the controls noted.
 */
#include "Support/ControlTestSupport.h"

#include "KWFramework/Application/LMouseWheelParam.h"
#include "KWFramework/ControlBase/CAutoClip.h"

#include <gtest/gtest.h>

using namespace ControlTestSupport;

namespace {

class ControlPaintTest : public ::testing::Test {
protected:
    ControlPaintTest() { app.factory = MakeTestFactory(); }
    ~ControlPaintTest() override
    {
        // The tree is released from the window before the factory is dropped.
        window.root->SetRootControl(nullptr);
        app.factory = nullptr;
    }

    RCPtr<LControl> Install(const RCPtr<LControlDescriptor>& top)
    {
        RCPtr<LControl> control;
        app.factory->CreateRootControl(control, top, window.root);
        window.root->SetRootControl(control);
        return control;
    }

    TestApplication app;
    Window window;
};

// Clipping is on unless a test turns it off; a box with clip false is drawn outside its parent's
// area and after the rest of the tree.
RCPtr<LControlDescriptor> Box(const char16_t* name, double x, double y, double w, double h, std::uint32_t argb,
                              std::vector<RCPtr<LControlDescriptor>> children = {}, bool clip = true)
{
    RCPtr<LLayoutDescriptor> layout = FixedLayout(x, y, w, h);
    layout->clip = clip;
    return Describe({name, layout, {SolidLook(argb)}, {}, {}, children});
}

// A negative alpha, the default, counts fills of that colour at whatever alpha; otherwise the
// recorded alpha must match within 1e-6, since it is a float.
std::size_t CountFills(const RecordingRenderer& renderer, std::uint32_t argb, float alpha = -1.0f)
{
    std::size_t n = 0;
    for (const RenderOp& op : renderer.ops)
        if (op.kind == "fill" && op.colour == argb && (alpha < 0 || std::fabs(op.alpha - alpha) < 1e-6f))
            ++n;
    return n;
}

TEST_F(ControlPaintTest, TwoWeightedLooksDrawPartsTextAndChildrenUnderTheirAlphas)
{
    RCPtr<LControlDescriptor> top = Describe({u"top", FixedLayout(0, 0, 100, 100),
                                              {SolidLook(0xFF0000FF, {}, SolidPart(0xFFFFFFFF)),
                                               SolidLook(0xFF00FF00, {}, SolidPart(0xFFFFFFFF))},
                                              Table({{u"LABEL", u"hi"}}),
                                              {},
                                              {Box(u"child", 10, 10, 20, 20, 0xFFFF0000)}});
    const RCPtr<LControl> control = Install(top);
    // The looks are blended by weight, and the child is drawn once under each of them. Its colour
    // is therefore expected twice, at 0.25 and at 0.75, and so is the text.
    control->SetLookWeight(0, 0.25f, false);
    control->SetLookWeight(1, 0.75f, false);
    window.PaintAll();
    EXPECT_EQ(CountFills(*window.renderer, 0xFF0000FF, 0.25f), 1u);
    EXPECT_EQ(CountFills(*window.renderer, 0xFF00FF00, 0.75f), 1u);
    EXPECT_EQ(CountFills(*window.renderer, 0xFFFF0000, 0.25f), 1u);
    EXPECT_EQ(CountFills(*window.renderer, 0xFFFF0000, 0.75f), 1u);
    const std::vector<RenderOp> texts = window.renderer->OpsOf("text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_FLOAT_EQ(texts[0].alpha, 0.25f);
    EXPECT_FLOAT_EQ(texts[1].alpha, 0.75f);
    // A depth of 0 shows that each state saved during the two passes was restored.
    EXPECT_EQ(window.renderer->SavedDepth(), 0u);
}

TEST_F(ControlPaintTest, RunsClipUndockedChildrenToTheClientAreaButNotChildrenDockedOnBothAxes)
{
    DockedPartLayout inset;
    // Right and bottom are offsets from the far edges, so the client area of the 100 by 100
    // control runs from 10 to 90.
    inset.left = 10;
    inset.top = 10;
    inset.right = -10;
    inset.bottom = -10;
    auto child = [](const char16_t* name, std::uint32_t argb, bool dockX, bool dockY) {
        // At -10 the child reaches 10 pixels into the border left of and above the client area, so
        // its clip shows whether the border was open to it.
        RCPtr<LControlDescriptor> d = Box(name, -10, -10, 30, 30, argb);
        d->GetLayout()->x.position.docked = dockX;
        d->GetLayout()->y.position.docked = dockY;
        return d;
    };
    const RCPtr<LControl> control = Install(Describe({u"top", FixedLayout(0, 0, 100, 100), {SolidLook(0xFF000000, inset)}, {}, {},
                                                      {child(u"free", 0xFF000001, false, false),
                                                       child(u"one", 0xFF000002, true, false),
                                                       child(u"both", 0xFF000003, true, true)}}));
    (void)control;
    window.PaintAll();
    for (const RenderOp& op : window.renderer->OpsOf("fill")) {
        // Docking on one axis is not enough to escape the clip: the child docked on x alone is
        // held to the client area like the free one.
        if (op.colour == 0xFF000001 || op.colour == 0xFF000002) {
            EXPECT_GE(op.clip.x, 10) << std::hex << op.colour;
        }
        if (op.colour == 0xFF000003) {
            EXPECT_LT(op.clip.x, 10);
        }
    }
    EXPECT_EQ(CountFills(*window.renderer, 0xFF000003), 1u);
}

TEST_F(ControlPaintTest, NonClippingChildIsDrawnAfterTheTreeEvenFromAControlOutsideTheClip)
{
    // The host lies outside the painted area; its popup reaches into it.
    RCPtr<LControlDescriptor> popup = Box(u"popup", -50, -50, 40, 40, 0xFF00AA00, {}, false);
    RCPtr<LControlDescriptor> host = Box(u"host", 60, 60, 10, 10, 0xFF0000AA, {popup});
    RCPtr<LControlDescriptor> later = Box(u"later", 0, 0, 50, 50, 0xFFAA0000);
    const RCPtr<LControl> control =
        Install(Describe({u"top", FixedLayout(0, 0, 100, 100), {SolidLook(0xFF000000)}, {}, {}, {host, later}}));
    RectList dirty;
    // Drops what installing left dirty, so the one rectangle added next is the whole painted area.
    window.root->CollectDirtyRegion(dirty);
    dirty.Clear();
    dirty.Add({0, 0, 50, 50});
    window.renderer->ops.clear();
    window.renderer->Begin();
    window.root->PaintDirtyRegion(dirty);
    window.renderer->End();
    std::vector<std::uint32_t> order;
    for (const RenderOp& op : window.renderer->OpsOf("fill"))
        order.push_back(op.colour);
    ASSERT_FALSE(order.empty());
    // The popup comes last even though its host stands before the later box in the child list. The
    // host's own fill is absent, so skipping a control outside the clip must not skip its popup.
    EXPECT_EQ(order.back(), 0xFF00AA00u);
    EXPECT_EQ(CountFills(*window.renderer, 0xFF0000AA), 0u);
    EXPECT_EQ(CountFills(*window.renderer, 0xFFAA0000), 1u);
    (void)control;
}

TEST_F(ControlPaintTest, InvalidateReachesTheRootWindowGrownByOnePixel)
{
    const RCPtr<LControl> control =
        Install(Describe({u"top", FixedLayout(0, 0, 300, 200), {}, {}, {}, {Box(u"child", 20, 30, 50, 50, 0xFF000000)}}));
    RectList dirty;
    window.root->CollectDirtyRegion(dirty);
    window.services.invalidations.clear();
    // The child's origin is added first, giving 20, 30 with size 10 by 10. One more pixel on each
    // side makes that 19, 29 with size 12 by 12.
    control->GetChild(u"child")->Invalidate({0, 0, 10, 10}, true);
    ASSERT_EQ(window.services.invalidations.size(), 1u);
    const RectT<int>& r = window.services.invalidations[0];
    EXPECT_EQ(r.x, 19);
    EXPECT_EQ(r.y, 29);
    EXPECT_EQ(r.width, 12);
    EXPECT_EQ(r.height, 12);
}

TEST_F(ControlPaintTest, EveryPushIsPoppedWhenDrawingThrows)
{
    struct Throwing : TestControl {
        using TestControl::TestControl;
        KWRESULT PaintForeground(const RCPtr<LRenderer>&) override { throw std::runtime_error("broken"); }
    };
    // The class must be registered before Install, because the factory finds it by the name set on
    // the descriptor.
    app.factory->RegisterControlClass(u"Test.Throwing", &LControl::Create<Throwing>);
    RCPtr<LControlDescriptor> bad = Box(u"bad", 5, 5, 20, 20, 0xFF000000);
    bad->SetClassName(u"Test.Throwing");
    Install(Describe({u"top", FixedLayout(0, 0, 100, 100), {SolidLook(0xFF000000)}, {}, {}, {bad}}));
    RectList dirty;
    dirty.Add({0, 0, 100, 100});
    window.renderer->Begin();
    // The exception passes through the clips and states pushed for the parent and the child, so a
    // depth of 0 afterwards means they were popped while the stack unwound.
    EXPECT_THROW(window.root->PaintDirtyRegion(dirty), std::runtime_error);
    EXPECT_EQ(window.renderer->SavedDepth(), 0u);
    window.renderer->End();

    ClipRecord unknown;
    // An unknown flavor makes the constructor throw. The destructor of a half-built object does
    // not run, so the constructor itself must leave nothing pushed.
    unknown.flavor = 7;
    window.renderer->Begin();
    try {
        CAutoClip clip(RCPtr<LRenderer>(window.renderer.Get()), unknown);
        FAIL();
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("Unknown PushClip flavor"), std::string::npos);
    }
    EXPECT_EQ(window.renderer->SavedDepth(), 0u);
    window.renderer->End();
}

TEST_F(ControlPaintTest, LookWeightsOutOfRangeStoreNothing)
{
    const RCPtr<LControl> control =
        Install(Describe({u"top", FixedLayout(0, 0, 100, 100), {SolidLook(0xFF000001), SolidLook(0xFF000002)}}));
    control->SetLookWeight(1, 0.5f, false);
    RectList dirty;
    // Takes away the change made by the valid weight, so the second collection shows whether the
    // refused one marked anything.
    window.root->CollectDirtyRegion(dirty);
    EXPECT_EQ(control->SetLookWeight(1, 2.0f, false), 0);
    EXPECT_FLOAT_EQ(control->GetLookWeight(1), 0.5f);
    window.root->CollectDirtyRegion(dirty);
    EXPECT_TRUE(dirty.IsEmpty());
    // With true as the last argument the other look is expected at 0, even though the weight 2.0
    // is out of range.
    control->SetLookWeight(1, 2.0f, true);
    EXPECT_FLOAT_EQ(control->GetLookWeight(0), 0.0f);
    // There are two looks, so index 5 is refused with an error, unlike a bad weight, which is
    // ignored with result 0.
    EXPECT_EQ(control->SetLookWeight(5, 1.0f, false), E_INVALIDARG);
}

// Shares the fixture and its helpers but lists the hit tests under a suite name of their own.
class HitTestTest : public ControlPaintTest {};

TEST_F(HitTestTest, TransparentPixelsPassToTheChildBelow)
{
    RCPtr<LControlDescriptor> glass = Describe({u"glass", FixedLayout(0, 0, 50, 50), {SolidLook(0x00000000)}, {}, {},
                                                {Box(u"inner", 30, 30, 10, 10, 0xFF00FF00)}});
    Install(Describe({u"top", FixedLayout(0, 0, 100, 100), {SolidLook(0xFF000000)}, {}, {},
                      {Box(u"below", 0, 0, 50, 50, 0xFFFF0000), glass}}));
    PointT<int> local{};
    // The glass lies on top at this point, but its fill has alpha 0, so the hit goes on to the box
    // beneath. Its opaque child still catches the second point, with local x 35 - 30 = 5.
    EXPECT_EQ(Utf8(window.root->HitTest({10, 10}, false, local)->GetName()), "below");
    EXPECT_EQ(Utf8(window.root->HitTest({35, 35}, false, local)->GetName()), "inner");
    EXPECT_EQ(local.x, 5);
}

TEST_F(HitTestTest, ClippedChildsBorderHitsTheParent)
{
    DockedPartLayout inset;
    inset.left = 5;
    inset.top = 5;
    inset.right = -5;
    inset.bottom = -5;
    RCPtr<LControlDescriptor> framed = Describe({u"framed", FixedLayout(10, 10, 40, 40), {SolidLook(0xFF0000FF, inset)}});
    Install(Describe({u"top", FixedLayout(0, 0, 100, 100), {SolidLook(0xFF000000)}, {}, {}, {framed}}));
    PointT<int> local{};
    // The framed control spans 10 to 50 and its client area 15 to 45, so 12 falls on the border
    // and 30 inside.
    EXPECT_EQ(Utf8(window.root->HitTest({12, 12}, false, local)->GetName()), "top");
    EXPECT_EQ(Utf8(window.root->HitTest({30, 30}, false, local)->GetName()), "framed");
}

TEST_F(HitTestTest, UnhandledWheelStepReachesTheParentOrTheControlBeneath)
{
    RCPtr<LControlDescriptor> floating = Box(u"floating", 0, 0, 30, 30, 0xFF0000FF, {}, false);
    const RCPtr<LControl> top = Install(Describe(
        {u"top", FixedLayout(0, 0, 100, 100), {SolidLook(0xFF000000)}, {}, {},
         {Box(u"panel", 0, 0, 60, 60, 0xFF00FF00, {Box(u"leaf", 0, 0, 20, 20, 0xFFFF0000)}),
          Box(u"under", 50, 50, 40, 40, 0xFF101010), Box(u"host", 50, 50, 40, 40, 0x00000000, {floating})}}));
    const RCPtr<LControl> panel = top->GetChild(u"panel");
    const RCPtr<LControl> leaf = panel->GetChild(u"leaf");
    // An answer of 0 marks the step as handled. The leaf keeps its default answer and passes the
    // step on, so the panel gets it next.
    AsTest(panel)->wheelAnswer = 0;
    window.services.cursor = {5, 5};
    window.root->DispatchMouseWheel({5, 5}, 0, 1);
    EXPECT_EQ(AsTest(leaf)->events, std::vector<std::string>{"OnMouseWheel"});
    EXPECT_EQ(AsTest(panel)->events, std::vector<std::string>{"OnMouseWheel"});

    const RCPtr<LControl> under = top->GetChild(u"under");
    AsTest(under)->wheelAnswer = 0;
    // The floating box lies over the host, and the host over the under box, which is no ancestor
    // of either. A step the floating box leaves unhandled therefore has to find its way by
    // position and not by parentage.
    const RCPtr<LControl> floater = top->GetChild(u"host")->GetChild(u"floating");
    window.services.cursor = {55, 55};
    window.root->DispatchMouseWheel({55, 55}, 0, 1);
    EXPECT_EQ(AsTest(floater)->events, std::vector<std::string>{"OnMouseWheel"});
    EXPECT_EQ(AsTest(under)->events, std::vector<std::string>{"OnMouseWheel"});
}

} // namespace
