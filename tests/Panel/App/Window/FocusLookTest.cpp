// The keyboard focus as a user sees it on the real window: the button that
// Return would press looks unlike its plain and its hover looks. Judged by
// pictures of the window read from the X server, with the focus moved by
// real Tab keys and the pointer moved by XTest.

#include "UpdaterWindowFixture.h"
#include "Platform/Graphics/Surface.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace FocusLook {

using namespace TorvexTest;
using namespace std::chrono_literals;

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

// The rectangle of a shown child in the last refresh the debug console
// logged ("screen: ... name=x,y,w,h ..."); a zero box when none shows it.
Box ShownBox(const std::string& log, const std::string& name)
{
    const std::regex child(" " + name + R"(=(-?\d+),(-?\d+),(-?\d+),(-?\d+))");
    Box found;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("screen: result ", 0) != 0)
            continue;
        std::smatch match;
        found = std::regex_search(line, match, child)
                    ? Box{std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4])}
                    : Box{};
    }
    return found;
}

// The pixels of a box of one picture and a box of the same size of another
// that differ by more than a little in a colour channel; -1 when either
// picture cannot be read.
int Differing(const std::string& first, const Box& in, const std::string& second, const Box& against)
{
    const std::unique_ptr<Platform::Surface> a = Platform::ReadPngFile(first.c_str());
    const std::unique_ptr<Platform::Surface> b = Platform::ReadPngFile(second.c_str());
    const auto holds = [](const Platform::Surface& picture, const Box& box) {
        return box.x >= 0 && box.y >= 0 && picture.Width() >= box.x + box.width &&
               picture.Height() >= box.y + box.height;
    };
    if (!a || !b || !holds(*a, in) || !holds(*b, against))
        return -1;
    int count = 0;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const std::uint32_t p = a->GetPixel(in.x + x, in.y + y), q = b->GetPixel(against.x + x, against.y + y);
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > 8) {
                    ++count;
                    break;
                }
        }
    return count;
}
int Differing(const std::string& first, const std::string& second, const Box& box)
{
    return Differing(first, box, second, box);
}

// Whether two buttons of one size show one look: the ends of their faces,
// where no caption reaches, alike.
bool EndsAlike(const std::string& picture, const Box& one, const Box& other)
{
    constexpr int kEnd = 14;
    const Box left{one.x, one.y, kEnd, one.height}, otherLeft{other.x, other.y, kEnd, other.height};
    const Box right{one.x + one.width - kEnd, one.y, kEnd, one.height},
        otherRight{other.x + other.width - kEnd, other.y, kEnd, other.height};
    return Differing(picture, left, picture, otherLeft) == 0 && Differing(picture, right, picture, otherRight) == 0;
}

// Two looks of one button are told apart at a glance: a ring around a
// 200 by 44 button is over a thousand pixels; the same look drawn twice
// differs in none.
constexpr int kClearly = 400, kSame = 4;

class UpdaterFocusLookTest : public UpdaterWindowTest {
protected:
    void SetUp() override
    {
        UpdaterWindowTest::SetUp();
        std::filesystem::remove_all(TestSupport::ArtifactFolder(Test()));
    }
    void TearDown() override
    {
        mUpdater.Signal(SIGKILL);
        mUpdater.Wait();
    }

    void Move(int x, int y)
    {
        ASSERT_EQ(
            RunTool({"xdotool", "mousemove", "--window", std::to_string(mWindow), std::to_string(x), std::to_string(y)})
                .exitCode,
            0);
    }
    void Key(const char* key) { ASSERT_EQ(RunTool({"xdotool", "key", key}).exitCode, 0); }
    void FocusWindow(std::uint64_t window)
    {
        ASSERT_EQ(RunTool({"xdotool", "windowfocus", "--sync", std::to_string(window)}).exitCode, 0);
    }

    // A numbered picture of the window once it holds still: the program has
    // read the input sent before (it answered a ping sent after it) and two
    // pictures a moment apart show the buttons alike.
    std::string Settled(const std::string& state) { return Settle(Numbered(state)); }
    std::string Settle(const std::string& name)
    {
        RunTool({KW_BIN_DIR "/x11-ping", std::to_string(mWindow), "5000"});
        std::string last = TestSupport::Screenshot(Test(), name, mWindow);
        TestSupport::WaitUntil(
            [&] {
                std::this_thread::sleep_for(150ms);
                const std::string again = TestSupport::Screenshot(Test(), name + "-again", mWindow);
                const bool still = !again.empty() && !last.empty() && Differing(last, again, mRow) == 0;
                std::filesystem::rename(again, last);
                return still;
            },
            10s);
        return last;
    }
    // A numbered picture of the window once the box no longer looks as it
    // does in `before` (changed) or once it does again (!changed); empty when
    // that never came.
    std::string Awaited(const std::string& state, const std::string& before, const Box& box, bool changed)
    {
        const std::string name = Numbered(state);
        std::string shot;
        const bool came = TestSupport::WaitUntil(
            [&] {
                shot = TestSupport::Screenshot(Test(), name, mWindow);
                const int differing = shot.empty() ? -1 : Differing(before, shot, box);
                return differing >= 0 && (changed ? differing > kSame : differing <= kSame);
            },
            10s, [] { std::this_thread::sleep_for(100ms); });
        return came ? Settle(name) : std::string();
    }
    std::string Numbered(const std::string& state)
    {
        char number[8];
        std::snprintf(number, sizeof number, "%02d-", ++mShots);
        return number + state;
    }

    RunningProgram mUpdater;
    std::uint64_t mWindow = 0;
    Box mRow;
    int mShots = 0;
};

// Tab moves the focus between UPDATE FIRMWARE and EXIT, the two buttons of
// the ready screen. Where the focus starts does not matter: the plain look
// is the one the button has while the window does not hold the keyboard
// focus at all, and each Tab must change what the buttons show.
TEST_F(UpdaterFocusLookTest, TheFocusedButtonLooksUnlikeItsPlainAndHoverLooks)
{
    ASSERT_TRUE(simulator.Start({}, 3000)) << ReadText(simulator.LogPath());
    Start(mUpdater, {"-DEBUG_CONSOLE"});
    mWindow = WaitForWindow(60s);
    ASSERT_NE(mWindow, 0u) << ReadText(temp.Path("stderr.txt"));
    Box update, exit;
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] {
            const std::string log = ReadText(temp.Path("stderr.txt"));
            update = ShownBox(log, "buttonUpdateFirmware");
            exit = ShownBox(log, "buttonExit");
            return update.width > 0 && exit.width > 0;
        },
        45s, [] { std::this_thread::sleep_for(50ms); }))
        << ReadText(temp.Path("stderr.txt"));
    ASSERT_EQ(update.width, exit.width);
    ASSERT_EQ(update.height, exit.height);
    mRow = {0, std::min(update.y, exit.y), 800, std::max(update.height, exit.height)};
    // Over the title, away from every control.
    const int awayX = 400, awayY = 40;
    const int overX = update.x + update.width / 2, overY = update.y + update.height / 2;
    Move(awayX, awayY);
    FocusWindow(mWindow);

    // The keyboard focus in another window: no button of this one has it.
    const std::string root = RunTool({"xwininfo", "-root", "-int"}).output;
    const std::size_t at = root.find("Window id: ");
    ASSERT_NE(at, std::string::npos) << root;
    FocusWindow(std::stoull(root.substr(at + 11)));
    // Neither button shows the focus, nor the pointer: both look alike.
    const std::string plainName = Numbered("plain-window-not-focused");
    std::string plain;
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] {
            plain = Settle(plainName);
            return EndsAlike(plain, update, exit);
        },
        10s))
        << "the buttons look unlike each other with the window not focused";

    FocusWindow(mWindow);
    std::string previous = Settled("window-focused");
    // Each Tab moves the focus, and the buttons show where it went.
    std::string focused, exitFocused;
    bool onUpdate = false;
    for (int tab = 1; tab <= 4; ++tab) {
        SCOPED_TRACE("Tab " + std::to_string(tab));
        Key("Tab");
        const std::string shot = Awaited("tab-" + std::to_string(tab), previous, mRow, true);
        ASSERT_FALSE(shot.empty()) << "Tab changed nothing the buttons show";
        EXPECT_FALSE(EndsAlike(shot, update, exit)) << "the focus shows on neither button";
        const bool wasOnUpdate = onUpdate;
        onUpdate = Differing(plain, shot, update) > kSame;
        if (onUpdate) {
            EXPECT_LE(Differing(plain, shot, exit), kSame) << "EXIT shows the focus too";
            focused = shot;
        } else {
            EXPECT_LE(Differing(plain, shot, update), kSame);
            EXPECT_GT(Differing(plain, shot, exit), kClearly) << "the focus shows on neither button";
            exitFocused = shot;
        }
        if (tab > 1) {
            EXPECT_NE(onUpdate, wasOnUpdate) << "Tab left the focus where it was";
        }
        previous = shot;
    }
    ASSERT_FALSE(focused.empty()) << "UPDATE FIRMWARE never showed the focus";
    ASSERT_FALSE(exitFocused.empty()) << "EXIT never showed the focus";
    EXPECT_GT(Differing(plain, focused, update), kClearly) << "focused and plain look alike";

    // The focus on EXIT, the pointer over UPDATE FIRMWARE: its hover look.
    if (onUpdate) {
        Key("Tab");
        previous = Awaited("tab-to-exit", previous, update, true);
        ASSERT_FALSE(previous.empty());
        EXPECT_LE(Differing(plain, previous, update), kSame);
    }
    Move(overX, overY);
    const std::string hover = Awaited("hover", previous, update, true);
    ASSERT_FALSE(hover.empty()) << "the pointer over UPDATE FIRMWARE changed nothing";
    EXPECT_GT(Differing(hover, focused, update), kClearly) << "focused and hover look alike";
    // Tab back to UPDATE FIRMWARE under the pointer: the focus still shows.
    Key("Tab");
    const std::string focusedHover = Awaited("focused-hover", hover, update, true);
    ASSERT_FALSE(focusedHover.empty()) << "the focus coming to the button under the pointer changed nothing";
    EXPECT_GT(Differing(hover, focusedHover, update), kClearly) << "focused hover and hover look alike";
    EXPECT_GT(Differing(focused, focusedHover, update), kClearly) << "focused hover and focused look alike";
    // The pointer away again: the focused look it had.
    Move(awayX, awayY);
    const std::string focusedAgain = Awaited("focused-pointer-away", focused, update, false);
    EXPECT_FALSE(focusedAgain.empty()) << "the focused look did not come back";

    Close(mUpdater, mWindow);
    EXPECT_EQ(mUpdater.Wait().exitCode, 0);
    EXPECT_TRUE(simulator.Sync());
    EXPECT_EQ(ReadText(simulator.LogPath()).find("rx enter update mode"), std::string::npos) << "a key wrote the device";
}

// DEVICE IS READY stands where UPDATE FIRMWARE stood while the screen waits
// for update mode, a wait that takes no key: it wears no focus ring then,
// whether UPDATE FIRMWARE's click left it the focus or the window gave it
// the focus as it opened waiting (an update asked for on the command line).
// Its look is that of UPDATE FIRMWARE where the window put the focus.
TEST_F(UpdaterFocusLookTest, DeviceIsReadyWearsNoRingDuringTheWaitForUpdateMode)
{
    struct Case {
        const char* name;
        std::vector<std::string> device;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"clicked", {"--fault", "no-answer@enter"}, {}},
        {"command-line", {"--fault", "no-answer@version:2-"}, {"-START_UPDATE_AUTOMATICALLY"}},
    };
    std::string plain;
    Box update;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simulator.Stop();
        ASSERT_TRUE(simulator.Start(c.device, 3000)) << ReadText(simulator.LogPath());
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("-DEBUG_CONSOLE");
        Start(mUpdater, arguments);
        mWindow = WaitForWindow(60s);
        ASSERT_NE(mWindow, 0u) << ReadText(temp.Path("stderr.txt"));
        Move(400, 40);
        FocusWindow(mWindow);
        const auto shown = [&](const char* name, Box& box) {
            return TestSupport::WaitUntil(
                [&] {
                    box = ShownBox(ReadText(temp.Path("stderr.txt")), name);
                    return box.width > 0;
                },
                45s, [] { std::this_thread::sleep_for(50ms); });
        };
        if (plain.empty()) {
            ASSERT_TRUE(shown("buttonUpdateFirmware", update)) << ReadText(temp.Path("stderr.txt"));
            mRow = {0, update.y, 800, update.height};
            plain = Settled(std::string(c.name) + "-ready");
            // UPDATE FIRMWARE takes no press in the half second after it
            // appeared.
            std::this_thread::sleep_for(700ms);
            Move(update.x + update.width / 2, update.y + update.height / 2);
            ASSERT_EQ(RunTool({"xdotool", "click", "1"}).exitCode, 0);
            Move(400, 40);
        }
        Box ready;
        ASSERT_TRUE(shown("buttonManualDeviceReadyForUpdateButton", ready)) << ReadText(temp.Path("stderr.txt"));
        ASSERT_EQ(ready.width, update.width);
        ASSERT_EQ(ready.height, update.height);
        mRow = {0, ready.y, 800, ready.height};
        const std::string waiting = Settled(std::string(c.name) + "-waiting");
        EXPECT_GT(ShownBox(ReadText(temp.Path("stderr.txt")), "buttonManualDeviceReadyForUpdateButton").width, 0)
            << "the wait ended before its picture";
        const Box left{ready.x, ready.y, 14, ready.height}, updateLeft{update.x, update.y, 14, update.height};
        const Box right{ready.x + ready.width - 14, ready.y, 14, ready.height},
            updateRight{update.x + update.width - 14, update.y, 14, update.height};
        EXPECT_LE(Differing(waiting, left, plain, updateLeft), kSame) << "DEVICE IS READY wears a ring";
        EXPECT_LE(Differing(waiting, right, plain, updateRight), kSame) << "DEVICE IS READY wears a ring";
        mUpdater.Signal(SIGKILL);
        mUpdater.Wait();
        mWindow = 0;
    }
}

} // namespace FocusLook
