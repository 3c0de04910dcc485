#pragma once

#include "Platform/System/WaitedChildren.h"

#include <vector>

namespace Platform {

// Some libraries fork a copy of the process that does not exec and wait for
// it: SDL's X11 message box is shown by such a copy, with its own X
// connection, while the calling thread waits in waitpid. Left alone, the
// copy would hold all this process holds (the instance lock, the instance
// listener, the signal thread's descriptors, the MIDI ports), with the stop
// signals blocked as the signal thread needs them, and would outlive the
// process when it is ended.
//
// While a scope lives on a thread, a fork() made on that thread makes a
// copy that holds no more than a started program would: its descriptors
// marked close-on-exec are closed, the stop signals (SIGINT, SIGTERM,
// SIGHUP) are unblocked, and it gets SIGKILL when the thread that forked it
// ends (and so when the process does). The copy is one of the
// WaitedChildren until the scope ends, so that a stop ends it, and with it
// the wait. Forks made on other threads, and outside any scope (as
// Process::StartDetached's), are left as they are.
//
// Made and destroyed on one thread, around the call that forks; scopes do
// not nest.
class ForkedCopyScope {
public:
    ForkedCopyScope();
    ~ForkedCopyScope();
    ForkedCopyScope(const ForkedCopyScope&) = delete;
    ForkedCopyScope& operator=(const ForkedCopyScope&) = delete;

    // How many copies were forked within the scope so far.
    std::size_t GetCopyCount() const { return mCopies.size(); }

private:
    friend struct ForkedCopyHandlers;
    std::vector<WaitedChildren::Id> mCopies;
};

} // namespace Platform
