/*
 * Passes each call on to a std::recursive_mutex, so only the holding thread may unlock.
 */
#include "KWFramework/System/Mutex.h"

namespace KW {

Mutex::Mutex() = default;

Mutex::~Mutex() = default;

void Mutex::Lock()
{
    mMutex.lock();
}

bool Mutex::TryLock()
{
    return mMutex.try_lock();
}

void Mutex::Unlock()
{
    mMutex.unlock();
}

} // namespace KW
