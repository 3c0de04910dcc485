/*
 * Shows a list of entries on a pool of reused row controls. A row stands for a place counted from
 * mTopItem among the entries that are not hidden, so scrolling changes mTopItem and binds the rows
 * to other entries. Item operations first end an open row edit, whose owner may change the list in
 * reply, then alter the entries, bind the rows again and update the sizes. Rows can be made from a
 * template only after Initialize has measured one. While mBulkUpdate is set, sizes and the widest
 * item wait for the end of the update.
 */
#include "KWFramework/Controls/LListBox.h"

#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/Application/LPointWithModifiersParam.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LItemConditionsParam.h"
#include "KWFramework/Controls/LScrollbar.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "KWFramework/System/DebugLog.h"
#include "KWFramework/Utilities/Storage/LHolder.h"
#include "KWFramework/Utilities/Storage/LWrapperStringable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KW {

namespace {

// Item numbers from a string table must be below this, so the highest one accepted is 99999.
constexpr std::int64_t kMaxStringTableItems = 100000;

RCPtr<LTaggableObject> StringTag(const WideString& text)
{
    return RCPtr<LTaggableObject>(new LWrapperStringable<>(text));
}

WideString TextOf(const ListItemEntry& entry)
{
    return entry.data ? entry.data->ToString() : WideString();
}

} // namespace

LListBox::LListBox(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LListBox::~LListBox()
{
    mSelectedIndices.clear();
    mItemControls.clear();
    mItems.clear();
    mTemplateDescriptorRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

// --- Entries ----------------------------------------------------------------------

std::uint32_t LListBox::GetItemCount() const
{
    return static_cast<std::uint32_t>(mItems.size());
}

// Makes no range check: callers compare the index with GetItemCount first. The reference must not
// be used after an insertion or removal, nor after a call that may let an owner change the list.
ListItemEntry& LListBox::EntryAt(std::uint32_t index)
{
    return mItems[index];
}

KWRESULT LListBox::InsertEntry(std::uint32_t index)
{
    // An index past the end appends.
    mItems.insert(mItems.begin() + std::min<std::size_t>(index, mItems.size()), ListItemEntry());
    return 0;
}

KWRESULT LListBox::EraseEntry(std::uint32_t index)
{
    if (index < mItems.size())
        mItems.erase(mItems.begin() + index);
    return 0;
}

KWRESULT LListBox::SwapItems(std::uint32_t a, std::uint32_t b)
{
    const RCPtr<LControl> hold(this);
    // The edit could not be ended in a way that allows the swap, so both entries stay as they are
    // and the caller gets 1.
    if (!EndRowEditBeforeSwap(a, b))
        return 1;
    ListItemEntry& x = EntryAt(a);
    ListItemEntry& y = EntryAt(b);
    std::swap(x.data, y.data);
    std::swap(x.selection, y.selection);
    std::swap(x.alternate, y.alternate);
    std::swap(x.separator, y.separator);
    std::swap(x.hidden, y.hidden);
    // The measured widths travel with their data, so neither entry has to be measured again after
    // the swap.
    std::swap(x.measuredData, y.measuredData);
    std::swap(x.measuredGeneration, y.measuredGeneration);
    std::swap(x.measuredTextWidth, y.measuredTextWidth);
    NoteItemsSwapped(a, b);
    // The number of hidden entries is unchanged, but a hidden flag may have crossed from one block
    // to another, which makes the counts per block stale.
    InvalidateHiddenIndex();
    RebindSwapped(a, b);
    return 0;
}

std::int32_t LListBox::EraseEntryTracked(std::uint32_t index)
{
    // Must be read before the entry goes. Only the entry itself is counted off here; hidden
    // descendants erased with it stay in the total until RebuildHiddenIndex counts afresh.
    if (index < GetItemCount() && EntryAt(index).hidden && mHiddenTotal > 0)
        --mHiddenTotal;
    InvalidateHiddenIndex();
    const std::uint32_t before = GetItemCount();
    const std::int32_t result = EraseEntry(index);
    // A tree erases the entry's descendants, which follow it, with it.
    if (GetItemCount() < before)
        NoteItemsErased(index, before - GetItemCount());
    return result;
}

void LListBox::RebuildHiddenIndex()
{
    const std::uint32_t count = GetItemCount();
    // Rounds up so that a last, partly filled block gets a counter too. If a block held 64
    // entries, 130 entries would need (130 + 63) / 64 = 3 counters.
    mHiddenPerBlock.assign((count + kHiddenBlock - 1) / kHiddenBlock, 0);
    mHiddenTotal = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (EntryAt(i).hidden) {
            ++mHiddenPerBlock[i / kHiddenBlock];
            ++mHiddenTotal;
        }
    }
    mHiddenBlocksValid = true;
}

// Gives an entry's rank: how many shown entries come before it. Whole blocks are summed from their
// counters and just the rest is walked. With entries 2 and 5 hidden, ShownBefore(6) is 4. An index
// past the end is taken as the end, so ShownBefore(GetItemCount()) is the number of shown entries.
std::uint32_t LListBox::ShownBefore(std::uint32_t index)
{
    const std::uint32_t count = GetItemCount();
    index = std::min(index, count);
    // With nothing hidden, rank and index are the same and no counters are needed.
    if (mHiddenTotal == 0)
        return index;
    if (!mHiddenBlocksValid)
        RebuildHiddenIndex();
    std::uint32_t hidden = 0;
    const std::uint32_t block = index / kHiddenBlock;
    for (std::uint32_t b = 0; b < block; ++b)
        hidden += mHiddenPerBlock[b];
    for (std::uint32_t i = block * kHiddenBlock; i < index; ++i)
        hidden += EntryAt(i).hidden ? 1 : 0;
    return index - hidden;
}

// Finds the shown entry that comes r shown entries after the first one at or after first, the
// reverse of ShownBefore. With entries 2 and 5 hidden, first 1 and r 2 pass over 1 and 3 and give
// 4. When too few shown entries are left the answer is GetItemCount(), which callers must not use
// as an entry.
std::uint32_t LListBox::ShownEntryAfter(std::uint32_t first, std::uint32_t r)
{
    const std::uint32_t count = GetItemCount();
    // The second comparison catches an unsigned sum that wrapped round to a small number and would
    // otherwise look like a valid index.
    if (mHiddenTotal == 0)
        return first + r < count && first + r >= first ? first + r : count;
    if (!mHiddenBlocksValid)
        RebuildHiddenIndex();
    std::uint32_t i = first;
    // Finish the first block entry by entry, skip whole blocks, then walk.
    while (i < count && i % kHiddenBlock != 0) {
        if (!EntryAt(i).hidden) {
            if (r == 0)
                return i;
            --r;
        }
        ++i;
    }
    while (i < count) {
        const std::uint32_t block = i / kHiddenBlock;
        // The last block may be shorter than the others; taking it as full would count shown
        // entries that do not exist.
        const std::uint32_t size = std::min(kHiddenBlock, count - i);
        const std::uint32_t shown = size - mHiddenPerBlock[block];
        // The entry looked for lies inside this block, so the loop below walks to it.
        if (r < shown)
            break;
        r -= shown;
        i += size;
    }
    for (; i < count; ++i) {
        if (!EntryAt(i).hidden) {
            if (r == 0)
                return i;
            --r;
        }
    }
    return count;
}

// --- Rows -----------------------------------------------------------------------

RCPtr<LListBoxItem> LListBox::GetItemControl(std::int32_t position) const
{
    if (position < 0 || position >= static_cast<std::int32_t>(mItemControls.size()))
        return RCPtr<LListBoxItem>();
    return RCPtr<LListBoxItem>(mItemControls[position]);
}

std::int32_t LListBox::GetItemControlIndex(std::uint32_t index) const
{
    // Asking for a rank may rebuild the hidden counters, so these lookups need a list that is not
    // const.
    auto* self = const_cast<LListBox*>(this);
    if (index < mTopItem || index >= GetItemCount() || self->EntryAt(index).hidden)
        return -1;
    // The row is the difference of two ranks. With mTopItem 10, entry 12 hidden and index 14,
    // three shown entries (10, 11 and 13) come first, so row 3 shows it. A place beyond the last
    // row gives -1.
    const std::uint32_t k = self->ShownBefore(index) - self->ShownBefore(mTopItem);
    return k < mItemControls.size() ? static_cast<std::int32_t>(k) : -1;
}

// The reverse of GetItemControlIndex. A row standing below the last shown entry gives
// GetItemCount(), while -1 means the control is not one of the rows, so callers have to tell the
// two apart.
std::int32_t LListBox::GetItemIndexOfControl(const LControl* row) const
{
    for (std::size_t k = mItemControls.size(); k-- > 0;) {
        if (mItemControls[k] == row) {
            auto* self = const_cast<LListBox*>(this);
            if (mTopItem >= GetItemCount())
                return static_cast<std::int32_t>(GetItemCount());
            return static_cast<std::int32_t>(self->ShownEntryAfter(mTopItem, static_cast<std::uint32_t>(k)));
        }
    }
    return -1;
}

// Gives an entry to the row that stands for it and reports that row in position. An entry that is
// hidden, above the top or below the last row has no row: position is then -1 and the result 1,
// which is not an error.
KWRESULT LListBox::BindItemControl(std::uint32_t index, std::int32_t& position)
{
    position = -1;
    if (index < mTopItem || (index < GetItemCount() && EntryAt(index).hidden))
        return 1;
    std::int32_t k;
    if (index < GetItemCount()) {
        k = GetItemControlIndex(index);
    } else {
        // Past the end: the row after the last shown entry's row.
        const std::uint32_t shown = ShownBefore(GetItemCount()) - ShownBefore(mTopItem);
        // Indices from GetItemCount() on name the blank rows. With 20 entries, 5 of them shown
        // from the top on, index 20 means row 5 and index 21 means row 6.
        k = static_cast<std::int32_t>(shown + (index - GetItemCount()));
        if (k >= static_cast<std::int32_t>(mItemControls.size()))
            k = -1;
    }
    if (k < 0)
        return 1;
    position = k;
    LListBoxItem* row = mItemControls[k];
    if (index < GetItemCount())
        row->SetItemEntry(EntryAt(index), !mBindQuietly);
    // The qualified name calls LControl's own version, passing by any override in the row's class.
    // A row without an entry is disabled.
    row->LControl::SetEnabled(index < GetItemCount());
    return 0;
}

KWRESULT LListBox::RefreshRows(std::uint32_t from)
{
    if (mItemControls.empty())
        return 1;
    const RCPtr<LControl> hold(this);
    const std::uint32_t count = GetItemCount();
    std::int32_t last = -1;
    if (mTopItem < count) {
        const std::uint32_t shown = ShownBefore(count) - ShownBefore(mTopItem);
        // The last row that has an entry, or -1 when there is none. With 3 shown entries from the
        // top on and 5 rows it is 2, and rows 4 and 3 are emptied below.
        last = static_cast<std::int32_t>(std::min<std::uint32_t>(shown, GetRowCount())) - 1;
    }
    const ListItemEntry empty;
    for (std::int32_t k = static_cast<std::int32_t>(mItemControls.size()) - 1; k > last; --k) {
        mItemControls[k]->SetItemEntry(empty, true);
        mItemControls[k]->LControl::SetEnabled(false);
    }
    KWRESULT result = 1;
    if (last >= 0) {
        const std::int32_t e = GetItemIndexOfControl(mItemControls[last]);
        // Starts no higher than the top entry and ends at the entry of the last filled row. Hidden
        // entries on the way give 1 from BindItemControl, which does not stop the loop; a negative
        // result does.
        for (std::uint32_t i = std::max(from, mTopItem); static_cast<std::int32_t>(i) <= e && i < count; ++i) {
            std::int32_t position = -1;
            result = BindItemControl(i, position);
            if (result < 0)
                break;
        }
    }
    return result;
}

// Needs mNotificationHandlerRCPtr, which Initialize creates before it collects or makes rows.
void LListBox::RegisterRow(LListBoxItem* row)
{
    const RCPtr<LNotificationDistributor> source(row);
    mNotificationHandlerRCPtr->RegisterForNotification(&LListBox::OnRowMouseDown, source, u"NID_MOUSE_DOWN");
    mNotificationHandlerRCPtr->RegisterForNotification(&LListBox::OnRowMouseUp, source, u"NID_MOUSE_UP");
    mNotificationHandlerRCPtr->RegisterForNotification(&LListBox::OnRowLeftDragChange, source,
                                                       u"NID_LEFT_DRAG_CONDITION_CHANGE");
    mNotificationHandlerRCPtr->RegisterForNotification(&LListBox::OnRowHoverChange, source,
                                                       u"NID_HOVER_CONDITION_CHANGE");
    mNotificationHandlerRCPtr->RegisterForNotification(&LListBox::OnRowItemEdited, source, u"NID_ITEM_EDITED");
    row->SetForwardCaptureToList(mDropDownMode);
    row->SetDragThreshold(mRowDragThreshold);
}

KWRESULT LListBox::CreateItemControl()
{
    if (!mTemplateDescriptorRCPtr || !mTemplateDescriptorRCPtr->GetLayout())
        return E_FAIL;
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    if (!factory)
        return E_FAIL;
    // The layout is changed below, so a clone is used and the template's own layout stays as it
    // was for the next row.
    RCPtr<LLayoutDescriptor> layout = mTemplateDescriptorRCPtr->GetLayout()->Clone();
    layout->y.position.docked = true;
    layout->y.position.anchor = 0.0f;
    layout->y.position.absOffset = 0.0;
    // The first row is docked to the client area, each later one to the far edge of the row made
    // before it (relOffset 1). The rows thus form a chain in which a row's place depends on the
    // one above.
    if (mItemControls.empty()) {
        layout->y.position.kind = PositionClient;
        layout->y.position.name = WideString();
        layout->y.position.relOffset = 0.0f;
    } else {
        layout->y.position.kind = PositionSibling;
        layout->y.position.name = mItemControls.back()->GetName();
        layout->y.position.relOffset = 1.0f;
    }
    // The next row finds this one by its name, so the number comes from the row count, beginning
    // with 1.
    const WideString name = WideString::Format(u"ItemControl%d", static_cast<std::int32_t>(mItemControls.size() + 1));
    RCPtr<LControlDescriptor> descriptor;
    factory->MakeDescriptorWithLayout(descriptor, mTemplateDescriptorRCPtr, layout, name);
    RCPtr<LControl> control;
    factory->CreateControl(control, descriptor, RCPtr<LControl>(this));
    auto* row = dynamic_cast<LListBoxItem*>(control.Get());
    // The template may describe some other kind of control. It cannot serve as a row and is closed
    // again, so that it does not stay behind as a child.
    if (row == nullptr) {
        if (control)
            control->Close();
        return E_FAIL;
    }
    mEditable = row->HasEditor();
    if (mRowsHeldBack && row->HasEditor())
        row->SetNotFocusable(true);
    RegisterRow(row);
    if (row->GetLayout())
        row->SetExcludedFromHitTest(false);
    mItemControls.push_back(row);
    std::int32_t position = -1;
    // The new row is the lowest, so it takes the entry GetRowCount() - 1 places below the top.
    // When the top is already past the end, that many places are added to GetItemCount(), which
    // BindItemControl reads as a blank row.
    BindItemControl(mTopItem >= GetItemCount() ? GetItemCount() + GetRowCount() - 1
                                               : ShownEntryAfter(mTopItem, GetRowCount() - 1),
                    position);
    if (position < 0) {
        row->SetItemEntry(ListItemEntry(), true);
        row->LControl::SetEnabled(false);
    }
    Notify(u"NID_ITEM_CONTROL_CREATED", RCPtr<LRefCountedObject>(row));
    return 0;
}

RectT<double> LListBox::ClientRectOfLook()
{
    if (GetActiveLookIndex() < 0)
        return {0.0, 0.0, mBounds.width, mBounds.height};
    return GetLookClientRect(-1);
}

void LListBox::FillRows()
{
    // Rows are made neither within another fill, nor while a skin is half applied, nor before the
    // row height is known, nor without a template. Making a row can change bounds and invalidate
    // children, both of which call this method again.
    if (mFillingRows || mListApplyingDescriptor || !mMeasured || !mTemplateDescriptorRCPtr)
        return;
    mFillingRows = true;
    const RCPtr<LControl> hold(this);
    const RectT<double> client = ClientRectOfLook();
    // The lower edge of the view, moved by the scroll offset so that it can be compared with the
    // rows' bounds.
    const double limit = client.y + client.height + mScrollOffset.y;
    auto bottom = [&]() {
        if (mItemControls.empty())
            return 0.0;
        const RectT<double>& b = mItemControls.back()->GetBounds();
        return b.y + b.height;
    };
    // Rows of no height would never fill anything.
    double before = -1.0;
    // Adds rows until the last one reaches the lower edge: a client height of 100 with rows of 30
    // takes four, ending at 30, 60, 90 and 120. An empty list has a bottom of 0, so before starts
    // at -1 to let the first round run.
    while (limit > bottom() && bottom() > before) {
        before = bottom();
        if (CreateItemControl() < 0)
            break;
    }
    mFillingRows = false;
}

void LListBox::RefreshItem(std::uint32_t index)
{
    std::int32_t position = -1;
    BindItemControl(index, position);
    if (mDropDownMode) {
        UpdateClientExtent();
        FitHeightToContent(GetContentHeight());
    }
}

// Scrolls as little as the rules below allow to bring an entry fully into view, and also closes a
// gap left below the last entry. All arithmetic is in ranks, so hidden entries take no room.
KWRESULT LListBox::EnsureItemVisible(std::uint32_t index)
{
    const std::uint32_t count = GetItemCount();
    if (index >= count)
        return E_INVALIDARG;
    // A hidden entry has no row to show. The nearest shown entry before it stands in, or failing
    // that the first one after it; when everything is hidden there is nothing to do.
    if (EntryAt(index).hidden) {
        std::int64_t found = -1;
        for (std::int64_t j = std::int64_t(index) - 1; j >= 0 && found < 0; --j)
            if (!EntryAt(std::uint32_t(j)).hidden)
                found = j;
        for (std::uint32_t j = index + 1; j < count && found < 0; ++j)
            if (!EntryAt(j).hidden)
                found = j;
        if (found < 0)
            return 1;
        index = static_cast<std::uint32_t>(found);
    }
    if (mItemControls.empty() || mRowHeight <= 0)
        return 1;
    const RectT<double> client = ClientRectOfLook();
    // Counts the rows that fit completely; the small tolerance keeps rounding from dropping a row
    // that just fits. At least one is assumed, so that a view lower than a row can still scroll.
    const double limit = client.y + client.height + mScrollOffset.y;
    std::uint32_t v = 0;
    for (LListBoxItem* row : mItemControls)
        if (row->GetBounds().y + row->GetBounds().height <= limit + 1e-9)
            ++v;
    v = std::max<std::uint32_t>(v, 1);
    const std::uint32_t shownTotal = ShownBefore(count);
    // The furthest the top may go with the last page still full: 20 shown entries and 5 fitting
    // rows give rank 15.
    const std::uint32_t lastTopRank = shownTotal > v ? shownTotal - v : 0;
    const std::uint32_t lastTop = ShownEntryAfter(0, lastTopRank);
    const std::uint32_t topRank = ShownBefore(std::min(mTopItem, count));
    const std::uint32_t indexRank = ShownBefore(index);
    const bool visible = index >= mTopItem && indexRank < topRank + v;
    // A visible entry is not enough to stay put: when the top is beyond the last full page, blank
    // rows show below the end and the list has to move back.
    if (visible && lastTop >= mTopItem)
        return 0;
    std::uint32_t top;
    // Three cases, with 20 shown entries, 5 fitting rows and the top at 0. Entry 17 lies beyond
    // the last top, so the top becomes 15. Entry 9 becomes the lowest row that fits, giving a top
    // of 9 + 1 - 5 = 5. An entry above the current top becomes the top itself.
    if (lastTop < index)
        top = lastTop;
    else if (index < mTopItem)
        top = index;
    else
        top = ShownEntryAfter(0, indexRank + 1 >= v ? indexRank + 1 - v : 0);
    if (top == mTopItem)
        return 0;
    // Drop-down mode is put aside just for the scroll and set back afterwards. The offset is a
    // rank times the row height, so rank 15 with rows of 20 gives 300; ScrollRenderCache works out
    // mTopItem from the offset.
    const bool dropDown = mDropDownMode;
    mDropDownMode = false;
    SetScrollOffset({mScrollOffset.x, double(ShownBefore(top)) * mRowHeight});
    mDropDownMode = dropDown;
    return 0;
}

// Needs a row height above 0. An offset of 50 with rows of 20 gives rank 2, the row partly
// scrolled out. Offsets past the end give the last shown entry, and a list with no shown entry
// gives 0.
std::uint32_t LListBox::TopItemAt(double offset)
{
    const std::uint32_t r = static_cast<std::uint32_t>(std::max(0.0, offset / mRowHeight));
    const std::uint32_t count = GetItemCount();
    std::uint32_t top = 0;
    if (count > 0) {
        top = ShownEntryAfter(0, r);
        if (top >= count) {
            const std::uint32_t shown = ShownBefore(count);
            top = shown > 0 ? ShownEntryAfter(0, shown - 1) : 0;
        }
    }
    return top;
}

void LListBox::ScrollRenderCache(const PointT<double>& oldOffset, const PointT<double>& newOffset)
{
    // Sideways scrolling leaves the rows with their entries. The height is tested here because
    // TopItemAt divides by it.
    if (oldOffset.y != newOffset.y && mRowHeight > 0) {
        const RCPtr<LControl> hold(this);
        std::uint32_t top = TopItemAt(newOffset.y);
        // Every row is about to show another item: a row still holding the
        // focus (MayScrollTo was not asked) ends its edit first. The owner
        // hearing the edit may have filled the list again.
        if (top != mTopItem && EndRowEdit(EditEnd::Force))
            top = TopItemAt(mScrollOffset.y);
        if (top != mTopItem) {
            mTopItem = top;
            RefreshRows(top);
        }
    }
    LScrollView::ScrollRenderCache(oldOffset, newOffset);
}

// --- Item operations ------------------------------------------------------------------

std::int32_t LListBox::InsertItem(std::uint32_t index, const RCPtr<LTaggableObject>& data)
{
    index = std::min(index, GetItemCount());
    const RCPtr<LControl> hold(this);
    // Must be noted before the edit ends: its owner may add or remove items, and an index equal to
    // the old count would no longer mean the end.
    const bool appending = index == GetItemCount();
    const std::int32_t at = EndRowEditAtOrAfter(index);
    // Before the item it was given, which the owner may have moved; at the
    // end when it was given the end, or when that item is gone.
    index = appending || at < 0 ? GetItemCount() : std::min(static_cast<std::uint32_t>(at), GetItemCount());
    NoteItemInserted(index);
    InsertEntry(index);
    InvalidateHiddenIndex();
    EntryAt(index).data = data;
    // Rows are made first, so that the binding that follows finds them. It starts at index because
    // the entries from there on have moved down by one.
    FillRows();
    RefreshRows(index);
    UpdateClientExtent();
    // In a bulk update a new entry leaves the widest item to be found when
    // the update ends (the entry came, so it ends measuring), and is not
    // measured now: a list grown by many empty entries measures none of
    // them one by one.
    if (!mBulkUpdate) {
        const std::int32_t width = GetItemWidth(index);
        if (width > mMaxItemWidth)
            SetMaxItemWidth(width);
    }
    if (mDropDownMode)
        FitHeightToContent(GetContentHeight());
    if (mSorted)
        Sort();
    return static_cast<std::int32_t>(index);
}

KWRESULT LListBox::SetItemData(std::uint32_t index, const RCPtr<LTaggableObject>& data)
{
    if (index >= GetItemCount())
        return 0;
    const RCPtr<LControl> hold(this);
    const std::int32_t at = EndRowEditForData(index, data);
    // The item was removed while its edit ended, so there is nothing left to receive the data.
    if (at < 0)
        return 0;
    index = static_cast<std::uint32_t>(at);
    // In bulk mode the widest item is found once when the bulk update ends.
    // The new data is measured now, while its text was just in use, and
    // kept with the entry for that end.
    NoteItemReplaced(index, data, false);
    if (mBulkUpdate) {
        // Has to come before the data changes, because it measures the old text to learn whether
        // this was the widest row.
        NoteBulkRowChange(index);
        ListItemEntry& entry = EntryAt(index);
        entry.data = data;
        // GetItemWidth skips 0 when it counts generations, so 0 marks the entry as not measured.
        // Comparing the data pointers alone would miss a new object created at the old one's
        // address.
        entry.measuredGeneration = 0;
        GetItemWidth(index);
        std::int32_t position = -1;
        BindItemControl(index, position);
        return 0;
    }
    const std::int32_t before = GetItemWidth(index);
    ListItemEntry& entry = EntryAt(index);
    entry.data = data;
    entry.measuredGeneration = 0;
    std::int32_t position = -1;
    BindItemControl(index, position);
    if (mDropDownMode) {
        UpdateClientExtent();
        FitHeightToContent(GetContentHeight());
    }
    // If the item was as wide as the widest, the list may become narrower, which needs a look at
    // all items. Otherwise comparing is enough: with a widest of 120, a change from 60 to 130
    // simply raises it to 130, while one from 120 to 80 measures the whole list.
    if (before >= mMaxItemWidth && before > 0) {
        RecomputeMaxItemWidth();
    } else {
        const std::int32_t after = GetItemWidth(index);
        if (after > mMaxItemWidth)
            SetMaxItemWidth(after);
    }
    return 0;
}

KWRESULT LListBox::SetItem(std::uint32_t index, const RCPtr<LTaggableObject>& data, double selection, bool alternate,
                           bool separator)
{
    if (index >= GetItemCount())
        return 0;
    const RCPtr<LControl> hold(this);
    const std::int32_t at = EndRowEditForData(index, data);
    if (at < 0)
        return 0;
    index = static_cast<std::uint32_t>(at);
    NoteItemReplaced(index, data, false);
    ListItemEntry& entry = EntryAt(index);
    entry.data = data;
    entry.measuredGeneration = 0;
    entry.selection = selection;
    entry.alternate = alternate ? 1 : 0;
    entry.separator = separator ? 1 : 0;
    std::int32_t position = -1;
    BindItemControl(index, position);
    if (mDropDownMode) {
        UpdateClientExtent();
        FitHeightToContent(GetContentHeight());
    }
    return 0;
}

// Gives 1 when the flag was stored and 0 when there is no such item. This differs from
// SetItemHidden, where 1 means that nothing had to change.
KWRESULT LListBox::SetItemAlternate(std::uint32_t index, bool alternate)
{
    if (index >= GetItemCount())
        return 0;
    EntryAt(index).alternate = alternate ? 1 : 0;
    std::int32_t position = -1;
    BindItemControl(index, position);
    return 1;
}

KWRESULT LListBox::SetItemSeparator(std::uint32_t index, bool separator)
{
    if (index >= GetItemCount())
        return 0;
    EntryAt(index).separator = separator ? 1 : 0;
    std::int32_t position = -1;
    BindItemControl(index, position);
    return 1;
}

KWRESULT LListBox::SetItemHidden(std::uint32_t index, bool hidden)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    if ((EntryAt(index).hidden != 0) == hidden)
        return 1;
    const RCPtr<LControl> hold(this);
    const std::int32_t at = EndRowEditAtOrAfter(index);
    if (at < 0)
        return E_INVALIDARG;
    index = static_cast<std::uint32_t>(at);
    ListItemEntry& entry = EntryAt(index);
    // Tested a second time because the owner may have hidden or shown the item while its edit
    // ended. Counting it twice would spoil mHiddenTotal.
    if ((entry.hidden != 0) == hidden)
        return 1;
    entry.hidden = hidden ? 1 : 0;
    if (hidden)
        ++mHiddenTotal;
    else if (mHiddenTotal > 0)
        --mHiddenTotal;
    InvalidateHiddenIndex();
    if (hidden) {
        DeselectItem(index);
        // A hidden entry cannot stay at the top, as the rows are counted from there. Moving the
        // top past the end first makes EnsureItemVisible treat no entry as visible, so it looks
        // for a new top near this one.
        if (index == mTopItem) {
            mTopItem = GetItemCount();
            EnsureItemVisible(index);
        }
    }
    // The rows from the item on show the items after it now (before it,
    // when it came back): rows with editors are bound again at once, so
    // that no editor holds another item's text. (A tree, whose rows have
    // none, binds its rows once after hiding a whole subtree.)
    if (mEditable) {
        FillRows();
        RefreshRows(index);
    }
    return 0;
}

RCPtr<LTaggableObject> LListBox::GetItemData(std::uint32_t index)
{
    return index < GetItemCount() ? EntryAt(index).data : RCPtr<LTaggableObject>();
}

bool LListBox::IsItemAlternate(std::uint32_t index)
{
    return index < GetItemCount() && EntryAt(index).alternate != 0;
}

bool LListBox::IsItemHidden(std::uint32_t index)
{
    return index < GetItemCount() && EntryAt(index).hidden != 0;
}

// Searches from the end, so of several items with the same text the last one is found. Items
// without data do not match, not even an empty text.
std::int32_t LListBox::FindItemByText(const WideString& text, bool caseSensitive)
{
    for (std::uint32_t i = GetItemCount(); i-- > 0;) {
        const ListItemEntry& entry = EntryAt(i);
        if (!entry.data)
            continue;
        const WideString itemText = entry.data->ToString();
        const bool same = caseSensitive ? itemText.Compare(text, CaseSensitivity::Sensitive) == 0
                                        : CompareFoldingAsciiLetters(itemText.GetView(), text.GetView()) == 0;
        if (same)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

KWRESULT LListBox::RemoveItem(std::uint32_t index)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    // The owner hearing the edit's end may have removed the item already:
    // its index then names no item.
    const std::int32_t at = EndRowEditAtOrAfter(index);
    if (at < 0)
        return E_INVALIDARG;
    index = static_cast<std::uint32_t>(at);
    // Read while the entry still exists; it decides below whether the widest item has gone.
    const std::int32_t width = GetItemWidth(index);
    DeselectItem(index);
    const std::uint32_t before = GetItemCount();
    EraseEntryTracked(index);
    // A tree erases the entry's descendants with it: the caret and the anchor
    // past them move down by all that went.
    const auto removed = static_cast<std::int32_t>(before - GetItemCount());
    // Caret and anchor move up only when both lie past the erased entries: removing three entries
    // at index 3 turns a caret of 8 and an anchor of 9 into 5 and 6. If one of them was erased, or
    // they lie on different sides, both are cleared to -1. When neither lies after index they
    // stay.
    const auto i = static_cast<std::int32_t>(index);
    if (i < mCaret) {
        if (i < mAnchor && mCaret >= i + removed && mAnchor >= i + removed) {
            mCaret -= removed;
            mAnchor -= removed;
        } else {
            mCaret = mAnchor = -1;
        }
    } else if (i < mAnchor) {
        mCaret = mAnchor = -1;
    }
    if (mTopItem > GetItemCount())
        mTopItem = GetItemCount();
    FillRows();
    RefreshRows(index);
    if (!mBulkUpdate)
        UpdateClientExtent();
    if (width >= mMaxItemWidth)
        RecomputeMaxItemWidth();
    if (mDropDownMode)
        FitHeightToContent(GetContentHeight());
    // After removals near the end the top may be beyond the last full page; this scrolls back so
    // that no blank rows show while entries remain above.
    if (GetItemCount() > 0)
        EnsureItemVisible(std::min(mTopItem, GetItemCount() - 1));
    // Success gives the number of items left, which may be 0; errors are negative. Callers
    // therefore test for less than 0.
    return static_cast<KWRESULT>(GetItemCount());
}

KWRESULT LListBox::RemoveAllItems()
{
    if (GetItemCount() == 0)
        return 1;
    const RCPtr<LControl> hold(this);
    EndRowEditAtOrAfter(0);
    if (GetItemCount() == 0)
        return 1;
    // Scrolls to the top while there still are entries, because EnsureItemVisible rejects an index
    // in an empty list.
    EnsureItemVisible(0);
    DeselectAll();
    KWRESULT result = 0;
    // Goes from the end to the start, so erasing an entry does not shift those still to come.
    for (std::uint32_t i = GetItemCount(); i-- > 0;) {
        if (EraseEntryTracked(i) < 0) {
            result = E_FAIL;
            break;
        }
    }
    mTopItem = 0;
    FillRows();
    RefreshRows(0);
    UpdateClientExtent();
    RecomputeMaxItemWidth();
    if (mDropDownMode)
        FitHeightToContent(GetContentHeight());
    return result;
}

std::int32_t LListBox::SetItemCount(std::uint32_t count)
{
    if (count == GetItemCount())
        return static_cast<std::int32_t>(count);
    const RCPtr<LControl> hold(this);
    mBulkUpdate = true;
    while (GetItemCount() < count) {
        const std::uint32_t before = GetItemCount();
        InsertItem(before, RCPtr<LTaggableObject>());
        // An insertion that leaves the count as it was would make this loop endless.
        if (GetItemCount() == before)
            break;
    }
    while (GetItemCount() > count) {
        if (RemoveItem(GetItemCount() - 1) < 0)
            break;
    }
    mBulkUpdate = false;
    UpdateClientExtent();
    RecomputeMaxItemWidth();
    if (mDropDownMode)
        FitHeightToContent(GetContentHeight());
    // A count that could not be reached comes back negated: asking for 10 and ending with 7 gives
    // -7.
    return GetItemCount() == count ? static_cast<std::int32_t>(count) : -static_cast<std::int32_t>(GetItemCount());
}

KWRESULT LListBox::SetItemsFromArray(const std::vector<RCPtr<LTaggableObject>>* items)
{
    if (items == nullptr)
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    // A row whose edit the refill gives another item ends it first; whatever
    // its owner then does to the items, the refill ends holding the items
    // it was given.
    const std::int32_t editing = GetEditingItem();
    // An edit may stay open when its item remains in range and keeps the same text; otherwise it
    // ends before the refill reaches its row. An entry without data compares as an empty text.
    if (editing >= 0 && (static_cast<std::size_t>(editing) >= items->size() ||
                         !(TextOf(EntryAt(static_cast<std::uint32_t>(editing))) ==
                           ((*items)[static_cast<std::size_t>(editing)]
                                ? (*items)[static_cast<std::size_t>(editing)]->ToString()
                                : WideString()))))
        EndRowEdit(EditEnd::Force);
    SetItemCount(static_cast<std::uint32_t>(items->size()));
    // While the list is not showing, rows are bound with false as the second argument of
    // SetItemEntry. The flag is reset after the loop, also when the loop stops early.
    mBindQuietly = !IsShowing(true);
    KWRESULT result = 0;
    for (std::size_t i = items->size(); i-- > 0;) {
        result = SetItemData(static_cast<std::uint32_t>(i), (*items)[i]);
        if (result < 0)
            break;
    }
    mBindQuietly = false;
    return result;
}

KWRESULT LListBox::SetItems(const StringArray& texts)
{
    std::vector<RCPtr<LTaggableObject>> items;
    items.reserve(texts.GetCount());
    for (std::uint32_t i = 0; i < texts.GetCount(); ++i)
        items.push_back(StringTag(texts.GetAt(i)));
    return SetItemsFromArray(&items);
}

KWRESULT LListBox::SetItemsFromStringTable(const RCPtr<LStringTable>& table)
{
    if (!table)
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    RemoveAllItems();
    static const WideString kPrefix(u"ITEM.");
    StringPairArray strings;
    table->GetAllStrings(strings);
    std::vector<WideString> texts;
    for (std::uint32_t i = 0; i < strings.GetCount(); ++i) {
        const WideString& id = strings.GetAt(i).first;
        if (id.GetLength() < kPrefix.GetLength() || id.GetView().substr(0, kPrefix.GetLength()) != kPrefix.GetView())
            continue;
        // Only numbers a list can hold count; others would write before the
        // list or grow it without bound.
        const std::int64_t n = ParseLeadingInteger(id.GetView().substr(kPrefix.GetLength()));
        if (n < 0 || n >= kMaxStringTableItems) {
            DebugLog::WriteLine("List box: string table item id out of range, skipped");
            continue;
        }
        // The number in the id is the item's index, and the array grows to hold it. "ITEM.0" and
        // "ITEM.3" alone make four items, with 1 and 2 empty. Of two ids with the same number the
        // later one wins.
        if (texts.size() <= static_cast<std::size_t>(n))
            texts.resize(static_cast<std::size_t>(n) + 1);
        texts[static_cast<std::size_t>(n)] = strings.GetAt(i).second;
    }
    mBulkUpdate = true;
    SetItemCount(static_cast<std::uint32_t>(texts.size()));
    // SetItemCount clears the flag when it changes the count, so it is set again before the texts
    // go in. Otherwise each text could lead to a new layout.
    mBulkUpdate = true;
    for (std::size_t i = 0; i < texts.size(); ++i)
        SetItemData(static_cast<std::uint32_t>(i), StringTag(texts[i]));
    mBulkUpdate = false;
    UpdateClientExtent();
    RecomputeMaxItemWidth();
    if (mDropDownMode)
        FitHeightToContent(GetContentHeight());
    return 0;
}

void LListBox::BeginBulkUpdate()
{
    // Calls do not nest: a second one keeps the notes already made, and the first EndBulkUpdate
    // ends the update for both.
    if (!mBulkUpdate) {
        mBulkChangedRows.clear();
        mBulkWidthsUnknown = false;
    }
    mBulkUpdate = true;
}

void LListBox::NoteBulkRowChange(std::uint32_t index)
{
    // A list refilled in place often changes a row or two: those are
    // measured again at the end, not every row. The widest row changing
    // could make the list narrower, which only measuring all tells.
    constexpr std::size_t kFewRows = 64;
    // Once a full measurement is due, further notes would add nothing.
    if (mBulkWidthsUnknown)
        return;
    const std::int32_t before = GetItemWidth(index);
    if ((before >= mMaxItemWidth && before > 0) || mBulkChangedRows.size() >= kFewRows) {
        mBulkWidthsUnknown = true;
        mBulkChangedRows.clear();
        return;
    }
    mBulkChangedRows.push_back(index);
}

KWRESULT LListBox::EndBulkUpdate()
{
    if (!mBulkUpdate)
        return 1;
    // Cleared before anything else, because UpdateClientExtent, SetMaxItemWidth and
    // FitHeightToContent return without effect while it is set.
    mBulkUpdate = false;
    UpdateClientExtent();
    if (mBulkWidthsUnknown) {
        RecomputeMaxItemWidth();
    } else {
        // The old widest width still holds, since a change to the widest row would have asked for
        // a full measurement. With a widest of 120 and changed rows of 90 and 135, the new one is
        // 135.
        std::int32_t widest = mMaxItemWidth;
        for (const std::uint32_t row : mBulkChangedRows)
            widest = std::max(widest, GetItemWidth(row));
        SetMaxItemWidth(widest);
    }
    mBulkChangedRows.clear();
    mBulkWidthsUnknown = false;
    if (mDropDownMode)
        FitHeightToContent(GetContentHeight());
    return 0;
}

bool LListBox::Sort()
{
    // An empty list counts as sorted, as SortRange answers 1 for it.
    return SortRange(0, GetItemCount()) >= 0;
}

// Sorts a copy of the texts first and then brings the entries into that order by swaps, so that
// the hooks in SwapItems see each move. Items with equal texts may end up in either order, because
// std::sort is not stable.
KWRESULT LListBox::SortRange(std::uint32_t start, std::uint32_t count)
{
    if (count == 0)
        return 1;
    // Added in 64 bits, so that a large start and count cannot wrap round and pass the test.
    if (std::uint64_t(start) + count > GetItemCount())
        return E_INVALIDARG;
    struct Record {
        std::uint32_t index;
        WideString text;
    };
    std::vector<Record> records;
    const auto order = [&] {
        records.clear();
        records.reserve(count);
        for (std::uint32_t i = start; i < start + count; ++i)
            records.push_back({i, TextOf(EntryAt(i))});
        std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
            // Texts sharing one buffer are equal, and equal items must compare as not less in both
            // directions.
            if (a.text.UsesSameBuffer(b.text))
                return false;
            return CompareSortKeys(a.text.GetView(), b.text.GetView()) < 0;
        });
    };
    order();
    // A row holding the focus whose item moves ends its edit first; the
    // owner hearing it may change the items, so the items are read again,
    // once: an edit still open then (the owner opened one) closes unheard.
    const RCPtr<LControl> hold(this);
    for (const EditEnd how : {EditEnd::Force, EditEnd::Quiet}) {
        LListBox* owner = nullptr;
        std::int32_t editing = -1;
        if (FindFocusedRow(owner, editing) == nullptr || owner != this ||
            editing < static_cast<std::int32_t>(start) || editing >= static_cast<std::int32_t>(start + count) ||
            records[static_cast<std::uint32_t>(editing) - start].index == static_cast<std::uint32_t>(editing))
            break;
        EndRowEdit(how);
        if (how == EditEnd::Quiet)
            break;
        if (start >= GetItemCount())
            return 1;
        // The list may have become shorter while the edit ended, so the range is cut to what is
        // left before the texts are read again.
        count = std::min(count, GetItemCount() - start);
        order();
    }
    // Where each original entry is now, and which original sits at a place.
    std::vector<std::uint32_t> at(count);
    std::vector<std::uint32_t> original(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        at[k] = k;
        original[k] = k;
    }
    // Saved before the swaps, so that the result depends on the final places alone and not on what
    // a single swap does to caret or anchor.
    std::int32_t caret = mCaret;
    std::int32_t anchor = mAnchor;
    for (std::uint32_t p = 0; p < count; ++p) {
        const std::uint32_t wanted = records[p].index - start;
        const std::uint32_t from = at[wanted];
        if (from != p) {
            mSortingRange = true;
            SwapItems(start + p, start + from);
            mSortingRange = false;
            const std::uint32_t displaced = original[p];
            original[from] = displaced;
            at[displaced] = from;
            original[p] = wanted;
            at[wanted] = p;
        }
    }
    // Keeps caret and anchor on their items rather than at their places. In the example above a
    // caret on B moves from 0 to 1. Values outside the range, -1 among them, stay as they are.
    auto follow = [&](std::int32_t index) {
        if (index < static_cast<std::int32_t>(start) || index >= static_cast<std::int32_t>(start + count))
            return index;
        return static_cast<std::int32_t>(start + at[index - start]);
    };
    mCaret = follow(caret);
    mAnchor = follow(anchor);
    InvalidateHiddenIndex();
    RefreshRows(mTopItem);
    if (mCaret >= 0)
        EnsureItemVisible(static_cast<std::uint32_t>(mCaret));
    return 0;
}

// An item without a row gives an empty rectangle.
RectT<double> LListBox::GetItemRect(std::uint32_t index)
{
    const std::int32_t k = GetItemControlIndex(index);
    if (k < 0)
        return {};
    return mItemControls[k]->GetBounds();
}

KWRESULT LListBox::SetItemForcedHover(std::uint32_t index, bool on)
{
    const std::int32_t k = GetItemControlIndex(index);
    if (k < 0)
        return 1;
    mItemControls[k]->SetForcedHover(on);
    return 0;
}

KWRESULT LListBox::SelectItemLook(std::uint32_t index, std::uint32_t look)
{
    const std::int32_t k = GetItemControlIndex(index);
    if (k < 0)
        return 1;
    // A look the row does not have is ignored, and the result is still 0 because the item has a
    // row.
    if (look < mItemControls[k]->GetLookCount())
        mItemControls[k]->SelectLook(look);
    return 0;
}

void LListBox::SetDropDownMode(bool on)
{
    // Rows made later get the same setting from RegisterRow.
    mDropDownMode = on;
    for (LListBoxItem* row : mItemControls)
        row->SetForwardCaptureToList(on);
}

// --- Sizing ---------------------------------------------------------------------------

std::int32_t LListBox::GetItemWidth(std::uint32_t index)
{
    // The font comes from the first row, so without rows there is nothing to measure with and the
    // width is 0.
    if (index >= GetItemCount() || mItemControls.empty())
        return 0;
    const RCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
    if (!renderer)
        return mTextMargin;
    // Fonts are interned and live for the whole run, so the font's address
    // tells it.
    const RCPtr<LFont>& font = mItemControls.front()->GetFont();
    // Another renderer or font makes the stored widths wrong. Raising the generation outdates them
    // at once without visiting the entries, and each is measured again when next asked for.
    if (renderer.Get() != mMeasureRenderer || font.Get() != mMeasureFont) {
        mMeasureRenderer = renderer.Get();
        mMeasureFont = font.Get();
        if (++mMeasureGeneration == 0)
            mMeasureGeneration = 1;
        mEmptyTextWidth = -1;
    }
    const auto measure = [&](const WideString& text) {
        // Adding a half before the cut rounds to the nearest whole: 41.6 becomes 42 and 41.4
        // becomes 41.
        return static_cast<std::int32_t>(renderer->MeasureText(text, ConstRCPtr<LFont>(font.Get())).width + 0.5f);
    };
    ListItemEntry& entry = EntryAt(index);
    if (entry.measuredGeneration != mMeasureGeneration || entry.measuredData != entry.data.Get()) {
        if (entry.data) {
            entry.measuredTextWidth = measure(entry.data->ToString());
        } else {
            // Entries without data share one measurement of the empty text, so a list of many
            // blank entries measures it just once per generation.
            if (mEmptyTextWidth < 0)
                mEmptyTextWidth = measure(WideString());
            entry.measuredTextWidth = mEmptyTextWidth;
        }
        entry.measuredData = entry.data.Get();
        entry.measuredGeneration = mMeasureGeneration;
    }
    return mTextMargin + entry.measuredTextWidth;
}

std::int32_t LListBox::GetContentHeight()
{
    return static_cast<std::int32_t>(ShownBefore(GetItemCount())) * mRowHeight;
}

bool LListBox::TemplateExpands() const
{
    return mTemplateDescriptorRCPtr && mTemplateDescriptorRCPtr->GetFont() &&
           mTemplateDescriptorRCPtr->GetFont()->GetXOverflow() == kOverflowExpand;
}

KWRESULT LListBox::SetMaxItemWidth(std::int32_t width)
{
    // During a bulk update the width is not stored; the note makes EndBulkUpdate measure the whole
    // list instead.
    if (mBulkUpdate) {
        mBulkWidthsUnknown = true;
        return 1;
    }
    if (width == mMaxItemWidth)
        return 1;
    mMaxItemWidth = width;
    UpdateClientExtent();
    // The widest item fits beside the vertical scroll bar.
    if (TemplateExpands())
        FitWidthToContent(std::trunc(GetScrollBarBreadths().x) + width);
    return 0;
}

KWRESULT LListBox::RecomputeMaxItemWidth()
{
    if (mBulkUpdate) {
        mBulkWidthsUnknown = true;
        return 1;
    }
    std::int32_t widest = 0;
    for (std::uint32_t i = 0; i < GetItemCount(); ++i)
        widest = std::max(widest, GetItemWidth(i));
    return SetMaxItemWidth(widest);
}

KWRESULT LListBox::UpdateClientExtent()
{
    if (mBulkUpdate)
        return 1;
    // Rows with a width of their own can be wider than the view, so the widest item sets the
    // horizontal extent. Rows sized in another way add no width, and the extent is 0.
    const bool absoluteWidth = !mTemplateDescriptorRCPtr ||
                               (mTemplateDescriptorRCPtr->GetLayout() &&
                                mTemplateDescriptorRCPtr->GetLayout()->x.size.kind == SizeSelf);
    const double width = absoluteWidth ? mMaxItemWidth : 0.0;
    const double height = GetContentHeight();
    constexpr double kEpsilon = 2.220446049250313e-15;
    KWRESULT result = 1;
    // Only a real change lays the list out again and notifies. The tolerance keeps rounding noise
    // from counting as one.
    if (std::fabs(width - mClientExtentWidth) > kEpsilon || std::fabs(height - mClientExtentHeight) > kEpsilon) {
        mClientExtentWidth = width;
        mClientExtentHeight = height;
        const RCPtr<LControl> hold(this);
        RefreshLayout();
        Notify(u"NID_CLIENT_EXTENT_CHANGE");
        result = 0;
    }
    // Done even when the extent is unchanged, since rows may have been made since the last time
    // and still have the template's width.
    if (absoluteWidth && mTemplateDescriptorRCPtr) {
        for (LListBoxItem* row : mItemControls) {
            PositionSpec position;
            SizeSpec size;
            if (row->GetAxisPlacement(0, position, size) < 0)
                continue;
            // Anchor and reference point are both the middle, so the row is centred and
            // GetRowOffset then shifts it.
            position.anchor = 0.5f;
            position.relOffset = 0.5f;
            position.absOffset = GetRowOffset(*row);
            size.kind = SizeSelf;
            size.absOffset = mMaxItemWidth;
            row->SetAxisPlacement(0, position, size);
        }
    }
    return result;
}

double LListBox::GetRowOffset(const LListBoxItem&)
{
    return 0.0;
}

KWRESULT LListBox::FitWidthToContent(double width)
{
    PositionSpec position;
    SizeSpec size;
    if (GetAxisPlacement(0, position, size) < 0)
        return E_FAIL;
    const RectT<double> client = ClientRectOfLook();
    size.kind = SizeSelf;
    // Adds the frame, the part of the list outside its client area: with bounds of 200 and a
    // client width of 180, content of 150 gives a list 170 wide.
    size.absOffset = RoundHalfAway(width + (mBounds.width - client.width));
    return SetAxisPlacement(0, position, size);
}

KWRESULT LListBox::FitHeightToContent(double height)
{
    if (mBulkUpdate)
        return 1;
    double limit = mRowHeight;
    // A list inside another control grows no higher than the topmost control, but has room for one
    // row at least. With a frame of 10, content of 500 and a top control of 300, the height
    // becomes 310.
    if (const RCPtr<LControl> top = GetTopControl(); top && top.Get() != this)
        limit = std::max(top->GetBounds().height, double(mRowHeight));
    PositionSpec position;
    SizeSpec size;
    if (GetAxisPlacement(1, position, size) < 0)
        return E_FAIL;
    const RectT<double> client = ClientRectOfLook();
    size.kind = SizeSelf;
    size.absOffset = RoundHalfAway(std::min(limit, height) + (mBounds.height - client.height));
    return SetAxisPlacement(1, position, size);
}

// Measures one row and sets the text margin and row height that the rest of the class relies on.
// The list is made narrow for this, and its size limits and width are put back afterwards.
KWRESULT LListBox::UpdateItemHeight(const RCPtr<LControl>& row)
{
    const RCPtr<LControl> hold(this);
    const double width = std::trunc(mBounds.width);
    // The row is measured in a list as narrow as its frame, so that a row
    // sized by the list's client area shows its own margin only.
    SizeLimitSpec minimum;
    SizeLimitSpec maximum;
    // A minimum width would stop the list from becoming narrow enough for the measurement, so it
    // is lifted here and set again further down.
    const bool hasLimits = GetAxisSizeLimits(0, minimum, maximum) >= 0;
    if (hasLimits)
        SetAxisSizeLimits(0, SizeLimitSpec(), maximum);
    FitWidthToContent(mBounds.width - GetClientRect().width);
    if (auto* item = dynamic_cast<LListBoxItem*>(row.Get())) {
        std::int32_t margin = 0;
        // Starting values handed to MeasureRow, which can replace them.
        std::int32_t height = 14;
        item->MeasureRow(margin, height);
        mTextMargin = margin;
        mRowHeight = height;
    }
    if (hasLimits) {
        // A list that grows with its widest item never gets narrower than
        // the skin drew it.
        if (TemplateExpands() && !minimum.named && minimum.absOffset == 0)
            minimum.absOffset = width;
        SetAxisSizeLimits(0, minimum, maximum);
    }
    PositionSpec position;
    SizeSpec size;
    if (mDescriptorRCPtr && mDescriptorRCPtr->GetLayout() && GetAxisPlacement(0, position, size) >= 0) {
        // Takes the width from the skin's description again and scales it, undoing the narrow
        // width used above.
        size = mDescriptorRCPtr->GetLayout()->x.size;
        size.absOffset *= GetScaleFactor();
        SetAxisPlacement(0, position, size);
    }
    // The fit adds the frame itself.
    if (mDropDownMode)
        FitHeightToContent(std::max<std::uint32_t>(GetItemCount(), 1) * double(mRowHeight));
    // From here on FillRows may make rows.
    mMeasured = true;
    return 0;
}

KWRESULT LListBox::SnapHeightLimitsToRows()
{
    const double nonClient = mBounds.height - ClientRectOfLook().height;
    const double r = mRowHeight;
    // Whole rows inside the frame, one row at least.
    auto snap = [&](double value) {
        // With a frame of 4 and rows of 20, a limit of 95 leaves room for 91 / 20 = 4 whole rows
        // and becomes 84. A limit of 10 is raised to one row, 24.
        return std::max(nonClient + r, nonClient + r * std::trunc((value - nonClient) / r));
    };
    SizeLimitSpec minimum;
    SizeLimitSpec maximum;
    if (GetAxisSizeLimits(1, minimum, maximum) < 0)
        return E_FAIL;
    // A limit no larger than the frame, such as 0, is left alone; snapping it would turn it into a
    // limit of one row.
    if (minimum.absOffset > nonClient)
        minimum.absOffset = snap(minimum.absOffset);
    if (maximum.absOffset > nonClient)
        maximum.absOffset = snap(maximum.absOffset);
    if (minimum.absOffset > 0 || maximum.absOffset > 0)
        SetAxisSizeLimits(1, minimum, maximum);
    PositionSpec position;
    SizeSpec size;
    if (GetAxisPlacement(1, position, size) < 0)
        return E_FAIL;
    if (size.absOffset > 0) {
        size.absOffset = std::max(nonClient + r, nonClient + r * std::trunc(size.absOffset / r));
        SetAxisPlacement(1, position, size);
    }
    return 0;
}

void LListBox::OnScrollBarVisibilityChanged(std::int32_t axis)
{
    LScrollView::OnScrollBarVisibilityChanged(axis);
    // Axis 1 is the vertical bar, whose breadth is part of the list's width. When it comes or
    // goes, the width is fitted again so that the widest item keeps its room.
    if (axis == 1 && TemplateExpands())
        FitWidthToContent(std::trunc(GetScrollBarBreadths().x) + mMaxItemWidth);
}

void LListBox::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LScrollView::OnConditionsChanged(conditions);
    if (!conditions)
        return;
    // The exclusive or leaves the bits that differ; changes other than enabling and focus do not
    // touch the look.
    const std::uint32_t changed = conditions->mOldConditions ^ conditions->mNewConditions;
    if ((changed & (kConditionEnabled | kConditionHasFocus)) == 0)
        return;
    // Rows kept from the focus while the list held it may take it again,
    // unless the window only puts its focus aside: the list then has it
    // back as it was, no row's editor opening.
    const RCPtr<LRootWindow>& root = GetRootWindow();
    if ((changed & kConditionHasFocus) != 0 && !HasFocus() && !(root && root->IsPuttingFocusAside()))
        ReleaseHeldRows(nullptr);
    // Look 1 is disabled, 2 focused and 0 neither. Being disabled is tested first and wins over
    // the focus. A skin with too few looks falls back to 0.
    std::uint32_t look = 0;
    if (!IsEnabled(true))
        look = 1;
    else if (HasFocus())
        look = 2;
    if (look >= GetLookCount())
        look = 0;
    if (GetLookCount() > 0)
        SelectLook(look);
}

// --- Lifecycle ---------------------------------------------------------------------

KWRESULT LListBox::Initialize()
{
    const KWRESULT result = LScrollView::Initialize();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    if (result < 0)
        return result;
    const RCPtr<LControl> hold(this);
    SetAutoClientExtent(0, 0, 0);
    // The skin may supply rows in two ways. With a "templateItem" the list makes its own rows as
    // needed; otherwise the children "item1", "item2" and so on are the rows, and their number
    // stays as drawn.
    if (const RCPtr<LControl> templateItem = GetChild(u"templateItem")) {
        // The description is kept before the template control is measured and closed, as the rows
        // are made from it later. Row scrolling is set up afterwards because it needs the measured
        // height.
        mTemplateDescriptorRCPtr = templateItem->GetDescriptor();
        UpdateItemHeight(templateItem);
        templateItem->Close();
        SetRowScrolling(true, mRowHeight);
        UpdateScrollBarRanges();
        if (const RCPtr<LStringTable>& table = GetStringTable())
            SetItemsFromStringTable(table);
        FillRows();
        RefreshRows(0);
        return result;
    }
    bool any = false;
    // Stops at the first number missing: with "item1", "item2" and "item4", two rows are found.
    for (std::int32_t n = 1;; ++n) {
        auto* row = dynamic_cast<LListBoxItem*>(GetChild(WideString::Format(u"item%d", n)).Get());
        if (row == nullptr)
            break;
        if (!any)
            UpdateItemHeight(RCPtr<LControl>(row));
        any = true;
        if (std::find(mItemControls.begin(), mItemControls.end(), row) == mItemControls.end())
            mItemControls.push_back(row);
        InsertEntry(static_cast<std::uint32_t>(n - 1));
        // The text drawn in the skin becomes the entry's data. Without it the RefreshRows call
        // below would bind the row to an empty entry.
        EntryAt(static_cast<std::uint32_t>(n - 1)).data = StringTag(row->GetText());
        RegisterRow(row);
    }
    if (any) {
        RefreshRows(0);
        if (mDropDownMode)
            FitHeightToContent(GetContentHeight());
        UpdateClientExtent();
        if (mSorted)
            Sort();
    }
    return result;
}

KWRESULT LListBox::AddChild(const RCPtr<LControl>& control, const RCPtr<LControlDescriptor>& descriptor)
{
    if (!control) {
        // A description without a control: the template is remembered for making rows, and no
        // child is added.
        if (descriptor && ControlNameOf(descriptor) == u"templateItem") {
            mTemplateDescriptorRCPtr = descriptor;
            return 0;
        }
        return descriptor ? E_FAIL : LScrollView::AddChild(control, descriptor);
    }
    const KWRESULT result = LScrollView::AddChild(control, descriptor);
    auto* row = dynamic_cast<LListBoxItem*>(control.Get());
    // Before the list is created, Initialize collects the rows itself.
    if (result < 0 || row == nullptr || !mCreated)
        return result;
    // Only "item" followed by digits naming a place the rows have (or the
    // next one) records a row; any other child stays an ordinary child.
    const std::u16string_view name = row->GetName().GetView();
    if (name.size() <= 4 || name.substr(0, 4) != u"item")
        return result;
    // ParseLeadingInteger reads just the start of the text, so without this test a child called
    // "item2b" would be taken for row 2.
    for (char16_t c : name.substr(4))
        if (c < u'0' || c > u'9')
            return result;
    bool digits = false;
    const std::int64_t n = ParseLeadingInteger(name.substr(4), &digits);
    if (!digits || n < 1 || n > static_cast<std::int64_t>(mItemControls.size()) + 1) {
        DebugLog::WriteLine("List box: a row's number is out of range; added as a plain child");
        return result;
    }
    // With three rows, "item4" is appended and "item2" takes the second place; "item6" was turned
    // away above, as it would leave a gap.
    if (n == static_cast<std::int64_t>(mItemControls.size()) + 1)
        mItemControls.push_back(row);
    else
        mItemControls[static_cast<std::size_t>(n - 1)] = row;
    return result;
}

void LListBox::OnChildRemoved(const RCPtr<LControl>& child, std::int32_t index)
{
    // Forgets the row before the base class finishes the removal, so that no later binding reaches
    // it. The rows after it move up one place.
    const auto found = std::find(mItemControls.begin(), mItemControls.end(), child.Get());
    if (found != mItemControls.end())
        mItemControls.erase(found);
    LScrollView::OnChildRemoved(child, index);
}

KWRESULT LListBox::SetDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    mListApplyingDescriptor = true;
    // The new skin hands over its own template through AddChild. Clearing the old one keeps a skin
    // that has none from making rows in the former style.
    if (mCreated)
        mTemplateDescriptorRCPtr = nullptr;
    const KWRESULT result = LScrollView::SetDescriptor(descriptor);
    mListApplyingDescriptor = false;
    if (mCreated) {
        // FillRows did nothing while the skin was being applied, so it is called now. The rows are
        // then bound again and the widths measured, as the font may have changed.
        if (mMeasured && mTemplateDescriptorRCPtr)
            FillRows();
        RefreshRows(mTopItem);
        RecomputeMaxItemWidth();
    }
    return result;
}

void LListBox::OnBoundsChanged()
{
    LScrollView::OnBoundsChanged();
    // Bounds can change before Initialize has made the handler that new rows register with.
    if (!mNotificationHandlerRCPtr)
        return;
    FillRows();
    // A list that became taller may now show blank rows below its last entry; this moves the top
    // back to fill them, and otherwise leaves it.
    if (mTopItem < GetItemCount())
        EnsureItemVisible(mTopItem);
}

void LListBox::OnChildInvalidated(LControl* child)
{
    LScrollView::OnChildInvalidated(child);
    // A child that changed size may have left space below the last row. The flag is tested because
    // FillRows itself causes such calls.
    if (mNotificationHandlerRCPtr && !mFillingRows)
        FillRows();
}

} // namespace KW
