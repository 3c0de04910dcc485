/*
 * Asks the user for file names by running zenity or kdialog as a child process and reading the
 * paths it prints. Run picks the program, turns the options into that program's argument vector,
 * holds back while a key that would answer the dialog is down, then starts it and splits its
 * output into lines. Two globals record that Run is active and which process it started.
 * RaiseRunning relies on them to find the dialog's windows, and since neither is locked,
 * everything here must stay on the GUI thread.
 */
#include "Platform/Window/FileDialog.h"

#include "Platform/System/Process.h"
#include "Platform/System/WaitedChildren.h"
#include "Platform/Window/ForeignWindows.h"

#include <X11/keysym.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

bool IsProgramOnPath(const std::string& name)
{
    const char* variable = std::getenv("PATH");
    const std::string path = variable != nullptr ? variable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The test is <= so that an empty last entry still gets a turn: with "/bin:" the second round
    // starts at 5, equal to the size, and looks in ".".
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        // An empty PATH entry means the current folder, as in a shell.
        const std::string folder = end > start ? path.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        // A folder can pass the X_OK test too, so the regular-file test is needed beside it.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The trailing slash makes zenity's --filename open the folder itself rather than select it inside
// its parent. An empty folder stays empty, since "/" would name the root.
std::string WithSlash(const std::string& folder)
{
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + "/";
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Drops the carriage return of a CRLF ending, so it does not become part of the path.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The dialog that runs: Run entered and not returned, and its program's
// process id once it runs (0 before).
bool gRunning = false;
pid_t gDialogPid = 0;

// The process and every process below it, from /proc; bounded by the
// number of processes listed.
std::set<pid_t> ProcessAndDescendants(pid_t top)
{
    std::vector<std::pair<pid_t, pid_t>> parents; // (process, its parent)
    if (DIR* folder = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(folder)) {
            char* end = nullptr;
            // Entries of /proc that are not wholly a positive number, such as "self" or "meminfo",
            // are not processes and are skipped.
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0' || pid <= 0)
                continue;
            std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
            std::string line;
            std::getline(stat, line);
            // "pid (name) state ppid ...": the name may hold blanks and ')'.
            const std::size_t close = line.rfind(')');
            // The parent's id starts four characters after the last ')': in "42 (a) b) S 17" those
            // are ')', a blank, the state and a blank, then 17. A process that ended since the
            // listing gives an empty line and is skipped here.
            if (close == std::string::npos || close + 4 > line.size())
                continue;
            const long parent = std::strtol(line.c_str() + close + 4, nullptr, 10);
            parents.emplace_back(static_cast<pid_t>(pid), static_cast<pid_t>(parent));
        }
        ::closedir(folder);
    }
    std::set<pid_t> found{top};
    // The list may name a child before its parent, so passes repeat until one adds nothing. Each
    // further pass needs a newly inserted process, which bounds the loop even if the parent links
    // formed a circle.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, parent] : parents)
            if (found.count(parent) != 0 && found.insert(pid).second)
                grew = true;
    }
    return found;
}

// The dialog's program acts on key presses, and the server repeats a held
// key as presses to the window that has the focus: Return, keypad Enter or
// Escape still held from the press whose action opens the dialog (or from
// one in another window) would accept or cancel the dialog once it takes
// the focus, though it was never pressed there. The dialog is started only
// once none of them is down.
bool AnswersTheDialog(const std::set<unsigned long>& down)
{
    return down.count(XK_Return) != 0 || down.count(XK_KP_Enter) != 0 || down.count(XK_Escape) != 0;
}

} // namespace

bool FileDialog::IsRunning() { return gRunning; }

bool FileDialog::RaiseRunning()
{
    if (!gRunning)
        return false;
    // The pid is still 0 while Run waits for keys to be released. There is nothing to raise then,
    // but the answer is still true because the dialog holds the windows already.
    if (gDialogPid > 0)
        ForeignWindows::RaiseWindowsOf(ProcessAndDescendants(gDialogPid));
    return true;
}

std::string FileDialog::PatternList(const std::string& patterns)
{
    std::string out;
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string one = patterns.substr(start, end - start);
        while (!one.empty() && one.front() == ' ')
            one.erase(0, 1);
        while (!one.empty() && one.back() == ' ')
            one.pop_back();
        if (one == "*.*")
            one = "*";
        if (!one.empty()) {
            if (!out.empty())
                out += ' ';
            out += one;
        }
        start = end + 1;
    }
    return out.empty() ? "*" : out;
}

std::vector<std::string> FileDialog::ZenityArguments(const Options& options)
{
    std::vector<std::string> args{"zenity", "--file-selection"};
    if (options.kind == Kind::Save) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    } else if (options.multiple) {
        args.push_back("--multiple");
        // Newline as separator lets SplitLines read zenity's answer the same way as kdialog's.
        args.push_back("--separator=\n");
    }
    if (!options.title.empty())
        args.push_back("--title=" + options.title);
    // A save always passes a name, so an empty folder becomes "./Untitled"; an open without a
    // folder leaves the start to zenity.
    if (options.kind == Kind::Save)
        args.push_back("--filename=" + WithSlash(options.folder.empty() ? "." : options.folder) + "Untitled");
    else if (!options.folder.empty())
        args.push_back("--filename=" + WithSlash(options.folder));
    for (const auto& [description, patterns] : options.filters)
        args.push_back("--file-filter=" + description + " | " + PatternList(patterns));
    return args;
}

std::vector<std::string> FileDialog::KdialogArguments(const Options& options)
{
    std::vector<std::string> args{"kdialog"};
    args.push_back(options.kind == Kind::Save ? "--getsavefilename" : "--getopenfilename");
    // The start folder is positional and the filter follows it, so "." must fill the place when no
    // folder is given, or the filter would be taken for the folder.
    args.push_back(options.folder.empty() ? "." : options.folder);
    std::string filter;
    for (const auto& [description, patterns] : options.filters) {
        if (!filter.empty())
            filter += '\n';
        // kdialog wants the patterns before the description, one filter per line: "*.txt
        // *.log|Text".
        filter += PatternList(patterns) + "|" + description;
    }
    if (!filter.empty())
        args.push_back(filter);
    if (options.kind == Kind::Open && options.multiple) {
        args.push_back("--multiple");
        args.push_back("--separate-output");
    }
    if (!options.title.empty()) {
        args.push_back("--title");
        args.push_back(options.title);
    }
    return args;
}

std::string FileDialog::FindProgram()
{
    if (IsProgramOnPath("zenity"))
        return "zenity";
    if (IsProgramOnPath("kdialog"))
        return "kdialog";
    return {};
}

FileDialog::Result FileDialog::Run(const Options& options, std::vector<std::string>& paths,
                                   const std::function<void()>& waiting)
{
    // Cleared before anything can fail, so the caller finds paths only when the result is Chosen.
    paths.clear();
    const std::string program = FindProgram();
    if (program.empty())
        return Result::NoProgram;
    const std::vector<std::string> args =
        program == "zenity" ? ZenityArguments(options) : KdialogArguments(options);
    std::string output;
    int exitCode = -1;
    // A dialog started while another waits (nothing the windows' input
    // can start) gives the outer one back when it ends.
    struct RunningScope {
        // Both members save the globals before the constructor's body sets gRunning, and the
        // destructor restores them on every return below. A finished dialog's pid is thus not
        // kept, which matters because the system may reuse it.
        bool wasRunning = gRunning;
        pid_t outerPid = gDialogPid;
        RunningScope() { gRunning = true; }
        ~RunningScope()
        {
            gRunning = wasRunning;
            gDialogPid = outerPid;
        }
    } running;
    // KeysDown is empty when the display cannot be opened, so the dialog then starts without
    // waiting.
    while (AnswersTheDialog(ForeignWindows::KeysDown())) {
        if (WaitedChildren::IsEnding())
            return Result::Cancelled;
        if (waiting)
            waiting();
        ::usleep(33 * 1000);
    }
    const int result = Process::RunWithOutput(args, kMaxOutput, output, exitCode, waiting, 33,
                                              [](pid_t pid) { gDialogPid = pid; });
    // The program can vanish or lose its execute permission between FindProgram and the start,
    // which counts as having none.
    if (result == -ENOENT || result == -EACCES)
        return Result::NoProgram;
    if (result != 0)
        return Result::Failed;
    if (exitCode != 0)
        return Result::Cancelled;
    paths = SplitLines(output);
    if (!options.multiple && paths.size() > 1)
        paths.resize(1);
    // A program that ends well but names no file counts as cancelled, so Chosen always comes with
    // at least one path.
    return paths.empty() ? Result::Cancelled : Result::Chosen;
}

} // namespace Platform
