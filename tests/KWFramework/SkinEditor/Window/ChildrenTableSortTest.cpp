// A click on a number column's header of the children table sorts the
// children by that number's value, ascending and then descending, and the
// editor's refill after an edit keeps that order.

#include "KWFramework/SkinEditor/Window/ChildrenTableFixture.h"

#include <algorithm>

using namespace EditorTest;
using namespace std::chrono_literals;

namespace {

class ChildrenTableSort : public ChildrenTableWindows {
protected:
    // The numbers the column shows, from the top row down.
    std::vector<int> Shown(std::uint32_t column) const
    {
        std::vector<int> numbers;
        for (std::uint32_t r = 0; r < mTable->GetItemCount(); ++r)
            numbers.push_back(std::stoi(Utf8(mTable->GetItemText(column, r))));
        return numbers;
    }
    // The column's numbers as the live description holds them, in order.
    std::vector<int> Sorted(std::uint32_t column, bool ascending)
    {
        std::vector<int> numbers;
        for (const auto& [name, orders] : LiveOrders())
            numbers.push_back(orders[column - kLOrderColumn]);
        std::sort(numbers.begin(), numbers.end());
        if (!ascending)
            std::reverse(numbers.begin(), numbers.end());
        return numbers;
    }
    // Every row shows one child's own numbers.
    ::testing::AssertionResult RowsWhole()
    {
        for (std::uint32_t r = 0; r < mTable->GetItemCount(); ++r) {
            const auto orders = LiveOrdersOf(NameAt(r));
            if (!orders)
                return ::testing::AssertionFailure() << "row " << r << " names no child";
            for (std::uint32_t k = kLOrderColumn; k <= kZOrderColumn; ++k)
                if (std::stoi(Utf8(mTable->GetItemText(k, r))) != (*orders)[k - kLOrderColumn])
                    return ::testing::AssertionFailure() << "row " << r << " of " << NameAt(r) << ", column " << k;
        }
        return ::testing::AssertionSuccess();
    }
    void ClickHeader(std::uint32_t column)
    {
        const RCPtr<LControl>& header =
            mTable->GetChild(WideString::Format(u"buttonColumnHeader%d", static_cast<int>(column) + 1));
        ASSERT_TRUE(header) << "column " << column << " has a header";
        TestSupport::PushClickOn(*header);
    }
};

// The children's lOrder runs 4 to 33 and their tabStop and zOrder hold
// single and double digits: a number column sorted as texts would put 10
// before 4.
TEST_F(ChildrenTableSort, EachNumberColumnSortsByValueBothWays)
{
    ASSERT_TRUE(OpenEditor());
    const std::pair<std::uint32_t, const char*> columns[] = {
        {kLOrderColumn, "lOrder"}, {kLOrderColumn + 1, "tabStop"}, {kZOrderColumn, "zOrder"}};
    for (const auto& [column, name] : columns) {
        for (const bool ascending : {true, false}) {
            const std::string what = std::string(name) + (ascending ? "-ascending" : "-descending");
            SCOPED_TRACE(what);
            const std::vector<int> want = Sorted(column, ascending);
            ClickHeader(column);
            EXPECT_TRUE(Until([&] { return Shown(column) == want; })) << "the column shows " << [&] {
                std::string shown;
                for (int n : Shown(column))
                    shown += std::to_string(n) + " ";
                return shown;
            }();
            EXPECT_TRUE(RowsWhole());
            EXPECT_EQ(mTable->GetLastSortColumn(), static_cast<std::int32_t>(column));
            EXPECT_EQ(mTable->WasLastSortAscending(), ascending);
            // The picture shows where 9 and 10 meet.
            const std::vector<int> shown = Shown(column);
            const auto ten = std::find(shown.begin(), shown.end(), 10);
            if (ten != shown.end()) {
                const auto row = static_cast<std::uint32_t>(ten - shown.begin());
                mTable->GetColumn(0)->EnsureItemVisible(row + (ascending ? 4 : 0));
                mTable->GetColumn(0)->EnsureItemVisible(row >= 4 && !ascending ? row - 4 : row);
                Until([&] { return RowDrawnWhole(*mTable, row); });
            }
            Shoot(what);
        }
    }
    EXPECT_EQ(LiveOrders(), mOriginal) << "a sort changes no child";

    // Sorted by lOrder again: the refill after an edit keeps the order, the
    // edited child at its new place.
    ClickHeader(kLOrderColumn);
    ASSERT_TRUE(Until([&] { return Shown(kLOrderColumn) == Sorted(kLOrderColumn, true); }));
    TypeUnentered("probeChild03", kLOrderColumn, "77");
    TestSupport::PushKey(Sdl(), SDLK_RETURN);
    EXPECT_TRUE(Until([&] {
        return LiveOrder("probeChild03", kLOrderColumn) == 77 && !AnyEditorShowing(*mTable) &&
               Shown(kLOrderColumn) == Sorted(kLOrderColumn, true);
    }));
    EXPECT_EQ(NameAt(kAllChildren - 1), "probeChild03");
    EXPECT_TRUE(RowsWhole());
    Shoot("lOrder-ascending-after-an-edit");
}

} // namespace
