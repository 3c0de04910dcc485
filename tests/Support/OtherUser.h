#pragma once

// Acting as another local account, for tests of what one user's files,
// sockets and devices let another do. Needs root, as CI runs.

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace TestSupport {

// The account "nobody" and its group.
inline constexpr uid_t kOtherUser = 65534;
inline constexpr gid_t kOtherGroup = 65534;

// Runs `work` on a thread of its own whose effective user is the other one
// (file access stays root's), then returns to root. The rest of the process
// keeps its user: the raw system calls change the calling thread alone.
// Programs run as the other user are started with ProgramLaunch::user.
template <typename Work>
void AsOtherUser(Work work)
{
    std::thread thread([&] {
        ASSERT_EQ(::syscall(SYS_setresuid, -1, kOtherUser, -1), 0);
        ::syscall(SYS_setfsuid, 0);
        work();
        ASSERT_EQ(::syscall(SYS_setresuid, -1, 0, -1), 0);
    });
    thread.join();
}

} // namespace TestSupport
