/*
 * Checks window placement records, screen fitting, DPI parsing and the start of video without
 * needing a display. The placement tests turn a record into bytes and back, then damage the bytes
 * to see them refused. The fitting and DPI tests run tables of inputs against expected results.
 * The last test changes the process environment, so it saves the variables it touches first and
 * puts them back at the end.
 */
#include "Platform/Window/VideoSystem.h"
#include "Platform/Window/WindowPlacement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// POSIX leaves it to the program to declare this variable itself.
extern char** environ;

namespace {

using namespace Platform;

TEST(WindowPlacement, FortyFourLittleEndianBytes)
{
    WindowPlacement placement;
    placement.showCommand = WindowPlacement::kShowNormal;
    placement.SetNormalRect({-20, 30, 816, 669});
    const std::vector<std::uint8_t> bytes = placement.ToBytes();
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes[0], 44);
    EXPECT_EQ(bytes[8], 1);
    // left = -20
    EXPECT_EQ(bytes[28], 0xEC);
    EXPECT_EQ(bytes[31], 0xFF);
    const auto back = WindowPlacement::FromBytes(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->NormalRect(), (ScreenRect{-20, 30, 816, 669}));
    EXPECT_EQ(back->showCommand, 1);
}

TEST(WindowPlacement, OtherSizesOrLengthsAreRefused)
{
    std::vector<std::uint8_t> bytes = WindowPlacement().ToBytes();
    EXPECT_FALSE(WindowPlacement::FromBytes({}).has_value());
    EXPECT_FALSE(WindowPlacement::FromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)).has_value());
    bytes.push_back(0);
    EXPECT_FALSE(WindowPlacement::FromBytes(bytes).has_value());
    // Back to the right length, so that the next refusal can come only from the size stored in the
    // first byte.
    bytes.pop_back();
    bytes[0] = 40;
    EXPECT_FALSE(WindowPlacement::FromBytes(bytes).has_value());
}

TEST(WindowPlacement, RectanglesAreKeptInsideTheScreenWithTheirSize)
{
    const ScreenRect screen{0, 0, 1280, 1024};
    // Spans x from -1280 to 1280, so a negative left edge can be valid. The limit is the screen's
    // own edge, not zero: -2000 moves to -1280.
    const ScreenRect leftScreen{-1280, 0, 2560, 1024};
    struct Case {
        const char* name;
        ScreenRect rect;
        ScreenRect screen;
        ScreenRect expected;
    } const cases[] = {
        {"inside", {100, 100, 816, 669}, screen, {100, 100, 816, 669}},
        {"off the right", {5000, 100, 816, 669}, screen, {464, 100, 816, 669}},
        {"off the bottom", {100, 900, 816, 669}, screen, {100, 355, 816, 669}},
        {"off the top left", {-3000, -50, 816, 669}, screen, {0, 0, 816, 669}},
        {"wider than the screen", {50, 10, 2000, 669}, screen, {0, 10, 1280, 669}},
        {"monitor on the left", {-2000, 100, 816, 669}, leftScreen, {-1280, 100, 816, 669}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitRectToScreen(c.rect, c.screen), c.expected) << c.name;
}

TEST(VideoSystem, XftDpiFromResources)
{
    struct Case {
        const char* resources;
        std::optional<int> expected;
    } const cases[] = {
        {"Xft.dpi:\t144\n", 144},
        {"Xcursor.size:\t24\nXft.dpi:\t120\nXft.antialias:\t1\n", 120},
        {"Xft.dpi: 96.4", 96},
        {"Xft.dpi:\tlarge\n", std::nullopt},
        {"Xft.dpi:\t0\n", std::nullopt},
        {"Xft.dpix:\t144\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoSystem::ParseXftDpi(c.resources), c.expected) << c.resources;
}

// The font system sets itself up on a thread of its own that reads the
// environment; a variable set meanwhile frees what that thread may be
// reading (a crash seen at start-up without a display). Once the process is
// prepared, starting video leaves every entry of the environment in place.
TEST(VideoSystem, StartLeavesThePreparedEnvironmentAlone)
{
    // An empty optional marks a variable that was not set, which differs from one set to an empty
    // text.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_VIDEO_X11_WMCLASS"}) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        ::unsetenv(name);
    }
    const auto entries = [] {
        std::vector<const char*> list;
        for (char** entry = environ; *entry != nullptr; ++entry)
            list.push_back(*entry);
        // Compares the array's address and each entry's pointer, not the texts: an equal value
        // stored at a new address still counts as a change.
        return std::make_pair(environ, list);
    };
    VideoSystem::PrepareProcess("Probe_Class");
    ASSERT_NE(std::getenv("SDL_VIDEO_X11_WMCLASS"), nullptr);
    EXPECT_STREQ(std::getenv("SDL_VIDEO_X11_WMCLASS"), "Probe_Class");
    // Taken after the first preparation, which may add entries; the repeated one and the start may
    // not.
    const auto before = entries();
    VideoSystem::PrepareProcess("Probe_Class");
    std::string error;
    EXPECT_FALSE(VideoSystem::Start("Probe_Class", error)) << "no display is named";
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(entries() == before) << "the environment was changed";
    for (const auto& [name, value] : saved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

} // namespace

