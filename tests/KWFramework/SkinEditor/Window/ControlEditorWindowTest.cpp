// The control editor on the test's own X server, over the editor
// application's main window: each tab as the user sees it, and the running
// control repainted after an edit, read back from the screen.

#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/SkinEditor/LControlEditDlg.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboMenu.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Controls/LScrollView.h"
#include "KWFramework/Controls/LTabControl.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"
#include "KWFramework/SkinEditor/Window/EditorWindowFixtures.h"
#include "Support/EditorDriver.h"
#include "Support/GuiTestSupport.h"

#include <string>

using namespace EditorTest;
using namespace std::chrono_literals;

namespace {

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1024;

class ControlEditorWindows : public EditorAppFixture {
protected:
    // Wide enough for the main window and a full-size editor beside it.
    static void SetUpTestSuite() { sSuite.StartWithConfigFolders("kwcontroleditor", kScreenWidth, kScreenHeight); }

    void TearDown() override
    {
        if (app) {
            app->boxes.answers = {7, 7, 7};
            CloseAllControlEditors();
            Pump(150ms);
        }
        EditorAppFixture::TearDown();
    }

    RCPtr<LControlDescriptor> MainControl()
    {
        const RCPtr<LApplicationDescriptor>& description = factory->GetApplicationDescriptor();
        return description ? factory->FindTopLevelDescriptor(u"mainControl", description->mAppSkins.GetAt(0).Get())
                           : nullptr;
    }

    // The editor of "mainControl" in the "Default" skin, opened and
    // painted; null when it did not open.
    RCPtr<LControlEditDlg> OpenMainControlEditor()
    {
        const RCPtr<LControlEditDlg> editor =
            LControlEditDlg::OpenForDescriptor(MainControl(), StringArray{WideString(u"Default")});
        if (!editor || !editor->GetRootWindow())
            return nullptr;
        Pump(200ms);
        return editor;
    }

    // The picture of a root window's native window, after it has painted.
    std::string Picture(const RCPtr<LRootWindow>& windowRoot, const std::string& state)
    {
        OSWindow* window = OSWindow::FromRootWindow(windowRoot.Get());
        EXPECT_NE(window, nullptr);
        if (window == nullptr)
            return std::string();
        window->RedrawWindow();
        Pump(100ms);
        return TestSupport::Screenshot(TestName(), state, window->GetWindowHandle(), Pumper());
    }

    // A digest of the pixels of a rectangle of a picture.
    static std::string RegionDigest(const std::string& picture, const RectT<double>& r)
    {
        const std::string geometry = std::to_string(static_cast<int>(r.width)) + "x" +
                                     std::to_string(static_cast<int>(r.height)) + "+" +
                                     std::to_string(static_cast<int>(r.x)) + "+" +
                                     std::to_string(static_cast<int>(r.y));
        const TestSupport::ToolResult result =
            TestSupport::RunTool({"convert", picture, "-crop", geometry, "+repage", "-format", "%#", "info:"});
        return result.exitCode == 0 ? result.output : std::string();
    }
};

TEST_F(ControlEditorWindows, EachTabShows)
{
    const RCPtr<LControlEditDlg> editor = OpenMainControlEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LRootWindow> editorRoot = editor->GetRootWindow();
    OSWindow* window = OSWindow::FromRootWindow(editorRoot.Get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetNative().GetTitle(), "ROOT : Framework.Panel : mainControl");
    EXPECT_EQ(GetRootWindows().size(), 2u);

    auto* tabs = dynamic_cast<LTabControl*>(editor->GetChild(u"tabControl").Get());
    ASSERT_NE(tabs, nullptr);
    for (const char16_t* tab : {u"class", u"layout", u"looklist"}) {
        ASSERT_EQ(tabs->SelectTab(WideString(tab)), S_OK);
        Pump(150ms);
        Shoot(editorRoot, "tab-" + Utf8(WideString(tab)));
    }
    const RCPtr<LControl> looks = tabs->GetPage(WideString(u"looklist"));
    auto* lookTabs = looks ? dynamic_cast<LTabControl*>(looks->GetChild(u"tabControl").Get()) : nullptr;
    ASSERT_NE(lookTabs, nullptr);
    ASSERT_EQ(lookTabs->SelectTab(WideString(u"overrideLook")), S_OK);
    Pump(150ms);
    Shoot(editorRoot, "tab-looklist-overrides");

    // The "Navigate" menu, whose "Go to Child" opens the children's
    // sub-menu.
    auto* bar = TestSupport::FindControlAs<LMainMenu>(RCPtr<LControl>(editor.Get()), u"mainMenu");
    ASSERT_NE(bar, nullptr);
    const RCPtr<LComboMenu> navigate = bar->GetMenuAt(1);
    ASSERT_TRUE(navigate);
    TestSupport::PushClickOn(*navigate);
    EXPECT_TRUE(TestSupport::RunUntil([&] { return navigate->IsDroppedDown(); }, 10s)) << "the menu did not drop down";
    Shoot(editorRoot, "navigate-menu");
    TestSupport::PushClickOn(*navigate);
    EXPECT_TRUE(TestSupport::RunUntil([&] { return !navigate->IsDroppedDown(); }, 10s)) << "the menu stayed open";
}

// A look panel taller than the room under the looks rows (its part's rows
// opened by a click) shows a scroll bar, and the wheel brings its last
// group, the text, into sight.
TEST_F(ControlEditorWindows, ATallLookPanelScrollsInItsPage)
{
    const RCPtr<LControlEditDlg> editor = OpenMainControlEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LRootWindow> editorRoot = editor->GetRootWindow();
    auto* tabs = dynamic_cast<LTabControl*>(editor->GetChild(u"tabControl").Get());
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->SelectTab(WideString(u"looklist")), S_OK);
    const RCPtr<LControl> looks = tabs->GetPage(WideString(u"looklist"));
    auto* lookTabs = looks ? dynamic_cast<LTabControl*>(looks->GetChild(u"tabControl").Get()) : nullptr;
    ASSERT_NE(lookTabs, nullptr);
    auto* holder = dynamic_cast<LScrollView*>(lookTabs->GetPageHolder().Get());
    ASSERT_NE(holder, nullptr);
    const RCPtr<LControl> panel = lookTabs->GetPage(WideString(u"originalLook"));
    ASSERT_TRUE(panel);
    const RCPtr<LControl> vBar = holder->GetChild(u"vBar");
    ASSERT_TRUE(vBar);
    Pump(150ms);
    EXPECT_EQ(vBar->GetBounds().width, 0.0) << "a panel that fits shows no bar";

    const RCPtr<LControl> part = TestSupport::FindControlByName(panel, u"panelPart");
    ASSERT_TRUE(part);
    const RCPtr<LControl> expand = TestSupport::FindControlByName(part, u"buttonExpandCollapse");
    ASSERT_TRUE(expand);
    TestSupport::PushClickOn(*expand);
    ASSERT_TRUE(TestSupport::RunUntil(
        [&] { return panel->GetBounds().height > holder->GetBounds().height && vBar->GetBounds().width > 0.0; }, 10s))
        << "the open rows made the panel taller than its holder";
    Pump(300ms);
    Shoot(editorRoot, "tall-look");

    const RCPtr<LControl> text = panel->GetChild(u"panelTextDescriptor");
    ASSERT_TRUE(text);
    const auto textInSight = [&] {
        const RectT<double> t = TestSupport::ClientRectOf(text.Get());
        const RectT<double> h = TestSupport::ClientRectOf(holder);
        return t.y + t.height <= h.y + h.height;
    };
    EXPECT_FALSE(textInSight());
    const RectT<double> area = TestSupport::ClientRectOf(holder);
    const std::uint32_t sdl = TestSupport::SdlWindowId(*editorRoot);
    // Each notch moves the view down until the text is in sight.
    for (int notch = 0; notch < 40 && !textInSight(); ++notch) {
        const double before = holder->GetScrollOffset().y;
        TestSupport::PushWheelNotch(sdl, static_cast<int>(area.x + area.width / 2),
                                    static_cast<int>(area.y + area.height / 2), true);
        ASSERT_TRUE(TestSupport::RunUntil([&] { return holder->GetScrollOffset().y > before; }, 10s))
            << "notch " << notch << " did not scroll";
    }
    EXPECT_GT(holder->GetScrollOffset().y, 0.0);
    EXPECT_TRUE(textInSight()) << "the wheel scrolled the text group into sight";
    Shoot(editorRoot, "tall-look-scrolled");
}

TEST_F(ControlEditorWindows, TheRunningControlRepaintsAfterAnEdit)
{
    const RCPtr<LControl> main = MainRoot()->GetRootControl();
    ASSERT_TRUE(main);
    const RCPtr<LControl> title = main->GetChild(u"labelTitle");
    ASSERT_TRUE(title);
    const RectT<double> area = TestSupport::ClientRectOf(title.Get());
    // The main window at the top left, the editor beside it: both whole on
    // the screen.
    const RectT<int> mainRect{20, 20, MainRoot()->GetScreenClientRect().width,
                              MainRoot()->GetScreenClientRect().height};
    MainRoot()->SetWindowRect(mainRect);
    Pump(150ms);
    const std::string before = Picture(MainRoot(), "main-before");
    ASSERT_FALSE(before.empty());

    const RCPtr<LControlEditDlg> editor = LControlEditDlg::OpenForControl(title);
    ASSERT_TRUE(editor);
    EXPECT_EQ(Utf8(editor->GetName()), "Framework.Panel|Fixture.Main|labelTitle");
    // Beside the main window, which stays in sight.
    const RectT<int> editorRect{mainRect.x + mainRect.width + 20, mainRect.y, 900, 720};
    ASSERT_LE(editorRect.x + editorRect.width, kScreenWidth);
    ASSERT_LE(editorRect.y + editorRect.height, kScreenHeight);
    editor->GetRootWindow()->SetWindowRect(editorRect);
    Pump(200ms);
    Shoot(editor->GetRootWindow(), "editor-of-the-title");

    // The title's "Visible" switch on the layout tab, clicked on its box.
    auto* tabs = dynamic_cast<LTabControl*>(editor->GetChild(u"tabControl").Get());
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->SelectTab(WideString(u"layout")), S_OK);
    const RCPtr<LControl> layoutPage = tabs->GetPage(WideString(u"layout"));
    const RCPtr<LControl> appearance = layoutPage ? layoutPage->GetChild(u"appearance") : RCPtr<LControl>();
    auto* visible = appearance ? dynamic_cast<LButton*>(appearance->GetChild(u"buttonIsVisible").Get()) : nullptr;
    ASSERT_NE(visible, nullptr);
    EXPECT_TRUE(visible->IsOn());
    Pump(150ms);
    Shoot(editor->GetRootWindow(), "editor-layout-of-the-title");
    TestSupport::PushClickOn(*visible, PointT<int>{7, 10});
    // The running control takes the edit within the click's handling; the
    // screen follows at the next paint.
    EXPECT_TRUE(TestSupport::RunUntil([&] { return title->GetLayout() && !title->GetLayout()->visible; }, 10s));
    EXPECT_FALSE(visible->IsOn());
    EXPECT_EQ(editor->GetTitle().GetView().substr(0, 2), u"(*");
    Shoot(editor->GetRootWindow(), "editor-after-the-edit");

    const std::string after = Picture(MainRoot(), "main-after");
    ASSERT_FALSE(after.empty());
    const std::string digestBefore = RegionDigest(before, area);
    const std::string digestAfter = RegionDigest(after, area);
    ASSERT_FALSE(digestBefore.empty());
    EXPECT_NE(digestBefore, digestAfter) << "the title's pixels did not change";
    // The rest of the window is as it was.
    const RCPtr<LControl> inner = main->GetChild(u"panelInner");
    ASSERT_TRUE(inner);
    const RectT<double> innerArea = TestSupport::ClientRectOf(inner.Get());
    EXPECT_EQ(RegionDigest(before, innerArea), RegionDigest(after, innerArea));
}

} // namespace
