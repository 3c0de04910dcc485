#pragma once

#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/Notification/LNotificationDistributor.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace KW {

// The result of a handler member function: NH_FORWARD_TO_BASE passes the
// notification on to the class level below; anything else means handled
// (the framework's member functions return 1).
using NHRESULT = std::int32_t;
inline constexpr NHRESULT NH_FORWARD_TO_BASE = 0;

// The member-function bindings of one class level T of a receiving object,
// one per (distributor, id) pair, made as the object registers with the
// distributors. T is an LNotificationClient; all levels of one object
// register as that one client. A level uses it in its ReceiveNotification:
//
//   void LMyControl::ReceiveNotification(NotificationDistributorRCPtr d, ConstNotificationRCPtr n)
//   {
//       if (!Handler::HandleAtLevel(mNotificationHandlerRCPtr, IsCreated(), d, n))
//           LBaseControl::ReceiveNotification(d, n);
//   }
//
// Bindings are made and removed on the owner's thread and read on the thread
// that delivers, which can already be delivering while a binding is made:
// the table has its own lock, held only to look a binding up or change it.
// Member functions run on the thread that delivers, with no lock held. The handler holds no reference to its owner: the owner holds it.
template <class T>
class LNotificationHandler : public virtual LRefCountedObject {
public:
    using MemberFunction = NHRESULT (T::*)(NotificationDistributorRCPtr, ConstNotificationRCPtr);

    explicit LNotificationHandler(T* owner) : mOwner(owner) {}
    ~LNotificationHandler() override { mOwner = nullptr; }

    // 0 when the binding exists afterwards (a pair bound already keeps its
    // first member function; the flags of this call apply); E_INVALIDARG for
    // a null distributor; E_FAIL for a null or empty id text.
    KWRESULT RegisterForNotification(MemberFunction function, const RCPtr<LNotificationDistributor>& distributor,
                                     const char16_t* idText, std::uint32_t flags = 0)
    {
        if (!distributor)
            return E_INVALIDARG;
        const NotificationId id = mOwner->RegisterWithDistributor(distributor, idText, flags);
        if (id == nullptr)
            return E_FAIL;
        const std::unique_lock lock(mBindingsLock);
        mBindings.emplace(MakeKey(distributor.Get(), id), function);
        return S_OK;
    }

    // The owner's unregistration result when a binding was removed; E_FAIL
    // when there was none. Other class levels bound to the pair stop
    // receiving too, since the registration is the object's.
    KWRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor, const char16_t* idText)
    {
        const KWRESULT result = mOwner->UnregisterFromDistributor(distributor, idText);
        const bool removed = RemoveBinding(distributor.Get(), InternNotificationId(idText));
        return removed ? result : E_FAIL;
    }

    bool IsRegisteredForNotification(const RCPtr<LNotificationDistributor>& distributor, const char16_t* idText) const
    {
        const std::shared_lock lock(mBindingsLock);
        return mBindings.count(MakeKey(distributor.Get(), InternNotificationId(idText))) != 0;
    }

    // Binds to notifications of the id handed to the owner directly, with a
    // null distributor. Registers nothing. 0, or E_FAIL for an empty id.
    KWRESULT RegisterForNotificationFromAny(MemberFunction function, const char16_t* idText)
    {
        const NotificationId id = InternNotificationId(idText);
        if (id == nullptr)
            return E_FAIL;
        const std::unique_lock lock(mBindingsLock);
        mBindings.emplace(MakeKey(nullptr, id), function);
        return S_OK;
    }

    // Calls the member function bound to exactly this distributor (or to
    // none, for a null one) and the notification's id. True when it handled
    // the notification; false when nothing is bound or it forwarded.
    bool HandleNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification)
    {
        if (mOwner == nullptr || !notification)
            return false;
        // Notifications carry interned ids, so the id needs no interning here.
        const MemberFunction function = FindBinding(distributor.Get(), notification->GetId());
        if (function == nullptr)
            return false;
        return (mOwner->*function)(distributor, notification) != NH_FORWARD_TO_BASE;
    }

    // Forgets the binding of the pair, registering nothing; true when there
    // was one.
    bool RemoveBinding(const LNotificationDistributor* distributor, NotificationId id)
    {
        const std::unique_lock lock(mBindingsLock);
        return mBindings.erase(MakeKey(distributor, id)) != 0;
    }

    MemberFunction FindBinding(const LNotificationDistributor* distributor, NotificationId id) const
    {
        const std::shared_lock lock(mBindingsLock);
        const auto found = mBindings.find(MakeKey(distributor, id));
        return found != mBindings.end() ? found->second : nullptr;
    }

    T* GetOwner() const { return mOwner; }

    // A class level's part of ReceiveNotification: true when the level's
    // handler took the notification, so the level below is skipped. The
    // handler is held for the call, as a member function may replace it.
    // Nothing is looked up while the object is not enabled.
    static bool HandleAtLevel(const RCPtr<LNotificationHandler>& level, bool enabled,
                              NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification)
    {
        if (!enabled || !level)
            return false;
        const RCPtr<LNotificationHandler> handler = level;
        return handler->HandleNotification(distributor, notification);
    }

    // A class level's part of RemoveRegistration: forgets the level's
    // binding of the pair, when the level has a handler.
    static void RemoveBindingAtLevel(const RCPtr<LNotificationHandler>& level, NotificationDistributorRCPtr distributor,
                                     NotificationId id)
    {
        if (level)
            level->RemoveBinding(distributor.Get(), id);
    }

private:
    using Key = std::pair<std::uintptr_t, std::uintptr_t>;

    static Key MakeKey(const LNotificationDistributor* distributor, NotificationId id)
    {
        return {reinterpret_cast<std::uintptr_t>(distributor), reinterpret_cast<std::uintptr_t>(id)};
    }

    T* mOwner;
    mutable std::shared_mutex mBindingsLock;
    std::map<Key, MemberFunction> mBindings;
};

} // namespace KW
