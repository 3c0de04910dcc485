#pragma once

// The lines a program writes to a file (its standard error, say), each with
// the moment this process first read it. A thread of its own reads the file
// every 10 ms from the moment the object is made, so a line's time does not
// wait for whatever the test does meanwhile (a pause, a screenshot, a
// click): the times of two lines tell how far apart the program wrote them,
// to within that period and the thread's own delays.

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace TestSupport {

class TimedLog {
public:
    using Clock = std::chrono::steady_clock;

    struct Line {
        std::string text;
        Clock::time_point read;
    };

    // The file need not exist yet: it is looked for until it does.
    explicit TimedLog(std::string path) : mPath(std::move(path)), mThread([this] { Follow(); }) {}

    ~TimedLog()
    {
        {
            const std::lock_guard lock(mMutex);
            mStop = true;
        }
        mWake.notify_all();
        mThread.join();
        if (mFd >= 0)
            ::close(mFd);
    }

    TimedLog(const TimedLog&) = delete;
    TimedLog& operator=(const TimedLog&) = delete;

    // Every whole line written so far: the file is read once more first, so
    // a line written before the call is among them.
    std::vector<Line> Lines()
    {
        const std::lock_guard lock(mMutex);
        ReadNew();
        return mLines;
    }

    // Forgets every line and reads the file anew from its start: for a
    // program started again that writes the file afresh.
    void Restart()
    {
        const std::lock_guard lock(mMutex);
        if (mFd >= 0)
            ::close(mFd);
        mFd = -1;
        mPending.clear();
        mLines.clear();
    }

private:
    void Follow()
    {
        std::unique_lock lock(mMutex);
        while (!mStop) {
            ReadNew();
            mWake.wait_for(lock, std::chrono::milliseconds(10), [this] { return mStop; });
        }
    }

    // Called with the mutex held.
    void ReadNew()
    {
        if (mFd < 0) {
            mFd = ::open(mPath.c_str(), O_RDONLY | O_CLOEXEC);
            if (mFd < 0)
                return;
        }
        char buffer[16384];
        bool more = false;
        for (;;) {
            const ssize_t count = ::read(mFd, buffer, sizeof buffer);
            if (count <= 0)
                break;
            mPending.append(buffer, static_cast<std::size_t>(count));
            more = true;
        }
        if (!more)
            return;
        // Taken once the bytes are in: no line is timed before it was written.
        const Clock::time_point now = Clock::now();
        std::size_t begin = 0;
        for (std::size_t end = mPending.find('\n'); end != std::string::npos; end = mPending.find('\n', begin)) {
            mLines.push_back({mPending.substr(begin, end - begin), now});
            begin = end + 1;
        }
        mPending.erase(0, begin);
    }

    const std::string mPath;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStop = false;
    int mFd = -1;
    std::string mPending;
    std::vector<Line> mLines;
    // Last, so that it starts once everything it uses is made.
    std::thread mThread;
};

} // namespace TestSupport
