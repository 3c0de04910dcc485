#include "Platform/Window/EventClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Platform::EventClock;

// Events observed (the server's stamp, when read on our clock), then one
// event whose time is asked.
struct ClockCase {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> observed;
    std::uint32_t serverTime;
    std::uint32_t read;
    std::uint32_t expected;
};

void PrintTo(const ClockCase& c, std::ostream* out)
{
    *out << c.name;
}

class EventClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(EventClockTest, GivesTheTimeAnEventHappenedOnOurClock)
{
    const ClockCase& c = GetParam();
    EventClock clock;
    for (const auto& [serverTime, read] : c.observed)
        clock.Observe(serverTime, read);
    EXPECT_EQ(clock.ToLocal(c.serverTime, c.read), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventClockTest,
    ::testing::Values(
        ClockCase{"NothingObservedYetGivesTheRead", {}, 5000, 9000, 9000},
        // The server's clock is ours (a local X server).
        ClockCase{"ASameClockPressReadLate", {{1000, 1000}, {1200, 1201}}, 1300, 2100, 1300},
        // Another machine's clock, 7 s behind: the quickest read sets it.
        ClockCase{"AnotherClockPressReadLate", {{1000, 8040}, {1100, 8100}, {1200, 8230}}, 1300, 8900, 8300},
        // The offset seen only on slow reads is never later than the read.
        ClockCase{"NeverLaterThanTheRead", {{1000, 1900}}, 1300, 1500, 1500},
        // Both clocks wrap past 2^32 milliseconds between the events.
        ClockCase{"AcrossTheWrap", {{0xFFFFFF00u, 0xFFFFFF10u}}, 0x00000100u, 0x00000900u, 0x00000110u},
        // A server clock half a millisecond a second slower than ours (more
        // than any clock drifts): the offset follows it.
        ClockCase{"AServerClockThatRunsSlowIsFollowed",
                  {{0, 0}, {99950, 100000}, {199900, 200000}},
                  199950,
                  200500,
                  200050}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
