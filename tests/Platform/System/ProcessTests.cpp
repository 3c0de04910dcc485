/*
 * Tests Process with real programs: starting and waiting for them, detached starts, and handing
 * web links to the desktop's opener. Errors come back as negative errno values, and a child's own
 * result arrives separately through Wait. Detached programs cannot be waited for, so those tests
 * watch for a file that the program creates.
 */
#include "Platform/System/Process.h"

#include "TestEnvironment.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

using namespace Platform;

namespace {

class ProcessTest : public TestEnvironment {
protected:
    // A stand-in for xdg-open that records its arguments, one per line.
    void InstallRecordingOpener()
    {
        // The script goes into a private folder placed first in PATH, so it is found before a real
        // xdg-open. The system folders stay in PATH because the script itself needs mv. TearDown
        // restores PATH.
        ASSERT_EQ(::mkdir(Sub("bin").c_str(), 0700), 0);
        const std::string script = Sub("bin/xdg-open");
        // The script writes the argument count and the arguments to a temporary name and then
        // renames it. The rename is atomic, so WaitForFile cannot see the file half written.
        Write(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + Sub("opened.tmp") +
                          "\"\nmv \"" + Sub("opened.tmp") + "\" \"" + Sub("opened") + "\"\n");
        ASSERT_EQ(::chmod(script.c_str(), 0700), 0);
        Set("PATH", Sub("bin") + ":/usr/bin:/bin");
    }

    // Polls for at most about 5 seconds (500 times 10 ms). On a timeout it returns an empty
    // string, just as for an empty file, so a caller that expects empty contents must check
    // separately that the file exists.
    std::string WaitForFile(const std::string& path)
    {
        for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Contents(path);
    }
};

TEST_F(ProcessTest, KnowsItsOwnFileAndCommandLine)
{
    const std::string path = Process::ExecutablePath();
    EXPECT_EQ(std::filesystem::path(path).filename(), "Platform_System_tests");
    EXPECT_EQ(Process::ExecutableFolder(), std::filesystem::path(path).parent_path().string());
    const auto arguments = Process::CommandLine();
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(std::filesystem::path(arguments[0]).filename(), "Platform_System_tests");
    EXPECT_EQ(Process::CommandLineText().rfind(arguments[0], arguments[0].find(' ') == std::string::npos ? 0 : 1), 0u);
}

TEST_F(ProcessTest, ArgumentsReachTheProgramUninterpreted)
{
    ASSERT_EQ(::mkdir(Sub("work").c_str(), 0700), 0);
    // A shell would run "touch injected" in the current folder, so the test moves there to make
    // any such file show up in the listing.
    ASSERT_EQ(::chdir(Sub("work").c_str()), 0);
    const std::string name = Sub("work/a file; touch injected $(id) `id` > out");
    pid_t pid = -1;
    ASSERT_EQ(Process::Start({"touch", name}, pid), 0);
    int exitCode = -1;
    ASSERT_EQ(Process::Wait(pid, exitCode), 0);
    EXPECT_EQ(exitCode, 0);
    // Leaves the folder again before TearDown deletes it.
    EXPECT_EQ(::chdir("/"), 0);
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(Sub("work"))) {
        made.push_back(entry.path().string());
    }
    EXPECT_EQ(made, std::vector<std::string>{name});
}

TEST_F(ProcessTest, ExitCodesAndSignals)
{
    pid_t pid = -1;
    int exitCode = -1;
    ASSERT_EQ(Process::Start({"false"}, pid), 0);
    ASSERT_EQ(Process::Wait(pid, exitCode), 0);
    EXPECT_EQ(exitCode, 1);
    ASSERT_EQ(Process::Start({"sleep", "30"}, pid), 0);
    ::kill(pid, SIGTERM);
    ASSERT_EQ(Process::Wait(pid, exitCode), 0);
    // Death by a signal is reported as shells do it, 128 plus the signal number: 143 for SIGTERM,
    // which is 15.
    EXPECT_EQ(exitCode, 128 + SIGTERM);
    // The child has already been collected by the Wait above, so there is nothing left to wait
    // for.
    EXPECT_EQ(Process::Wait(pid, exitCode), -ECHILD);
}

TEST_F(ProcessTest, ProgramsThatCannotRunAreReported)
{
    pid_t pid = -1;
    EXPECT_EQ(Process::Start({}, pid), -EINVAL);
    EXPECT_EQ(Process::Start({"no-such-program-here"}, pid), -ENOENT);
    // A failed start leaves the caller's pid untouched.
    EXPECT_EQ(pid, -1);
    EXPECT_EQ(Process::StartDetached({"no-such-program-here"}), -ENOENT);
    // Write sets no execute permission, so the file is found but cannot be run, which must differ
    // from not found.
    Write(Sub("not-executable"), "#!/bin/sh\n");
    EXPECT_EQ(Process::StartDetached({Sub("not-executable")}), -EACCES);
}

TEST_F(ProcessTest, DetachedProgramRunsOnItsOwn)
{
    EXPECT_EQ(Process::StartDetached({"touch", Sub("detached")}), 0);
    EXPECT_EQ(WaitForFile(Sub("detached")), "");
    EXPECT_TRUE(std::filesystem::exists(Sub("detached")));
}

TEST_F(ProcessTest, WebLinksAreRecognised)
{
    // The scheme must be http or https in any letter case, followed by a host that is not empty,
    // with no white space anywhere. Shell characters are allowed, because the link is passed as
    // one argument and not through a shell.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/firmware?x=1#top", true},
        {"HTTP://Example.com", true},
        {"http://host", true},
        {"https://example.com/a;b$(id)'", true},
        {"", false},
        {"http://", false},
        {"https:///path", false},
        {"https://?q", false},
        {"http://a b", false},
        {"http://a\tb", false},
        {"http://a\nb", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"-https://example.com", false},
        {"httpx://example.com", false},
        {"example.com", false},
    };
    for (const auto& [url, valid] : cases) {
        EXPECT_EQ(Process::IsWebLink(url), valid) << url;
    }
    EXPECT_FALSE(Process::IsWebLink("https://" + std::string(9000, 'a')));
}

TEST_F(ProcessTest, OpenWebLinkHandsTheAddressAsOneArgument)
{
    InstallRecordingOpener();
    const std::string url = "https://example.com/a;touch${IFS}x&b=$(id)";
    ASSERT_EQ(Process::OpenWebLink(url), 0);
    // The leading 1 is the argument count: the link was neither split at the semicolon nor
    // expanded.
    EXPECT_EQ(WaitForFile(Sub("opened")), "1\n" + url + "\n");
}

TEST_F(ProcessTest, OpenWebLinkRefusesEverythingElse)
{
    InstallRecordingOpener();
    EXPECT_EQ(Process::OpenWebLink("file:///etc/passwd"), -EINVAL);
    EXPECT_EQ(Process::OpenWebLink("--help"), -EINVAL);
    // Gives an opener started by mistake time to leave its file; without the pause the check could
    // pass too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(Sub("opened")));
}

} // namespace
