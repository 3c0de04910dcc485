#include "Platform/Graphics/Surface.h"
#include "Platform/System/Clock.h"
#include "Platform/Window/ClipboardText.h"
#include "Platform/Window/EventLoop.h"
#include "Platform/Window/InputCodes.h"
#include "Platform/Window/NativeWindow.h"
#include "Platform/Window/SplashScreen.h"
#include "Platform/Window/VideoSystem.h"

#include "Support/ChildProgram.h"
#include "Support/GuiTestSupport.h"
#include "Support/OtherClientWindow.h"
#include "Support/TorvexTestSupport.h"
#include "Support/XvfbDisplay.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <memory>
#include <sstream>

namespace {

using namespace Platform;
using namespace std::chrono_literals;
using TestSupport::RunTool;
using TestSupport::Screenshot;

constexpr const char* kClass = "TorvexProbe";
constexpr std::uint32_t kBackground = 0xFF203A5C;

// Records what the window reports, one line per call, and paints one
// colour.
class Probe : public WindowListener {
public:
    void OnPaint(const std::vector<ScreenRect>& rects) override
    {
        const ScreenRect client = window->GetClientRect();
        auto surface = Surface::Create(client.width, client.height);
        surface->FillRect(0, 0, client.width, client.height, kBackground);
        surface->Flush();
        for (const ScreenRect& r : rects)
            window->CopyFrom(*surface, r.x, r.y, r.width, r.height);
        ++paints;
    }
    void OnMouseButton(MouseAction action, std::int32_t button, std::int32_t x, std::int32_t y,
                       std::uint32_t modifiers, std::uint32_t timeMs) override
    {
        if (action != MouseAction::Release)
            pressTimes.push_back(timeMs);
        const char* name = action == MouseAction::Press ? "press" : action == MouseAction::Release ? "release" : "double";
        Log() << name << " " << button << " " << x << "," << y << " m" << modifiers;
        Flush();
    }
    void OnMouseWheel(std::int32_t delta, bool horizontal, std::int32_t, std::int32_t, std::uint32_t) override
    {
        Log() << (horizontal ? "hwheel " : "wheel ") << delta;
        Flush();
    }
    void OnMouseLeave() override
    {
        Log() << "leave";
        Flush();
    }
    void OnKey(std::int32_t key, bool pressed, bool, std::uint32_t modifiers, std::uint32_t timeMs) override
    {
        if (pressed)
            keyTimes.push_back(timeMs);
        Log() << (pressed ? "down " : "up ") << std::hex << key << " m" << modifiers << std::dec;
        Flush();
    }
    void OnCharacter(char16_t c, std::uint32_t modifiers) override
    {
        Log() << "char " << static_cast<int>(c) << " m" << modifiers;
        Flush();
    }
    void OnFocusGained() override { focused = true; }
    void OnFocusLost() override { focused = false; }
    void OnInputRefused() override { ++refused; }
    void OnCloseRequested() override
    {
        Log() << "close";
        Flush();
    }
    void OnDisplayChanged() override
    {
        Log() << "display " << VideoSystem::GetDpi();
        Flush();
    }
    void OnFilesDropped(const std::vector<std::string>& paths, std::int32_t, std::int32_t) override
    {
        Log() << "drop";
        for (const std::string& path : paths)
            mLine << " [" << path << "]";
        Flush();
    }

    bool Has(const std::string& line) const
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::vector<std::string> Matching(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }

    NativeWindow* window = nullptr;
    std::vector<std::string> lines;
    int paints = 0;
    bool focused = false;
    int refused = 0;
    // When each press and each key press happened, as the window reported
    // them.
    std::vector<std::uint32_t> pressTimes;
    std::vector<std::uint32_t> keyTimes;

private:
    std::ostringstream& Log()
    {
        mLine.str("");
        return mLine;
    }
    void Flush() { lines.push_back(mLine.str()); }
    std::ostringstream mLine;
};

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Typed text arrives as UTF-8 under a UTF-8 locale, as on a desktop.
        ::setenv("LC_ALL", "C.UTF-8", 1);
        sDisplay = std::make_unique<TestSupport::XvfbDisplay>();
        std::string error;
        sStarted = sDisplay->IsRunning() && VideoSystem::Start(kClass, error);
    }
    static void TearDownTestSuite()
    {
        VideoSystem::Stop();
        sDisplay.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(sStarted) << "no X server";
        EventLoop::ClearQuit();
    }
    void TearDown() override { mWindow.reset(); }

    // A shown, focused window of the given client size.
    NativeWindow& Open(const std::string& title, bool resizable, std::int32_t width = 320, std::int32_t height = 200)
    {
        WindowCreateParams params;
        params.title = title;
        params.client = {100, 80, width, height};
        params.resizable = resizable;
        std::string error;
        mWindow = NativeWindow::Create(params, &mProbe, error);
        EXPECT_TRUE(mWindow) << error;
        mProbe.window = mWindow.get();
        mWindow->Show();
        Pump(200ms);
        RunTool({"xdotool", "windowfocus", "--sync", std::to_string(mWindow->GetHandle())}, Pumper());
        TestSupport::WaitUntil([&] { return mProbe.focused && mProbe.paints > 0; }, 3s, Pumper());
        return *mWindow;
    }

    static std::function<void()> Pumper()
    {
        return [] { EventLoop::Pump(5, false); };
    }
    static void Pump(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end)
            EventLoop::Pump(5, false);
    }
    // Runs xdotool while the loop keeps answering the X server.
    TestSupport::ToolResult Xdotool(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "xdotool");
        auto result = RunTool(arguments, Pumper());
        Pump(150ms);
        return result;
    }
    std::string Id() const { return std::to_string(mWindow->GetHandle()); }

    static inline std::unique_ptr<TestSupport::XvfbDisplay> sDisplay;
    static inline bool sStarted = false;
    Probe mProbe;
    std::unique_ptr<NativeWindow> mWindow;
};

TEST_F(WindowTest, FixedWindowOnTheServer)
{
    NativeWindow& window = Open("Vantor", false, 800, 630);
    const auto found = RunTool({"xdotool", "search", "--class", kClass});
    EXPECT_EQ(found.output, Id());
    EXPECT_EQ(RunTool({"xdotool", "getwindowname", Id()}).output, "Vantor");
    const std::string hints = RunTool({"xprop", "-id", Id(), "WM_NORMAL_HINTS"}).output;
    EXPECT_NE(hints.find("minimum size: 800 by 630"), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: 800 by 630"), std::string::npos) << hints;
    const std::string shot = Screenshot("FixedWindowOnTheServer", "shown", window.GetHandle(), Pumper());
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(TestSupport::PixelOf(shot, 400, 300), kBackground & 0xFFFFFF);
    EXPECT_EQ(TestSupport::PixelOf(shot, 799, 629), kBackground & 0xFFFFFF);
}

// The X window shown is the one painted: the first paint must not replace
// it with a new one (as a window surface drawn through OpenGL would).
TEST_F(WindowTest, TheFirstPaintKeepsTheShownXWindow)
{
    WindowCreateParams params;
    params.title = "Kept";
    params.client = {200, 150, 320, 200};
    std::string error;
    mWindow = NativeWindow::Create(params, &mProbe, error);
    ASSERT_TRUE(mWindow) << error;
    mProbe.window = mWindow.get();
    mWindow->Show();
    const std::uintptr_t shown = mWindow->GetHandle();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return mProbe.paints > 0; }, 3s, Pumper()));
    Pump(100ms);
    EXPECT_EQ(mWindow->GetHandle(), shown);
    EXPECT_EQ(RunTool({"xdotool", "search", "--class", kClass}, Pumper()).output, std::to_string(shown));
    const std::string shot = Screenshot("TheFirstPaintKeepsTheShownXWindow", "painted", shown, Pumper());
    EXPECT_EQ(TestSupport::PixelOf(shot, 10, 10), kBackground & 0xFFFFFF);
}

TEST_F(WindowTest, ResizableWindowKeepsItsLimits)
{
    NativeWindow& window = Open("Sizable", true);
    window.SetSizeLimits(200, 150, 640, 480);
    Pump(100ms);
    const std::string hints = RunTool({"xprop", "-id", Id(), "WM_NORMAL_HINTS"}).output;
    EXPECT_NE(hints.find("minimum size: 200 by 150"), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: 640 by 480"), std::string::npos) << hints;
    window.SetClientRect({30, 40, 500, 400});
    Pump(200ms);
    EXPECT_EQ(window.GetClientRect(), (ScreenRect{30, 40, 500, 400}));
}

TEST_F(WindowTest, ClicksDoubleClicksAndTheWheel)
{
    Open("Mouse", false);
    Xdotool({"mousemove", "--window", Id(), "40", "50", "click", "1"});
    Xdotool({"mousemove", "--window", Id(), "60", "70", "click", "--repeat", "2", "--delay", "50", "1"});
    Xdotool({"click", "3"});
    for (const char* button : {"4", "5", "6", "7"})
        Xdotool({"click", button});
    Screenshot("ClicksDoubleClicksAndTheWheel", "after-input", mWindow->GetHandle(), Pumper());
    EXPECT_EQ(mProbe.Matching("press 1"), (std::vector<std::string>{"press 1 40,50 m0", "press 1 60,70 m0"}));
    EXPECT_EQ(mProbe.Matching("double"), (std::vector<std::string>{"double 1 60,70 m0"}));
    EXPECT_EQ(mProbe.Matching("release 1").size(), 3u);
    EXPECT_TRUE(mProbe.Has("press 4 60,70 m0"));
    EXPECT_TRUE(mProbe.Has("release 4 60,70 m0"));
    // One wheel step each: up and down, then left and right.
    EXPECT_EQ(mProbe.Matching("wheel"), (std::vector<std::string>{"wheel 120", "wheel -120"}));
    EXPECT_EQ(mProbe.Matching("hwheel"), (std::vector<std::string>{"hwheel -120", "hwheel 120"}));
}

// A press made while the GUI thread reads no events keeps the time the X
// server gave it: it is read only after the thread has been busy for a
// while, and a time taken when it was read would fall after that.
TEST_F(WindowTest, APressOrAKeyReadLateKeepsTheTimeItWasMade)
{
    Open("Late", false);
    // The server's stamps of these events tie its clock to ours.
    Xdotool({"mousemove", "--window", Id(), "40", "50"});
    Xdotool({"mousemove", "--window", Id(), "60", "70"});
    for (const std::vector<std::string>& input :
         {std::vector<std::string>{"xdotool", "click", "1"}, std::vector<std::string>{"xdotool", "key", "space"}}) {
        SCOPED_TRACE(input.back());
        const std::uint32_t before = MonotonicMilliseconds();
        // Without a pump: the event waits in the connection. xdotool ends
        // once the server has taken its events.
        ASSERT_EQ(RunTool(input).exitCode, 0);
        const std::uint32_t sent = MonotonicMilliseconds();
        std::this_thread::sleep_for(400ms);
        const std::uint32_t busyEnded = MonotonicMilliseconds();
        mProbe.pressTimes.clear();
        mProbe.keyTimes.clear();
        Pump(150ms);
        const std::vector<std::uint32_t>& times = input.back() == "1" ? mProbe.pressTimes : mProbe.keyTimes;
        ASSERT_EQ(times.size(), 1u) << ::testing::PrintToString(mProbe.lines);
        const auto made = static_cast<std::int32_t>(times[0] - before);
        // A few milliseconds either way for the server's coarser clock.
        EXPECT_GE(made, -10) << "before it was sent";
        EXPECT_LE(made, static_cast<std::int32_t>(sent - before) + 10) << "after it had been sent";
        EXPECT_LT(static_cast<std::int32_t>(times[0] - busyEnded), 0) << "the time it was read";
    }
}

// Another client's press or key (XSendEvent, stamped 0 as xdotool sends a
// click to a window) says nothing of when it was made: it is timed when it
// was read, after the GUI thread was busy. (xdotool sends keys to the
// focused window through XTest, as typed: this key is sent by hand.)
TEST_F(WindowTest, APressOrAKeyAnotherClientSentIsTimedWhenItWasRead)
{
    Open("Sent", false);
    Xdotool({"mousemove", "--window", Id(), "40", "50"});
    Xdotool({"mousemove", "--window", Id(), "60", "70"});
    const auto sendSpace = [&] {
        Display* own = XOpenDisplay(nullptr);
        ASSERT_NE(own, nullptr);
        for (const int type : {KeyPress, KeyRelease}) {
            XEvent key{};
            key.xkey.type = type;
            key.xkey.window = static_cast<::Window>(mWindow->GetHandle());
            key.xkey.root = DefaultRootWindow(own);
            key.xkey.time = CurrentTime;
            key.xkey.keycode = XKeysymToKeycode(own, XStringToKeysym("space"));
            key.xkey.same_screen = True;
            XSendEvent(own, key.xkey.window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &key);
        }
        XSync(own, False);
        XCloseDisplay(own);
    };
    for (const bool click : {true, false}) {
        SCOPED_TRACE(click ? "a click" : "a key");
        if (click)
            ASSERT_EQ(RunTool({"xdotool", "click", "--window", Id(), "1"}).exitCode, 0);
        else
            sendSpace();
        std::this_thread::sleep_for(400ms);
        const std::uint32_t busyEnded = MonotonicMilliseconds();
        mProbe.pressTimes.clear();
        mProbe.keyTimes.clear();
        Pump(150ms);
        const std::uint32_t read = MonotonicMilliseconds();
        const std::vector<std::uint32_t>& times = click ? mProbe.pressTimes : mProbe.keyTimes;
        ASSERT_EQ(times.size(), 1u) << ::testing::PrintToString(mProbe.lines);
        // A millisecond or two either way where SDL's clock and ours round
        // apart.
        EXPECT_GE(static_cast<std::int32_t>(times[0] - busyEnded), -3) << "before it was read";
        EXPECT_LE(static_cast<std::int32_t>(times[0] - read), 3) << "after it was read";
    }
}

TEST_F(WindowTest, KeysWithSidesAndTypedCharacters)
{
    Open("Keys", false);
    Xdotool({"key", "--window", Id(), "ctrl+shift+F4"});
    // Ctrl+Shift down, F4 with the left-side bits.
    std::ostringstream f4;
    f4 << std::hex << "down 73 m" << (kModCtrl | kModLeftCtrl | kModShift | kModLeftShift);
    EXPECT_TRUE(mProbe.Has(f4.str())) << ::testing::PrintToString(mProbe.lines);
    mProbe.lines.clear();
    Xdotool({"key", "ctrl+a"});
    EXPECT_TRUE(mProbe.Has("char 1 m1")) << ::testing::PrintToString(mProbe.lines);
    mProbe.lines.clear();
#ifdef KW_SANITIZER_BUILD
    // SDL 2.26 reads past a string of its own when the layout changes under
    // it (its keymap update, not this program); the sanitizer build leaves
    // the layout alone.
    return;
#endif
    // A layout with its own key for the character, as a French user types
    // it; xdotool would otherwise remap a key for a moment, which a client
    // may read after the mapping is gone again.
    ASSERT_EQ(RunTool({"setxkbmap", "-layout", "fr"}, Pumper()).exitCode, 0);
    Pump(100ms);
    Xdotool({"type", "x\xC3\xA9"});
    RunTool({"setxkbmap", "-layout", "us"}, Pumper());
    EXPECT_EQ(mProbe.Matching("char"), (std::vector<std::string>{"char 120 m0", "char 233 m0"}));
    mProbe.lines.clear();
    Xdotool({"key", "BackSpace", "Return", "Escape", "Tab"});
    EXPECT_EQ(mProbe.Matching("char"),
              (std::vector<std::string>{"char 8 m0", "char 13 m0", "char 27 m0", "char 9 m0"}));
}

// A key already held down when the window gets the keyboard focus went
// down in another client's window: neither it nor its repeats (the first of
// which SDL takes for a press), its text or its release are reported,
// however long it is held here. Pressed again here, it is. A key held down
// here is reported with its repeats; held on while the focus goes away and
// comes back, it is not reported after that.
TEST_F(WindowTest, AKeyHeldDownWhenTheFocusCameIsNotReported)
{
    Open("Held", false);
    const TestSupport::OtherClientWindow other(500, 320, Pumper());
    ASSERT_NE(other.Id(), 0u) << "the other client's window did not show";
    RunTool({"xset", "r", "rate", "300", "25"}, Pumper());
    const auto hold = [&](const char* key, std::chrono::milliseconds time) {
        ASSERT_EQ(RunTool({"xdotool", "keydown", key}, Pumper()).exitCode, 0);
        Pump(time);
    };
    for (const char* key : {"Return", "KP_Enter", "a"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(other.Focus(Pumper()));
        Pump(100ms);
        ASSERT_FALSE(mProbe.focused);
        mProbe.lines.clear();
        hold(key, 200ms);
        // The window gets the focus with the key down, and the server
        // repeats it for a second.
        RunTool({"xdotool", "windowfocus", "--sync", Id()}, Pumper());
        Pump(1000ms);
        EXPECT_TRUE(mProbe.focused);
        Xdotool({"keyup", key});
        EXPECT_EQ(mProbe.lines, std::vector<std::string>{}) << "the key held in the other window was reported";
        Xdotool({"key", key});
        EXPECT_EQ(mProbe.Matching("down ").size(), 1u) << ::testing::PrintToString(mProbe.lines);
        EXPECT_EQ(mProbe.Matching("up ").size(), 1u) << ::testing::PrintToString(mProbe.lines);
    }
    // Released while the window takes no input (a modal window over it):
    // pressed again once it does, the key is reported.
    ASSERT_TRUE(other.Focus(Pumper()));
    Pump(100ms);
    hold("Return", 200ms);
    RunTool({"xdotool", "windowfocus", "--sync", Id()}, Pumper());
    Pump(200ms);
    mWindow->SetEnabled(false);
    Xdotool({"keyup", "Return"});
    mWindow->SetEnabled(true);
    mProbe.lines.clear();
    Xdotool({"key", "Return"});
    EXPECT_EQ(mProbe.Matching("down "), std::vector<std::string>{"down d m0"}) << "released while disabled";
    mProbe.lines.clear();
    hold("Return", 800ms);
    EXPECT_GE(mProbe.Matching("down d").size(), 3u) << "a key held here is not reported with its repeats";
    ASSERT_TRUE(other.Focus(Pumper()));
    Pump(100ms);
    mProbe.lines.clear();
    RunTool({"xdotool", "windowfocus", "--sync", Id()}, Pumper());
    Pump(600ms);
    Xdotool({"keyup", "Return"});
    EXPECT_EQ(mProbe.Matching("down "), std::vector<std::string>{}) << "a key held while the focus was away";
    RunTool({"xset", "r", "rate"}, Pumper());
}

TEST_F(WindowTest, DropsArriveAsWholePaths)
{
    Open("Drops", false);
    const std::uint32_t id = SDL_GetWindowID(SDL_GetKeyboardFocus());
    auto push = [&](Uint32 type, const char* file) {
        SDL_Event event{};
        event.type = type;
        event.drop.windowID = id;
        event.drop.file = file != nullptr ? SDL_strdup(file) : nullptr;
        SDL_PushEvent(&event);
    };
    push(SDL_DROPBEGIN, nullptr);
    push(SDL_DROPFILE, "/tmp/a folder/first image.kfw");
    push(SDL_DROPFILE, "/tmp/second;rm -rf.kfw");
    push(SDL_DROPCOMPLETE, nullptr);
    Pump(100ms);
    EXPECT_EQ(mProbe.Matching("drop"),
              (std::vector<std::string>{"drop [/tmp/a folder/first image.kfw] [/tmp/second;rm -rf.kfw]"}));
}

TEST_F(WindowTest, DisabledWindowGetsNoInput)
{
    NativeWindow& window = Open("Disabled", false);
    window.SetEnabled(false);
    Xdotool({"mousemove", "--window", Id(), "10", "10", "click", "1"});
    Xdotool({"key", "a"});
    EXPECT_TRUE(mProbe.Matching("press").empty());
    EXPECT_TRUE(mProbe.Matching("down").empty());
    window.SetEnabled(true);
    Xdotool({"mousemove", "--window", Id(), "120", "90", "click", "1"});
    EXPECT_EQ(mProbe.Matching("press").size(), 1u);
}

TEST_F(WindowTest, QuitComesAfterWhatWasQueuedAndIdleRunsThreePassesAtMost)
{
    Open("Loop", false);
    std::vector<int> counts;
    EventLoop::SetIdleHandler([&](int count) {
        counts.push_back(count);
        return true;
    });
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(SDL_GetKeyboardFocus());
    SDL_PushEvent(&close);
    EventLoop::RequestQuit();
    EventLoop::Run();
    EXPECT_TRUE(mProbe.Has("close"));
    EXPECT_TRUE(counts.empty());

    EventLoop::ClearQuit();
    int turns = 0;
    EventLoop::Run([&] { return ++turns <= 2; });
    EventLoop::SetIdleHandler({});
    ASSERT_GE(counts.size(), 3u);
    EXPECT_EQ((std::vector<int>(counts.begin(), counts.begin() + 3)), (std::vector<int>{0, 1, 2}));
}

// The desktop's text scaling as the X server holds it now: a desktop that
// sets another tells every window once, at the loop's next tick; resources
// written again without a new DPI tell nothing.
TEST_F(WindowTest, TheDesktopsDpiIsReadAsItStandsAndEveryWindowHearsOfANewOne)
{
    const auto setResources = [](const std::string& text) {
        return RunTool({"sh", "-c", "printf '" + text + "' | xrdb -nocpp -merge"}).exitCode == 0;
    };
    ASSERT_TRUE(setResources("Xft.dpi:\\t96\\n"));
    Open("Scale", false);
    VideoSystem::RefreshDpi();
    EXPECT_EQ(VideoSystem::GetDpi(), 96);
    struct Step {
        const char* resources;
        const char* heard; // nullptr: nothing
    };
    const Step steps[] = {
        {"Xft.dpi:\\t144\\n", "display 144"},
        {"Xft.dpi:\\t144\\nXcursor.size:\\t32\\n", nullptr},
        {"Xft.dpi:\\t192\\n", "display 192"},
        {"Xft.dpi:\\t96\\n", "display 96"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.resources);
        mProbe.lines.clear();
        ASSERT_TRUE(setResources(step.resources));
        if (step.heard == nullptr) {
            // Several ticks of the loop go by without a word.
            Pump(300ms);
            EXPECT_TRUE(mProbe.Matching("display").empty());
            continue;
        }
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return !mProbe.Matching("display").empty(); }, 10s, Pumper()));
        EXPECT_EQ(mProbe.Matching("display"), std::vector<std::string>{step.heard});
        EXPECT_EQ(VideoSystem::GetDpi(), std::stoi(std::string(step.heard).substr(8)));
    }
}

TEST_F(WindowTest, ABlockingSleepAnswersPingsAndLeavesInputAndCloseQueued)
{
    Open("Sleep", false);
    // The desktop acts while this thread sleeps: a click, a close request
    // and a ping, each from its own program.
    auto ping = std::async(std::launch::async, [id = Id()] {
        std::this_thread::sleep_for(300ms);
        return RunTool({KW_BIN_DIR "/x11-ping", id, "1000"});
    });
    auto input = std::async(std::launch::async, [id = Id()] {
        RunTool({"xdotool", "mousemove", "--window", id, "30", "40", "click", "1"});
        return RunTool({KW_BIN_DIR "/x11-close", id}).exitCode;
    });
    EventLoop::SleepResponsive(1800);
    const TestSupport::ToolResult answer = ping.get();
    EXPECT_EQ(answer.exitCode, 0) << "the ping was not answered during the sleep";
    EXPECT_EQ(input.get(), 0);
    EXPECT_TRUE(mProbe.Matching("press").empty()) << "input handled during the sleep";
    EXPECT_FALSE(mProbe.Has("close")) << "close handled during the sleep";
    Pump(100ms);
    EXPECT_TRUE(mProbe.Has("press 1 30,40 m0"));
    EXPECT_TRUE(mProbe.Has("close"));
}

// A pump that drops the input (a wait that takes none) drops the close
// requests too, so that none is carried out once the wait is over, and
// tells of a press, a key and a close the user made meanwhile; pointer
// motion alone is nothing to tell.
TEST_F(WindowTest, APumpThatDropsInputDropsCloseRequestsAndTellsOfThem)
{
    Open("Drop", false);
    bool told = false;
    const auto pumpDropping = [&] { told = EventLoop::Pump(5, true) || told; };
    const auto dropFor = [&](std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end)
            pumpDropping();
    };
    RunTool({"xdotool", "mousemove", "--window", Id(), "60", "50"}, pumpDropping);
    dropFor(300ms);
    EXPECT_FALSE(told) << "pointer motion was told";
    const struct {
        const char* name;
        std::vector<std::string> command;
    } made[] = {
        {"press", {"xdotool", "click", "--window", Id(), "1"}},
        {"key", {"xdotool", "key", "--window", Id(), "a"}},
        {"close", {KW_BIN_DIR "/x11-close", Id()}},
    };
    for (const auto& each : made) {
        SCOPED_TRACE(each.name);
        const int refusedBefore = mProbe.refused;
        told = false;
        ASSERT_EQ(RunTool(each.command, pumpDropping).exitCode, 0);
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return mProbe.refused > refusedBefore; }, 5s, pumpDropping))
            << "the window did not hear of it";
        dropFor(100ms);
        EXPECT_TRUE(told) << "the pump did not tell of it";
    }
    Pump(300ms);
    EXPECT_TRUE(mProbe.Matching("press").empty()) << "a press dropped during the wait was handled after it";
    EXPECT_TRUE(mProbe.Matching("down").empty()) << "a key dropped during the wait was handled after it";
    EXPECT_FALSE(mProbe.Has("close")) << "a close dropped during the wait was carried out after it";
    // Once the wait is over the window takes a close again.
    ASSERT_EQ(RunTool({KW_BIN_DIR "/x11-close", Id()}, Pumper()).exitCode, 0);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return mProbe.Has("close"); }, 5s, Pumper()));
}

// SDL wakes its wait with a message to a window, over a connection of its
// own; a window closed at once may be destroyed before the server reads the
// message, and the server's answer is read only when SDL closes that
// connection at the end. Here a connection of the test's own does the
// same: the answer must not end the program (Xlib's default ends it with
// exit code 1, which a clean close must never give).
TEST_F(WindowTest, AMessageToAWindowDestroyedMeanwhileEndsNothing)
{
    NativeWindow& window = Open("Wakeup", false);
    Display* own = XOpenDisplay(nullptr);
    ASSERT_NE(own, nullptr);
    const ::Window gone = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(own, gone);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = gone;
    message.xclient.message_type = XInternAtom(own, "_KW_WAKEUP_TEST", False);
    message.xclient.format = 8;
    XSendEvent(own, gone, False, NoEventMask, &message);
    XFlush(own);
    XCloseDisplay(own);
    // Still here, and the window still works.
    Pump(50ms);
    EXPECT_EQ(RunTool({"xdotool", "getwindowname", Id()}, Pumper()).output, "Wakeup");
    EXPECT_TRUE(window.IsVisible());
    const std::string shot =
        Screenshot("AMessageToAWindowDestroyedMeanwhileEndsNothing", "after", window.GetHandle(), Pumper());
    EXPECT_EQ(TestSupport::PixelOf(shot, 160, 100), kBackground & 0xFFFFFF);
}

TEST_F(WindowTest, ClipboardBothWaysWithXclip)
{
    Open("Clipboard", false);
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93";
    ASSERT_TRUE(ClipboardText::Set(text));
    EXPECT_EQ(RunTool({"xclip", "-selection", "clipboard", "-target", "UTF8_STRING", "-o"}, Pumper()).output, text);

    TorvexTest::TempFolder folder;
    const std::string foreign = "fr\xC3\xA9mde \xE2\x82\xAC";
    std::ofstream(folder.Path("in.txt")) << foreign;
    TestSupport::ChildProgram xclip;
    ASSERT_EQ(xclip.Start({"/usr/bin/xclip", "-selection", "clipboard", "-i", folder.Path("in.txt")}), 0);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return ClipboardText::Get() == foreign; }, 5s, Pumper()));
}

// A program that asks for the clipboard and closes the window that was to
// receive it before the answer comes: the answer has nobody to reach, and
// the program holding the clipboard goes on.
TEST_F(WindowTest, AClipboardRequestWhoseWindowIsGoneEndsNothing)
{
    NativeWindow& window = Open("Clipboard", false);
    ASSERT_TRUE(ClipboardText::Set("kept"));
    const auto read = [] {
        return RunTool({"xclip", "-selection", "clipboard", "-target", "UTF8_STRING", "-o"}, Pumper()).output;
    };
    // Answered once, so the server has this program as the owner (a
    // program that held the clipboard before may still be giving it up).
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return read() == "kept"; }, 5s, Pumper()));
    Display* own = XOpenDisplay(nullptr);
    ASSERT_NE(own, nullptr);
    const ::Window requestor = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(own, XInternAtom(own, "CLIPBOARD", False), XInternAtom(own, "UTF8_STRING", False),
                      XInternAtom(own, "KW_CLIPBOARD_TEST", False), requestor, CurrentTime);
    XDestroyWindow(own, requestor);
    XSync(own, False);
    // Requests are answered in their order, each ending with a round trip:
    // once xclip has its text again, the gone window's was answered. The
    // connection stays open until then, so that xclip's window cannot take
    // the gone window's number.
    EXPECT_EQ(read(), "kept");
    XCloseDisplay(own);
    EXPECT_TRUE(window.IsVisible());
}

TEST_F(WindowTest, SplashIsCentredAndShowsItsBar)
{
    SplashScreen splash;
    EXPECT_FALSE(splash.Start()) << "no image";
    constexpr int kWidth = 300, kHeight = 160;
    splash.SetImage(std::vector<std::uint32_t>(kWidth * kHeight, 0xFF804020), kWidth, kHeight);
    ASSERT_TRUE(splash.Start());
    EXPECT_TRUE(splash.Start()) << "a second start keeps the one thread";
    EXPECT_EQ(splash.GetRect(), (ScreenRect{(1280 - kWidth) / 2, (1024 - kHeight) / 2, kWidth, kHeight}));
    splash.AnimateProgress(0, 100, 8);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return splash.GetProgress() >= 6; }, 3s));
    EXPECT_EQ(splash.GetProgress() % 3, 0);
    const ScreenRect rect = splash.GetRect();
    const ScreenRect bar = SplashScreen::BarRect(kWidth, kHeight);
    std::string shot = Screenshot("SplashIsCentredAndShowsItsBar", "animating");
    EXPECT_EQ(TestSupport::PixelOf(shot, rect.x + 10, rect.y + 10), 0x804020);
    EXPECT_EQ(TestSupport::PixelOf(shot, rect.x + bar.x + bar.width - 3, rect.y + bar.y + 8), 0xE6E6E6);
    splash.SetProgress(100);
    std::this_thread::sleep_for(400ms);
    shot = Screenshot("SplashIsCentredAndShowsItsBar", "at-100");
    EXPECT_EQ(TestSupport::PixelOf(shot, rect.x + bar.x + bar.width - 3, rect.y + bar.y + 8), 0x06B025);
    splash.Stop();
    EXPECT_FALSE(splash.IsRunning());
    EXPECT_EQ(splash.GetProgress(), 100);
    shot = Screenshot("SplashIsCentredAndShowsItsBar", "closed");
    EXPECT_EQ(TestSupport::PixelOf(shot, rect.x + 10, rect.y + 10), 0x000000);
}

} // namespace

