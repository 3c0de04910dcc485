// The bootloader protocol object against the simulated device in its
// bootloader, over virtual MIDI ports: each test runs the simulator in a
// folder of its own, says hello as the engine does, and runs one update.

#include "Support/TorvexTestSupport.h"

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Midi/LWinmmMidiComm.h"
#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/Utilities/Storage/Array.h"
#include "Panel/Engine/LFirmwareUpdateProgressNotificationData.h"
#include "Panel/Engine/LVantorMidiFirmwareUpdateTorvex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace TorvexTest;
using KW::LVantorMidiFirmwareUpdateTorvex;

class ProgressRecorder : public KW::LNotificationClient {
public:
    void ReceiveNotification(KW::NotificationDistributorRCPtr, KW::ConstNotificationRCPtr notification) override
    {
        if (const auto* progress = notification->GetPayloadAs<KW::LFirmwareUpdateProgressNotificationData>())
            fractions.push_back(progress->mFractionDone);
    }
    std::vector<double> fractions;
};

class BootloaderProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("KW_VIRTUAL_MIDI_DIR", simulator.PortFolder().c_str(), 1);
        recorder = new ProgressRecorder;
        recorder->RegisterWithDistributor(KW::GetMainNotificationQueue(), u"NID_FIRMWARE_UPDATE_PROGRESS");
    }

    void TearDown() override
    {
        recorder->UnregisterFromAllDistributors();
        simulator.Stop();
    }

    // Starts the bootloader with the faults and greets it as the engine does.
    void StartBootloader(std::vector<std::string> faults)
    {
        std::vector<std::string> options = {"--mode", "bootloader"};
        for (const std::string& fault : faults) {
            options.push_back("--fault");
            options.push_back(fault);
        }
        ASSERT_TRUE(simulator.Start(options));
        comm = KW::GetMidiComm();
        ASSERT_TRUE(comm);
        KW::LMidiCommInterface::Port render;
        ASSERT_GE(comm->OpenRenderPort(u"Vantor TORVEX", render, KW::LMidiCommInterface::Ambiguity::TakeFirst), 0);
        std::vector<uint8_t> hello;
        KW::BuildBootloaderHelloSysEx(hello, kPrefixA, kPrefixB);
        KW::Array<std::int8_t> bytes;
        for (uint8_t byte : hello)
            bytes.Insert(bytes.GetCount(), static_cast<std::int8_t>(byte));
        ASSERT_GT(comm->SendByteArray(render, bytes), 0);
        ASSERT_TRUE(simulator.WaitForLog("rx hello"));
    }

    KW::KWRESULT RunUpdate(const std::vector<uint8_t>& image, const std::atomic<bool>* abortFlag = nullptr)
    {
        KW::RCPtr<LVantorMidiFirmwareUpdateTorvex> protocol;
        LVantorMidiFirmwareUpdateTorvex::Create(protocol, kPrefixA, kPrefixB);
        protocol->SetAbortFlag(abortFlag);
        const KW::KWRESULT result = protocol->PerformUpdate(image, u"Vantor TORVEX", u"Vantor TORVEX");
        protocol = nullptr;
        const auto& queue = KW::GetMainNotificationQueue();
        while (queue->GetQueuedCount() != 0)
            queue->DispatchQueuedNotifications(false);
        // Lets the device's last answers and log lines arrive.
        std::this_thread::sleep_for(100ms);
        commands = ReceivedCommands(ReadText(simulator.LogPath()));
        return result;
    }

    TempFolder temp;
    Simulator simulator{temp};
    KW::RCPtr<KW::LMidiCommInterface> comm;
    KW::RCPtr<ProgressRecorder> recorder;
    std::vector<ReceivedCommand> commands;
};

TEST_F(BootloaderProtocolTest, WritesTheWholeImageWithEveryEighthPacketAcknowledged)
{
    StartBootloader({});
    const std::vector<uint8_t> image = SampleImage(2, 2, 2000);
    ASSERT_EQ(RunUpdate(image), KW::S_OK);

    EXPECT_EQ(ReadBytes(simulator.FlashPath()), ImageDataInAddressOrder(image));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().command, 0xC1);
    EXPECT_EQ(CountCommands(commands, 0xC1), 1u);

    ExpectPacketPacing(commands, image);

    ASSERT_FALSE(recorder->fractions.empty());
    for (size_t i = 1; i < recorder->fractions.size(); ++i)
        EXPECT_GE(recorder->fractions[i], recorder->fractions[i - 1]);
    EXPECT_DOUBLE_EQ(recorder->fractions.back(), 1.0);
}

TEST_F(BootloaderProtocolTest, RefusesAnImageForAnotherModelBeforeSendingAnything)
{
    StartBootloader({});
    EXPECT_EQ(RunUpdate(SampleImage(2, 1, 500, 0x0A0B0C0D)), KW::E_FAIL);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].command, 0xC0);
}

// Faults after which the update must fail without the done command.
struct FailingCase {
    const char* name;
    std::vector<std::string> faults;
};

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
    for (double fraction : recorder->fractions)
        EXPECT_LT(fraction, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Faults, BootloaderProtocolFaultTest,
                         ::testing::Values(FailingCase{"RegionAnswerForAnotherRegion", {"wrong-region-index"}},
                                           FailingCase{"RegionAnswerWithAnotherKey", {"wrong-key"}},
                                           FailingCase{"NegativeRegionAnswer", {"negative@select"}},
                                           FailingCase{"WrongAcknowledgement", {"wrong-crc@ack"}},
                                           FailingCase{"NegativeAcknowledgement", {"negative@ack"}},
                                           FailingCase{"WrongVerification", {"wrong-verify@verify"}},
                                           FailingCase{"NoStartAnswer", {"no-answer@start"}}),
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
    EXPECT_EQ(CountCommands(commands, 0xC8), 2u);
}

TEST_F(BootloaderProtocolTest, AnAbortStopsBetweenPacketsWithoutTheDoneCommand)
{
    StartBootloader({});
    std::atomic<bool> abort{false};
    std::thread aborter([&] {
        simulator.WaitForLog("data with acknowledgement");
        abort = true;
    });
    const KW::KWRESULT result = RunUpdate(SampleImage(4, 4, 4000), &abort);
    aborter.join();
    EXPECT_EQ(result, KW::E_ABORT);
    EXPECT_EQ(CountCommands(commands, 0xC1), 0u);
    EXPECT_EQ(CountCommands(commands, 0xC8), 0u);
}

} // namespace
