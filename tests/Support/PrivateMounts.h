#pragma once

// A mount namespace of a test's own, for tests of what appears or vanishes
// under system folders (/run/user, a home folder) while programs run. Needs
// root, as CI runs.

#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sched.h>
#include <sys/mount.h>
#include <thread>

namespace TestSupport {

// A thread of its own that has left the process's mount namespace for a
// private one (what it mounts is seen by it and by the programs it starts,
// never by the rest of the machine), and that runs the work it is given
// there. The namespace lasts while the thread or a program started in it
// runs. More namespaces of the thread's own may be asked for, such as
// CLONE_NEWUTS for a host name that the test sets.
class PrivateMounts {
public:
    explicit PrivateMounts(int moreNamespaces = 0) : mMoreNamespaces(moreNamespaces)
    {
        mThread = std::thread([this] { Serve(); });
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [this] { return mReady; });
    }
    ~PrivateMounts()
    {
        {
            std::lock_guard lock(mMutex);
            mEnding = true;
        }
        mChanged.notify_all();
        mThread.join();
    }
    PrivateMounts(const PrivateMounts&) = delete;
    PrivateMounts& operator=(const PrivateMounts&) = delete;

    // 0 when the namespace is ready, else the errno of the step that failed.
    int Error() const { return mError; }

    // Runs the work in the namespace and waits for it. Programs it starts
    // (posix_spawn, fork) live in the namespace.
    void Run(std::function<void()> work)
    {
        std::unique_lock lock(mMutex);
        mWork = std::move(work);
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return !mWork; });
    }

private:
    void Serve()
    {
        // Unsharing the namespace gives this thread alone a copy of the
        // process's file-system context; the mounts then propagate nowhere.
        int error = 0;
        if (::unshare(CLONE_NEWNS | mMoreNamespaces) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            error = errno;
        std::unique_lock lock(mMutex);
        mError = error;
        mReady = true;
        mChanged.notify_all();
        for (;;) {
            mChanged.wait(lock, [this] { return mEnding || static_cast<bool>(mWork); });
            if (!mWork)
                return;
            mWork();
            mWork = nullptr;
            mChanged.notify_all();
        }
    }

    int mMoreNamespaces = 0;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::function<void()> mWork;
    bool mReady = false;
    bool mEnding = false;
    int mError = 0;
    std::thread mThread;
};

} // namespace TestSupport
