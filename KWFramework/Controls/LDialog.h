#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LScrollView.h"

namespace KW {

// The root control of a modal window. It knows the standard buttons by name
// ("buttonOK", "buttonClose", "buttonCancel", "buttonAbort", "buttonRetry",
// "buttonIgnore", "buttonYes", "buttonNo"), ends its window's modal loop with
// the button's result code (1, 1, 2, 3, 4, 5, 6, 7) when one is clicked,
// and treats the window's close box as Cancel. Before it ends it sends
// "NID_DIALOG_CLOSING" with an LCancelArgs, whose receivers may keep it
// open; once it ends it sends "NID_DIALOG_CLOSED". GUI thread only; RunModal
// blocks in the window's modal loop, which keeps the thread's windows
// working.
class LDialog : public LControlLevel<LDialog, LScrollView> {
public:
    LDialog(const RCPtr<LControl>& parent, const WideString& name);

    // Shows the dialog's window modally over the window that owns it and
    // returns the code its loop ends with. E_FAIL when the dialog is not its
    // window's root control or the window has no native window.
    virtual KWRESULT RunModal();
    // Called once the dialog has ended, after "NID_DIALOG_CLOSED".
    virtual void OnClosed();

    KWRESULT Initialize() override;
    // The close box: Cancel, which the closing notification may veto.
    bool HandleCloseRequest() override;

    // True when the dialog ends with the code; false when a receiver of
    // "NID_DIALOG_CLOSING" kept it open (the code is kept as the result).
    bool EndDialog(KWRESULT code);
    KWRESULT GetResult() const { return mResult; }

protected:
    ~LDialog() override;
    NHRESULT OnStandardButtonClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    KWRESULT mResult = 0;
};

} // namespace KW
