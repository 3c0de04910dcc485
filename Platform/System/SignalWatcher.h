#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace Platform {

// The program's stop signals, SIGINT, SIGTERM and SIGHUP, read by one thread
// of their own through a signalfd instead of asynchronous handlers, so that
// what a signal starts runs as ordinary code. SIGQUIT is left alone and
// stays the hard exit.
//
// BlockStopSignals must run in main before any other thread exists: threads
// inherit the mask, so no thread takes the signals' default action and the
// watcher's descriptor sees them all. The callback runs on the watcher's
// thread with the signal and how many stop signals have come so far (1 for
// the first). Once a stop signal has come, the thread also calls the
// watch callback, when there is one, at least every `interval`: a watchdog
// that may end the process when it has not ended in time. The destructor
// stops the thread and joins it.
class SignalWatcher {
public:
    using Callback = std::function<void(int signal, int count)>;
    using WatchCallback = std::function<void()>;

    // True when the signals are blocked in the calling thread.
    static bool BlockStopSignals();
    // Gives the signals their default action again in the calling thread,
    // for a program whose watcher could not start.
    static void UnblockStopSignals();

    explicit SignalWatcher(Callback callback, WatchCallback watch = {},
                           std::chrono::milliseconds interval = std::chrono::milliseconds(100));
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    // False when the descriptors or the thread could not be made; the
    // signals then stay blocked and pending until they are unblocked.
    bool IsRunning() const { return mThread.joinable(); }

private:
    void Run();

    Callback mCallback;
    WatchCallback mWatch;
    std::chrono::milliseconds mInterval;
    int mSignalFd = -1;
    int mStopFd = -1;
    std::thread mThread;
};

} // namespace Platform
