/*
 * Opens and closes a drop-down on left presses and focus changes. A press on the open control
 * passes through three steps that must come in this order: SetFocus closes the drop-down and sets
 * mClosedOnFocus, the mouse-down notification turns that into mIgnoreNextPress, and
 * OnConditionsChanged uses that flag up instead of opening again.
 */
#include "KWFramework/Controls/LDropDownControl.h"

#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/ControlBase/LConditionsParam.h"
#include "KWFramework/Notification/LNotification.h"

namespace KW {

LDropDownControl::LDropDownControl(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name) {}

LDropDownControl::~LDropDownControl()
{
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LDropDownControl::Initialize()
{
    const KWRESULT result = LControl::Initialize();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    mNotificationHandlerRCPtr->RegisterForNotification(&LDropDownControl::OnMouseDownNotification,
                                                       RCPtr<LControl>(this), u"NID_MOUSE_DOWN");
    return result;
}

KWRESULT LDropDownControl::SetFocus(bool forward)
{
    const RCPtr<LControl> hold(this);
    const KWRESULT result = LControl::SetFocus(forward);
    if (IsDroppedDown()) {
        SetDroppedDown(false);
        mClosedOnFocus = true;
    } else {
        // Clearing the flag matters: left over from an earlier focus change, it would make a press
        // on the closed control do nothing.
        mClosedOnFocus = false;
    }
    return result;
}

NHRESULT LDropDownControl::OnMouseDownNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    const auto* mouse =
        notification ? dynamic_cast<const LMouseButtonParam*>(notification->GetPayload().Get()) : nullptr;
    if (mClosedOnFocus && mouse != nullptr && mouse->mButton == 1)
        mIgnoreNextPress = true;
    return 0;
}

void LDropDownControl::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    if (!conditions)
        return;
    // Only the change from up to down counts, not later condition changes while the button stays
    // down.
    if ((conditions->mNewConditions & kConditionLeftDown) == 0 || (conditions->mOldConditions & kConditionLeftDown) != 0)
        return;
    if (!mIgnoreNextPress)
        SetDroppedDown(true);
    else
        mIgnoreNextPress = false;
}

std::uint32_t LDropDownControl::ComboLookIndex()
{
    const bool hover = mMouseOver;
    const bool focused = mHasFocus || mContainsFocus;
    // Disabled is tested first, so it wins over an open drop-down and over hover.
    if (!IsEnabled(true))
        return 6;
    if (IsDroppedDown())
        return 4 + (hover ? 1 : 0);
    return 2 * (hover ? 1 : 0) + (focused ? 1 : 0);
}

void LDropDownControl::SelectComboLook()
{
    const std::uint32_t look = ComboLookIndex();
    // With four looks an open combo asks for look 4, which fails 4 < 4, and the shown look stays.
    if (look < GetLookCount())
        SelectLook(look);
}

bool LDropDownControl::LoseFocus()
{
    const RCPtr<LControl> hold(this);
    SetDroppedDown(false);
    return LControl::LoseFocus();
}

} // namespace KW
