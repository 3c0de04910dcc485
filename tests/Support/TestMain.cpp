// The entry point of every test program: GoogleTest's own, except that
// - a run in which some test skipped itself and none failed ends with the
//   exit status named by KW_TEST_SKIP_EXIT_CODE, where that is set. A runner
//   that starts many tests in one process (the sanitizer builds' shards) so
//   tells a skip from a pass; a run by hand ends as GoogleTest's does;
// - a watchdog ends the program when one test, or a suite's set-up or
//   tear-down, runs longer than a limit (kDefaultWatchdogSeconds, or
//   KW_TEST_WATCHDOG_SECONDS), naming it on standard error;
// - the tests of suites registered with KW_EACH_TEST_IN_ITS_OWN_PROCESS run
//   each in a copy of the program of its own (Support/OwnProcess.h);
// - no test starts or ends while pango's font set-up thread runs.

#include "Support/OwnProcess.h"
#include "Support/StartProgram.h"
#include "Support/TestWatchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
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

// What the watchdog writes as it ends the process, made as the test starts:
// a hung test may hold the allocator's or the loader's lock.
char gWatchdogMessage[1024] = {};
volatile std::size_t gWatchdogMessageLength = 0;

extern "C" void WatchdogFired(int)
{
    (void)!::write(STDERR_FILENO, gWatchdogMessage, gWatchdogMessageLength);
    ::_exit(kWatchdogExitCode);
}

// Ends the process, with write and _exit alone, when the test that armed it
// has not disarmed it in time. It is the process's alarm (SIGALRM), not a
// thread of its own: a test that forks a copy of itself which starts threads
// needs a process of one thread at the fork (the thread sanitizer ends such
// a copy otherwise), and a fork does not pass the alarm on to the copy. A
// copy of the program that is started anew arms its own.
class Watchdog {
public:
    explicit Watchdog(long seconds) : mSeconds(static_cast<unsigned>(seconds)) {}

    void Install()
    {
        struct sigaction action {};
        action.sa_handler = WatchdogFired;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, nullptr);
    }

    // Arms it for what is named, to fire after the limit and the extra seconds.
    void Arm(std::string_view what, long extraSeconds = 0)
    {
        ::alarm(0);
        const int length = std::snprintf(gWatchdogMessage, sizeof gWatchdogMessage,
                                         "\n[ WATCHDOG ] %.*s has run for more than %u s; the test program ends here\n",
                                         static_cast<int>(what.size()), what.data(), mSeconds);
        gWatchdogMessageLength =
            length < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(length), sizeof gWatchdogMessage - 1);
        ::alarm(mSeconds + static_cast<unsigned>(extraSeconds));
    }

    void Disarm() { ::alarm(0); }

    // Gives the test that armed it the whole limit again from now, never
    // less than it had. Any thread.
    void Extend()
    {
        const unsigned left = ::alarm(0);
        if (left != 0)
            ::alarm(std::max(left, mSeconds));
    }

private:
    const unsigned mSeconds;
};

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
        // of it, only covers a copy that hangs before its test starts, so it
        // leaves the copy's test twice the limit more.
        watchdog.Arm(test + " (in a process of its own)", 2 * WatchdogSeconds() + 60);
        const int exitCode = TestSupport::RunProgramToEnd({.arguments = std::move(arguments),
                                                           .output = TestSupport::kKeepStream,
                                                           .error = TestSupport::kKeepStream,
                                                           .environment = &environment});
        watchdog.Disarm();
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
    static Watchdog watchdog(WatchdogSeconds());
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
    testing::InitGoogleTest(&argc, argv);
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
