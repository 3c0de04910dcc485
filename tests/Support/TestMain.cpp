// The entry point of every test program: GoogleTest's own, except that
// - a run in which some test skipped itself and none failed ends with the
//   exit status named by KW_TEST_SKIP_EXIT_CODE, where that is set. A runner
//   that starts many tests in one process (the sanitizer builds' shards) so
//   tells a skip from a pass; a run by hand ends as GoogleTest's does;
// - a watchdog ends the program when one test, or a suite's set-up or
//   tear-down, runs longer than a limit (kDefaultWatchdogSeconds, or
//   KW_TEST_WATCHDOG_SECONDS), naming it on standard error; a watcher
//   process ends it a few seconds later where the watchdog's own handler
//   could not run, and ends every process the tests left behind;
//   KW_TEST_NO_WATCHDOG (set, not empty and not 0) runs the tests in the
//   process that was started, with neither, as under a debugger;
// - the tests of suites registered with KW_EACH_TEST_IN_ITS_OWN_PROCESS run
//   each in a copy of the program of its own (Support/OwnProcess.h);
// - no test starts or ends while pango's font set-up thread runs.

#include "Support/OwnProcess.h"
#include "Support/ProcessTree.h"
#include "Support/StartProgram.h"
#include "Support/TestWatchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Long enough for the slowest test on two cores under the address sanitizer
// (about a minute), short enough that a hung test fails well before ctest's
// own limit ends its whole shard.
constexpr long kDefaultWatchdogSeconds = 240;
constexpr int kWatchdogExitCode = 124;
constexpr int kOwnProcessSkipCode = 77;
constexpr const char* kOwnProcessVariable = "KW_TEST_OWN_PROCESS";
constexpr const char* kNoWatchdogVariable = "KW_TEST_NO_WATCHDOG";

// How long after the watchdog's alarm the watcher process ends the test
// program, when the alarm's handler has not ended it by then.
constexpr long kWatcherGraceSeconds = 5;
// How long the watcher waits, at most, for the processes it has killed to
// end (one of another account's may not take its signal).
constexpr long kWatcherCollectSeconds = 10;

// What the watchdog's alarm and the watcher process share: when the alarm
// is due and what is written as the program ends, made as the test starts
// (a hung test may hold the allocator's or the loader's lock). A page shared
// with the watcher, which reads it without a lock: the deadline is cleared
// while the message is written.
struct WatchdogState {
    // On the monotonic clock, which every process reads alike, in
    // nanoseconds; 0 while disarmed.
    std::atomic<std::int64_t> deadline{0};
    std::atomic<std::size_t> messageLength{0};
    char message[1024] = {};
};
static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<std::size_t>::is_always_lock_free,
              "the watcher reads the state in another process");

WatchdogState& TheWatchdogState()
{
    // Shared with the watcher process, made before it; in this process's
    // memory when no page could be had.
    static WatchdogState* state = [] {
        void* page = ::mmap(nullptr, sizeof(WatchdogState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        return page == MAP_FAILED ? new WatchdogState() : new (page) WatchdogState();
    }();
    return *state;
}

// The copy of this program that runs a test of its own now, which the
// watchdog ends before this one.
std::atomic<pid_t> gOwnProcessCopy{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "read by the alarm's handler");

std::int64_t MonotonicNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

extern "C" void WatchdogFired(int)
{
    // A copy that hangs holds the pipes of whoever runs this program until
    // it ends: it goes first.
    const pid_t copy = gOwnProcessCopy.load();
    if (copy > 0)
        ::kill(copy, SIGKILL);
    const WatchdogState& state = TheWatchdogState();
    (void)!::write(STDERR_FILENO, state.message, state.messageLength.load());
    ::_exit(kWatchdogExitCode);
}

// Ends the process, with write and _exit alone, when the test that armed it
// has not disarmed it in time. It is the process's alarm (SIGALRM), not a
// thread of its own: a test that forks a copy of itself which starts threads
// needs a process of one thread at the fork (the thread sanitizer ends such
// a copy otherwise), and a fork does not pass the alarm on to the copy. A
// copy of the program that is started anew arms its own.
//
// The thread sanitizer holds a signal back until the thread it came to
// enters or leaves a call that the sanitizer intercepts: a test deadlocked
// on a mutex, or spinning, never runs the handler. The watcher process
// (WatchOver) is the backstop that needs nothing of the hung process: it
// reads the same deadline and ends the process from outside a few seconds
// after the alarm was due.
class Watchdog {
public:
    // One that is off does nothing at all.
    Watchdog(long seconds, bool on) : mSeconds(static_cast<unsigned>(seconds)), mOn(on) {}

    void Install()
    {
        if (!mOn)
            return;
        struct sigaction action {};
        action.sa_handler = WatchdogFired;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, nullptr);
    }

    // Arms it for what is named, to fire after the limit and the extra
    // seconds; the message gives the whole time allowed.
    void Arm(std::string_view what, long extraSeconds = 0)
    {
        if (!mOn)
            return;
        ::alarm(0);
        WatchdogState& state = TheWatchdogState();
        state.deadline.store(0);
        const unsigned allowed = mSeconds + static_cast<unsigned>(extraSeconds);
        const int length = std::snprintf(state.message, sizeof state.message,
                                         "\n[ WATCHDOG ] %.*s has run for more than %u s; the test program ends here\n",
                                         static_cast<int>(what.size()), what.data(), allowed);
        state.messageLength.store(
            length < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(length), sizeof state.message - 1));
        state.deadline.store(MonotonicNanoseconds() + std::int64_t{allowed} * 1000000000);
        ::alarm(allowed);
    }

    void Disarm()
    {
        if (!mOn)
            return;
        ::alarm(0);
        TheWatchdogState().deadline.store(0);
    }

    // Gives the test that armed it the whole limit again from now, never
    // less than it had. Any thread.
    void Extend()
    {
        if (!mOn)
            return;
        const unsigned left = ::alarm(0);
        if (left != 0)
            ::alarm(std::max(left, mSeconds));
        std::atomic<std::int64_t>& deadline = TheWatchdogState().deadline;
        const std::int64_t renewed = MonotonicNanoseconds() + std::int64_t{mSeconds} * 1000000000;
        std::int64_t due = deadline.load();
        while (due != 0 && due < renewed && !deadline.compare_exchange_weak(due, renewed)) {
        }
    }

private:
    const unsigned mSeconds;
    const bool mOn;
};

// The watcher: the process that was started, which runs the tests in a copy
// of itself (forked before any thread was made, so that the copy is the
// process the tests expect, of one thread) and waits for it. It ends as the
// copy ends, with its exit status or of its signal, and passes on a signal
// that is to end the program. It ends the copy once the watchdog's alarm
// has been due for kWatcherGraceSeconds: what kept the alarm's handler from
// running in the copy does not reach this process. The copy ends with it
// (PR_SET_PDEATHSIG).
//
// It is a child subreaper (PR_SET_CHILD_SUBREAPER): a process the tests
// started whose parent has ended (one started in the background by a
// shell, or by a copy that the alarm's handler ended) comes to it rather
// than to init. However the copy ended, the watcher then ends every process
// below it, and collects each before it ends itself, so that none outlives
// the program and holds the pipes of whoever runs it.

// Stops every process below this one, each before its children are looked
// for, so that none can start another meanwhile (and an orphan comes to
// this process, below which it is found again); then kills them.
void KillEveryProcessBelow(pid_t self)
{
    std::vector<pid_t> stopped;
    for (bool more = true; more;) {
        more = false;
        std::vector<TestSupport::ProcessEntry> below;
        try {
            below = TestSupport::Descendants(self);
        } catch (const std::exception&) {
            break;
        }
        for (const TestSupport::ProcessEntry& process : below)
            if (std::find(stopped.begin(), stopped.end(), process.pid) == stopped.end()) {
                ::kill(process.pid, SIGSTOP);
                stopped.push_back(process.pid);
                more = true;
            }
    }
    for (const pid_t pid : stopped)
        ::kill(pid, SIGKILL);
}

// Collects every child of this process that has ended, noting how the copy
// ended; false once none is left.
bool CollectEndedChildren(pid_t copy, std::optional<int>& copyStatus)
{
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, WNOHANG);
        if (ended == copy)
            copyStatus = status;
        if (ended > 0 || (ended < 0 && errno == EINTR))
            continue;
        return ended == 0;
    }
}

// Ends every process below this one and collects them (and the orphans that
// come to it as their parents die), within kWatcherCollectSeconds.
void EndEveryProcessBelow(pid_t copy, std::optional<int>& copyStatus, const sigset_t& waited)
{
    const std::int64_t until = MonotonicNanoseconds() + std::int64_t{kWatcherCollectSeconds} * 1000000000;
    while (CollectEndedChildren(copy, copyStatus) && MonotonicNanoseconds() < until) {
        KillEveryProcessBelow(::getpid());
        constexpr timespec kLook{0, 50000000};
        siginfo_t info {};
        ::sigtimedwait(&waited, &info, &kLook);
    }
}

// Ends as the copy ended: with its exit status, or by its signal (without
// a core file of this process).
[[noreturn]] void EndAsTheCopyEnded(int status)
{
    if (WIFEXITED(status))
        ::_exit(WEXITSTATUS(status));
    const int ending = WTERMSIG(status);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(ending, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, ending);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(ending);
    ::_exit(128 + ending);
}

[[noreturn]] void WatchOver(pid_t copy, const sigset_t& waited)
{
    const WatchdogState& state = TheWatchdogState();
    constexpr std::int64_t kGrace = std::int64_t{kWatcherGraceSeconds} * 1000000000;
    constexpr std::int64_t kLook = 250000000; // how often the deadline is looked at, at most
    std::optional<int> copyStatus;
    for (;;) {
        const bool childrenLeft = CollectEndedChildren(copy, copyStatus);
        if (copyStatus) {
            if (childrenLeft)
                EndEveryProcessBelow(copy, copyStatus, waited);
            EndAsTheCopyEnded(*copyStatus);
        }
        // The copy was collected elsewhere: never here, as SIGCHLD has its
        // default action.
        if (!childrenLeft)
            ::_exit(kWatchdogExitCode);
        const std::int64_t due = state.deadline.load();
        const std::int64_t now = MonotonicNanoseconds();
        if (due != 0 && now >= due + kGrace) {
            char message[sizeof state.message];
            const std::size_t length = std::min(state.messageLength.load(), sizeof message);
            std::memcpy(message, state.message, length);
            // Armed anew meanwhile: looked at again.
            if (state.deadline.load() == due) {
                EndEveryProcessBelow(copy, copyStatus, waited);
                (void)!::write(STDERR_FILENO, message, length);
                ::_exit(kWatchdogExitCode);
            }
            continue;
        }
        const std::int64_t wait = due == 0 ? kLook : std::clamp<std::int64_t>(due + kGrace - now, 1, kLook);
        const timespec timeout{static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
        siginfo_t info {};
        const int got = ::sigtimedwait(&waited, &info, &timeout);
        if (got > 0 && got != SIGCHLD)
            ::kill(copy, got);
    }
}

// Makes the watcher; returns in the copy that runs the tests, or in this
// process, alone, when none can be made.
void StartWatcher()
{
    // Only from a process of one thread: the copy must be whole.
    DIR* tasks = ::opendir("/proc/self/task");
    int threads = 0;
    while (const dirent* entry = tasks != nullptr ? ::readdir(tasks) : nullptr)
        threads += entry->d_name[0] != '.' ? 1 : 0;
    if (tasks != nullptr)
        ::closedir(tasks);
    if (threads != 1)
        return;
    TheWatchdogState();
    sigset_t waited;
    sigemptyset(&waited);
    for (const int passed : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaddset(&waited, passed);
    // Blocked before the fork, so that none comes between it and the wait.
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &waited, &before);
    std::fflush(stdout);
    std::fflush(stderr);
    // Before the fork, so that no orphan can pass it by; the copy is none.
    const bool subreaper = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    const pid_t watcher = ::getpid();
    const pid_t copy = ::fork();
    if (copy > 0)
        WatchOver(copy, waited);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (copy == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != watcher)
            ::_exit(kWatchdogExitCode);
    } else if (subreaper) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
}

// pango sets fontconfig up on a thread of its own ("[pango] FcInit"),
// detached, when the first font map is made, and that thread reads the
// environment: a test that changes it, or a process that ends, while the
// thread runs races it. No test starts, and the program does not end, until
// the thread is done, or has been waiting on fontconfig for this long.
constexpr auto kFontSetUpWait = std::chrono::seconds(30);

bool FontSetUpRuns()
{
    bool runs = false;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return false;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        runs = runs || name == "[pango] FcInit";
    }
    ::closedir(tasks);
    return runs;
}

void WaitForFontSetUp()
{
    const auto deadline = std::chrono::steady_clock::now() + kFontSetUpWait;
    while (FontSetUpRuns() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Armed for each test, and for its suite's set-up and tear-down
// (SetUpTestSuite, TearDownTestSuite), which start and stop X servers and
// simulated devices and can hang as a test can.
class WatchdogListener : public testing::EmptyTestEventListener {
public:
    explicit WatchdogListener(Watchdog& watchdog) : mWatchdog(watchdog) {}

    void OnTestSuiteStart(const testing::TestSuite& suite) override
    {
        mWatchdog.Arm(std::string("the set-up of test suite ") + suite.name());
    }

    void OnTestStart(const testing::TestInfo& test) override
    {
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        mWatchdog.Arm(name);
        WaitForFontSetUp();
    }

    void OnTestEnd(const testing::TestInfo& test) override
    {
        WaitForFontSetUp();
        mWatchdog.Arm(std::string("the tear-down of test suite ") + test.test_suite_name() + ", after its test "
                      + test.name() + ",");
    }

    void OnTestSuiteEnd(const testing::TestSuite&) override { mWatchdog.Disarm(); }

private:
    Watchdog& mWatchdog;
};

// Off under KW_TEST_NO_WATCHDOG: no watcher, no alarm.
bool WatchdogWanted()
{
    const char* text = std::getenv(kNoWatchdogVariable);
    return text == nullptr || *text == '\0' || std::string_view(text) == "0";
}

long WatchdogSeconds()
{
    const char* text = std::getenv("KW_TEST_WATCHDOG_SECONDS");
    if (text == nullptr)
        return kDefaultWatchdogSeconds;
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && seconds > 0 ? seconds : kDefaultWatchdogSeconds;
}

std::vector<std::string>& OwnProcessSuites()
{
    static std::vector<std::string> suites;
    return suites;
}

// GoogleTest's filter patterns: '*' any text, '?' one character.
bool MatchesPattern(const char* pattern, const char* text)
{
    for (;;) {
        if (*pattern == '\0')
            return *text == '\0';
        if (*pattern == '*') {
            for (const char* rest = text;; ++rest) {
                if (MatchesPattern(pattern + 1, rest))
                    return true;
                if (*rest == '\0')
                    return false;
            }
        }
        if (*text == '\0' || (*pattern != '?' && *pattern != *text))
            return false;
        ++pattern;
        ++text;
    }
}

bool MatchesAny(const std::string& patterns, const std::string& name)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = patterns.find(':', start);
        if (MatchesPattern(patterns.substr(start, end - start).c_str(), name.c_str()))
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

std::optional<int> EnvironmentNumber(const char* name)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 0)
        return std::nullopt;
    return static_cast<int>(value);
}

// The tests of the registered suites that this run's filter and shard hold,
// in their order; this run's own filter is narrowed to leave them out. They
// are shared out among the shards by their own count, so that each runs in
// exactly one.
std::vector<std::string> TakeOwnProcessTests()
{
    std::vector<std::string> taken;
    if (OwnProcessSuites().empty() || std::getenv(kOwnProcessVariable) != nullptr
        || GTEST_FLAG_GET(list_tests) || !GTEST_FLAG_GET(internal_run_death_test).empty())
        return taken;
    const std::string filter = GTEST_FLAG_GET(filter);
    const std::size_t dash = filter.find('-');
    std::string positive = filter.substr(0, dash);
    if (positive.empty())
        positive = "*";
    std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);

    const std::optional<int> shards = EnvironmentNumber("GTEST_TOTAL_SHARDS");
    const std::optional<int> index = EnvironmentNumber("GTEST_SHARD_INDEX");
    const bool sharded = shards && index && *shards > 0 && *index < *shards;
    int counted = 0;
    testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        // A parameterised suite's name has its instantiation's before a '/'.
        const std::string_view suiteName = suite.name();
        const std::string_view bareName = suiteName.substr(suiteName.find('/') + 1);
        bool registered = false;
        for (const std::string& name : OwnProcessSuites())
            registered = registered || name == bareName;
        if (!registered)
            continue;
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& test = *suite.GetTestInfo(t);
            const std::string name = std::string(suite.name()) + "." + test.name();
            const bool disabled = MatchesAny("DISABLED_*:*/DISABLED_*", suite.name())
                                  || MatchesAny("DISABLED_*:*/DISABLED_*", test.name());
            if ((disabled && !GTEST_FLAG_GET(also_run_disabled_tests)) || !MatchesAny(positive, name)
                || (!negative.empty() && MatchesAny(negative, name)))
                continue;
            if (!sharded || counted % *shards == *index)
                taken.push_back(name);
            ++counted;
        }
    }
    for (const std::string& name : OwnProcessSuites())
        negative += (negative.empty() ? "" : ":") + name + ".*:*/" + name + ".*";
    GTEST_FLAG_SET(filter, positive + "-" + negative);
    return taken;
}

struct OwnProcessResults {
    int failed = 0;
    int skipped = 0;
};

// Runs each test in a copy of this program of its own; its output is this
// run's.
OwnProcessResults RunInOwnProcesses(const std::vector<std::string>& tests, Watchdog& watchdog)
{
    OwnProcessResults results;
    if (tests.empty())
        return results;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        if (name != "GTEST_TOTAL_SHARDS" && name != "GTEST_SHARD_INDEX" && name != "KW_TEST_SKIP_EXIT_CODE"
            && name != kOwnProcessVariable)
            environment.emplace_back(text);
    }
    environment.push_back(std::string(kOwnProcessVariable) + "=1");
    environment.push_back("KW_TEST_SKIP_EXIT_CODE=" + std::to_string(kOwnProcessSkipCode));

    std::vector<std::string> failedTests;
    for (const std::string& test : tests) {
        std::vector<std::string> arguments = {"/proc/self/exe", "--gtest_filter=" + test};
        if (GTEST_FLAG_GET(also_run_disabled_tests))
            arguments.push_back("--gtest_also_run_disabled_tests");
        std::fflush(stdout);
        std::fflush(stderr);
        // The copy has a watchdog of its own for the test, which the test's
        // progress (TestMadeProgress) may put off; this one, which sees none
        // of it, only covers a copy that hangs before its test starts or
        // past three times the limit: it leaves the copy's test twice the
        // limit more, and its start as long as a test, a minute at most.
        // It ends the copy first.
        const long seconds = WatchdogSeconds();
        watchdog.Arm(test + " (in a process of its own)", 2 * seconds + std::min(seconds, 60L));
        pid_t copy = 0;
        int exitCode = TestSupport::StartProgram({.arguments = std::move(arguments),
                                                  .output = TestSupport::kKeepStream,
                                                  .error = TestSupport::kKeepStream,
                                                  .environment = &environment},
                                                 copy) == 0
                           ? 0
                           : -1;
        if (exitCode == 0) {
            gOwnProcessCopy.store(copy);
            exitCode = TestSupport::WaitForProgram(copy);
        }
        watchdog.Disarm();
        gOwnProcessCopy.store(0);
        if (exitCode == kOwnProcessSkipCode) {
            ++results.skipped;
        } else if (exitCode != 0) {
            ++results.failed;
            failedTests.push_back(test);
        }
    }
    if (!failedTests.empty()) {
        std::printf("[  FAILED  ] %zu test(s) run in a process of their own:\n", failedTests.size());
        for (const std::string& test : failedTests)
            std::printf("[  FAILED  ] %s\n", test.c_str());
    }
    std::fflush(stdout);
    return results;
}

Watchdog& TheWatchdog()
{
    static Watchdog watchdog(WatchdogSeconds(), WatchdogWanted());
    return watchdog;
}

} // namespace

namespace TestSupport {

bool RunEachTestInItsOwnProcess(const char* suite)
{
    OwnProcessSuites().emplace_back(suite);
    return true;
}

void TestMadeProgress()
{
    TheWatchdog().Extend();
}

} // namespace TestSupport

int main(int argc, char** argv)
{
    // A runner may start the program with SIGCHLD ignored, and the kernel
    // then collects every child as it ends: the watcher would never see the
    // copy's end, nor a test that of a program it started.
    ::signal(SIGCHLD, SIG_DFL);
    testing::InitGoogleTest(&argc, argv);
    // A run that lists the tests runs none; a death test's run is watched
    // by the test that started it.
    if (WatchdogWanted() && !GTEST_FLAG_GET(list_tests) && GTEST_FLAG_GET(internal_run_death_test).empty())
        StartWatcher();
    Watchdog& watchdog = TheWatchdog();
    testing::UnitTest::GetInstance()->listeners().Append(new WatchdogListener(watchdog));
    watchdog.Install();
    const std::vector<std::string> ownProcessTests = TakeOwnProcessTests();
    int result = RUN_ALL_TESTS();
    const OwnProcessResults own = RunInOwnProcesses(ownProcessTests, watchdog);
    if (own.failed > 0)
        result = 1;
    // What runs after main (the leak check, the exit handlers, the font
    // thread's wait) is bounded too.
    WaitForFontSetUp();
    watchdog.Arm("the end of the test program, after its tests,");
    const char* skipStatus = std::getenv("KW_TEST_SKIP_EXIT_CODE");
    if (result == 0 && skipStatus != nullptr
        && (testing::UnitTest::GetInstance()->skipped_test_count() > 0 || own.skipped > 0))
        return std::atoi(skipStatus);
    return result;
}
