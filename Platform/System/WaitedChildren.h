#pragma once

#include <cstdint>
#include <sys/types.h>

namespace Platform {

// The child processes that a thread of this program waits for while they
// run: the program Process::RunWithOutput runs (a file dialog), the copy of
// the process that a library forks to show a message box
// (ForkedCopyScope). None of them may hold the program once it stops:
// EndAll ends each one with SIGKILL, and every child added after it is
// ended as soon as it is added. EndAll is final.
//
// A child is known by a pidfd opened when it is added, so that it is never
// mistaken for a later process that got its number: Add must come before
// the child is collected (waitpid); Remove may come after. Any thread;
// EndAll also on the signal thread.
class WaitedChildren {
public:
    using Id = std::uint64_t;

    // The id for Remove; 0 when pid is not a child's number.
    static Id Add(pid_t pid);
    static void Remove(Id id);

    static void EndAll();
    static bool IsEnding();
};

} // namespace Platform
