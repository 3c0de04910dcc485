// The small dialogs of the editor, made from the editor skin and run through
// their modal loops: what OK and Cancel allow, and the values read back.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/ControlBase/DescriptorOperations.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/SkinEditor/LAddEditControlDlg.h"
#include "KWFramework/SkinEditor/LAddEditCreateParamEntryDlg.h"
#include "KWFramework/SkinEditor/LAddEditStringTableEntryDlg.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/SkinEditor/LRenameSkinDlg.h"
#include "KWFramework/Controls/LTextBox.h"

#include <cmath>

namespace {

using namespace EditorTest;

// OK and Cancel are clicks on the dialog's own buttons, while CloseBox goes through
// HandleCloseRequest. The tables expect the same modal result, 2, from Cancel and CloseBox, so a
// difference between the two paths shows up as a failing row.
enum class DialogClose { OK, Cancel, CloseBox };

// Shared base of the parameterised fixtures below. It adds the two user actions that several
// dialogs need; the window, the typing helper and EndCode are used from EditorFixture and the
// support header.
class SmallDialogs : public EditorFixture {
protected:
    // Types into the box and presses Enter, which validates the text.
    static void Enter(LTextBox& box, const char16_t* text)
    {
        TypeText(box, text);
        // 0x0D is the Enter key. Validation matters for the id boxes: an id typed as label_new is
        // expected back as LABEL_NEW, and an empty text typed over an edited id leaves that id as
        // it was.
        box.PreviewKey(LKeyParam::Create(KeyCode::FromKeyMessage(0x0D, true, false, 0), true));
    }
    // Closes the running dialog as the user would; OK refused leaves it open.
    void CloseDialog(LDialog& dialog, DialogClose close)
    {
        // For CloseBox the name chosen here is buttonCancel too, but it goes unused, because the
        // next test takes the HandleCloseRequest branch.
        const char16_t* button = close == DialogClose::OK ? u"buttonOK" : u"buttonCancel";
        if (close == DialogClose::CloseBox)
            dialog.HandleCloseRequest();
        else
            Click(*Find<LButton>(RCPtr<LControl>(&dialog), {button}));
    }
};

// --- Rename ------------------------------------------------------------------------------

struct RenameCase {
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits or underscores, as GoogleTest demands.
    const char* name;
    const char16_t* kind;
    bool branchOptions;
    const char16_t* typed;
    // The branch button switched on before closing: 0 none, 1 branch, 2
    // branch and revert.
    int branchChoice;
    DialogClose close;
    bool okEnabled;
    // What RunModal returns: 1 after an accepted OK, 2 after a cancel. A row whose OK is refused
    // also carries 2, because the test then presses Cancel; the later tables write E_FAIL for that
    // case instead.
    KWRESULT result;
    // Expected from both GetNewName and GetNewNameAndMode. It tells whether the name is taken, not
    // how the dialog was closed: a cancelled dialog with a free name still gives 0, and so does an
    // empty name.
    KWRESULT nameResult;
    const char* newName; // what GetNewName hands back
    // 0 renames everywhere, 1 branches, 2 branches and reverts the others; the numbers match
    // branchChoice.
    std::int32_t mode;
};

// Each row is judged against the taken names Grey and Back, with Back as the current name. The
// comparison is exact: Grey is refused and grey passes. An empty name switches OK off without
// making GetNewName fail, so okEnabled and nameResult have to be given separately.
const RenameCase kRenameCases[] = {
    {"ANewPartName", u"Visual Part", false, u"Front", 0, DialogClose::OK, true, 1, 0, "Front", 0},
    {"AnExistingNameKeepsOkOff", u"Visual Part", false, u"Grey", 0, DialogClose::OK, false, 2, E_FAIL, "Grey", 0},
    {"LetterCaseCounts", u"Look", false, u"grey", 0, DialogClose::OK, true, 1, 0, "grey", 0},
    {"TheCurrentNameIsTaken", u"NonClientList", false, u"Back", 0, DialogClose::OK, false, 2, E_FAIL, "Back", 0},
    {"AnEmptyNameKeepsOkOff", u"Control Class", false, u"", 0, DialogClose::OK, false, 2, 0, "", 0},
    {"CancelEndsWithTwo", u"Visual Part", false, u"Front", 0, DialogClose::Cancel, true, 2, 0, "Front", 0},
    {"TheCloseBoxCancels", u"Visual Part", false, u"Front", 0, DialogClose::CloseBox, true, 2, 0, "Front", 0},
    {"ASkinRenamedEverywhere", u"Skin", true, u"Dark", 0, DialogClose::OK, true, 1, 0, "Dark", 0},
    {"ASkinBranched", u"Skin", true, u"Dark", 1, DialogClose::OK, true, 1, 0, "Dark", 1},
    {"ASkinBranchedAndRevertingTheOthers", u"Skin", true, u"Dark", 2, DialogClose::OK, true, 1, 0, "Dark", 2},
};

class RenameDialogCases : public SmallDialogs, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameDialogCases, OkAndCancelAndTheValuesReadBack)
{
    const RenameCase& c = GetParam();
    const RCPtr<LRenameSkinDlg> dialog = MakeEditor<LRenameSkinDlg>(u"dialogRenameSkin");
    ASSERT_TRUE(dialog);
    // The current name is in the list on purpose: that is what makes typing Back again a refused
    // name in the row TheCurrentNameIsTaken.
    StringArray existing = Strings({u"Grey", u"Back"});
    dialog->SetupForRename(WideString(c.kind), u"Back", existing);
    if (c.branchOptions)
        dialog->ShowBranchOptions(true);
    auto* ok = Find<LButton>(dialog, {u"buttonOK"});
    auto* newName = Find<LTextBox>(dialog, {u"textBoxNewSkinName"});
    auto* current = Find<LTextBox>(dialog, {u"textBoxCurrentSkinName"});
    ASSERT_TRUE(ok && newName && current);
    EXPECT_EQ(Utf8(current->GetText()), "Back");
    // Filled inside the modal loop and checked after it, because the button's state matters at the
    // moment before the dialog is closed.
    bool okWasEnabled = false;
    // Stands in for the message loop: RunModal runs it, and its return value ends the run. It must
    // be set before RunModal is called. It captures the locals by reference, so it may only run
    // while this test body is alive.
    window.services.modalLoop = [&] {
        TypeText(*newName, c.typed);
        // Read after typing but before any branch button is switched on, so it reflects the typed
        // name under the default way, rename everywhere.
        okWasEnabled = ok->IsEnabled(true);
        if (c.branchChoice != 0) {
            const char16_t* branch = c.branchChoice == 1 ? u"buttonBranchToNewSkin" : u"buttonBranchAndRevertAllOthers";
            Find<LButton>(dialog, {branch})->SetOn(true);
        }
        switch (c.close) {
        case DialogClose::OK:
            // The click is sent even when the button is off. For a taken name such as Grey this
            // proves that a disabled OK does not end the dialog; EndCode stays E_FAIL and the
            // Cancel below gives the 2 the row expects.
            Click(*ok);
            // A refused OK leaves the dialog open: the user cancels.
            if (EndCode() == E_FAIL)
                Click(*Find<LButton>(dialog, {u"buttonCancel"}));
            break;
        case DialogClose::Cancel:
            Click(*Find<LButton>(dialog, {u"buttonCancel"}));
            break;
        case DialogClose::CloseBox:
            dialog->HandleCloseRequest();
            break;
        }
        return EndCode();
    };
    EXPECT_EQ(dialog->RunModal(), c.result);
    EXPECT_EQ(okWasEnabled, c.okEnabled);
    // A marker that no row types, so the checks can tell an output that was written from one that
    // was left alone.
    WideString name(u"untouched");
    // Read after the dialog has ended. The typed text must still be there, even after Cancel or
    // the close box, where the rows expect Front.
    EXPECT_EQ(dialog->GetNewName(name), c.nameResult);
    EXPECT_EQ(Utf8(name), c.newName);
    WideString withMode(u"untouched");
    // No way has the number -1, so the check on mode proves it was written. That holds for refused
    // names too: those rows expect 0 here although the call fails.
    std::int32_t mode = -1;
    EXPECT_EQ(dialog->GetNewNameAndMode(withMode, mode), c.nameResult);
    EXPECT_EQ(mode, c.mode);
    // The two readers differ on a taken name. For Grey, GetNewName fails but still hands back
    // Grey, while GetNewNameAndMode fails and leaves its string untouched.
    EXPECT_EQ(Utf8(withMode), c.nameResult == 0 ? c.newName : "untouched");
}

// The lambda names each test after its row, so a failure reads as the case it breaks and not as an
// index.
INSTANTIATE_TEST_SUITE_P(Cases, RenameDialogCases, ::testing::ValuesIn(kRenameCases),
                         [](const ::testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.name); });

// No set-up call is made here, so these are the states a dialog has straight from the skin: the
// name box has no text yet, which is why OK must be off.
TEST_F(SmallDialogs, TheRenameDialogStartsWithRenameEverywhereOnAndOkOff)
{
    const RCPtr<LRenameSkinDlg> dialog = MakeEditor<LRenameSkinDlg>(u"dialogRenameSkin");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(Find<LButton>(dialog, {u"buttonRenameAllInstances"})->IsOn());
    EXPECT_FALSE(Find<LButton>(dialog, {u"buttonBranchToNewSkin"})->IsOn());
    EXPECT_FALSE(Find<LButton>(dialog, {u"buttonOK"})->IsEnabled(true));
    EXPECT_TRUE(Find<LTextBox>(dialog, {u"textBoxCurrentSkinName"})->IsReadOnly());
}

// For a skin kept in a file of its own the caller also names the skins whose
// file the new name must not share: a name is taken when the save would
// give it one of their files, as a disk that ignores case finds it. The
// skin's own file goes with it in a rename, but a branch keeps the skin in
// it beside the new one: a branch may not take it. OK follows the way
// chosen after the name was typed. The names given first stay taken
// exactly as they are; a new set-up forgets the files, and a skin kept in
// the description branches to a name of another case.
TEST_F(SmallDialogs, TheRenameDialogRefusesANameWhoseFileIsTaken)
{
    const RCPtr<LRenameSkinDlg> dialog = MakeEditor<LRenameSkinDlg>(u"dialogRenameSkin");
    ASSERT_TRUE(dialog);
    // Main, the skin's own name, is among the names that are taken exactly, but it is left out of
    // the file names on the next line. That split is what lets main pass as a rename and fail as a
    // branch.
    dialog->SetupForRename(u"Skin", u"Main", Strings({u"A#B", u"Dark", u"Main"}));
    dialog->SetTakenFileNames(Strings({u"A#B", u"Dark"}));
    dialog->ShowBranchOptions(true);
    auto* ok = Find<LButton>(dialog, {u"buttonOK"});
    auto* newName = Find<LTextBox>(dialog, {u"textBoxNewSkinName"});
    // The position in this array is the mode that GetNewNameAndMode reports for the button, so the
    // order must stay rename, branch, branch and revert.
    const char16_t* const ways[] = {u"buttonRenameAllInstances", u"buttonBranchToNewSkin",
                                    u"buttonBranchAndRevertAllOthers"};
    for (const char16_t* way : ways)
        ASSERT_TRUE(Find<LButton>(dialog, {way})) << Utf8(WideString(way));
    ASSERT_TRUE(ok && newName);
    // The name is typed with another way chosen, then the row's way is
    // clicked, as a user changes their mind.
    const auto typedIsTaken = [&](const char16_t* typed, std::int32_t mode) {
        // Starts from a way other than the one under test: mode 0 begins on branch, modes 1 and 2
        // begin on rename. Switching to the row's way is then a real change, and OK has to be
        // worked out again without any further typing.
        Find<LButton>(dialog, {ways[mode == 0 ? 1 : 0]})->SetOn(true);
        // The same dialog serves all rows, and typing adds to what the box holds. Without clearing
        // it, the second row would test a#bA/B instead of A/B.
        newName->SetText(WideString());
        TypeText(*newName, typed);
        Find<LButton>(dialog, {ways[mode]})->SetOn(true);
        WideString name(u"untouched");
        std::int32_t chosen = -1;
        // A refused name shows only in the status; the mode is handed back either way, as the next
        // check demands.
        const bool refused = Failed(dialog->GetNewNameAndMode(name, chosen));
        EXPECT_EQ(chosen, mode) << Utf8(WideString(typed));
        // The button and the reading call must agree. If only one of them followed the chosen way,
        // a user could press OK and have the name refused afterwards, or find OK off for a name
        // that would be accepted.
        EXPECT_EQ(refused, !ok->IsEnabled(true)) << Utf8(WideString(typed)) << " in mode " << mode;
        return refused;
    };
    struct TakenCase {
        const char16_t* typed;
        std::int32_t mode;
        bool taken;
    };
    // With A#B taken, the names A/B, a:b and A|b are taken as well, so /, : and | lead to the same
    // file as #, whereas A-B gets a file of its own. Main in mode 0 is refused by the exact list,
    // while main in mode 0 is free because the rename takes the skin's own file along.
    const TakenCase cases[] = {
        {u"a#b", 0, true},   {u"A/B", 0, true},    {u"a:b", 1, true},  {u"A|b", 2, true},  {u"DARK", 0, true},
        {u"A#B", 0, true},   {u"A#B2", 0, false},  {u"A-B", 1, false}, {u"Main2", 2, false},
        // The skin's own file: a rename keeps it, a branch would take it.
        {u"main", 0, false}, {u"MAIN", 0, false},  {u"main", 1, true}, {u"MAIN", 2, true},  {u"Main", 0, true},
    };
    for (const TakenCase& c : cases)
        EXPECT_EQ(typedIsTaken(c.typed, c.mode), c.taken) << Utf8(WideString(c.typed)) << " in mode " << c.mode;

    // SetTakenFileNames is deliberately not called again. If the new set-up kept the old file
    // names, a#b would still be refused below.
    dialog->SetupForRename(u"Skin", u"Main", Strings({u"A#B", u"Main"}));
    dialog->ShowBranchOptions(true);
    // Only the exact list counts now: A#B stays taken, a#b is free, and main may even be branched
    // to beside Main.
    const TakenCase inTheDescription[] = {
        {u"a#b", 0, false}, {u"a#b", 1, false}, {u"A#B", 2, true}, {u"main", 1, false}, {u"MAIN", 2, false},
    };
    for (const TakenCase& c : inTheDescription)
        EXPECT_EQ(typedIsTaken(c.typed, c.mode), c.taken) << Utf8(WideString(c.typed)) << " in mode " << c.mode;
}

// The window takes its caption while the dialog is made, before the caller
// says what is renamed: the caption follows the set-up.
TEST_F(SmallDialogs, TheRenameCaptionFollowsTheKindAndTheBranchButtons)
{
    const RCPtr<LRenameSkinDlg> dialog = MakeEditor<LRenameSkinDlg>(u"dialogRenameSkin");
    ASSERT_TRUE(dialog);
    // The title of the window and the text of the dialog are checked separately, since the window
    // has already taken its caption by the time the set-up changes the text.
    dialog->SetupForRename(u"Visual Part", u"Back", StringArray());
    EXPECT_EQ(Utf8(window.services.title), "Rename Visual Part");
    EXPECT_EQ(Utf8(dialog->GetText()), "Rename Visual Part");
    // Without ShowBranchOptions the branch buttons are hidden through their layout, not just
    // disabled.
    EXPECT_FALSE(Find<LButton>(dialog, {u"buttonBranchToNewSkin"})->GetLayout()->visible);
    dialog->SetupForRename(u"Skin", u"Default", StringArray());
    dialog->ShowBranchOptions(true);
    EXPECT_EQ(Utf8(window.services.title), "Rename/Branch Skin");
    EXPECT_EQ(Utf8(dialog->GetText()), "Rename/Branch Skin");
    // Hiding the options again must bring back the plain caption. The kind Skin is remembered from
    // the set-up, as it is not passed here.
    dialog->ShowBranchOptions(false);
    EXPECT_EQ(Utf8(window.services.title), "Rename Skin");
}

// --- String-table entry ---------------------------------------------------------------------

struct EntryCase {
    const char* name;
    // Edit mode when the id is given.
    const char16_t* editId;
    // Read only when editId is given, so rows that add an entry leave it null.
    const char16_t* editValue;
    const char16_t* typedId;
    // Added behind the stored value, not typed over it: Fixture with ! typed gives Fixture!.
    const char16_t* typedValue;
    const char16_t* typedHelp;
    DialogClose close;
    KWRESULT result; // E_FAIL: OK was refused, then Cancel
    // Result of GetValues, which does not depend on how the dialog was closed. Without an id it
    // fails and leaves all three strings untouched.
    KWRESULT valuesResult;
    const char16_t* id;
    const char16_t* value;
    const char16_t* help;
};

// The doubled backslashes are C++ spelling: one\\ntwo is typed as a backslash and an n, and read
// back as a line feed. In C:\\path\\\\n the user types two backslashes before the n; the first
// stays and the second forms a line feed with the n, so a doubled backslash does not protect what
// follows. The \p is no escape and stays too.
const EntryCase kEntryCases[] = {
    {"AnIdIsTakenInUpperCase", nullptr, nullptr, u"label_new", u"Hello", u"Shown on hover", DialogClose::OK, 1, 0,
     u"LABEL_NEW", u"Hello", u"Shown on hover"},
    {"EscapesBecomeLineFeedsAndTabs", nullptr, nullptr, u"X", u"one\\ntwo\\tthree", u"", DialogClose::OK, 1, 0, u"X",
     u"one\ntwo\tthree", u""},
    {"OtherBackslashesStay", nullptr, nullptr, u"X", u"C:\\path\\\\n", u"", DialogClose::OK, 1, 0, u"X",
     u"C:\\path\\\n", u""},
    {"OkWithoutAnIdIsRefused", nullptr, nullptr, u"", u"Hello", u"", DialogClose::OK, E_FAIL, E_FAIL, u"untouched",
     u"untouched", u"untouched"},
    {"CancelEndsWithTwo", nullptr, nullptr, u"X", u"Hello", u"", DialogClose::Cancel, 2, 0, u"X", u"Hello", u""},
    {"TheCloseBoxCancels", nullptr, nullptr, u"X", u"Hello", u"", DialogClose::CloseBox, 2, 0, u"X", u"Hello", u""},
    {"AnEditedTextKeepsItsLineFeed", u"LABEL", u"a\nb", u"", u"", u"", DialogClose::OK, 1, 0, u"LABEL", u"a\nb", u""},
    {"AnEditedIdIsKept", u"APP_TITLE", u"Fixture", u"", u"!", u"note", DialogClose::OK, 1, 0, u"APP_TITLE", u"Fixture!",
     u"note"},
};

class EntryDialogCases : public SmallDialogs, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryDialogCases, OkAndCancelAndTheValuesReadBack)
{
    const EntryCase& c = GetParam();
    const RCPtr<LAddEditStringTableEntryDlg> dialog =
        MakeEditor<LAddEditStringTableEntryDlg>(u"dialogAddEditStringTableEntry");
    ASSERT_TRUE(dialog);
    // The id is entered in the text box inside the combo box, hence the path of two names.
    auto* idBox = Find<LTextBox>(dialog, {u"comboTextBoxStringTableEntryID", u"textBox"});
    auto* value = Find<LTextBox>(dialog, {u"textBoxStringTableEntryValue"});
    auto* help = Find<LTextBox>(dialog, {u"textBoxStringTableEntryHelp"});
    ASSERT_TRUE(idBox && value && help);
    if (c.editId != nullptr) {
        EXPECT_EQ(dialog->SetupForEdit(c.editId, c.editValue, u""), 0);
        EXPECT_EQ(Utf8(dialog->GetText()), "Edit String Table Entry");
        EXPECT_EQ(Utf8(value->GetText()), Utf8(WideString(c.editValue))) << "shown as stored";
    }
    // RunModal can't show a refused OK, because the loop cancels afterwards and the result is 2
    // either way. This flag tells a refusal apart from a plain cancel.
    bool refused = false;
    window.services.modalLoop = [&] {
        // In edit mode typedId is empty, so this is only an Enter on the stored id, which must
        // survive validation unchanged.
        Enter(*idBox, c.typedId);
        // Puts the caret behind the stored text; otherwise the place where the new characters land
        // would depend on where the set-up left the caret.
        value->SetCaretPosition(value->GetTextLength(), false);
        TypeText(*value, c.typedValue);
        TypeText(*help, c.typedHelp);
        CloseDialog(*dialog, c.close);
        if (EndCode() == E_FAIL) {
            refused = true;
            CloseDialog(*dialog, DialogClose::Cancel);
        }
        return EndCode();
    };
    // E_FAIL in the table marks a refused OK and is never what RunModal returns: the Cancel that
    // follows makes it 2.
    EXPECT_EQ(dialog->RunModal(), c.result == E_FAIL ? 2 : c.result);
    EXPECT_EQ(refused, c.result == E_FAIL);
    WideString id(u"untouched"), text(u"untouched"), helpText(u"untouched");
    EXPECT_EQ(dialog->GetValues(id, text, helpText), c.valuesResult);
    EXPECT_EQ(Utf8(id), Utf8(WideString(c.id)));
    EXPECT_EQ(Utf8(text), Utf8(WideString(c.value)));
    EXPECT_EQ(Utf8(helpText), Utf8(WideString(c.help)));
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryDialogCases, ::testing::ValuesIn(kEntryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

TEST_F(SmallDialogs, TheEntryIdListHoldsTheKnownIdsAndAnEditedUnknownIdJoinsIt)
{
    const RCPtr<LAddEditStringTableEntryDlg> dialog =
        MakeEditor<LAddEditStringTableEntryDlg>(u"dialogAddEditStringTableEntry");
    ASSERT_TRUE(dialog);
    auto* combo = Find<LComboBox>(dialog, {u"comboTextBoxStringTableEntryID"});
    ASSERT_TRUE(combo && combo->GetListBox());
    EXPECT_EQ(combo->GetItemCount(), static_cast<std::int32_t>(KnownStringIds().GetCount()));
    EXPECT_GE(combo->GetListBox()->FindItemByText(u"APP_TITLE", true), 0);
    // Nothing is selected at first, so a new entry does not start out with the first known id.
    EXPECT_EQ(combo->GetSelectedIndex(), -1);

    const std::int32_t before = combo->GetItemCount();
    // An id outside the known list is appended and selected. With n items before, there are n + 1
    // afterwards and the selected index is n, so an edited entry can always show its own id.
    EXPECT_EQ(dialog->SetupForEdit(u"NOT_A_KNOWN_ID", u"v", u"h"), 0);
    EXPECT_EQ(combo->GetItemCount(), before + 1);
    EXPECT_EQ(combo->GetSelectedIndex(), before);
    EXPECT_EQ(Utf8(combo->GetText()), "NOT_A_KNOWN_ID");
}

// The caption changes before the id is checked, so it reads as edit mode even though the call
// fails. The value box stays empty: v is not taken over from a refused set-up.
TEST_F(SmallDialogs, EditingAnEntryWithoutIdFailsAfterTheCaption)
{
    const RCPtr<LAddEditStringTableEntryDlg> dialog =
        MakeEditor<LAddEditStringTableEntryDlg>(u"dialogAddEditStringTableEntry");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->SetupForEdit(u"", u"v", u"h"), E_FAIL);
    EXPECT_EQ(Utf8(dialog->GetText()), "Edit String Table Entry");
    EXPECT_EQ(Utf8(Find<LTextBox>(dialog, {u"textBoxStringTableEntryValue"})->GetText()), "");
}

// --- Child control ------------------------------------------------------------------------

struct ChildCase {
    const char* name;
    // Edit mode when the class is given.
    const char16_t* editClass;
    const char16_t* editName;
    int backspaces; // pressed in the name box before typing
    const char16_t* typed;
    // Clears the skin selection just before closing. OK stays enabled in that case and the refusal
    // comes only from the click, so okEnabled is true while result is E_FAIL.
    bool deselectSkin;
    DialogClose close;
    bool okEnabled;
    KWRESULT result; // E_FAIL: OK was refused, then Cancel
    // The first class is not written into the table, since it depends on which control classes are
    // registered; the test reads it from the combo box.
    const char* className; // empty: the first class
    const char* controlName;
};

// Unlike in the rename dialog, letter case does not count: LABELTITLE clashes with labelTitle.
// Typing a b.c_d-1 leaves abcd1, because everything but letters and digits is dropped. Five
// backspaces turn labelTitle into label, and Heading makes it labelHeading. One backspace and an e
// restore labelTitle, which is then refused, although the same name left alone is accepted.
const ChildCase kChildCases[] = {
    {"ANewName", nullptr, nullptr, 0, u"label2", false, DialogClose::OK, true, 1, "", "label2"},
    {"OnlyLettersAndDigitsAreTyped", nullptr, nullptr, 0, u"a b.c_d-1", false, DialogClose::OK, true, 1, "", "abcd1"},
    {"AnExistingNameInAnotherCaseKeepsOkOff", nullptr, nullptr, 0, u"LABELTITLE", false, DialogClose::OK, false, E_FAIL,
     "", "LABELTITLE"},
    {"AnEmptyNameKeepsOkOff", nullptr, nullptr, 0, u"", false, DialogClose::OK, false, E_FAIL, "", ""},
    {"OkWithoutASkinIsRefused", nullptr, nullptr, 0, u"label2", true, DialogClose::OK, true, E_FAIL, "", "label2"},
    {"CancelEndsWithTwo", nullptr, nullptr, 0, u"label2", false, DialogClose::Cancel, true, 2, "", "label2"},
    {"TheCloseBoxCancels", nullptr, nullptr, 0, u"label2", false, DialogClose::CloseBox, true, 2, "", "label2"},
    {"AnEditedControlKeepsItsName", u"Framework.Label", u"labelTitle", 0, u"", false, DialogClose::OK, true, 1,
     "Framework.Label", "labelTitle"},
    {"AnEditedNameTypedBackIsTaken", u"Framework.Label", u"labelTitle", 1, u"e", false, DialogClose::OK, false, E_FAIL,
     "Framework.Label", "labelTitle"},
    {"AnEditedNameChanged", u"Framework.Label", u"labelTitle", 5, u"Heading", false, DialogClose::OK, true, 1,
     "Framework.Label", "labelHeading"},
};

class ChildDialogCases : public SmallDialogs, public ::testing::WithParamInterface<ChildCase> {};

TEST_P(ChildDialogCases, OkAndCancelAndTheValuesReadBack)
{
    const ChildCase& c = GetParam();
    const RCPtr<LAddEditControlDlg> dialog = MakeEditor<LAddEditControlDlg>(u"dialogAddEditChildControl");
    ASSERT_TRUE(dialog);
    auto* combo = Find<LComboBox>(dialog, {u"comboTextBoxControlClassName"});
    auto* name = Find<LTextBox>(dialog, {u"textBoxControlName"});
    auto* skins = Find<LListBox>(dialog, {u"listBoxSkinName"});
    auto* ok = Find<LButton>(dialog, {u"buttonOK"});
    ASSERT_TRUE(combo && name && skins && ok);
    // Must be read before the edit set-up, which selects another class in the same combo box.
    const std::string firstClass = Utf8(combo->GetText());
    if (c.editClass != nullptr) {
        EXPECT_EQ(dialog->SetupForEdit(c.editClass, c.editName), 0);
        // Comes after SetupForEdit, because the skins on offer are those of the class chosen
        // there.
        EXPECT_EQ(dialog->SelectSkin(u"Fixture.Label"), 0);
    }
    // The edited control's own name is in this list, and the list arrives after the set-up. OK
    // must nevertheless stay on while the name is left as it was.
    StringArray existing = Strings({u"labelTitle", u"buttonApply"});
    dialog->SetExistingNames(existing);
    bool okWasEnabled = false;
    bool refused = false;
    window.services.modalLoop = [&] {
        // The backspaces delete from the end of the stored name, so the caret has to be there
        // first.
        name->SetCaretPosition(name->GetTextLength(), false);
        for (int i = 0; i < c.backspaces; ++i)
            name->PreviewKey(LKeyParam::Create(KeyCode::FromKeyMessage(0x08, true, false, 0), true));
        TypeText(*name, c.typed);
        if (c.deselectSkin)
            skins->DeselectAll();
        // Taken after the skin has been deselected, so that row shows that a missing skin does not
        // switch the button off.
        okWasEnabled = ok->IsEnabled(true);
        CloseDialog(*dialog, c.close);
        if (EndCode() == E_FAIL) {
            refused = true;
            CloseDialog(*dialog, DialogClose::Cancel);
        }
        return EndCode();
    };
    const bool refusable = c.result == E_FAIL;
    EXPECT_EQ(dialog->RunModal(), refusable ? 2 : c.result);
    EXPECT_EQ(refused, refusable);
    EXPECT_EQ(okWasEnabled, c.okEnabled);
    WideString className, controlName;
    // An empty name makes the call fail, yet the class name is still handed back and is compared
    // for those rows as well.
    const KWRESULT named = dialog->GetClassAndName(className, controlName);
    EXPECT_EQ(named, *c.controlName != 0 ? 0 : E_FAIL);
    EXPECT_EQ(Utf8(className), *c.className != 0 ? std::string(c.className) : firstClass);
    EXPECT_EQ(Utf8(controlName), c.controlName);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChildDialogCases, ::testing::ValuesIn(kChildCases),
                         [](const ::testing::TestParamInfo<ChildCase>& info) { return std::string(info.param.name); });

TEST_F(SmallDialogs, TheChildDialogListsTheKnownClassesAndTheSkinsOfTheChosenOne)
{
    const RCPtr<LAddEditControlDlg> dialog = MakeEditor<LAddEditControlDlg>(u"dialogAddEditChildControl");
    ASSERT_TRUE(dialog);
    auto* combo = Find<LComboBox>(dialog, {u"comboTextBoxControlClassName"});
    auto* skins = Find<LListBox>(dialog, {u"listBoxSkinName"});
    ASSERT_TRUE(combo && skins);
    StringArray classes;
    // The same source the dialog is expected to list, so the test holds for any set of registered
    // classes.
    GetControlClassNames(classes);
    EXPECT_EQ(combo->GetItemCount(), static_cast<std::int32_t>(classes.GetCount()));
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    EXPECT_FALSE(Find<LButton>(dialog, {u"buttonOK"})->IsEnabled(true));

    // Choosing a class lists its skins, sorted, the first selected.
    combo->SetSelectedIndex(combo->GetListBox()->FindItemByText(u"Framework.Label", true));
    StringArray labelSkins;
    SkinUtils::GetSkinNames(u"Framework.Label", labelSkins);
    // With a single skin the first one and Fixture.Label would be the same, and the selection
    // checks below could not tell them apart.
    ASSERT_GT(labelSkins.GetCount(), 1u);
    EXPECT_EQ(skins->GetItemCount(), labelSkins.GetCount());
    EXPECT_GE(skins->FindItemByText(u"Fixture.Label", true), 0);
    WideString skin;
    EXPECT_EQ(dialog->GetSkinName(skin), 0);
    EXPECT_EQ(Utf8(skin), Utf8(labelSkins.GetAt(0)));
    EXPECT_EQ(dialog->SelectSkin(u"Fixture.Label"), 0);
    EXPECT_EQ(dialog->GetSkinName(skin), 0);
    EXPECT_EQ(Utf8(skin), "Fixture.Label");
    // A failed selection is not without effect: it falls back to the first skin, so the
    // Fixture.Label chosen before is lost. A caller that ignores the E_FAIL goes on with a
    // different skin.
    EXPECT_EQ(dialog->SelectSkin(u"fixture.label"), E_FAIL) << "letter case counts";
    EXPECT_EQ(dialog->GetSkinName(skin), 0);
    EXPECT_EQ(Utf8(skin), Utf8(labelSkins.GetAt(0))) << "the first skin instead";
    // An empty skin name is neither a success nor an error and has its own result, 1.
    EXPECT_EQ(dialog->SelectSkin(u""), 1);

    // A class nobody made is added and has no skins: OK needs none.
    EXPECT_EQ(dialog->SetupForEdit(u"Test.NoSuchClass", u"widget"), 0);
    EXPECT_EQ(Utf8(combo->GetText()), "Test.NoSuchClass");
    EXPECT_EQ(combo->GetItemCount(), static_cast<std::int32_t>(classes.GetCount()) + 1);
    EXPECT_EQ(skins->GetItemCount(), 0u);
    // Also 1 when there is no skin to name, and the string is emptied, so the name read earlier
    // does not linger in it.
    EXPECT_EQ(dialog->GetSkinName(skin), 1);
    EXPECT_EQ(Utf8(skin), "");
    EXPECT_EQ(Utf8(dialog->GetText()), "Edit Child Control");
    // Ends the dialog directly with 1 instead of clicking OK. The 1 has to come through although
    // no skin is selected, since the list for this class is empty.
    window.services.modalLoop = [&] {
        dialog->EndDialog(1);
        return EndCode();
    };
    EXPECT_EQ(dialog->RunModal(), 1);
}

// Either missing part is enough to fail the set-up, and as in the string-table dialog the caption
// has changed by then.
TEST_F(SmallDialogs, EditingAChildWithoutClassOrNameFails)
{
    const RCPtr<LAddEditControlDlg> dialog = MakeEditor<LAddEditControlDlg>(u"dialogAddEditChildControl");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->SetupForEdit(u"", u"name"), E_FAIL);
    EXPECT_EQ(dialog->SetupForEdit(u"Framework.Label", u""), E_FAIL);
    EXPECT_EQ(Utf8(dialog->GetText()), "Edit Child Control");
}

// --- Creation parameter -----------------------------------------------------------------

struct ParamCase {
    const char* name;
    // Edit mode when the id is given.
    const char16_t* editId;
    const char16_t* editValue;
    // The index of the type in the combo box: 0 Boolean, 1 Integer, 2 Real, 3 String. The same
    // numbers are used for type and valueType.
    std::int32_t editType;
    const char16_t* typedId;
    // What the user then sets: the type (-1 keeps it), the Boolean item (-1
    // none, kParamKeepItem keeps it), a number into the entry of the chosen type
    // (NAN: none), text.
    std::int32_t type;
    std::int32_t booleanItem;
    double number;
    const char16_t* typedText;
    DialogClose close;
    KWRESULT result; // E_FAIL: OK was refused, then Cancel
    KWRESULT valuesResult;
    const char16_t* id;
    const char16_t* value;
    std::int32_t valueType;
};

// NAN is unequal even to itself, so this can only be recognised with std::isnan, never with ==.
constexpr double kParamNoNumber = NAN;
// -1 is already in use for clearing the selection, which has a meaning of its own: a Boolean
// without an item reads as True.
constexpr std::int32_t kParamKeepItem = -2;

// Values are read back as text in a fixed form per type: -2.7 set into the integer entry gives -3,
// and 0.25 gives 0.250000. In edit mode stored text is converted first: twelve becomes 0, tRUE
// becomes True, and yes becomes False because only the word true counts. Edited rows keep the
// Boolean item so that the stored value is what gets read.
const ParamCase kParamCases[] = {
    {"AFreshDialogIsBooleanFalseOnItemZero", nullptr, nullptr, 0,
     u"flag", -1, 0, kParamNoNumber, u"", DialogClose::OK,
     1, 0, u"FLAG", u"False", 0},
    {"ABooleanWithoutItemIsTrue", nullptr, nullptr, 0,
     u"flag", -1, -1, kParamNoNumber, u"", DialogClose::OK,
     1, 0, u"FLAG", u"True", 0},
    {"ABooleanOnItemOneIsTrue", nullptr, nullptr, 0,
     u"Flag", -1, 1, kParamNoNumber, u"", DialogClose::OK,
     1, 0, u"FLAG", u"True", 0},
    // The integer entry keeps whole numbers: a fraction set into it is
    // rounded there, before the dialog reads it.
    {"AnIntegerEntryHoldsWholeNumbers", nullptr, nullptr, 0,
     u"count", 1, -1, -2.7, u"", DialogClose::OK,
     1, 0, u"COUNT", u"-3", 1},
    {"ARealHasSixDecimals", nullptr, nullptr, 0,
     u"fade", 2, -1, 0.25, u"", DialogClose::OK,
     1, 0, u"FADE", u"0.250000", 2},
    {"AStringIsTakenAsTyped", nullptr, nullptr, 0,
     u"topic", 3, -1, kParamNoNumber, u" some Text ", DialogClose::OK,
     1, 0, u"TOPIC", u" some Text ", 3},
    {"OkWithoutAnIdIsRefused", nullptr, nullptr, 0,
     u"", 3, -1, kParamNoNumber, u"x", DialogClose::OK,
     E_FAIL, E_FAIL, u"untouched", u"untouched", -7},
    {"CancelEndsWithTwo", nullptr, nullptr, 0,
     u"flag", -1, 0, kParamNoNumber, u"", DialogClose::Cancel,
     2, 0, u"FLAG", u"False", 0},
    {"TheCloseBoxCancels", nullptr, nullptr, 0,
     u"flag", -1, 0, kParamNoNumber, u"", DialogClose::CloseBox,
     2, 0, u"FLAG", u"False", 0},
    {"AnEditedIntegerTwelve", u"REPEAT_DELAY", u"12", 1,
     u"", -1, kParamKeepItem, kParamNoNumber, u"", DialogClose::OK,
     1, 0, u"REPEAT_DELAY", u"12", 1},
    {"AnEditedIntegerThatIsNoNumber", u"REPEAT_DELAY", u"twelve", 1,
     u"", -1, kParamKeepItem, kParamNoNumber, u"", DialogClose::OK,
     1, 0, u"REPEAT_DELAY", u"0", 1},
    {"AnEditedRealOneHalf", u"LOOK_FADE", u"0.500000", 2,
     u"", -1, kParamKeepItem, kParamNoNumber, u"", DialogClose::OK,
     1, 0, u"LOOK_FADE", u"0.500000", 2},
    {"AnEditedBooleanTrueInAnyCase", u"AUTO_VALUE_SET", u"tRUE", 0,
     u"", -1, kParamKeepItem, kParamNoNumber, u"", DialogClose::OK,
     1, 0, u"AUTO_VALUE_SET", u"True", 0},
    {"AnEditedBooleanOtherwiseFalse", u"AUTO_VALUE_SET", u"yes", 0,
     u"", -1, kParamKeepItem, kParamNoNumber, u"", DialogClose::OK,
     1, 0, u"AUTO_VALUE_SET", u"False", 0},
    {"AnEditedStringAsStored", u"HELP_TOPIC", u"apply", 3,
     u"", -1, kParamKeepItem, kParamNoNumber, u"", DialogClose::OK,
     1, 0, u"HELP_TOPIC", u"apply", 3},
};

class ParamDialogCases : public SmallDialogs, public ::testing::WithParamInterface<ParamCase> {};

TEST_P(ParamDialogCases, OkAndCancelAndTheValuesReadBack)
{
    const ParamCase& c = GetParam();
    const RCPtr<LAddEditCreateParamEntryDlg> dialog =
        MakeEditor<LAddEditCreateParamEntryDlg>(u"dialogAddEditCreateParam");
    ASSERT_TRUE(dialog);
    auto* idBox = Find<LTextBox>(dialog, {u"comboTextBoxParamID", u"textBox"});
    auto* type = Find<LComboBox>(dialog, {u"comboBoxCreateParamType"});
    auto* boolean = Find<LComboBox>(dialog, {u"comboBoxParamValue"});
    auto* text = Find<LTextBox>(dialog, {u"textBoxParamValue"});
    // Integer entry first, real entry second; the loop below picks by this order.
    LControl* numbers[] = {Find<LControl>(dialog, {u"numericUpDownParamValueInt"}),
                           Find<LControl>(dialog, {u"numericUpDownParamValueReal"})};
    ASSERT_TRUE(idBox && type && boolean && text && numbers[0] && numbers[1]);
    if (c.editId != nullptr) {
        EXPECT_EQ(dialog->SetupForEdit(c.editId, c.editValue, c.editType), 0);
    }
    bool refused = false;
    window.services.modalLoop = [&] {
        Enter(*idBox, c.typedId);
        if (c.type >= 0)
            type->SetSelectedIndex(c.type);
        if (c.booleanItem != kParamKeepItem)
            boolean->SetSelectedIndex(c.booleanItem);
        // Type 1 goes to the integer entry and any other type to the real one, so a row should
        // give a number only together with type 1 or 2.
        if (!std::isnan(c.number))
            numbers[type->GetSelectedIndex() == 1 ? 0 : 1]->SetScaledValue(c.number);
        // Typed whatever the type is. Rows that are not about strings leave the text empty, and an
        // edited string keeps its stored text for the same reason.
        TypeText(*text, c.typedText);
        CloseDialog(*dialog, c.close);
        if (EndCode() == E_FAIL) {
            refused = true;
            CloseDialog(*dialog, DialogClose::Cancel);
        }
        return EndCode();
    };
    EXPECT_EQ(dialog->RunModal(), c.result == E_FAIL ? 2 : c.result);
    EXPECT_EQ(refused, c.result == E_FAIL);
    WideString id(u"untouched"), value(u"untouched");
    // No type has the number -7, so the row without an id can prove that a failed GetValues leaves
    // the type alone too.
    std::int32_t valueType = -7;
    EXPECT_EQ(dialog->GetValues(id, value, valueType), c.valuesResult);
    EXPECT_EQ(Utf8(id), Utf8(WideString(c.id)));
    EXPECT_EQ(Utf8(value), Utf8(WideString(c.value)));
    EXPECT_EQ(valueType, c.valueType);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParamDialogCases, ::testing::ValuesIn(kParamCases),
                         [](const ::testing::TestParamInfo<ParamCase>& info) { return std::string(info.param.name); });

// One value control shows, the one of the type; in edit mode the type is
// fixed and the number entries hold the stored value.
TEST_F(SmallDialogs, TheParameterDialogShowsTheValueControlOfTheType)
{
    const RCPtr<LAddEditCreateParamEntryDlg> dialog =
        MakeEditor<LAddEditCreateParamEntryDlg>(u"dialogAddEditCreateParam");
    ASSERT_TRUE(dialog);
    auto* type = Find<LComboBox>(dialog, {u"comboBoxCreateParamType"});
    ASSERT_TRUE(type);
    // Listed in the order of the types, so valueControls[i] is the control that belongs to type i;
    // the loop below relies on it.
    const char16_t* const valueControls[] = {u"comboBoxParamValue", u"numericUpDownParamValueInt",
                                             u"numericUpDownParamValueReal", u"textBoxParamValue"};
    // Collects every visible value control rather than looking for one, so a control that was not
    // hidden on a change of type makes the comparison fail.
    auto shown = [&] {
        std::vector<std::string> names;
        for (const char16_t* name : valueControls)
            if (Find<LControl>(dialog, {name})->GetLayout()->visible)
                names.push_back(Utf8(WideString(name)));
        return names;
    };
    EXPECT_EQ(type->GetItemCount(), 4);
    EXPECT_EQ(Utf8(type->GetText()), "Boolean");
    EXPECT_EQ(shown(), std::vector<std::string>{"comboBoxParamValue"});
    const char* names[] = {"Boolean", "Integer", "Real", "String"};
    // Runs downwards because the dialog starts on type 0: the first step goes to 3 and each later
    // one is a change as well. Counting up would begin by selecting the type already chosen.
    for (std::int32_t i = 3; i >= 0; --i) {
        type->SetSelectedIndex(i);
        EXPECT_EQ(Utf8(type->GetText()), names[i]);
        EXPECT_EQ(shown(), std::vector<std::string>{Utf8(WideString(valueControls[i]))});
    }
    EXPECT_TRUE(type->IsEnabled(true));

    // Only the leading number counts: the spaces are skipped and the x is ignored, which leaves
    // -12.
    EXPECT_EQ(dialog->SetupForEdit(u"REPEAT_DELAY", u"  -12x", 1), 0);
    EXPECT_EQ(Utf8(dialog->GetText()), "Edit Creation Parameter");
    EXPECT_FALSE(type->IsEnabled(true));
    EXPECT_EQ(shown(), std::vector<std::string>{"numericUpDownParamValueInt"});
    LControl* integer = Find<LControl>(dialog, {u"numericUpDownParamValueInt"});
    // The entry keeps its value normalised, so it is converted back to its own scale before being
    // compared.
    EXPECT_DOUBLE_EQ(integer->ValueFromNormalized(integer->GetValue()), -12.0);
    EXPECT_EQ(Utf8(Find<LComboBox>(dialog, {u"comboTextBoxParamID"})->GetText()), "REPEAT_DELAY");
}

TEST_F(SmallDialogs, EditingAParameterWithoutIdOrWithAnUnknownTypeFails)
{
    const RCPtr<LAddEditCreateParamEntryDlg> dialog =
        MakeEditor<LAddEditCreateParamEntryDlg>(u"dialogAddEditCreateParam");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->SetupForEdit(u"", u"1", 1), E_FAIL);
    // Type 4 is the first number past String, the last of the four types.
    EXPECT_EQ(dialog->SetupForEdit(u"COUNT", u"1", 4), E_FAIL);
    EXPECT_EQ(Utf8(dialog->GetText()), "Edit Creation Parameter");
    // The caption alone does not mean edit mode: after both failures the type can still be
    // changed, whereas a successful set-up locks it.
    EXPECT_TRUE(Find<LComboBox>(dialog, {u"comboBoxCreateParamType"})->IsEnabled(true)) << "still in add mode";
}

} // namespace
