#include "Platform/System/ForkedCopyScope.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {

namespace {

// What the fork handlers of one thread share: the scope that lives on it,
// and for the fork under way this process's number and the pipe through
// which the copy gives its own.
struct ForkState {
    ForkedCopyScope* scope = nullptr;
    pid_t parent = 0;
    int handoff[2] = {-1, -1};
};

constinit thread_local ForkState tFork;

// How long the parent waits for the copy's number: the copy writes it first
// thing, so only a copy that died at once keeps it waiting (and then the
// pipe's end says so).
constexpr int kHandoffWaitMs = 5000;

void CloseIfCloseOnExec(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) != 0)
        ::close(descriptor);
}

// An entry as getdents64 gives it.
struct DirectoryEntry {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// The copy's descriptors marked close-on-exec, closed as an exec would close
// them. Only async-signal-safe calls: the copy of a process with threads
// runs on the one thread that forked, and another thread may have held a
// lock (malloc's too) at the fork.
void CloseDescriptorsAsExecWould()
{
    const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            const long count = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
            if (count <= 0)
                break;
            for (long at = 0; at < count;) {
                const char* name = buffer + at + offsetof(DirectoryEntry, name);
                at += reinterpret_cast<const DirectoryEntry*>(buffer + at)->length;
                // "." and ".." are no numbers.
                int descriptor = 0;
                bool number = *name != '\0';
                for (const char* c = name; *c != '\0' && number; ++c) {
                    number = *c >= '0' && *c <= '9' && descriptor < (1 << 24);
                    descriptor = descriptor * 10 + (*c - '0');
                }
                if (number && descriptor != folder)
                    CloseIfCloseOnExec(descriptor);
            }
        }
        ::close(folder);
        return;
    }
    // Without /proc: every number below the limit.
    rlimit limit{};
    rlim_t last = 65536;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < last)
        last = limit.rlim_cur;
    for (rlim_t descriptor = 0; descriptor < last; ++descriptor)
        CloseIfCloseOnExec(static_cast<int>(descriptor));
}

void CloseHandoff()
{
    for (int& end : tFork.handoff) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

} // namespace

// The fork handlers, registered once; they act only on a thread with a scope.
struct ForkedCopyHandlers {
    static void Prepare()
    {
        if (tFork.scope == nullptr)
            return;
        tFork.parent = ::getpid();
        if (::pipe2(tFork.handoff, O_CLOEXEC) != 0)
            tFork.handoff[0] = tFork.handoff[1] = -1;
    }

    static void InParent()
    {
        if (tFork.scope == nullptr || tFork.handoff[0] < 0)
            return;
        ::close(tFork.handoff[1]);
        tFork.handoff[1] = -1;
        pid_t copy = 0;
        std::size_t got = 0;
        while (got < sizeof copy) {
            pollfd entry{tFork.handoff[0], POLLIN, 0};
            const int ready = ::poll(&entry, 1, kHandoffWaitMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            const ssize_t count = ::read(tFork.handoff[0], reinterpret_cast<char*>(&copy) + got, sizeof copy - got);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            got += static_cast<std::size_t>(count);
        }
        CloseHandoff();
        if (got == sizeof copy && copy > 0)
            tFork.scope->mCopies.push_back(WaitedChildren::Add(copy));
    }

    static void InChild()
    {
        if (tFork.scope == nullptr)
            return;
        tFork.scope = nullptr;
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended before the line above took effect.
        if (::getppid() != tFork.parent)
            ::_exit(127);
        if (tFork.handoff[1] >= 0) {
            const pid_t self = ::getpid();
            ssize_t written;
            do {
                written = ::write(tFork.handoff[1], &self, sizeof self);
            } while (written < 0 && errno == EINTR);
        }
        // The handoff pipe is marked close-on-exec too.
        CloseDescriptorsAsExecWould();
        tFork.handoff[0] = tFork.handoff[1] = -1;
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        sigaddset(&stops, SIGHUP);
        ::sigprocmask(SIG_UNBLOCK, &stops, nullptr);
    }
};

ForkedCopyScope::ForkedCopyScope()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        ::pthread_atfork(&ForkedCopyHandlers::Prepare, &ForkedCopyHandlers::InParent, &ForkedCopyHandlers::InChild);
    });
    tFork.scope = this;
}

ForkedCopyScope::~ForkedCopyScope()
{
    tFork.scope = nullptr;
    for (const WaitedChildren::Id copy : mCopies)
        WaitedChildren::Remove(copy);
}

} // namespace Platform
