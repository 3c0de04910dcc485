#pragma once

// Starts a program that a test runs, from an argument vector and never
// through a shell, with each of its standard output and standard error kept,
// thrown away or written to a file; and collects its exit code.

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace TestSupport {

// Where a standard stream of the program goes: a file (made, or emptied), or
// one of these.
inline const std::string kKeepStream;                  // this process's own
inline const std::string kDiscardStream = "/dev/null"; // thrown away
inline const std::string kWithOutput = "&1";           // standard error only: where standard output goes

enum class ProgramLookup { AsGiven, OnPath };

struct ProgramLaunch {
    // arguments[0] is the program: a path, or with ProgramLookup::OnPath a
    // name looked up in PATH.
    std::vector<std::string> arguments;
    ProgramLookup lookup = ProgramLookup::AsGiven;
    std::string output = kDiscardStream;
    std::string error = kDiscardStream;
    // The whole environment, NAME=value each; null: this process's.
    const std::vector<std::string>* environment = nullptr;
    // Runs it as this account, with the group of the same number and no
    // other groups, instead of as this process's user; needs root, and a
    // program given as a path. Files for its streams are made before the
    // switch, so they belong to this process's user.
    std::optional<uid_t> user = std::nullopt;
};

namespace Detail {

// fork and exec, switching the user in between; what posix_spawn cannot do.
// The child calls only functions that are safe after a fork of a process
// with threads, so every vector is built before. A failure before the exec
// comes back through a pipe that the exec closes.
inline int StartProgramAsUser(const ProgramLaunch& launch, char* const* argv, char* const* env, pid_t& pid)
{
    pid = 0;
    if (launch.lookup != ProgramLookup::AsGiven)
        return EINVAL;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    const uid_t user = *launch.user;
    const char* output = launch.output.empty() || launch.output == kWithOutput ? nullptr : launch.output.c_str();
    const char* error = launch.error.empty() || launch.error == kWithOutput ? nullptr : launch.error.c_str();
    const bool errorWithOutput = launch.error == kWithOutput;
    const pid_t child = ::fork();
    if (child < 0) {
        const int failed = errno;
        ::close(report[0]);
        ::close(report[1]);
        return failed;
    }
    if (child == 0) {
        const auto fail = [&report] {
            const int failed = errno;
            (void)!::write(report[1], &failed, sizeof failed);
            ::_exit(127);
        };
        const auto route = [&fail](int stream, const char* path) {
            if (path == nullptr)
                return;
            const int file = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (file < 0 || ::dup2(file, stream) < 0)
                fail();
            if (file != stream)
                ::close(file);
        };
        route(1, output);
        route(2, error);
        if (errorWithOutput && ::dup2(1, 2) < 0)
            fail();
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
            fail();
        ::execve(argv[0], argv, env);
        fail();
    }
    ::close(report[1]);
    int failed = 0;
    ssize_t got = 0;
    while ((got = ::read(report[0], &failed, sizeof failed)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got == sizeof failed) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return failed != 0 ? failed : ECHILD;
    }
    pid = child;
    return 0;
}

} // namespace Detail

// 0 with the program's id in pid, or the error posix_spawn gave (pid 0).
inline int StartProgram(const ProgramLaunch& launch, pid_t& pid)
{
    std::vector<std::string> arguments = launch.arguments;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = launch.environment != nullptr ? *launch.environment
                                                                         : std::vector<std::string>();
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    char* const* env = launch.environment != nullptr ? envp.data() : environ;
    if (launch.user)
        return Detail::StartProgramAsUser(launch, argv.data(), env, pid);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const auto route = [&actions](int stream, const std::string& target) {
        if (target == kWithOutput)
            posix_spawn_file_actions_adddup2(&actions, 1, stream);
        else if (!target.empty())
            posix_spawn_file_actions_addopen(&actions, stream, target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    };
    route(1, launch.output);
    route(2, launch.error);
    pid = 0;
    const int spawned = launch.lookup == ProgramLookup::OnPath
                            ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env)
                            : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        pid = 0;
    return spawned;
}

// Waits for a started program: its exit code, 128 + the signal that ended
// it, or -1 when it could not be collected.
inline int WaitForProgram(pid_t pid)
{
    int status = 0;
    pid_t waited = 0;
    while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits for a started program, at most the timeout: as WaitForProgram once
// it has ended, nothing while it still runs.
inline std::optional<int> WaitForProgramWithin(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t waited = ::waitpid(pid, &status, WNOHANG);
        if (waited == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (waited < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        ::usleep(5000);
    }
}

// Starts the program and waits for it; -1 when it did not start, else as
// WaitForProgram.
inline int RunProgramToEnd(const ProgramLaunch& launch)
{
    pid_t pid = 0;
    if (StartProgram(launch, pid) != 0)
        return -1;
    return WaitForProgram(pid);
}

} // namespace TestSupport
