// Selection, keys, mouse, activation and the reports to the owner of the
// list box.
#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/Application/LPointWithModifiersParam.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LItemConditionsParam.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LScrollbar.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Utilities/Storage/LHolder.h"
#include "KWFramework/Utilities/Storage/LWrapperStringable.h"

#include <algorithm>
#include <cmath>

namespace KW {

class LComboBox;
class LComboMenu;
// Declared here so that OnLeftMouseUp can ask whether the list's parent is a combo menu.
bool IsComboMenuControl(const LControl* control);

namespace {

// Gives the conditions carried by a row's notification, or null when there is no notification or
// its payload is of another class. The pointer holds no reference of its own, so it is for use
// within the handler only.
const LConditionsParam* ConditionsOf(ConstNotificationRCPtr notification)
{
    return notification ? dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
}

const LMouseButtonParam* MouseOf(ConstNotificationRCPtr notification)
{
    return notification ? dynamic_cast<const LMouseButtonParam*>(notification->GetPayload().Get()) : nullptr;
}

} // namespace

// Stores the raw value and rebinds the row, but reports nothing: callers change as many items as
// they need and then call NotifySelectionChanged once. An index past the end is ignored and also
// gives 0.
KWRESULT LListBox::SetItemSelectionValue(std::uint32_t index, double value)
{
    if (index >= GetItemCount())
        return 0;
    ListItemEntry& entry = EntryAt(index);
    const bool was = entry.IsSelected();
    entry.selection = value;
    const bool now = entry.IsSelected();
    // The count moves only when the value crosses 0.5. Going from 0.0 to 1.0 adds one, while 0.6
    // to 1.0 leaves it alone. SetSelection and DeselectItem rely on this count instead of scanning
    // the items.
    if (was != now)
        mSelectedCount += now ? 1 : -1;
    // The row shows a copy of the entry, so it must be bound again to show the new selection. The
    // position handed back is not needed here.
    std::int32_t position = -1;
    BindItemControl(index, position);
    return 0;
}

// The hook runs in both modes, before the owner hears anything. A drop-down list does not send the
// notification, since its selection follows the pointer; its owner hears of the choice through
// ActivateItem.
void LListBox::NotifySelectionChanged()
{
    OnSelectionChanged();
    if (!mDropDownMode)
        Notify(u"NID_SELECTION_CHANGE");
}

void LListBox::OnSelectionChanged() {}

// Asked by ActivateItem before anything happens: false keeps a drop-down list open and suppresses
// the activation report.
bool LListBox::ConfirmActivation()
{
    return true;
}

// Items refused here are skipped by the stepping keys, cannot be activated, and are not selected
// by dragging in a drop-down list. This class accepts every index.
bool LListBox::CanActivateItem(std::uint32_t)
{
    return true;
}

// Selects the items from first to last, in either direction, and makes first the anchor and last
// the caret. Exclusive clears the items outside the range, otherwise the range is added. With five
// items, first 3, last 1 and exclusive, items 1 to 3 end up selected, the anchor is 3 and the
// caret 1. Returns first, or E_INVALIDARG when first is no item.
KWRESULT LListBox::SetSelection(std::int32_t first, std::int32_t last, bool exclusive)
{
    const auto count = static_cast<std::int32_t>(GetItemCount());
    // A range from no anchor (-1) is refused like one past the end.
    if (first < 0 || first >= count)
        return E_INVALIDARG;
    // A negative last means the single item first, while one past the end is cut to the last item.
    if (last < 0)
        last = first;
    if (last >= count)
        last = count - 1;
    // Holds a reference for the rest of the call, because the report runs owner code that may let
    // go of the list.
    const RCPtr<LControl> hold(this);
    // The item already stands as asked, so it is only scrolled into view. Nothing is reported, and
    // the anchor and caret stay where they were; a caller that needs them moved must set them
    // itself.
    if (first == last && IsItemSelected(static_cast<std::uint32_t>(first)) && (!exclusive || mSelectedCount == 1)) {
        EnsureItemVisible(static_cast<std::uint32_t>(first));
        return first;
    }
    mAnchor = first;
    mCaret = last;
    bool changed = false;
    const std::int32_t low = std::min(first, last);
    const std::int32_t high = std::max(first, last);
    if (exclusive) {
        for (std::int32_t i = count - 1; i >= 0; --i) {
            const bool inside = i >= low && i <= high;
            const bool selected = EntryAt(static_cast<std::uint32_t>(i)).IsSelected();
            // Only items whose state differs are written, which spares rebinding the other rows
            // and keeps the owner from hearing of a change when there was none.
            if (inside != selected) {
                SetItemSelectionValue(static_cast<std::uint32_t>(i), inside ? 1.0 : 0.0);
                changed = true;
            }
        }
    } else {
        // Walks from first towards last, upwards or downwards. The end test comes after the work,
        // so both ends are included and a range of one item runs once.
        const std::int32_t step = last >= first ? 1 : -1;
        for (std::int32_t i = first;; i += step) {
            if (!EntryAt(static_cast<std::uint32_t>(i)).IsSelected()) {
                SetItemSelectionValue(static_cast<std::uint32_t>(i), 1.0);
                changed = true;
            }
            mCaret = i;
            if (i == last)
                break;
        }
    }
    // Scrolls to the moving end of the range, not to its anchor, and does so before the owner
    // hears of the change.
    EnsureItemVisible(static_cast<std::uint32_t>(mCaret));
    if (changed)
        NotifySelectionChanged();
    return first;
}

// Deselects one item and moves the caret and anchor off it, so that later keys and range
// selections start from an item still selected where there is one. Gives 1, without a report, when
// the index is past the end or the item was not selected.
KWRESULT LListBox::DeselectItem(std::uint32_t index)
{
    if (index >= GetItemCount() || !EntryAt(index).IsSelected())
        return 1;
    const RCPtr<LControl> hold(this);
    SetItemSelectionValue(index, 0.0);
    const auto i = static_cast<std::int32_t>(index);
    // Checks the range itself, so the neighbours of the first and last item can be asked for
    // without a test: -1 and the item count read as not selected.
    auto selected = [&](std::int32_t j) {
        return j >= 0 && j < static_cast<std::int32_t>(GetItemCount()) && EntryAt(static_cast<std::uint32_t>(j)).IsSelected();
    };
    if (mSelectedCount == 0) {
        mAnchor = mCaret = -1;
    } else if (i == mCaret) {
        // The caret prefers the next selected item, then the previous one. With 2, 3 and 4
        // selected and the caret on 3, deselecting 3 puts it on 4.
        const std::int32_t neighbour = selected(i + 1) ? i + 1 : (selected(i - 1) ? i - 1 : -1);
        if (neighbour >= 0) {
            // The anchor goes along only if it stood on the same item; otherwise it still marks
            // the other end of the range.
            if (mAnchor == mCaret)
                mAnchor = neighbour;
            mCaret = neighbour;
        } else if (mAnchor != -1 && mAnchor < static_cast<std::int32_t>(GetItemCount()) && mAnchor != i) {
            // No selected neighbour, so the caret joins the anchor, provided that is set, within
            // the list and not the item just deselected.
            mCaret = mAnchor;
        } else {
            // With no usable anchor either, both go to the last selected item. If 0 and 5 are
            // selected and both marks are on 5, deselecting 5 moves them to 0.
            std::int32_t lastSelected = -1;
            for (std::int32_t j = static_cast<std::int32_t>(GetItemCount()) - 1; j >= 0 && lastSelected < 0; --j)
                if (selected(j))
                    lastSelected = j;
            mAnchor = mCaret = lastSelected;
        }
    } else if (i == mAnchor) {
        // The caret is elsewhere and stays; the anchor takes a selected neighbour or becomes
        // unset.
        mAnchor = selected(i + 1) ? i + 1 : (selected(i - 1) ? i - 1 : -1);
    }
    NotifySelectionChanged();
    return 0;
}

// Clears the whole selection with at most one report, and none if nothing was selected. The anchor
// and caret are unset in either case.
void LListBox::DeselectAll()
{
    const RCPtr<LControl> hold(this);
    bool any = false;
    // The test comes before the decrement, so the unsigned index visits item 0 and stops there,
    // and an empty list is not entered at all.
    for (std::uint32_t i = GetItemCount(); i-- > 0;) {
        if (EntryAt(i).IsSelected()) {
            SetItemSelectionValue(i, 0.0);
            any = true;
        }
    }
    mAnchor = mCaret = -1;
    if (any)
        NotifySelectionChanged();
}

bool LListBox::IsItemSelected(std::uint32_t index)
{
    return index < GetItemCount() && EntryAt(index).IsSelected();
}

// Gives the stored number itself, not the yes or no that IsItemSelected derives from it; 0.0 for
// an index past the end.
double LListBox::GetItemSelectionValue(std::uint32_t index)
{
    return index < GetItemCount() ? EntryAt(index).selection : 0.0;
}

// Rebuilds a member list in ascending order at each call and returns a reference to it. The next
// call overwrites it, so a caller that changes the selection while walking it, or keeps it, needs
// a copy.
const std::vector<std::uint32_t>& LListBox::GetSelectedIndices()
{
    mSelectedIndices.clear();
    for (std::uint32_t i = 0; i < GetItemCount(); ++i)
        if (EntryAt(i).IsSelected())
            mSelectedIndices.push_back(i);
    return mSelectedIndices;
}

// Selects the next item with exactly this text, searching from the one behind after and wrapping
// round, with after itself tried last. Five items and after 2 gives the order 3, 4, 0, 1, 2.
// Returns the index found, or -1 with the selection untouched.
KWRESULT LListBox::SelectItemByText(const WideString& text, std::int32_t after, bool caseSensitive)
{
    const auto count = static_cast<std::int32_t>(GetItemCount());
    // An after outside the list becomes -1: the first loop then covers all items and the second
    // none.
    if (after < -1 || after >= count)
        after = -1;
    auto matches = [&](std::int32_t i) {
        const ListItemEntry& entry = EntryAt(static_cast<std::uint32_t>(i));
        // An item without data matches nothing, not even an empty text.
        if (!entry.data)
            return false;
        const WideString itemText = entry.data->ToString();
        return caseSensitive ? itemText.Compare(text, CaseSensitivity::Sensitive) == 0
                             : CompareFoldingAsciiLetters(itemText.GetView(), text.GetView()) == 0;
    };
    for (std::int32_t i = after + 1; i < count; ++i)
        if (matches(i))
            return SetSelection(i, -1, true);
    for (std::int32_t i = 0; i <= after; ++i)
        if (matches(i))
            return SetSelection(i, -1, true);
    return -1;
}

void LListBox::ActivateItem(std::uint32_t index)
{
    if (index >= GetItemCount() || !CanActivateItem(index))
        return;
    const RCPtr<LControl> hold(this);
    const bool ok = ConfirmActivation();
    // A drop-down list hides before the owner is told, so the owner's handler runs with the list
    // already closed.
    if (mDropDownMode && ok)
        SetVisible(false);
    if (mParentRCPtr && ok)
        Notify(u"NID_ITEM_ACTIVATED");
}

// Finds the item under a point given in the list's own coordinates; -1 outside the client area,
// between rows, or on a row that shows no item.
std::int32_t LListBox::GetItemIndexAtPoint(const PointT<double>& point)
{
    const RectT<double> client = ClientRectOfLook();
    if (point.x < client.x || point.y < client.y || point.x >= client.x + client.width ||
        point.y >= client.y + client.height)
        return -1;
    // Row bounds are kept in scrolled content, so the client origin is taken off and the scroll
    // offset added. With the client at y 2 and a scroll of 40, a point at y 10 becomes 48 and hits
    // a row covering 40 to 60.
    const double x = point.x - RoundHalfAway(client.x) + RoundHalfAway(mScrollOffset.x);
    const double y = point.y - RoundHalfAway(client.y) + RoundHalfAway(mScrollOffset.y);
    // Goes from the last control to the first, so where bounds overlap the later control wins. The
    // far edges are exclusive, so a point on the border of two adjoining rows belongs to one of
    // them.
    for (std::size_t k = mItemControls.size(); k-- > 0;) {
        const RectT<double>& b = mItemControls[k]->GetBounds();
        if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) {
            const std::int32_t item = GetItemIndexOfControl(mItemControls[k]);
            // There can be more row controls than entries; a row past the last entry counts as no
            // item.
            return item < static_cast<std::int32_t>(GetItemCount()) ? item : -1;
        }
    }
    return -1;
}

// Gives 0 for the keys the list handles, even when there was nowhere to move, and 1 for the rest,
// which are left to others.
KWRESULT LListBox::PreviewKey(const RCPtr<LKeyParam>& event)
{
    if (!event)
        return 1;
    const RCPtr<LControl> hold(this);
    const std::int32_t key = event->mKeyCode.mKey;
    const auto count = static_cast<std::int32_t>(GetItemCount());
    // Looks from start in the given direction for an item that is neither hidden nor refused by
    // CanActivateItem. From caret 4 going up, a hidden 3 is passed over and 2 is taken. Gives -1
    // when the end is reached.
    auto findFrom = [&](std::int32_t start, std::int32_t step) {
        for (std::int32_t i = start; i >= 0 && i < count; i += step)
            if (!EntryAt(static_cast<std::uint32_t>(i)).hidden && CanActivateItem(static_cast<std::uint32_t>(i)))
                return i;
        return -1;
    };
    // A column of a table has no bars of its own: the table's bars scroll it.
    auto toBar = [&](const char16_t* name) {
        RCPtr<LControl> bar = GetChild(name);
        if (!bar) {
            if (auto* table = dynamic_cast<LMultiColumnListBox*>(mParentRCPtr.Get()); table && table->IsColumn(this))
                bar = table->GetChild(name);
        }
        if (bar)
            bar->KeyInput(event);
    };
    switch (static_cast<std::uint32_t>(key)) {
    case 0x20260000u:
    case 0x22260000u: {
        // Without a caret there is nothing to step back from, whereas stepping forward begins at
        // item 0.
        if (mCaret < 0)
            return 0;
        const std::int32_t i = findFrom(mCaret - 1, -1);
        if (i < 0)
            return 0;
        if (key == 0x22260000 && mMultiSelect)
            SetSelection(mAnchor, i, false);
        else
            SetSelection(i, -1, true);
        return 0;
    }
    case 0x20280000u:
    case 0x22280000u: {
        const std::int32_t i = findFrom(mCaret < 0 ? 0 : mCaret + 1, 1);
        if (i < 0)
            return 0;
        // The second code extends in a multi-select list: with anchor 2 and caret 4 it selects 2
        // to 5, keeps the anchor and moves the caret to 5. Otherwise the new item becomes the sole
        // selection and the new anchor.
        if (key == 0x22280000 && mMultiSelect)
            SetSelection(mAnchor, i, false);
        else
            SetSelection(i, -1, true);
        return 0;
    }
    // The keys from here down to the activating one go to the scroll bars; this method moves
    // neither caret nor selection for them.
    case 0x20250000u:
    case 0x20270000u:
        toBar(u"hBar");
        return 0;
    case 0x20210000u:
    case 0x20220000u:
        toBar(u"vBar");
        return 0;
    case 0x20240000u:
    case 0x20230000u:
        toBar(u"hBar");
        toBar(u"vBar");
        return 0;
    // Activates the caret item; with no caret the key is still taken as handled.
    case 0x200D0000u:
        if (mCaret >= 0)
            ActivateItem(static_cast<std::uint32_t>(mCaret));
        return 0;
    default:
        return 1;
    }
}

// Names the codes that PreviewKey turns into stepping or scrolling, without the one that activates
// an item. The two switches have to be kept in step.
bool LListBox::IsMovingKey(std::int32_t key)
{
    switch (static_cast<std::uint32_t>(key)) {
    case 0x20260000u:
    case 0x22260000u:
    case 0x20280000u:
    case 0x22280000u:
    case 0x20250000u:
    case 0x20270000u:
    case 0x20210000u:
    case 0x20220000u:
    case 0x20240000u:
    case 0x20230000u:
        return true;
    default:
        return false;
    }
}

// Makes a copy of a row's mouse event with its point in list coordinates, the reverse of the shift
// in GetItemIndexAtPoint. A row at y 40, scrolled by 30, with the client at y 2, turns an event at
// y 5 into 17. Button, modifiers and time are carried over.
RCPtr<LMouseButtonParam> LListBox::ToListCoordinates(const LListBoxItem* row, const LMouseButtonParam& event) const
{
    // ClientRectOfLook cannot be called on a const list, hence the cast.
    const RectT<double> client = const_cast<LListBox*>(this)->ClientRectOfLook();
    const double x = row->GetBounds().x - mScrollOffset.x + client.x + event.mX;
    const double y = row->GetBounds().y - mScrollOffset.y + client.y + event.mY;
    return LMouseButtonParam::Create(event.mButton, static_cast<std::int32_t>(RoundHalfAway(x)),
                                     static_cast<std::int32_t>(RoundHalfAway(y)), event.mModifiers, event.mDoubleClick,
                                     event.mButtonState, event.mPointerIndex, event.mTimeMs);
}

// Carries a press over to another row when the item pressed is now shown there, as can happen once
// selecting it has scrolled the list or the owner has changed it. The point is in scrolled
// content, like the row bounds. Nothing happens if the item has no row or is still on the pressed
// one.
void LListBox::MovePressToRow(LListBoxItem* pressed, std::uint32_t item, std::int32_t button, const PointT<int>& point)
{
    const std::int32_t k = GetItemControlIndex(item);
    if (k < 0 || mItemControls[k] == pressed)
        return;
    LListBoxItem* row = mItemControls[k];
    // Capture, pointer and focus changes can set off other code, so the row is held until all
    // three are done.
    const RCPtr<LControl> rowHold(row);
    // The point within the pressed row, on the row now showing the item.
    const PointT<double> inPressed{point.x - pressed->GetBounds().x, point.y - pressed->GetBounds().y};
    // Calls the base version by name, which passes over the row's own override of BeginCapture.
    row->LControl::BeginCapture(button, static_cast<std::int32_t>(inPressed.x),
                                static_cast<std::int32_t>(inPressed.y));
    MovePointerOnto(*row, inPressed);
    if (const RCPtr<LRootWindow>& root = GetRootWindow())
        root->SetFocusedControl(RCPtr<LControl>(row));
}

void LListBox::MovePointerOnto(LListBoxItem& row, const PointT<double>& inRow)
{
    const RCPtr<LRootWindow>& root = GetRootWindow();
    if (!root)
        return;
    // Goes from row to window to screen coordinates. A row at 100, 200 in the window and a point
    // at 5, 6 within it give 105, 206. If there are no window services, or they fail to convert,
    // the window coordinates are used for the screen as well.
    const PointT<double> inRoot = row.GetPositionInRoot();
    const PointT<int> client{static_cast<int>(inRoot.x + inRow.x), static_cast<int>(inRoot.y + inRow.y)};
    PointT<int> screen = client;
    if (IWindowOSServices* services = root->GetServices()) {
        PointT<int> out = screen;
        if (services->ClientToScreen(out, screen) >= 0)
            screen = out;
    }
    // The window layer may refuse to move the pointer; the press goes on.
    // Where it moved, what the press sets off (a context menu) finds the
    // pointer there, though the window reports it only later.
    if (GetApplicationServices().SetCursorPos(screen))
        root->NotePointerMovedTo(client);
}

// Applies a left press, already in list coordinates, to the selection. A single-select list
// selects the item; mode 1 follows the modifier keys; the other multi-select modes toggle the item
// at each press.
void LListBox::HandleItemPress(LListBoxItem* row, const RCPtr<LMouseButtonParam>& event)
{
    const std::int32_t i = GetItemIndexOfControl(row);
    if (i < 0 || i >= static_cast<std::int32_t>(GetItemCount()))
        return;
    const RCPtr<LControl> hold(this);
    const PointT<int> point{event->mX, event->mY};
    if (!mMultiSelect) {
        SetSelection(i, i, true);
        // Read after SetSelection, which may have scrolled the list; the point is then turned into
        // scrolled content as MovePressToRow expects.
        const RectT<double> client = ClientRectOfLook();
        MovePressToRow(row, static_cast<std::uint32_t>(i), 1,
                       {static_cast<int>(point.x - client.x + mScrollOffset.x),
                        static_cast<int>(point.y - client.y + mScrollOffset.y)});
    } else if (mMultiSelectMode == 1) {
        const bool ctrl = (event->mModifiers & 0x1) != 0;
        const bool shift = (event->mModifiers & 0x8) != 0;
        if (shift && ctrl) {
            // Both marks are set by hand because SetSelection leaves them alone when the item is
            // already selected.
            mCaret = mAnchor = i;
            SetSelection(i, i, false);
        } else if (shift) {
            mCaret = i;
            // Replaces the selection with the range from the anchor, which stays: with anchor 2, a
            // press on 5 leaves exactly 2 to 5 selected.
            SetSelection(mAnchor, i, true);
        } else if (ctrl) {
            if (row->GetEntry().IsSelected())
                DeselectItem(static_cast<std::uint32_t>(i));
            else
                SetSelection(i, i, false);
        } else {
            SetSelection(i, i, true);
        }
    } else {
        if (row->GetEntry().IsSelected())
            DeselectItem(static_cast<std::uint32_t>(i));
        else
            SetSelection(i, i, false);
    }
    // Sent last, so the owner finds the selection already updated by this press.
    if (event->mDoubleClick)
        Notify(u"NID_ITEM_DOUBLE_CLICKED");
}

// Reports a right press with the item's index and leaves the selection to the owner. The second
// press of a double click is not reported again.
void LListBox::HandleItemRightPress(LListBoxItem* row, const RCPtr<LMouseButtonParam>& event)
{
    const std::int32_t i = GetItemIndexOfControl(row);
    if (i < 0 || i >= static_cast<std::int32_t>(GetItemCount()))
        return;
    const RCPtr<LControl> hold(this);
    if (!event->mDoubleClick)
        Notify(u"NID_ITEM_RIGHT_CLICK", RCPtr<LRefCountedObject>(new LHolder<int>(i)));
    // Worked out after the report, as the owner may have scrolled or refilled the list while
    // hearing it.
    const RectT<double> client = ClientRectOfLook();
    MovePressToRow(row, static_cast<std::uint32_t>(i), 4,
                   {static_cast<int>(event->mX - client.x + mScrollOffset.x),
                    static_cast<int>(event->mY - client.y + mScrollOffset.y)});
}

// Handles a press heard from a row. Both this and OnRowMouseUp are needed for multi-select: an
// unselected item is acted on at the press, a selected one only at the release.
NHRESULT LListBox::OnRowMouseDown(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification)
{
    auto* row = dynamic_cast<LListBoxItem*>(distributor.Get());
    const LMouseButtonParam* mouse = MouseOf(notification);
    if (row == nullptr || mouse == nullptr)
        return 0;
    const RCPtr<LMouseButtonParam> event = ToListCoordinates(row, *mouse);
    // A drop-down list ignores presses here: its rows are selected by hovering or dragging and
    // activated when the button is released.
    if (mDropDownMode)
        return 0;
    if (mouse->mButton == 1) {
        if (mMultiSelect) {
            const std::int32_t i = GetItemIndexOfControl(row);
            if (i >= 0 && !IsItemSelected(static_cast<std::uint32_t>(i))) {
                HandleItemPress(row, event);
                // Remembers that this press has done its work. In a toggling list, a press that
                // selects item 3 would otherwise be undone by its own release, which finds 3
                // selected.
                mPressedItem = i;
            }
        } else {
            HandleItemPress(row, event);
        }
    } else if (mouse->mButton == 4) {
        HandleItemRightPress(row, event);
    }
    return 0;
}

NHRESULT LListBox::OnRowMouseUp(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification)
{
    auto* row = dynamic_cast<LListBoxItem*>(distributor.Get());
    const LMouseButtonParam* mouse = MouseOf(notification);
    if (row == nullptr || mouse == nullptr || mouse->mButton != 1 || !mMultiSelect || mDropDownMode)
        return 0;
    const std::int32_t i = GetItemIndexOfControl(row);
    // Acts on an item that was selected before the press, such as toggling it off or making it the
    // sole selection. An item the press itself selected is passed over.
    if (i >= 0 && IsItemSelected(static_cast<std::uint32_t>(i)) && i != mPressedItem)
        HandleItemPress(row, ToListCoordinates(row, *mouse));
    // Cleared at the release, so the next click on the same item is not mistaken for this one.
    mPressedItem = -1;
    return 0;
}

// Passes a row's condition change to the owner, adding which item the row shows, its look and
// whether the pointer is over it, all read at the moment of sending.
void LListBox::PostItemConditions(const char16_t* id, LListBoxItem* row, const LConditionsParam& conditions)
{
    RCPtr<LItemConditionsParam> param(new LItemConditionsParam());
    param->mOldConditions = conditions.mOldConditions;
    param->mNewConditions = conditions.mNewConditions;
    param->mX = conditions.mX;
    param->mY = conditions.mY;
    param->itemIndex = GetItemIndexOfControl(row);
    param->lookIndex = row->GetActiveLookIndex();
    param->mouseOver = row->IsMouseOver();
    Notify(id, RCPtr<LRefCountedObject>(param.Get()));
}

NHRESULT LListBox::OnRowHoverChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification)
{
    auto* row = dynamic_cast<LListBoxItem*>(distributor.Get());
    const LConditionsParam* c = ConditionsOf(notification);
    if (row == nullptr || c == nullptr || !row->IsEnabled(true))
        return 0;
    const RCPtr<LControl> hold(this);
    // Acts only on the change from not hovered to hovered, so other condition changes under a
    // resting pointer do not select again. The selection is set before the owner hears of the
    // hover.
    if (mDropDownMode && (c->mNewConditions & kConditionHover) && !(c->mOldConditions & kConditionHover)) {
        const std::int32_t i = GetItemIndexOfControl(row);
        if (i >= 0 && i < static_cast<std::int32_t>(GetItemCount()))
            SetSelection(i, -1, true);
    }
    PostItemConditions(u"NID_ITEM_HOVER_CONDITION_CHANGE", row, *c);
    return 0;
}

NHRESULT LListBox::OnRowLeftDragChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification)
{
    auto* row = dynamic_cast<LListBoxItem*>(distributor.Get());
    const LConditionsParam* c = ConditionsOf(notification);
    if (row == nullptr || c == nullptr || !row->IsEnabled(true))
        return 0;
    PostItemConditions(u"NID_ITEM_LEFT_DRAG_CONDITION_CHANGE", row, *c);
    return 0;
}

// Stores an edit in the row and in the list, then tells the owner. Both need it, because the row
// works on a copy of the entry.
NHRESULT LListBox::OnRowItemEdited(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification)
{
    auto* row = dynamic_cast<LListBoxItem*>(distributor.Get());
    const std::int32_t i = row != nullptr ? GetItemIndexOfControl(row) : -1;
    // A row past the last entry shows no item to edit.
    if (i < 0 || i >= static_cast<std::int32_t>(GetItemCount()))
        return 1;
    const RCPtr<LControl> hold(this);
    // Holds the payload for the whole method, since the text is used below through a plain
    // pointer.
    const RCPtr<LRefCountedObject> payload = notification ? notification->GetPayload() : nullptr;
    if (auto* text = dynamic_cast<LWrapperStringable<>*>(payload.Get())) {
        ListItemEntry entry = row->GetEntry();
        if (row->IsComboBoxEditor()) {
            // A choice made in a combo box becomes the chosen text of the
            // item's choice list, which stays its data; data of another kind
            // offers no choice to keep and stays as it is.
            if (auto* choices = AsChoiceList(entry.data.Get()))
                choices->SetText(text->ToString());
        } else {
            // The edited text object itself becomes the item's data.
            entry.data = RCPtr<LTaggableObject>(text);
        }
        row->SetItemEntry(entry, true);
        NoteItemReplaced(static_cast<std::uint32_t>(i), entry.data, true);
        // A choice list's text changed in place: its width is measured anew.
        ListItemEntry& edited = EntryAt(static_cast<std::uint32_t>(i));
        edited.data = entry.data;
        // A choice list is still the same object after the edit, so comparing the data pointer
        // would accept the old width; generation 0 marks it as not measured.
        edited.measuredGeneration = 0;
        RefreshItem(static_cast<std::uint32_t>(i));
    }
    // Sent after the entry is stored, so an owner reading the item gets the edited text. It goes
    // out even if the payload was no text and nothing was stored.
    Notify(u"NID_ITEM_EDITED", RCPtr<LRefCountedObject>(new LHolder<int>(i)));
    return 1;
}

// While the button is held in a drop-down list, the selection follows the pointer. A refused item
// leaves the selection as it was, and a point on no item clears it.
void LListBox::OnMouseMove(const RCPtr<LPointWithModifiersParam>& event)
{
    LScrollView::OnMouseMove(event);
    if (!mDropDownMode || !event || !mCaptured || !(mLeftButtonDown || mLeftDrag))
        return;
    const RCPtr<LControl> hold(this);
    const std::int32_t i = GetItemIndexAtPoint({double(event->mX), double(event->mY)});
    if (i >= 0) {
        if (CanActivateItem(static_cast<std::uint32_t>(i)))
            SetSelection(i, -1, true);
    } else {
        DeselectAll();
    }
}

// Ends a drop-down list's press: released on an item it activates that item, released outside the
// surrounding combo menu it closes the list.
void LListBox::OnLeftMouseUp(const RCPtr<LMouseButtonParam>& event)
{
    LScrollView::OnLeftMouseUp(event);
    if (!mDropDownMode || !event)
        return;
    const RCPtr<LControl> hold(this);
    const std::int32_t i = GetItemIndexAtPoint({double(event->mX), double(event->mY)});
    if (i >= 0 && mParentRCPtr) {
        ActivateItem(static_cast<std::uint32_t>(i));
        return;
    }
    if (mParentRCPtr && IsComboMenuControl(mParentRCPtr.Get())) {
        const RectT<double>& b = mParentRCPtr->GetBounds();
        // Adding the list's own origin gives the point within the parent. With the list at x 5, a
        // release at x -10 becomes -5, which is outside and hides the list; a release inside the
        // menu but on no item leaves it open.
        const double px = event->mX + mBounds.x;
        const double py = event->mY + mBounds.y;
        if (px < 0 || py < 0 || px >= b.width || py >= b.height)
            SetVisible(false);
    }
}

} // namespace KW
