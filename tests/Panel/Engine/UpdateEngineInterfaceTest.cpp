// The engine's states and firmware file without MIDI: a stand-in engine
// whose found devices the test sets.

#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "Panel/Engine/DeviceDefinitionEx.h"
#include "Panel/Engine/LUpdateEngineInterface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using KW::DeviceState;
using KW::FirmwareFileState;
using KW::UpdateResult;
using KW::VersionNumber;
using KW::WideString;

class StandInEngine : public KW::LUpdateEngineInterface {
public:
    KW::KWRESULT ProbeDevices() override { return KW::S_OK; }
    KW::KWRESULT GetFoundDeviceDefinitions(KW::Array<KW::DeviceDefinition>&) const override { return KW::S_OK; }
    std::uint32_t GetFoundDeviceCount() const override { return static_cast<std::uint32_t>(found.size()); }
    KW::KWRESULT GetFoundDeviceVersion(std::uint32_t index, VersionNumber& version) const override
    {
        if (index >= found.size())
            return KW::E_FAIL;
        version = found[index].mVersion;
        return KW::S_OK;
    }
    KW::KWRESULT Rescan() override { return KW::S_OK; }
    KW::KWRESULT EnterUpdateMode() override { return KW::S_OK; }
    KW::KWRESULT AbortUpdate() override { return KW::S_OK; }
    bool IsFoundDeviceInUpdateMode(std::uint32_t index) const override
    {
        return index < found.size() && found[index].mInUpdateMode;
    }
    KW::KWRESULT GetFoundDeviceStatus(std::uint32_t index, std::int32_t& status) const override
    {
        status = index < found.size() ? found[index].mStatus : 0;
        return index < found.size() ? KW::S_OK : KW::E_FAIL;
    }
    KW::KWRESULT RunUpdate() override { return KW::S_OK; }

    void SetResult(UpdateResult result) { mUpdateResult = result; }

    std::vector<KW::DeviceDefinitionEx> found;
};

class UpdateEngineInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFolder = std::filesystem::temp_directory_path() / ("engine-interface-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
        engine = new StandInEngine();
    }

    void TearDown() override
    {
        engine = nullptr;
        KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);
        std::filesystem::remove_all(mFolder);
    }

    WideString MakeFile(const std::string& name)
    {
        const std::filesystem::path path = mFolder / name;
        std::ofstream(path) << "image";
        return KW::NarrowString(path.string().c_str()).ToWide();
    }

    // One device found in normal mode with that version, and selected.
    void SelectDeviceWithVersion(const VersionNumber& version)
    {
        KW::DeviceDefinitionEx device;
        device.mVersion = version;
        engine->found = {device};
        ASSERT_EQ(engine->SetDeviceDefinitions({}), KW::S_OK);
        ASSERT_EQ(engine->ScanForDevices(), KW::S_OK);
        ASSERT_EQ(engine->GetDeviceState(), DeviceState::DeviceInNormalMode);
    }

    std::filesystem::path mFolder;
    KW::RCPtr<StandInEngine> engine;
};

struct VersionCase {
    VersionNumber device;
    bool needed;
};

class IsUpdateNeededTest : public UpdateEngineInterfaceTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(IsUpdateNeededTest, ComparesTheFileWithTheDevicePartByPartAsNumbers)
{
    ASSERT_EQ(engine->SetFirmwareFile(MakeFile("image.kfw")), KW::S_OK);
    SelectDeviceWithVersion(GetParam().device);
    EXPECT_EQ(engine->IsUpdateNeeded(), GetParam().needed);
}

INSTANTIATE_TEST_SUITE_P(AgainstFile1_3_0_13, IsUpdateNeededTest,
                         ::testing::Values(VersionCase{{1, 3, 0, 12}, true}, VersionCase{{1, 3, 0, 13}, false},
                                           VersionCase{{2, 0, 0, 0}, false}, VersionCase{{1, 10, 0, 0}, false},
                                           VersionCase{{1, 2, 99, 99}, true}, VersionCase{{0, 0, 0, 0}, true}));

TEST_F(UpdateEngineInterfaceTest, NoUpdateIsNeededWithoutFileOrSelection)
{
    SelectDeviceWithVersion({1, 0, 0, 0});
    EXPECT_FALSE(engine->IsUpdateNeeded()) << "no firmware file";
    ASSERT_EQ(engine->SetFirmwareFile(MakeFile("image.kfw")), KW::S_OK);
    EXPECT_TRUE(engine->IsUpdateNeeded());
    engine->found.push_back(engine->found.front());
    ASSERT_EQ(engine->ScanForDevices(), KW::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), DeviceState::DevicesAvailableNoneSelected);
    EXPECT_FALSE(engine->IsUpdateNeeded()) << "nothing selected";
}

TEST_F(UpdateEngineInterfaceTest, AnExistingFileGetsTheFixedVersionAndAMissingOneKeepsThePrevious)
{
    ASSERT_EQ(engine->SetFirmwareFile(MakeFile("anything_V2_34.kfw")), KW::S_OK);
    EXPECT_EQ(engine->GetFirmwareFileState(), FirmwareFileState::FileFoundVersionKnown);
    WideString text;
    EXPECT_EQ(engine->GetFirmwareFileVersionText(text), KW::S_OK);
    EXPECT_EQ(text, u"1.3.0.13");

    EXPECT_EQ(engine->SetFirmwareFile(u"/no/such/file.kfw"), KW::E_FAIL);
    EXPECT_EQ(engine->GetFirmwareFileState(), FirmwareFileState::FileMissing);
    EXPECT_EQ(engine->GetFirmwareFileVersionText(text), KW::E_FAIL);
    EXPECT_EQ(text, u"N/A");
    VersionNumber version;
    EXPECT_EQ(engine->GetFirmwareFileVersion(version), KW::E_FAIL);
    EXPECT_EQ(version, VersionNumber(1, 3, 0, 13));
    EXPECT_EQ(engine->GetFirmwareFilePath(text), KW::S_OK);
    EXPECT_EQ(text, u"/no/such/file.kfw");
}

TEST_F(UpdateEngineInterfaceTest, AFinishedResultIsReadOnceWithReset)
{
    engine->SetResult(UpdateResult::Done);
    EXPECT_EQ(engine->GetUpdateResult(true), UpdateResult::Done);
    EXPECT_EQ(engine->GetUpdateResult(true), UpdateResult::Idle);
    engine->SetResult(UpdateResult::Running);
    EXPECT_EQ(engine->GetUpdateResult(true), UpdateResult::Running);
    EXPECT_EQ(engine->GetUpdateResult(false), UpdateResult::Running);
}

struct NameCase {
    const char* name;
    bool parsed;
    VersionNumber version;
};

class ParseVersionTextTest : public UpdateEngineInterfaceTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ParseVersionTextTest, ReadsTheVersionFromTheFileName)
{
    engine->SetFirmwareFile(KW::NarrowString(GetParam().name).ToWide());
    const VersionNumber before = VersionNumber(7, 7, 7, 7);
    engine->SetFirmwareFileVersion(before);

    EXPECT_EQ(engine->ParseVersionText(), GetParam().parsed);

    VersionNumber version;
    engine->GetFirmwareFileVersion(version);
    EXPECT_EQ(version, GetParam().parsed ? GetParam().version : before);
}

INSTANTIATE_TEST_SUITE_P(Names, ParseVersionTextTest,
                         ::testing::Values(NameCase{"C:\\fw\\torvex_v3_45.kfw", true, {3, 4, 5, 0}},
                                           NameCase{"/fw/torvex_V12_34.kfw", true, {12, 3, 4, 0}},
                                           NameCase{"/fw/torvex_v3_4.kfw", false, {}},
                                           NameCase{"/fw_V1_23/torvex.kfw", false, {}},
                                           NameCase{"/fw/torvex_vx_45.kfw", false, {}}));

TEST_F(UpdateEngineInterfaceTest, BusyStatesRefuseDefinitionsAndScans)
{
    for (const DeviceState busy :
         {DeviceState::Scanning, DeviceState::TransitioningToUpdateMode, DeviceState::Updating}) {
        engine->SetDeviceState(busy);
        EXPECT_EQ(engine->SetDeviceDefinitions({}), KW::E_FAIL);
        EXPECT_EQ(engine->ScanForDevices(), KW::E_FAIL);
        EXPECT_EQ(engine->SelectDevice(0), KW::E_FAIL);
        EXPECT_EQ(engine->GetDeviceState(), busy);
    }
}

} // namespace
