/*
 * Runs a menu title that opens a child popup menu and keeps the title's look in step with it.
 * OnCreated stores the popup's placed horizontal offset, and SetDroppedDown starts from that
 * offset at each opening, shifting the popup left when it would pass the top-level control's right
 * edge. Condition changes choose the look, carry an open menu from one sibling title to the next,
 * and record the press point that an opening with the button held passes to the popup's capture.
 * Initialize registers for the popup's notifications, through which a visibility change refreshes
 * the look and an activated item closes the menu.
 */
#include "KWFramework/Controls/LComboMenu.h"

#include "KWFramework/ControlBase/LConditionsParam.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LPopupMenu.h"

#include <limits>

namespace KW {

bool IsComboMenuControl(const LControl* control)
{
    return dynamic_cast<const LComboMenu*>(control) != nullptr;
}

namespace {

// Converting a double outside the target range to an integer is undefined in C++, so the limits
// are tested before the cast: 3e9 becomes 2147483647, while 12.6 becomes 13.
std::int32_t ClampRound(double value)
{
    const double r = RoundHalfAway(value);
    if (r >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (r <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

} // namespace

LComboMenu::LComboMenu(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LComboMenu::~LComboMenu()
{
    // The handler was built on this object's pointer, so it is released before the base parts are
    // destroyed.
    mNotificationHandlerRCPtr = nullptr;
}

RCPtr<LPopupMenu> LComboMenu::GetPopupMenuChild() const
{
    return FindChildAs<LPopupMenu>(this, u"popupMenu");
}

bool LComboMenu::IsDroppedDown()
{
    const RCPtr<LPopupMenu> popup = GetPopupMenuChild();
    return popup && popup->GetLayout() && popup->GetLayout()->visible && popup->GetBounds().width > 0 &&
           popup->GetBounds().height > 0;
}

// Disabled wins over open, and open over hover. A look the title doesn't have is not selected and
// the current one stays: with two looks, an open title asks for look 2 and nothing changes.
void LComboMenu::SelectTitleLook()
{
    std::uint32_t look = 0;
    if (!IsEnabled(true))
        look = 3;
    else if (IsDroppedDown())
        look = 2;
    else if (mMouseOver)
        look = 1;
    if (look < GetLookCount())
        SelectLook(look);
}

KWRESULT LComboMenu::SetDroppedDown(bool open)
{
    // Without a popup this does nothing and still answers 0, not an error.
    const RCPtr<LPopupMenu> popup = GetPopupMenuChild();
    if (!popup)
        return 0;
    const RCPtr<LControl> hold(this);
    if (!open) {
        popup->SetVisible(false);
        SelectTitleLook();
        return 0;
    }
    double offset = mPopupOffsetX;
    // The edge test runs in the top control's coordinates and the result is taken back into the
    // title's. With a top control 800 wide, a popup 200 wide and a mapped offset of 700, 900
    // passes the edge, so the popup moves to 600. A popup wider than the top control starts at 0.
    if (const RCPtr<LControl> top = GetTopControl(); top && top.Get() != this) {
        PointT<double> p = top->ConvertPointFrom(this, {mPopupOffsetX, 0.0});
        const double width = popup->GetBounds().width;
        if (top->GetBounds().width < width + p.x) {
            p.x = top->GetBounds().width - width;
            if (p.x < 0)
                p.x = 0;
            offset = ConvertPointFrom(top.Get(), p).x;
        }
    }
    PositionSpec position;
    SizeSpec size;
    if (popup->GetAxisPlacement(0, position, size) >= 0 && position.absOffset != offset) {
        position.absOffset = offset;
        popup->SetAxisPlacement(0, position, size);
    }
    popup->SetVisible(true);
    popup->SetFocus(true);
    if (GetLookCount() > 2)
        SelectLook(2);
    if (mLeftButtonDown)
        popup->BeginCapture(1, ClampRound(mPressPoint.x), ClampRound(mPressPoint.y));
    return 0;
}

void LComboMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    const RCPtr<LControl> hold(this);
    if (IsEnabled(true)) {
        SelectTitleLook();
        // The XOR picks out a change of the mouse-over bit, and mMouseOver narrows it to the
        // pointer arriving, so further condition changes while hovering don't switch menus.
        if (conditions && ((conditions->mOldConditions ^ conditions->mNewConditions) & kConditionMouseOver) &&
            mMouseOver && mParentRCPtr) {
            const RCPtr<LControl> parent = mParentRCPtr;
            // The search stops at the first open title, counting from the last child. If that is
            // this title, nothing is switched; otherwise the other one closes before this one
            // opens. Without an open title, hovering opens nothing.
            for (std::uint32_t i = parent->GetChildren().GetCount(); i-- > 0;) {
                auto* other = dynamic_cast<LComboMenu*>(parent->GetChildren().GetAt(i).Get());
                if (other != nullptr && other->IsDroppedDown()) {
                    if (other != this) {
                        const RCPtr<LControl> otherHold(other);
                        other->SetDroppedDown(false);
                        SetDroppedDown(true);
                    }
                    break;
                }
            }
        }
    } else if (GetLookCount() > 3) {
        SelectLook(3);
    }
    // Only the change from up to down stores a point, so later changes during the same press keep
    // it. It is stored ahead of the base handler so that an opening begun there finds the new
    // point.
    if (conditions && (conditions->mNewConditions & kConditionLeftDown) &&
        !(conditions->mOldConditions & kConditionLeftDown)) {
        const RCPtr<LPopupMenu> popup = GetPopupMenuChild();
        const PointT<double> at = popup ? PointT<double>{popup->GetBounds().x, popup->GetBounds().y}
                                        : PointT<double>{0.0, 0.0};
        mPressPoint = {conditions->mX - mBounds.x - at.x, conditions->mY - mBounds.y - at.y};
    }
    LDropDownControl::OnConditionsChanged(conditions);
}

NHRESULT LComboMenu::OnPopupVisibilityChange(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    SelectTitleLook();
    return 0;
}

NHRESULT LComboMenu::OnPopupItemActivated(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (const RCPtr<LPopupMenu> popup = GetPopupMenuChild())
        popup->SetVisible(false);
    SelectTitleLook();
    return 1;
}

KWRESULT LComboMenu::Initialize()
{
    if (LDropDownControl::Initialize() < 0)
        return E_FAIL;
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    if (const RCPtr<LPopupMenu> popup = GetPopupMenuChild()) {
        const RCPtr<LNotificationDistributor> source(popup.Get());
        mNotificationHandlerRCPtr->RegisterForNotification(&LComboMenu::OnPopupVisibilityChange, source,
                                                           u"NID_VISIBLITY_CONDITION_CHANGE");
        mNotificationHandlerRCPtr->RegisterForNotification(&LComboMenu::OnPopupItemActivated, source,
                                                           u"NID_ITEM_ACTIVATED");
        // With automatic closing off, OnPopupItemActivated is what hides the popup after a choice.
        popup->SetAutoClose(false);
    }
    return 0;
}

// Keeps the offset before an opening has shifted the popup. Reading it later could take a shifted
// position for the designed one; if the placement can't be read, the offset stays 0.
KWRESULT LComboMenu::OnCreated()
{
    if (const RCPtr<LPopupMenu> popup = GetPopupMenuChild()) {
        PositionSpec position;
        SizeSpec size;
        if (popup->GetAxisPlacement(0, position, size) >= 0)
            mPopupOffsetX = position.absOffset;
    }
    return 0;
}

} // namespace KW
