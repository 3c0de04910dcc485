#pragma once

#include <mutex>

namespace KW {

// A re-entrant lock: the thread that holds it may take it again and must
// leave it as often as it entered.
class Mutex {
public:
    Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    virtual ~Mutex();

    void Lock();
    bool TryLock();
    void Unlock();

private:
    std::recursive_mutex mMutex;
};

} // namespace KW
