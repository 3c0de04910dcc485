// The shared test main: its watchdog, and the suites whose tests run each in
// a process of their own (each case runs this program again, as a child,
// with a filter and an environment of its own); and the environment the
// tests run in.

#include "Platform/Window/VideoSystem.h"
#include "Support/OwnProcess.h"
#include "Support/ProcessTree.h"
#include "Support/TestWatchdog.h"
#include "Support/StartProgram.h"
#include "Support/TempFolder.h"
#include "Support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pango/pangocairo.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct ChildRun {
    int exitCode = -1;
    std::string output; // standard output and standard error
};

// This program with the arguments, in this environment without the shard
// and child variables and with the given ones, started by the runner (a
// program given as a path, and its arguments) where one is given. One that
// has not ended within the bound is killed, and its exit code is -1.
ChildRun RunThisProgram(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& set,
                        std::chrono::seconds bound = std::chrono::minutes(3),
                        const std::vector<std::string>& runner = {})
{
    const std::string folder = TestSupport::MakeTempFolder("kwmain");
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string name(text.substr(0, text.find('=')));
        if (name != "GTEST_TOTAL_SHARDS" && name != "GTEST_SHARD_INDEX" && name != "KW_TEST_OWN_PROCESS"
            && name != "KW_TEST_WATCHDOG_SECONDS" && name != "KW_TEST_NO_WATCHDOG" && set.count(name) == 0)
            environment.emplace_back(text);
    }
    for (const auto& [name, value] : set)
        environment.push_back(name + "=" + value);
    std::vector<std::string> command = runner;
    command.push_back(runner.empty() ? "/proc/self/exe" : std::filesystem::read_symlink("/proc/self/exe").string());
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildRun run;
    pid_t pid = 0;
    if (TestSupport::StartProgram({.arguments = command,
                                   .output = folder + "/output.txt",
                                   .error = TestSupport::kWithOutput,
                                   .environment = &environment},
                                  pid)
        == 0) {
        const std::optional<int> ended = TestSupport::WaitForProgramWithin(pid, bound);
        if (!ended) {
            ::kill(pid, SIGKILL);
            TestSupport::WaitForProgram(pid);
        }
        run.exitCode = ended.value_or(-1);
    }
    std::ifstream file(folder + "/output.txt", std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return run;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A test, or its suite's set-up or tear-down, that hangs: the program ends
// within the limit, naming what hung.
struct HangCase {
    const char* name;
    const char* test;  // the child test that is run
    const char* named; // what the watchdog's message names
    bool testPasses;   // the test itself ends before the hang
};

void PrintTo(const HangCase& value, std::ostream* out)
{
    *out << value.name;
}

class TestWatchdogHang : public ::testing::TestWithParam<HangCase> {};

// Far more than the limit and the watcher's few seconds after it, on any
// machine: the child hangs for good.
constexpr std::chrono::seconds kHungChildBound{90};

TEST_P(TestWatchdogHang, EndsTheProgramAndNamesWhatHung)
{
    const HangCase& hang = GetParam();
    const ChildRun run = RunThisProgram({std::string("--gtest_filter=") + hang.test, "--gtest_also_run_disabled_tests"},
                                        {{"KW_TEST_WATCHDOG_SECONDS", "1"}}, kHungChildBound);
    ASSERT_NE(run.exitCode, -1) << "still running after " << kHungChildBound.count() << " s\n" << run.output;
    EXPECT_EQ(run.exitCode, 124) << run.output;
    EXPECT_NE(run.output.find(std::string("[ WATCHDOG ] ") + hang.named + " has run for more than 1 s"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("[       OK ]") != std::string::npos, hang.testPasses) << run.output;
    EXPECT_EQ(run.output.find("[  PASSED  ]"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TestWatchdogHang,
    ::testing::Values(HangCase{"Test", "TestWatchdogChild.DISABLED_SleepsPastTheLimit",
                               "TestWatchdogChild.DISABLED_SleepsPastTheLimit", false},
                      // The thread sanitizer holds the alarm back from a
                      // thread that waits on a mutex or spins: the watcher
                      // ends those.
                      HangCase{"DeadlockedOnAMutex", "TestWatchdogChild.DISABLED_DeadlocksOnAMutex",
                               "TestWatchdogChild.DISABLED_DeadlocksOnAMutex", false},
                      HangCase{"Spinning", "TestWatchdogChild.DISABLED_Spins", "TestWatchdogChild.DISABLED_Spins",
                               false},
                      HangCase{"SuiteSetUp", "TestWatchdogSuiteSetUpChild.DISABLED_Runs",
                               "the set-up of test suite TestWatchdogSuiteSetUpChild", false},
                      HangCase{"SuiteTearDown", "TestWatchdogSuiteTearDownChild.DISABLED_Runs",
                               "the tear-down of test suite TestWatchdogSuiteTearDownChild, after its test "
                               "DISABLED_Runs,",
                               true}),
    [](const ::testing::TestParamInfo<HangCase>& info) { return std::string(info.param.name); });

// A test that waits on honest work of another program, and says so each
// time a piece of it ends, runs past the limit without being ended.
TEST(TestWatchdog, ATestThatMakesProgressRunsPastTheLimit)
{
    const ChildRun run = RunThisProgram(
        {"--gtest_filter=TestWatchdogChild.DISABLED_MakesProgressPastTheLimit", "--gtest_also_run_disabled_tests"},
        {{"KW_TEST_WATCHDOG_SECONDS", "3"}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[       OK ] TestWatchdogChild.DISABLED_MakesProgressPastTheLimit"), std::string::npos)
        << run.output;
}

// Run only by the cases above: the first sleeps far past the limit it is
// given, the second a third longer than the limit it is given, in steps of
// a twelfth of it.
TEST(TestWatchdogChild, DISABLED_SleepsPastTheLimit)
{
    std::this_thread::sleep_for(std::chrono::minutes(2));
}

// The thread that takes the mutex first holds it for good and takes no
// signal, so that the alarm comes to the test's own thread, which waits
// for the mutex.
TEST(TestWatchdogChild, DISABLED_DeadlocksOnAMutex)
{
    static std::mutex mutex;
    static std::atomic<bool> held{false};
    std::thread([] {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        mutex.lock();
        held = true;
        for (;;)
            ::pause();
    }).detach();
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    mutex.lock();
}

TEST(TestWatchdogChild, DISABLED_Spins)
{
    volatile unsigned long turns = 0;
    for (;;)
        turns = turns + 1;
}

TEST(TestWatchdogChild, DISABLED_MakesProgressPastTheLimit)
{
    for (int step = 0; step < 16; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        TestSupport::TestMadeProgress();
    }
}

// A test run in a process of its own that makes progress for good: its own
// watchdog never ends it, the program that started it does, and ends it
// first, so that it holds nobody's pipes. Its process writes its number to
// the file named by KW_TEST_WATCHDOG_COPY.
class TestWatchdogOwnProcessChild : public ::testing::Test {};
KW_EACH_TEST_IN_ITS_OWN_PROCESS(TestWatchdogOwnProcessChild);

TEST_F(TestWatchdogOwnProcessChild, DISABLED_MakesProgressForGood)
{
    const char* file = std::getenv("KW_TEST_WATCHDOG_COPY");
    ASSERT_NE(file, nullptr);
    std::ofstream(file) << ::getpid() << "\n";
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        TestSupport::TestMadeProgress();
    }
}

TEST(TestWatchdog, EndsAHungCopyOfItselfFirstAndSaysHowLongItWasAllowed)
{
    const TestSupport::TempFolder folder("kwcopy");
    ASSERT_FALSE(folder.Path().empty());
    const std::string file = folder.Path() + "/copy.txt";
    const ChildRun run = RunThisProgram(
        {"--gtest_filter=TestWatchdogOwnProcessChild.DISABLED_MakesProgressForGood", "--gtest_also_run_disabled_tests"},
        {{"KW_TEST_WATCHDOG_SECONDS", "1"}, {"KW_TEST_WATCHDOG_COPY", file}}, kHungChildBound);
    pid_t copy = 0;
    std::ifstream(file) >> copy;
    ASSERT_GT(copy, 0) << run.output;
    TestSupport::ProcessEntry entry;
    const bool known = TestSupport::ReadProcess(copy, entry);
    // The copy is ended with its program (an ended one waits for its new
    // parent, not ours, to collect it).
    bool ended = !known;
    for (int i = 0; i < 1000 && !ended; ++i) {
        ended = TestSupport::HasEnded(entry);
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended)
        ::kill(copy, SIGKILL);
    EXPECT_TRUE(ended) << "the copy still runs\n" << run.output;
    EXPECT_EQ(run.exitCode, 124) << run.output;
    // The limit, twice the limit more for the copy's test, and as long
    // again for its start.
    EXPECT_NE(run.output.find("[ WATCHDOG ] TestWatchdogOwnProcessChild.DISABLED_MakesProgressForGood (in a process "
                              "of its own) has run for more than 4 s; the test program ends here"),
              std::string::npos)
        << run.output;
}

// A program a test started and left running, as its own child or as an
// orphan (started in the background by a shell that has ended): it ends
// with the test program, whether its test passed or hung, and whether the
// alarm's handler or the watcher process ended the hung test, so that it
// holds nobody's pipe afterwards.
struct LeftoverCase {
    const char* name;
    const char* leftAs; // "child" or "orphan"
    const char* then;   // "passes", "hangs" or "hangs-with-the-alarm-held-back"
    int exitCode;
};

void PrintTo(const LeftoverCase& value, std::ostream* out)
{
    *out << value.name;
}

class TestWatchdogLeftover : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(TestWatchdogLeftover, EndsWithTheTestProgram)
{
    const LeftoverCase& leftover = GetParam();
    const TestSupport::TempFolder folder("kwleft");
    ASSERT_FALSE(folder.Path().empty());
    const std::string file = folder.Path() + "/program.txt";
    // The write end goes to the program and to everything it starts; the
    // read end sees its end once none of them holds it.
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ASSERT_EQ(::fcntl(pipe[1], F_SETFD, 0), 0);
    const ChildRun run = RunThisProgram(
        {"--gtest_filter=TestWatchdogChild.DISABLED_LeavesAProgramRunning", "--gtest_also_run_disabled_tests"},
        {{"KW_TEST_WATCHDOG_SECONDS", "1"},
         {"KW_TEST_LEFT_PROGRAM", file},
         {"KW_TEST_LEFT_AS", leftover.leftAs},
         {"KW_TEST_THEN", leftover.then}},
        kHungChildBound);
    ::close(pipe[1]);
    pollfd end{pipe[0], POLLIN, 0};
    const int ready = ::poll(&end, 1, 10000);
    char byte = 0;
    const ssize_t got = ready == 1 ? ::read(pipe[0], &byte, 1) : -1;
    ::close(pipe[0]);
    EXPECT_EQ(got, 0) << "a process the program started still holds its pipe\n" << run.output;

    pid_t program = 0;
    std::ifstream(file) >> program;
    ASSERT_GT(program, 0) << run.output;
    TestSupport::ProcessEntry entry;
    if (TestSupport::ReadProcess(program, entry) && !TestSupport::HasEnded(entry)) {
        ::kill(program, SIGKILL);
        ADD_FAILURE() << "the program the test started still runs: " << entry.commandLine << "\n" << run.output;
    }
    EXPECT_EQ(run.exitCode, leftover.exitCode) << run.output;
    if (leftover.exitCode == 124) {
        EXPECT_NE(run.output.find("[ WATCHDOG ] TestWatchdogChild.DISABLED_LeavesAProgramRunning has run for more "
                                  "than 1 s"),
                  std::string::npos)
            << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TestWatchdogLeftover,
    ::testing::Values(LeftoverCase{"PassedLeavingAChild", "child", "passes", 0},
                      LeftoverCase{"PassedLeavingAnOrphan", "orphan", "passes", 0},
                      // Ended by the alarm's handler.
                      LeftoverCase{"HungLeavingAChild", "child", "hangs", 124},
                      LeftoverCase{"HungLeavingAnOrphan", "orphan", "hangs", 124},
                      // Ended by the watcher process.
                      LeftoverCase{"HungWithTheAlarmHeldBackLeavingAChild", "child",
                                   "hangs-with-the-alarm-held-back", 124},
                      LeftoverCase{"HungWithTheAlarmHeldBackLeavingAnOrphan", "orphan",
                                   "hangs-with-the-alarm-held-back", 124}),
    [](const ::testing::TestParamInfo<LeftoverCase>& info) { return std::string(info.param.name); });

// Run only by TestWatchdogLeftover: starts a program that sleeps for good
// and writes its number to the file named by KW_TEST_LEFT_PROGRAM.
TEST(TestWatchdogChild, DISABLED_LeavesAProgramRunning)
{
    const char* file = std::getenv("KW_TEST_LEFT_PROGRAM");
    const char* leftAs = std::getenv("KW_TEST_LEFT_AS");
    const char* then = std::getenv("KW_TEST_THEN");
    ASSERT_TRUE(file != nullptr && leftAs != nullptr && then != nullptr);
    if (std::string_view(leftAs) == "child") {
        pid_t program = 0;
        ASSERT_EQ(TestSupport::StartProgram(
                      {.arguments = {"sleep", "600"}, .lookup = TestSupport::ProgramLookup::OnPath}, program),
                  0);
        std::ofstream(file) << program << "\n";
    } else {
        ASSERT_EQ(TestSupport::RunProgramToEnd({.arguments = {"sh", "-c", "sleep 600 & echo $! >\"$0\"", file},
                                                .lookup = TestSupport::ProgramLookup::OnPath}),
                  0);
    }
    if (std::string_view(then) == "hangs-with-the-alarm-held-back") {
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        ::pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    }
    if (std::string_view(then) != "passes")
        std::this_thread::sleep_for(std::chrono::minutes(2));
}

// A runner may start the program with SIGCHLD ignored, which the program
// inherits: the program still ends as its tests did, and a test still
// collects the programs it starts.
class TestMainIgnoredChildSignal : public ::testing::TestWithParam<bool> {};

TEST_P(TestMainIgnoredChildSignal, TheRunEndsAsItsTestsDid)
{
    std::map<std::string, std::string> set;
    if (GetParam())
        set["KW_TEST_NO_WATCHDOG"] = "1";
    const ChildRun run =
        RunThisProgram({"--gtest_filter=TestWatchdogChild.DISABLED_CollectsAProgramItStarted",
                        "--gtest_also_run_disabled_tests"},
                       set, std::chrono::minutes(3), {"/usr/bin/env", "--ignore-signal=CHLD"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[       OK ] TestWatchdogChild.DISABLED_CollectsAProgramItStarted"), std::string::npos)
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(Runs, TestMainIgnoredChildSignal, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WithoutAWatchdog" : "Watched");
                         });

TEST(TestWatchdogChild, DISABLED_CollectsAProgramItStarted)
{
    EXPECT_EQ(TestSupport::RunProgramToEnd({.arguments = {"true"}, .lookup = TestSupport::ProgramLookup::OnPath}), 0);
}

// With KW_TEST_NO_WATCHDOG set (to run a test under a debugger), the tests
// run in the process that was started, with no alarm.
TEST(TestWatchdog, KwTestNoWatchdogRunsTheTestsInTheProgramsOwnProcessWithoutAnAlarm)
{
    const TestSupport::TempFolder folder("kwnowatch");
    ASSERT_FALSE(folder.Path().empty());
    struct Case {
        std::map<std::string, std::string> set;
        bool watched;
    };
    for (const Case& run : {Case{{}, true}, Case{{{"KW_TEST_NO_WATCHDOG", "1"}}, false}}) {
        const std::string file = folder.Path() + (run.watched ? "/watched.txt" : "/unwatched.txt");
        std::map<std::string, std::string> set = run.set;
        set["KW_TEST_TOLD_HOW"] = file;
        const ChildRun child = RunThisProgram(
            {"--gtest_filter=TestWatchdogChild.DISABLED_TellsHowItRuns", "--gtest_also_run_disabled_tests"}, set);
        EXPECT_EQ(child.exitCode, 0) << child.output;
        pid_t parent = 0;
        unsigned alarmLeft = 0;
        bool handled = false;
        std::ifstream(file) >> parent >> alarmLeft >> handled;
        ASSERT_GT(parent, 0) << child.output;
        EXPECT_EQ(parent == ::getpid(), !run.watched) << "the test's process is the one started: " << !run.watched;
        EXPECT_EQ(alarmLeft > 0, run.watched) << alarmLeft;
        EXPECT_EQ(handled, run.watched);
    }
}

// Writes its parent's number, the alarm's seconds left and whether the
// alarm has a handler to the file named by KW_TEST_TOLD_HOW.
TEST(TestWatchdogChild, DISABLED_TellsHowItRuns)
{
    const char* file = std::getenv("KW_TEST_TOLD_HOW");
    ASSERT_NE(file, nullptr);
    const unsigned left = ::alarm(0);
    ::alarm(left);
    struct sigaction action {};
    ::sigaction(SIGALRM, nullptr, &action);
    std::ofstream(file) << ::getppid() << " " << left << " " << (action.sa_handler != SIG_DFL ? 1 : 0) << "\n";
}

// Run only by TestWatchdogHang: suites whose set-up or tear-down sleeps
// far past the limit.
class TestWatchdogSuiteSetUpChild : public ::testing::Test {
protected:
    static void SetUpTestSuite() { std::this_thread::sleep_for(std::chrono::minutes(2)); }
};

TEST_F(TestWatchdogSuiteSetUpChild, DISABLED_Runs) {}

class TestWatchdogSuiteTearDownChild : public ::testing::Test {
protected:
    static void TearDownTestSuite() { std::this_thread::sleep_for(std::chrono::minutes(2)); }
};

TEST_F(TestWatchdogSuiteTearDownChild, DISABLED_Runs) {}

// Each test of this suite runs in a process of its own, with nothing run
// before it there.
int gTestsStartedHere = 0;

class EachInItsOwnProcess : public ::testing::Test {
protected:
    void SetUp() override { ++gTestsStartedHere; }
};
KW_EACH_TEST_IN_ITS_OWN_PROCESS(EachInItsOwnProcess);

TEST_F(EachInItsOwnProcess, First)
{
    EXPECT_EQ(gTestsStartedHere, 1);
    EXPECT_NE(std::getenv("KW_TEST_OWN_PROCESS"), nullptr);
    // Seen by no other test.
    ::setenv("KW_TEST_SET_BY_A_TEST", "1", 1);
}

TEST_F(EachInItsOwnProcess, Second)
{
    EXPECT_EQ(gTestsStartedHere, 1);
    EXPECT_EQ(std::getenv("KW_TEST_SET_BY_A_TEST"), nullptr);
}

TEST_F(EachInItsOwnProcess, DISABLED_Fails)
{
    ADD_FAILURE() << "as it should";
}

TEST_F(EachInItsOwnProcess, DISABLED_Skips)
{
    GTEST_SKIP() << "as it should";
}

TEST(TestMainOwnProcess, AFailureOrASkipInItsProcessIsTheRunsAndNamesTheTest)
{
    const ChildRun failed = RunThisProgram(
        {"--gtest_filter=EachInItsOwnProcess.DISABLED_Fails:EachInItsOwnProcess.First", "--gtest_also_run_disabled_tests"},
        {});
    EXPECT_EQ(failed.exitCode, 1) << failed.output;
    EXPECT_NE(failed.output.find("[  FAILED  ] EachInItsOwnProcess.DISABLED_Fails\n"), std::string::npos)
        << failed.output;
    EXPECT_NE(failed.output.find("[       OK ] EachInItsOwnProcess.First"), std::string::npos) << failed.output;

    const ChildRun skipped = RunThisProgram(
        {"--gtest_filter=EachInItsOwnProcess.DISABLED_Skips:EachInItsOwnProcess.First", "--gtest_also_run_disabled_tests"},
        {{"KW_TEST_SKIP_EXIT_CODE", "77"}});
    EXPECT_EQ(skipped.exitCode, 77) << skipped.output;
    EXPECT_NE(skipped.output.find("[  SKIPPED ] EachInItsOwnProcess.DISABLED_Skips"), std::string::npos)
        << skipped.output;
}

TEST(TestMainOwnProcess, ShardsShareOutTheTestsEachRunningOnce)
{
    std::string outputs;
    for (const char* index : {"0", "1"}) {
        const ChildRun shard = RunThisProgram({"--gtest_filter=EachInItsOwnProcess.*"},
                                              {{"GTEST_TOTAL_SHARDS", "2"}, {"GTEST_SHARD_INDEX", index}});
        EXPECT_EQ(shard.exitCode, 0) << shard.output;
        outputs += shard.output;
    }
    EXPECT_EQ(Count(outputs, "[       OK ] EachInItsOwnProcess.First"), 1u) << outputs;
    EXPECT_EQ(Count(outputs, "[       OK ] EachInItsOwnProcess.Second"), 1u) << outputs;
}

std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    DIR* tasks = ::opendir("/proc/self/task");
    while (const dirent* entry = tasks != nullptr ? ::readdir(tasks) : nullptr) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (entry->d_name[0] != '.' && std::getline(comm, name))
            names.push_back(name);
    }
    if (tasks != nullptr)
        ::closedir(tasks);
    return names;
}

// A test that makes a font map while fontconfig's configuration is held (a
// FIFO that another thread of the test fills a little later), and one that
// runs after it in the same process: pango's set-up thread is done before
// the second starts.
TEST(TestMainFontSetUp, TheNextTestStartsOnlyOnceItIsDone)
{
    // The child makes its FIFO here; the folder goes with this test.
    const TestSupport::TempFolder folder("kwfonts");
    ASSERT_FALSE(folder.Path().empty());
    const ChildRun run = RunThisProgram(
        {"--gtest_filter=TestMainFontSetUpChild.DISABLED_*", "--gtest_also_run_disabled_tests"},
        {{"KW_TEST_FONT_FOLDER", folder.Path()}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[       OK ] TestMainFontSetUpChild.DISABLED_StartsWithoutPangosThread"),
              std::string::npos)
        << run.output;
}

TEST(TestMainFontSetUpChild, DISABLED_HoldsFontconfigAMomentAfterMakingAFontMap)
{
    // Nothing else runs in this process yet.
    const char* folder = std::getenv("KW_TEST_FONT_FOLDER");
    ASSERT_NE(folder, nullptr);
    const std::string config = std::string(folder) + "/fonts.conf";
    ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0);
    ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
    PangoFontMap* map = pango_cairo_font_map_new();
    std::thread([config] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts</dir></fontconfig>\n";
    }).detach();
    // The thread names itself once it runs.
    bool seen = false;
    for (int i = 0; i < 1000 && !seen; ++i) {
        const std::vector<std::string> names = ThreadNames();
        seen = std::find(names.begin(), names.end(), "[pango] FcInit") != names.end();
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(seen) << "pango's thread waits on fontconfig";
    g_object_unref(map);
}

TEST(TestMainFontSetUpChild, DISABLED_StartsWithoutPangosThread)
{
    const std::vector<std::string> names = ThreadNames();
    EXPECT_EQ(std::find(names.begin(), names.end(), "[pango] FcInit"), names.end());
}

// libdbus, which SDL's video start-up loads, forks a copy of the process to
// start a session bus when the environment names none, and that copy may
// call the allocator before its exec. The tests run with an address that
// fails at once, so video starts without a fork.
std::atomic<int> gForks{0};

class TestEnvironment : public ::testing::Test {};
// The display is named in this process's environment.
KW_EACH_TEST_IN_ITS_OWN_PROCESS(TestEnvironment);

TEST_F(TestEnvironment, VideoStartsWithoutAFork)
{
    TestSupport::XvfbDisplay display;
    ASSERT_TRUE(display.IsRunning());
    ::pthread_atfork([] { ++gForks; }, nullptr, nullptr);
    std::string error;
    ASSERT_TRUE(Platform::VideoSystem::Start("kw-tests", error)) << error;
    Platform::VideoSystem::Stop();
    EXPECT_EQ(gForks.load(), 0) << "DBUS_SESSION_BUS_ADDRESS="
                                << (std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS")
                                                                            : "(not set)");
}

// An X server that misses the first SIGTERM it gets, as Xvfb does when the
// signal comes between its last look at it and its wait for clients: the
// test's server still ends. A script of that name first on PATH stands in
// for it (its own process: the test changes PATH).
class XvfbDisplayEnd : public ::testing::Test {};

KW_EACH_TEST_IN_ITS_OWN_PROCESS(XvfbDisplayEnd);

TEST_F(XvfbDisplayEnd, AServerThatMissesItsFirstSigtermStillEnds)
{
    const TestSupport::TempFolder folder("kwxvfb");
    const std::string log = folder.Path() + "/signals.txt";
    {
        std::ofstream script(folder.Path() + "/Xvfb");
        script << "#!/bin/bash\n"
                  "terms=0\n"
                  "trap 'terms=$((terms + 1)); echo \"SIGTERM $terms\" >>\"" << log << "\"; "
                  "[ $terms -ge 2 ] && exit 0' TERM\n"
                  "echo 99 >&\"$2\"\n"
                  "while :; do sleep 0.02; done\n";
    }
    ASSERT_EQ(::chmod((folder.Path() + "/Xvfb").c_str(), 0700), 0);
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (folder.Path() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
    {
        const TestSupport::XvfbDisplay display;
        ASSERT_TRUE(display.IsRunning());
        EXPECT_EQ(display.Name(), ":99");
    }
    std::ifstream file(log);
    const std::string signals((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(signals, "SIGTERM 1\nSIGTERM 2\n");
}

} // namespace
