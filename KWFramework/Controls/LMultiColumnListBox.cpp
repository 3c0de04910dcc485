/*
 * Makes several list boxes side by side act as one table, with rows, scroll offset, selection and
 * hover kept in step. Calls that change rows first end a cell edit they would disturb and then go
 * through the columns from the last to the first. What a column reports comes back through the
 * notification handler, is copied to the other columns and, for item events and selection, passed
 * on to the owner under the same name. The first column is the reference for row count, row
 * height, caret and vertical offset. A sort computes one order of rows and applies it to every
 * column.
 */
#include "KWFramework/Controls/LMultiColumnListBox.h"

#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LItemConditionsParam.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Notification/CAutoNotificationDisabler.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Utilities/Storage/LHolder.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

namespace KW {

namespace {

// Handed out by reference when there are no columns, so it has to outlive the call.
const std::vector<std::uint32_t> kNoIndices;

// Changes only the docked flag of the vertical axis and writes the rest of the placement back as
// read. A control whose placement cannot be read is left as it is.
void DockVertically(LControl& control)
{
    PositionSpec position;
    SizeSpec size;
    if (control.GetAxisPlacement(1, position, size) < 0)
        return;
    position.docked = true;
    control.SetAxisPlacement(1, position, size);
}

} // namespace

WideString LMultiColumnListBox::SIndexToString(const int& value)
{
    return WideString::Format(u"%d", value);
}

LMultiColumnListBox::LMultiColumnListBox(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name)
{
}

LMultiColumnListBox::~LMultiColumnListBox()
{
    mSortAscending.clear();
    mHeaderButtons.clear();
    mColumns.clear();
    mNotificationHandlerRCPtr = nullptr;
}

// --- Creation ---------------------------------------------------------------------------

KWRESULT LMultiColumnListBox::Initialize()
{
    const KWRESULT result = LPanel::Initialize();
    // Made before the base class's result is looked at, so the handler exists even when
    // initialization ends early. ScrollRenderCache tests for it all the same and leaves the work
    // to the base class while it is null.
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    if (result < 0)
        return result;
    const RCPtr<LControl> hold(this);
    // Columns are numbered from 1 and the search stops at the first missing number: with 1, 2 and
    // 4 in the layout the table has two columns. Column k is thus mColumns[k - 1], which
    // OnChildInvalidated relies on when it builds the last column's name.
    for (std::int32_t k = 1;; ++k) {
        const RCPtr<LListBox> column = FindChildAs<LListBox>(this, WideString::Format(u"listboxNoScroll%d", k));
        if (!column)
            break;
        mColumns.push_back(column);
        const RCPtr<LNotificationDistributor> source(column.Get());
        mNotificationHandlerRCPtr->RegisterForNotification(&LMultiColumnListBox::OnColumnItemHoverChange, source,
                                                           u"NID_ITEM_HOVER_CONDITION_CHANGE");
        mNotificationHandlerRCPtr->RegisterForNotification(&LMultiColumnListBox::OnColumnSelectionChange, source,
                                                           u"NID_SELECTION_CHANGE");
        mNotificationHandlerRCPtr->RegisterForNotification(&LMultiColumnListBox::OnColumnItemActivated, source,
                                                           u"NID_ITEM_ACTIVATED");
        mNotificationHandlerRCPtr->RegisterForNotification(&LMultiColumnListBox::OnColumnItemDoubleClicked, source,
                                                           u"NID_ITEM_DOUBLE_CLICKED");
        mNotificationHandlerRCPtr->RegisterForNotification(&LMultiColumnListBox::OnColumnItemRightClick, source,
                                                           u"NID_ITEM_RIGHT_CLICK");
        mNotificationHandlerRCPtr->RegisterForNotification(&LMultiColumnListBox::OnColumnItemEdited, source,
                                                           u"NID_ITEM_EDITED");
        // Only the first column is heard for scrolling and extent. The others are scrolled by the
        // table, and hearing them too would bring its own changes back to it.
        if (k == 1) {
            mNotificationHandlerRCPtr->RegisterForNotification(&LMultiColumnListBox::OnFirstColumnScrollOffsetChange,
                                                               source, u"NID_SCROLL_OFFSET_CHANGE");
            mNotificationHandlerRCPtr->RegisterForNotification(&LMultiColumnListBox::OnFirstColumnExtentChange,
                                                               source, u"NID_CLIENT_EXTENT_CHANGE");
        }
        DockVertically(*column);
    }
    // Headers are searched separately, so their number may differ from the number of columns;
    // OnHeaderClick works with the smaller of the two.
    for (std::int32_t k = 1;; ++k) {
        const RCPtr<LButton> button = FindChildAs<LButton>(this, WideString::Format(u"buttonColumnHeader%d", k));
        if (!button)
            break;
        mHeaderButtons.push_back(button);
        mNotificationHandlerRCPtr->RegisterForNotification(&LMultiColumnListBox::OnHeaderClick,
                                                           RCPtr<LNotificationDistributor>(button.Get()),
                                                           u"NID_LEFT_CLICK");
        DockVertically(*button);
    }
    mSortAscending.assign(mColumns.size(), true);
    // The table scrolls by whole rows; its extent is set here, not taken
    // from the children.
    SetAutoClientExtent(0, 0, 0);
    // A provisional row height, replaced in OnCreated by that of the first column.
    SetRowScrolling(true, LScrollView::mRowHeight);
    return result;
}

KWRESULT LMultiColumnListBox::OnCreated()
{
    LPanel::OnCreated();
    if (mColumns.empty())
        return 0;
    const RCPtr<LControl> hold(this);
    // A later column takes the focus only when its rows carry an editor.
    bool anyEditable = false;
    for (std::size_t k = mColumns.size(); k-- > 1;) {
        const bool editable = mColumns[k]->IsEditable();
        mColumns[k]->SetNotFocusable(!editable);
        anyEditable = anyEditable || editable;
    }
    // Once a later column can be edited, the first one has to accept the focus too, as
    // RequestFocus tries to hand it the requests of the other columns.
    if (anyEditable)
        mColumns[0]->SetNotFocusable(false);
    SetRowScrolling(true, mColumns[0]->GetRowHeight());
    UpdateScrollBarRanges();
    FitColumnSizeLimits();
    UpdateClientExtent();
    return 0;
}

// Only a vertical move needs the first column's consent; a purely horizontal one is allowed at
// once. Asking can run the owner's code, which is why the table's offset is noted before the
// question and compared after it.
bool LMultiColumnListBox::MayScrollTo(const PointT<double>& offset)
{
    if (mColumns.empty() || offset.y == mScrollOffset.y)
        return true;
    const RCPtr<LControl> hold(this);
    const RCPtr<LListBox> first = mColumns.front();
    const PointT<double> before = mScrollOffset;
    if (!first->MayScrollTo({first->GetScrollOffset().x, offset.y}))
        return false;
    // The owner hearing an edit's end may have moved the table: that stands.
    return mScrollOffset.x == before.x && mScrollOffset.y == before.y;
}

KWRESULT LMultiColumnListBox::RequestFocus(LControl* requester)
{
    // A press on a row of a later column that takes no focus gives the keys
    // to the table as a press on the first column does: the first column
    // takes them, and the moving keys go from the pressed row.
    if (requester != nullptr && !mColumns.empty() && requester != mColumns.front().Get()) {
        for (const RCPtr<LListBox>& column : mColumns) {
            if (column.Get() != requester)
                continue;
            const RCPtr<LControl> hold(this);
            const RCPtr<LListBox> first = mColumns.front();
            // A successful SetFocus is not enough: the focus must really be on the first column or
            // inside it. Otherwise the base class handles the request.
            if (!first->IsNotFocusable(true) && first->SetFocus(true) >= 0 && (first->HasFocus() || first->ContainsFocus()))
                return 0;
            break;
        }
    }
    return LPanel::RequestFocus(requester);
}

// Rewrites size limits whose absolute part is 0. Such a maximum loses its relative part, and such
// a vertical minimum becomes one row height. With rows 18 high, a vertical minimum of 0 becomes
// 18, while a maximum of 300 is written back unchanged. Limits that cannot be read are skipped.
void LMultiColumnListBox::FitColumnSizeLimits()
{
    for (std::size_t k = mColumns.size(); k-- > 0;) {
        LListBox& column = *mColumns[k];
        SizeLimitSpec minimum;
        SizeLimitSpec maximum;
        if (column.GetAxisSizeLimits(0, minimum, maximum) >= 0 && maximum.absOffset == 0.0) {
            maximum.relOffset = 0.0f;
            maximum.absOffset = 0.0;
            column.SetAxisSizeLimits(0, minimum, maximum);
        }
        if (column.GetAxisSizeLimits(1, minimum, maximum) >= 0 &&
            (minimum.absOffset == 0.0 || maximum.absOffset == 0.0)) {
            if (minimum.absOffset == 0.0) {
                minimum.relOffset = 0.0f;
                minimum.absOffset = column.GetRowHeight();
            }
            if (maximum.absOffset == 0.0) {
                maximum.relOffset = 0.0f;
                maximum.absOffset = 0.0;
            }
            column.SetAxisSizeLimits(1, minimum, maximum);
        }
    }
}

// --- Geometry ---------------------------------------------------------------------------

KWRESULT LMultiColumnListBox::UpdateClientExtent()
{
    if (mColumns.empty())
        return 1;
    // The table is as wide as the right edge of its last column and as high as the first column's
    // content. A last column at x = 200 with a width of 80 gives 280.
    const RectT<double>& last = mColumns.back()->GetBounds();
    return SetClientExtent(last.x + last.width, mColumns.front()->GetClientExtent().y);
}

// The part of the table in which rows show: it starts where the first column starts, takes its
// width from the box less the scroll bar, and its height from the first column.
RectT<double> LMultiColumnListBox::GetClientRect()
{
    if (mColumns.empty())
        return {0.0, 0.0, 0.0, 0.0};
    const RectT<double>& first = mColumns.front()->GetBounds();
    const double width = GetLookClientRect(-1).width - GetScrollBarBreadths().x;
    return {first.x, first.y, width, mColumns.front()->GetLookClientRect(-1).height};
}

void LMultiColumnListBox::OnChildInvalidated(LControl* child)
{
    // Only the last column's changes can change the table's width.
    if (child == nullptr || mColumns.empty())
        return;
    // The last column's name follows from the count, because Initialize accepts no gap in the
    // numbers: with three columns it is listboxNoScroll3.
    if (child->GetName() == WideString::Format(u"listboxNoScroll%d", static_cast<std::int32_t>(mColumns.size())))
        UpdateClientExtent();
}

void LMultiColumnListBox::ScrollRenderCache(const PointT<double>& oldOffset, const PointT<double>& newOffset)
{
    if (mColumns.empty() || !mNotificationHandlerRCPtr) {
        LPanel::ScrollRenderCache(oldOffset, newOffset);
        return;
    }
    const RCPtr<LControl> hold(this);
    const RCPtr<LNotificationDistributor> first(mColumns.front().Get());
    // Every column shows the rows the table shows when this ends: what a
    // column's scroll sets off (an edit's end, its owner filling the table
    // again and bringing a row into view) may move the table meanwhile.
    auto scrollColumns = [&]() {
        // mScrollOffset is read afresh for each column. If the table goes to 40 and the first
        // column's scroll makes the owner move it to 60, the later columns go to 60 at once and
        // the second pass brings the first one there. Two passes are the limit, so a column that
        // cannot reach the offset does not keep the loop running.
        for (int pass = 0; pass < 2; ++pass) {
            for (const RCPtr<LListBox>& column : mColumns)
                column->SetScrollOffset({column->GetScrollOffset().x, mScrollOffset.y});
            bool inStep = true;
            for (const RCPtr<LListBox>& column : mColumns)
                inStep = inStep && column->GetScrollOffset().y == mScrollOffset.y;
            if (inStep)
                break;
        }
        // Passes the offset in force now, since newOffset is out of date when the table moved
        // meanwhile.
        LPanel::ScrollRenderCache(oldOffset, mScrollOffset);
    };
    // Muted because OnFirstColumnScrollOffsetChange would answer the first column's move by
    // scrolling the table again from within its own scroll.
    if (mNotificationHandlerRCPtr->IsRegisteredForNotification(first, u"NID_SCROLL_OFFSET_CHANGE")) {
        CAutoNotificationDisabler<LMultiColumnListBox> mute(mNotificationHandlerRCPtr, first,
                                                           u"NID_SCROLL_OFFSET_CHANGE");
        scrollColumns();
    } else {
        scrollColumns();
    }
}

// --- Rows -----------------------------------------------------------------------------------

std::int32_t LMultiColumnListBox::EndEditBefore(std::uint32_t row, RowsTouched touched, const RowData* data)
{
    // Ends an open cell edit that a change at this row would disturb and answers where the row is
    // afterwards, or a negative number when it is gone. With FromRowOn, edits in this row and all
    // later ones count, because their indexes may shift: a removal at row 3 ends an edit in row 5
    // but not one in row 2. With Row, only an edit in that very row counts. There must be at least
    // one column.
    LListBox& first = *mColumns.front();
    const std::int32_t editing = first.GetEditingItem();
    if (editing < 0)
        return static_cast<std::int32_t>(row);
    const auto at = static_cast<std::uint32_t>(editing);
    if (touched == RowsTouched::FromRowOn ? at < row : at != row)
        return static_cast<std::int32_t>(row);
    // Only SetRow passes data. Texts are compared column by column, with a null item counting as
    // an empty text; if none differs, the edit stays open.
    if (data != nullptr) {
        // The same texts in other objects leave the row showing its item.
        bool same = true;
        for (std::size_t k = 0; same && k < mColumns.size() && k < data->size(); ++k) {
            const RCPtr<LTaggableObject> held = mColumns[k]->GetItemData(row);
            const RCPtr<LTaggableObject>& given = (*data)[k];
            same = (held ? held->ToString() : WideString()) == (given ? given->ToString() : WideString());
        }
        if (same)
            return static_cast<std::int32_t>(row);
    }
    // The row is marked before the edit ends, because the owner's answer to it may insert or
    // remove rows. If row 3 is marked and the owner removes row 0, the row is found again at 2. A
    // position at or past the end has no item to find, so the new row count is answered instead.
    const bool atEnd = row >= first.GetItemCount();
    const LListBox::ItemMark mark = first.MarkItem(row);
    first.EndRowEdit(LListBox::EditEnd::Force);
    if (atEnd)
        return static_cast<std::int32_t>(first.GetItemCount());
    return first.FindMarkedItem(mark);
}

KWRESULT LMultiColumnListBox::InsertRow(std::uint32_t row, const RowData& data)
{
    if (mColumns.empty())
        return E_FAIL;
    // A row equal to the count is allowed and appends. The data must hold exactly one entry for
    // each column.
    if (row > mColumns.front()->GetItemCount() || data.size() != mColumns.size())
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    // Before the row it was given, which the owner may have moved; at the
    // end when that row is gone.
    const std::int32_t at = EndEditBefore(row, RowsTouched::FromRowOn, nullptr);
    row = at < 0 ? mColumns.front()->GetItemCount() : static_cast<std::uint32_t>(at);
    KWRESULT result = 0;
    // The first column changes last, here and in the other row calls. It is the one that answers
    // GetItemCount and whose extent notification updates the table, so code that runs on its
    // change finds the later columns changed already.
    for (std::size_t k = mColumns.size(); k-- > 0;) {
        result = mColumns[k]->InsertItem(row, data[k]);
        if (result < 0)
            break;
    }
    UpdateClientExtent();
    return result;
}

KWRESULT LMultiColumnListBox::RemoveRow(std::uint32_t row)
{
    if (mColumns.empty())
        return E_FAIL;
    if (row >= mColumns.front()->GetItemCount())
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    // The owner hearing the edit's end may have removed the row already:
    // its index then names no row.
    const std::int32_t at = EndEditBefore(row, RowsTouched::FromRowOn, nullptr);
    if (at < 0)
        return E_INVALIDARG;
    row = static_cast<std::uint32_t>(at);
    KWRESULT result = 0;
    for (std::size_t k = mColumns.size(); k-- > 0;) {
        result = mColumns[k]->RemoveItem(row);
        if (result < 0)
            break;
    }
    UpdateClientExtent();
    // Success answers the number of rows left, so 0 means that the table is now empty, not merely
    // that the call worked.
    return result < 0 ? result : static_cast<KWRESULT>(mColumns.front()->GetItemCount());
}

KWRESULT LMultiColumnListBox::SetRow(std::uint32_t row, const RowData& data)
{
    if (mColumns.empty())
        return E_FAIL;
    if (row >= mColumns.front()->GetItemCount() || data.size() != mColumns.size())
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    // The new data goes along so that writing the same texts again does not close an edit the user
    // has open in this row.
    const std::int32_t at = EndEditBefore(row, RowsTouched::Row, &data);
    if (at < 0)
        return E_INVALIDARG;
    row = static_cast<std::uint32_t>(at);
    KWRESULT result = 0;
    for (std::size_t k = mColumns.size(); k-- > 0;) {
        result = mColumns[k]->SetItemData(row, data[k]);
        if (result < 0)
            break;
    }
    return result;
}

KWRESULT LMultiColumnListBox::SetRowCount(std::uint32_t count)
{
    if (mColumns.empty())
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    // The count is also the first row that goes away. Shrinking from 10 to 4 ends an edit in row 6
    // and keeps one in row 2; growing to 15 ends none. The answer is not needed, since no single
    // row is addressed.
    EndEditBefore(count, RowsTouched::FromRowOn, nullptr);
    KWRESULT result = 0;
    for (std::size_t k = mColumns.size(); k-- > 0;) {
        result = mColumns[k]->SetItemCount(count);
        if (result < 0)
            break;
    }
    UpdateClientExtent();
    return result;
}

bool LMultiColumnListBox::RemoveAllRows()
{
    if (mColumns.empty())
        return false;
    const RCPtr<LControl> hold(this);
    // From row 0 on, so an edit in any row is ended.
    EndEditBefore(0, RowsTouched::FromRowOn, nullptr);
    for (std::size_t k = mColumns.size(); k-- > 0;) {
        if (mColumns[k]->RemoveAllItems() < 0)
            return false;
    }
    return true;
}

KWRESULT LMultiColumnListBox::SetRowAlternate(std::uint32_t row, bool alternate)
{
    if (mColumns.empty())
        return E_FAIL;
    KWRESULT result = 0;
    for (std::size_t k = mColumns.size(); k-- > 0;) {
        result = mColumns[k]->SetItemAlternate(row, alternate);
        if (result < 0)
            break;
    }
    return result;
}

KWRESULT LMultiColumnListBox::SetSelection(std::int32_t first, std::int32_t last, bool exclusive)
{
    if (mColumns.empty())
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    KWRESULT result = 0;
    for (std::size_t k = mColumns.size(); k-- > 0;) {
        result = mColumns[k]->SetSelection(first, last, exclusive);
        if (result < 0)
            break;
    }
    return result;
}

std::uint32_t LMultiColumnListBox::GetItemCount() const
{
    return mColumns.empty() ? 0u : mColumns.front()->GetItemCount();
}

// Answers the caret's row, whether or not that row is selected. A caret outside the present rows
// is answered with -1.
std::int32_t LMultiColumnListBox::GetSelectedIndex() const
{
    if (mColumns.empty())
        return -1;
    const std::int32_t caret = mColumns.front()->GetCaret();
    return caret >= 0 && caret < static_cast<std::int32_t>(GetItemCount()) ? caret : -1;
}

const std::vector<std::uint32_t>& LMultiColumnListBox::GetSelectedIndices()
{
    return mColumns.empty() ? kNoIndices : mColumns.front()->GetSelectedIndices();
}

RCPtr<LTaggableObject> LMultiColumnListBox::GetItemData(std::uint32_t column, std::uint32_t row) const
{
    if (column >= mColumns.size() || row >= GetItemCount())
        return RCPtr<LTaggableObject>();
    return mColumns[column]->GetItemData(row);
}

WideString LMultiColumnListBox::GetItemText(std::uint32_t column, std::uint32_t row) const
{
    const RCPtr<LTaggableObject> data = GetItemData(column, row);
    return data ? data->ToString() : WideString();
}

std::int32_t LMultiColumnListBox::FindItemByText(const WideString& text, std::uint32_t column, bool caseSensitive) const
{
    return column < mColumns.size() ? mColumns[column]->FindItemByText(text, caseSensitive) : -1;
}

KWRESULT LMultiColumnListBox::SetColumnHeaderText(std::uint32_t column, const WideString& text)
{
    if (column >= mHeaderButtons.size())
        return E_INVALIDARG;
    mHeaderButtons[column]->SetText(text);
    return 0;
}

RCPtr<LListBox> LMultiColumnListBox::GetColumn(std::uint32_t column) const
{
    return column < mColumns.size() ? mColumns[column] : RCPtr<LListBox>();
}

bool LMultiColumnListBox::IsColumn(const LListBox* list) const
{
    return std::any_of(mColumns.begin(), mColumns.end(),
                       [list](const RCPtr<LListBox>& column) { return column.Get() == list; });
}

// Compares the columns as distributors, the type in which a handler receives its sender. A sender
// that is no column gives -1.
std::int32_t LMultiColumnListBox::ColumnOf(const LNotificationDistributor* distributor) const
{
    for (std::size_t k = mColumns.size(); k-- > 0;) {
        if (static_cast<const LNotificationDistributor*>(mColumns[k].Get()) == distributor)
            return static_cast<std::int32_t>(k);
    }
    return -1;
}

// --- Columns in step ---------------------------------------------------------------------

NHRESULT LMultiColumnListBox::ForwardItemEvent(NotificationDistributorRCPtr distributor,
                                               ConstNotificationRCPtr notification, const char16_t* id)
{
    // The owner receives the column and the row as a pair, both counted from 0: an event in row 4
    // of the second column arrives as (1, 4). A part that cannot be determined stays -1, for
    // example the row when the payload holds no number.
    RCPtr<ColumnRowParam> pair(new ColumnRowParam(-1, -1));
    if (notification) {
        if (const auto* row = dynamic_cast<const LHolder<int>*>(notification->GetPayload().Get()); row && row->Get())
            pair->second = row->GetValue();
    }
    for (std::size_t k = 0; k < mColumns.size(); ++k) {
        if (static_cast<const LNotificationDistributor*>(mColumns[k].Get()) == distributor.Get()) {
            pair->first = static_cast<int>(k);
            break;
        }
    }
    // Notify runs the owner's code, which may let go of the table; the reference keeps it alive
    // until the call returns.
    const RCPtr<LControl> hold(this);
    Notify(id, RCPtr<LRefCountedObject>(pair.Get()));
    return 1;
}

NHRESULT LMultiColumnListBox::OnColumnItemActivated(NotificationDistributorRCPtr distributor,
                                                    ConstNotificationRCPtr notification)
{
    return ForwardItemEvent(distributor, notification, u"NID_ITEM_ACTIVATED");
}

NHRESULT LMultiColumnListBox::OnColumnItemDoubleClicked(NotificationDistributorRCPtr distributor,
                                                        ConstNotificationRCPtr notification)
{
    return ForwardItemEvent(distributor, notification, u"NID_ITEM_DOUBLE_CLICKED");
}

NHRESULT LMultiColumnListBox::OnColumnItemRightClick(NotificationDistributorRCPtr distributor,
                                                     ConstNotificationRCPtr notification)
{
    return ForwardItemEvent(distributor, notification, u"NID_ITEM_RIGHT_CLICK");
}

NHRESULT LMultiColumnListBox::OnColumnItemEdited(NotificationDistributorRCPtr distributor,
                                                 ConstNotificationRCPtr notification)
{
    return ForwardItemEvent(distributor, notification, u"NID_ITEM_EDITED");
}

// Copies the sender's selection to the other columns row by row and then tells the owner once,
// when the columns agree. Rows that already match are not touched.
NHRESULT LMultiColumnListBox::OnColumnSelectionChange(NotificationDistributorRCPtr distributor,
                                                      ConstNotificationRCPtr)
{
    auto* sender = dynamic_cast<LListBox*>(distributor.Get());
    if (sender == nullptr || mColumns.empty())
        return 1;
    const RCPtr<LControl> hold(this);
    const std::int32_t s = ColumnOf(distributor.Get());
    if (s >= 0) {
        const bool multi = mColumns.front()->IsMultiSelect();
        for (std::uint32_t r = mColumns.front()->GetItemCount(); r-- > 0;) {
            const bool selected = sender->GetItemSelectionValue(r) >= 0.5;
            for (std::size_t k = mColumns.size(); k-- > 0;) {
                if (static_cast<std::int32_t>(k) == s)
                    continue;
                LListBox& column = *mColumns[k];
                if ((column.GetItemSelectionValue(r) >= 0.5) == selected)
                    continue;
                // Without muting, each copied row would come back here as a selection change of
                // the column just corrected, and the owner would be told about half-copied states.
                CAutoNotificationDisabler<LMultiColumnListBox> mute(
                    mNotificationHandlerRCPtr, RCPtr<LNotificationDistributor>(&column), u"NID_SELECTION_CHANGE");
                // The last argument makes the selection exclusive, which is right only when a
                // single row may be selected. With rows 1 and 3 selected in a multiple selection,
                // row 3 is copied first, and an exclusive selection of row 1 would drop it again.
                if (selected)
                    column.SetSelection(static_cast<std::int32_t>(r), -1, !multi);
                else
                    column.DeselectItem(r);
            }
        }
    }
    Notify(u"NID_SELECTION_CHANGE");
    return 1;
}

// Lets a whole row light up when the mouse is over one of its cells. A payload of another type or
// a negative row index is ignored.
NHRESULT LMultiColumnListBox::OnColumnItemHoverChange(NotificationDistributorRCPtr distributor,
                                                      ConstNotificationRCPtr notification)
{
    const std::int32_t s = ColumnOf(distributor.Get());
    if (s < 0)
        return 1;
    const auto* c = notification ? dynamic_cast<const LItemConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    if (c == nullptr || c->itemIndex < 0)
        return 1;
    const RCPtr<LControl> hold(this);
    const auto row = static_cast<std::uint32_t>(c->itemIndex);
    const bool was = (c->mOldConditions & kConditionHover) != 0;
    const bool now = (c->mNewConditions & kConditionHover) != 0;
    // Copies of the payload's fields: the row reuses it for its next change.
    const bool mouseOver = c->mouseOver;
    const std::int32_t look = c->lookIndex;
    for (std::size_t k = mColumns.size(); k-- > 0;) {
        if (static_cast<std::int32_t>(k) == s)
            continue;
        if (now && !was) {
            // A hover this same step forced from another column is no news.
            if (mouseOver)
                mColumns[k]->SetItemForcedHover(row, true);
        } else if (was && !now) {
            // The end of a hover takes the forced hover off the row's other cells. Unlike the
            // start, it is passed on whatever mouseOver says.
            mColumns[k]->SetItemForcedHover(row, false);
        } else if (look >= 0) {
            // The hover did not change, so only the look did; the row's other cells take the same
            // one.
            mColumns[k]->SelectItemLook(row, static_cast<std::uint32_t>(look));
        }
    }
    return 1;
}

// Lets the table follow when the first column scrolls by itself. In the other direction,
// ScrollRenderCache mutes this notification while it moves the columns, so the two do not answer
// each other in a loop.
NHRESULT LMultiColumnListBox::OnFirstColumnScrollOffsetChange(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (mColumns.empty())
        return 1;
    const RCPtr<LControl> hold(this);
    SetScrollOffset(mColumns.front()->GetScrollOffset());
    return 1;
}

NHRESULT LMultiColumnListBox::OnFirstColumnExtentChange(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (mColumns.empty())
        return 1;
    const RCPtr<LControl> hold(this);
    // The row height is read again first, because the scroll step depends on it and the new extent
    // may come from rows of another height.
    SetRowScrolling(true, mColumns.front()->GetRowHeight());
    UpdateScrollBarRanges();
    UpdateClientExtent();
    return 1;
}

NHRESULT LMultiColumnListBox::OnHeaderClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    // A header without a column of the same number sorts nothing, as indexes past the shorter list
    // are not looked at.
    const std::size_t last = std::min(mColumns.size(), mHeaderButtons.size());
    for (std::size_t k = last; k-- > 0;) {
        if (static_cast<const LNotificationDistributor*>(mHeaderButtons[k].Get()) == distributor.Get()) {
            SortBy(static_cast<std::uint32_t>(k), LListBox::EditEnd::Ask);
            break;
        }
    }
    return 1;
}

// --- Sorting ---------------------------------------------------------------------------------

namespace {

// Ties a sort key to the row it was read from. After sorting, records[r].sourceRow is the old row
// whose data belongs in row r.
struct SortRecord {
    std::uint32_t sourceRow = 0;
    WideString key;
};

int CompareSortRecords(const SortRecord& a, const SortRecord& b)
{
    // Two strings in one buffer are equal, so the comparison of their characters can be left out.
    if (a.key.UsesSameBuffer(b.key))
        return 0;
    return CompareSortKeys(a.key.GetView(), b.key.GetView());
}

// Swaps the arguments instead of using another rule, so equal keys stay equal in both directions.
int CompareSortRecordsDescending(const SortRecord& a, const SortRecord& b)
{
    return CompareSortRecords(b, a);
}

} // namespace

// Takes the box's "NID_SELECTION_CHANGE" registrations off its columns for
// the length of a sort and puts every one it took back on every exit, also
// when the sort is left by an exception.
class LMultiColumnListBox::SelectionRegistrationsOff {
public:
    // The number of exceptions in flight is noted here, so that the destructor can tell whether a
    // new one is unwinding the sort.
    explicit SelectionRegistrationsOff(LMultiColumnListBox& box) : mBox(box), mUncaught(std::uncaught_exceptions()) {}
    SelectionRegistrationsOff(const SelectionRegistrationsOff&) = delete;
    SelectionRegistrationsOff& operator=(const SelectionRegistrationsOff&) = delete;
    // Destructors are noexcept by default, and a throw from one would end the program; hence
    // noexcept(false). It throws only when no further exception is in flight, since a second one
    // during unwinding would end the program too.
    ~SelectionRegistrationsOff() noexcept(false)
    {
        const KWRESULT result = Restore();
        if (Failed(result) && std::uncaught_exceptions() == mUncaught)
            KW_THROW_FAILED_RESULT(result, "KW::LMultiColumnListBox::PerformSort");
    }

    // From the last column to the first; throws on the first failure.
    void Suspend()
    {
        for (std::size_t k = mBox.mColumns.size(); k-- > 0;) {
            const RCPtr<LNotificationDistributor> column(mBox.mColumns[k].Get());
            if (!mBox.mNotificationHandlerRCPtr->IsRegisteredForNotification(column, u"NID_SELECTION_CHANGE"))
                KW_THROW_FAILED_RESULT(E_FAIL, "KW::LMultiColumnListBox::PerformSort");
            const KWRESULT result =
                mBox.mNotificationHandlerRCPtr->UnregisterForNotification(column, u"NID_SELECTION_CHANGE");
            if (Failed(result))
                KW_THROW_FAILED_RESULT(result, "KW::LMultiColumnListBox::PerformSort");
            // Noted only after the registration is really gone. If a later column fails, Restore
            // puts back exactly those taken off so far.
            mSuspended.push_back(column);
        }
    }

    // Registers again what was taken off, from the last column to the
    // first; the first failure is answered, the rest are still tried.
    KWRESULT Restore()
    {
        KWRESULT first = 0;
        for (const RCPtr<LNotificationDistributor>& column : mSuspended) {
            const KWRESULT result = mBox.mNotificationHandlerRCPtr->RegisterForNotification(
                &LMultiColumnListBox::OnColumnSelectionChange, column, u"NID_SELECTION_CHANGE");
            if (Failed(result) && !Failed(first))
                first = result;
        }
        // Emptied so that the destructor, which runs after an explicit Restore, finds nothing to
        // register a second time.
        mSuspended.clear();
        return first;
    }

private:
    LMultiColumnListBox& mBox;
    std::vector<RCPtr<LNotificationDistributor>> mSuspended;
    int mUncaught;
};

// The stored direction applies to the sort that follows at once. SortBy then flips it, so the next
// click on this header sorts the other way round.
KWRESULT LMultiColumnListBox::SetColumnSortOrder(std::uint32_t column, bool ascending)
{
    if (column >= mColumns.size())
        return E_INVALIDARG;
    mSortAscending[column] = ascending;
    return PerformSort(column);
}

KWRESULT LMultiColumnListBox::PerformSort(std::uint32_t column)
{
    return SortBy(column, LListBox::EditEnd::Force);
}

// Answers 0 when the rows were sorted, and 1 when a sort with Ask gives way to an edit that stays
// open; in that case neither the rows, the selection nor the stored direction have changed.
KWRESULT LMultiColumnListBox::SortBy(std::uint32_t column, LListBox::EditEnd how)
{
    if (column >= mColumns.size())
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    LListBox& sortColumn = *mColumns[column];
    LListBox& first = *mColumns.front();
    std::uint32_t n = first.GetItemCount();
    std::vector<SortRecord> records;
    std::vector<bool> alternate;
    std::vector<bool> wasSelected;
    // Reads everything the sort depends on afresh, the row count included, so that it can run
    // again after an edit's end has changed the rows. The keys and the selection come from the
    // sorted column, the alternate flags from the first one. A row without data has an empty key.
    const auto order = [&] {
        n = first.GetItemCount();
        records.assign(n, SortRecord());
        alternate.assign(n, false);
        for (std::uint32_t i = 0; i < n; ++i) {
            records[i].sourceRow = i;
            if (const RCPtr<LTaggableObject> data = sortColumn.GetItemData(i))
                records[i].key = data->ToString();
            alternate[i] = first.IsItemAlternate(i);
        }
        wasSelected.assign(n, false);
        // Indexes past the row count are skipped, as wasSelected has no place for them.
        for (std::uint32_t i : sortColumn.GetSelectedIndices())
            if (i < n)
                wasSelected[i] = true;
        // std::sort promises no order among equal keys, so rows with the same text may change
        // places.
        if (mSortAscending[column])
            std::sort(records.begin(), records.end(),
                      [](const SortRecord& a, const SortRecord& b) { return CompareSortRecords(a, b) < 0; });
        else
            std::sort(records.begin(), records.end(),
                      [](const SortRecord& a, const SortRecord& b) { return CompareSortRecordsDescending(a, b) < 0; });
    };
    order();
    // A cell edit whose row the sort gives another item ends first, on its
    // own item. A sort the user asks waits while a refused text keeps the
    // edit; the program's goes on. The owner hearing the edit may change
    // the rows, so they are read again, once: an edit still open then (the
    // owner opened one) closes unheard.
    for (const LListBox::EditEnd end : {how, LListBox::EditEnd::Quiet}) {
        const std::int32_t editing = first.GetEditingItem();
        // An edit may stay open when there is none to end, or when its row keeps its own item: if
        // records[2].sourceRow is 2, row 2 shows the same item after the sort.
        if (editing < 0 || static_cast<std::uint32_t>(editing) >= n ||
            records[static_cast<std::uint32_t>(editing)].sourceRow == static_cast<std::uint32_t>(editing))
            break;
        if (!first.EndRowEdit(end))
            return end == LListBox::EditEnd::Ask ? 1 : E_FAIL;
        // After a quiet end the owner has heard nothing, so the order already computed still holds
        // and is not read again.
        if (end == LListBox::EditEnd::Quiet)
            break;
        order();
    }
    // For keys C, A, B in ascending order the sources are 1, 2, 0: row 0 takes the item of old row
    // 1, row 1 that of row 2, and row 2 that of row 0.
    std::vector<std::uint32_t> sources(n);
    for (std::uint32_t r = 0; r < n; ++r)
        sources[r] = records[r].sourceRow;
    // Every column learns the new order before any of its data moves.
    for (const RCPtr<LListBox>& each : mColumns)
        each->NoteItemsMoved(sources);

    SelectionRegistrationsOff quiet(*this);
    // With the registrations off, clearing and restoring the selection is neither copied between
    // the columns nor reported to the owner row by row.
    quiet.Suspend();
    // The selection goes by row index and would stay on the old places while the items move. It is
    // cleared here and set again below at the new ones.
    for (std::size_t k = mColumns.size(); k-- > 0;)
        mColumns[k]->DeselectAll();
    // Prepares the opposite direction for the next sort of this column. The present one is not
    // affected, as its order is already in the records.
    mSortAscending[column] = !mSortAscending[column];

    // Each column's data moves in one bulk pass: nothing is measured until
    // the column's widest item is found once at the end.
    std::vector<RCPtr<LTaggableObject>> moving(n);
    for (std::size_t k = mColumns.size(); k-- > 0;) {
        LListBox& target = *mColumns[k];
        for (std::uint32_t r = 0; r < n; ++r)
            moving[r] = target.GetItemData(r);
        target.BeginBulkUpdate();
        try {
            for (std::uint32_t r = n; r-- > 0;)
                target.SetItemData(r, moving[records[r].sourceRow]);
        } catch (...) {
            // The column leaves bulk mode; the first exception is the one
            // that goes on.
            try {
                target.EndBulkUpdate();
            } catch (...) {
            }
            throw;
        }
        target.EndBulkUpdate();
    }
    moving.clear();

    for (std::uint32_t i = n; i-- > 0;) {
        // The alternate flag and the selection belong to the item, so both are taken from its old
        // row p and set on its new row i.
        const std::uint32_t p = records[i].sourceRow;
        for (std::size_t k = mColumns.size(); k-- > 0;)
            if (mColumns[k]->SetItemAlternate(i, alternate[p]) < 0)
                break;
        if (!wasSelected[p])
            continue;
        // Not exclusive, because the rows are selected one after another and each must leave the
        // earlier ones selected. A failure skips the remaining columns for this row only.
        for (std::size_t k = mColumns.size(); k-- > 0;)
            if (mColumns[k]->SetSelection(static_cast<std::int32_t>(i), -1, false) < 0)
                break;
    }

    // Called here rather than left to the destructor, so that a failure is thrown before
    // mLastSortColumn is set.
    const KWRESULT restored = quiet.Restore();
    if (Failed(restored))
        KW_THROW_FAILED_RESULT(restored, "KW::LMultiColumnListBox::PerformSort");
    mLastSortColumn = static_cast<std::int32_t>(column);
    return 0;
}

} // namespace KW
