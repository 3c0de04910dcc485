#pragma once

// A program that a test runs beside itself, such as the simulated device:
// started from an argument vector with its output thrown away, and ended by
// SIGTERM when the test is done with it.

#include "Platform/System/Process.h"
#include "Support/StartProgram.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

namespace TestSupport {

class ChildProgram {
public:
    ChildProgram() = default;
    ~ChildProgram() { Stop(); }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Starts arguments[0] (a path) with standard output and standard error on
    // /dev/null, as the given account when there is one (ProgramLaunch::user);
    // 0, or the error of the start.
    int Start(std::vector<std::string> arguments, std::optional<uid_t> user = std::nullopt)
    {
        return StartProgram({.arguments = std::move(arguments), .user = user}, mPid);
    }

    // Waits until the file exists, as a program's sign that it is ready;
    // false when the timeout passes first.
    static bool WaitForFile(const std::string& path, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!std::filesystem::exists(path)) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Sends a signal to the running program; false when none runs.
    bool Signal(int signal) const { return mPid > 0 && ::kill(mPid, signal) == 0; }

    // Waits until the file holds the text (a program's sign that something
    // happened); false when the timeout passes first.
    static bool WaitForText(const std::string& path, const std::string& text, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            std::ifstream file(path, std::ios::binary);
            const std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (contents.find(text) != std::string::npos)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // SIGTERM, then waits for it; the exit code, 128 + the signal when one
    // ended it, -1 when none was running, -2 when it could not be collected.
    int Stop()
    {
        if (mPid <= 0)
            return -1;
        ::kill(mPid, SIGTERM);
        int exitCode = -1;
        const bool waited = Platform::Process::Wait(mPid, exitCode) == 0;
        mPid = 0;
        return waited ? exitCode : -2;
    }

private:
    pid_t mPid = 0;
};

} // namespace TestSupport
