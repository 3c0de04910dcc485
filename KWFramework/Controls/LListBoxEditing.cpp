// How a list ends the edit of a row before the row stands for another item,
// and where the keyboard focus goes then.

#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"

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

bool LListBox::EndRowEdit()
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
    // The editor lets the focus go as to any other control: a text box
    // validates what was typed, and the row reports the edit while it still
    // shows its item. What the report sets off (the owner filling the list
    // again) finds the row ending its edit and leaves it alone.
    row->SetEndingEdit(true);
    try {
        home->TakeFocusItself();
    } catch (...) {
        row->SetEndingEdit(false);
        throw;
    }
    row->SetEndingEdit(false);
    return true;
}

void LListBox::EndRowEditAtOrAfter(std::uint32_t index)
{
    LListBox* owner = nullptr;
    std::int32_t item = -1;
    if (FindFocusedRow(owner, item) != nullptr && item >= 0 && index <= static_cast<std::uint32_t>(item))
        EndRowEdit();
}

void LListBox::EndRowEditForData(std::uint32_t index, const RCPtr<LTaggableObject>& data)
{
    LListBox* owner = nullptr;
    std::int32_t item = -1;
    if (FindFocusedRow(owner, item) == nullptr || item < 0 || static_cast<std::uint32_t>(item) != index ||
        index >= GetItemCount())
        return;
    // The same text in another object is the same item (a refill).
    if (!(TextOfData(EntryAt(index).data) == TextOfData(data)))
        EndRowEdit();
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
