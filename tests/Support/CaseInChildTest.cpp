// A case run in a forked copy: how the copy's end and what it found wrong
// reach the test that ran it.

#include "Support/CaseInChild.h"
#include "Support/OwnProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <unistd.h>

using TestSupport::CaseChecks;
using TestSupport::RunCaseInChild;

namespace {

constexpr std::chrono::seconds kLimit{30};

} // namespace

class CaseInChildTest : public ::testing::Test {};

// Each case forks a copy of the test that does not exec.
KW_EACH_TEST_IN_ITS_OWN_PROCESS(CaseInChildTest);

TEST_F(CaseInChildTest, EveryWayACaseFailsIsReported)
{
    struct Case {
        const char* what;
        std::function<void(CaseChecks&)> body;
        const char* said; // a part of the report, empty when the case passes
    };
    const Case cases[] = {
        {"every check holds", [](CaseChecks& check) { check.Same(2, 2, "two"); }, ""},
        {"a check fails", [](CaseChecks& check) { check.Same(2, 3, "two"); }, "two: 2, expected 3"},
        {"the copy exits with 0 before the case ends", [](CaseChecks&) { ::_exit(0); }, "before its case finished"},
        {"the copy exits with 1", [](CaseChecks&) { ::_exit(1); }, "exit code 1"},
        {"an EXPECT fails", [](CaseChecks&) { EXPECT_EQ(2, 3) << "an expectation"; }, "an expectation"},
        {"an ASSERT fails and ends the case",
         [](CaseChecks& check) {
             ASSERT_TRUE(false) << "an assertion";
             check.Check(false, "after the assertion");
         },
         "an assertion"},
        {"ADD_FAILURE beside a failed check",
         [](CaseChecks& check) {
             ADD_FAILURE() << "added";
             check.Check(false, "a check");
         },
         "added"},
        {"GTEST_SKIP ends the case before its checks",
         [](CaseChecks& check) {
             GTEST_SKIP() << "a tool is missing";
             check.Check(false, "after the assertion");
         },
         "the case skipped itself, its checks not done: "},
        {"the copy is killed by a signal", [](CaseChecks&) { ::kill(::getpid(), SIGKILL); },
         "it died of signal 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string outcome = RunCaseInChild(kLimit, c.body);
        if (*c.said == '\0') {
            EXPECT_EQ(outcome, "");
            continue;
        }
        EXPECT_NE(outcome.find(c.said), std::string::npos) << outcome;
        EXPECT_EQ(outcome.find("after the assertion"), std::string::npos) << outcome;
    }
}
