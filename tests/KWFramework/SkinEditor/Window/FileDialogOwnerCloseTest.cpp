// No window closes under a file dialog. The application editor holds an
// unsaved edit and runs its import or export dialog, a program of its own
// that waits for the test (FakeFileDialogs::AnswerWhenReleased) and shows a
// window. While it is up, the window manager closes the editor, or the main
// window, which asks for the program's exit: the close is refused, nothing
// is asked, and the dialog comes back to the front after the test raised
// the closed window over it. Once the dialog answers, the import is applied
// and marked unsaved, or the export written, as without the close. No
// window manager runs, so the stacking is read from the X server; the test
// thread is inside the dialog's wait meanwhile, so a thread of the test's
// own sends the close.

#include "KWFramework/Application/LMenuActivationParam.h"
#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Application/ShellServices.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"
#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/SkinEditor/Window/EditorWindowFixtures.h"
#include "Support/EditorDriver.h"
#include "Support/TextSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace FileDialogClose {

using namespace EditorTest;
using namespace std::chrono_literals;

enum class Menu { Import, Export };
enum class Closed { Editor, MainWindow };

struct FileDialogCloseRow {
    const char* name;
    Menu menu;
    Closed closed;
};

const FileDialogCloseRow kRows[] = {
    {"ImportEditorClosed", Menu::Import, Closed::Editor},
    {"ImportProgramExit", Menu::Import, Closed::MainWindow},
    {"ExportEditorClosed", Menu::Export, Closed::Editor},
    {"ExportProgramExit", Menu::Export, Closed::MainWindow},
};

// The X server's top-level windows, the topmost first (xwininfo lists the
// root's children so; no window manager reparents them). Any thread.
std::vector<std::uint64_t> Stacking()
{
    const TestSupport::ToolResult result = TestSupport::RunTool({"xwininfo", "-root", "-children"});
    std::vector<std::uint64_t> ids;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find("0x");
        if (at == std::string::npos || line.find("children") != std::string::npos)
            continue;
        ids.push_back(std::stoull(line.substr(at), nullptr, 16));
    }
    return ids;
}

WideString WidePath(const std::string& utf8)
{
    WideString text;
    ConvertUtf8ToWide(text, utf8.c_str(), static_cast<std::int32_t>(utf8.size()));
    return text;
}

bool IsAbove(std::uint64_t upper, std::uint64_t lower)
{
    const std::vector<std::uint64_t> ids = Stacking();
    const auto a = std::find(ids.begin(), ids.end(), upper);
    const auto b = std::find(ids.begin(), ids.end(), lower);
    return a != ids.end() && b != ids.end() && a < b;
}

class FileDialogOwnerClose : public EditorAppFixture, public ::testing::WithParamInterface<FileDialogCloseRow> {
protected:
    static void SetUpTestSuite() { sSuite.StartWithConfigFolders("kwfiledialogclose", 1280, 1024); }

    void TearDown() override
    {
        if (mCloser.joinable())
            mCloser.join();
        if (app) {
            app->boxes.answers = {7, 7, 7, 7};
            if (const RCPtr<LAppEditDlg> open = GetOpenAppEditor())
                open->RequestClose();
            Pump(150ms);
        }
        EditorAppFixture::TearDown();
    }

    static LTextBox* NameBox(const RCPtr<LAppEditDlg>& editor)
    {
        const RCPtr<LControl> panel = TestSupport::FindControlByName(RCPtr<LControl>(editor.Get()), u"panelAppName");
        return panel ? TestSupport::FindControlAs<LTextBox>(panel, u"textBox") : nullptr;
    }
    // The menu entry's activation, as the editor's main menu posts it.
    static void Activate(const RCPtr<LAppEditDlg>& editor, Menu menu)
    {
        auto* bar = TestSupport::FindControlAs<LMainMenu>(RCPtr<LControl>(editor.Get()), u"mainMenu");
        ASSERT_NE(bar, nullptr);
        const RCPtr<LMenuDescriptor> edit = bar->GetItemAt(1);
        ASSERT_TRUE(edit);
        const bool import = menu == Menu::Import;
        editor->GetRootWindow()->Notify(ConstRCPtr<LNotification>(LNotification::Create(
            import ? u"NID_MENU_IMPORT_STRING_TABLES" : u"NID_MENU_GOTO_STRING_TABLE_EDITOR",
            RCPtr<LRefCountedObject>(LMenuActivationParam::Create(edit, import ? 2 : 0).Get()))));
    }
    std::size_t Questions() const
    {
        return static_cast<std::size_t>(std::count_if(app->boxes.shown.begin(), app->boxes.shown.end(),
                                                      [](const auto& box) { return box.caption == "Save Changes"; }));
    }

    std::thread mCloser;
};

TEST_P(FileDialogOwnerClose, TheCloseIsRefusedAndTheDialogStaysInFront)
{
    const FileDialogCloseRow& row = GetParam();
    const std::string test = TestSupport::SuiteAndTestName();
    const RCPtr<LAppEditDlg> editor = LAppEditDlg::Open();
    ASSERT_TRUE(editor);
    const RCPtr<LRootWindow> editorRoot = editor->GetRootWindow();
    ASSERT_TRUE(editorRoot);
    editorRoot->SetWindowRect({200, 40, 900, 760});
    Pump(300ms);
    LTextBox* name = NameBox(editor);
    ASSERT_NE(name, nullptr);
    name->SetTextEx(u"Edited Fixture", false);
    name->Validate();
    ASSERT_TRUE(editor->IsUnsaved()) << "the editor holds an edit";
    ASSERT_FALSE(editor->HasUnsavedImport());

    const std::string folder = TestSupport::MakeTempFolder("kw-sheets");
    ASSERT_FALSE(folder.empty());
    const std::string sheet = folder + "/sheet.ts8";
    const std::string written = folder + "/written.ts8";
    ASSERT_EQ(editor->ExportSpreadsheet(WidePath(sheet)), S_OK);
    TestSupport::FakeFileDialogs dialogs;
    dialogs.AnswerWhenReleased((row.menu == Menu::Import ? sheet : written) + "\n");
    // An answer for a question the fault would ask: Cancel keeps everything.
    app->boxes.answers = {2, 2};

    const std::uint64_t closedWindow = (row.closed == Closed::Editor ? editorRoot : MainRoot())->GetServices()
                                           ->GetWindowHandle();
    std::atomic<bool> raisedOverTheDialog{false};
    std::atomic<bool> dialogBackInFront{false};
    mCloser = std::thread([&, closedWindow] {
        // The dialog's window shows; the window to be closed is raised over
        // it, as a click on it would with a window manager.
        if (!TestSupport::WaitUntil([&] { return dialogs.ShownWindow() != 0; }, 20s)) {
            dialogs.Release();
            return;
        }
        const std::uint64_t shown = dialogs.ShownWindow();
        TestSupport::RunTool({"xdotool", "windowraise", std::to_string(closedWindow)});
        raisedOverTheDialog = TestSupport::WaitUntil([&] { return IsAbove(closedWindow, shown); }, 10s);
        TestSupport::Screenshot(test, "raised-over-the-dialog");
        TestSupport::SendDeleteWindow(closedWindow);
        dialogBackInFront = TestSupport::WaitUntil([&] { return IsAbove(shown, closedWindow); }, 10s);
        TestSupport::Screenshot(test, "after-the-close");
        dialogs.Release();
    });

    bool shownAfter = true;
    script->Then("the menu entry", [&] {
        Activate(editor, row.menu);
        shownAfter = LFileDialog::IsAnyShown();
    });
    const bool ran = TestSupport::RunUntil([&] { return script->Done(); }, 40s);
    mCloser.join();
    ASSERT_TRUE(ran) << script->Waiting();
    Pump(300ms);

    EXPECT_FALSE(shownAfter) << "the dialog has ended";
    EXPECT_TRUE(raisedOverTheDialog) << "the closed window was raised over the dialog";
    EXPECT_TRUE(dialogBackInFront) << "the refused close brought the dialog to the front";
    EXPECT_EQ(Questions(), 0u) << "the refused close asked nothing";
    ASSERT_EQ(GetOpenAppEditor().Get(), editor.Get()) << "the editor stays open";
    EXPECT_FALSE(app->IsExiting());
    EXPECT_FALSE(Platform::EventLoop::IsQuitRequested());
    EXPECT_TRUE(editor->IsUnsaved()) << "the edit is still there";
    const std::string title = Utf8(editor->MakeTitle());
    EXPECT_NE(title.find("Edited Fixture(*)"), std::string::npos) << title;
    if (row.menu == Menu::Import) {
        EXPECT_TRUE(editor->HasUnsavedImport()) << "the import is marked unsaved";
        ASSERT_FALSE(app->boxes.shown.empty());
        EXPECT_EQ(app->boxes.shown.back().caption, "Load Localization Spreadsheet");
    } else {
        EXPECT_FALSE(editor->HasUnsavedImport());
        EXPECT_TRUE(std::filesystem::exists(written)) << "the export was written";
        EXPECT_TRUE(app->boxes.shown.empty()) << app->boxes.shown.front().caption;
    }
    TestSupport::ShootRootWindow(editorRoot, test, "after-the-dialog");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FileDialogOwnerClose, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FileDialogCloseRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace FileDialogClose
