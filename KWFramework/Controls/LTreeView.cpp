/*
 * Keeps a tree in one flat list: an entry stores its parent's index, parents stand before their
 * children, and a subtree is one unbroken run. The checked flag of the base list doubles as the
 * expanded state, so a row's check box acts as its expander. Inserting, erasing and moving rewrite
 * the parent links; a change of expansion hides or shows the run below and refreshes the rows from
 * there. Expander notifications arrive through mNotificationHandlerRCPtr, and mBinding tells the
 * writes made while binding a row from real input.
 */
#include "KWFramework/Controls/LTreeView.h"

#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LIndexedDataParam.h"
#include "KWFramework/Controls/LTreeViewItem.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"

#include <algorithm>

namespace KW {

namespace {

// Sets a flag for a scope and puts back what it was, also on an exception.
class FlagScope {
public:
    // Putting back the former value instead of false lets scopes nest: when an inner one ends, the
    // flag stays set for the outer one.
    explicit FlagScope(bool& flag) : mFlag(flag), mWas(flag) { mFlag = true; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
    ~FlagScope() { mFlag = mWas; }

private:
    bool& mFlag;
    bool mWas;
};

} // namespace

LTreeView::LTreeView(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LTreeView::~LTreeView()
{
    mTreeEntries.clear();
    mNotificationHandlerRCPtr = nullptr;
}

// The tree has no work of its own for idle ticks, so a tick only gives the subscription back.
void LTreeView::OnIdle()
{
    ReleaseIdle();
}

KWRESULT LTreeView::Initialize()
{
    // The base makes the rows, whose expanders this class wires up through
    // its own map.
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    return LCheckedListBox::Initialize();
}

// --- Entries ------------------------------------------------------------------------

std::uint32_t LTreeView::GetItemCount() const
{
    return static_cast<std::uint32_t>(mTreeEntries.size());
}

// This and the next two accessors hand out the same stored object as different entry types. There
// is no range check, and the reference must not be kept across an insert, erase or move, which can
// relocate the entries.
ListItemEntry& LTreeView::EntryAt(std::uint32_t index)
{
    return mTreeEntries[index];
}

CheckedItemEntry& LTreeView::CheckedEntryAt(std::uint32_t index)
{
    return mTreeEntries[index];
}

TreeItemEntry& LTreeView::TreeEntryAt(std::uint32_t index)
{
    return mTreeEntries[index];
}

KWRESULT LTreeView::InsertEntry(std::uint32_t index)
{
    // An index past the end appends. With at 2, a later entry whose link was 2 must now name 3,
    // while a link of 1 still holds.
    const std::size_t at = std::min<std::size_t>(index, mTreeEntries.size());
    mTreeEntries.insert(mTreeEntries.begin() + static_cast<std::ptrdiff_t>(at), TreeItemEntry());
    // The links keep naming the same entries. Parents come before their
    // children, so only the entries after the new one can name a moved one;
    // appending touches none.
    for (std::size_t j = at + 1; j < mTreeEntries.size(); ++j) {
        if (mTreeEntries[j].parent >= static_cast<std::int32_t>(at))
            ++mTreeEntries[j].parent;
    }
    return 0;
}

KWRESULT LTreeView::EraseEntry(std::uint32_t index)
{
    const std::uint32_t count = GetItemCount();
    if (index >= count)
        return E_INVALIDARG;
    // An entry goes with its parent; parents come before their children.
    std::vector<std::int32_t> newIndex(count - index, -1);
    std::vector<char> gone(count - index, 0);
    gone[0] = 1;
    std::int32_t next = static_cast<std::int32_t>(index);
    // One forward pass is enough, since a parent's mark is settled before its children are
    // reached. Both vectors are offset by index: erasing 1 from the parents -1, 0, 1, 0, 3 marks
    // entries 1 and 2 as gone and makes newIndex -1, -1, 1, 2, so the last entry's link 3 becomes
    // 1.
    for (std::uint32_t j = index + 1; j < count; ++j) {
        const std::int32_t p = ValidParent(j);
        gone[j - index] = p >= static_cast<std::int32_t>(index) && p < static_cast<std::int32_t>(j) &&
                          gone[static_cast<std::uint32_t>(p) - index];
        if (!gone[j - index]) {
            newIndex[j - index] = next++;
            continue;
        }
        // Keep the list's counts of what the erased descendants held.
        const TreeItemEntry& entry = mTreeEntries[j];
        if (entry.hidden && mHiddenTotal > 0)
            --mHiddenTotal;
        if (entry.IsSelected() && mSelectedCount > 0)
            --mSelectedCount;
    }
    std::size_t write = index;
    // Survivors slide down over the gaps in their old order, each link translated before its entry
    // is moved. A link below index names an entry that keeps its place and needs no change.
    for (std::uint32_t j = index; j < count; ++j) {
        if (gone[j - index])
            continue;
        TreeItemEntry& entry = mTreeEntries[j];
        if (entry.parent >= static_cast<std::int32_t>(index) && entry.parent < static_cast<std::int32_t>(count))
            entry.parent = newIndex[static_cast<std::uint32_t>(entry.parent) - index];
        if (write != j)
            mTreeEntries[write] = std::move(entry);
        ++write;
    }
    mTreeEntries.resize(write);
    InvalidateHiddenIndex();
    return 0;
}

KWRESULT LTreeView::SwapItems(std::uint32_t a, std::uint32_t b)
{
    const RCPtr<LControl> hold(this);
    // An open row edit is dealt with before anything moves; when that fails, nothing is swapped
    // and 1 comes back.
    if (!EndRowEditBeforeSwap(a, b))
        return 1;
    std::swap(mTreeEntries[a], mTreeEntries[b]);
    NoteItemsSwapped(a, b);
    InvalidateHiddenIndex();
    RebindSwapped(a, b);
    return 0;
}

// Sorting is refused, here and in SortRange: an order by value could part children from their
// parents, and the order of the entries carries the structure.
bool LTreeView::Sort()
{
    return false;
}

KWRESULT LTreeView::SortRange(std::uint32_t, std::uint32_t)
{
    return E_NOTIMPL;
}

// --- Structure ------------------------------------------------------------------------

std::int32_t LTreeView::ValidParent(std::uint32_t index) const
{
    // A link below 0 or past the last entry counts as no parent, so walks up the tree end at -1
    // and don't index outside the vector.
    const std::int32_t p = mTreeEntries[index].parent;
    return p >= 0 && p < static_cast<std::int32_t>(mTreeEntries.size()) ? p : -1;
}

std::int32_t LTreeView::GetParentIndex(std::uint32_t index)
{
    return index < GetItemCount() ? mTreeEntries[index].parent : -1;
}

std::int32_t LTreeView::GetItemLevel(std::uint32_t index)
{
    const std::uint32_t count = GetItemCount();
    if (index >= count)
        return 0;
    // Counts the links up to the top: 0 for a top-level entry, 2 for the child of its child. The
    // limit of count steps ends the walk even if the links form a loop.
    std::int32_t level = 0;
    for (std::int32_t j = ValidParent(index); j >= 0 && static_cast<std::uint32_t>(level) < count;
         j = ValidParent(static_cast<std::uint32_t>(j)))
        ++level;
    return level;
}

bool LTreeView::IsAncestorOf(std::uint32_t ancestor, std::uint32_t index)
{
    const std::uint32_t count = GetItemCount();
    if (ancestor >= count || index >= count)
        return false;
    std::uint32_t steps = 0;
    for (std::int32_t j = ValidParent(index); j >= 0 && steps < count; j = ValidParent(static_cast<std::uint32_t>(j))) {
        if (static_cast<std::uint32_t>(j) == ancestor)
            return true;
        ++steps;
    }
    return false;
}

// Relies on a subtree being one run right after its root and stops at the first entry outside it.
// For the parents -1, 0, 1, 0, -1, index 0 gives 3 and index 1 gives 1.
std::int32_t LTreeView::GetDescendantCount(std::uint32_t index)
{
    const std::uint32_t count = GetItemCount();
    std::int32_t n = 0;
    for (std::uint32_t j = index + 1; index < count && j < count && IsAncestorOf(index, j); ++j)
        ++n;
    return n;
}

// Looks at the ancestors alone; the entry's own checked flag decides about its descendants, not
// about itself.
bool LTreeView::HasCollapsedAncestor(std::uint32_t index) const
{
    const std::uint32_t count = static_cast<std::uint32_t>(mTreeEntries.size());
    std::uint32_t steps = 0;
    for (std::int32_t j = ValidParent(index); j >= 0 && steps < count; j = ValidParent(static_cast<std::uint32_t>(j))) {
        if (mTreeEntries[static_cast<std::uint32_t>(j)].checked == 0)
            return true;
        ++steps;
    }
    return false;
}

void LTreeView::UpdateSubtreeVisibility(std::uint32_t index)
{
    const RCPtr<LControl> hold(this);
    // Each entry asks its whole chain of ancestors, so opening a node doesn't reveal what lies
    // under a collapsed node inside it. The count is read again on each turn in case a call
    // changes the list.
    for (std::uint32_t j = index + 1; index < GetItemCount() && j < GetItemCount() && IsAncestorOf(index, j); ++j)
        SetItemHidden(j, HasCollapsedAncestor(j));
}

void LTreeView::RefreshAfterTreeChange(std::uint32_t from)
{
    RefreshRows(from);
    UpdateClientExtent();
}

KWRESULT LTreeView::ExpandItem(std::uint32_t index)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    const std::int32_t position = GetItemControlIndex(index);
    if (position >= 0 && mCheckBoxesAutoValueSet) {
        // As the user's click: the value handler records it.
        const RCPtr<LCheckedListBoxItem> row = GetCheckedItemControl(position);
        if (const RCPtr<LButton> expander = row ? row->GetCheckBox() : RCPtr<LButton>())
            expander->SetValue(1.0);
        // An entry recorded as expanded needs nothing more: either the value handler has just
        // updated the subtree and the rows, or it was open before. Otherwise the work is done
        // below.
        if (IsItemChecked(index))
            return 0;
    }
    // A clicked expander sets no value of its own, so the expansion is made
    // here and the rows follow it.
    SetItemChecked(index, true);
    UpdateSubtreeVisibility(index);
    RefreshAfterTreeChange(index);
    return 0;
}

// The first entry never moves, and MoveEntry depends on that when it reads the entry at index - 1.
// A move to the present parent is refused as well, so this is no way to reorder siblings.
bool LTreeView::IsMoveRefused(std::uint32_t index, std::int32_t newParent)
{
    const std::uint32_t count = GetItemCount();
    if (index >= count || index == 0 || newParent == static_cast<std::int32_t>(index) ||
        mTreeEntries[index].parent == newParent)
        return true;
    // A parent past the end, or inside the entry's own subtree, would leave
    // links that name nothing or that loop.
    return newParent >= static_cast<std::int32_t>(count) ||
           (newParent >= 0 && IsAncestorOf(index, static_cast<std::uint32_t>(newParent)));
}

// Returns where the entry is afterwards: index itself when the move is refused, -1 when the entry
// vanished while an edit was ending, and its current place when only the new parent vanished.
std::int32_t LTreeView::MoveItem(std::uint32_t index, std::int32_t newParent)
{
    if (newParent < 0)
        newParent = -1;
    if (IsMoveRefused(index, newParent))
        return static_cast<std::int32_t>(index);
    // The entries from the first one the move may give another place or
    // another row on: a row editing one of them ends its edit first, on its
    // own item. The move then acts on the entries it was given, wherever the
    // owner hearing the edit put them, and on none it took away.
    const std::uint32_t touched =
        newParent < 0 ? index : std::min(index, static_cast<std::uint32_t>(newParent) + 1);
    // With index 5 and new parent 2, touched is 3: entries 0 to 2 keep their places, so an edit on
    // one of them may go on.
    const std::int32_t editing = GetEditingItem();
    if (editing < 0 || static_cast<std::uint32_t>(editing) < touched)
        return MoveEntry(index, newParent);
    const RCPtr<LControl> hold(this);
    // Ending the edit can let the owner insert, erase or reorder entries, so plain indexes can't
    // be carried across it. Marks are taken before and looked up after. For a move to the top
    // level the second mark is only a filler and is not looked up.
    const ItemMark item = MarkItem(index);
    const ItemMark parent = MarkItem(newParent >= 0 ? static_cast<std::uint32_t>(newParent) : index);
    EndRowEdit(EditEnd::Force);
    // An edit the owner opened as it heard that one closes unheard.
    if (GetEditingItem() >= 0)
        EndRowEdit(EditEnd::Quiet);
    const std::int32_t at = FindMarkedItem(item);
    if (at < 0)
        return -1;
    std::int32_t parentAt = -1;
    if (newParent >= 0) {
        parentAt = FindMarkedItem(parent);
        if (parentAt < 0)
            return at;
    }
    return MoveEntry(static_cast<std::uint32_t>(at), parentAt);
}

std::int32_t LTreeView::MoveEntry(std::uint32_t index, std::int32_t newParent)
{
    const std::uint32_t count = GetItemCount();
    // Asked again because the end of an edit may have changed the tree since MoveItem asked, for
    // example by putting the new parent inside the entry's own subtree.
    if (IsMoveRefused(index, newParent))
        return static_cast<std::int32_t>(index);
    const RCPtr<LControl> hold(this);
    const std::uint32_t length = 1 + static_cast<std::uint32_t>(GetDescendantCount(index));
    const std::uint32_t after = index + length;

    // The entry stays when it already sits where its new parent's subtree
    // can hold it: the entry following its subtree must then belong to the
    // new parent or to one of its ancestors.
    bool stays = (newParent >= 0 && index == static_cast<std::uint32_t>(newParent) + 1) ||
                 ValidParent(index - 1) == newParent;
    // With the parents -1, 0, 0, moving entry 1 to the top level passes the first test, but entry
    // 2 still belongs to 0. Staying would cut entry 2 off from its parent's run, so the block has
    // to move.
    if (stays && after < count) {
        const std::int32_t q = ValidParent(after);
        stays = q == -1 || q == newParent ||
                (newParent >= 0 && IsAncestorOf(static_cast<std::uint32_t>(q), static_cast<std::uint32_t>(newParent)));
    }

    std::uint32_t moved = index;
    std::int32_t parentNow = newParent;
    if (stays) {
        mTreeEntries[index].parent = newParent;
    } else {
        // The entry and its subtree move as one block to the end of the new
        // parent's subtree (the end of the list at the top level).
        const std::uint32_t target =
            newParent < 0 ? count
                          : static_cast<std::uint32_t>(newParent) + 1 +
                                static_cast<std::uint32_t>(GetDescendantCount(static_cast<std::uint32_t>(newParent)));
        std::vector<std::uint32_t> order;
        order.reserve(count);
        auto append = [&](std::uint32_t from, std::uint32_t to) {
            for (std::uint32_t j = from; j < to; ++j)
                order.push_back(j);
        };
        // Here order lists old indexes by new place, and place is its inverse. With the parents
        // -1, -1, 1, -1, moving 1 under 3 gives target 4, order 0, 3, 1, 2 and place 0, 2, 3, 1,
        // so entry 2's link 1 becomes 2. The target can't fall inside the block, because a parent
        // within the entry's own subtree was refused.
        if (target <= index) {
            append(0, target);
            append(index, after);
            append(target, index);
            append(after, count);
        } else {
            append(0, index);
            append(after, target);
            append(index, after);
            append(target, count);
        }
        std::vector<std::int32_t> place(count);
        for (std::uint32_t k = 0; k < count; ++k)
            place[order[k]] = static_cast<std::int32_t>(k);
        std::vector<TreeItemEntry> entries;
        entries.reserve(count);
        for (std::uint32_t k = 0; k < count; ++k) {
            TreeItemEntry& entry = mTreeEntries[order[k]];
            if (entry.parent >= 0 && entry.parent < static_cast<std::int32_t>(count))
                entry.parent = place[static_cast<std::uint32_t>(entry.parent)];
            entries.push_back(std::move(entry));
        }
        mTreeEntries = std::move(entries);
        NoteItemsMoved(order);
        // The caret and the anchor stay with their items, not with their places; a value outside
        // the list passes through unchanged.
        auto follow = [&](std::int32_t i) {
            return i >= 0 && i < static_cast<std::int32_t>(count) ? place[static_cast<std::uint32_t>(i)] : i;
        };
        mCaret = follow(mCaret);
        mAnchor = follow(mAnchor);
        moved = static_cast<std::uint32_t>(place[index]);
        parentNow = newParent < 0 ? -1 : place[static_cast<std::uint32_t>(newParent)];
        // Has to come after the loop, which only translated the entry's old link, and uses the
        // parent's new index.
        mTreeEntries[moved].parent = parentNow;
        InvalidateHiddenIndex();
    }

    const std::uint32_t first = std::min(index, moved);
    if (parentNow >= 0) {
        ExpandItem(static_cast<std::uint32_t>(parentNow));
        // ExpandItem may return early for a parent that is already open, so the visibility of the
        // arrivals is settled here in any case. They stay hidden while an ancestor further up is
        // collapsed.
        UpdateSubtreeVisibility(static_cast<std::uint32_t>(parentNow));
    } else {
        // No ancestor can hide an entry at the top level; what lies below it still follows its own
        // expanded state.
        SetItemHidden(moved, false);
        UpdateSubtreeVisibility(moved);
    }
    // Starts one entry early, because the entry before may have gained or lost its first child,
    // and BindItemControl enables or disables its expander by that.
    RefreshAfterTreeChange(first > 0 ? first - 1 : 0);
    return static_cast<std::int32_t>(moved);
}

// --- Rows ------------------------------------------------------------------------------

RCPtr<LTreeViewItem> LTreeView::GetTreeItemControl(std::int32_t position) const
{
    const RCPtr<LListBoxItem> row = GetItemControl(position);
    return RCPtr<LTreeViewItem>(dynamic_cast<LTreeViewItem*>(row.Get()));
}

// Reads the row's horizontal offset from its placement; a failed read gives 0.0, the same as a row
// at the left edge.
double LTreeView::GetRowOffset(const LListBoxItem& row)
{
    PositionSpec position;
    SizeSpec size;
    return row.GetAxisPlacement(0, position, size) >= 0 ? position.absOffset : 0.0;
}

KWRESULT LTreeView::CreateItemControl()
{
    const KWRESULT result = LCheckedListBox::CreateItemControl();
    if (result < 0 || mItemControls.empty())
        return result;
    // The row just made is taken to be the last one. Its expander gets a single binding, to value
    // changes when the check box sets its own value and to clicks otherwise.
    const RCPtr<LCheckedListBoxItem> row = GetCheckedItemControl(static_cast<std::int32_t>(GetRowCount()) - 1);
    if (const RCPtr<LButton> expander = row ? row->GetCheckBox() : RCPtr<LButton>()) {
        const RCPtr<LNotificationDistributor> source(expander.Get());
        if (mCheckBoxesAutoValueSet)
            mNotificationHandlerRCPtr->RegisterForNotification(&LTreeView::OnExpanderValueChanged, source,
                                                               u"NID_VALUE_CHANGE");
        else
            mNotificationHandlerRCPtr->RegisterForNotification(&LTreeView::OnExpanderClicked, source,
                                                               u"NID_LEFT_CLICK");
    }
    return result;
}

void LTreeView::SetCheckBoxesAutoValueSet(bool on)
{
    // An equal value has to return here: the loop would otherwise register the same handler again
    // on expanders that already have it.
    if (on == mCheckBoxesAutoValueSet)
        return;
    LCheckedListBox::SetCheckBoxesAutoValueSet(on);
    for (std::uint32_t k = GetRowCount(); k-- > 0;) {
        const RCPtr<LCheckedListBoxItem> row = GetCheckedItemControl(static_cast<std::int32_t>(k));
        const RCPtr<LButton> expander = row ? row->GetCheckBox() : RCPtr<LButton>();
        if (!expander)
            continue;
        const RCPtr<LNotificationDistributor> source(expander.Get());
        if (on) {
            mNotificationHandlerRCPtr->RemoveBinding(source.Get(), InternNotificationId(u"NID_LEFT_CLICK"));
            mNotificationHandlerRCPtr->RegisterForNotification(&LTreeView::OnExpanderValueChanged, source,
                                                               u"NID_VALUE_CHANGE");
        } else {
            mNotificationHandlerRCPtr->RemoveBinding(source.Get(), InternNotificationId(u"NID_VALUE_CHANGE"));
            mNotificationHandlerRCPtr->RegisterForNotification(&LTreeView::OnExpanderClicked, source,
                                                               u"NID_LEFT_CLICK");
        }
    }
}

KWRESULT LTreeView::BindItemControl(std::uint32_t index, std::int32_t& position)
{
    // The expander's value is written here, never read back as a click.
    const FlagScope binding(mBinding);
    const KWRESULT result = LCheckedListBox::BindItemControl(index, position);
    if (result < 0 || position < 0)
        return result;
    if (const RCPtr<LTreeViewItem> row = GetTreeItemControl(position)) {
        // The expander is enabled when the very next entry is a descendant, which is a full test
        // for having children because they follow their parent directly. A row bound past the last
        // entry gets a disabled expander and no indent.
        const bool inside = index < GetItemCount();
        if (const RCPtr<LButton> expander = row->GetCheckBox())
            expander->SetEnabled(inside && index + 1 < GetItemCount() && IsAncestorOf(index, index + 1));
        row->SetIndentLevel(inside ? static_cast<std::uint32_t>(GetItemLevel(index)) : 0u);
    }
    return result;
}

// --- Expanders ----------------------------------------------------------------------------

NHRESULT LTreeView::OnExpander(NotificationDistributorRCPtr distributor, bool valueChanged)
{
    auto* expander = dynamic_cast<LControl*>(distributor.Get());
    // Without the test of mBinding, giving a row to another entry would be taken for the user
    // opening or closing that entry.
    if (expander == nullptr || mBinding)
        return 1;
    const std::int32_t index = GetItemIndexOfControl(expander->GetParent().Get());
    if (index < 0 || index >= static_cast<std::int32_t>(GetItemCount()))
        return 1;
    // Selecting and notifying may run code that drops the last outside reference; this one keeps
    // the box alive until the return.
    const RCPtr<LControl> hold(this);
    const double value = expander->GetValue();
    RCPtr<LIndexedDataWithValueParam> param(new LIndexedDataWithValueParam(nullptr, index, value));
    TreeItemEntry& entry = mTreeEntries[static_cast<std::uint32_t>(index)];
    const bool expanded = value >= 0.5;
    // A value change that repeats the recorded state leaves the count alone, so an entry that is
    // already open isn't counted twice.
    if (valueChanged && (entry.checked != 0) != expanded)
        mCheckedCount += expanded ? 1 : -1;
    entry.checked = expanded ? 1 : 0;
    UpdateSubtreeVisibility(static_cast<std::uint32_t>(index));
    RefreshAfterTreeChange(static_cast<std::uint32_t>(index));
    SetSelection(index, index, !mMultiSelect);
    // Listeners hear of it last, once the flag, the rows and the selection have been updated, and
    // get the index and value as read on arrival.
    Notify(valueChanged ? u"NID_ITEM_CHECK_CHANGE" : u"NID_ITEM_CHECKBOX_CLICKED",
           RCPtr<LRefCountedObject>(param.Get()));
    return 1;
}

NHRESULT LTreeView::OnExpanderValueChanged(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    return OnExpander(distributor, true);
}

NHRESULT LTreeView::OnExpanderClicked(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    return OnExpander(distributor, false);
}

} // namespace KW
