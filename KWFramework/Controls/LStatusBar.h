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
// The bar keeps a text of its own (GetStatusText): the default text until
// the application gives it another (SetOwnStatusText), which a busy
// period's passing text then gives way to when it ends.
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
    // The text the bar keeps; an empty one gives the default text back.
    // Nothing is shown by this alone.
    void SetOwnStatusText(const WideString& text) { mOwnText = text; }
    WideString GetStatusText() const { return mOwnText.IsEmpty() ? mDefaultText : mOwnText; }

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
    WideString mOwnText;
    bool mQueueAttached = false;
};

} // namespace KW
