/*
 * Moves the keyboard focus among a container's children and routes the keys no child has used.
 * ProcessKey walks GetNextFocusChild from the child the key came from; when that finds nothing,
 * the panel adds itself to the event's path and hands the key to its parent, which goes on from
 * there. Sibling keys run both ways: HandleSiblingKey offers a key to the children and then
 * climbs, while the handler set up in Initialize offers them the keys the parent announces.
 */
#include "KWFramework/Controls/LPanel.h"

#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LSiblingKeyParam.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/ObjectBase/Throw.h"

#include <stdexcept>

namespace KW {

LPanel::LPanel(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LPanel::~LPanel()
{
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LPanel::Initialize()
{
    const KWRESULT result = LScrollView::Initialize();
    if (result < 0 || !mParentRCPtr)
        return result;
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    // A std::runtime_error from these calls ends as E_FAIL instead of leaving Initialize.
    try {
        if (!mNotificationHandlerRCPtr->IsRegisteredForNotification(mParentRCPtr, u"NID_SIBLING_KEY")) {
            if (mNotificationHandlerRCPtr->RegisterForNotification(&LPanel::OnParentSiblingKey, mParentRCPtr,
                                                                   u"NID_SIBLING_KEY") < 0)
                KW_THROW_FAILED_RESULT(E_FAIL, "KW::LPanel::Initialize");
        }
    } catch (const std::runtime_error&) {
        return E_FAIL;
    }
    return 0;
}

NHRESULT LPanel::OnParentSiblingKey(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    auto* param = notification ? dynamic_cast<LSiblingKeyParam*>(
                                     const_cast<LRefCountedObject*>(notification->GetPayload().Get()))
                               : nullptr;
    if (param == nullptr)
        return 1;
    const RCPtr<LControl> self(this);
    const RCPtr<LKeyParam> key = LKeyParam::Create(param->mKeyCode, true);
    // The outcome goes back in the notification's own payload, since the return value is 1
    // whatever the children did.
    param->mUnhandled = PostSiblingKey(key);
    return 1;
}

KWRESULT LPanel::PreviewKey(const RCPtr<LKeyParam>&)
{
    return 1;
}

// A result that does not lie beyond the start is the base wrapping round, and is dropped. Forward
// from child 2 to child 0 gives 0 <= 2, so null. A panel without a parent keeps the wrap, having
// nobody to hand the key to.
RCPtr<LControl> LPanel::GetNextFocusChild(const LControl* child, bool backward)
{
    RCPtr<LControl> next = LScrollView::GetNextFocusChild(child, backward);
    if (mParentRCPtr && next && child != nullptr) {
        const std::int32_t from = IndexOfChild(child, 2);
        const std::int32_t to = IndexOfChild(next.Get(), 2);
        if ((!backward && to <= from) || (backward && to >= from))
            return RCPtr<LControl>();
    }
    return next;
}

KWRESULT LPanel::ProcessKey(const RCPtr<LKeyParam>& event)
{
    if (!event)
        return 1;
    const RCPtr<LControl> self(this);
    const bool backward = (event->mKeyCode.mKey & KeyCode::kShiftBit) != 0;
    if ((event->mKeyCode.mKey & KeyCode::kCtrlBit) == 0) {
        // The last visited control may lie deeper; start from the child it
        // lies in.
        LControl* start = event->mPath.empty() ? nullptr : event->mPath.back().Get();
        // If the path leads to no child of this panel, start ends as null and the search begins at
        // the first or last focusable child.
        while (start != nullptr && start->GetParent().Get() != this)
            start = start->GetParent().Get();
        RCPtr<LControl> startHold(start);
        RCPtr<LControl> candidate = GetNextFocusChild(start, backward);
        if (start == nullptr)
            candidate = backward ? GetLastFocusableChild() : GetFirstFocusableChild();
        while (candidate && candidate.Get() != startHold.Get()) {
            if (candidate->CanTakeOrLeadFocus()) {
                candidate->SetFocus(!backward);
                return 0;
            }
            // A hidden or disabled start might not come round again to end the loop, so the first
            // candidate takes over as the stop mark.
            if (startHold && (!startHold->IsShowing(true) || !startHold->IsEnabled(true)))
                startHold = candidate;
            candidate = GetNextFocusChild(candidate.Get(), backward);
        }
    }
    // The parent's search starts from the back of the path, so this panel must be added before the
    // key goes up.
    event->mPath.push_back(self);
    if (mParentRCPtr)
        return mParentRCPtr->ProcessKey(event);
    return 1;
}

KWRESULT LPanel::HandleSiblingKey(const RCPtr<LKeyParam>& event)
{
    if (!event)
        return 1;
    if (PostSiblingKey(event) != 1)
        return 0;
    const RCPtr<LControl> self(this);
    if (mParentRCPtr) {
        event->mPath.push_back(self);
        return mParentRCPtr->HandleSiblingKey(event);
    }
    // Reached without a parent only, so the controls on the way up come before the application's
    // hot keys.
    if (const RCPtr<LGlobalHotKeyManager> hotKeys = GetApplicationServices().GetGlobalHotKeyManager())
        return hotKeys->ProcessKey(event->mKeyCode);
    return 1;
}

} // namespace KW
