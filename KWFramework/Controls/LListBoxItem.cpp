#include "KWFramework/Controls/LListBoxItem.h"

#include "KWFramework/ControlBase/LConditionsParam.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Controls/ControlHelpers.h"

#include <algorithm>
#include <limits>

namespace KW {

namespace {

constexpr const char16_t* kRowLookNames[14] = {
    u"LB_ITEM_UNSELECTED",           u"LB_ITEM_UNSELECTED_HOVER",     u"LB_ITEM_UNSELECTED_PRESSED",
    u"LB_ITEM_UNSELECTED_ALT",       u"LB_ITEM_UNSELECTED_ALT_HOVER", u"LB_ITEM_UNSELECTED_ALT_PRESSED",
    u"LB_ITEM_UNSELECTED_DISABLED",  u"LB_ITEM_SELECTED",             u"LB_ITEM_SELECTED_HOVER",
    u"LB_ITEM_SELECTED_PRESSED",     u"LB_ITEM_SELECTED_ALT",         u"LB_ITEM_SELECTED_ALT_HOVER",
    u"LB_ITEM_SELECTED_ALT_PRESSED", u"LB_ITEM_SELECTED_DISABLED",
};

std::int32_t ClampToInt(double value)
{
    const double rounded = RoundHalfAway(value);
    if (rounded >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

} // namespace

LListBoxItem::LListBoxItem(const RCPtr<LControl>& parent, const WideString& name) : LControl(parent, name) {}

LListBoxItem::~LListBoxItem()
{
    mEntry.data = nullptr;
    mEditorRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

void LListBoxItem::ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification)
{
    if (mCreated && mNotificationHandlerRCPtr) {
        const RCPtr<Handler> handler = mNotificationHandlerRCPtr;
        if (handler->HandleNotification(distributor, notification))
            return;
    }
    LControl::ReceiveNotification(distributor, notification);
}

KWRESULT LListBoxItem::RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id)
{
    if (mNotificationHandlerRCPtr)
        mNotificationHandlerRCPtr->RemoveBinding(distributor.Get(), id);
    return LControl::RemoveRegistration(distributor, id);
}

KWRESULT LListBoxItem::SetText(const WideString&)
{
    return E_FAIL;
}

WideString LListBoxItem::GetItemText() const
{
    if (mEntry.separator || !mEntry.data)
        return WideString();
    return mEntry.data->ToString();
}

std::int32_t LListBoxItem::GetLookIndex()
{
    if (mEntry.separator)
        return 13;
    const bool selected = mEntry.IsSelected();
    if (!IsEnabled(true))
        return selected ? 13 : 6;
    const bool hover = mMouseOver || mForcedHover;
    const bool dragging = mLeftDrag;
    std::int32_t state = 0;
    if (mCaptured && dragging)
        state = hover ? 2 : 1;
    else if (hover && !mCaptured)
        state = 1;
    return state + (mEntry.alternate ? 3 : 0) + (selected ? 7 : 0);
}

void LListBoxItem::UpdateState()
{
    LControl::SetEnabled(!mEntry.separator && static_cast<bool>(mEntry.data));
    SetLookWeight(static_cast<std::uint32_t>(GetLookIndex()), 1.0f, true);
    Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
}

KWRESULT LListBoxItem::SetItemEntry(const ListItemEntry& entry, bool relayout)
{
    const RCPtr<LControl> hold(this);
    const bool styleChanged = entry.separator != mEntry.separator || entry.alternate != mEntry.alternate;
    const WideString before = GetItemText();
    mEntry.data = entry.data;
    mEntry.selection = entry.selection;
    mEntry.alternate = entry.alternate;
    mEntry.separator = entry.separator;
    mEntry.hidden = entry.hidden;
    LControl::SetValue(entry.selection);
    const WideString text = GetItemText();
    if (styleChanged) {
        UpdateState();
        if (text == before && relayout)
            ApplyLayout();
    }
    ChangeText(text, relayout);
    return 0;
}

void LListBoxItem::OnValueChanged()
{
    UpdateState();
}

void LListBoxItem::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    // Only the look follows a condition change: enabling here would undo
    // the list's own choice (a menu's disabled items) at every change.
    SetLookWeight(static_cast<std::uint32_t>(GetLookIndex()), 1.0f, true);
}

WideString LListBoxItem::GetLookName(std::uint32_t index)
{
    if (index < 14)
        return WideString(kRowLookNames[index]);
    return LControl::GetLookName(index);
}

KWRESULT LListBoxItem::OnCreated()
{
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    mEditorRCPtr = GetChild(u"editable");
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i) {
        const RCPtr<LControl>& child = mChildren.GetAt(i);
        if (child.Get() != mEditorRCPtr.Get())
            child->SetNotFocusable(true);
    }
    if (mEditorRCPtr)
        mEditorRCPtr->SetVisible(false);
    SetNotFocusable(!mEditorRCPtr);
    return 0;
}

WideString LListBoxItem::GetToolTipText()
{
    if (IsTextTruncated())
        return GetText();
    return LControl::GetToolTipText();
}

KWRESULT LListBoxItem::BeginCapture(std::int32_t button, std::int32_t x, std::int32_t y)
{
    if (mForwardCaptureToList && mParentRCPtr)
        return mParentRCPtr->BeginCapture(button, ClampToInt(x + mBounds.x), ClampToInt(y + mBounds.y));
    if (mEditorRCPtr && mHasFocus) {
        SetNotFocusable(true);
        SetNotFocusable(false);
        SetFocus(true);
    }
    return LControl::BeginCapture(button, x, y);
}

KWRESULT LListBoxItem::MeasureRow(std::int32_t& width, std::int32_t& height)
{
    const RCPtr<LControl> hold(this);
    const WideString kept = mText;
    KWRESULT result = 0;
    ChangeText(WideString(), true);
    width = static_cast<std::int32_t>(RoundHalfAway(mBounds.width));
    ChangeText(WideString(u"{WXyg|}"), true);
    height = static_cast<std::int32_t>(RoundHalfAway(mBounds.height));
    if (height < 1) {
        height = 14;
        result = E_FAIL;
    }
    ChangeText(kept, true);
    return result;
}

KWRESULT LListBoxItem::SetSeparator(bool separator)
{
    if ((mEntry.separator != 0) == separator)
        return 1;
    ListItemEntry copy;
    copy.data = mEntry.data;
    copy.selection = mEntry.selection;
    copy.alternate = mEntry.alternate;
    copy.separator = separator ? 1 : 0;
    copy.hidden = mEntry.hidden;
    return SetItemEntry(copy, true);
}

std::int32_t LListBoxItem::GetSeparatorHeight()
{
    const bool was = mEntry.separator != 0;
    SetSeparator(true);
    const std::int32_t height = static_cast<std::int32_t>(mBounds.height);
    SetSeparator(was);
    return height;
}

} // namespace KW
