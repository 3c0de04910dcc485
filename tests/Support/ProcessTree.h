#pragma once

// The processes below a process, read from /proc: what a program started
// (its children, theirs, and so on), each known by its number and the time
// it started, so that a later process given the same number is never taken
// for it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace TestSupport {

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    char state = '?';
    std::uint64_t started = 0; // clock ticks after boot
    std::uint64_t cpu = 0;     // clock ticks of processor time used, all its threads
    std::string commandLine;   // arguments joined by blanks
};

// The process as /proc tells it now; false when there is none of that number.
inline bool ReadProcess(pid_t pid, ProcessEntry& entry)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command's name, in parentheses, may hold blanks and parentheses.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 1));
    std::vector<std::string> values;
    for (std::string value; fields >> value;)
        values.push_back(value);
    // From the state (field 3) on; user and system time are fields 14 and
    // 15, the start time field 22.
    if (values.size() < 20)
        return false;
    entry.pid = pid;
    entry.state = values[0].empty() ? '?' : values[0][0];
    entry.parent = static_cast<pid_t>(std::stol(values[1]));
    entry.cpu = std::stoull(values[11]) + std::stoull(values[12]);
    entry.started = std::stoull(values[19]);
    std::ifstream arguments("/proc/" + std::to_string(pid) + "/cmdline");
    entry.commandLine.assign(std::istreambuf_iterator<char>(arguments), std::istreambuf_iterator<char>());
    for (char& c : entry.commandLine)
        c = c == '\0' ? ' ' : c;
    return true;
}

// Every process below root now, nearest first.
inline std::vector<ProcessEntry> Descendants(pid_t root)
{
    std::vector<ProcessEntry> all;
    for (const auto& item : std::filesystem::directory_iterator("/proc")) {
        const std::string name = item.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        ProcessEntry entry;
        if (ReadProcess(static_cast<pid_t>(std::stol(name)), entry))
            all.push_back(entry);
    }
    std::vector<ProcessEntry> found;
    std::vector<pid_t> parents{root};
    for (std::size_t next = 0; next < parents.size(); ++next)
        for (const ProcessEntry& entry : all)
            if (entry.parent == parents[next]) {
                found.push_back(entry);
                parents.push_back(entry.pid);
            }
    return found;
}

// True when the process has ended: none of its number and start is left
// but a zombie, which only waits for its parent to collect it.
inline bool HasEnded(const ProcessEntry& process)
{
    ProcessEntry now;
    return !ReadProcess(process.pid, now) || now.started != process.started || now.state == 'Z';
}

} // namespace TestSupport
