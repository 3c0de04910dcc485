// The engine's update worker against the simulated device in its
// bootloader: completion, abort between packets, shutdown during an update,
// file failures and refused starts. Each test finds the device anew.

#include "Support/TorvexTestSupport.h"

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/Utilities/Storage/Array.h"
#include "Panel/Engine/DeviceDefinition.h"
#include "Panel/Engine/LFirmwareUpdateCompletedNotificationData.h"
#include "Panel/Engine/LFirmwareUpdateProgressNotificationData.h"
#include "Panel/Engine/LUpdateEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace TorvexTest;
using KW::DeviceState;
using KW::UpdateResult;

// The engine given the image at imagePath and the TORVEX's definition, all
// four of its ports named "Vantor TORVEX".
::testing::AssertionResult TakesImageAndDefinition(KW::LUpdateEngine& engine, const std::string& imagePath)
{
    KW::WideString path;
    path.AssignNarrow(imagePath.c_str());
    if (engine.SetFirmwareFile(path) != KW::S_OK)
        return ::testing::AssertionFailure() << "the engine refused the image " << imagePath;
    KW::DeviceDefinition definition;
    definition.mNormalCapturePortName = u"Vantor TORVEX";
    definition.mBootloaderCapturePortName = u"Vantor TORVEX";
    definition.mNormalRenderPortName = u"Vantor TORVEX";
    definition.mBootloaderRenderPortName = u"Vantor TORVEX";
    KW::Array<KW::DeviceDefinition> definitions{definition};
    if (engine.SetDeviceDefinitions(definitions) != KW::S_OK)
        return ::testing::AssertionFailure() << "the engine refused the device definition";
    return ::testing::AssertionSuccess();
}

class UpdateRecorder : public KW::LNotificationClient {
public:
    void ReceiveNotification(KW::NotificationDistributorRCPtr, KW::ConstNotificationRCPtr notification) override
    {
        if (const auto* done = notification->GetPayloadAs<KW::LFirmwareUpdateCompletedNotificationData>())
            completions.push_back(done->mSuccess);
        if (const auto* progress = notification->GetPayloadAs<KW::LFirmwareUpdateProgressNotificationData>())
            fractions.push_back(progress->mFractionDone);
    }
    std::vector<bool> completions;
    std::vector<double> fractions;
};

class UpdateWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("KW_VIRTUAL_MIDI_DIR", simulator.PortFolder().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", temp.Path("config").c_str(), 1);
        imagePath = temp.Path("UpdateImage.kfw");
        image = SampleImage(4, 4, 4000);
        WriteBytes(imagePath, image);
        recorder = new UpdateRecorder;
        recorder->RegisterWithDistributor(KW::GetMainNotificationQueue(), u"NID_FIRMWARE_UPDATE_COMPLETED");
        recorder->RegisterWithDistributor(KW::GetMainNotificationQueue(), u"NID_FIRMWARE_UPDATE_PROGRESS");

        // The device holds its acknowledgements until a test releases them,
        // so a test acts while the update is in its data transfer.
        ASSERT_TRUE(simulator.Start({"--mode", "bootloader", "--fault", "hold@ack"}));
        engine = MakeEngine();
        engine->SetNotificationsEnabled(true);
        ASSERT_EQ(engine->Initialize(u""), KW::S_OK);
        ASSERT_TRUE(TakesImageAndDefinition(*engine, imagePath));
        engine->ScanForDevices();
        ASSERT_EQ(engine->GetDeviceState(), DeviceState::DeviceInUpdateMode);
    }

    virtual KW::RCPtr<KW::LUpdateEngine> MakeEngine() { return KW::LUpdateEngine::Create(); }

    void TearDown() override
    {
        if (engine)
            engine->Shutdown();
        engine = nullptr;
        Deliver();
        recorder->UnregisterFromAllDistributors();
    }

    void Deliver()
    {
        const auto& queue = KW::GetMainNotificationQueue();
        while (queue->GetQueuedCount() != 0)
            queue->DispatchQueuedNotifications(false);
    }

    size_t DataPacketsReceived() const
    {
        const std::vector<ReceivedCommand> commands = ReceivedCommands(ReadText(simulator.LogPath()));
        return CountCommands(commands, 0xC6) + CountCommands(commands, 0xC7);
    }

    TempFolder temp;
    Simulator simulator{temp};
    std::string imagePath;
    std::vector<uint8_t> image;
    KW::RCPtr<UpdateRecorder> recorder;
    KW::RCPtr<KW::LUpdateEngine> engine;
};

TEST_F(UpdateWorkerTest, ACompletedUpdateIsDoneWithOneCompletion)
{
    ASSERT_TRUE(simulator.Release());
    ASSERT_EQ(engine->StartUpdate(), KW::S_OK);
    EXPECT_EQ(engine->WaitForUpdate(60000), KW::S_OK);
    EXPECT_EQ(engine->GetUpdateResult(false), UpdateResult::Done);
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::Updating);
    Deliver();
    EXPECT_EQ(recorder->completions, std::vector<bool>{true});
    ASSERT_FALSE(recorder->fractions.empty());
    EXPECT_DOUBLE_EQ(recorder->fractions.back(), 1.0);
    ASSERT_TRUE(simulator.WaitForLog("flash written"));
    EXPECT_EQ(ReadBytes(simulator.FlashPath()), ImageDataInAddressOrder(image));
}

TEST_F(UpdateWorkerTest, AnAbortStopsBetweenPacketsAndEndsAborted)
{
    ASSERT_EQ(engine->StartUpdate(), KW::S_OK);
    ASSERT_TRUE(simulator.WaitForHold());
    EXPECT_EQ(engine->AbortUpdate(), KW::S_OK);
    ASSERT_TRUE(simulator.Release());
    EXPECT_EQ(engine->WaitForUpdate(10000), KW::S_OK);
    EXPECT_EQ(engine->GetUpdateResult(false), UpdateResult::Aborted);
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceInUpdateMode);
    Deliver();
    EXPECT_EQ(recorder->completions, std::vector<bool>{false});
    ASSERT_TRUE(simulator.Sync());
    const std::vector<ReceivedCommand> commands = ReceivedCommands(ReadText(simulator.LogPath()));
    EXPECT_EQ(CountCommands(commands, 0xC1), 0u);
    EXPECT_LT(CountCommands(commands, 0xC8), 4u) << "the abort came before the last region";
}

TEST_F(UpdateWorkerTest, ShutdownStopsTheWorkerBeforeItReturns)
{
    ASSERT_EQ(engine->StartUpdate(), KW::S_OK);
    ASSERT_TRUE(simulator.WaitForHold());
    // The worker stops once the exchange under way ends: here its wait for
    // the held answer.
    engine->Shutdown();
    ASSERT_TRUE(simulator.Sync());
    const size_t packets = DataPacketsReceived();
    ASSERT_TRUE(simulator.Sync());
    EXPECT_EQ(DataPacketsReceived(), packets) << "nothing is sent once shutdown has returned";
    EXPECT_EQ(CountCommands(ReceivedCommands(ReadText(simulator.LogPath())), 0xC1), 0u);
    EXPECT_NE(engine->GetUpdateResult(false), UpdateResult::Running);
}

// The worker takes the bytes StartUpdate checked; an engine that hands it
// none stands for a file failure on the worker's side.
class EngineWithoutImage : public KW::LUpdateEngine {
protected:
    std::shared_ptr<const std::vector<std::uint8_t>> TakeUpdateImage() override { return nullptr; }
};

class UpdateWorkerWithoutImageTest : public UpdateWorkerTest {
protected:
    KW::RCPtr<KW::LUpdateEngine> MakeEngine() override { return KW::RCPtr<KW::LUpdateEngine>(new EngineWithoutImage()); }
};

TEST_F(UpdateWorkerWithoutImageTest, NoImageIsAFileFailureWithNothingSent)
{
    ASSERT_EQ(engine->StartUpdate(), KW::S_OK);
    EXPECT_EQ(engine->WaitForUpdate(10000), KW::S_OK);
    EXPECT_EQ(engine->GetUpdateResult(false), UpdateResult::Failed);
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceAccessFailure);
    Deliver();
    EXPECT_EQ(recorder->completions, std::vector<bool>{false});
    ASSERT_TRUE(simulator.Sync());
    EXPECT_TRUE(ReceivedCommands(ReadText(simulator.LogPath())).empty());
}

// The file is read and checked again when the update starts: a file gone,
// spoiled or swapped for another model's since it was set starts nothing.
TEST_F(UpdateWorkerTest, StartUpdateRefusesAFileThatIsNoLongerUsable)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes; // empty: the file is removed
        KW::FirmwareFileState state;
    };
    const Case cases[] = {
        {"removed", {}, KW::FirmwareFileState::FileMissing},
        {"not an image", std::vector<uint8_t>(500, 0x11), KW::FirmwareFileState::FileInvalid},
        {"another model's", SampleImage(2, 1, 500, 0x0A0B0C0D), KW::FirmwareFileState::FileInvalid},
    };
    for (const Case& c : cases) {
        if (c.bytes.empty())
            std::filesystem::remove(imagePath);
        else
            WriteBytes(imagePath, c.bytes);
        EXPECT_EQ(engine->StartUpdate(), KW::E_FAIL) << c.name;
        EXPECT_EQ(engine->GetFirmwareFileState(), c.state) << c.name;
        EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceInUpdateMode) << c.name;
        EXPECT_EQ(engine->GetUpdateResult(false), UpdateResult::Idle) << c.name;
    }
    ASSERT_TRUE(simulator.Sync());
    EXPECT_TRUE(ReceivedCommands(ReadText(simulator.LogPath())).empty()) << "not even the hello";
}

TEST_F(UpdateWorkerTest, ARefusedStartLeavesTheEngineAsItWas)
{
    // A stopped worker refuses every trigger.
    engine->Shutdown();
    EXPECT_EQ(engine->StartUpdate(), KW::E_FAIL);
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceInUpdateMode);
    EXPECT_EQ(engine->GetUpdateResult(false), UpdateResult::Idle);
    EXPECT_EQ(engine->WaitForUpdate(0), KW::S_OK) << "nothing waits for an update that never started";
}

// The device that was found and chosen goes away, and another device whose
// port names hold the definition's name takes its place: neither the
// request for update mode nor any bootloader command reaches that one.
struct VanishedCase {
    const char* name;
    const char* mode;     // the chosen device's, as the scan finds it
    bool restartFirst;    // asked into its bootloader and found there by a rescan
    bool requestUpdate;   // the request for update mode, else the update
};

// The engine with the definition's names, and two devices on one port folder.
class EngineTwoDevicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("KW_VIRTUAL_MIDI_DIR", chosen.PortFolder().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", temp.Path("config").c_str(), 1);
        imagePath = temp.Path("UpdateImage.kfw");
        WriteBytes(imagePath, SampleImage(2, 2, 2000));
        engine = KW::LUpdateEngine::Create();
        ASSERT_EQ(engine->Initialize(u""), KW::S_OK);
        ASSERT_TRUE(TakesImageAndDefinition(*engine, imagePath));
    }

    void TearDown() override
    {
        if (engine)
            engine->Shutdown();
        engine = nullptr;
        const auto& queue = KW::GetMainNotificationQueue();
        while (queue->GetQueuedCount() != 0)
            queue->DispatchQueuedNotifications(false);
    }

    // Rescans, as the caller does after the request, until the bootloader
    // has answered.
    bool RescanUntilInUpdateMode()
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (engine->GetDeviceState() != DeviceState::DeviceInUpdateMode) {
            if (std::chrono::steady_clock::now() > deadline || KW::Failed(engine->Rescan()))
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    TempFolder temp;
    Simulator chosen{temp};
    Simulator other{temp, "other"};
    std::string imagePath;
    KW::RCPtr<KW::LUpdateEngine> engine;
};

class EngineChosenDeviceGoneTest : public EngineTwoDevicesTest, public ::testing::WithParamInterface<VanishedCase> {};

TEST_P(EngineChosenDeviceGoneTest, NothingReachesAnotherDeviceOfTheSameName)
{
    const VanishedCase& c = GetParam();
    ASSERT_TRUE(chosen.Start({"--mode", c.mode}));
    engine->ScanForDevices();
    if (c.restartFirst) {
        ASSERT_EQ(engine->GetDeviceState(), DeviceState::DeviceInNormalMode);
        ASSERT_TRUE(KW::Succeeded(engine->RequestUpdateMode()));
        // A rescan during the restart would wait out its answers.
        ASSERT_TRUE(chosen.WaitForLog("ports published again: bootloader"));
        ASSERT_TRUE(RescanUntilInUpdateMode());
    }
    const DeviceState found = engine->GetDeviceState();
    ASSERT_EQ(found, c.requestUpdate ? DeviceState::DeviceInNormalMode : DeviceState::DeviceInUpdateMode);

    // Gone between its answer and the exchange that follows; another
    // device, whose port names hold the definition's name, is there.
    chosen.Stop();
    ASSERT_TRUE(other.Start({"--name", "B Vantor TORVEX", "--mode", c.requestUpdate ? "normal" : "bootloader"}));

    if (c.requestUpdate) {
        EXPECT_TRUE(KW::Failed(engine->RequestUpdateMode()));
        EXPECT_EQ(engine->GetDeviceState(), DeviceState::DeviceAccessFailure);
    } else {
        ASSERT_EQ(engine->StartUpdate(), KW::S_OK);
        EXPECT_EQ(engine->WaitForUpdate(60000), KW::S_OK);
        EXPECT_EQ(engine->GetUpdateResult(false), UpdateResult::Failed);
        EXPECT_EQ(engine->GetUpdateFailure(), "the device's bootloader ports could not be opened");
    }
    ASSERT_TRUE(other.Sync());
    const std::string log = ReadText(other.LogPath());
    EXPECT_EQ(log.find(" rx enter update mode"), std::string::npos) << log;
    EXPECT_TRUE(ReceivedCommands(log).empty()) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EngineChosenDeviceGoneTest,
    ::testing::Values(VanishedCase{"FoundInItsBootloader", "bootloader", false, false},
                      VanishedCase{"FoundRunningItsFirmware", "normal", false, true},
                      VanishedCase{"FoundInItsBootloaderAfterTheRequest", "normal", true, false}),
    [](const ::testing::TestParamInfo<VanishedCase>& info) { return std::string(info.param.name); });

// The chosen device, asked to restart into its bootloader, stays away, and
// another device's bootloader, plugged in meanwhile, answers: of another
// model on ports whose names hold the definition's name or on the chosen
// one's own, or of the same model on ports of other names. The rescans do not take it for
// the chosen one, so the wait for update mode goes on and it gets no
// bootloader command. The chosen one back in its bootloader beside it is
// the one updated.
struct RestartCase {
    const char* name;
    std::vector<std::string> other;
    // The other takes the chosen one's port names, so it can start only
    // once they have gone in the restart.
    bool takesTheNames;
    bool chosenComesBack;
};

void PrintTo(const RestartCase& value, std::ostream* out)
{
    *out << value.name;
}

class EngineRestartingDeviceTest : public EngineTwoDevicesTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(EngineRestartingDeviceTest, AnotherBootloaderAnsweringMeanwhileIsNotWritten)
{
    const RestartCase& c = GetParam();
    constexpr int kAwayMs = 600000;
    ASSERT_TRUE(chosen.Start({"--mode", "normal"}, c.chosenComesBack ? 300 : kAwayMs));
    engine->ScanForDevices();
    ASSERT_EQ(engine->GetDeviceState(), DeviceState::DeviceInNormalMode);
    ASSERT_TRUE(KW::Succeeded(engine->RequestUpdateMode()));
    ASSERT_TRUE(chosen.WaitForLog("restarting into the bootloader"));
    // Plugged in once the chosen one was asked to restart: a device found
    // beside it by the scan would have made two, and nothing chosen.
    ASSERT_TRUE(other.Start(c.other)) << ReadText(other.LogPath());

    if (c.chosenComesBack) {
        ASSERT_TRUE(chosen.WaitForLog("ports published again: bootloader"));
        ASSERT_TRUE(RescanUntilInUpdateMode());
    } else {
        // Rounds of the wait for update mode while only the other answers.
        for (int round = 0; round < 4; ++round) {
            ASSERT_EQ(engine->Rescan(), KW::S_OK);
            EXPECT_EQ(engine->GetDeviceState(), DeviceState::TransitioningToUpdateMode) << "round " << round;
        }
    }
    // As the caller goes on once the device is in update mode.
    if (engine->GetDeviceState() == DeviceState::DeviceInUpdateMode) {
        ASSERT_EQ(engine->StartUpdate(), KW::S_OK);
        EXPECT_EQ(engine->WaitForUpdate(60000), KW::S_OK);
    }
    EXPECT_EQ(engine->GetUpdateResult(false) == UpdateResult::Done, c.chosenComesBack);
    if (c.chosenComesBack) {
        ASSERT_TRUE(chosen.WaitForLog("flash written"));
    }
    ASSERT_TRUE(other.Sync());
    const std::string log = ReadText(other.LogPath());
    EXPECT_TRUE(ReceivedCommands(log).empty()) << log;
    if (c.takesTheNames) {
        EXPECT_NE(log.find("rx version request"), std::string::npos)
            << "the other device was asked, and answered, on the chosen one's ports\n" << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EngineRestartingDeviceTest,
    ::testing::Values(
        RestartCase{"OfAnotherModelOnPortsHoldingTheName",
                    {"--name", "B Vantor TORVEX", "--mode", "bootloader", "--prefix-b",
                     "0x00030001"},
                    false,
                    false},
        RestartCase{"OfTheSameModelOnPortsOfOtherNames", {"--name", "B Vantor TORVEX", "--mode", "bootloader"}, false,
                    false},
        RestartCase{"OfAnotherModelOnTheChosenPortNames",
                    {"--mode", "bootloader", "--prefix-b", "0x00030001"},
                    true,
                    false},
        RestartCase{"TheChosenBackBesideAnotherModel",
                    {"--name", "B Vantor TORVEX", "--mode", "bootloader", "--prefix-b",
                     "0x00030001"},
                    false,
                    true}),
    [](const ::testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.name); });

// The raw transfers, given the definition's name, go to the port the
// selected device answered on, or to none.
class RawTransferToAGoneDeviceTest : public EngineChosenDeviceGoneTest {};

TEST_F(RawTransferToAGoneDeviceTest, ReachesNoOtherDeviceOfTheSameName)
{
    ASSERT_TRUE(chosen.Start({"--mode", "bootloader"}));
    engine->ScanForDevices();
    ASSERT_EQ(engine->GetDeviceState(), DeviceState::DeviceInUpdateMode);
    std::uint32_t prefixA = 0;
    std::uint32_t prefixB = 0;
    ASSERT_EQ(engine->GetDevicePrefixA(prefixA), KW::S_OK);
    ASSERT_EQ(engine->GetDevicePrefixB(prefixB), KW::S_OK);
    chosen.Stop();
    ASSERT_TRUE(other.Start({"--name", "B Vantor TORVEX", "--mode", "bootloader"}));

    std::vector<uint8_t> hello;
    KW::BuildBootloaderHelloSysEx(hello, prefixA, prefixB);
    KW::Array<std::int8_t> bytes;
    for (uint8_t byte : hello)
        bytes.Insert(bytes.GetCount(), static_cast<std::int8_t>(byte));
    EXPECT_EQ(engine->SendDataInChunks(bytes, u"Vantor TORVEX"), KW::E_FAIL);
    EXPECT_EQ(engine->SendSysExStream(bytes, u"Vantor TORVEX"), KW::E_FAIL);
    ASSERT_TRUE(other.Sync());
    const std::string log = ReadText(other.LogPath());
    EXPECT_TRUE(ReceivedCommands(log).empty()) << log;
}

} // namespace
