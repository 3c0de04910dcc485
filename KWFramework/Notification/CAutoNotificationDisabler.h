#pragma once

#include "KWFramework/Notification/LNotificationHandler.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/ObjectBase/TypeName.h"

#include <exception>
#include <string>

namespace KW {

// Silences one binding for the length of a scope: the owner's registration
// for the (distributor, id) pair is removed, so notifications of that id
// from the distributor are neither delivered nor remembered for it, and the
// same member function is bound again, with the same flags, at the end.
// Throws the failed-result exception when the pair is not bound or
// registered, or when unregistering or registering again fails.
template <class T>
class CAutoNotificationDisabler {
public:
    CAutoNotificationDisabler(const RCPtr<LNotificationHandler<T>>& handler,
                              const RCPtr<LNotificationDistributor>& distributor, const char16_t* idText)
        : mHandler(handler), mDistributor(distributor), mId(InternNotificationId(idText)),
          mUncaught(std::uncaught_exceptions())
    {
        mFunction = mHandler && mDistributor ? mHandler->FindBinding(mDistributor.Get(), mId) : nullptr;
        if (mFunction == nullptr)
            Throw(E_FAIL, "CAutoNotificationDisabler", kLookupLine);
        T* owner = mHandler->GetOwner();
        const KWRESULT value = mDistributor->GetClientValue(owner, mId, mFlags);
        if (Failed(value))
            Throw(value, "CAutoNotificationDisabler", kLookupLine);
        const KWRESULT result = mHandler->UnregisterForNotification(mDistributor, mId);
        if (Failed(result))
            Throw(result, "CAutoNotificationDisabler", kUnregisterLine);
    }

    CAutoNotificationDisabler(const CAutoNotificationDisabler&) = delete;
    CAutoNotificationDisabler& operator=(const CAutoNotificationDisabler&) = delete;

    // A failed re-registration throws, unless the scope is being left by
    // another exception: a second exception would end the program.
    ~CAutoNotificationDisabler() noexcept(false)
    {
        const KWRESULT result = mHandler->RegisterForNotification(mFunction, mDistributor, mId, mFlags);
        if (Failed(result) && std::uncaught_exceptions() == mUncaught)
            Throw(result, "~CAutoNotificationDisabler", kRegisterLine);
    }

private:
    // The line numbers are part of the texts that logs and tests compare, so
    // they stay fixed when this file changes.
    static constexpr int kLookupLine = 245;
    static constexpr int kUnregisterLine = 246;
    static constexpr int kRegisterLine = 251;

    [[noreturn]] static void Throw(KWRESULT result, const char* method, int line)
    {
        const std::string function = "KW::CAutoNotificationDisabler<" + GetTypeName<T>() + ">::" + method;
        ThrowFailedResult(FormatFailedResult(result, " : " + FormatWhere(function, __FILE__, line)));
    }

    RCPtr<LNotificationHandler<T>> mHandler;
    RCPtr<LNotificationDistributor> mDistributor;
    NotificationId mId;
    std::uint32_t mFlags = 0;
    typename LNotificationHandler<T>::MemberFunction mFunction = nullptr;
    int mUncaught;
};

} // namespace KW
