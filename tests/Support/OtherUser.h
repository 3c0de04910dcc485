#pragma once

// Acting as another local account, for tests of what one user's files,
// sockets and devices let another do. Needs root, as CI runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <string>
#include <sys/syscall.h>
#include <sys/types.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace TestSupport {

// The account "nobody" and its group.
inline constexpr uid_t kOtherUser = 65534;
inline constexpr gid_t kOtherGroup = 65534;

// The other account's name, as the account database gives it; empty where
// the database has no such account.
inline std::string OtherUsersName()
{
    std::vector<char> buffer(16 * 1024);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(kOtherUser, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    return found->pw_name;
}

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

// For its life, the calling thread reaches files as the other user: its
// file-system user and group are the other's, so the files it opens, makes
// and renames are checked against their modes as that user's are. The
// process and its other threads stay root. Only root can take it: Taken()
// says whether it did.
class OtherUserFileAccess {
public:
    OtherUserFileAccess()
    {
        if (::geteuid() != 0)
            return;
        ::syscall(SYS_setfsgid, kOtherGroup);
        ::syscall(SYS_setfsuid, kOtherUser);
        // With an id it cannot take, the call gives the current one.
        mTaken = ::syscall(SYS_setfsuid, static_cast<uid_t>(-1)) == static_cast<long>(kOtherUser);
    }
    ~OtherUserFileAccess()
    {
        ::syscall(SYS_setfsuid, 0);
        ::syscall(SYS_setfsgid, 0);
    }
    OtherUserFileAccess(const OtherUserFileAccess&) = delete;
    OtherUserFileAccess& operator=(const OtherUserFileAccess&) = delete;

    bool Taken() const { return mTaken; }

private:
    bool mTaken = false;
};

// Gives the file or folder and everything below it to the other user and
// its group (links themselves, not what they point to). Needs root.
inline void GiveToOtherUser(const std::string& folder)
{
    std::error_code error;
    EXPECT_EQ(::lchown(folder.c_str(), kOtherUser, kOtherGroup), 0) << folder;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)))
        return;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        EXPECT_EQ(::lchown(it->path().c_str(), kOtherUser, kOtherGroup), 0) << it->path();
    EXPECT_FALSE(error) << error.message();
}

} // namespace TestSupport
