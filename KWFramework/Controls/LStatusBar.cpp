/*
 * Writes status text into a child label by two routes. SetStatusText changes the label at once and
 * forces a repaint, while PostStatusText wraps the text in a notification that waits in the queue
 * until OnIdle dispatches it to OnSetStatusText. Initialize sets up the handler, the queue's
 * distributor and the label, so it has to run before either route can show anything.
 */
#include "KWFramework/Controls/LStatusBar.h"

#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LLabel.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Notification/LNotificationDistributor.h"
#include "KWFramework/Utilities/Storage/LWrapperStringable.h"

namespace KW {

LStatusBar::LStatusBar(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LStatusBar::~LStatusBar()
{
    mLabelRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LStatusBar::ProcessCreateParams()
{
    const KWRESULT result = LControl::ProcessCreateParams();
    SetNotFocusable(true);
    return result;
}

KWRESULT LStatusBar::Initialize()
{
    const KWRESULT result = LControl::Initialize();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    const RCPtr<LNotificationDistributor> self(static_cast<LNotificationDistributor*>(this));
    mNotificationHandlerRCPtr->RegisterForNotification(&LStatusBar::OnSetStatusText, self, u"NID_SET_STATUS_TEXT",
                                                       LNotificationDistributor::kLatestOnly);
    // The internal count is added only if attaching succeeded, and mQueueAttached records that so
    // the release can match it.
    if (AttachDistributor(self) >= 0) {
        AddInternalCount();
        mQueueAttached = true;
    }
    AcquireIdle();
    mLabelRCPtr = FindChildAs<LLabel>(this, u"label1");
    if (mLabelRCPtr) {
        // The default text comes from the label's own string table and stays empty if there is
        // none.
        if (const RCPtr<LStringTable>& table = mLabelRCPtr->GetStringTable())
            table->GetString(u"LABEL", mDefaultText);
    }
    return result;
}

KWRESULT LStatusBar::OnCreated()
{
    mCreatedHeight = mBounds.height;
    return 0;
}

void LStatusBar::OnIdle()
{
    const RCPtr<LControl> hold(this);
    DispatchQueuedNotifications(false);
}

KWRESULT LStatusBar::SetStatusText(const WideString& text)
{
    const RCPtr<LControl> hold(this);
    // Texts posted earlier are delivered first; left in the queue, they would replace this newer
    // text on the next idle tick.
    DispatchQueuedNotifications(false);
    if (mLabelRCPtr)
        mLabelRCPtr->SetText(text);
    if (const RCPtr<LRootWindow> root = GetRootWindow()) {
        root->SetRepaintAll();
        root->InvalidateRect(RectT<double>{0.0, 0.0, double(root->GetScreenClientRect().width),
                                           double(root->GetScreenClientRect().height)});
        if (IWindowOSServices* services = root->GetServices())
            services->RedrawWindow();
    }
    return 0;
}

KWRESULT LStatusBar::PostStatusText(const WideString& text)
{
    const RCPtr<LRefCountedObject> payload(new LWrapperStringable<>(text));
    return PostNotification(LNotification::Create(u"NID_SET_STATUS_TEXT", payload));
}

NHRESULT LStatusBar::OnSetStatusText(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    if (mLabelRCPtr && notification) {
        // A payload of another type is ignored and the label keeps its text.
        if (const auto* text = dynamic_cast<const LWrapperStringable<>*>(notification->GetPayload().Get()))
            mLabelRCPtr->SetText(text->ToString());
    }
    return 1;
}

KWRESULT LStatusBar::ReleaseInternalReferences()
{
    // Clearing the flag first makes a repeated call skip this block, so the count is dropped once
    // for the one added in Initialize.
    if (mQueueAttached) {
        mQueueAttached = false;
        DetachDistributor();
        DropInternalCount();
    }
    return LControl::ReleaseInternalReferences();
}

} // namespace KW
