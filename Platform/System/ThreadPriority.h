#pragma once

#include <sys/types.h>

namespace Platform {

// Scheduling priority of single threads, as the kernel's per-thread nice
// value (-20 most favoured, 19 least). Raising a thread above the nice value
// it started with usually needs a privilege; without one the kernel refuses
// and the thread keeps its value. Any thread may call these.
class ThreadPriority {
public:
    // The kernel's id of the calling thread.
    static pid_t CurrentThreadId();

    // The thread's nice value, or 0 when it cannot be read.
    static int GetNice(pid_t threadId);

    // Sets the thread's nice value (clamped to -20..19). Returns 0 or a
    // negative errno value (-EACCES when a raise is not allowed).
    static int SetNice(pid_t threadId, int nice);

    // The nice value for a framework thread priority (0 normal, 1 above,
    // 2 highest, negative values below normal), relative to the thread's
    // starting value.
    static int NiceForPriority(int baseNice, int priority);
};

} // namespace Platform
