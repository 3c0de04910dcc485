/*
 * Finds, starts and waits for other programs, and reads this process's own path and arguments from
 * /proc/self. A program can be started with its process id handed back, run while its standard
 * output is collected, or detached so that nobody has to wait for it. The two ways that fork here
 * prepare the program path and argument pointers beforehand, and learn of a failed exec through a
 * close-on-exec pipe. Failures come back as negative errno values, with 0 for success. Web links
 * go through a check of their form and then the detached start.
 */
#include "Platform/System/Process.h"

#include "Platform/System/FileHandle.h"
#include "Platform/System/Path.h"
#include "Platform/System/WaitedChildren.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Platform {

namespace {

constexpr std::size_t kMaxCommandLineBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxWebLinkBytes = 8 * 1024;

// The pointers borrow the strings' storage, so the arguments must stay alive and unchanged until
// the exec or spawn call is done. The null at the end is how exec finds the end of the list.
std::vector<char*> ArgumentPointers(const std::vector<std::string>& arguments)
{
    std::vector<char*> pointers;
    pointers.reserve(arguments.size() + 1);
    for (const auto& argument : arguments) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The regular file test is needed because a folder with search permission also passes the X_OK
// test. stat follows links, so a link to a program counts.
bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The program's path as execvp would find it; found before forking because a
// forked child of a threaded process may only make async-signal-safe calls.
std::string FindProgram(const std::string& name)
{
    // A name with a slash is not searched for or checked here; if it cannot be run, execve fails
    // later and the pipe carries the reason.
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* variable = std::getenv("PATH");
    const std::string searched = variable != nullptr && variable[0] != '\0'
                                     ? variable
                                     : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // With <=, a ':' at the end still yields its empty last entry. An empty entry means the
    // current folder: "/bin::/usr/bin" is searched as "/bin", "." and "/usr/bin".
    while (start <= searched.size()) {
        std::size_t end = searched.find(':', start);
        if (end == std::string::npos) {
            end = searched.size();
        }
        const std::string folder = end > start ? searched.substr(start, end - start) : ".";
        const std::string candidate = Path::Join(folder, name);
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Sets up spawn attributes that give the child no blocked signals and
// SIGPIPE's default action, whatever this process chose for itself; the
// caller destroys them.
void InitSpawnAttributes(posix_spawnattr_t& attributes)
{
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t standard;
    sigemptyset(&none);
    sigemptyset(&standard);
    sigaddset(&standard, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &standard);
    // Without these flags the mask and the default set stored above would be ignored by the spawn.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// The counterpart of InitSpawnAttributes for a forked child, called just before execve. A blocked
// signal stays blocked and an ignored one stays ignored across exec, so both must be undone here;
// only async-signal-safe calls are made.
void ResetSignals()
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &standard, nullptr);
}

} // namespace

std::string Process::ExecutablePath()
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        // readlink cuts a long path without an error and adds no terminator, so a result that
        // fills the buffer may be incomplete. A path of exactly 256 bytes is read again with 512;
        // the last try is with 64 KiB.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        if (buffer.size() >= 64 * 1024) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string Process::ExecutableFolder()
{
    return Path::Folder(ExecutablePath());
}

std::vector<std::string> Process::CommandLine()
{
    std::string text;
    std::vector<std::string> arguments;
    if (FileHandle::ReadAll("/proc/self/cmdline", kMaxCommandLineBytes, text) < 0) {
        return arguments;
    }
    std::size_t start = 0;
    // Each argument ends with a null byte, so "a\0\0b\0" gives "a", "" and "b". Stopping at start
    // == size keeps the last terminator from adding an empty argument.
    while (start < text.size()) {
        const std::size_t end = text.find('\0', start);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        arguments.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return arguments;
}

std::string Process::CommandLineText()
{
    std::string text;
    for (const auto& argument : CommandLine()) {
        if (!text.empty()) {
            text += ' ';
        }
        // Quoting an empty argument keeps it visible, and keeps text non-empty so that the next
        // argument gets its space. Quotes inside an argument are left as they are, so the text is
        // for reading, not for splitting again.
        const bool quoted = argument.empty() || argument.find(' ') != std::string::npos;
        text += quoted ? "\"" + argument + "\"" : argument;
    }
    return text;
}

// The child is the caller's to reap, for instance with Wait. posix_spawnp does its own PATH search
// and returns the error number instead of setting errno.
int Process::Start(const std::vector<std::string>& arguments, pid_t& pid)
{
    pid = -1;
    if (arguments.empty() || arguments[0].empty()) {
        return -EINVAL;
    }
    posix_spawnattr_t attributes;
    InitSpawnAttributes(attributes);
    auto pointers = ArgumentPointers(arguments);
    const int error =
        ::posix_spawnp(&pid, arguments[0].c_str(), nullptr, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        pid = -1;
        return -error;
    }
    return 0;
}

// Returns 0 once the output has been read to its end, whatever the exit code, which is -1 if the
// status could not be collected. The waiting callback runs on this thread when a poll passes
// without output and between checks for the program's end. waitMs must not be negative, since the
// pause between those checks would then have no time limit.
int Process::RunWithOutput(const std::vector<std::string>& arguments, std::size_t maxBytes, std::string& output,
                           int& exitCode, const std::function<void()>& waiting, int waitMs,
                           const std::function<void(pid_t)>& started)
{
    output.clear();
    exitCode = -1;
    if (arguments.empty() || arguments[0].empty()) {
        return -EINVAL;
    }
    const std::string program = FindProgram(arguments[0]);
    if (program.empty()) {
        return -ENOENT;
    }
    auto pointers = ArgumentPointers(arguments);
    int fds[2];
    // Close-on-exec keeps these ends out of programs that other threads start meanwhile; a stray
    // copy of the write end would hold back the end of the output. The copy dup2 makes in the
    // child does not carry the flag, so standard output survives the exec.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return -errno;
    }
    // The child reports a failed exec through this pipe; a successful exec
    // closes it without a word.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return -error;
    }
    // Taken before the fork so that the child can compare: if this process died before the child's
    // prctl call, no death signal would come, and the changed parent id is the only sign.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The program ends with the thread that waits for it, and so with
        // this process, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // (A pipe that came as standard output only loses close-on-exec.)
        const bool output = fds[1] == STDOUT_FILENO ? ::fcntl(fds[1], F_SETFD, 0) == 0
                                                    : ::dup2(fds[1], STDOUT_FILENO) == STDOUT_FILENO;
        if (::getppid() == parent && output) {
            ResetSignals();
            ::execve(program.c_str(), pointers.data(), environ);
        }
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    // Saved before the closes, which may change errno. Both write ends must be closed here, or the
    // reads below would never see the end of their pipes.
    const int forkError = pid < 0 ? errno : 0;
    ::close(fds[1]);
    ::close(report[1]);
    if (pid < 0) {
        ::close(fds[0]);
        ::close(report[0]);
        return -forkError;
    }
    // A stop that comes from here on ends the program.
    const WaitedChildren::Id waited = WaitedChildren::Add(pid);
    int failed = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &failed, sizeof failed);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failed)) {
        ::close(fds[0]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        WaitedChildren::Remove(waited);
        // A reported 0 still means that no program ran, so it becomes -ECHILD rather than passing
        // for success.
        return failed != 0 ? -failed : -ECHILD;
    }
    if (started) {
        started(pid);
    }
    bool tooLong = false;
    char buffer[4096];
    for (;;) {
        pollfd entry{fds[0], POLLIN, 0};
        const int ready = ::poll(&entry, 1, waitMs);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        // A hang-up also makes poll return a positive count; the read then gives 0 and ends the
        // loop. That happens only when every holder of the write end has closed it, including
        // children the program passed its output to.
        if (ready > 0) {
            const ssize_t count = ::read(fds[0], buffer, sizeof buffer);
            if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (count <= 0) {
                break;
            }
            // Exactly maxBytes is accepted. With a limit of 5000, a first read of 4096 is kept and
            // a second of 1000 is refused, as 5096 is too much.
            if (output.size() + static_cast<std::size_t>(count) > maxBytes) {
                tooLong = true;
                break;
            }
            output.append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        if (waiting) {
            waiting();
        }
    }
    ::close(fds[0]);
    // The program may still run after its output was refused; it ends when
    // its next write fails.
    for (;;) {
        int status = 0;
        const pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid) {
            // A program ended by a signal gets 128 plus its number, as in shells: SIGKILL, 9,
            // gives 137.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (result < 0 && errno != EINTR) {
            break;
        }
        if (waiting) {
            waiting();
        }
        ::poll(nullptr, 0, waitMs);
    }
    WaitedChildren::Remove(waited);
    if (tooLong) {
        output.clear();
        return -EMSGSIZE;
    }
    return 0;
}

int Process::Wait(pid_t pid, int& exitCode)
{
    exitCode = -1;
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        return -errno;
    }
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return 0;
}

// Forks twice: the middle process exits at once and is reaped here, so the program is adopted by
// another process and never becomes this one's zombie. The call returns only after the exec has
// succeeded or failed.
int Process::StartDetached(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments[0].empty()) {
        return -EINVAL;
    }
    const std::string program = FindProgram(arguments[0]);
    if (program.empty()) {
        return -ENOENT;
    }
    auto pointers = ArgumentPointers(arguments);
    // The grandchild reports a failed exec through the pipe; a successful exec
    // closes it without a word.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return -errno;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(pipe[0]);
        ::close(pipe[1]);
        return -error;
    }
    if (child == 0) {
        ::close(pipe[0]);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::setsid();
            ResetSignals();
            ::execve(program.c_str(), pointers.data(), environ);
            const int error = errno;
            (void)!::write(pipe[1], &error, sizeof error);
            ::_exit(127);
        }
        if (grandchild < 0) {
            const int error = errno;
            (void)!::write(pipe[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int report = 0;
    ssize_t count;
    do {
        count = ::read(pipe[0], &report, sizeof report);
    } while (count < 0 && errno == EINTR);
    ::close(pipe[0]);
    if (count == static_cast<ssize_t>(sizeof report)) {
        return -report;
    }
    return 0;
}

bool Process::IsWebLink(std::string_view url)
{
    if (url.size() > kMaxWebLinkBytes) {
        return false;
    }
    const auto startsWith = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) {
            return false;
        }
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
            if (c != prefix[i]) {
                return false;
            }
        }
        return true;
    };
    std::size_t hostStart;
    if (startsWith("https://")) {
        hostStart = 8;
    } else if (startsWith("http://")) {
        hostStart = 7;
    } else {
        return false;
    }
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        // The cast to unsigned matters: where char is signed, bytes from 0x80 up would be negative
        // and be refused as control characters.
        if (byte <= 0x20 || byte == 0x7f) {
            return false;
        }
    }
    return hostStart < url.size() && url[hostStart] != '/' && url[hostStart] != '?' &&
           url[hostStart] != '#';
}

// The link travels as one argument with no shell in between, and its checked prefix keeps it from
// being read as an option. A result of 0 says that xdg-open was started, not that a page was
// opened.
int Process::OpenWebLink(std::string_view url)
{
    if (!IsWebLink(url)) {
        return -EINVAL;
    }
    return StartDetached({"xdg-open", std::string(url)});
}

} // namespace Platform
