// How a list ends the edit of a row before the row stands for another item,
// and where the keyboard focus goes then.

#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Utilities/Storage/LHolder.h"

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace KW {

namespace {

// The table whose column the list is, or null.
LMultiColumnListBox* TableOf(LListBox& list)
{
    auto* table = dynamic_cast<LMultiColumnListBox*>(list.GetParent().Get());
    return table != nullptr && table->IsColumn(&list) ? table : nullptr;
}

WideString TextOfData(const RCPtr<LTaggableObject>& data)
{
    return data ? data->ToString() : WideString();
}

// Changes each marked item still in use.
template <class Change>
void ForEachMark(std::vector<std::weak_ptr<LListBox::ItemMark::Followed>>& marks, const Change& change)
{
    for (const std::weak_ptr<LListBox::ItemMark::Followed>& each : marks)
        if (const std::shared_ptr<LListBox::ItemMark::Followed> item = each.lock())
            change(*item);
}

} // namespace

LListBoxItem* LListBox::FindFocusedRow(LListBox*& owner, std::int32_t& item)
{
    owner = nullptr;
    item = -1;
    // Asked at every change of an item: the flags say at once whether the
    // focus is anywhere inside.
    LMultiColumnListBox* table = TableOf(*this);
    if (!(table != nullptr ? table->ContainsFocus() : ContainsFocus()))
        return nullptr;
    const RCPtr<LRootWindow>& root = GetRootWindow();
    if (!root)
        return nullptr;
    const RCPtr<LControl> focused = root->GetFocusedControl();
    // From the focused control up: a combo box editor's own list has rows
    // too, which belong to no list of this table.
    for (LControl* at = focused.Get(); at != nullptr; at = at->GetParent().Get()) {
        auto* row = dynamic_cast<LListBoxItem*>(at);
        auto* list = row != nullptr ? dynamic_cast<LListBox*>(row->GetParent().Get()) : nullptr;
        if (list == nullptr || (list != this && (table == nullptr || TableOf(*list) != table)))
            continue;
        const std::int32_t shown = list->GetItemIndexOfControl(row);
        if (shown < 0)
            continue;
        if (row->IsEndingEdit() || !row->HoldsFocus())
            return nullptr;
        owner = list;
        item = shown;
        return row;
    }
    return nullptr;
}

std::int32_t LListBox::GetEditingItem()
{
    LListBox* owner = nullptr;
    std::int32_t item = -1;
    return FindFocusedRow(owner, item) != nullptr ? item : -1;
}

bool LListBox::EndRowEdit(EditEnd how)
{
    LListBox* owner = nullptr;
    std::int32_t item = -1;
    LListBoxItem* found = FindFocusedRow(owner, item);
    if (found == nullptr)
        return false;
    const RCPtr<LControl> hold(this);
    const RCPtr<LListBoxItem> row(found);
    const RCPtr<LListBox> list(owner);
    RCPtr<LListBox> home = list;
    if (LMultiColumnListBox* table = TableOf(*list))
        if (const RCPtr<LListBox> first = table->GetColumn(0))
            home = first;
    const auto end = [&] {
        // What the edit sets off (the owner filling the list again) finds
        // the row ending its edit and leaves it alone.
        struct Ending {
            LListBoxItem& row;
            explicit Ending(LListBoxItem& r) : row(r) { row.SetEndingEdit(true); }
            ~Ending() { row.SetEndingEdit(false); }
        } ending(*row);
        if (how != EditEnd::Quiet) {
            // The editor lets the focus go as to any other control: a text
            // box validates what was typed, and the row reports the edit
            // while it still shows its item.
            home->TakeFocusItself();
            if (!row->HoldsFocus())
                return true;
            if (how == EditEnd::Ask)
                return false;
        }
        row->CloseEditorUnheard([&home] { home->TakeFocusItself(); });
        return !row->HoldsFocus();
    };
    const bool ended = end();
    if (ended)
        list->NoteRowEditEnded(*row);
    return ended;
}

void LListBox::NoteRowEditEnded(LListBoxItem& row)
{
    const RCPtr<LControl> hold(this);
    Notify(u"NID_ITEM_EDIT_ENDED", RCPtr<LRefCountedObject>(new LHolder<int>(GetItemIndexOfControl(&row))));
}

KWRESULT LListBox::EndHeldEdit(EditEnd how)
{
    if (GetEditingItem() < 0)
        return 1;
    return EndRowEdit(how) ? 0 : E_FAIL;
}

LListBox::ItemMark LListBox::MarkItem(std::uint32_t index)
{
    ItemMark mark;
    mark.index = index;
    mark.followed = std::make_shared<ItemMark::Followed>();
    if (index < GetItemCount()) {
        mark.followed->index = index;
        mark.followed->data = EntryAt(index).data;
        mark.followed->text = TextOfData(mark.followed->data);
    }
    // Marks no longer in use are dropped as new ones come.
    std::erase_if(mMarks, [](const std::weak_ptr<ItemMark::Followed>& each) { return each.expired(); });
    mMarks.push_back(mark.followed);
    return mark;
}

std::int32_t LListBox::FindMarkedItem(const ItemMark& mark)
{
    if (!mark.followed)
        return -1;
    const ItemMark::Followed& item = *mark.followed;
    const std::uint32_t count = GetItemCount();
    const bool followed = item.index >= 0 && item.index < static_cast<std::int64_t>(count);
    if (!item.data)
        return followed ? static_cast<std::int32_t>(item.index) : -1;
    if (followed && EntryAt(static_cast<std::uint32_t>(item.index)).data.Get() == item.data.Get())
        return static_cast<std::int32_t>(item.index);
    const std::uint32_t from = followed ? static_cast<std::uint32_t>(item.index) : mark.index;
    const auto nearest = [&](const auto& matches) {
        std::int32_t best = -1;
        std::uint32_t bestDistance = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!matches(EntryAt(i)))
                continue;
            const std::uint32_t distance = i > from ? i - from : from - i;
            if (best < 0 || distance < bestDistance) {
                best = static_cast<std::int32_t>(i);
                bestDistance = distance;
            }
        }
        return best;
    };
    const std::int32_t byData =
        nearest([&](const ListItemEntry& entry) { return entry.data.Get() == item.data.Get(); });
    // An item the list's own removal took is gone: another of its text is
    // another item.
    if (byData >= 0 || !item.replaced || item.index < 0)
        return byData;
    return nearest([&](const ListItemEntry& entry) { return entry.data && TextOfData(entry.data) == item.text; });
}

void LListBox::NoteItemInserted(std::uint32_t index)
{
    ForEachMark(mMarks, [index](ItemMark::Followed& item) {
        if (item.index >= static_cast<std::int64_t>(index))
            ++item.index;
    });
}

void LListBox::NoteItemsErased(std::uint32_t index, std::uint32_t count)
{
    if (count == 0)
        return;
    ForEachMark(mMarks, [index, count](ItemMark::Followed& item) {
        if (item.index < static_cast<std::int64_t>(index))
            return;
        item.index = item.index < static_cast<std::int64_t>(index) + count ? -1 : item.index - count;
    });
}

void LListBox::NoteItemsSwapped(std::uint32_t a, std::uint32_t b)
{
    ForEachMark(mMarks, [a, b](ItemMark::Followed& item) {
        if (item.index == a)
            item.index = b;
        else if (item.index == b)
            item.index = a;
    });
}

void LListBox::NoteItemsMoved(const std::vector<std::uint32_t>& sourceOfEach)
{
    std::vector<std::int64_t> to(sourceOfEach.size(), -1);
    for (std::size_t i = 0; i < sourceOfEach.size(); ++i)
        if (sourceOfEach[i] < to.size())
            to[sourceOfEach[i]] = static_cast<std::int64_t>(i);
    ForEachMark(mMarks, [&to](ItemMark::Followed& item) {
        if (item.index >= 0 && item.index < static_cast<std::int64_t>(to.size()))
            item.index = to[static_cast<std::size_t>(item.index)];
    });
}

void LListBox::NoteItemReplaced(std::uint32_t index, const RCPtr<LTaggableObject>& data, bool sameItem)
{
    if (index >= GetItemCount())
        return;
    const RCPtr<LTaggableObject>& old = EntryAt(index).data;
    if (old.Get() == data.Get())
        return;
    ForEachMark(mMarks, [&](ItemMark::Followed& item) {
        // An edit gives its own item a new value, which then tells it; the
        // other items keep their objects.
        if (sameItem) {
            if (item.index == index && item.data.Get() == old.Get()) {
                item.data = data;
                item.text = TextOfData(data);
            }
            return;
        }
        item.replaced = true;
    });
}

std::int32_t LListBox::EndRowEditAtOrAfter(std::uint32_t index)
{
    LListBox* owner = nullptr;
    std::int32_t item = -1;
    if (FindFocusedRow(owner, item) == nullptr || item < 0 || index > static_cast<std::uint32_t>(item))
        return static_cast<std::int32_t>(index);
    const ItemMark mark = MarkItem(index);
    EndRowEdit(EditEnd::Force);
    return FindMarkedItem(mark);
}

std::int32_t LListBox::EndRowEditForData(std::uint32_t index, const RCPtr<LTaggableObject>& data)
{
    LListBox* owner = nullptr;
    std::int32_t item = -1;
    if (FindFocusedRow(owner, item) == nullptr || item < 0 || static_cast<std::uint32_t>(item) != index ||
        index >= GetItemCount())
        return static_cast<std::int32_t>(index);
    // The same text in another object is the same item (a refill).
    if (TextOfData(EntryAt(index).data) == TextOfData(data))
        return static_cast<std::int32_t>(index);
    const ItemMark mark = MarkItem(index);
    EndRowEdit(EditEnd::Force);
    return FindMarkedItem(mark);
}

bool LListBox::EndRowEditBeforeSwap(std::uint32_t& a, std::uint32_t& b)
{
    if (mSortingRange)
        return true;
    LListBox* owner = nullptr;
    std::int32_t item = -1;
    if (FindFocusedRow(owner, item) == nullptr || item < 0 ||
        (static_cast<std::uint32_t>(item) != a && static_cast<std::uint32_t>(item) != b))
        return true;
    const RCPtr<LControl> hold(this);
    const ItemMark first = MarkItem(a);
    const ItemMark second = MarkItem(b);
    EndRowEdit(EditEnd::Force);
    const std::int32_t at = FindMarkedItem(first);
    const std::int32_t other = FindMarkedItem(second);
    if (at < 0 || other < 0)
        return false;
    a = static_cast<std::uint32_t>(at);
    b = static_cast<std::uint32_t>(other);
    return true;
}

void LListBox::RebindSwapped(std::uint32_t a, std::uint32_t b)
{
    if (mSortingRange)
        return;
    for (const std::uint32_t index : {a, b}) {
        std::int32_t position = -1;
        BindItemControl(index, position);
    }
}

bool LListBox::MayScrollTo(const PointT<double>& offset)
{
    if (offset.y == mScrollOffset.y || mRowHeight <= 0 || TopItemAt(offset.y) == mTopItem)
        return true;
    LListBox* owner = nullptr;
    std::int32_t item = -1;
    if (FindFocusedRow(owner, item) == nullptr)
        return true;
    const RCPtr<LControl> hold(this);
    const PointT<double> before = mScrollOffset;
    if (!EndRowEdit(EditEnd::Ask))
        return false;
    // The owner hearing the edit may have moved the view: that move stands.
    return mScrollOffset.x == before.x && mScrollOffset.y == before.y;
}

namespace {

// The columns whose cells make the list's items: its table's, or the list
// alone.
std::vector<RCPtr<LListBox>> ColumnsOf(LListBox& list)
{
    std::vector<RCPtr<LListBox>> columns;
    if (LMultiColumnListBox* table = TableOf(list)) {
        for (std::uint32_t k = 0; k < table->GetColumnCount(); ++k)
            columns.push_back(table->GetColumn(k));
    } else {
        columns.emplace_back(&list);
    }
    return columns;
}

// An item as its row showed it: in each column its data object and its
// text. The edited cell's are left out when the item is the edited one,
// whose edit's end gives that cell another object and text.
class ShownItem {
public:
    ShownItem(LListBox& list, const LListBox* editedColumn, std::uint32_t item, bool edited)
        : mColumns(ColumnsOf(list)), mItem(item)
    {
        mHeld.resize(mColumns.size());
        for (std::size_t k = 0; k < mColumns.size(); ++k) {
            mSkipped.push_back(edited && mColumns[k].Get() == editedColumn);
            const RCPtr<LTaggableObject> data = mColumns[k]->GetItemData(item);
            mTexts.push_back(mSkipped[k] ? WideString() : TextOfData(data));
            mHeld[k] = mSkipped[k] ? RCPtr<LTaggableObject>() : data;
            // Every object that stood in the column, held so that no new
            // object takes its place in memory: a text that matches in one
            // of those belongs to another item that stood beside it.
            const std::uint32_t count = mColumns[k]->GetItemCount();
            for (std::uint32_t i = 0; i < count; ++i) {
                if (RCPtr<LTaggableObject> each = mColumns[k]->GetItemData(i)) {
                    mStood.insert(each.Get());
                    mStoodHeld.push_back(std::move(each));
                }
            }
        }
    }

    // Where the item is now in the list. It is followed by its objects;
    // only where the owner replaced them is it told by its texts: where it
    // was, else among the selected items, else the nearest. Another item
    // of the same texts that stood beside it is never taken for it. -1
    // when none is the item.
    std::int32_t FindIn(LListBox& list) const
    {
        const std::uint32_t count = list.GetItemCount();
        const auto distance = [this](std::uint32_t i) { return i > mItem ? i - mItem : mItem - i; };
        std::int32_t found = -1;
        for (std::uint32_t i = 0; i < count; ++i)
            if (HeldAt(i) && (found < 0 || distance(i) < distance(static_cast<std::uint32_t>(found))))
                found = static_cast<std::int32_t>(i);
        if (found >= 0)
            return found;
        if (TextsAt(mItem))
            return static_cast<std::int32_t>(mItem);
        for (const std::uint32_t selected : list.GetSelectedIndices())
            if (TextsAt(selected))
                return static_cast<std::int32_t>(selected);
        for (std::uint32_t d = 1; d <= count; ++d) {
            if (mItem >= d && TextsAt(mItem - d))
                return static_cast<std::int32_t>(mItem - d);
            if (TextsAt(mItem + d))
                return static_cast<std::int32_t>(mItem + d);
        }
        return -1;
    }

private:
    // The item's data objects stand at that index in every column.
    bool HeldAt(std::uint32_t at) const
    {
        bool any = false;
        for (std::size_t k = 0; k < mColumns.size(); ++k) {
            if (mSkipped[k])
                continue;
            if (!mHeld[k] || at >= mColumns[k]->GetItemCount() || mColumns[k]->GetItemData(at).Get() != mHeld[k].Get())
                return false;
            any = true;
        }
        return any;
    }
    // The item's texts stand at that index in objects the owner put there
    // anew: the owner replaced the item's objects with others of its texts.
    bool TextsAt(std::uint32_t at) const
    {
        bool renewed = false;
        for (std::size_t k = 0; k < mColumns.size(); ++k) {
            if (mSkipped[k])
                continue;
            if (at >= mColumns[k]->GetItemCount())
                return false;
            const RCPtr<LTaggableObject> data = mColumns[k]->GetItemData(at);
            if (TextOfData(data) != mTexts[k])
                return false;
            renewed = renewed || !data || mStood.count(data.Get()) == 0;
        }
        return renewed;
    }

    std::vector<RCPtr<LListBox>> mColumns;
    std::uint32_t mItem;
    std::vector<bool> mSkipped;
    std::vector<RCPtr<LTaggableObject>> mHeld;
    std::vector<WideString> mTexts;
    std::unordered_set<const LTaggableObject*> mStood;
    std::vector<RCPtr<LTaggableObject>> mStoodHeld;
};

} // namespace

RCPtr<LListBoxItem> LListBox::PressTarget(LListBoxItem* row, const LMouseButtonParam& event)
{
    const RCPtr<LListBoxItem> pressed(row);
    LListBox* editingList = nullptr;
    std::int32_t editing = -1;
    LListBoxItem* editingRow = FindFocusedRow(editingList, editing);
    const std::int32_t item = GetItemIndexOfControl(row);
    if (editingRow == nullptr || editingRow == row || mDropDownMode || item < 0 ||
        item >= static_cast<std::int32_t>(GetItemCount()))
        return pressed;
    const RCPtr<LControl> hold(this);
    const ShownItem wanted(*this, editingList, static_cast<std::uint32_t>(item),
                           editingList != nullptr && item == editing);
    if (event.mButton == 1 && !mMultiSelect)
        SetSelection(item, item, true);
    if (!EndRowEdit(EditEnd::Ask))
        return pressed;
    const std::int32_t found = wanted.FindIn(*this);
    if (found < 0)
        return nullptr;
    if (GetItemIndexOfControl(row) == found)
        return pressed;
    // The table's first column moves every column with it.
    LMultiColumnListBox* table = TableOf(*this);
    const RCPtr<LListBox> scroller = table != nullptr ? table->GetColumn(0) : RCPtr<LListBox>(this);
    if (scroller)
        scroller->EnsureItemVisible(static_cast<std::uint32_t>(found));
    const std::int32_t k = GetItemControlIndex(static_cast<std::uint32_t>(found));
    return k >= 0 ? GetItemControl(k) : nullptr;
}

std::function<std::int32_t()> LListBox::FollowShownItem(std::uint32_t index)
{
    if (index >= GetItemCount())
        return [] { return -1; };
    auto shown = std::make_shared<const ShownItem>(*this, nullptr, index, false);
    const RCPtr<LListBox> list(this);
    return [shown, list] { return shown->FindIn(*list); };
}

bool LListBox::FocusItemRow(std::uint32_t index)
{
    if (index >= GetItemCount())
        return false;
    const RCPtr<LControl> hold(this);
    // The table's first column moves every column with it.
    LMultiColumnListBox* table = TableOf(*this);
    const RCPtr<LListBox> scroller = table != nullptr ? table->GetColumn(0) : RCPtr<LListBox>(this);
    if (scroller)
        scroller->EnsureItemVisible(index);
    const std::int32_t k = GetItemControlIndex(index);
    const RCPtr<LListBoxItem> row = k >= 0 ? GetItemControl(k) : nullptr;
    if (!row || !row->HasEditor())
        return false;
    if (mRowsHeldBack)
        RequestFocus(row.Get());
    else
        row->SetFocus(true);
    return row->HoldsFocus();
}

void LListBox::SelectTabbedItem()
{
    LListBox* owner = nullptr;
    std::int32_t item = -1;
    LListBoxItem* row = FindFocusedRow(owner, item);
    if (row == nullptr || owner == nullptr || !owner->mTabSelectsEditedItem || !row->IsEditorShowing() ||
        item >= static_cast<std::int32_t>(owner->GetItemCount()))
        return;
    const RCPtr<LControl> hold(owner);
    owner->SetSelection(item, item, true);
}

void LListBox::TakeFocusItself()
{
    const RCPtr<LControl> hold(this);
    LListBoxItem* focused = nullptr;
    bool anyFocusable = false;
    for (LListBoxItem* row : mItemControls) {
        anyFocusable = anyFocusable || !row->IsNotFocusable(false);
        if (row->HoldsFocus())
            focused = row;
    }
    // A list leads the focus to its first focusable row, whose editor would
    // open: its rows step aside first, the focused one last, which hands the
    // focus to the list when it holds it itself.
    if (anyFocusable) {
        mRowsHeldBack = true;
        const std::vector<LListBoxItem*> rows = mItemControls;
        for (LListBoxItem* row : rows)
            if (row != focused)
                row->SetNotFocusable(true);
        if (focused != nullptr) {
            const RCPtr<LControl> holdRow(focused);
            focused->SetNotFocusable(true);
        }
    }
    if (!mHasFocus)
        SetFocus(true);
    if (!mHasFocus)
        ReleaseHeldRows(nullptr);
}

void LListBox::ReleaseHeldRows(LListBoxItem* first)
{
    if (!mRowsHeldBack)
        return;
    mRowsHeldBack = false;
    const RCPtr<LControl> hold(this);
    // While the list holds the focus, a row that may take it again takes it.
    if (first != nullptr)
        first->SetNotFocusable(!first->HasEditor());
    // The row taking the focus shows its editor, which may add rows.
    const std::vector<LListBoxItem*> rows = mItemControls;
    for (LListBoxItem* row : rows)
        if (row != first)
            row->SetNotFocusable(!row->HasEditor());
}

KWRESULT LListBox::RequestFocus(LControl* requester)
{
    if (mRowsHeldBack && requester != nullptr) {
        for (LListBoxItem* row : mItemControls) {
            if (row != requester || !row->HasEditor())
                continue;
            const RCPtr<LControl> hold(row);
            ReleaseHeldRows(row);
            if (!row->HoldsFocus())
                row->SetFocus(true);
            return 0;
        }
    }
    return LScrollView::RequestFocus(requester);
}

} // namespace KW
