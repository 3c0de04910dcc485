#pragma once

// Runs a test in a process of its own, for a test that leaves behind what
// the program keeps for good (the skin editor keeps the skins it branches
// for the rest of the program, and with them the looks and parts they
// use), so that no later test of the same process meets it.

#include "Support/StartProgram.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace TestSupport {

// Set in the environment of the test's own process.
inline constexpr const char* kOwnProcessVariable = "KW_TEST_OWN_PROCESS";

// In the test's own process: false, and the test goes on. Anywhere else:
// runs this program again on the running test alone (without GoogleTest's
// variables, which would shard it or name its report files), waits for it,
// and takes its outcome as the test's own: a failure with its output, a
// skip, or a pass; then true, and the caller returns.
inline bool RanInOwnProcess()
{
    if (const char* own = std::getenv(kOwnProcessVariable); own != nullptr && std::string(own) == "1")
        return false;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::vector<char> self(4096);
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    const TempFolder folder("kw-own-process");
    if (length <= 0 || folder.Path().empty()) {
        ADD_FAILURE() << "cannot run " << name << " in a process of its own";
        return true;
    }
    constexpr int kSkipped = 77;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        if (!variable.starts_with("GTEST_") && !variable.starts_with("KW_TEST_SKIP_EXIT_CODE=") &&
            !variable.starts_with(std::string(kOwnProcessVariable) + "="))
            environment.push_back(variable);
    }
    environment.push_back(std::string(kOwnProcessVariable) + "=1");
    environment.push_back("KW_TEST_SKIP_EXIT_CODE=" + std::to_string(kSkipped));
    const std::string output = folder.Path("output.txt");
    pid_t child = 0;
    const int started = StartProgram({.arguments = {std::string(self.data(), static_cast<std::size_t>(length)),
                                                    "--gtest_filter=" + name, "--gtest_color=no"},
                                      .output = output,
                                      .error = kWithOutput,
                                      .environment = &environment},
                                     child);
    if (started != 0) {
        ADD_FAILURE() << "cannot start " << name << " in a process of its own: error " << started;
        return true;
    }
    const int exitCode = WaitForProgram(child);
    std::ifstream file(output, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (exitCode == kSkipped)
        [&text] { GTEST_SKIP() << "skipped in its own process:\n" << text; }();
    // A filter that matched nothing would pass too.
    else if (exitCode != 0 || text.find("[  PASSED  ] 1 test.") == std::string::npos)
        ADD_FAILURE() << name << " in its own process ended with " << exitCode << ":\n" << text;
    return true;
}

} // namespace TestSupport
