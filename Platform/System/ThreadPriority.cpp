#include "Platform/System/ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {

pid_t ThreadPriority::CurrentThreadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

int ThreadPriority::GetNice(pid_t threadId)
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
    return errno == 0 ? nice : 0;
}

int ThreadPriority::SetNice(pid_t threadId, int nice)
{
    nice = std::clamp(nice, -20, 19);
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) != 0)
        return -errno;
    return 0;
}

int ThreadPriority::NiceForPriority(int baseNice, int priority)
{
    // Five nice steps per priority step; the time-critical and idle values
    // (15, -15) land on the ends of the range.
    const int step = std::clamp(priority, -4, 4) * 5;
    return std::clamp(baseNice - step, -20, 19);
}

} // namespace Platform
