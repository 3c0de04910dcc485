// No window closes under a file dialog. The application editor holds an
// unsaved edit and runs its import or export dialog, a program of its own
// that waits for the test (FakeFileDialogs::AnswerWhenReleased) and shows a
// window. While it is up, the window manager closes the editor, or the main
// window, which asks for the program's exit: the close is refused, nothing
// is asked, and the dialog comes back to the front after the test raised
// the closed window over it. A click on the editor brings it back too. Once the dialog answers, the import is applied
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
#include "Platform/Graphics/Surface.h"
#include "Support/EditorDriver.h"
#include "Support/OtherClientWindow.h"
#include "Support/TextSupport.h"
#include "Support/XInputState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace FileDialogClose {

using namespace EditorTest;
using namespace std::chrono_literals;

enum class Menu { Import, Export };
enum class Closed { Editor, MainWindow };
// The window manager's close, or a click on the window (which a window
// manager would answer by raising it over the dialog).
enum class Act { Close, Click };

struct FileDialogCloseRow {
    const char* name;
    Menu menu;
    Closed closed;
    Act act = Act::Close;
};

const FileDialogCloseRow kRows[] = {
    {"ImportEditorClosed", Menu::Import, Closed::Editor},
    {"ImportProgramExit", Menu::Import, Closed::MainWindow},
    {"ImportEditorClicked", Menu::Import, Closed::Editor, Act::Click},
    {"ExportEditorClosed", Menu::Export, Closed::Editor},
    {"ExportProgramExit", Menu::Export, Closed::MainWindow},
};

WideString WidePath(const std::string& utf8)
{
    WideString text;
    ConvertUtf8ToWide(text, utf8.c_str(), static_cast<std::int32_t>(utf8.size()));
    return text;
}

bool IsAbove(std::uint64_t upper, std::uint64_t lower)
{
    const std::vector<std::uint64_t> ids = TestSupport::Stacking();
    const auto a = std::find(ids.begin(), ids.end(), upper);
    const auto b = std::find(ids.begin(), ids.end(), lower);
    return a != ids.end() && b != ids.end() && a < b;
}

// The application editor open with an edit of its name not yet saved, and
// a thread of the test's own that closes windows; each test's editor is
// closed, unsaved, at its end.
class EditedAppEditorFixture : public EditorAppFixture {
protected:
    void TearDown() override
    {
        if (mCloser.joinable())
            mCloser.join();
        if (app) {
            app->realBoxes = false;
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
    // The editor at a place of its own, its name edited; null, with the
    // failure said, when it cannot be.
    RCPtr<LAppEditDlg> OpenEditedEditor()
    {
        const RCPtr<LAppEditDlg> editor = LAppEditDlg::Open();
        if (!editor || !editor->GetRootWindow()) {
            ADD_FAILURE() << "the application editor did not open";
            return nullptr;
        }
        editor->GetRootWindow()->SetWindowRect({200, 40, 900, 760});
        Pump(300ms);
        LTextBox* name = NameBox(editor);
        if (name == nullptr) {
            ADD_FAILURE() << "the editor has no name box";
            return nullptr;
        }
        name->SetTextEx(u"Edited Fixture", false);
        name->Validate();
        if (!editor->IsUnsaved()) {
            ADD_FAILURE() << "the editor does not hold the edit";
            return nullptr;
        }
        return editor;
    }

    std::thread mCloser;
};

class FileDialogOwnerClose : public EditedAppEditorFixture,
                             public ::testing::WithParamInterface<FileDialogCloseRow> {
protected:
    static void SetUpTestSuite() { sSuite.StartWithConfigFolders("kwfiledialogclose", 1280, 1024); }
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
};

TEST_P(FileDialogOwnerClose, TheCloseIsRefusedAndTheDialogStaysInFront)
{
    const FileDialogCloseRow& row = GetParam();
    const std::string test = TestSupport::SuiteAndTestName();
    const RCPtr<LAppEditDlg> editor = OpenEditedEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LRootWindow> editorRoot = editor->GetRootWindow();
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
        if (row.act == Act::Close)
            TestSupport::SendDeleteWindow(closedWindow);
        else
            TestSupport::RunTool({"xdotool", "mousemove", "--window", std::to_string(closedWindow), "120", "200",
                                  "click", "1"});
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

// --- A close while the question is up -----------------------------------------------------------

// The program's own message boxes, shown on the screen: the Yes/No/Cancel
// question at the editor's close. While it is up the designer clicks the
// editor, which comes over the question, and closes it again. The close is
// refused: the question comes back to the front with the keyboard focus,
// one click on its Cancel answers it, and nothing is asked again.
class QuestionOwnerClose : public EditedAppEditorFixture {
protected:
    static void SetUpTestSuite() { sSuite.StartWithConfigFolders("kwquestionclose", 1280, 1024); }
};

// The question's window once it shows; 0 when none. Any thread.
std::uint64_t QuestionWindow()
{
    const TestSupport::ToolResult tree = TestSupport::RunTool({"xwininfo", "-root", "-children"});
    std::istringstream lines(tree.output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find("0x");
        if (at != std::string::npos && line.find("\"Save Changes\":") != std::string::npos)
            return std::stoull(line.substr(at), nullptr, 16);
    }
    return 0;
}

// The middle of the box's last button (its buttons run Yes, No, Cancel from
// the left), found in a picture of the box by the buttons' own colour; false
// when none is seen.
bool LastButtonOf(const std::string& picture, int& x, int& y)
{
    const std::unique_ptr<Platform::Surface> surface = Platform::ReadPngFile(picture.c_str());
    if (surface == nullptr)
        return false;
    const auto isButton = [&](int px, int py) {
        const std::uint32_t p = surface->Pixels()[static_cast<std::int64_t>(py) * (surface->Stride() / 4) + px];
        const int r = (p >> 16) & 0xFF;
        const int g = (p >> 8) & 0xFF;
        const int b = p & 0xFF;
        return std::abs(r - 105) <= 4 && std::abs(g - 102) <= 4 && std::abs(b - 99) <= 4;
    };
    int bestRow = -1;
    int bestCount = 0;
    for (int row = surface->Height() / 2; row < surface->Height(); ++row) {
        int count = 0;
        for (int column = 0; column < surface->Width(); ++column)
            count += isButton(column, row) ? 1 : 0;
        if (count > bestCount) {
            bestCount = count;
            bestRow = row;
        }
    }
    if (bestRow < 0)
        return false;
    int end = surface->Width() - 1;
    while (end >= 0 && !isButton(end, bestRow))
        --end;
    int start = end;
    while (start > 0 && isButton(start - 1, bestRow))
        --start;
    x = (start + end) / 2;
    y = bestRow;
    return end >= 0;
}

TEST_F(QuestionOwnerClose, AfterARefusedCloseOneClickOnCancelAnswersTheQuestion)
{
    const std::string test = TestSupport::SuiteAndTestName();
    const RCPtr<LAppEditDlg> editor = OpenEditedEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LRootWindow> editorRoot = editor->GetRootWindow();
    app->realBoxes = true;

    const std::uint64_t editorWindow = editorRoot->GetServices()->GetWindowHandle();
    std::atomic<bool> done{false};
    std::atomic<int> turns{0};
    bool questionShown = false;
    bool questionInFront = false;
    bool cancelFound = false;
    bool answered = false;
    bool askedAgain = false;
    mCloser = std::thread([&] {
        TestSupport::SendDeleteWindow(editorWindow);
        questionShown = TestSupport::WaitUntil([] { return QuestionWindow() != 0; }, 20s);
        const std::uint64_t question = QuestionWindow();
        if (questionShown) {
            TestSupport::Screenshot(test, "question");
            // The designer clicks the editor behind the question and closes
            // it again.
            TestSupport::RunTool({"xdotool", "windowraise", std::to_string(editorWindow)});
            TestSupport::RunTool({"xdotool", "windowfocus", std::to_string(editorWindow)});
            TestSupport::SendDeleteWindow(editorWindow);
            questionInFront = TestSupport::WaitUntil(
                [&] { return IsAbove(question, editorWindow) && TestSupport::FocusedWindow() == question; }, 5s);
            TestSupport::Screenshot(test, "close-refused");
            // Left behind, the question is raised by the test, so that the
            // click that follows can reach it.
            if (!questionInFront)
                TestSupport::RunTool({"xdotool", "windowraise", std::to_string(question)});
            const std::string picture = TestSupport::Screenshot(test, "question-before-the-click", question);
            int x = 0;
            int y = 0;
            cancelFound = !picture.empty() && LastButtonOf(picture, x, y);
            if (cancelFound)
                TestSupport::RunTool({"xdotool", "mousemove", "--window", std::to_string(question), std::to_string(x),
                                      std::to_string(y), "click", "1"});
            answered = TestSupport::WaitUntil([] { return QuestionWindow() == 0; }, 5s);
            // The loop's turns after the box: the close queued while it was
            // up is handled in the first, which either asks again (the turn
            // then waits in the box) or lets the turns go on.
            const int turnsBefore = turns.load();
            TestSupport::WaitUntil([&] { return QuestionWindow() != 0 || turns.load() >= turnsBefore + 5; }, 20s);
            askedAgain = QuestionWindow() != 0;
            if (askedAgain)
                TestSupport::Screenshot(test, "asked-again");
        }
        // Whatever is still asked is cancelled with Escape, so that the
        // program goes on.
        for (int i = 0; i < 5; ++i) {
            const std::uint64_t left = QuestionWindow();
            if (left == 0)
                break;
            TestSupport::RunTool({"xdotool", "windowraise", std::to_string(left)});
            TestSupport::RunTool({"xdotool", "windowfocus", "--sync", std::to_string(left)});
            TestSupport::RunTool({"xdotool", "key", "--window", std::to_string(left), "Escape"});
            TestSupport::WaitUntil([] { return QuestionWindow() == 0; }, 3s);
        }
        done = true;
    });
    const bool ended = TestSupport::RunUntil(
        [&] {
            ++turns;
            return done.load();
        },
        90s);
    mCloser.join();
    ASSERT_TRUE(ended);
    Pump(300ms);
    app->realBoxes = false;

    EXPECT_TRUE(questionShown) << "the close asked the question";
    EXPECT_TRUE(questionInFront) << "the refused close brought the question to the front with the focus";
    EXPECT_TRUE(cancelFound) << "the question's Cancel was seen";
    EXPECT_TRUE(answered) << "one click on Cancel answered the question";
    EXPECT_FALSE(askedAgain) << "the refused close asked again";
    EXPECT_EQ(std::count_if(app->boxes.shown.begin(), app->boxes.shown.end(),
                            [](const auto& box) { return box.caption == "Save Changes"; }),
              1);
    EXPECT_EQ(GetOpenAppEditor().Get(), editor.Get()) << "Cancel keeps the editor open";
    EXPECT_TRUE(editor->IsUnsaved());
    TestSupport::ShootRootWindow(editorRoot, test, "after-cancel");
}

// --- A key held when the question appears -----------------------------------------------------

// The designer holds Return down in another program's window, comes to the
// editor with it still held and closes the editor: the question at the
// close (Yes, which saves, takes Return) takes the keyboard focus from the
// editor while the key is held and the server repeats it. The key went
// down before the question was there, so neither it nor its repeats answer
// it; let go, Escape answers Cancel, and the description on disk is as it
// was.
TEST_F(QuestionOwnerClose, AReturnHeldWhenTheQuestionAppearsDoesNotAnswerIt)
{
    const std::string test = TestSupport::SuiteAndTestName();
    const TestSupport::OtherClientWindow other(20, 20, Pumper());
    ASSERT_NE(other.Id(), 0u);
    const RCPtr<LAppEditDlg> editor = OpenEditedEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LRootWindow> editorRoot = editor->GetRootWindow();
    const auto readDescription = [this] {
        std::ifstream file(root->Path("AppSkins/Application.dsc"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    const std::string saved = readDescription();
    ASSERT_FALSE(saved.empty());
    app->realBoxes = true;

    const std::uint64_t editorWindow = editorRoot->GetServices()->GetWindowHandle();
    std::atomic<bool> done{false};
    bool questionShown = false;
    bool questionFocused = false;
    bool answeredWhileHeld = false;
    bool upAfterRelease = false;
    mCloser = std::thread([&] {
        // The server's own repeat, as a desktop has it: after 300 ms, 25 a
        // second.
        TestSupport::RunTool({"xset", "r", "on", "r", "rate", "300", "25"});
        other.Focus();
        TestSupport::RunTool({"xdotool", "keydown", "Return"});
        TestSupport::RunTool({"xdotool", "windowfocus", "--sync", std::to_string(editorWindow)});
        TestSupport::SendDeleteWindow(editorWindow);
        questionShown = TestSupport::WaitUntil([] { return QuestionWindow() != 0; }, 20s);
        const std::uint64_t question = QuestionWindow();
        questionFocused = questionShown && TestSupport::WaitUntil([&] { return TestSupport::FocusedWindow() == question; }, 5s);
        TestSupport::Screenshot(test, "question-return-held");
        if (questionFocused) {
            // Held on: the repeats, a press and a release each, reach the
            // question every 40 ms.
            std::this_thread::sleep_for(1500ms);
            answeredWhileHeld = QuestionWindow() == 0;
            TestSupport::Screenshot(test, "return-held-on");
        }
        TestSupport::RunTool({"xdotool", "keyup", "Return"});
        std::this_thread::sleep_for(300ms);
        upAfterRelease = QuestionWindow() != 0;
        TestSupport::Screenshot(test, "return-let-go");
        // Escape, pressed in the question, answers Cancel; whatever is
        // still asked is cancelled so, so that the program goes on.
        for (int i = 0; i < 5; ++i) {
            const std::uint64_t left = QuestionWindow();
            if (left == 0)
                break;
            TestSupport::RunTool({"xdotool", "windowfocus", "--sync", std::to_string(left)});
            TestSupport::RunTool({"xdotool", "key", "--window", std::to_string(left), "Escape"});
            TestSupport::WaitUntil([] { return QuestionWindow() == 0; }, 3s);
        }
        done = true;
    });
    const bool ended = TestSupport::RunUntil([&] { return done.load(); }, 90s);
    mCloser.join();
    ASSERT_TRUE(ended);
    Pump(300ms);
    app->realBoxes = false;

    EXPECT_TRUE(questionShown) << "the close asked the question";
    EXPECT_TRUE(questionFocused) << "the question took the keyboard focus";
    EXPECT_FALSE(answeredWhileHeld) << "the held Return's repeats answered the question";
    EXPECT_TRUE(upAfterRelease) << "the question waited for a key pressed in it";
    EXPECT_EQ(GetOpenAppEditor().Get(), editor.Get()) << "Cancel keeps the editor open";
    EXPECT_TRUE(editor->IsUnsaved());
    EXPECT_TRUE(readDescription() == saved) << "the held Return saved the description";
    if (GetOpenAppEditor())
        TestSupport::ShootRootWindow(editorRoot, test, "after-cancel");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FileDialogOwnerClose, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FileDialogCloseRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace FileDialogClose
