#pragma once

// A case that may bring its process down (a stack overflow, a hang) runs in
// a forked copy of the test program, so that the test goes on to its next
// case and says how this one ended. The copy runs the case alone and ends
// with _exit: it runs no other test and prints no result of GoogleTest's.
// What the case found wrong comes back through a pipe, in words: its
// checks, and the GoogleTest assertions that failed in it. A case that
// skips itself (GTEST_SKIP) has not done its checks and fails, naming the
// skip. A copy that ends without saying its case finished failed, whatever
// its exit code.
//
// A suite that uses it names itself with KW_EACH_TEST_IN_ITS_OWN_PROCESS
// (Support/OwnProcess.h): a copy forked without exec needs a process of one
// thread. GUI thread of the test only.

#include "Support/TestWatchdog.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

// What a case checks, collected in the copy.
class CaseChecks {
public:
    // Notes what when ok is false; answers ok.
    bool Check(bool ok, const std::string& what)
    {
        if (!ok)
            mFailures += "  " + what + "\n";
        return ok;
    }

    // Notes what, with both values, when they differ.
    template <class T, class U>
    bool Same(const T& actual, const U& want, const std::string& what)
    {
        if (actual == want)
            return true;
        mFailures += "  " + what + ": " + ::testing::PrintToString(actual) + ", expected " +
                     ::testing::PrintToString(want) + "\n";
        return false;
    }

    const std::string& Failures() const { return mFailures; }

private:
    std::string mFailures;
};

namespace CaseInChildDetail {

constexpr int kPassed = 0;
constexpr int kFailed = 3;
// The copy's last words once its case has run to its end.
constexpr char kFinished[] = "\n-- the case finished --\n";

inline void WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace CaseInChildDetail

// Runs the case in a forked copy that the time limit ends (SIGALRM). An
// empty answer when every check held; else how the case ended: the checks
// that failed, the signal that ended the copy, or its time running out.
inline std::string RunCaseInChild(std::chrono::seconds limit, const std::function<void(CaseChecks&)>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::string("no pipe: ") + std::strerror(errno);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::string("no fork: ") + std::strerror(errno);
    }
    if (pid == 0) {
        ::close(fds[0]);
        // A crash leaves no core behind; the alarm ends the copy itself,
        // not through the test program's watchdog.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(static_cast<unsigned>(limit.count()));
        CaseChecks checks;
        ::testing::TestPartResultArray assertions;
        {
            // The copy's own GoogleTest results are never read: its
            // assertions are checks of the case.
            const ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &assertions);
            try {
                body(checks);
            } catch (const std::exception& error) {
                checks.Check(false, std::string("an exception left the case: ") + error.what());
            } catch (...) {
                checks.Check(false, "an exception left the case");
            }
        }
        for (int i = 0; i < assertions.size(); ++i) {
            const ::testing::TestPartResult& result = assertions.GetTestPartResult(i);
            // A skip ends the case before its checks: it did not pass.
            if (result.failed() || result.skipped())
                checks.Check(false, std::string(result.skipped() ? "the case skipped itself, its checks not done: "
                                                                 : "") +
                                        (result.file_name() != nullptr ? result.file_name() : "?") + ":" +
                                        std::to_string(result.line_number()) + ": " + result.message());
        }
        CaseInChildDetail::WriteAll(fds[1], checks.Failures() + CaseInChildDetail::kFinished);
        std::fflush(nullptr);
        ::_exit(checks.Failures().empty() ? CaseInChildDetail::kPassed : CaseInChildDetail::kFailed);
    }
    ::close(fds[1]);
    std::string failures;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        failures.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The copy's work is done: the test's own limit starts again.
    TestMadeProgress();
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        if (signal == SIGALRM)
            return "it ran past its limit of " + std::to_string(limit.count()) + " s";
        return "it died of signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::string finished = CaseInChildDetail::kFinished;
    const bool ran = failures.size() >= finished.size() &&
                     failures.compare(failures.size() - finished.size(), finished.size(), finished) == 0;
    if (ran)
        failures.resize(failures.size() - finished.size());
    if (ran && code == CaseInChildDetail::kPassed && failures.empty())
        return "";
    if (ran && code == CaseInChildDetail::kFailed)
        return "its checks failed:\n" + failures;
    // An exit in the case (or in what it set off), with 0 too, ends it
    // before its checks were done.
    return "it ended with exit code " + std::to_string(code) +
           (ran ? " after its case finished" : " before its case finished") +
           (failures.empty() ? std::string() : ":\n" + failures);
}

} // namespace TestSupport
