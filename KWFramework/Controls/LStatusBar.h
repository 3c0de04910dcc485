#pragma once

#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Notification/LNotificationQueue.h"

namespace KW {

class LLabel;

// One line of status text in the child label "label1". A text is either set
// at once (with an immediate repaint) or posted into the bar's own queue,
// which it drains on every idle tick; of several posts between two ticks
// only the latest shows. Without "label1" every text is dropped and the
// default text is empty.
//
// The queue delivers through the bar's own distributor; that reference to
// itself counts as internal and is let go in ReleaseInternalReferences.
// Posting is allowed from any thread; everything else runs on the GUI
// thread.
class LStatusBar : public LControlLevel<LStatusBar, LControl>, public LNotificationQueue {
public:
    LStatusBar(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT SetStatusText(const WideString& text);
    KWRESULT PostStatusText(const WideString& text);
    WideString GetDefaultStatusText() const { return mDefaultText; }

    KWRESULT Initialize() override;
    KWRESULT ProcessCreateParams() override;
    KWRESULT OnCreated() override;
    void OnIdle() override;
    KWRESULT ReleaseInternalReferences() override;

protected:
    ~LStatusBar() override;
    NHRESULT OnSetStatusText(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    RCPtr<LLabel> mLabelRCPtr;
    double mCreatedHeight = 0.0;
    WideString mDefaultText;
    bool mQueueAttached = false;
};

} // namespace KW
