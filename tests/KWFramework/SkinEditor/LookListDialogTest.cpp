// The look list dialog, made from the editor's own skin: its rows and
// choices, insert, remove and copy from the buttons and the context menu,
// what OK and Cancel give back, and that the list is never emptied.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/Application/LMenuActivationParam.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/SkinEditor/LEditLookListDlg.h"
#include "KWFramework/Controls/LListBoxItem.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace EditorTest;

// Each test makes its own dialog, loads rows through SetLookList and compares what comes back as
// lists of strings. The tests refer to looks by their index in names, so they hold for whatever
// looks are registered, and an entry without a look reads as "-".
class LookListDialog : public EditorFixture {
protected:
    // The names are gathered afresh for each test, in the order GetLookNames gives them. That
    // order matters, because the dialog is expected to offer its choices in the same one.
    void SetUp() override
    {
        StringArray registered;
        GetLookNames(registered, false);
        for (std::uint32_t i = 0; i < registered.GetCount(); ++i)
            names.push_back(registered.GetAt(i));
        // The tests read names[0] to names[2] unchecked. A fatal failure in SetUp keeps GoogleTest
        // from running the test body, so those reads are not reached with fewer looks.
        ASSERT_GE(names.size(), 3u) << "the test needs three named looks";
    }

    // The check here is an EXPECT because an ASSERT cannot be used in a function that returns a
    // value. A null dialog is therefore returned to the caller, which has to stop on it before
    // using it.
    RCPtr<LEditLookListDlg> MakeDialog()
    {
        RCPtr<LEditLookListDlg> dialog = MakeEditor<LEditLookListDlg>(u"dialogEditLookList");
        EXPECT_TRUE(dialog && dialog->GetList());
        return dialog;
    }

    // An entry on the registered look of that name; null for none.
    static RCPtr<LLookDescriptor> Entry(const WideString* name)
    {
        // A null name gives a null entry, which is how a test puts a row without a look into a
        // list.
        if (name == nullptr)
            return nullptr;
        const RCPtr<LLookDescriptorBase> look = FindLookDescriptor(*name, true);
        EXPECT_TRUE(look) << Utf8(*name);
        // A name that finds no look has already been recorded as a failure above; it then gives
        // the same null entry as no name at all.
        return look ? LLookDescriptor::Create(look) : nullptr;
    }
    // The entries are pointers to names so that nullptr can stand between real names. List({})
    // gives a list object with no entries, not a null list.
    RCPtr<LookDescriptorList> List(std::initializer_list<const WideString*> entries)
    {
        RCPtr<LookDescriptorList> list(new LookDescriptorList());
        for (const WideString* name : entries)
            list->Add(Entry(name));
        return list;
    }
    // The look names of a list; "-" for an entry without a look.
    static std::vector<std::string> Names(const LookDescriptorList& list)
    {
        std::vector<std::string> shown;
        for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
            const RCPtr<LLookDescriptor>& entry = list.GetAt(i);
            // A null entry and an entry whose base look is null both become "-", so these tests do
            // not tell the two apart.
            shown.push_back(entry && entry->GetBaseLook() ? Utf8(entry->GetBaseLook()->GetName()) : "-");
        }
        return shown;
    }
    // Column 0 holds the row labels and column 1 the text of the chosen look. This reads what the
    // list box shows, while Read() asks the dialog for its result.
    static std::vector<std::string> Column(const LEditLookListDlg& dialog, std::uint32_t column)
    {
        return ColumnTexts(*dialog.GetList(), column);
    }
    static std::vector<std::string> Choices(const LEditLookListDlg& dialog, std::uint32_t row)
    {
        std::vector<std::string> texts;
        // The item data is held in a counted pointer for the whole function, because the choice
        // list taken from it is a plain pointer. The arguments are column, then row.
        const RCPtr<LTaggableObject> data = dialog.GetList()->GetItemData(1, row);
        // Data that is not a choice list gives an empty vector, so the caller's comparison fails
        // instead of a null pointer being used.
        if (auto* choices = AsChoiceList(data.Get()))
            for (std::uint32_t i = 0; i < choices->GetCount(); ++i)
                texts.push_back(Utf8(choices->GetAt(i)->ToString()));
        return texts;
    }
    static std::vector<std::string> Read(const LEditLookListDlg& dialog)
    {
        RCPtr<LookDescriptorList> read;
        EXPECT_EQ(dialog.GetLookList(read), 0);
        // A null list becomes a text that no expected value contains, so the comparison fails with
        // a readable message and no null list is dereferenced.
        return read ? Names(*read) : std::vector<std::string>{"<no list>"};
    }
    std::string N(std::size_t i) const { return Utf8(names[i]); }

    std::vector<WideString> names;
};

// The rows are compared with this literal and not with LEditLookListDlg::kNoLookDefined, so a new
// wording has to be entered here as well.
const char* const kNone = "< No Look Defined >";

TEST_F(LookListDialog, RowsAreLabelledAndOfferTheRegisteredLooks)
{
    const RCPtr<LEditLookListDlg> dialog = MakeDialog();
    ASSERT_TRUE(dialog);
    // Row 0 starts at names[1] on purpose: names[0] is what a row 0 without a look receives, so
    // using it here could not show that a given look is kept.
    const RCPtr<LookDescriptorList> list = List({&names[1], nullptr, &names[2]});
    ASSERT_EQ(dialog->SetLookList(list, nullptr), 0);
    EXPECT_EQ(Column(*dialog, 0), (std::vector<std::string>{"Look Index 00:", "Look Index 01:", "Look Index 02:"}));
    EXPECT_EQ(Column(*dialog, 1), (std::vector<std::string>{N(1), kNone, N(2)}));
    EXPECT_EQ(dialog->GetList()->GetSelectedIndex(), 0);

    // Row 0 never offers "none"; the others offer it first, then every name.
    std::vector<std::string> all;
    for (const WideString& name : names)
        all.push_back(Utf8(name));
    // The comparison covers order and count too. With three registered looks, row 0 has three
    // choices and each of the other rows has four.
    EXPECT_EQ(Choices(*dialog, 0), all);
    std::vector<std::string> withNone = all;
    withNone.insert(withNone.begin(), kNone);
    EXPECT_EQ(Choices(*dialog, 1), withNone);
    EXPECT_EQ(Choices(*dialog, 2), withNone);
    // The text for no look exists only in the display; on reading it becomes an entry without a
    // look again.
    EXPECT_EQ(Read(*dialog), (std::vector<std::string>{N(1), "-", N(2)}));

    // A labelling control names the rows with its look names.
    const RCPtr<LControl> button(new LButton(nullptr, u"labels"));
    // The same list is loaded a second time into the same dialog. Only the control differs, so the
    // new labels must come from it; without a control the rows are numbered from 00.
    ASSERT_EQ(dialog->SetLookList(list, button), 0);
    EXPECT_EQ(Column(*dialog, 0), (std::vector<std::string>{Utf8(button->GetLookName(0)), Utf8(button->GetLookName(1)),
                                                             Utf8(button->GetLookName(2))}));
    EXPECT_EQ(Names(*list), (std::vector<std::string>{N(1), "-", N(2)})) << "the caller's list is left alone";
}

TEST_F(LookListDialog, LookIndexZeroAlwaysNamesALook)
{
    const RCPtr<LEditLookListDlg> dialog = MakeDialog();
    ASSERT_TRUE(dialog);
    // Row 0 is given no look and must come out with the first registered one. The read below shows
    // that this look is in the result and not merely in the display.
    ASSERT_EQ(dialog->SetLookList(List({nullptr, &names[2]}), nullptr), 0);
    EXPECT_EQ(Column(*dialog, 1), (std::vector<std::string>{N(0), N(2)}));
    EXPECT_EQ(Read(*dialog), (std::vector<std::string>{N(0), N(2)}));

    // A choice made in a row counts when the rows are next read.
    auto* choices = AsChoiceList(dialog->GetList()->GetItemData(1, 1).Get());
    ASSERT_NE(choices, nullptr);
    // Row 1 is used because only row 0 has to name a look; any later row may go back to none.
    choices->SetText(WideString(LEditLookListDlg::kNoLookDefined));
    EXPECT_EQ(Read(*dialog), (std::vector<std::string>{N(0), "-"}));
}

// Every case starts from a new dialog with the rows look 0, none, look 2, so no case depends on
// the one before it.
TEST_F(LookListDialog, InsertRemoveAndCopyWorkOnTheRows)
{
    struct Case {
        const char* what;
        // The insert and remove cases act on this row. The copy cases name their rows themselves,
        // and there it shows that copying does not move the selection.
        std::int32_t selected;
        std::function<KWRESULT(LEditLookListDlg&)> act;
        KWRESULT result;
        std::vector<std::size_t> after; // name indexes; 99 for none
        std::int32_t selectedAfter;
    };
    // An insert puts a duplicate of the selected row right after it and leaves the selection
    // alone: on row 0, {0, none, 2} becomes {0, 0, none, 2}. Removing row 1 keeps index 1
    // selected, now the row that moved up, while removing the last row selects row 0. A copy
    // replaces the target only. Three rows have indexes 0 to 2, so copying from 3 is refused and
    // changes nothing.
    const Case cases[] = {
        {"insert on row 2 of three", 2, [](LEditLookListDlg& d) { return d.InsertLook(); }, 0, {0, 99, 2, 2}, 2},
        {"insert on row 0", 0, [](LEditLookListDlg& d) { return d.InsertLook(); }, 0, {0, 0, 99, 2}, 0},
        {"remove row 1", 1, [](LEditLookListDlg& d) { return d.RemoveLook(); }, 0, {0, 2}, 1},
        {"remove the last row", 2, [](LEditLookListDlg& d) { return d.RemoveLook(); }, 0, {0, 99}, 0},
        {"copy row 0 to row 2", 1, [](LEditLookListDlg& d) { return d.CopyLook(0, 2); }, 0, {0, 99, 0}, 1},
        {"copy row 2 to row 1", 0, [](LEditLookListDlg& d) { return d.CopyLook(2, 1); }, 0, {0, 2, 2}, 0},
        {"copy from past the rows", 0, [](LEditLookListDlg& d) { return d.CopyLook(3, 1); }, E_INVALIDARG,
         {0, 99, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<LEditLookListDlg> dialog = MakeDialog();
        ASSERT_TRUE(dialog);
        ASSERT_EQ(dialog->SetLookList(List({&names[0], nullptr, &names[2]}), nullptr), 0);
        // First and last row are the same, which selects a single row. This has to come after
        // SetLookList, since loading selects row 0.
        dialog->GetList()->SetSelection(c.selected, c.selected, true);
        EXPECT_EQ(c.act(*dialog), c.result);
        std::vector<std::string> expected;
        // The marker 99 must be sorted out before N() is called, because N() indexes names without
        // a check.
        for (std::size_t i : c.after)
            expected.push_back(i == 99 ? std::string("-") : N(i));
        EXPECT_EQ(Read(*dialog), expected);
        EXPECT_EQ(dialog->GetList()->GetSelectedIndex(), c.selectedAfter);
    }
}

TEST_F(LookListDialog, TheListIsNeverEmptied)
{
    const RCPtr<LEditLookListDlg> dialog = MakeDialog();
    ASSERT_TRUE(dialog);
    auto* remove = Find<LButton>(dialog, {u"buttonRemoveLook"});
    auto* add = Find<LButton>(dialog, {u"buttonAddLook"});
    ASSERT_TRUE(remove && add);
    ASSERT_EQ(dialog->SetLookList(List({&names[0], &names[1]}), nullptr), 0);
    EXPECT_TRUE(remove->IsEnabled(false));
    // Row 1 is selected so that the look left over is names[0], which tells which of the two rows
    // was removed.
    dialog->GetList()->SetSelection(1, 1, true);
    Click(*remove);
    EXPECT_EQ(Read(*dialog), (std::vector<std::string>{N(0)}));
    EXPECT_FALSE(remove->IsEnabled(false)) << "the button cannot remove the last entry";

    // Neither the menu nor a direct call removes the only row.
    const RCPtr<LMenuDescriptor> menu = dialog->BuildContextMenu();
    ASSERT_GE(menu->GetItemCount(), 2u);
    EXPECT_EQ(Utf8(menu->GetItem(1)->text), "Remove Selected");
    EXPECT_FALSE(menu->GetItem(1)->enabled) << "\"Remove Selected\" is disabled at one row";
    // The notification is sent although the item is disabled, so the dialog's handler has to
    // refuse by itself. Index 1 is the position of "Remove Selected" in the menu.
    LControl::SendNotification(dialog.Get(), u"NID_REMOVE_LOOK_REQ",
                               RCPtr<LRefCountedObject>(LMenuActivationParam::Create(menu, 1).Get()));
    EXPECT_EQ(dialog->RemoveLook(), E_FAIL);
    EXPECT_EQ(Read(*dialog), (std::vector<std::string>{N(0)}));

    // Insert by the button, then removing is offered again.
    Click(*add);
    // The new row is a duplicate of the only row, so both name the same look.
    EXPECT_EQ(Read(*dialog), (std::vector<std::string>{N(0), N(0)}));
    EXPECT_TRUE(remove->IsEnabled(false));
    EXPECT_TRUE(dialog->BuildContextMenu()->GetItem(1)->enabled);

    // An empty list shows no rows; insert and remove then have no row.
    ASSERT_EQ(dialog->SetLookList(List({}), nullptr), 0);
    EXPECT_EQ(dialog->GetList()->GetItemCount(), 0u);
    EXPECT_EQ(dialog->InsertLook(), E_FAIL);
    EXPECT_EQ(dialog->RemoveLook(), E_FAIL);
    EXPECT_EQ(dialog->BuildContextMenu()->GetItemCount(), 0u);
}

TEST_F(LookListDialog, TheContextMenuActsOnTheSelectedRow)
{
    const RCPtr<LEditLookListDlg> dialog = MakeDialog();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->SetLookList(List({&names[0], nullptr, &names[2]}), nullptr), 0);
    dialog->GetList()->SetSelection(0, 0, true);
    const RCPtr<LMenuDescriptor> menu = dialog->BuildContextMenu();
    // This is fatal because the loop below reads the items 0 to 4 unchecked.
    ASSERT_EQ(menu->GetItemCount(), 5u);
    struct Item {
        const char* text;
        const char* id;
        bool enabled;
        bool separator;
        std::uint32_t subItems;
    };
    // The separator and the two submenu holders carry no notification id; the sub-items do. Each
    // holder has three sub-items because the dialog has three rows.
    const Item items[] = {
        {"Insert After", "NID_INSERT_LOOK_REQ", true, false, 0},
        {"Remove Selected", "NID_REMOVE_LOOK_REQ", true, false, 0},
        {"", "", true, true, 0},
        {"Copy Look To (Replaces Look)", "", true, false, 3},
        {"Copy Look From (Replaces Look)", "", true, false, 3},
    };
    for (std::uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const RCPtr<LMenuItemDescriptor>& item = menu->GetItem(i);
        ASSERT_TRUE(item);
        EXPECT_EQ(Utf8(item->text), items[i].text);
        EXPECT_EQ(Utf8(item->notificationId), items[i].id);
        EXPECT_EQ(item->enabled, items[i].enabled);
        EXPECT_EQ(item->separator, items[i].separator);
        EXPECT_EQ(item->GetItemCount(), items[i].subItems);
    }
    // One sub-item per row, labelled as the row; the selected row's is off.
    for (std::uint32_t sub : {3u, 4u}) {
        const RCPtr<LMenuItemDescriptor>& holder = menu->GetItem(sub);
        for (std::uint32_t row = 0; row < 3; ++row) {
            const RCPtr<LMenuItemDescriptor>& item = holder->GetItem(row);
            EXPECT_EQ(Utf8(item->text), "Look Index 0" + std::to_string(row) + ":");
            EXPECT_EQ(Utf8(item->notificationId), sub == 3 ? "NID_COPY_TO_LOOK_REQ" : "NID_COPY_FROM_LOOK_REQ");
            // Row 0 is selected, and copying a row to or from itself would do nothing.
            EXPECT_EQ(item->enabled, row != 0);
        }
    }

    // The items as the popup menu reports them: Copy To row 2 from row 0,
    // then, with row 1 selected, Copy From row 2.
    const auto choose = [&](const RCPtr<LMenuDescriptor>& from, std::uint32_t index) {
        const RCPtr<LMenuItemDescriptor>& item = from->GetItem(index);
        // The id is copied into a string because c_str() needs a terminating null, which a view
        // does not promise.
        const std::u16string id(item->notificationId.GetView());
        LControl::SendNotification(dialog.Get(), id.c_str(),
                                   RCPtr<LRefCountedObject>(LMenuActivationParam::Create(from, index).Get()));
    };
    // A sub-item's index is the row it stands for, so index 2 copies the selected row 0 over row
    // 2: {0, none, 2} becomes {0, none, 0}.
    choose(RCPtr<LMenuDescriptor>(menu->GetItem(3).Get()), 2);
    EXPECT_EQ(Read(*dialog), (std::vector<std::string>{N(0), "-", N(0)}));
    EXPECT_EQ(dialog->GetList()->GetSelectedIndex(), 0);
    dialog->GetList()->SetSelection(1, 1, true);
    // The menu is built again after the selection moves, because which sub-items are enabled
    // depends on the selected row.
    const RCPtr<LMenuDescriptor> second = dialog->BuildContextMenu();
    // Index 0 copies row 0 into the selected row 1, which fills the row that had no look.
    choose(RCPtr<LMenuDescriptor>(second->GetItem(4).Get()), 0);
    EXPECT_EQ(Read(*dialog), (std::vector<std::string>{N(0), N(0), N(0)}));
    // Item 0 of the top-level menu is the insert: row 1 is duplicated, giving four rows, and the
    // selection stays on row 1.
    choose(second, 0);
    EXPECT_EQ(Read(*dialog), (std::vector<std::string>{N(0), N(0), N(0), N(0)}));
    EXPECT_EQ(dialog->GetList()->GetSelectedIndex(), 1);

    // A right click on another row opens the menu for the selected one,
    // which stays selected.
    dialog->GetList()->Notify(u"NID_ITEM_RIGHT_CLICK",
                              RCPtr<LRefCountedObject>(new LMultiColumnListBox::ColumnRowParam(0, 3)));
    EXPECT_EQ(dialog->GetList()->GetSelectedIndex(), 1);
}

TEST_F(LookListDialog, OkGivesTheRowsAndCancelLeavesTheCallersList)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        const RCPtr<LEditLookListDlg> dialog = MakeDialog();
        ASSERT_TRUE(dialog);
        const RCPtr<LookDescriptorList> list = List({&names[0], &names[1]});
        ASSERT_EQ(dialog->SetLookList(list, nullptr), 0);
        // RunModal runs this function in place of a real message loop. It is set anew in each
        // round because it refers to that round's dialog and flag.
        window.services.modalLoop = [&] {
            Click(*Find<LButton>(dialog, {u"buttonAddLook"}));
            Click(*Find<LButton>(dialog, {ok ? u"buttonOK" : u"buttonCancel"}));
            return EndCode();
        };
        const KWRESULT result = dialog->RunModal();
        // RunModal gives 1 for OK and 2 for Cancel.
        EXPECT_EQ(result, ok ? 1 : 2);
        EXPECT_EQ(Names(*list), (std::vector<std::string>{N(0), N(1)})) << "the dialog changes no list of the caller";
        if (result == 1) {
            // The result pointer starts on the caller's list, so a GetLookList that left it
            // untouched would show two looks and fail. The insert on row 0 turns {0, 1} into {0,
            // 0, 1}.
            RCPtr<LookDescriptorList> read = list;
            EXPECT_EQ(dialog->GetLookList(read), 0);
            EXPECT_EQ(Names(*read), (std::vector<std::string>{N(0), N(0), N(1)}));
        }
    }
}

TEST_F(LookListDialog, MakingAndDroppingTheDialogLeavesTheRegistries)
{
    // The counts are taken before any list or dialog of this test exists, and compared once all of
    // them are gone.
    const RegistryCounts before;
    {
        const RCPtr<LEditLookListDlg> dialog = MakeDialog();
        ASSERT_TRUE(dialog);
        dialog->SetLookList(List({&names[0], nullptr, &names[1]}), nullptr);
        dialog->InsertLook();
        dialog->CopyLook(0, 1);
        window.PaintAll();
        // The window root has to let go of the dialog too. Ending the scope drops only the local
        // pointer, and a dialog still held by the window would keep its entries registered.
        window.root->SetRootControl(nullptr);
    }
    EXPECT_EQ(RegistryCounts(), before);
}

} // namespace
