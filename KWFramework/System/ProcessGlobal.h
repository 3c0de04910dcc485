#pragma once

#include "KWFramework/System/ProcessGlobals.h"

#include <atomic>
#include <mutex>

namespace KW {

// The holder of one process-wide object of type T, made by the maker on first
// use and destroyed at exit in its place (GlobalOrder). The holder itself is
// constant-initialised, so it may be used from any static initialiser, in any
// order. Get may be called from any thread.
//
//   constinit ProcessGlobal<Mutex> gNotificationLock(GlobalOrder::NotificationLock);
//   MutexLock lock(gNotificationLock.Get());
template <class T>
class ProcessGlobal {
public:
    using Maker = T* (*)();

    constexpr explicit ProcessGlobal(int order, Maker maker = &MakeDefault) noexcept
        : mOrder(order), mMaker(maker)
    {
    }
    ProcessGlobal(const ProcessGlobal&) = delete;
    ProcessGlobal& operator=(const ProcessGlobal&) = delete;

    T& Get()
    {
        if (T* object = mObject.load(std::memory_order_acquire))
            return *object;
        return Make();
    }

    T& operator*() { return Get(); }
    T* operator->() { return &Get(); }

    // Whether the object exists now; for tests.
    bool Exists() const { return mObject.load(std::memory_order_acquire) != nullptr; }
    int GetOrder() const { return mOrder; }

private:
    static T* MakeDefault() { return new T(); }

    static void Destroy(void* object, void* holder)
    {
        static_cast<ProcessGlobal*>(holder)->mObject.store(nullptr, std::memory_order_release);
        delete static_cast<T*>(object);
    }

    T& Make()
    {
        ProcessGlobals& globals = ProcessGlobals::GetInstance();
        std::lock_guard lock(globals.GetLock());
        if (T* object = mObject.load(std::memory_order_acquire))
            return *object;
        T* object = mMaker();
        globals.Register(mOrder, object, this, &Destroy);
        mObject.store(object, std::memory_order_release);
        return *object;
    }

    std::atomic<T*> mObject{nullptr};
    const int mOrder;
    const Maker mMaker;
};

} // namespace KW
