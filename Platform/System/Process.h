#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace Platform {

// The running program and the programs it starts. Programs are always started
// from an argument vector and never through a shell, so no argument is ever
// interpreted. Results: 0 or a negative errno value. Any thread.
class Process {
public:
    // The program's own file (/proc/self/exe) and its folder; empty when unknown.
    static std::string ExecutablePath();
    static std::string ExecutableFolder();

    // The program's arguments, its own name first (/proc/self/cmdline).
    static std::vector<std::string> CommandLine();
    // The arguments joined by blanks; an argument that is empty or holds a
    // blank is put in double quotes.
    static std::string CommandLineText();

    // Starts arguments[0] (searched in PATH when it has no '/') with the
    // arguments; the caller collects it with Wait.
    static int Start(const std::vector<std::string>& arguments, pid_t& pid);
    // Waits for a started program; exitCode is its exit status, or 128 plus
    // the signal that ended it.
    static int Wait(pid_t pid, int& exitCode);
    // Runs a program and collects what it writes to its standard output.
    // While it runs, waiting (when given) is called at least every waitMs.
    // Output beyond maxBytes is refused: reading stops, the program is left
    // to end (its writes then fail) and the result is -EMSGSIZE with the
    // output empty. exitCode as for Wait. The program is one of the
    // WaitedChildren while it runs, so a stop ends it (exitCode 128 +
    // SIGKILL), and it gets SIGKILL when the calling thread ends (and so
    // when this process does). started (when given) hears the program's
    // process id once it runs, before the first waiting.
    static int RunWithOutput(const std::vector<std::string>& arguments, std::size_t maxBytes, std::string& output,
                             int& exitCode, const std::function<void()>& waiting = {}, int waitMs = 33,
                             const std::function<void(pid_t)>& started = {});
    // Starts a program that runs on by itself in its own session; nothing is
    // left to collect. Fails when the program cannot be run.
    static int StartDetached(const std::vector<std::string>& arguments);

    // True for an absolute http or https address with a host and without
    // blanks or control characters.
    static bool IsWebLink(std::string_view url);
    // Opens a web link with xdg-open; anything but a web link is -EINVAL.
    static int OpenWebLink(std::string_view url);
};

} // namespace Platform
