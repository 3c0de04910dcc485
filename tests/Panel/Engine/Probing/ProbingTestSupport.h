#pragma once

// What the engine's end-to-end tests share: a private folder for the virtual
// MIDI ports and the registry store, simulated devices run as child
// processes, and a recorder of the engine's notifications.

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Midi/LWinmmMidiComm.h"
#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "KWFramework/Notification/LNotificationClient.h"
#include "Panel/Engine/LDeviceStateChangeNotificationData.h"
#include "Panel/Engine/LUpdateEngine.h"
#include "Panel/Engine/UpdateEngineNotificationIds.h"
#include "Platform/System/RegistryStore.h"
#include "Support/ChildProgram.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ProbingTest {

using namespace std::chrono_literals;

inline const std::string kDeviceName = "Vantor TORVEX";

// One torvex-sim process on the test's port folder.
class SimulatedDevice {
public:
    SimulatedDevice(std::string folder, std::string name, std::vector<std::string> options)
        : mFolder(std::move(folder)), mName(std::move(name)), mOptions(std::move(options))
    {
    }

    // Starts it and waits for its ports.
    void Start()
    {
        const std::string ready = mFolder + "/" + mName + ".ready";
        std::vector<std::string> arguments = {KW_BIN_DIR "/torvex-sim", "--folder", mFolder, "--name", mName,
                                              "--ready-file", ready};
        arguments.insert(arguments.end(), mOptions.begin(), mOptions.end());
        ASSERT_EQ(mProgram.Start(std::move(arguments)), 0);
        ASSERT_TRUE(TestSupport::ChildProgram::WaitForFile(ready, 60s)) << "the simulator did not get ready";
    }

    // Ends it; its ports go with it, as when the device is unplugged.
    void Stop() { mProgram.Stop(); }

private:
    std::string mFolder;
    std::string mName;
    std::vector<std::string> mOptions;
    TestSupport::ChildProgram mProgram;
};

// Records the engine's notifications as the GUI thread's drain delivers them.
class NotificationRecorder : public KW::LNotificationClient {
public:
    struct StateChange {
        std::int32_t newState;
        std::int32_t oldState;
        bool operator==(const StateChange&) const = default;
    };

    void Listen()
    {
        const KW::RCPtr<KW::LNotificationCenter>& center = KW::GetMainNotificationQueue();
        RegisterWithDistributor(center, KW::kNidDeviceStateChange);
        RegisterWithDistributor(center, KW::kNidFirmwareFileStateChange);
    }

    void ReceiveNotification(KW::NotificationDistributorRCPtr, KW::ConstNotificationRCPtr notification) override
    {
        if (notification->GetId() != KW::InternNotificationId(KW::kNidDeviceStateChange))
            return;
        if (const auto* data = notification->GetPayloadAs<KW::LDeviceStateChangeNotificationData>())
            mDeviceStates.push_back({data->mNewState, data->mOldState});
    }

    // Delivers what is queued and hands over the device state changes so far.
    std::vector<StateChange> TakeDeviceStates()
    {
        KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);
        return std::exchange(mDeviceStates, {});
    }

private:
    std::vector<StateChange> mDeviceStates;
};

// Every test has its own port folder and registry store; the process-wide
// MIDI object is made anew over that folder.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mTemp = TestSupport::MakeTempFolder("engine-probing");
        ASSERT_FALSE(mTemp.empty());
        ::setenv("KW_VIRTUAL_MIDI_DIR", PortFolder().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (mTemp + "/config").c_str(), 1);
        KW::GetMainNotificationQueue();
        mThreadsBefore = ThreadCount();
        recorder = new NotificationRecorder();
        recorder->Listen();
        engine = KW::LUpdateEngine::Create();
        engine->SetNotificationsEnabled(true);
    }

    void TearDown() override
    {
        engine = nullptr;
        recorder->TakeDeviceStates();
        recorder->UnregisterFromAllDistributors();
        recorder = nullptr;
        devices.clear();
        KW::LWinmmMidiComm::ReleaseInstance();
        // A worker of the MIDI object may hold the engine's last reference
        // for a moment and release it, and the MIDI object with it, on its
        // own thread: the test ends once those threads have, so that none
        // runs on into the next test or the end of the program.
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (ThreadCount() > mThreadsBefore && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        std::error_code ignored;
        std::filesystem::remove_all(mTemp, ignored);
    }

    // The threads of this process now.
    static std::size_t ThreadCount()
    {
        std::size_t count = 0;
        std::error_code error;
        for (std::filesystem::directory_iterator entry("/proc/self/task", error), end; !error && entry != end;
             entry.increment(error))
            ++count;
        return count;
    }

    std::string PortFolder() const { return mTemp + "/ports"; }

    SimulatedDevice& StartDevice(const std::string& name, std::vector<std::string> options = {})
    {
        devices.push_back(std::make_unique<SimulatedDevice>(PortFolder(), name, std::move(options)));
        devices.back()->Start();
        return *devices.back();
    }

    static KW::DeviceDefinition Definition(const std::string& portName)
    {
        const KW::WideString name = KW::NarrowString(portName.c_str()).ToWide();
        KW::DeviceDefinition definition;
        definition.mNormalCapturePortName = name;
        definition.mBootloaderCapturePortName = name;
        definition.mNormalRenderPortName = name;
        definition.mBootloaderRenderPortName = name;
        return definition;
    }

    // Records a driver package of that version, as its installer would.
    static void RecordDriver(const std::string& displayVersion)
    {
        const std::string productCode = "{0A1B2C3D-0000-4000-8000-00000000D1D1}";
        const std::string driverKey = KW::WideString(KW::LUpdateEngine::kDriverPackageKey).ToNarrow().GetText() +
                                      std::string("\\") +
                                      KW::WideString(KW::LUpdateEngine::kDriverPackageId).ToNarrow().GetText();
        const std::string uninstallKey =
            KW::WideString(KW::LUpdateEngine::kUninstallKey).ToNarrow().GetText() + std::string("\\") + productCode;
        ASSERT_EQ(Platform::RegistryStore::SetValue(Platform::RegistryRoot::LocalMachine, driverKey, "ProductCode",
                                                    productCode),
                  0);
        if (!displayVersion.empty()) {
            ASSERT_EQ(Platform::RegistryStore::SetValue(Platform::RegistryRoot::LocalMachine, uninstallKey,
                                                        "DisplayVersion", displayVersion),
                      0);
        }
    }

    std::string mTemp;
    std::size_t mThreadsBefore = 0;
    KW::RCPtr<NotificationRecorder> recorder;
    KW::RCPtr<KW::LUpdateEngine> engine;
    std::vector<std::unique_ptr<SimulatedDevice>> devices;
};

} // namespace ProbingTest
