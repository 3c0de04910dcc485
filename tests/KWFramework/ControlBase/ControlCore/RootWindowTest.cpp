#include "Support/ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace ControlTestSupport;

namespace {

class RootWindowTest : public ::testing::Test {
protected:
    RootWindowTest() { app.factory = MakeTestFactory(); }
    ~RootWindowTest() override
    {
        window.root->SetRootControl(nullptr);
        app.factory = nullptr;
    }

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

RCPtr<LControlDescriptor> Panel(const char16_t* name, double x, double y, std::uint32_t argb, bool clip = true,
                                std::int32_t zOrder = 0)
{
    RCPtr<LLayoutDescriptor> layout = FixedLayout(x, y, 20, 20);
    layout->clip = clip;
    layout->zOrder = zOrder;
    return Describe({name, layout, {SolidLook(argb)}});
}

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
    EXPECT_FALSE(first->GetRootWindow());
}

TEST_F(RootWindowTest, InvalidationOutsideTheClientAreaAddsNothing)
{
    window.root->SetRootControl(Make({}));
    RectList dirty;
    window.root->CollectDirtyRegion(dirty);
    window.root->InvalidateRect({500, 500, 20, 20});
    window.root->InvalidateRect({10, 10, 0.5, 20});
    window.root->CollectDirtyRegion(dirty);
    EXPECT_TRUE(dirty.IsEmpty());
    window.root->InvalidateRect({-5, -5, 10, 10});
    window.root->CollectDirtyRegion(dirty);
    RectList::Rect bounds;
    ASSERT_TRUE(dirty.GetBounds(bounds));
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.right, 5);
}

TEST_F(RootWindowTest, QueueLayoutDoesNotAddTheLastControlTwice)
{
    const RCPtr<LControl> top = Make({Panel(u"a", 0, 0, 0xFF111111)});
    window.root->SetRootControl(top);
    window.root->ApplyQueuedLayouts(100);
    EXPECT_EQ(window.root->QueueLayout(nullptr), E_INVALIDARG);
    EXPECT_EQ(window.root->QueueLayout(top), 1);
    EXPECT_EQ(window.root->QueueLayout(top), 1);
    EXPECT_EQ(window.root->QueueLayout(top->GetChild(u"a")), 2);
    EXPECT_EQ(window.root->ApplyQueuedLayouts(5), 2);
    EXPECT_EQ(window.root->GetPendingLayoutCount(), 0u);
}

TEST_F(RootWindowTest, UnhandledWheelStepGoesToTheFocusedControl)
{
    const RCPtr<LControl> top = Make({Panel(u"focus", 0, 0, 0xFF111111), Panel(u"under", 50, 50, 0xFF222222)});
    window.root->SetRootControl(top);
    const RCPtr<LControl> focus = top->GetChild(u"focus");
    EXPECT_TRUE(focus->HasFocus());
    window.services.cursor = {55, 55};
    window.root->DispatchMouseWheel({55, 55}, 0, 0);
    EXPECT_EQ(AsTest(focus)->events, std::vector<std::string>{"OnMouseWheel"});
    EXPECT_EQ(AsTest(top->GetChild(u"under"))->events, std::vector<std::string>{"OnMouseWheel"});
}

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

TEST_F(RootWindowTest, DpiAnswersOfZeroCountAsStandard)
{
    window.services.dpiX = 0;
    window.services.dpiY = -4;
    EXPECT_FLOAT_EQ(window.root->GetDpiScale(), 1.0f);
}

TEST_F(RootWindowTest, TitleFollowsTheRootControlsText)
{
    const RCPtr<LControl> top = Make({});
    window.root->SetRootControl(top);
    top->SetText(u"Updater");
    EXPECT_EQ(Utf8(window.services.title), "Updater");
}

} // namespace
