#pragma once

#include "KWFramework/Application/HotKeyMap.h"
#include "KWFramework/Notification/LNotificationDistributor.h"
#include "KWFramework/Notification/LNotificationReceiver.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"

namespace KW {

// Fires hot keys: a key that a binding of its map matches becomes a
// notification of the bound id, with an LKeyParam as payload, handed to the
// receiver, which queues it for a later idle pass. One per root window
// (posting to the window's own queue) and one for the application (posting
// to the main notification queue). GUI thread only.
class LGlobalHotKeyManager : public virtual LRefCountedObject {
public:
    explicit LGlobalHotKeyManager(const RCPtr<LNotificationReceiver>& receiver) : mReceiverRCPtr(receiver) {}

    // 0 when a binding fired, 1 when the key is not bound.
    KWRESULT ProcessKey(const KeyCode& keyCode);
    // The first key code bound to the name or notification id; the empty key
    // code (0x80000000) when none is.
    KeyCode GetFirstKeyCode(const WideString& idText) const;

    HotKeyMap& GetHotKeyMap() { return mHotKeyMap; }
    const HotKeyMap& GetHotKeyMap() const { return mHotKeyMap; }
    const RCPtr<LNotificationReceiver>& GetReceiver() const { return mReceiverRCPtr; }

private:
    HotKeyMap mHotKeyMap;
    RCPtr<LNotificationReceiver> mReceiverRCPtr;
};

} // namespace KW
