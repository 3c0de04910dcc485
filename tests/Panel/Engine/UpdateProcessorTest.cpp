// The update processor's exit codes, with an engine that stands in for the
// device: which devices the scan finds, whether the request for update mode
// goes out, and how the update ends. The real program against the simulated
// device is tested in tests/Panel/App.

#include "KWFramework/Application/ProcessExitCode.h"
#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "Panel/Engine/LUpdateProcessor.h"
#include "StandInEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using EngineTest::FoundDevice;
using EngineTest::StandInEngine;
using KW::UpdateResult;
using KW::VersionNumber;

enum class Image { Valid, Invalid, ForAnotherModel, Missing, Folder };

struct ExitCase {
    const char* name;
    std::vector<std::string> switches;
    std::vector<KW::DeviceDefinitionEx> found;
    Image image = Image::Valid;
    UpdateResult updateEnds = UpdateResult::Done;
    bool requestGoesOut = true;
    bool driverFails = false;
    int exitCode = 0;
    const char* reason = nullptr; // part of the "nothing was updated" line; nullptr: no such line
    bool quits = true;
};

void PrintTo(const ExitCase& value, std::ostream* out)
{
    *out << value.name;
}

const KW::DeviceDefinitionEx kNormalOld = FoundDevice({1, 3, 0, 12});
const KW::DeviceDefinitionEx kNormalSame = FoundDevice({1, 3, 0, 13});
const KW::DeviceDefinitionEx kBootloader = FoundDevice({0, 0, 0, 0}, true);

class UpdateProcessorExitTest : public ::testing::TestWithParam<ExitCase> {
protected:
    void SetUp() override
    {
        mFolder = std::filesystem::temp_directory_path() / ("update-processor-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
        KW::SetProcessExitCode(0);
    }

    void TearDown() override
    {
        KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);
        std::filesystem::remove_all(mFolder);
        KW::SetProcessExitCode(0);
    }

    std::filesystem::path mFolder;
};

TEST_P(UpdateProcessorExitTest, ChoosesTheExitCode)
{
    const ExitCase& c = GetParam();
    const std::filesystem::path image = mFolder / "image.kfw";
    switch (c.image) {
    case Image::Valid: EngineTest::WriteFile(image, EngineTest::SampleImage()); break;
    case Image::Invalid: EngineTest::WriteFile(image, {'n', 'o', 't'}); break;
    case Image::ForAnotherModel: EngineTest::WriteFile(image, EngineTest::SampleImage(0x0A0B0C0D)); break;
    case Image::Missing: break;
    case Image::Folder: std::filesystem::create_directory(image); break;
    }
    const KW::RCPtr<StandInEngine> engine(new StandInEngine());
    engine->found = c.found;
    engine->prefixKnown = !c.found.empty();
    engine->knownPrefixA = 0x00010203;
    engine->updateEnds = c.updateEnds;
    engine->requestGoesOut = c.requestGoesOut;
    engine->driverFails = c.driverFails;

    KW::StringArray arguments;
    for (const std::string& argument : c.switches)
        arguments.Insert(arguments.GetCount(), KW::NarrowString(argument.c_str()).ToWide());
    arguments.Insert(arguments.GetCount(),
                     KW::NarrowString(("-ABSOLUTE_FIRMWARE_FILE_PATH=" + image.string()).c_str()).ToWide());

    ::testing::internal::CaptureStderr();
    std::string errors;
    {
        const KW::RCPtr<KW::LUpdateProcessor> processor(new KW::LUpdateProcessor(engine));
        const KW::KWRESULT started = processor->Initialize(arguments);
        EXPECT_EQ(started == KW::KW_E_QUIT, c.quits) << std::hex << started;
        if (started != KW::KW_E_QUIT) {
            // As the application does before its window would open.
            engine->WaitForUpdate(10000);
            processor->SetExitCodeAfterWait();
        }
        errors = ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(KW::GetProcessExitCode(), c.exitCode);
    if (c.reason == nullptr) {
        EXPECT_EQ(errors.find("nothing was updated"), std::string::npos) << errors;
    } else {
        EXPECT_NE(errors.find("nothing was updated: "), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateProcessorExitTest,
    ::testing::Values(
        ExitCase{"SilentUpdateDone", {"-SILENT"}, {kBootloader}},
        ExitCase{"SilentUpdateFailed", {"-SILENT"}, {kBootloader}, Image::Valid, UpdateResult::Failed, true, false, 6},
        ExitCase{"SilentUpdateAborted", {"-SILENT"}, {kBootloader}, Image::Valid, UpdateResult::Aborted, true, false, 6},
        ExitCase{"SilentAsksForUpdateMode", {"-SILENT"}, {kNormalOld}},
        ExitCase{"SilentRequestNotSent", {"-SILENT"}, {kNormalOld}, Image::Valid, UpdateResult::Done, false, false, 9,
                 "the request to restart into the bootloader could not be sent"},
        ExitCase{"SilentNothingWanted", {"-SILENT"}, {kNormalSame}},
        ExitCase{"SilentIfNotNeededNothingWanted", {"-SILENT", "-SILENT_IF_UPDATE_NOT_NEEDED"}, {kNormalSame}},
        ExitCase{"SilentNoDevice", {"-SILENT"}, {}, Image::Valid, UpdateResult::Done, true, false, 9,
                 "no device was found", false},
        ExitCase{"SilentSeveralDevices", {"-SILENT"}, {kNormalOld, kNormalOld}, Image::Valid, UpdateResult::Done, true,
                 false, 9, "several devices were found", false},
        ExitCase{"SilentDriverCheckFailed", {"-SILENT"}, {kNormalOld}, Image::Valid, UpdateResult::Done, true, true, 9,
                 "the driver check failed", false},
        ExitCase{"SilentInvalidImage", {"-SILENT"}, {kBootloader}, Image::Invalid, UpdateResult::Done, true, false, 9,
                 "image.kfw\" is not a firmware image: its layout is wrong", false},
        ExitCase{"SilentImageForAnotherModel", {"-SILENT"}, {kBootloader}, Image::ForAnotherModel, UpdateResult::Done,
                 true, false, 9, "image.kfw\" holds no region for this device", false},
        ExitCase{"SilentMissingImage", {"-SILENT"}, {kNormalOld}, Image::Missing, UpdateResult::Done, true, false, 9,
                 "image.kfw\" is missing", false},
        ExitCase{"SilentImageIsAFolder", {"-SILENT"}, {kNormalOld}, Image::Folder, UpdateResult::Done, true, false, 9,
                 "image.kfw\" is a folder, not a regular file", false},
        ExitCase{"AutomaticUpdateFailed", {"-START_UPDATE_AUTOMATICALLY"}, {kBootloader}, Image::Valid,
                 UpdateResult::Failed, true, false, 6, nullptr, false},
        ExitCase{"AutomaticUpdateDone", {"-START_UPDATE_AUTOMATICALLY"}, {kBootloader}, Image::Valid,
                 UpdateResult::Done, true, false, 0, nullptr, false},
        ExitCase{"AutomaticNoDevice", {"-START_UPDATE_AUTOMATICALLY"}, {}, Image::Valid, UpdateResult::Done, true, false,
                 0, nullptr, false},
        ExitCase{"NoSwitches", {}, {kBootloader}, Image::Valid, UpdateResult::Failed, true, false, 0, nullptr, false},
        ExitCase{"StatusNeverNine", {"-RETURN_UPDATE_MODE_STATUS", "-SILENT"}, {}, Image::Valid, UpdateResult::Done,
                 true, false, 1},
        ExitCase{"StatusWithUnusableImage", {"-RETURN_UPDATE_MODE_STATUS", "-SILENT"}, {kNormalOld}, Image::Invalid,
                 UpdateResult::Done, true, false, 4},
        ExitCase{"StatusDriverCheckFailed", {"-RETURN_UPDATE_MODE_STATUS", "-SILENT"}, {kNormalOld}, Image::Valid,
                 UpdateResult::Done, true, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
