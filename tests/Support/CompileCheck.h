#pragma once

// Programs a test runs to its end: the project's C++ compiler over a
// generated source, or a script reading a written file. Started from an
// argument vector, never through a shell.

#include "Support/StartProgram.h"
#include "Support/TestWatchdog.h"

#include <sys/types.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

struct RunResult {
    int exitCode = -1;
    // Standard output and standard error together.
    std::string output;
};

// Runs arguments[0] (looked up in PATH) and waits for it.
inline RunResult RunAndCapture(std::vector<std::string> arguments, const std::string& outputFile)
{
    pid_t pid = 0;
    RunResult result;
    if (StartProgram({.arguments = std::move(arguments),
                      .lookup = ProgramLookup::OnPath,
                      .output = outputFile,
                      .error = kWithOutput},
                     pid)
        != 0)
        return result;
    result.exitCode = WaitForProgram(pid);
    TestMadeProgress();
    std::ifstream file(outputFile, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    result.output = text.str();
    return result;
}

enum class CompileMode { SyntaxOnly, Link };

// Compiles one C++ source with the project's compiler as C++20, with the
// project's root on the include path. SyntaxOnly checks it; Link builds the
// program at outputPath.
inline RunResult CompileCxx(const std::string& source, CompileMode mode, const std::string& outputPath,
                            const std::string& logFile, std::vector<std::string> extraArguments = {})
{
    std::vector<std::string> arguments = {KW_CXX_COMPILER, "-std=c++20", "-Wall", "-Werror",
                                          "-I" + std::string(KW_SOURCE_DIR)};
    for (std::string& argument : extraArguments)
        arguments.push_back(std::move(argument));
#ifdef __clang__
    // After the caller's options, which may turn warnings on again. As in
    // the build: the framework's arrays hide their base's Insert on
    // purpose, which clang's -Wall reports. The generated handlers write
    // "const" before the notification parameter types, which are const
    // references already, which -Wextra reports in clang.
    arguments.push_back("-Wno-overloaded-virtual");
    arguments.push_back("-Wno-ignored-reference-qualifiers");
#endif
    if (mode == CompileMode::SyntaxOnly) {
        arguments.push_back("-fsyntax-only");
    } else {
        arguments.push_back("-o");
        arguments.push_back(outputPath);
    }
    arguments.push_back(source);
    return RunAndCapture(std::move(arguments), logFile);
}

} // namespace TestSupport
