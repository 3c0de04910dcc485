// Every kind of table of the skin editor (the control editor's child,
// string and creation-parameter tables, the application editor's children
// and skins tables, the look list) holding more rows than it shows, in a
// real window on the test's own X server, driven by input queued as SDL
// delivers it: the wheel over a column, a drag of the table's scroll bar,
// the paging keys with the focus in a column, rows chosen with the keys and
// by the editor, a sort. After each, the row in question is drawn whole in
// the part of the table that shows. A picture of each table's last state is
// kept for a person to look at.

#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LListBoxItem.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/Controls/LScrollbar.h"
#include "KWFramework/Controls/StandardControlsTestSupport.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"
#include "KWFramework/SkinEditor/LAppChildrenPanel.h"
#include "KWFramework/SkinEditor/LAppSkinsPanel.h"
#include "KWFramework/SkinEditor/LControlEditStringPropertyPanel.h"
#include "KWFramework/SkinEditor/LEditLookListDlg.h"
#include "KWFramework/SkinEditor/Window/EditorWindowFixtures.h"
#include "KWFramework/SkinEditor/Window/TableDriver.h"
#include "Support/EditorDriver.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace StandardControlsTest;
using namespace std::chrono_literals;
using EditorTest::AnyEditorShowing;
using EditorTest::CellRow;
using EditorTest::ClickCell;
using EditorTest::ColumnTexts;
using EditorTest::Inside;
using EditorTest::OverColumn;
using EditorTest::PushKeys;
using EditorTest::RectText;
using EditorTest::RowDrawnWhole;
using EditorTest::ShownPart;
using EditorTest::TopRow;
using EditorTest::Until;

constexpr std::uint32_t kRows = 30;

class TablesWindowTest : public EditorTest::PanelWindowFixture<> {
protected:
    TablesWindowTest() : PanelWindowFixture(u"TablesWindowTest", u"Tables", {60, 50, 904, 912}) {}

    void TopChildren(std::vector<RCPtr<LControlDescriptor>>& holders) override
    {
        holders = {
            Holder(u"holderChildren", u"childViewPanel", {8, 8, 440, 260}),
            Holder(u"holderStrings", u"stringEditPanel", {456, 8, 440, 260}),
            Holder(u"holderParams", u"createParamsEditPanel", {8, 276, 440, 260}),
            Holder(u"holderAppChildren", u"panelAppChildren", {456, 276, 440, 184}),
            Holder(u"holderSkins", u"panelSkins", {8, 544, 344, 246}),
            Holder(u"holderLooks", u"dialogEditLookList", {456, 544, 440, 360}),
        };
    }

    struct Table {
        std::string kind;
        LMultiColumnListBox* list = nullptr;
    };

    // Every table, each given kRows rows (the skins table kRows app skins
    // in all) by its panel, as the editor fills it.
    std::vector<Table> FilledTables()
    {
        auto* children = Panel<LControlEditStringPropertyPanel>(u"childViewPanel");
        auto* strings = Panel<LControlEditStringPropertyPanel>(u"stringEditPanel");
        auto* params = Panel<LControlEditStringPropertyPanel>(u"createParamsEditPanel");
        auto* appChildren = Panel<LAppChildrenPanel>(u"panelAppChildren");
        auto* skins = Panel<LAppSkinsPanel>(u"panelSkins");
        auto* looks = Panel<LEditLookListDlg>(u"dialogEditLookList");
        if (!(children && strings && params && appChildren && skins && looks)) {
            ADD_FAILURE() << "a panel is missing";
            return {};
        }

        std::vector<RCPtr<LControlDescriptor>> subControls;
        RCPtrArray<LControlDescriptor> topLevel;
        for (std::uint32_t i = 0; i < kRows; ++i) {
            const WideString name = WideString::Format(u"control%02d", static_cast<int>(i));
            subControls.push_back(Make({u"Framework.Button", name.GetText(), FixedLayout(0, 20 * i, 40, 20)}));
            topLevel.Add(Make({u"Framework.Panel", name.GetText(), FixedLayout(0, 0, 40, 20)}));
        }
        childOwner = Make({u"Framework.Panel", u"owner", FixedLayout(0, 0, 400, 600), {SolidLook(0xFF000000)},
                           nullptr, nullptr, subControls});
        EXPECT_EQ(children->SetChildControls(childOwner), S_OK);

        StringTableMap entries;
        CreateParamMap noParams;
        const RCPtr<LCreateParamTable> table = MakeCreateParamTable(noParams);
        for (std::uint32_t i = 0; i < kRows; ++i) {
            const WideString id = WideString::Format(u"ID_%02d", static_cast<int>(i));
            entries[id] = StringTableEntry(WideString(), {{9u, WideString::Format(u"Text %d", static_cast<int>(i))}});
            table->SetEntry(WideString::Format(u"PARAM_%02d", static_cast<int>(i)), u"1", CreateParamInteger);
        }
        EXPECT_EQ(strings->SetStringTable(MakeStringTable(entries)), S_OK);
        EXPECT_EQ(params->SetCreateParams(table), S_OK);

        EXPECT_EQ(appChildren->SetAppSkin(MakeAppSkin(AppSkinName(u"Tables"), nullptr, nullptr, topLevel)), S_OK);

        const RCPtr<LApplicationDescriptor> description = factory->GetApplicationDescriptor();
        for (std::uint32_t i = description->mAppSkins.GetCount(); i < kRows; ++i)
            description->mAppSkins.Add(
                MakeAppSkin(AppSkinName(WideString::Format(u"Skin%02d", static_cast<int>(i))), nullptr, nullptr,
                            RCPtrArray<LControlDescriptor>()));
        EXPECT_EQ(skins->SetApplicationDescriptor(description), S_OK);

        StringArray names;
        GetLookNames(names, false);
        RCPtr<LookDescriptorList> lookList(new LookDescriptorList());
        for (std::uint32_t i = 0; i < kRows && names.GetCount() > 0; ++i)
            lookList->Add(LLookDescriptor::Create(FindLookDescriptor(names.GetAt(i % names.GetCount()), true)));
        EXPECT_EQ(looks->SetLookList(lookList, nullptr), 0);

        Settle();
        std::vector<Table> tables = {{"children", children->GetList().Get()},
                                     {"strings", strings->GetList().Get()},
                                     {"params", params->GetList().Get()},
                                     {"app-children", appChildren->GetList().Get()},
                                     {"skins", skins->GetList().Get()},
                                     {"looks", looks->GetList().Get()}};
        for (const Table& each : tables)
            EXPECT_EQ(each.list ? each.list->GetItemCount() : 0u, kRows) << each.kind;
        return tables;
    }

    std::uint32_t SdlWindow() const { return SDL_GetWindowID(window->GetNative().GetSdlWindow()); }

    static auto OffsetIs(const LMultiColumnListBox& table, double offset)
    {
        return [&table, offset] { return table.GetScrollOffset().y == offset; };
    }
    static auto Drawn(const LMultiColumnListBox& table, std::uint32_t row)
    {
        return [&table, row] { return RowDrawnWhole(table, row); };
    }
    static auto Selected(const LMultiColumnListBox& table, std::uint32_t row)
    {
        return [&table, row] { return table.GetSelectedIndex() == static_cast<std::int32_t>(row); };
    }

    // A click on the first column's top row that shows, which takes the
    // focus into the column.
    void ClickTopRow(const LMultiColumnListBox& table)
    {
        const RectT<double> c = ClientRect(table.GetColumn(0).Get());
        TestSupport::PushClick(SdlWindow(), static_cast<int>(c.x + 20),
                               static_cast<int>(c.y + table.GetColumn(0)->GetRowHeight() / 2));
        Until(Selected(table, 0));
    }

    void Key(SDL_Keycode key, int times = 1) { PushKeys(SdlWindow(), key, times); }

    void ShootTable(const Table& table, const std::string& state) { Shoot(table.kind + "-" + state); }

    RCPtr<LControlDescriptor> childOwner;
};

TEST_F(TablesWindowTest, EveryTableShowsItsBarWithTheLastColumnEndingAtIt)
{
    const std::vector<Table> tables = FilledTables();
    ASSERT_EQ(tables.size(), 6u);
    Shoot("filled");
    for (const Table& table : tables) {
        SCOPED_TRACE(table.kind);
        const RCPtr<LScrollbar>& bar = table.list->GetVBar();
        ASSERT_TRUE(bar) << "the table has a scroll bar";
        const RectT<double> b = ClientRect(bar.Get());
        EXPECT_GT(b.width, 0.0) << "the bar shows";
        EXPECT_TRUE(Inside(b, ShownPart(*table.list))) << RectText(b) << " in " << RectText(ShownPart(*table.list));
        const RectT<double> last = ClientRect(table.list->GetColumn(table.list->GetColumnCount() - 1).Get());
        EXPECT_EQ(last.x + last.width, b.x) << "the last column ends at the bar";
        for (std::uint32_t k = 0; k < table.list->GetColumnCount(); ++k) {
            const RectT<double> c = ClientRect(table.list->GetColumn(k).Get());
            EXPECT_TRUE(Inside(c, ShownPart(*table.list))) << "column " << k << " at " << RectText(c);
            EXPECT_EQ(c.y + c.height, b.y + b.height) << "column " << k << " reaches the table's bottom";
        }
        EXPECT_TRUE(RowDrawnWhole(*table.list, 0));
    }
}

// Each table shows a whole number of rows under its headers: at the top its
// last row that shows is drawn whole, and wheeled to the end its last row
// ends where its columns do, with no band or part of a row under it.
TEST_F(TablesWindowTest, EveryTableShowsWholeRowsAtItsTopAndAtItsEnd)
{
    const std::vector<Table> tables = FilledTables();
    ASSERT_EQ(tables.size(), 6u);
    for (const Table& table : tables) {
        SCOPED_TRACE(table.kind);
        const RCPtr<LListBox> first = table.list->GetColumn(0);
        const double rowHeight = first->GetRowHeight();
        ASSERT_GT(rowHeight, 0.0);
        const RectT<double> column = ClientRect(first.Get());
        const auto shownRows = static_cast<std::uint32_t>(column.height / rowHeight);
        EXPECT_EQ(column.height, shownRows * rowHeight) << "the column holds whole rows";
        ASSERT_GT(shownRows, 0u);
        ASSERT_LT(shownRows, kRows);
        EXPECT_TRUE(RowDrawnWhole(*table.list, shownRows - 1)) << "the last row that shows at the top";
        ShootTable(table, "top");

        const PointT<int> over = OverColumn(*table.list, 0);
        for (std::uint32_t i = 0; i < kRows; ++i)
            TestSupport::PushWheelNotch(SdlWindow(), over.x, over.y, true);
        const double end = (kRows - shownRows) * rowHeight;
        Until(OffsetIs(*table.list, end));
        EXPECT_EQ(table.list->GetScrollOffset().y, end);
        EXPECT_TRUE(RowDrawnWhole(*table.list, kRows - shownRows)) << "the first row that shows at the end";
        EXPECT_TRUE(RowDrawnWhole(*table.list, kRows - 1));
        const std::int32_t position = first->GetItemControlIndex(kRows - 1);
        ASSERT_GE(position, 0);
        const RectT<double> last = ClientRect(first->GetItemControl(position).Get());
        EXPECT_EQ(last.y + last.height, column.y + column.height) << "the last row ends where the column does";
        ShootTable(table, "at-the-end");
    }
}

// A cell's editor, opened by a click, is drawn inside its row: the children
// table's number entry with its "+" and "-" buttons, the look list's
// drop-down box.
TEST_F(TablesWindowTest, ACellEditorOpenedByAClickLiesInsideItsRow)
{
    const std::vector<Table> tables = FilledTables();
    ASSERT_EQ(tables.size(), 6u);
    struct Case {
        const char* kind;
        std::uint32_t column;
    };
    for (const Case& c : {Case{"children", 2}, Case{"looks", 1}}) {
        SCOPED_TRACE(c.kind);
        const auto found = std::find_if(tables.begin(), tables.end(), [&](const Table& t) { return t.kind == c.kind; });
        ASSERT_NE(found, tables.end());
        const RCPtr<LListBox> column = found->list->GetColumn(c.column);
        const std::uint32_t row = 2;
        const std::int32_t position = column->GetItemControlIndex(row);
        ASSERT_GE(position, 0);
        const RCPtr<LListBoxItem> item = column->GetItemControl(position);
        ASSERT_TRUE(item && item->GetEditor());
        const RectT<double> r = ClientRect(item.Get());
        TestSupport::PushClick(SdlWindow(), static_cast<int>(r.x + r.width / 3), static_cast<int>(r.y + r.height / 2));
        ASSERT_TRUE(Until([&] { return item->GetEditor()->IsShowing(true); })) << "the editor opens";
        Settle();
        for (std::uint32_t i = 0; i < item->GetEditor()->GetChildren().GetCount(); ++i) {
            const RCPtr<LControl>& part = item->GetEditor()->GetChildren().GetAt(i);
            if (part->GetLayout() && !part->GetLayout()->clip)
                continue;
            EXPECT_TRUE(Inside(ClientRect(part.Get()), r))
                << Utf8(part->GetName()) << " at " << RectText(ClientRect(part.Get())) << ", its row at " << RectText(r);
        }
        ShootTable(*found, "cell-editor");
        Key(SDLK_ESCAPE);
        Settle();
    }
}

TEST_F(TablesWindowTest, WheelStepsOverAColumnBringTheLastRowIntoView)
{
    const std::vector<Table> tables = FilledTables();
    ASSERT_EQ(tables.size(), 6u);
    for (const Table& table : tables) {
        SCOPED_TRACE(table.kind);
        const PointT<int> over = OverColumn(*table.list, 0);
        TestSupport::PushWheelNotch(SdlWindow(), over.x, over.y, true);
        Until([&] { return table.list->GetScrollOffset().y > 0.0; });
        EXPECT_GT(table.list->GetScrollOffset().y, 0.0) << "one notch scrolls the table";
        EXPECT_EQ(table.list->GetColumn(0)->GetScrollOffset().y, table.list->GetScrollOffset().y);
        for (std::uint32_t i = 0; i < kRows; ++i)
            TestSupport::PushWheelNotch(SdlWindow(), over.x, over.y, true);
        Until(Drawn(*table.list, kRows - 1));
        EXPECT_TRUE(RowDrawnWhole(*table.list, kRows - 1));
        ShootTable(table, "wheel-to-the-end");
        // Back up over the last column (number entries or drop-downs in
        // place in some tables).
        const PointT<int> overLast = OverColumn(*table.list, table.list->GetColumnCount() - 1);
        for (std::uint32_t i = 0; i < kRows; ++i)
            TestSupport::PushWheelNotch(SdlWindow(), overLast.x, overLast.y, false);
        Until(OffsetIs(*table.list, 0.0));
        EXPECT_EQ(table.list->GetScrollOffset().y, 0.0);
        EXPECT_TRUE(RowDrawnWhole(*table.list, 0));
    }
}

TEST_F(TablesWindowTest, DraggingTheBarAndClickingItsPartsMoveTheTable)
{
    const std::vector<Table> tables = FilledTables();
    ASSERT_EQ(tables.size(), 6u);
    for (const Table& table : tables) {
        SCOPED_TRACE(table.kind);
        const RCPtr<LScrollbar>& bar = table.list->GetVBar();
        ASSERT_TRUE(bar);
        const RCPtr<LControl> inc = bar->GetChild(u"inc");
        const RCPtr<LControl> channel = bar->GetChild(u"channel");
        ASSERT_TRUE(inc && channel);
        const RCPtr<LControl> thumb = channel->GetChild(u"thumb");
        ASSERT_TRUE(thumb);

        TestSupport::PushClickOn(*inc);
        Until(OffsetIs(*table.list, table.list->GetColumn(0)->GetRowHeight()));
        const double afterArrow = table.list->GetScrollOffset().y;
        EXPECT_EQ(afterArrow, table.list->GetColumn(0)->GetRowHeight()) << "the arrow steps one row";

        const RectT<double> t = ClientRect(thumb.Get());
        const RectT<double> ch = ClientRect(channel.Get());
        const PointT<int> from{static_cast<int>(t.x + t.width / 2), static_cast<int>(t.y + t.height / 2)};
        TestSupport::PushLeftDrag(SdlWindow(), from, {from.x, static_cast<int>(ch.y + ch.height + 30)});
        Until(Drawn(*table.list, kRows - 1));
        EXPECT_TRUE(RowDrawnWhole(*table.list, kRows - 1));
        ShootTable(table, "dragged-to-the-end");

        // The channel above the thumb pages back.
        const double atEnd = table.list->GetScrollOffset().y;
        TestSupport::PushClick(SdlWindow(), static_cast<int>(ch.x + ch.width / 2), static_cast<int>(ch.y + 2));
        Until([&] { return table.list->GetScrollOffset().y < atEnd; });
        EXPECT_LT(table.list->GetScrollOffset().y, atEnd) << "a click in the channel pages back";
    }
}

TEST_F(TablesWindowTest, PagingKeysWithTheFocusInAColumnMoveTheTable)
{
    const std::vector<Table> tables = FilledTables();
    ASSERT_EQ(tables.size(), 6u);
    for (const Table& table : tables) {
        SCOPED_TRACE(table.kind);
        ClickTopRow(*table.list);
        ASSERT_EQ(table.list->GetSelectedIndex(), 0);
        Key(SDLK_END);
        Until(Drawn(*table.list, kRows - 1));
        EXPECT_TRUE(RowDrawnWhole(*table.list, kRows - 1));
        ShootTable(table, "end");
        Key(SDLK_HOME);
        Until(OffsetIs(*table.list, 0.0));
        EXPECT_EQ(table.list->GetScrollOffset().y, 0.0);
        Key(SDLK_PAGEDOWN);
        Until([&] { return table.list->GetScrollOffset().y > table.list->GetColumn(0)->GetRowHeight(); });
        const double paged = table.list->GetScrollOffset().y;
        EXPECT_GT(paged, table.list->GetColumn(0)->GetRowHeight()) << "a page is more than a row";
        Key(SDLK_PAGEUP);
        Until(OffsetIs(*table.list, 0.0));
        EXPECT_EQ(table.list->GetScrollOffset().y, 0.0);
        EXPECT_EQ(table.list->GetSelectedIndex(), 0) << "the keys move the view, not the selection";
    }
}

TEST_F(TablesWindowTest, ASelectedRowIsDrawnWhole)
{
    const std::vector<Table> tables = FilledTables();
    ASSERT_EQ(tables.size(), 6u);
    for (const Table& table : tables) {
        SCOPED_TRACE(table.kind);
        // Down, row by row, to the last row.
        ClickTopRow(*table.list);
        ASSERT_EQ(table.list->GetSelectedIndex(), 0);
        Key(SDLK_DOWN, static_cast<int>(kRows) - 1);
        ASSERT_TRUE(Until(Selected(*table.list, kRows - 1))) << "at row " << table.list->GetSelectedIndex();
        EXPECT_TRUE(RowDrawnWhole(*table.list, kRows - 1));
        ShootTable(table, "down-to-the-last");
        Key(SDLK_UP, static_cast<int>(kRows) - 1);
        ASSERT_TRUE(Until(Selected(*table.list, 0))) << "at row " << table.list->GetSelectedIndex();
        EXPECT_TRUE(RowDrawnWhole(*table.list, 0));

        // The editor's own choice of the last row (after an Add or an
        // Edit), with the view at the top.
        ASSERT_GE(table.list->SetSelection(static_cast<std::int32_t>(kRows) - 1, -1, true), 0);
        Settle();
        EXPECT_TRUE(RowDrawnWhole(*table.list, kRows - 1));

        // A sort that takes the selected row from the top to the bottom:
        // after an ascending sort by a column, the first row whose text in
        // it is its own is selected; sorted the other way by a click on the
        // column's header, it goes to the place as far from the end.
        std::uint32_t column = 0;
        std::uint32_t chosen = kRows;
        std::vector<std::string> texts;
        for (; column < table.list->GetHeaderButtonCount(); ++column) {
            ASSERT_EQ(table.list->SetColumnSortOrder(column, true), 0);
            texts.clear();
            for (std::uint32_t r = 0; r < kRows; ++r)
                texts.push_back(Utf8(table.list->GetItemText(column, r)));
            chosen = 0;
            while (chosen < kRows && std::count(texts.begin(), texts.end(), texts[chosen]) > 1)
                ++chosen;
            if (chosen < 5)
                break;
        }
        if (table.list->GetHeaderButtonCount() == 0)
            continue;
        ASSERT_LT(chosen, 5u) << "a column whose first texts are their own";
        ASSERT_GE(table.list->SetSelection(static_cast<std::int32_t>(chosen), -1, true), 0);
        Settle();
        const std::uint32_t place = kRows - 1 - chosen;
        ASSERT_TRUE(RowDrawnWhole(*table.list, chosen));
        ASSERT_FALSE(RowDrawnWhole(*table.list, place)) << "the place it goes to is out of view";
        TestSupport::PushClickOn(
            *table.list->GetChild(WideString::Format(u"buttonColumnHeader%d", static_cast<int>(column) + 1)));
        Until(Selected(*table.list, place));
        ASSERT_EQ(Utf8(table.list->GetItemText(column, place)), texts[chosen]) << "the sort is descending";
        EXPECT_EQ(table.list->GetSelectedIndex(), static_cast<std::int32_t>(place));
        EXPECT_TRUE(RowDrawnWhole(*table.list, place));
        ShootTable(table, "sorted");
    }
}

// --- Edits in place while the table moves -------------------------------------------------------

// A value given to a cell of the third row, then the table moved under it:
// the value lands on the item the row showed (the child found by its name,
// the look found by its entry), the owner hears it, the editor closes, the
// keys go to the first column, and what is typed next changes nothing.
TEST_F(TablesWindowTest, AnEditLandsOnTheRowItWasBegunOn)
{
    enum class Move { Wheel, Bar, InsertAbove, RemoveAbove, OwnerRefill, OwnerSort, HeaderSort };
    const std::pair<Move, const char*> moves[] = {
        {Move::Wheel, "wheel"},           {Move::Bar, "bar"},
        {Move::InsertAbove, "insert"},    {Move::RemoveAbove, "remove"},
        {Move::OwnerRefill, "refill"},    {Move::OwnerSort, "owner-sort"},
        {Move::HeaderSort, "header-sort"},
    };
    constexpr std::uint32_t kEdited = 2;
    for (const bool children : {true, false}) {
        for (const auto& [move, moveName] : moves) {
            // The look list has no headers.
            if (move == Move::HeaderSort && !children)
                continue;
            const std::string what = std::string(children ? "children" : "looks") + "-" + moveName;
            SCOPED_TRACE(what);
            const std::vector<Table> tables = FilledTables();
            ASSERT_EQ(tables.size(), 6u);
            LMultiColumnListBox& table = *tables[children ? 0 : 5].list;
            auto* childPanel = Panel<LControlEditStringPropertyPanel>(u"childViewPanel");
            auto* lookPanel = Panel<LEditLookListDlg>(u"dialogEditLookList");
            ASSERT_TRUE(childPanel && lookPanel);
            RCPtr<EditorTest::NotificationCounter> heard(new EditorTest::NotificationCounter());
            heard->RegisterWithDistributor(RCPtr<LNotificationDistributor>(childPanel), u"NID_VALUE_CHANGE");
            // In the order of the names (a sort of an earlier case stays
            // with the children's refill).
            ASSERT_EQ(table.SetColumnSortOrder(children ? 1 : 0, true), 0);
            table.SetScrollOffset({0.0, 0.0});
            Settle();
            ASSERT_EQ(TopRow(table), 0u);

            // The value: 77 typed into the number editor of control02's
            // lOrder, not entered; another look chosen in the drop-down of
            // Look Index 02, whose list is then dropped again.
            const std::uint32_t column = children ? 2 : 1;
            ClickCell(table, column, kEdited);
            ASSERT_TRUE(Until([&] { return CellRow(table, column, kEdited)->IsEditorShowing(); }));
            LListBoxItem* row = CellRow(table, column, kEdited);
            std::vector<std::string> want;
            if (children) {
                auto* upDown = dynamic_cast<LNumericUpDown*>(row->GetEditor().Get());
                ASSERT_NE(upDown, nullptr);
                const std::u16string before(table.GetItemText(column, kEdited).GetView());
                Key(SDLK_END);
                Key(SDLK_BACKSPACE, 4);
                TestSupport::PushText(SdlWindow(), "77");
                ASSERT_TRUE(Until([&] { return Utf8(upDown->GetTextBox()->GetText()) == "77"; }));
                EXPECT_EQ(std::u16string(table.GetItemText(column, kEdited).GetView()), before) << "not entered yet";
                want = ColumnTexts(table, column);
                want[kEdited] = "77";
            } else {
                auto* combo = dynamic_cast<LComboBox*>(row->GetEditor().Get());
                ASSERT_NE(combo, nullptr);
                const std::string before = Utf8(table.GetItemText(column, kEdited));
                Key(SDLK_DOWN);
                ASSERT_TRUE(Until([&] { return combo->IsDroppedDown(); }));
                Key(SDLK_DOWN, 3);
                Key(SDLK_RETURN);
                ASSERT_TRUE(Until([&] { return Utf8(table.GetItemText(column, kEdited)) != before; }));
                want = ColumnTexts(table, column);
                Key(SDLK_DOWN);
                ASSERT_TRUE(Until([&] { return combo->IsDroppedDown(); }));
            }
            const std::vector<std::string> names = ColumnTexts(table, children ? 1 : 0);
            const std::vector<std::string> values = ColumnTexts(table, column);
            const int heardBefore = heard->changes;

            const PointT<int> over = OverColumn(table, 0);
            switch (move) {
            case Move::Wheel:
                // However many notches it takes to move a row.
                for (int notch = 0; notch < 3 && TopRow(table) == 0; ++notch) {
                    TestSupport::PushWheelNotch(SdlWindow(), over.x, over.y, true);
                    Until([&] { return TopRow(table) > 0; });
                }
                ASSERT_GT(TopRow(table), 0u);
                break;
            case Move::Bar: {
                const RCPtr<LControl> inc = table.GetVBar()->GetChild(u"inc");
                ASSERT_TRUE(inc);
                for (int click = 0; click < 3 && TopRow(table) == 0; ++click) {
                    TestSupport::PushClickOn(*inc);
                    Until([&] { return TopRow(table) > 0; });
                }
                ASSERT_GT(TopRow(table), 0u);
                break;
            }
            case Move::InsertAbove: {
                LMultiColumnListBox::RowData data;
                for (std::uint32_t k = 0; k < table.GetColumnCount(); ++k)
                    data.push_back(CreateStringWrapper(WideString(u"inserted")));
                ASSERT_GE(table.InsertRow(0, data), 0);
                want.insert(want.begin(), "inserted");
                break;
            }
            case Move::RemoveAbove:
                ASSERT_GE(table.RemoveRow(0), 0);
                want.erase(want.begin());
                break;
            case Move::OwnerRefill:
                // The owner's own removal of its first row, which fills the
                // table again.
                ASSERT_GE(table.SetSelection(0, 0, true), 0);
                if (children) {
                    ASSERT_EQ(childPanel->RemoveSelectedEntry(), 0);
                } else {
                    ASSERT_EQ(lookPanel->RemoveLook(), 0);
                }
                want.erase(want.begin());
                break;
            case Move::OwnerSort:
            case Move::HeaderSort:
                // Sorted ascending first (nothing moves), then the other
                // way, by the owner (as the children's refill sorts again)
                // or by a click on the header.
                ASSERT_EQ(table.SetColumnSortOrder(children ? 1 : 0, true), 0);
                ASSERT_EQ(ColumnTexts(table, children ? 1 : 0), names);
                if (move == Move::HeaderSort) {
                    const RCPtr<LControl> header = table.GetChild(u"buttonColumnHeader2");
                    ASSERT_TRUE(header);
                    TestSupport::PushClickOn(*header);
                } else {
                    ASSERT_EQ(table.SetColumnSortOrder(children ? 1 : 0, false), 0);
                }
                ASSERT_TRUE(Until([&] { return ColumnTexts(table, children ? 1 : 0) != names; }));
                std::reverse(want.begin(), want.end());
                break;
            }
            Until([&] { return !AnyEditorShowing(table); });
            Settle();
            Shoot(what);

            EXPECT_FALSE(AnyEditorShowing(table)) << "the editor closed and no other opened";
            // The header's click takes the keys itself.
            if (move != Move::HeaderSort) {
                EXPECT_EQ(root->GetFocusedControl().Get(), table.GetColumn(0).Get()) << "the first column has the keys";
            }
            if (!children) {
                EXPECT_EQ(ColumnTexts(table, column), want);
            } else {
                // Each child keeps its own value: the owner orders its
                // children by lOrder when it fills the table.
                std::map<std::string, std::string> byName;
                for (std::size_t r = 0; r < names.size(); ++r)
                    byName[names[r]] = r == kEdited ? "77" : values[r];
                const std::vector<std::string> shown = ColumnTexts(table, column);
                const std::vector<std::string> shownNames = ColumnTexts(table, 1);
                for (std::size_t r = 0; r < shown.size(); ++r) {
                    if (byName.count(shownNames[r]) > 0) {
                        EXPECT_EQ(shown[r], byName[shownNames[r]]) << shownNames[r];
                    }
                }
            }
            if (children) {
                const std::vector<std::string> shownNames = ColumnTexts(table, 1);
                const auto at = std::find(shownNames.begin(), shownNames.end(), "control02");
                ASSERT_NE(at, shownNames.end());
                EXPECT_EQ(ColumnTexts(table, column)[static_cast<std::size_t>(at - shownNames.begin())], "77")
                    << "control02 holds the value";
                const RCPtr<LSkinDescriptor>& skin = childOwner->GetSkin();
                const std::int32_t index = skin->FindSubControl(WideString(u"control02"));
                ASSERT_GE(index, 0);
                EXPECT_EQ(skin->GetSubControls()->GetAt(static_cast<std::uint32_t>(index))->GetLayout()->lOrder, 77);
                EXPECT_GT(heard->changes, heardBefore) << "the panel marks the change";
            }
            // What is typed now reaches no cell.
            const std::vector<std::string> settled = ColumnTexts(table, column);
            TestSupport::PushText(SdlWindow(), "5");
            Key(SDLK_BACKSPACE);
            Settle();
            EXPECT_EQ(ColumnTexts(table, column), settled);
            EXPECT_FALSE(AnyEditorShowing(table));
        }
    }
}

// A step of a number cell is reported at once, and the owner's refill that
// follows puts the same texts back: the editor stays open on its row.
TEST_F(TablesWindowTest, ANumberStepKeepsItsEditorAcrossTheOwnersRefill)
{
    const std::vector<Table> tables = FilledTables();
    ASSERT_EQ(tables.size(), 6u);
    LMultiColumnListBox& table = *tables[0].list;
    auto* childPanel = Panel<LControlEditStringPropertyPanel>(u"childViewPanel");
    ASSERT_NE(childPanel, nullptr);
    constexpr std::uint32_t kZOrder = 4;
    ClickCell(table, kZOrder, 2);
    ASSERT_TRUE(Until([&] { return CellRow(table, kZOrder, 2)->IsEditorShowing(); }));
    LListBoxItem* row = CellRow(table, kZOrder, 2);
    auto* upDown = dynamic_cast<LNumericUpDown*>(row->GetEditor().Get());
    ASSERT_NE(upDown, nullptr);
    const RCPtr<LControl> up = upDown->GetChild(u"buttonUp");
    ASSERT_TRUE(up);
    TestSupport::PushClickOn(*up);
    ASSERT_TRUE(Until([&] { return table.GetItemText(kZOrder, 2) == u"1"; }));
    EXPECT_EQ(childPanel->SetChildControls(childOwner), S_OK);
    Settle();
    Shoot("stepped-and-refilled");
    EXPECT_EQ(table.GetItemText(kZOrder, 2), u"1");
    EXPECT_EQ(table.GetItemText(1, 2), u"control02");
    EXPECT_TRUE(row->IsEditorShowing()) << "the editor stays open";
    EXPECT_TRUE(row->ContainsFocus());
    EXPECT_NEAR(upDown->ValueFromNormalized(upDown->GetValue()), 1.0, 1e-9);
    TestSupport::PushClickOn(*up);
    ASSERT_TRUE(Until([&] { return table.GetItemText(kZOrder, 2) == u"2"; }));
}

// --- The keys after a click ---------------------------------------------------------------------------

// A click on a row in a column without editors, after the bar took a click,
// gives the keys to the table: Down selects the row below the clicked one.
// So does an edit ended with Escape before such a click, and an edit ended
// with Return without one.
TEST_F(TablesWindowTest, DownGoesFromTheRowClickedOrEdited)
{
    const std::vector<Table> tables = FilledTables();
    ASSERT_EQ(tables.size(), 6u);
    struct Case {
        std::string what;
        std::size_t table;
        std::uint32_t clicked;   // the column clicked last
        SDL_Keycode endsEdit;    // 0: the bar is clicked first
        bool clickAfterEdit;
    };
    const Case cases[] = {
        {"children-name-after-bar", 0, 1, 0, true},
        {"params-value-after-bar", 2, 1, 0, true},
        {"app-children-name-after-bar", 3, 1, 0, true},
        {"children-name-after-escape", 0, 1, SDLK_ESCAPE, true},
        {"children-after-return", 0, 2, SDLK_RETURN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LMultiColumnListBox& table = *tables[c.table].list;
        table.SetScrollOffset({0.0, 0.0});
        ASSERT_GE(table.SetSelection(0, 0, true), 0);
        Settle();
        std::uint32_t item = 4;
        if (c.endsEdit == 0) {
            const RCPtr<LControl> inc = table.GetVBar()->GetChild(u"inc");
            ASSERT_TRUE(inc);
            TestSupport::PushClickOn(*inc);
            ASSERT_TRUE(Until([&] { return TopRow(table) > 0; }));
            item = TopRow(table) + 3;
        } else {
            ClickCell(table, 2, 2);
            ASSERT_TRUE(Until([&] { return CellRow(table, 2, 2)->IsEditorShowing(); }));
            Key(c.endsEdit);
            ASSERT_TRUE(Until([&] { return !AnyEditorShowing(table); }));
            if (!c.clickAfterEdit)
                item = 2;
        }
        if (c.clickAfterEdit) {
            ClickCell(table, c.clicked, item);
            ASSERT_TRUE(Until(Selected(table, item)));
        }
        Key(SDLK_DOWN);
        EXPECT_TRUE(Until(Selected(table, item + 1))) << "at row " << table.GetSelectedIndex();
        Key(SDLK_DOWN);
        EXPECT_TRUE(Until(Selected(table, item + 2))) << "at row " << table.GetSelectedIndex();
        Key(SDLK_UP);
        EXPECT_TRUE(Until(Selected(table, item + 1))) << "at row " << table.GetSelectedIndex();
        EXPECT_FALSE(AnyEditorShowing(table));
        ShootTable({c.what, &table}, "down");
    }
}

} // namespace
