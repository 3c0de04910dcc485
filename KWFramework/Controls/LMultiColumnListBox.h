#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LPanel.h"
#include "KWFramework/Utilities/Storage/LPair.h"

#include <vector>

namespace KW {

class LButton;
class LTaggableObject;

// A table made of list boxes: the children "listboxNoScroll1", "2", ... are
// its columns (found once, up to the first number missing), and the buttons
// "buttonColumnHeader1", "2", ... their headers. Row r is item r of every
// column. The box keeps the columns in step (rows, selection, hover and the
// vertical scroll position), scrolls them with its own bars, passes item
// events on to its owner with the column and the row, and sorts every
// column by one column's texts when that column's header is clicked. A box
// without columns answers E_FAIL to every row operation. GUI thread only.
class LMultiColumnListBox : public LControlLevel<LMultiColumnListBox, LPanel> {
public:
    // The payload of the item events passed on: first the column, second
    // the row (-1 when the column's event named none). Its text is the
    // column.
    static WideString SIndexToString(const int& value);
    using ColumnRowParam = LPair<int, int, &LMultiColumnListBox::SIndexToString, LTaggableObject>;
    using RowData = std::vector<RCPtr<LTaggableObject>>;

    LMultiColumnListBox(const RCPtr<LControl>& parent, const WideString& name);

    void ScrollRenderCache(const PointT<double>& oldOffset, const PointT<double>& newOffset) override;
    void OnChildInvalidated(LControl* child) override;
    RectT<double> GetClientRect() override;
    KWRESULT Initialize() override;
    KWRESULT OnCreated() override;
    // A press on a row of a column that takes no focus: the first column
    // takes it.
    KWRESULT RequestFocus(LControl* requester) override;
    // The table's rows move only when its first column's may (an edit that
    // the move would give another item ends first, or waits on a refused
    // text), and not when the owner, hearing that edit, moved them itself.
    bool MayScrollTo(const PointT<double>& offset) override;

    // --- Rows (entry k of a data array is column k's item) -----------------------
    KWRESULT InsertRow(std::uint32_t row, const RowData& data);
    // The new row count on success.
    KWRESULT RemoveRow(std::uint32_t row);
    KWRESULT SetRow(std::uint32_t row, const RowData& data);
    KWRESULT SetRowCount(std::uint32_t count);
    bool RemoveAllRows();
    KWRESULT SetRowAlternate(std::uint32_t row, bool alternate);
    KWRESULT SetSelection(std::int32_t first, std::int32_t last, bool exclusive);
    std::uint32_t GetItemCount() const;
    std::int32_t GetSelectedIndex() const;
    const std::vector<std::uint32_t>& GetSelectedIndices();
    RCPtr<LTaggableObject> GetItemData(std::uint32_t column, std::uint32_t row) const;
    WideString GetItemText(std::uint32_t column, std::uint32_t row) const;
    std::int32_t FindItemByText(const WideString& text, std::uint32_t column, bool caseSensitive) const;
    KWRESULT SetColumnHeaderText(std::uint32_t column, const WideString& text);

    // --- Sorting -----------------------------------------------------------------
    // Sorts every row by the texts of one column in that column's next
    // direction (whole numbers by value, before every other text; see
    // CompareSortKeys), then flips the direction. E_INVALIDARG, with nothing
    // changed, for a column past the last.
    KWRESULT PerformSort(std::uint32_t column);
    // Sorts in the given direction; the column's next direction is then the
    // opposite one.
    KWRESULT SetColumnSortOrder(std::uint32_t column, bool ascending);

    // --- Columns -------------------------------------------------------------------
    std::uint32_t GetColumnCount() const { return static_cast<std::uint32_t>(mColumns.size()); }
    // Null past the last column.
    RCPtr<LListBox> GetColumn(std::uint32_t column) const;
    bool IsColumn(const LListBox* list) const;
    std::uint32_t GetHeaderButtonCount() const { return static_cast<std::uint32_t>(mHeaderButtons.size()); }
    // The column of the last sort; -1 before the first.
    std::int32_t GetLastSortColumn() const { return mLastSortColumn; }
    // The direction of the column's next sort (true: ascending); after a
    // sort the direction used is the opposite of its column's flag.
    bool IsNextSortAscending(std::uint32_t column) const
    {
        return column < mSortAscending.size() && mSortAscending[column];
    }
    // The direction of the last sort: true when ascending (also before the
    // first sort).
    bool WasLastSortAscending() const
    {
        return mLastSortColumn < 0 || !IsNextSortAscending(static_cast<std::uint32_t>(mLastSortColumn));
    }
    KWRESULT UpdateClientExtent();

protected:
    class SelectionRegistrationsOff;
    friend class SelectionRegistrationsOff;

    ~LMultiColumnListBox() override;

    NHRESULT OnColumnItemHoverChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnColumnSelectionChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnColumnItemActivated(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnColumnItemDoubleClicked(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnColumnItemRightClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnColumnItemEdited(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnFirstColumnScrollOffsetChange(NotificationDistributorRCPtr distributor,
                                             ConstNotificationRCPtr notification);
    NHRESULT OnFirstColumnExtentChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnHeaderClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT ForwardItemEvent(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification,
                              const char16_t* id);
    // The column whose distributor this is, from the last; -1 for none.
    std::int32_t ColumnOf(const LNotificationDistributor* distributor) const;
    void FitColumnSizeLimits();
    // Sorts as PerformSort; an edit the sort would give another row ends as
    // how says, and the sort does nothing while a refused text keeps it.
    KWRESULT SortBy(std::uint32_t column, LListBox::EditEnd how);
    // A row operation ends a cell edit it would give another item first,
    // before any column changes: for rows from row on, or for row alone
    // when data (the row's new cells) has another text. The row the
    // operation was given afterwards, the row count for the end, -1 when
    // the owner removed that row meanwhile.
    enum class RowsTouched { Row, FromRowOn };
    std::int32_t EndEditBefore(std::uint32_t row, RowsTouched touched, const RowData* data);

    std::vector<RCPtr<LListBox>> mColumns;
    std::vector<RCPtr<LButton>> mHeaderButtons;
    std::vector<bool> mSortAscending;
    std::int32_t mLastSortColumn = -1;
};

} // namespace KW
