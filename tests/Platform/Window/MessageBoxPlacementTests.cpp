#include "Platform/Window/MessageBoxPlacement.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Platform::MessageBoxPlacement;
using Platform::ScreenRect;
using Extent = MessageBoxPlacement::Extent;

// Sizes of boxes SDL showed on a test's X server, whose box font is the
// fixed 7 x 13 one: each character 7 pixels wide, lines 13 high.
struct SizeCase {
    const char* what;
    std::vector<Extent> lines;
    std::vector<Extent> buttons;
    Extent size;
};

TEST(MessageBoxPlacement, BoxesAreSizedAsSdlSizesThem)
{
    const Extent ok{14, 13};
    const SizeCase cases[] = {
        // "A skin named dark exists already: the skin was not renamed."
        {"one line of 59 characters", {{413, 13}}, {ok}, {443, 100}},
        // The save's refusal broken into lines of at most 72 columns.
        {"eight lines, the widest of 70 characters",
         {{238, 13}, {0, 13}, {490, 13}, {469, 13}, {476, 13}, {469, 13}, {441, 13}, {245, 13}},
         {ok},
         {520, 202}},
        {"three buttons wider than the text", {{42, 13}}, {{21, 13}, {14, 13}, {42, 13}}, {283, 100}},
        {"neither text nor buttons", {}, {}, {200, 100}},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(MessageBoxPlacement::BoxSize(c.lines, c.buttons), c.size) << c.what;
}

TEST(MessageBoxPlacement, ABoxIsCentredOnItsOwnerAThirdOfTheWayDown)
{
    const ScreenRect box = MessageBoxPlacement::OverOwner({210, 197, 808, 522}, {443, 100});
    EXPECT_EQ(box, (ScreenRect{392, 337, 443, 100}));
    // An owner narrower than the box puts it out to both sides.
    EXPECT_EQ(MessageBoxPlacement::OverOwner({0, 0, 200, 100}, {443, 100}), (ScreenRect{-121, 0, 443, 100}));
}

struct ScreenCase {
    const char* what;
    ScreenRect box;
    bool onOneScreen;
};

TEST(MessageBoxPlacement, ABoxMustLieWhollyOnOneScreen)
{
    const std::vector<ScreenRect> screens{{0, 0, 1024, 768}, {1024, 0, 1280, 1024}};
    const ScreenCase cases[] = {
        {"inside the first", {290, 222, 443, 100}, true},
        {"touching its corners", {0, 0, 1024, 768}, true},
        {"the editor's box past the right edge", {603, 534, 443, 100}, false},
        {"past the bottom", {100, 700, 443, 100}, false},
        {"left of the screens", {-1, 10, 443, 100}, false},
        {"across the two screens", {800, 100, 443, 100}, false},
        {"inside the second", {1100, 900, 443, 100}, true},
        {"below the first, beside the second", {100, 800, 443, 100}, false},
    };
    for (const ScreenCase& c : cases)
        EXPECT_EQ(MessageBoxPlacement::OnOneScreen(c.box, screens), c.onOneScreen) << c.what;
}

} // namespace
