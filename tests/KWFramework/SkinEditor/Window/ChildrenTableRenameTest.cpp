// A child renamed in its parent's table with real input through the X
// server: the child's row clicked, Edit..., a new name typed into the
// dialog (and, in some cases, another skin picked), OK; then the window
// manager's close of the control editor, and the answer to its question.
// No puts the child back under its old name with the class and skin it
// had, in the description and the running main control, and the
// application editor's next save writes the old name; Yes saves the new
// one. The application editor is open, as saving goes through it.

#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/Controls/LComboMenu.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/SkinEditor/LAddEditControlDlg.h"
#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/SkinEditor/Window/ChildrenTableFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

using namespace EditorTest;
using namespace std::chrono_literals;

namespace {

// A child as a description holds it: its class and its skin's name.
using ChildKinds = std::map<std::string, std::pair<std::string, std::string>>;

class ChildRenamedInTheTable : public ChildrenTableWithAppEditor {
protected:
    void SetUp() override
    {
        ChildrenTableWithAppEditor::SetUp();
        if (HasFatalFailure())
            return;
        mSaves = RCPtr<NotificationCounter>(new NotificationCounter());
        ASSERT_NE(mSaves->RegisterWithDistributor(RCPtr<LNotificationDistributor>(GetMainNotificationQueue().Get()),
                                                  u"NID_APP_EDITS_EXPORTED"),
                  nullptr);
    }
    void TearDown() override
    {
        if (mSaves)
            mSaves->UnregisterFromAllDistributors();
        mSaves = nullptr;
        ChildrenTableWithAppEditor::TearDown();
    }

    // A click of the left button at that point of the window, as the X
    // server takes it from a pointer.
    static void XClickAt(const LRootWindow& window, PointT<int> at)
    {
        TestSupport::RunTool({"xdotool", "mousemove", "--window", TestSupport::XWindowId(window),
                              std::to_string(at.x), std::to_string(at.y), "click", "1"});
    }
    // A click in the middle of the control.
    static void XClickOn(const LControl& control)
    {
        const RectT<double> r = TestSupport::ClientRectOf(&control);
        XClickAt(*control.GetRootWindow(), {static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2)});
    }

    // mainControl's children in the description.
    static ChildKinds KindsOf(const LControlDescriptor& main)
    {
        ChildKinds kinds;
        if (!main.GetSkin() || !main.GetSkin()->GetSubControls())
            return kinds;
        const SubControlList& children = *main.GetSkin()->GetSubControls();
        for (std::uint32_t i = 0; i < children.GetCount(); ++i) {
            const RCPtr<LControlDescriptor>& child = children.GetAt(i);
            if (child)
                kinds[Utf8(child->GetInstanceName())] = {
                    Utf8(child->GetClassName()), child->GetSkin() ? Utf8(child->GetSkin()->GetSkinName()) : ""};
        }
        return kinds;
    }
    ChildKinds LiveKinds() { return KindsOf(*MainControl()); }
    // What a program started on the skin root reads of them.
    ChildKinds KindsOnDisk()
    {
        return ReadSaved<ChildKinds>(
            [](const LApplicationDescriptor&, const LControlDescriptor& main) { return KindsOf(main); });
    }
    // The names of the children of the main window's running mainControl.
    static std::vector<std::string> RunningNames()
    {
        std::vector<std::string> names;
        const RCPtr<LControl> running = MainRoot()->GetRootControl();
        if (!running)
            return names;
        const LControl::ChildControlList& children = running->GetChildren();
        for (std::uint32_t i = 0; i < children.GetCount(); ++i)
            if (children.GetAt(i))
                names.push_back(Utf8(children.GetAt(i)->GetName()));
        return names;
    }
    static bool Has(const std::vector<std::string>& names, const std::string& name)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // The child's row chosen with a click on its name, Edit..., the new
    // name typed into the dialog (and the skin picked, unless null), OK.
    void RenameByTheDialog(const std::string& what, const std::string& child, const std::string& renamed,
                           const char* skin)
    {
        // The child's row chosen with a click on its name.
        const std::int32_t row = Row(child);
        ASSERT_GE(row, 0);
        ASSERT_NE(CellRow(*mTable, kNameColumn, static_cast<std::uint32_t>(row)), nullptr) << "the row shows";
        XClickAt(*mEditor->GetRootWindow(), CellPoint(*mTable, kNameColumn, static_cast<std::uint32_t>(row)));
        ASSERT_TRUE(Until([&] { return SelectedName() == child; }, 10s)) << "selected: " << SelectedName();
        auto* edit = TestSupport::FindControlAs<LButton>(RCPtr<LControl>(mPanel.Get()), u"buttonEditChild");
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(Until([&] { return edit->IsEnabled(true); }));
        Shoot(what + "-selected");

        // The dialog runs its own loop; the script goes on in its idle
        // passes.
        RCPtr<LRootWindow> dialogRoot;
        LAddEditControlDlg* dialog = nullptr;
        LTextBox* name = nullptr;
        LListBox* skins = nullptr;
        const auto dialogShows = [&] {
            for (LRootWindow* each : GetRootWindows()) {
                auto* shown = dynamic_cast<LAddEditControlDlg*>(each->GetRootControl().Get());
                OSWindow* native = OSWindow::FromRootWindow(each);
                if (shown != nullptr && native != nullptr && native->GetNative().IsVisible()) {
                    dialogRoot = RCPtr<LRootWindow>(each);
                    dialog = shown;
                    name = dynamic_cast<LTextBox*>(shown->GetChild(u"textBoxControlName").Get());
                    skins = dynamic_cast<LListBox*>(shown->GetChild(u"listBoxSkinName").Get());
                    return name != nullptr && skins != nullptr;
                }
            }
            return false;
        };
        const auto selectedSkin = [&] {
            WideString chosen;
            if (dialog != nullptr)
                dialog->GetSkinName(chosen);
            return Utf8(chosen);
        };
        const auto clickOk = [&] {
            if (auto* ok = TestSupport::FindControlAs<LButton>(dialogRoot->GetRootControl(), u"buttonOK"))
                XClickOn(*ok);
        };
        script->SetDeadline(std::chrono::steady_clock::now() + 40s, [&] {
            if (dialogRoot)
                dialogRoot->EndModal(2);
        });
        script->Then("the dialog shows", [&] {
            TestSupport::RunTool({"xdotool", "windowfocus", "--sync", TestSupport::XWindowId(*dialogRoot)}, Pumper());
        }, dialogShows);
        script->Then("the dialog has the keyboard focus", [&] { XClickOn(*name); },
                     [&] { return OSWindow::FromRootWindow(dialogRoot.Get())->HasFocus(); });
        script->Then("the name box has the focus", [&] {
            EditorAppFixture::Shoot(dialogRoot, what + "-dialog");
            TestSupport::RunTool({"xdotool", "key", "End"});
            TestSupport::RunTool({"xdotool", "key", "--repeat", "30", "BackSpace"});
            TestSupport::RunTool({"xdotool", "type", renamed});
        }, [&] { return name->HasFocus(); });
        if (skin != nullptr) {
            script->Then("the name is typed", [&] {
                const std::int32_t item = skins->FindItemByText(Wide(skin), true);
                const RCPtr<LListBoxItem> skinRow =
                    item >= 0 ? skins->GetItemControl(skins->GetItemControlIndex(static_cast<std::uint32_t>(item)))
                              : RCPtr<LListBoxItem>();
                if (skinRow)
                    XClickOn(*skinRow);
            }, [&] { return Utf8(name->GetText()) == renamed; });
            script->Then("the skin is picked", [&] {
                EditorAppFixture::Shoot(dialogRoot, what + "-dialog-filled");
                clickOk();
            }, [&] { return selectedSkin() == skin; });
        } else {
            script->Then("the name is typed", [&] {
                EditorAppFixture::Shoot(dialogRoot, what + "-dialog-filled");
                clickOk();
            }, [&] { return Utf8(name->GetText()) == renamed; });
        }
        XClickOn(*edit);
        const bool ended = TestSupport::RunUntil(
            [&] {
                return script->Done() && dialogRoot &&
                       std::find(GetRootWindows().begin(), GetRootWindows().end(), dialogRoot.Get()) ==
                           GetRootWindows().end();
            },
            50s);
        ASSERT_TRUE(ended) << "waiting for: " << script->Waiting();
        ASSERT_FALSE(script->TimedOut()) << script->Waiting();
        dialogRoot = nullptr;
        dialog = nullptr;
    }

    // The application editor's own save, from its File menu, by clicks.
    void SaveFromTheFileMenu(const std::string& what)
    {
        const RCPtr<LAppEditDlg> appEditor = GetOpenAppEditor();
        ASSERT_TRUE(appEditor);
        ASSERT_TRUE(FocusWindow(appEditor->GetRootWindow()));
        auto* bar = TestSupport::FindControlAs<LMainMenu>(RCPtr<LControl>(appEditor.Get()), u"mainMenu");
        ASSERT_NE(bar, nullptr);
        const RCPtr<LComboMenu> file = bar->GetMenuAt(0);
        ASSERT_TRUE(file);
        XClickOn(*file);
        ASSERT_TRUE(Until([&] { return file->IsDroppedDown(); }, 10s)) << "the File menu dropped down";
        auto* popup = dynamic_cast<LPopupMenu*>(file->GetChild(u"popupMenu").Get());
        ASSERT_NE(popup, nullptr);
        const RCPtr<LMenuListBoxItem> save = MenuRow(*popup, "Save Skin Files");
        ASSERT_TRUE(save);
        Pump(100ms);
        EditorAppFixture::Shoot(appEditor->GetRootWindow(), what + "-save-menu");
        XClickOn(*save);
    }

    // A child's X position in the description, and as a program started on
    // the skin root reads it; NaN when there is no such child.
    static double XOf(const LControlDescriptor& main, const std::string& name)
    {
        const std::int32_t at = main.GetSkin() ? main.GetSkin()->FindSubControl(Wide(name)) : -1;
        if (at < 0)
            return std::nan("");
        return main.GetSkin()->GetSubControls()->GetAt(static_cast<std::uint32_t>(at))->GetLayout()->x.position.absOffset;
    }
    double LiveX(const std::string& name) { return XOf(*MainControl(), name); }
    double XOnDisk(const std::string& name)
    {
        return ReadSaved<double>(
            [&name](const LApplicationDescriptor&, const LControlDescriptor& main) { return XOf(main, name); });
    }

    // The saves announced, from either editor.
    RCPtr<NotificationCounter> mSaves;
};

TEST_F(ChildRenamedInTheTable, NoPutsItBackUnderItsOldNameAndYesSavesTheNewOne)
{
    struct Case {
        const char* what;
        const char* child;
        // The skin picked in the dialog; none keeps the one it shows.
        const char* skin;
        std::int32_t answer;
    };
    // Yes comes last: what it saves stays for the cases after it.
    const Case cases[] = {
        {"no", "probeChild02", nullptr, kAnswerNo},
        {"no-running-child-another-skin", "labelTitle", "Fixture.AppPanels.Label", kAnswerNo},
        {"yes", "probeChild02", nullptr, kAnswerYes},
    };
    const std::string renamed = "renamedChild";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReopenEditors();
        if (HasFatalFailure())
            return;
        const ChildKinds before = LiveKinds();
        ASSERT_EQ(before.count(c.child), 1u);
        ASSERT_EQ(before.count(renamed), 0u);
        const int savesBefore = mSaves->changes;

        ASSERT_NO_FATAL_FAILURE(RenameByTheDialog(c.what, c.child, renamed, c.skin));

        // The rename is in the table and the description.
        ASSERT_TRUE(Until([&] { return Row(renamed) >= 0 && Row(c.child) < 0; }, 10s));
        ASSERT_EQ(LiveKinds().count(renamed), 1u);
        ASSERT_EQ(LiveKinds().count(c.child), 0u);
        if (c.skin != nullptr) {
            EXPECT_EQ(LiveKinds()[renamed].second, c.skin);
        }
        Pump(150ms);
        Shoot(std::string(c.what) + "-renamed");

        // The window manager closes the editor; the question is answered.
        app->boxes.shown.clear();
        app->boxes.answers = {c.answer};
        ASSERT_TRUE(TestSupport::SendDeleteWindow(mEditor->GetRootWindow()->GetServices()->GetWindowHandle()));
        ASSERT_TRUE(Until([] { return LControlEditDlg::GetOpenEditors().empty(); }, 10s)) << "the editor closed";
        mEditor = nullptr;
        mPanel = nullptr;
        mTable = nullptr;
        Pump(150ms);
        ASSERT_EQ(app->boxes.shown.size(), 1u) << "one question";
        EXPECT_EQ(app->boxes.shown[0].caption, "Save Changes ");
        EXPECT_NE(app->boxes.shown[0].text.find("ROOT|Default|mainControl"), std::string::npos)
            << app->boxes.shown[0].text;

        if (c.answer == kAnswerNo) {
            EXPECT_EQ(LiveKinds(), before) << "in the description";
            const std::vector<std::string> running = RunningNames();
            EXPECT_FALSE(Has(running, renamed)) << "in the running main control";
            if (std::string(c.child) == "labelTitle") {
                EXPECT_TRUE(Has(running, c.child)) << "in the running main control";
            }
            ASSERT_NO_FATAL_FAILURE(SaveFromTheFileMenu(c.what));
        }
        ASSERT_TRUE(Until([&] { return mSaves->changes > savesBefore; }, 20s)) << "the description was saved";
        Pump(150ms);
        if (const RCPtr<LAppEditDlg> appEditor = GetOpenAppEditor())
            EditorAppFixture::Shoot(appEditor->GetRootWindow(), std::string(c.what) + "-saved");
        // The main window raised over the editors, as it shows the child.
        TestSupport::RunTool({"xdotool", "windowraise", TestSupport::XWindowId(*MainRoot())}, Pumper());
        OSWindow::FromRootWindow(MainRoot().Get())->RedrawWindow();
        Pump(150ms);
        EditorAppFixture::Shoot(MainRoot(), std::string(c.what) + "-main-window");

        const ChildKinds saved = KindsOnDisk();
        if (c.answer == kAnswerNo) {
            EXPECT_EQ(saved.count(renamed), 0u) << "the refused name was saved";
            ASSERT_EQ(saved.count(c.child), 1u) << "the old name was not saved";
            EXPECT_EQ(saved.at(c.child), before.at(c.child)) << "the class and skin it had";
        } else {
            EXPECT_EQ(saved.count(c.child), 0u);
            ASSERT_EQ(saved.count(renamed), 1u) << "the new name was not saved";
            EXPECT_EQ(saved.at(renamed), before.at(c.child));
        }
    }
}

// The child's own editor open beside its parent's; the child renamed in the
// parent's table, then an X typed into the child's editor and entered, all
// by real input. The child's editor follows the rename (its path and
// title), the X reaches the renamed child, and the last close's Yes saves
// the renamed child with the X while No puts back both the name and the X.
// Either editor is closed first, by the window manager.
TEST_F(ChildRenamedInTheTable, AnXTypedInTheChildsEditorAfterTheRenameIsSavedOrRefusedWithIt)
{
    struct Case {
        const char* what;
        const char* child;
        const char* renamed;
        bool childClosesFirst;
        std::int32_t answer;
    };
    // Each Yes renames a child of its own: what it saves stays.
    const Case cases[] = {
        {"child-closes-first-no", "probeChild02", "renamedChild", true, kAnswerNo},
        {"parent-closes-first-no", "probeChild02", "renamedChild", false, kAnswerNo},
        {"child-closes-first-yes", "probeChild03", "renamedThree", true, kAnswerYes},
        {"parent-closes-first-yes", "probeChild04", "renamedFour", false, kAnswerYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReopenEditors();
        if (HasFatalFailure())
            return;
        const double xBefore = LiveX(c.child);
        ASSERT_EQ(xBefore, 10.0);
        const int savesBefore = mSaves->changes;
        RCPtr<LControlEditDlg> child = mEditor->OpenChildControlEditor(Wide(c.child));
        ASSERT_TRUE(child && child->GetRootWindow());
        // Beside the parent's, partly over it, at its own size.
        const RectT<int> size = child->GetRootWindow()->GetScreenClientRect();
        child->GetRootWindow()->SetWindowRect({700, 80, size.width, size.height});
        ASSERT_TRUE(FocusWindow(mEditor->GetRootWindow()));

        ASSERT_NO_FATAL_FAILURE(RenameByTheDialog(c.what, c.child, c.renamed, nullptr));
        const std::string path = std::string("Framework.Panel|Fixture.Main|") + c.renamed;
        ASSERT_TRUE(Until([&] { return Utf8(child->GetName()) == path; }, 10s)) << Utf8(child->GetName());
        EXPECT_EQ(Utf8(child->GetTitle()), std::string("Framework.Panel:Fixture.Main : Framework.Label : ") + c.renamed);

        // The X typed into the child's layout tab and entered.
        ASSERT_TRUE(FocusWindow(child->GetRootWindow()));
        auto* tabs = dynamic_cast<LTabControl*>(child->GetChild(u"tabControl").Get());
        ASSERT_NE(tabs, nullptr);
        ASSERT_GE(tabs->SelectTab(WideString(u"layout")), 0);
        Pump(150ms);
        const RCPtr<LControl> xPosition = TestSupport::FindControlByName(tabs->GetPage(WideString(u"layout")), u"xPosition");
        auto* upDown = TestSupport::FindControlAs<LNumericUpDown>(xPosition, u"numericUpDownAbsSize");
        ASSERT_NE(upDown, nullptr);
        LTextBox* box = upDown->GetTextBox().Get();
        ASSERT_NE(box, nullptr);
        XClickOn(*box);
        ASSERT_TRUE(Until([&] { return box->HasFocus(); }, 10s)) << "the X box took the focus";
        TestSupport::RunTool({"xdotool", "key", "End"});
        TestSupport::RunTool({"xdotool", "key", "--repeat", "8", "BackSpace"});
        TestSupport::RunTool({"xdotool", "type", "41"});
        TestSupport::RunTool({"xdotool", "key", "Return"});
        ASSERT_TRUE(Until([&] { return LiveX(c.renamed) == 41.0; }, 10s)) << "the X reached the renamed child";
        EXPECT_TRUE(std::isnan(LiveX(c.child)));
        ASSERT_TRUE(Until([&] { return Utf8(child->GetTitle()).rfind("(*", 0) == 0; }, 10s)) << Utf8(child->GetTitle());
        EditorAppFixture::Shoot(child->GetRootWindow(), std::string(c.what) + "-child-x");
        Shoot(std::string(c.what) + "-parent");

        // The window manager closes one editor, which asks nothing, then
        // the other, whose question is answered.
        app->boxes.shown.clear();
        app->boxes.answers = {c.answer};
        const RCPtr<LControlEditDlg> first = c.childClosesFirst ? child : mEditor;
        const RCPtr<LControlEditDlg> last = c.childClosesFirst ? mEditor : child;
        ASSERT_TRUE(TestSupport::SendDeleteWindow(first->GetRootWindow()->GetServices()->GetWindowHandle()));
        ASSERT_TRUE(Until([] { return LControlEditDlg::GetOpenEditors().size() == 1; }, 10s)) << "one closed";
        EXPECT_TRUE(app->boxes.shown.empty()) << "the first close asked nothing";
        ASSERT_TRUE(TestSupport::SendDeleteWindow(last->GetRootWindow()->GetServices()->GetWindowHandle()));
        ASSERT_TRUE(Until([] { return LControlEditDlg::GetOpenEditors().empty(); }, 10s)) << "both closed";
        child = nullptr;
        mEditor = nullptr;
        mPanel = nullptr;
        mTable = nullptr;
        Pump(150ms);
        ASSERT_EQ(app->boxes.shown.size(), 1u) << "one question";
        const std::string& question = app->boxes.shown[0].text;
        EXPECT_NE(question.find(path), std::string::npos) << question;
        EXPECT_EQ(question.find(std::string("|") + c.child), std::string::npos) << question;

        if (c.answer == kAnswerNo) {
            EXPECT_EQ(LiveKinds().count(c.renamed), 0u) << "in the description";
            EXPECT_EQ(LiveKinds().count(c.child), 1u);
            EXPECT_EQ(LiveX(c.child), xBefore);
            ASSERT_NO_FATAL_FAILURE(SaveFromTheFileMenu(c.what));
        }
        ASSERT_TRUE(Until([&] { return mSaves->changes > savesBefore; }, 20s)) << "the description was saved";
        Pump(150ms);
        if (const RCPtr<LAppEditDlg> appEditor = GetOpenAppEditor())
            EditorAppFixture::Shoot(appEditor->GetRootWindow(), std::string(c.what) + "-saved");
        const ChildKinds saved = KindsOnDisk();
        if (c.answer == kAnswerNo) {
            EXPECT_EQ(saved.count(c.renamed), 0u) << "the refused name was saved";
            EXPECT_EQ(saved.count(c.child), 1u);
            EXPECT_EQ(XOnDisk(c.child), xBefore) << "the refused X was saved";
        } else {
            EXPECT_EQ(saved.count(c.child), 0u);
            EXPECT_EQ(saved.count(c.renamed), 1u) << "the accepted name was not saved";
            EXPECT_EQ(XOnDisk(c.renamed), 41.0) << "the accepted X was not saved";
            // The next case starts from what was saved.
            mOriginal = LiveOrders();
        }
    }
}

} // namespace
