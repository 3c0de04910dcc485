#include "Platform/Window/EventClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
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
        ClockCase{"AcrossTheWrap", {{0xFFFFFF00u, 0xFFFFFF10u}}, 0x00000100u, 0x00000900u, 0x00000110u}),
    [](const auto& info) { return std::string(info.param.name); });

// A person's input as the X server stamps it and the program reads it, act
// by act. Pointer motion comes every 10 ms and is read within 8 ms of it (or
// as late as a loaded machine reads it), unless the program is busy: then
// what was made meanwhile is read at once when the busy stretch ends. The
// server's clock stands past 2^31 ms, as on a machine up for a month.
enum class Do {
    // `ms` of pointer motion, read promptly (or as Jitter says).
    Move,
    // From now on each pointer motion is read a random 0 to `ms` ms after it
    // was made (the events in the order of their reading), as on a machine
    // whose other programs keep this one from reading at once.
    Jitter,
    // The server's clock steps by `ms` (back when negative).
    StepServer,
    // The server's clock loses a millisecond every `ms` of ours from now on.
    SlowServer,
    // The program reads nothing for `ms`, while the pointer moves.
    Busy,
    // A press read 3 ms after it was made (or `ms` after, the program busy
    // meanwhile); it must be timed `expect` ms after it was made, give or
    // take `within` (the least delay of a prompt reading is 0 here).
    Press,
    // The same, with the pointer moving while the program is busy.
    PressWhileMoving,
    // Another client sends an event stamped 0, timed when it was read.
    SentEvent,
};

struct Act {
    Do what;
    std::int64_t ms = 0;
    std::int32_t expect = 0;
    std::int32_t within = 0;
};

struct StreamCase {
    const char* name;
    std::vector<Act> acts;
    // Runs of the acts, each with its own seed for the read delays.
    int runs = 1;
};

void PrintTo(const StreamCase& c, std::ostream* out)
{
    *out << c.name;
}

class Input {
public:
    explicit Input(std::uint32_t seed) : mRandom(seed) {}

    void Run(const Act& act)
    {
        switch (act.what) {
        case Do::Move:
            for (std::int64_t t = 0; t <= act.ms; t += 10, Advance(10)) {
                const std::uint32_t delay = mJitter > 0 ? static_cast<std::uint32_t>(mRandom() % (mJitter + 1))
                                                        : static_cast<std::uint32_t>((t / 10 * 7) % 9);
                mUnread.emplace(mNow + delay, Stamp());
                ReadUntil(mNow + 9);
            }
            break;
        case Do::Jitter:
            mJitter = static_cast<std::uint32_t>(act.ms);
            break;
        case Do::StepServer:
            mShift += static_cast<std::uint32_t>(act.ms);
            break;
        case Do::SlowServer:
            mSlowEvery = act.ms;
            mSlowCarry = 0;
            break;
        case Do::Busy:
            Late({}, act.ms, true, act);
            break;
        case Do::Press:
        case Do::PressWhileMoving: {
            const std::uint32_t made = mNow;
            const std::uint32_t stamp = Stamp();
            if (act.ms == 0) {
                mNow += 3;
                ReadUntil(mNow);
                Check(stamp, made, mNow, act);
            } else {
                Late(stamp, act.ms, act.what == Do::PressWhileMoving, act, made);
            }
            break;
        }
        case Do::SentEvent:
            mClock.Observe(0, mNow, Platform::EventOrigin::OtherClient);
            EXPECT_EQ(mClock.ToLocal(0, mNow, Platform::EventOrigin::OtherClient), mNow) << "not the read";
            break;
        }
    }

private:
    // The server's stamp of an event made now.
    std::uint32_t Stamp() const { return mNow + mShift; }
    void Read(std::uint32_t stamp, std::uint32_t read) { mClock.Observe(stamp, read); }
    // Reads the motion made earlier whose reading comes by `until`.
    void ReadUntil(std::uint32_t until)
    {
        while (!mUnread.empty() && mUnread.begin()->first <= until) {
            Read(mUnread.begin()->second, mUnread.begin()->first);
            mUnread.erase(mUnread.begin());
        }
    }
    void Advance(std::uint32_t ms)
    {
        mNow += ms;
        if (mSlowEvery > 0)
            for (mSlowCarry += ms; mSlowCarry >= mSlowEvery; mSlowCarry -= mSlowEvery)
                --mShift;
    }
    void Check(std::uint32_t stamp, std::uint32_t made, std::uint32_t read, const Act& act)
    {
        mClock.Observe(stamp, read);
        const auto error = static_cast<std::int32_t>(mClock.ToLocal(stamp, read) - made);
        EXPECT_NEAR(error, act.expect, act.within) << "a press read " << (read - made) << " ms after it was made";
    }
    // The program busy for `ms`: what was made meanwhile (the press first,
    // when there is one) is read at its end.
    void Late(std::optional<std::uint32_t> press, std::int64_t ms, bool moving, const Act& act,
              std::uint32_t made = 0)
    {
        std::vector<std::uint32_t> moves;
        for (std::int64_t t = 0; t < ms; t += 10) {
            if (moving && (t > 0 || !press))
                moves.push_back(Stamp());
            Advance(10);
        }
        ReadUntil(mNow);
        if (press)
            Check(*press, made, mNow, act);
        for (const std::uint32_t stamp : moves)
            Read(stamp, mNow);
    }

    Platform::EventClock mClock;
    std::uint32_t mNow = 0x80100000u;
    std::uint32_t mShift = 0x00012345u;
    std::int64_t mSlowEvery = 0;
    std::int64_t mSlowCarry = 0;
    std::mt19937 mRandom;
    std::uint32_t mJitter = 0;
    // Pointer motion made but not read yet, by the moment of its reading
    // (the server's stamp).
    std::multimap<std::uint32_t, std::uint32_t> mUnread;
};

// Input read a random 0 to `spread` ms late, the server's clock stepped by
// `step`, and a press 2 s plus twice the spread after the step, read as late
// as the motion around it: the step has been followed by then.
std::vector<Act> SteppedUnderReadDelays(std::int64_t spread, std::int64_t step)
{
    return {{Do::Jitter, spread},
            {Do::Move, 3000},
            {Do::StepServer, step},
            {Do::Move, 2000 + 2 * spread},
            {Do::PressWhileMoving, spread, 0, 10},
            {Do::Move, 1000},
            {Do::Press, 0, 0, 3}};
}

class EventClockStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(EventClockStreamTest, TimesEachPressAsItWasMade)
{
    for (int run = 1; run <= GetParam().runs; ++run) {
        SCOPED_TRACE(::testing::Message() << "run " << run);
        Input input(static_cast<std::uint32_t>(run));
        for (const Act& act : GetParam().acts)
            input.Run(act);
    }
}

// The clock follows a step of the server's clock once 2 s of input have
// shown it (plus twice the spread of the read delays on a loaded machine),
// and only then: a press read late keeps its own time.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventClockStreamTest,
    ::testing::Values(
        StreamCase{"APressReadPromptly", {{Do::Move, 3000}, {Do::Press, 0, 0, 2}}},
        StreamCase{"ASentEventStampedZeroLeavesTheOffset",
                   {{Do::Move, 1000}, {Do::SentEvent}, {Do::Press, 0, 0, 2}, {Do::Move, 3000}, {Do::Press, 0, 0, 2}}},
        // Until 2 s of input have shown the step, a press looks as much
        // earlier as the server's clock went back.
        StreamCase{"TheServerClockSteppedBack30s",
                   {{Do::Move, 3000},
                    {Do::StepServer, -30000},
                    {Do::Move, 1000},
                    {Do::Press, 0, -30000, 50},
                    {Do::Move, 1000},
                    {Do::Press, 0, 0, 50}}},
        StreamCase{"TheServerClockSteppedForward30s",
                   {{Do::Move, 3000},
                    {Do::StepServer, 30000},
                    {Do::Move, 100},
                    {Do::Press, 0, 0, 50},
                    {Do::Move, 2000},
                    {Do::Press, 0, 0, 50}}},
        // The server's clock stood still for a minute while ours ran, as
        // the server's process stopped and continued.
        StreamCase{"TheServerClockPausedAMinute",
                   {{Do::Move, 3000}, {Do::StepServer, -60000}, {Do::Move, 2000}, {Do::Press, 0, 0, 50}}},
        // Half a millisecond a second slower than ours: more than any
        // clock drifts.
        StreamCase{"AServerClockThatRunsSlowIsFollowed",
                   {{Do::Move, 1000}, {Do::SlowServer, 2000}, {Do::Move, 200000}, {Do::Press, 0, 0, 10}}},
        StreamCase{"APressReadAfterTheProgramWasBusy1500ms",
                   {{Do::Move, 3000}, {Do::Press, 1500, 0, 2}, {Do::Move, 3000}, {Do::Press, 0, 0, 2}}},
        StreamCase{"APressReadAfterTheProgramWasBusy5s",
                   {{Do::Move, 3000}, {Do::Press, 5000, 0, 2}, {Do::Move, 3000}, {Do::Press, 0, 0, 2}}},
        StreamCase{"APressReadAfterTheProgramWasBusy61s",
                   {{Do::Move, 3000}, {Do::Press, 61000, 0, 2}, {Do::Move, 3000}, {Do::Press, 0, 0, 2}}},
        StreamCase{"APressReadAfterTheProgramWasBusy61sWhileThePointerMoved",
                   {{Do::Move, 3000}, {Do::PressWhileMoving, 61000, 0, 2}, {Do::Move, 3000}, {Do::Press, 0, 0, 2}}},
        // A program that reads its events only every 1.5 s for half a
        // minute.
        StreamCase{"APressReadLateByAProgramBusyInStretches",
                   [] {
                       std::vector<Act> acts{{Do::Move, 3000}};
                       for (int i = 0; i < 20; ++i)
                           acts.push_back({Do::Busy, 1500});
                       acts.push_back({Do::PressWhileMoving, 1500, 0, 2});
                       acts.push_back({Do::Press, 1500, 0, 2});
                       return acts;
                   }()},
        // Busy for 61 s at once, then reading in stretches.
        StreamCase{"APressReadLateAfterAMinuteBusyAndThenStretches",
                   {{Do::Move, 3000},
                    {Do::Busy, 61000},
                    {Do::Busy, 1500},
                    {Do::Busy, 1500},
                    {Do::Busy, 1500},
                    {Do::PressWhileMoving, 1500, 0, 2}}},
        // A loaded machine: the least delay over 2 s of reads shows the
        // step, however much the delays spread.
        StreamCase{"TheServerClockSteppedBack30sUnderReadDelaysOf0To50ms", SteppedUnderReadDelays(50, -30000), 20},
        StreamCase{"TheServerClockSteppedBack30sUnderReadDelaysOf0To100ms", SteppedUnderReadDelays(100, -30000), 20},
        StreamCase{"TheServerClockSteppedBack30sUnderReadDelaysOf0To200ms", SteppedUnderReadDelays(200, -30000), 20},
        StreamCase{"TheServerClockSteppedBackAMinuteUnderReadDelaysOf0To200ms", SteppedUnderReadDelays(200, -60000),
                   20},
        // A program that reads only every 200 ms: each read holds 200 ms of
        // motion.
        StreamCase{"TheServerClockSteppedBack30sWhileReadOnlyEvery200ms",
                   [] {
                       std::vector<Act> acts{{Do::Move, 3000}, {Do::StepServer, -30000}};
                       for (int i = 0; i < 12; ++i)
                           acts.push_back({Do::Busy, 200});
                       acts.push_back({Do::PressWhileMoving, 200, 0, 10});
                       acts.push_back({Do::Move, 1000});
                       acts.push_back({Do::Press, 0, 0, 3});
                       return acts;
                   }()},
        StreamCase{"TheServerClockSteppedForward30sUnderReadDelaysOf0To200ms",
                   {{Do::Jitter, 200}, {Do::Move, 3000}, {Do::StepServer, 30000}, {Do::Move, 100}, {Do::Press, 0, 0, 3}},
                   20},
        // The clock right: what waited to be read keeps its time.
        StreamCase{"ABacklogOf1sReadAtOneMoment",
                   {{Do::Move, 3000}, {Do::PressWhileMoving, 1000, 0, 2}, {Do::Move, 3000}, {Do::Press, 0, 0, 2}}},
        StreamCase{"ABacklogOf1sReadAtOneMomentUnderReadDelaysOf0To200ms",
                   {{Do::Jitter, 200},
                    {Do::Move, 3000},
                    {Do::PressWhileMoving, 1000, 0, 10},
                    {Do::Move, 3000},
                    {Do::PressWhileMoving, 1000, 0, 10}},
                   20},
        StreamCase{"APressReadAfterA10sStop",
                   {{Do::Move, 3000}, {Do::Press, 10000, 0, 2}, {Do::Move, 3000}, {Do::Press, 0, 0, 2}}},
        StreamCase{"APressReadAfterA10sStopWhileThePointerMoved",
                   {{Do::Move, 3000}, {Do::PressWhileMoving, 10000, 0, 2}, {Do::Move, 3000}, {Do::Press, 0, 0, 2}}},
        StreamCase{"APressReadAfterA10sStopUnderReadDelaysOf0To200ms",
                   {{Do::Jitter, 200},
                    {Do::Move, 3000},
                    {Do::Press, 10000, 0, 10},
                    {Do::Move, 3000},
                    {Do::PressWhileMoving, 10000, 0, 10}},
                   20}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
