#include "KWFramework/Application/OSWindow.h"

#include "Platform/Window/EventLoop.h"
#include "Platform/Window/VideoSystem.h"
#include "Support/ControlTestSupport.h"
#include "Support/GuiTestSupport.h"
#include "Support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace ControlTestSupport;
using namespace std::chrono_literals;
using TestSupport::RunTool;
using TestSupport::Screenshot;

namespace {

// A real window on the test's own X server, with a control tree from test
// descriptors painted by the cairo renderer.
class OSWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::setenv("LC_ALL", "C.UTF-8", 1);
        sDisplay = std::make_unique<TestSupport::XvfbDisplay>();
        std::string error;
        sStarted = sDisplay->IsRunning() && Platform::VideoSystem::Start("TorvexProbe", error);
    }
    static void TearDownTestSuite()
    {
        Platform::VideoSystem::Stop();
        sDisplay.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(sStarted);
        Platform::EventLoop::ClearQuit();
        app.factory = MakeTestFactory();
    }
    void TearDown() override
    {
        if (window != nullptr)
            window->Destroy();
        app.factory = nullptr;
    }

    // A window owned by the open one, with a control of its own, not yet
    // shown.
    void OpenModal(OSWindow*& modal)
    {
        std::string error;
        OSWindow::Style style;
        style.owner = window;
        modal = OSWindow::Create(u"Modal", {500, 400, 200, 120}, style, error);
        ASSERT_NE(modal, nullptr) << error;
        ASSERT_EQ(modal->AttachRenderer(window->GetRenderer()), 0);
        RCPtr<LControl> content;
        app.factory->CreateRootControl(
            content, Describe({u"modal", FixedLayout(0, 0, 200, 120), {SolidLook(0xFF664422)}}),
            modal->GetRootWindow());
        modal->GetRootWindow()->SetRootControl(content);
    }

    // A shown, focused window whose root control is the descriptor's.
    RCPtr<LControl> Open(const RCPtr<LControlDescriptor>& top, int width = 320, int height = 200)
    {
        std::string error;
        window = OSWindow::Create(u"Probe", {60, 50, width, height}, OSWindow::Style{}, error);
        EXPECT_NE(window, nullptr) << error;
        EXPECT_EQ(window->Initialize(kRendererGDI), 0);
        RCPtr<LControl> control;
        app.factory->CreateRootControl(control, top, window->GetRootWindow());
        window->GetRootWindow()->SetRootControl(control);
        window->Show(true);
        window->RedrawWindow();
        Pump(200ms);
        RunTool({"xdotool", "windowfocus", "--sync", Id()}, Pumper());
        Pump(100ms);
        return control;
    }

    static std::function<void()> Pumper()
    {
        return [] { Platform::EventLoop::Pump(5, false); };
    }
    static void Pump(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end)
            Platform::EventLoop::Pump(5, false);
    }
    std::string Id() const { return std::to_string(window->GetWindowHandle()); }
    void Xdotool(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "xdotool");
        RunTool(arguments, Pumper());
        Pump(150ms);
    }

    static inline std::unique_ptr<TestSupport::XvfbDisplay> sDisplay;
    static inline bool sStarted = false;
    TestApplication app;
    OSWindow* window = nullptr;
};

TEST_F(OSWindowTest, PaintsTheTreeIntoTheWindow)
{
    const RCPtr<LControlDescriptor> top = Describe({u"top", FixedLayout(0, 0, 320, 200), {SolidLook(0xFF336699)}});
    Open(top);
    const std::string shot = Screenshot("PaintsTheTreeIntoTheWindow", "shown", window->GetWindowHandle(), Pumper());
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(TestSupport::PixelOf(shot, 10, 10), 0x336699);
    EXPECT_EQ(TestSupport::PixelOf(shot, 319, 199), 0x336699);
}

} // namespace

namespace {

TEST_F(OSWindowTest, RealInputReachesTheProbeControl)
{
    const RCPtr<LControl> control = Open(Describe({u"probe", FixedLayout(0, 0, 320, 200), {SolidLook(0xFF224466)}}));
    TestControl* probe = AsTest(control);
    ASSERT_NE(probe, nullptr);
    const std::string id = Id();

    Xdotool({"mousemove", "--window", id, "40", "40", "click", "1"});
    EXPECT_EQ(std::count(probe->events.begin(), probe->events.end(), "OnLeftClick"), 1);

    // Pressed inside, released outside the window: no click, and the
    // capture ends with the release.
    probe->events.clear();
    Xdotool({"mousemove", "--window", id, "100", "100", "mousedown", "1"});
    Xdotool({"mousemove", "700", "700"});
    Xdotool({"mouseup", "1"});
    EXPECT_EQ(std::count(probe->events.begin(), probe->events.end(), "OnLeftClick"), 0);
    EXPECT_FALSE(window->GetRootWindow()->GetCaptureControl());

    probe->events.clear();
    Xdotool({"mousemove", "--window", id, "60", "60", "click", "4"});
    EXPECT_EQ(std::count(probe->events.begin(), probe->events.end(), "OnMouseWheel"), 1);

    probe->events.clear();
    Xdotool({"key", "--window", id, "a"});
    EXPECT_GE(std::count(probe->events.begin(), probe->events.end(), "PreviewKey"), 1);
    Screenshot("RealInputReachesTheProbeControl", "after-input", window->GetWindowHandle(), Pumper());
}

TEST_F(OSWindowTest, TheWheelTurnsWholeStepsIntoOneEventEach)
{
    Open(Describe({u"probe", FixedLayout(0, 0, 320, 200), {SolidLook(0xFF224466)}}));
    EXPECT_EQ(window->AccumulateWheel(240, false), 1) << "one event, not two";
    EXPECT_EQ(window->AccumulateWheel(60, false), -1);
    EXPECT_EQ(window->AccumulateWheel(60, false), 1);
    EXPECT_EQ(window->AccumulateWheel(-120, true), 2);
    EXPECT_EQ(window->AccumulateWheel(130, true), 3);
    EXPECT_EQ(window->AccumulateWheel(-20, true), -1) << "10 left over, then -10";
}

} // namespace

#include "KWFramework/Application/SplashWindow.h"
#include "Support/TorvexTestSupport.h"

namespace {

TEST_F(OSWindowTest, SplashFromAPngIsCentredAndJoinedWithItsBarAt100)
{
    TorvexTest::TempFolder folder;
    const std::string png = folder.Path("Splash.png");
    ASSERT_EQ(RunTool({"convert", "-size", "240x120", "xc:#804020", png}).exitCode, 0);
    SplashWindow splash;
    EXPECT_FALSE(splash.SetImage(u"/no such file.png"));
    const std::u16string path(png.begin(), png.end());
    ASSERT_TRUE(splash.SetImage(WideString(path.c_str())));
    splash.Start();
    ASSERT_TRUE(splash.GetScreen().IsRunning());
    EXPECT_EQ(splash.GetScreen().GetRect(), (Platform::ScreenRect{520, 452, 240, 120}));
    splash.AnimateProgress(0, 100, 8);
    std::this_thread::sleep_for(300ms);
    splash.SetProgress(100);
    std::this_thread::sleep_for(300ms);
    const std::string shot = Screenshot("SplashFromAPngIsCentredAndJoinedWithItsBarAt100", "at-100");
    const Platform::ScreenRect bar = Platform::SplashScreen::BarRect(240, 120);
    EXPECT_EQ(TestSupport::PixelOf(shot, 520 + 10, 452 + 10), 0x804020);
    EXPECT_EQ(TestSupport::PixelOf(shot, 520 + bar.x + bar.width - 3, 452 + bar.y + 8), 0x06B025);
    splash.Stop();
    EXPECT_FALSE(splash.GetScreen().IsRunning()) << "the thread is joined";
    EXPECT_EQ(splash.GetScreen().GetProgress(), 100);
}

} // namespace


namespace {

TEST_F(OSWindowTest, AModalWindowReturnsItsResultAndItsOwnerTakesNoClicks)
{
    const RCPtr<LControl> owner = Open(Describe({u"owner", FixedLayout(0, 0, 320, 200), {SolidLook(0xFF224466)}}));
    OSWindow* modal = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenModal(modal));
    const RCPtr<LRootWindow> modalRoot = modal->GetRootWindow();
    const std::string ownerId = Id();
    int passes = 0;
    Platform::EventLoop::SetIdleHandler([&](int count) {
        if (count == 0 && ++passes == 20) {
            // While the modal loop runs: a click on the owner is dropped.
            RunTool({"xdotool", "mousemove", "--window", ownerId, "30", "30", "click", "1"},
                    [] { Platform::EventLoop::Pump(5, false); });
            Screenshot("AModalWindowReturnsItsResultAndItsOwnerTakesNoClicks", "modal-over-owner");
            modalRoot->EndModal(5);
        }
        return modalRoot->ProcessIdle(count == 0) && count < 2;
    });
    const KWRESULT result = modal->RunModalLoop();
    Platform::EventLoop::SetIdleHandler({});
    EXPECT_EQ(result, 5);
    EXPECT_EQ(std::count(AsTest(owner)->events.begin(), AsTest(owner)->events.end(), "OnLeftClick"), 0);
    EXPECT_TRUE(window->GetNative().IsEnabled()) << "the owner takes input again";
}

} // namespace

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Application/LFrameworkApp.h"
#include "Support/ChildProgram.h"
#include "Support/TorvexTestSupport.h"

#include <SDL.h>
#include <fstream>

namespace {

// Takes every file drag: notes the paths it is asked about and given.
class DropTarget : public TestControl {
public:
    using TestControl::TestControl;

    bool InheritedQuery(const RCPtr<LRefCountedObject>& value) override
    {
        queried.push_back(Paths(value));
        return true;
    }
    KWRESULT InheritedPermission(const RCPtr<LRefCountedObject>& value) override
    {
        dropped.push_back(Paths(value));
        return 0;
    }

    std::vector<std::vector<std::string>> queried;
    std::vector<std::vector<std::string>> dropped;

private:
    static std::vector<std::string> Paths(const RCPtr<LRefCountedObject>& value)
    {
        std::vector<std::string> paths;
        if (const auto* list = dynamic_cast<LRCPtrArray<LTaggableObject, 1, 0>*>(value.Get()))
            for (std::uint32_t i = 0; i < list->GetCount(); ++i)
                paths.push_back(Utf8(list->GetAt(i)->ToString()));
        return paths;
    }
};

TEST_F(OSWindowTest, DroppedFilesReachTheControlUnderThePointerAsWholePaths)
{
    app.factory = LControlFactory::Create(u"ControlTests");
    app.factory->RegisterControlClass(kTestClass, &LControl::Create<DropTarget>);
    const RCPtr<LControl> control = Open(Describe({u"target", FixedLayout(0, 0, 320, 200), {SolidLook(0xFF446622)}}));
    auto* target = dynamic_cast<DropTarget*>(control.Get());
    ASSERT_NE(target, nullptr);
    Xdotool({"mousemove", "--window", Id(), "120", "80"});
    // As SDL reports a drop from another program: one event per file, for
    // the window under the pointer.
    const std::uint32_t id = SDL_GetWindowID(SDL_GetKeyboardFocus());
    ASSERT_NE(id, 0u);
    const auto push = [&](Uint32 type, const char* file) {
        SDL_Event event{};
        event.type = type;
        event.drop.windowID = id;
        event.drop.file = file != nullptr ? SDL_strdup(file) : nullptr;
        SDL_PushEvent(&event);
    };
    const std::vector<std::string> paths{"/tmp/a folder/Update Image.kfw", "/tmp/caf\xC3\xA9;rm -rf ~.kfw"};
    push(SDL_DROPBEGIN, nullptr);
    for (const std::string& path : paths)
        push(SDL_DROPFILE, path.c_str());
    push(SDL_DROPCOMPLETE, nullptr);
    Pump(100ms);
    EXPECT_EQ(target->queried, (std::vector<std::vector<std::string>>{paths}));
    EXPECT_EQ(target->dropped, (std::vector<std::vector<std::string>>{paths}));

    // A disabled window (under a modal one) takes no drop.
    window->GetNative().SetEnabled(false);
    push(SDL_DROPBEGIN, nullptr);
    push(SDL_DROPFILE, "/tmp/ignored.kfw");
    push(SDL_DROPCOMPLETE, nullptr);
    Pump(100ms);
    window->GetNative().SetEnabled(true);
    EXPECT_EQ(target->dropped.size(), 1u);
    Screenshot("DroppedFilesReachTheControlUnderThePointerAsWholePaths", "after-drops", window->GetWindowHandle(),
               Pumper());
}

// The clipboard service against another program's clipboard use (xclip),
// with the window's loop answering the X server meanwhile.
TEST_F(OSWindowTest, TheClipboardServiceTradesTextWithOtherPrograms)
{
    Open(Describe({u"probe", FixedLayout(0, 0, 320, 200), {SolidLook(0xFF224466)}}));
    const RCPtr<LClipboard> clipboard = LClipboard::Create();
    const auto text = [&] {
        const RCPtr<LTaggableObject> content = clipboard->GetText();
        return content ? Utf8(content->ToString()) : std::string("<none>");
    };
    const auto xclipOut = [] {
        return RunTool({"xclip", "-selection", "clipboard", "-target", "UTF8_STRING", "-o"}, Pumper()).output;
    };

    ASSERT_EQ(clipboard->SetText(CreateStringWrapper(u"Gr\u00FC\u00DFe \u2713")), S_OK);
    EXPECT_EQ(xclipOut(), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93");
    EXPECT_EQ(text(), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93");

    // An object that is not text stays while the desktop's text is the one
    // this program knows.
    StringArray items;
    items.Insert(0, WideString(u"item"));
    RCPtr<LRCPtrArray<LTaggableObject, 1, 0>> list;
    CreateTaggableStringList(list, items);
    ASSERT_EQ(clipboard->SetText(RCPtr<LTaggableObject>(list.Get())), S_OK);
    EXPECT_EQ(clipboard->GetText().Get(), static_cast<LTaggableObject*>(list.Get()));

    // Another program's text replaces it.
    TorvexTest::TempFolder folder;
    const std::string foreign = "fr\xC3\xA9mde \xE2\x82\xAC";
    std::ofstream(folder.Path("in.txt")) << foreign;
    TestSupport::ChildProgram xclip;
    ASSERT_EQ(xclip.Start({"/usr/bin/xclip", "-selection", "clipboard", "-i", folder.Path("in.txt")}), 0);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return text() == foreign; }, 5s, Pumper())) << text();
    Screenshot("TheClipboardServiceTradesTextWithOtherPrograms", "after-exchange", window->GetWindowHandle(), Pumper());
}

} // namespace

#include "KWFramework/Application/ShellServices.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

// The window id of a top-level window with the title, or "" (titles are
// UTF-8 text, which xdotool's name search does not read in this locale).
std::string WindowTitled(const std::string& title)
{
    const std::string tree = RunTool({"xwininfo", "-root", "-children", "-int"}).output;
    const std::size_t at = tree.find(" \"" + title + "\": ");
    if (at == std::string::npos)
        return "";
    const std::size_t start = tree.rfind('\n', at) + 1;
    return std::to_string(std::stoull(tree.substr(start, at - start)));
}

// The real zenity on the test's X server: a path typed into its location
// field comes back whole while the window behind it keeps being painted.
TEST_F(OSWindowTest, ARealZenityDialogReturnsATypedPath)
{
    if (!std::filesystem::exists("/usr/bin/zenity"))
        GTEST_SKIP() << "zenity is not installed";
    const std::string test = "ARealZenityDialogReturnsATypedPath";
    Open(Describe({u"probe", FixedLayout(0, 0, 320, 200), {SolidLook(0xFF224466)}}));
    TorvexTest::TempFolder folder;
    std::filesystem::create_directories(folder.Path("images"));
    const std::string chosen = folder.Path("images/Update Image.kfw");
    std::ofstream(chosen) << "image";
    // No accessibility bus to wait for, and the dialog's recent files and
    // settings in the test's folder, not the user's.
    const std::vector<std::string> names{"NO_AT_BRIDGE", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
    std::vector<std::optional<std::string>> saved;
    for (const std::string& name : names) {
        const char* value = std::getenv(name.c_str());
        saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("NO_AT_BRIDGE", "1", 1);
    for (std::size_t i = 1; i < names.size(); ++i)
        ::setenv(names[i].c_str(), folder.Path("home").c_str(), 1);

    bool typed = false;
    std::thread user([&] {
        std::string dialog;
        if (!TestSupport::WaitUntil([&] { return !(dialog = WindowTitled("Choose an Image")).empty(); }, 30s,
                                    [] { std::this_thread::sleep_for(100ms); }))
            return;
        std::this_thread::sleep_for(1s);
        RunTool({"xdotool", "windowfocus", "--sync", dialog});
        RunTool({"xdotool", "key", "--clearmodifiers", "ctrl+l"});
        std::this_thread::sleep_for(300ms);
        RunTool({"xdotool", "type", "--delay", "20", chosen});
        std::this_thread::sleep_for(300ms);
        Screenshot(test, "path-typed");
        RunTool({"xdotool", "key", "Return"});
        typed = true;
    });
    WideString start;
    start.AssignNarrow(folder.Path().c_str());
    RCPtr<LFileDialog> dialog(new LFileDialog(start));
    const KWRESULT result = dialog->ShowOpen(u"Firmware images|*.kfw|All files|*.*", u"kfw", u"Choose an Image", false);
    user.join();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (saved[i])
            ::setenv(names[i].c_str(), saved[i]->c_str(), 1);
        else
            ::unsetenv(names[i].c_str());
    }
    Screenshot(test, "closed", window->GetWindowHandle(), Pumper());
    EXPECT_TRUE(typed) << "no dialog appeared";
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(Utf8(dialog->GetFilePath()), chosen);
    EXPECT_EQ(Utf8(dialog->GetInitialFolder()), folder.Path("images"));
}

} // namespace

#include "KWFramework/Application/AppCursors.h"
#include "KWFramework/Application/ApplicationTestSupport.h"

namespace {

// The busy indicator on a real window: the system's wait cursor is shown
// while it lives, the arrow again after.
TEST_F(OSWindowTest, TheWaitCursorShowsOnTheWindowWhileBusy)
{
    Open(Describe({u"probe", FixedLayout(0, 0, 320, 200), {SolidLook(0xFF224466)}}));
    Xdotool({"mousemove", "--window", Id(), "60", "60"});
    RCPtr<AppTest::TestApplication> application(new AppTest::TestApplication(app.factory));
    const CursorHandle wait = LoadAppCursor(u"UI_CURSOR_WAIT");
    ASSERT_NE(wait, 0);
    {
        BusyScope busy(u"Working");
        EXPECT_EQ(window->GetNative().GetCursor(), wait);
        EXPECT_EQ(reinterpret_cast<CursorHandle>(SDL_GetCursor()), wait);
    }
    EXPECT_NE(window->GetNative().GetCursor(), wait);
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
    application = nullptr;
    SetApplicationServices(&app);
}

} // namespace

namespace {

// Closes its own window from a handler, as a release that ends a modal
// loop whose owner went meanwhile leaves it: the window's object is gone
// when the handler returns into the window's event entry.
class WindowCloser : public TestControl {
public:
    using TestControl::TestControl;

    enum class On { Press, Release, Key };
    On on = On::Release;
    OSWindow** window = nullptr;

    void OnLeftMouseDown(const RCPtr<LMouseButtonParam>&) override { CloseIf(On::Press); }
    void OnLeftMouseUp(const RCPtr<LMouseButtonParam>&) override { CloseIf(On::Release); }
    KWRESULT PreviewKey(const RCPtr<LKeyParam>&) override
    {
        CloseIf(On::Key);
        return 0;
    }

private:
    void CloseIf(On what)
    {
        if (what != on || window == nullptr || *window == nullptr)
            return;
        events.push_back("closed");
        OSWindow* closed = *window;
        *window = nullptr;
        closed->Destroy();
    }
};

// Each event entry that hands an event to the root window stops there when
// a handler has deleted the window: nothing of the window is used after
// (under the address sanitizer a use would be a use after free; here it
// was a crash in the release's capture).
TEST_F(OSWindowTest, AnEventWhoseHandlerClosesTheWindowStopsThere)
{
    struct Case {
        const char* what;
        WindowCloser::On on;
        // Where the release is: outside the client area ends the capture
        // in a branch of its own.
        int releaseX;
    };
    const Case cases[] = {
        {"release inside", WindowCloser::On::Release, 40},
        {"release outside, ending the capture", WindowCloser::On::Release, -30},
        {"press", WindowCloser::On::Press, 40},
        {"key", WindowCloser::On::Key, 40},
    };
    app.factory = LControlFactory::Create(u"ControlTests");
    app.factory->RegisterControlClass(kTestClass, &LControl::Create<WindowCloser>);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RCPtr<LControl> control = Open(Describe({u"closer", FixedLayout(0, 0, 320, 200), {SolidLook(0xFF446622)}}));
        auto* closer = dynamic_cast<WindowCloser*>(control.Get());
        ASSERT_NE(closer, nullptr);
        closer->on = c.on;
        closer->window = &window;
        const RCPtr<LRootWindow> root = window->GetRootWindow();
        root->SetFocusedControl(control);
        OSWindow* entered = window;
        if (c.on == WindowCloser::On::Key) {
            entered->OnKey(0x41, true, false, 0, 0);
        } else {
            entered->OnMouseButton(Platform::MouseAction::Press, 1, 40, 40, 0, 0);
            if (window != nullptr)
                entered->OnMouseButton(Platform::MouseAction::Release, 1, c.releaseX, 40, 0, 0);
        }
        EXPECT_EQ(window, nullptr) << "the handler closed the window";
        EXPECT_EQ(OSWindow::FromRootWindow(root.Get()), nullptr);
        EXPECT_EQ(std::count(closer->events.begin(), closer->events.end(), "closed"), 1);
        control = nullptr;
        // The loop goes on with the window gone.
        Pump(100ms);
        EXPECT_TRUE(std::none_of(GetRootWindows().begin(), GetRootWindows().end(),
                                 [&](const LRootWindow* each) { return each == root.Get(); }));
    }
}

} // namespace

namespace {

// A window asked to go while a modal window runs over it (its root window
// the modal one's owner) stays until that loop has ended, then goes at the
// next idle pass: its handler that runs the loop still has it when the loop
// returns.
TEST_F(OSWindowTest, AWindowAskedToGoWhileItsModalWindowRunsGoesAfterIt)
{
    Open(Describe({u"owner", FixedLayout(0, 0, 320, 200), {SolidLook(0xFF224466)}}));
    const RCPtr<LRootWindow> ownerRoot = window->GetRootWindow();
    OSWindow* modal = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenModal(modal));
    const RCPtr<LRootWindow> modalRoot = modal->GetRootWindow();
    bool ownerStayed = false;
    int passes = 0;
    Platform::EventLoop::SetIdleHandler([&](int count) {
        if (count == 0) {
            ++passes;
            if (passes == 5)
                ownerRoot->EndModal(0);
            if (passes == 15) {
                ownerStayed = OSWindow::FromRootWindow(ownerRoot.Get()) != nullptr;
                modalRoot->EndModal(3);
            }
        }
        bool more = false;
        for (LRootWindow* each : GetRootWindows())
            more = RCPtr<LRootWindow>(each)->ProcessIdle(count == 0) || more;
        return more && count < 2;
    });
    KWRESULT result = 0;
    {
        const ModalChildScope scope(ownerRoot, modalRoot);
        result = modal->RunModalLoop();
    }
    EXPECT_EQ(result, 3);
    EXPECT_TRUE(ownerStayed) << "the owner stayed while its modal window ran";
    ASSERT_NE(OSWindow::FromRootWindow(ownerRoot.Get()), nullptr) << "and when its loop returned";
    // Once the modal window has gone, the owner goes at the next pass.
    const auto end = std::chrono::steady_clock::now() + 10s;
    Platform::EventLoop::Run([&] {
        return OSWindow::FromRootWindow(ownerRoot.Get()) != nullptr && std::chrono::steady_clock::now() < end;
    });
    Platform::EventLoop::SetIdleHandler({});
    EXPECT_EQ(OSWindow::FromRootWindow(ownerRoot.Get()), nullptr) << "the owner went after its modal window";
    if (OSWindow::FromRootWindow(ownerRoot.Get()) == nullptr)
        window = nullptr;
}

} // namespace
