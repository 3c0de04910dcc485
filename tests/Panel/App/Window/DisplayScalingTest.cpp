// The updater's window on a high-density screen: the desktop's text scaling
// (the X resource "Xft.dpi", set with xrdb) scales the window, its layout and
// its texts by dpi / 96, and every text still sits whole where it belongs.

#include "UpdaterWindowFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

namespace {

using namespace TorvexTest;
using namespace std::chrono_literals;

constexpr int kScreenWidth = 2048, kScreenHeight = 1600;

// What the screen shows at 96 dpi, in pixels: the description's window, the
// two buttons at the bottom right and the labels; the heights of the title
// and of a caption's capitals (DejaVu Sans Bold).
constexpr int kWindowWidth = 800, kWindowHeight = 630;
constexpr int kButtonY = 540, kButtonWidth = 200, kButtonHeight = 44;
constexpr double kTitleHeight = 31, kCaptionHeight = 10.5;

struct ScaleCase {
    const char* name;
    int dpi;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class DisplayScalingTest : public UpdaterWindowTest, public ::testing::WithParamInterface<ScaleCase> {
protected:
    DisplayScalingTest() : UpdaterWindowTest(kScreenWidth, kScreenHeight) {}

    // The case's scale, or another while the window shows at another.
    double Scale() const { return mDpi / 96.0; }
    int mDpi = GetParam().dpi;
    int Scaled(double value) const { return static_cast<int>(std::lround(value * Scale())); }

    bool WaitForScreen(const std::string& state)
    {
        return TestSupport::WaitUntil(
            [&] { return ReadText(temp.Path("stderr.txt")).find(state) != std::string::npos; }, 30s,
            [] { std::this_thread::sleep_for(50ms); });
    }

    // The window's picture once it shows what the state should: the log
    // announces a refresh before it reaches the screen, so the screen is
    // read until it does (the last picture taken when it never does).
    std::unique_ptr<Platform::Surface> Picture(const std::string& state, std::uint64_t window,
                                               const std::function<bool(const Platform::Surface&)>& shows)
    {
        std::unique_ptr<Platform::Surface> picture;
        TestSupport::WaitUntil(
            [&] {
                const std::string shot = TestSupport::Screenshot(ShotFolder(), state, window);
                picture = shot.empty() ? nullptr : Platform::ReadPngFile(shot.c_str());
                return picture != nullptr && shows(*picture);
            },
            20s, [] { std::this_thread::sleep_for(200ms); });
        return picture;
    }
    bool Painted(const Platform::Surface& picture) const
    {
        return picture.Width() == Scaled(kWindowWidth) && picture.Height() == Scaled(kWindowHeight) &&
               (picture.GetPixel(picture.Width() - 5, picture.Height() - 5) & 0xFFFFFF) == kBackground &&
               InkIn(picture, Scaled(440), Scaled(600), Scaled(340), Scaled(22), false, 120).right >= 0;
    }
    std::string ShotFolder() const { return "DisplayScalingTest-" + std::string(GetParam().name); }

    std::unique_ptr<Platform::Surface> NoDevicePicture(const std::string& state, std::uint64_t window)
    {
        return Picture(state, window, [&](const Platform::Surface& picture) {
            return Painted(picture) &&
                   InkIn(picture, Scaled(60), Scaled(220), Scaled(680), Scaled(90), false, 150).bands == 2;
        });
    }

    // No device: the title, the words in two lines one under another, the
    // buttons and the version, each at the scale and whole.
    void ExpectNoDeviceScreen(const Platform::Surface& picture)
    {
        EXPECT_EQ(picture.Width(), Scaled(kWindowWidth));
        EXPECT_EQ(picture.Height(), Scaled(kWindowHeight));
        ExpectTitle(picture);
        const Ink words = InkIn(picture, Scaled(60), Scaled(220), Scaled(680), Scaled(90), false, 150);
        EXPECT_EQ(words.bands, 2);
        EXPECT_NEAR(words.left, Scaled(60), 2 * Scale());
        for (const int buttonX : {300, 540})
            ExpectCaptionInTheMiddle(picture, buttonX);
        ExpectVersion(picture);
    }

    // The window's size and size limits on the screen.
    void ExpectWindowSize(std::uint64_t window)
    {
        const std::string id = std::to_string(window);
        const std::string size = std::to_string(Scaled(kWindowWidth)) + "x" + std::to_string(Scaled(kWindowHeight));
        const std::string geometry = RunTool({"xdotool", "getwindowgeometry", id}).output;
        EXPECT_NE(geometry.find("Geometry: " + size), std::string::npos) << geometry;
        const std::string hints = RunTool({"xprop", "-id", id, "WM_NORMAL_HINTS"}).output;
        const std::string limit =
            std::to_string(Scaled(kWindowWidth)) + " by " + std::to_string(Scaled(kWindowHeight));
        EXPECT_NE(hints.find("minimum size: " + limit), std::string::npos) << hints;
        EXPECT_NE(hints.find("maximum size: " + limit), std::string::npos) << hints;
    }

    // A button's caption: one line of dark capitals on the light face, as
    // tall as the scale makes them, in the middle of the button.
    void ExpectCaptionInTheMiddle(const Platform::Surface& picture, int buttonX)
    {
        SCOPED_TRACE("button at " + std::to_string(buttonX));
        const int x = Scaled(buttonX), y = Scaled(kButtonY), width = Scaled(kButtonWidth),
                  height = Scaled(kButtonHeight), inset = Scaled(6);
        const Ink caption = InkIn(picture, x + inset, y + inset, width - 2 * inset, height - 2 * inset, true, 100);
        ASSERT_GE(caption.right, 0) << "no caption";
        EXPECT_EQ(caption.bands, 1);
        EXPECT_NEAR(caption.Height(), kCaptionHeight * Scale(), 1.5);
        EXPECT_NEAR(caption.left - x, x + width - 1 - caption.right, 4 * Scale());
        EXPECT_NEAR(caption.top - y, y + height - 1 - caption.bottom, 5 * Scale());
    }

    // The title, drawn in the background picture and stretched with it, as
    // tall as the scale makes it and whole inside the window.
    void ExpectTitle(const Platform::Surface& picture)
    {
        const Ink title = InkIn(picture, 0, 0, Scaled(kWindowWidth), Scaled(130), false, 150);
        ASSERT_GE(title.right, 0) << "no title";
        EXPECT_EQ(title.bands, 1);
        EXPECT_NEAR(title.Height(), kTitleHeight * Scale(), 1.5);
        EXPECT_NEAR(title.left, Scaled(40), 2 * Scale());
        EXPECT_LT(title.right, Scaled(kWindowWidth - 40));
    }

    // The updater's version, right-aligned in its label at the bottom right.
    void ExpectVersion(const Platform::Surface& picture)
    {
        const Ink version = InkIn(picture, Scaled(440), Scaled(600), Scaled(340), Scaled(22), false, 120);
        ASSERT_GE(version.right, 0) << "no version text";
        EXPECT_EQ(version.bands, 1);
        EXPECT_GE(version.right, Scaled(770));
        EXPECT_LT(version.right, Scaled(780));
        EXPECT_GT(version.top, Scaled(600));
        EXPECT_LT(version.bottom, Scaled(622) - 1);
    }
};

TEST_P(DisplayScalingTest, TheWindowItsLayoutAndItsTextsTakeTheDesktopsScale)
{
    SetXftDpi(GetParam().dpi);
    RunningProgram updater;
    Start(updater, {"-DEBUG_CONSOLE"});
    const std::uint64_t window = WaitForWindow();
    ASSERT_NE(window, 0u) << ReadText(temp.Path("stderr.txt"));
    const std::string id = std::to_string(window);

    // The window: the description's size at the scale, in the middle of the
    // screen, and of that size only.
    const int width = Scaled(kWindowWidth), height = Scaled(kWindowHeight);
    const std::string geometry = RunTool({"xdotool", "getwindowgeometry", id}).output;
    const std::string position =
        std::to_string((kScreenWidth - width) / 2) + "," + std::to_string((kScreenHeight - height) / 2);
    EXPECT_NE(geometry.find("Position: " + position), std::string::npos) << geometry;
    ExpectWindowSize(window);

    ASSERT_TRUE(WaitForScreen("result 0 device 2 ")) << ReadText(temp.Path("stderr.txt"));
    const std::unique_ptr<Platform::Surface> noDevice = NoDevicePicture("no-device", window);
    ASSERT_NE(noDevice, nullptr);
    EXPECT_EQ(noDevice->GetPixel(width - 5, height - 5) & 0xFFFFFF, kBackground) << "the background fills the window";
    ExpectNoDeviceScreen(*noDevice);

    // The device comes; a click at the scaled place of SCAN FOR DEVICE finds
    // it, and its screen offers the update.
    ASSERT_TRUE(simulator.Start({}));
    const int scanX = Scaled(300 + kButtonWidth / 2), scanY = Scaled(kButtonY + kButtonHeight / 2);
    ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", id, std::to_string(scanX), std::to_string(scanY), "click",
                       "1"})
                  .exitCode,
              0);
    ASSERT_TRUE(WaitForScreen("result 0 device 6 ")) << ReadText(temp.Path("stderr.txt"));
    // The device's version under the image's, and the request to click.
    const std::unique_ptr<Platform::Surface> ready = Picture("device-found", window, [&](const auto& picture) {
        return Painted(picture) &&
               InkIn(picture, Scaled(60), Scaled(176), Scaled(680), Scaled(24), false, 150).right >= 0 &&
               InkIn(picture, Scaled(60), Scaled(350), Scaled(680), Scaled(80), false, 150).bands == 1;
    });
    ASSERT_NE(ready, nullptr);
    ExpectTitle(*ready);
    for (const int buttonX : {300, 540})
        ExpectCaptionInTheMiddle(*ready, buttonX);
    ExpectVersion(*ready);

    Close(updater, window);
    EXPECT_EQ(updater.Wait().exitCode, 0);
}

// A desktop that changes its text scaling while the window is open: the
// window takes the new scale as if it had started with it, and stays where
// it was.
TEST_P(DisplayScalingTest, AScaleSetWhileTheWindowIsOpenRescalesIt)
{
    const int first = GetParam().dpi == 96 ? 192 : 96;
    SetXftDpi(first);
    RunningProgram updater;
    Start(updater, {"-DEBUG_CONSOLE"});
    const std::uint64_t window = WaitForWindow();
    ASSERT_NE(window, 0u) << ReadText(temp.Path("stderr.txt"));
    const std::string id = std::to_string(window);
    ASSERT_TRUE(WaitForScreen("result 0 device 2 ")) << ReadText(temp.Path("stderr.txt"));
    mDpi = first;
    ASSERT_NE(NoDevicePicture("before-the-change", window), nullptr);
    ExpectWindowSize(window);
    const auto position = [&] {
        const std::string geometry = RunTool({"xdotool", "getwindowgeometry", id}).output;
        int x = -1, y = -1;
        const std::size_t at = geometry.find("Position: ");
        if (at != std::string::npos)
            std::sscanf(geometry.c_str() + at, "Position: %d,%d", &x, &y);
        return std::pair<int, int>{x, y};
    };
    const auto [beforeX, beforeY] = position();

    mDpi = GetParam().dpi;
    SetXftDpi(mDpi);
    const std::string size = std::to_string(Scaled(kWindowWidth)) + "x" + std::to_string(Scaled(kWindowHeight));
    EXPECT_TRUE(TestSupport::WaitUntil(
        [&] {
            return RunTool({"xdotool", "getwindowgeometry", id}).output.find("Geometry: " + size) !=
                   std::string::npos;
        },
        20s, [] { std::this_thread::sleep_for(100ms); }));
    ExpectWindowSize(window);
    // Where it was, unless that would leave part of it off the screen.
    const int width = Scaled(kWindowWidth), height = Scaled(kWindowHeight);
    const auto [x, y] = position();
    EXPECT_EQ(x, std::min(beforeX, kScreenWidth - width));
    EXPECT_EQ(y, std::min(beforeY, kScreenHeight - height));
    const std::unique_ptr<Platform::Surface> after = NoDevicePicture("after-the-change", window);
    ASSERT_NE(after, nullptr);
    ExpectNoDeviceScreen(*after);

    Close(updater, window);
    EXPECT_EQ(updater.Wait().exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Dpi, DisplayScalingTest,
                         ::testing::Values(ScaleCase{"96dpi", 96}, ScaleCase{"144dpi", 144},
                                           ScaleCase{"192dpi", 192}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

} // namespace
