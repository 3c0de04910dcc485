// The gate between a stop and the device, which decides when the signal
// thread may end a process whose stop is held up. The gate and the stop
// request are the process's and never go back, so each case runs in a
// child process of its own (a death test that exits 0 when every step held).

#include "KWFramework/Application/StopRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace KW;
using namespace std::chrono_literals;

// One step and what the gate says after it.
struct Step {
    const char* what;
    std::function<bool()> act; // false: the step itself failed
    StopGate gate;
    std::optional<int> overdueExitCode; // with no grace at all
};

[[noreturn]] void RunSteps(const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        const bool acted = step.act();
        const bool held = acted && GetStopGate() == step.gate && GetOverdueStopExitCode(0ms) == step.overdueExitCode;
        if (!held) {
            std::fprintf(stderr, "step failed: %s\n", step.what);
            std::_Exit(1);
        }
    }
    std::_Exit(0);
}

bool Commit()
{
    return CommitToDeviceChange();
}

bool Refused()
{
    return !CommitToDeviceChange();
}

bool Stop(int signal)
{
    RequestStop(signal);
    return IsStopRequested();
}

struct GateCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const GateCase& value, std::ostream* out)
{
    *out << value.name;
}

class StopGateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(StopGateTest, MovesAsTheStepsSay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunSteps(GetParam().steps), ::testing::ExitedWithCode(0), "");
}

const std::vector<GateCase> kCases = {
    {"AStopWhileIdleStopsAtOnceAndNothingCommitsAfter",
     {{"start", [] { return true; }, StopGate::Idle, std::nullopt},
      {"stop", [] { return Stop(SIGTERM); }, StopGate::Stopping, 128 + SIGTERM},
      {"commit refused", Refused, StopGate::Stopping, 128 + SIGTERM},
      {"an end changes nothing", [] { EndDeviceChange(6); return true; }, StopGate::Stopping, 128 + SIGTERM},
      {"a second signal changes nothing", [] { return Stop(SIGINT) && GetStopSignal() == SIGTERM; },
       StopGate::Stopping, 128 + SIGTERM}}},
    {"AStopWhileCommittedWaitsForTheEnd",
     {{"commit", Commit, StopGate::Committed, std::nullopt},
      {"commit again", Commit, StopGate::Committed, std::nullopt},
      {"stop", [] { return Stop(SIGINT); }, StopGate::Committed, std::nullopt},
      {"end of a failed update", [] { EndDeviceChange(6); return true; }, StopGate::Stopping, 6},
      {"commit refused", Refused, StopGate::Stopping, 6}}},
    {"AnEndWithoutCodeEndsWithTheSignalsCode",
     {{"commit", Commit, StopGate::Committed, std::nullopt},
      {"stop", [] { return Stop(SIGHUP); }, StopGate::Committed, std::nullopt},
      {"end of the request", [] { EndDeviceChange(); return true; }, StopGate::Stopping, 128 + SIGHUP}}},
    {"WithoutAStopTheGateGoesBackToIdle",
     {{"commit", Commit, StopGate::Committed, std::nullopt},
      {"end", [] { EndDeviceChange(0); return true; }, StopGate::Idle, std::nullopt},
      {"a second end", [] { EndDeviceChange(0); return true; }, StopGate::Idle, std::nullopt},
      {"a later stop in the window", [] { return Stop(SIGTERM); }, StopGate::Stopping, 128 + SIGTERM}}},
    // The signal thread says that an update stops at its next data packet
    // only while one is committed.
    {"AnUpdateIsUnderWayOnlyWhileItsCommitHolds",
     {{"commit a message", [] { return CommitToDeviceChange() && !IsUpdateUnderWay(); }, StopGate::Committed,
       std::nullopt},
      {"its end", [] { EndDeviceChange(0); return !IsUpdateUnderWay(); }, StopGate::Idle, std::nullopt},
      {"commit an update", [] { return CommitToDeviceChange(DeviceChange::Update) && IsUpdateUnderWay(); },
       StopGate::Committed, std::nullopt},
      {"stop", [] { return Stop(SIGTERM) && IsUpdateUnderWay(); }, StopGate::Committed, std::nullopt},
      {"end of the update", [] { EndDeviceChange(6); return !IsUpdateUnderWay(); }, StopGate::Stopping, 6}}},
    // A run that has chosen its outcome ends with it, whenever the stop came.
    {"ASettledCodeIsTheOneAStopEndsWith",
     {{"commit", Commit, StopGate::Committed, std::nullopt},
      {"stop", [] { return Stop(SIGTERM); }, StopGate::Committed, std::nullopt},
      {"end of the request", [] { EndDeviceChange(); return true; }, StopGate::Stopping, 128 + SIGTERM},
      {"settled", [] { SettleExitCode(0); return true; }, StopGate::Stopping, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Table, StopGateTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Stopping is overdue only once its grace has passed.
TEST(StopGateGraceTest, IsOverdueOnlyAfterTheGrace)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RequestStop(SIGTERM);
            const bool early = !GetOverdueStopExitCode(1h).has_value();
            const bool late = GetOverdueStopExitCode(0ms) == 128 + SIGTERM;
            std::_Exit(early && late ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
