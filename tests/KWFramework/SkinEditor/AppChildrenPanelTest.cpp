// The application editor's children panel, headless: the shown app skin's
// top-level controls as rows, adding, editing and removing them (through
// the child control dialog), its context menu, and the fixture's host
// dialogs of both application editor panels.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/Application/ApplicationTestSupport.h"
#include "KWFramework/Application/LMenuActivationParam.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/SkinEditor/LAddEditControlDlg.h"
#include "KWFramework/SkinEditor/LAppChildrenPanel.h"
#include "KWFramework/SkinEditor/LAppSkinsPanel.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LTextBox.h"

#include <string>
#include <vector>

namespace {

using namespace EditorTest;

// The children panel in its window over a scripted application, whose
// message boxes are answered No unless the test queues other answers.
class AppChildrenPanelTest : public ScriptedAppTest<> {
protected:
    void SetUp() override
    {
        ScriptedAppTest::SetUp();
        // With No as the default, a message box that a test did not expect cannot confirm a
        // removal.
        app->defaultAnswer = kAnswerNo;
        panel = MakeEditorPanel<LAppChildrenPanel>(u"panelAppChildren");
        ASSERT_TRUE(panel);
        // This is the descriptor's own skin and not a copy, so what the panel changes shows up in
        // Controls().
        skin = factory->GetApplicationDescriptor()->mAppSkins.GetAt(0);
        log = RCPtr<NotificationLog>(new NotificationLog());
        // Only value changes are listened for, so the log holds one entry for each time the panel
        // reports that the skin was altered.
        log->Listen(RCPtr<LNotificationDistributor>(panel.Get()), {u"NID_VALUE_CHANGE"});
    }
    void TearDown() override
    {
        // The references are let go before the base class takes down the application they came
        // from.
        log = nullptr;
        panel = nullptr;
        skin = nullptr;
        ScriptedAppTest::TearDown();
    }

    // "caption: text" of every message box shown.
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> boxes;
        for (const ShownMessage& message : app->messages)
            boxes.push_back(message.caption + ": " + message.text);
        return boxes;
    }
    bool Enabled(const char16_t* name)
    {
        // A missing button is reported and then counts as disabled, so a test that expects a
        // disabled button cannot pass just because the name is wrong.
        auto* button = dynamic_cast<LButton*>(panel->GetChild(name).Get());
        EXPECT_NE(button, nullptr) << Utf8(WideString(name));
        return button != nullptr && button->IsEnabled(true);
    }
    void Click(const char16_t* name)
    {
        // Notify would reach the button whatever its state, so the check stands in for a user, who
        // cannot click a disabled button. Such a click has no effect and records no failure.
        if (Enabled(name))
            panel->GetChild(name)->Notify(u"NID_LEFT_CLICK");
    }
    void ChooseRow(std::int32_t row) { panel->GetList()->GetColumn(0)->SetSelection(row, -1, true); }
    // Column 1 holds the instance name, column 0 the class; -1 means that no row has the name.
    std::int32_t RowNamed(const char16_t* name) { return panel->GetList()->FindItemByText(WideString(name), 1, true); }

    // "class name" of every row, and of every control of the skin.
    std::vector<std::string> Rows()
    {
        // Built in the same form as Controls(), so the two can be compared directly: rows are what
        // the panel shows, controls what the skin holds, and a difference means that the list was
        // not refilled.
        std::vector<std::string> rows;
        const RCPtr<LMultiColumnListBox>& list = panel->GetList();
        for (std::uint32_t row = 0; row < list->GetItemCount(); ++row)
            rows.push_back(Utf8(list->GetItemText(0, row)) + " " + Utf8(list->GetItemText(1, row)));
        return rows;
    }
    std::vector<std::string> Controls()
    {
        std::vector<std::string> controls;
        const RCPtrArray<LControlDescriptor>& list = skin->GetControlDescriptors();
        for (std::uint32_t i = 0; i < list.GetCount(); ++i)
            controls.push_back(Utf8(list.GetAt(i)->GetClassName()) + " " + Utf8(list.GetAt(i)->GetInstanceName()));
        return controls;
    }

    RCPtr<LAppChildrenPanel> panel;
    RCPtr<LAppSkin> skin;
    RCPtr<NotificationLog> log;
};

// --- The list --------------------------------------------------------------------------------

TEST_F(AppChildrenPanelTest, ListsTheSkinsControlsInOrderAndSelectsTheFirst)
{
    // A null skin is refused with an error; an empty list is shown by passing a skin without
    // controls.
    EXPECT_EQ(panel->SetAppSkin(nullptr), E_INVALIDARG);
    ASSERT_EQ(panel->SetAppSkin(skin), S_OK);
    EXPECT_EQ(panel->GetAppSkin().Get(), skin.Get());
    EXPECT_EQ(Rows(), Controls());
    EXPECT_EQ(Rows().front(), "Framework.Panel mainControl");
    EXPECT_EQ(panel->GetList()->GetSelectedIndex(), 0);
    EXPECT_TRUE(Enabled(u"buttonEditChild"));
    EXPECT_TRUE(Enabled(u"buttonRemoveChild"));
    EXPECT_TRUE(Enabled(u"buttonAddChild"));
    // Showing a skin is not a change to it, so nothing may be reported yet.
    EXPECT_TRUE(log->ids.empty());
    auto* first = dynamic_cast<LButton*>(panel->GetList()->GetChild(u"buttonColumnHeader1").Get());
    auto* second = dynamic_cast<LButton*>(panel->GetList()->GetChild(u"buttonColumnHeader2").Get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Utf8(first->GetText()), "Control Class");
    EXPECT_EQ(Utf8(second->GetText()), "Control Name");
    // Nothing is compared here; the paint only has to get through with the filled list.
    panelWindow->PaintAll();
}

TEST_F(AppChildrenPanelTest, ASkinWithoutControlsLeavesOnlyAddUsable)
{
    // The full skin is shown first, so the test proves that the old rows are cleared and that Edit
    // and Remove go from enabled to disabled.
    ASSERT_EQ(panel->SetAppSkin(skin), S_OK);
    const RCPtr<LAppSkin> empty(new LAppSkin(AppSkinName(WideString(u"Empty")), nullptr, nullptr));
    ASSERT_EQ(panel->SetAppSkin(empty), S_OK);
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(Enabled(u"buttonEditChild"));
    EXPECT_FALSE(Enabled(u"buttonRemoveChild"));
    EXPECT_TRUE(Enabled(u"buttonAddChild"));
    // With no row to act on, removal answers S_FALSE, which is a success code and not an error.
    EXPECT_EQ(panel->RemoveSelectedControl(), S_FALSE);
}

// --- Removing --------------------------------------------------------------------------------

TEST_F(AppChildrenPanelTest, RemoveAsksOnceAndYesRemovesTheLastControlOfThatName)
{
    // A second control of the first one's name, at the end.
    const RCPtr<LControlDescriptor> twin(new LControlDescriptor(u"Framework.Label", u"mainControl", skin.Get()));
    // Added before the skin is shown, so that the list includes it. The class differs from the
    // first control's, which lets the class and name strings tell the two apart.
    skin->GetControlDescriptors().Add(twin);
    ASSERT_EQ(panel->SetAppSkin(skin), S_OK);
    const std::vector<std::string> before = Controls();
    ChooseRow(0);

    // The first round declines: the question is asked, but neither the skin nor the log changes.
    app->answers = {kAnswerNo};
    Click(u"buttonRemoveChild");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Remove Control: Are you sure you want to remove Control: mainControl"}));
    EXPECT_EQ(Controls(), before);
    EXPECT_TRUE(log->ids.empty());

    app->answers = {kAnswerYes};
    Click(u"buttonRemoveChild");
    // The count includes the declined question, so 2 means one question for each click.
    EXPECT_EQ(app->messages.size(), 2u);
    std::vector<std::string> after = before;
    // Row 0 was selected, yet the twin at the end is the one that goes: the control is looked up
    // by name, and the last match wins.
    after.pop_back();
    EXPECT_EQ(Controls(), after) << "the last of the two goes";
    EXPECT_EQ(Rows(), after);
    EXPECT_EQ(log->ids, (std::vector<std::string>{"NID_VALUE_CHANGE"}));
    EXPECT_EQ(panel->GetList()->GetSelectedIndex(), 0);
}

// --- Adding and editing ----------------------------------------------------------------------

TEST_F(AppChildrenPanelTest, ApplyControlAddsEditsAndRefusesAsTheDialogsOkWould)
{
    ASSERT_EQ(panel->SetAppSkin(skin), S_OK);
    // Additions go to the end, so the old count is the index of the first new control and count +
    // 1 that of the second.
    const std::size_t count = Controls().size();

    // A control without a skin choice gets a skin of its own with one look.
    ASSERT_EQ(panel->ApplyControl(u"Framework.Label", u"labelNew", u"", u""), S_OK);
    EXPECT_EQ(Controls().back(), "Framework.Label labelNew");
    EXPECT_EQ(Rows(), Controls());
    const RCPtr<LControlDescriptor> added = skin->GetControlDescriptors().GetAt(static_cast<std::uint32_t>(count));
    ASSERT_TRUE(added->GetSkin());
    // The skin made for the control is named after its class and instance, joined by a colon.
    EXPECT_EQ(Utf8(added->GetSkin()->GetSkinName()), "Framework.Label:labelNew");
    ASSERT_TRUE(added->GetSkin()->GetLooks());
    EXPECT_EQ(added->GetSkin()->GetLooks()->GetCount(), 1u);
    EXPECT_TRUE(added->GetSkin()->GetLooks()->GetAt(0));
    EXPECT_TRUE(added->GetLayout());
    EXPECT_EQ(Utf8(added->GetOwnerSkinName()), "Default");
    EXPECT_EQ(log->ids.size(), 1u) << "an add tells once";

    // A registered skin of the class is copied.
    log->ids.clear();
    ASSERT_EQ(panel->ApplyControl(u"Framework.Label", u"labelSkinned", u"Fixture.Label", u""), S_OK);
    // Here the third argument names a registered skin, and the new control carries that name
    // instead of one built from its class and instance.
    const RCPtr<LControlDescriptor> skinned = skin->GetControlDescriptors().GetAt(static_cast<std::uint32_t>(count + 1));
    EXPECT_EQ(Utf8(skinned->GetSkin()->GetSkinName()), "Fixture.Label");
    EXPECT_EQ(log->ids.size(), 1u);

    // An edit changes the last control of the name and moves it to the end.
    log->ids.clear();
    // Held from before the edit, so that the checks below can tell a changed control from a
    // replaced one.
    const RCPtr<LControlDescriptor> main = skin->GetControlDescriptors().GetAt(0);
    const RCPtr<LLayoutDescriptor> layout = main->GetLayout();
    // The last argument is the name of the control to edit; when it is empty, as above, the call
    // adds one.
    ASSERT_EQ(panel->ApplyControl(u"Framework.Panel", u"mainRenamed", u"Fixture.Main", u"mainControl"), S_OK);
    // The very same object is now last, so the edit moved it instead of building a new one, and
    // contextMenu has come up to the front.
    EXPECT_EQ(skin->GetControlDescriptors().GetAt(skin->GetControlDescriptors().GetCount() - 1).Get(), main.Get());
    EXPECT_EQ(Controls().back(), "Framework.Panel mainRenamed");
    EXPECT_EQ(Controls().front(), "Framework.PopupMenu contextMenu");
    EXPECT_EQ(main->GetLayout().Get(), layout.Get()) << "an edit keeps the layout";
    EXPECT_EQ(Utf8(main->GetSkin()->GetSkinName()), "Fixture.Main");
    EXPECT_EQ(log->ids.size(), 2u) << "an edit tells twice";

    // What changes nothing.
    log->ids.clear();
    const std::vector<std::string> kept = Controls();
    // An unknown skin gives E_FAIL, an empty class or an empty control name E_INVALIDARG. Each is
    // turned down before anything changes, so the log stays empty.
    EXPECT_EQ(panel->ApplyControl(u"Framework.Label", u"labelOther", u"No.Such.Skin", u""), E_FAIL);
    EXPECT_EQ(panel->ApplyControl(u"", u"labelOther", u"", u""), E_INVALIDARG);
    EXPECT_EQ(panel->ApplyControl(u"Framework.Label", u"", u"", u""), E_INVALIDARG);
    EXPECT_TRUE(log->ids.empty());
    // The name to edit is not in the skin. The call still succeeds and reports once, but it does
    // not fall back to adding labelOther.
    EXPECT_EQ(panel->ApplyControl(u"Framework.Label", u"labelOther", u"", u"noSuchControl"), S_OK);
    EXPECT_EQ(log->ids.size(), 1u) << "an edit of a name no longer there refills only";
    EXPECT_EQ(Controls(), kept);
}

TEST_F(AppChildrenPanelTest, TheDialogAddsAControlAtTheEnd)
{
    ASSERT_EQ(panel->SetAppSkin(skin), S_OK);
    const std::size_t count = Controls().size();
    std::string chosenClass;
    // The script has to be in place before the click that opens the dialog, since it is what types
    // the name and presses OK.
    ScriptDialog<LAddEditControlDlg>([&chosenClass](LAddEditControlDlg& dialog) {
        auto* name = dynamic_cast<LTextBox*>(dialog.GetChild(u"textBoxControlName").Get());
        ASSERT_NE(name, nullptr);
        TypeText(*name, u"panelExtra");
        WideString className, controlName;
        // The class is whatever the dialog has preselected, so the test reads it there and expects
        // the new control to have it.
        dialog.GetClassAndName(className, controlName);
        chosenClass = Utf8(className);
        ClickChild(dialog, u"buttonOK");
    });
    Click(u"buttonAddChild");
    ASSERT_EQ(Controls().size(), count + 1);
    // Filled in only by the script, so an empty value would mean that the dialog did not open.
    EXPECT_FALSE(chosenClass.empty());
    EXPECT_EQ(Controls().back(), chosenClass + " panelExtra");
    EXPECT_EQ(Rows(), Controls());
    EXPECT_EQ(log->ids, (std::vector<std::string>{"NID_VALUE_CHANGE"}));
}

TEST_F(AppChildrenPanelTest, TheDialogEditsTheSelectedControlWhichMovesToTheEnd)
{
    ASSERT_EQ(panel->SetAppSkin(skin), S_OK);
    ChooseRow(RowNamed(u"contextMenu"));
    std::string shownClass, shownName, shownSkin;
    ScriptDialog<LAddEditControlDlg>([&](LAddEditControlDlg& dialog) {
        WideString className, controlName, skinName;
        // Read before anything is typed, to see what the dialog was filled with from the selected
        // control.
        dialog.GetClassAndName(className, controlName);
        dialog.GetSkinName(skinName);
        shownClass = Utf8(className);
        shownName = Utf8(controlName);
        shownSkin = Utf8(skinName);
        auto* name = dynamic_cast<LTextBox*>(dialog.GetChild(u"textBoxControlName").Get());
        ASSERT_NE(name, nullptr);
        // The box already holds the old name, so it is emptied first and the typed text makes up
        // the whole new name.
        name->SetText(WideString(u""));
        TypeText(*name, u"contextMenu2");
        ClickChild(dialog, u"buttonOK");
    });
    Click(u"buttonEditChild");
    EXPECT_EQ(shownClass, "Framework.PopupMenu");
    EXPECT_EQ(shownName, "contextMenu");
    EXPECT_EQ(shownSkin, "Fixture.Popup");
    EXPECT_EQ(Controls().back(), "Framework.PopupMenu contextMenu2");
    // Found by its full name only: the row for contextMenu2 does not count as a match for
    // contextMenu.
    EXPECT_EQ(RowNamed(u"contextMenu"), -1);
    EXPECT_EQ(log->ids, (std::vector<std::string>{"NID_VALUE_CHANGE", "NID_VALUE_CHANGE"}));

    // Cancel changes nothing.
    log->ids.clear();
    const std::vector<std::string> kept = Controls();
    ScriptDialog<LAddEditControlDlg>([](LAddEditControlDlg& dialog) { ClickChild(dialog, u"buttonCancel"); });
    // Both ways into the dialog are cancelled, first editing the selected control and then adding
    // a new one.
    Click(u"buttonEditChild");
    Click(u"buttonAddChild");
    EXPECT_EQ(Controls(), kept);
    EXPECT_TRUE(log->ids.empty());
}

// The edited control stays selected wherever its row goes: Remove then
// names it, and a second Edit... opens it. An edit that keeps the name
// moves the row too.
TEST_F(AppChildrenPanelTest, TheEditedControlStaysSelectedWhereverItsRowGoes)
{
    ASSERT_EQ(panel->SetAppSkin(skin), S_OK);
    // The name is the same twice on purpose: the first pass renames mainControl, the second edits
    // renamedControl and keeps its name.
    for (const char16_t* newName : {u"renamedControl", u"renamedControl"}) {
        SCOPED_TRACE(Utf8(WideString(newName)));
        // In the first pass the new name is not in the list yet and gives -1, so mainControl is
        // chosen; in the second it is found and chosen itself.
        ChooseRow(RowNamed(newName) >= 0 ? RowNamed(newName) : RowNamed(u"mainControl"));
        ScriptDialog<LAddEditControlDlg>([newName](LAddEditControlDlg& dialog) {
            auto* name = dynamic_cast<LTextBox*>(dialog.GetChild(u"textBoxControlName").Get());
            ASSERT_NE(name, nullptr);
            name->SetText(WideString(u""));
            TypeText(*name, newName);
            ClickChild(dialog, u"buttonOK");
        });
        Click(u"buttonEditChild");
        ASSERT_EQ(Controls().back(), "Framework.Panel renamedControl");
        // The edited control was moved to the end, so its row is the last one and the selection
        // must have followed it there.
        const std::int32_t last = static_cast<std::int32_t>(panel->GetList()->GetItemCount()) - 1;
        EXPECT_EQ(panel->GetList()->GetSelectedIndex(), last);
        EXPECT_TRUE(Enabled(u"buttonEditChild"));
        EXPECT_TRUE(Enabled(u"buttonRemoveChild"));
    }
    // Clears any earlier messages, so that Boxes() shows this one question alone. The answer No
    // keeps the control for the Edit that follows.
    app->messages.clear();
    app->answers = {kAnswerNo};
    Click(u"buttonRemoveChild");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Remove Control: Are you sure you want to remove Control: renamedControl"}));
    std::string shownName;
    ScriptDialog<LAddEditControlDlg>([&shownName](LAddEditControlDlg& dialog) {
        WideString className, controlName;
        dialog.GetClassAndName(className, controlName);
        shownName = Utf8(controlName);
        ClickChild(dialog, u"buttonCancel");
    });
    Click(u"buttonEditChild");
    // No row was chosen again since the last edit, so the dialog can only have taken the name from
    // the selection that was kept.
    EXPECT_EQ(shownName, "renamedControl");
}

// --- The context menu ------------------------------------------------------------------------

TEST_F(AppChildrenPanelTest, TheContextMenuOffersBothEditorsAndARightClickSelectsItsRow)
{
    const RCPtr<LMenuDescriptor>& menu = panel->GetContextMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->GetItemCount(), 2u);
    EXPECT_EQ(Utf8(menu->GetItem(0)->notificationId), "NID_MENU_GOTO_CHILD");
    EXPECT_EQ(Utf8(menu->GetItem(1)->notificationId), "NID_MENU_GOTO_CONTROL");
    EXPECT_FALSE(menu->GetItem(0)->text.IsEmpty());

    ASSERT_EQ(panel->SetAppSkin(skin), S_OK);
    // The parameter gives column 1 and row 2, and row 2 is the one that ends up selected. The skin
    // therefore has to hold at least three controls.
    panel->GetList()->Notify(u"NID_ITEM_RIGHT_CLICK",
                             RCPtr<LRefCountedObject>(new LMultiColumnListBox::ColumnRowParam(1, 2)));
    EXPECT_EQ(panel->GetList()->GetSelectedIndex(), 2);
    EXPECT_TRUE(panel->GetChild(u"contextMenu")) << "the menu opened";

    // Outside an application editor the items open nothing and change
    // nothing.
    for (std::uint32_t item = 0; item < 2; ++item) {
        // The parameter carries the menu and the item's index, and the notification goes straight
        // to the panel, so the item is activated without the open menu being clicked.
        const RCPtr<LMenuActivationParam> param = LMenuActivationParam::Create(menu, static_cast<std::int32_t>(item));
        LControl::SendNotification(panel.Get(), menu->GetItem(item)->notificationId.GetText(),
                                   RCPtr<LRefCountedObject>(param.Get()));
    }
    EXPECT_EQ(Rows(), Controls());
    EXPECT_TRUE(log->ids.empty());
}

// --- The fixture's host dialogs --------------------------------------------------------------

TEST_F(AppChildrenPanelTest, TheFixturesHostDialogsHoldWorkingPanels)
{
    // A window of its own, apart from the one that holds the fixture's panel, so the two do not
    // share a root control.
    ControlTestSupport::Window hostWindow;
    RCPtr<LControl> skinsHost;
    factory->CreateTopLevelControl(skinsHost, WideString(u"dialogAppSkinsHost"), hostWindow.root);
    ASSERT_TRUE(skinsHost);
    hostWindow.root->SetRootControl(skinsHost);
    auto* skins = dynamic_cast<LAppSkinsPanel*>(skinsHost->GetChild(u"panelSkins").Get());
    ASSERT_NE(skins, nullptr);
    ASSERT_EQ(skins->SetApplicationDescriptor(factory->GetApplicationDescriptor()), S_OK);
    // The panel lists the skins of the application descriptor and selects the first without being
    // told to.
    EXPECT_EQ(skins->GetList()->GetItemCount(), 3u);
    EXPECT_EQ(skins->GetSelectedIndex(), 0);
    hostWindow.PaintAll();

    RCPtr<LControl> childrenHost;
    factory->CreateTopLevelControl(childrenHost, WideString(u"dialogAppChildrenHost"), hostWindow.root);
    ASSERT_TRUE(childrenHost);
    // Takes the place of the skins dialog as the window's root; that dialog stays alive through
    // skinsHost until the test ends.
    hostWindow.root->SetRootControl(childrenHost);
    auto* children = dynamic_cast<LAppChildrenPanel*>(childrenHost->GetChild(u"panelAppChildren").Get());
    ASSERT_NE(children, nullptr);
    ASSERT_EQ(children->SetAppSkin(skin), S_OK);
    EXPECT_EQ(children->GetList()->GetItemCount(), skin->GetControlDescriptors().GetCount());
    ASSERT_TRUE(children->GetContextMenu());
    EXPECT_EQ(children->GetContextMenu()->GetItemCount(), 2u);
    hostWindow.PaintAll();
    // The window lets go of its control first, because the locals are released in reverse order
    // and both dialogs go before the window they were shown in.
    hostWindow.root->SetRootControl(nullptr);
}

// --- Lifetime --------------------------------------------------------------------------------

TEST_F(AppChildrenPanelTest, MakingAndDroppingThePanelsLeavesTheRegistries)
{
    // The fixture's own panel is taken out of the window first, since the window is used again for
    // the panels made below.
    panelWindow->root->SetRootControl(nullptr);
    panel = nullptr;
    const RCPtr<LAppSkin>& editorSkin = GetFrameworkSkinningSkin();
    // Builds a panel from its descriptor in the editor's skin and makes it the window's root,
    // which keeps it alive after the returned reference is gone.
    const auto make = [&](const char16_t* name) {
        RCPtr<LControl> control;
        factory->CreateRootControl(control, factory->FindTopLevelDescriptor(WideString(name), editorSkin.Get()),
                                   panelWindow->root);
        panelWindow->root->SetRootControl(control);
        return control;
    };
    // The first panels may intern what every later one shares.
    make(u"panelSkins");
    make(u"panelAppChildren");
    panelWindow->root->SetRootControl(nullptr);
    // Takes the counts at this point, after both kinds of panel have been made and dropped once,
    // so that what they share for good is already included.
    const KWTest::RegistryCounts before;
    for (int round = 0; round < 2; ++round) {
        // The reference that make returns ends with the condition, so the plain pointer stays
        // valid only because the window still holds the panel as its root. It must not be used
        // after the root is cleared.
        if (auto* skins = dynamic_cast<LAppSkinsPanel*>(make(u"panelSkins").Get()))
            skins->SetApplicationDescriptor(factory->GetApplicationDescriptor());
        panelWindow->root->SetRootControl(nullptr);
        if (auto* children = dynamic_cast<LAppChildrenPanel*>(make(u"panelAppChildren").Get()))
            children->SetAppSkin(skin);
        panelWindow->root->SetRootControl(nullptr);
    }
    // A second snapshot is compared with the first. Two rounds were run in between, so an entry
    // left behind in each round would raise the counts.
    EXPECT_EQ(before, KWTest::RegistryCounts());
}

} // namespace
