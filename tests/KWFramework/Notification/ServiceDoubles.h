#pragma once

// Stand-ins for the services of the application shell, the control base and
// the updater screen that notifications are used by, as far as these tests
// need them: a control level with its notifications-enabled flag, a screen
// that binds the engine's notifications, and the application's idle pass
// with its main queue and hot-key manager.

#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "KWFramework/Notification/LNotificationHandler.h"

#include "NotificationTestSupport.h"

namespace KWTest {

// The lowest receiving level of every control: a client and a distributor.
class FakeControl : public LNotificationClient, public LNotificationDistributor {
public:
    FakeControl() { ++sAlive; }
    ~FakeControl() override { --sAlive; }

    // Notifications are served only once the control is complete.
    template <class T>
    static RCPtr<T> Create()
    {
        RCPtr<T> control(new T);
        control->Initialize();
        control->mNotificationsEnabled = true;
        return control;
    }

    virtual void Initialize() { mNotificationHandlerRCPtr = new LNotificationHandler<FakeControl>(this); }

    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override
    {
        if (mNotificationHandlerRCPtr && mNotificationsEnabled)
            mNotificationHandlerRCPtr->HandleNotification(distributor, notification);
    }

    KWRESULT ReleaseInternalReferences() override
    {
        UnregisterAllClients();
        UnregisterFromAllDistributors();
        return LRefCountedObject::ReleaseInternalReferences();
    }

    KWRESULT Click() { return Notify(LNotification::Create(u"NID_LEFT_CLICK")); }

    bool mNotificationsEnabled = false;
    RCPtr<LNotificationHandler<FakeControl>> mNotificationHandlerRCPtr;
    std::vector<std::string> mCalls;
    static inline std::atomic<int> sAlive{0};

    NHRESULT OnBaseClick(NotificationDistributorRCPtr, ConstNotificationRCPtr)
    {
        mCalls.push_back("base click");
        return 1;
    }
};

// The updater screen: binds the engine's notifications from the
// "application" centre and the clicks of its buttons.
class FakeMainControl : public FakeControl {
public:
    void Initialize() override
    {
        FakeControl::Initialize();
        mNotificationHandlerRCPtr = new LNotificationHandler<FakeMainControl>(this);
        mButtonX = FakeControl::Create<FakeControl>();
        mButtonY = FakeControl::Create<FakeControl>();
    }

    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override
    {
        if (mNotificationHandlerRCPtr && mNotificationsEnabled &&
            mNotificationHandlerRCPtr->HandleNotification(distributor, notification))
            return;
        FakeControl::ReceiveNotification(distributor, notification);
    }

    NHRESULT OnDeviceStateChangeNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
    {
        mCalls.push_back("device state " + std::to_string(PayloadValue(notification)));
        return 1;
    }
    NHRESULT OnButtonXClick(NotificationDistributorRCPtr, ConstNotificationRCPtr)
    {
        mCalls.push_back("X click");
        return 1;
    }
    NHRESULT OnButtonYClick(NotificationDistributorRCPtr, ConstNotificationRCPtr)
    {
        mCalls.push_back("Y click");
        return mForwardYClick ? NH_FORWARD_TO_BASE : 1;
    }
    NHRESULT OnIdle(NotificationDistributorRCPtr, ConstNotificationRCPtr)
    {
        mCalls.push_back("idle");
        if (mOnIdle)
            mOnIdle();
        return 1;
    }

    // Every class level keeps its own handler.
    RCPtr<LNotificationHandler<FakeMainControl>> mNotificationHandlerRCPtr;
    RCPtr<FakeControl> mButtonX;
    RCPtr<FakeControl> mButtonY;
    bool mForwardYClick = false;
    std::function<void()> mOnIdle;
};

// A global hot-key manager: hands the notification bound to a pressed key to
// a queue's posting receiver, with no distributor.
class FakeHotKeyManager {
public:
    explicit FakeHotKeyManager(RCPtr<LNotificationQueue::LPostingReceiver> receiver) : mReceiver(std::move(receiver)) {}

    void Press(const char16_t* boundId, int key)
    {
        if (boundId != nullptr)
            mReceiver->ReceiveNotification(nullptr, LNotification::Create(boundId, MakePayload(key)));
    }

private:
    RCPtr<LNotificationQueue::LPostingReceiver> mReceiver;
};

// The application's share: the "application" centre made at construction,
// pooling on from start-up, and the idle pass that drains every centre.
class FakeApplication {
public:
    FakeApplication()
        : mHotKeys(LNotificationCenterManager::GetInstance()
                       ->GetNotificationCenter(u"application")
                       ->GetPostingReceiver())
    {
        LNotification::SetPoolingEnabled(true);
    }

    ~FakeApplication()
    {
        LNotification::SetPoolingEnabled(false);
        LNotificationCenterManager::ReleaseInstance();
    }

    static const RCPtr<LNotificationCenter>& GetMainNotificationQueue()
    {
        return LNotificationCenterManager::GetInstance()->GetNotificationCenter(u"application");
    }

    bool IdlePass(bool sendIdle) { return LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(sendIdle); }

    FakeHotKeyManager mHotKeys;
};

} // namespace KWTest
