// The application editor's skins panel and its add/edit dialog, headless:
// the list of app skins with the current one marked, the buttons' states,
// loading, adding (just before the editor's own skin, which a save keeps
// apart and a load puts last), renaming and removing.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/Application/ApplicationTestSupport.h"
#include "KWFramework/ControlBase/LControlIdentifier.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/SkinEditor/LAddEditAppSkinDlg.h"
#include "KWFramework/SkinEditor/LAppSkinsPanel.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LTextBox.h"

#include <string>
#include <vector>

namespace {

using namespace EditorTest;

// The skins panel in its window over a scripted application, whose message
// boxes are answered No unless the test queues other answers.
class AppSkinsPanelTest : public ScriptedAppTest<> {
protected:
    // A test starts with the panel built but no description set, so it has to call
    // SetApplicationDescriptor itself. The default answer No means that a message box a test did
    // not expect removes nothing.
    void SetUp() override
    {
        ScriptedAppTest::SetUp();
        app->defaultAnswer = kAnswerNo;
        panel = MakePanel();
        // A fatal failure here leaves SetUp early and the test body is skipped, but TearDown still
        // runs, with description and log still null.
        ASSERT_TRUE(panel);
        description = factory->GetApplicationDescriptor();
        log = RCPtr<NotificationLog>(new NotificationLog());
        // The log listens for these two notifications, so the exact lists compared in the tests
        // say nothing about others the panel may send.
        log->Listen(RCPtr<LNotificationDistributor>(panel.Get()), {u"NID_SELECTION_CHANGE", u"NID_VALUE_CHANGE"});
    }
    // The log, the panel and the description are released before the base class takes down the
    // application they were made under.
    void TearDown() override
    {
        log = nullptr;
        panel = nullptr;
        description = nullptr;
        ScriptedAppTest::TearDown();
    }

    RCPtr<LAppSkinsPanel> MakePanel() { return MakeEditorPanel<LAppSkinsPanel>(u"panelSkins"); }

    // Both arrays are emptied together, so that payloads[i] keeps belonging to ids[i].
    void ClearLog()
    {
        log->ids.clear();
        log->payloads.clear();
    }
    // The pointer outlives the temporary reference GetChild returns, so it is good only while the
    // panel keeps the child. It is null for an unknown name or a child that is no LButton.
    LButton* Button(const char16_t* name) { return dynamic_cast<LButton*>(panel->GetChild(name).Get()); }
    // A missing button is a test failure and reads as disabled, which keeps Click from going
    // through a null pointer.
    bool Enabled(const char16_t* name)
    {
        LButton* button = Button(name);
        EXPECT_NE(button, nullptr) << Utf8(WideString(name));
        return button != nullptr && button->IsEnabled(true);
    }
    // A click the user makes; a disabled button hears nothing.
    void Click(const char16_t* name)
    {
        // Nothing is reported when the button is disabled, so a test that needs the press has to
        // check what it brought about.
        if (Enabled(name))
            Button(name)->Notify(u"NID_LEFT_CLICK");
    }
    // A row chosen as the user does: in the first column.
    void ChooseRow(std::int32_t row) { panel->GetList()->GetColumn(0)->SetSelection(row, -1, true); }

    std::vector<std::string> RowTexts(std::uint32_t column) { return ColumnTexts(*panel->GetList(), column); }
    // One flag per shown row, so comparing the whole vector also checks the number of rows and
    // that no second row is marked.
    std::vector<bool> Marked()
    {
        std::vector<bool> marked;
        const RCPtr<LListBox> column = panel->GetList()->GetColumn(0);
        for (std::uint32_t row = 0; row < column->GetItemCount(); ++row)
            marked.push_back(column->IsItemAlternate(row));
        return marked;
    }
    // Full names in the description's order, such as "Default--Big", where RowTexts gives one
    // column in the order the list shows.
    std::vector<std::string> SkinNames(const LApplicationDescriptor& of)
    {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < of.mAppSkins.GetCount(); ++i)
            names.push_back(Utf8(of.mAppSkins.GetAt(i)->GetNameText()));
        return names;
    }
    // Reads the index back from the application's settings, apart from what the factory holds in
    // memory. The -99 is no possible index and differs from -1, so a value that was never stored
    // cannot pass for a real one.
    std::int32_t StoredSkinIndex()
    {
        const std::int32_t handle = app->LoadSettings(1);
        EXPECT_NE(handle, 0);
        std::int32_t value = -99;
        if (handle != 0)
            app->GetSettings()->GetInt(handle, u"CurrentSkinIndex", -99, value);
        return value;
    }

    // Types the name and the suffix text over what the boxes hold, then
    // presses the button.
    static void TypeAndPress(LAddEditAppSkinDlg& dialog, const char16_t* name, const char16_t* suffixes,
                             const char16_t* button)
    {
        auto* nameBox = dynamic_cast<LTextBox*>(dialog.GetChild(u"textBoxSkinName").Get());
        auto* suffixBox = dynamic_cast<LTextBox*>(dialog.GetChild(u"textBoxSkinSuffixes").Get());
        // A failed assertion leaves this helper alone, before the button is pressed; the test that
        // scripted the dialog goes on.
        ASSERT_TRUE(nameBox && suffixBox);
        // An edited skin comes with its boxes filled, for example "Default" and "Big". Without
        // emptying them first the typed text would be mixed with the old.
        nameBox->SetText(WideString(u""));
        suffixBox->SetText(WideString(u""));
        TypeText(*nameBox, name);
        TypeText(*suffixBox, suffixes);
        ClickChild(dialog, button);
    }

    RCPtr<LAppSkinsPanel> panel;
    RCPtr<LApplicationDescriptor> description;
    RCPtr<NotificationLog> log;
};

// --- The list --------------------------------------------------------------------------------

TEST_F(AppSkinsPanelTest, ListsEverySkinMarksAndSelectsTheCurrentOneWithoutTelling)
{
    // The skin is switched before the panel gets the description, so that the first filling of the
    // list already has to find a current skin other than 0.
    ASSERT_EQ(app->SetSkin(1), S_OK);
    ASSERT_EQ(panel->SetApplicationDescriptor(description), S_OK);
    EXPECT_EQ(RowTexts(0), (std::vector<std::string>{"Default", "Default", "Framework.Skinning"}));
    // The list shows suffixes with a leading dot, while the full name of the same skin joins them
    // with dashes: ".Big" here, "Default--Big" below.
    EXPECT_EQ(RowTexts(1), (std::vector<std::string>{"", ".Big", ""}));
    EXPECT_EQ(Marked(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(panel->GetSelectedIndex(), 1);
    // The pointers are compared, because the first two rows have the same name and a name alone
    // would not tell them apart.
    EXPECT_EQ(panel->GetSelectedAppSkin().Get(), description->mAppSkins.GetAt(1).Get());
    EXPECT_EQ(Utf8(panel->GetSelectedSkinName().ToString()), "Default--Big");
    // The selected skin is also the current one, which may be neither renamed nor removed but may
    // be loaded again.
    EXPECT_FALSE(Enabled(u"buttonEditSkin"));
    EXPECT_FALSE(Enabled(u"buttonRemoveSkin"));
    EXPECT_TRUE(Enabled(u"buttonLoadSelectedSkin"));
    EXPECT_TRUE(Enabled(u"buttonAddSkin"));
    EXPECT_TRUE(log->ids.empty()) << "the panel's own selection is not passed on";
    auto* header = dynamic_cast<LButton*>(panel->GetList()->GetChild(u"buttonColumnHeader2").Get());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(Utf8(header->GetText()), "Skin Suffixes");
    // Nothing is compared after the painting; the step is there to run the paint code over a
    // filled list.
    panelWindow->PaintAll();
}

TEST_F(AppSkinsPanelTest, TheButtonsFollowTheChosenRow)
{
    struct Case {
        const char* what;
        std::int32_t row;
        bool edit, remove, load;
    };
    // The order matters: the selection starts at 0 and goes to 1, 0 and 2, so each choice is a
    // real change and the one notification expected below has a cause.
    const Case cases[] = {
        {"another skin", 1, true, true, true},
        {"the current skin", 0, false, false, true},
        {"the editor's own skin", 2, false, false, false},
    };
    ASSERT_EQ(panel->SetApplicationDescriptor(description), S_OK);
    ASSERT_EQ(panel->GetSelectedIndex(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case, so that the list of ids below counts this choice alone.
        ClearLog();
        ChooseRow(c.row);
        EXPECT_EQ(panel->GetSelectedIndex(), c.row);
        EXPECT_EQ(Enabled(u"buttonEditSkin"), c.edit);
        EXPECT_EQ(Enabled(u"buttonRemoveSkin"), c.remove);
        EXPECT_EQ(Enabled(u"buttonLoadSelectedSkin"), c.load);
        EXPECT_TRUE(Enabled(u"buttonAddSkin"));
        EXPECT_EQ(log->ids, (std::vector<std::string>{"NID_SELECTION_CHANGE"})) << "told once, a row the user chose";
    }
}

TEST_F(AppSkinsPanelTest, WithoutSkinsNothingIsSelectedAndAddOpensNoDialog)
{
    const RCPtr<LApplicationDescriptor> empty = MakeApplicationDescriptor(u"Empty", RCPtrArray<LAppSkin>());
    ASSERT_EQ(panel->SetApplicationDescriptor(empty), S_OK);
    EXPECT_EQ(panel->GetList()->GetItemCount(), 0u);
    EXPECT_EQ(panel->GetSelectedIndex(), -1);
    EXPECT_FALSE(panel->GetSelectedAppSkin());
    EXPECT_TRUE(panel->GetSelectedSkinName().name.IsEmpty());
    EXPECT_FALSE(Enabled(u"buttonEditSkin"));
    EXPECT_FALSE(Enabled(u"buttonRemoveSkin"));
    Click(u"buttonAddSkin");
    // The button stays enabled without skins, or the click would never reach the panel; what stops
    // the dialog is the lack of a selected skin.
    EXPECT_EQ(app->windowsMade, 0) << "a copy needs a skin to start from";
    // Called directly, past the button and the dialog, to show that AddSkin itself refuses and
    // leaves the description empty.
    EXPECT_EQ(panel->AddSkin(AppSkinName(WideString(u"New"))), E_FAIL);
    EXPECT_EQ(empty->mAppSkins.GetCount(), 0u);
    EXPECT_TRUE(log->ids.empty());
}

// --- Loading ---------------------------------------------------------------------------------

TEST_F(AppSkinsPanelTest, LoadMakesTheRowCurrentMarksItAloneAndStoresTheIndex)
{
    ASSERT_EQ(panel->SetApplicationDescriptor(description), S_OK);
    ChooseRow(1);
    // Choosing the row has already logged a selection change. It is dropped here so that loading
    // can be shown to send a value change and nothing else.
    ClearLog();
    Click(u"buttonLoadSelectedSkin");
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 1);
    // The factory's index is what runs now, the stored one is what the next start reads; loading
    // has to change both.
    EXPECT_EQ(StoredSkinIndex(), 1);
    EXPECT_EQ(Marked(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(log->ids, (std::vector<std::string>{"NID_VALUE_CHANGE"}));
    // Loading sends no skin along, unlike adding and renaming, whose value change carries the skin
    // concerned.
    EXPECT_FALSE(log->payloads.back());
    EXPECT_FALSE(Enabled(u"buttonEditSkin")) << "the loaded skin is the current one";
    EXPECT_FALSE(Enabled(u"buttonRemoveSkin"));
}

TEST_F(AppSkinsPanelTest, RowsSortedByAHeaderStillNameTheirOwnSkins)
{
    ASSERT_EQ(panel->SetApplicationDescriptor(description), S_OK);
    // What a click on the suffix header does: the rows sorted by that
    // column, descending; the description keeps its order.
    ASSERT_EQ(panel->GetList()->SetColumnSortOrder(1, false), S_OK);
    // Descending order puts the one skin with a suffix on top, so row 0 now shows the skin at
    // index 1 of the description.
    ASSERT_EQ(RowTexts(1), (std::vector<std::string>{".Big", "", ""}));
    ChooseRow(0);
    // The selected index is the skin's place in the description, not the row: row 0 gives 1.
    // Loading or removing by row number would hit the wrong skin.
    EXPECT_EQ(panel->GetSelectedIndex(), 1);
    EXPECT_EQ(Utf8(panel->GetSelectedSkinName().ToString()), "Default--Big");
    Click(u"buttonLoadSelectedSkin");
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 1);
    EXPECT_EQ(Marked(), (std::vector<bool>{true, false, false})) << "the loaded skin's row, wherever it is";
    app->answers = {kAnswerYes};
    // The other two rows both have an empty suffix, so their order after the sort is not taken for
    // granted. If row 1 holds the editor's skin, "Default" is in row 2, otherwise in row 1.
    ChooseRow(RowTexts(0)[1] == "Framework.Skinning" ? 2 : 1);
    ASSERT_EQ(Utf8(panel->GetSelectedSkinName().ToString()), "Default");
    Click(u"buttonRemoveSkin");
    EXPECT_EQ(SkinNames(*description), (std::vector<std::string>{"Default--Big", "Framework.Skinning"}));
    // The loaded skin was at index 1; with index 0 gone it is the same skin at 0.
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 0) << "the current skin moved down with the removal";
}

// --- Removing --------------------------------------------------------------------------------

TEST_F(AppSkinsPanelTest, RemoveAsksAndOnlyYesRemoves)
{
    ASSERT_EQ(panel->SetApplicationDescriptor(description), S_OK);
    ChooseRow(1);
    ClearLog();
    // First a refusal: the question is asked, yet the description stays whole and no notification
    // goes out.
    app->answers = {kAnswerNo};
    Click(u"buttonRemoveSkin");
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].text, "Are you sure you want to remove Skin: Default--Big");
    EXPECT_EQ(app->messages[0].caption, "Remove Skin");
    // Just the low four bits are compared, so other flags of the message box do not matter here.
    EXPECT_EQ(app->messages[0].flags & 0xFu, 4u) << "Yes and No";
    EXPECT_EQ(SkinNames(*description), (std::vector<std::string>{"Default", "Default--Big", "Framework.Skinning"}));
    EXPECT_TRUE(log->ids.empty());

    // The same row is still selected after the No, so the second click asks about the same skin.
    // The log was empty, so it needs no clearing.
    app->answers = {kAnswerYes};
    Click(u"buttonRemoveSkin");
    EXPECT_EQ(SkinNames(*description), (std::vector<std::string>{"Default", "Framework.Skinning"}));
    EXPECT_EQ(RowTexts(0), (std::vector<std::string>{"Default", "Framework.Skinning"}));
    // The selected row 1 is gone and the selection falls back to row 0. Listeners hear of the new
    // selection first and of the changed description after it.
    EXPECT_EQ(panel->GetSelectedIndex(), 0);
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 0) << "a skin after the current one leaves its index";
    EXPECT_EQ(log->ids, (std::vector<std::string>{"NID_SELECTION_CHANGE", "NID_VALUE_CHANGE"}));
}

TEST_F(AppSkinsPanelTest, RemovingTheFirstOfThreeSkinsTheThirdCurrentStoresIndexOne)
{
    // Three skins of the description's own, the third of them current.
    ASSERT_EQ(panel->SetApplicationDescriptor(description), S_OK);
    // The new skin takes index 2 and pushes the editor's skin to 3, where it is taken out by hand
    // to leave three ordinary skins.
    ASSERT_EQ(panel->AddSkin(AppSkinName(WideString(u"Third"))), S_OK);
    RCPtr<LAppSkin> editorSkin;
    description->mAppSkins.RemoveItem(3, editorSkin);
    ASSERT_EQ(SkinNames(*description), (std::vector<std::string>{"Default", "Default--Big", "Third"}));
    ASSERT_EQ(app->SetSkin(2), S_OK);
    // The description and the current skin were changed behind the panel's back, so it is given
    // the description again to fill its list anew.
    ASSERT_EQ(panel->SetApplicationDescriptor(description), S_OK);
    ASSERT_EQ(panel->GetSelectedIndex(), 2);
    ChooseRow(0);
    ClearLog();

    app->answers = {kAnswerYes};
    Click(u"buttonRemoveSkin");
    EXPECT_EQ(SkinNames(*description), (std::vector<std::string>{"Default--Big", "Third"}));
    EXPECT_EQ(RowTexts(0), (std::vector<std::string>{"Default", "Third"}));
    EXPECT_EQ(panel->GetSelectedIndex(), 0);
    // The current skin moves from 2 to 1 because a skin before it went. The factory, the settings
    // and the application must agree, or the next start would read an index past the end of the
    // two skins left.
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 1);
    EXPECT_EQ(StoredSkinIndex(), 1);
    EXPECT_EQ(app->GetCurrentSkinIndex(), 1);
    EXPECT_EQ(Marked(), (std::vector<bool>{false, true})) << "the mark stays on the current skin";
    EXPECT_EQ(log->ids, (std::vector<std::string>{"NID_SELECTION_CHANGE", "NID_VALUE_CHANGE"}));
}

TEST_F(AppSkinsPanelTest, RemoveSkinRefusesTheLastSkinAndAnIndexOutOfRange)
{
    ASSERT_EQ(panel->SetApplicationDescriptor(description), S_OK);
    // One below the first, the count itself, and a value far outside; 3 is the first index past
    // the three skins.
    for (const std::int32_t index : {-1, 3, 99})
        EXPECT_EQ(panel->RemoveSkin(index), E_FAIL) << index;
    EXPECT_EQ(description->mAppSkins.GetCount(), 3u);
    // RemoveSkin goes through although message boxes are answered No, so the question belongs to
    // the button and callers of the method are not protected by it. Removing from the end keeps
    // the remaining indices valid.
    ASSERT_EQ(panel->RemoveSkin(2), S_OK);
    ASSERT_EQ(panel->RemoveSkin(1), S_OK);
    EXPECT_EQ(panel->RemoveSkin(0), E_FAIL) << "one skin is always left";
    EXPECT_EQ(SkinNames(*description), (std::vector<std::string>{"Default"}));
}

// --- Adding and renaming ---------------------------------------------------------------------

// Each skin is saved to a file named after its name and suffixes: a second
// skin of one name would overwrite the other's file, and one named as the
// editor's skin would replace the editor's.
TEST_F(AppSkinsPanelTest, ANameAnotherSkinHasIsRefusedWithAMessage)
{
    struct NameCase {
        const char* name;
        bool edit;
        const char16_t* typedName;
        const char16_t* typedSuffixes;
        bool refused;
    };
    // Names are compared without regard to case and with their suffixes: "DEFAULT" with "big"
    // meets "Default--Big", while "Framework.Skinning" with "Mine" is a name of its own. The last
    // case meets nothing but the skin being renamed, which must not count as a clash with itself.
    for (const NameCase& c : std::vector<NameCase>{
             {"add as an existing skin, another case", false, u"DEFAULT", u"big", true},
             {"add as the editor's skin", false, u"framework.skinning", u"", true},
             {"rename onto another skin", true, u"Default", u"", true},
             // These two change the description, the cases after them see it.
             {"add the editor's name with a suffix", false, u"Framework.Skinning", u"Mine", false},
             {"rename to its own name in another case", true, u"default", u"BIG", false}}) {
        SCOPED_TRACE(c.name);
        // Given again for each case, so that the list starts from the description as the case
        // before left it. Row 1 stays "Default--Big" throughout, as the added skin goes in behind
        // it.
        ASSERT_EQ(panel->SetApplicationDescriptor(description), S_OK);
        const std::vector<std::string> before = SkinNames(*description);
        ChooseRow(1);
        app->messages.clear();
        // The script has to be in place before the click, since the dialog opens and ends while
        // the click is handled.
        ScriptDialog<LAddEditAppSkinDlg>([&c](LAddEditAppSkinDlg& dialog) {
            TypeAndPress(dialog, c.typedName, c.typedSuffixes, u"buttonOK");
        });
        Click(c.edit ? u"buttonEditSkin" : u"buttonAddSkin");
        if (c.refused) {
            EXPECT_EQ(SkinNames(*description), before);
            ASSERT_EQ(app->messages.size(), 1u);
            // Part of the message is looked for rather than its full text, so the name it mentions
            // may vary with the case.
            EXPECT_NE(app->messages[0].text.find("exists already"), std::string::npos) << app->messages[0].text;
        } else {
            EXPECT_NE(SkinNames(*description), before);
            EXPECT_TRUE(app->messages.empty());
        }
    }
}

TEST_F(AppSkinsPanelTest, AddCopiesTheSelectedSkinJustBeforeTheEditorsOwnSkin)
{
    ASSERT_EQ(panel->SetApplicationDescriptor(description), S_OK);
    ChooseRow(1);
    ClearLog();
    std::string caption;
    ScriptDialog<LAddEditAppSkinDlg>([&caption](LAddEditAppSkinDlg& dialog) {
        caption = Utf8(dialog.GetText());
        TypeAndPress(dialog, u"Default", u"Large.Dark", u"buttonOK");
    });
    Click(u"buttonAddSkin");
    EXPECT_EQ(caption, "Add Skin");
    // The dots typed between suffixes become underscores in the full name: "Large.Dark" gives
    // "Default--Large_Dark", while the list shows ".Large.Dark".
    ASSERT_EQ(SkinNames(*description),
              (std::vector<std::string>{"Default", "Default--Big", "Default--Large_Dark", "Framework.Skinning"}));
    EXPECT_EQ(RowTexts(1), (std::vector<std::string>{"", ".Big", ".Large.Dark", ""}));

    // The copy went in behind the source, so the source is still at index 1.
    const RCPtr<LAppSkin> source = description->mAppSkins.GetAt(1);
    const RCPtr<LAppSkin> added = description->mAppSkins.GetAt(2);
    EXPECT_EQ(added->GetStringTable().Get(), source->GetStringTable().Get()) << "one table for both";
    ASSERT_TRUE(added->GetFont());
    // The font is a separate object with equal values, so changing it in one skin leaves the other
    // alone. The string table above is shared, and a change there shows in both.
    EXPECT_NE(added->GetFont().Get(), source->GetFont().Get());
    EXPECT_TRUE(added->GetFont()->IsEqual(*source->GetFont()));
    const RCPtrArray<LControlDescriptor>& copies = added->GetControlDescriptors();
    ASSERT_EQ(copies.GetCount(), source->GetControlDescriptors().GetCount());
    for (std::uint32_t i = 0; i < copies.GetCount(); ++i) {
        const RCPtr<LControlDescriptor>& original = source->GetControlDescriptors().GetAt(i);
        SCOPED_TRACE(Utf8(original->GetInstanceName()));
        // The controls are copied too: new objects with the old instance names, but owned by the
        // new skin. A descriptor shared between them could not name two owners.
        EXPECT_NE(copies.GetAt(i).Get(), original.Get());
        EXPECT_EQ(Utf8(copies.GetAt(i)->GetInstanceName()), Utf8(original->GetInstanceName()));
        EXPECT_EQ(Utf8(copies.GetAt(i)->GetOwnerSkinName()), "Default--Large_Dark");
        // A copied control's skin has to refer to the copy's identifier; left as it was, it would
        // still point to the control it was copied from.
        EXPECT_EQ(copies.GetAt(i)->GetSkin()->GetOwnerIdentifier().Get(), copies.GetAt(i)->GetIdentifier().Get());
    }
    // The added skin is selected, and told, so that the list shows the skin
    // the editor's panels go on to edit.
    ASSERT_EQ(log->ids.size(), 2u);
    EXPECT_EQ(log->ids[0], "NID_SELECTION_CHANGE");
    EXPECT_EQ(log->ids[1], "NID_VALUE_CHANGE");
    EXPECT_EQ(log->payloads[1].Get(), static_cast<LRefCountedObject*>(added.Get()));
    // Adding selects the new skin without loading it, so the mark stays on row 0.
    EXPECT_EQ(Marked(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(panel->GetSelectedIndex(), 2) << "the added skin stays selected";
}

TEST_F(AppSkinsPanelTest, AnAddedAndLoadedSkinIsStillCurrentAfterASaveAndAFreshLoad)
{
    ASSERT_EQ(panel->SetApplicationDescriptor(description), S_OK);
    ASSERT_EQ(panel->AddSkin(AppSkinName(WideString(u"Default"), StringArray{WideString(u"Large"),
                                                                             WideString(u"Dark")})),
              S_OK);
    ChooseRow(2);
    Click(u"buttonLoadSelectedSkin");
    // Index 2 names the added skin now and after a load alike, because it stands before the
    // editor's skin. Placed behind it, 3 would be stored, and after a load that put the editor's
    // skin last, 3 would name the editor's.
    ASSERT_EQ(StoredSkinIndex(), 2);
    ASSERT_EQ(factory->SaveApplicationDescriptor(description), S_OK);

    // The next start: a factory that reads the saved files.
    const RCPtr<LControlFactory> next = MakeEditorFactory();
    ASSERT_TRUE(next->GetApplicationDescriptor());
    const LApplicationDescriptor& read = *next->GetApplicationDescriptor();
    EXPECT_EQ(SkinNames(read),
              (std::vector<std::string>{"Default", "Default--Big", "Default--Large_Dark", "Framework.Skinning"}));
    const std::int32_t stored = StoredSkinIndex();
    // A negative index, such as the -99 of a missing setting, turns into a huge number in the cast
    // and fails this check too.
    ASSERT_LT(static_cast<std::uint32_t>(stored), read.mAppSkins.GetCount());
    const RCPtr<LAppSkin> current = read.mAppSkins.GetAt(static_cast<std::uint32_t>(stored));
    EXPECT_EQ(Utf8(current->GetNameText()), "Default--Large_Dark");
    EXPECT_TRUE(next->FindTopLevelDescriptor(WideString(u"mainControl"), current.Get()))
        << "the stored skin has the main control the next start makes";
}

TEST_F(AppSkinsPanelTest, AddGoesToTheEndWithoutTheEditorsSkinAndKeepsACurrentSkinBehindIt)
{
    // Without an editor skin the copy is appended.
    RCPtr<LApplicationDescriptor> plain = MakeApplicationDescriptor(u"Plain", RCPtrArray<LAppSkin>());
    // The two skins are shared with the fixture's description, not copied; the test adds to the
    // new description without altering them.
    plain->mAppSkins.Add(description->mAppSkins.GetAt(0));
    plain->mAppSkins.Add(description->mAppSkins.GetAt(1));
    ASSERT_EQ(panel->SetApplicationDescriptor(plain), S_OK);
    ASSERT_EQ(panel->AddSkin(AppSkinName(WideString(u"Last"))), S_OK);
    EXPECT_EQ(SkinNames(*plain), (std::vector<std::string>{"Default", "Default--Big", "Last"}));

    // A current skin at or after the place of the copy moves with it.
    ASSERT_EQ(panel->SetApplicationDescriptor(description), S_OK);
    // The editor's own skin is made current through the application, as the panel keeps its load
    // button disabled for that row.
    ASSERT_EQ(app->SetSkin(2), S_OK);
    ASSERT_EQ(panel->SetApplicationDescriptor(description), S_OK);
    ChooseRow(0);
    ASSERT_EQ(panel->AddSkin(AppSkinName(WideString(u"Copy"))), S_OK);
    EXPECT_EQ(SkinNames(*description), (std::vector<std::string>{"Default", "Default--Big", "Copy", "Framework.Skinning"}));
    // The copy takes index 2, so the current skin goes from 2 to 3. With the old index kept, the
    // copy would have become current unasked.
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 3);
    EXPECT_EQ(StoredSkinIndex(), 3);
    EXPECT_EQ(Marked(), (std::vector<bool>{false, false, false, true}));
}

TEST_F(AppSkinsPanelTest, EditRenamesTheSkinAndReKeysItsControls)
{
    ASSERT_EQ(panel->SetApplicationDescriptor(description), S_OK);
    ChooseRow(1);
    ClearLog();
    std::string caption, shownName, shownSuffixes;
    ScriptDialog<LAddEditAppSkinDlg>([&](LAddEditAppSkinDlg& dialog) {
        // The caption and the boxes are read before TypeAndPress, which empties the boxes.
        caption = Utf8(dialog.GetText());
        shownName = Utf8(dialog.GetChild(u"textBoxSkinName")->GetText());
        shownSuffixes = Utf8(dialog.GetChild(u"textBoxSkinSuffixes")->GetText());
        TypeAndPress(dialog, u"Classic", u"Big.Blue", u"buttonOK");
    });
    Click(u"buttonEditSkin");
    EXPECT_EQ(caption, "Edit Skin");
    EXPECT_EQ(shownName, "Default");
    // The box shows the suffix as it is typed, "Big", without the leading dot of the list.
    EXPECT_EQ(shownSuffixes, "Big");
    const RCPtr<LAppSkin> renamed = description->mAppSkins.GetAt(1);
    EXPECT_EQ(Utf8(renamed->GetNameText()), "Classic--Big_Blue");
    EXPECT_EQ(RowTexts(0), (std::vector<std::string>{"Default", "Classic", "Framework.Skinning"}));
    EXPECT_EQ(RowTexts(1), (std::vector<std::string>{"", ".Big.Blue", ""}));
    const RCPtrArray<LControlDescriptor>& controls = renamed->GetControlDescriptors();
    // Without this check the loop below would pass on a skin that has no controls.
    ASSERT_GT(controls.GetCount(), 0u);
    for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
        const RCPtr<LControlDescriptor>& control = controls.GetAt(i);
        // Pointers are compared, so this holds only when equal names yield the same identifier
        // object. The new identifier contains the new skin name; one left at the old name would
        // not be found under "Classic--Big_Blue".
        EXPECT_EQ(control->GetIdentifier().Get(),
                  MakeControlIdentifier(WideString(), WideString(u"Classic--Big_Blue"), control->GetInstanceName()).Get());
        EXPECT_EQ(control->GetSkin()->GetOwnerIdentifier().Get(), control->GetIdentifier().Get());
    }
    // The renamed skin stays selected, and the editor is told so before the
    // change, so that its panels keep showing the skin the list shows.
    EXPECT_EQ(panel->GetSelectedIndex(), 1);
    EXPECT_EQ(Marked(), (std::vector<bool>{true, false, false}));
    ASSERT_EQ(log->ids, (std::vector<std::string>{"NID_SELECTION_CHANGE", "NID_VALUE_CHANGE"}));
    EXPECT_EQ(log->payloads[1].Get(), static_cast<LRefCountedObject*>(renamed.Get()));
}

TEST_F(AppSkinsPanelTest, CancelAndAnEmptyNameChangeNothing)
{
    ASSERT_EQ(panel->SetApplicationDescriptor(description), S_OK);
    ChooseRow(1);
    ClearLog();
    bool stayedOpen = false;
    ScriptDialog<LAddEditAppSkinDlg>([&stayedOpen, this](LAddEditAppSkinDlg& dialog) {
        // OK with an empty name keeps the dialog open; then Cancel.
        TypeAndPress(dialog, u"", u"Dark", u"buttonOK");
        // Read inside the script, while the dialog is still up: no result yet means that OK did
        // not end it. After the script it would be too late to tell.
        stayedOpen = dialogWindow->services.endModalResults.empty();
        if (LControl* cancel = dialog.GetChild(u"buttonCancel").Get())
            cancel->Notify(u"NID_LEFT_CLICK");
    });
    Click(u"buttonAddSkin");
    EXPECT_TRUE(stayedOpen);
    // A single result, that of Cancel, shows that the refused OK left none behind.
    EXPECT_EQ(dialogWindow->services.endModalResults, (std::vector<KWRESULT>{2}));
    Click(u"buttonEditSkin");
    EXPECT_EQ(SkinNames(*description), (std::vector<std::string>{"Default", "Default--Big", "Framework.Skinning"}));
    EXPECT_TRUE(log->ids.empty());
}

// --- The dialog ------------------------------------------------------------------------------

TEST(AppSkinSuffixes, AreReadFromAndJoinedWithDots)
{
    struct Case {
        const char16_t* text;
        std::vector<std::string> suffixes;
    };
    // An empty part is kept at the front and in the middle, but a dot at the end adds none:
    // ".Dark" gives two suffixes, "Large." one, and an empty text gives no suffix rather than an
    // empty one.
    const Case cases[] = {
        {u"Large.Dark", {"Large", "Dark"}}, {u".Dark", {"", "Dark"}}, {u"Large.", {"Large"}},
        {u"a..b", {"a", "", "b"}},          {u"", {}},                 {u"Solo", {"Solo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(WideString(c.text)));
        StringArray parsed;
        // The list starts with an old entry to show that parsing replaces what it is given instead
        // of adding to it.
        parsed.Add(WideString(u"stale"));
        ParseSkinSuffixes(WideString(c.text), parsed);
        std::vector<std::string> texts;
        for (std::uint32_t i = 0; i < parsed.GetCount(); ++i)
            texts.push_back(Utf8(parsed.GetAt(i)));
        EXPECT_EQ(texts, c.suffixes);
    }
    StringArray list;
    list.Add(WideString(u"Large"));
    list.Add(WideString(u"Dark"));
    EXPECT_EQ(Utf8(JoinSkinSuffixes(list)), "Large.Dark");
    EXPECT_EQ(Utf8(JoinSkinSuffixes(StringArray())), "");
}

using AppSkinDialogTest = EditorFixture;

TEST_F(AppSkinDialogTest, SetSkinNamesShowsAnEditedNameAndGetSkinNameReadsTheBoxes)
{
    Array<AppSkinName> names;
    names.Add(AppSkinName(WideString(u"Default")));
    names.Add(AppSkinName(WideString(u"Default"), StringArray{WideString(u"Large"), WideString(u"Dark")}));
    struct Case {
        const char* what;
        std::int32_t editIndex;
        KWRESULT result;
        const char* caption;
        const char* name;
        const char* suffixes;
    };
    // The result tells whether a name was found to show, not whether the dialog can be used: a new
    // skin also gives E_FAIL. Index 2 equals the number of names, so it is the first one out of
    // range.
    const Case cases[] = {
        {"a new skin", -1, E_FAIL, "Add Skin", "", ""},
        {"the first", 0, S_OK, "Edit Skin", "Default", ""},
        {"one with suffixes", 1, S_OK, "Edit Skin", "Default", "Large.Dark"},
        {"past the last", 2, E_FAIL, "Edit Skin", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh dialog per case, so that empty boxes in the last case cannot be blamed on, or
        // hidden by, the names shown before.
        const RCPtr<LAddEditAppSkinDlg> dialog = MakeEditor<LAddEditAppSkinDlg>(u"dialogAddEditSkin");
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->SetSkinNames(names, c.editIndex), c.result);
        // The existing names are kept even when the index is refused, as a new skin needs them as
        // well.
        EXPECT_EQ(dialog->GetExistingNames().GetCount(), 2u);
        EXPECT_EQ(Utf8(dialog->GetText()), c.caption);
        EXPECT_EQ(Utf8(dialog->GetChild(u"textBoxSkinName")->GetText()), c.name);
        EXPECT_EQ(Utf8(dialog->GetChild(u"textBoxSkinSuffixes")->GetText()), c.suffixes);
        AppSkinName read;
        // An empty name box makes the reading fail, so the name is looked at only in the cases
        // that show one.
        EXPECT_EQ(dialog->GetSkinName(read), *c.name != 0 ? S_OK : E_FAIL);
        if (*c.name != 0) {
            EXPECT_EQ(Utf8(read.ToString()), c.editIndex == 1 ? "Default--Large_Dark" : "Default");
        }
        // Takes the dialog out of the window before the next case makes its own.
        window.root->SetRootControl(nullptr);
    }
}

} // namespace
