// The real torvex-updater with its window on an X server of the test's own,
// against the simulated device over virtual MIDI ports. Every test has its
// own X server, folders and ports, so ctest runs them side by side.

#include "UpdaterWindowFixture.h"
#include "Platform/Graphics/Surface.h"
#include "Support/OtherUser.h"
#include "Support/PrivateMounts.h"
#include "Support/ShownWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>

namespace {

using namespace TorvexTest;
using namespace std::chrono_literals;

TEST_F(UpdaterWindowTest, OpensItsFixedWindowAndClosesWithoutAnUpdate)
{
    RunningProgram updater;
    Start(updater, {});
    const std::uint64_t window = WaitForWindow();
    ASSERT_NE(window, 0u) << ReadText(temp.Path("stderr.txt"));
    const std::string id = std::to_string(window);
    EXPECT_EQ(RunTool({"xdotool", "search", "--class", "Vantor"}).output, id) << "one window";
    EXPECT_EQ(RunTool({"xdotool", "getwindowname", id}).output, "Vantor");
    const std::string geometry = RunTool({"xdotool", "getwindowgeometry", id}).output;
    EXPECT_NE(geometry.find("Geometry: 800x630"), std::string::npos) << geometry;
    const std::string hints = RunTool({"xprop", "-id", id, "WM_NORMAL_HINTS"}).output;
    EXPECT_NE(hints.find("minimum size: 800 by 630"), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: 800 by 630"), std::string::npos) << hints;
    const std::string shot = Shot("shown", window);
    EXPECT_EQ(TestSupport::PixelOf(shot, 5, 5), kBackground);
    EXPECT_EQ(TestSupport::PixelOf(shot, 794, 624), kBackground);

    Close(updater, window);
    const ProgramResult result = updater.Wait();
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    Shot("closed");
}

// The screen's texts as a person reads them, on the no-device screen: each
// caption whole and in the middle of its button, the lines of a label one
// under another, and the right-aligned version inside the window.
TEST_F(UpdaterWindowTest, CaptionsSitInTheMiddleOfTheirButtonsAndLabelLinesStack)
{
    RunningProgram updater;
    Start(updater, {"-DEBUG_CONSOLE"});
    const std::uint64_t window = WaitForWindow();
    ASSERT_NE(window, 0u) << ReadText(temp.Path("stderr.txt"));
    EXPECT_TRUE(TestSupport::WaitUntil(
        [&] { return ReadText(temp.Path("stderr.txt")).find("result 0 device 2 ") != std::string::npos; }, 30s,
        [] { std::this_thread::sleep_for(50ms); }));
    std::this_thread::sleep_for(300ms);
    const std::string shot = Shot("no-device", window);
    Close(updater, window);
    EXPECT_EQ(updater.Wait().exitCode, 0);
    const std::unique_ptr<Platform::Surface> picture = Platform::ReadPngFile(shot.c_str());
    ASSERT_NE(picture, nullptr) << shot;
    const auto inkIn = [&](int x0, int y0, int width, int height, bool dark, std::uint32_t threshold) {
        return InkIn(*picture, x0, y0, width, height, dark, threshold);
    };
    // The embedded description's buttons, 200 by 44 at the bottom right; the
    // faces are light and the captions dark. A few pixels of the rounded
    // border are left out.
    for (const int buttonX : {300, 540}) {
        SCOPED_TRACE(buttonX);
        constexpr int kButtonY = 540, kInset = 6;
        const Ink caption = inkIn(buttonX + kInset, kButtonY + kInset, 200 - 2 * kInset, 44 - 2 * kInset, true, 100);
        ASSERT_GE(caption.right, 0) << "no caption";
        EXPECT_NEAR(caption.left - buttonX, buttonX + 199 - caption.right, 4);
        EXPECT_NEAR(caption.top - kButtonY, kButtonY + 43 - caption.bottom, 5);
        EXPECT_EQ(caption.bands, 1);
    }
    // "No Vantor TORVEX device was found.", an empty line, then the request
    // to connect it: two lines of light text one under another.
    const Ink words = inkIn(60, 220, 680, 90, false, 150);
    EXPECT_EQ(words.bands, 2);
    EXPECT_NEAR(words.left, 60, 2);
    // The updater's version, right-aligned in its label at the bottom right.
    const Ink version = inkIn(440, 600, 340, 22, false, 120);
    ASSERT_GE(version.right, 0) << "no version text";
    EXPECT_GE(version.right, 770);
    EXPECT_LT(version.right, 780);
}

TEST_F(UpdaterWindowTest, AltF4EndsTheProgramWhenNoUpdateRuns)
{
    RunningProgram updater;
    Start(updater, {});
    const std::uint64_t window = WaitForWindow();
    ASSERT_NE(window, 0u);
    RunTool({"xdotool", "windowfocus", "--sync", std::to_string(window)});
    RunTool({"xdotool", "key", "alt+F4"});
    EXPECT_EQ(updater.Wait().exitCode, 0);
}

TEST_F(UpdaterWindowTest, AStopSignalWithoutAnUpdateClosesTheWindowWith128PlusTheSignal)
{
    RunningProgram updater;
    Start(updater, {});
    ASSERT_NE(WaitForWindow(), 0u);
    updater.Signal(SIGTERM);
    EXPECT_EQ(updater.Wait().exitCode, 128 + SIGTERM);
    EXPECT_EQ(RunTool({"xdotool", "search", "--class", "Vantor"}).output, "");
}

TEST_F(UpdaterWindowTest, ThePlacementIsKeptAndFittedToTheScreen)
{
    {
        RunningProgram updater;
        Start(updater, {});
        const std::uint64_t window = WaitForWindow();
        ASSERT_NE(window, 0u);
        RunTool({"xdotool", "windowmove", "--sync", std::to_string(window), "130", "90"});
        std::this_thread::sleep_for(200ms);
        Shot("moved");
        Close(updater, window);
        EXPECT_EQ(updater.Wait().exitCode, 0);
    }
    const std::vector<std::uint8_t> stored = StoredPlacement();
    ASSERT_EQ(stored.size(), 44u);
    EXPECT_EQ(Int(stored, 0), 44);
    EXPECT_EQ((std::vector<std::int32_t>{Int(stored, 7), Int(stored, 8), Int(stored, 9), Int(stored, 10)}),
              (std::vector<std::int32_t>{130, 90, 930, 720}));
    {
        RunningProgram updater;
        Start(updater, {});
        const std::uint64_t window = WaitForWindow();
        const std::string geometry = RunTool({"xdotool", "getwindowgeometry", std::to_string(window)}).output;
        EXPECT_NE(geometry.find("Position: 130,90"), std::string::npos) << geometry;
        Shot("reopened");
        Close(updater, window);
        EXPECT_EQ(updater.Wait().exitCode, 0);
    }
    // Off the screen and the wrong size: inside the screen at 800 x 630.
    const std::string path = temp.Path("config/Vantor/TORVEX Updater/Profile.json");
    std::ofstream(path) << R"({"Vantor_DEVICE_FAMILY_NAME_String_Tidewell": {"WP": {"hex": )"
                        << R"("2c000000000000000100000000000000000000000000000000000000)"
                        << R"(881300008813000040190000c8190000"}}})";
    {
        RunningProgram updater;
        Start(updater, {});
        const std::uint64_t window = WaitForWindow();
        const std::string geometry = RunTool({"xdotool", "getwindowgeometry", std::to_string(window)}).output;
        EXPECT_NE(geometry.find("Position: 480,394"), std::string::npos) << geometry;
        EXPECT_NE(geometry.find("Geometry: 800x630"), std::string::npos) << geometry;
        Shot("off-screen-placement-fitted");
        Close(updater, window);
        EXPECT_EQ(updater.Wait().exitCode, 0);
    }
}

// A profile that cannot be read whole is told at the start; what it holds
// that can be read is used, and closing the window keeps it beside the new
// one instead of replacing it.
TEST_F(UpdaterWindowTest, AProfileThatCannotBeReadWholeIsReportedUsedAsFarAsItCanAndKept)
{
    const std::string path = temp.Path("config/Vantor/TORVEX Updater/Profile.json");
    const std::string placement = R"("Vantor_DEVICE_FAMILY_NAME_String_Tidewell": {"WP": {"hex": )"
                                  R"("2c000000000000000100000000000000000000000000000000000000)"
                                  R"(8200000050000000a2030000c6020000"}})";
    const struct {
        const char* name;
        std::string text;
        const char* problem;
        const char* position;
        const char* shot;
    } cases[] = {
        {"one value of another kind", R"({"Other": {"Flag": true}, )" + placement + "}",
         "Profile.json: \"Other\" \"Flag\": not a text, number or bytes", "Position: 130,80", "partly-read"},
        {"garbage", "garbage", "Profile.json: not JSON: ", nullptr, "garbage"},
        // Reading would end at the zero byte, and the next save would drop
        // what follows it.
        {"a NUL byte", R"({"Other": {"v": "a"}})" + std::string(1, '\0') + "{" + placement + "}",
         "Profile.json: holds a NUL byte at offset 21", nullptr, "nul-byte"},
        {"a key given twice", R"({"Other": {"v": "a"}, "other": {"v": "b"}, )" + placement + "}",
         "Profile.json: \"other\": given twice (first as \"Other\")", "Position: 130,80", "key-given-twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::remove(path + ".unreadable");
        std::ofstream(path) << c.text;
        RunningProgram updater;
        Start(updater, {});
        const std::uint64_t window = WaitForWindow();
        ASSERT_NE(window, 0u) << ReadText(temp.Path("stderr.txt"));
        if (c.position != nullptr) {
            const std::string geometry = RunTool({"xdotool", "getwindowgeometry", std::to_string(window)}).output;
            EXPECT_NE(geometry.find(c.position), std::string::npos) << geometry;
        }
        Shot(std::string("profile-") + c.shot, window);
        Close(updater, window);
        const ProgramResult result = updater.Wait();
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        // Each line names the program, as its other lines do.
        EXPECT_NE(result.standardError.find("torvex-updater: " + temp.Path("config/Vantor/TORVEX Updater/") +
                                            c.problem),
                  std::string::npos)
            << result.standardError;
        EXPECT_NE(result.standardError.find("torvex-updater: " + path + ": could not be read; it was kept as " + path +
                                            ".unreadable"),
                  std::string::npos)
            << result.standardError;
        EXPECT_EQ(ReadText(path + ".unreadable"), c.text);
        EXPECT_EQ(StoredPlacement().size(), 44u) << "the new profile holds the placement";
    }
}

// A placement that cannot be saved (the configuration folder on a file
// system mounted read-only) is told on closing with the program's name, as
// its other lines are, for a user who reads it among other programs' lines.
TEST_F(UpdaterWindowTest, APlacementThatCannotBeSavedIsToldWithTheProgramsName)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a mount namespace of its own";
    TestSupport::PrivateMounts mounts;
    if (mounts.Error() != 0)
        GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(mounts.Error());
    const std::string folder = temp.Path("config/Vantor/TORVEX Updater");
    std::filesystem::create_directories(folder);
    int error = 0;
    mounts.Run([&] {
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            error = errno;
    });
    ASSERT_EQ(error, 0) << std::strerror(error);
    RunningProgram updater;
    mounts.Run([&] { Start(updater, {}); });
    const std::uint64_t window = WaitForWindow();
    ASSERT_NE(window, 0u) << ReadText(temp.Path("stderr.txt"));
    Shot("shown", window);
    Close(updater, window);
    const ProgramResult result = updater.Wait();
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_NE(result.standardError.find("torvex-updater: " + folder +
                                        "/Profile.json: the window's placement could not be saved: Read-only file "
                                        "system\n"),
              std::string::npos)
        << result.standardError;
}

// Settings and a profile of another account's (root's, where a program run
// with sudo wrote them) that the user cannot read are kept aside when a run
// with a window saves: the lines that say so give the commands that give
// back the kept copies, which the user may want back, and no line sends the
// user to the new files, which are the user's already.
TEST_F(UpdaterWindowTest, FilesOfAnotherAccountKeptAsideAreToldWithTheCommandsForTheKeptCopies)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to another account and to run the program as one";
    const std::string user = TestSupport::OtherUsersName();
    ASSERT_FALSE(user.empty()) << "the other account has no name";
    const std::string home = temp.Path("home");
    const std::string folder = home + "/.config/Vantor/TORVEX Updater";
    std::filesystem::create_directories(folder);
    extraEnvironment["HOME"] = home;
    extraEnvironment["XDG_CONFIG_HOME"] = home + "/.config";
    const std::map<std::string, std::string> environment = Environment();
    TestSupport::GiveToOtherUser(temp.Path());
    for (const char* name : {"Profile.json", "UserSettings.ini"}) {
        std::ofstream(folder + "/" + name) << "root's";
        ASSERT_EQ(::chmod((folder + "/" + name).c_str(), 0600), 0);
    }
    RunningProgram updater;
    ASSERT_TRUE(updater.Start({KW_BIN_DIR "/torvex-updater", "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath},
                              environment, temp.Path("stderr.txt"), {"WAYLAND_DISPLAY"}, TestSupport::kOtherUser));
    const std::uint64_t window = WaitForWindow();
    ASSERT_NE(window, 0u) << ReadText(temp.Path("stderr.txt"));
    Shot("shown", window);
    Close(updater, window);
    const ProgramResult result = updater.Wait();
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    // The folder's name holds a blank: the command quotes the path.
    const auto word = [](const std::string& file) { return "'" + file + "'"; };
    const auto giveBack = [&](const std::string& file) {
        return file + ", in your home folder, belongs to root: give it back with everything in it: sudo chown -R " +
               user + ": " + word(file) + "; without sudo, ask the machine's administrator to give it back to you\n";
    };
    const std::string& said = result.standardError;
    for (const std::string& line :
         {"Settings file " + folder + "/UserSettings.ini could not be read (Permission denied); it was kept as " +
              folder + "/UserSettings.ini.unreadable; " + giveBack(folder + "/UserSettings.ini.unreadable"),
          folder + "/Profile.json: could not be read; it was kept as " + folder + "/Profile.json.unreadable; " +
              giveBack(folder + "/Profile.json.unreadable")})
        EXPECT_NE(said.find("torvex-updater: " + line), std::string::npos) << line << "\nin\n" << said;
    for (const char* name : {"Profile.json", "UserSettings.ini"}) {
        EXPECT_EQ(said.find("sudo chown -R " + user + ": " + word(folder + "/" + name) + ";"), std::string::npos)
            << "sent to the new " << name << "\n" << said;
        EXPECT_EQ(ReadText(folder + "/" + name + ".unreadable"), "root's");
        struct stat info {};
        ASSERT_EQ(::lstat((folder + "/" + name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_uid, TestSupport::kOtherUser) << "the new " << name << " is the user's";
    }
}

TEST_F(UpdaterWindowTest, ASecondStartExits8AndTheFirstWindowGetsTheFocus)
{
    RunningProgram first;
    Start(first, {});
    const std::uint64_t window = WaitForWindow();
    ASSERT_NE(window, 0u);
    // Focus elsewhere: the root window.
    const std::string root = RunTool({"xwininfo", "-root", "-int"}).output;
    const std::size_t at = root.find("Window id: ");
    ASSERT_NE(at, std::string::npos) << root;
    const std::string rootId = root.substr(at + 11, root.find(' ', at + 11) - at - 11);
    // The second command line may name a file that is not UTF-8 (Latin-1
    // "caf\xE9"): the window comes forward all the same.
    const std::vector<std::string> secondArguments[] = {{}, {"-FIRMWARE_IMAGE_NAME=caf\xE9.kfw"}};
    for (const std::vector<std::string>& arguments : secondArguments) {
        SCOPED_TRACE(arguments.empty() ? "no arguments" : arguments.front());
        RunTool({"xdotool", "windowfocus", rootId});
        EXPECT_NE(RunTool({"xdotool", "getwindowfocus"}).output, std::to_string(window));
        RunningProgram second;
        Start(second, arguments, "second.txt");
        EXPECT_EQ(second.Wait().exitCode, 8);
        EXPECT_NE(ReadText(temp.Path("second.txt")).find("it was brought to the front"), std::string::npos)
            << ReadText(temp.Path("second.txt"));
        EXPECT_TRUE(TestSupport::WaitUntil(
            [&] { return RunTool({"xdotool", "getwindowfocus"}).output == std::to_string(window); }, 5s,
            [] { std::this_thread::sleep_for(50ms); }));
    }
    Close(first, window);
    EXPECT_EQ(first.Wait().exitCode, 0);
}

// A first instance that is stopped (Ctrl+Z in its terminal) holds the lock
// and takes no command line: a second started as from a menu cannot bring
// its window forward, and says so in the start-up box after 2 s instead of
// ending without a word. Once the box is answered it exits 8.
TEST_F(UpdaterWindowTest, ASecondStartWhileTheFirstIsStoppedSaysSoInTheBox)
{
    RunningProgram first;
    Start(first, {});
    const std::uint64_t window = WaitForWindow();
    ASSERT_NE(window, 0u);
    first.Signal(SIGSTOP);

    RunningProgram second;
    Start(second, {}, "second.txt");
    ProgramResult result;
    std::uint64_t box = 0;
    TestSupport::WaitUntil(
        [&] {
            box = TestSupport::FindShownWindow("Error");
            return box != 0 || second.WaitFor(0ms, result);
        },
        60s, [] { std::this_thread::sleep_for(50ms); });
    EXPECT_NE(box, 0u) << "no box\n" << ReadText(temp.Path("second.txt"));
    if (box != 0) {
        // The box is drawn once its first line of light text is on it.
        EXPECT_TRUE(TestSupport::WaitUntil(
            [&] {
                const std::string picture = Shot("01-box", box);
                const int dark = picture.empty() ? -1 : TestSupport::PixelsDarkerThan(picture, 160, 0, 0, 300, 60);
                return dark >= 0 && dark < 300 * 60;
            },
            30s, [] { std::this_thread::sleep_for(100ms); }))
            << "the box shows no text";
        Shot("02-screen");
        RunTool({"xdotool", "windowfocus", "--sync", std::to_string(box)});
        RunTool({"xdotool", "key", "--window", std::to_string(box), "Return"});
    }
    ASSERT_TRUE(second.WaitFor(30s, result)) << "the second did not end\n" << ReadText(temp.Path("second.txt"));
    EXPECT_EQ(result.exitCode, 8) << result.standardError;
    EXPECT_NE(result.standardError.find("torvex-updater: another instance is running; it did not answer\n"),
              std::string::npos)
        << result.standardError;

    first.Signal(SIGCONT);
    Close(first, window);
    EXPECT_EQ(first.Wait().exitCode, 0);
}

class UpdaterWindowDuringAnUpdateTest : public UpdaterWindowTest {
protected:
    // The device holds its acknowledgements until the test releases them, so
    // the update is in its data transfer for as long as the test needs.
    void StartHoldingDevice() { ASSERT_TRUE(simulator.Start({"--mode", "bootloader", "--fault", "hold@ack"})); }
    std::vector<ReceivedCommand> Commands() const { return ReceivedCommands(ReadText(simulator.LogPath())); }

    // Returns once the program's GUI thread has run an idle pass after the
    // events sent to its window before the call: a second instance learns
    // that its window was brought to the front from that pass. A running
    // instance waits only so long for the pass before it answers that it
    // merely took the text, so on a busy machine another second instance
    // asks again.
    void WaitForAnIdlePass()
    {
        for (int attempt = 0; attempt < 30; ++attempt) {
            RunningProgram second;
            Start(second, {}, "second.txt");
            ASSERT_EQ(second.Wait().exitCode, 8) << ReadText(temp.Path("second.txt"));
            if (ReadText(temp.Path("second.txt")).find("it was brought to the front") != std::string::npos)
                return;
        }
        ADD_FAILURE() << "no idle pass brought the window to the front: " << ReadText(temp.Path("second.txt"));
    }
};

TEST_F(UpdaterWindowDuringAnUpdateTest, CloseRequestsWaitForTheUpdateToEnd)
{
    StartHoldingDevice();
    RunningProgram updater;
    Start(updater, {"-START_UPDATE_AUTOMATICALLY"});
    const std::uint64_t window = WaitForWindow(60s);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(simulator.WaitForHold());
    ASSERT_TRUE(TestSupport::SendDeleteWindow(window));
    RunTool({"xdotool", "windowfocus", "--sync", std::to_string(window)});
    RunTool({"xdotool", "key", "alt+F4"});
    WaitForAnIdlePass();
    Shot("close-refused", window);
    EXPECT_NE(RunTool({"xdotool", "search", "--class", "Vantor"}).output, "") << "still open during the update";
    ASSERT_TRUE(simulator.Release());
    ASSERT_TRUE(simulator.WaitForLog("flash written", 60s));
    EXPECT_EQ(ReadBytes(simulator.FlashPath()), ImageDataInAddressOrder(image));
    EXPECT_NE(RunTool({"xdotool", "search", "--class", "Vantor"}).output, "") << "still open after the update";
    // Once the update has ended (the device is back) a close request is
    // granted; until then each one is refused and may be asked again.
    const bool closed = TestSupport::WaitUntil(
        [&] {
            TestSupport::SendDeleteWindow(window);
            std::this_thread::sleep_for(300ms);
            return RunTool({"xdotool", "search", "--class", "Vantor"}).output.empty();
        },
        60s);
    if (!closed)
        updater.Signal(SIGKILL);
    EXPECT_TRUE(closed);
    const ProgramResult result = updater.Wait();
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
}

TEST_F(UpdaterWindowDuringAnUpdateTest, AStopSignalStopsTheUpdateAtAPacketAndExits6)
{
    StartHoldingDevice();
    RunningProgram updater;
    Start(updater, {"-START_UPDATE_AUTOMATICALLY"});
    ASSERT_NE(WaitForWindow(60s), 0u);
    ASSERT_TRUE(simulator.WaitForHold());
    updater.Signal(SIGTERM);
    // Said once the stop request has reached the update.
    ASSERT_TRUE(TestSupport::ChildProgram::WaitForText(temp.Path("stderr.txt"), "stopping", 60s));
    ASSERT_TRUE(simulator.Release());
    const ProgramResult result = updater.Wait();
    EXPECT_EQ(result.exitCode, 6) << result.standardError;
    EXPECT_TRUE(simulator.Sync());
    EXPECT_EQ(CountCommands(Commands(), 0xC1), 0u) << "no done command";
}

// An update that the command line started and that failed is reported by
// the exit code also when the window is then closed by hand.
TEST_F(UpdaterWindowTest, AFailedAutomaticUpdateExits6AfterTheWindowIsClosed)
{
    ASSERT_TRUE(simulator.Start({"--mode", "bootloader", "--fault", "negative@select:1"}));
    RunningProgram updater;
    Start(updater, {"-START_UPDATE_AUTOMATICALLY", "-DEBUG_CONSOLE"});
    const std::uint64_t window = WaitForWindow(60s);
    ASSERT_NE(window, 0u) << ReadText(temp.Path("stderr.txt"));
    ASSERT_TRUE(TestSupport::ChildProgram::WaitForText(temp.Path("stderr.txt"), "screen: result 2 ", 60s))
        << ReadText(temp.Path("stderr.txt"));
    Shot("failed", window);
    Close(updater, window);
    const ProgramResult result = updater.Wait();
    EXPECT_EQ(result.exitCode, 6) << result.standardError;
}

// An update that the command line started and whose done command the device
// acknowledged, but after which the window says that it did not take or that
// its success is unknown, is reported as a failed one when the window is
// then closed by hand.
struct AfterTheRestartCase {
    const char* name;
    std::vector<std::string> simulator;
    int rebootMs; // how long the device's ports are gone in its restart
    const char* words;
};

void PrintTo(const AfterTheRestartCase& value, std::ostream* out)
{
    *out << value.name;
}

class AfterTheRestartTest : public UpdaterWindowTest, public ::testing::WithParamInterface<AfterTheRestartCase> {};

TEST_P(AfterTheRestartTest, AnAutomaticUpdateThatDidNotTakeExits6AfterTheWindowIsClosed)
{
    const AfterTheRestartCase& c = GetParam();
    ASSERT_TRUE(simulator.Start(c.simulator, c.rebootMs));
    RunningProgram updater;
    Start(updater, {"-START_UPDATE_AUTOMATICALLY", "-DEBUG_CONSOLE"});
    const std::uint64_t window = WaitForWindow(60s);
    ASSERT_NE(window, 0u) << ReadText(temp.Path("stderr.txt"));
    ASSERT_TRUE(TestSupport::ChildProgram::WaitForText(temp.Path("stderr.txt"), c.words, 60s))
        << ReadText(temp.Path("stderr.txt"));
    std::this_thread::sleep_for(300ms);
    Shot(std::string("told-") + c.name, window);
    Close(updater, window);
    const ProgramResult result = updater.Wait();
    EXPECT_EQ(result.exitCode, 6) << result.standardError;
    EXPECT_EQ(result.standardError.find("screen: result 4 device 6 "), std::string::npos) << "never back in normal mode";
}

INSTANTIATE_TEST_SUITE_P(
    Table, AfterTheRestartTest,
    ::testing::Values(AfterTheRestartCase{"BackInItsBootloader",
                                          {"--mode", "bootloader", "--fault", "back-to-bootloader@done:1"},
                                          300,
                                          "The update does not appear to have been successful."},
                      // Its ports stay gone for ten minutes.
                      AfterTheRestartCase{"NotBack", {"--mode", "bootloader"}, 600000,
                                          "The success of the update is unknown."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
