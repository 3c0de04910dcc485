// The real torvex-updater against the simulated device over virtual MIDI
// ports. Every test has its own port folder, so ctest runs them side by
// side; a device in its bootloader is found at its first answer.

#include "Panel/Engine/LUpdateEngine.h"
#include "Platform/Graphics/SystemFont.h"
#include "Platform/System/UserFolders.h"
#include "Support/AccountFiles.h"
#include "Support/GuiTestSupport.h"
#include "Support/OtherUser.h"
#include "Support/PrivateMounts.h"
#include "Support/ProcessTree.h"
#include "Support/TestWatchdog.h"
#include "Support/TorvexTestSupport.h"
#include "Support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

using namespace TorvexTest;

// Without a display the run ends where the window would open: exit 7,
// unless a failed update chose 6 before.
constexpr char kWindowMessage[] = "no window can be opened";
constexpr int kExitNoWindow = 7;

// The last line of the text, without its end.
std::string LastLine(const std::string& text)
{
    const std::string body = text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
    return body.substr(body.rfind('\n') == std::string::npos ? 0 : body.rfind('\n') + 1);
}

class TorvexUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(temp.Path("image folder with blanks"));
        imagePath = temp.Path("image folder with blanks/Update Image.kfw");
        image = SampleImage(2, 2, 2000);
        WriteBytes(imagePath, image);
    }

    // Starts the updater with the arguments and the image's path.
    void Start(RunningProgram& program, std::vector<std::string> arguments, bool withImage = true,
               const std::string& updater = KW_BIN_DIR "/torvex-updater")
    {
        arguments.insert(arguments.begin(), updater);
        if (withImage)
            arguments.push_back("-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath);
        ASSERT_TRUE(program.Start(arguments, Environment(), temp.Path("stderr.txt"), DisplayVariables()));
    }

    // The updater's environment: the simulator's ports, private folders
    // (the instance lock's too), no display.
    std::map<std::string, std::string> Environment() const
    {
        std::map<std::string, std::string> environment = {
            {"KW_VIRTUAL_MIDI_DIR", simulator.PortFolder()},
            {"XDG_CONFIG_HOME", temp.Path("config")},
            {"XDG_DATA_HOME", temp.Path("data")},
            {"XDG_RUNTIME_DIR", MakeRuntimeFolder(temp.Path("runtime"))},
            {"KW_INSTANCE_DIR", MakeRuntimeFolder(temp.Path("runtime"))}};
        environment.insert(extraEnvironment.begin(), extraEnvironment.end());
        return environment;
    }

    // Runs the updater to its end; what it sent has reached the device's log.
    ProgramResult Run(std::vector<std::string> arguments, bool withImage = true,
                      const std::string& updater = KW_BIN_DIR "/torvex-updater")
    {
        RunningProgram program;
        Start(program, std::move(arguments), withImage, updater);
        const ProgramResult result = program.Wait();
        if (simulatorRuns) {
            EXPECT_TRUE(simulator.Sync());
        }
        return result;
    }

    std::vector<ReceivedCommand> Commands() const { return ReceivedCommands(ReadText(simulator.LogPath())); }
    bool EnterUpdateModeReceived() const { return ReadText(simulator.LogPath()).find("rx enter") != std::string::npos; }

    void StartSimulator(std::vector<std::string> options)
    {
        ASSERT_TRUE(simulator.Start(options));
        simulatorRuns = true;
    }

    size_t DataPacketsReceived() const { return CountCommands(Commands(), 0xC6) + CountCommands(Commands(), 0xC7); }

    // Checks a successful update: the device's flash equals the image, the
    // packets were paced, and the done command came once, last.
    void ExpectImageWritten()
    {
        ASSERT_TRUE(simulator.WaitForLog("flash written"));
        EXPECT_EQ(ReadBytes(simulator.FlashPath()), ImageDataInAddressOrder(image));
        const std::vector<ReceivedCommand> commands = Commands();
        ExpectPacketPacing(commands, image);
        EXPECT_EQ(CountCommands(commands, 0xC1), 1u);
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back().command, 0xC1);
    }

    TempFolder temp;
    Simulator simulator{temp};
    // False while no simulator runs, or once it has vanished.
    bool simulatorRuns = false;
    std::string imagePath;
    std::vector<uint8_t> image;
    // Given to the updater besides its usual environment.
    std::map<std::string, std::string> extraEnvironment;
};

TEST_F(TorvexUpdaterTest, UpdatesADeviceInNormalModeInTwoSilentRuns)
{
    StartSimulator({"--mode", "normal"});
    const ProgramResult first = Run({"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
    EXPECT_EQ(first.exitCode, 0) << first.standardError;
    EXPECT_TRUE(EnterUpdateModeReceived());
    EXPECT_EQ(CountCommands(Commands(), 0xC0), 0u) << "the first run only asks for update mode";
    ASSERT_TRUE(simulator.WaitForLog("ports published again: bootloader"));

    const ProgramResult second = Run({"-silent", "-start_update_automatically"});
    EXPECT_EQ(second.exitCode, 0) << second.standardError;
    ExpectImageWritten();

    ASSERT_TRUE(simulator.WaitForLog("ports published again: normal firmware"));
    EXPECT_EQ(Run({"-RETURN_UPDATE_MODE_STATUS"}).exitCode, 4);
}

TEST_F(TorvexUpdaterTest, UpdatesADeviceInItsBootloader)
{
    StartSimulator({"--mode", "bootloader"});
    const ProgramResult result = Run({"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    ExpectImageWritten();
}

TEST_F(TorvexUpdaterTest, WithoutSilentTheUpdateRunsToItsEndBeforeTheProgramSaysItHasNoWindow)
{
    StartSimulator({"--mode", "bootloader"});
    const ProgramResult result = Run({"-START_UPDATE_AUTOMATICALLY"});
    EXPECT_EQ(result.exitCode, kExitNoWindow);
    EXPECT_NE(result.standardError.find(kWindowMessage), std::string::npos);
    ExpectImageWritten();
}

TEST_F(TorvexUpdaterTest, RefusesAnImageForAnotherModelBeforeAnythingIsSent)
{
    image = SampleImage(2, 1, 500, 0x0A0B0C0D);
    WriteBytes(imagePath, image);
    StartSimulator({"--mode", "bootloader"});
    const ProgramResult result = Run({"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
    EXPECT_EQ(result.exitCode, 9) << result.standardError;
    EXPECT_NE(result.standardError.find("nothing was updated"), std::string::npos) << result.standardError;
    EXPECT_TRUE(Commands().empty()) << "not even the hello";
}

// "-SILENT" runs that update nothing exit 9 and say why; the device is not
// asked to leave its firmware.
struct NothingCase {
    const char* name;
    std::vector<std::string> simulator; // empty: no device at all
    std::vector<uint8_t> image;
    const char* reason;
};

void PrintTo(const NothingCase& value, std::ostream* out)
{
    *out << value.name;
}

class NothingUpdatedTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(NothingUpdatedTest, ExitsNineWithTheReason)
{
    const NothingCase& c = GetParam();
    WriteBytes(imagePath, c.image);
    if (!c.simulator.empty())
        StartSimulator(c.simulator);
    const ProgramResult result = Run({"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
    EXPECT_EQ(result.exitCode, 9) << result.standardError;
    EXPECT_NE(result.standardError.find(std::string("nothing was updated: ") + c.reason), std::string::npos)
        << result.standardError;
    if (!c.simulator.empty()) {
        EXPECT_FALSE(EnterUpdateModeReceived());
    }
}

std::vector<uint8_t> NotAnImage()
{
    return std::vector<uint8_t>(1000, 0x5A);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NothingUpdatedTest,
    ::testing::Values(NothingCase{"NoDevice", {}, SampleImage(), "no device was found"},
                      NothingCase{"InvalidImage", {"--version", "1.3.0.12"}, NotAnImage(), "the firmware image"},
                      NothingCase{"ImageForAnotherModel", {"--version", "1.3.0.12"}, SampleImage(2, 1, 500, 0x0A0B0C0D),
                                  "the firmware image"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TorvexUpdaterTest, AFailedUpdateStartedWithoutSilentExitsSix)
{
    StartSimulator({"--mode", "bootloader", "--fault", "negative@select:1"});
    const ProgramResult result = Run({"-START_UPDATE_AUTOMATICALLY"});
    EXPECT_EQ(result.exitCode, 6) << result.standardError;
    EXPECT_NE(result.standardError.find(kWindowMessage), std::string::npos);
    EXPECT_EQ(CountCommands(Commands(), 0xC1), 0u);
}

// Exit codes of "-RETURN_UPDATE_MODE_STATUS". Code 2 (update mode, no
// update needed) cannot occur: a device in its bootloader reports no
// version, and every existing image has the version 1.3.0.13.
struct StatusCase {
    const char* name;
    std::vector<std::string> simulator; // empty: no device at all
    int exitCode;
};

void PrintTo(const StatusCase& value, std::ostream* out)
{
    *out << value.name;
}

class UpdateModeStatusTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(UpdateModeStatusTest, ReportsTheDeviceAsTheExitCode)
{
    if (!GetParam().simulator.empty())
        StartSimulator(GetParam().simulator);
    const ProgramResult result = Run({"-RETURN_UPDATE_MODE_STATUS"});
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.standardError;
    EXPECT_EQ(result.standardError.find(kWindowMessage), std::string::npos);
    if (!GetParam().simulator.empty()) {
        EXPECT_FALSE(EnterUpdateModeReceived());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateModeStatusTest,
    ::testing::Values(StatusCase{"NoDevice", {}, 1},
                      StatusCase{"UpdateModeUpdateNeeded", {"--mode", "bootloader"}, 3},
                      StatusCase{"NormalModeSameVersion", {"--version", "1.3.0.13"}, 4},
                      StatusCase{"NormalModeNewerVersion", {"--version", "2.0.0.0"}, 4},
                      StatusCase{"NormalModeUpdateNeeded", {"--version", "1.3.0.12"}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// The switches with a device in normal mode: whether the request to enter
// update mode goes out, the exit code, whether the run went on to where the
// window would open, and the argument named as no switch, if any.
struct SwitchCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* version;
    bool entersUpdateMode;
    bool reachesWindow;
    const char* ignored = nullptr;
};

void PrintTo(const SwitchCase& value, std::ostream* out)
{
    *out << value.name;
}

class SwitchTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, AppliesTheSwitches)
{
    StartSimulator({"--version", GetParam().version});
    const ProgramResult result = Run(GetParam().arguments);
    EXPECT_EQ(result.exitCode, GetParam().reachesWindow ? kExitNoWindow : 0) << result.standardError;
    EXPECT_EQ(EnterUpdateModeReceived(), GetParam().entersUpdateMode);
    EXPECT_EQ(result.standardError.find(kWindowMessage) != std::string::npos, GetParam().reachesWindow)
        << result.standardError;
    if (GetParam().ignored == nullptr) {
        EXPECT_EQ(result.standardError.find("ignored"), std::string::npos) << result.standardError;
    } else {
        const std::string line = std::string("torvex-updater: ignored: ") + GetParam().ignored
            + " is not a switch of torvex-updater\n";
        EXPECT_EQ(result.standardError.rfind(line, 0), 0u) << "said first\n" << result.standardError;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SwitchTest,
    ::testing::Values(
        SwitchCase{"NoSwitches", {}, "1.3.0.12", false, true},
        SwitchCase{"StartAutomatically", {"-START_UPDATE_AUTOMATICALLY"}, "1.3.0.12", true, true},
        SwitchCase{"SilentAsksForUpdateModeOnly", {"-SILENT"}, "1.3.0.12", true, false},
        SwitchCase{"SilentWithoutNeed", {"-SILENT"}, "1.3.0.13", false, false},
        SwitchCase{"AlwaysUpdate", {"-ALWAYS_UPDATE", "-START_UPDATE_AUTOMATICALLY"}, "1.3.0.13", true, true},
        SwitchCase{"SilentIfNotNeededWithoutNeed", {"-SILENT_IF_UPDATE_NOT_NEEDED"}, "1.3.0.13", false, false},
        SwitchCase{"SilentIfNotNeededWithNeed", {"-SILENT_IF_UPDATE_NOT_NEEDED"}, "1.3.0.12", false, true},
        SwitchCase{"LowerCase", {"-silent"}, "1.3.0.12", true, false},
        SwitchCase{"LongerNameIsAnotherSwitch", {"-SILENTLY"}, "1.3.0.12", false, true, "-SILENTLY"},
        SwitchCase{"MistypedSwitchIsNamed", {"-SLIENT", "-START_UPDATE_AUTOMATICALLY"}, "1.3.0.12", true, true,
                   "-SLIENT"},
        SwitchCase{"DebugSwitchesAreSwitches", {"-debug_console", "-DEBUG_CONSOLE:9:X", "-SILENT"}, "1.3.0.12", true,
                   false},
        SwitchCase{"SilentAfterTheLongerSwitch", {"-SILENT_IF_UPDATE_NOT_NEEDED", "-SILENT"}, "1.3.0.12", true, false},
        SwitchCase{"SwitchNameInsideAValue", {"-FIRMWARE_IMAGE_NAME=-SILENT"}, "1.3.0.12", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing where the image is named, or a link to nothing there: every mode
// says which on standard error, once; "-SILENT" in its "nothing was
// updated" line. A run that "-START_UPDATE_AUTOMATICALLY" asked to update,
// without a window, says it at once and ends with that line of "-SILENT".
// The device waits in its bootloader.
struct AbsentImageCase {
    const char* name;
    bool link;
    std::vector<std::string> arguments;
    int exitCode;
};

void PrintTo(const AbsentImageCase& value, std::ostream* out)
{
    *out << value.name;
}

class AbsentImageTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<AbsentImageCase> {};

TEST_P(AbsentImageTest, SaysWhatIsThereInEveryMode)
{
    const AbsentImageCase& c = GetParam();
    std::filesystem::remove(imagePath);
    if (c.link)
        std::filesystem::create_symlink(temp.Path("gone.kfw"), imagePath);
    StartSimulator({"--mode", "bootloader"});
    const ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
    const std::string refusal = "the firmware image \"" + imagePath + "\" " +
        (c.link ? "is a symbolic link to a file that does not exist" : "is missing") + "\n";
    const bool silent = std::ranges::count(c.arguments, std::string("-SILENT")) != 0;
    const bool automatic = !silent && std::ranges::count(c.arguments, std::string("-START_UPDATE_AUTOMATICALLY")) != 0;
    std::string said = result.standardError;
    if (automatic) {
        const std::string last = "torvex-updater: nothing was updated: " + refusal;
        ASSERT_TRUE(said.ends_with(last)) << said;
        said.resize(said.size() - last.size());
    }
    const std::size_t at = said.find(refusal);
    ASSERT_NE(at, std::string::npos) << result.standardError;
    EXPECT_EQ(said.find(refusal, at + 1), std::string::npos) << "said once\n" << result.standardError;
    EXPECT_EQ(said.find("nothing was updated: " + refusal) != std::string::npos, silent) << result.standardError;
    EXPECT_EQ(CountCommands(Commands(), 0xC0), 0u) << "no hello";
}

INSTANTIATE_TEST_SUITE_P(
    Table, AbsentImageTest,
    ::testing::Values(AbsentImageCase{"MissingInTheWindow", false, {}, kExitNoWindow},
                      AbsentImageCase{"MissingForTheStatus", false, {"-RETURN_UPDATE_MODE_STATUS"}, 2},
                      AbsentImageCase{"MissingAutomatic", false, {"-START_UPDATE_AUTOMATICALLY"}, kExitNoWindow},
                      AbsentImageCase{"MissingSilent", false, {"-SILENT", "-START_UPDATE_AUTOMATICALLY"}, 9},
                      AbsentImageCase{"LinkToNothingInTheWindow", true, {}, kExitNoWindow},
                      AbsentImageCase{"LinkToNothingForTheStatus", true, {"-RETURN_UPDATE_MODE_STATUS"}, 2},
                      AbsentImageCase{"LinkToNothingSilent", true, {"-SILENT", "-START_UPDATE_AUTOMATICALLY"}, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TorvexUpdaterTest, AnEmptyFirmwarePathSetsNoFile)
{
    StartSimulator({});
    const ProgramResult result = Run({"-SILENT", "-ABSOLUTE_FIRMWARE_FILE_PATH="}, false);
    EXPECT_EQ(result.exitCode, 9);
    EXPECT_NE(result.standardError.find("nothing was updated: no firmware image was given"), std::string::npos)
        << result.standardError;
    EXPECT_NE(result.standardError.find(kWindowMessage), std::string::npos) << "not ready without a file";
    EXPECT_FALSE(EnterUpdateModeReceived());
}

// Image names are looked for beside the program: it runs from a folder of
// its own here, so that what lies beside the build's programs plays no part.
struct ImageNameCase {
    const char* name;
    const char* argument;
    const char* fileBesideTheProgram; // nullptr: none
    bool found;
    const char* programFolder = "program";
};

void PrintTo(const ImageNameCase& value, std::ostream* out)
{
    *out << value.name;
}

class ImageNameTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<ImageNameCase> {};

TEST_P(ImageNameTest, FindsTheImageBesideTheProgram)
{
    const ImageNameCase& c = GetParam();
    const std::string folder = temp.Path(c.programFolder);
    std::filesystem::create_directories(folder);
    const std::string updater = folder + "/torvex-updater";
    std::error_code linked;
    std::filesystem::create_hard_link(KW_BIN_DIR "/torvex-updater", updater, linked);
    if (linked)
        std::filesystem::copy_file(KW_BIN_DIR "/torvex-updater", updater);
    if (c.fileBesideTheProgram != nullptr)
        WriteBytes(folder + "/" + c.fileBesideTheProgram, image);
    StartSimulator({});

    const ProgramResult result = Run({"-SILENT", c.argument}, false, updater);
    EXPECT_EQ(result.exitCode, c.found ? 0 : 9) << result.standardError;
    EXPECT_EQ(EnterUpdateModeReceived(), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImageNameTest,
    ::testing::Values(ImageNameCase{"NamedImage", "-FIRMWARE_IMAGE_NAME=named.kfw", "named.kfw", true},
                      ImageNameCase{"NamedImageMissing", "-FIRMWARE_IMAGE_NAME=named.kfw", "UpdateImage.kfw", false},
                      ImageNameCase{"EmptyNameMeansTheDefault", "-FIRMWARE_IMAGE_NAME=", "UpdateImage.kfw", true},
                      ImageNameCase{"DefaultNameMissing", "-FIRMWARE_IMAGE_NAME=", nullptr, false},
                      ImageNameCase{"FolderNameThatIsNotUtf8", "-FIRMWARE_IMAGE_NAME=", "UpdateImage.kfw", true,
                                    "pr\xE9gram"},
                      ImageNameCase{"ImageNameThatIsNotUtf8", "-FIRMWARE_IMAGE_NAME=\xE9.kfw", "\xE9.kfw", true}),
    [](const auto& info) { return std::string(info.param.name); });

// File names are bytes, UTF-8 or not: the image named is the one opened,
// and a missing one is named on standard error byte for byte. The device
// waits in its bootloader, so a usable image would be written at once.
struct ByteNameCase {
    const char* name;
    std::string named;   // the argument's path, inside the test's folder
    std::string written; // where the image lies
    bool updated;
};

void PrintTo(const ByteNameCase& value, std::ostream* out)
{
    *out << value.name;
}

class ByteNameTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<ByteNameCase> {};

TEST_P(ByteNameTest, OpensTheNameAsGiven)
{
    const ByteNameCase& c = GetParam();
    WriteBytes(temp.Path(c.written), image);
    const std::string named = temp.Path(c.named);
    StartSimulator({"--mode", "bootloader"});
    const ProgramResult result =
        Run({"-SILENT", "-START_UPDATE_AUTOMATICALLY", "-ABSOLUTE_FIRMWARE_FILE_PATH=" + named}, false);
    if (c.updated) {
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        ExpectImageWritten();
        return;
    }
    EXPECT_EQ(result.exitCode, 9) << result.standardError;
    EXPECT_NE(result.standardError.find("nothing was updated: the firmware image \"" + named + "\" is missing"),
              std::string::npos)
        << result.standardError;
    EXPECT_EQ(CountCommands(Commands(), 0xC0), 0u) << "no hello";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ByteNameTest,
    ::testing::Values(ByteNameCase{"Latin1Name", "\xE9.kfw", "\xE9.kfw", true},
                      ByteNameCase{"MissingLatin1Name", "\xE9.kfw", "e.kfw", false},
                      ByteNameCase{"InvalidByteInsideTheName", "img.kfw\xFF.does-not-exist", "img.kfw", false},
                      ByteNameCase{"EncodedSurrogateInTheName", "img.kfw\xED\xB3\xA9", "img.kfw", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop signal before any update has begun: nothing more goes to the
// device (a probe under way may finish) and the exit code names the signal.
// The last line says that nothing was updated and why, with "-SILENT" and
// in a run that "-START_UPDATE_AUTOMATICALLY" asked to update, which the
// stop ends before any window is tried.
struct EarlySignalCase {
    const char* name;
    std::vector<std::string> simulator;
    int signal;
    std::vector<std::string> arguments = {"-SILENT", "-START_UPDATE_AUTOMATICALLY"};
};

void PrintTo(const EarlySignalCase& value, std::ostream* out)
{
    *out << value.name;
}

class EarlySignalTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<EarlySignalCase> {};

TEST_P(EarlySignalTest, StopsBeforeAnythingIsStarted)
{
    StartSimulator(GetParam().simulator);
    RunningProgram program;
    Start(program, GetParam().arguments);
    ASSERT_TRUE(simulator.WaitForLog("rx version request"));
    program.Signal(GetParam().signal);
    const ProgramResult result = program.Wait();
    EXPECT_EQ(result.exitCode, 128 + GetParam().signal) << result.standardError;
    const std::string line = std::string("torvex-updater: nothing was updated: stopped by ") +
                             (GetParam().signal == SIGINT ? "SIGINT" : "SIGTERM");
    EXPECT_EQ(LastLine(result.standardError), line) << result.standardError;
    EXPECT_EQ(result.standardError.find(line), result.standardError.rfind(line)) << "said once\n"
                                                                                << result.standardError;
    ASSERT_TRUE(simulator.Sync());
    EXPECT_FALSE(EnterUpdateModeReceived());
    EXPECT_EQ(CountCommands(Commands(), 0xC0), 0u) << "no hello";
}

INSTANTIATE_TEST_SUITE_P(
    Table, EarlySignalTest,
    ::testing::Values(EarlySignalCase{"InterruptWhileProbingTheFirmware",
                                      {"--version", "1.3.0.12", "--fault", "no-answer@version:1"}, SIGINT},
                      // A bootloader that answers late: the probe still waits
                      // when the signal comes.
                      EarlySignalCase{"TerminateWhileProbingTheBootloader",
                                      {"--mode", "bootloader", "--fault", "late=5000@version"}, SIGTERM},
                      EarlySignalCase{"TerminateAnAutomaticStartWhileProbingTheFirmware",
                                      {"--version", "1.3.0.12", "--fault", "no-answer@version:1"},
                                      SIGTERM,
                                      {"-START_UPDATE_AUTOMATICALLY"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop signal under "-SILENT" against a device in normal mode has one
// outcome for each order of events: one that comes before the request for
// update mode is committed sends nothing and ends the run with 128 + the
// signal and "nothing was updated: stopped by SIGTERM"; once the request has
// gone out the run has done its job, and ends with 0 and its line however
// late the signal comes, before or during the program's exit. A large
// image on a slow disk (each megabyte takes a while, longer in all than the
// program's grace after a stop) is checked again once the device has
// answered: the signal at the version answer lands during that read, which
// ends at the stop, so the run ends on its own instead of being ended from
// outside. At "rx enter" the request is out.
struct RequestStopCase {
    const char* name;
    bool largeImage;
    const char* signalAt; // in the device's log
    bool requestGoesOut;  // whatever the timing; else as the signal falls
};

void PrintTo(const RequestStopCase& value, std::ostream* out)
{
    *out << value.name;
}

class RequestStopTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<RequestStopCase> {};

TEST_P(RequestStopTest, EndsWithTheOutcomeOfWhatWasSent)
{
    const RequestStopCase& c = GetParam();
    if (c.largeImage) {
        image = SampleImage(4, 12, 1000000);
        WriteBytes(imagePath, image);
        extraEnvironment["KW_TEST_IMAGE_READ_PAUSE_MS"] = "150";
    }
    StartSimulator({"--mode", "normal"});
    RunningProgram program;
    Start(program, {"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
    ASSERT_TRUE(simulator.WaitForLog(c.signalAt));
    program.Signal(SIGTERM);
    const ProgramResult result = program.Wait();
    ASSERT_TRUE(simulator.Sync());
    const std::string& said = result.standardError;
    const bool sent = EnterUpdateModeReceived();
    if (c.requestGoesOut) {
        EXPECT_TRUE(sent);
    }
    if (sent) {
        EXPECT_EQ(result.exitCode, 0) << said;
        EXPECT_NE(said.find("torvex-updater: the device was asked to restart into its bootloader; once it has "
                            "(-RETURN_UPDATE_MODE_STATUS then gives 3), run the same command again to write the "
                            "image\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("nothing was updated"), std::string::npos) << said;
    } else {
        EXPECT_EQ(result.exitCode, 128 + SIGTERM) << said;
        EXPECT_NE(said.find("torvex-updater: nothing was updated: stopped by SIGTERM\n"), std::string::npos) << said;
        EXPECT_EQ(said.find("asked to restart"), std::string::npos) << said;
    }
    EXPECT_EQ(said.find("could not be sent"), std::string::npos) << said;
    EXPECT_EQ(said.find("next data packet"), std::string::npos) << "no update ran\n" << said;
    EXPECT_EQ(said.find("so it was ended"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Table, RequestStopTest,
                         ::testing::Values(RequestStopCase{"AtTheVersionAnswer", true, "tx version answer", false},
                                           RequestStopCase{"OnceTheRequestIsOut", false, "rx enter", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever stands where the program reads a file (here a FIFO, which no
// one writes) never holds it: the run goes on, or ends, with the reason on
// standard error and its exit code, and the device is not asked to leave its
// firmware.
struct UnreadableFileCase {
    const char* name;
    const char* file; // under the test's folder; "<image>" for the image
    std::vector<std::string> arguments;
    int exitCode;
    const char* reason;
};

void PrintTo(const UnreadableFileCase& value, std::ostream* out)
{
    *out << value.name;
}

class UnreadableFileTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<UnreadableFileCase> {};

TEST_P(UnreadableFileTest, EndsWithTheReasonInsteadOfWaiting)
{
    const UnreadableFileCase& c = GetParam();
    const std::string path = std::string(c.file) == "<image>" ? imagePath : temp.Path(c.file);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    StartSimulator({"--version", "1.3.0.12"});
    RunningProgram program;
    Start(program, c.arguments);
    ProgramResult result;
    ASSERT_TRUE(program.WaitAtMost(60, result)) << "still waiting after 60 s: " << result.standardError;
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
    EXPECT_NE(result.standardError.find(c.reason), std::string::npos) << result.standardError;
    ASSERT_TRUE(simulator.Sync());
    EXPECT_FALSE(EnterUpdateModeReceived());
    // What could not be read is left where it was, or kept beside a new
    // file with a word, never replaced.
    if (!std::filesystem::is_fifo(path)) {
        EXPECT_TRUE(std::filesystem::is_fifo(path + ".unreadable"));
        EXPECT_NE(result.standardError.find("it was kept as " + path + ".unreadable"), std::string::npos)
            << result.standardError;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableFileTest,
    ::testing::Values(
        UnreadableFileCase{"Profile", "config/Vantor/TORVEX Updater/Profile.json", {"-RETURN_UPDATE_MODE_STATUS"}, 5,
                           "Profile.json: cannot be read: not a regular file"},
        UnreadableFileCase{"UserSettings", "config/Vantor/TORVEX Updater/UserSettings.ini",
                           {"-RETURN_UPDATE_MODE_STATUS"}, 5, "UserSettings.ini: cannot be read: not a regular file"},
        // The driver check cannot tell, so the device counts as one that
        // cannot be updated.
        UnreadableFileCase{"Registry", "config/kw-registry/HKEY_LOCAL_MACHINE.json", {"-RETURN_UPDATE_MODE_STATUS"}, 1,
                           "the driver check could not be made: "},
        UnreadableFileCase{"RegistryWithSilent", "config/kw-registry/HKEY_LOCAL_MACHINE.json",
                           {"-SILENT", "-START_UPDATE_AUTOMATICALLY"}, 9,
                           "HKEY_LOCAL_MACHINE.json: cannot be read: not a regular file"},
        UnreadableFileCase{"Image", "<image>", {"-SILENT", "-START_UPDATE_AUTOMATICALLY"}, 9,
                           "Update Image.kfw\" is not a regular file"},
        UnreadableFileCase{"ImageWithoutSwitches", "<image>", {}, kExitNoWindow, kWindowMessage},
        // The window shows that the image cannot be used; standard error
        // says why, in every mode.
        UnreadableFileCase{"ImageReasonWithoutSwitches", "<image>", {}, kExitNoWindow,
                           "Update Image.kfw\" is not a regular file"},
        UnreadableFileCase{"ImageWithStatus", "<image>", {"-RETURN_UPDATE_MODE_STATUS"}, 4,
                           "Update Image.kfw\" is not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

// The user's folders are bytes: a configuration folder whose name is not
// UTF-8 ("caf\xE9") is used whole, and what lies beside it under the name's
// beginning ("caf", a user's notes or photos) is not the updater's and is
// left as it was.
struct ByteFolderCase {
    const char* name;
    const char* variable; // names the folder "caf\xE9"
    bool besideIsAFolder;
    const char* settings; // where the settings land, inside "caf\xE9"
};

void PrintTo(const ByteFolderCase& value, std::ostream* out)
{
    *out << value.name;
}

class ByteFolderTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<ByteFolderCase> {};

TEST_P(ByteFolderTest, KeepsItsSettingsInTheFolderNamed)
{
    const ByteFolderCase& c = GetParam();
    const std::string folder = temp.Path("caf\xE9");
    const std::string beside = temp.Path("caf");
    if (c.besideIsAFolder) {
        std::filesystem::create_directories(beside);
        WriteBytes(beside + "/photo.jpg", {0xFF, 0xD8, 0xFF});
    } else {
        WriteBytes(beside, {'n', 'o', 't', 'e', 's', '\n'});
    }
    std::map<std::string, std::string> environment = Environment();
    environment.erase("XDG_CONFIG_HOME");
    environment[c.variable] = folder;
    std::vector<std::string> removed = DisplayVariables();
    removed.push_back("XDG_CONFIG_HOME");
    StartSimulator({"--version", "1.3.0.12"});
    RunningProgram program;
    ASSERT_TRUE(program.Start({KW_BIN_DIR "/torvex-updater", "-RETURN_UPDATE_MODE_STATUS",
                               "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath},
                              environment, temp.Path("stderr.txt"), removed));
    const ProgramResult result = program.Wait();
    EXPECT_EQ(result.exitCode, 5) << result.standardError;
    EXPECT_EQ(result.standardError.find("caf:"), std::string::npos) << result.standardError;
    if (c.besideIsAFolder) {
        EXPECT_EQ(ReadBytes(beside + "/photo.jpg"), (std::vector<uint8_t>{0xFF, 0xD8, 0xFF}));
    } else {
        EXPECT_EQ(ReadText(beside), "notes\n");
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(beside + ".unreadable")));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + c.settings));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ByteFolderTest,
    ::testing::Values(ByteFolderCase{"ConfigHome", "XDG_CONFIG_HOME", false, "Vantor/TORVEX Updater/UserSettings.ini"},
                      ByteFolderCase{"Home", "HOME", true, ".config/Vantor/TORVEX Updater/UserSettings.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

// The registry file decides the driver check only when it is read whole:
// one that cannot be (a NUL byte, which would end the reading early, a key
// given twice, a link to nothing) or a value of the wrong kind fails the
// check, which says why instead of blaming the driver, and no device is
// touched.
std::string Narrow(const char16_t* text)
{
    return KW::WideString(text).ToNarrow().GetText();
}

std::string JsonKey(const std::string& key)
{
    std::string escaped;
    for (const char c : key)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return "\"" + escaped + "\"";
}

// A driver package as its installer records it, with the version's JSON.
std::string DriverRecord(const std::string& productCode, const std::string& displayVersion,
                         const std::string& uninstallSeparator = "\\")
{
    return JsonKey(Narrow(KW::LUpdateEngine::kDriverPackageKey) + "\\" + Narrow(KW::LUpdateEngine::kDriverPackageId))
        + ": {\"ProductCode\": " + productCode + "}, "
        + JsonKey(Narrow(KW::LUpdateEngine::kUninstallKey) + uninstallSeparator + "{P}")
        + ": {\"DisplayVersion\": " + displayVersion + "}";
}

struct RegistryCase {
    const char* name;
    std::string registry; // empty: a symbolic link to nothing
    std::vector<std::string> arguments;
    int exitCode;
    const char* reason; // after "the driver check could not be made: <file>: "; nullptr: none said
};

void PrintTo(const RegistryCase& value, std::ostream* out)
{
    *out << value.name;
}

class RegistryFileTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<RegistryCase> {};

TEST_P(RegistryFileTest, ADriverCheckThatCannotBeMadeFailsAndSaysWhy)
{
    const RegistryCase& c = GetParam();
    const std::string path = temp.Path("config/kw-registry/HKEY_LOCAL_MACHINE.json");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (c.registry.empty())
        std::filesystem::create_symlink(path + ".gone", path);
    else
        WriteBytes(path, std::vector<uint8_t>(c.registry.begin(), c.registry.end()));
    StartSimulator({"--version", "1.3.0.12"});
    const ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
    EXPECT_FALSE(EnterUpdateModeReceived());
    if (c.reason == nullptr) {
        EXPECT_EQ(result.standardError.find("could not be made"), std::string::npos) << result.standardError;
        return;
    }
    const std::string& said = result.standardError;
    const std::size_t line = said.find("the driver check could not be made: " + path + ": ");
    ASSERT_NE(line, std::string::npos) << said;
    const std::size_t end = said.find('\n', line);
    EXPECT_NE(said.substr(line, end - line).find(c.reason), std::string::npos) << said;
    EXPECT_EQ(said.rfind("driver check", line), std::string::npos) << "said once\n" << said;
    EXPECT_EQ(said.find("driver check", end), std::string::npos) << "said once\n" << said;
    EXPECT_EQ(said.find("missing or too old"), std::string::npos) << said;
    EXPECT_EQ(ReadText(path), c.registry) << "never written";
}

const std::vector<std::string> kStatus = {"-RETURN_UPDATE_MODE_STATUS"};
const std::vector<std::string> kSilent = {"-SILENT", "-START_UPDATE_AUTOMATICALLY"};

INSTANTIATE_TEST_SUITE_P(
    Table, RegistryFileTest,
    ::testing::Values(
        RegistryCase{"NewDriver", "{" + DriverRecord("\"{P}\"", "\"1.0.0\"") + "}", kStatus, 5, nullptr},
        RegistryCase{"OldDriver", "{" + DriverRecord("\"{P}\"", "\"0.9\"") + "}", kStatus, 1, nullptr},
        RegistryCase{"NulBeforeAnOldDriver", std::string("{}", 2) + '\0' + "{" + DriverRecord("\"{P}\"", "\"0.9\"") + "}",
                     kStatus, 1, "holds a NUL byte at offset 2"},
        RegistryCase{"NulBeforeAnOldDriverWithSilent",
                     std::string("{}", 2) + '\0' + "{" + DriverRecord("\"{P}\"", "\"0.9\"") + "}", kSilent, 9,
                     "holds a NUL byte at offset 2"},
        // The later of two spellings of the uninstall entry names a new driver.
        RegistryCase{"UninstallEntryGivenTwice",
                     "{" + DriverRecord("\"{P}\"", "\"0.9\"") + ", "
                         + JsonKey(Narrow(KW::LUpdateEngine::kUninstallKey) + "/{P}") + ": {\"DisplayVersion\": \"2.0\"}}",
                     kStatus, 1, "given twice"},
        RegistryCase{"LinkToNothing", "", kStatus, 1, "cannot be read: a symbolic link to a file that does not exist"},
        RegistryCase{"ProductCodeANumber", "{" + DriverRecord("7", "\"1.0.0\"") + "}", kSilent, 9,
                     "\"ProductCode\" is a number, not a text"},
        RegistryCase{"DisplayVersionNoVersion", "{" + DriverRecord("\"{P}\"", "\"banana\"") + "}", kStatus, 1,
                     "\"DisplayVersion\" is a text that is not a version number"},
        RegistryCase{"DisplayVersionBytes", "{" + DriverRecord("\"{P}\"", "{\"hex\": \"0100\"}") + "}", kStatus, 1,
                     "\"DisplayVersion\" is bytes, not a text"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TorvexUpdaterTest, AnInterruptStopsTheUpdateAtItsNextPacket)
{
    image = SampleImage(4, 4, 4000);
    WriteBytes(imagePath, image);
    // The acknowledgements are held until the stop is under way, so the
    // update is in its data transfer when the signal comes.
    StartSimulator({"--mode", "bootloader", "--fault", "hold@ack"});
    RunningProgram program;
    Start(program, {"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
    // Once the data is under way: its acknowledgement is held.
    ASSERT_TRUE(simulator.WaitForHold());
    program.Signal(SIGINT);
    // Said once the stop request has reached the update.
    ASSERT_TRUE(TestSupport::ChildProgram::WaitForText(temp.Path("stderr.txt"), "stopping", 60s));
    ASSERT_TRUE(simulator.Release());
    const ProgramResult stopped = program.Wait();
    EXPECT_EQ(stopped.exitCode, 6) << stopped.standardError;
    EXPECT_NE(stopped.standardError.find("torvex-updater: stopping; an update stops at its next data packet\n"),
              std::string::npos)
        << stopped.standardError;
    EXPECT_NE(stopped.standardError.find("torvex-updater: the update was stopped by SIGINT before the image was "
                                         "written whole; the device waits in its bootloader: run the same command "
                                         "to write the image again\n"),
              std::string::npos)
        << stopped.standardError;
    ASSERT_TRUE(simulator.Sync());
    const size_t packets = DataPacketsReceived();
    EXPECT_EQ(CountCommands(Commands(), 0xC1), 0u);
    ASSERT_TRUE(simulator.Sync());
    EXPECT_EQ(DataPacketsReceived(), packets) << "nothing is sent once the program has ended";

    const ProgramResult rerun = Run({"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
    EXPECT_EQ(rerun.exitCode, 0) << rerun.standardError;
    ExpectImageWritten();
}

// A stop while the bootloader is greeted: nothing is written, and the run
// says so and that the same command writes the image.
TEST_F(TorvexUpdaterTest, AStopDuringTheGreetingSaysNothingWasWritten)
{
    StartSimulator({"--mode", "bootloader", "--fault", "hold@hello"});
    RunningProgram program;
    Start(program, {"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
    ASSERT_TRUE(simulator.WaitForHold());
    program.Signal(SIGTERM);
    ProgramResult stopped;
    ASSERT_TRUE(program.WaitFor(60s, stopped));
    ASSERT_TRUE(simulator.Release());
    EXPECT_EQ(stopped.exitCode, 6) << stopped.standardError;
    EXPECT_NE(stopped.standardError.find("torvex-updater: stopping; an update stops at its next data packet\n"),
              std::string::npos)
        << stopped.standardError;
    EXPECT_NE(stopped.standardError.find("torvex-updater: the update was stopped by SIGTERM before anything was "
                                         "written; the device waits in its bootloader: run the same command to "
                                         "write the image\n"),
              std::string::npos)
        << stopped.standardError;
    ASSERT_TRUE(simulator.Sync());
    const std::vector<ReceivedCommand> commands = Commands();
    ASSERT_EQ(commands.size(), 1u) << "the hello alone";
    EXPECT_EQ(commands.front().command, 0xC0);
}

// Device faults during an update under "-SILENT": the update ends failed
// with exit code 6, no done command and one line that says what failed and
// that the same command writes the image; the faults are limited to the
// first run, so a second run then updates the device.
struct FaultCase {
    const char* name;
    const char* fault;
    const char* cause; // after "the update failed: "
};

// The end of the line of an update that failed while the device stayed.
constexpr char kDeviceWaits[] = "; the device waits in its bootloader: run the same command to write the image again\n";

void PrintTo(const FaultCase& value, std::ostream* out)
{
    *out << value.name;
}

class FaultTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, FailsWithExitCodeSixAndARerunSucceeds)
{
    StartSimulator({"--mode", "bootloader", "--fault", GetParam().fault});
    const ProgramResult failed = Run({"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
    EXPECT_EQ(failed.exitCode, 6) << failed.standardError;
    EXPECT_EQ(CountCommands(Commands(), 0xC1), 0u);
    // That line alone: an answer passed over is debug text, not a word for
    // whoever runs it unattended.
    EXPECT_EQ(failed.standardError,
              std::string("torvex-updater: the update failed: ") + GetParam().cause + kDeviceWaits);

    const ProgramResult rerun = Run({"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
    EXPECT_EQ(rerun.exitCode, 0) << rerun.standardError;
    ASSERT_TRUE(simulator.WaitForLog("flash written"));
    EXPECT_EQ(ReadBytes(simulator.FlashPath()), ImageDataInAddressOrder(image));
    EXPECT_EQ(CountCommands(Commands(), 0xC1), 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest,
                         ::testing::Values(
                             FaultCase{"NoHelloAnswer", "no-answer@hello:1",
                                       "the device's bootloader did not answer the greeting that begins the update"},
                             FaultCase{"NoStartAnswer", "no-answer@start:1",
                                       "the device did not answer the start of the update"},
                             FaultCase{"NegativeRegionAnswer", "negative@select:1", "the device refused region 1 of 2"},
                             FaultCase{"RegionAnswerForAnotherRegion", "wrong-region-index@select:1",
                                       "the device answered the choice of region 1 of 2 for another region"},
                             FaultCase{"RegionAnswerWithAnotherKey", "wrong-key@select:1",
                                       "the device named region 1 of 2 by a key that the firmware image does not hold"},
                             FaultCase{"WrongAcknowledgements", "wrong-crc@ack:1-6",
                                       "exchanges with the device failed too often (the last: the device acknowledged a "
                                       "data packet of region 1 of 2 with a wrong check value)"},
                             FaultCase{"NegativeAcknowledgements", "negative@ack:1-6",
                                       "exchanges with the device failed too often (the last: the device refused a data "
                                       "packet of region 1 of 2)"},
                             FaultCase{"WrongVerifications", "wrong-verify@verify:1-6",
                                       "exchanges with the device failed too often (the last: the device's check of "
                                       "region 1 of 2 did not match the image)"},
                             // Outlasts the retries: about 30 s of time-outs.
                             FaultCase{"ForeignPrefixAcknowledgements", "foreign-prefix@ack:1-6",
                                       "exchanges with the device failed too often (the last: the device did not "
                                       "acknowledge a data packet of region 1 of 2)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TorvexUpdaterTest, ALateAcknowledgementRepeatsTheRegionAndTheUpdateEndsDone)
{
    StartSimulator({"--mode", "bootloader", "--fault", "late@ack:1"});
    const ProgramResult result = Run({"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    ExpectImageWritten();
    EXPECT_EQ(CountCommands(Commands(), 0xC4), 3u) << "region 0 written twice";
}

// The line says the device went away and what to do, never that it waits
// in its bootloader.
TEST_F(TorvexUpdaterTest, ADeviceThatVanishesEndsTheUpdateFailed)
{
    StartSimulator({"--mode", "bootloader", "--fault", "vanish@data:10"});
    simulatorRuns = false; // its ports do not come back
    const ProgramResult failed = Run({"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
    EXPECT_EQ(failed.exitCode, 6);
    EXPECT_EQ(CountCommands(Commands(), 0xC1), 0u);
    const size_t line = failed.standardError.find("torvex-updater: the update failed: the device went away (");
    ASSERT_NE(line, std::string::npos) << failed.standardError;
    EXPECT_NE(failed.standardError.find("); connect it again, then run the same command to write the image\n", line),
              std::string::npos)
        << failed.standardError;
    EXPECT_EQ(failed.standardError.find("waits in its bootloader"), std::string::npos) << failed.standardError;

    // Plugged in again, still in its bootloader.
    StartSimulator({"--mode", "bootloader"});
    const ProgramResult rerun = Run({"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
    EXPECT_EQ(rerun.exitCode, 0) << rerun.standardError;
    ASSERT_TRUE(simulator.WaitForLog("flash written"));
    EXPECT_EQ(ReadBytes(simulator.FlashPath()), ImageDataInAddressOrder(image));
}

// Another device whose ports hold the device's name too, plugged in while
// the update runs, does not wait in its bootloader for the one that went away.
TEST_F(TorvexUpdaterTest, ADeviceThatVanishesBesideAnotherOneWentAway)
{
    Simulator other{temp, "other"};
    StartSimulator({"--mode", "bootloader", "--fault", "hold@ack:1", "--fault", "vanish@data:10"});
    simulatorRuns = false; // its ports do not come back
    RunningProgram program;
    Start(program, {"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
    ASSERT_TRUE(simulator.WaitForHold());
    ASSERT_TRUE(other.Start({"--name", "B Vantor TORVEX", "--mode", "bootloader"}));
    ASSERT_TRUE(simulator.Release());
    const ProgramResult failed = program.Wait();
    EXPECT_EQ(failed.exitCode, 6);
    EXPECT_NE(failed.standardError.find("torvex-updater: the update failed: the device went away ("),
              std::string::npos)
        << failed.standardError;
    EXPECT_EQ(failed.standardError.find("waits in its bootloader"), std::string::npos) << failed.standardError;
    EXPECT_TRUE(ReceivedCommands(ReadText(other.LogPath())).empty()) << "nothing was sent to the other";
}

// An update whose done command the device acknowledged ends well only when
// the device comes back from its restart running the image: the run waits
// for it as the window does, and a device back in its bootloader (its new
// firmware did not start) or not back within the wait ends the run with 6
// and one line that says so and what to do, the last of the run (a run
// without a display says it after the line that no window can be opened).
// The device's status right after the run tells the same.
struct ResetCase {
    const char* name;
    std::vector<std::string> simulator;
    int rebootMs; // how long the device's ports are gone in its restart
    std::vector<std::string> arguments;
    int exitCode;
    std::string line; // empty: none about the restart
    int statusAfter;  // of "-RETURN_UPDATE_MODE_STATUS" right after
};

// Ports gone for ten minutes: the device does not come back within the wait,
// nor before the next run has looked for it.
constexpr int kGoneMs = 600000;

constexpr char kBackInItsBootloader[] =
    "torvex-updater: the image was written, but the device came back in its bootloader: its new firmware did not "
    "start; run the same command to write the image again\n";
constexpr char kSuccessUnknown[] =
    ": the success of the update is unknown; check it with -RETURN_UPDATE_MODE_STATUS (4: the device runs firmware "
    "that needs no update)\n";

void PrintTo(const ResetCase& value, std::ostream* out)
{
    *out << value.name;
}

class ResetOutcomeTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetOutcomeTest, EndsWellOnlyWhenTheDeviceRunsTheImage)
{
    const ResetCase& c = GetParam();
    // Not synchronised with after each run: that would wait for the device
    // to come back, as the run itself must.
    ASSERT_TRUE(simulator.Start(c.simulator, c.rebootMs));
    const ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
    ASSERT_TRUE(simulator.WaitForLog("flash written"));
    EXPECT_EQ(CountCommands(Commands(), 0xC1), 1u) << "one done command";
    if (c.line.empty()) {
        EXPECT_EQ(result.standardError.find("the image was written"), std::string::npos) << result.standardError;
    } else {
        // The last line, also after the one that no window can be opened.
        EXPECT_TRUE(result.standardError.ends_with(c.line)) << result.standardError;
        EXPECT_EQ(result.standardError.find("the image was written"), result.standardError.rfind("the image was written"))
            << "one line\n" << result.standardError;
    }
    const bool windowRun = std::find(c.arguments.begin(), c.arguments.end(), "-SILENT") == c.arguments.end();
    EXPECT_EQ(result.standardError.find(kWindowMessage) != std::string::npos, windowRun) << result.standardError;
    const ProgramResult status = Run({"-RETURN_UPDATE_MODE_STATUS"});
    EXPECT_EQ(status.exitCode, c.statusAfter) << status.standardError;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResetOutcomeTest,
    ::testing::Values(
        // A restart that takes longer than the next run needs to look for the
        // device.
        ResetCase{"SilentBackRunningTheImage", {"--mode", "bootloader"}, 2000, {"-SILENT"}, 0, "", 4},
        // Back on its connection under another name, as an ALSA card whose
        // bootloader offers fewer ports than its firmware.
        ResetCase{"SilentBackUnderAnotherName",
                  {"--mode", "bootloader", "--name", "Vantor TORVEX 1", "--bootloader-name", "Vantor TORVEX",
                   "--connection", "USB 1-2"},
                  300,
                  {"-SILENT"},
                  0,
                  "",
                  4},
        ResetCase{"SilentBackInItsBootloader",
                  {"--mode", "bootloader", "--fault", "back-to-bootloader@done:1"},
                  300,
                  {"-SILENT"},
                  6,
                  kBackInItsBootloader,
                  3},
        ResetCase{"WithoutADisplayBackInItsBootloader",
                  {"--mode", "bootloader", "--fault", "back-to-bootloader@done:1"},
                  300,
                  {"-START_UPDATE_AUTOMATICALLY"},
                  6,
                  kBackInItsBootloader,
                  3},
        ResetCase{"SilentNotBack",
                  {"--mode", "bootloader"},
                  kGoneMs,
                  {"-SILENT", "-START_UPDATE_AUTOMATICALLY"},
                  6,
                  std::string("torvex-updater: the image was written, but the device did not come back within 15 s")
                      + kSuccessUnknown,
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

// After the done command only the device that was written tells what
// became of the update: another device plugged in meanwhile, on ports of
// other names or on the written device's own while it is away, of the same
// model on another connection or another model, running the image or not,
// is never judged in its place. The run waits for the written device as long as it would alone;
// without it, the success is unknown, and back running the image, it is
// updated whatever answers beside it.
struct BesideCase {
    const char* name;
    int rebootMs; // how long the written device's ports are gone in its restart
    std::vector<std::string> other;
    // The other device takes the written device's port names, so it can
    // start only once they have gone; else it starts while the image is
    // written (a device the scan found beside it would have made two).
    bool takesTheNames;
    // On the written device's connection too: the rescans ask it there.
    bool sameConnection;
    std::vector<std::string> arguments;
    int exitCode;
    bool successUnknown; // else no line about the restart
    // The written device's own options besides its mode and hold.
    std::vector<std::string> written = {};
    // The connections of the listed ports in their order once the run has
    // ended: a restart may bring a port back under an id that sorts before
    // or after another unit's. Empty: not looked at.
    std::vector<std::string> orderAfter = {};
};

void PrintTo(const BesideCase& value, std::ostream* out)
{
    *out << value.name;
}

class AnotherDeviceTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<BesideCase> {
protected:
    Simulator other{temp, "other"};
};

TEST_P(AnotherDeviceTest, IsNeverJudgedInPlaceOfTheWrittenOne)
{
    const BesideCase& c = GetParam();
    std::vector<std::string> written = {"--mode", "bootloader", "--fault", "hold@ack:1"};
    written.insert(written.end(), c.written.begin(), c.written.end());
    ASSERT_TRUE(simulator.Start(written, c.rebootMs));
    RunningProgram program;
    Start(program, c.arguments);
    ASSERT_TRUE(simulator.WaitForHold());
    if (!c.takesTheNames) {
        ASSERT_TRUE(other.Start(c.other)) << ReadText(other.LogPath());
    }
    ASSERT_TRUE(simulator.Release());
    if (c.takesTheNames) {
        ASSERT_TRUE(simulator.WaitForLog("restarting into the normal firmware"));
        ASSERT_TRUE(other.Start(c.other)) << ReadText(other.LogPath());
    }
    const ProgramResult result = program.Wait();
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
    ASSERT_TRUE(simulator.WaitForLog("flash written"));
    EXPECT_EQ(ReadBytes(simulator.FlashPath()), ImageDataInAddressOrder(image));
    EXPECT_TRUE(ReceivedCommands(ReadText(other.LogPath())).empty()) << "nothing but version requests to the other";
    if (c.takesTheNames) {
        EXPECT_EQ(ReadText(other.LogPath()).find("rx version request") != std::string::npos, c.sameConnection)
            << "the other device is asked, and answers, on the written device's ports only where it is plugged in\n"
            << ReadText(other.LogPath());
    }
    if (c.successUnknown) {
        EXPECT_NE(result.standardError.find(
                      "torvex-updater: the image was written, but the device did not come back within 15 s"),
                  std::string::npos)
            << result.standardError;
        EXPECT_NE(result.standardError.find(kSuccessUnknown), std::string::npos) << result.standardError;
    } else {
        EXPECT_EQ(result.standardError.find("the image was written"), std::string::npos) << result.standardError;
    }
    EXPECT_EQ(result.standardError.find("came back running firmware"), std::string::npos) << result.standardError;
    if (!c.orderAfter.empty()) {
        std::vector<std::string> order;
        for (const Platform::MidiDeviceInfo& port :
             Platform::VirtualMidiBackend(Platform::VirtualMidiFolder(simulator.PortFolder())).ListInputs())
            order.push_back(port.connection);
        EXPECT_EQ(order, c.orderAfter) << "the restart changed the order of the two";
    }
}

// Two units of one product named alike, as two ALSA cards of one name on
// two sockets: the other is there while the written one is written, and
// the written one's restart brings it back under an id that sorts before
// or after the other's.
const std::vector<std::string> kWrittenBackSortingFirst = {"--bootloader-id", "card 2", "--id", "card 0",
                                                           "--connection", "USB 1-1"};
const std::vector<std::string> kWrittenBackSortingLast = {"--bootloader-id", "card 0", "--id", "card 2",
                                                          "--connection", "USB 1-1"};
const std::vector<std::string> kOtherUnitNamedAlike = {"--mode", "normal", "--id", "card 1", "--connection",
                                                       "USB 1-2"};

std::vector<std::string> With(std::vector<std::string> options, const std::vector<std::string>& more)
{
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnotherDeviceTest,
    ::testing::Values(
        BesideCase{"RunningTheImageOnOtherPorts",
                   kGoneMs,
                   {"--name", "B Vantor TORVEX", "--mode", "normal", "--version", "1.3.0.13"},
                   false,
                   false,
                   {"-SILENT"},
                   6,
                   true},
        BesideCase{"OfAnotherModelWithoutADisplay",
                   kGoneMs,
                   {"--name", "B Vantor TORVEX", "--mode", "normal", "--version", "1.3.0.13", "--prefix-a",
                    "0x0A0B0C0D", "--prefix-b", "0x00030001"},
                   false,
                   false,
                   {"-START_UPDATE_AUTOMATICALLY"},
                   6,
                   true},
        BesideCase{"OfAnotherModelOnTheWrittenPortNames",
                   kGoneMs,
                   {"--mode", "normal", "--version", "1.3.0.13", "--prefix-a", "0x0A0B0C0D", "--prefix-b",
                    "0x00030001"},
                   true,
                   true,
                   {"-SILENT", "-START_UPDATE_AUTOMATICALLY"},
                   6,
                   true},
        // Two units of one product named alike: the other takes the written
        // one's names while it is away, already running the image.
        BesideCase{"OfTheSameModelOnAnotherConnectionOnTheWrittenPortNames",
                   kGoneMs,
                   {"--mode", "normal", "--version", "1.3.0.13", "--connection", "USB 1-3"},
                   true,
                   false,
                   {"-SILENT"},
                   6,
                   true},
        // Its restart outlasts the first rounds of the wait.
        BesideCase{"WrittenBackBesideAnOlderOne",
                   3000,
                   {"--name", "B Vantor TORVEX", "--mode", "normal"},
                   false,
                   false,
                   {"-SILENT"},
                   0,
                   false},
        // The other, still on the old version, is there while the written
        // one is away, and stands after or before it once it is back.
        BesideCase{"NamedAlikeWrittenBackSortingFirst",
                   1000,
                   kOtherUnitNamedAlike,
                   false,
                   false,
                   {"-SILENT"},
                   0,
                   false,
                   kWrittenBackSortingFirst,
                   {"USB 1-1", "USB 1-2"}},
        BesideCase{"NamedAlikeWrittenBackSortingLast",
                   1000,
                   kOtherUnitNamedAlike,
                   false,
                   false,
                   {"-SILENT"},
                   0,
                   false,
                   kWrittenBackSortingLast,
                   {"USB 1-2", "USB 1-1"}},
        // Only the other answers, already on the new version.
        BesideCase{"NamedAlikeOnTheNewVersionWhileTheWrittenStaysAway",
                   kGoneMs,
                   With(kOtherUnitNamedAlike, {"--version", "1.3.0.13"}),
                   false,
                   false,
                   {"-SILENT"},
                   6,
                   true,
                   kWrittenBackSortingFirst}),
    [](const auto& info) { return std::string(info.param.name); });

// Several devices found (units told apart by their connections, two ports
// of one connection being one device): the status is 0, and no unattended
// run restarts or writes any of them, each having got nothing but version
// requests; "-SILENT" says why and exits 9.
struct SeveralCase {
    const char* name;
    std::vector<std::string> first;
    std::vector<std::string> second;
    std::vector<std::string> arguments;
    int exitCode;
    const char* line; // a line of standard error; empty: none about it
};

void PrintTo(const SeveralCase& value, std::ostream* out)
{
    *out << value.name;
}

class SeveralDevicesTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<SeveralCase> {
protected:
    Simulator second{temp, "second"};
};

constexpr char kSeveralFound[] = "torvex-updater: nothing was updated: several devices were found (2); connect only the "
                                 "one to update, then run the same command again\n";

TEST_P(SeveralDevicesTest, NoneIsRestartedOrWrittenUnattended)
{
    const SeveralCase& c = GetParam();
    ASSERT_TRUE(simulator.Start(c.first));
    ASSERT_TRUE(second.Start(c.second));
    const ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
    if (*c.line != '\0') {
        EXPECT_NE(result.standardError.find(c.line), std::string::npos) << result.standardError;
    }
    ASSERT_TRUE(second.Sync());
    for (const Simulator* device : {&simulator, &second}) {
        const std::string log = ReadText(device->LogPath());
        EXPECT_EQ(log.find("rx enter"), std::string::npos) << log;
        EXPECT_TRUE(ReceivedCommands(log).empty()) << log;
        EXPECT_NE(log.find("rx version request"), std::string::npos) << "each was asked\n" << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SeveralDevicesTest,
    ::testing::Values(
        SeveralCase{"StatusInNormalMode", {"--mode", "normal"}, {"--name", "Vantor TORVEX 2"},
                    {"-RETURN_UPDATE_MODE_STATUS"}, 0, ""},
        SeveralCase{"SilentInNormalMode", {"--mode", "normal"}, {"--name", "Vantor TORVEX 2"}, {"-SILENT"}, 9,
                    kSeveralFound},
        SeveralCase{"SilentInTheirBootloaders", {"--mode", "bootloader"},
                    {"--name", "Vantor TORVEX 2", "--mode", "bootloader", "--connection", "USB 1-3"}, {"-SILENT"}, 9,
                    kSeveralFound},
        SeveralCase{"AutomaticWithoutADisplay", {"--mode", "normal"}, {"--name", "B Vantor TORVEX"},
                    {"-START_UPDATE_AUTOMATICALLY"}, kExitNoWindow, kSeveralFound},
        // Two units of one product named alike, as two ALSA cards of one
        // name, each on its own connection.
        SeveralCase{"StatusOfTwoNamedAlike", {"--id", "card 1", "--connection", "USB 1-1"},
                    {"--id", "card 2", "--connection", "USB 1-2"}, {"-RETURN_UPDATE_MODE_STATUS"}, 0, ""},
        SeveralCase{"SilentWithTwoNamedAlike", {"--id", "card 1", "--connection", "USB 1-1"},
                    {"--id", "card 2", "--connection", "USB 1-2"}, {"-SILENT"}, 9, kSeveralFound}),
    [](const auto& info) { return std::string(info.param.name); });

// Two ports of one connection are one device, probed once on its first
// port: found alone, it is updated.
TEST_F(TorvexUpdaterTest, TwoPortsOfOneConnectionAreOneDevice)
{
    Simulator second{temp, "second"};
    StartSimulator({"--mode", "bootloader", "--connection", "USB 1-2"});
    ASSERT_TRUE(second.Start({"--name", "Vantor TORVEX 2", "--mode", "bootloader", "--connection", "USB 1-2"}));
    const ProgramResult result = Run({"-SILENT"});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    ExpectImageWritten();
    EXPECT_EQ(ReadText(second.LogPath()).find("rx version request"), std::string::npos)
        << "the device's second port was not probed";
}

// A probe's record takes the ports and the prefix words of one device: the
// first device's bootloader answers once and goes, and the second, in its
// bootloader beside it, is the one found and written, every frame with its
// own prefix words.
TEST_F(TorvexUpdaterTest, ADeviceGoneAfterItsFirstAnswerLendsNoOtherItsWords)
{
    Simulator second{temp, "second"};
    ASSERT_TRUE(simulator.Start({"--mode", "bootloader", "--fault", "vanish-after@version:1"}));
    ASSERT_TRUE(second.Start({"--name", "Vantor TORVEX 2", "--mode", "bootloader", "--prefix-b", "0x00030001"}));
    const ProgramResult result = Run({"-SILENT"});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    ASSERT_TRUE(second.WaitForLog("flash written"));
    EXPECT_EQ(ReadBytes(second.FlashPath()), ImageDataInAddressOrder(image));
    const std::string log = ReadText(second.LogPath());
    EXPECT_EQ(log.find("ignored: prefix words"), std::string::npos) << "a frame with other prefix words\n" << log;
    EXPECT_EQ(result.standardError.find("waits in its bootloader"), std::string::npos) << result.standardError;
    EXPECT_TRUE(ReceivedCommands(ReadText(simulator.LogPath())).empty());
}

// The chosen device goes away right after it answered the scan, and another
// device whose port names hold the same name, or are the same, is plugged
// in between: after the scan listed the devices (beside it then, the other
// would have made two, and nothing chosen), while the chosen one's answer
// is held, and before the answer goes. The request for update mode and the
// update go only to the chosen one's ports, so nothing reaches the other,
// and the run fails as for a device gone.
struct GoneCase {
    const char* name;
    std::vector<std::string> chosen;
    std::vector<std::string> other;
    int exitCode;
    const char* line;
};

void PrintTo(const GoneCase& value, std::ostream* out)
{
    *out << value.name;
}

class ChosenDeviceGoneTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<GoneCase> {
protected:
    Simulator other{temp, "other"};
};

TEST_P(ChosenDeviceGoneTest, NothingReachesAnotherDeviceOfTheSameName)
{
    const GoneCase& c = GetParam();
    ASSERT_TRUE(other.Start(With(c.other, {"--unplugged"})));
    ASSERT_TRUE(simulator.Start(c.chosen));
    RunningProgram program;
    Start(program, {"-SILENT"});
    ASSERT_TRUE(simulator.WaitForHold());
    ASSERT_TRUE(other.PlugIn());
    ASSERT_TRUE(simulator.Release());
    ASSERT_TRUE(simulator.WaitForLog("the ports vanish and do not come back"));
    const ProgramResult result = program.Wait();
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
    EXPECT_NE(result.standardError.find(c.line), std::string::npos) << result.standardError;
    ASSERT_TRUE(other.Sync());
    const std::string log = ReadText(other.LogPath());
    EXPECT_EQ(log.find("rx enter"), std::string::npos) << log;
    EXPECT_TRUE(ReceivedCommands(log).empty()) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChosenDeviceGoneTest,
    ::testing::Values(
        // The second version request is the bootloader probe's.
        GoneCase{"InItsBootloader",
                 {"--mode", "bootloader", "--fault", "hold@version:2", "--fault", "vanish-after@version:2"},
                 {"--name", "B Vantor TORVEX", "--mode", "bootloader"},
                 6,
                 "the device's bootloader ports could not be opened"},
        GoneCase{"RunningItsFirmware",
                 {"--mode", "normal", "--fault", "hold@version:1", "--fault", "vanish-after@version:1"},
                 {"--name", "B Vantor TORVEX", "--mode", "normal"},
                 9,
                 "torvex-updater: nothing was updated: the request to restart into the bootloader could not be sent"},
        // A unit of one product named alike on another connection, whose
        // id sorts first, as a second ALSA card of one name.
        GoneCase{"InItsBootloaderBesideOneNamedAlike",
                 {"--mode", "bootloader", "--fault", "hold@version:2", "--fault", "vanish-after@version:2", "--id",
                  "card 1", "--connection", "USB 1-1"},
                 {"--mode", "bootloader", "--id", "card 0", "--connection", "USB 1-2"},
                 6,
                 "the device's bootloader ports could not be opened"},
        GoneCase{"RunningItsFirmwareBesideOneNamedAlike",
                 {"--mode", "normal", "--fault", "hold@version:1", "--fault", "vanish-after@version:1", "--id",
                  "card 1", "--connection", "USB 1-1"},
                 {"--mode", "normal", "--id", "card 0", "--connection", "USB 1-2"},
                 9,
                 "torvex-updater: nothing was updated: the request to restart into the bootloader could not be sent"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop signal while the run waits for the device's restart ends the wait
// at once: the image was written and the done command sent, but whether the
// new firmware runs is unknown.
TEST_F(TorvexUpdaterTest, AStopDuringTheWaitForTheRestartTellsTheSuccessUnknown)
{
    ASSERT_TRUE(simulator.Start({"--mode", "bootloader"}, kGoneMs));
    RunningProgram program;
    Start(program, {"-SILENT", "-DEBUG_CONSOLE"});
    ASSERT_TRUE(TestSupport::ChildProgram::WaitForText(temp.Path("stderr.txt"),
                                                       "update: done; waiting for the device's restart", 60s))
        << ReadText(temp.Path("stderr.txt"));
    program.Signal(SIGTERM);
    const ProgramResult result = program.Wait();
    EXPECT_EQ(result.exitCode, 6) << result.standardError;
    EXPECT_NE(result.standardError.find(std::string("torvex-updater: the image was written, but the device had not "
                                                    "come back when SIGTERM stopped the wait for it")
                                        + kSuccessUnknown),
              std::string::npos)
        << result.standardError;
    EXPECT_EQ(result.standardError.find("so it was ended"), std::string::npos) << result.standardError;
}

// A run that "-START_UPDATE_AUTOMATICALLY" asked to update and whose window
// cannot be opened says what became of the device as "-SILENT" does for the
// same case: its last line is the one "-SILENT" says, after the line that no
// window can be opened. Its exit code is that of a run with a window.
// Each case runs twice against a device started afresh: with "-SILENT",
// then without a display. "-SILENT" ends with its own line too, also where
// nothing was updated and it went on to the window, which cannot be opened:
// after the line that says so. (A device back wrong after its restart is in
// ResetOutcomeTest.)
enum class NoWindowCause { NoDisplay, HeldFonts };

struct NoWindowCase {
    const char* name;
    std::vector<std::string> simulator; // empty: no device at all
    const char* says;                   // how the line of "-SILENT" begins
    int silentExitCode;
    int exitCode;
    NoWindowCause cause = NoWindowCause::NoDisplay;
    bool stop = false; // SIGTERM while an acknowledgement is held ("hold@ack")
    bool imageMissing = false;
    std::string registry = std::string(); // what stands in for the registry; empty: none
};

void PrintTo(const NoWindowCase& value, std::ostream* out)
{
    *out << value.name;
}

class NoWindowOutcomeTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<NoWindowCase> {
protected:
    // One run against a device started afresh, signalled when the case says.
    ProgramResult RunCase(const std::vector<std::string>& arguments)
    {
        const NoWindowCase& c = GetParam();
        if (c.imageMissing)
            std::filesystem::remove(imagePath);
        if (!c.registry.empty()) {
            const std::string path = temp.Path("config/kw-registry/HKEY_LOCAL_MACHINE.json");
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            WriteBytes(path, std::vector<uint8_t>(c.registry.begin(), c.registry.end()));
        }
        if (!c.simulator.empty()) {
            // A log of this run alone: the hold waited for is this run's.
            simulator.Stop();
            std::filesystem::remove(simulator.LogPath());
            EXPECT_TRUE(simulator.Start(c.simulator));
        }
        RunningProgram program;
        Start(program, arguments);
        if (c.stop) {
            EXPECT_TRUE(simulator.WaitForHold());
            program.Signal(SIGTERM);
            EXPECT_TRUE(TestSupport::ChildProgram::WaitForText(temp.Path("stderr.txt"), "stopping", 60s));
            EXPECT_TRUE(simulator.Release());
        }
        ProgramResult result;
        EXPECT_TRUE(program.WaitFor(120s, result)) << ReadText(temp.Path("stderr.txt"));
        return result;
    }
};

TEST_P(NoWindowOutcomeTest, EndsWithTheLineOfSilent)
{
    const NoWindowCase& c = GetParam();
    const ProgramResult silent = RunCase({"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
    EXPECT_EQ(silent.exitCode, c.silentExitCode) << silent.standardError;
    const std::string said = LastLine(silent.standardError);
    ASSERT_EQ(said.rfind(std::string("torvex-updater: ") + c.says, 0), 0u) << silent.standardError;
    EXPECT_EQ(silent.standardError.find(said), silent.standardError.size() - said.size() - 1)
        << "said once, last\n"
        << silent.standardError;

    if (c.cause == NoWindowCause::HeldFonts) {
        std::filesystem::create_directories(temp.Path("config/fontconfig"));
        ASSERT_EQ(::mkfifo(temp.Path("config/fontconfig/fonts.conf").c_str(), 0600), 0);
        extraEnvironment["KW_TEST_FONTCONFIG_LIMIT_MS"] = "2000";
        extraEnvironment["DISPLAY"] = ":65533";
    }
    const ProgramResult result = RunCase({"-START_UPDATE_AUTOMATICALLY"});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
    EXPECT_EQ(LastLine(result.standardError), said) << result.standardError;
    const size_t noWindow = result.standardError.find(std::string("torvex-updater: ") + kWindowMessage + ": ");
    ASSERT_NE(noWindow, std::string::npos) << result.standardError;
    EXPECT_EQ(result.standardError.find(said), result.standardError.size() - said.size() - 1)
        << "said once, after the line that no window can be opened\n"
        << result.standardError;
    if (c.cause == NoWindowCause::HeldFonts) {
        EXPECT_NE(result.standardError.find("fontconfig has not finished reading its files within 2 s"),
                  std::string::npos)
            << result.standardError;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoWindowOutcomeTest,
    ::testing::Values(
        NoWindowCase{"ImageFailsTheDevicesCheck",
                     {"--mode", "bootloader", "--fault", "wrong-verify@verify"},
                     "the update failed: exchanges with the device failed too often (the last: the device's check of "
                     "region 1 of 2 did not match the image); the device waits in its bootloader",
                     6,
                     6},
        NoWindowCase{"ImageFailsTheDevicesCheckWithFontconfigHeld",
                     {"--mode", "bootloader", "--fault", "wrong-verify@verify"},
                     "the update failed: exchanges with the device failed too often",
                     6,
                     6,
                     NoWindowCause::HeldFonts},
        NoWindowCase{"DeviceGoneMidWrite",
                     {"--mode", "bootloader", "--fault", "vanish@data:10"},
                     "the update failed: the device went away (",
                     6,
                     6},
        NoWindowCase{"StoppedWhileWriting",
                     {"--mode", "bootloader", "--fault", "hold@ack"},
                     "the update was stopped by SIGTERM before the image was written whole; the device waits in its "
                     "bootloader",
                     6,
                     6,
                     NoWindowCause::NoDisplay,
                     true},
        NoWindowCase{"DeviceInNormalMode",
                     {"--mode", "normal"},
                     "the device was asked to restart into its bootloader; once it has (-RETURN_UPDATE_MODE_STATUS "
                     "then gives 3), run the same command again",
                     0,
                     kExitNoWindow},
        NoWindowCase{"NoDevice", {}, "nothing was updated: no device was found", 9, kExitNoWindow},
        NoWindowCase{"ImageMissing",
                     {"--mode", "normal"},
                     "nothing was updated: the firmware image \"",
                     9,
                     kExitNoWindow,
                     NoWindowCause::NoDisplay,
                     false,
                     true},
        NoWindowCase{"DriverCheckCannotBeMade",
                     {"--mode", "normal"},
                     "nothing was updated: the driver check could not be made: ",
                     9,
                     kExitNoWindow,
                     NoWindowCause::NoDisplay,
                     false,
                     false,
                     std::string("{}", 2) + '\0' + "{}"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

class SecondInstanceTest : public TorvexUpdaterTest {
protected:
    std::vector<std::string> Arguments(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), KW_BIN_DIR "/torvex-updater");
        arguments.push_back("-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath);
        return arguments;
    }

    // A first updater in its data transfer, held there by the device, run in
    // the mounts' namespace with the instance folder in the home folder
    // (neither KW_INSTANCE_DIR nor XDG_RUNTIME_DIR set: both are taken out
    // of the environment given, for the runs after it too).
    void StartHeldInTheHomesInstanceFolder(TestSupport::PrivateMounts& mounts, RunningProgram& first,
                                           std::map<std::string, std::string>& environment,
                                           std::vector<std::string>& removed)
    {
        for (const char* name : {"KW_INSTANCE_DIR", "XDG_RUNTIME_DIR"}) {
            environment.erase(name);
            removed.push_back(name);
        }
        StartSimulator({"--mode", "bootloader", "--fault", "hold@ack"});
        mounts.Run([&] {
            ASSERT_TRUE(first.Start(Arguments({"-SILENT", "-START_UPDATE_AUTOMATICALLY"}), environment,
                                    temp.Path("first.txt"), removed));
        });
        ASSERT_TRUE(simulator.WaitForHold()) << ReadText(temp.Path("first.txt"));
    }

    // A first updater in its data transfer, held there by the device, and a
    // second started with the environment given: the second exits 8 having
    // sent the device nothing, and the first then ends its update.
    void RunASecondDuringTheDataTransfer(const std::map<std::string, std::string>& secondEnvironment,
                                         const std::vector<std::string>& secondRemoved)
    {
        StartSimulator({"--mode", "bootloader", "--fault", "hold@ack"});
        RunningProgram first;
        ASSERT_TRUE(first.Start(Arguments({"-SILENT", "-START_UPDATE_AUTOMATICALLY"}), Environment(),
                                temp.Path("first.txt"), DisplayVariables()));
        ASSERT_TRUE(simulator.WaitForHold());
        const size_t logBefore = ReadText(simulator.LogPath()).size();

        const ProgramResult second = RunProgram(Arguments({"-RETURN_UPDATE_MODE_STATUS"}), secondEnvironment,
                                                temp.Path("second.txt"), secondRemoved);
        ASSERT_TRUE(simulator.Sync());
        const std::string logDuring = ReadText(simulator.LogPath()).substr(logBefore);
        EXPECT_EQ(second.exitCode, 8) << second.standardError;
        // Without a window to raise, the first answers at once that it took the text.
        EXPECT_NE(second.standardError.find("another instance is running; it was given this command line"),
                  std::string::npos)
            << second.standardError;
        EXPECT_EQ(logDuring.find("version request"), std::string::npos) << logDuring;
        EXPECT_EQ(logDuring.find("enter update mode"), std::string::npos) << logDuring;

        ASSERT_TRUE(simulator.Release());
        const ProgramResult firstResult = first.Wait();
        EXPECT_EQ(firstResult.exitCode, 0) << firstResult.standardError;
        ExpectImageWritten();
        EXPECT_EQ(CountCommands(Commands(), 0xC0), 1u) << "one hello, from the first";
    }
};

TEST_F(SecondInstanceTest, ASecondInstanceDuringAnUpdateExits8AndLeavesTheDeviceAlone)
{
    RunASecondDuringTheDataTransfer(Environment(), DisplayVariables());
}

// The instance lock is the user's, whatever the environment of each process
// (the tests' own instance folder stands in for the user's).
struct EnvironmentCase {
    const char* name;
    std::map<std::string, std::string> changed;
    std::vector<std::string> removed;
};

void PrintTo(const EnvironmentCase& value, std::ostream* out)
{
    *out << value.name;
}

class SecondInstanceEnvironmentTest : public SecondInstanceTest, public ::testing::WithParamInterface<EnvironmentCase> {};

TEST_P(SecondInstanceEnvironmentTest, ASecondInstanceWithAnotherEnvironmentIsExcludedAsWell)
{
    std::map<std::string, std::string> environment = Environment();
    std::vector<std::string> removed = DisplayVariables();
    for (const auto& [name, value] : GetParam().changed)
        environment[name] = value == "<private>" ? MakeRuntimeFolder(temp.Path("other runtime")) : value;
    for (const std::string& name : GetParam().removed) {
        environment.erase(name);
        removed.push_back(name);
    }
    RunASecondDuringTheDataTransfer(environment, removed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SecondInstanceEnvironmentTest,
    ::testing::Values(EnvironmentCase{"WithoutXdgRuntimeDir", {}, {"XDG_RUNTIME_DIR"}},
                      EnvironmentCase{"WithAnotherRuntimeDirTmpdirAndHome",
                                      {{"XDG_RUNTIME_DIR", "<private>"}, {"TMPDIR", "/var/tmp"}, {"HOME", "/"}},
                                      {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SecondInstanceTest, TheNextRunAfterTheFirstHasEndedStartsNormally)
{
    StartSimulator({"--version", "1.3.0.12"});
    EXPECT_EQ(Run({"-RETURN_UPDATE_MODE_STATUS"}).exitCode, 5);
    EXPECT_EQ(Run({"-RETURN_UPDATE_MODE_STATUS"}).exitCode, 5);
    EXPECT_FALSE(std::filesystem::exists(temp.Path("runtime/Vantor_DEVICE_FAMILY_NAME_String_Tidewell.sock")))
        << "the listener's socket goes with the program";
}

} // namespace

namespace {

using TestSupport::kOtherUser;

// Hands a folder and everything in it to the other account.
void GiveToOtherUser(const std::string& path)
{
    ASSERT_EQ(::lchown(path.c_str(), kOtherUser, TestSupport::kOtherGroup), 0) << path;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path)))
        return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        ASSERT_EQ(::lchown(entry.path().c_str(), kOtherUser, TestSupport::kOtherGroup), 0) << entry.path();
}

// What stands where the instance lock would be, for an updater run by a
// normal user (the other account, since CI runs as root, who may write
// anywhere): KW_INSTANCE_DIR's value, made in the test's folder by prepare,
// and the words that must tell the user why.
struct InstanceFolderCase {
    const char* name;
    std::string folder; // relative to the test's folder unless `relative`
    std::function<void(const std::string& folder, const TorvexTest::TempFolder& temp)> prepare;
    std::string why;
    bool relative = false;
    // Another account's folder, or one above: not the user's to remove, so
    // the line only points to KW_INSTANCE_DIR.
    bool notToRemove = false;
    // The folder the line names, relative to the test's folder, when it is
    // not `folder` itself.
    std::string named = {};
    // KW_INSTANCE_DIR is unset: the place is in the account's home folder,
    // which the line names.
    bool unset = false;
    // For a folder of the user's own that others may change: the command
    // that takes their access away, naming the folder that the line names,
    // instead of another KW_INSTANCE_DIR.
    const char* command = nullptr;
};

// An account that is neither the user's nor root's.
constexpr uid_t kThirdUser = 65533;

// The home folder of an account in the password database; empty when it
// has none.
std::string AccountHomeOf(uid_t user)
{
    std::vector<char> buffer(16 * 1024);
    passwd entry{};
    passwd* found = nullptr;
    return ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        ? std::string(found->pw_dir)
        : std::string();
}

void PrintTo(const InstanceFolderCase& value, std::ostream* out)
{
    *out << value.name;
}

class InstanceFolderTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<InstanceFolderCase> {
protected:
    // Bootloader lines the device logged other than Sync's markers.
    size_t MessagesReceived() const
    {
        std::istringstream lines(ReadText(simulator.LogPath()));
        size_t count = 0;
        for (std::string line; std::getline(lines, line);)
            count += line.find(" rx ") != std::string::npos && line.find("unknown message type") == std::string::npos;
        return count;
    }
};

// When the updater cannot tell whether another instance runs, it cannot
// keep a second run off the device either: two runs started together would
// both erase it. So every run ends at once, says which folder or file is in
// the way and what to do, and the device receives nothing.
TEST_P(InstanceFolderTest, ALockThatCannotBeToldEndsEveryRunBeforeTheDeviceIsTouched)
{
    const InstanceFolderCase& c = GetParam();
    std::map<std::string, std::string> environment = Environment();
    environment["HOME"] = temp.Path("home");
    const std::string folder = c.relative ? c.folder : temp.Path(c.folder);
    environment["KW_INSTANCE_DIR"] = folder;
    std::vector<std::string> removed = DisplayVariables();
    std::string named = c.relative ? c.folder : temp.Path(c.named.empty() ? c.folder : c.named);
    if (c.unset) {
        environment.erase("KW_INSTANCE_DIR");
        removed.push_back("KW_INSTANCE_DIR");
        named = AccountHomeOf(kOtherUser);
        if (named.empty() || std::filesystem::exists(named))
            GTEST_SKIP() << "the other account's home folder exists here: " << named;
    }
    GiveToOtherUser(temp.Path());
    c.prepare(folder, temp);
    simulator.SetUser(kOtherUser);
    StartSimulator({"--mode", "bootloader"});

    RunningProgram first;
    RunningProgram second;
    const std::vector<std::string> arguments = {KW_BIN_DIR "/torvex-updater", "-SILENT",
                                                "-START_UPDATE_AUTOMATICALLY",
                                                "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath};
    ASSERT_TRUE(first.Start(arguments, environment, temp.Path("first.txt"), removed, kOtherUser));
    ASSERT_TRUE(second.Start(arguments, environment, temp.Path("second.txt"), removed, kOtherUser));
    for (RunningProgram* program : {&first, &second}) {
        const ProgramResult result = program->Wait();
        EXPECT_EQ(result.exitCode, 7) << result.standardError;
        const std::string line = result.standardError;
        EXPECT_NE(line.find("cannot tell whether another instance runs"), std::string::npos) << line;
        EXPECT_NE(line.find(c.why), std::string::npos) << line;
        EXPECT_NE(line.find(named), std::string::npos) << line;
        if (c.command != nullptr) {
            EXPECT_NE(line.find(std::string("; take their access away: ") + c.command + " " + named + "\n"),
                      std::string::npos)
                << line;
            EXPECT_EQ(line.find("KW_INSTANCE_DIR"), std::string::npos) << line;
        } else {
            EXPECT_NE(line.find("KW_INSTANCE_DIR"), std::string::npos) << line;
        }
        if (c.notToRemove) {
            EXPECT_EQ(line.find("remove"), std::string::npos) << line;
        }
        // One line of the program's own (a sanitizer build adds its report
        // of leak suppressions after it).
        std::istringstream lines(line);
        int own = 0;
        for (std::string text; std::getline(lines, text);)
            own += text.rfind("torvex-updater:", 0) == 0 ? 1 : 0;
        EXPECT_EQ(own, 1) << line;
    }
    // The device speaks only to its own account.
    bool synced = false;
    TestSupport::AsOtherUser([&] { synced = simulator.Sync(); });
    EXPECT_TRUE(synced);
    EXPECT_EQ(MessagesReceived(), 0u) << ReadText(simulator.LogPath());
    EXPECT_FALSE(std::filesystem::exists(simulator.FlashPath()));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp.Path("elsewhere"))))
        << "nothing made through a link";
    if (std::filesystem::exists(temp.Path("mine"))) {
        EXPECT_TRUE(std::filesystem::is_empty(temp.Path("mine"))) << "nothing made through a link";
    }
}

void MakeFolder(const std::string& path, mode_t mode, uid_t owner = kOtherUser)
{
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
}

void MakeLink(const std::string& target, const std::string& link, uid_t owner)
{
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0) << link;
}

const char kLockFile[] = "/Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent.lock";

INSTANTIATE_TEST_SUITE_P(
    Table, InstanceFolderTest,
    ::testing::Values(
        InstanceFolderCase{"ARegularFile", "instances",
                           [](const std::string& folder, const auto&) {
                               WriteBytes(folder, {});
                               GiveToOtherUser(folder);
                           },
                           "is not a folder"},
        // It is private, but nothing can be made in it.
        InstanceFolderCase{"AReadOnlyFolder", "instances",
                           [](const std::string& folder, const auto&) { MakeFolder(folder, 0500); },
                           "cannot be written"},
        InstanceFolderCase{"AFolderOfAnotherUser", "instances",
                           [](const std::string& folder, const auto&) { MakeFolder(folder, 0700, 0); },
                           "belongs to another user", false, true},
        InstanceFolderCase{"AFolderOthersMayWriteTo", "instances",
                           [](const std::string& folder, const auto&) { MakeFolder(folder, 0777); },
                           "others may write to", false, false, {}, false, "chmod 0700"},
        // Anyone may rename the instance folder away, lock and all.
        InstanceFolderCase{"AFolderAboveOthersMayWriteTo", "open/instances",
                           [](const std::string&, const auto& temp) { MakeFolder(temp.Path("open"), 0777); },
                           "(mode 0777, without the sticky bit)", false, true, "open", false, "chmod go-w"},
        // Root's: not the user's to change.
        InstanceFolderCase{"AFolderOfRootsAboveOthersMayWriteTo", "open/instances",
                           [](const std::string&, const auto& temp) { MakeFolder(temp.Path("open"), 0777, 0); },
                           "(mode 0777, without the sticky bit)", false, true, "open"},
        // A '\' separates folders, as in every path the program joins: the
        // lock would be taken in "open/instances", so that folder is the one
        // judged, not one named "open\instances".
        InstanceFolderCase{"ABackslashSeparatesFolders", "open\\instances",
                           [](const std::string&, const auto& temp) {
                               MakeFolder(temp.Path("open"), 0700);
                               MakeFolder(temp.Path("open/instances"), 0777);
                           },
                           "others may write to", false, false, "open/instances", false, "chmod 0700"},
        InstanceFolderCase{"ASymlinkToTheSharedTemporaryFolder", "instances",
                           [](const std::string& folder, const auto& temp) {
                               MakeFolder(temp.Path("shared tmp"), 01777, 0);
                               ASSERT_EQ(::symlink(temp.Path("shared tmp").c_str(), folder.c_str()), 0);
                               GiveToOtherUser(folder);
                           },
                           "is a symlink"},
        InstanceFolderCase{"ARelativePath", "instances", [](const std::string&, const auto&) {},
                           "is not an absolute path", true},
        InstanceFolderCase{"ALockFileThatIsASymlink", "instances",
                           [](const std::string& folder, const auto& temp) {
                               MakeFolder(folder, 0700);
                               ASSERT_EQ(::symlink(temp.Path("elsewhere").c_str(), (folder + kLockFile).c_str()), 0);
                               GiveToOtherUser(folder);
                           },
                           "is a symlink"},
        InstanceFolderCase{"ALockFileOfAnotherUser", "instances",
                           [](const std::string& folder, const auto&) {
                               MakeFolder(folder, 0700);
                               WriteBytes(folder + kLockFile, {});
                           },
                           "belongs to another user"},
        // A link of another account's on the way: that account could
        // re-point it while an update runs, and a next run would take a
        // fresh lock. Here the folder holding it is that account's too.
        InstanceFolderCase{"ALinkOfAnotherAccountInAFolderOfThatAccount", "theirs/link/instances",
                           [](const std::string&, const auto& temp) {
                               MakeFolder(temp.Path("mine"), 0700);
                               MakeFolder(temp.Path("theirs"), 0755, kThirdUser);
                               MakeLink(temp.Path("mine"), temp.Path("theirs/link"), kThirdUser);
                           },
                           "belongs to another user", false, true, "theirs"},
        // Refused by the kernel where fs.protected_symlinks is 1, by the
        // walk everywhere.
        InstanceFolderCase{"ALinkOfAnotherAccountInAStickyFolder", "sticky/link/instances",
                           [](const std::string&, const auto& temp) {
                               MakeFolder(temp.Path("mine"), 0700);
                               MakeFolder(temp.Path("sticky"), 01777, 0);
                               MakeLink(temp.Path("mine"), temp.Path("sticky/link"), kThirdUser);
                           },
                           "the symlink ", false, true, "sticky/link"},
        // What another account made first where the folder belongs, in a
        // sticky folder that the user cannot remove it from.
        InstanceFolderCase{"AFileOfAnotherAccount", "sticky/instances",
                           [](const std::string& folder, const auto& temp) {
                               MakeFolder(temp.Path("sticky"), 01777, 0);
                               WriteBytes(folder, {});
                               ASSERT_EQ(::chown(folder.c_str(), kThirdUser, kThirdUser), 0);
                           },
                           "is not a folder and belongs to another user", false, true},
        InstanceFolderCase{"AFifoOfAnotherAccount", "sticky/instances",
                           [](const std::string& folder, const auto& temp) {
                               MakeFolder(temp.Path("sticky"), 01777, 0);
                               ASSERT_EQ(::mkfifo(folder.c_str(), 0600), 0);
                               ASSERT_EQ(::chown(folder.c_str(), kThirdUser, kThirdUser), 0);
                           },
                           "is not a folder and belongs to another user", false, true},
        InstanceFolderCase{"ASymlinkOfAnotherAccount", "sticky/instances",
                           [](const std::string& folder, const auto& temp) {
                               MakeFolder(temp.Path("sticky"), 01777, 0);
                               MakeFolder(temp.Path("mine"), 0700);
                               MakeLink(temp.Path("mine"), folder, kThirdUser);
                           },
                           "is a symlink that belongs to another user", false, true},
        // Without KW_INSTANCE_DIR the lock is in the home folder, which this
        // account does not have.
        InstanceFolderCase{"AHomeFolderThatIsMissing", "", [](const std::string&, const auto&) {},
                           "the home folder of this account, cannot be reached", false, true, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

size_t CountLines(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

constexpr char kVersionRequest[] = "rx version request";

// A stop signal while the device does not answer the scan's version
// requests: the scan ends at once, nothing more goes to the device, and no
// window opens. A scan that went on would send its next request 2 s after
// the one seen, and would be ended from outside 5 s after the signal; the
// bound is only one on a hang.
struct ScanStopCase {
    const char* name;
    std::vector<std::string> arguments;
    bool withDisplay;
    const char* line; // on standard error, or null
};

void PrintTo(const ScanStopCase& value, std::ostream* out)
{
    *out << value.name;
}

class ScanStopTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<ScanStopCase> {};

TEST_P(ScanStopTest, EndsAtOnceAndSendsNothingMore)
{
    const ScanStopCase& c = GetParam();
    std::unique_ptr<TestSupport::XvfbDisplay> display;
    std::map<std::string, std::string> environment = Environment();
    if (c.withDisplay) {
        display = std::make_unique<TestSupport::XvfbDisplay>();
        ASSERT_TRUE(display->IsRunning());
        environment["DISPLAY"] = display->Name();
    }
    StartSimulator({"--fault", "no-answer@version"});
    std::vector<std::string> arguments = {KW_BIN_DIR "/torvex-updater", "-DEBUG_CONSOLE",
                                          "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    RunningProgram program;
    ASSERT_TRUE(program.Start(arguments, environment, temp.Path("stderr.txt"), DisplayVariables()));
    // The next request is due 2 s after the one seen.
    ASSERT_TRUE(simulator.WaitForLog(kVersionRequest));
    const size_t before = CountLines(ReadText(simulator.LogPath()), kVersionRequest);
    program.Signal(SIGTERM);
    ProgramResult result;
    ASSERT_TRUE(program.WaitFor(60s, result)) << "still running 60 s after the signal";
    EXPECT_EQ(result.exitCode, 128 + SIGTERM) << result.standardError;
    EXPECT_EQ(result.standardError.find("so it was ended"), std::string::npos) << result.standardError;
    if (c.line != nullptr) {
        EXPECT_NE(result.standardError.find(c.line), std::string::npos) << result.standardError;
    }
    EXPECT_EQ(result.standardError.find("no device was found"), std::string::npos) << result.standardError;
    EXPECT_EQ(result.standardError.find("next data packet"), std::string::npos) << "no update ran\n"
                                                                                << result.standardError;
    EXPECT_EQ(result.standardError.find("font family"), std::string::npos) << "went on to the window";
    ASSERT_TRUE(simulator.Sync());
    EXPECT_EQ(CountLines(ReadText(simulator.LogPath()), kVersionRequest), before) << "a request after the signal";
    EXPECT_FALSE(EnterUpdateModeReceived());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScanStopTest,
    ::testing::Values(ScanStopCase{"Silent", {"-SILENT", "-START_UPDATE_AUTOMATICALLY"}, false,
                                   "torvex-updater: nothing was updated: stopped by SIGTERM"},
                      ScanStopCase{"StatusQuery", {"-RETURN_UPDATE_MODE_STATUS"}, false, nullptr},
                      ScanStopCase{"Window", {}, true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Fontconfig held for good: a FIFO where it reads the user's configuration
// (as a home folder on a mount that stopped answering would hold it). A run
// that draws nothing never waits on it; one that goes on to its window waits
// for it until the limit (shortened to 2 s here) and then ends as a run that
// cannot open its window, with fontconfig's files named as the reason. The device is never asked to leave
// its firmware, and the runs that end before the scan send it nothing.
class HeldFontsTest;

// Where DISPLAY points: nowhere, at a running X server, or at one that is
// not there.
enum class HeldFontsDisplay { None, Running, NotThere };

struct HeldFontsCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> simulator; // empty: no device at all
    int exitCode;
    std::chrono::seconds bound; // from the start
    bool quiet;                 // no message at all reaches the device
    // Before the run: what else must hold (another instance, the lock's
    // folder), in the test's folder and environment.
    std::function<void(HeldFontsTest&, std::map<std::string, std::string>&)> prepare = {};
    HeldFontsDisplay display = HeldFontsDisplay::None;
    const char* says = nullptr; // a part of standard error
};

void PrintTo(const HeldFontsCase& value, std::ostream* out)
{
    *out << value.name;
}

class HeldFontsTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<HeldFontsCase> {
public:
    // A first instance with the same environment, in its data transfer,
    // held there by the device until the test ends.
    void HoldAFirstInstance(const std::map<std::string, std::string>& environment)
    {
        ASSERT_TRUE(mFirst.Start({KW_BIN_DIR "/torvex-updater", "-SILENT", "-START_UPDATE_AUTOMATICALLY",
                                  "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath},
                                 environment, temp.Path("first.txt"), DisplayVariables()));
        mFirstStarted = true;
        ASSERT_TRUE(simulator.WaitForHold()) << ReadText(temp.Path("first.txt"));
    }

    std::string Path(const std::string& name) const { return temp.Path(name); }

protected:
    void TearDown() override
    {
        if (!mFirstStarted)
            return;
        EXPECT_TRUE(simulator.Release());
        ProgramResult first;
        ASSERT_TRUE(mFirst.WaitFor(60s, first));
        EXPECT_EQ(first.exitCode, 0) << first.standardError;
    }

private:
    RunningProgram mFirst;
    bool mFirstStarted = false;
};

TEST_P(HeldFontsTest, EndsInTimeWithoutWaitingOnFonts)
{
    const HeldFontsCase& c = GetParam();
    std::filesystem::create_directories(temp.Path("config/fontconfig"));
    ASSERT_EQ(::mkfifo(temp.Path("config/fontconfig/fonts.conf").c_str(), 0600), 0);
    std::map<std::string, std::string> environment = Environment();
    environment["KW_TEST_FONTCONFIG_LIMIT_MS"] = "2000";
    std::unique_ptr<TestSupport::XvfbDisplay> display;
    if (c.display == HeldFontsDisplay::Running) {
        display = std::make_unique<TestSupport::XvfbDisplay>();
        ASSERT_TRUE(display->IsRunning());
        environment["DISPLAY"] = display->Name();
    } else if (c.display == HeldFontsDisplay::NotThere) {
        environment["DISPLAY"] = ":65533";
    }
    if (!c.simulator.empty())
        StartSimulator(c.simulator);
    if (c.prepare)
        c.prepare(*this, environment);
    if (simulatorRuns) {
        ASSERT_TRUE(simulator.Sync());
    }
    const size_t logBefore = simulatorRuns ? ReadText(simulator.LogPath()).size() : 0;

    std::vector<std::string> arguments = {KW_BIN_DIR "/torvex-updater", "-DEBUG_CONSOLE",
                                          "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    RunningProgram program;
    ASSERT_TRUE(program.Start(arguments, environment, temp.Path("stderr.txt"), DisplayVariables()));
    ProgramResult result;
    ASSERT_TRUE(program.WaitFor(c.bound, result)) << "still running after " << c.bound.count() << " s\n"
                                                 << ReadText(temp.Path("stderr.txt"));
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
    if (c.says != nullptr) {
        EXPECT_NE(result.standardError.find(c.says), std::string::npos) << result.standardError;
    }
    if (c.display != HeldFontsDisplay::None) {
        // The lookup was under way: the window's wait for it ended the run.
        EXPECT_NE(result.standardError.find("looking up the desktop's font family"), std::string::npos)
            << result.standardError;
        EXPECT_NE(result.standardError.find("torvex-updater: no window can be opened: fontconfig has not finished "
                                            "reading its files within 2 s"),
                  std::string::npos)
            << result.standardError;
        EXPECT_NE(result.standardError.find("fonts.conf"), std::string::npos) << result.standardError;
    }
    if (!simulatorRuns)
        return;
    ASSERT_TRUE(simulator.Sync());
    const std::string during = ReadText(simulator.LogPath()).substr(logBefore);
    EXPECT_EQ(during.find("rx enter"), std::string::npos) << during;
    if (c.quiet) {
        EXPECT_EQ(during.find(kVersionRequest), std::string::npos) << during;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeldFontsTest,
    ::testing::Values(
        HeldFontsCase{"StatusQuery", {"-RETURN_UPDATE_MODE_STATUS"}, {"--version", "1.3.0.12"}, 5, 10s, false},
        HeldFontsCase{"SecondInstance",
                      {"-RETURN_UPDATE_MODE_STATUS"},
                      {"--mode", "bootloader", "--fault", "hold@ack"},
                      8,
                      5s,
                      true,
                      [](HeldFontsTest& test, std::map<std::string, std::string>& environment) {
                          test.HoldAFirstInstance(environment);
                      }},
        HeldFontsCase{"LockFolderOthersMayWrite",
                      {"-SILENT", "-START_UPDATE_AUTOMATICALLY"},
                      {"--mode", "bootloader"},
                      7,
                      5s,
                      true,
                      [](HeldFontsTest& test, std::map<std::string, std::string>& environment) {
                          const std::string folder = test.Path("instances");
                          ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
                          ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
                          environment["KW_INSTANCE_DIR"] = folder;
                      }},
        HeldFontsCase{"Window", {}, {"--version", "1.3.0.12"}, 7, 30s, false, {}, HeldFontsDisplay::Running},
        HeldFontsCase{"WindowOnADisplayThatIsNotThere", {}, {"--version", "1.3.0.12"}, 7, 30s, false, {},
                      HeldFontsDisplay::NotThere},
        // Nothing to update: the window would open, so the lookup starts.
        HeldFontsCase{"SilentWithoutDeviceOnADisplayThatIsNotThere",
                      {"-SILENT", "-START_UPDATE_AUTOMATICALLY"},
                      {},
                      9,
                      30s,
                      false,
                      {},
                      HeldFontsDisplay::NotThere,
                      "torvex-updater: nothing was updated: no device was found"}),
    [](const auto& info) { return std::string(info.param.name); });

// Fontconfig held for good, and a stop while a window run waits for it: the
// wait ends at once, without the limit's words and before the program's
// watchdog would end it from outside. The limit is the program's own, far
// longer than the test.
TEST_F(TorvexUpdaterTest, AStopEndsTheWaitForHeldFontsAtOnce)
{
    std::filesystem::create_directories(temp.Path("config/fontconfig"));
    ASSERT_EQ(::mkfifo(temp.Path("config/fontconfig/fonts.conf").c_str(), 0600), 0);
    TestSupport::XvfbDisplay display;
    ASSERT_TRUE(display.IsRunning());
    std::map<std::string, std::string> environment = Environment();
    environment["DISPLAY"] = display.Name();
    StartSimulator({"--version", "1.3.0.12"});
    RunningProgram program;
    ASSERT_TRUE(program.Start(
        {KW_BIN_DIR "/torvex-updater", "-DEBUG_CONSOLE", "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath}, environment,
        temp.Path("stderr.txt"), DisplayVariables()));
    ASSERT_TRUE(TestSupport::ChildProgram::WaitForText(temp.Path("stderr.txt"), "looking up the desktop's font family",
                                                       60s))
        << ReadText(temp.Path("stderr.txt"));
    program.Signal(SIGTERM);
    ProgramResult result;
    ASSERT_TRUE(program.WaitFor(60s, result)) << ReadText(temp.Path("stderr.txt"));
    EXPECT_EQ(result.exitCode, 128 + SIGTERM) << result.standardError;
    EXPECT_NE(result.standardError.find("torvex-updater: stopping"), std::string::npos) << result.standardError;
    EXPECT_EQ(result.standardError.find("so it was ended"), std::string::npos)
        << "the watchdog ended it\n" << result.standardError;
    EXPECT_EQ(result.standardError.find(kWindowMessage), std::string::npos) << result.standardError;
}

// A font collection whose cache is not yet written (links to one font, in
// folders of their own) behind a configuration that answers only some
// seconds after the program has opened it, as a slow disk or a large
// collection does: fontconfig reads every file before the desktop's font
// family is known, and writes a cache for each folder as it has read it. A
// window run waits for it, within the program's own limit: the window
// opens, and the next run finds the cache and opens its window too.
//
// The configuration is a FIFO that the test fills a fixed time after the
// program has opened it, so that the wait outlasts that time on any
// machine, whatever the build; the collection is small enough that reading
// it stays far within the program's limit under a sanitizer on two busy
// cores. The test counts only fontconfig's work as progress: each cache
// file it writes.
class ColdFontCollectionTest : public TorvexUpdaterTest {
protected:
    static constexpr int kFolders = 10;
    static constexpr int kFontFilesEach = 20;
    // How long the configuration keeps the program waiting once it has
    // opened it: longer than any short wait the window might be given.
    static constexpr std::chrono::seconds kAnswerAfter{5};
    static constexpr char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // A configuration of the test's own, naming only the collection's
    // folder and an empty cache folder: the FIFO where the program reads it,
    // and the same text in a file beside it.
    void MakeCollection()
    {
        for (int folder = 0; folder < kFolders; ++folder) {
            const std::string path = temp.Path("fonts/set" + std::to_string(folder));
            std::filesystem::create_directories(path);
            for (int i = 0; i < kFontFilesEach; ++i)
                std::filesystem::create_symlink(kFont, path + "/font" + std::to_string(i) + ".ttf");
        }
        std::filesystem::create_directories(temp.Path("font cache"));
        mConfiguration = std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n")
                         + "<fontconfig>\n  <dir>" + temp.Path("fonts") + "</dir>\n  <cachedir>" + temp.Path("font cache")
                         + "</cachedir>\n</fontconfig>\n";
        std::ofstream(temp.Path("fonts.conf.file")) << mConfiguration;
        ASSERT_EQ(::mkfifo(temp.Path("fonts.conf").c_str(), 0600), 0) << std::strerror(errno);
    }

    // Once the program has opened the FIFO (it has a reader): the file takes
    // its place for whoever opens it next (pango, the next run), and after
    // kAnswerAfter the program reads the configuration. False when the
    // program did not open it within a minute, or no longer read it then
    // (its wait gave up and it ended).
    bool AnswerLate(RunningProgram& program)
    {
        const std::string fifo = temp.Path("fonts.conf");
        int writer = -1;
        ProgramResult ended;
        TestSupport::WaitUntil(
            [&] {
                writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return writer >= 0 || program.WaitFor(0ms, ended);
            },
            60s, [] { std::this_thread::sleep_for(10ms); });
        if (writer < 0)
            return false;
        const bool replaced = ::rename(temp.Path("fonts.conf.file").c_str(), fifo.c_str()) == 0;
        std::this_thread::sleep_for(kAnswerAfter);
        // A FIFO whose reader has gone gives a write SIGPIPE: held back from
        // this thread and taken, so that the write fails instead.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t before;
        ::pthread_sigmask(SIG_BLOCK, &pipe, &before);
        const bool written =
            ::write(writer, mConfiguration.data(), mConfiguration.size()) == static_cast<ssize_t>(mConfiguration.size());
        const timespec none{};
        while (::sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        ::close(writer);
        return replaced && written;
    }

    // The cache files in the cache folder, each with when it was last
    // changed. fontconfig's lock and temporary files beside them come and
    // go while it writes, and one may go between the listing and the look
    // at it: those are not counted.
    std::map<std::string, std::filesystem::file_time_type> CacheFiles() const
    {
        std::map<std::string, std::filesystem::file_time_type> files;
        std::error_code error;
        for (std::filesystem::directory_iterator entry(temp.Path("font cache"), error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            if (name.find(".cache-") == std::string::npos || name.find(".LCK") != std::string::npos ||
                name.find(".TMP") != std::string::npos)
                continue;
            std::error_code gone;
            const std::filesystem::file_time_type changed = entry->last_write_time(gone);
            if (!gone)
                files[name] = changed;
        }
        return files;
    }

    // One window run: its window shows (a screenshot of it is kept), it is
    // closed as the desktop closes it, and the run ends. The first run's
    // configuration answers late.
    void RunWithWindow(const std::map<std::string, std::string>& environment, const std::string& state, bool late)
    {
        RunningProgram program;
        const std::string errors = temp.Path(state + ".txt");
        ASSERT_TRUE(program.Start({KW_BIN_DIR "/torvex-updater", "-DEBUG_CONSOLE",
                                   "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath},
                                  environment, errors, DisplayVariables()));
        if (late) {
            ASSERT_TRUE(AnswerLate(program)) << "the program did not wait for its configuration\n" << ReadText(errors);
        }
        // Until the window shows or the run ends, within the program's own
        // wait for fontconfig and a minute for the window after it; each
        // cache file fontconfig writes meanwhile is progress.
        ProgramResult result;
        std::uint64_t window = 0;
        bool ended = false;
        std::size_t cacheFiles = CacheFiles().size();
        TestSupport::WaitUntil(
            [&] {
                const std::size_t now = CacheFiles().size();
                if (now > cacheFiles) {
                    cacheFiles = now;
                    TestSupport::TestMadeProgress();
                }
                const auto found = TestSupport::RunTool({"xdotool", "search", "--onlyvisible", "--class", "Vantor"});
                if (found.exitCode == 0 && !found.output.empty())
                    window = std::stoull(found.output.substr(0, found.output.find('\n')));
                ended = window == 0 && program.WaitFor(0ms, result);
                return window != 0 || ended;
            },
            Platform::kSystemSansFamilyLookupLimit + 60s, [] { std::this_thread::sleep_for(100ms); });
        ASSERT_NE(window, 0u) << (ended ? "the run ended without a window: exit " + std::to_string(result.exitCode)
                                        : std::string("no window within the program's limit"))
                              << "\n" << ReadText(errors);
        ASSERT_TRUE(TestSupport::ChildProgram::WaitForText(errors, "screen: ", 60s)) << ReadText(errors);
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        TestSupport::WaitUntil([&] { return !TestSupport::Screenshot(test, state, window).empty(); }, 60s);
        EXPECT_TRUE(TestSupport::SendDeleteWindow(window));
        ASSERT_TRUE(program.WaitFor(60s, result)) << ReadText(errors);
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        EXPECT_EQ(result.standardError.find(kWindowMessage), std::string::npos) << result.standardError;
    }

private:
    std::string mConfiguration;
};

TEST_F(ColdFontCollectionTest, TheWindowWaitsForFontconfigAndTheNextRunFindsItsCache)
{
    if (!std::filesystem::exists(kFont))
        GTEST_SKIP() << kFont << " is missing (fonts-dejavu-core)";
    ASSERT_NO_FATAL_FAILURE(MakeCollection());
    TestSupport::XvfbDisplay display;
    ASSERT_TRUE(display.IsRunning());
    std::map<std::string, std::string> environment = Environment();
    environment["DISPLAY"] = display.Name();
    environment["FONTCONFIG_FILE"] = temp.Path("fonts.conf");
    StartSimulator({"--version", "1.3.0.12"});
    ASSERT_TRUE(CacheFiles().empty());

    ASSERT_NO_FATAL_FAILURE(RunWithWindow(environment, "first run", true));
    const auto written = CacheFiles();
    // One for each folder of fonts, and one for the folder that holds them.
    EXPECT_EQ(written.size(), static_cast<std::size_t>(kFolders + 1)) << "fontconfig's cache files";
    ASSERT_FALSE(written.empty()) << "fontconfig wrote no cache";

    ASSERT_NO_FATAL_FAILURE(RunWithWindow(environment, "second run", false));
    EXPECT_EQ(CacheFiles(), written) << "the second run read the files again";
}

// Only what the run has to say reaches standard error: no debug text
// without "-DEBUG_CONSOLE", and nothing of the video library's search for a
// display (libwayland's word on a missing XDG_RUNTIME_DIR, say).
struct StrayLineCase {
    const char* name;
    const char* display; // nullptr: none named
};

void PrintTo(const StrayLineCase& value, std::ostream* out)
{
    *out << value.name;
}

class StrayLineTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<StrayLineCase> {};

TEST_P(StrayLineTest, AWindowRunWithoutAWindowSaysOnlyThat)
{
    StartSimulator({"--version", "1.3.0.12"});
    std::map<std::string, std::string> environment = Environment();
    environment.erase("XDG_RUNTIME_DIR");
    std::vector<std::string> removed = DisplayVariables();
    removed.push_back("XDG_RUNTIME_DIR");
    removed.push_back("WAYLAND_SOCKET");
    if (GetParam().display != nullptr)
        environment["DISPLAY"] = GetParam().display;
    RunningProgram program;
    ASSERT_TRUE(program.Start({KW_BIN_DIR "/torvex-updater", "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath},
                              environment, temp.Path("stderr.txt"), removed));
    const ProgramResult result = program.Wait();
    EXPECT_EQ(result.exitCode, kExitNoWindow) << result.standardError;
    const std::string line = "torvex-updater: no window can be opened: ";
    EXPECT_EQ(result.standardError.rfind(line, 0), 0u) << result.standardError;
    EXPECT_EQ(std::ranges::count(result.standardError, '\n'), 1) << result.standardError;
}

INSTANTIATE_TEST_SUITE_P(Table, StrayLineTest,
                         ::testing::Values(StrayLineCase{"NoDisplay", nullptr},
                                           StrayLineCase{"ADisplayThatIsNotThere", ":65533"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

using TestSupport::kOtherUser;

// A link of the user's own in a folder of the user's own on the way to the
// instance folder is followed: the place is where it leads.
TEST_F(TorvexUpdaterTest, TheUsersOwnLinkOnTheWayToTheInstanceFolderIsFollowed)
{
    std::map<std::string, std::string> environment = Environment();
    environment["HOME"] = temp.Path("home");
    environment["KW_INSTANCE_DIR"] = temp.Path("own/link/instances");
    GiveToOtherUser(temp.Path());
    MakeFolder(temp.Path("mine"), 0700);
    MakeFolder(temp.Path("own"), 0755);
    MakeLink(temp.Path("mine"), temp.Path("own/link"), kOtherUser);
    simulator.SetUser(kOtherUser);
    StartSimulator({"--version", "1.3.0.12"});
    RunningProgram program;
    ASSERT_TRUE(program.Start({KW_BIN_DIR "/torvex-updater", "-RETURN_UPDATE_MODE_STATUS",
                               "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath},
                              environment, temp.Path("stderr.txt"), DisplayVariables(), kOtherUser));
    const ProgramResult result = program.Wait();
    EXPECT_EQ(result.exitCode, 5) << result.standardError;
    EXPECT_TRUE(std::filesystem::is_regular_file(temp.Path(std::string("mine/instances") + kLockFile)));
}

// The instance lock is in the home folder that the password database
// names, which no session makes or removes: a login that makes
// /run/user/<uid> while an update runs, or a logout that removes it, does
// not let a second run reach the device. The programs run in a mount
// namespace of the test's own, with a tmpfs over /run/user and the test's
// folder over the home folder.
struct SessionCase {
    const char* name;
    bool sessionFolderAtStart;
};

void PrintTo(const SessionCase& value, std::ostream* out)
{
    *out << value.name;
}

class SessionFolderTest : public SecondInstanceTest, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(SessionFolderTest, ASecondRunExits8WhateverTheSessionFolderDoesMeanwhile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a mount namespace of its own";
    TestSupport::PrivateMounts mounts;
    if (mounts.Error() != 0)
        GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(mounts.Error());
    const std::string home = AccountHomeOf(::geteuid());
    ASSERT_FALSE(home.empty());
    const std::string session = "/run/user/" + std::to_string(::geteuid());
    const bool atStart = GetParam().sessionFolderAtStart;
    MakeRuntimeFolder(temp.Path("home"));
    mounts.Run([&] {
        ASSERT_EQ(::mount("tmpfs", "/run/user", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755"), 0) << std::strerror(errno);
        ASSERT_EQ(::mount(temp.Path("home").c_str(), home.c_str(), nullptr, MS_BIND, nullptr), 0)
            << std::strerror(errno);
        if (atStart) {
            ASSERT_EQ(::mkdir(session.c_str(), 0700), 0);
        }
    });
    std::map<std::string, std::string> environment = Environment();
    std::vector<std::string> removed = DisplayVariables();
    RunningProgram first;
    ASSERT_NO_FATAL_FAILURE(StartHeldInTheHomesInstanceFolder(mounts, first, environment, removed));
    // The session begins, or ends, while the update runs.
    mounts.Run([&] {
        if (atStart) {
            ASSERT_EQ(::rmdir(session.c_str()), 0);
        } else {
            ASSERT_EQ(::mkdir(session.c_str(), 0700), 0);
        }
    });
    const size_t logBefore = ReadText(simulator.LogPath()).size();

    // HOME plays no part either.
    environment["HOME"] = MakeRuntimeFolder(temp.Path("another home"));
    RunningProgram second;
    mounts.Run([&] {
        ASSERT_TRUE(second.Start(Arguments({"-RETURN_UPDATE_MODE_STATUS"}), environment, temp.Path("second.txt"),
                                 removed));
    });
    const ProgramResult secondResult = second.Wait();
    ASSERT_TRUE(simulator.Sync());
    const std::string logDuring = ReadText(simulator.LogPath()).substr(logBefore);
    EXPECT_EQ(secondResult.exitCode, 8) << secondResult.standardError;
    EXPECT_NE(secondResult.standardError.find("another instance is running; it was given this command line"),
              std::string::npos)
        << secondResult.standardError;
    EXPECT_EQ(logDuring.find("version request"), std::string::npos) << logDuring;
    EXPECT_EQ(logDuring.find("enter update mode"), std::string::npos) << logDuring;
    EXPECT_TRUE(std::filesystem::is_regular_file(temp.Path("home/.local/state/kw-instances/"
                                                           "Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent@"
                                                           + Platform::UserFolders::MachineName() + ".lock")));

    ASSERT_TRUE(simulator.Release());
    const ProgramResult firstResult = first.Wait();
    EXPECT_EQ(firstResult.exitCode, 0) << firstResult.standardError;
    ExpectImageWritten();
    EXPECT_EQ(CountCommands(Commands(), 0xC0), 1u) << "one hello, from the first";
}

INSTANTIATE_TEST_SUITE_P(Table, SessionFolderTest,
                         ::testing::Values(SessionCase{"FolderMadeDuringTheUpdate", false},
                                           SessionCase{"FolderRemovedDuringTheUpdate", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The lock is named after the machine's id, which stays while the machine
// runs, not after its host name, which the network's address service or
// hostnamectl may change while an update runs: a run started after the
// change still finds the first and exits 8. The file name carries a hash
// of the id, not the id.
TEST_F(SecondInstanceTest, ASecondRunExits8AfterTheHostNameChanged)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for mount and host name namespaces of its own";
    TestSupport::PrivateMounts mounts(CLONE_NEWUTS);
    if (mounts.Error() != 0)
        GTEST_SKIP() << "no namespaces of its own: " << std::strerror(mounts.Error());
    const std::string home = AccountHomeOf(::geteuid());
    ASSERT_FALSE(home.empty());
    std::string idFile;
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        if (std::filesystem::is_regular_file(file)) {
            idFile = file;
            break;
        }
    }
    if (idFile.empty())
        GTEST_SKIP() << "this machine keeps no id for the test to stand in for";
    // The test's own id in the place of the machine's, so that the name is
    // known, whatever this machine holds there.
    const std::string id = "5c2f0e8a91b34d6e8f7a0b1c2d3e4f50";
    WriteBytes(temp.Path("machine-id"), std::vector<uint8_t>(id.begin(), id.end()));
    MakeRuntimeFolder(temp.Path("home"));
    mounts.Run([&] {
        ASSERT_EQ(::mount(temp.Path("home").c_str(), home.c_str(), nullptr, MS_BIND, nullptr), 0)
            << std::strerror(errno);
        ASSERT_EQ(::mount(temp.Path("machine-id").c_str(), idFile.c_str(), nullptr, MS_BIND, nullptr), 0)
            << std::strerror(errno);
        // The first file is read before the second: it must not hold another valid id.
        if (idFile != "/etc/machine-id" && std::filesystem::exists("/etc/machine-id")) {
            ASSERT_EQ(::mount("/dev/null", "/etc/machine-id", nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
        }
        ASSERT_EQ(::sethostname("before-the-lease", 16), 0) << std::strerror(errno);
    });
    std::map<std::string, std::string> environment = Environment();
    std::vector<std::string> removed = DisplayVariables();
    RunningProgram first;
    ASSERT_NO_FATAL_FAILURE(StartHeldInTheHomesInstanceFolder(mounts, first, environment, removed));
    // The network's address service gives the machine another name.
    mounts.Run([&] { ASSERT_EQ(::sethostname("after-the-lease", 15), 0) << std::strerror(errno); });
    const size_t logBefore = ReadText(simulator.LogPath()).size();

    RunningProgram second;
    mounts.Run([&] {
        ASSERT_TRUE(second.Start(Arguments({"-RETURN_UPDATE_MODE_STATUS"}), environment, temp.Path("second.txt"),
                                 removed));
    });
    const ProgramResult secondResult = second.Wait();
    ASSERT_TRUE(simulator.Sync());
    const std::string logDuring = ReadText(simulator.LogPath()).substr(logBefore);
    EXPECT_EQ(secondResult.exitCode, 8) << secondResult.standardError;
    EXPECT_EQ(logDuring.find("version request"), std::string::npos) << logDuring;
    EXPECT_EQ(logDuring.find("enter update mode"), std::string::npos) << logDuring;
    const std::string folder = temp.Path("home/.local/state/kw-instances");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    const std::string name = Platform::UserFolders::NameOfMachine(id);
    EXPECT_EQ(files, (std::vector<std::string>{"Vantor_DEVICE_FAMILY_NAME_String_Tidewell@" + name + ".sock",
                                               "Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent@" + name + ".lock"}))
        << "one lock, and neither the id nor a host name in the names";

    ASSERT_TRUE(simulator.Release());
    const ProgramResult firstResult = first.Wait();
    EXPECT_EQ(firstResult.exitCode, 0) << firstResult.standardError;
    ExpectImageWritten();
    EXPECT_EQ(CountCommands(Commands(), 0xC0), 1u) << "one hello, from the first";
}

// A configuration folder that another account has or may change (which
// XDG_CONFIG_HOME may name) is neither read nor written: its registry
// stand-in does not decide the driver check, which could not be made, and
// the settings keep their defaults and are saved neither there nor through
// a link that account put in its place. The line names the folder.
struct ConfigFolderCase {
    const char* name;
    mode_t mode; // of the configuration folder and the folders in it, all the third account's
    bool productFolderIsALink; // to a folder of the user's
};

void PrintTo(const ConfigFolderCase& value, std::ostream* out)
{
    *out << value.name;
}

class ConfigFolderTest : public TorvexUpdaterTest, public ::testing::WithParamInterface<ConfigFolderCase> {
protected:
    // Every path under the folder with its kind, its owner and what it
    // holds (a file's bytes, a link's target).
    static std::map<std::string, std::string> Tree(const std::string& folder)
    {
        std::map<std::string, std::string> tree;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            struct stat info {};
            ::lstat(entry.path().c_str(), &info);
            std::string what = std::to_string(info.st_uid) + " " + std::to_string(info.st_mode) + " ";
            if (entry.is_symlink())
                what += std::filesystem::read_symlink(entry.path()).string();
            else if (entry.is_regular_file())
                what += ReadText(entry.path());
            tree[entry.path().string()] = what;
        }
        return tree;
    }
};

TEST_P(ConfigFolderTest, NeitherReadsNorWritesAConfigurationFolderThatIsNotTheUsers)
{
    const ConfigFolderCase& c = GetParam();
    const std::string config = temp.Path("their config");
    std::map<std::string, std::string> environment = Environment();
    environment["HOME"] = temp.Path("home");
    environment["XDG_CONFIG_HOME"] = config;
    GiveToOtherUser(temp.Path());
    MakeFolder(temp.Path("mine"), 0700);
    MakeFolder(config, c.mode, kThirdUser);
    MakeFolder(config + "/Vantor", c.mode, kThirdUser);
    if (c.productFolderIsALink) {
        MakeLink(temp.Path("mine"), config + "/Vantor/TORVEX Updater", kThirdUser);
    } else {
        MakeFolder(config + "/Vantor/TORVEX Updater", c.mode, kThirdUser);
        WriteBytes(config + "/Vantor/TORVEX Updater/UserSettings.ini", {'t', 'h', 'e', 'i', 'r', 's'});
        ASSERT_EQ(::chown((config + "/Vantor/TORVEX Updater/UserSettings.ini").c_str(), kThirdUser, kThirdUser), 0);
    }
    // A driver package too old: read, it would decide the check.
    MakeFolder(config + "/kw-registry", c.mode, kThirdUser);
    const std::string registry = "{" + DriverRecord("\"{P}\"", "\"0.9\"") + "}";
    WriteBytes(config + "/kw-registry/HKEY_LOCAL_MACHINE.json", std::vector<uint8_t>(registry.begin(), registry.end()));
    ASSERT_EQ(::chown((config + "/kw-registry/HKEY_LOCAL_MACHINE.json").c_str(), kThirdUser, kThirdUser), 0);
    const std::map<std::string, std::string> before = Tree(config);
    simulator.SetUser(kOtherUser);
    StartSimulator({"--version", "1.3.0.12"});

    RunningProgram program;
    ASSERT_TRUE(program.Start({KW_BIN_DIR "/torvex-updater", "-RETURN_UPDATE_MODE_STATUS",
                               "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath},
                              environment, temp.Path("stderr.txt"), DisplayVariables(), kOtherUser));
    const ProgramResult result = program.Wait();
    EXPECT_EQ(result.exitCode, 1) << result.standardError;
    const std::string& said = result.standardError;
    const size_t driver = said.find("the driver check could not be made: ");
    ASSERT_NE(driver, std::string::npos) << said;
    EXPECT_NE(said.substr(driver, said.find('\n', driver) - driver).find(config + ", above"), std::string::npos)
        << said;
    const size_t settings = said.find("the settings and the window's placement are neither read nor saved");
    ASSERT_NE(settings, std::string::npos) << said;
    EXPECT_NE(said.substr(settings, said.find('\n', settings) - settings).find(config + ", above"), std::string::npos)
        << said;
    EXPECT_EQ(said.find("missing or too old"), std::string::npos) << said;
    EXPECT_EQ(Tree(config), before) << "nothing written there";
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path("mine"))) << "nothing written through the link";
    bool synced = false;
    TestSupport::AsOtherUser([&] { synced = simulator.Sync(); });
    EXPECT_TRUE(synced);
    EXPECT_FALSE(EnterUpdateModeReceived());
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigFolderTest,
                         ::testing::Values(ConfigFolderCase{"OthersMayWriteToIt", 0777, false},
                                           ConfigFolderCase{"AnotherAccountsThatOthersMayRead", 0755, false},
                                           ConfigFolderCase{"ALinkOfTheirsInPlaceOfTheProductFolder", 0777, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Started with another account's HOME left in place ("su -m", "su -p",
// "sudo -E"), the configuration folder there is not this user's: the words
// say that HOME is the cause, name the account's own home folder, and tell
// the user to start the updater from the account's own login shell, not to
// set XDG_CONFIG_HOME.
TEST_F(TorvexUpdaterTest, AHomeOfAnotherAccountIsToldAsTheCauseWithTheWayOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as another account";
    const std::string rootHome = AccountHomeOf(0);
    ASSERT_FALSE(rootHome.empty());
    std::vector<char> buffer(16 * 1024);
    passwd entry {};
    passwd* found = nullptr;
    ASSERT_EQ(::getpwuid_r(kOtherUser, &entry, buffer.data(), buffer.size(), &found), 0);
    ASSERT_NE(found, nullptr);
    const std::string name = found->pw_name;
    const std::string ownHome = found->pw_dir;
    std::map<std::string, std::string> environment = Environment();
    environment.erase("XDG_CONFIG_HOME");
    environment["HOME"] = rootHome;
    std::vector<std::string> removed = DisplayVariables();
    removed.push_back("XDG_CONFIG_HOME");
    GiveToOtherUser(temp.Path());
    simulator.SetUser(kOtherUser);
    StartSimulator({"--version", "1.3.0.12"});

    RunningProgram program;
    ASSERT_TRUE(program.Start({KW_BIN_DIR "/torvex-updater", "-RETURN_UPDATE_MODE_STATUS",
                               "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath},
                              environment, temp.Path("stderr.txt"), removed, kOtherUser));
    const ProgramResult result = program.Wait();
    EXPECT_EQ(result.exitCode, 1) << result.standardError;
    const std::string advice = "HOME names " + rootHome + ", which belongs to another account (root), not this "
                               "account's (" + name + ") own home folder, " + ownHome +
                               ": start the updater from a login shell of " + name + " (su - " + name + ")\n";
    const std::string& said = result.standardError;
    for (const char* line : {"the driver check could not be made: ",
                             "the settings and the window's placement are neither read nor saved"}) {
        SCOPED_TRACE(line);
        const size_t at = said.find(line);
        ASSERT_NE(at, std::string::npos) << said;
        const std::string whole = said.substr(at, said.find('\n', at) + 1 - at);
        EXPECT_NE(whole.find(rootHome + "/.config"), std::string::npos) << whole;
        EXPECT_TRUE(whole.ends_with(advice)) << whole;
        EXPECT_EQ(whole.find("XDG_CONFIG_HOME"), std::string::npos) << whole;
    }
    bool synced = false;
    TestSupport::AsOtherUser([&] { synced = simulator.Sync(); });
    EXPECT_TRUE(synced);
    EXPECT_FALSE(EnterUpdateModeReceived());
}

// The updater run as nobody, whose home folder is the test's (0755, empty
// at first) and holds its configuration and instance folders (neither
// XDG_CONFIG_HOME nor KW_INSTANCE_DIR is set), with account and group
// files of the test's own in a mount namespace of its own. Needs root.
class NobodysHomeTest : public TorvexUpdaterTest {
protected:
    void SetUp() override
    {
        TorvexUpdaterTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root for account files of its own";
        if (const std::string why = TestSupport::WhyAccountFilesAreNotRead(); !why.empty())
            GTEST_SKIP() << why;
        mounts.emplace();
        if (mounts->Error() != 0)
            GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(mounts->Error());
        home = temp.Path("home");
        environment = Environment();
        environment["HOME"] = home;
        removed = DisplayVariables();
        for (const char* name : {"XDG_CONFIG_HOME", "KW_INSTANCE_DIR"}) {
            environment.erase(name);
            removed.push_back(name);
        }
        GiveToOtherUser(temp.Path());
        MakeFolder(home, 0755);
    }

    // Binds the account files, with root, nobody and the accounts given,
    // and with the members given in nobody's group, and starts the
    // simulator as nobody's.
    void StartSimulatorAsNobody(const std::string& accounts = "", const std::string& members = "")
    {
        ASSERT_EQ(TestSupport::BindAccountFiles(*mounts, temp.Path(),
                                                "root:x:0:0:root:/root:/bin/sh\n"
                                                "nobody:x:65534:65534:nobody:" + home + ":/usr/sbin/nologin\n" +
                                                    accounts,
                                                "root:x:0:\nnogroup:x:65534:" + members + "\n"),
                  0);
        simulator.SetUser(kOtherUser);
        StartSimulator({"--version", "1.3.0.12"});
    }

    // Runs the updater as nobody in the namespace, with the arguments, the
    // image's path and the environment, to its end; what it sent has
    // reached the device's log.
    ProgramResult RunAsNobody(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), KW_BIN_DIR "/torvex-updater");
        arguments.push_back("-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath);
        RunningProgram program;
        mounts->Run([&] {
            ASSERT_TRUE(program.Start(arguments, environment, temp.Path("stderr.txt"), removed, kOtherUser));
        });
        const ProgramResult result = program.Wait();
        bool synced = false;
        TestSupport::AsOtherUser([&] { synced = simulator.Sync(); });
        EXPECT_TRUE(synced);
        return result;
    }

    std::optional<TestSupport::PrivateMounts> mounts;
    std::string home;
    std::map<std::string, std::string> environment;
    std::vector<std::string> removed;
};

// Where every account has a group of its own and a umask of 002, the
// folders that programs make in the home folder are open to that group
// (0775). They are the user's when the user is the group's one member, and
// the updater runs as in a folder of 0755; with another account in the
// group, or an access list behind the group's bits, they are not, and the
// line names the folder with the way out.
struct OwnGroupCase {
    const char* name;
    const char* accounts; // added to the account database
    const char* members;  // nobody's group's member list
    bool accessList;      // on the folders, giving another account their rights
    bool theUsers;
};

void PrintTo(const OwnGroupCase& value, std::ostream* out)
{
    *out << value.name;
}

class OwnGroupTest : public NobodysHomeTest, public ::testing::WithParamInterface<OwnGroupCase> {};

TEST_P(OwnGroupTest, FoldersOpenToAGroupWhoseOneMemberIsTheUserAreTheUsers)
{
    const OwnGroupCase& c = GetParam();
    for (const char* folder : {"/.config", "/.local", "/.local/state"}) {
        MakeFolder(home + folder, 0775);
        if (c.accessList) {
            const int error = TestSupport::GiveAccessList(home + folder, kThirdUser);
            if (error == EOPNOTSUPP)
                GTEST_SKIP() << "the file system keeps no access lists";
            ASSERT_EQ(error, 0) << std::strerror(error);
        }
    }
    StartSimulatorAsNobody(c.accounts, c.members);
    if (HasFatalFailure())
        return;

    if (c.theUsers) {
        const ProgramResult status = RunAsNobody({"-RETURN_UPDATE_MODE_STATUS"});
        EXPECT_EQ(status.exitCode, 5) << status.standardError;
        EXPECT_EQ(status.standardError.find("take their access away"), std::string::npos) << status.standardError;
        EXPECT_TRUE(std::filesystem::is_regular_file(home + "/.config/Vantor/TORVEX Updater/UserSettings.ini"));
        EXPECT_TRUE(std::filesystem::is_directory(home + "/.local/state/kw-instances"));
        const ProgramResult first = RunAsNobody({"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
        EXPECT_EQ(first.exitCode, 0) << first.standardError;
        ASSERT_TRUE(simulator.WaitForLog("ports published again: bootloader"));
        const ProgramResult second = RunAsNobody({"-SILENT", "-START_UPDATE_AUTOMATICALLY"});
        EXPECT_EQ(second.exitCode, 0) << second.standardError;
        ExpectImageWritten();
        return;
    }
    // The instance folder's place is refused at the first folder open to
    // others, and no device is touched. Every folder of the home that needs
    // the same change is named with it, so that one run tells them all.
    const ProgramResult refused = RunAsNobody({"-RETURN_UPDATE_MODE_STATUS"});
    EXPECT_EQ(refused.exitCode, 7) << refused.standardError;
    EXPECT_NE(refused.standardError.find("cannot tell whether another instance runs, so no device is touched: others "
                                         "may write to " + home + "/.local, above " + home +
                                         "/.local/state/kw-instances (mode 0775, without the sticky bit); take their "
                                         "access away: chmod go-w " + home + "/.local " + home + "/.local/state " +
                                         home + "/.config\n"),
              std::string::npos)
        << refused.standardError;
    EXPECT_EQ(ReadText(simulator.LogPath()).find("version request"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home + "/.local/state/kw-instances"));
    // With an instance folder of its own, the configuration folder is the
    // one refused: the driver check could not be made.
    environment["KW_INSTANCE_DIR"] = MakeRuntimeFolder(temp.Path("instances"));
    GiveToOtherUser(temp.Path("instances"));
    const ProgramResult driver = RunAsNobody({"-RETURN_UPDATE_MODE_STATUS"});
    EXPECT_EQ(driver.exitCode, 1) << driver.standardError;
    const std::string& said = driver.standardError;
    const size_t check = said.find("the driver check could not be made: ");
    ASSERT_NE(check, std::string::npos) << said;
    EXPECT_NE(said.substr(check, said.find('\n', check) - check)
                  .find("others may write to " + home + "/.config, above " + home + "/.config/kw-registry (mode "
                        "0775, without the sticky bit); take their access away: chmod go-w " + home + "/.config"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("the settings and the window's placement are neither read nor saved, and keep their defaults: "
                        "others may write to " + home + "/.config, above"),
              std::string::npos)
        << said;
    EXPECT_FALSE(std::filesystem::exists(home + "/.config/Vantor"));
    EXPECT_FALSE(EnterUpdateModeReceived());
}

INSTANTIATE_TEST_SUITE_P(
    Table, OwnGroupTest,
    ::testing::Values(OwnGroupCase{"AGroupOfItsOwn", "", "", false, true},
                      OwnGroupCase{"AGroupOfItsOwnThatNamesItsAccount", "", "nobody", false, true},
                      OwnGroupCase{"ASecondAccountWhoseGroupItIs", "mate:x:65533:65534::/nonexistent:/bin/sh\n", "",
                                   false, false},
                      OwnGroupCase{"ASecondAccountInItsMemberList", "mate:x:65533:65533::/nonexistent:/bin/sh\n",
                                   "mate", false, false},
                      OwnGroupCase{"AnAccessListBehindTheGroupsBits", "mate:x:65533:65533::/nonexistent:/bin/sh\n",
                                   "", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder in the home folder that root made (a program run with sudo that
// kept HOME) leaves the user unable to make the instance folder or the
// configuration folder in it, and a folder elsewhere would leave it broken
// for every other program: each line names the folder and its owner and
// gives the command that gives it back with everything in it.
struct RootsFolderCase {
    const char* name;
    mode_t mode; // of root's folders in the home folder
};

void PrintTo(const RootsFolderCase& value, std::ostream* out)
{
    *out << value.name;
}

class RootsFolderTest : public NobodysHomeTest, public ::testing::WithParamInterface<RootsFolderCase> {};

TEST_P(RootsFolderTest, AFolderOfRootsInTheHomeIsToldWithTheCommandThatGivesItBack)
{
    const RootsFolderCase& c = GetParam();
    MakeFolder(home + "/.local", 0700);
    MakeFolder(home + "/.local/state", c.mode, 0);
    MakeFolder(home + "/.config", c.mode, 0);
    StartSimulatorAsNobody();
    if (HasFatalFailure())
        return;
    const auto giveBack = [](const std::string& folder) {
        return folder + ", in your home folder, belongs to root: give it back with everything in it: sudo chown -R "
                        "nobody: " + folder +
               "; without sudo, ask the machine's administrator to give it back to you";
    };

    const ProgramResult refused = RunAsNobody({"-RETURN_UPDATE_MODE_STATUS"});
    EXPECT_EQ(refused.exitCode, 7) << refused.standardError;
    const std::string instances = home + "/.local/state/kw-instances";
    EXPECT_NE(refused.standardError.find(instances + (c.mode == 0700 ? " cannot be reached" : " cannot be made") +
                                         " (Permission denied); " + giveBack(home + "/.local/state") +
                                         ", or set KW_INSTANCE_DIR to a folder of your own (mode 0700)\n"),
              std::string::npos)
        << refused.standardError;
    EXPECT_EQ(ReadText(simulator.LogPath()).find("version request"), std::string::npos);

    // With an instance folder of its own, the configuration folder's line
    // gives root's folder back, and says nothing of another folder.
    environment["KW_INSTANCE_DIR"] = MakeRuntimeFolder(temp.Path("instances"));
    GiveToOtherUser(temp.Path("instances"));
    const ProgramResult settings = RunAsNobody({"-RETURN_UPDATE_MODE_STATUS"});
    const std::string& said = settings.standardError;
    const size_t at = said.find("torvex-updater: the settings and the window's placement are neither read nor saved");
    ASSERT_NE(at, std::string::npos) << said;
    const std::string line = said.substr(at, said.find('\n', at) + 1 - at);
    EXPECT_TRUE(line.ends_with(giveBack(home + "/.config") + "\n")) << line;
    EXPECT_EQ(said.find("XDG_CONFIG_HOME"), std::string::npos) << said;
    EXPECT_FALSE(EnterUpdateModeReceived());
}

INSTANTIATE_TEST_SUITE_P(Table, RootsFolderTest,
                         ::testing::Values(RootsFolderCase{"ReadableByAll", 0755}, RootsFolderCase{"RootsAlone", 0700}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each line that the updater writes on its own begins with its name, for a
// user who reads it among other programs' lines.
void ExpectEveryLineTheProgramsOwn(const std::string& said)
{
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("torvex-updater: ", 0), 0u) << line << "\nin\n" << said;
}

// A folder of the program's own in the home folder that root made (a
// program run with sudo that kept HOME) passes the folder checks, as root's
// folders on the way (/, /home) do; the files in it then cannot be read or
// written. Each line that says so names the folder and its owner and gives
// the command that gives it back, as the folders above it are told, and
// the driver check's reason (which the status bar shows too) does the same.
// The command, run as told, mends the next run.
struct RootsOwnFolderCase {
    const char* name;
    const char* folder; // root's, in the home folder
    // The lines that end with the advice, each with the folder in place
    // of "<folder>".
    std::vector<std::string> lines;
    int exitCode;
};

void PrintTo(const RootsOwnFolderCase& value, std::ostream* out)
{
    *out << value.name;
}

class RootsOwnFolderTest : public NobodysHomeTest, public ::testing::WithParamInterface<RootsOwnFolderCase> {};

TEST_P(RootsOwnFolderTest, AFolderOfTheProgramsOwnThatRootHasIsToldWithTheCommandThatGivesItBack)
{
    const RootsOwnFolderCase& c = GetParam();
    MakeFolder(home + "/.config", 0700);
    MakeFolder(home + "/.config/Vantor", 0700);
    const std::string folder = home + "/" + c.folder;
    MakeFolder(folder, 0700, 0);
    std::ofstream(folder + "/" + (folder.ends_with("kw-registry") ? "HKEY_LOCAL_MACHINE.json" : "Profile.json"))
        << "{}";
    StartSimulatorAsNobody();
    if (HasFatalFailure())
        return;
    const std::string word = folder.find(' ') == std::string::npos ? folder : "'" + folder + "'";
    const std::string advice = folder + ", in your home folder, belongs to root: give it back with everything in "
                                        "it: sudo chown -R nobody: " + word +
                               "; without sudo, ask the machine's administrator to give it back to you\n";

    const ProgramResult refused = RunAsNobody({"-RETURN_UPDATE_MODE_STATUS"});
    EXPECT_EQ(refused.exitCode, c.exitCode) << refused.standardError;
    for (std::string line : c.lines) {
        line.replace(line.find("<folder>"), 8, folder);
        EXPECT_NE(refused.standardError.find("torvex-updater: " + line + "; " + advice), std::string::npos)
            << line << "\nin\n" << refused.standardError;
    }
    ExpectEveryLineTheProgramsOwn(refused.standardError);

    // As told: the command, without sudo, as root.
    const std::string& said = refused.standardError;
    const std::string head = "give it back with everything in it: sudo ";
    const std::size_t at = said.find(head);
    ASSERT_NE(at, std::string::npos) << said;
    const std::string command = said.substr(at + head.size(), said.find("; without sudo", at) - at - head.size());
    const TestSupport::ToolResult mended = TestSupport::RunTool({"/bin/sh", "-c", command});
    ASSERT_EQ(mended.exitCode, 0) << command << ": " << mended.output;
    const ProgramResult next = RunAsNobody({"-RETURN_UPDATE_MODE_STATUS"});
    EXPECT_EQ(next.exitCode, 5) << next.standardError;
    EXPECT_EQ(next.standardError.find("cannot be read"), std::string::npos) << next.standardError;
    EXPECT_EQ(next.standardError.find("could not be saved"), std::string::npos) << next.standardError;
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "/.config/Vantor/TORVEX Updater/UserSettings.ini"));
    EXPECT_FALSE(EnterUpdateModeReceived());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RootsOwnFolderTest,
    ::testing::Values(
        RootsOwnFolderCase{"TheSettingsFolder",
                           ".config/Vantor/TORVEX Updater",
                           {"<folder>/Profile.json: cannot be read: Permission denied",
                            "<folder>/UserSettings.ini: cannot be read: Permission denied",
                            "Settings file <folder>/UserSettings.ini could not be saved: Permission denied"},
                           5},
        RootsOwnFolderCase{"TheDriverRecordsFolder",
                           ".config/kw-registry",
                           {"the driver check could not be made: <folder>/HKEY_LOCAL_MACHINE.json: cannot be read: "
                            "Permission denied"},
                           1}),
    [](const auto& info) { return std::string(info.param.name); });

// Settings that cannot be read whole are told, and kept beside the new
// ones, in lines that each begin with the program's name, as its other
// lines do: the storage's own lines take it from the program.
TEST_F(TorvexUpdaterTest, SettingsThatCannotBeReadWholeAreToldWithTheProgramsName)
{
    const std::string folder = temp.Path("config/Vantor/TORVEX Updater");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Profile.json") << R"({"Other": {"v": "a"}, "other": {"v": "b"}})";
    std::ofstream(folder + "/UserSettings.ini") << "garbage";
    StartSimulator({"--version", "1.3.0.12"});
    const ProgramResult result = Run({"-RETURN_UPDATE_MODE_STATUS"});
    EXPECT_EQ(result.exitCode, 5) << result.standardError;
    for (const std::string& line :
         {folder + "/Profile.json: \"other\": given twice (first as \"Other\")",
          folder + "/UserSettings.ini:1: syntax error",
          "Settings file " + folder + "/UserSettings.ini could not be read; it was kept as " + folder +
              "/UserSettings.ini.unreadable"})
        EXPECT_NE(result.standardError.find("torvex-updater: " + line + "\n"), std::string::npos)
            << line << "\nin\n" << result.standardError;
    ExpectEveryLineTheProgramsOwn(result.standardError);
}

// On a read-only home folder the settings cannot be saved: the line that
// says so names the program, as its other lines do, for a user who reads
// it among other programs' lines.
TEST_F(TorvexUpdaterTest, SettingsThatCannotBeSavedAreToldWithTheProgramsName)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a mount namespace of its own";
    TestSupport::PrivateMounts mounts;
    if (mounts.Error() != 0)
        GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(mounts.Error());
    const std::string home = temp.Path("home");
    const std::string folder = home + "/.config/Vantor/TORVEX Updater";
    std::filesystem::create_directories(folder);
    std::map<std::string, std::string> environment = Environment();
    environment["HOME"] = home;
    environment.erase("XDG_CONFIG_HOME");
    std::vector<std::string> removed = DisplayVariables();
    removed.push_back("XDG_CONFIG_HOME");
    int error = 0;
    mounts.Run([&] {
        if (::mount(home.c_str(), home.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, home.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            error = errno;
    });
    ASSERT_EQ(error, 0) << std::strerror(error);
    StartSimulator({"--version", "1.3.0.12"});

    RunningProgram program;
    mounts.Run([&] {
        ASSERT_TRUE(program.Start({KW_BIN_DIR "/torvex-updater", "-RETURN_UPDATE_MODE_STATUS",
                                   "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath},
                                  environment, temp.Path("stderr.txt"), removed));
    });
    const ProgramResult result = program.Wait();
    EXPECT_TRUE(simulator.Sync());
    EXPECT_EQ(result.exitCode, 5) << result.standardError;
    EXPECT_NE(result.standardError.find("torvex-updater: Settings file " + folder +
                                        "/UserSettings.ini could not be saved: Read-only file system\n"),
              std::string::npos)
        << result.standardError;

    // Without a configuration folder there, none can be made: the line says
    // so in the instance lock's words for the same case.
    std::filesystem::remove_all(home + "/.config");
    RunningProgram bare;
    mounts.Run([&] {
        ASSERT_TRUE(bare.Start({KW_BIN_DIR "/torvex-updater", "-RETURN_UPDATE_MODE_STATUS",
                                "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath},
                               environment, temp.Path("stderr.txt"), removed));
    });
    const ProgramResult unmade = bare.Wait();
    EXPECT_TRUE(simulator.Sync());
    EXPECT_EQ(unmade.exitCode, 5) << unmade.standardError;
    EXPECT_NE(unmade.standardError.find("torvex-updater: the settings and the window's placement are neither read "
                                        "nor saved, and keep their defaults: " + home + "/.config, above " +
                                        folder + ", cannot be made (Read-only file system); set XDG_CONFIG_HOME to "
                                        "a folder of your own (mode 0700) on a file system that is not read-only\n"),
              std::string::npos)
        << unmade.standardError;
    ExpectEveryLineTheProgramsOwn(unmade.standardError);
}

} // namespace
