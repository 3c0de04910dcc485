#pragma once

// An X server of the test's own: Xvfb started with -displayfd, so that it
// picks a free display number itself and tests can run side by side. The
// display is named in DISPLAY of this process (and so of every program it
// starts) while the object lives. The server's output is thrown away: a
// server outliving a test program that crashed or was ended would otherwise
// hold ctest's pipe open, and ctest would wait for it until its time-out.

#include "Support/StartProgram.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace TestSupport {

class XvfbDisplay {
public:
    explicit XvfbDisplay(int width = 1280, int height = 1024)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const int spawned = StartProgram({.arguments = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten",
                                                        "tcp", "-noreset", "-dpi", "96"},
                                          .lookup = ProgramLookup::OnPath},
                                         mPid);
        ::close(fds[1]);
        if (spawned != 0) {
            ::close(fds[0]);
            return;
        }
        std::string number;
        // A loaded machine (the tests run beside builds, on two cores) can
        // keep a starting server from answering for many seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd entry{fds[0], POLLIN, 0};
            if (::poll(&entry, 1, 100) <= 0)
                continue;
            char c = 0;
            const ssize_t count = ::read(fds[0], &c, 1);
            if (count <= 0 || c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty())
            return;
        mName = ":" + number;
        const char* previous = std::getenv("DISPLAY");
        mHadPrevious = previous != nullptr;
        if (mHadPrevious)
            mPrevious = previous;
        ::setenv("DISPLAY", mName.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
    }

    ~XvfbDisplay()
    {
        if (!mName.empty()) {
            if (mHadPrevious)
                ::setenv("DISPLAY", mPrevious.c_str(), 1);
            else
                ::unsetenv("DISPLAY");
        }
        if (mPid > 0)
            EndServer(mPid);
    }

    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool IsRunning() const { return !mName.empty(); }
    const std::string& Name() const { return mName; }

private:
    // Xvfb can miss a SIGTERM: one that comes after its last look at the
    // flag its handler sets and before it blocks in epoll_wait leaves it
    // asleep until its next timer, the screen saver's, ten minutes on. So
    // the signal goes again every 100 ms until the server has ended, and
    // after 30 s SIGKILL ends a server stuck some other way.
    static void EndServer(pid_t pid)
    {
        constexpr int kTermRounds = 300;
        for (int round = 0;; ++round) {
            ::kill(pid, round < kTermRounds ? SIGTERM : SIGKILL);
            if (WaitForProgramWithin(pid, std::chrono::milliseconds(100)))
                return;
        }
    }

    pid_t mPid = 0;
    std::string mName;
    std::string mPrevious;
    bool mHadPrevious = false;
};

} // namespace TestSupport
