/*
 * Shows a menu as list box rows and opens a nested popup for an item that has items of its own. A
 * descriptor, cloned from the caller's or parsed from the string table, gets its hot-key texts
 * first and is then turned into rows that set the popup's size. A sub-menu is a child of the popup
 * that opened it and shares that popup's item. Activating or closing reaches up to the outermost
 * popup, which then takes its sub-menus down. Flags for opening, closing and internal focus
 * changes keep the menus' own focus moves from closing them.
 */
#include "KWFramework/Controls/LPopupMenu.h"

#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/LMenuActivationParam.h"
#include "KWFramework/Application/LPointWithModifiersParam.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemUpdater.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/MenuItemList.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LMenuListBoxItem.h"
#include "KWFramework/Controls/LStatusBar.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Notification/LNotificationQueue.h"
#include "KWFramework/Renderer/RendererServices.h"

#include <algorithm>
#include <cmath>

namespace KW {

bool IsComboMenuControl(const LControl* control);
// Gives the focus back to the control a menu bar above the popup remembered.
void ReturnFocusFromMenuBar(LControl* from);

namespace {

// The wait before a hovered row opens or closes a sub-menu. OnIdle acts once more than this has
// passed, so at exactly 250 it still waits.
constexpr std::uint32_t kHoverDelayMs = 250;

// The popup writes hot-key texts, check marks and enabled states into its items, so it works on a
// clone instead of the caller's descriptor.
RCPtr<LMenuDescriptor> CopyMenu(const RCPtr<LMenuDescriptor>& menu)
{
    return menu ? menu->Clone() : RCPtr<LMenuDescriptor>();
}

// The status bar of the application's first root window, if any.
LStatusBar* FindStatusBar(LControl* control)
{
    if (control == nullptr)
        return nullptr;
    // A control is tested before its children and the children in order, so the first bar met
    // depth-first wins.
    if (auto* bar = dynamic_cast<LStatusBar*>(control))
        return bar;
    for (std::uint32_t i = 0; i < control->GetChildren().GetCount(); ++i)
        if (LStatusBar* found = FindStatusBar(control->GetChildren().GetAt(i).Get()))
            return found;
    return nullptr;
}

LStatusBar* ApplicationStatusBar()
{
    const std::vector<LRootWindow*>& roots = GetRootWindows();
    if (roots.empty() || roots.front() == nullptr)
        return nullptr;
    return FindStatusBar(roots.front()->GetRootControl().Get());
}

} // namespace

LPopupMenu::LPopupMenu(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LPopupMenu::~LPopupMenu()
{
    mSubMenu = nullptr;
    mSubMenuItem = nullptr;
    mMenu = nullptr;
    mOwner = nullptr;
    mItemUpdater = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

RCPtr<LMenuItemDescriptor> LPopupMenu::ItemAt(std::uint32_t index) const
{
    // Null covers both a popup without a menu and an index past its end, so callers need to test
    // the result alone.
    if (!mMenu || index >= mMenu->GetItemCount())
        return RCPtr<LMenuItemDescriptor>();
    return mMenu->GetItem(index);
}

RCPtr<LMenuItemDescriptor> LPopupMenu::CurrentItem() const
{
    return mCaret >= 0 ? ItemAt(static_cast<std::uint32_t>(mCaret)) : RCPtr<LMenuItemDescriptor>();
}

bool LPopupMenu::IsSubMenu() const
{
    return dynamic_cast<const LPopupMenu*>(mParentRCPtr.Get()) != nullptr;
}

// The parent is asked too, because a new sub-menu can get focus calls while its parent is still
// setting it up.
bool LPopupMenu::InSubMenuSetup() const
{
    const auto* parent = dynamic_cast<const LPopupMenu*>(mParentRCPtr.Get());
    return mOpeningSubMenu || (parent != nullptr && parent->mOpeningSubMenu);
}

bool LPopupMenu::IsShownWithArea() const
{
    return mLayoutRCPtr && mLayoutRCPtr->visible && mBounds.width > 0 && mBounds.height > 0;
}

// The owner is the receiver given by SetTargetQueue or handed down by the parent popup. Without
// one, the walk climbs past the popups to the first control that is not a popup; it is null if the
// outermost popup has no parent.
RCPtr<LNotificationReceiver> LPopupMenu::GetOwner() const
{
    if (mOwner)
        return mOwner;
    const LControl* c = this;
    while (c != nullptr && dynamic_cast<const LPopupMenu*>(c) != nullptr)
        c = c->GetParent().Get();
    return RCPtr<LNotificationReceiver>(const_cast<LControl*>(c));
}

RCPtr<LMenuListBoxItem> LPopupMenu::GetMenuItemControl(std::int32_t position) const
{
    const RCPtr<LListBoxItem> row = GetItemControl(position);
    return RCPtr<LMenuListBoxItem>(dynamic_cast<LMenuListBoxItem*>(row.Get()));
}

// --- Building -------------------------------------------------------------------------

KWRESULT LPopupMenu::SetMenuDescriptor(const RCPtr<LMenuDescriptor>& menu)
{
    if (!menu)
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    // The selection and the open sub-menu refer to items of the old menu, so both go before mMenu
    // is replaced.
    DeselectAll();
    CloseSubMenu();
    mMenu = CopyMenu(menu);
    // The texts must be there before the rows are built, since they count in the measured width
    // and are copied into the row labels.
    ResolveHotKeyTexts(mMenu);
    return RebuildItems();
}

KWRESULT LPopupMenu::SetTargetQueue(const RCPtr<LNotificationQueue>& queue)
{
    if (!queue)
        return E_INVALIDARG;
    // The target can be set once; a second queue is refused rather than swapped in.
    if (mOwner)
        return E_FAIL;
    mOwner = RCPtr<LNotificationReceiver>(queue->GetPostingReceiver().Get());
    if (mMenu) {
        ResolveHotKeyTexts(mMenu);
        RebuildItems();
    }
    return 0;
}

KWRESULT LPopupMenu::SetParentItemIndex(std::uint32_t index)
{
    auto* parent = dynamic_cast<LPopupMenu*>(mParentRCPtr.Get());
    if (parent == nullptr)
        return E_INVALIDARG;
    const RCPtr<LMenuItemDescriptor> item = parent->ItemAt(index);
    if (!item || item->GetItemCount() == 0)
        return E_INVALIDARG;
    CloseSubMenu();
    // The item itself is used, not a copy: states applied in the sub-menu land in the parent's
    // menu, and the parent can recognise the open item by comparing pointers.
    mMenu = RCPtr<LMenuDescriptor>(item.Get());
    ResolveHotKeyTexts(mMenu);
    return RebuildItems();
}

// Fills in the hot-key text of each item that has a notification id and no text yet. The owner
// control's own keys are asked first, then those of the window, then the application's; the first
// key found is shown. Texts already present stay, so a second run fills just the gaps.
KWRESULT LPopupMenu::ResolveHotKeyTexts(const RCPtr<LMenuDescriptor>& menu)
{
    const RCPtr<LNotificationReceiver> owner = GetOwner();
    if (!menu || !owner)
        return E_FAIL;
    const RCPtr<LRootWindow>& root = GetRootWindow();
    if (mOwner && !root)
        return E_FAIL;
    LControl* ownerControl = nullptr;
    LRootWindow* keysRoot = nullptr;
    if (!mOwner) {
        ownerControl = dynamic_cast<LControl*>(owner.Get());
        // With a target queue, the window's keys count only if the queue posts to that same
        // window. With a control as owner they count whenever there is a window.
        keysRoot = root.Get();
    } else if (root && root->GetPostingReceiver().Get() == static_cast<void*>(mOwner.Get())) {
        keysRoot = root.Get();
    }
    const RCPtr<LGlobalHotKeyManager> appKeys = GetApplicationServices().GetGlobalHotKeyManager();
    for (std::uint32_t i = 0; i < menu->GetItemCount(); ++i) {
        const RCPtr<LMenuItemDescriptor>& item = menu->GetItem(i);
        if (!item)
            continue;
        // An item that opens a sub-menu gets no text of its own; the walk goes on into its items.
        if (item->GetItemCount() > 0) {
            ResolveHotKeyTexts(RCPtr<LMenuDescriptor>(item.Get()));
            continue;
        }
        if (!item->hotKeyText.IsEmpty() || item->notificationId.IsEmpty())
            continue;
        KeyCode key;
        if (ownerControl != nullptr && ownerControl->HasHotKey(item->notificationId)) {
            const KeyCode own = ownerControl->GetHotKey(item->notificationId);
            // A negative key is taken as none, so the window's and the application's keys still
            // get their turn.
            if (own.mKey >= 0)
                key = own;
        }
        if (key.IsEmpty() && keysRoot != nullptr && keysRoot->GetHotKeys())
            key = keysRoot->GetHotKeys()->GetFirstKeyCode(item->notificationId);
        if (key.IsEmpty() && appKeys)
            key = appKeys->GetFirstKeyCode(item->notificationId);
        item->hotKeyText = key.IsEmpty() ? WideString() : key.ToDisplayText();
    }
    return 0;
}

KWRESULT LPopupMenu::RebuildItems()
{
    if (!mMenu)
        return 0;
    const RCPtr<LControl> hold(this);
    const std::uint32_t count = mMenu->GetItemCount();
    SetItemCount(count);
    // The last row stands in for the others when margins and separator height are measured.
    // Without a row nothing can be measured, and the rebuild ends with 1.
    const RCPtr<LMenuListBoxItem> sample = GetMenuItemControl(static_cast<std::int32_t>(GetRowCount()) - 1);
    if (!sample)
        return 1;
    // Negative means not measured yet. The margin is taken once and kept over later rebuilds.
    if (mTextMargin < 0) {
        double left = 0.0;
        double right = 0.0;
        if (const RCPtr<LButton> box = sample->GetCheckBox())
            left = std::trunc(box->GetBounds().width + box->GetBounds().x);
        if (const RCPtr<LControl>& label = sample->GetChild(u"hotKeyLabel"))
            right = std::trunc(sample->GetBounds().width - (label->GetBounds().width + label->GetBounds().x));
        // With a check box at x 2 and 16 wide, left is 18. With a row 100 wide and its label at
        // 60, 35 wide, right is 5. The margin is then 18 + 5 + 20 = 43.
        mTextMargin = static_cast<std::int32_t>(left + right) + 20;
    }
    mSeparatorHeight = sample->GetSeparatorHeight();
    // Both totals start afresh, so a rebuild with fewer separators or shorter texts can also make
    // the popup smaller.
    mSeparatorCount = 0;
    mMaxItemWidth = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const RCPtr<LMenuItemDescriptor>& item = mMenu->GetItem(i);
        if (!item)
            continue;
        SetItem(i, RCPtr<LTaggableObject>(item.Get()), 0.0, item->GetItemCount() > 0, item->separator);
        SetItemChecked(i, item->checked);
        SetItemSeparator(i, item->separator);
        if (item->separator)
            ++mSeparatorCount;
        if (const RCPtr<LListBoxItem> row = GetItemControl(static_cast<std::int32_t>(i)))
            row->ApplyLayout();
        mMaxItemWidth = std::max(mMaxItemWidth, MeasureItemWidth(i));
    }
    FitWidthToContent(std::trunc(GetScrollBarBreadths().x) + mMaxItemWidth);
    UpdateClientExtent();
    FitHeightToContent(GetContentHeight());
    RefreshRows(0);
    return 0;
}

std::int32_t LPopupMenu::MeasureItemWidth(std::uint32_t index)
{
    if (!mMenu || index >= mMenu->GetItemCount() || GetRowCount() == 0)
        return 0;
    const RCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
    const RCPtr<LMenuListBoxItem> last = GetMenuItemControl(static_cast<std::int32_t>(GetRowCount()) - 1);
    // Without a renderer or a row to take the font from, the width falls back to the margin alone.
    if (!renderer || !last)
        return mTextMargin;
    const ListItemEntry& entry = EntryAt(index);
    const WideString text = entry.data ? entry.data->ToString() : WideString();
    float width = renderer->MeasureText(text, ConstRCPtr<LFont>(last->GetFont().Get())).width;
    const RCPtr<LMenuItemDescriptor>& item = mMenu->GetItem(index);
    if (item && !item->hotKeyText.IsEmpty()) {
        const RCPtr<LControl>& label = last->GetChild(u"hotKeyLabel");
        // The hot-key text is measured in its label's font, which may differ from the row's.
        const RCPtr<LFont> font = label ? label->GetFont() : last->GetFont();
        width += renderer->MeasureText(item->hotKeyText, ConstRCPtr<LFont>(font.Get())).width;
    }
    // A text of 61.3 and a hot key of 30.4 make 91.7, rounded to 92; with a margin of 43 the row
    // needs 135.
    return static_cast<std::int32_t>(RoundHalfAway(width)) + mTextMargin;
}

std::int32_t LPopupMenu::GetContentHeight()
{
    const std::int32_t count = static_cast<std::int32_t>(GetItemCount());
    // Separators have their own height. Five items, one of them a separator, at 20 per row and 6
    // per separator give 4 * 20 + 6 = 86.
    return (count - mSeparatorCount) * mRowHeight + mSeparatorCount * mSeparatorHeight;
}

bool LPopupMenu::CanActivateItem(std::uint32_t index)
{
    const RCPtr<LMenuItemDescriptor> item = ItemAt(index);
    return item && item->enabled && !item->separator;
}

// Rows are matched to the menu's items by index, so swapping rows alone would set them against the
// wrong items.
KWRESULT LPopupMenu::SwapItems(std::uint32_t, std::uint32_t)
{
    return E_NOTIMPL;
}

KWRESULT LPopupMenu::CreateItemControl()
{
    const KWRESULT result = LCheckedListBox::CreateItemControl();
    // The handler must exist before the first row is made, which happens inside the base's
    // Initialize.
    if (result >= 0 && GetRowCount() > 0)
        mNotificationHandlerRCPtr->RegisterForNotification(
            &LPopupMenu::OnItemHoverChange, RCPtr<LNotificationDistributor>(mItemControls.back()),
            u"NID_HOVER_CONDITION_CHANGE");
    return result;
}

KWRESULT LPopupMenu::BindItemControl(std::uint32_t index, std::int32_t& position)
{
    const KWRESULT result = LCheckedListBox::BindItemControl(index, position);
    // A negative position means the item has no row at the moment, so there is nothing to dress.
    if (result < 0 || position < 0)
        return result;
    const RCPtr<LMenuListBoxItem> row = GetMenuItemControl(position);
    if (!row)
        return result;
    const RCPtr<LControl> label = row->GetChild(u"hotKeyLabel");
    const RCPtr<LMenuItemDescriptor> item = ItemAt(index);
    if (index < GetItemCount() && item) {
        if (label)
            label->SetText(item->hotKeyText);
        row->SetSeparator(item->separator);
        // The qualified call runs LControl's own version, past any override in the row's class.
        // Separators are disabled whatever their item says.
        row->LControl::SetEnabled(item->enabled && !item->separator);
        // A checked item gets look 7, or 8 while the mouse is over its row; an unchecked one gets
        // look 0.
        const std::uint32_t look = item->checked ? (row->IsMouseOver() ? 8 : 7) : 0;
        row->SelectCheckBoxLook(look, true);
    } else {
        if (label)
            label->SetText(WideString());
        // A row without an item is blanked, so that nothing is left from the item it showed
        // before.
        row->LControl::SetEnabled(false);
        row->UpdateCheckBox(0, true);
        row->SelectCheckBoxLook(0, true);
    }
    // The hot-key text takes the colour of the row's text in its present
    // state, so it reads the same on a highlighted row as on a plain one.
    if (const std::int32_t rowLook = row->GetActiveLookIndex(); label && rowLook >= 0) {
        const RCPtr<LLook>& look = row->GetLook(rowLook);
        if (look && look->GetTextPart())
            label->SetLookTextPart(look->GetTextPart(), -1);
    }
    return result;
}

KWRESULT LPopupMenu::RefreshItemStates()
{
    // The updater is looked up once and kept. An owner that is not a control provides none, and
    // the items then keep the states they have.
    if (!mItemUpdater) {
        const RCPtr<LNotificationReceiver> owner = GetOwner();
        if (auto* control = dynamic_cast<LControl*>(owner.Get()))
            mItemUpdater = control->GetMenuItemUpdater();
    }
    if (!mItemUpdater || !mMenu)
        return 0;
    const RCPtr<LControl> hold(this);
    DeselectAll();
    for (std::uint32_t i = mMenu->GetItemCount(); i-- > 0;) {
        const RCPtr<LMenuItemDescriptor> item = ItemAt(i);
        // Separators and items with a sub-menu are not asked about; a sub-menu's items are asked
        // when that sub-menu becomes visible.
        if (!item || item->GetItemCount() > 0 || item->separator)
            continue;
        MenuItemState state;
        mMenu->GetItemText(i, state);
        if (const RCPtr<LControl>& target = mItemUpdater->GetOwner())
            target->QueryMenuItemState(mMenu, i, item->notificationId, state);
        ApplyItemState(i, state);
    }
    return 0;
}

KWRESULT LPopupMenu::ApplyItemState(std::uint32_t index, const MenuItemState& state)
{
    const RCPtr<LMenuItemDescriptor> item = ItemAt(index);
    if (!item)
        return E_INVALIDARG;
    // An unchanged item returns 1 before any row is touched, which spares the rebuild and the
    // binding.
    if (state.enabled == item->enabled && state.checked == item->checked && state.text == item->text)
        return 1;
    if (!item->separator)
        item->enabled = state.enabled;
    if (!item->separator && item->GetItemCount() == 0) {
        item->checked = state.checked;
        SetItemChecked(index, state.checked);
    }
    if (!(state.text == item->text)) {
        item->text = state.text;
        // The popup's width depends on its texts, so a new text needs a full rebuild; other
        // changes are shown by binding the one row again.
        RebuildItems();
    }
    std::int32_t position = -1;
    BindItemControl(index, position);
    return 0;
}

KWRESULT LPopupMenu::BuildFromStringTable()
{
    const RCPtr<LStringTable>& table = GetStringTable();
    // Having no string table is no failure: the popup stays empty until a menu is set. Initialize
    // passes this result on, so strings that yield no menu make it return E_INVALIDARG.
    if (!table)
        return 1;
    StringPairArray strings;
    table->GetAllStrings(strings);
    const RCPtr<LMenuDescriptor> menu = ParseMenuItemList(strings);
    if (!menu)
        return E_INVALIDARG;
    DeselectAll();
    CloseSubMenu();
    mMenu = menu;
    ResolveHotKeyTexts(mMenu);
    return RebuildItems();
}

// --- Lifecycle -------------------------------------------------------------------------

KWRESULT LPopupMenu::Initialize()
{
    // The base makes rows, which this class wires up through its own map.
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    if (LCheckedListBox::Initialize() < 0)
        return E_FAIL;
    SizeLimitSpec minimum;
    SizeLimitSpec maximum;
    if (GetAxisSizeLimits(0, minimum, maximum) >= 0) {
        // Unless a minimum is given, the width the popup was laid out with becomes its minimum, so
        // short texts do not ask for a narrower one. On the other axis the minimum is one row's
        // height.
        if (!minimum.named && minimum.absOffset == 0)
            minimum.absOffset = std::trunc(mBounds.width);
        SetAxisSizeLimits(0, minimum, maximum);
    }
    if (GetAxisSizeLimits(1, minimum, maximum) >= 0) {
        if (!minimum.named && minimum.absOffset == 0)
            minimum.absOffset = mRowHeight;
        SetAxisSizeLimits(1, minimum, maximum);
    }
    // Makes the next rebuild measure the margin, so it has to come before BuildFromStringTable.
    // The limits above are set first too, as the build fits the popup to its content.
    mTextMargin = -1;
    SetFocusScope(true);
    SetDropDownMode(true);
    SetCheckBoxesFixedLook(true);
    return BuildFromStringTable();
}

KWRESULT LPopupMenu::OnCreated()
{
    // Sub-menus are children placed beside their row, outside this popup's bounds, where clipping
    // would cut them off.
    SetClip(false);
    SetVisible(false);
    return 0;
}

KWRESULT LPopupMenu::SetDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    const KWRESULT result = LCheckedListBox::SetDescriptor(descriptor);
    if (result >= 0 && mMenu && mCreated) {
        DeselectAll();
        RebuildItems();
    }
    return result;
}

KWRESULT LPopupMenu::RequestFocus(LControl*)
{
    // A focus request is answered here and not passed to the parent, and nothing moves the focus.
    return 0;
}

// --- Showing, closing and focus ------------------------------------------------------------

KWRESULT LPopupMenu::ShowForControl()
{
    const RCPtr<LRootWindow>& root = GetRootWindow();
    const RCPtr<LControl> hold(this);
    if (root && mParentRCPtr) {
        const PointT<int> mouse = root->GetMousePosition();
        const RectT<int>& client = root->GetScreenClientRect();
        const double size[2] = {std::trunc(mBounds.width), std::trunc(mBounds.height)};
        const double rootSize[2] = {double(client.width), double(client.height)};
        const PointT<double> parentAt = mParentRCPtr->GetPositionInRoot();
        const RectT<double> inset = mParentRCPtr->GetLookClientRect(-1);
        // The point in the window from which the parent places its children: its position plus the
        // look's inset, less what it has scrolled.
        const double origin[2] = {
            std::trunc(parentAt.x) + std::trunc(inset.x) - std::trunc(mParentRCPtr->GetScrollOffset().x),
            std::trunc(parentAt.y) + std::trunc(inset.y) - std::trunc(mParentRCPtr->GetScrollOffset().y)};
        const double wanted[2] = {double(mouse.x), double(mouse.y)};
        for (std::int32_t axis = 0; axis < 2; ++axis) {
            double a = wanted[axis];
            // The popup opens at the mouse but is pushed back inside the window: at 750 with a
            // size of 120 in a window of 800, 870 is too far, so it starts at 680. The test
            // against 0 comes second, so a popup larger than the window shows its beginning.
            if (a + size[axis] > rootSize[axis])
                a = rootSize[axis] - size[axis];
            if (a < 0)
                a = 0;
            PositionSpec position;
            SizeSpec sizeSpec;
            if (GetAxisPlacement(axis, position, sizeSpec) < 0)
                continue;
            position.relOffset = 0.0f;
            // Placement is relative to the parent: 680 in the window with an origin of 200 becomes
            // an offset of 480.
            position.absOffset = a - origin[axis];
            position.docked = true;
            SetAxisPlacement(axis, position, sizeSpec);
        }
    }
    SetVisible(true);
    // Calling SetFocus on a popup that already has the focus can close it, so it is skipped then.
    if (!HasFocus())
        SetFocus(true);
    return 0;
}

KWRESULT LPopupMenu::CloseMenu()
{
    // Set before anything else, because hiding and focus changes further on can lead back here and
    // must not start a second close.
    mClosing = true;
    const RCPtr<LControl> hold(this);
    if (auto* parent = dynamic_cast<LPopupMenu*>(mParentRCPtr.Get())) {
        // A sub-menu closes the whole chain by way of its parent, whose CloseSubMenu then takes
        // this popup down. A parent already closing is left to finish.
        if (!parent->IsClosing())
            parent->CloseMenu();
        return 0;
    }
    StopHoverTimer();
    CloseSubMenu();
    if (!mParentRCPtr)
        return 0;
    // The close can be asked for from this popup's own key or focus handling, so the removal is
    // left to the parent for later.
    return mParentRCPtr->CloseChildLater(hold);
}

KWRESULT LPopupMenu::SetFocus(bool forward)
{
    const RCPtr<LControl> hold(this);
    // Focusing a popup that already holds the focus counts as a wish to close it. Focus moves the
    // menus make themselves are let through by mInternalFocusChange or by the check for a sub-menu
    // being set up.
    if ((HasFocus() || ContainsFocus()) && !mInternalFocusChange && !InSubMenuSetup() && mAutoClose && !mClosing)
        CloseMenu();
    // The exemption lasts for one call, so it must be set again before each internal focus move.
    mInternalFocusChange = false;
    return LCheckedListBox::SetFocus(forward);
}

void LPopupMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    // The list's own look selection does not apply to a popup.
    LControl::OnConditionsChanged(conditions);
    if (!conditions)
        return;
    const RCPtr<LControl> hold(this);
    const std::uint32_t oldWord = conditions->mOldConditions;
    const std::uint32_t newWord = conditions->mNewConditions;
    const std::uint32_t focusBits = kConditionHasFocus | kConditionContainsFocus;
    // Focus moving from the popup to one of its children clears one bit and sets the other, so the
    // menu stays; it closes when both are gone. Sub-menus do not react here, since the outermost
    // popup closes them.
    if (((oldWord ^ newWord) & focusBits) != 0 && !IsSubMenu() && (newWord & focusBits) == 0 && IsShownWithArea() &&
        mAutoClose && !mClosing && !InSubMenuSetup())
        CloseMenu();
    // Items are asked for their states each time the popup appears, so it opens with current check
    // marks and enabled states.
    if ((newWord & kConditionVisible) && !(oldWord & kConditionVisible))
        RefreshItemStates();
    if (!(newWord & kConditionVisible) && (oldWord & kConditionVisible) && !IsSubMenu())
        CloseSubMenu();
}

bool LPopupMenu::ConfirmActivation()
{
    const RCPtr<LMenuItemDescriptor> item = CurrentItem();
    if (!item)
        return true;
    const RCPtr<LControl> hold(this);
    // An item that has both items and a notification id is activated like a plain one; only one
    // without an id opens its sub-menu here.
    if (item->GetItemCount() > 0 && item->notificationId.IsEmpty()) {
        if (mSubMenuItem.Get() == static_cast<LMenuDescriptor*>(item.Get()))
            return false;
        if (OpenSubMenu(static_cast<std::uint32_t>(mCaret)) >= 0 && mSubMenu)
            mSubMenu->SetSelection(0, -1, true);
        return false;
    }
    if (auto* parent = dynamic_cast<LPopupMenu*>(mParentRCPtr.Get()))
        parent->mInternalFocusChange = true;
    ActivateMenuItem(item);
    return true;
}

KWRESULT LPopupMenu::ActivateMenuItem(const RCPtr<LMenuItemDescriptor>& item)
{
    const RCPtr<LControl> hold(this);
    // The focus goes back and the popup is hidden before the command is sent, so the command's
    // handler does not run with the menu still showing.
    ReturnFocusFromMenuBar(this);
    if (mAutoClose && !mClosing)
        SetVisible(false);
    const RCPtr<LNotificationReceiver> owner = GetOwner();
    if (owner && item) {
        // The caret is read before any handler runs, since one may change the selection.
        const std::int32_t index = mCaret;
        LPopupMenu* top = this;
        while (auto* parent = dynamic_cast<LPopupMenu*>(top->GetParent().Get()))
            top = parent;
        const RCPtr<LControl> topHold(top);
        // The outermost popup announces the activation, so a listener there hears of activations
        // in its sub-menus as well.
        top->Notify(u"NID_ITEM_ACTIVATED");
        if (!item->notificationId.IsEmpty()) {
            const RCPtr<LMenuActivationParam> param = LMenuActivationParam::Create(mMenu, index);
            // The id is copied because a handler may change the item during the call, and because
            // c_str needs a terminated string.
            const std::u16string id(item->notificationId.GetView());
            LControl::SendNotification(owner.Get(), id.c_str(), RCPtr<LRefCountedObject>(param.Get()));
        }
    }
    // Hiding the popup or a handler may have closed it already, so mClosing is tested again.
    if (mAutoClose && !mClosing)
        CloseMenu();
    return 0;
}

NHRESULT LPopupMenu::OnItemHoverChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification)
{
    const auto* c = notification ? dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    auto* row = dynamic_cast<LListBoxItem*>(distributor.Get());
    if (c == nullptr || row == nullptr)
        return 0;
    LStatusBar* status = ApplicationStatusBar();
    // Only the change into or out of hovering matters; other changes of the row's conditions leave
    // the status text as it is.
    if ((c->mNewConditions & kConditionHover) && !(c->mOldConditions & kConditionHover)) {
        const std::int32_t i = GetItemIndexOfControl(row);
        const RCPtr<LMenuItemDescriptor> item = i >= 0 ? ItemAt(static_cast<std::uint32_t>(i)) : nullptr;
        if (item && !item->statusText.IsEmpty() && status != nullptr)
            status->PostStatusText(item->statusText);
    } else if (!(c->mNewConditions & kConditionHover) && (c->mOldConditions & kConditionHover) && status != nullptr) {
        status->PostStatusText(status->GetDefaultStatusText());
    }
    return 0;
}

// --- Sub-menus ---------------------------------------------------------------------------

void LPopupMenu::StartHoverTimer()
{
    // Each call starts the wait anew, but idle calls are acquired once, to match the single
    // release in StopHoverTimer.
    mHoverStartTime = NowMilliseconds();
    if (!mHoverPending) {
        mHoverPending = true;
        AcquireIdle();
    }
}

void LPopupMenu::StopHoverTimer()
{
    if (mHoverPending) {
        mHoverPending = false;
        ReleaseIdle();
    }
}

void LPopupMenu::OnSelectionChanged()
{
    const RCPtr<LControl> hold(this);
    const RCPtr<LMenuItemDescriptor> item = CurrentItem();
    // Selecting a row in a sub-menu puts the parent's selection back on the item that opened it,
    // which the mouse may have left on its way over.
    if (item)
        if (auto* parent = dynamic_cast<LPopupMenu*>(mParentRCPtr.Get()))
            parent->SelectOpenSubMenuItem();
    if (item && item->GetItemCount() > 0) {
        if (mSubMenuItem.Get() != static_cast<LMenuDescriptor*>(item.Get())) {
            const RCPtr<LRootWindow>& root = GetRootWindow();
            const RectT<double> row = GetItemRect(static_cast<std::uint32_t>(mCaret));
            if (root) {
                const PointT<int> mouse = root->GetMousePosition();
                PointT<double> p = ConvertPointFrom(nullptr, {double(mouse.x), double(mouse.y)});
                const RectT<double> client = ClientRectOfLook();
                p.x -= client.x;
                p.y -= client.y;
                // The wait starts only with the mouse on the row, so a row selected by key does
                // not open its sub-menu after the delay.
                if (p.x >= row.x && p.x < row.x + row.width && p.y >= row.y && p.y < row.y + row.height)
                    StartHoverTimer();
            }
        } else {
            StopHoverTimer();
        }
    } else if (mSubMenu) {
        // A plain row does not close the open sub-menu at once: the delay leaves the mouse time to
        // cross other rows and reach it.
        StartHoverTimer();
    }
}

void LPopupMenu::OnIdle()
{
    LCheckedListBox::OnIdle();
    if (!mHoverPending)
        return;
    // The unsigned difference stays right if the clock wraps at 32 bits: from 0xFFFFFFF0 to 0x10
    // it is 32.
    if (static_cast<std::uint32_t>(NowMilliseconds() - mHoverStartTime) <= kHoverDelayMs)
        return;
    const RCPtr<LControl> hold(this);
    // This also stops the timer, so one wait acts once. If the current item has no items, closing
    // is all that happens.
    CloseSubMenu();
    const RCPtr<LMenuItemDescriptor> item = CurrentItem();
    if (item && item->GetItemCount() > 0)
        OpenSubMenu(static_cast<std::uint32_t>(mCaret));
}

void LPopupMenu::SelectOpenSubMenuItem()
{
    const RCPtr<LMenuItemDescriptor> current = CurrentItem();
    if (current && mSubMenuItem.Get() == static_cast<LMenuDescriptor*>(current.Get()))
        return;
    if (mMenu && mSubMenuItem) {
        for (std::uint32_t i = mMenu->GetItemCount(); i-- > 0;) {
            if (static_cast<LMenuDescriptor*>(mMenu->GetItem(i).Get()) == mSubMenuItem.Get()) {
                SetSelection(static_cast<std::int32_t>(i), static_cast<std::int32_t>(i), true);
                break;
            }
        }
    }
    // The mouse has reached the sub-menu, so a wait begun on a row it crossed must not close it.
    StopHoverTimer();
}

KWRESULT LPopupMenu::OpenSubMenu(std::uint32_t index)
{
    const RCPtr<LMenuItemDescriptor> item = ItemAt(index);
    if (!item || item->GetItemCount() == 0)
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    CloseSubMenu();
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    if (!factory || !mDescriptorRCPtr || !mDescriptorRCPtr->GetLayout())
        return E_FAIL;
    RCPtr<LControlDescriptor> descriptor;
    // The sub-menu takes after this popup's own descriptor, but with a cloned layout, so that
    // placing it does not move this one.
    factory->MakeDescriptorWithLayout(descriptor, mDescriptorRCPtr, mDescriptorRCPtr->GetLayout()->Clone(),
                                      u"submenu");
    // CloseSubMenu merely queued the former sub-menu for closing; it is cleared away before a new
    // child is made.
    CloseDeferredChildren();
    const RCPtr<LRootWindow> focusRoot = GetRootWindow();
    const RCPtr<LControl> focusedBefore = focusRoot ? focusRoot->GetFocusedControl() : RCPtr<LControl>();
    mInternalFocusChange = true;
    // Resets the flag on each way out, failures included. While it is set, focus changes during
    // creation do not close the menus.
    struct OpeningScope {
        bool& flag;
        explicit OpeningScope(bool& f) : flag(f) { flag = true; }
        ~OpeningScope() { flag = false; }
    } opening(mOpeningSubMenu);
    RCPtr<LControl> control;
    try {
        factory->CreateControl(control, descriptor, RCPtr<LControl>(this));
    } catch (const std::exception&) {
        // A sub-menu that cannot be made leaves the chain as it was.
        mInternalFocusChange = false;
        return E_FAIL;
    }
    RCPtr<LPopupMenu> sub(dynamic_cast<LPopupMenu*>(control.Get()));
    if (!sub) {
        if (control)
            control->Close();
        mInternalFocusChange = false;
        return E_FAIL;
    }
    mSubMenu = sub;
    mSubMenuItem = RCPtr<LMenuDescriptor>(item.Get());
    // The owner must be in place before SetParentItemIndex, which looks up the hot keys through
    // it.
    sub->mOwner = mOwner;
    sub->mAutoClose = mAutoClose;
    sub->SetParentItemIndex(index);
    // Beside the item's row, kept inside the window.
    const RectT<double> row = GetItemRect(index);
    const RCPtr<LRootWindow>& root = GetRootWindow();
    const RectT<int> client = root ? root->GetScreenClientRect() : RectT<int>{0, 0, 0, 0};
    const double subW = std::trunc(sub->GetBounds().width);
    const double subH = std::trunc(sub->GetBounds().height);
    const PointT<double> at = GetPositionInRoot();
    const double px = std::trunc(at.x);
    const double py = std::trunc(at.y);
    double x = std::trunc(row.x + row.width);
    // The sub-menu goes to the right of the row, or to the popup's left if it would pass the
    // window's edge. With the popup at 700, a row 100 wide and a sub-menu of 150 in a window of
    // 800, 950 is too far, so x is -150. If that falls off the left side, it stays on the right.
    if (px + x + subW > client.width) {
        x = -subW;
        if (px + x < 0)
            x = std::trunc(row.x + row.width);
    }
    double y = std::trunc(row.y);
    // Moves the sub-menu up until it ends at the window's lower edge: with the popup at 500, the
    // row at 60 and a height of 120 in 600, y becomes -20. If that puts it above the window, it
    // starts level with the popup.
    if (py + y + subH > client.height)
        y = client.height - py - subH;
    if (py + y < 0)
        y = 0;
    const double offsets[2] = {x, y};
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        PositionSpec position;
        SizeSpec size;
        if (sub->GetAxisPlacement(axis, position, size) < 0)
            continue;
        position.relOffset = 0.0f;
        position.absOffset = offsets[axis];
        sub->SetAxisPlacement(axis, position, size);
    }
    // Handed over before the sub-menu is shown, because becoming visible makes it refresh its item
    // states.
    sub->mItemUpdater = mItemUpdater;
    // The keys stay with the popup that had them.
    sub->SetNotFocusable(true);
    sub->SetVisible(true);
    // Making the sub-menu may have moved the focus; it goes back where it was.
    if (focusRoot && focusedBefore && focusRoot->GetFocusedControl().Get() != focusedBefore.Get()) {
        // The popup getting its focus back may still contain it, and without the flag its SetFocus
        // could take this as a wish to close.
        if (auto* popup = dynamic_cast<LPopupMenu*>(focusedBefore.Get()))
            popup->mInternalFocusChange = true;
        focusedBefore->SetFocus(true);
    }
    mInternalFocusChange = false;
    return 0;
}

KWRESULT LPopupMenu::CloseSubMenu()
{
    StopHoverTimer();
    if (mSubMenu) {
        const RCPtr<LControl> hold(this);
        const RCPtr<LPopupMenu> sub = mSubMenu;
        // Hiding the sub-menu can send the focus back here, which must not close this popup.
        mInternalFocusChange = true;
        // Deeper sub-menus are closed first, so none is left open under a hidden parent.
        sub->CloseSubMenu();
        sub->SetVisible(false);
        CloseChildLater(RCPtr<LControl>(sub.Get()));
        mSubMenu = nullptr;
    }
    mSubMenuItem = nullptr;
    return 0;
}

// Looks down through the open sub-menus and up through the parents until one is not a popup. The
// popup itself is not part of its own chain and gives false.
bool LPopupMenu::IsInMenuChain(const LPopupMenu* popup) const
{
    if (popup == nullptr)
        return false;
    for (const LPopupMenu* p = mSubMenu.Get(); p != nullptr; p = p->mSubMenu.Get())
        if (p == popup)
            return true;
    for (const LControl* c = mParentRCPtr.Get(); c != nullptr; c = c->GetParent().Get()) {
        const auto* p = dynamic_cast<const LPopupMenu*>(c);
        if (p == nullptr)
            break;
        if (p == popup)
            return true;
    }
    return false;
}

KWRESULT LPopupMenu::PreviewKey(const RCPtr<LKeyParam>& event)
{
    if (!event)
        return 1;
    const RCPtr<LControl> hold(this);
    switch (static_cast<std::uint32_t>(event->mKeyCode.mKey)) {
    case 0x20250000u:
        // The parent closes this sub-menu. In the outermost popup the key does nothing, yet it is
        // still reported as used and kept from the list box.
        if (auto* parent = dynamic_cast<LPopupMenu*>(mParentRCPtr.Get()))
            parent->CloseSubMenu();
        return 0;
    case 0x20270000u: {
        const RCPtr<LMenuItemDescriptor> item = CurrentItem();
        // mSubMenu is tested again after opening, since the selection can be set only on a
        // sub-menu that really exists.
        if (item && item->GetItemCount() > 0 && OpenSubMenu(static_cast<std::uint32_t>(mCaret)) >= 0 && mSubMenu)
            mSubMenu->SetSelection(0, -1, true);
        return 0;
    }
    case 0x201B0000u:
        if (mAutoClose && !mClosing)
            CloseMenu();
        return 0;
    default:
        return LCheckedListBox::PreviewKey(event);
    }
}

void LPopupMenu::OnMouseMove(const RCPtr<LPointWithModifiersParam>& event)
{
    LCheckedListBox::OnMouseMove(event);
    // While the button is held, this popup has the mouse captured and gets moves that belong to
    // other popups. Once the mouse leaves its bounds, the capture is passed to the popup under it.
    if (!event || !mCaptured || !(mLeftButtonDown || mLeftDrag))
        return;
    if (event->mX >= 0 && event->mY >= 0 && event->mX < mBounds.width && event->mY < mBounds.height)
        return;
    const RCPtr<LRootWindow>& root = GetRootWindow();
    if (!root)
        return;
    const RCPtr<LControl> hold(this);
    const PointT<double> inRoot = GetPositionInRoot();
    PointT<int> local;
    const RCPtr<LControl> target =
        root->HitTest({static_cast<int>(inRoot.x) + event->mX, static_cast<int>(inRoot.y) + event->mY}, false, local);
    if (!target)
        return;
    if (IsComboMenuControl(target.Get())) {
        target->BeginCapture(1, 0, 0);
        return;
    }
    for (LControl* c = target.Get(); c != nullptr; c = c->GetParent().Get()) {
        if (auto* popup = dynamic_cast<LPopupMenu*>(c)) {
            // The nearest popup above the hit control decides. One from another menu gets no
            // capture, and the search ends there either way.
            if (IsInMenuChain(popup))
                popup->BeginCapture(1, 0, 0);
            return;
        }
    }
}

} // namespace KW
