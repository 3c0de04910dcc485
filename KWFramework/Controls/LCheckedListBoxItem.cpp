/*
 * Ties a list row to its check box child: pointing at the box forces the row's hover state, and an
 * entry with nothing in it hides the box. Initialize finds the box, subscribes to its hover
 * changes and throws if it is absent. SelectCheckBoxLook and SetItemEntry find it again by name,
 * so no pointer to it is kept.
 */
#include "KWFramework/Controls/LCheckedListBoxItem.h"

#include "KWFramework/ControlBase/LConditionsParam.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"

namespace KW {

LCheckedListBoxItem::LCheckedListBoxItem(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name)
{
}

LCheckedListBoxItem::~LCheckedListBoxItem()
{
    // The handler was built on this object, so it is let go before the base destructors run.
    mNotificationHandlerRCPtr = nullptr;
}

RCPtr<LButton> LCheckedListBoxItem::GetCheckBox() const
{
    return FindChildAs<LButton>(this, u"checkBox");
}

bool LCheckedListBoxItem::UpdateCheckBox(std::int32_t lookIndex, bool)
{
    // The look is set on the row itself, not on the box; a negative index gives false before the
    // cast could wrap it.
    return lookIndex >= 0 && SetLookWeight(static_cast<std::uint32_t>(lookIndex), 1.0f, true) >= 0;
}

KWRESULT LCheckedListBoxItem::SelectCheckBoxLook(std::uint32_t lookIndex, bool exclusive)
{
    // Before creation nothing is changed and the result is 1, not a failure code.
    if (!mCreated)
        return 1;
    const RCPtr<LButton> box = GetCheckBox();
    if (!box)
        return E_FAIL;
    return exclusive ? box->SelectLook(lookIndex) : box->SetLookWeight(lookIndex, 1.0f, false);
}

KWRESULT LCheckedListBoxItem::Initialize()
{
    const KWRESULT result = LListBoxItem::Initialize();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    const RCPtr<LButton> box = GetCheckBox();
    if (!box) {
        ThrowRuntimeErrorString("Runtime Error : Null Pointer : " + std::string(GetName().ToNarrow().GetText()) +
                                " has no checkBox : " + KW_WHERE_STRING("KW::LCheckedListBoxItem::Initialize"));
    }
    mNotificationHandlerRCPtr->RegisterForNotification(&LCheckedListBoxItem::OnCheckBoxHoverChange,
                                                       RCPtr<LControl>(box.Get()), u"NID_HOVER_CONDITION_CHANGE");
    box->SetNotFocusable(true);
    box->SetUseParentToolTip(true);
    return result;
}

NHRESULT LCheckedListBoxItem::OnCheckBoxHoverChange(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    const auto* c = notification ? dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    if (c == nullptr)
        return 0;
    // True on the change from not over to over; leaving the box passes false.
    SetForcedHover((c->mNewConditions & kConditionMouseOver) != 0 && (c->mOldConditions & kConditionMouseOver) == 0);
    return 0;
}

KWRESULT LCheckedListBoxItem::SetItemEntry(const ListItemEntry& entry, bool relayout)
{
    const bool empty = !entry.data && entry.selection == 0.0 && !entry.alternate && !entry.separator && !entry.hidden;
    if (empty) {
        if (const RCPtr<LButton> box = GetCheckBox()) {
            // Counts down: three looks are visited as 2, 1, 0, and none at all skips the loop.
            for (std::uint32_t i = box->GetLookCount(); i-- > 0;)
                if (box->GetLook(static_cast<std::int32_t>(i)))
                    box->SetLookOverlay(nullptr, 3, i, true);
            box->SetVisible(false);
        }
    }
    return LListBoxItem::SetItemEntry(entry, relayout);
}

} // namespace KW
