// A window is never closed under its own dialog. With a small dialog of an
// editor open (the control editor's string-table and creation-parameter
// "Add...", the application editor's string-table "Add..." and its skin
// dialog), a close of the editor's window, as the window manager asks it
// (WM_DELETE_WINDOW from the X server), by Alt+F4 or by the window's own
// close command, is refused: the dialog comes to the front, the program goes
// on, and Cancel or OK then ends the dialog with its owner still open. The
// dialogs get real clicks and keys; no window manager runs, so the stacking
// is read from the X server.

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/SkinEditor/LAddEditAppSkinDlg.h"
#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/SkinEditor/LControlEditDlg.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LDialog.h"
#include "KWFramework/Controls/LTabControl.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"
#include "KWFramework/SkinEditor/Window/EditorWindowFixtures.h"
#include "Support/EditorDriver.h"
#include "Support/XInputState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace EditorTest;
using namespace std::chrono_literals;

namespace {

enum class Owner { ControlEditor, AppEditor };
enum class Close { WindowManager, AltF4, OwnCommand };
enum class End { Cancel, OK };

struct DialogRow {
    const char* name;
    Owner owner;
    // The panel of the owner that holds the button opening the dialog.
    const char16_t* panel;
    const char16_t* button;
    // The dialog's text field that OK needs filled: a child of the dialog,
    // and, for an editable combo, its text box.
    const char16_t* field;
    const char16_t* fieldBox;
};

// Each dialog is closed under its owner in every way, each ended by Cancel
// and by OK.
const DialogRow kDialogs[] = {
    {"ControlEditorStringTable", Owner::ControlEditor, u"strings", u"buttonAddStringTableEntry",
     u"comboTextBoxStringTableEntryID", u"textBox"},
    {"ControlEditorCreateParam", Owner::ControlEditor, u"createParamsEditPanel", u"buttonAddCreateParam",
     u"comboTextBoxParamID", u"textBox"},
    {"AppEditorStringTable", Owner::AppEditor, u"panelStringTable", u"buttonAddStringTableEntry",
     u"comboTextBoxStringTableEntryID", u"textBox"},
    {"AppEditorSkin", Owner::AppEditor, u"panelSkins", u"buttonAddSkin", u"textBoxSkinName", nullptr},
};
constexpr Close kCloses[] = {Close::WindowManager, Close::AltF4, Close::OwnCommand};
constexpr End kEnds[] = {End::Cancel, End::OK};

const char* CloseName(Close close)
{
    switch (close) {
    case Close::WindowManager:
        return "window-manager";
    case Close::AltF4:
        return "alt-f4";
    case Close::OwnCommand:
        return "own-close";
    }
    return "?";
}

// True when the first window is above the second on the screen.
bool IsAbove(const LRootWindow& upper, const LRootWindow& lower)
{
    const std::vector<std::uint64_t> ids = TestSupport::Stacking(TestSupport::Pumper());
    const auto a = std::find(ids.begin(), ids.end(), upper.GetServices()->GetWindowHandle());
    const auto b = std::find(ids.begin(), ids.end(), lower.GetServices()->GetWindowHandle());
    return a != ids.end() && b != ids.end() && a < b;
}

class DialogOwnerClose : public EditorAppFixture, public ::testing::WithParamInterface<DialogRow> {
protected:
    static void SetUpTestSuite() { sSuite.StartWithConfigFolders("kwdialogowner", 1600, 1024); }

    void TearDown() override
    {
        if (app) {
            app->boxes.answers = {7, 7, 7, 7};
            CloseAllControlEditors();
            Pump(150ms);
            if (const RCPtr<LAppEditDlg> open = GetOpenAppEditor())
                open->RequestClose();
            Pump(150ms);
        }
        mOwner = nullptr;
        if (mExitRequests)
            mExitRequests->UnregisterFromAllDistributors();
        mExitRequests = nullptr;
        EditorAppFixture::TearDown();
    }

    // The owner's window opened and placed, the control editor on its
    // class tab; the dialog's button in it, or null. The application
    // editor is open in both cases: the program's exit asks it.
    LButton* OpenOwner(const DialogRow& row)
    {
        const RCPtr<LAppEditDlg> appEditor = LAppEditDlg::Open();
        if (!appEditor)
            return nullptr;
        RCPtr<LControl> owner(appEditor.Get());
        if (row.owner == Owner::ControlEditor) {
            const RCPtr<LApplicationDescriptor>& description = factory->GetApplicationDescriptor();
            const RCPtr<LControlDescriptor> main =
                factory->FindTopLevelDescriptor(u"mainControl", description->mAppSkins.GetAt(0).Get());
            const RCPtr<LControlEditDlg> editor =
                LControlEditDlg::OpenForDescriptor(main, StringArray{WideString(u"Default")});
            if (!editor)
                return nullptr;
            auto* tabs = dynamic_cast<LTabControl*>(editor->GetChild(u"tabControl").Get());
            if (tabs == nullptr || tabs->SelectTab(WideString(u"class")) < 0)
                return nullptr;
            owner = RCPtr<LControl>(editor.Get());
        }
        mOwner = owner->GetRootWindow();
        if (!mOwner)
            return nullptr;
        mOwner->SetWindowRect({560, 40, 900, 760});
        Pump(300ms);
        const RCPtr<LControl> panel = TestSupport::FindControlByName(owner, row.panel);
        return panel ? TestSupport::FindControlAs<LButton>(panel, row.button) : nullptr;
    }

    bool OwnerOpen() const
    {
        const std::vector<LRootWindow*>& windows = GetRootWindows();
        OSWindow* window = OSWindow::FromRootWindow(mOwner.Get());
        return std::find(windows.begin(), windows.end(), mOwner.Get()) != windows.end() && window != nullptr &&
               window->GetNative().IsVisible() && mOwner->GetRootControl();
    }
    bool ProgramRunning() const { return !app->IsExiting() && !Platform::EventLoop::IsQuitRequested(); }

    RCPtr<LRootWindow> mOwner;
    // The exit requests the program hears, beside it on the main queue.
    RCPtr<NotificationCounter> mExitRequests;
};

TEST_P(DialogOwnerClose, TheCloseIsRefusedAndTheDialogComesToTheFront)
{
    const DialogRow& row = GetParam();
    LButton* add = OpenOwner(row);
    ASSERT_NE(add, nullptr) << "the owner and its button";
    mExitRequests = RCPtr<NotificationCounter>(new NotificationCounter());
    mExitRequests->RegisterWithDistributor(RCPtr<LNotificationDistributor>(GetMainNotificationQueue().Get()),
                                           u"NID_APP_EXIT_REQ");
    int round = 0;
    for (const Close close : kCloses) {
        for (const End end : kEnds) {
            const std::string what = std::string(CloseName(close)) + (end == End::OK ? "-ok" : "-cancel");
            SCOPED_TRACE(what);
            ++round;
            const std::set<LRootWindow*> before(GetRootWindows().begin(), GetRootWindows().end());
            RCPtr<LRootWindow> dialogRoot;
            const auto dialogShows = [&] {
                for (LRootWindow* each : GetRootWindows()) {
                    OSWindow* shown = OSWindow::FromRootWindow(each);
                    if (before.count(each) == 0 && dynamic_cast<LDialog*>(each->GetRootControl().Get()) != nullptr &&
                        shown != nullptr && shown->GetNative().IsVisible()) {
                        dialogRoot = RCPtr<LRootWindow>(each);
                        return true;
                    }
                }
                return false;
            };
            bool ownedByTheEditor = false;
            bool runningAfterTheClose = false;
            bool ownerOpenAfterTheClose = false;
            // From the first OK on, the owner holds an edit (the entry or
            // the skin added): a refused close asks nothing all the same.
            std::size_t questionsBefore = 0;
            std::size_t questionsAfter = 0;
            LTextBox* field = nullptr;
            const std::string typed = "probe_" + std::to_string(round);

            script->SetDeadline(std::chrono::steady_clock::now() + 30s, [&] {
                // The dialog's loop ends, so that the case fails instead of
                // waiting for ever.
                if (dialogRoot)
                    dialogRoot->EndModal(2);
            });
            script->Then("the dialog shows", [&] {
                ownedByTheEditor = dialogRoot->GetParentRootWindow() == mOwner;
                questionsBefore = app->boxes.shown.size();
                EditorAppFixture::Shoot(dialogRoot, what + "-dialog");
                // The owner raised over its dialog: the refusal must bring
                // the dialog back up.
                TestSupport::RunTool({"xdotool", "windowraise", TestSupport::XWindowId(*mOwner)}, Pumper());
            }, dialogShows);
            script->Then("the owner is above its dialog", [&] {
                switch (close) {
                case Close::WindowManager:
                    TestSupport::SendDeleteWindow(mOwner->GetServices()->GetWindowHandle());
                    break;
                case Close::AltF4:
                    // The keyboard focus on the owner, as a window manager
                    // gives it to a window clicked on.
                    TestSupport::RunTool({"xdotool", "windowfocus", "--sync", TestSupport::XWindowId(*mOwner)},
                                         Pumper());
                    TestSupport::RunTool({"xdotool", "key", "alt+F4"}, Pumper());
                    break;
                case Close::OwnCommand:
                    // The application editor's close as the program's exit
                    // asks it; a control editor's as its frame's close.
                    if (row.owner == Owner::AppEditor)
                        GetOpenAppEditor()->RequestClose();
                    else
                        mOwner->RequestClose();
                    break;
                }
            }, [&] { return IsAbove(*mOwner, *dialogRoot); });
            script->Then("the dialog came to the front", [&] {
                runningAfterTheClose = ProgramRunning();
                ownerOpenAfterTheClose = OwnerOpen();
                questionsAfter = app->boxes.shown.size();
                // The screen once the raised dialog has painted again.
                OSWindow::FromRootWindow(dialogRoot.Get())->RedrawWindow();
                TestSupport::PumpFor(100ms);
                EXPECT_FALSE(TestSupport::Screenshot(TestName(), what + "-refused", 0, Pumper()).empty());
                const RCPtr<LControl> dialog = dialogRoot->GetRootControl();
                if (end == End::Cancel) {
                    if (auto* cancel = TestSupport::FindControlAs<LButton>(dialog, u"buttonCancel"))
                        TestSupport::PushClickOn(*cancel);
                    return;
                }
                const RCPtr<LControl> holder = dialog->GetChild(row.field);
                field = row.fieldBox != nullptr ? TestSupport::FindControlAs<LTextBox>(holder, row.fieldBox)
                                                : dynamic_cast<LTextBox*>(holder.Get());
                if (field != nullptr)
                    TestSupport::PushClickOn(*field);
            }, [&] { return IsAbove(*dialogRoot, *mOwner); });
            if (end == End::OK) {
                script->Then("the field has the focus",
                             [&] { TestSupport::PushText(TestSupport::SdlWindowId(*dialogRoot), typed); },
                             [&] { return field != nullptr && field->HasFocus(); });
                script->Then("the text is typed", [&] {
                    if (auto* ok = TestSupport::FindControlAs<LButton>(dialogRoot->GetRootControl(), u"buttonOK"))
                        TestSupport::PushClickOn(*ok);
                }, [&] { return Utf8(field->GetText()) == typed; });
            }

            TestSupport::PushClickOn(*add);
            const bool ended = TestSupport::RunUntil(
                [&] {
                    return script->Done() && dialogRoot &&
                           std::find(GetRootWindows().begin(), GetRootWindows().end(), dialogRoot.Get()) ==
                               GetRootWindows().end();
                },
                40s);
            ASSERT_TRUE(ended) << "waiting for: " << script->Waiting() << "; exit requests " << mExitRequests->changes;
            ASSERT_FALSE(script->TimedOut()) << script->Waiting();
            Pump(150ms);
            EXPECT_TRUE(ownedByTheEditor) << "the dialog's owner is the editor";
            EXPECT_TRUE(runningAfterTheClose) << "the close left the program running";
            EXPECT_TRUE(ownerOpenAfterTheClose) << "the close left the owner open";
            EXPECT_EQ(questionsAfter, questionsBefore) << "the refused close asked nothing";
            EXPECT_TRUE(ProgramRunning()) << "the dialog's end left the program running";
            ASSERT_TRUE(OwnerOpen()) << "the dialog's end left its owner open";
            Shoot(mOwner, what + "-after");
            dialogRoot = nullptr;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogOwnerClose, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogRow>& info) { return std::string(info.param.name); });

} // namespace
