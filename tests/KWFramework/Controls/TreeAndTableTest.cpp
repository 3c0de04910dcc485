#include "StandardControlsTestSupport.h"

#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LIndexedDataParam.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LTreeView.h"
#include "KWFramework/Controls/LTreeViewItem.h"
#include "KWFramework/Utilities/Storage/LWrapperStringable.h"

#include <set>
#include <stdexcept>

using namespace StandardControlsTest;

namespace {

StringArray Texts(std::initializer_list<const char16_t*> texts)
{
    StringArray array;
    for (const char16_t* t : texts)
        array.Add(WideString(t));
    return array;
}

RCPtr<LTaggableObject> Tag(const char16_t* text)
{
    return text ? RCPtr<LTaggableObject>(new LWrapperStringable<>(WideString(text))) : RCPtr<LTaggableObject>();
}

std::string TextOf(const RCPtr<LTaggableObject>& data)
{
    return data ? Utf8(data->ToString()) : std::string("<null>");
}

// --- Tree view -----------------------------------------------------------------------------

// A tree row spans the list's client width, so its indent shows as its
// horizontal offset; its expander is 8 wide.
RCPtr<LControlDescriptor> TreeRow()
{
    RCPtr<LControlDescriptor> row = RowTemplate(u"Framework.TreeViewItem", {CheckBox()});
    row->GetLayout()->x.size.kind = SizeClient;
    row->GetLayout()->x.size.relOffset = 1.0f;
    row->GetLayout()->x.size.absOffset = 0.0;
    return row;
}

class TreeViewTest : public ControlsFixture {
protected:
    // Rows of 10 at (10, 10) in the window; six of them with height 60.
    LTreeView* MakeTree(double height = 60)
    {
        Install({Make({u"Framework.TreeView", u"tree", FixedLayout(10, 10, 180, height), Looks(3), nullptr, nullptr,
                       {TreeRow()}})});
        return Find<LTreeView>(window.root->GetRootControl(), {u"tree"});
    }
    // A (top), B (child of A), C (child of B), D (top); all collapsed.
    LTreeView* MakeABCD()
    {
        LTreeView* tree = MakeTree();
        tree->SetItems(Texts({u"A", u"B", u"C", u"D"}));
        tree->TreeEntryAt(1).parent = 0;
        tree->TreeEntryAt(2).parent = 1;
        tree->UpdateSubtreeVisibility(0);
        tree->RefreshRows(0);
        return tree;
    }
    static std::vector<std::int32_t> Parents(LTreeView* tree)
    {
        std::vector<std::int32_t> parents;
        for (std::uint32_t i = 0; i < tree->GetItemCount(); ++i)
            parents.push_back(tree->GetParentIndex(i));
        return parents;
    }
    static std::string Names(LTreeView* tree)
    {
        std::string names;
        for (std::uint32_t i = 0; i < tree->GetItemCount(); ++i)
            names += TextOf(tree->GetItemData(i));
        return names;
    }
    // The texts of the rows that show entries, top first.
    static std::string ShownRows(LTreeView* tree)
    {
        std::string rows;
        for (std::uint32_t k = 0; k < tree->GetRowCount(); ++k) {
            const RCPtr<LListBoxItem> row = tree->GetItemControl(static_cast<std::int32_t>(k));
            if (row && row->IsEnabled(false))
                rows += Utf8(row->GetText());
        }
        return rows;
    }
    static std::string Hidden(LTreeView* tree)
    {
        std::string hidden;
        for (std::uint32_t i = 0; i < tree->GetItemCount(); ++i)
            hidden += tree->IsItemHidden(i) ? "h" : "-";
        return hidden;
    }
    LButton* ExpanderOfRow(LTreeView* tree, std::int32_t row)
    {
        return tree->GetTreeItemControl(row)->GetCheckBox().Get();
    }
    // The expander of row k sits at (12 + indent, 11 + 10 k) in the window.
    void ClickExpander(std::int32_t row, std::int32_t level = 0)
    {
        const PointT<int> at{14 + 8 * level, 13 + 10 * row};
        Move(at);
        Press(at);
        Release(at);
    }
};

TEST_F(TreeViewTest, LevelsCountsAndExpandersOfTheExample)
{
    LTreeView* tree = MakeABCD();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Parents(tree), (std::vector<std::int32_t>{-1, 0, 1, -1}));
    const std::int32_t levels[] = {0, 1, 2, 0};
    const std::int32_t descendants[] = {2, 1, 0, 0};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tree->GetItemLevel(i), levels[i]) << i;
        EXPECT_EQ(tree->GetDescendantCount(i), descendants[i]) << i;
    }
    EXPECT_EQ(tree->GetItemLevel(4), 0) << "past the end";
    EXPECT_EQ(tree->GetDescendantCount(4), 0);
    EXPECT_EQ(tree->GetParentIndex(4), -1);
    EXPECT_TRUE(tree->IsAncestorOf(0, 2));
    EXPECT_FALSE(tree->IsAncestorOf(2, 0));
    EXPECT_FALSE(tree->IsAncestorOf(0, 9));

    // Collapsed A shows A and D only; A's expander is enabled, D's not.
    EXPECT_EQ(Hidden(tree), "-hh-");
    EXPECT_EQ(ShownRows(tree), "AD");
    EXPECT_TRUE(ExpanderOfRow(tree, 0)->IsEnabled(false));
    EXPECT_FALSE(ExpanderOfRow(tree, 1)->IsEnabled(false));
    tree->ExpandItem(0);
    tree->ExpandItem(1);
    EXPECT_EQ(ShownRows(tree), "ABCD");
    const bool enabled[] = {true, true, false, false};
    for (std::int32_t row = 0; row < 4; ++row)
        EXPECT_EQ(ExpanderOfRow(tree, row)->IsEnabled(false), enabled[row]) << row;
    // Rows are indented by their entry's level, in expander widths.
    const double indents[] = {0, 8, 16, 0};
    for (std::int32_t row = 0; row < 4; ++row) {
        PositionSpec position;
        SizeSpec size;
        ASSERT_GE(tree->GetTreeItemControl(row)->GetAxisPlacement(0, position, size), 0);
        EXPECT_EQ(position.absOffset, indents[row]) << row;
    }
    EXPECT_FALSE(tree->Sort()) << "a tree keeps its order";
    EXPECT_EQ(tree->SortRange(0, 4), E_NOTIMPL);
    EXPECT_EQ(Names(tree), "ABCD");
}

TEST_F(TreeViewTest, RowsOfAbsoluteWidthKeepTheirIndents)
{
    // The list places rows of absolute width itself whenever its extent
    // changes; a tree's rows keep their indents through that.
    Install({Make({u"Framework.TreeView", u"tree", FixedLayout(10, 10, 180, 60), Looks(3), nullptr, nullptr,
                   {RowTemplate(u"Framework.TreeViewItem", {CheckBox()})}})});
    auto* tree = Find<LTreeView>(window.root->GetRootControl(), {u"tree"});
    ASSERT_NE(tree, nullptr);
    tree->SetItems(Texts({u"A", u"B", u"C", u"D"}));
    EXPECT_EQ(tree->MoveItem(1, 0), 1);
    EXPECT_EQ(tree->MoveItem(2, 1), 2);
    tree->InsertItem(4, Tag(u"a much wider entry than the others"));
    auto offsetOfRow = [&](std::int32_t row) {
        PositionSpec position;
        SizeSpec size;
        tree->GetTreeItemControl(row)->GetAxisPlacement(0, position, size);
        return position.absOffset;
    };
    EXPECT_EQ(ShownRows(tree), "ABCDa much wider entry than the others");
    const double indents[] = {0, 8, 16, 0, 0};
    for (std::int32_t row = 0; row < 5; ++row)
        EXPECT_EQ(offsetOfRow(row), indents[row]) << row;
}

TEST_F(TreeViewTest, ExpandingShowsOnlyWhatEveryAncestorOpens)
{
    LTreeView* tree = MakeABCD();
    tree->ExpandItem(0);
    EXPECT_EQ(Hidden(tree), "--h-") << "C waits for B";
    tree->ExpandItem(1);
    EXPECT_EQ(Hidden(tree), "----");
    // Collapsing A by its expander hides B and C; B stays expanded.
    ClickExpander(0);
    EXPECT_FALSE(tree->IsItemChecked(0));
    EXPECT_EQ(Hidden(tree), "-hh-");
    EXPECT_TRUE(tree->IsItemChecked(1));
    EXPECT_EQ(ShownRows(tree), "AD");
    ClickExpander(0);
    EXPECT_EQ(Hidden(tree), "----");
    EXPECT_EQ(ShownRows(tree), "ABCD");
}

TEST_F(TreeViewTest, ErasingTakesTheSubtreeAndKeepsTheLinks)
{
    LTreeView* tree = MakeABCD();
    tree->ExpandItem(0);
    tree->SetSelection(1, -1, true);
    EXPECT_EQ(tree->RemoveItem(0), 1);
    EXPECT_EQ(Names(tree), "D");
    EXPECT_EQ(Parents(tree), (std::vector<std::int32_t>{-1}));
    EXPECT_EQ(tree->GetSelectedCount(), 0) << "the erased child's selection went with it";
    EXPECT_EQ(ShownRows(tree), "D");

    // A new entry before a parent raises its children's links; one erased
    // there lowers them again.
    tree->SetItems(Texts({u"A", u"B", u"C"}));
    tree->TreeEntryAt(1).parent = 0;
    tree->TreeEntryAt(2).parent = 1;
    tree->InsertItem(0, Tag(u"X"));
    EXPECT_EQ(Names(tree), "XABC");
    EXPECT_EQ(Parents(tree), (std::vector<std::int32_t>{-1, -1, 1, 2}));
    tree->RemoveItem(0);
    EXPECT_EQ(Names(tree), "ABC");
    EXPECT_EQ(Parents(tree), (std::vector<std::int32_t>{-1, 0, 1}));
    EXPECT_EQ(tree->EraseEntry(3), E_INVALIDARG);
    tree->RemoveAllItems();
    EXPECT_EQ(tree->GetItemCount(), 0u);
}

// The caret and the anchor past an erased subtree move down by its size;
// within it they go with it.
TEST_F(TreeViewTest, ErasingASubtreeMovesTheCaretByItsSize)
{
    struct Case {
        const char* name;
        std::int32_t anchor, caret;
        std::int32_t wantAnchor, wantCaret;
    };
    const Case cases[] = {
        {"after the subtree", 4, 4, 1, 1},
        {"a range after the subtree", 3, 4, 0, 1},
        {"inside the subtree", 2, 2, -1, -1},
        {"a range reaching into the subtree", 4, 2, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LTreeView* tree = MakeABCD();
        tree->InsertItem(4, Tag(u"E"));
        tree->ExpandItem(0);
        tree->ExpandItem(1);
        tree->SetSelection(c.anchor, c.caret, true);
        ASSERT_EQ(tree->GetCaret(), c.caret);
        EXPECT_EQ(tree->RemoveItem(0), 2);
        EXPECT_EQ(Names(tree), "DE");
        EXPECT_EQ(tree->GetAnchor(), c.wantAnchor);
        EXPECT_EQ(tree->GetCaret(), c.wantCaret);
    }
}

TEST_F(TreeViewTest, MovesKeepThePreOrderAndRefuseWhatWouldBreakIt)
{
    LTreeView* tree = MakeABCD();
    struct Refused {
        std::uint32_t index;
        std::int32_t parent;
        const char* why;
    };
    const Refused refused[] = {
        {0, 3, "the first entry never moves"},
        {2, 1, "C's parent already is B"},
        {1, 1, "an entry is not its own parent"},
        {1, 2, "C lies in B's own subtree"},
        {0 + 1, 4, "a parent past the end"},
        {1, 2147483647, "a parent far past the end"},
        {7, 0, "an index past the end"},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(tree->MoveItem(r.index, r.parent), static_cast<std::int32_t>(r.index)) << r.why;
        EXPECT_EQ(Names(tree), "ABCD") << r.why;
        EXPECT_EQ(Parents(tree), (std::vector<std::int32_t>{-1, 0, 1, -1})) << r.why;
    }

    // B with C under D: the block goes to the end of D's subtree.
    EXPECT_EQ(tree->MoveItem(1, 3), 2);
    EXPECT_EQ(Names(tree), "ADBC");
    EXPECT_EQ(Parents(tree), (std::vector<std::int32_t>{-1, -1, 1, 2}));
    EXPECT_TRUE(tree->IsItemChecked(1)) << "the new parent is expanded";
    EXPECT_EQ(Hidden(tree), "---h") << "C follows its collapsed parent B";

    // C back under A, to the end of A's (empty) subtree, right after A.
    EXPECT_EQ(tree->MoveItem(3, 0), 1);
    EXPECT_EQ(Names(tree), "ACDB");
    EXPECT_EQ(Parents(tree), (std::vector<std::int32_t>{-1, 0, -1, 2}));

    // D with B to the top level: already at the end, it stays.
    EXPECT_EQ(tree->MoveItem(2, -5), 2);
    EXPECT_EQ(Parents(tree), (std::vector<std::int32_t>{-1, 0, -1, 2}));

    // C to the top level, between two top-level entries: it stays.
    EXPECT_EQ(tree->MoveItem(1, -1), 1);
    EXPECT_EQ(Names(tree), "ACDB");
    EXPECT_EQ(Parents(tree), (std::vector<std::int32_t>{-1, -1, -1, 2}));

    // B up under A; then C under B, right after it, stays.
    EXPECT_EQ(tree->MoveItem(3, 0), 1);
    EXPECT_EQ(Names(tree), "ABCD");
    EXPECT_EQ(Parents(tree), (std::vector<std::int32_t>{-1, 0, -1, -1}));
    EXPECT_EQ(tree->MoveItem(2, 1), 2);
    EXPECT_EQ(Parents(tree), (std::vector<std::int32_t>{-1, 0, 1, -1}));

    // C out of B to the top level goes to the end.
    EXPECT_EQ(tree->MoveItem(2, -1), 3);
    EXPECT_EQ(Names(tree), "ABDC");
    EXPECT_EQ(Parents(tree), (std::vector<std::int32_t>{-1, 0, -1, -1}));
    EXPECT_EQ(Hidden(tree), "----");
    for (std::uint32_t i = 0; i < tree->GetItemCount(); ++i)
        EXPECT_EQ(tree->GetItemLevel(i), i == 1 ? 1 : 0) << i;
}

TEST_F(TreeViewTest, WalksUpBrokenLinksEnd)
{
    // Links set by hand into a loop: every walk ends after the entry count.
    LTreeView* tree = MakeTree();
    tree->SetItems(Texts({u"A", u"B", u"C"}));
    tree->TreeEntryAt(1).parent = 2;
    tree->TreeEntryAt(2).parent = 1;
    EXPECT_LE(tree->GetItemLevel(1), 3);
    EXPECT_FALSE(tree->IsAncestorOf(0, 1));
    tree->UpdateSubtreeVisibility(1);
    EXPECT_LE(tree->GetDescendantCount(1), 2);
    tree->TreeEntryAt(1).parent = 77;
    EXPECT_EQ(tree->GetItemLevel(1), 0) << "a link past the end ends the walk";
}

TEST_F(TreeViewTest, ExpandItemWorksInBothExpanderModes)
{
    for (const bool clickMode : {false, true}) {
        LTreeView* tree = MakeABCD();
        if (clickMode)
            tree->SetCheckBoxesAutoValueSet(false);
        RCPtr<NotificationLog> log(new NotificationLog());
        log->Listen(RCPtr<LNotificationDistributor>(tree), {u"NID_ITEM_CHECK_CHANGE", u"NID_ITEM_CHECKBOX_CLICKED"});
        // B has no row while A is collapsed: expanded directly.
        EXPECT_EQ(tree->ExpandItem(1), 0);
        EXPECT_TRUE(tree->IsItemChecked(1));
        EXPECT_EQ(Hidden(tree), "-hh-") << "A is still collapsed";
        // A has a row.
        EXPECT_EQ(tree->ExpandItem(0), 0);
        EXPECT_TRUE(tree->IsItemChecked(0)) << (clickMode ? "click mode" : "value mode");
        EXPECT_EQ(Hidden(tree), "----");
        EXPECT_EQ(ShownRows(tree), "ABCD");
        EXPECT_EQ(ExpanderOfRow(tree, 0)->GetValue(), 1.0);
        EXPECT_EQ(tree->GetCheckedCount(), 2);
        // Only the value mode reports the expansion, as the user's click.
        EXPECT_EQ(log->Count("NID_ITEM_CHECK_CHANGE"), clickMode ? 0u : 1u);
        EXPECT_EQ(tree->ExpandItem(9), E_INVALIDARG);

        // A move under a collapsed parent expands it in both modes.
        ClickExpander(1, 1);
        if (clickMode)
            tree->SetItemChecked(1, false);
        tree->UpdateSubtreeVisibility(1);
        ASSERT_FALSE(tree->IsItemChecked(1));
        EXPECT_EQ(tree->MoveItem(3, 1), 3);
        EXPECT_TRUE(tree->IsItemChecked(1)) << (clickMode ? "click mode" : "value mode");
        EXPECT_EQ(Hidden(tree), "----");
        EXPECT_EQ(ShownRows(tree), "ABCD");
    }
}

TEST_F(TreeViewTest, BindingRowsNeverReportsAnExpansion)
{
    LTreeView* tree = MakeTree(30);
    StringArray texts;
    for (int i = 0; i < 40; ++i)
        texts.Add(WideString::Format(u"%d", i));
    tree->SetItems(texts);
    // Every even entry has the next odd one as its child.
    for (std::uint32_t i = 1; i < 40; i += 2)
        tree->TreeEntryAt(i).parent = static_cast<std::int32_t>(i - 1);
    for (std::uint32_t i = 0; i < 40; i += 4)
        tree->ExpandItem(i);
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(tree), {u"NID_ITEM_CHECK_CHANGE"});
    for (double offset : {0.0, 10.0, 50.0, 120.0, 200.0, 30.0, 0.0})
        tree->SetScrollOffset({0.0, offset});
    tree->RefreshRows(0);
    EXPECT_EQ(log->Count("NID_ITEM_CHECK_CHANGE"), 0u);
    // A click still reports, once.
    ClickExpander(0);
    EXPECT_EQ(log->Count("NID_ITEM_CHECK_CHANGE"), 1u);
    const auto* param = dynamic_cast<const LIndexedDataWithValueParam*>(log->payloads.back().Get());
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->index, 0);
    EXPECT_EQ(param->value, 0.0) << "entry 0 was expanded; the click collapses it";
}

TEST_F(ControlsFixture, ATreeRowIndentsByItsExpandersWidthAndNeedsOne)
{
    Install({Make({u"Framework.TreeViewItem", u"row", FixedLayout(5, 0, 100, 10), Looks(14), nullptr, nullptr,
                   {Make({u"Framework.Button", u"checkBox", FixedLayout(2, 0, 14, 8), Looks(14)})}})});
    auto* row = Find<LTreeViewItem>(window.root->GetRootControl(), {u"row"});
    ASSERT_NE(row, nullptr);
    PositionSpec position;
    SizeSpec size;
    const std::pair<std::uint32_t, double> cases[] = {{3, 42.0}, {0, 0.0}, {1, 14.0}};
    for (const auto& [level, offset] : cases) {
        EXPECT_GE(row->SetIndentLevel(level), 0);
        row->GetAxisPlacement(0, position, size);
        EXPECT_EQ(position.absOffset, offset) << level;
        EXPECT_EQ(size.absOffset, 100.0);
    }
    row->GetCheckBox()->Close();
    EXPECT_EQ(row->SetIndentLevel(2), E_FAIL);
}

// --- Multi-column list box ---------------------------------------------------------------------

// A column at x, 60 high (six rows of 10), below a 10-high header row.
RCPtr<LControlDescriptor> Column(std::int32_t number, double x)
{
    return Make({u"Framework.listboxNoScroll", WideString::Format(u"listboxNoScroll%d", number).GetText(),
                 FixedLayout(x, 10, 100, 60), Looks(3), nullptr, nullptr,
                 {Make({u"Framework.ListBoxItem", u"templateItem", FixedLayout(0, 0, 90, 10), Looks(14)})}});
}

class MultiColumnTest : public ControlsFixture {
protected:
    // The box at (10, 10) in the window: column k at x = 10 + 100 (k - 1),
    // its rows from y = 20.
    LMultiColumnListBox* MakeBox(std::vector<RCPtr<LControlDescriptor>> children,
                                 const char16_t* className = u"Framework.listbox2ColumnSortable")
    {
        Install({Make({className, u"box", FixedLayout(10, 10, 320, 70), Looks(1), nullptr, nullptr,
                       std::move(children)})});
        return Find<LMultiColumnListBox>(window.root->GetRootControl(), {u"box"});
    }
    LMultiColumnListBox* MakeTwoColumns()
    {
        return MakeBox({Make({u"Framework.Button", u"buttonColumnHeader1", FixedLayout(0, 0, 100, 10), Looks(14)}),
                        Make({u"Framework.Button", u"buttonColumnHeader2", FixedLayout(100, 0, 100, 10), Looks(14)}),
                        Column(1, 0), Column(2, 100)});
    }
    static void Fill(LMultiColumnListBox* box, std::uint32_t rows)
    {
        for (std::uint32_t r = 0; r < rows; ++r) {
            const WideString a = WideString::Format(u"a%u", r);
            const WideString b = WideString::Format(u"b%u", r);
            box->InsertRow(r, {Tag(a.GetText()), Tag(b.GetText())});
        }
    }
    static std::string Column0(LMultiColumnListBox* box)
    {
        std::string texts;
        for (std::uint32_t r = 0; r < box->GetItemCount(); ++r)
            texts += TextOf(box->GetItemData(0, r)) + ",";
        return texts;
    }
    static bool RowHovered(LListBox* column, std::int32_t row)
    {
        return (column->GetItemControl(row)->GetConditions() & kConditionHover) != 0;
    }
    void ClickCell(std::int32_t column, std::int32_t row, std::int32_t button = 1)
    {
        const PointT<int> at{40 + 100 * column, 25 + 10 * row};
        Move(at);
        Press(at, button);
        Release(at, button);
    }
};

TEST_F(MultiColumnTest, ColumnsEndAtTheFirstMissingNumber)
{
    LMultiColumnListBox* box = MakeBox({Column(1, 0), Column(2, 100), Column(4, 200)});
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetColumnCount(), 2u);
    EXPECT_TRUE(box->GetColumn(1));
    EXPECT_FALSE(box->GetColumn(2)) << "null past the last column";
    EXPECT_EQ(box->GetHeaderButtonCount(), 0u);
    for (std::uint32_t column : {0u, 1u, 2u})
        EXPECT_EQ(box->SetColumnHeaderText(column, u"x"), E_INVALIDARG);
    Fill(box, 3);
    EXPECT_EQ(Utf8(box->GetItemText(1, 2)), "b2");
    EXPECT_EQ(Utf8(box->GetItemText(3, 0)), "") << "the fourth list box is no column";
    // Without headers nothing sorts by a click; the owner still can.
    EXPECT_EQ(box->GetLastSortColumn(), -1);
    EXPECT_EQ(box->PerformSort(1), 0);
    EXPECT_EQ(box->GetLastSortColumn(), 1);
}

TEST_F(MultiColumnTest, RowOperationsAtTheirEdges)
{
    LMultiColumnListBox* box = MakeTwoColumns();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->SetColumnHeaderText(1, u"Name"), 0);
    EXPECT_EQ(Utf8(box->GetChild(u"buttonColumnHeader2")->GetText()), "Name");
    Fill(box, 2);
    EXPECT_GE(box->InsertRow(2, {Tag(u"a2"), Tag(u"b2")}), 0) << "the row count appends";
    EXPECT_EQ(box->InsertRow(4, {Tag(u"x"), Tag(u"y")}), E_INVALIDARG);
    EXPECT_EQ(box->InsertRow(0, {Tag(u"x")}), E_INVALIDARG) << "one cell per column";
    EXPECT_EQ(box->GetItemCount(), 3u);
    EXPECT_EQ(box->SetRow(3, {Tag(u"x"), Tag(u"y")}), E_INVALIDARG);
    EXPECT_EQ(box->SetRow(1, {Tag(u"x"), Tag(u"y"), Tag(u"z")}), E_INVALIDARG);
    EXPECT_EQ(box->SetRow(1, {Tag(u"x"), Tag(u"y")}), 0);
    EXPECT_EQ(Utf8(box->GetItemText(1, 1)), "y");
    EXPECT_EQ(box->FindItemByText(u"Y", 1, false), 1);
    EXPECT_EQ(box->FindItemByText(u"y", 2, false), -1);
    EXPECT_EQ(box->RemoveRow(3), E_INVALIDARG);
    EXPECT_EQ(box->RemoveRow(0), 2);
    EXPECT_EQ(box->RemoveRow(0), 1);
    EXPECT_EQ(box->RemoveRow(0), 0) << "removing the only row answers the new count";
    EXPECT_FALSE(box->GetItemData(0, 0));
    EXPECT_EQ(box->GetSelectedIndex(), -1);

    // The client extent follows the rows and is posted once per change.
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(box), {u"NID_CLIENT_EXTENT_CHANGE"});
    EXPECT_EQ(box->SetRowCount(20), 20);
    EXPECT_EQ(box->GetClientExtent().y, 200.0);
    EXPECT_EQ(box->GetClientExtent().x, 200.0) << "the last column's right edge";
    const std::size_t posted = log->Count("NID_CLIENT_EXTENT_CHANGE");
    EXPECT_GE(posted, 1u);
    box->SetRowCount(20);
    EXPECT_EQ(log->Count("NID_CLIENT_EXTENT_CHANGE"), posted);
    EXPECT_TRUE(box->RemoveAllRows());
    EXPECT_EQ(box->GetItemCount(), 0u);
}

TEST_F(MultiColumnTest, ABoxWithoutColumnsRefusesRowOperations)
{
    LMultiColumnListBox* box =
        MakeBox({Make({u"Framework.Button", u"buttonColumnHeader1", FixedLayout(0, 0, 100, 10), Looks(14)})},
                u"Framework.ListBox2ColumnSortableEditable");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetColumnCount(), 0u);
    EXPECT_EQ(box->InsertRow(0, {}), E_FAIL);
    EXPECT_EQ(box->RemoveRow(0), E_FAIL);
    EXPECT_EQ(box->SetRow(0, {}), E_FAIL);
    EXPECT_EQ(box->SetRowCount(3), E_FAIL);
    EXPECT_EQ(box->SetRowAlternate(0, true), E_FAIL);
    EXPECT_EQ(box->SetSelection(0, -1, true), E_FAIL);
    EXPECT_FALSE(box->RemoveAllRows());
    EXPECT_EQ(box->GetItemCount(), 0u);
    EXPECT_EQ(box->GetSelectedIndex(), -1);
    EXPECT_TRUE(box->GetSelectedIndices().empty());
    EXPECT_EQ(box->PerformSort(0), E_INVALIDARG);
    // A header click with no column to sort does nothing.
    Press({20, 15});
    Release({20, 15});
    EXPECT_EQ(box->GetLastSortColumn(), -1);
}

TEST_F(MultiColumnTest, SelectionHoverAndScrollingStayInStep)
{
    LMultiColumnListBox* box = MakeTwoColumns();
    Fill(box, 20);
    LListBox* first = box->GetColumn(0).Get();
    LListBox* second = box->GetColumn(1).Get();
    box->SetSelection(1, -1, true);
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(box), {u"NID_SELECTION_CHANGE"});

    ClickCell(1, 3);
    EXPECT_EQ(first->GetSelectedIndices(), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(second->GetSelectedIndices(), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(box->GetSelectedIndex(), 3);
    EXPECT_EQ(log->Count("NID_SELECTION_CHANGE"), 1u);

    // Multiple selection adds in every column.
    first->SetMultiSelect(true);
    second->SetMultiSelect(true);
    second->SetSelection(5, -1, false);
    EXPECT_EQ(first->GetSelectedIndices(), (std::vector<std::uint32_t>{3, 5}));
    EXPECT_EQ(box->GetSelectedIndices(), (std::vector<std::uint32_t>{3, 5}));

    // The mouse on row 2 of the first column hovers row 2 everywhere.
    Move({40, 45});
    EXPECT_TRUE(RowHovered(first, 2));
    EXPECT_TRUE(RowHovered(second, 2));
    EXPECT_FALSE(RowHovered(second, 1));
    Move({40, 200});
    EXPECT_FALSE(RowHovered(first, 2));
    EXPECT_FALSE(RowHovered(second, 2));

    // The box scrolls every column to its own offset, by whole rows.
    box->SetScrollOffset({0.0, 30.0});
    EXPECT_EQ(first->GetScrollOffset().y, 30.0);
    EXPECT_EQ(second->GetScrollOffset().y, 30.0);
    EXPECT_EQ(second->GetScrollOffset().x, 0.0);
    EXPECT_EQ(Utf8(second->GetItemControl(0)->GetText()), "b3");
    EXPECT_EQ(first->GetBounds().y - box->GetScrollOffset().y, 10.0) << "the columns stay; their rows scroll";
    // Painted, the rows of both columns (fills 10 high that are not the
    // 100-wide headers) sit one row apart from the columns' top, window y 20.
    window.PaintAll();
    std::set<double> rowTops;
    for (const RenderOp& op : window.renderer->OpsOf("fill"))
        if (op.rect.width != 100.0 && op.rect.height == 10.0)
            rowTops.insert(op.rect.y);
    EXPECT_EQ(rowTops, (std::set<double>{20, 30, 40, 50, 60, 70}));
    // A column that scrolls itself takes the box and the others along.
    first->EnsureItemVisible(12);
    EXPECT_EQ(first->GetScrollOffset().y, 70.0);
    EXPECT_EQ(box->GetScrollOffset().y, 70.0);
    EXPECT_EQ(second->GetScrollOffset().y, 70.0);
    EXPECT_EQ(Utf8(second->GetItemControl(5)->GetText()), "b12");
}

TEST_F(MultiColumnTest, ItemEventsReachTheOwnerWithColumnAndRow)
{
    LMultiColumnListBox* box = MakeTwoColumns();
    Fill(box, 8);
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(box), {u"NID_ITEM_RIGHT_CLICK", u"NID_ITEM_ACTIVATED"});
    ClickCell(1, 5, 4);
    ASSERT_EQ(log->Count("NID_ITEM_RIGHT_CLICK"), 1u);
    const auto* pair = dynamic_cast<const LMultiColumnListBox::ColumnRowParam*>(log->payloads.back().Get());
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->first, 1);
    EXPECT_EQ(pair->second, 5);
    EXPECT_EQ(Utf8(pair->ToString()), "1");
    // An event without a row index carries -1.
    box->GetColumn(0)->ActivateItem(2);
    ASSERT_EQ(log->Count("NID_ITEM_ACTIVATED"), 1u);
    const auto* activated = dynamic_cast<const LMultiColumnListBox::ColumnRowParam*>(log->payloads.back().Get());
    ASSERT_NE(activated, nullptr);
    EXPECT_EQ(activated->first, 0);
    EXPECT_EQ(activated->second, -1);
}

// --- Sorting ----------------------------------------------------------------------------------

class SortTest : public MultiColumnTest {
protected:
    // Keys in column 0, the row's own number in column 1; row 6 has no
    // data in column 0.
    LMultiColumnListBox* MakeSortTable()
    {
        LMultiColumnListBox* box = MakeTwoColumns();
        const char16_t* keys[] = {u"b", u"A", u"a", u"\u00e9", u"\u00c9", u"_u", nullptr};
        for (std::uint32_t r = 0; r < 7; ++r)
            box->InsertRow(r, {Tag(keys[r]), Tag(WideString::Format(u"%u", r).GetText())});
        return box;
    }
    // The source rows in their order after a sort, from column 1.
    static std::string Order(LMultiColumnListBox* box)
    {
        std::string order;
        for (std::uint32_t r = 0; r < box->GetItemCount(); ++r)
            order += TextOf(box->GetItemData(1, r));
        return order;
    }
    // A and a (rows 1 and 2) may come in either order.
    static std::string Canonical(std::string order)
    {
        const auto a = order.find('1');
        const auto b = order.find('2');
        if (a != std::string::npos && b != std::string::npos && (a + 1 == b || b + 1 == a))
            order.replace(std::min(a, b), 2, "12");
        return order;
    }
};

TEST_F(SortTest, KeysFoldOnlyAToZAndRowsMoveWhole)
{
    LMultiColumnListBox* box = MakeSortTable();
    LListBox* first = box->GetColumn(0).Get();
    LListBox* second = box->GetColumn(1).Get();
    // Row 1 ("A") has the alternate look in the first column only; row 0
    // ("b") is selected.
    first->SetItemAlternate(1, true);
    box->SetSelection(0, -1, true);
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(box), {u"NID_SELECTION_CHANGE"});

    // Empty data first, the underscore before every letter, A and a
    // together before b, then É before é (neither folded).
    Press({20, 15});
    Release({20, 15});
    EXPECT_EQ(Canonical(Order(box)), "6512043");
    EXPECT_EQ(box->GetLastSortColumn(), 0);
    EXPECT_TRUE(box->WasLastSortAscending());
    EXPECT_FALSE(box->IsNextSortAscending(0));
    for (std::uint32_t r = 0; r < 7; ++r) {
        const bool isA = TextOf(second->GetItemData(r)) == "1";
        EXPECT_EQ(first->IsItemAlternate(r), isA) << r;
        EXPECT_EQ(second->IsItemAlternate(r), isA) << r;
    }
    EXPECT_EQ(first->GetSelectedIndices(), (std::vector<std::uint32_t>{4}));
    EXPECT_EQ(second->GetSelectedIndices(), (std::vector<std::uint32_t>{4}));
    EXPECT_EQ(TextOf(box->GetItemData(0, 4)), "b");
    EXPECT_EQ(log->Count("NID_SELECTION_CHANGE"), 0u) << "a sort reports no selection change";

    // The second click sorts descending.
    Press({20, 15});
    Release({20, 15});
    EXPECT_EQ(Canonical(Order(box)), "3401256");
    EXPECT_FALSE(box->WasLastSortAscending());
    EXPECT_EQ(TextOf(box->GetItemData(0, first->GetSelectedIndices().front())), "b");
    // The first click on another header sorts that column ascending.
    Press({120, 15});
    Release({120, 15});
    EXPECT_EQ(Order(box), "0123456");
    EXPECT_EQ(box->GetLastSortColumn(), 1);
    EXPECT_EQ(log->Count("NID_SELECTION_CHANGE"), 0u);

    // The selection registrations are back: a click copies across again.
    ClickCell(1, 2);
    EXPECT_EQ(first->GetSelectedIndices(), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(log->Count("NID_SELECTION_CHANGE"), 1u);
}

TEST_F(SortTest, DirectionsAndColumnsPastTheLast)
{
    LMultiColumnListBox* box = MakeSortTable();
    EXPECT_EQ(box->SetColumnSortOrder(0, false), 0);
    EXPECT_EQ(Canonical(Order(box)), "3401256");
    EXPECT_TRUE(box->IsNextSortAscending(0)) << "the flag holds the opposite of the direction used";
    EXPECT_EQ(box->PerformSort(0), 0);
    EXPECT_EQ(Canonical(Order(box)), "6512043");

    const std::string before = Order(box);
    EXPECT_EQ(box->SetColumnSortOrder(2, true), E_INVALIDARG);
    EXPECT_EQ(box->PerformSort(7), E_INVALIDARG);
    EXPECT_EQ(Order(box), before);
    EXPECT_EQ(box->GetLastSortColumn(), 0);
    EXPECT_FALSE(box->IsNextSortAscending(0));
    EXPECT_FALSE(box->IsNextSortAscending(2));

    // An empty table flips the flag and records the column all the same.
    box->RemoveAllRows();
    EXPECT_EQ(box->PerformSort(1), 0);
    EXPECT_EQ(box->GetLastSortColumn(), 1);
    EXPECT_FALSE(box->IsNextSortAscending(1));
}

TEST_F(SortTest, WholeNumbersSortByValueBeforeEveryOtherKey)
{
    // Two keys and the sign of their comparison; the keys swapped give the
    // opposite sign.
    struct Pair {
        const char16_t* a;
        const char16_t* b;
        int sign;
    };
    const Pair pairs[] = {
        {u"4", u"33", -1},
        {u"-5", u"-40", 1},
        {u"-1", u"0", -1},
        {u"-999", u"5", -1},
        {u"07", u"7", -1},      // equal values: as texts
        {u"-0", u"0", -1},
        {u"0", u"00", -1},
        {u"12", u"12", 0},
        {u"99999999999999999999999", u"100000000000000000000000", -1},
        {u"-99999999999999999999999", u"-100000000000000000000000", 1},
        {u"999", u"a", -1},     // a whole number before every other key
        {u"999", u"", -1},
        {u"7", u"+7", -1},
        {u"7", u"7 ", -1},
        {u"7", u"7.0", -1},
        {u"-", u"1", 1},
        {u"+7", u"-", -1},      // two other keys: as texts
        {u"b", u"A", 1},
        {u"B", u"b", 0},
        {u"1a", u"1A", 0},
    };
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(Utf8(WideString(p.a)) + " vs " + Utf8(WideString(p.b)));
        EXPECT_EQ(sign(CompareSortKeys(p.a, p.b)), p.sign);
        EXPECT_EQ(sign(CompareSortKeys(p.b, p.a)), -p.sign);
    }

    // A table sorted by a header's click: ascending, then the exact
    // reverse; the list's own sort orders the keys as the table does.
    const std::vector<std::string> ascending = {
        "-100000000000000000000", "-33", "-4", "-0", "0", "007", "7", "9", "10", "33", "99999999999999999999",
        "123456789012345678901234567890", "", " 4", "+5", "-", "1.5", "5a", "A", "b"};
    std::vector<std::string> scrambled;
    for (std::size_t k = 0; k < ascending.size(); ++k)
        scrambled.push_back(ascending[(k * 7 + 3) % ascending.size()]);
    ASSERT_EQ(std::set<std::string>(scrambled.begin(), scrambled.end()).size(), ascending.size());
    LMultiColumnListBox* box = MakeTwoColumns();
    ASSERT_NE(box, nullptr);
    StringArray texts;
    for (std::uint32_t r = 0; r < scrambled.size(); ++r) {
        WideString key;
        key.AssignNarrow(scrambled[r].c_str());
        box->InsertRow(r, {Tag(key.GetText()), Tag(u"-")});
        texts.Add(key);
    }
    const auto keys = [](auto get, std::uint32_t count) {
        std::vector<std::string> order;
        for (std::uint32_t r = 0; r < count; ++r)
            order.push_back(TextOf(get(r)));
        return order;
    };
    const auto column = [&](std::uint32_t r) { return box->GetItemData(0, r); };
    Press({20, 15});
    Release({20, 15});
    EXPECT_EQ(keys(column, box->GetItemCount()), ascending);
    Press({20, 15});
    Release({20, 15});
    EXPECT_EQ(keys(column, box->GetItemCount()), std::vector<std::string>(ascending.rbegin(), ascending.rend()));

    Install({Make({u"Framework.ListBox", u"list", FixedLayout(10, 10, 180, 100), Looks(3), nullptr, nullptr,
                   {RowTemplate()}})});
    auto* list = Find<LListBox>(window.root->GetRootControl(), {u"list"});
    ASSERT_NE(list, nullptr);
    list->SetItems(texts);
    EXPECT_TRUE(list->Sort());
    EXPECT_EQ(keys([&](std::uint32_t i) { return list->GetItemData(i); }, list->GetItemCount()), ascending);
}

// Data whose text can be made to fail, to leave a sort by an exception.
class FailingText : public LTaggableObject {
public:
    explicit FailingText(WideString text) : mText(std::move(text)) {}
    WideString ToString() const override
    {
        if (sFail)
            throw std::runtime_error("text unavailable");
        return mText;
    }
    static inline bool sFail = false;

private:
    WideString mText;
};

TEST_F(SortTest, ASortLeftByAnExceptionRestoresTheSelectionRegistrations)
{
    LMultiColumnListBox* box = MakeTwoColumns();
    for (std::uint32_t r = 0; r < 4; ++r)
        box->InsertRow(r, {Tag(WideString::Format(u"%u", 3 - r).GetText()),
                           RCPtr<LTaggableObject>(new FailingText(WideString::Format(u"row %u", r)))});
    FailingText::sFail = true;
    EXPECT_THROW(box->PerformSort(0), std::runtime_error);
    FailingText::sFail = false;
    EXPECT_EQ(box->GetLastSortColumn(), -1);
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(box), {u"NID_SELECTION_CHANGE"});
    box->GetColumn(1)->SetSelection(2, -1, true);
    EXPECT_EQ(box->GetColumn(0)->GetSelectedIndices(), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(log->Count("NID_SELECTION_CHANGE"), 1u);
    // And the next sort runs.
    EXPECT_EQ(box->PerformSort(0), 0);
}

TEST_F(ControlsFixture, AScrolledListKeepsItsRowsOneRowApart)
{
    // Each row is docked and placed below the one before it: the scroll
    // offset counts once, not once per row above it.
    Install({Make({u"Framework.ListBox", u"list", FixedLayout(10, 10, 180, 60), Looks(3), nullptr, nullptr,
                   {RowTemplate()}})});
    auto* list = Find<LListBox>(window.root->GetRootControl(), {u"list"});
    ASSERT_NE(list, nullptr);
    list->SetItemCount(30);
    for (double offset : {30.0, 110.0, 0.0}) {
        list->SetScrollOffset({0.0, offset});
        for (std::uint32_t k = 0; k < list->GetRowCount(); ++k)
            EXPECT_EQ(list->GetItemControl(static_cast<std::int32_t>(k))->GetBounds().y - offset, 10.0 * k)
                << "row " << k << " at offset " << offset;
    }
}

TEST_F(ControlsFixture, ThePlainListSortsAndFindsWithTheSameFolding)
{
    Install({Make({u"Framework.ListBox", u"list", FixedLayout(10, 10, 180, 100), Looks(3), nullptr, nullptr,
                   {RowTemplate()}})});
    auto* list = Find<LListBox>(window.root->GetRootControl(), {u"list"});
    ASSERT_NE(list, nullptr);
    list->SetItems(Texts({u"b", u"A", u"a", u"\u00e9", u"\u00c9", u"_u", u""}));
    EXPECT_TRUE(list->Sort());
    std::vector<std::string> order;
    for (std::uint32_t i = 0; i < list->GetItemCount(); ++i)
        order.push_back(TextOf(list->GetItemData(i)));
    ASSERT_EQ(order.size(), 7u);
    EXPECT_EQ(order[0], "");
    EXPECT_EQ(order[1], "_u");
    EXPECT_EQ((std::set<std::string>{order[2], order[3]}), (std::set<std::string>{"A", "a"}));
    EXPECT_EQ(order[4], "b");
    EXPECT_EQ(order[5], "\u00c9");
    EXPECT_EQ(order[6], "\u00e9");
    // Search folds A to Z only: É does not find é.
    const std::int32_t small = list->FindItemByText(u"\u00e9", false);
    EXPECT_EQ(list->FindItemByText(u"\u00c9", false), 5);
    EXPECT_EQ(small, 6);
    EXPECT_EQ(list->FindItemByText(u"B", false), 4);
    EXPECT_EQ(list->SelectItemByText(u"\u00c9", -1, false), 5);
    EXPECT_EQ(list->SelectItemByText(u"\u00e9", -1, false), 6);
    EXPECT_EQ(list->SelectItemByText(u"_U", -1, false), 1);
}

} // namespace
