#pragma once

#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/Notification/LNotificationHandler.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/LTaggableObject.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <optional>
#include <string>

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
    // performing it; 1 when there is nothing to do. The edit target is the
    // one of the active window's focused control, when it takes text.
    bool CanPerformEdit(EditCommand command);
    KWRESULT PerformEdit(EditCommand command);

    NHRESULT OnEditCut(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnEditCopy(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnEditPaste(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnEditDelete(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override;
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override;

    const RCPtr<LTaggableObject>& GetContent() const { return mContentRCPtr; }

    // The content, replaced by the desktop's text when that differs from
    // the text this program last set or read. A non-text object stays until
    // another text appears; no text at all empties a text content.
    RCPtr<LTaggableObject> GetText();
    // Makes the object the content; a text object also goes to the desktop's
    // clipboard. 0, E_FAIL when the desktop refused the text, 1 when called
    // while a SetText runs.
    KWRESULT SetText(const RCPtr<LTaggableObject>& content);

protected:
    LClipboard() = default;
    ~LClipboard() override = default;

private:
    RCPtr<LNotificationHandler<LClipboard>> mNotificationHandlerRCPtr;
    std::uint32_t mSequenceNumber = 0;
    RCPtr<LTaggableObject> mContentRCPtr;
    bool mInitialized = false;
    bool mSettingContent = false;
    // The desktop's text as this program last set or read it.
    std::optional<std::string> mLastText;
};

// A new text object holding a copy of the text: clipboard content and item data.
RCPtr<LTaggableObject> CreateStringWrapper(const WideString& text);

} // namespace KW
