// The control editor's list panels with the application around them: the
// removal prompt and its answers, the small dialog each panel's buttons
// open, and a panel whose skin holds the Add buttons of two kinds.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/Application/ApplicationTestSupport.h"
#include "KWFramework/Application/KeyCode.h"
#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/ModifierFlags.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/SkinEditor/LAddEditControlDlg.h"
#include "KWFramework/SkinEditor/LAddEditCreateParamEntryDlg.h"
#include "KWFramework/SkinEditor/LAddEditStringTableEntryDlg.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LListBoxItem.h"
#include "KWFramework/SkinEditor/LControlEditStringPropertyPanel.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Controls/LTextBox.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace EditorTest;
using StringPanel = LControlEditStringPropertyPanel;

// Compared for equality with the flags of a recorded message box, so a prompt with other buttons
// or an extra flag fails the removal test.
constexpr std::uint32_t kStringDialogsYesNoQuestion = 0x24;

// The panels in their window over a scripted application, whose message
// boxes are answered No unless the test queues other answers; the dialogs
// they open are made in the dialog window.
class StringPanelDialogs : public ScriptedAppTest<> {
protected:
    void SetUp() override
    {
        // The base goes first because the next line uses app, which is the fixture's scripted
        // application.
        ScriptedAppTest::SetUp();
        // With this default, a prompt the test did not expect leaves its row in place, so a
        // removal takes a queued kAnswerYes.
        app->defaultAnswer = kAnswerNo;
    }

    RCPtr<LControlDescriptor> EditorDescriptor(const char16_t* name) { return EditorSkinDescriptor(*factory, name); }
    // The cast gives null when the descriptor builds some other class, so callers assert the
    // result before using it. The control becomes the root of panelWindow, which the fixture owns
    // and which can therefore outlast the returned pointer.
    RCPtr<StringPanel> MakePanelFrom(const RCPtr<LControlDescriptor>& descriptor)
    {
        const RCPtr<LControl> control = MakeRootControlIn(*panelWindow, *factory, descriptor);
        return RCPtr<StringPanel>(dynamic_cast<StringPanel*>(control.Get()));
    }
    RCPtr<StringPanel> MakePanel(const char16_t* name) { return MakePanelFrom(EditorDescriptor(name)); }

    // The test description's main control.
    RCPtr<LControlDescriptor> MainControl()
    {
        // A missing main control is recorded as a failure but the null is still returned, since a
        // fatal assertion cannot be used in a function that returns a value.
        RCPtr<LControlDescriptor> main = FixtureMainControl(*factory);
        EXPECT_TRUE(main) << "the fixture has no mainControl";
        return main;
    }

    // The dialog's modal loop runs the step with the dialog shown, then
    // ends it with OK or Cancel as a click would; the loop's end code.
    void AnswerDialog(std::function<void(LDialog&)> step, bool ok)
    {
        // The script is only stored here and runs later, when a button click opens a dialog. Hence
        // step and ok are captured by value, as this call has returned by then. A step that
        // captures by reference needs its variables to live until that click.
        ScriptDialog<LDialog>([this, step, ok](LDialog& dialog) {
            // Caption and class are noted before the step and the closing click, while the dialog
            // is still as it was opened. They keep their old values if no dialog opens, so tests
            // also count app->windowsMade where that matters.
            shownCaption = Utf8(dialog.GetText());
            shownClass = Utf8(dialog.GetDescriptor() ? dialog.GetDescriptor()->GetInstanceName() : WideString());
            // A null function is allowed and means the dialog is closed without being touched.
            if (step)
                step(dialog);
            ClickChild(dialog, ok ? u"buttonOK" : u"buttonCancel");
        });
    }

    static void TypeInto(LControl* box, const char16_t* text)
    {
        auto* textBox = dynamic_cast<LTextBox*>(box);
        // A fatal assertion leaves this helper alone and not its caller, so a test goes on after a
        // wrong box and fails at its later checks.
        ASSERT_NE(textBox, nullptr);
        TypeText(*textBox, text);
    }
    // Types into the box and presses Enter, which validates the text.
    static void EnterInto(LControl* box, const char16_t* text)
    {
        TypeInto(box, text);
        // The cast is repeated because the assertion in TypeInto does not stop this function; a
        // box of another class gets no key instead of a null call.
        if (auto* textBox = dynamic_cast<LTextBox*>(box))
            textBox->PreviewKey(LKeyParam::Create(KeyCode::FromKeyMessage(0x0D, true, false, 0), true));
    }
    // What a click tells the button's listeners.
    static void ClickButton(const RCPtr<StringPanel>& panel, const char16_t* name)
    {
        // The button is looked up by name at each click, so the same call serves any panel skin
        // that has a child of that name.
        const RCPtr<LControl> button = panel->GetChild(WideString(name));
        ASSERT_TRUE(button) << Utf8(WideString(name));
        Click(*button);
    }
    // Column 0 holds the ID in the parameter and string panels. The child panel has the class
    // there and the name in column 1, so its tests pass 1.
    static std::vector<std::string> FirstColumn(const StringPanel& panel, std::uint32_t column = 0)
    {
        return ColumnTexts(*panel.GetList(), column);
    }

    std::string shownCaption;
    std::string shownClass;
};

RCPtr<LCreateParamTable> StringDialogsParams()
{
    // The IDs are in alphabetical order, so ALPHA is row 0 and BETA row 1 in the panel. Tests
    // select by those numbers, and the differing types let the edit test tell BETA's type from the
    // integer one.
    const RCPtr<LCreateParamTable> table = MakeCreateParamTable(CreateParamMap());
    table->SetEntry(u"ALPHA", u"1", CreateParamInteger);
    table->SetEntry(u"BETA", u"text", CreateParamString);
    return table;
}

RCPtr<LStringTable> StringDialogsStrings()
{
    StringTableMap map;
    // A_ID has a hint and B_ID has none. The edit test opens row 0 and expects this hint and the
    // text "First", so changing either here means changing it there.
    map.emplace(WideString(u"A_ID"), StringTableEntry(WideString(u"a hint"), {{9u, WideString(u"First")}}));
    map.emplace(WideString(u"B_ID"), StringTableEntry(WideString(), {{9u, WideString(u"Second")}}));
    return MakeStringTable(map);
}

// --- Removal prompt ---------------------------------------------------------------------------

TEST_F(StringPanelDialogs, TheRemovalPromptNamesTheRowAndOnlyYesRemoves)
{
    struct Case {
        const char16_t* panel;
        const char16_t* removeButton;
        // The column whose text the prompt quotes, also used to compare the rows before and after
        // the answer.
        std::uint32_t shownColumn;
        const char* caption;
        const char* textStart;
    };
    const Case cases[] = {
        {u"createParamsEditPanel", u"buttonRemoveCreateParam", 0, "Remove Create Param Entry",
         "Are you sure you want to remove Create Param ID: "},
        {u"stringEditPanel", u"buttonRemoveStringTableEntry", 0, "Remove String Table Entry",
         "Are you sure you want to remove String ID: "},
        {u"childViewPanel", u"buttonRemoveChild", 1, "Remove Control", "Are you sure you want to remove Control: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(WideString(c.panel)));
        const RCPtr<StringPanel> panel = MakePanel(c.panel);
        ASSERT_TRUE(panel);
        // The panel works out its own mode from its skin, and each mode has its own method to fill
        // the table. The default branch takes the child view.
        switch (panel->GetMode()) {
        case StringPanel::kCreateParams:
            ASSERT_EQ(panel->SetCreateParams(StringDialogsParams()), 0);
            break;
        case StringPanel::kStringTable:
            ASSERT_EQ(panel->SetStringTable(StringDialogsStrings()), 0);
            break;
        default:
            ASSERT_EQ(panel->SetChildControls(MainControl()), 0);
            break;
        }
        const std::vector<std::string> before = FirstColumn(*panel, c.shownColumn);
        // Row 1 is the one selected and later erased from the expected list, so two rows are the
        // least that will do.
        ASSERT_GE(before.size(), 2u);
        panel->GetList()->SetSelection(1, 1, true);
        // Listening starts after the table is filled and the row selected, so the counts below
        // concern the Remove clicks.
        const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
        // The application is shared by the three passes, and the previous one left two messages
        // behind.
        app->messages.clear();

        // No keeps the row and reports nothing.
        app->answers = {kAnswerNo};
        ClickButton(panel, c.removeButton);
        ASSERT_EQ(app->messages.size(), 1u);
        // The name comes from the row itself: for the parameter panel before[1] is BETA, giving
        // "Are you sure you want to remove Create Param ID: BETA".
        EXPECT_EQ(app->messages[0].text, c.textStart + before[1]);
        EXPECT_EQ(app->messages[0].caption, c.caption);
        EXPECT_EQ(app->messages[0].flags, kStringDialogsYesNoQuestion);
        EXPECT_EQ(FirstColumn(*panel, c.shownColumn), before);
        EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u);

        // Yes removes it, once reported.
        app->answers = {kAnswerYes};
        // Nothing is selected again here, so this click also shows that answering No left row 1
        // selected.
        ClickButton(panel, c.removeButton);
        // The list was not cleared after the first prompt, so the second click brings the count to
        // two.
        ASSERT_EQ(app->messages.size(), 2u);
        std::vector<std::string> after = before;
        // The expected rows are the old ones without index 1: ALPHA, BETA becomes ALPHA. Comparing
        // whole lists also catches a wrong row removed or a changed order.
        after.erase(after.begin() + 1);
        EXPECT_EQ(FirstColumn(*panel, c.shownColumn), after);
        EXPECT_GE(log->Count("NID_VALUE_CHANGE"), 1u);

        EXPECT_EQ(app->windowsMade, 0) << "removing opens no dialog";
        // The next pass puts its own panel in the same window, so this one is taken out first.
        panelWindow->root->SetRootControl(nullptr);
    }
}

// --- Dialogs of the buttons ---------------------------------------------------------------------

TEST_F(StringPanelDialogs, TheStringTableButtonsOpenTheEntryDialog)
{
    const RCPtr<StringPanel> panel = MakePanel(u"stringEditPanel");
    ASSERT_TRUE(panel);
    const RCPtr<LStringTable> table = StringDialogsStrings();
    ASSERT_EQ(panel->SetStringTable(table), 0);
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());

    // Add, then Cancel: nothing changes.
    AnswerDialog([](LDialog& dialog) {
        // The combined box holds its text box as a child, so the typing goes to the inner control.
        // Enter has the ID validated before Cancel is clicked, which shows that a validated ID is
        // still dropped.
        EnterInto(dialog.GetChild(u"comboTextBoxStringTableEntryID")->GetChild(u"textBox").Get(), u"C_ID");
    }, false);
    ClickButton(panel, u"buttonAddStringTableEntry");
    EXPECT_EQ(app->windowsMade, 1);
    EXPECT_EQ(shownClass, "dialogAddEditStringTableEntry");
    EXPECT_EQ(shownCaption, "Add String Table Entry");
    EXPECT_EQ(FirstColumn(*panel), (std::vector<std::string>{"A_ID", "B_ID"}));
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u);

    // Add, then OK: the typed entry is in the table, selected, reported.
    AnswerDialog([](LDialog& dialog) {
        // Typed in lower case on purpose: the row and the table key are expected as C_ID, so the
        // ID is put in upper case on its way from the box to the table.
        EnterInto(dialog.GetChild(u"comboTextBoxStringTableEntryID")->GetChild(u"textBox").Get(), u"c_id");
        // No Enter follows here, so OK has to take the value as it stands in the box.
        TypeInto(dialog.GetChild(u"textBoxStringTableEntryValue").Get(), u"Third");
    }, true);
    ClickButton(panel, u"buttonAddStringTableEntry");
    EXPECT_EQ(FirstColumn(*panel), (std::vector<std::string>{"A_ID", "B_ID", "C_ID"}));
    WideString text;
    // The caller's own table is read, not the panel's list, which proves that the panel edits the
    // table it was given.
    EXPECT_TRUE(table->GetString(u"C_ID", text));
    EXPECT_EQ(Utf8(text), "Third");
    // An exact count: the cancelled dialog added nothing and OK reported once.
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);

    // Edit shows the selected row with its hint; the text typed is appended.
    panel->GetList()->SetSelection(0, 0, true);
    std::string shownText, shownHint;
    // Capturing by reference is fine here because the step runs inside the ClickButton call below,
    // while these locals still exist.
    AnswerDialog([&](LDialog& dialog) {
        LControl* value = dialog.GetChild(u"textBoxStringTableEntryValue").Get();
        shownText = Utf8(value->GetText());
        shownHint = Utf8(dialog.GetChild(u"textBoxStringTableEntryHelp")->GetText());
        auto* box = dynamic_cast<LTextBox*>(value);
        // The caret goes behind the last character, position 5 for "First", so that the typed mark
        // gives "First!" wherever the caret was when the dialog opened.
        box->SetCaretPosition(box->GetTextLength(), false);
        TypeInto(value, u"!");
    }, true);
    ClickButton(panel, u"buttonEditStringTableEntry");
    EXPECT_EQ(shownCaption, "Edit String Table Entry");
    EXPECT_EQ(shownText, "First");
    EXPECT_EQ(shownHint, "a hint");
    EXPECT_TRUE(table->GetString(u"A_ID", text));
    EXPECT_EQ(Utf8(text), "First!");
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 2u);
    // The counter runs through the whole test: one cancelled Add, one accepted Add and one Edit.
    EXPECT_EQ(app->windowsMade, 3);
}

TEST_F(StringPanelDialogs, TheParameterButtonsOpenTheParameterDialog)
{
    const RCPtr<StringPanel> panel = MakePanel(u"createParamsEditPanel");
    ASSERT_TRUE(panel);
    const RCPtr<LCreateParamTable> table = StringDialogsParams();
    ASSERT_EQ(panel->SetCreateParams(table), 0);
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());

    AnswerDialog([](LDialog& dialog) {
        EnterInto(dialog.GetChild(u"comboTextBoxParamID")->GetChild(u"textBox").Get(), u"gamma");
        // Index 1 of the type list is the integer type, as the "Integer" checked below shows;
        // index 3 is the string type. Reordering that list breaks both this step and the edit
        // check.
        dynamic_cast<LComboBox*>(dialog.GetChild(u"comboBoxCreateParamType").Get())->SetSelectedIndex(1);
        dynamic_cast<LNumericUpDown*>(dialog.GetChild(u"numericUpDownParamValueInt").Get())->SetScaledValue(12);
    }, true);
    ClickButton(panel, u"buttonAddCreateParam");
    EXPECT_EQ(shownClass, "dialogAddEditCreateParam");
    EXPECT_EQ(FirstColumn(*panel), (std::vector<std::string>{"ALPHA", "BETA", "GAMMA"}));
    // Fatal, because the next two lines dereference the entry.
    ASSERT_NE(table->Find(u"GAMMA"), nullptr);
    // The number 12 set in the numeric box is kept in the table as text.
    EXPECT_EQ(Utf8(table->Find(u"GAMMA")->value), "12");
    EXPECT_EQ(Utf8(table->Find(u"GAMMA")->typeName), "Integer");
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);

    // Edit: the row's type is chosen and fixed; Cancel changes nothing.
    panel->GetList()->SetSelection(1, 1, true);
    // Starting values that the checks reject, so the test fails if the dialog never opens and the
    // step never runs.
    std::int32_t shownType = -1;
    bool typeFixed = false;
    AnswerDialog([&](LDialog& dialog) {
        auto* type = dynamic_cast<LComboBox*>(dialog.GetChild(u"comboBoxCreateParamType").Get());
        shownType = type->GetSelectedIndex();
        typeFixed = !type->IsEnabled(false);
    }, false);
    ClickButton(panel, u"buttonEditCreateParam");
    EXPECT_EQ(shownType, 3) << "BETA is a string";
    EXPECT_TRUE(typeFixed);
    EXPECT_EQ(Utf8(table->Find(u"BETA")->value), "text");
    // Still the one report from the Add above; the cancelled Edit adds none.
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
}

TEST_F(StringPanelDialogs, TheChildButtonsOpenTheChildDialog)
{
    const RCPtr<StringPanel> panel = MakePanel(u"childViewPanel");
    ASSERT_TRUE(panel);
    const RCPtr<LControlDescriptor> main = MainControl();
    ASSERT_EQ(panel->SetChildControls(main), 0);
    const std::vector<std::string> before = FirstColumn(*panel, 1);
    // Row 0 is selected and its name compared below, so an empty child list has to stop the test
    // here.
    ASSERT_FALSE(before.empty());
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());

    // Edit shows the row's class and name.
    panel->GetList()->SetSelection(0, 0, true);
    std::string shownName, shownClassName;
    AnswerDialog([&](LDialog& dialog) {
        shownName = Utf8(dialog.GetChild(u"textBoxControlName")->GetText());
        shownClassName = Utf8(dialog.GetChild(u"comboTextBoxControlClassName")->GetText());
    }, false);
    ClickButton(panel, u"buttonEditChild");
    EXPECT_EQ(shownClass, "dialogAddEditChildControl");
    EXPECT_EQ(shownCaption, "Edit Child Control");
    EXPECT_EQ(shownName, before[0]);
    // Class and name are compared with the row's own cells, not fixed strings, so the check holds
    // whichever child comes first in the fixture.
    EXPECT_EQ(shownClassName, Utf8(panel->GetList()->GetItemText(0, 0)));

    // Add, then Cancel: the dialog offers the add caption; nothing changes.
    AnswerDialog(nullptr, false);
    ClickButton(panel, u"buttonAddChild");
    EXPECT_EQ(shownCaption, "Add Child Control");
    EXPECT_EQ(FirstColumn(*panel, 1), before);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u);
    EXPECT_EQ(app->windowsMade, 2);
}

// --- Both Add buttons -------------------------------------------------------------------------

// A copy of the descriptor whose skin also holds the extra child.
RCPtr<LControlDescriptor> StringPanelWith(const RCPtr<LControlDescriptor>& descriptor,
                                          const RCPtr<LControlDescriptor>& extra)
{
    // Class and instance name are taken over, so the copy builds the same kind of control as the
    // original.
    RCPtr<LControlDescriptor> copy(new LControlDescriptor(descriptor->GetClassName(), descriptor->GetInstanceName(),
                                                          u"Test.Owner", u"TestSkin"));
    copy->SetLayoutDescriptor(descriptor->GetLayout());
    // The copy gets a skin of its own, under a different name, so that the extra child is not
    // added to the skin the original descriptor uses.
    RCPtr<LSkinDescriptor> skin(new LSkinDescriptor(WideString(u"BothAdds.") + descriptor->GetInstanceName(),
                                                    descriptor->GetClassName(), nullptr));
    copy->SetSkin(skin);
    // The descriptor must have a skin with a child list, as neither is checked for null.
    const SubControlList& children = *descriptor->GetSkin()->GetSubControls();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        copy->InsertSubControl(children.GetAt(i));
    // Added after the original children, whose order stays as it was.
    copy->InsertSubControl(extra);
    return copy;
}

RCPtr<LControlDescriptor> StringPanelChildNamed(const RCPtr<LControlDescriptor>& descriptor, const char16_t* name)
{
    const SubControlList& children = *descriptor->GetSkin()->GetSubControls();
    // The first child with the name is returned. Without a match the result is null, which the
    // caller asserts against before building the panel.
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        if (children.GetAt(i)->GetInstanceName() == WideString(name))
            return children.GetAt(i);
    return nullptr;
}

TEST_F(StringPanelDialogs, WithBothAddButtonsThePanelEditsParametersAndTheOtherAddOpensNothing)
{
    const RCPtr<LControlDescriptor> params = EditorDescriptor(u"createParamsEditPanel");
    const RCPtr<LControlDescriptor> strings = EditorDescriptor(u"stringEditPanel");
    ASSERT_TRUE(params && strings);
    const RCPtr<LControlDescriptor> stringAdd = StringPanelChildNamed(strings, u"buttonAddStringTableEntry");
    ASSERT_TRUE(stringAdd);
    const RCPtr<StringPanel> panel = MakePanelFrom(StringPanelWith(params, stringAdd));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->GetMode(), StringPanel::kCreateParams);
    // The skin holds both Add buttons, yet the mode is the parameter one, so a table of the other
    // kind is refused with E_FAIL and the parameters can still be set.
    EXPECT_EQ(panel->SetStringTable(StringDialogsStrings()), E_FAIL);
    ASSERT_EQ(panel->SetCreateParams(StringDialogsParams()), 0);

    // Set up before the first click, so that a dialog wrongly opened by the string button would be
    // cancelled and counted instead of waiting for input.
    AnswerDialog(nullptr, false);
    ClickButton(panel, u"buttonAddStringTableEntry");
    EXPECT_EQ(app->windowsMade, 0) << "the string table's Add is not the panel's";
    ClickButton(panel, u"buttonAddCreateParam");
    EXPECT_EQ(app->windowsMade, 1);
    EXPECT_EQ(shownClass, "dialogAddEditCreateParam");
}

TEST_F(StringPanelDialogs, NothingOutlivesThePanelsAndTheirDialogs)
{
    // Taken before the first panel is made, so whatever the panel and its dialogs register has to
    // be gone again for the counts to match.
    const RegistryCounts before;
    {
        const RCPtr<StringPanel> panel = MakePanel(u"stringEditPanel");
        ASSERT_TRUE(panel);
        ASSERT_EQ(panel->SetStringTable(StringDialogsStrings()), 0);
        AnswerDialog(nullptr, false);
        ClickButton(panel, u"buttonAddStringTableEntry");
        // Edit needs a selected row, so one is chosen to have the second kind of dialog opened as
        // well.
        panel->GetList()->SetSelection(0, 0, true);
        ClickButton(panel, u"buttonEditStringTableEntry");
        // Both windows belong to the fixture and outlive this block. Their roots are emptied here,
        // as they could otherwise keep the last dialog and the panel alive past the final count.
        dialogWindow->root->SetRootControl(nullptr);
        panelWindow->root->SetRootControl(nullptr);
    }
    // Compared after the inner block has closed, when the local panel pointer has been released
    // too.
    EXPECT_EQ(RegistryCounts(), before);
}

// --- Tab in the tables ---------------------------------------------------------------------------

// A child selected and its lOrder cell opened, a number typed or not, then
// Tab or Shift+Tab, the owner filling the panel again after each change:
// the child whose cell editor the key opens is the selected one, the table
// told so as by a click, and Remove... names that child.
TEST_F(StringPanelDialogs, TabSelectsTheChildWhoseCellItOpensAndRemoveNamesIt)
{
    struct Case {
        const char* what;
        const char16_t* child;
        const char16_t* typed; // nothing typed when null
        bool backward;
        // The child whose cell should be open after the key; a narrow string because it also goes
        // into the expected prompt and the failure messages.
        const char* opened;
    };
    // labelTitle 1, buttonApply 2, panelInner 3; 77 is buttonApply's place
    // at the end, and the key goes on from the child beside it.
    const Case cases[] = {
        {"tab", u"labelTitle", nullptr, false, "buttonApply"},
        {"shift-tab", u"panelInner", nullptr, true, "buttonApply"},
        {"tab after 77", u"buttonApply", u"77", false, "panelInner"},
        {"shift-tab after 77", u"buttonApply", u"77", true, "labelTitle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<StringPanel> panel = MakePanel(u"childViewPanel");
        ASSERT_TRUE(panel);
        const RCPtr<LControlDescriptor> main = MainControl();
        // The orders are set outright, so the expected neighbours do not depend on what the
        // fixture's children start with.
        ASSERT_GE(main->SetSubControlOrders(u"labelTitle", 1, 0, 0), 0);
        ASSERT_GE(main->SetSubControlOrders(u"buttonApply", 2, 0, 0), 0);
        ASSERT_GE(main->SetSubControlOrders(u"panelInner", 3, 0, 0), 0);
        ASSERT_EQ(panel->SetChildControls(main), 0);
        // It fills the panel again from main on each value change, as an application would. The
        // rows can thus be rebuilt in the middle of the Tab handling, which is what the selection
        // has to survive.
        const RCPtr<PanelRefiller> owner(new PanelRefiller(*panel, main));
        ASSERT_NE(owner->RegisterWithDistributor(RCPtr<LNotificationDistributor>(panel.Get()), u"NID_VALUE_CHANGE"),
                  nullptr);
        LMultiColumnListBox& table = *panel->GetList();
        // Column 1 holds the child names. The index is good for the present order only, as a typed
        // number can move the row.
        const std::int32_t at = table.FindItemByText(c.child, 1, true);
        ASSERT_GE(at, 0);
        ASSERT_GE(table.SetSelection(at, at, true), 0);
        const RCPtr<LListBox> lOrders = table.GetColumn(2);
        // An item's index and the position of its control are two different numbers, so the index
        // is converted before the control is fetched.
        const RCPtr<LListBoxItem> cell = lOrders->GetItemControl(lOrders->GetItemControlIndex(static_cast<std::uint32_t>(at)));
        ASSERT_TRUE(cell);
        // Focus alone opens the cell's editor, which the next line confirms before anything is
        // typed.
        cell->SetFocus(true);
        ASSERT_TRUE(cell->IsEditorShowing());
        if (c.typed != nullptr) {
            auto* upDown = dynamic_cast<LNumericUpDown*>(cell->GetEditor().Get());
            ASSERT_NE(upDown, nullptr);
            // The text is replaced without Enter, so it is the Tab key that has to commit 77 and
            // set off the refill.
            upDown->GetTextBox()->ReplaceText(WideString(c.typed), false);
        }
        // Created after the first SetSelection, so that selection is not counted and a report must
        // come from the key.
        const RCPtr<NotificationLog> told(new NotificationLog());
        told->Listen(RCPtr<LNotificationDistributor>(&table), {u"NID_SELECTION_CHANGE"});

        panelWindow->root->PostKey(
            LKeyParam::Create(KeyCode::FromVirtualKey(0x09, c.backward ? ModifierFlags::kShift : 0), true));
        // The key was posted, not handed straight to the cell, so the queue has to be worked off
        // before anything is checked.
        panelWindow->root->ProcessIdle(true);

        WideString openedName;
        openedName.AssignNarrow(c.opened);
        // Looked up again by name because the refill may have changed the row: with 77 typed,
        // panelInner moves up ahead of buttonApply.
        const std::int32_t opened = table.FindItemByText(openedName, 1, true);
        ASSERT_GE(opened, 0);
        const std::int32_t position = lOrders->GetItemControlIndex(static_cast<std::uint32_t>(opened));
        ASSERT_GE(position, 0);
        EXPECT_TRUE(lOrders->GetItemControl(position)->IsEditorShowing()) << c.opened << "'s cell is edited";
        // This compares item indices, whereas the line above needed the position of the control.
        EXPECT_EQ(lOrders->GetEditingItem(), opened);
        // One selected row exactly: the child left by the key must not stay selected beside the
        // new one.
        ASSERT_EQ(table.GetSelectedIndices().size(), 1u);
        EXPECT_EQ(table.GetSelectedIndex(), opened) << "the edited child is the selected one";
        // Each column is a list box with its own selection state, so the row is checked in all of
        // them; a selection set in the lOrder column alone would fail here.
        for (std::uint32_t k = 0; k < table.GetColumnCount(); ++k)
            EXPECT_TRUE(table.GetColumn(k)->IsItemSelected(static_cast<std::uint32_t>(opened))) << "column " << k;
        EXPECT_GE(told->Count("NID_SELECTION_CHANGE"), 1u);

        app->messages.clear();
        // No is enough, since the text of the prompt is what matters here: it shows which child
        // the panel would remove.
        app->answers = {kAnswerNo};
        ClickButton(panel, u"buttonRemoveChild");
        ASSERT_EQ(app->messages.size(), 1u);
        EXPECT_EQ(app->messages[0].text, std::string("Are you sure you want to remove Control: ") + c.opened);
        // Ends the owner's registration with this panel before the next pass makes a new panel and
        // a new owner.
        owner->UnregisterFromAllDistributors();
    }
}

} // namespace
