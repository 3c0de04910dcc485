#pragma once

#include "Platform/Midi/MidiFd.h"

namespace Platform {

// A one-way signal that a thread waiting in poll() can watch: once Signal()
// is called, the descriptor stays readable until Clear().
class MidiWakeup {
public:
    MidiWakeup();

    bool IsValid() const { return mFd.IsValid(); }
    int Fd() const { return mFd.Get(); }
    void Signal();
    void Clear();

private:
    MidiFd mFd;
};

} // namespace Platform
