// What a forked copy of the process holds, and the child processes that a
// stop ends: each case that ends children runs in a process of its own
// (a death test), since a stop is final.

#include "Platform/System/ForkedCopyScope.h"
#include "Platform/System/Process.h"
#include "Platform/System/WaitedChildren.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace WaitedChildrenTests {

using namespace Platform;

// What a copy finds in itself, sent back through a plain pipe.
struct CopyReport {
    bool keptCloseOnExec = false; // a descriptor marked close-on-exec is still open
    bool keptPlain = false;       // one that is not
    bool stopsBlocked = false;    // SIGTERM still blocked
    int deathSignal = -1;         // PR_GET_PDEATHSIG
};

enum class Where { InScope, AfterScope, OtherThreadDuringScope };

struct CopyCase {
    const char* name;
    Where where;
    bool guarded; // expected: the copy was made as a scope makes it
};

void PrintTo(const CopyCase& c, std::ostream* out)
{
    *out << c.name;
}

class ForkedCopyTest : public ::testing::TestWithParam<CopyCase> {
protected:
    void SetUp() override
    {
        // As main does for the signal thread: the stop signals blocked.
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGTERM);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGHUP);
        ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &stops, &mMask), 0);
        ASSERT_EQ(::pipe2(mMarked, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe(mReport), 0);
    }
    void TearDown() override
    {
        for (const int fd : {mMarked[0], mMarked[1], mReport[0], mReport[1]})
            ::close(fd);
        ::pthread_sigmask(SIG_SETMASK, &mMask, nullptr);
    }

    // Forks as a library does, without an exec: the copy reports and ends.
    CopyReport ForkAndReport()
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            CopyReport report;
            report.keptCloseOnExec = ::fcntl(mMarked[0], F_GETFD) >= 0;
            report.keptPlain = ::fcntl(mReport[1], F_GETFD) >= 0;
            sigset_t mask;
            ::sigprocmask(SIG_BLOCK, nullptr, &mask);
            report.stopsBlocked = sigismember(&mask, SIGTERM) == 1;
            int signal = 0;
            report.deathSignal = ::prctl(PR_GET_PDEATHSIG, &signal) == 0 ? signal : -1;
            (void)!::write(mReport[1], &report, sizeof report);
            ::_exit(0);
        }
        CopyReport report;
        report.deathSignal = -2;
        if (pid < 0)
            return report;
        if (::read(mReport[0], &report, sizeof report) != static_cast<ssize_t>(sizeof report))
            report.deathSignal = -3;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return report;
    }

    sigset_t mMask{};
    int mMarked[2] = {-1, -1};
    int mReport[2] = {-1, -1};
};

TEST_P(ForkedCopyTest, HoldsNoMoreThanAStartedProgramOnlyWithinItsScope)
{
    const CopyCase& c = GetParam();
    CopyReport report;
    std::size_t copies = 0;
    switch (c.where) {
    case Where::InScope: {
        const ForkedCopyScope scope;
        report = ForkAndReport();
        copies = scope.GetCopyCount();
        break;
    }
    case Where::AfterScope: {
        { const ForkedCopyScope scope; }
        report = ForkAndReport();
        break;
    }
    case Where::OtherThreadDuringScope: {
        const ForkedCopyScope scope;
        std::thread([&] { report = ForkAndReport(); }).join();
        copies = scope.GetCopyCount();
        break;
    }
    }
    ASSERT_GE(report.deathSignal, 0) << "no report from the copy";
    EXPECT_TRUE(report.keptPlain) << "a descriptor without close-on-exec stays, as across an exec";
    EXPECT_EQ(report.keptCloseOnExec, !c.guarded);
    EXPECT_EQ(report.stopsBlocked, !c.guarded);
    EXPECT_EQ(report.deathSignal, c.guarded ? SIGKILL : 0);
    EXPECT_EQ(copies, c.guarded ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Forks, ForkedCopyTest,
                         ::testing::Values(CopyCase{"InScope", Where::InScope, true},
                                           CopyCase{"AfterScope", Where::AfterScope, false},
                                           CopyCase{"OtherThreadDuringScope", Where::OtherThreadDuringScope, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// How a collected child ended: the signal that ended it, or -1.
int EndingSignal(pid_t pid)
{
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return waited == pid && WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

// A copy that would wait a long time for its box.
pid_t ForkWaitingCopy()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::sleep(60);
        ::_exit(0);
    }
    return pid;
}

TEST(WaitedChildrenDeathTest, AStopEndsTheCopyAWaitIsForAndEveryCopyAfterIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = !WaitedChildren::IsEnding();
            {
                const ForkedCopyScope scope;
                const pid_t copy = ForkWaitingCopy();
                // The stop comes from the signal thread while this one waits.
                std::thread([] { WaitedChildren::EndAll(); }).detach();
                ok = ok && EndingSignal(copy) == SIGKILL;
            }
            {
                const ForkedCopyScope scope;
                ok = ok && EndingSignal(ForkWaitingCopy()) == SIGKILL;
            }
            std::_Exit(ok && WaitedChildren::IsEnding() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(WaitedChildrenDeathTest, AStopEndsTheProgramRunWithOutputWaitsForAndEveryOneAfterIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<bool> started{false};
            std::thread stopper([&] {
                while (!started)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                WaitedChildren::EndAll();
            });
            std::string output;
            int first = -1;
            // Waiting is called once the program runs.
            const int result =
                Process::RunWithOutput({"sleep", "60"}, 1024, output, first, [&] { started = true; });
            stopper.join();
            int second = -1;
            const int again = Process::RunWithOutput({"sleep", "60"}, 1024, output, second);
            std::_Exit(result == 0 && first == 128 + SIGKILL && again == 0 && second == 128 + SIGKILL ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Collects a child that has ended, then its orphan, which comes to this
// process (a subreaper) when it outlives its parent: how the orphan ended,
// or -1 when it had not ended within about 20 s.
int CollectOrphan(pid_t parent, pid_t orphan)
{
    EndingSignal(parent);
    for (int i = 0; i < 2000; ++i) {
        int status = 0;
        if (::waitpid(orphan, &status, WNOHANG) == orphan)
            return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        ::usleep(10000);
    }
    ::kill(orphan, SIGKILL);
    return -1;
}

TEST(WaitedChildrenDeathTest, ACopyEndsWithTheProcessThatMadeIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::prctl(PR_SET_CHILD_SUBREAPER, 1);
            int pipe[2];
            if (::pipe(pipe) != 0)
                std::_Exit(2);
            const pid_t parent = ::fork();
            if (parent == 0) {
                const ForkedCopyScope scope;
                const pid_t copy = ForkWaitingCopy();
                (void)!::write(pipe[1], &copy, sizeof copy);
                ::_exit(0);
            }
            pid_t copy = 0;
            if (::read(pipe[0], &copy, sizeof copy) != static_cast<ssize_t>(sizeof copy))
                std::_Exit(3);
            std::_Exit(CollectOrphan(parent, copy) == SIGKILL ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(WaitedChildrenDeathTest, AProgramRunWithOutputEndsWithTheProcessThatRunsIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::prctl(PR_SET_CHILD_SUBREAPER, 1);
            int pipe[2];
            if (::pipe(pipe) != 0)
                std::_Exit(2);
            const pid_t parent = ::fork();
            if (parent == 0) {
                // The program names itself, then the process ends while it runs.
                std::thread([&] {
                    std::string output;
                    int code = -1;
                    Process::RunWithOutput({"sh", "-c", "echo $$; exec sleep 60"}, 1024, output, code, [&] {
                        if (!output.empty()) {
                            const pid_t program = static_cast<pid_t>(std::stol(output));
                            (void)!::write(pipe[1], &program, sizeof program);
                            ::_exit(0);
                        }
                    });
                }).join();
                ::_exit(1);
            }
            pid_t program = 0;
            if (::read(pipe[0], &program, sizeof program) != static_cast<ssize_t>(sizeof program))
                std::_Exit(3);
            std::_Exit(CollectOrphan(parent, program) == SIGKILL ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace WaitedChildrenTests
