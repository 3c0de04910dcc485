/*
 * Reads one hot key map both ways: from a key code to the id to notify, and from an id back to its
 * first key code.
 */
#include "KWFramework/Application/LGlobalHotKeyManager.h"

#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Notification/LNotification.h"

namespace KW {

KWRESULT LGlobalHotKeyManager::ProcessKey(const KeyCode& keyCode)
{
    const WideString id = mHotKeyMap.FindByKeyCode(keyCode);
    if (id.IsEmpty())
        return S_FALSE;
    const RCPtr<LNotification> notification = LNotification::Create(id.GetText(), LKeyParam::Create(keyCode, true));
    // Without a receiver the notification is dropped, yet the result still says that a binding
    // fired.
    if (mReceiverRCPtr)
        mReceiverRCPtr->ReceiveNotification(nullptr, notification);
    return S_OK;
}

KeyCode LGlobalHotKeyManager::GetFirstKeyCode(const WideString& idText) const
{
    const Array<KeyCode> codes = mHotKeyMap.GetKeyCodes(idText);
    // An id with no binding has no element 0 to read.
    if (codes.GetCount() == 0)
        return KeyCode();
    return codes.GetAt(0);
}

} // namespace KW
