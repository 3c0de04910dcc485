// The application editor on the test's own X server, opened as a program
// built on the fixture opens it: its global hot key (Ctrl+Shift+E, the
// "GHK" entry of the fixture's string table) posts the request, which the
// application answers by opening the editor from its own skin. Closing the
// main window asks the editor first.

#include "KWFramework/Application/KeyCode.h"
#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/Controls/LComboMenu.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Controls/LMenuListBoxItem.h"
#include "KWFramework/Controls/LPopupMenu.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"
#include "KWFramework/SkinEditor/Window/EditorWindowFixtures.h"
#include "Support/EditorDriver.h"

#include <fstream>
#include <iterator>

using namespace EditorTest;
using namespace std::chrono_literals;

namespace {

class AppEditorWindow : public EditorAppFixture {
protected:
    static void SetUpTestSuite() { sSuite.StartWithConfigFolders("kwappeditor"); }

    void SetUp() override
    {
        EditorAppFixture::SetUp();
        if (HasFatalFailure())
            return;
        FocusMainWindow();
        requests = RCPtr<NotificationCounter>(new NotificationCounter());
        requests->RegisterWithDistributor(RCPtr<LNotificationDistributor>(GetMainNotificationQueue().Get()),
                                          u"NID_OPEN_APP_EDITOR_REQ");
    }
    void TearDown() override
    {
        for (RCPtr<NotificationCounter>* counter : {&sentinel, &requests}) {
            if (*counter)
                (*counter)->UnregisterFromAllDistributors();
            *counter = nullptr;
        }
        if (const RCPtr<LAppEditDlg> open = GetOpenAppEditor()) {
            if (app)
                app->boxes.answers = {7};
            open->RequestClose();
            Pump(150ms);
        }
        EditorAppFixture::TearDown();
    }

    // Ctrl+Shift+E as the window system delivers it to the main window.
    static void PressEditorKey()
    {
        TestSupport::PushKey(TestSupport::SdlWindowId(*MainRoot()), SDLK_e, KMOD_LCTRL | KMOD_LSHIFT);
    }
    // The keys go to the main window once it has taken the focus.
    void FocusMainWindow()
    {
        TestSupport::RunTool({"xdotool", "windowfocus", "--sync", TestSupport::XWindowId(*MainRoot())}, Pumper());
        EXPECT_TRUE(TestSupport::RunUntil([] { return OSWindow::FromRootWindow(MainRoot().Get())->HasFocus(); }, 10s))
            << "the main window did not take the focus";
    }
    // Until the application has had that many requests to open the editor
    // (the test hears them beside it, on the main queue).
    void WaitForOpenRequests(int count)
    {
        EXPECT_TRUE(TestSupport::RunUntil([&] { return requests->changes >= count; }, 10s))
            << "the key posted no request";
        EXPECT_EQ(requests->changes, count);
    }
    // Ctrl+Shift+K, bound to a request of the test's own: once it arrives,
    // every key pressed before it has been handled.
    void PressSentinelKeyAndWait()
    {
        if (!sentinel) {
            sentinel = RCPtr<NotificationCounter>(new NotificationCounter());
            sentinel->RegisterWithDistributor(RCPtr<LNotificationDistributor>(GetMainNotificationQueue().Get()),
                                              u"NID_TEST_KEYS_HANDLED");
            app->GetGlobalHotKeyManager()->GetHotKeyMap().Add(KeyCode::FromString(u"Ctrl+Shift+VKEY_K"),
                                                               u"NID_TEST_KEYS_HANDLED");
        }
        const int before = sentinel->changes;
        TestSupport::PushKey(TestSupport::SdlWindowId(*MainRoot()), SDLK_k, KMOD_LCTRL | KMOD_LSHIFT);
        EXPECT_TRUE(TestSupport::RunUntil([&] { return sentinel->changes > before; }, 10s))
            << "the keys were not handled";
    }
    static bool EditorShowing()
    {
        const RCPtr<LAppEditDlg> editor = GetOpenAppEditor();
        OSWindow* window = editor ? OSWindow::FromRootWindow(editor->GetRootWindow().Get()) : nullptr;
        return window != nullptr && window->GetNative().IsVisible();
    }

    RCPtr<NotificationCounter> sentinel;
    RCPtr<NotificationCounter> requests;
};

TEST_F(AppEditorWindow, TheHotKeyOpensTheEditorAndAgainBringsTheSameOneForward)
{
    ASSERT_FALSE(GetOpenAppEditor());
    PressEditorKey();
    WaitForOpenRequests(1);
    ASSERT_TRUE(TestSupport::RunUntil(EditorShowing, 10s)) << "the editor did not open";
    const RCPtr<LAppEditDlg> editor = GetOpenAppEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LRootWindow> editorRoot = editor->GetRootWindow();
    EXPECT_EQ(GetRootWindows().size(), 2u);
    OSWindow* native = OSWindow::FromRootWindow(editorRoot.Get());
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetNative().GetTitle(), "Edit Application: Editor Fixture");
    EXPECT_EQ(native->GetNative().GetOwner(), nullptr) << "the editor may go behind the main window";
    Pump(200ms);
    Shoot(editorRoot, "opened");

    // The "Edit" menu drops down with its entries and the go-to-control
    // sub-menu.
    auto* bar = TestSupport::FindControlAs<LMainMenu>(RCPtr<LControl>(editor.Get()), u"mainMenu");
    ASSERT_NE(bar, nullptr);
    const RCPtr<LComboMenu> edit = bar->GetMenuAt(1);
    ASSERT_TRUE(edit);
    TestSupport::PushClickOn(*edit);
    EXPECT_TRUE(TestSupport::RunUntil([&] { return edit->IsDroppedDown(); }, 10s)) << "the menu did not drop down";
    Shoot(editorRoot, "edit-menu");
    {
        // Read from the picture: the popup's frame is whole on its four
        // sides, and of its rows only the sub-menu title "Go To Control"
        // shows a dark arrow at its right end.
        auto* popup = dynamic_cast<LPopupMenu*>(edit->GetChild(u"popupMenu").Get());
        ASSERT_NE(popup, nullptr);
        const std::string picture = TestSupport::ArtifactFolder(TestName()) + "/edit-menu.png";
        const PointT<double> at = popup->GetPositionInRoot();
        const int left = static_cast<int>(at.x);
        const int top = static_cast<int>(at.y);
        const int right = static_cast<int>(at.x + popup->GetBounds().width) - 1;
        const int bottom = static_cast<int>(at.y + popup->GetBounds().height) - 1;
        constexpr std::int64_t kFrameGrey = 0x8C8C8C;
        EXPECT_EQ(TestSupport::PixelOf(picture, left + 10, top), kFrameGrey) << "top line";
        EXPECT_EQ(TestSupport::PixelOf(picture, left + 10, bottom), kFrameGrey) << "bottom line";
        EXPECT_EQ(TestSupport::PixelOf(picture, left, top + 10), kFrameGrey) << "left line";
        EXPECT_EQ(TestSupport::PixelOf(picture, right, top + 10), kFrameGrey) << "right line";
        // The darkest grey level (0 black, 1 white) in the right 24 pixels
        // of a row.
        const auto darkestAtTheEnd = [&](std::int32_t position) {
            const RCPtr<LMenuListBoxItem> row = popup->GetMenuItemControl(position);
            if (!row)
                return -1.0;
            const PointT<double> origin = row->GetPositionInRoot();
            const RectT<double>& bounds = row->GetBounds();
            const std::string geometry = "24x" + std::to_string(static_cast<int>(bounds.height)) + "+" +
                                         std::to_string(static_cast<int>(origin.x + bounds.width) - 24) + "+" +
                                         std::to_string(static_cast<int>(origin.y));
            const TestSupport::ToolResult result = TestSupport::RunTool(
                {"convert", picture, "-crop", geometry, "+repage", "-colorspace", "Gray", "-format", "%[fx:minima]",
                 "info:"});
            return result.exitCode == 0 ? std::stod(result.output) : -1.0;
        };
        EXPECT_EQ(darkestAtTheEnd(0), 1.0) << "a plain item ends in white";
        EXPECT_LT(darkestAtTheEnd(1), 0.25) << "the sub-menu title shows its arrow";
        EXPECT_EQ(darkestAtTheEnd(2), 1.0) << "a plain item ends in white";
    }
    TestSupport::PushClickOn(*edit);
    EXPECT_TRUE(TestSupport::RunUntil([&] { return !edit->IsDroppedDown(); }, 10s)) << "the menu stayed open";

    // Again, from the main window: the same editor, no other window.
    FocusMainWindow();
    PressEditorKey();
    WaitForOpenRequests(2);
    EXPECT_EQ(GetOpenAppEditor().Get(), editor.Get());
    EXPECT_EQ(GetRootWindows().size(), 2u);
    EXPECT_TRUE(app->boxes.shown.empty());

    // A small dialog, unlike the editor, is kept above the main window.
    const RCPtr<LRootWindow> rename = CreateEditorDialog(u"dialogRenameSkin", kFrameSystemMenu);
    ASSERT_TRUE(rename);
    OSWindow* small = OSWindow::FromRootWindow(rename.Get());
    ASSERT_NE(small, nullptr);
    EXPECT_NE(small->GetNative().GetOwner(), nullptr);
    rename->EndModal(0);
    EXPECT_TRUE(TestSupport::RunUntil([] { return GetRootWindows().size() == 2u; }, 10s));
}

TEST_F(AppEditorWindow, WithADamagedEditorSkinTheHotKeySaysWhyTheEditorCannotOpen)
{
    // The editor's skin file cut in half: a description read from the
    // folder now has no editor skin, and keeps why.
    const std::string path = root->Path(kEditorSkinInRoot);
    std::string bytes;
    {
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 100u);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
    RCPtr<LApplicationDescriptor> damaged;
    {
        const RCPtr<LControlFactory> reader = MakeEditorFactory();
        damaged = reader->GetApplicationDescriptor();
    }
    SetCurrentControlFactory(factory);
    ASSERT_TRUE(damaged);
    ASSERT_FALSE(damaged->mEditorSkinError.IsEmpty());
    ASSERT_GE(factory->SetApplicationDescriptor(damaged), 0);

    PressEditorKey();
    WaitForOpenRequests(1);
    ASSERT_TRUE(TestSupport::RunUntil([&] { return !app->boxes.shown.empty(); }, 10s)) << "nothing was told";
    Pump(200ms);
    Shoot(MainRoot(), "asked-for-the-editor");
    EXPECT_FALSE(GetOpenAppEditor());
    EXPECT_EQ(GetRootWindows().size(), 1u);
    ASSERT_EQ(app->boxes.shown.size(), 1u);
    EXPECT_EQ(app->boxes.shown[0].caption, "Skin Editor");
    const std::string& text = app->boxes.shown[0].text;
    EXPECT_NE(text.find("The skin editor cannot open"), std::string::npos) << text;
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find("line "), std::string::npos) << text;
    EXPECT_NE(text.find(", column "), std::string::npos) << text;
    // Beside a place in the designer's file, a place in the program's
    // source would read as one.
    for (const char* technical : {"KWRESULT", " : Line ", ".cpp", ".h "})
        EXPECT_EQ(text.find(technical), std::string::npos) << technical << " in the box: " << text;
}

TEST_F(AppEditorWindow, ClosingTheMainWindowWithUnsavedEditsAsksAndCancelKeepsTheProgramRunning)
{
    const RCPtr<LAppEditDlg> editor = LAppEditDlg::Open();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(TestSupport::RunUntil(EditorShowing, 10s));
    const RCPtr<LControl>& namePanel = editor->GetChild(u"panelAppName");
    ASSERT_TRUE(namePanel);
    auto* box = dynamic_cast<LTextBox*>(namePanel->GetChild(u"textBox").Get());
    ASSERT_NE(box, nullptr);
    box->SetTextEx(u"Edited Fixture", false);
    box->Validate();
    ASSERT_TRUE(editor->IsUnsaved());
    Shoot(editor->GetRootWindow(), "unsaved");

    app->boxes.answers = {2};
    ASSERT_TRUE(TestSupport::SendDeleteWindow(MainRoot()->GetServices()->GetWindowHandle()));
    ASSERT_TRUE(TestSupport::RunUntil([&] { return !app->boxes.shown.empty(); }, 10s)) << "no question was asked";
    ASSERT_EQ(app->boxes.shown.size(), 1u);
    EXPECT_EQ(app->boxes.shown[0].caption, "Save Changes");
    EXPECT_EQ(app->boxes.shown[0].flags, 3u);
    EXPECT_FALSE(app->IsExiting());
    EXPECT_FALSE(Platform::EventLoop::IsQuitRequested());
    EXPECT_EQ(GetOpenAppEditor().Get(), editor.Get());
    EXPECT_EQ(GetRootWindows().size(), 2u);
}

// A name typed into the editor and not entered, then the window manager's
// close answered No: the file is as it was, and the editor opened again by
// the hot key shows the saved name without the unsaved mark; its save
// writes that name.
TEST_F(AppEditorWindow, NoAtTheCloseDropsATypedNameForTheEditorOpenedAgain)
{
    PressEditorKey();
    WaitForOpenRequests(1);
    ASSERT_TRUE(TestSupport::RunUntil(EditorShowing, 10s)) << "the editor did not open";
    RCPtr<LAppEditDlg> editor = GetOpenAppEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LRootWindow> editorRoot = editor->GetRootWindow();
    const RCPtr<LControl>& namePanel = editor->GetChild(u"panelAppName");
    ASSERT_TRUE(namePanel);
    auto* box = dynamic_cast<LTextBox*>(namePanel->GetChild(u"textBox").Get());
    ASSERT_NE(box, nullptr);
    const std::uint32_t sdl = TestSupport::SdlWindowId(*editorRoot);
    TestSupport::PushClickOn(*box);
    ASSERT_TRUE(TestSupport::RunUntil([&] { return box->HasFocus(); }, 10s)) << "the box took the focus";
    TestSupport::PushKey(sdl, SDLK_a, KMOD_CTRL);
    TestSupport::PushText(sdl, "Typed App");
    ASSERT_TRUE(TestSupport::RunUntil([&] { return Utf8(box->GetText()) == "Typed App"; }, 10s))
        << Utf8(box->GetText());
    Pump(150ms);
    Shoot(editorRoot, "typed");
    const auto fileText = [this] {
        std::ifstream in(root->Path("AppSkins/Application.dsc"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = fileText();

    app->boxes.answers = {7};
    ASSERT_TRUE(TestSupport::SendDeleteWindow(editorRoot->GetServices()->GetWindowHandle()));
    ASSERT_TRUE(TestSupport::RunUntil([] { return !GetOpenAppEditor() && GetRootWindows().size() == 1u; }, 10s))
        << "the editor did not close";
    ASSERT_EQ(app->boxes.shown.size(), 1u);
    EXPECT_EQ(app->boxes.shown[0].caption, "Save Changes");
    editor = nullptr;
    Pump(150ms);
    Shoot(MainRoot(), "main-window-after-no");
    EXPECT_EQ(fileText(), before) << "No wrote nothing";
    EXPECT_EQ(Utf8(factory->GetApplicationDescriptor()->mName), "Editor Fixture");

    FocusMainWindow();
    PressEditorKey();
    WaitForOpenRequests(2);
    ASSERT_TRUE(TestSupport::RunUntil(EditorShowing, 10s)) << "the editor did not open again";
    const RCPtr<LAppEditDlg> again = GetOpenAppEditor();
    ASSERT_TRUE(again);
    OSWindow* native = OSWindow::FromRootWindow(again->GetRootWindow().Get());
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetNative().GetTitle(), "Edit Application: Editor Fixture");
    auto* againBox = dynamic_cast<LTextBox*>(again->GetChild(u"panelAppName")->GetChild(u"textBox").Get());
    ASSERT_NE(againBox, nullptr);
    EXPECT_EQ(Utf8(againBox->GetText()), "Editor Fixture");
    Pump(200ms);
    Shoot(again->GetRootWindow(), "opened-again");
    ASSERT_EQ(again->SaveSkinFiles(), 0);
    const std::string saved = fileText();
    EXPECT_NE(saved.find("\"name\": \"Editor Fixture\""), std::string::npos);
    EXPECT_EQ(saved.find("Typed App"), std::string::npos);
    EXPECT_EQ(app->boxes.shown.size(), 1u) << "the save asked nothing";
}

struct AppEditorMissingPart {
    const char* name;
    bool removeSkin;
    bool removeHotKey;
};

class AppEditorWindowWithout : public AppEditorWindow, public ::testing::WithParamInterface<AppEditorMissingPart> {};

// Without the editor's skin or without the hot key entry the key does
// nothing: no window, no message.
TEST_P(AppEditorWindowWithout, TheKeyDoesNothing)
{
    if (GetParam().removeSkin) {
        RCPtrArray<LAppSkin>& skins = factory->GetApplicationDescriptor()->mAppSkins;
        for (std::uint32_t i = skins.GetCount(); i-- > 0;) {
            if (skins.GetAt(i)->GetNameText() == u"Framework.Skinning") {
                RCPtr<LAppSkin> removed;
                skins.RemoveItem(i, removed);
            }
        }
        ASSERT_FALSE(GetFrameworkSkinningSkin());
    }
    if (GetParam().removeHotKey)
        app->GetGlobalHotKeyManager()->GetHotKeyMap().RemoveAll();
    PressEditorKey();
    if (GetParam().removeHotKey) {
        // Nothing to wait for but the keys pressed after it.
        PressSentinelKeyAndWait();
        EXPECT_EQ(requests->changes, 0);
    } else {
        WaitForOpenRequests(1);
    }
    EXPECT_FALSE(GetOpenAppEditor());
    EXPECT_EQ(GetRootWindows().size(), 1u);
    EXPECT_TRUE(app->boxes.shown.empty());
    EXPECT_FALSE(app->IsExiting());
}

INSTANTIATE_TEST_SUITE_P(Cases, AppEditorWindowWithout,
                         ::testing::Values(AppEditorMissingPart{"EditorSkin", true, false}, AppEditorMissingPart{"HotKeyEntry", false, true}),
                         [](const ::testing::TestParamInfo<AppEditorMissingPart>& info) { return std::string(info.param.name); });

} // namespace
