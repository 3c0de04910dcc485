#pragma once

// Driving the skin editor's windows on the test's own X server: controls
// found by name, input pushed into SDL's queue as the window system would
// deliver it (or real input through xdotool, RunTool), and steps run from
// the event loop's idle passes, so that they also run inside the nested
// loop of a modal dialog. Message boxes are answered by the test
// application's ShowMessageBox from a queue (MessageBoxAnswers). GUI thread
// only, except the Push functions, which SDL allows from any thread.

#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "KWFramework/Utilities/Storage/StringT.h"
#include "Platform/Window/EventLoop.h"
#include "Platform/Window/VideoSystem.h"
#include "Support/GuiTestSupport.h"
#include "Support/TempFolder.h"
#include "Support/XvfbDisplay.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace TestSupport {

// --- The suite's own X server ---------------------------------------------------------------

// The X server of a test suite, from its SetUpTestSuite to its
// TearDownTestSuite, with LC_ALL=C.UTF-8.
class SuiteDisplay {
public:
    // The server (its screen of that size), then the video system on it;
    // Started() says whether both came up, Failure() why not.
    void StartWithVideo(int width = 1280, int height = 1024)
    {
        StartServer(width, height);
        if (!mDisplay->IsRunning()) {
            mFailure = kNoServer;
            return;
        }
        std::string error;
        mStarted = Platform::VideoSystem::Start("TorvexProbe", error);
        if (!mStarted)
            mFailure = "the video system did not start on the test's X server: " + error;
    }
    // The server, with config and data folders of the suite's own in a new
    // temporary folder named after the prefix; the application starts the
    // video system.
    void StartWithConfigFolders(const char* prefix, int width = 1280, int height = 1024)
    {
        StartServer(width, height);
        const std::string folder = MakeTempFolder(prefix);
        if (!folder.empty()) {
            mFolder = folder;
            ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        }
    }
    // The video system, the server and the temporary folder go.
    void Stop()
    {
        Platform::VideoSystem::Stop();
        mDisplay.reset();
        mStarted = false;
        mFailure.clear();
        if (!mFolder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(mFolder, ignored);
            mFolder.clear();
        }
    }

    bool Started() const { return mStarted; }
    bool IsRunning() const { return mDisplay != nullptr && mDisplay->IsRunning(); }
    const std::string& Failure() const { return mFailure; }

    // Why a window test cannot run when its X server did not start.
    static constexpr const char* kNoServer = "Xvfb did not start (scripts/setup installs it)";

private:
    void StartServer(int width = 1280, int height = 1024)
    {
        ::setenv("LC_ALL", "C.UTF-8", 1);
        mDisplay = std::make_unique<XvfbDisplay>(width, height);
    }

    std::unique_ptr<XvfbDisplay> mDisplay;
    std::string mFolder;
    std::string mFailure;
    bool mStarted = false;
};

// --- Turns of the event loop ----------------------------------------------------------------

// The loop's turns for that long, without idle passes.
inline void PumpFor(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end)
        Platform::EventLoop::Pump(5, false);
}

// The loop's turns, idle passes included, for that long, and at least one
// whole turn: a turn waits for the loop's next tick before its idle pass,
// and that wait may outlast the time asked (the tick is further off, or the
// machine busy), which would otherwise end the loop before any idle pass.
inline void RunFor(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    bool first = true;
    Platform::EventLoop::Run(
        [end, &first] { return std::exchange(first, false) || std::chrono::steady_clock::now() < end; });
}

// Runs the event loop, idle passes included, until the condition holds
// (true) or the time is up (false).
inline bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    Platform::EventLoop::Run([&] { return !condition() && std::chrono::steady_clock::now() < end; });
    return condition();
}

// A turn of the loop, for the tools a test waits on (RunTool, Screenshot).
inline std::function<void()> Pumper()
{
    return [] { Platform::EventLoop::Pump(5, false); };
}

// Text is measured as it is drawn, by the first window's renderer, as the
// application does.
inline void MeasureWithFirstWindow()
{
    KW::SetMeasurementRendererSource([]() -> KW::RCPtr<KW::LMeasurementRenderer> {
        const std::vector<KW::LRootWindow*>& windows = KW::GetRootWindows();
        if (windows.empty() || !windows.front()->GetRenderer())
            return nullptr;
        return KW::RCPtr<KW::LMeasurementRenderer>(windows.front()->GetRenderer().Get());
    });
}

// Takes down a window made with OSWindow::Create, after the loop's idle
// handler: its root control first, then the window.
inline void CloseTestWindow(KW::RCPtr<KW::LRootWindow>& root, KW::RCPtr<KW::LControl>& top, KW::OSWindow* window)
{
    Platform::EventLoop::SetIdleHandler({});
    if (root)
        root->SetRootControl(nullptr);
    top = nullptr;
    root = nullptr;
    if (window != nullptr)
        window->Destroy();
}

// --- Pictures -------------------------------------------------------------------------------

// "Suite.Test" of the running test.
inline std::string SuiteAndTestName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// A picture of the window after a full repaint and 50 ms of the loop,
// kept under the test's artefact folder; its path, empty when none was
// taken.
inline std::string ShootAfterRepaint(KW::OSWindow& window, const std::string& test, const std::string& state)
{
    window.RedrawWindow();
    PumpFor(std::chrono::milliseconds(50));
    return Screenshot(test, state, window.GetWindowHandle(), Pumper());
}

// A picture of a root window's native window after a full repaint and one
// turn of the loop, kept under the artefact folder of the test of that
// name.
inline void ShootRootWindow(const KW::RCPtr<KW::LRootWindow>& root, const std::string& test,
                            const std::string& state)
{
    KW::OSWindow* window = KW::OSWindow::FromRootWindow(root.Get());
    ASSERT_NE(window, nullptr);
    window->RedrawWindow();
    Platform::EventLoop::Pump(50, false);
    EXPECT_FALSE(Screenshot(test, state, window->GetWindowHandle()).empty()) << state;
}

// --- Finding controls -------------------------------------------------------------------

// The first control of that name below the control (itself included),
// depth first; null when none.
inline KW::RCPtr<KW::LControl> FindControlByName(const KW::RCPtr<KW::LControl>& from, const char16_t* name,
                                                 int depth = 0)
{
    if (!from || depth > 64)
        return nullptr;
    if (from->GetName() == name)
        return from;
    const KW::LControl::ChildControlList& children = from->GetChildren();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        if (KW::RCPtr<KW::LControl> found = FindControlByName(children.GetAt(i), name, depth + 1))
            return found;
    return nullptr;
}

template <class T>
T* FindControlAs(const KW::RCPtr<KW::LControl>& from, const char16_t* name)
{
    return dynamic_cast<T*>(FindControlByName(from, name).Get());
}

// A control's rectangle in its window's client coordinates.
inline KW::RectT<double> ClientRectOf(const KW::LControl* control)
{
    KW::RectT<double> r = control->GetBounds();
    for (KW::RCPtr<KW::LControl> parent = control->GetParent(); parent; parent = parent->GetParent()) {
        const KW::RectT<double> client = parent->GetLookClientRect(-1);
        const KW::PointT<double> scroll = parent->GetScrollOffset();
        r.x += parent->GetBounds().x + client.x - scroll.x;
        r.y += parent->GetBounds().y + client.y - scroll.y;
    }
    return r;
}

// The X window of a root window (xdotool does not find SDL's UTF-8 titles).
inline std::string XWindowId(const KW::LRootWindow& root)
{
    KW::IWindowOSServices* services = root.GetServices();
    return services != nullptr ? std::to_string(services->GetWindowHandle()) : std::string("0");
}

// --- Input into SDL's queue ---------------------------------------------------------------

// The SDL id of the root window's native window; 0 without one.
inline std::uint32_t SdlWindowId(const KW::LRootWindow& root)
{
    KW::OSWindow* window = KW::OSWindow::FromRootWindow(&root);
    return window != nullptr ? SDL_GetWindowID(window->GetNative().GetSdlWindow()) : 0;
}

// The pointer moved to the point.
inline void PushPointerMove(std::uint32_t sdlWindow, int x, int y)
{
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = sdlWindow;
    move.motion.x = x;
    move.motion.y = y;
    SDL_PushEvent(&move);
}

// A move to the point, a left press and a release, where only the event's
// point counts. The three are queued at once: what the window system sends
// when the press grabs the pointer (a crossing and a move to where the real
// pointer is) then comes after the release, as with real input, whichever
// thread pushes the click and however late it runs.
inline void PushClick(std::uint32_t sdlWindow, int x, int y)
{
    SDL_Event events[3]{};
    events[0].type = SDL_MOUSEMOTION;
    events[0].motion.windowID = sdlWindow;
    events[0].motion.x = x;
    events[0].motion.y = y;
    for (int i : {1, 2}) {
        SDL_MouseButtonEvent& button = events[i].button;
        button.type = i == 1 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        button.windowID = sdlWindow;
        button.button = SDL_BUTTON_LEFT;
        button.state = i == 1 ? SDL_PRESSED : SDL_RELEASED;
        button.clicks = 1;
        button.x = x;
        button.y = y;
    }
    const Uint32 now = SDL_GetTicks();
    for (SDL_Event& event : events)
        event.common.timestamp = now;
    SDL_PeepEvents(events, 3, SDL_ADDEVENT, 0, 0);
}

// A move to the point and a press or a release of a mouse button there
// (SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT), as SDL reports them: a button held
// down is a press now and a release later.
inline void PushMouseButton(std::uint32_t sdlWindow, int x, int y, std::uint8_t button, bool pressed)
{
    PushPointerMove(sdlWindow, x, y);
    SDL_Event event{};
    event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = sdlWindow;
    event.button.button = button;
    event.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

// A move to the point and one notch of the mouse wheel there, down or up.
inline void PushWheelNotch(std::uint32_t sdlWindow, int x, int y, bool down)
{
    PushPointerMove(sdlWindow, x, y);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = sdlWindow;
    wheel.wheel.y = down ? -1 : 1;
    wheel.wheel.preciseY = down ? -1.0f : 1.0f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    wheel.wheel.mouseX = x;
    wheel.wheel.mouseY = y;
    SDL_PushEvent(&wheel);
}

// A drag with the left button: a move to the start, a press there, moves
// in that many even steps to the end, and a release there, as SDL reports
// a drag of the real pointer.
inline void PushLeftDrag(std::uint32_t sdlWindow, KW::PointT<int> from, KW::PointT<int> to, int steps = 8)
{
    auto button = [&](Uint32 type, KW::PointT<int> at) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = sdlWindow;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = at.x;
        event.button.y = at.y;
        SDL_PushEvent(&event);
    };
    PushPointerMove(sdlWindow, from.x, from.y);
    button(SDL_MOUSEBUTTONDOWN, from);
    for (int i = 1; i <= steps; ++i)
        PushPointerMove(sdlWindow, from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    button(SDL_MOUSEBUTTONUP, to);
}

// Clicks a control: at a point of it (from its top left corner), else its
// middle.
inline void PushClickOn(const KW::LControl& control, std::optional<KW::PointT<int>> at = std::nullopt)
{
    const KW::RCPtr<KW::LRootWindow>& root = control.GetRootWindow();
    if (!root)
        return;
    const KW::RectT<double> r = ClientRectOf(&control);
    const KW::PointT<int> point =
        at ? *at : KW::PointT<int>{static_cast<int>(r.width / 2), static_cast<int>(r.height / 2)};
    PushClick(SdlWindowId(*root), static_cast<int>(r.x) + point.x, static_cast<int>(r.y) + point.y);
}

// Typed text (UTF-8), as a text input event per character.
inline void PushText(std::uint32_t sdlWindow, const std::string& utf8)
{
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = sdlWindow;
        utf8.copy(event.text.text, length, i);
        SDL_PushEvent(&event);
        i += length;
    }
}

// A key pressed and released (SDLK_RETURN, SDLK_TAB, ...).
inline void PushKey(std::uint32_t sdlWindow, SDL_Keycode key, std::uint16_t modifiers = KMOD_NONE)
{
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = sdlWindow;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        event.key.keysym.mod = modifiers;
        SDL_PushEvent(&event);
    }
}

// --- Steps from the idle passes --------------------------------------------------------------

// Steps that run in order from the event loop's idle passes: each waits
// until its condition holds (true at once when it has none), then acts.
// The idle handler also runs the application's own idle pass. A step left
// waiting past the deadline ends the script unfinished.
class IdleScript {
public:
    struct Step {
        std::string name;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    // Installs the idle handler: the application's pass (appIdle, with the
    // first-pass flag), then the next step when it is due.
    explicit IdleScript(std::function<bool(bool firstPass)> appIdle) : mAppIdle(std::move(appIdle))
    {
        Platform::EventLoop::SetIdleHandler([this](int count) {
            const bool more = mAppIdle ? mAppIdle(count == 0) && count < 2 : false;
            RunDue();
            return more;
        });
    }
    ~IdleScript() { Platform::EventLoop::SetIdleHandler({}); }
    IdleScript(const IdleScript&) = delete;
    IdleScript& operator=(const IdleScript&) = delete;

    IdleScript& Then(std::string name, std::function<void()> act, std::function<bool()> ready = {})
    {
        mSteps.push_back({std::move(name), std::move(ready), std::move(act)});
        return *this;
    }

    bool Done() const { return mSteps.empty(); }
    // The step waited on, for a failure message.
    std::string Waiting() const { return mSteps.empty() ? std::string() : mSteps.front().name; }
    // What to do once when the deadline passes with steps left (end the
    // modal loop the script runs in, so that the test fails instead of
    // waiting for ever).
    void SetDeadline(std::chrono::steady_clock::time_point deadline, std::function<void()> onTimeout = {})
    {
        mDeadline = deadline;
        mTimedOut = false;
        mOnTimeout = std::move(onTimeout);
    }
    bool TimedOut() const { return mTimedOut; }

private:
    void RunDue()
    {
        if (mRunning)
            return;
        // Past the deadline the loop is ended, finished or not: a step
        // whose input went nowhere leaves the loop running.
        if (std::chrono::steady_clock::now() > mDeadline) {
            if (!mTimedOut && mOnTimeout)
                mOnTimeout();
            mTimedOut = true;
            return;
        }
        // One step a pass: the input it pushes is handled before the next.
        if (mSteps.empty())
            return;
        Step& step = mSteps.front();
        if (step.ready && !step.ready())
            return;
        Step taken = std::move(step);
        mSteps.pop_front();
        // A step may enter a modal loop whose idle passes come back here.
        mRunning = true;
        if (taken.act)
            taken.act();
        mRunning = false;
    }

    std::function<bool(bool)> mAppIdle;
    std::function<void()> mOnTimeout;
    std::deque<Step> mSteps;
    std::chrono::steady_clock::time_point mDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool mRunning = false;
    bool mTimedOut = false;
};

// --- Message boxes ----------------------------------------------------------------------------

// What the test application's ShowMessageBox override does: records each
// box and answers from the queue (1, OK, when it is empty).
class MessageBoxAnswers {
public:
    struct Shown {
        std::string text;
        std::string caption;
        std::uint32_t flags = 0;
    };

    std::int32_t Answer(const KW::WideString& text, const KW::WideString& caption, std::uint32_t flags)
    {
        shown.push_back({ToUtf8(text), ToUtf8(caption), flags});
        if (answers.empty())
            return 1;
        const std::int32_t answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<std::int32_t> answers;
    std::vector<Shown> shown;

private:
    static std::string ToUtf8(const KW::WideString& text)
    {
        const KW::NarrowString narrow = text.ToNarrow();
        return std::string(narrow.GetText(), narrow.GetLength());
    }
};

// --- File dialogs ---------------------------------------------------------------------------

// A fake "zenity" first on the PATH while it lives: the file dialogs run
// it, it writes its arguments, one a line, to zenity.args, prints the
// answer (the chosen paths, one a line) and exits with the code given (1 is
// a cancelled dialog).
class FakeFileDialogs {
public:
    FakeFileDialogs()
    {
        mFolder = MakeTempFolder("kw-fake-dialogs");
        const char* path = std::getenv("PATH");
        mOldPath = path != nullptr ? path : "";
        ::setenv("PATH", (mFolder + ":" + mOldPath).c_str(), 1);
        Answer("", 1);
    }
    ~FakeFileDialogs()
    {
        ::setenv("PATH", mOldPath.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
    FakeFileDialogs(const FakeFileDialogs&) = delete;
    FakeFileDialogs& operator=(const FakeFileDialogs&) = delete;

    // What the next dialogs answer.
    void Answer(const std::string& paths, int exitCode = 0)
    {
        const std::string script = mFolder + "/zenity";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << mFolder
                              << "/zenity.args'\n/bin/cat '" << mFolder << "/zenity.answer'\nexit " << exitCode
                              << "\n";
        std::ofstream(mFolder + "/zenity.answer") << paths;
        ::chmod(script.c_str(), 0700);
    }
    // What the next dialogs answer once the test lets them: each shows a
    // window of its own (xmessage, titled "fake-file-dialog", its
    // _NET_WM_PID set to the process that shows it, a child of the dialog
    // program) and waits for Release. ShownWindow gives the window once it
    // is on the screen.
    void AnswerWhenReleased(const std::string& paths, int exitCode = 0)
    {
        const std::string script = mFolder + "/zenity";
        const std::string folder = "'" + mFolder + "'";
        std::ofstream(script)
            << "#!/bin/sh\n"
            << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << folder << "/zenity.args\n"
            << "xmessage -name fakefiledialog -title fake-file-dialog -geometry 420x160+300+260 "
               "'A file dialog that waits' >/dev/null &\n"
            << "shown=$!\n"
            << "id=\n"
            << "for i in $(seq 500); do\n"
            << "  id=$(xwininfo -name fake-file-dialog 2>/dev/null | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p')\n"
            << "  [ -n \"$id\" ] && xwininfo -id \"$id\" | grep -q IsViewable && break\n"
            << "  sleep 0.02\n"
            << "done\n"
            << "xprop -id \"$id\" -f _NET_WM_PID 32c -set _NET_WM_PID \"$shown\"\n"
            << "printf '%s\\n' \"$id\" > " << folder << "/zenity.window.new\n"
            << "mv " << folder << "/zenity.window.new " << folder << "/zenity.window\n"
            << "while [ ! -e " << folder << "/zenity.release ]; do sleep 0.02; done\n"
            << "kill \"$shown\"\n"
            << "rm -f " << folder << "/zenity.window " << folder << "/zenity.release\n"
            << "/bin/cat " << folder << "/zenity.answer\n"
            << "exit " << exitCode << "\n";
        std::ofstream(mFolder + "/zenity.answer") << paths;
        ::chmod(script.c_str(), 0700);
    }
    // The X window of a waiting dialog once it is shown; 0 before. Any
    // thread.
    std::uint64_t ShownWindow() const
    {
        std::ifstream in(mFolder + "/zenity.window");
        std::string id;
        std::getline(in, id);
        return id.empty() ? 0 : std::stoull(id, nullptr, 16);
    }
    // The waiting dialog answers. Any thread.
    void Release() const { std::ofstream(mFolder + "/zenity.release") << "go\n"; }

    // The arguments of the last dialog; empty when none ran.
    std::string Arguments() const
    {
        std::ifstream in(mFolder + "/zenity.args");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string mFolder;
    std::string mOldPath;
};

} // namespace TestSupport
