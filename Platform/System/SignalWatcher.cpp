/*
 * Turns blocked stop signals into callbacks on one thread that sleeps in poll. The constructor
 * opens a signalfd and an eventfd and starts Run on them; the destructor writes to the eventfd,
 * joins the thread and only then closes both. Before the first signal Run waits without a timeout,
 * afterwards for at most the interval.
 */
#include "Platform/System/SignalWatcher.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace Platform {

namespace {

// The mask and the signalfd share this one set: a signal in the descriptor's set that is not
// blocked would still take its default action.
sigset_t StopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

} // namespace

bool SignalWatcher::BlockStopSignals()
{
    const sigset_t signals = StopSignals();
    return ::pthread_sigmask(SIG_BLOCK, &signals, nullptr) == 0;
}

void SignalWatcher::UnblockStopSignals()
{
    const sigset_t signals = StopSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

SignalWatcher::SignalWatcher(Callback callback, WatchCallback watch, std::chrono::milliseconds interval)
    : mCallback(std::move(callback)), mWatch(std::move(watch)), mInterval(interval)
{
    const sigset_t signals = StopSignals();
    mSignalFd = ::signalfd(-1, &signals, SFD_CLOEXEC);
    mStopFd = ::eventfd(0, EFD_CLOEXEC);
    // The thread stays unstarted, which IsRunning reports; the destructor closes whichever
    // descriptor was opened.
    if (mSignalFd < 0 || mStopFd < 0)
        return;
    try {
        mThread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
    }
}

SignalWatcher::~SignalWatcher()
{
    if (mThread.joinable()) {
        const std::uint64_t one = 1;
        // Tried again when interrupted, since without this write the join below could wait
        // forever.
        while (::write(mStopFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
        mThread.join();
    }
    if (mSignalFd >= 0)
        ::close(mSignalFd);
    if (mStopFd >= 0)
        ::close(mStopFd);
}

void SignalWatcher::Run()
{
    int count = 0;
    for (;;) {
        pollfd fds[2] = {{mStopFd, POLLIN, 0}, {mSignalFd, POLLIN, 0}};
        // Settled before the wait, so the round that reads the first signal does not call the
        // watch callback yet.
        const bool watching = count > 0 && mWatch;
        // At least 1 ms: an interval of 0 would make poll spin, and a negative one would wait
        // without end.
        const int timeout = watching ? static_cast<int>(std::max<std::int64_t>(mInterval.count(), 1)) : -1;
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents != 0)
            return;
        if (watching) {
            try {
                mWatch();
            } catch (...) {
                // Neither may a watch callback.
            }
        }
        if (fds[1].revents == 0)
            continue;
        signalfd_siginfo info{};
        const ssize_t got = ::read(mSignalFd, &info, sizeof info);
        if (got != static_cast<ssize_t>(sizeof info))
            continue;
        ++count;
        if (mCallback) {
            try {
                mCallback(static_cast<int>(info.ssi_signo), count);
            } catch (...) {
                // A callback must not end the watcher.
            }
        }
    }
}

} // namespace Platform
