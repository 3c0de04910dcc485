#pragma once

#include "KWFramework/System/Mutex.h"

namespace KW {

// Holds a Mutex for the lifetime of the scope.
class MutexLock {
public:
    explicit MutexLock(Mutex& mutex) : mMutex(mutex) { mMutex.Lock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    ~MutexLock() { mMutex.Unlock(); }

private:
    Mutex& mMutex;
};

} // namespace KW
