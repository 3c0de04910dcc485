// The look list dialog on the test's own X server, opened over a main window
// as the editor opens it and run through its modal loop with real clicks:
// a row selected, an entry inserted and entries removed down to the one
// that stays.

#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/SkinEditor/LEditLookListDlg.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"
#include "KWFramework/SkinEditor/Window/EditorWindowFixtures.h"
#include "Support/EditorDriver.h"

using namespace EditorTest;
using namespace std::chrono_literals;

namespace {

// Runs a modal dialog from inside its own loop. The test queues steps on the fixture's script
// before RunModal blocks, each with an action and the condition it waits for, and they run while
// the loop does. An action pushes one click, and the next step mostly waits for that click's
// effect, so the order of the steps is the order of the clicks. What the dialog gives back is read
// after the loop has ended.
class LookListWindow : public EditorAppFixture {
protected:
    static void SetUpTestSuite() { sSuite.StartWithConfigFolders("kwlooklistwin"); }

    void SetUp() override
    {
        EditorAppFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked
        // before MainRoot() is used.
        if (HasFatalFailure())
            return;
        TestSupport::RunTool({"xdotool", "windowfocus", "--sync", TestSupport::XWindowId(*MainRoot())}, Pumper());
        Pump(100ms);
    }

    static bool Showing(const RCPtr<LRootWindow>& dialogRoot)
    {
        // A root without an OS window counts as not showing, so this can be polled at any time.
        OSWindow* window = OSWindow::FromRootWindow(dialogRoot.Get());
        return window != nullptr && window->GetNative().IsVisible();
    }
};

TEST_F(LookListWindow, RowsAreInsertedAndRemovedByClicksDownToOne)
{
    StringArray names;
    GetLookNames(names, false);
    // Index 2 is read below, so three names are needed.
    ASSERT_GE(names.GetCount(), 3u);
    RCPtr<LookDescriptorList> looks(new LookDescriptorList());
    looks->Add(LLookDescriptor::Create(FindLookDescriptor(names.GetAt(0), true)));
    // The empty entry is row 1: the dialog has to take a list with a null in it.
    looks->Add(nullptr);
    looks->Add(LLookDescriptor::Create(FindLookDescriptor(names.GetAt(2), true)));

    const RCPtr<LRootWindow> dialogRoot = CreateEditorDialog(u"dialogEditLookList", kFrameSystemMenu);
    ASSERT_TRUE(dialogRoot);
    const RCPtr<LEditLookListDlg> dialog(dynamic_cast<LEditLookListDlg*>(dialogRoot->GetRootControl().Get()));
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->SetLookList(looks, nullptr), 0);
    auto* add = dynamic_cast<LButton*>(dialog->GetChild(u"buttonAddLook").Get());
    auto* remove = dynamic_cast<LButton*>(dialog->GetChild(u"buttonRemoveLook").Get());
    auto* ok = dynamic_cast<LButton*>(dialog->GetChild(u"buttonOK").Get());
    const RCPtr<LListBox> labels = dialog->GetList()->GetColumn(0);
    ASSERT_TRUE(add && remove && ok && labels);
    const auto rows = [&] { return dialog->GetList()->GetItemCount(); };
    const auto selected = [&] { return dialog->GetList()->GetSelectedIndex(); };
    std::string title;

    script->Then("the dialog shows", [&] {
        title = OSWindow::FromRootWindow(dialogRoot.Get())->GetNative().GetTitle();
        Shoot(dialogRoot, "three-looks");
        // The label of row 2 (rows are 20 pixels high).
        TestSupport::PushClickOn(*labels, PointT<int>{20, 2 * 20 + 10});
    }, [&] { return Showing(dialogRoot); });
    script->Then("row 2 is selected", [&] { TestSupport::PushClickOn(*add); }, [&] { return selected() == 2; });
    script->Then("an entry is inserted", [&] {
        Shoot(dialogRoot, "inserted");
        TestSupport::PushClickOn(*remove);
    }, [&] { return rows() == 4u && selected() == 2; });
    script->Then("one is removed", [&] { TestSupport::PushClickOn(*remove); }, [&] { return rows() == 3u; });
    script->Then("two are removed", [&] { TestSupport::PushClickOn(*remove); }, [&] { return rows() == 2u; });
    script->Then("one row is left", [&] {
        Shoot(dialogRoot, "one-row");
        // Refused: the button is off at one row.
        TestSupport::PushClickOn(*remove);
    }, [&] { return rows() == 1u && !remove->IsEnabled(false); });
    script->Then("the click on the disabled button is taken", [&] { TestSupport::PushClickOn(*ok); },
                 [&] { return rows() == 1u; });

    const RCPtr<LRootWindow> held = dialogRoot;
    // Set before RunModal, which blocks: a step that never comes true ends the loop with -1
    // instead of hanging the test.
    script->SetDeadline(std::chrono::steady_clock::now() + 20s, [held] { held->EndModal(-1); });
    EXPECT_EQ(dialog->RunModal(), 1);
    EXPECT_TRUE(script->Done()) << "left waiting at: " << script->Waiting();
    // Read in the first step, while the window still existed.
    EXPECT_EQ(title, "Edit Look List");
    RCPtr<LookDescriptorList> read;
    EXPECT_EQ(dialog->GetLookList(read), 0);
    ASSERT_TRUE(read);
    // Three entries and one inserted make four; three removals leave one, and the refused click
    // must not take it.
    ASSERT_EQ(read->GetCount(), 1u);
    ASSERT_TRUE(read->GetAt(0));
    // The removals started at row 2 and moved up, so the entry left is the first one.
    EXPECT_EQ(Utf8(read->GetAt(0)->GetBaseLook()->GetName()), Utf8(names.GetAt(0)));
    EXPECT_EQ(looks->GetCount(), 3u) << "the caller's list is its own";
    Pump(150ms);
    // Only the main window may still be listed, although dialogRoot and held still refer to the
    // dialog's root.
    EXPECT_EQ(GetRootWindows().size(), 1u) << "the dialog's window goes when its loop ends";
}

} // namespace
