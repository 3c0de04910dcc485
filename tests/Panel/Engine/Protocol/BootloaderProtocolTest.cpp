// The bootloader protocol object against the simulated device in its
// bootloader, over virtual MIDI ports: each test runs the simulator in a
// folder of its own, says hello as the engine does, and runs one update.

#include "Support/TorvexTestSupport.h"

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Midi/LWinmmMidiComm.h"
#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/Utilities/Storage/Array.h"
#include "Panel/Engine/LFirmwareUpdateProgressNotificationData.h"
#include "KWFramework/Midi/LMidiCaptureNotificationData.h"
#include "Panel/Engine/Crc32.h"
#include "Panel/Engine/LVantorMidiFirmwareUpdateTorvex.h"
#include "Panel/Engine/PacingClock.h"
#include "Panel/Engine/VantorImageIndex.h"
#include "Platform/Midi/VirtualMidiDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <span>
#include <string>
#include <thread>

namespace {

using namespace TorvexTest;
using KW::LVantorMidiFirmwareUpdateTorvex;

// Keeps the done fraction of each progress notification in the order of delivery. The fixture
// registers it with the main queue, which RunUpdate drains after the update, so a test reads the
// fractions once RunUpdate has returned.
class ProgressRecorder : public KW::LNotificationClient {
public:
    void ReceiveNotification(KW::NotificationDistributorRCPtr, KW::ConstNotificationRCPtr notification) override
    {
        // Notifications with another payload give null here and are passed over.
        if (const auto* progress = notification->GetPayloadAs<KW::LFirmwareUpdateProgressNotificationData>())
            fractions.push_back(progress->mFractionDone);
    }
    std::vector<double> fractions;
};

// What a test may change about one run. The raw pointers are borrowed, so what they point to must
// live until RunUpdate returns.
struct RunOptions {
    const std::atomic<bool>* abortFlag = nullptr;
    // Made by Create when null.
    KW::RCPtr<LVantorMidiFirmwareUpdateTorvex> protocol;
    KW::PacingClock* clock = nullptr;
    std::vector<LVantorMidiFirmwareUpdateTorvex::SendTime>* sendTimes = nullptr;
};

// Order of use: SetUp names the port folder, StartBootloader starts and greets the device,
// RunUpdate runs the update and fills commands, then the test compares commands, recorder and the
// flash file with what it expects.
class BootloaderProtocolTest : public ::testing::Test {
protected:
    // The folder is set before any test asks for the MIDI interface. The last argument of setenv
    // overwrites the value an earlier test left, so each test names its own simulator's folder.
    void SetUp() override
    {
        ::setenv("KW_VIRTUAL_MIDI_DIR", simulator.PortFolder().c_str(), 1);
        recorder = new ProgressRecorder;
        recorder->RegisterWithDistributor(KW::GetMainNotificationQueue(), u"NID_FIRMWARE_UPDATE_PROGRESS");
    }

    void TearDown() override
    {
        // The recorder is taken off the main queue before the fixture lets go of it, so later
        // tests' progress does not reach it.
        recorder->UnregisterFromAllDistributors();
        simulator.Stop();
    }

    // Starts the bootloader with the faults and greets it as the engine does.
    void StartBootloader(std::vector<std::string> faults)
    {
        // Each fault becomes a pair of arguments: {"split"} gives --mode bootloader --fault split.
        std::vector<std::string> options = {"--mode", "bootloader"};
        for (const std::string& fault : faults) {
            options.push_back("--fault");
            options.push_back(fault);
        }
        // The ASSERT macros return from the function they stand in and need it to return void,
        // which is why this helper reports nothing to its caller.
        ASSERT_TRUE(simulator.Start(options));
        comm = KW::GetMidiComm();
        ASSERT_TRUE(comm);
        KW::LMidiCommInterface::Port render;
        ASSERT_GE(comm->OpenRenderPort(u"Vantor TORVEX", render, KW::LMidiCommInterface::Ambiguity::TakeFirst), 0);
        std::vector<uint8_t> hello;
        KW::BuildBootloaderHelloSysEx(hello, kPrefixA, kPrefixB);
        // SendByteArray takes signed bytes, so the greeting is copied byte by byte; the cast keeps
        // each bit pattern.
        KW::Array<std::int8_t> bytes;
        for (uint8_t byte : hello)
            bytes.Insert(bytes.GetCount(), static_cast<std::int8_t>(byte));
        ASSERT_GT(comm->SendByteArray(render, bytes), 0);
        // Waiting for the log entry makes sure that the device has the greeting before the
        // update's first command goes out.
        ASSERT_TRUE(simulator.WaitForLog("rx hello"));
    }

    KW::KWRESULT RunUpdate(const std::vector<uint8_t>& image) { return RunUpdate(image, RunOptions()); }

    // Runs one update to its end on the calling thread, then delivers the queued progress and
    // reads back what the device logged. The options are a copy, so clearing options.protocol
    // below leaves the caller's own reference in place.
    KW::KWRESULT RunUpdate(const std::vector<uint8_t>& image, RunOptions options)
    {
        KW::RCPtr<LVantorMidiFirmwareUpdateTorvex> protocol = options.protocol;
        if (!protocol)
            LVantorMidiFirmwareUpdateTorvex::Create(protocol, kPrefixA, kPrefixB);
        // Abort flag, clock and send times have to be in place before PerformUpdate, which does
        // the whole update in one call.
        protocol->SetAbortFlag(options.abortFlag);
        protocol->SetPacingClock(options.clock);
        protocol->RecordSendTimes(options.sendTimes);
        const KW::KWRESULT result = protocol->PerformUpdate(image, u"Vantor TORVEX", u"Vantor TORVEX");
        protocol = nullptr;
        options.protocol = nullptr;
        const auto& queue = KW::GetMainNotificationQueue();
        // Repeats until the queue is empty, so that progress queued during the update is in the
        // recorder before the test looks at it.
        while (queue->GetQueuedCount() != 0)
            queue->DispatchQueuedNotifications(false);
        // Everything sent has reached the device's log.
        EXPECT_TRUE(simulator.Sync());
        // The log goes back to the simulator's start, so commands also holds the greeting from
        // StartBootloader, command 0xC0, ahead of the update's own.
        commands = ReceivedCommands(ReadText(simulator.LogPath()));
        return result;
    }

    // Declared before the simulator, which is built from it: members are destroyed in reverse
    // order, so the folder outlasts the simulator.
    TempFolder temp;
    Simulator simulator{temp};
    KW::RCPtr<KW::LMidiCommInterface> comm;
    KW::RCPtr<ProgressRecorder> recorder;
    std::vector<ReceivedCommand> commands;
};

// Opened by a device's own name, the update goes to that device or to none:
// never to another whose name only holds it.
TEST_F(BootloaderProtocolTest, PortsOpenedByTheirOwnNameReachNoOtherDevice)
{
    // This name ends with the whole name asked for below, so a search for part of a name would
    // find it. StartBootloader is not used, because its greeting would itself reach the device.
    ASSERT_TRUE(simulator.Start({"--mode", "bootloader", "--name", "B Vantor TORVEX"}));
    KW::RCPtr<LVantorMidiFirmwareUpdateTorvex> protocol;
    LVantorMidiFirmwareUpdateTorvex::Create(protocol, kPrefixA, kPrefixB);
    ASSERT_TRUE(protocol);
    EXPECT_EQ(protocol->PerformUpdate(SampleImage(2, 2, 2000), u"Vantor TORVEX", u"Vantor TORVEX",
                                      KW::LMidiCommInterface::Ambiguity::Exact),
              KW::E_FAIL);
    EXPECT_EQ(protocol->GetFailure(), "the start of the update could not be sent");
    protocol = nullptr;
    ASSERT_TRUE(simulator.Sync());
    // Empty means that not even a greeting arrived; an update that failed only after reaching the
    // wrong device would leave commands here.
    EXPECT_TRUE(ReceivedCommands(ReadText(simulator.LogPath())).empty());
}

TEST_F(BootloaderProtocolTest, WritesTheWholeImageWithEveryEighthPacketAcknowledged)
{
    StartBootloader({});
    // Two regions of two sections, 2000 bytes each. At 240 bytes a packet, a section takes eight
    // full packets and a ninth of 80 bytes.
    const std::vector<uint8_t> image = SampleImage(2, 2, 2000);
    ASSERT_EQ(RunUpdate(image), KW::S_OK);

    EXPECT_EQ(ReadBytes(simulator.FlashPath()), ImageDataInAddressOrder(image));
    ASSERT_FALSE(commands.empty());
    // 0xC1 is the done command: it must come once, after everything else.
    EXPECT_EQ(commands.back().command, 0xC1);
    EXPECT_EQ(CountCommands(commands, 0xC1), 1u);

    ExpectPacketPacing(commands, image);

    ASSERT_FALSE(recorder->fractions.empty());
    // Equal neighbours are allowed; only a step backwards fails.
    for (size_t i = 1; i < recorder->fractions.size(); ++i)
        EXPECT_GE(recorder->fractions[i], recorder->fractions[i - 1]);
    EXPECT_DOUBLE_EQ(recorder->fractions.back(), 1.0);
}

TEST_F(BootloaderProtocolTest, RefusesAnImageForAnotherModelBeforeSendingAnything)
{
    StartBootloader({});
    // The fourth argument replaces the image's default model with one the device is not.
    EXPECT_EQ(RunUpdate(SampleImage(2, 1, 500, 0x0A0B0C0D)), KW::E_FAIL);
    // The one command is the greeting from StartBootloader, so the refused update added nothing.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].command, 0xC0);
}

// Faults after which the update must fail without the done command.
struct FailingCase {
    // Becomes the last part of the test's name, so it must be unique in its list and hold only
    // characters that googletest accepts there.
    const char* name;
    std::vector<std::string> faults;
};

// Googletest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct, so it must stay in the namespace of FailingCase.
void PrintTo(const FailingCase& value, std::ostream* out)
{
    *out << value.name;
}

class BootloaderProtocolFaultTest : public BootloaderProtocolTest,
                                    public ::testing::WithParamInterface<FailingCase> {};

TEST_P(BootloaderProtocolFaultTest, FailsWithoutTheDoneCommand)
{
    StartBootloader(GetParam().faults);
    EXPECT_EQ(RunUpdate(SampleImage(2, 2, 2000)), KW::E_FAIL);
    EXPECT_EQ(CountCommands(commands, 0xC1), 0u);
    // A failed update must not have shown itself as complete. Failing before the first progress
    // leaves the list empty, which passes too.
    for (double fraction : recorder->fractions)
        EXPECT_LT(fraction, 1.0);
}

// A range such as 1-6 names the first to the sixth occurrence. Verification needs 1-12 because it
// is asked twice in each pass: two unanswered ones cost a single repeat in the recovery cases
// below, so twelve use up six passes.
INSTANTIATE_TEST_SUITE_P(Faults, BootloaderProtocolFaultTest,
                         ::testing::Values(FailingCase{"RegionAnswerForAnotherRegion", {"wrong-region-index"}},
                                           FailingCase{"RegionAnswerWithAnotherKey", {"wrong-key"}},
                                           FailingCase{"NegativeRegionAnswer", {"negative@select"}},
                                           FailingCase{"WrongAcknowledgement", {"wrong-crc@ack"}},
                                           FailingCase{"NegativeAcknowledgement", {"negative@ack"}},
                                           FailingCase{"WrongVerification", {"wrong-verify@verify"}},
                                           FailingCase{"NoStartAnswer", {"no-answer@start"}},
                                           // Faults that outlast the retries: 30 to 66 s of time-outs each.
                                           FailingCase{"LateAcknowledgements", {"late@ack:1-6"}},
                                           FailingCase{"NoAcknowledgements", {"no-answer@ack:1-6"}},
                                           FailingCase{"NoDescriptorAnswers", {"no-answer@descriptor:1-6"}},
                                           FailingCase{"NoVerifyAnswers", {"no-answer@verify:1-12"}},
                                           FailingCase{"ForeignPrefixAcknowledgements", {"foreign-prefix@ack:1-6"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BootloaderProtocolTest, ALateAnswerRepeatsThePassInsteadOfEndingTheUpdate)
{
    // The first descriptor's answer comes 300 ms after the wait for it has
    // ended, just as the next pass begins.
    StartBootloader({"late=5300@descriptor:1"});
    const std::vector<uint8_t> image = SampleImage(2, 2, 2000);
    ASSERT_EQ(RunUpdate(image), KW::S_OK);
    EXPECT_EQ(ReadBytes(simulator.FlashPath()), ImageDataInAddressOrder(image));
    EXPECT_EQ(CountCommands(commands, 0xC1), 1u);
    // 0xC8 asks for a region's verification. The pass given up at its descriptor never got that
    // far, so two regions still make two.
    EXPECT_EQ(CountCommands(commands, 0xC8), 2u);
}

TEST_F(BootloaderProtocolTest, AnAbortStopsBetweenPacketsWithoutTheDoneCommand)
{
    // The first acknowledgement is held until the abort has been asked.
    StartBootloader({"hold@ack"});
    std::atomic<bool> abort{false};
    // RunUpdate blocks this thread, so the abort has to come from another. The flag is set before
    // the release: the other way round, the protocol could send more packets before it saw the
    // abort.
    std::thread aborter([&] {
        simulator.WaitForHold();
        abort = true;
        simulator.Release();
    });
    RunOptions options;
    options.abortFlag = &abort;
    const KW::KWRESULT result = RunUpdate(SampleImage(4, 4, 4000), options);
    // The thread uses the local flag and the simulator, so it must have ended before the test
    // leaves.
    aborter.join();
    EXPECT_EQ(result, KW::E_ABORT);
    EXPECT_EQ(CountCommands(commands, 0xC1), 0u);
    // No verification was asked for, so the update stopped inside the first region instead of
    // finishing it.
    EXPECT_EQ(CountCommands(commands, 0xC8), 0u);
}

// Faults the protocol gets over within its retries: the update ends well,
// region 0 selected as often as the fault makes it repeat.
struct RecoveredCase {
    const char* name;
    std::vector<std::string> faults;
    // 2 means that nothing was repeated; 3 means region 0 twice and region 1 once.
    size_t selects; // the image has two regions
};

void PrintTo(const RecoveredCase& value, std::ostream* out)
{
    *out << value.name;
}

class BootloaderProtocolRecoveryTest : public BootloaderProtocolTest,
                                       public ::testing::WithParamInterface<RecoveredCase> {};

TEST_P(BootloaderProtocolRecoveryTest, EndsDoneWithTheRegionRepeated)
{
    StartBootloader(GetParam().faults);
    const std::vector<uint8_t> image = SampleImage(2, 2, 2000);
    ASSERT_EQ(RunUpdate(image), KW::S_OK);
    EXPECT_EQ(ReadBytes(simulator.FlashPath()), ImageDataInAddressOrder(image));
    EXPECT_EQ(CountCommands(commands, 0xC1), 1u);
    // 0xC4 selects a region, so its count shows how many passes were begun, including those the
    // fault spoiled.
    EXPECT_EQ(CountCommands(commands, 0xC4), GetParam().selects);
}

// The last two cases expect no repeat: an answer that arrives in pieces, or with MIDI real-time
// bytes around it, must be read as if it had come whole.
INSTANTIATE_TEST_SUITE_P(Faults, BootloaderProtocolRecoveryTest,
                         ::testing::Values(RecoveredCase{"LateAcknowledgement", {"late@ack:1"}, 3},
                                           RecoveredCase{"LostUnacknowledgedPacket", {"no-answer@data:17"}, 3},
                                           RecoveredCase{"TwoUnansweredVerifications", {"no-answer@verify:1-2"}, 3},
                                           RecoveredCase{"SplitAnswers", {"split"}, 2},
                                           RecoveredCase{"RealtimeBytesAroundAnswers", {"realtime"}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A clock that moves only when the protocol sleeps: the pauses show exactly,
// however busy the machine is.
class SleepOnlyClock : public KW::PacingClock {
public:
    TimePoint Now() override { return mNow; }
    // A deadline already past leaves the time as it is: at 10 ms, sleeping until 5 ms stays at 10
    // ms, so the clock never runs backwards.
    void SleepUntil(TimePoint deadline) override { mNow = std::max(mNow, deadline); }

private:
    TimePoint mNow{};
};

TEST_F(BootloaderProtocolTest, PausesFiveMillisecondsAfterEveryUnacknowledgedPacketAndNeverAfterAnAcknowledgedOne)
{
    StartBootloader({});
    const std::vector<uint8_t> image = SampleImage(2, 2, 2000);
    SleepOnlyClock clock;
    std::vector<LVantorMidiFirmwareUpdateTorvex::SendTime> times;
    RunOptions options;
    options.clock = &clock;
    options.sendTimes = &times;
    ASSERT_EQ(RunUpdate(image, options), KW::S_OK);
    EXPECT_EQ(ReadBytes(simulator.FlashPath()), ImageDataInAddressOrder(image));

    // Sections of 2000 bytes: 9 packets, the 8th acknowledged.
    std::vector<uint8_t> packets;
    // The recorded sends include the other commands too. 0xC6 is data that asks for an
    // acknowledgement, 0xC7 data that does not.
    for (const auto& sent : times) {
        if (sent.command == 0xC6 || sent.command == 0xC7)
            packets.push_back(sent.command);
    }
    ASSERT_EQ(packets.size(), 4u * 9u);
    // The count starts again with each section: packets 7, 16, 25 and 34 are 0xC6, and the ninth
    // of each section is 0xC7 again.
    for (size_t i = 0; i < packets.size(); ++i)
        EXPECT_EQ(packets[i], i % 9 == 7 ? 0xC6 : 0xC7) << "packet " << i;
    // From the return of each send to the start of the next one, whatever
    // command that is.
    for (size_t i = 0; i + 1 < times.size(); ++i) {
        // On this clock sending takes no time, so the difference holds only what the protocol
        // slept.
        const auto quiet = times[i + 1].began - times[i].returned;
        if (times[i].command == 0xC7) {
            // At least, not exactly: the next command may have had a further wait before it.
            EXPECT_GE(quiet, std::chrono::milliseconds(5)) << "send " << i;
        } else if (times[i].command == 0xC6 && (times[i + 1].command == 0xC6 || times[i + 1].command == 0xC7)) {
            // Exactly zero can be asked because the clock stands still between sleeps. The check
            // covers only data following data, as the 8th and 9th packets of a section do.
            EXPECT_EQ(quiet, std::chrono::nanoseconds(0)) << "send " << i;
        }
    }
    ExpectPacketPacing(commands, image);
}

// The device that never gets the done command stays in its bootloader: the
// update has failed.
class DoneCommandLost : public LVantorMidiFirmwareUpdateTorvex {
public:
    // The test makes this object with new and not through Create, so the notification handler is
    // initialized here.
    DoneCommandLost() : LVantorMidiFirmwareUpdateTorvex(kPrefixA, kPrefixB) { InitializeNotificationHandler(); }

protected:
    // Fails the done command without passing it on, so it never reaches the device; other
    // messages, and those that do not decode, go out through the base class.
    KW::KWRESULT SendMessage(const KW::IArray<std::int8_t>& message) override
    {
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(message.GetData()), message.GetCount());
        KW::BootloaderCommandFrame frame;
        // The frame is looked at only after decoding has succeeded.
        if (KW::Succeeded(KW::DecodeBootloaderCommand(bytes, frame)) && frame.command == 0xC1)
            return KW::E_FAIL;
        return LVantorMidiFirmwareUpdateTorvex::SendMessage(message);
    }
};

TEST_F(BootloaderProtocolTest, ADoneCommandThatCannotBeSentFailsTheUpdate)
{
    StartBootloader({});
    RunOptions options;
    options.protocol = new DoneCommandLost();
    EXPECT_EQ(RunUpdate(SampleImage(2, 2, 2000), options), KW::E_FAIL);
    // Both verifications were asked for, which places the failure at the done command and not
    // earlier.
    EXPECT_EQ(CountCommands(commands, 0xC8), 2u) << "every region was written and verified";
    EXPECT_EQ(CountCommands(commands, 0xC1), 0u);
    for (double fraction : recorder->fractions)
        EXPECT_LT(fraction, 1.0);
}

// Counts the captured messages from one port, as they reach the process.
class CaptureProbe : public KW::LNotificationClient {
public:
    explicit CaptureProbe(std::u16string port) : mPort(std::move(port)) {}
    void ReceiveNotification(KW::NotificationDistributorRCPtr, KW::ConstNotificationRCPtr notification) override
    {
        if (const auto* data = notification->GetPayloadAs<KW::LMidiCaptureNotificationData>())
            if (data->GetPortName() == mPort.c_str())
                ++count;
    }
    // Atomic, so that the count can be raised on one thread and read on another.
    std::atomic<int> count{0};

private:
    std::u16string mPort;
};

// Answers that are not the device's: from the device with prefix words that
// are not its own, or well formed and right from another port the process
// listens to. Neither acknowledges the first data packet, whose region is
// therefore written again.
struct ForeignCase {
    const char* name;
    std::vector<std::string> faults;
    bool fromAnotherPort;
};

void PrintTo(const ForeignCase& value, std::ostream* out)
{
    *out << value.name;
}

class BootloaderProtocolForeignAnswerTest : public BootloaderProtocolTest,
                                            public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(BootloaderProtocolForeignAnswerTest, AcknowledgesNothing)
{
    const ForeignCase& c = GetParam();
    const std::vector<uint8_t> image = SampleImage(2, 2, 2000);
    // Made in a lambda called on the spot, so that the index can be const although ValidateImage
    // fills it.
    const KW::VantorImageIndex index = [&] {
        KW::VantorImageIndex made;
        made.ValidateImage(image);
        return made;
    }();
    // The answer the first acknowledged packet waits for.
    KW::BootloaderAnswerFields answer;
    answer.code = 0x81;
    answer.valueWidth = KW::BootloaderAnswerFields::ValueWidth::UInt32;
    // The checksum covers only the eighth packet of the first section: bytes 1680 to 1919 of its
    // 2000.
    answer.value = KW::ComputeCrc32(index.Regions()[0].sections[0].Data().subspan(7 * 240, 240));
    std::vector<uint8_t> rightAnswer;
    KW::BuildBootloaderAnswerSysEx(rightAnswer, kPrefixA, kPrefixB, answer);

    // The second device is published in the simulator's own port folder, so this process sees both
    // devices side by side.
    const Platform::VirtualMidiFolder folder(simulator.PortFolder());
    Platform::VirtualMidiDevice other("Another Synth", nullptr, folder);
    ASSERT_EQ(other.Publish(), Platform::MidiResult::Ok);
    StartBootloader(c.faults);
    KW::LMidiCommInterface::Port otherInput;
    ASSERT_GE(comm->OpenCapturePort(u"Another Synth", otherInput, KW::LMidiCommInterface::Ambiguity::Refuse), 0);
    const KW::RCPtr<CaptureProbe> probe(new CaptureProbe(u"Another Synth"));
    // Registered with the MIDI interface itself, not the main queue, which is drained only after
    // the update.
    probe->RegisterWithDistributor(comm, u"NID_MIDI_DATA_CAPTURED");

    std::thread answerer([&] {
        // Sent only once the device has logged the packet that wants an acknowledgement, so it
        // falls into the protocol's wait. In the other case the thread ends at once.
        if (c.fromAnotherPort && simulator.WaitForLog("data with acknowledgement"))
            other.Send(rightAnswer);
    });
    const KW::KWRESULT result = RunUpdate(image);
    answerer.join();
    probe->UnregisterFromAllDistributors();
    otherInput = nullptr;

    EXPECT_EQ(result, KW::S_OK);
    EXPECT_EQ(ReadBytes(simulator.FlashPath()), ImageDataInAddressOrder(image));
    // Two regions and one repeat: had the foreign answer been accepted, there would be 2.
    EXPECT_EQ(CountCommands(commands, 0xC4), 3u) << "region 0 was written again";
    if (c.fromAnotherPort) {
        // Without this, an answer that got lost on its way would pass for one that was ignored.
        EXPECT_EQ(probe->count.load(), 1) << "the other port's answer reached the process";
    }
}

// In the second case the device keeps silent on its first acknowledgement, so the only right
// answer comes from the wrong port.
INSTANTIATE_TEST_SUITE_P(Answers, BootloaderProtocolForeignAnswerTest,
                         ::testing::Values(ForeignCase{"ForeignPrefixWords", {"foreign-prefix@ack:1"}, false},
                                           ForeignCase{"FromAnotherPort", {"no-answer@ack:1"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
