#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LListBoxItem.h"
#include "KWFramework/Controls/LScrollView.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <functional>
#include <memory>
#include <vector>

namespace KW {

class LFont;
class LMeasurementRenderer;
class LStringTable;

// The framework's list: a scroll view that keeps its items as entries and
// shows them through a small fixed set of row controls. With a
// "templateItem" the list clones rows ("ItemControl1", ...) until they fill
// the visible height and scrolls by rebinding rows to other entries; without
// one, the skin's "item1", "item2", ... are the rows. It selects with the
// mouse and keys, activates with Enter (or a release in drop-down mode) and
// reports to its owner through notifications with item indices.
//
// Hidden entries take no row: the r-th shown entry and the number of shown
// entries before an index come from counts kept per block of entries, so
// long lists cost the same per scroll step as short ones.
//
// Each entry keeps the width of its text as last measured, for the data
// object it was measured for, so finding the widest item again reads kept
// numbers and measures only the entries whose data was replaced since. A
// text changed inside the same data object is measured again when the
// object is set again (SetItemData, SetItem). GUI thread only.
class LListBox : public LControlLevel<LListBox, LScrollView> {
public:
    LListBox(const RCPtr<LControl>& parent, const WideString& name);

    virtual std::uint32_t GetItemCount() const;
    virtual std::int32_t SetItemCount(std::uint32_t count);
    virtual KWRESULT SetItems(const StringArray& texts);
    virtual KWRESULT SetItemsFromArray(const std::vector<RCPtr<LTaggableObject>>* items);
    virtual bool IsEditable() const { return mEditable; }
    virtual KWRESULT RemoveItem(std::uint32_t index);
    virtual KWRESULT RemoveAllItems();
    // Orders the items by their texts as a table's column sorts ascending
    // (CompareSortKeys).
    virtual bool Sort();
    virtual KWRESULT UpdateItemHeight(const RCPtr<LControl>& row);
    virtual void OnSelectionChanged();
    virtual bool ConfirmActivation();
    virtual std::int32_t GetItemIndexOfControl(const LControl* row) const;
    virtual KWRESULT SetItemHidden(std::uint32_t index, bool hidden);
    virtual KWRESULT CreateItemControl();
    virtual KWRESULT BindItemControl(std::uint32_t index, std::int32_t& position);
    virtual std::int32_t GetItemControlIndex(std::uint32_t index) const;
    virtual std::int32_t GetItemWidth(std::uint32_t index);
    virtual std::int32_t GetContentHeight();
    virtual bool CanActivateItem(std::uint32_t index);
    // A row editing either item ends its edit first, on its own item (see
    // Edits in place); the rows showing the two show them anew. 1, nothing
    // swapped, when the owner hearing the edit took either away.
    virtual KWRESULT SwapItems(std::uint32_t a, std::uint32_t b);
    virtual KWRESULT SortRange(std::uint32_t start, std::uint32_t count);
    virtual ListItemEntry& EntryAt(std::uint32_t index);
    virtual KWRESULT InsertEntry(std::uint32_t index);
    virtual KWRESULT EraseEntry(std::uint32_t index);

    void OnBoundsChanged() override;
    void ScrollRenderCache(const PointT<double>& oldOffset, const PointT<double>& newOffset) override;
    void OnChildInvalidated(LControl* child) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    void OnChildRemoved(const RCPtr<LControl>& child, std::int32_t index) override;
    KWRESULT SetDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    void OnLeftMouseUp(const RCPtr<LMouseButtonParam>& event) override;
    void OnMouseMove(const RCPtr<LPointWithModifiersParam>& event) override;
    KWRESULT PreviewKey(const RCPtr<LKeyParam>& event) override;
    // Whether PreviewKey moves the selection or the view for the key: the
    // arrows (Up and Down with Shift too), Page Up and Down, Home and End.
    static bool IsMovingKey(std::int32_t key);
    KWRESULT Initialize() override;
    KWRESULT AddChild(const RCPtr<LControl>& control, const RCPtr<LControlDescriptor>& descriptor) override;
    void OnScrollBarVisibilityChanged(std::int32_t axis) override;
    // A pressed row with an editor that was kept from the focus takes it.
    KWRESULT RequestFocus(LControl* requester) override;

    // --- Items -------------------------------------------------------------------
    std::int32_t InsertItem(std::uint32_t index, const RCPtr<LTaggableObject>& data);
    KWRESULT SetItemData(std::uint32_t index, const RCPtr<LTaggableObject>& data);
    KWRESULT SetItem(std::uint32_t index, const RCPtr<LTaggableObject>& data, double selection, bool alternate,
                     bool separator);
    KWRESULT SetItemAlternate(std::uint32_t index, bool alternate);
    KWRESULT SetItemSeparator(std::uint32_t index, bool separator);
    RCPtr<LTaggableObject> GetItemData(std::uint32_t index);
    bool IsItemAlternate(std::uint32_t index);
    bool IsItemHidden(std::uint32_t index);
    std::int32_t FindItemByText(const WideString& text, bool caseSensitive);
    KWRESULT SetItemsFromStringTable(const RCPtr<LStringTable>& table);
    // Between these, item data changes measure nothing and the extent is
    // left alone; the end fits the extent and finds the widest item once.
    void BeginBulkUpdate();
    KWRESULT EndBulkUpdate();

    // --- Rows --------------------------------------------------------------------
    RCPtr<LListBoxItem> GetItemControl(std::int32_t position) const;
    std::uint32_t GetRowCount() const { return static_cast<std::uint32_t>(mItemControls.size()); }
    RectT<double> GetItemRect(std::uint32_t index);
    KWRESULT SetItemForcedHover(std::uint32_t index, bool on);
    KWRESULT SelectItemLook(std::uint32_t index, std::uint32_t look);
    void SetDropDownMode(bool on);
    bool IsDropDownMode() const { return mDropDownMode; }
    KWRESULT EnsureItemVisible(std::uint32_t index);
    KWRESULT RefreshRows(std::uint32_t from);
    void FillRows();
    void RefreshItem(std::uint32_t index);
    std::uint32_t GetTopItem() const { return mTopItem; }
    std::int32_t GetRowHeight() const { return mRowHeight; }

    // --- Edits in place --------------------------------------------------------
    // A row stands for another item when the list scrolls, sorts, is filled
    // again or gets an item inserted, removed or hidden at or above it. A
    // row that holds the keyboard focus (its editor shown, a combo box's
    // list dropped included) first ends its edit on the item it shows:
    // what the editor has taken, a typed text not yet entered included, is
    // that item's, reported as its finished edit, exactly as when the focus
    // leaves the editor. The focus then goes to the table's first column,
    // or to the list itself when it is no table's column; no other row's
    // editor opens. Rows are kept from the focus while the list holds it
    // that way, until it loses it to another control or a row is pressed
    // (a window that only puts its focus aside gives it back to the list
    // itself). A row of a table stands for another item too when another
    // column's cell in it gets another text.

    //
    // An owner may refuse a typed text, which keeps the focus in the editor.
    // What only moves the view (the wheel, the bar, the paging keys, a
    // selection brought into view) and a sort asked by a header's click
    // then wait: the view and the order stay, the editor keeps its text and
    // the keys. What changes the items goes on: the editor closes without a
    // word to its owner, its last accepted text put back, as Escape would.
    // An operation given an index acts on the item that index named when it
    // was called, even when the owner, hearing the edit's end, moved or
    // removed items; it does nothing when that item is gone. How an edit
    // ends is LControl::EditEnd.

    // The item shown by the row of this list, or of its table's columns,
    // that holds the focus; -1 when no row does.
    std::int32_t GetEditingItem();
    // Ends that row's edit as above; true when the row no longer holds the
    // focus, false when no row held it or a refused text kept it.
    bool EndRowEdit(EditEnd how = EditEnd::Force);
    // Tells the owner that the edit of a row of this list has ended (its
    // editor closed, by a key or by EndRowEdit): "NID_ITEM_EDIT_ENDED" with
    // the item the row shows then (an LHolder<int>, -1 for none), sent once
    // the focus has gone where the end took it, so that the owner may change
    // the items.
    void NoteRowEditEnded(LListBoxItem& row);
    // EndRowEdit for the root window, when a row of this list holds the
    // focus (1 when none does).
    KWRESULT EndHeldEdit(EditEnd how) override;
    // The row a press on a row should go to. While another row holds an
    // edit, the press first selects its item (a left press in a list of
    // single selection), so that an owner filling the list again keeps it,
    // then ends the edit; the item the row showed at the press, told by its
    // texts in every column, is then brought into view and its row returned.
    // Null when that item is gone; the row itself when no edit was open or
    // a refused text kept it.
    RCPtr<LListBoxItem> PressTarget(LListBoxItem* row, const LMouseButtonParam& event);
    // Moves the pointer onto the row, at a point within it: a press handed
    // to another row goes on there.
    void MovePointerOnto(LListBoxItem& row, const PointT<double>& inRow);
    // Whether the list, holding the focus itself, keeps its rows from it.
    bool KeepsRowsFromFocus() const { return mRowsHeldBack; }
    // Remembers the item at the index as its row shows it (its objects and
    // texts in every column) and answers, when called, where it is after
    // the owner moved or filled the items again (see PressTarget); -1 when
    // it is gone.
    std::function<std::int32_t()> FollowShownItem(std::uint32_t index);
    // Brings the item into view and gives its row in this list the focus,
    // which opens its editor; false when no row of this list could take it.
    bool FocusItemRow(std::uint32_t index);
    // Whether Tab and Shift+Tab, opening a row's editor in this list, select
    // the item that row shows, alone, as a press on it does, and tell the
    // owner so ("NID_SELECTION_CHANGE"): for an owner whose commands act on
    // the selected item. Off unless the owner asks; a table's owner asks it
    // of each column.
    void SetTabSelectsEditedItem(bool on) { mTabSelectsEditedItem = on; }
    bool TabSelectsEditedItem() const { return mTabSelectsEditedItem; }
    // After a Tab from a row of this list: the item whose row in this list,
    // or in its table's columns, holds the focus with its editor open is
    // selected when that row's list asks for it (see above).
    void SelectTabbedItem();

    // An item as an operation was given it, followed while the list changes:
    // the index the list's own inserts, removals, swaps and sorts move it to
    // (-1 once the list removed it), its data, held, with its text, and
    // whether the owner put new data into any item since (an edit's new
    // value of its own item does not count).
    struct ItemMark {
        struct Followed {
            std::int64_t index = -1;
            RCPtr<LTaggableObject> data;
            WideString text;
            bool replaced = false;
        };
        std::uint32_t index = 0;
        std::shared_ptr<Followed> followed;
    };
    ItemMark MarkItem(std::uint32_t index);
    // Where the marked item is now; -1 when it is gone. An item with data is
    // the one holding that object (the followed one, else the nearest);
    // where its object no longer stands and the owner put new objects in
    // (filling the list again), the nearest item with its text, unless the
    // list's own removal took it. An item without data is the one its index
    // was followed to.
    std::int32_t FindMarkedItem(const ItemMark& mark);
    // Items moved as a whole: the item at each new index came from
    // sourceOfEach[index].
    void NoteItemsMoved(const std::vector<std::uint32_t>& sourceOfEach);
    // Whether the view may move to the offset: a row whose edit the move
    // would give another item ends it first, unless a refused text keeps it;
    // false too when the owner, hearing the edit, moved the view itself.
    bool MayScrollTo(const PointT<double>& offset) override;

    // --- Selection ---------------------------------------------------------------
    KWRESULT SetSelection(std::int32_t first, std::int32_t last, bool exclusive);
    KWRESULT SetItemSelectionValue(std::uint32_t index, double value);
    KWRESULT DeselectItem(std::uint32_t index);
    void DeselectAll();
    bool IsItemSelected(std::uint32_t index);
    double GetItemSelectionValue(std::uint32_t index);
    const std::vector<std::uint32_t>& GetSelectedIndices();
    std::int32_t GetSelectedCount() const { return mSelectedCount; }
    KWRESULT SelectItemByText(const WideString& text, std::int32_t after, bool caseSensitive);
    void ActivateItem(std::uint32_t index);
    std::int32_t GetItemIndexAtPoint(const PointT<double>& point);
    std::int32_t GetAnchor() const { return mAnchor; }
    std::int32_t GetCaret() const { return mCaret; }
    void SetMultiSelect(bool on, std::int32_t mode = 1)
    {
        mMultiSelect = on;
        mMultiSelectMode = mode;
    }
    bool IsMultiSelect() const { return mMultiSelect; }
    void SetSorted(bool on) { mSorted = on; }

    // --- Sizing ------------------------------------------------------------------
    KWRESULT SetMaxItemWidth(std::int32_t width);
    KWRESULT RecomputeMaxItemWidth();
    KWRESULT UpdateClientExtent();
    KWRESULT FitWidthToContent(double width);
    KWRESULT FitHeightToContent(double height);
    // Makes the height limits and the height hold whole rows inside the
    // list's frame.
    KWRESULT SnapHeightLimitsToRows();
    std::int32_t GetMaxItemWidth() const { return mMaxItemWidth; }

    // The shown entry r places after (or at) the first index; the count when
    // none is left.
    std::uint32_t ShownEntryAfter(std::uint32_t first, std::uint32_t r);
    // The number of shown entries in [0, index).
    std::uint32_t ShownBefore(std::uint32_t index);

protected:
    ~LListBox() override;

    NHRESULT OnRowMouseDown(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnRowMouseUp(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnRowLeftDragChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnRowHoverChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    // An editable row committed an edit; its payload is the new text.
    NHRESULT OnRowItemEdited(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    void RegisterRow(LListBoxItem* row);
    void HandleItemPress(LListBoxItem* row, const RCPtr<LMouseButtonParam>& event);
    void HandleItemRightPress(LListBoxItem* row, const RCPtr<LMouseButtonParam>& event);
    // Hands the press over to the row now showing the item, when that is not
    // the pressed row.
    void MovePressToRow(LListBoxItem* pressed, std::uint32_t item, std::int32_t button, const PointT<int>& point);
    RCPtr<LMouseButtonParam> ToListCoordinates(const LListBoxItem* row, const LMouseButtonParam& event) const;
    void NotifySelectionChanged();
    void PostItemConditions(const char16_t* id, LListBoxItem* row, const LConditionsParam& conditions);
    std::int32_t EraseEntryTracked(std::uint32_t index);
    void NoteBulkRowChange(std::uint32_t index);
    // Rows moved, came or went: besides the hidden rows' index, a bulk
    // update can no longer tell which rows it changed.
    void InvalidateHiddenIndex()
    {
        mHiddenBlocksValid = false;
        if (mBulkUpdate)
            mBulkWidthsUnknown = true;
    }
    void RebuildHiddenIndex();
    RectT<double> ClientRectOfLook();
    // The horizontal offset a row of absolute width keeps from the centre
    // of the list's extent; 0 here (a tree keeps its rows' indents).
    virtual double GetRowOffset(const LListBoxItem& row);
    // Whether the template's font grows the rows with their text.
    bool TemplateExpands() const;
    // The row of this list, or of its table's columns, that holds the focus,
    // with its list and the item it shows; null when none (or while that
    // row's edit is ending).
    LListBoxItem* FindFocusedRow(LListBox*& owner, std::int32_t& item);
    // Ends the focused row's edit when it shows the item at index or one
    // after it; the index of the marked item afterwards (see
    // FindMarkedItem), or the index itself when it named no item.
    std::int32_t EndRowEditAtOrAfter(std::uint32_t index);
    // Ends it when it shows the item at index and data has another text; the
    // item's index afterwards, -1 when it is gone.
    std::int32_t EndRowEditForData(std::uint32_t index, const RCPtr<LTaggableObject>& data);
    // What moves marked items: an entry inserted before index, count
    // entries erased from index, two entries swapped (derived lists that
    // swap their own entries say so), an item's data replaced by data (the
    // same item when an edit of it gave it a new value).
    void NoteItemInserted(std::uint32_t index);
    void NoteItemsErased(std::uint32_t index, std::uint32_t count);
    void NoteItemsSwapped(std::uint32_t a, std::uint32_t b);
    void NoteItemReplaced(std::uint32_t index, const RCPtr<LTaggableObject>& data, bool sameItem);
    // Before a swap of two items that a program asks: a row editing either
    // ends its edit first, on its own item. The two indices then name where
    // the items are; false when the owner, hearing the edit, took either
    // away.
    bool EndRowEditBeforeSwap(std::uint32_t& a, std::uint32_t& b);
    // After such a swap: the rows that show the two items show them anew.
    // Nothing while the list sorts itself, which binds its rows at its end.
    void RebindSwapped(std::uint32_t a, std::uint32_t b);
    // The list itself takes the focus; its rows with an editor are kept from
    // it meanwhile.
    void TakeFocusItself();
    // Rows kept from the focus may take it again, the given row first.
    void ReleaseHeldRows(LListBoxItem* first);
    // The top item for a vertical offset.
    std::uint32_t TopItemAt(double offset);

    std::int32_t mTextMargin = 0;
    std::int32_t mMaxItemWidth = 0;
    RCPtr<LControlDescriptor> mTemplateDescriptorRCPtr;
    std::vector<ListItemEntry> mItems;
    // Each row position's control, top first; rows are also children.
    std::vector<LListBoxItem*> mItemControls;
    std::int32_t mAnchor = -1;
    std::int32_t mCaret = -1;
    bool mMultiSelect = false;
    std::int32_t mMultiSelectMode = 1;
    std::int32_t mPressedItem = -1;
    bool mDropDownMode = false;
    bool mSorted = false;
    std::int32_t mRowHeight = 14;
    std::vector<std::uint32_t> mSelectedIndices;
    std::int32_t mSelectedCount = 0;
    std::int32_t mRowDragThreshold = 1;
    std::uint32_t mTopItem = 0;
    bool mFillingRows = false;
    bool mListApplyingDescriptor = false;
    bool mMeasured = false;
    bool mBulkUpdate = false;
    // A bulk update's rows whose data changed, each narrower than the widest
    // row before it changed; when the widest row changed, rows moved, or
    // more than a few changed, every row is measured when it ends.
    std::vector<std::uint32_t> mBulkChangedRows;
    bool mBulkWidthsUnknown = false;
    bool mEditable = false;
    bool mBindQuietly = false;
    bool mRowsHeldBack = false;
    // Set while SortRange swaps the items into their order.
    bool mSortingRange = false;
    bool mTabSelectsEditedItem = false;
    // The marked items followed while they are in use.
    std::vector<std::weak_ptr<ItemMark::Followed>> mMarks;

    // What the entries' kept widths were measured with: a change of the
    // measuring renderer or of the rows' font starts a new generation, in
    // which every entry is measured again. The text width of an entry
    // without data is kept per generation (-1 until measured).
    std::uint32_t mMeasureGeneration = 1;
    const LMeasurementRenderer* mMeasureRenderer = nullptr;
    const LFont* mMeasureFont = nullptr;
    std::int32_t mEmptyTextWidth = -1;

    static constexpr std::uint32_t kHiddenBlock = 256;
    std::uint32_t mHiddenTotal = 0;
    std::vector<std::uint32_t> mHiddenPerBlock;
    bool mHiddenBlocksValid = false;
};

} // namespace KW
