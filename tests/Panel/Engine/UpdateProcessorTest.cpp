// The update processor's exit codes, with an engine that stands in for the
// device: which devices the scan finds, whether the request for update mode
// goes out, and how the update ends. The real program against the simulated
// device is tested in tests/Panel/App.

#include "KWFramework/Application/ProcessExitCode.h"
#include "KWFramework/Application/StopRequest.h"
#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "KWFramework/Utilities/Storage/FileNameText.h"
#include "Panel/Engine/LUpdateProcessor.h"
#include "StandInEngine.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using EngineTest::FoundDevice;
using EngineTest::StandInEngine;
using KW::UpdateResult;
using KW::VersionNumber;

enum class Image { Valid, Invalid, ForAnotherModel, Missing, LinkToNothing, Folder };
// TRY AGAIN after the update, before the exit code is chosen: the processor
// runs its start-up again, which clears the engine's result; the driver
// check may fail that time (and leave a result of its own).
enum class TryAgain { No, Yes, WithDriverCheckFailing };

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
    TryAgain tryAgain = TryAgain::No;
    const char* driverProblem = ""; // why a failing driver check could not be made
};

void PrintTo(const ExitCase& value, std::ostream* out)
{
    *out << value.name;
}

// The waits for the device's restart without the time they take: a pause
// between two rounds moves the clock on at once; a pause while a rescan runs
// waits a moment in real time and leaves the clock, so that each rescan ends
// with its answer however busy the machine is.
KW::DeviceWait::Services InstantTime()
{
    const auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    return {[now](std::uint32_t milliseconds) {
                if (milliseconds == KW::DeviceWait::kPollMs)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                else
                    *now += std::chrono::milliseconds(milliseconds);
            },
            [now] { return *now; }};
}

const KW::DeviceDefinitionEx kNormalOld = FoundDevice({1, 3, 0, 12});
const KW::DeviceDefinitionEx kNormalSame = FoundDevice({1, 3, 0, 13});
const KW::DeviceDefinitionEx kBootloader = FoundDevice({0, 0, 0, 0}, true);

class UpdateProcessorExitTest : public ::testing::TestWithParam<ExitCase> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mMade.Path().empty());
        mFolder = mMade.Path();
        KW::SetProcessExitCode(0);
    }

    void TearDown() override
    {
        KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);
        KW::SetProcessExitCode(0);
    }

    TestSupport::TempFolder mMade{"update-processor"};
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
    case Image::LinkToNothing: std::filesystem::create_symlink(mFolder / "gone.kfw", image); break;
    case Image::Folder: std::filesystem::create_directory(image); break;
    }
    const KW::RCPtr<StandInEngine> engine(new StandInEngine());
    engine->found = c.found;
    engine->prefixKnown = !c.found.empty();
    engine->knownPrefixA = 0x00010203;
    engine->updateEnds = c.updateEnds;
    engine->requestGoesOut = c.requestGoesOut;
    engine->driverFails = c.driverFails;
    engine->driverProblem = c.driverProblem;

    KW::StringArray arguments;
    for (const std::string& argument : c.switches)
        arguments.Insert(arguments.GetCount(), KW::NarrowString(argument.c_str()).ToWide());
    arguments.Insert(arguments.GetCount(),
                     KW::NarrowString(("-ABSOLUTE_FIRMWARE_FILE_PATH=" + image.string()).c_str()).ToWide());

    ::testing::internal::CaptureStderr();
    std::string errors;
    {
        const KW::RCPtr<KW::LUpdateProcessor> processor(new KW::LUpdateProcessor(engine));
        processor->SetDeviceWaitServices(InstantTime());
        const KW::KWRESULT started = processor->Initialize(arguments);
        EXPECT_EQ(started == KW::KW_E_QUIT, c.quits) << std::hex << started;
        if (started != KW::KW_E_QUIT) {
            // As the application does where its window cannot open (the
            // window waits for the device's restart itself).
            engine->WaitForUpdate(10000);
            processor->WaitForDeviceAfterUpdate();
            if (c.tryAgain != TryAgain::No) {
                engine->driverFails = c.tryAgain == TryAgain::WithDriverCheckFailing;
                processor->Reinitialize();
                EXPECT_NE(engine->GetUpdateResult(false), c.updateEnds) << "the result was cleared";
            }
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
        // A check that could not be made says why, and only that.
        ExitCase{"SilentDriverCheckNotMade", {"-SILENT"}, {kNormalOld}, Image::Valid, UpdateResult::Done, true, true,
                 9, "the driver check could not be made: reg.json: not JSON", false, TryAgain::No,
                 "reg.json: not JSON"},
        ExitCase{"SilentInvalidImage", {"-SILENT"}, {kBootloader}, Image::Invalid, UpdateResult::Done, true, false, 9,
                 "image.kfw\" is not a firmware image: its layout is wrong", false},
        ExitCase{"SilentImageForAnotherModel", {"-SILENT"}, {kBootloader}, Image::ForAnotherModel, UpdateResult::Done,
                 true, false, 9, "image.kfw\" holds no region for this device", false},
        ExitCase{"SilentMissingImage", {"-SILENT"}, {kNormalOld}, Image::Missing, UpdateResult::Done, true, false, 9,
                 "image.kfw\" is missing", false},
        ExitCase{"SilentImageIsALinkToNothing", {"-SILENT"}, {kNormalOld}, Image::LinkToNothing, UpdateResult::Done,
                 true, false, 9, "image.kfw\" is a symbolic link to a file that does not exist", false},
        ExitCase{"SilentImageIsAFolder", {"-SILENT"}, {kNormalOld}, Image::Folder, UpdateResult::Done, true, false, 9,
                 "image.kfw\" is a folder, not a regular file", false},
        ExitCase{"AutomaticUpdateFailed", {"-START_UPDATE_AUTOMATICALLY"}, {kBootloader}, Image::Valid,
                 UpdateResult::Failed, true, false, 6, nullptr, false},
        ExitCase{"AutomaticUpdateDone", {"-START_UPDATE_AUTOMATICALLY"}, {kBootloader}, Image::Valid,
                 UpdateResult::Done, true, false, 0, nullptr, false},
        ExitCase{"AutomaticUpdateDoneThenTryAgain", {"-START_UPDATE_AUTOMATICALLY"}, {kBootloader}, Image::Valid,
                 UpdateResult::Done, true, false, 0, nullptr, false, TryAgain::Yes},
        ExitCase{"AutomaticUpdateDoneThenTryAgainWithoutDriver", {"-START_UPDATE_AUTOMATICALLY"}, {kBootloader},
                 Image::Valid, UpdateResult::Done, true, false, 0, nullptr, false, TryAgain::WithDriverCheckFailing},
        ExitCase{"AutomaticUpdateFailedThenTryAgain", {"-START_UPDATE_AUTOMATICALLY"}, {kBootloader}, Image::Valid,
                 UpdateResult::Failed, true, false, 6, nullptr, false, TryAgain::Yes},
        ExitCase{"AutomaticUpdateFailedThenTryAgainWithoutDriver", {"-START_UPDATE_AUTOMATICALLY"}, {kBootloader},
                 Image::Valid, UpdateResult::Failed, true, false, 6, nullptr, false, TryAgain::WithDriverCheckFailing},
        ExitCase{"AutomaticUpdateAbortedThenTryAgain", {"-START_UPDATE_AUTOMATICALLY"}, {kBootloader}, Image::Valid,
                 UpdateResult::Aborted, true, false, 6, nullptr, false, TryAgain::Yes},
        ExitCase{"AutomaticNoDevice", {"-START_UPDATE_AUTOMATICALLY"}, {}, Image::Valid, UpdateResult::Done, true, false,
                 0, nullptr, false},
        ExitCase{"NoSwitches", {}, {kBootloader}, Image::Valid, UpdateResult::Failed, true, false, 0, nullptr, false},
        ExitCase{"StatusNeverNine", {"-RETURN_UPDATE_MODE_STATUS", "-SILENT"}, {}, Image::Valid, UpdateResult::Done,
                 true, false, 1},
        ExitCase{"StatusWithUnusableImage", {"-RETURN_UPDATE_MODE_STATUS", "-SILENT"}, {kNormalOld}, Image::Invalid,
                 UpdateResult::Done, true, false, 4},
        ExitCase{"StatusDriverCheckFailed", {"-RETURN_UPDATE_MODE_STATUS", "-SILENT"}, {kNormalOld}, Image::Valid,
                 UpdateResult::Done, true, true, 1},
        ExitCase{"StatusSeveralDevices", {"-RETURN_UPDATE_MODE_STATUS"}, {kNormalOld, kBootloader}, Image::Valid,
                 UpdateResult::Done, true, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

KW::StringArray Arguments(const std::vector<std::string>& bytes)
{
    KW::StringArray arguments;
    for (const std::string& argument : bytes)
        arguments.Insert(arguments.GetCount(), KW::FileNameText::FromBytes(argument));
    return arguments;
}

// A refused image is named on standard error in every mode, once: under
// "-SILENT" by the "nothing was updated" line when that is its reason, else
// on a line of its own.
struct RefusalCase {
    const char* name;
    std::vector<std::string> switches;
    std::vector<KW::DeviceDefinitionEx> found;
    Image image;
    const char* reason;
    // The lines standard error holds in all.
    int lines = 1;
};

void PrintTo(const RefusalCase& value, std::ostream* out)
{
    *out << value.name;
}

class ImageRefusalTest : public ::testing::TestWithParam<RefusalCase> {
protected:
    void TearDown() override
    {
        KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);
        KW::SetProcessExitCode(0);
    }

    TestSupport::TempFolder mMade{"image-refusal"};
};

TEST_P(ImageRefusalTest, SaysWhyInEveryMode)
{
    const RefusalCase& c = GetParam();
    ASSERT_FALSE(mMade.Path().empty());
    const std::filesystem::path folder = mMade.Path();
    const std::filesystem::path image = folder / "image.kfw";
    switch (c.image) {
    case Image::Invalid: EngineTest::WriteFile(image, {'n', 'o', 't'}); break;
    case Image::ForAnotherModel: EngineTest::WriteFile(image, EngineTest::SampleImage(0x0A0B0C0D)); break;
    case Image::Folder: std::filesystem::create_directory(image); break;
    case Image::Missing: break;
    case Image::LinkToNothing: std::filesystem::create_symlink(folder / "gone.kfw", image); break;
    default: EngineTest::WriteFile(image, EngineTest::SampleImage()); break;
    }
    const KW::RCPtr<StandInEngine> engine(new StandInEngine());
    engine->found = c.found;
    engine->prefixKnown = !c.found.empty();
    engine->knownPrefixA = 0x00010203;
    std::vector<std::string> switches = c.switches;
    switches.push_back("-ABSOLUTE_FIRMWARE_FILE_PATH=" + image.string());

    ::testing::internal::CaptureStderr();
    const KW::RCPtr<KW::LUpdateProcessor> processor(new KW::LUpdateProcessor(engine));
    processor->Initialize(Arguments(switches));
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("torvex-updater: "), std::string::npos) << errors;
    EXPECT_NE(errors.find(std::string("image.kfw\" ") + c.reason), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), c.lines) << errors;

    // Later, as when the window's SELECT FILE picks a file: said at once.
    if (c.switches.empty()) {
        const std::filesystem::path other = folder / "other.kfw";
        EngineTest::WriteFile(other, {});
        ::testing::internal::CaptureStderr();
        engine->SetFirmwareFile(KW::FileNameText::FromBytes(other.string()));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "torvex-updater: the firmware image \"" + other.string() + "\" is empty\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImageRefusalTest,
    ::testing::Values(
        RefusalCase{"Window", {}, {kBootloader}, Image::Invalid, "is not a firmware image: its layout is wrong"},
        RefusalCase{"WindowWithoutDevice", {}, {}, Image::Folder, "is a folder, not a regular file"},
        RefusalCase{"Automatic", {"-START_UPDATE_AUTOMATICALLY"}, {kBootloader}, Image::ForAnotherModel,
                    "holds no region for this device"},
        RefusalCase{"Status", {"-RETURN_UPDATE_MODE_STATUS"}, {kNormalOld}, Image::Invalid,
                    "is not a firmware image: its layout is wrong"},
        RefusalCase{"StatusAndSilent", {"-RETURN_UPDATE_MODE_STATUS", "-SILENT"}, {kNormalOld}, Image::Folder,
                    "is a folder, not a regular file"},
        RefusalCase{"SilentIfNotNeeded", {"-SILENT_IF_UPDATE_NOT_NEEDED"}, {kNormalOld}, Image::Invalid,
                    "is not a firmware image: its layout is wrong"},
        // The "nothing was updated" line gives it.
        RefusalCase{"Silent", {"-SILENT"}, {kBootloader}, Image::ForAnotherModel, "holds no region for this device"},
        // That line names the missing device; the image gets its own.
        RefusalCase{"SilentWithoutDevice", {"-SILENT"}, {}, Image::Invalid,
                    "is not a firmware image: its layout is wrong", 2},
        // Nothing where the image should be is a refusal too.
        RefusalCase{"MissingInTheWindow", {}, {kBootloader}, Image::Missing, "is missing"},
        RefusalCase{"MissingWithoutDevice", {}, {}, Image::Missing, "is missing"},
        RefusalCase{"MissingForTheStatus", {"-RETURN_UPDATE_MODE_STATUS"}, {kBootloader}, Image::Missing,
                    "is missing"},
        RefusalCase{"MissingAutomatic", {"-START_UPDATE_AUTOMATICALLY"}, {kBootloader}, Image::Missing, "is missing"},
        RefusalCase{"MissingSilent", {"-SILENT"}, {kBootloader}, Image::Missing, "is missing"},
        RefusalCase{"MissingSilentWithoutDevice", {"-SILENT"}, {}, Image::Missing, "is missing", 2},
        RefusalCase{"LinkToNothingInTheWindow", {}, {kBootloader}, Image::LinkToNothing,
                    "is a symbolic link to a file that does not exist"},
        RefusalCase{"LinkToNothingForTheStatus", {"-RETURN_UPDATE_MODE_STATUS"}, {kNormalOld}, Image::LinkToNothing,
                    "is a symbolic link to a file that does not exist"},
        RefusalCase{"LinkToNothingSilent", {"-SILENT"}, {kBootloader}, Image::LinkToNothing,
                    "is a symbolic link to a file that does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

// Arguments that are no switch of the program are ignored, and each is
// named on standard error, as given, once per run.
struct IgnoredCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string errors;
};

void PrintTo(const IgnoredCase& value, std::ostream* out)
{
    *out << value.name;
}

class IgnoredArgumentTest : public ::testing::TestWithParam<IgnoredCase> {};

TEST_P(IgnoredArgumentTest, NamesEachArgumentThatIsNoSwitch)
{
    const KW::RCPtr<StandInEngine> engine(new StandInEngine());
    const KW::RCPtr<KW::LUpdateProcessor> processor(new KW::LUpdateProcessor(engine));
    ::testing::internal::CaptureStderr();
    processor->Initialize(Arguments(GetParam().arguments));
    processor->Reinitialize();
    const std::string said = ::testing::internal::GetCapturedStderr();
    KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);
    // Without an image switch the image beside the program is missing, which
    // is said too; only the lines of ignored arguments count here.
    std::string errors;
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("torvex-updater: ignored: ", 0) == 0)
            errors += line + "\n";
    }
    EXPECT_EQ(errors, GetParam().errors) << said;
}

std::string IgnoredLine(const std::string& argument)
{
    return "torvex-updater: ignored: " + argument + " is not a switch of torvex-updater\n";
}

INSTANTIATE_TEST_SUITE_P(
    Table, IgnoredArgumentTest,
    ::testing::Values(
        IgnoredCase{"EverySwitchInAnyCase",
                    {"-always_update", "-Return_Update_Mode_Status", "-SILENT_IF_UPDATE_NOT_NEEDED",
                     "-START_UPDATE_AUTOMATICALLY", "-silent", "-ABSOLUTE_FIRMWARE_FILE_PATH=", "-firmware_image_name=x",
                     "-DEBUG_CONSOLE", "-debug_console:9000:host", "-DEBUG_CONSOLE:9"},
                    ""},
        IgnoredCase{"Mistyped", {"-SLIENT", "-START_UPDATE_AUTOMATICALLY"}, IgnoredLine("-SLIENT")},
        IgnoredCase{"EachInTurn",
                    {"-SILENTLY", "-ALWAYS_UPDATE", "image.kfw", "-DEBUG_CONSOLEX", "-ABSOLUTE_FIRMWARE_FILE_PATH"},
                    IgnoredLine("-SILENTLY") + IgnoredLine("image.kfw") + IgnoredLine("-DEBUG_CONSOLEX")
                        + IgnoredLine("-ABSOLUTE_FIRMWARE_FILE_PATH")},
        IgnoredCase{"BytesAsGiven", {"-SIL\xC9NT\xFF"}, IgnoredLine("-SIL\xC9NT\xFF")},
        IgnoredCase{"EmptyArgument", {""}, IgnoredLine("")}),
    [](const auto& info) { return std::string(info.param.name); });

// A switch given twice: the first one counts.
TEST(UpdateProcessorSwitches, TheFirstOfASwitchGivenTwiceCounts)
{
    const KW::StringArray arguments =
        Arguments({"-FIRMWARE_IMAGE_NAME=first.kfw", "-SILENT", "-firmware_image_name=second.kfw", "-silent"});
    KW::WideString value;
    ASSERT_TRUE(KW::LUpdateProcessor::FindSwitch(arguments, u"-FIRMWARE_IMAGE_NAME=", value));
    EXPECT_EQ(std::string(value.ToNarrow().GetView()), "first.kfw");
    EXPECT_TRUE(KW::LUpdateProcessor::FindSwitch(arguments, u"-SILENT", value));
}

} // namespace

namespace {

// "-SILENT" ends an update that did not end done with one line that says
// what happened and what to do; only a device that is still there is said
// to wait in its bootloader. An update that ended done is waited for until
// the device is back from its restart: back running another version, in its
// bootloader or not at all is told the same way. The exit code stays 6.
struct OutcomeCase {
    const char* name;
    UpdateResult ends;
    KW::LUpdateEngineInterface::UpdateProblem problem;
    bool present;
    std::string line; // all of standard error
    StandInEngine::Back back = StandInEngine::Back::RunningTheImage;
};

void PrintTo(const OutcomeCase& value, std::ostream* out)
{
    *out << value.name;
}

class SilentUpdateOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {
protected:
    void TearDown() override
    {
        KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);
        KW::SetProcessExitCode(0);
    }

    std::filesystem::path WriteImage() const
    {
        const std::filesystem::path image = std::filesystem::path(mMade.Path()) / "image.kfw";
        EngineTest::WriteFile(image, EngineTest::SampleImage());
        return image;
    }

    // A device found in its bootloader whose update ends as the case says.
    static KW::RCPtr<StandInEngine> EngineEndingAs(const OutcomeCase& c)
    {
        const KW::RCPtr<StandInEngine> engine(new StandInEngine());
        engine->found = {kBootloader};
        engine->prefixKnown = true;
        engine->knownPrefixA = 0x00010203;
        engine->updateEnds = c.ends;
        engine->updateProblem = c.problem;
        engine->updateFailure = "the device did not answer the start of the update";
        engine->devicePresent = c.present;
        engine->backAs = c.back;
        return engine;
    }

    TestSupport::TempFolder mMade{"update-outcome"};
};

TEST_P(SilentUpdateOutcomeTest, SaysWhatHappenedAndWhatToDo)
{
    const OutcomeCase& c = GetParam();
    ASSERT_FALSE(mMade.Path().empty());
    const std::filesystem::path image = WriteImage();
    const KW::RCPtr<StandInEngine> engine = EngineEndingAs(c);

    KW::SetProcessExitCode(0);
    ::testing::internal::CaptureStderr();
    {
        const KW::RCPtr<KW::LUpdateProcessor> processor(new KW::LUpdateProcessor(engine));
        processor->SetDeviceWaitServices(InstantTime());
        EXPECT_EQ(processor->Initialize(Arguments({"-SILENT", "-ABSOLUTE_FIRMWARE_FILE_PATH=" + image.string()})),
                  KW::KW_E_QUIT);
        EXPECT_TRUE(processor->HasSettledOutcome());
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(KW::GetProcessExitCode(),
              c.ends == UpdateResult::Done && c.back == StandInEngine::Back::RunningTheImage ? 0 : 6);
}

// A run that "-START_UPDATE_AUTOMATICALLY" asked to update and whose window
// cannot be opened says the same line for the same end, as its last: nothing
// while the update and the wait for the restart run.
TEST_P(SilentUpdateOutcomeTest, IsSaidLastWithoutAWindow)
{
    const OutcomeCase& c = GetParam();
    ASSERT_FALSE(mMade.Path().empty());
    const std::filesystem::path image = WriteImage();
    const KW::RCPtr<StandInEngine> engine = EngineEndingAs(c);

    KW::SetProcessExitCode(0);
    ::testing::internal::CaptureStderr();
    std::string before;
    {
        const KW::RCPtr<KW::LUpdateProcessor> processor(new KW::LUpdateProcessor(engine));
        processor->SetDeviceWaitServices(InstantTime());
        EXPECT_EQ(processor->Initialize(
                      Arguments({"-START_UPDATE_AUTOMATICALLY", "-ABSOLUTE_FIRMWARE_FILE_PATH=" + image.string()})),
                  KW::S_OK);
        // As the application does where its window cannot open.
        EXPECT_EQ(engine->WaitForUpdate(10000), KW::S_OK);
        processor->WaitForDeviceAfterUpdate();
        processor->SetExitCodeAfterWait();
        before = ::testing::internal::GetCapturedStderr();
        ::testing::internal::CaptureStderr();
        processor->ReportOutcomeWithoutWindow();
    }
    EXPECT_EQ(before, "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(KW::GetProcessExitCode(),
              c.ends == UpdateResult::Done && c.back == StandInEngine::Back::RunningTheImage ? 0 : 6);
}

using Problem = KW::LUpdateEngineInterface::UpdateProblem;

INSTANTIATE_TEST_SUITE_P(
    Table, SilentUpdateOutcomeTest,
    ::testing::Values(
        OutcomeCase{"Done", UpdateResult::Done, Problem::None, true, ""},
        OutcomeCase{"DoneBackInItsBootloader", UpdateResult::Done, Problem::None, true,
                    "torvex-updater: the image was written, but the device came back in its bootloader: its new "
                    "firmware did not start; run the same command to write the image again\n",
                    StandInEngine::Back::InItsBootloader},
        OutcomeCase{"DoneBackWithAnotherVersion", UpdateResult::Done, Problem::None, true,
                    "torvex-updater: the image was written, but the device came back running firmware 1.3.0.12, not "
                    "the image's 1.3.0.13: the new firmware did not take; run the same command to update it again\n",
                    StandInEngine::Back::RunningAnotherVersion},
        OutcomeCase{"DoneNotBack", UpdateResult::Done, Problem::None, true,
                    "torvex-updater: the image was written, but the device did not come back within 15 s: the "
                    "success of the update is unknown; check it with -RETURN_UPDATE_MODE_STATUS (4: the device runs "
                    "firmware that needs no update)\n",
                    StandInEngine::Back::NotAnswering},
        OutcomeCase{"FailedWithTheDeviceThere", UpdateResult::Failed, Problem::Failed, true,
                    "torvex-updater: the update failed: the device did not answer the start of the update; the device "
                    "waits in its bootloader: run the same command to write the image again\n"},
        OutcomeCase{"FailedWithTheDeviceGone", UpdateResult::Failed, Problem::Failed, false,
                    "torvex-updater: the update failed: the device went away (the device did not answer the start of "
                    "the update); connect it again, then run the same command to write the image\n"},
        OutcomeCase{"StoppedWhileWriting", UpdateResult::Aborted, Problem::StoppedWhileWriting, true,
                    "torvex-updater: the update was stopped before the image was written whole; the device waits in "
                    "its bootloader: run the same command to write the image again\n"},
        OutcomeCase{"StoppedBeforeWriting", UpdateResult::Aborted, Problem::StoppedBeforeWriting, true,
                    "torvex-updater: the update was stopped before anything was written; the device waits in its "
                    "bootloader: run the same command to write the image\n"},
        OutcomeCase{"StoppedWithTheDeviceGone", UpdateResult::Aborted, Problem::StoppedWhileWriting, false,
                    "torvex-updater: the update was stopped before the image was written whole, and the device went "
                    "away: connect it again, then run the same command to write the image\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop signal under "-SILENT -START_UPDATE_AUTOMATICALLY" has one outcome
// for each order of events: before the request for update mode or the
// update is committed, nothing is sent and the run says it was stopped,
// with 128 + the signal; once the request has gone out, the run has done
// its job and ends as it would have without the signal. The stop is the
// process's for good, so each case runs in a child process of its own
// (a death test), which exits with the run's code, 96 when what was sent
// is wrong, 97 when the outcome was not settled and 98 when standard error
// says what it must not.
enum class StopAt { BeforeRequest, WhileRequesting, BeforeStart };

struct StopCase {
    const char* name;
    KW::DeviceDefinitionEx device;
    StopAt at;
    int exitCode;
    const char* said;
    const char* neverSaid;
    int requestsSent;
};

void PrintTo(const StopCase& value, std::ostream* out)
{
    *out << value.name;
}

// The code the death test's child ends with; its folder is gone by then.
int StoppedRunCode(const StopCase& c)
{
    TestSupport::TempFolder made{"stopped-run"};
    const std::filesystem::path image = std::filesystem::path(made.Path()) / "image.kfw";
    EngineTest::WriteFile(image, EngineTest::SampleImage());
    const KW::RCPtr<StandInEngine> engine(new StandInEngine());
    engine->found = {c.device};
    engine->prefixKnown = true;
    engine->knownPrefixA = 0x00010203;
    const auto stop = [] { KW::RequestStop(SIGTERM); };
    switch (c.at) {
    case StopAt::BeforeRequest: engine->beforeRequest = stop; break;
    case StopAt::WhileRequesting: engine->whileRequesting = stop; break;
    case StopAt::BeforeStart: engine->beforeStart = stop; break;
    }
    ::testing::internal::CaptureStderr();
    bool settled = false;
    {
        const KW::RCPtr<KW::LUpdateProcessor> processor(new KW::LUpdateProcessor(engine));
        processor->Initialize(Arguments({"-SILENT", "-START_UPDATE_AUTOMATICALLY",
                                         "-ABSOLUTE_FIRMWARE_FILE_PATH=" + image.string()}));
        settled = processor->HasSettledOutcome();
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    std::fputs(errors.c_str(), stderr);
    std::fflush(stderr);
    if (engine->requestsSent != c.requestsSent || engine->updatesRun != 0)
        return 96;
    if (!settled)
        return 97;
    for (const char* never : {c.neverSaid, "could not be sent", "next data packet"}) {
        if (errors.find(never) != std::string::npos)
            return 98;
    }
    return KW::GetProcessExitCode();
}

[[noreturn]] void RunStoppedAt(const StopCase& c)
{
    std::_Exit(StoppedRunCode(c));
}

class SilentStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(SilentStopTest, HasOneOutcomeForEachOrderOfEvents)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunStoppedAt(GetParam()), ::testing::ExitedWithCode(GetParam().exitCode), GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SilentStopTest,
    ::testing::Values(StopCase{"BeforeTheRequestForUpdateMode", kNormalOld, StopAt::BeforeRequest, 128 + SIGTERM,
                               "nothing was updated: stopped by SIGTERM", "asked to restart", 0},
                      StopCase{"WhileTheRequestGoesOut", kNormalOld, StopAt::WhileRequesting, 0,
                               "the device was asked to restart into its bootloader", "nothing was updated", 1},
                      StopCase{"BeforeTheUpdate", kBootloader, StopAt::BeforeStart, 128 + SIGTERM,
                               "nothing was updated: stopped by SIGTERM", "asked to restart", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A file the user chose (the window's SELECT FILE) is the image of every
// later initialisation (TRY AGAIN) in place of the command line's: after
// one whose driver check failed and set no image, as after one that had
// set the command line's.
// Of several devices found, an unattended run restarts and writes none: not
// at its start, nor when TRY AGAIN runs the switches again once the window
// has chosen the first of them.
TEST(UpdateProcessorSeveralDevices, NoneIsRestartedOrWrittenUnattended)
{
    TestSupport::TempFolder made{"several-devices"};
    ASSERT_FALSE(made.Path().empty());
    const std::filesystem::path image = std::filesystem::path(made.Path()) / "image.kfw";
    EngineTest::WriteFile(image, EngineTest::SampleImage());
    for (const auto& found : {std::vector{kNormalOld, kNormalOld}, std::vector{kBootloader, kBootloader}}) {
        const KW::RCPtr<StandInEngine> engine(new StandInEngine());
        engine->found = found;
        const KW::RCPtr<KW::LUpdateProcessor> processor(new KW::LUpdateProcessor(engine));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(processor->Initialize(Arguments({"-START_UPDATE_AUTOMATICALLY", "-ABSOLUTE_FIRMWARE_FILE_PATH=" +
                                                                                      image.string()})),
                  KW::S_OK);
        EXPECT_EQ(engine->GetDeviceState(), KW::DeviceState::DevicesAvailableNoneSelected);
        ASSERT_EQ(engine->SelectDevice(0), KW::S_OK) << "as the window does";
        processor->Reinitialize();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(engine->updateModeRequests, 0);
        EXPECT_EQ(engine->updatesRun, 0);
        EXPECT_FALSE(processor->HasStartedUpdate());
        KW::LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);
    }
    KW::SetProcessExitCode(0);
}

TEST(UpdateProcessorChosenFile, TryAgainKeepsTheChosenFile)
{
    for (const bool failingFirst : {false, true}) {
        SCOPED_TRACE(failingFirst ? "the driver check failing first" : "the driver check passing");
        TestSupport::TempFolder made("chosen-file");
        const std::filesystem::path folder = made.Path();
        EngineTest::WriteFile(folder / "given.kfw", EngineTest::SampleImage());
        EngineTest::WriteFile(folder / "chosen.kfw", EngineTest::SampleImage());
        const KW::RCPtr<StandInEngine> engine(new StandInEngine());
        engine->found = {kNormalOld};
        engine->driverFails = failingFirst;
        engine->driverProblem = "HKEY_LOCAL_MACHINE.json: holds a NUL byte at offset 2";
        const KW::RCPtr<KW::LUpdateProcessor> processor(new KW::LUpdateProcessor(engine));
        ::testing::internal::CaptureStderr();
        processor->Initialize(Arguments({"-ABSOLUTE_FIRMWARE_FILE_PATH=" + (folder / "given.kfw").string()}));
        const KW::WideString chosen = KW::FileNameText::FromBytes((folder / "chosen.kfw").string());
        EXPECT_EQ(processor->SetChosenFirmwareFile(chosen), KW::S_OK);
        engine->driverFails = false;
        processor->Reinitialize();
        processor->Reinitialize();
        ::testing::internal::GetCapturedStderr();
        KW::WideString path;
        ASSERT_EQ(engine->GetFirmwareFilePath(path), KW::S_OK);
        EXPECT_EQ(KW::FileNameText::ToNameBytes(path), (folder / "chosen.kfw").string());
        EXPECT_EQ(engine->GetFirmwareFileState(), KW::FirmwareFileState::FileFoundVersionKnown);
    }
}

} // namespace
