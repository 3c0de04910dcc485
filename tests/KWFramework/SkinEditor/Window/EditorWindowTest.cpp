// The editor's windows on the test's own X server, opened over a main
// window as the editor opens them: each small dialog through its modal loop
// with real input, and a window the editor skin cannot make.

#include "KWFramework/Application/ShellServices.h"
#include "KWFramework/SkinEditor/LAddEditControlDlg.h"
#include "KWFramework/SkinEditor/LAddEditCreateParamEntryDlg.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/SkinEditor/LAddEditStringTableEntryDlg.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/SkinEditor/LRenameSkinDlg.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"
#include "KWFramework/SkinEditor/Window/EditorWindowFixtures.h"
#include "Support/EditorDriver.h"

#include <memory>
#include <stdexcept>

using namespace EditorTest;
using namespace std::chrono_literals;

namespace {

// Stands in for a control class's creator and gives no control back: it leaves by the exception,
// so the reference it should return is never needed. The unnamed parameters are there to fit the
// type that RegisterControlClass takes.
RCPtr<LControl>& CreateThrowingWindow(RCPtr<LControl>&, const RCPtr<LControl>&, const RCPtr<LControlDescriptor>&,
                                      const RCPtr<LRootWindow>&)
{
    throw std::runtime_error("Runtime Error : the creator failed");
}

// The fixture's description with the editor skin, a main window made from
// its "mainControl", and the application's idle passes running.
class EditorWindows : public EditorAppFixture {
protected:
    // Google Test calls this once for each suite built on the class, so the EditorWindows tests
    // and the RenameDialogWindow runs each start sSuite for themselves, and the base's
    // TearDownTestSuite stops it. The base's SetUp fails if it is not running.
    static void SetUpTestSuite() { sSuite.StartWithConfigFolders("kweditorwin"); }

    void SetUp() override
    {
        EditorAppFixture::SetUp();
        // A failed ASSERT in the base's SetUp returns only from that function. Without this check
        // the next line could ask MainRoot() for the front of an empty window list.
        if (HasFatalFailure())
            return;
        // Puts the X keyboard focus on the main window before any dialog opens. With --sync the
        // tool returns only once the focus has changed, and the pump then gives the application
        // time to take the event.
        TestSupport::RunTool({"xdotool", "windowfocus", "--sync", TestSupport::XWindowId(*MainRoot())}, Pumper());
        Pump(100ms);
    }
    // The base's SetUp calls this after it has made the factory and before it creates the
    // application, so the class is known before any description that names it is used.
    void RegisterTestClasses(const RCPtr<LControlFactory>& testFactory) override
    {
        testFactory->RegisterControlClass(u"Test.Throwing", &CreateThrowingWindow);
    }

    // The dialog's window is shown and has been painted.
    static bool Showing(const RCPtr<LRootWindow>& dialogRoot)
    {
        // FromRootWindow may give null, which counts as not showing; the script's conditions can
        // therefore ask this on every idle pass.
        OSWindow* window = OSWindow::FromRootWindow(dialogRoot.Get());
        return window != nullptr && window->GetNative().IsVisible();
    }

    // Runs the dialog's modal loop with the script's steps; the loop's code.
    KWRESULT RunScripted(LDialog& dialog)
    {
        // The steps must be queued before this call, because RunModal comes back only when the
        // dialog's loop has ended. Each step names what it waits for, then gives its action, then
        // its condition; the action runs once the condition holds.
        const RCPtr<LRootWindow> dialogRoot = dialog.GetRootWindow();
        // A step that never comes true would keep the loop running for ever. After 20 seconds the
        // loop is ended with -1, a code no test here expects, and the lambda's own reference keeps
        // the root window alive until then.
        script->SetDeadline(std::chrono::steady_clock::now() + 20s, [dialogRoot] { dialogRoot->EndModal(-1); });
        const KWRESULT code = dialog.RunModal();
        // Also catches a dialog that ended before all its steps had run. It is an EXPECT because
        // Google Test's ASSERT macros return without a value and cannot be used in a function that
        // returns a code.
        EXPECT_TRUE(script->Done()) << "left waiting at: " << script->Waiting();
        return code;
    }
};

// --- A window the editor skin cannot make -------------------------------------------------

TEST_F(EditorWindows, AMissingDialogIsToldAndTheProgramRunsOn)
{
    EXPECT_FALSE(CreateEditorDialog(u"dialogNobodyMade", kFrameSystemMenu));
    // An ASSERT, since the next line reads the first recorded box. The box was answered from the
    // application's queue, as realBoxes is off, so nothing waits on the screen.
    ASSERT_EQ(app->boxes.shown.size(), 1u);
    EXPECT_NE(app->boxes.shown[0].text.find("\"dialogNobodyMade\""), std::string::npos) << app->boxes.shown[0].text;
    Pump(150ms);
    // The one window left is the main window. The pump before it gives a window that is being
    // closed time to leave the list.
    EXPECT_EQ(GetRootWindows().size(), 1u);
    EXPECT_FALSE(app->IsExiting());
    EXPECT_FALSE(Platform::EventLoop::IsQuitRequested());
    // The editor's windows still open afterwards.
    const RCPtr<LRootWindow> rename = CreateEditorDialog(u"dialogRenameSkin", kFrameSystemMenu);
    ASSERT_TRUE(rename);
    // This dialog never enters its modal loop; ending it is enough to make its window go, as the
    // count after the pump shows.
    rename->EndModal(0);
    Pump(150ms);
    EXPECT_EQ(GetRootWindows().size(), 1u);
}

// The window made for a control whose creator fails goes with the failure.
TEST_F(EditorWindows, AFailingCreatorLeavesNoWindowBehind)
{
    const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
    ASSERT_TRUE(skin);
    RCPtr<LControlDescriptor> descriptor(new LControlDescriptor(u"Test.Throwing", u"dialogThrowing", skin.Get()));
    descriptor->SetLayoutDescriptor(FixedLayout(0, 0, 200, 100));
    descriptor->SetSkin(RCPtr<LSkinDescriptor>(new LSkinDescriptor(u"Skin", u"Test.Throwing", nullptr)));
    // CreateEditorDialog gets nothing but a name, so the description has to be in the editor
    // skin's own list. The lookup then succeeds, unlike for the missing dialog above, and the
    // failure comes from the creator of Test.Throwing.
    skin->GetControlDescriptors().Add(descriptor);

    EXPECT_FALSE(CreateEditorDialog(u"dialogThrowing", kFrameSystemMenu));
    ASSERT_EQ(app->boxes.shown.size(), 1u);
    EXPECT_NE(app->boxes.shown[0].text.find("\"dialogThrowing\""), std::string::npos);
    Pump(150ms);
    EXPECT_EQ(GetRootWindows().size(), 1u) << "the hidden window of the failed control is gone";
    EXPECT_FALSE(app->IsExiting());
}

// --- Rename ---------------------------------------------------------------------------------

struct RenameRun {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores; the
    // picture of the dialog is named after it too.
    const char* name;
    const char16_t* kind;
    // When set, the branch options are shown, the script ticks the check box, and the mode read
    // back must be 1 instead of 0.
    bool branch;
    // The whole text the name box must hold after the typing, so nothing of an earlier name may be
    // left in it.
    const char* typed;
    // Any value but "OK" and "Cancel" sends the window's delete message.
    const char* closeWith; // "OK", "Cancel", "close box"
    // What the modal loop returns: 1 for OK, 2 for Cancel and for the close box alike.
    KWRESULT code;
    const char* caption;
};

class RenameDialogWindow : public EditorWindows, public ::testing::WithParamInterface<RenameRun> {};

// Queues the user's actions first, then runs the loop that plays them. The queued lambdas hold the
// locals by reference, which works because the loop runs and ends inside this function.
TEST_P(RenameDialogWindow, RunsModallyWithRealInput)
{
    const RenameRun& run = GetParam();
    const RCPtr<LRootWindow> dialogRoot = CreateEditorDialog(u"dialogRenameSkin", kFrameSystemMenu);
    ASSERT_TRUE(dialogRoot);
    // Held: the values stay readable after the window has gone.
    const RCPtr<LRenameSkinDlg> dialog(dynamic_cast<LRenameSkinDlg*>(dialogRoot->GetRootControl().Get()));
    ASSERT_TRUE(dialog);
    StringArray existing;
    // The list holds the name being changed, "Back", and one other. None of the typed names is in
    // it, so no run meets a duplicate.
    existing.Add(WideString(u"Back"));
    existing.Add(WideString(u"Grey"));
    dialog->SetupForRename(WideString(run.kind), u"Back", existing);
    if (run.branch)
        dialog->ShowBranchOptions(true);
    auto* newName = dynamic_cast<LTextBox*>(dialog->GetChild(u"textBoxNewSkinName").Get());
    auto* ok = dynamic_cast<LButton*>(dialog->GetChild(u"buttonOK").Get());
    auto* cancel = dynamic_cast<LButton*>(dialog->GetChild(u"buttonCancel").Get());
    auto* branch = dynamic_cast<LButton*>(dialog->GetChild(u"buttonBranchToNewSkin").Get());
    // The steps below use these pointers without a check of their own, so a control missing from
    // the skin has to stop the test here.
    ASSERT_TRUE(newName && ok && cancel && branch);
    const std::uint32_t sdl = TestSupport::SdlWindowId(*dialogRoot);
    std::string title;

    // The title is read during the loop because the native window is gone once the loop has ended.
    script->Then("the dialog shows", [&] {
        title = OSWindow::FromRootWindow(dialogRoot.Get())->GetNative().GetTitle();
        TestSupport::PushClickOn(*newName);
    }, [&] { return Showing(dialogRoot); });
    // Typed text goes to the control that has the focus, so the step waits until the click has
    // moved it to the name box.
    script->Then("the name box has the focus", [&] { TestSupport::PushText(sdl, run.typed); },
                 [&] { return newName->HasFocus(); });
    if (run.branch)
        // On its box: the rest of a check box is transparent to the pointer.
        script->Then("the name is typed", [&] { TestSupport::PushClickOn(*branch, PointT<int>{7, 10}); },
                     [&] { return Utf8(newName->GetText()) == run.typed; });
    // The name alone is not enough for a branch run: it is already complete when the check box is
    // clicked. Without the IsOn() part the dialog could be closed before that click had been
    // handled.
    script->Then("the input is taken", [&] {
        Shoot(dialogRoot, run.name);
        const std::string close = run.closeWith;
        if (close == "OK")
            TestSupport::PushClickOn(*ok);
        else if (close == "Cancel")
            TestSupport::PushClickOn(*cancel);
        else
            TestSupport::SendDeleteWindow(dialogRoot->GetServices()->GetWindowHandle());
    }, [&] { return Utf8(newName->GetText()) == run.typed && (!run.branch || branch->IsOn()); });

    EXPECT_EQ(RunScripted(*dialog), run.code);
    EXPECT_EQ(title, run.caption);
    // Only a run ended by OK has values to read. The mode starts at -1 so that a call that leaves
    // it unset fails; "SkinBranchOk" must give "Dark" and 1, "VisualPartOk" gives "Front" and 0.
    if (run.code == 1) {
        WideString name;
        std::int32_t mode = -1;
        EXPECT_EQ(dialog->GetNewNameAndMode(name, mode), 0);
        EXPECT_EQ(Utf8(name), run.typed);
        EXPECT_EQ(mode, run.branch ? 1 : 0);
    }
    Pump(150ms);
    EXPECT_EQ(GetRootWindows().size(), 1u) << "the dialog's window goes when its loop ends";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RenameDialogWindow,
    ::testing::Values(RenameRun{"VisualPartOk", u"Visual Part", false, "Front", "OK", 1, "Rename Visual Part"},
                      RenameRun{"SkinBranchOk", u"Skin", true, "Dark", "OK", 1, "Rename/Branch Skin"},
                      RenameRun{"LookCancel", u"Look", false, "Other", "Cancel", 2, "Rename Look"},
                      RenameRun{"NonClientListCloseBox", u"NonClientList", false, "Frame", "close box", 2,
                                "Rename NonClientList"}),
    [](const ::testing::TestParamInfo<RenameRun>& info) { return std::string(info.param.name); });

// --- String-table entry -------------------------------------------------------------------

TEST_F(EditorWindows, TheEntryDialogTakesATypedEntry)
{
    const RCPtr<LRootWindow> dialogRoot = CreateEditorDialog(u"dialogAddEditStringTableEntry", kFrameSystemMenu);
    ASSERT_TRUE(dialogRoot);
    const RCPtr<LAddEditStringTableEntryDlg> dialog(
        dynamic_cast<LAddEditStringTableEntryDlg*>(dialogRoot->GetRootControl().Get()));
    ASSERT_TRUE(dialog);
    // The id is an editable combo, so its text box lies a level deeper and is searched for from
    // the root control down; the other controls are direct children.
    auto* idBox = TestSupport::FindControlAs<LTextBox>(dialogRoot->GetRootControl(), u"textBox");
    auto* value = dynamic_cast<LTextBox*>(dialog->GetChild(u"textBoxStringTableEntryValue").Get());
    auto* ok = dynamic_cast<LButton*>(dialog->GetChild(u"buttonOK").Get());
    ASSERT_TRUE(idBox && value && ok);
    const std::uint32_t sdl = TestSupport::SdlWindowId(*dialogRoot);
    script->Then("the dialog shows", [&] { TestSupport::PushClickOn(*idBox); }, [&] { return Showing(dialogRoot); });
    script->Then("the id box has the focus", [&] { TestSupport::PushText(sdl, "gui_id"); },
                 [&] { return idBox->HasFocus(); });
    // The click takes the focus from the id box, and that is when the id is validated. The
    // condition therefore still compares the text as typed, "gui_id", while the value read after
    // the loop is "GUI_ID".
    script->Then("the id is typed", [&] { TestSupport::PushClickOn(*value); },
                 [&] { return Utf8(idBox->GetText()) == "gui_id"; });
    // The C++ literal stands for eight typed characters, with a backslash and an n in the middle.
    // GetValues must turn that pair into one line break, giving seven.
    script->Then("the text box has the focus", [&] { TestSupport::PushText(sdl, "one\\ntwo"); },
                 [&] { return value->HasFocus(); });
    script->Then("the text is typed", [&] {
        Shoot(dialogRoot, "entry-typed");
        TestSupport::PushClickOn(*ok);
    }, [&] { return Utf8(value->GetText()) == "one\\ntwo"; });
    EXPECT_EQ(RunScripted(*dialog), 1);
    WideString id, text, help;
    EXPECT_EQ(dialog->GetValues(id, text, help), 0);
    EXPECT_EQ(Utf8(id), "GUI_ID") << "validated when the focus left the id";
    EXPECT_EQ(Utf8(text), "one\ntwo");
    Pump(150ms);
    EXPECT_EQ(GetRootWindows().size(), 1u);
}

TEST_F(EditorWindows, TheEntryDialogsCloseBoxCancels)
{
    const RCPtr<LRootWindow> dialogRoot = CreateEditorDialog(u"dialogAddEditStringTableEntry", kFrameSystemMenu);
    ASSERT_TRUE(dialogRoot);
    const RCPtr<LAddEditStringTableEntryDlg> dialog(
        dynamic_cast<LAddEditStringTableEntryDlg*>(dialogRoot->GetRootControl().Get()));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->SetupForEdit(u"APP_TITLE", u"Fixture", u"The window title"), 0);
    std::string title;
    script->Then("the dialog shows", [&] {
        title = OSWindow::FromRootWindow(dialogRoot.Get())->GetNative().GetTitle();
        Shoot(dialogRoot, "entry-edit");
        TestSupport::SendDeleteWindow(dialogRoot->GetServices()->GetWindowHandle());
    }, [&] { return Showing(dialogRoot); });
    // The close box must give the same code as Cancel, even with the dialog filled for editing.
    EXPECT_EQ(RunScripted(*dialog), 2);
    EXPECT_EQ(title, "Edit String Table Entry");
    Pump(150ms);
    EXPECT_EQ(GetRootWindows().size(), 1u);
}

// --- Child control --------------------------------------------------------------------------

TEST_F(EditorWindows, TheChildDialogTakesANameOfLettersAndDigits)
{
    const RCPtr<LRootWindow> dialogRoot = CreateEditorDialog(u"dialogAddEditChildControl", kFrameSystemMenu);
    ASSERT_TRUE(dialogRoot);
    const RCPtr<LAddEditControlDlg> dialog(dynamic_cast<LAddEditControlDlg*>(dialogRoot->GetRootControl().Get()));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->SetupForEdit(u"Framework.Label", u"labelTitle"), 0);
    EXPECT_EQ(dialog->SelectSkin(u"Fixture.Label"), 0);
    StringArray existing;
    existing.Add(WideString(u"labelTitle"));
    existing.Add(WideString(u"buttonApply"));
    dialog->SetExistingNames(existing);
    auto* name = dynamic_cast<LTextBox*>(dialog->GetChild(u"textBoxControlName").Get());
    auto* ok = dynamic_cast<LButton*>(dialog->GetChild(u"buttonOK").Get());
    ASSERT_TRUE(name && ok);
    const std::uint32_t sdl = TestSupport::SdlWindowId(*dialogRoot);
    bool okAfterTakenName = true;
    script->Then("the dialog shows", [&] { TestSupport::PushClickOn(*name); }, [&] { return Showing(dialogRoot); });
    // End puts the caret behind the existing "labelTitle", so the typing adds to it. Of the four
    // characters " 2.x" the space and the dot are dropped, which leaves "labelTitle2x", the text
    // the last step waits for.
    script->Then("the name box has the focus", [&] {
        TestSupport::PushKey(sdl, SDLK_END);
        TestSupport::PushText(sdl, " 2.x");
    }, [&] { return name->HasFocus(); });
    // The skins of the class are more than the list's rows: its scroll bar
    // shows.
    const RCPtr<LControl> skins = dialog->GetChild(u"listBoxSkinName");
    const RCPtr<LControl> skinsBar = skins ? skins->GetChild(u"vBar") : RCPtr<LControl>();
    ASSERT_TRUE(skinsBar);
    bool skinsBarShown = false;
    // The button's state and the bar's width are read here, while the dialog is still open and
    // before the click on OK ends it. A width above zero counts as a shown scroll bar.
    script->Then("the name is typed", [&] {
        okAfterTakenName = ok->IsEnabled(true);
        skinsBarShown = skinsBar->GetBounds().width > 0.0;
        Shoot(dialogRoot, "child-typed");
        TestSupport::PushClickOn(*ok);
    }, [&] { return Utf8(name->GetText()) == "labelTitle2x"; });
    EXPECT_EQ(RunScripted(*dialog), 1);
    EXPECT_TRUE(okAfterTakenName);
    EXPECT_TRUE(skinsBarShown) << "the list of skins shows its scroll bar";
    WideString className, controlName, skin;
    EXPECT_EQ(dialog->GetClassAndName(className, controlName), 0);
    EXPECT_EQ(Utf8(className), "Framework.Label");
    EXPECT_EQ(Utf8(controlName), "labelTitle2x");
    EXPECT_EQ(dialog->GetSkinName(skin), 0);
    EXPECT_EQ(Utf8(skin), "Fixture.Label");
    Pump(150ms);
    EXPECT_EQ(GetRootWindows().size(), 1u);
}

// --- Creation parameter ----------------------------------------------------------------------

TEST_F(EditorWindows, TheParameterDialogTakesATypedStringParameter)
{
    const RCPtr<LRootWindow> dialogRoot = CreateEditorDialog(u"dialogAddEditCreateParam", kFrameSystemMenu);
    ASSERT_TRUE(dialogRoot);
    const RCPtr<LAddEditCreateParamEntryDlg> dialog(
        dynamic_cast<LAddEditCreateParamEntryDlg*>(dialogRoot->GetRootControl().Get()));
    ASSERT_TRUE(dialog);
    // Searched for inside the id combo and not in the whole dialog, because the number entry for
    // integer values has a child called "textBox" as well.
    auto* idBox = TestSupport::FindControlAs<LTextBox>(dialog->GetChild(u"comboTextBoxParamID"), u"textBox");
    auto* type = dynamic_cast<LComboBox*>(dialog->GetChild(u"comboBoxCreateParamType").Get());
    auto* value = dynamic_cast<LTextBox*>(dialog->GetChild(u"textBoxParamValue").Get());
    auto* ok = dynamic_cast<LButton*>(dialog->GetChild(u"buttonOK").Get());
    ASSERT_TRUE(idBox && type && value && ok);
    const std::uint32_t sdl = TestSupport::SdlWindowId(*dialogRoot);
    script->Then("the dialog shows", [&] {
        Shoot(dialogRoot, "param-new");
        TestSupport::PushClickOn(*idBox);
    }, [&] { return Showing(dialogRoot); });
    script->Then("the id box has the focus", [&] { TestSupport::PushText(sdl, "help_topic"); },
                 [&] { return idBox->HasFocus(); });
    // The type list opens below its box; the fourth row is "String".
    script->Then("the id is typed", [&] { TestSupport::PushClickOn(*type); },
                 [&] { return Utf8(idBox->GetText()) == "help_topic"; });
    // The list has to be open before its rectangle is of use. With rows 18 pixels high, the first
    // three cover 0 to 53, so 3 * 18 + 9 = 63 falls in the middle of the fourth, which is index 3.
    script->Then("the type list is open", [&] {
        const RCPtr<LListBox> list = type->GetListBox();
        const RectT<double> r = TestSupport::ClientRectOf(list.Get());
        TestSupport::PushClick(sdl, static_cast<int>(r.x + 20), static_cast<int>(r.y + 3 * 18 + 9));
    }, [&] { return type->IsDroppedDown(); });
    // Waits for the value box as well as for the selection: the box must be visible before a click
    // can reach it.
    script->Then("the type is chosen", [&] { TestSupport::PushClickOn(*value); },
                 [&] { return type->GetSelectedIndex() == 3 && value->GetLayout()->visible; });
    script->Then("the value box has the focus", [&] { TestSupport::PushText(sdl, "apply now"); },
                 [&] { return value->HasFocus(); });
    script->Then("the value is typed", [&] {
        Shoot(dialogRoot, "param-string");
        TestSupport::PushClickOn(*ok);
    }, [&] { return Utf8(value->GetText()) == "apply now"; });
    EXPECT_EQ(RunScripted(*dialog), 1);
    WideString id, text;
    std::int32_t valueType = -1;
    EXPECT_EQ(dialog->GetValues(id, text, valueType), 0);
    EXPECT_EQ(Utf8(id), "HELP_TOPIC");
    EXPECT_EQ(Utf8(text), "apply now");
    // The type comes back as the index of the chosen row, the same 3 the script waited for.
    EXPECT_EQ(valueType, 3);
    Pump(150ms);
    EXPECT_EQ(GetRootWindows().size(), 1u);
}

// --- The driver's file dialogs -------------------------------------------------------------

// The editor's panels that pick files run the platform's file dialogs; the
// tests answer them from a fake program.
TEST_F(EditorWindows, FileDialogsAreAnsweredByTheFakeProgram)
{
    TestSupport::FakeFileDialogs dialogs;
    RCPtr<LFileDialog> open(new LFileDialog(u"/images"));
    // No answer has been given to the fake program yet, so it acts as a user who cancels, and
    // ShowOpen reports that as a negative result.
    EXPECT_LT(open->ShowOpen(u"Images|*.png", u"png", u"Choose an Image", false), 0) << "cancelled";
    EXPECT_NE(dialogs.Arguments().find("--title=Choose an Image\n"), std::string::npos) << dialogs.Arguments();
    // The answer ends with a line break, as a program prints it; the path read back must come
    // without it.
    dialogs.Answer("/images/Stripe100.png\n");
    EXPECT_EQ(open->ShowOpen(u"Images|*.png", u"png", u"Choose an Image", false), S_OK);
    EXPECT_EQ(Utf8(open->GetFilePath()), "/images/Stripe100.png");
}

TEST_F(EditorWindows, TheParameterDialogShowsAnEditedIntegerInItsNumberEntry)
{
    const RCPtr<LRootWindow> dialogRoot = CreateEditorDialog(u"dialogAddEditCreateParam", kFrameSystemMenu);
    ASSERT_TRUE(dialogRoot);
    const RCPtr<LAddEditCreateParamEntryDlg> dialog(
        dynamic_cast<LAddEditCreateParamEntryDlg*>(dialogRoot->GetRootControl().Get()));
    ASSERT_TRUE(dialog);
    // Type 1 is the integer type here, and its value is given as text. The dialog must show it in
    // the number entry, so the test looks at that control's inner text box and not at
    // textBoxParamValue.
    EXPECT_EQ(dialog->SetupForEdit(u"REPEAT_DELAY", u"12", 1), 0);
    auto* entryText = TestSupport::FindControlAs<LTextBox>(dialog->GetChild(u"numericUpDownParamValueInt"), u"textBox");
    ASSERT_NE(entryText, nullptr);
    std::string shown;
    // The text is copied while the dialog is open and compared after the loop; closing by the
    // window's delete message leaves the entry untouched by any input.
    script->Then("the dialog shows", [&] {
        shown = Utf8(entryText->GetText());
        Shoot(dialogRoot, "param-integer");
        TestSupport::SendDeleteWindow(dialogRoot->GetServices()->GetWindowHandle());
    }, [&] { return Showing(dialogRoot); });
    EXPECT_EQ(RunScripted(*dialog), 2);
    EXPECT_EQ(shown, "12");
    Pump(150ms);
    EXPECT_EQ(GetRootWindows().size(), 1u);
}

} // namespace
