/*
 * Keeps a table of running child processes under one mutex and kills them when the program ends.
 * Add and EndAll take the same mutex, so a child is either in the table when EndAll walks it, or
 * its Add sees gEnding set and kills it at once.
 */
#include "Platform/System/WaitedChildren.h"

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {

namespace {

struct Child {
    pid_t pid = 0;
    int pidfd = -1; // -1 on a kernel without pidfds: the number is used then
};

constinit std::atomic<bool> gEnding{false};

// Never destroyed, so that the signal thread still running at exit finds
// them whole.
std::mutex& ChildrenMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::map<WaitedChildren::Id, Child>& Children()
{
    static auto* children = new std::map<WaitedChildren::Id, Child>();
    return *children;
}

// Guarded by ChildrenMutex. Starts at 1, so the 0 that Add returns for a bad pid matches no entry
// and Remove ignores it.
WaitedChildren::Id gNextId = 1;

void End(const Child& child)
{
    if (child.pidfd >= 0)
        ::syscall(SYS_pidfd_send_signal, child.pidfd, SIGKILL, nullptr, 0);
    else
        ::kill(child.pid, SIGKILL);
}

} // namespace

WaitedChildren::Id WaitedChildren::Add(pid_t pid)
{
    if (pid <= 0)
        return 0;
    Child child;
    child.pid = pid;
    child.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    std::lock_guard lock(ChildrenMutex());
    const Id id = gNextId++;
    Children().emplace(id, child);
    if (gEnding.load())
        End(child);
    return id;
}

void WaitedChildren::Remove(Id id)
{
    std::lock_guard lock(ChildrenMutex());
    const auto found = Children().find(id);
    if (found == Children().end())
        return;
    // EndAll leaves entries and their pidfds in place; they are released here.
    if (found->second.pidfd >= 0)
        ::close(found->second.pidfd);
    Children().erase(found);
}

void WaitedChildren::EndAll()
{
    std::lock_guard lock(ChildrenMutex());
    gEnding.store(true);
    for (const auto& [id, child] : Children())
        End(child);
}

bool WaitedChildren::IsEnding()
{
    return gEnding.load();
}

} // namespace Platform
