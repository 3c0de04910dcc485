#include "KWFramework/Application/LClipboard.h"

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Utilities/Storage/LWrapperStringable.h"

#include <stdexcept>

namespace KW {

RCPtr<LClipboard> LClipboard::Create()
{
    return RCPtr<LClipboard>(new LClipboard());
}

KWRESULT LClipboard::Initialize()
{
    mNotificationHandlerRCPtr = new LNotificationHandler<LClipboard>(this);
    try {
        const RCPtr<LNotificationDistributor> distributor(GetMainNotificationQueue().Get());
        const KWRESULT cut =
            mNotificationHandlerRCPtr->RegisterForNotification(&LClipboard::OnEditCut, distributor, u"NID_EDIT_CUT_REQ");
        if (Failed(cut))
            KW_THROW_FAILED_RESULT(cut, "KW::LClipboard::Initialize");
        const KWRESULT copy = mNotificationHandlerRCPtr->RegisterForNotification(&LClipboard::OnEditCopy, distributor,
                                                                                 u"NID_EDIT_COPY_REQ");
        if (Failed(copy))
            KW_THROW_FAILED_RESULT(copy, "KW::LClipboard::Initialize");
        const KWRESULT paste = mNotificationHandlerRCPtr->RegisterForNotification(&LClipboard::OnEditPaste,
                                                                                  distributor, u"NID_EDIT_PASTE_REQ");
        if (Failed(paste))
            KW_THROW_FAILED_RESULT(paste, "KW::LClipboard::Initialize");
        const KWRESULT remove = mNotificationHandlerRCPtr->RegisterForNotification(&LClipboard::OnEditDelete,
                                                                                   distributor, u"NID_EDIT_DELETE_REQ");
        if (Failed(remove))
            KW_THROW_FAILED_RESULT(remove, "KW::LClipboard::Initialize");
    } catch (const std::runtime_error&) {
        return E_FAIL;
    }
    mInitialized = true;
    return S_OK;
}

bool LClipboard::CanPerformEdit(EditCommand)
{
    return false;
}

KWRESULT LClipboard::PerformEdit(EditCommand command)
{
    if (!CanPerformEdit(command))
        return S_FALSE;
    return S_FALSE;
}

NHRESULT LClipboard::OnEditCut(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    PerformEdit(EditCut);
    return 1;
}

NHRESULT LClipboard::OnEditCopy(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    PerformEdit(EditCopy);
    return 1;
}

NHRESULT LClipboard::OnEditPaste(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    PerformEdit(EditPaste);
    return 1;
}

NHRESULT LClipboard::OnEditDelete(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    PerformEdit(EditDelete);
    return 1;
}

void LClipboard::ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification)
{
    if (mNotificationHandlerRCPtr && mInitialized)
        mNotificationHandlerRCPtr->HandleNotification(distributor, notification);
}

KWRESULT LClipboard::RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id)
{
    return LNotificationClient::RemoveRegistration(distributor, id);
}

RCPtr<LTaggableObject> CreateStringWrapper(const WideString& text)
{
    return RCPtr<LTaggableObject>(new LWrapperStringable<>(text));
}

} // namespace KW
