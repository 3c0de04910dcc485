// The control editor's list panels (child controls, string table, creation
// parameters), made from the editor's own skin and shown against the test
// description: what they list, what they change and what they report.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LCheckedComboBox.h"
#include "KWFramework/Controls/LCheckedListBox.h"
#include "KWFramework/Controls/LCheckedListBoxItem.h"
#include "KWFramework/Application/KeyCode.h"
#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/SkinEditor/LControlEditStringPropertyPanel.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LListBoxItem.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Utilities/Storage/LWrapperStringable.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace EditorTest;
using Panel = LControlEditStringPropertyPanel;

// The fixture's helpers turn panel and description state into plain strings and numbers, so that a
// test compares whole columns with literal vectors and a failure prints readable text. Panels are
// built by name, and that name fixes the mode for the panel's life in these tests. The description
// comes from the inherited factory, so a change made through a panel can be checked on the
// description objects themselves.
class StringPanels : public EditorFixture {
protected:
    RCPtr<Panel> MakeChildPanel() { return MakeEditor<Panel>(u"childViewPanel"); }
    RCPtr<Panel> MakeStringPanel() { return MakeEditor<Panel>(u"stringEditPanel"); }
    RCPtr<Panel> MakeParamPanel() { return MakeEditor<Panel>(u"createParamsEditPanel"); }

    // The test description's main control (of the first app skin).
    RCPtr<LControlDescriptor> MainControl()
    {
        // A helper that returns a value cannot use ASSERT_TRUE, which needs a void function. A
        // missing control is therefore reported here and handed on as null.
        RCPtr<LControlDescriptor> main = FixtureMainControl(*factory);
        EXPECT_TRUE(main) << "the fixture has no mainControl";
        return main;
    }
    RCPtr<LStringTable> DefaultSkinTable()
    {
        // The same lookup by skin name is what SetLanguages has to make, which lets tests compare
        // the two table pointers for identity and not just for equal content.
        const RCPtr<LAppSkin>& skin = factory->GetApplicationDescriptor()->FindAppSkin(AppSkinName(u"Default"));
        EXPECT_TRUE(skin && skin->GetStringTable());
        return skin ? skin->GetStringTable() : nullptr;
    }

    static std::vector<std::string> Column(const Panel& panel, std::uint32_t column)
    {
        return ColumnTexts(*panel.GetList(), column);
    }
    static std::string SelectedText(const Panel& panel, std::uint32_t column)
    {
        const std::int32_t row = panel.GetList()->GetSelectedIndex();
        return row < 0 ? std::string("<none>") : Utf8(panel.GetList()->GetItemText(column, static_cast<std::uint32_t>(row)));
    }
    static std::vector<std::uint32_t> Locales(const LApplicationDescriptor& description)
    {
        // The order of the codes is kept, because tests check how the panel orders the list it
        // writes as well as what is in it.
        std::vector<std::uint32_t> codes;
        for (std::uint32_t i = 0; i < description.mLocales.GetCount(); ++i)
            codes.push_back(description.mLocales.GetAt(i));
        return codes;
    }
    static std::vector<std::string> CheckedLanguages(const Panel& panel)
    {
        std::vector<std::string> names;
        // One index serves both the combo box, which supplies the name, and its checked list,
        // which supplies the check. Call this for a string table panel alone: in the other two
        // modes GetLanguageCombo is null.
        const RCPtr<LCheckedListBox> list = panel.GetLanguageCombo()->GetCheckedListBox();
        for (std::int32_t i = 0; i < panel.GetLanguageCombo()->GetItemCount(); ++i)
            if (list->IsItemChecked(static_cast<std::uint32_t>(i)))
                names.push_back(Utf8(panel.GetLanguageCombo()->GetItemData(i)->ToString()));
        return names;
    }
};

// --- Modes ---------------------------------------------------------------------------------------

TEST_F(StringPanels, TheNamedChildrenChooseTheModeAndTheWrongSetterFails)
{
    // One row per mode, with what the panel's skin must supply for it. Five columns for child
    // controls are class, name and the three order numbers; the other modes have an id and a
    // value.
    struct StringPanelModeCase {
        const char16_t* name;
        std::int32_t mode;
        const char* leftHeader;
        const char* rightHeader;
        std::uint32_t columns;
    };
    const StringPanelModeCase cases[] = {
        {u"createParamsEditPanel", Panel::kCreateParams, "CREATE PARAM ID", "VALUE", 2},
        {u"stringEditPanel", Panel::kStringTable, "STRING ID", "VALUE", 2},
        {u"childViewPanel", Panel::kChildControls, "CHILD CLASS", "CHILD NAME", 5},
    };
    // Empty tables are enough here, since the setters' results are checked against the mode and
    // not against content.
    const RCPtr<LCreateParamTable> params = MakeCreateParamTable(CreateParamMap());
    const RCPtr<LStringTable> strings = MakeStringTable(StringTableMap());
    const RCPtr<LControlDescriptor> main = MainControl();
    for (const StringPanelModeCase& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        const RCPtr<Panel> panel = MakeEditor<Panel>(c.name);
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->GetMode(), c.mode);
        ASSERT_TRUE(panel->GetList());
        EXPECT_EQ(panel->GetList()->GetColumnCount(), c.columns);
        auto header = [&](std::uint32_t column) {
            // Header buttons are numbered from one and columns from zero, so column 0 is read from
            // buttonColumnHeader1.
            const RCPtr<LControl> button = panel->GetList()->GetChild(WideString::Format(u"buttonColumnHeader%u", column + 1));
            return button ? Utf8(button->GetText()) : std::string("<missing>");
        };
        EXPECT_EQ(header(0), c.leftHeader);
        EXPECT_EQ(header(1), c.rightHeader);
        EXPECT_EQ(panel->GetLanguageCombo() != nullptr, c.mode == Panel::kStringTable);

        // A null argument gives E_INVALIDARG in all three modes, so a caller can tell it from
        // E_FAIL, which means a good object given to a panel of another mode.
        EXPECT_EQ(panel->SetCreateParams(nullptr), E_INVALIDARG);
        EXPECT_EQ(panel->SetStringTable(nullptr), E_INVALIDARG);
        EXPECT_EQ(panel->SetChildControls(nullptr), E_INVALIDARG);
        EXPECT_EQ(panel->SetLanguages(nullptr, AppSkinName(u"Default")), E_INVALIDARG);
        // The order of these setters matters: the parameters go in first so that the string table
        // after them can be seen to push them out, even where both calls return E_FAIL.
        EXPECT_EQ(panel->SetCreateParams(params), c.mode == Panel::kCreateParams ? 0 : E_FAIL);
        EXPECT_EQ(panel->GetCreateParams().Get(), params.Get()) << "kept also in the wrong mode";
        EXPECT_EQ(panel->SetStringTable(strings), c.mode == Panel::kStringTable ? 0 : E_FAIL);
        EXPECT_EQ(panel->GetStringTableShown().Get(), strings.Get());
        EXPECT_FALSE(panel->GetCreateParams()) << "holding one object lets the others go";
        EXPECT_EQ(panel->SetChildControls(main), c.mode == Panel::kChildControls ? 0 : E_FAIL);
    }
}

// --- Creation parameters -----------------------------------------------------------------------------

TEST_F(StringPanels, CreationParametersAreListedByIdAndEditedInPlace)
{
    const RCPtr<Panel> panel = MakeParamPanel();
    ASSERT_TRUE(panel);
    // ZETA is put in before ALPHA, so a list in order of insertion would fail the column checks
    // below.
    const RCPtr<LCreateParamTable> table = MakeCreateParamTable(CreateParamMap());
    table->SetEntry(u"ZETA", u"1", CreateParamInteger);
    table->SetEntry(u"ALPHA", u"true", CreateParamBoolean);
    // Listening starts before the first setter call; otherwise the count of zero below would prove
    // nothing about the setter.
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
    ASSERT_EQ(panel->SetCreateParams(table), 0);
    EXPECT_EQ(Column(*panel, 0), (std::vector<std::string>{"ALPHA", "ZETA"}));
    EXPECT_EQ(Column(*panel, 1), (std::vector<std::string>{"true", "1"}));
    EXPECT_EQ(SelectedText(*panel, 0), "ALPHA");
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u) << "a setter reports nothing";

    // MIDDLE sorts between the two ids, which shows that the list is refilled in order and that
    // the selection goes to the new entry's row, here row 1, and not to the end.
    EXPECT_EQ(panel->ApplyCreateParam(u"MIDDLE", u"0.500000", CreateParamReal), 0);
    EXPECT_EQ(Column(*panel, 0), (std::vector<std::string>{"ALPHA", "MIDDLE", "ZETA"}));
    EXPECT_EQ(SelectedText(*panel, 0), "MIDDLE") << "the new entry is selected";
    ASSERT_NE(table->Find(u"MIDDLE"), nullptr) << "the shown table itself is changed";
    EXPECT_EQ(Utf8(table->Find(u"MIDDLE")->typeName), "Real");
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);

    // Row 2 is ZETA, the last of three. With it gone there is no row 2 to select, so the selection
    // has to move up to row 1.
    panel->GetList()->SetSelection(2, 2, true);
    EXPECT_EQ(panel->RemoveSelectedEntry(), 0);
    EXPECT_EQ(Column(*panel, 0), (std::vector<std::string>{"ALPHA", "MIDDLE"}));
    EXPECT_EQ(SelectedText(*panel, 0), "MIDDLE") << "after the last row the one before it";
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 2u);
    EXPECT_EQ(table->Find(u"ZETA"), nullptr);

    // An empty table leaves no selection. RemoveSelectedEntry then returns S_FALSE, which is a
    // success code, so a caller that must know whether something went has to compare with 0.
    ASSERT_EQ(panel->SetCreateParams(MakeCreateParamTable(CreateParamMap())), 0);
    EXPECT_EQ(panel->GetList()->GetItemCount(), 0u);
    EXPECT_EQ(panel->RemoveSelectedEntry(), S_FALSE);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 2u) << "nothing selected, nothing removed";
}

// --- String table ------------------------------------------------------------------------------------

TEST_F(StringPanels, LanguagesAreCheckedFromTheDescriptionAndTheLocaleListFollowsTheChecks)
{
    const RCPtr<Panel> panel = MakeStringPanel();
    ASSERT_TRUE(panel);
    // Before a description is set, the panel offers its full list of languages. The combo box
    // items and GetLanguageCodes run in parallel, so an index into one is an index into the other.
    ASSERT_EQ(panel->GetLanguageCombo()->GetItemCount(), 15);
    EXPECT_EQ(Utf8(panel->GetLanguageCombo()->GetItemData(6)->ToString()), "Traditional Chinese");
    EXPECT_EQ(panel->GetLanguageCodes()[10], 1046u);

    const RCPtr<LApplicationDescriptor> description = factory->GetApplicationDescriptor();
    // The clicks below depend on this starting list. If the fixture's locales change, the test
    // stops here and not at a confusing later count.
    ASSERT_EQ(Locales(*description), (std::vector<std::uint32_t>{9, 12, 31748}));
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
    // One call does two jobs: it shows the string table of the named skin and checks the languages
    // that the description lists.
    ASSERT_EQ(panel->SetLanguages(description, AppSkinName(u"Default")), 0);
    EXPECT_EQ(panel->GetStringTableShown().Get(), DefaultSkinTable().Get());
    EXPECT_EQ(CheckedLanguages(*panel), (std::vector<std::string>{"English", "French", "Traditional Chinese"}));
    EXPECT_EQ(panel->GetLanguageCombo()->GetItemCount(), 15) << "the description's setter keeps every language";
    EXPECT_EQ(panel->GetLanguageCombo()->GetSelectedIndex(), 0) << "the description's language";
    EXPECT_GT(panel->GetList()->GetItemCount(), 0u);

    // A user's click on a language's check box.
    const RCPtr<LCheckedListBox> list = panel->GetLanguageCombo()->GetCheckedListBox();
    // Imitates the user by way of the row's own check box, so that the panel hears of it through
    // its usual notifications. An ASSERT that fails in here leaves the lambda only, and the test
    // goes on after the call.
    auto click = [&](std::uint32_t index) {
        list->SetSelection(static_cast<std::int32_t>(index), static_cast<std::int32_t>(index), true);
        // An item's index is not the position of the row control that shows it, so the one is
        // translated to the other. A negative position means that no control shows the item.
        const std::int32_t position = list->GetItemControlIndex(index);
        ASSERT_GE(position, 0) << "no row shows item " << index;
        const RCPtr<LCheckedListBoxItem> row = list->GetCheckedItemControl(position);
        ASSERT_TRUE(row);
        const RCPtr<LControl> box = row->GetChild(u"checkBox");
        ASSERT_TRUE(box);
        // The box holds a number, with 0.5 as the border between unchecked and checked; writing
        // the opposite end toggles it.
        box->SetValue(box->GetValue() >= 0.5 ? 0.0 : 1.0);
    };
    // The locale list is rebuilt from the checks and not patched: items 6 and 0 remain checked and
    // are read from the end, so {9, 12, 31748} becomes {31748, 9} and not {9, 31748}.
    click(1);
    EXPECT_EQ(Locales(*description), (std::vector<std::uint32_t>{31748, 9})) << "French unchecked is gone";
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u) << "a changed list is an edit";
    click(7);
    EXPECT_EQ(Locales(*description), (std::vector<std::uint32_t>{17, 31748, 9})) << "from the last item to the first";
    // English goes first and leaves {17, 31748}, then item 6 goes and leaves {17}, then item 7 and
    // nothing is checked. The list falls back to {9}, so it never becomes empty. Three changes
    // take the count from 2 to 5.
    click(0);
    click(6);
    click(7);
    EXPECT_EQ(Locales(*description), (std::vector<std::uint32_t>{9})) << "none checked keeps English";
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 5u);
    // Checking English yields {9}, the same list as the fallback. The panel reports a change of
    // the list, not a click, so the count stays at 5.
    click(0);
    EXPECT_EQ(Locales(*description), (std::vector<std::uint32_t>{9}));
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 5u) << "English alone either way: nothing changed";

    // The string table's own setter takes the current description's
    // languages and drops the others from the choice.
    description->mLocales = Array<std::uint32_t>{9, 12, 31748};
    // After this call the indexes mean something else: 31748 was at index 6 of the full choice and
    // is now at index 2 of three. Code that keeps an index across the setters would pick the wrong
    // language.
    ASSERT_EQ(panel->SetStringTable(DefaultSkinTable()), 0);
    EXPECT_EQ(panel->GetLanguageCombo()->GetItemCount(), 3);
    EXPECT_EQ(panel->GetLanguageCodes(), (std::vector<std::uint32_t>{9, 12, 31748}));
    EXPECT_EQ(CheckedLanguages(*panel), (std::vector<std::string>{"English", "French", "Traditional Chinese"}));
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 5u) << "the setter reports nothing";
}

// An edit refills the list in the language the user chose, whichever setter
// gave the panel its table.
TEST_F(StringPanels, TheChosenLanguageStaysChosenThroughAnEdit)
{
    // The two setters leave combo boxes of different length, fifteen items or the description's
    // own languages, so the selection has to survive the refill in both.
    for (const bool fromDescription : {true, false}) {
        SCOPED_TRACE(fromDescription ? "SetLanguages" : "SetStringTable");
        const RCPtr<Panel> panel = MakeStringPanel();
        ASSERT_TRUE(panel);
        const RCPtr<LApplicationDescriptor> description = factory->GetApplicationDescriptor();
        if (fromDescription)
            ASSERT_EQ(panel->SetLanguages(description, AppSkinName(u"Default")), 0);
        else
            ASSERT_EQ(panel->SetStringTable(DefaultSkinTable()), 0);
        // Index 1 is French under either setter, which lets the rest of the loop body serve both
        // rounds.
        ASSERT_EQ(panel->GetLanguageCodes()[1], 12u);
        panel->GetLanguageCombo()->SetSelectedIndex(1);
        ASSERT_EQ(panel->ApplyStringTableEntry(u"APP_TITLE", u"Montage modifi\u00E9", u""), 0);
        EXPECT_EQ(panel->GetLanguageCombo()->GetSelectedIndex(), 1) << "French stays chosen";
        // The row is looked up by id because the table's other entries decide where APP_TITLE
        // stands. The same position then gives its text in column 1.
        const std::vector<std::string> ids = Column(*panel, 0);
        const auto row = std::find(ids.begin(), ids.end(), "APP_TITLE");
        ASSERT_NE(row, ids.end());
        // The two bytes C3 A9 are the UTF-8 form of U+00E9, as the helpers return UTF-8 while the
        // panel was given UTF-16.
        EXPECT_EQ(Column(*panel, 1)[static_cast<std::size_t>(row - ids.begin())], "Montage modifi\xC3\xA9");
    }
}

TEST_F(StringPanels, AFrenchEditKeepsTheEnglishTextAndWithoutALanguageTheTextIsEnglish)
{
    const RCPtr<Panel> panel = MakeStringPanel();
    ASSERT_TRUE(panel);
    // GREETING has texts for both languages and OTHER has one for code 9 alone, so a single look
    // at the list in French shows the direct text and the fallback side by side.
    const RCPtr<LStringTable> table = MakeStringTable(StringTableMap{
        {u"GREETING", StringTableEntry(u"a greeting", {{9, u"Hello"}, {12, u"Salut"}})},
        {u"OTHER", StringTableEntry(u"", {{9, u"Other"}})},
    });
    ASSERT_EQ(panel->SetStringTable(table), 0);
    EXPECT_EQ(Column(*panel, 1), (std::vector<std::string>{"Hello", "Other"}));
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());

    // Choosing a language refills the value column but changes no data, hence no report.
    panel->GetLanguageCombo()->SetSelectedIndex(1);
    ASSERT_EQ(panel->GetLanguageCodes()[1], 12u);
    EXPECT_EQ(Column(*panel, 1), (std::vector<std::string>{"Salut", "Other"})) << "French, English where missing";
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u);

    // The text goes to the chosen language, code 12, while the help text belongs to the entry as a
    // whole and is replaced whatever the language.
    ASSERT_EQ(panel->ApplyStringTableEntry(u"GREETING", u"Bonjour", u"said first"), 0);
    StringTableEntry entry;
    ASSERT_TRUE(table->GetEntry(u"GREETING", entry));
    EXPECT_EQ(Utf8(entry.texts[12]), "Bonjour");
    EXPECT_EQ(Utf8(entry.texts[9]), "Hello");
    EXPECT_EQ(Utf8(entry.help), "said first");
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
    EXPECT_EQ(Column(*panel, 1), (std::vector<std::string>{"Bonjour", "Other"})) << "refilled";

    // With -1 nothing is chosen in the combo box, and the write has to fall back to code 9 and not
    // fail or use an invalid index.
    panel->GetLanguageCombo()->SetSelectedIndex(-1);
    ASSERT_EQ(panel->ApplyStringTableEntry(u"NEWID", u"New text", u""), 0);
    // The entry variable still holds GREETING's two texts. The size of 1 checked next shows that
    // GetEntry replaces the whole entry and does not merge into it.
    ASSERT_TRUE(table->GetEntry(u"NEWID", entry));
    EXPECT_EQ(entry.texts.size(), 1u);
    EXPECT_EQ(Utf8(entry.texts[9]), "New text") << "no language selected writes English";
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 2u);
    // An id is required, as it is the key of the table; an empty one is refused whatever the text.
    EXPECT_EQ(panel->ApplyStringTableEntry(u"", u"x", u""), E_INVALIDARG);
}

// --- Child controls ----------------------------------------------------------------------------------

TEST_F(StringPanels, TheNumberEditorsOfTheOrderColumnsHaveTheirRanges)
{
    const RCPtr<Panel> panel = MakeChildPanel();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->SetChildControls(MainControl()), 0);
    struct StringPanelRangeCase {
        std::uint32_t column;
        double typed;
        double kept;
    };
    // Values just outside a limit must be pulled back to it: 1000 becomes 999 and, in column 2, -1
    // becomes 0. Columns 3 and 4 accept negative numbers down to -999, column 2 does not.
    const StringPanelRangeCase cases[] = {
        {2, -1.0, 0.0}, {2, 999.0, 999.0}, {2, 1000.0, 999.0},
        {3, -999.0, -999.0}, {3, -1000.0, -999.0}, {4, -999.0, -999.0}, {4, 1000.0, 999.0},
    };
    for (const StringPanelRangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " value " << c.typed);
        const RCPtr<LListBox> column = panel->GetList()->GetColumn(c.column);
        ASSERT_TRUE(column);
        // The editor is reached through a row's control, so the column needs at least one row,
        // here from the children of the main control.
        ASSERT_GT(column->GetRowCount(), 0u);
        const RCPtr<LListBoxItem> row = column->GetItemControl(0);
        ASSERT_TRUE(row);
        auto* editor = dynamic_cast<LNumericUpDown*>(row->GetChild(u"editable").Get());
        ASSERT_NE(editor, nullptr);
        editor->SetScaledValue(c.typed);
        // The editor stores its value normalized, so it is turned back into the scale of the typed
        // number. The comparison allows for rounding in that round trip.
        EXPECT_DOUBLE_EQ(editor->ValueFromNormalized(editor->GetValue()), c.kept);
    }
}

TEST_F(StringPanels, ANewChildGoesAboveTheLargestOrdersWithASkinOfItsOwn)
{
    const RCPtr<Panel> panel = MakeChildPanel();
    ASSERT_TRUE(panel);
    const RCPtr<LControlDescriptor> main = MainControl();
    // The arguments are lOrder, tabStop and zOrder. The largest of each are 2, 5 and 3, on
    // different children, so a new child copied from the last row or given a single shared maximum
    // would be caught below.
    ASSERT_EQ(main->SetSubControlOrders(u"labelTitle", 0, -4, 0), 0);
    ASSERT_EQ(main->SetSubControlOrders(u"buttonApply", 1, 5, 3), 0);
    ASSERT_EQ(main->SetSubControlOrders(u"panelInner", 2, 0, 0), 0);
    ASSERT_EQ(panel->SetChildControls(main), 0);
    EXPECT_EQ(Column(*panel, 1), (std::vector<std::string>{"labelTitle", "buttonApply", "panelInner"}));
    EXPECT_EQ(Column(*panel, 4), (std::vector<std::string>{"0", "3", "0"}));
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());

    // An empty last argument asks for a new child; the name of an existing one there asks for an
    // edit of that child.
    ASSERT_EQ(panel->ApplyChildControl(u"Framework.Label", u"labelAdded", u"", u""), 0);
    const std::int32_t at = main->GetSkin()->FindSubControl(u"labelAdded");
    ASSERT_GE(at, 0);
    const RCPtr<LControlDescriptor> added = main->GetSkin()->GetSubControls()->GetAt(static_cast<std::uint32_t>(at));
    ASSERT_TRUE(added->GetLayout());
    // Each order is one above its own maximum: 2 + 1 = 3, 5 + 1 = 6 and 3 + 1 = 4.
    EXPECT_EQ(added->GetLayout()->lOrder, 3);
    EXPECT_EQ(added->GetLayout()->tabStop, 6);
    EXPECT_EQ(added->GetLayout()->zOrder, 4);
    ASSERT_TRUE(added->GetSkin());
    // The new skin's name is made of the class name, a colon and the child's name, so two children
    // of one class get different skin names.
    EXPECT_EQ(Utf8(added->GetSkin()->GetSkinName()), "Framework.Label:labelAdded");
    ASSERT_TRUE(added->GetSkin()->GetLooks());
    EXPECT_EQ(added->GetSkin()->GetLooks()->GetCount(), 1u);
    EXPECT_EQ(Utf8(added->GetOwnerClassName()), Utf8(main->GetClassName()));
    EXPECT_EQ(SelectedText(*panel, 1), "labelAdded");
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);

    // Editing renames in place: taken out (reported), changed, put back.
    ASSERT_EQ(panel->ApplyChildControl(u"Framework.Label", u"labelRenamed", u"", u"labelAdded"), 0);
    EXPECT_LT(main->GetSkin()->FindSubControl(u"labelAdded"), 0);
    EXPECT_GE(main->GetSkin()->FindSubControl(u"labelRenamed"), 0);
    EXPECT_EQ(SelectedText(*panel, 1), "labelRenamed");
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 3u);
    // An edit of an unknown child fails without a report, and no child is added in its place.
    EXPECT_EQ(panel->ApplyChildControl(u"Framework.Label", u"x", u"", u"noSuchChild"), E_FAIL);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 3u);
}

TEST_F(StringPanels, TheSelectionFollowsItsChildThroughARefillAndRemovalSelectsTheRowBefore)
{
    const RCPtr<Panel> panel = MakeChildPanel();
    ASSERT_TRUE(panel);
    const RCPtr<LControlDescriptor> main = MainControl();
    // Distinct orders fix the starting rows; with equal ones the list's order would rest on
    // something else.
    ASSERT_EQ(main->SetSubControlOrders(u"labelTitle", 1, 0, 0), 0);
    ASSERT_EQ(main->SetSubControlOrders(u"buttonApply", 2, 0, 0), 0);
    ASSERT_EQ(main->SetSubControlOrders(u"panelInner", 3, 0, 0), 0);
    ASSERT_EQ(panel->SetChildControls(main), 0);
    ASSERT_EQ(Column(*panel, 1), (std::vector<std::string>{"labelTitle", "buttonApply", "panelInner"}));
    EXPECT_EQ(SelectedText(*panel, 1), "labelTitle") << "the first row to begin with";

    panel->GetList()->SetSelection(2, 2, true);
    // An order of 0 puts panelInner before labelTitle at 1 and buttonApply at 2. A selection kept
    // by row number would now sit on buttonApply, so the check below tells the two apart.
    ASSERT_EQ(main->SetSubControlOrders(u"panelInner", 0, 0, 0), 0);
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
    ASSERT_EQ(panel->SetChildControls(main), 0);
    EXPECT_EQ(Column(*panel, 1)[0], "panelInner") << "the refill moved it";
    EXPECT_EQ(SelectedText(*panel, 1), "panelInner");

    // Sorted by name, descending, the sort stays through the refill.
    panel->GetList()->SetColumnSortOrder(1, false);
    ASSERT_EQ(panel->SetChildControls(main), 0);
    EXPECT_EQ(Column(*panel, 1), (std::vector<std::string>{"panelInner", "labelTitle", "buttonApply"}));
    EXPECT_EQ(SelectedText(*panel, 1), "panelInner");
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 0u);

    // In the descending sort row 2 is buttonApply. The row selected afterwards is the one before
    // it as shown, not as ordered in the description.
    panel->GetList()->SetSelection(2, 2, true);
    EXPECT_EQ(panel->RemoveSelectedEntry(), 0);
    EXPECT_LT(main->GetSkin()->FindSubControl(u"buttonApply"), 0);
    EXPECT_EQ(Column(*panel, 1), (std::vector<std::string>{"panelInner", "labelTitle"}));
    EXPECT_EQ(SelectedText(*panel, 1), "labelTitle") << "the last row gone, the one before it";
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
}

TEST_F(StringPanels, AnEditedOrderCellIsWrittenToTheChildAndReported)
{
    const RCPtr<Panel> panel = MakeChildPanel();
    ASSERT_TRUE(panel);
    const RCPtr<LControlDescriptor> main = MainControl();
    ASSERT_EQ(panel->SetChildControls(main), 0);
    const RCPtr<NotificationLog> log = ListenForValueChanges(panel.Get());
    const std::int32_t row = panel->GetList()->FindItemByText(u"labelTitle", 1, true);
    ASSERT_GE(row, 0);
    const std::uint32_t at = static_cast<std::uint32_t>(row);
    // SetRow takes a complete row, so all five cells are copied first and the class and name go
    // back as they were.
    LMultiColumnListBox::RowData data;
    for (std::uint32_t column = 0; column < 5; ++column)
        data.push_back(panel->GetList()->GetItemData(column, at));
    // The order cells hold text, as they do in the columns read elsewhere, and the panel has to
    // turn it into numbers, including the negative one.
    data[2] = RCPtr<LTaggableObject>(new LWrapperStringable<>(WideString(u"7")));
    data[3] = RCPtr<LTaggableObject>(new LWrapperStringable<>(WideString(u"-3")));
    data[4] = RCPtr<LTaggableObject>(new LWrapperStringable<>(WideString(u"12")));
    ASSERT_GE(panel->GetList()->SetRow(at, data), 0);
    // SetRow alone changes the list's data. This notification is what makes the panel write to the
    // child; it names column 2, yet all three orders are taken from the row, with a single report.
    panel->GetList()->Notify(u"NID_ITEM_EDITED",
                             RCPtr<LRefCountedObject>(new LMultiColumnListBox::ColumnRowParam(2, row)));
    // The index is looked up after the edit, because a new lOrder can move the child within its
    // parent's list.
    const RCPtr<LControlDescriptor> child =
        main->GetSkin()->GetSubControls()->GetAt(static_cast<std::uint32_t>(main->GetSkin()->FindSubControl(u"labelTitle")));
    EXPECT_EQ(child->GetLayout()->lOrder, 7);
    EXPECT_EQ(child->GetLayout()->tabStop, -3);
    EXPECT_EQ(child->GetLayout()->zOrder, 12);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 1u);
}

// Steps of labelTitle's lOrder past its siblings, its cell's editor open:
// the rows hold still, whatever the owner's refills, until the edit ends by
// a key, by the list, or by the focus going elsewhere and an idle pass.
TEST_F(StringPanels, AnEditedRowHoldsItsPlaceUntilItsEditEnds)
{
    // Three ways for an edit to end. The first two end it directly, while the loss of focus takes
    // effect in an idle pass, so that case has a check in between.
    enum class End { ReturnKey, TheList, FocusElsewhere };
    const std::pair<End, const char*> ends[] = {
        {End::ReturnKey, "return"}, {End::TheList, "list"}, {End::FocusElsewhere, "focus"}};
    const std::vector<std::string> original{"labelTitle", "buttonApply", "panelInner"};
    for (const auto& [end, what] : ends) {
        SCOPED_TRACE(what);
        const RCPtr<Panel> panel = MakeChildPanel();
        ASSERT_TRUE(panel);
        const RCPtr<LControlDescriptor> main = MainControl();
        // The orders are set anew in each round, since a round ends with labelTitle at 4. Any
        // result that is not negative is accepted.
        ASSERT_GE(main->SetSubControlOrders(u"labelTitle", 1, 0, 0), 0);
        ASSERT_GE(main->SetSubControlOrders(u"buttonApply", 2, 0, 0), 0);
        ASSERT_GE(main->SetSubControlOrders(u"panelInner", 3, 0, 0), 0);
        ASSERT_EQ(panel->SetChildControls(main), 0);
        ASSERT_EQ(Column(*panel, 1), original);
        // Plays the owner that gives the panel its control again at each reported change. Such a
        // refill would normally sort the rows, and would do so in the middle of the edit.
        const RCPtr<PanelRefiller> owner(new PanelRefiller(*panel, main));
        ASSERT_NE(owner->RegisterWithDistributor(RCPtr<LNotificationDistributor>(panel.Get()), u"NID_VALUE_CHANGE"),
                  nullptr);

        const RCPtr<LListBox> lOrders = panel->GetList()->GetColumn(2);
        // Item 0 is labelTitle's lOrder cell. The control is fetched through its position, as item
        // and control indexes need not agree.
        const RCPtr<LListBoxItem> row = lOrders->GetItemControl(lOrders->GetItemControlIndex(0));
        ASSERT_TRUE(row);
        // Focus on the row is what opens its editor.
        row->SetFocus(true);
        ASSERT_TRUE(row->IsEditorShowing());
        auto* upDown = dynamic_cast<LNumericUpDown*>(row->GetEditor().Get());
        ASSERT_NE(upDown, nullptr);
        // The steps go from level with buttonApply (2) to level with panelInner (3) and past both
        // (4). The cell must show each step at once, though the row may not move.
        for (const int step : {2, 3, 4}) {
            upDown->SetValue(upDown->NormalizedFromValue(step));
            EXPECT_EQ(Column(*panel, 2)[0], std::to_string(step));
        }
        EXPECT_EQ(Column(*panel, 1), original) << "the rows hold still";
        EXPECT_TRUE(row->IsEditorShowing());
        // For now the two orders differ on purpose: labelTitle is already last in the description,
        // at index 2, and still first in the list. Code that maps a row number straight to a child
        // would hit the wrong one here.
        EXPECT_EQ(main->GetSkin()->FindSubControl(u"labelTitle"), 2) << "the description is in order";

        switch (end) {
        case End::ReturnKey:
            // 0x0D is the virtual key code of Return. The key is posted, so an idle pass follows
            // before anything is checked.
            window.root->PostKey(LKeyParam::Create(KeyCode::FromVirtualKey(0x0D, 0), true));
            window.root->ProcessIdle(true);
            break;
        case End::TheList:
            EXPECT_TRUE(lOrders->EndRowEdit());
            break;
        case End::FocusElsewhere:
            panel->GetList()->GetColumn(0)->SetFocus(true);
            EXPECT_EQ(Column(*panel, 1), original) << "until the idle pass";
            window.Idle();
            break;
        }
        EXPECT_FALSE(row->IsEditorShowing());
        // With the edit over, the held-back sort is made: orders 2, 3 and 4 put labelTitle last,
        // and the selection goes with it.
        EXPECT_EQ(Column(*panel, 1), (std::vector<std::string>{"buttonApply", "panelInner", "labelTitle"}));
        EXPECT_EQ(Column(*panel, 2), (std::vector<std::string>{"2", "3", "4"}));
        EXPECT_EQ(SelectedText(*panel, 1), "labelTitle");
        // The refiller was given the panel by reference, so it is taken off the distributor before
        // both go out of scope.
        owner->UnregisterFromAllDistributors();
    }
}

// --- Lifetime ------------------------------------------------------------------------------------------

TEST_F(StringPanels, MakingAndDroppingThePanelsLeavesTheRegistriesAsTheyWere)
{
    // Both are fetched before the counts are taken and held to the end, so that they weigh the
    // same on both sides of the comparison.
    const RCPtr<LControlDescriptor> main = MainControl();
    const RCPtr<LStringTable> table = DefaultSkinTable();
    // A RegistryCounts records the figures when it is constructed, so this one is the state
    // before, and a fresh one at the end is the state after.
    const RegistryCounts before;
    const std::uint32_t skins = LSkinDescriptor::GetRegisteredCount();
    const std::uint32_t descriptors = LControlDescriptor::GetRegisteredCount();
    // Going round twice also covers a panel made after an earlier one was dropped. The inner
    // braces release each local pointer before the next panel is made.
    for (int round = 0; round < 2; ++round) {
        {
            const RCPtr<Panel> children = MakeChildPanel();
            ASSERT_TRUE(children);
            children->SetChildControls(main);
        }
        {
            const RCPtr<Panel> strings = MakeStringPanel();
            ASSERT_TRUE(strings);
            // Two setters in a row make the panel let go of what the first one gave it while it is
            // still alive.
            strings->SetLanguages(factory->GetApplicationDescriptor(), AppSkinName(u"Default"));
            strings->SetStringTable(table);
        }
        {
            const RCPtr<Panel> params = MakeParamPanel();
            ASSERT_TRUE(params);
            params->SetCreateParams(MakeCreateParamTable(CreateParamMap()));
        }
        // Takes the root control out of the window, so that the window does not keep a panel alive
        // when the counts are compared.
        window.root->SetRootControl(nullptr);
    }
    EXPECT_EQ(RegistryCounts(), before);
    EXPECT_EQ(LSkinDescriptor::GetRegisteredCount(), skins);
    EXPECT_EQ(LControlDescriptor::GetRegisteredCount(), descriptors);
}

} // namespace
