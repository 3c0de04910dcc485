/*
 * Checks how ComputeRootWindowRect turns a layout into a window rectangle in screen pixels. Each
 * test keeps a TestApplication and its fake windows alive, passes a fixed layout of offset (10,
 * 20) and size 300 x 200, and reads the rectangle back. The outcome depends on which reference the
 * layout names, on the window's DPI and on which root window is active. With no root window the
 * call fails.
 */
#include "Support/ControlTestSupport.h"

#include "KWFramework/ControlBase/LControlFactory.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace ControlTestSupport;

namespace {

// The window's client area lies at (100, 50) on a 1920 x 1080 screen and
// measures 400 x 300 (the fake services' defaults).
struct RectCase {
    const char* name;
    std::function<void(LLayoutDescriptor&)> edit;
    std::int32_t dpi;
    RectT<int> expected;
};

// Offsets and sizes scale with the DPI while the client origin does not: at 144 the factor is 1.5,
// so x = 100 + 10 * 1.5 = 115 and the width is 450. Edges are rounded before the origin is added:
// -10.5 gives -11 and 289.5 gives 290, so x = 89 and the width is 301.
TEST(RootWindowRectTest, SolvesTheLayoutAgainstTheWindowAndTheScreen)
{
    const RectCase cases[] = {
        {"client area offset", [](LLayoutDescriptor&) {}, 96, {110, 70, 300, 200}},
        {"centred on the screen",
         [](LLayoutDescriptor& l) {
             // Half the screen less half the size: (1920 - 800) / 2 = 560 and (1080 - 630) / 2 =
             // 225.
             for (LLayoutDescriptor::Axis* axis : {&l.x, &l.y}) {
                 axis->position = {0.5f, PositionParent, WideString(), 0.5f, 0.0, false};
                 axis->size.absOffset = axis == &l.x ? 800.0 : 630.0;
             }
         },
         96,
         {560, 225, 800, 630}},
        {"next to the pointer",
         [](LLayoutDescriptor& l) {
             l.x.position = {0.0f, PositionSibling, WideString(u"pointer"), 0.0f, 5.0, false};
             l.y.position = {0.0f, PositionSibling, WideString(u"pointer"), 0.0f, 5.0, false};
         },
         96,
         {705, 405, 300, 200}},
        {"scaled by the window's DPI", [](LLayoutDescriptor&) {}, 144, {115, 80, 450, 300}},
        {"kept within 32 bits", [](LLayoutDescriptor& l) { l.x.position.absOffset = 1e12; }, 96,
         {INT_MAX, 70, 300, 200}},
        {"edges rounded half away from zero",
         [](LLayoutDescriptor& l) { l.x.position = {0.0f, PositionClient, WideString(), 0.0f, -10.5, false}; }, 96,
         {89, 70, 301, 200}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestApplication app;
        app.cursor = {700, 400};
        Window window;
        window.services.dpiX = window.services.dpiY = c.dpi;
        RCPtr<LLayoutDescriptor> layout = FixedLayout(10, 20, 300, 200);
        c.edit(*layout);
        // No case expects -1, so a field left unwritten shows up.
        RectT<int> rect{-1, -1, -1, -1};
        ASSERT_EQ(ComputeRootWindowRect(*layout, rect), 0);
        EXPECT_EQ(rect.x, c.expected.x);
        EXPECT_EQ(rect.y, c.expected.y);
        EXPECT_EQ(rect.width, c.expected.width);
        EXPECT_EQ(rect.height, c.expected.height);
    }
}

// The first window's origin gives 100 + 10 = 110, the second's 300 + 10 = 310.
TEST(RootWindowRectTest, TheActiveWindowIsTheReferenceElseTheFirst)
{
    TestApplication app;
    Window first;
    Window second;
    second.services.screenOrigin = {300, 200};
    const RCPtr<LLayoutDescriptor> layout = FixedLayout(10, 20, 300, 200);
    struct Case {
        bool firstActive;
        bool secondActive;
        PointT<int> expected;
    };
    for (const Case& c : {Case{true, false, {110, 70}}, Case{false, true, {310, 220}}, Case{false, false, {110, 70}}}) {
        first.services.active = c.firstActive;
        second.services.active = c.secondActive;
        RectT<int> rect{};
        ASSERT_EQ(ComputeRootWindowRect(*layout, rect), 0);
        EXPECT_EQ(rect.x, c.expected.x);
        EXPECT_EQ(rect.y, c.expected.y);
    }
}

TEST(RootWindowRectTest, WithoutRootWindowFailsAndLeavesTheRectangle)
{
    TestApplication app;
    ASSERT_TRUE(GetRootWindows().empty());
    RectT<int> rect{1, 2, 3, 4};
    EXPECT_EQ(ComputeRootWindowRect(*FixedLayout(10, 20, 300, 200), rect), E_FAIL);
    EXPECT_EQ(rect.x, 1);
    EXPECT_EQ(rect.y, 2);
    EXPECT_EQ(rect.width, 3);
    EXPECT_EQ(rect.height, 4);
}

} // namespace
