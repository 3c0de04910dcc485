#pragma once

#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/Notification/LNotificationHandler.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/LTaggableObject.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// The edit requests, as the argument of a control's CanPerformEdit and
// PerformEdit.
enum EditCommand : std::int32_t { EditDelete = 0, EditCut = 1, EditCopy = 2, EditPaste = 3 };

// The application's one clipboard service. The application makes it with
// Create; start-up's Initialize registers it for "NID_EDIT_CUT_REQ",
// "NID_EDIT_COPY_REQ", "NID_EDIT_PASTE_REQ" and "NID_EDIT_DELETE_REQ" on the
// main notification queue, so the requests are carried out at the next idle
// pass on the control that takes text input in the active window. Requests
// that arrive before Initialize, or after a failed one, are ignored. The
// exchange with the desktop's clipboard belongs to the window layer. GUI
// thread only; no lock.
class LClipboard : public LNotificationClient {
public:
    static RCPtr<LClipboard> Create();

    // 0; E_FAIL when a runtime error ended it. A refused registration
    // raises the failed-result exception, which passes to the caller.
    KWRESULT Initialize();
    bool IsInitialized() const { return mInitialized; }

    // Whether the active window's edit target can perform the command, and
    // performing it; 1 when there is nothing to do. No window exists in this
    // build, so there is never an edit target.
    bool CanPerformEdit(EditCommand command);
    KWRESULT PerformEdit(EditCommand command);

    NHRESULT OnEditCut(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnEditCopy(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnEditPaste(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnEditDelete(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override;
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override;

    const RCPtr<LTaggableObject>& GetContent() const { return mContentRCPtr; }

protected:
    LClipboard() = default;
    ~LClipboard() override = default;

private:
    RCPtr<LNotificationHandler<LClipboard>> mNotificationHandlerRCPtr;
    std::uint32_t mSequenceNumber = 0;
    RCPtr<LTaggableObject> mContentRCPtr;
    bool mInitialized = false;
    bool mSettingContent = false;
};

// A new text object holding a copy of the text: clipboard content and item data.
RCPtr<LTaggableObject> CreateStringWrapper(const WideString& text);

} // namespace KW
