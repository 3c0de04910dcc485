// The updater's screen end to end: the real torvex-updater on its own X
// server against the simulated device, driven by clicks at the rectangles
// that its debug console logs on every refresh, with a screenshot of every
// state the screen reaches.

#include "UpdaterWindowFixture.h"

#include "KWFramework/Application/MFCFrameworkApp.h"
#include "KWFramework/Application/StopRequest.h"
#include "Panel/Engine/LUpdateEngine.h"
#include "Panel/Engine/LUpdateEngineInterface.h"
#include "Panel/UI/LApplication.h"
#include "Platform/System/SignalWatcher.h"
#include "Support/OtherClientWindow.h"
#include "Support/OwnProcess.h"
#include "Support/TimedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>
#include <csignal>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace TorvexTest;
using namespace std::chrono_literals;
using TestSupport::ToolResult;

// Codes of the screen's log line.
constexpr int kIdle = 0, kRunning = 1, kFailed = 2, kDone = 4;
constexpr int kNoDeviceFound = 2, kNormalMode = 6, kSwitching = 7, kUpdateMode = 8;

constexpr char kSucceeded[] = "successfully updated";
constexpr char kNotSuccessful[] = "does not appear to have been successful";
constexpr char kUnknown[] = "The success of the update is unknown";
constexpr char kResetting[] = "is resetting";

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// One refresh as the debug console logs it: "screen: result R device D
// file F text "..." name=x,y,w,h ...", and when the test first read it.
struct ScreenLine {
    int result = -1, device = -1, file = -1;
    std::string text;
    std::map<std::string, Rect> shown;
    std::chrono::steady_clock::time_point read;

    bool Shows(const std::string& name) const { return shown.count(name) != 0; }
    bool Says(const std::string& part) const { return text.find(part) != std::string::npos; }
    bool Succeeded() const { return Says(kSucceeded); }
};

std::ostream& operator<<(std::ostream& out, const ScreenLine& line)
{
    out << "result " << line.result << " device " << line.device << " file " << line.file << " \"" << line.text
        << "\"";
    for (const auto& [name, rect] : line.shown)
        out << ' ' << name;
    return out;
}

std::optional<ScreenLine> ParseScreenLine(const std::string& text)
{
    static const std::regex head(R"(^screen: result (-?\d+) device (-?\d+) file (-?\d+) text ")");
    static const std::regex children(R"(^( [A-Za-z]+=-?\d+,-?\d+,-?\d+,-?\d+)*$)");
    static const std::regex child(R"( ([A-Za-z]+)=(-?\d+),(-?\d+),(-?\d+),(-?\d+))");
    std::smatch match;
    if (!std::regex_search(text, match, head))
        return std::nullopt;
    ScreenLine line;
    line.result = std::stoi(match[1]);
    line.device = std::stoi(match[2]);
    line.file = std::stoi(match[3]);
    const std::string rest = match.suffix();
    // The text may hold quotes: it ends at the last quote after which only
    // rectangles follow.
    std::size_t end = rest.rfind('"');
    while (end != std::string::npos && !std::regex_match(rest.substr(end + 1), children))
        end = end == 0 ? std::string::npos : rest.rfind('"', end - 1);
    if (end == std::string::npos)
        return std::nullopt;
    line.text = rest.substr(0, end);
    const std::string tail = rest.substr(end + 1);
    for (auto it = std::sregex_iterator(tail.begin(), tail.end(), child); it != std::sregex_iterator(); ++it)
        line.shown[(*it)[1]] = {std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4]), std::stoi((*it)[5])};
    return line;
}

std::vector<ScreenLine> ParseScreenLines(const std::string& log)
{
    std::vector<ScreenLine> lines;
    std::istringstream stream(log);
    std::string text;
    while (std::getline(stream, text))
        if (std::optional<ScreenLine> line = ParseScreenLine(text))
            lines.push_back(*line);
    return lines;
}

TEST(ScreenLogLineTest, ReadsTheCodesATextWithQuotesAndTheShownRectangles)
{
    const auto lines = ParseScreenLines(
        "other line\n"
        "screen: result 0 device 6 file 3 text \"Click the \"UPDATE FIRMWARE\" button.\" "
        "buttonUpdateFirmware=300,540,200,44 buttonExit=540,540,200,44\n"
        "screen: result 2 device 6 file 3 text \"\" labelDeviceCannotUpdateError=60,350,680,80\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].result, 0);
    EXPECT_EQ(lines[0].device, 6);
    EXPECT_EQ(lines[0].text, "Click the \"UPDATE FIRMWARE\" button.");
    ASSERT_TRUE(lines[0].Shows("buttonExit"));
    EXPECT_EQ(lines[0].shown.at("buttonExit").x, 540);
    EXPECT_EQ(lines[0].shown.at("buttonUpdateFirmware").height, 44);
    EXPECT_EQ(lines[1].text, "");
    EXPECT_TRUE(lines[1].Shows("labelDeviceCannotUpdateError"));
}

// How many bytes of a rectangle's pixels differ between two pictures; -1
// when either cannot be read.
int DifferingPixels(const std::string& first, const std::string& second, const Rect& r)
{
    const std::string geometry =
        std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y);
    const auto pixels = [&](const std::string& picture) {
        return RunTool({"convert", picture + "[" + geometry + "]", "-depth", "8", "rgb:-"});
    };
    const ToolResult a = pixels(first);
    const ToolResult b = pixels(second);
    if (a.exitCode != 0 || b.exitCode != 0 || a.output.empty())
        return -1;
    int differing = static_cast<int>(a.output.size() > b.output.size() ? a.output.size() - b.output.size()
                                                                       : b.output.size() - a.output.size());
    for (std::size_t i = 0; i < std::min(a.output.size(), b.output.size()); ++i)
        differing += a.output[i] != b.output[i];
    return differing;
}

class UpdaterScreenTest : public UpdaterWindowTest {
protected:
    UpdaterScreenTest() = default;
    // A screen of another size, for the window at a larger scale.
    UpdaterScreenTest(int screenWidth, int screenHeight) : UpdaterWindowTest(screenWidth, screenHeight) {}

    void SetUp() override
    {
        UpdaterWindowTest::SetUp();
        // The pictures of this run only.
        std::filesystem::remove_all(TestSupport::ArtifactFolder(Test()));
        // Long enough that the bar is caught twice while it grows.
        image = SampleImage(2, 4, 24000);
        WriteBytes(imagePath, image);
    }

    void TearDown() override
    {
        StopCamera();
        // A test that failed half way leaves no program behind (after an
        // exit there is none to signal).
        mUpdater.Signal(SIGKILL);
        mUpdater.Wait();
    }

    void StartDevice(const std::vector<std::string>& options)
    {
        ASSERT_TRUE(simulator.Start(options, 3000)) << ReadText(simulator.LogPath());
    }

    void StartUpdater(std::vector<std::string> arguments = {})
    {
        arguments.push_back("-DEBUG_CONSOLE");
        // A second run writes its standard error afresh: its refreshes are
        // the only ones. The file is emptied first, so that the first run's
        // lines are not read again before the new run empties it.
        ::truncate(temp.Path("stderr.txt").c_str(), 0);
        mLog.Restart();
        mTaken = 0;
        Start(mUpdater, arguments);
        mWindow = WaitForWindow(60s);
        ASSERT_NE(mWindow, 0u) << ReadText(temp.Path("stderr.txt"));
    }

    // The refreshes logged so far, each timed when it was first read: a
    // bound on the time between two refreshes is measured from those times,
    // not from when a test's step (which pauses and takes a picture) got
    // round to it.
    std::vector<ScreenLine> Lines()
    {
        std::vector<ScreenLine> lines;
        for (const TestSupport::TimedLog::Line& text : mLog.Lines())
            if (std::optional<ScreenLine> line = ParseScreenLine(text.text)) {
                line->read = text.read;
                lines.push_back(*line);
            }
        return lines;
    }

    // The first refresh after those already taken that matches; the state's
    // screenshot is kept as NN-<state>.png.
    ScreenLine Expect(const std::string& state, const std::function<bool(const ScreenLine&)>& matches,
                      std::chrono::milliseconds timeout = 45s)
    {
        std::optional<ScreenLine> found;
        TestSupport::WaitUntil(
            [&] {
                const std::vector<ScreenLine> lines = Lines();
                for (std::size_t i = mTaken; i < lines.size(); ++i)
                    if (matches(lines[i])) {
                        found = lines[i];
                        mTaken = i + 1;
                        return true;
                    }
                return false;
            },
            timeout, [] { std::this_thread::sleep_for(50ms); });
        if (!found) {
            const std::vector<ScreenLine> lines = Lines();
            ADD_FAILURE() << ReadText(temp.Path("stderr.txt")) << "no refresh shows " << state << "; the last: "
                          << (lines.empty() ? std::string("none") : ::testing::PrintToString(lines.back()));
            Shot(state + "-missing");
            return {};
        }
        // The log line comes as the state is set; its picture a moment later.
        std::this_thread::sleep_for(300ms);
        mExpectedPicture = Shot(state);
        return *found;
    }

    // The picture of the state that Expect found last.
    const std::string& ExpectedPicture() const { return mExpectedPicture; }

    // Every refresh since the last one taken still shows the device
    // switching to update mode: what the test did before the call (named by
    // `what`) happened during the wait for update mode.
    void ExpectStillSwitching(const std::string& what)
    {
        const std::vector<ScreenLine> lines = Lines();
        for (std::size_t i = mTaken; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].device, kSwitching) << what << " came after the wait had ended: " << lines[i];
    }

    // A numbered screenshot of the window.
    std::string Shot(const std::string& state)
    {
        char number[16];
        std::snprintf(number, sizeof number, "%02d-", ++mShots);
        return TestSupport::Screenshot(Test(), number + state, mWindow);
    }

    // UPDATE FIRMWARE takes no press in the half second after it appeared
    // (by the X server's clock, which may lag the test's by a few
    // milliseconds): a person reads the refresh that showed it first, which
    // the test read no earlier than it came.
    static void WaitUntilClickable(const ScreenLine& line, const std::string& name)
    {
        if (name == "buttonUpdateFirmware")
            std::this_thread::sleep_until(line.read + 600ms);
    }

    // Clicks the middle of a child as the refresh logged it.
    void Click(const ScreenLine& line, const std::string& name)
    {
        ASSERT_TRUE(line.Shows(name)) << name << " is not shown: " << line;
        WaitUntilClickable(line, name);
        const Rect& r = line.shown.at(name);
        const ToolResult clicked =
            RunTool({"xdotool", "mousemove", "--window", std::to_string(mWindow), std::to_string(r.x + r.width / 2),
                     std::to_string(r.y + r.height / 2), "click", "1"});
        ASSERT_EQ(clicked.exitCode, 0) << clicked.output;
    }

    // What the status bar was last given to keep, as the debug console
    // logs it (its line breaks written "\n").
    std::string StatusBarKeeps() const
    {
        const std::string said = ReadText(temp.Path("stderr.txt"));
        const std::string head = "screen: status bar keeps \"";
        const std::size_t at = said.rfind(head);
        if (at == std::string::npos)
            return std::string("<nothing>");
        const std::size_t end = said.find('\n', at);
        std::string text = said.substr(at + head.size(), end - at - head.size());
        if (!text.empty() && text.back() == '"')
            text.pop_back();
        return text;
    }

    // What the status bar was last given to keep, its lines joined by
    // blanks.
    std::string StatusBarWords() const
    {
        std::string joined;
        for (const std::string& line : LoggedLines(StatusBarKeeps()))
            joined += (joined.empty() ? "" : " ") + line;
        return joined;
    }

    // Exits by EXIT; the program's exit code.
    int ExitByButton(const ScreenLine& line)
    {
        Click(line, "buttonExit");
        const ProgramResult result = mUpdater.Wait();
        mWindow = 0;
        return result.exitCode;
    }

    void ExpectFlashHoldsTheImage()
    {
        EXPECT_TRUE(simulator.WaitForLog("flash written"));
        EXPECT_EQ(ReadBytes(simulator.FlashPath()), ImageDataInAddressOrder(image));
    }

    static bool EnterUpdateModeReceivedBy(const Simulator& device)
    {
        return ReadText(device.LogPath()).find("rx enter") != std::string::npos;
    }

    void ExpectNeverSucceeded()
    {
        for (const ScreenLine& line : Lines())
            EXPECT_FALSE(line.Succeeded()) << line;
    }

    // How many pixels of a rectangle of the picture ("WxH+X+Y") have the
    // colour.
    static int PixelsOfColour(const std::string& picture, const std::string& geometry, std::uint32_t colour)
    {
        const ToolResult pixels = RunTool({"convert", picture, "-crop", geometry, "-depth", "8", "txt:-"});
        int count = 0;
        std::istringstream lines(pixels.output);
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t hash = line.find('#');
            if (line.empty() || line[0] == '#' || hash == std::string::npos)
                continue;
            if (std::stoul(line.substr(hash + 1, 6), nullptr, 16) == colour)
                ++count;
        }
        return count;
    }

    // How far the bar's fill reaches along the middle row of its track, in
    // pixels from its left end: the columns that have the fill's colour.
    static int FilledWidth(const std::string& picture, const Rect& bar, std::uint32_t fill)
    {
        const int row = bar.y + bar.height / 4;
        return PixelsOfColour(picture,
                              std::to_string(bar.width) + "x1+" + std::to_string(bar.x) + "+" + std::to_string(row),
                              fill);
    }

    // How many pixels of one column of a rectangle have the colour.
    static int RowsOfColour(const std::string& picture, int x, const Rect& within, std::uint32_t colour)
    {
        return PixelsOfColour(
            picture, "1x" + std::to_string(within.height) + "+" + std::to_string(x) + "+" + std::to_string(within.y),
            colour);
    }

    // How many messages of a kind ("rx version request") the device has
    // read so far.
    std::size_t DeviceRead(const std::string& kind) const
    {
        const std::string log = ReadText(simulator.LogPath());
        std::size_t count = 0;
        for (std::size_t at = log.find(kind); at != std::string::npos; at = log.find(kind, at + 1))
            ++count;
        return count;
    }
    std::size_t VersionRequests() const { return DeviceRead("rx version request"); }
    std::size_t EnterRequests() const { return DeviceRead("rx enter update mode"); }

    // A picture of the window every 200 ms on a thread of its own, from
    // StartCamera until StopCamera, which returns their paths.
    void StartCamera(const std::string& prefix)
    {
        mCameraStop = false;
        mCamera = std::thread([this, prefix] {
            for (int i = 0; !mCameraStop && i < 400; ++i) {
                char name[64];
                std::snprintf(name, sizeof name, "%s-%03d", prefix.c_str(), i);
                const std::string frame = TestSupport::Screenshot(Test(), name, mWindow);
                {
                    const std::lock_guard lock(mFramesMutex);
                    mFrames.push_back(frame);
                }
                std::this_thread::sleep_for(200ms);
            }
        });
    }
    std::size_t FramesTaken()
    {
        const std::lock_guard lock(mFramesMutex);
        return mFrames.size();
    }
    std::vector<std::string> StopCamera()
    {
        mCameraStop = true;
        if (mCamera.joinable())
            mCamera.join();
        const std::lock_guard lock(mFramesMutex);
        return std::exchange(mFrames, {});
    }

    // Clicks the middle of a child that many times, gapMs apart, as a person
    // double-clicks; the X server's times of the presses, in milliseconds.
    std::vector<long long> ClickQuickly(const ScreenLine& line, const std::string& name, int clicks, int gapMs)
    {
        std::vector<long long> times;
        EXPECT_TRUE(line.Shows(name)) << name << " is not shown: " << line;
        if (!line.Shows(name))
            return times;
        WaitUntilClickable(line, name);
        const Rect& r = line.shown.at(name);
        RunTool({"xdotool", "mousemove", "--window", std::to_string(mWindow), std::to_string(r.x + r.width / 2),
                 std::to_string(r.y + r.height / 2)});
        const ToolResult result = RunTool({KW_BIN_DIR "/x11-press-times", std::to_string(clicks), "30000", "xdotool",
                                           "click", "--repeat", std::to_string(clicks), "--delay",
                                           std::to_string(gapMs), "1"});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        std::istringstream lines(result.output);
        int button = 0;
        long long time = 0;
        while (lines >> button >> time)
            times.push_back(time);
        return times;
    }

    // Moves the pointer onto EXIT and waits until the window shows it
    // hovered, or a refresh shows an update begun (EXIT is hidden then):
    // every input sent before has been handled by then. `before` is a
    // picture of the window without the pointer on EXIT; the picture of
    // that moment is kept, and its path returned.
    std::string WaitForInputHandled(const ScreenLine& line, const std::string& before, const std::string& state)
    {
        EXPECT_TRUE(line.Shows("buttonExit")) << line;
        if (!line.Shows("buttonExit"))
            return {};
        const Rect exit = line.shown.at("buttonExit");
        RunTool({"xdotool", "mousemove", "--window", std::to_string(mWindow), std::to_string(exit.x + exit.width / 2),
                 std::to_string(exit.y + exit.height / 2)});
        std::string shot;
        const bool handled = TestSupport::WaitUntil(
            [&] {
                const std::vector<ScreenLine> lines = Lines();
                for (std::size_t i = mTaken; i < lines.size(); ++i)
                    if (lines[i].result != kIdle || lines[i].device == kSwitching)
                        return true;
                shot = Shot(state);
                return DifferingPixels(before, shot, exit) > 0;
            },
            45s, [] { std::this_thread::sleep_for(100ms); });
        EXPECT_TRUE(handled) << "the window did not show EXIT hovered\n" << ReadText(temp.Path("stderr.txt"));
        return shot;
    }

    // The lines of a text that the debug console logs with its line breaks
    // written "\n".
    static std::vector<std::string> LoggedLines(const std::string& told)
    {
        std::vector<std::string> lines;
        for (std::size_t start = 0; start <= told.size();) {
            const std::size_t end = std::min(told.find("\\n", start), told.size());
            lines.push_back(told.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    // The update's bar while the device holds its answers: a picture once
    // the fill's colour at the bar's left end differs from the track's at
    // its right end and the fill has stood still for two pictures, with
    // that colour and the fill's width (0 when it never showed).
    struct BarFill {
        std::string picture;
        std::int64_t colour = -1;
        int width = 0;
    };
    BarFill HeldFill(const Rect& bar, const std::string& state)
    {
        const int trackX = bar.x + bar.width - 40;
        const int fillY = bar.y + bar.height / 4;
        BarFill held;
        int before = -1;
        for (int settled = 0, tries = 0; settled < 2 && tries < 300; ++tries) {
            held.picture = TestSupport::Screenshot(Test(), state, mWindow);
            const std::int64_t left = TestSupport::PixelOf(held.picture, bar.x + 2, fillY);
            const std::int64_t right = TestSupport::PixelOf(held.picture, trackX, fillY);
            const int width =
                left >= 0 && left != right ? FilledWidth(held.picture, bar, static_cast<std::uint32_t>(left)) : 0;
            settled = width > 0 && left == held.colour && width == before ? settled + 1 : 0;
            held.colour = left;
            before = width;
            if (settled < 2)
                std::this_thread::sleep_for(100ms);
        }
        held.width = std::max(before, 0);
        return held;
    }
    // Once the device goes on: a picture in which the fill reaches further
    // than the held one, and how far (the held width when none came).
    BarFill GrownFill(const Rect& bar, const BarFill& held, const std::string& state)
    {
        BarFill grown = held;
        for (int tries = 0; grown.width <= held.width && tries < 600; ++tries) {
            grown.picture = TestSupport::Screenshot(Test(), state, mWindow);
            grown.width = FilledWidth(grown.picture, bar, static_cast<std::uint32_t>(held.colour));
            if (grown.width <= held.width)
                std::this_thread::sleep_for(100ms);
        }
        return grown;
    }

    RunningProgram mUpdater;
    TestSupport::TimedLog mLog{temp.Path("stderr.txt")};
    std::uint64_t mWindow = 0;
    std::size_t mTaken = 0;
    int mShots = 0;
    std::string mExpectedPicture;
    std::thread mCamera;
    std::atomic<bool> mCameraStop{false};
    std::mutex mFramesMutex;
    std::vector<std::string> mFrames;
};

auto Is(int result, int device = -1, const char* says = nullptr)
{
    return [=](const ScreenLine& line) {
        return line.result == result && (device < 0 || line.device == device) && (says == nullptr || line.Says(says));
    };
}

// No device found: SCAN FOR DEVICE is offered.
auto IsScanOffered()
{
    return [](const ScreenLine& line) {
        return line.result == kIdle && line.device == kNoDeviceFound && line.Shows("buttonScanForDevice");
    };
}

auto IsReady(int device)
{
    return [=](const ScreenLine& line) {
        return line.result == kIdle && line.device == device && line.Shows("buttonUpdateFirmware");
    };
}

TEST_F(UpdaterScreenTest, OneClickUpdatesADeviceInNormalModeAndExitEndsTheProgram)
{
    // From the 25th acknowledged packet, about half the image, the device
    // holds its answers until it is released: the bar stands still there.
    StartDevice({"--fault", "hold@ack:25-"});
    StartUpdater();
    const ScreenLine ready = Expect("ready", IsReady(kNormalMode));
    EXPECT_TRUE(ready.Shows("buttonExit")) << ready;
    for (const auto& [name, r] : ready.shown)
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= 800 && r.y + r.height <= 630)
            << name << " lies outside the window: " << r.x << "," << r.y;

    Click(ready, "buttonUpdateFirmware");
    const ScreenLine switching = Expect("switching", Is(kIdle, kSwitching, kResetting));
    EXPECT_TRUE(switching.Shows("controlTransitioningToUpdateMode")) << switching;
    EXPECT_FALSE(switching.Shows("buttonExit")) << switching;

    const ScreenLine updating = Expect("updating", Is(kRunning));
    ASSERT_TRUE(updating.Shows("progressBar")) << updating;
    EXPECT_FALSE(updating.Shows("buttonExit")) << updating;
    const Rect bar = updating.shown.at("progressBar");
    ASSERT_TRUE(simulator.WaitForHold()) << ReadText(simulator.LogPath());
    const BarFill held = HeldFill(bar, "updating-held");
    ASSERT_GT(held.width, 0) << "the bar shows no fill while the device holds its answers";
    ASSERT_TRUE(simulator.Release());
    EXPECT_GT(GrownFill(bar, held, "updating-released").width, held.width) << "the bar does not grow";
    // The fill is as tall as the track it runs in: the middle of the held
    // fill against a column of the track that it has not reached.
    const int trackX = bar.x + bar.width - 40;
    const std::int64_t trackColour = TestSupport::PixelOf(held.picture, trackX, bar.y + bar.height / 4);
    ASSERT_GE(trackColour, 0);
    const int fillRows =
        RowsOfColour(held.picture, bar.x + held.width / 2, bar, static_cast<std::uint32_t>(held.colour));
    const int trackRows = RowsOfColour(held.picture, trackX, bar, static_cast<std::uint32_t>(trackColour));
    EXPECT_GT(trackRows, 10);
    EXPECT_NEAR(fillRows, trackRows, 2) << "the fill covers only part of its track's height";

    const ScreenLine resetting = Expect("resetting", Is(kDone, -1, kResetting));
    EXPECT_NE(resetting.device, kNormalMode);
    const ScreenLine succeeded = Expect("succeeded", Is(kDone, kNormalMode, kSucceeded));
    EXPECT_TRUE(succeeded.Shows("buttonExit")) << succeeded;
    EXPECT_FALSE(succeeded.Shows("buttonReinitialize")) << succeeded;
    ExpectFlashHoldsTheImage();
    EXPECT_EQ(ExitByButton(succeeded), 0);
    Shot("exited");
    // The changes the device went through while it restarted arrive after
    // the outcome; none of them may show another.
    const std::vector<ScreenLine> lines = Lines();
    const auto first = std::find_if(lines.begin(), lines.end(), [](const ScreenLine& l) { return l.Succeeded(); });
    for (auto line = first; line != lines.end(); ++line)
        EXPECT_TRUE(line->Succeeded()) << "after the success: " << *line;
}

// From the 25th acknowledged packet, about half the image, the device holds
// its answers until released (the update fails only after several answer
// times): the update surely runs when the test acts, however long its
// pictures take. Alt+F4 and the window's close are refused, and the status
// bar says why, between the words and the bar, in lines near 70 characters.
// Released, the update goes on: the reason stays while the bar grows, and is
// gone once the write has ended.
TEST_F(UpdaterScreenTest, CloseRequestsWhileUpdatingAreRefusedWithTheReasonAndTheUpdateSucceeds)
{
    const std::string reason =
        "The window cannot be closed while the firmware is being written. Close it when the update has ended.";
    StartDevice({"--mode", "bootloader", "--fault", "hold@ack:25-"});
    StartUpdater();
    const ScreenLine ready = Expect("ready", IsReady(kUpdateMode));
    Click(ready, "buttonUpdateFirmware");
    const ScreenLine updating = Expect("updating", Is(kRunning));
    ASSERT_TRUE(updating.Shows("progressBar")) << updating;
    ASSERT_TRUE(simulator.WaitForHold()) << ReadText(simulator.LogPath());
    ASSERT_NE(StatusBarWords(), reason) << "told before any close was asked for";

    RunTool({"xdotool", "windowfocus", "--sync", std::to_string(mWindow)});
    RunTool({"xdotool", "key", "--window", std::to_string(mWindow), "alt+F4"});
    const ScreenLine refused = Expect("alt-f4-refused", [](const ScreenLine& line) {
        return line.result == kRunning && line.Shows("statusBar") && line.shown.at("statusBar").y != 600;
    });
    EXPECT_EQ(StatusBarWords(), reason);
    for (const std::string& line : LoggedLines(StatusBarKeeps()))
        EXPECT_LE(line.size(), 70u) << line;
    ASSERT_TRUE(refused.Shows("statusBar") && refused.Shows("labelUpdateProcessInformation") &&
                refused.Shows("progressBar"))
        << refused;
    const Rect bar = refused.shown.at("statusBar");
    const Rect words = refused.shown.at("labelUpdateProcessInformation");
    const Rect progress = refused.shown.at("progressBar");
    EXPECT_GE(bar.y, words.y + words.height) << "over the words";
    EXPECT_LE(bar.y + bar.height, progress.y) << "over the progress bar";
    ASSERT_TRUE(TestSupport::SendDeleteWindow(mWindow));
    std::this_thread::sleep_for(300ms);
    const std::string refusedShot = Shot("close-refused");
    EXPECT_NE(RunTool({"xdotool", "search", "--class", "Vantor"}).output, "") << "closed while updating";
    EXPECT_EQ(StatusBarWords(), reason);
    {
        const std::unique_ptr<Platform::Surface> picture = Platform::ReadPngFile(refusedShot.c_str());
        ASSERT_NE(picture, nullptr) << refusedShot;
        EXPECT_EQ(InkIn(*picture, bar.x, bar.y, bar.width, bar.height, false, 120).bands,
                  static_cast<int>(LoggedLines(StatusBarKeeps()).size()))
            << "every line is shown";
    }

    // The steps after the release do not take the reason away.
    const BarFill held = HeldFill(updating.shown.at("progressBar"), "updating-held");
    ASSERT_GT(held.width, 0);
    ASSERT_TRUE(simulator.Release());
    const BarFill grown = GrownFill(updating.shown.at("progressBar"), held, "updating-released");
    ASSERT_GT(grown.width, held.width) << "the bar does not grow";
    EXPECT_EQ(DifferingPixels(refusedShot, grown.picture, words), 0) << "no longer writing";
    EXPECT_EQ(DifferingPixels(refusedShot, grown.picture, bar), 0) << "the reason is gone while writing";

    const ScreenLine succeeded = Expect("succeeded", Is(kDone, kNormalMode, kSucceeded));
    EXPECT_EQ(StatusBarKeeps(), "") << "the reason stays after the write";
    ASSERT_TRUE(succeeded.Shows("statusBar")) << succeeded;
    EXPECT_EQ(succeeded.shown.at("statusBar").y, 600) << succeeded;
    ExpectFlashHoldsTheImage();
    EXPECT_EQ(ExitByButton(succeeded), 0);
}

// The image's own version on the device: the screen warns before it offers
// the update.
constexpr char kImageVersion[] = "1.3.0.13";

// A double click on SCAN FOR DEVICE whose first click finds the device: its
// second press lands where UPDATE FIRMWARE appears, which must not write the
// device; nor may the later presses of a longer burst. UPDATE FIRMWARE
// appeared after the first press, so a press that the X server stamped less
// than 500 ms after the one before came less than that after the button
// appeared or after a press it ignored; a machine too busy to click that
// quickly tries again rather than judge. The device is judged after the
// window has shown EXIT hovered, which it does only once the clicks before
// have been handled.
TEST_F(UpdaterScreenTest, ADoubleClickOnScanForDeviceThatFindsTheDeviceSendsItNothing)
{
    struct Burst {
        int clicks;
        int gap;
    };
    // Three clicks and twenty last longer than the hold-off: every press
    // after the first falls on UPDATE FIRMWARE less than 500 ms after the
    // one before.
    for (const Burst burst : {Burst{2, 30}, Burst{2, 80}, Burst{2, 200}, Burst{3, 270}, Burst{3, 400}, Burst{20, 30}}) {
        const int gap = burst.gap;
        SCOPED_TRACE(std::to_string(burst.clicks) + " clicks " + std::to_string(gap) + " ms apart");
        const std::string row =
            (burst.clicks == 2 ? std::string() : std::to_string(burst.clicks) + "x") + std::to_string(gap) + "ms-";
        bool judged = false;
        for (int attempt = 1; attempt <= 3 && !judged; ++attempt) {
            simulator.Stop();
            StartUpdater();
            const ScreenLine noDevice = Expect(row + "no-device", IsScanOffered());
            ASSERT_TRUE(simulator.Start({"--version", kImageVersion}, 800)) << ReadText(simulator.LogPath());
            const std::size_t enters = EnterRequests();
            const std::size_t commands = ReceivedCommands(ReadText(simulator.LogPath())).size();
            const std::size_t scans = VersionRequests();
            const std::vector<long long> presses = ClickQuickly(noDevice, "buttonScanForDevice", burst.clicks, gap);
            ASSERT_EQ(presses.size(), static_cast<std::size_t>(burst.clicks));
            const ScreenLine found = Expect(row + "found", IsReady(kNormalMode));
            WaitForInputHandled(found, ExpectedPicture(), row + "clicks-handled");
            long long apart = 0;
            for (std::size_t i = 1; i < presses.size(); ++i)
                apart = std::max(apart, presses[i] - presses[i - 1]);
            if (apart >= 500) {
                // The second press may rightly have begun an update: the
                // program is stopped, and the device started afresh.
                std::printf("clicks %lld ms apart, not %d: tried again\n", apart, gap);
                mUpdater.Signal(SIGKILL);
                mUpdater.Wait();
                mWindow = 0;
                continue;
            }
            judged = true;
            ASSERT_TRUE(simulator.Sync());
            EXPECT_EQ(EnterRequests(), enters) << "the device was asked to enter update mode";
            EXPECT_EQ(ReceivedCommands(ReadText(simulator.LogPath())).size(), commands)
                << "the device was sent bootloader commands";
            const ScreenLine last = Lines().back();
            EXPECT_TRUE(last.result == kIdle && last.device == kNormalMode && last.Says("WARNING") &&
                        last.Shows("buttonUpdateFirmware"))
                << last;
            // Where the presses after the first landed: one scan, and they
            // fell on UPDATE FIRMWARE; more, and some came before the screen
            // changed.
            const bool ignored = ReadText(temp.Path("stderr.txt")).find("is ignored") != std::string::npos;
            std::printf("clicks at most %lld ms apart: %zu scans%s\n", apart, VersionRequests() - scans,
                        ignored ? ", and UPDATE FIRMWARE ignored what fell on it" : "");
            // An update that the second click began leaves no EXIT to click
            // until it has ended: the program is then stopped.
            Click(found, "buttonExit");
            ProgramResult result;
            EXPECT_TRUE(mUpdater.WaitAtMost(30, result)) << "EXIT did not end the program";
            mWindow = 0;
            EXPECT_EQ(result.exitCode, 0) << result.standardError;
            if (HasFailure())
                return;
        }
        EXPECT_TRUE(judged) << "the machine never clicked twice within 500 ms";
    }
}

// UPDATE FIRMWARE clicked a second after the scan showed it starts the
// update; so does the first click of a double click on one shown for a
// while, whose second click changes nothing: each writes the device once.
TEST_F(UpdaterScreenTest, UpdateFirmwareClickedASecondAfterItAppearedOrDoubleClickedLaterUpdatesOnce)
{
    // Two whole updates: a small image.
    image = SampleImage(2, 2, 2000);
    WriteBytes(imagePath, image);
    StartUpdater();
    const ScreenLine noDevice = Expect("no-device", IsScanOffered());
    ASSERT_TRUE(simulator.Start({"--version", kImageVersion}, 800)) << ReadText(simulator.LogPath());
    Click(noDevice, "buttonScanForDevice");
    const ScreenLine found = Expect("found", IsReady(kNormalMode));
    EXPECT_TRUE(found.Says("WARNING")) << found;
    // The refresh that showed it was read after it came.
    std::this_thread::sleep_until(found.read + 1s);
    Click(found, "buttonUpdateFirmware");
    Expect("switching", Is(kIdle, kSwitching));
    ScreenLine succeeded = Expect("succeeded", Is(kDone, kNormalMode, kSucceeded), 60s);
    ExpectFlashHoldsTheImage();
    ASSERT_TRUE(simulator.Sync());
    EXPECT_EQ(EnterRequests(), 1u);
    EXPECT_EQ(CountCommands(ReceivedCommands(ReadText(simulator.LogPath())), 0xC2), 1u) << "one erase";
    EXPECT_EQ(ExitByButton(succeeded), 0);

    StartUpdater();
    const ScreenLine ready = Expect("ready-again", IsReady(kNormalMode));
    std::this_thread::sleep_until(ready.read + 1s);
    ASSERT_EQ(ClickQuickly(ready, "buttonUpdateFirmware", 2, 80).size(), 2u);
    succeeded = Expect("succeeded-again", Is(kDone, kNormalMode, kSucceeded), 60s);
    ASSERT_TRUE(simulator.Sync());
    EXPECT_EQ(EnterRequests(), 2u) << "one more update";
    EXPECT_EQ(CountCommands(ReceivedCommands(ReadText(simulator.LogPath())), 0xC2), 2u) << "one more erase";
    ExpectFlashHoldsTheImage();
    EXPECT_EQ(ExitByButton(succeeded), 0);
}

// A burst of clicks on SCAN FOR DEVICE whose later presses UPDATE FIRMWARE
// ignored, then a click 600 ms after the burst's last press (by the X
// server's times): that click is deliberate, and starts the update.
TEST_F(UpdaterScreenTest, AClick600MsAfterABurstsLastPressStartsTheUpdate)
{
    StartUpdater();
    const ScreenLine noDevice = Expect("no-device", IsScanOffered());
    ASSERT_TRUE(simulator.Start({"--version", kImageVersion}, 800)) << ReadText(simulator.LogPath());
    const std::vector<long long> burst = ClickQuickly(noDevice, "buttonScanForDevice", 3, 270);
    ASSERT_EQ(burst.size(), 3u);
    const auto lastPress = std::chrono::steady_clock::now();
    const ScreenLine found = Expect("found", IsReady(kNormalMode));
    ASSERT_EQ(EnterRequests(), 0u) << "the burst began an update";
    std::this_thread::sleep_until(lastPress + 600ms);
    const std::vector<long long> click = ClickQuickly(found, "buttonUpdateFirmware", 1, 0);
    ASSERT_EQ(click.size(), 1u);
    EXPECT_GE(click[0] - burst.back(), 500) << "the click came within the hold-off";
    Expect("switching", Is(kIdle, kSwitching));
    EXPECT_TRUE(simulator.WaitForLog("rx enter update mode")) << "the click began no update";
}

// Keys that the user did not aim at UPDATE FIRMWARE: the window or a
// refresh put the keyboard focus there, or the X server repeats a held key.
// None writes the device. Each case is judged once every key has been
// handled: the window has shown EXIT hovered and then plain again, later
// than a simulated click's hold after the last key.
class UpdaterScreenKeyTest : public UpdaterScreenTest {
protected:
    // The window of a new run, with the pointer away from EXIT, where the
    // last run's EXIT left it.
    void StartWindow()
    {
        StartUpdater();
        RunTool({"xdotool", "mousemove", "--window", std::to_string(mWindow), "20", "200"});
    }
    // XTest keys, as the user types them, to the window with the focus.
    void Keys(const std::vector<std::string>& keys, int delayMs = 12)
    {
        RunTool({"xdotool", "windowfocus", "--sync", std::to_string(mWindow)});
        std::vector<std::string> command{"xdotool", "key", "--delay", std::to_string(delayMs)};
        command.insert(command.end(), keys.begin(), keys.end());
        const ToolResult typed = RunTool(command);
        ASSERT_EQ(typed.exitCode, 0) << typed.output;
        mLastKey = std::chrono::steady_clock::now();
    }
    // A key held down that long, which the X server repeats.
    void HoldKey(const std::string& key, std::chrono::milliseconds held)
    {
        RunTool({"xset", "r", "on"});
        RunTool({"xdotool", "windowfocus", "--sync", std::to_string(mWindow)});
        ASSERT_EQ(RunTool({"xdotool", "keydown", key}).exitCode, 0);
        std::this_thread::sleep_for(held);
        ASSERT_EQ(RunTool({"xdotool", "keyup", key}).exitCode, 0);
        mLastKey = std::chrono::steady_clock::now();
    }
    // Every key sent so far has been handled, and a click that one of them
    // began (0.15 s after it) has been made: the window shows EXIT hovered,
    // then, a loop later, plain again; or a refresh shows an update begun.
    // `before` is a picture of the window with EXIT as it is now (the
    // picture of the state that Expect found, when none is given).
    void WaitForKeysHandled(const ScreenLine& line, const std::string& state, const std::string& before = {})
    {
        std::this_thread::sleep_until(mLastKey + 300ms);
        const std::string hovered =
            WaitForInputHandled(line, before.empty() ? ExpectedPicture() : before, state + "-exit-hovered");
        if (hovered.empty() || UpdateBegun())
            return;
        RunTool({"xdotool", "mousemove", "--window", std::to_string(mWindow), "20", "200"});
        const Rect exit = line.shown.at("buttonExit");
        const bool handled = TestSupport::WaitUntil(
            [&] { return UpdateBegun() || DifferingPixels(hovered, Shot(state + "-handled"), exit) > 0; }, 45s,
            [] { std::this_thread::sleep_for(100ms); });
        EXPECT_TRUE(handled) << "the window did not show EXIT plain again";
    }
    // A refresh since those taken shows an update begun.
    bool UpdateBegun()
    {
        const std::vector<ScreenLine> lines = Lines();
        for (std::size_t i = mTaken; i < lines.size(); ++i)
            if (lines[i].result != kIdle || lines[i].device == kSwitching)
                return true;
        return false;
    }
    // Nothing but version requests since `commands` bootloader commands.
    void ExpectNothingWritten(std::size_t commands)
    {
        ASSERT_TRUE(simulator.Sync());
        EXPECT_EQ(EnterRequests(), 0u) << "the device was asked to enter update mode";
        EXPECT_EQ(ReceivedCommands(ReadText(simulator.LogPath())).size(), commands)
            << "the device was sent bootloader commands";
        EXPECT_FALSE(UpdateBegun()) << Lines().back();
    }
    std::size_t Said(const std::string& text)
    {
        const std::string said = ReadText(temp.Path("stderr.txt"));
        std::size_t count = 0;
        for (std::size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1))
            ++count;
        return count;
    }

    std::chrono::steady_clock::time_point mLastKey;
};

// The window opened on the warning with UPDATE FIRMWARE (the device newer
// than the image), where the window put the focus: Return and keypad Enter
// at 0.4 s, within the hold-off, and at 2 s. In the second run, Tab until
// UPDATE FIRMWARE has the focus, then Return a second later: that is aimed,
// and starts the update.
TEST_F(UpdaterScreenKeyTest, EnterOnTheWarningWhereTheWindowPutTheFocusSendsNothingAndAfterTabUpdates)
{
    const std::vector<std::string> orders[] = {{"Return", "KP_Enter"}, {"KP_Enter", "Return"}};
    for (const std::vector<std::string>& keys : orders) {
        const std::string row = keys[0] + "-first-";
        SCOPED_TRACE(row);
        simulator.Stop();
        ASSERT_TRUE(simulator.Start({"--version", "1.3.0.14"}, 800)) << ReadText(simulator.LogPath());
        StartWindow();
        const auto opened = std::chrono::steady_clock::now();
        std::this_thread::sleep_until(opened + 400ms);
        Keys({keys[0]});
        std::this_thread::sleep_until(opened + 2s);
        Keys({keys[1]});
        const ScreenLine ready = Expect(row + "warning", IsReady(kNormalMode));
        EXPECT_TRUE(ready.Says("WARNING")) << ready;
        WaitForKeysHandled(ready, row + "keys");
        ExpectNothingWritten(0);
        EXPECT_EQ(Said("buttonUpdateFirmware: Enter is ignored: the focus came to it by itself"), 2u)
            << "the keys did not reach UPDATE FIRMWARE";
        if (HasFailure())
            return;
        if (keys[0] == "Return") {
            EXPECT_EQ(ExitByButton(ready), 0);
            continue;
        }
        const std::string aimed = "buttonUpdateFirmware: has the focus, put there by the user";
        for (int tabs = 0; tabs < 4 && Said(aimed) == 0; ++tabs) {
            Keys({"Tab"});
            TestSupport::WaitUntil([&] { return Said(aimed) > 0; }, 1s, [] { std::this_thread::sleep_for(50ms); });
        }
        ASSERT_GT(Said(aimed), 0u) << "Tab never put the focus on UPDATE FIRMWARE";
        Shot(row + "tabbed");
        std::this_thread::sleep_for(1s);
        Keys({"Return"});
        Expect(row + "switching", Is(kIdle, kSwitching));
        EXPECT_TRUE(simulator.WaitForLog("rx enter update mode")) << "Return began no update";
    }
}

// SCAN FOR DEVICE focused (where the window put it, or by a click on it)
// finds the device, and UPDATE FIRMWARE takes its place and the focus: the
// next Return 400 ms later, a Return held 1.5 s, or a Return 100 ms after
// the click.
TEST_F(UpdaterScreenKeyTest, ReturnAfterScanForDeviceFoundTheDeviceSendsItNothing)
{
    struct Case {
        const char* name;
        std::function<void(const ScreenLine&)> act;
        // What UPDATE FIRMWARE says of the key that reached it.
        const char* ignored;
    };
    const char* const cameByItself = "buttonUpdateFirmware: Enter is ignored: the focus came to it by itself";
    const Case cases[] = {
        {"twice-400ms", [this](const ScreenLine&) { Keys({"Return", "Return"}, 400); }, cameByItself},
        {"held-1.5s", [this](const ScreenLine&) { HoldKey("Return", 1500ms); },
         "buttonUpdateFirmware: a repeat of Enter is ignored"},
        {"click-then-return",
         [this](const ScreenLine& noDevice) {
             ASSERT_EQ(ClickQuickly(noDevice, "buttonScanForDevice", 1, 0).size(), 1u);
             std::this_thread::sleep_for(100ms);
             Keys({"Return"});
         },
         cameByItself},
    };
    for (const Case& c : cases) {
        const std::string row = std::string(c.name) + "-";
        SCOPED_TRACE(c.name);
        simulator.Stop();
        StartWindow();
        const ScreenLine noDevice = Expect(row + "no-device", IsScanOffered());
        ASSERT_TRUE(simulator.Start({"--version", kImageVersion}, 800)) << ReadText(simulator.LogPath());
        const std::size_t commands = ReceivedCommands(ReadText(simulator.LogPath())).size();
        c.act(noDevice);
        const ScreenLine found = Expect(row + "found", IsReady(kNormalMode));
        WaitForKeysHandled(found, row + "keys");
        ExpectNothingWritten(commands);
        EXPECT_GT(Said(c.ignored), 0u) << "no key reached UPDATE FIRMWARE";
        if (HasFailure())
            return;
        EXPECT_EQ(ExitByButton(found), 0);
    }
}

// Enter on UPDATE FIRMWARE where Tab and Shift+Tab put the focus, within
// the half second after the scan showed it, is ignored, and starts the
// hold-off's time again: a click less than 500 ms after that Enter, though
// more after the button appeared, is ignored too. The program's log tells
// what each input met, on the X server's times; an attempt in which the
// keys came too late, or the click too long after the Enter, tries again.
TEST_F(UpdaterScreenKeyTest, AnEnterThatUpdateFirmwareIgnoredHoldsOffTheClickAfterIt)
{
    const std::string aimed = "buttonUpdateFirmware: has the focus, put there by the user";
    bool judged = false;
    for (int attempt = 1; attempt <= 3 && !judged; ++attempt) {
        const std::string row = "attempt" + std::to_string(attempt) + "-";
        simulator.Stop();
        StartWindow();
        const ScreenLine noDevice = Expect(row + "no-device", IsScanOffered());
        ASSERT_TRUE(simulator.Start({"--version", kImageVersion}, 800)) << ReadText(simulator.LogPath());
        const std::size_t commands = ReceivedCommands(ReadText(simulator.LogPath())).size();
        // UPDATE FIRMWARE appears where SCAN FOR DEVICE stood.
        ASSERT_EQ(ClickQuickly(noDevice, "buttonScanForDevice", 1, 0).size(), 1u);
        Keys({"Tab", "shift+Tab"});
        std::this_thread::sleep_for(150ms);
        Keys({"Return"});
        std::this_thread::sleep_for(350ms);
        ASSERT_EQ(ClickQuickly(noDevice, "buttonScanForDevice", 1, 0).size(), 1u);
        const ScreenLine found = Expect(row + "found", IsReady(kNormalMode));
        WaitForKeysHandled(found, row + "input");
        // "button buttonUpdateFirmware: Enter 230 ms into its hold-off is
        // ignored, at 81234 ms": what each input met, and its time.
        long long enterAt = -1, clickAt = -1;
        bool clickTaken = false;
        std::istringstream said(ReadText(temp.Path("stderr.txt")));
        for (std::string line; std::getline(said, line);) {
            const std::size_t at = line.rfind(", at ");
            if (line.rfind("button buttonUpdateFirmware: ", 0) != 0 || at == std::string::npos)
                continue;
            if (line.find(": Enter ") != std::string::npos && line.find("is ignored") != std::string::npos)
                enterAt = std::stoll(line.substr(at + 5));
            else if (line.find(": a press ") != std::string::npos && enterAt >= 0) {
                clickAt = std::stoll(line.substr(at + 5));
                clickTaken = line.find("is taken") != std::string::npos;
            }
        }
        const long long apart = clickAt - enterAt;
        std::printf("attempt %d: focus %s, Enter %s, click %lld ms after it %s\n", attempt,
                    Said(aimed) > 0 ? "aimed" : "not aimed", enterAt >= 0 ? "held off" : "not held off", apart,
                    clickTaken ? "taken" : "ignored");
        if (Said(aimed) == 0 || enterAt < 0 || clickAt < 0 || apart >= 500) {
            mUpdater.Signal(SIGKILL);
            mUpdater.Wait();
            mWindow = 0;
            continue;
        }
        judged = true;
        ExpectNothingWritten(commands);
        EXPECT_FALSE(clickTaken) << "the click " << apart << " ms after the ignored Enter was taken";
        if (HasFailure())
            return;
        EXPECT_EQ(ExitByButton(found), 0);
    }
    EXPECT_TRUE(judged) << "the machine never typed and clicked within the hold-off";
}

// TRY AGAIN after a failed update finds the device ready again, and UPDATE
// FIRMWARE takes the focus from TRY AGAIN as it hides: Return 100 ms after
// the click sends nothing more.
TEST_F(UpdaterScreenKeyTest, ReturnAfterTryAgainFollowingAFailedUpdateSendsNothingMore)
{
    image = SampleImage(2, 2, 2000);
    WriteBytes(imagePath, image);
    StartDevice({"--mode", "bootloader", "--fault", "wrong-verify@verify:1-6"});
    StartUpdater();
    const ScreenLine ready = Expect("ready", IsReady(kUpdateMode));
    Click(ready, "buttonUpdateFirmware");
    const ScreenLine failed = Expect("failed", Is(kFailed));
    ASSERT_TRUE(failed.Shows("buttonReinitialize")) << failed;
    ASSERT_TRUE(simulator.Sync());
    const std::size_t commands = ReceivedCommands(ReadText(simulator.LogPath())).size();
    const std::size_t erases = CountCommands(ReceivedCommands(ReadText(simulator.LogPath())), 0xC2);
    Click(failed, "buttonReinitialize");
    std::this_thread::sleep_for(100ms);
    Keys({"Return"});
    const ScreenLine again = Expect("ready-again", IsReady(kUpdateMode));
    mTaken = Lines().size();
    WaitForKeysHandled(again, "keys");
    EXPECT_EQ(Said("buttonUpdateFirmware: Enter is ignored: the focus came to it by itself"), 1u)
        << "Return did not reach UPDATE FIRMWARE";
    ASSERT_TRUE(simulator.Sync());
    EXPECT_EQ(ReceivedCommands(ReadText(simulator.LogPath())).size(), commands) << "the device was written again";
    EXPECT_EQ(CountCommands(ReceivedCommands(ReadText(simulator.LogPath())), 0xC2), erases);
    // An update that Return began leaves no EXIT until it has ended.
    if (HasFailure())
        return;
    EXPECT_EQ(ExitByButton(again), 0);
}

// Tab, Tab puts the focus on UPDATE FIRMWARE, where Return starts the
// update. Then Return or keypad Enter goes down in another client's window
// and is held there while this window gets the keyboard focus back, long
// enough for the server to repeat it, as when the user runs the program a
// second time from a terminal and holds the key: the key went down
// elsewhere, and neither it nor its repeats write the device. The same key
// pressed here afterwards starts the update: the focus kept its aim. A
// right press on UPDATE FIRMWARE, which clicks nothing, gives it no aimed
// focus: Return 0.8 s later sends nothing either.
TEST_F(UpdaterScreenKeyTest, AKeyHeldDownInAnotherWindowOrReturnAfterARightPressWritesNothing)
{
    const std::string aimed = "buttonUpdateFirmware: has the focus, put there by the user";
    const TestSupport::OtherClientWindow other(1080, 880);
    ASSERT_NE(other.Id(), 0u) << "the other client's window did not show";
    RunTool({"xset", "r", "on"});
    for (const std::string row : {"Return", "KP_Enter", "right-press"}) {
        SCOPED_TRACE(row);
        if (mWindow != 0) {
            mUpdater.Signal(SIGKILL);
            mUpdater.Wait();
            mWindow = 0;
        }
        simulator.Stop();
        // The device's log of this row only: the last row's update began.
        std::filesystem::remove(simulator.LogPath());
        ASSERT_TRUE(simulator.Start({}, 800)) << ReadText(simulator.LogPath());
        StartWindow();
        const ScreenLine ready = Expect(row + "-ready", IsReady(kNormalMode));
        ASSERT_TRUE(ready.Says("Click the")) << ready;
        std::this_thread::sleep_until(ready.read + 1s);
        ASSERT_TRUE(simulator.Sync());
        const std::size_t commands = ReceivedCommands(ReadText(simulator.LogPath())).size();
        std::string before;
        if (row == "right-press") {
            const Rect& r = ready.shown.at("buttonUpdateFirmware");
            ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(mWindow),
                               std::to_string(r.x + r.width / 2), std::to_string(r.y + r.height / 2), "click", "3"})
                          .exitCode,
                      0);
            std::this_thread::sleep_for(300ms);
            before = Shot(row + "-right-pressed");
            std::this_thread::sleep_for(500ms);
            Keys({"Return"});
        } else {
            for (int tabs = 0; tabs < 4 && Said(aimed) == 0; ++tabs) {
                Keys({"Tab"});
                TestSupport::WaitUntil([&] { return Said(aimed) > 0; }, 1s, [] { std::this_thread::sleep_for(50ms); });
            }
            ASSERT_GT(Said(aimed), 0u) << "Tab never put the focus on UPDATE FIRMWARE";
            std::this_thread::sleep_for(300ms);
            before = Shot(row + "-tabbed");
            ASSERT_TRUE(other.Focus());
            ASSERT_EQ(RunTool({"xdotool", "keydown", row}).exitCode, 0);
            std::this_thread::sleep_for(300ms);
            RunTool({"xdotool", "windowfocus", "--sync", std::to_string(mWindow)});
            // Past the server's first repeat, 660 ms after the press, and
            // several more.
            std::this_thread::sleep_for(1200ms);
            ASSERT_EQ(RunTool({"xdotool", "keyup", row}).exitCode, 0);
            mLastKey = std::chrono::steady_clock::now();
            Shot(row + "-held-elsewhere");
        }
        WaitForKeysHandled(ready, row + "-keys", before);
        ExpectNothingWritten(commands);
        if (HasFailure())
            return;
        if (row == "right-press") {
            EXPECT_GT(Said("buttonUpdateFirmware: Enter is ignored: the focus came to it by itself"), 0u)
                << "Return did not reach UPDATE FIRMWARE";
            EXPECT_EQ(ExitByButton(ready), 0);
            continue;
        }
        Keys({row});
        Expect(row + "-switching", Is(kIdle, kSwitching));
        EXPECT_TRUE(simulator.WaitForLog("rx enter update mode")) << "the key pressed here began no update";
    }
}

// A device whose new firmware does not start comes back in its bootloader
// and answers there through the wait for its reset: the screen says that the
// update does not appear to have been successful, with TRY AGAIN, which
// finds the device ready for UPDATE FIRMWARE; that update finishes.
TEST_F(UpdaterScreenTest, ADeviceBackInItsBootloaderIsToldTheUpdateDidNotTakeAndTryAgainLeadsToTheUpdate)
{
    image = SampleImage(2, 2, 2000);
    WriteBytes(imagePath, image);
    ASSERT_TRUE(simulator.Start({"--mode", "bootloader", "--fault", "back-to-bootloader@done:1"}, 800))
        << ReadText(simulator.LogPath());
    StartUpdater();
    const ScreenLine ready = Expect("ready", IsReady(kUpdateMode));
    Click(ready, "buttonUpdateFirmware");
    Expect("resetting", Is(kDone, -1, kResetting));
    const ScreenLine notSuccessful = Expect("not-successful", Is(kDone, kUpdateMode, kNotSuccessful), 60s);
    EXPECT_TRUE(notSuccessful.Shows("buttonReinitialize")) << notSuccessful;
    EXPECT_TRUE(notSuccessful.Shows("buttonExit")) << notSuccessful;
    ExpectNeverSucceeded();
    for (const ScreenLine& line : Lines())
        EXPECT_FALSE(line.Says(kUnknown)) << line;

    Click(notSuccessful, "buttonReinitialize");
    const ScreenLine again = Expect("ready-again", IsReady(kUpdateMode));
    Click(again, "buttonUpdateFirmware");
    const ScreenLine succeeded = Expect("succeeded", Is(kDone, kNormalMode, kSucceeded), 60s);
    ExpectFlashHoldsTheImage();
    ASSERT_TRUE(simulator.Sync());
    EXPECT_EQ(CountCommands(ReceivedCommands(ReadText(simulator.LogPath())), 0xC1), 2u) << "two done commands";
    EXPECT_EQ(ExitByButton(succeeded), 0);
}

TEST_F(UpdaterScreenTest, AStopSignalDuringAnUpdateStartedByItsButtonExits6)
{
    StartDevice({"--mode", "bootloader", "--fault", "hold@ack:1-"});
    StartUpdater();
    const ScreenLine ready = Expect("ready", IsReady(kUpdateMode));
    Click(ready, "buttonUpdateFirmware");
    Expect("updating", Is(kRunning));
    ASSERT_TRUE(simulator.WaitForHold()) << ReadText(simulator.LogPath());
    mUpdater.Signal(SIGTERM);
    const ProgramResult result = mUpdater.Wait();
    mWindow = 0;
    EXPECT_EQ(result.exitCode, 6) << result.standardError;
    EXPECT_TRUE(simulator.Sync());
    EXPECT_EQ(CountCommands(ReceivedCommands(ReadText(simulator.LogPath())), 0xC1), 0u) << "no done command";
}

// The cursor shown now, as x11-cursor tells it apart from others.
std::string ShownCursor()
{
    return RunTool({KW_BIN_DIR "/x11-cursor"}).output;
}

TEST_F(UpdaterScreenTest, TheWindowAnswersPingsAndShowsTheWaitCursorDuringTheWaitForUpdateMode)
{
    StartDevice({"--fault", "no-answer@enter"});
    StartUpdater();
    const ScreenLine ready = Expect("ready", IsReady(kNormalMode));
    // The pointer rests over the window from here on.
    RunTool({"xdotool", "mousemove", "--window", std::to_string(mWindow), "20", "200"});
    std::this_thread::sleep_for(200ms);
    const std::string usual = ShownCursor();
    ASSERT_FALSE(usual.empty());
    Click(ready, "buttonUpdateFirmware");
    RunTool({"xdotool", "mousemove", "--window", std::to_string(mWindow), "20", "200"});
    const ScreenLine switching = Expect("switching", Is(kIdle, kSwitching, kResetting));
    std::this_thread::sleep_for(1s);
    const ToolResult ping = RunTool({KW_BIN_DIR "/x11-ping", std::to_string(mWindow), "3000"});
    ASSERT_EQ(ping.exitCode, 0) << "no answer to the ping";
    EXPECT_LT(std::stoi(ping.output), 1000) << "answered late";
    EXPECT_NE(ShownCursor(), usual) << "no wait cursor during the wait";
    ExpectStillSwitching("the answer and the cursor");
    Shot("ping-answered");
    const ScreenLine notFound = Expect("not-found", Is(kIdle, kNoDeviceFound), 30s);
    EXPECT_GT(notFound.read - switching.read, 8s) << "the wait ended early";
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return ShownCursor() == usual; }, 3s,
                                       [] { std::this_thread::sleep_for(100ms); }))
        << "the wait cursor stays after the wait";
    EXPECT_TRUE(notFound.Shows("labelDeviceInformation")) << notFound;
    EXPECT_TRUE(notFound.Shows("buttonExit")) << notFound;
    EXPECT_EQ(ExitByButton(notFound), 0);
}

// An update asked for on the command line sends a device in normal mode
// into its bootloader before the window shows: the screen waits for update
// mode itself, as after its own button, and then offers the update.
TEST_F(UpdaterScreenTest, AnAutomaticStartWaitsForUpdateModeAndTheUpdateSucceeds)
{
    StartDevice({});
    StartUpdater({"-START_UPDATE_AUTOMATICALLY"});
    const ScreenLine switching = Expect("switching", Is(kIdle, kSwitching));
    EXPECT_TRUE(switching.Shows("buttonManualDeviceReadyForUpdateButton")) << switching;
    EXPECT_FALSE(switching.Shows("buttonExit")) << switching;
    const ScreenLine ready = Expect("ready", IsReady(kUpdateMode), 30s);
    EXPECT_TRUE(ready.Shows("buttonExit")) << ready;
    Click(ready, "buttonUpdateFirmware");
    Expect("updating", Is(kRunning));
    const ScreenLine succeeded = Expect("succeeded", Is(kDone, kNormalMode, kSucceeded));
    ExpectFlashHoldsTheImage();
    EXPECT_EQ(ExitByButton(succeeded), 0);
}

// The same with a device that never answers after its restart: the wait
// runs out and the screen says so, with EXIT.
TEST_F(UpdaterScreenTest, AnAutomaticStartToASilentDeviceEndsWithExit)
{
    StartDevice({"--fault", "no-answer@version:2-"});
    StartUpdater({"-START_UPDATE_AUTOMATICALLY"});
    Expect("switching", Is(kIdle, kSwitching));
    const ScreenLine notFound = Expect("not-found", Is(kIdle, kNoDeviceFound), 60s);
    EXPECT_TRUE(notFound.Shows("labelDeviceInformation")) << notFound;
    EXPECT_TRUE(notFound.Shows("buttonExit")) << notFound;
    EXPECT_EQ(ExitByButton(notFound), 0);
}

// The device asked to restart into its bootloader stays away, while
// another model's bootloader, plugged in meanwhile, answers on ports whose
// names hold the device's name: it is not offered for the update, the wait
// runs out as for a silent device, and the other gets no bootloader command.
TEST_F(UpdaterScreenTest, AnotherModelsBootloaderAnsweringDuringTheRestartIsNotOffered)
{
    Simulator other{temp, "other"};
    ASSERT_TRUE(simulator.Start({"--mode", "normal"}, 600000));
    StartUpdater({"-START_UPDATE_AUTOMATICALLY"});
    Expect("switching", Is(kIdle, kSwitching));
    ASSERT_TRUE(simulator.WaitForLog("restarting into the bootloader"));
    ASSERT_TRUE(other.Start({"--name", "B Vantor TORVEX", "--mode", "bootloader", "--prefix-b", "0x00030001"}));
    const auto waitEnded = [](const ScreenLine& line) {
        return Is(kIdle, kNoDeviceFound)(line) || IsReady(kUpdateMode)(line);
    };
    const ScreenLine ended = Expect("wait-ended", waitEnded, 60s);
    if (ended.device == kUpdateMode) {
        ADD_FAILURE() << "the other device's bootloader was offered in place of the chosen device: " << ended;
        // As a user would go on.
        Click(ended, "buttonUpdateFirmware");
        other.WaitForLog("rx hello", 20s);
    }
    ASSERT_TRUE(other.Sync());
    EXPECT_TRUE(ReceivedCommands(ReadText(other.LogPath())).empty()) << ReadText(other.LogPath());
    ExpectNeverSucceeded();
    if (ended.device == kNoDeviceFound) {
        EXPECT_TRUE(ended.Shows("buttonExit")) << ended;
        EXPECT_EQ(ExitByButton(ended), 0);
    }
}

// A device whose ports are named otherwise in its bootloader ("Vantor
// TORVEX 1" running its firmware, "Vantor TORVEX" in its bootloader, as an
// ALSA card whose port count changes) is found on its connection after each
// restart: one click writes it, and it is told updated.
TEST_F(UpdaterScreenTest, ADeviceNamedOtherwiseInItsBootloaderIsFoundAcrossBothRestarts)
{
    StartDevice({"--name", "Vantor TORVEX 1", "--bootloader-name", "Vantor TORVEX", "--connection", "USB 1-2"});
    StartUpdater();
    const ScreenLine ready = Expect("ready", IsReady(kNormalMode));
    Click(ready, "buttonUpdateFirmware");
    Expect("updating", Is(kRunning), 30s);
    const ScreenLine succeeded = Expect("succeeded", Is(kDone, kNormalMode, kSucceeded));
    ExpectFlashHoldsTheImage();
    EXPECT_NE(ReadText(simulator.LogPath()).find("ports published again: bootloader, version 0.0.0.0, as \"Vantor TORVEX\""),
              std::string::npos);
    EXPECT_EQ(ExitByButton(succeeded), 0);
}

// Two devices found: the window shows the first, and its status bar says
// how many were found and which one is updated, by its connection. The
// update, started by its button, reaches that one only.
TEST_F(UpdaterScreenTest, OfTwoDevicesTheWindowUpdatesTheFirstAndSaysSo)
{
    Simulator second{temp, "second"};
    StartDevice({"--connection", "USB 1-2"});
    ASSERT_TRUE(second.Start({"--name", "Vantor TORVEX 2", "--connection", "USB 1-3"}));
    StartUpdater({"-START_UPDATE_AUTOMATICALLY"});
    const ScreenLine ready = Expect("first-of-two", IsReady(kNormalMode));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return StatusBarKeeps() != "<nothing>"; }, 20s,
                                       [] { std::this_thread::sleep_for(50ms); }));
    EXPECT_EQ(StatusBarKeeps(), "2 devices were found. Only the first, the one connected at USB 1-2, is\\nupdated. "
                                "To update another, connect only that one and start the\\nupdater again.");
    Shot("first-of-two-with-status");
    EXPECT_FALSE(EnterUpdateModeReceivedBy(simulator)) << "the switch started nothing";
    Click(ready, "buttonUpdateFirmware");
    Expect("updating", Is(kRunning), 30s);
    const ScreenLine succeeded = Expect("succeeded", Is(kDone, kNormalMode, kSucceeded));
    ExpectFlashHoldsTheImage();
    ASSERT_TRUE(second.Sync());
    EXPECT_FALSE(EnterUpdateModeReceivedBy(second));
    EXPECT_TRUE(ReceivedCommands(ReadText(second.LogPath())).empty()) << ReadText(second.LogPath());
    EXPECT_EQ(ExitByButton(succeeded), 0);
}

// Two units of one product named alike, as two ALSA cards of one name,
// each on its own connection: the window shows the first listed, and its
// status bar names it by its connection. Its restart into the bootloader
// brings it back under an id that sorts after the other's, and the one
// after the update under one that sorts first again: the update and every
// wait reach the first only, and the other gets nothing but version
// requests.
TEST_F(UpdaterScreenTest, OfTwoUnitsNamedAlikeTheWindowUpdatesTheFirstByItsConnectionWhateverTheirOrder)
{
    Simulator second{temp, "second"};
    StartDevice({"--id", "card 0", "--bootloader-id", "card 2", "--connection", "USB 1-1"});
    ASSERT_TRUE(second.Start({"--id", "card 1", "--connection", "USB 1-2"}));
    StartUpdater();
    const ScreenLine ready = Expect("first-of-two-named-alike", IsReady(kNormalMode));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return StatusBarKeeps() != "<nothing>"; }, 20s,
                                       [] { std::this_thread::sleep_for(50ms); }));
    EXPECT_EQ(StatusBarKeeps(), "2 devices were found. Only the first, the one connected at USB 1-1, is\\nupdated. "
                                "To update another, connect only that one and start the\\nupdater again.");
    Shot("first-of-two-named-alike-with-status");
    Click(ready, "buttonUpdateFirmware");
    Expect("updating", Is(kRunning), 30s);
    const ScreenLine succeeded = Expect("succeeded", Is(kDone, kNormalMode, kSucceeded));
    ExpectFlashHoldsTheImage();
    const std::string log = ReadText(simulator.LogPath());
    EXPECT_NE(log.find("ports published again: bootloader, version 0.0.0.0 (id \"card 2\")"), std::string::npos) << log;
    EXPECT_NE(log.find("ports published again: normal firmware, version 1.3.0.13 (id \"card 0\")"), std::string::npos)
        << log;
    ASSERT_TRUE(second.Sync());
    EXPECT_FALSE(EnterUpdateModeReceivedBy(second));
    EXPECT_TRUE(ReceivedCommands(ReadText(second.LogPath())).empty()) << ReadText(second.LogPath());
    EXPECT_EQ(ExitByButton(succeeded), 0);
}

// The device an automatic start sends into its bootloader stays away until
// another unit of its product, named alike on another connection and in its
// bootloader, is plugged in, whose id sorts before the one it comes back
// under: the other is never offered for the update, the chosen one is
// written once it is back, and the other gets nothing but version requests
// at most.
TEST_F(UpdaterScreenTest, AUnitNamedAlikePluggedInDuringTheRestartIsNotOffered)
{
    Simulator other{temp, "other"};
    ASSERT_TRUE(other.Start({"--mode", "bootloader", "--id", "card 1", "--connection", "USB 1-2", "--unplugged"}));
    StartDevice({"--id", "card 0", "--bootloader-id", "card 2", "--connection", "USB 1-1", "--fault", "hold@enter:1"});
    StartUpdater({"-START_UPDATE_AUTOMATICALLY"});
    Expect("switching", Is(kIdle, kSwitching));
    ASSERT_TRUE(simulator.WaitForHold());
    ASSERT_TRUE(other.PlugIn());
    ASSERT_TRUE(simulator.Release());
    const ScreenLine ready = Expect("ready", IsReady(kUpdateMode), 30s);
    ExpectNeverSucceeded();
    Click(ready, "buttonUpdateFirmware");
    Expect("updating", Is(kRunning), 30s);
    const ScreenLine succeeded = Expect("succeeded", Is(kDone, kNormalMode, kSucceeded));
    ExpectFlashHoldsTheImage();
    ASSERT_TRUE(other.Sync());
    EXPECT_TRUE(ReceivedCommands(ReadText(other.LogPath())).empty()) << ReadText(other.LogPath());
    EXPECT_EQ(ExitByButton(succeeded), 0);
}

// A device in its bootloader whose first update fails: a failure text with
// TRY AGAIN, never success; TRY AGAIN and UPDATE then succeed.
class UpdaterScreenFailureTest : public UpdaterScreenTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UpdaterScreenFailureTest, AFailedUpdateOffersTryAgainWhichSucceeds)
{
    StartDevice({"--mode", "bootloader", "--fault", GetParam()});
    StartUpdater();
    const ScreenLine ready = Expect("ready", IsReady(kUpdateMode));
    Click(ready, "buttonUpdateFirmware");
    Expect("updating", Is(kRunning), 10s);
    const ScreenLine failed = Expect("failed", Is(kFailed));
    EXPECT_TRUE(failed.Shows("labelDeviceCannotUpdateError")) << failed;
    EXPECT_TRUE(failed.Shows("buttonReinitialize")) << failed;
    ExpectNeverSucceeded();

    Click(failed, "buttonReinitialize");
    const ScreenLine again = Expect("ready-again", IsReady(kUpdateMode));
    Click(again, "buttonUpdateFirmware");
    const ScreenLine succeeded = Expect("succeeded", Is(kDone, kNormalMode, kSucceeded));
    ExpectFlashHoldsTheImage();
    EXPECT_EQ(ExitByButton(succeeded), 0);
}

INSTANTIATE_TEST_SUITE_P(DeviceFaults, UpdaterScreenFailureTest,
                         ::testing::Values("no-answer@hello:1", "wrong-verify@verify:1-6"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).find("hello") != std::string::npos ? "NoHelloAnswer"
                                                                                                : "WrongVerify";
                         });

TEST_F(UpdaterScreenTest, ADeviceThatVanishesDuringTheDataShowsAFailure)
{
    StartDevice({"--mode", "bootloader", "--fault", "vanish@data"});
    StartUpdater();
    const ScreenLine ready = Expect("ready", IsReady(kUpdateMode));
    Click(ready, "buttonUpdateFirmware");
    const ScreenLine failed = Expect("failed", Is(kFailed));
    EXPECT_TRUE(failed.Shows("labelDeviceCannotUpdateError")) << failed;
    EXPECT_TRUE(failed.Shows("buttonReinitialize")) << failed;
    ExpectNeverSucceeded();
    EXPECT_EQ(ExitByButton(failed), 0);
}

TEST_F(UpdaterScreenTest, ADeviceThatVanishesAtTheEndLeavesTheSuccessUnknown)
{
    StartDevice({"--mode", "bootloader", "--fault", "vanish@done"});
    StartUpdater();
    const ScreenLine ready = Expect("ready", IsReady(kUpdateMode));
    Click(ready, "buttonUpdateFirmware");
    Expect("resetting", Is(kDone, -1, kResetting));
    const ScreenLine unknown = Expect("unknown", Is(kDone, -1, kUnknown));
    EXPECT_NE(unknown.device, kNormalMode);
    EXPECT_TRUE(unknown.Shows("buttonReinitialize")) << unknown;
    EXPECT_TRUE(unknown.Shows("buttonManualDeviceHasUpdatedRescanButton")) << unknown;
    ExpectNeverSucceeded();
    EXPECT_EQ(ExitByButton(unknown), 0);
}

// Another device on ports of other names, running the image's version and
// plugged in while the image is written, is not taken for the one written,
// which stays away: the success is unknown, and stays so after the rescan
// button, which looks for the written device alone. TRY AGAIN then finds the
// other device, and a run that the command line asked to update still exits 6.
TEST_F(UpdaterScreenTest, AnotherDeviceRunningTheImageIsNotShownUpdated)
{
    Simulator other{temp, "other"};
    ASSERT_TRUE(simulator.Start({"--mode", "bootloader", "--fault", "hold@ack:1"}, 600000));
    StartUpdater({"-START_UPDATE_AUTOMATICALLY"});
    ASSERT_TRUE(simulator.WaitForHold());
    ASSERT_TRUE(other.Start({"--name", "B Vantor TORVEX", "--mode", "normal", "--version", "1.3.0.13"}));
    ASSERT_TRUE(simulator.Release());
    const ScreenLine unknown = Expect("unknown", Is(kDone, -1, kUnknown));
    EXPECT_NE(unknown.device, kNormalMode);
    EXPECT_TRUE(unknown.Shows("buttonReinitialize")) << unknown;
    Click(unknown, "buttonManualDeviceHasUpdatedRescanButton");
    ASSERT_TRUE(TestSupport::ChildProgram::WaitForText(temp.Path("stderr.txt"),
                                                       "screen: the rescan after the update ended", 30s));
    Shot("unknown-after-rescan");
    for (const ScreenLine& line : Lines())
        EXPECT_FALSE(line.result == kDone && line.device == kNormalMode) << "the rescan took the other device: " << line;
    Click(unknown, "buttonReinitialize");
    const ScreenLine found = Expect("other-found", Is(kIdle, kNormalMode));
    ExpectNeverSucceeded();
    EXPECT_TRUE(ReceivedCommands(ReadText(other.LogPath())).empty()) << "nothing but version requests to the other";
    EXPECT_EQ(ExitByButton(found), 6);
}

TEST_F(UpdaterScreenTest, ADeviceThatKeepsItsOtherVersionIsNotShownUpdated)
{
    StartDevice({"--version", "1.3.0.14", "--new-version", "1.3.0.14"});
    StartUpdater();
    const ScreenLine ready = Expect("downgrade-warning", IsReady(kNormalMode));
    EXPECT_TRUE(ready.Says("WARNING")) << ready;
    Click(ready, "buttonUpdateFirmware");
    Expect("updating", Is(kRunning));
    const ScreenLine notSuccessful = Expect("not-successful", Is(kDone, kNormalMode, kNotSuccessful));
    EXPECT_TRUE(notSuccessful.Shows("buttonReinitialize")) << notSuccessful;
    ExpectNeverSucceeded();
    EXPECT_EQ(ExitByButton(notSuccessful), 0);
}

// A device in its bootloader with an image that is not usable: the screen
// says what is wrong with the image and offers to choose another.
TEST_F(UpdaterScreenTest, ABootloaderWithoutAUsableImageShowsTheFileWordsAndTheFileButton)
{
    WriteBytes(imagePath, std::vector<std::uint8_t>(64, 0x5A));
    StartDevice({"--mode", "bootloader"});
    StartUpdater();
    const ScreenLine shown = Expect("file-words", [](const ScreenLine& line) {
        return line.result == kIdle && line.device == kUpdateMode && line.Shows("labelFirmwareFileInformation");
    });
    EXPECT_TRUE(shown.Shows("buttonSelectFirmwareFile")) << shown;
    EXPECT_TRUE(shown.Shows("buttonExit")) << shown;
    EXPECT_FALSE(shown.Shows("labelDeviceInformation")) << shown;
    EXPECT_FALSE(shown.Shows("buttonUpdateFirmware")) << shown;
    EXPECT_EQ(ExitByButton(shown), 0);
}

// Pings a window every 200 ms on a thread of its own, as a desktop does,
// for as many pings as asked; each must be answered within 2 s (a desktop
// offers to kill a program after about 5 s).
class Pinger {
public:
    Pinger(std::uint64_t window, int count)
        : mResult(std::async(std::launch::async, [window, count] {
              return RunTool({KW_BIN_DIR "/x11-ping", std::to_string(window), "2000", "200", std::to_string(count)});
          }))
    {
    }
    ToolResult Result() { return mResult.get(); }

private:
    std::future<ToolResult> mResult;
};

// What stands in for the registry, as JSON: the driver package recorded
// with that version.
std::string DriverRecord(const char* displayVersion)
{
    const auto narrow = [](const char16_t* text) { return std::string(KW::WideString(text).ToNarrow().GetText()); };
    const auto key = [](const std::string& path) {
        std::string escaped;
        for (const char c : path)
            escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return "\"" + escaped + "\"";
    };
    return "{" + key(narrow(KW::LUpdateEngine::kDriverPackageKey) + "\\" + narrow(KW::LUpdateEngine::kDriverPackageId)) +
           ": {\"ProductCode\": \"{P}\"}, " + key(narrow(KW::LUpdateEngine::kUninstallKey) + "\\{P}") +
           ": {\"DisplayVersion\": \"" + displayVersion + "\"}}";
}

// A driver check that could not be made (what stands in for the registry
// holds a NUL byte) shows a file access error, not the words that ask for
// the latest driver, which an old driver gets: the label reads apart. Its
// words ask for TRY AGAIN, which checks again once the file is mended.
TEST_F(UpdaterScreenTest, ADriverCheckThatCannotBeMadeShowsAFileAccessErrorNotAnOldDriver)
{
    StartDevice({"--version", "1.3.0.12"});
    const std::string registry = temp.Path("config/kw-registry/HKEY_LOCAL_MACHINE.json");
    std::filesystem::create_directories(std::filesystem::path(registry).parent_path());
    const auto record = [&registry](const std::string& bytes) {
        WriteBytes(registry, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    };
    const auto isCannotUpdate = [](const ScreenLine& line) {
        return line.device == 5 && line.Shows("labelDeviceCannotUpdateError");
    };

    record(std::string("{}\0", 3));
    StartUpdater();
    ScreenLine shown = Expect("registry-with-a-nul-byte", isCannotUpdate);
    ASSERT_TRUE(shown.Shows("labelDeviceCannotUpdateError")) << shown;
    EXPECT_FALSE(shown.Shows("buttonUpdateFirmware")) << shown;
    const Rect label = shown.shown.at("labelDeviceCannotUpdateError");
    const std::string unreadable = Shot("registry-with-a-nul-byte-label");
    record(DriverRecord("1.0.0"));
    Click(shown, "buttonReinitialize");
    shown = Expect("registry-mended", IsReady(kNormalMode));
    EXPECT_EQ(ExitByButton(shown), 0);
    EXPECT_NE(ReadText(temp.Path("stderr.txt")).find("the driver check could not be made: " + registry),
              std::string::npos);

    // An old driver is named with TRY AGAIN as well: once the driver is
    // installed, it checks again.
    record(DriverRecord("0.9"));
    StartUpdater();
    shown = Expect("old-driver", isCannotUpdate);
    ASSERT_TRUE(shown.Shows("labelDeviceCannotUpdateError")) << shown;
    EXPECT_TRUE(shown.Shows("buttonReinitialize")) << shown;
    const std::string old = Shot("old-driver-label");
    EXPECT_EQ(ExitByButton(shown), 0);
    EXPECT_GT(DifferingPixels(unreadable, old, label), 100) << "the same words for both";
}

// While the driver check cannot be made, every screen names its cause in
// the same words with TRY AGAIN, whatever the user does meanwhile, the
// device connected the whole time: TRY AGAIN that finds the cause as it
// was, and a firmware file chosen with SELECT FILE. No scan is offered,
// which could only tell of no device. The status bar tells why, in lines
// that fit between the words and the buttons: the registry file and where
// its NUL byte lies, or the folder that others may change and the command
// that mends it. Once the cause is mended as told, TRY AGAIN goes on as a
// start whose check passed, with the file the user chose (the command
// line's is not there): the device is found and the chosen image is
// written.
struct DriverCheckCause {
    const char* name;
    // Makes the check fail; the status bar's words then hold each of
    // `told` (with the config folder in place of "<config>").
    std::function<void(const std::string& config)> fail;
    std::vector<std::string> told;
    // Mends the cause as the status bar tells.
    std::function<void(const std::string& config)> mend;
};

void PrintTo(const DriverCheckCause& value, std::ostream* out)
{
    *out << value.name;
}

void WriteRecord(const std::string& config, const std::string& bytes)
{
    std::filesystem::create_directories(config + "/kw-registry");
    WriteBytes(config + "/kw-registry/HKEY_LOCAL_MACHINE.json", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

class FailingDriverCheckTest : public UpdaterScreenTest, public ::testing::WithParamInterface<DriverCheckCause> {};

TEST_P(FailingDriverCheckTest, IsNamedOnEveryScreenWithItsReasonUntilTryAgainFindsItMendedAndKeepsTheChosenFile)
{
    const DriverCheckCause& c = GetParam();
    constexpr int kAccessFailure = 5, kFileUsable = 3;
    StartDevice({"--version", "1.3.0.12"});
    const std::string config = temp.Path("config");
    c.fail(config);
    // The user's own image, not the command line's, which is not there:
    // the file dialog is a zenity of the test's own that chooses it.
    std::filesystem::remove(imagePath);
    image = SampleImage(2, 4, 24000, kPrefixA, 7);
    const std::string chosen = temp.Path("images/Chosen Image.kfw");
    WriteBytes(chosen, image);
    std::filesystem::create_directories(temp.Path("dialog"));
    const std::string zenity = temp.Path("dialog/zenity");
    std::ofstream(zenity) << "#!/bin/sh\necho shown >> '" << temp.Path("dialog/shown") << "'\nprintf '%s\\n' '"
                          << chosen << "'\n";
    ASSERT_EQ(::chmod(zenity.c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    extraEnvironment["PATH"] = temp.Path("dialog") + (path != nullptr ? ":" + std::string(path) : std::string());

    const auto namesTheCause = [](const ScreenLine& line) {
        return line.result == kIdle && line.device == kAccessFailure && line.Shows("labelDeviceCannotUpdateError") &&
               line.Shows("buttonReinitialize") && !line.Shows("buttonScanForDevice") &&
               !line.Shows("labelDeviceInformation") && !line.Shows("labelFirmwareFileInformation");
    };
    const auto checksMade = [this] {
        const std::string said = ReadText(temp.Path("stderr.txt"));
        std::size_t count = 0;
        for (std::size_t at = said.find("the driver check could not be made: "); at != std::string::npos;
             at = said.find("the driver check could not be made: ", at + 1))
            ++count;
        return count;
    };
    const auto kept = [this] { return StatusBarKeeps(); };

    StartUpdater();
    const ScreenLine first = Expect("check-failing", namesTheCause);
    ASSERT_TRUE(first.Shows("labelDeviceCannotUpdateError")) << first;
    const Rect label = first.shown.at("labelDeviceCannotUpdateError");
    const std::string words = Shot("check-failing-label");
    ASSERT_EQ(checksMade(), 1u) << ReadText(temp.Path("stderr.txt"));

    // The status bar tells why, between the words and the buttons, in
    // lines near 70 characters that it shows whole.
    const std::string told = kept();
    EXPECT_EQ(told.rfind("The driver check could not be made:", 0), 0u) << told;
    for (std::string part : c.told) {
        if (const std::size_t at = part.find("<config>"); at != std::string::npos)
            part.replace(at, 8, config);
        std::string unbroken;
        for (std::size_t i = 0; i < told.size(); ++i) {
            if (told.compare(i, 2, "\\n") == 0) {
                if (!unbroken.empty() && unbroken.back() != '/')
                    unbroken += ' ';
                ++i;
            } else {
                unbroken += told[i];
            }
        }
        EXPECT_NE(unbroken.find(part), std::string::npos) << part << " is not told: " << told;
    }
    std::size_t lines = 1;
    for (std::size_t start = 0, next = told.find("\\n"); ; start = next + 2, next = told.find("\\n", start)) {
        const std::string line = told.substr(start, next == std::string::npos ? std::string::npos : next - start);
        EXPECT_LE(line.size(), 70u) << line;
        if (next == std::string::npos)
            break;
        ++lines;
    }
    ASSERT_TRUE(first.Shows("statusBar")) << first;
    const Rect bar = first.shown.at("statusBar");
    const Rect tryAgain = first.shown.at("buttonReinitialize");
    EXPECT_GE(bar.y, label.y + label.height / 2) << "over the words";
    EXPECT_LE(bar.y + bar.height, tryAgain.y) << "over the buttons";
    EXPECT_EQ(bar.x, label.x);
    const std::string barShot = Shot("check-failing-status-bar");
    {
        const std::unique_ptr<Platform::Surface> picture = Platform::ReadPngFile(barShot.c_str());
        ASSERT_NE(picture, nullptr) << barShot;
        const Ink ink = InkIn(*picture, bar.x, bar.y, bar.width, bar.height, false, 120);
        EXPECT_EQ(ink.bands, static_cast<int>(lines)) << "every line is shown";
        EXPECT_GT(ink.Width(), bar.width / 2) << "lines near 70 characters";
    }

    // Every refresh from the first after `from` names the cause, and the
    // label reads as it did at the start.
    const auto expectCauseSince = [&](std::size_t from, const std::string& step) {
        const std::vector<ScreenLine> lines = Lines();
        for (std::size_t i = from; i < lines.size(); ++i) {
            EXPECT_TRUE(namesTheCause(lines[i])) << step << ": " << lines[i];
            if (lines[i].Shows("labelDeviceCannotUpdateError")) {
                const Rect& r = lines[i].shown.at("labelDeviceCannotUpdateError");
                EXPECT_TRUE(r.x == label.x && r.y == label.y && r.width == label.width && r.height == label.height)
                    << step << ": the label moved: " << lines[i];
            }
        }
        const std::string shot = Shot(step + "-label");
        EXPECT_EQ(DifferingPixels(words, shot, label), 0) << step << ": other words";
        EXPECT_EQ(DifferingPixels(barShot, shot, bar), 0) << step << ": other words in the status bar";
        EXPECT_EQ(kept(), told) << step;
    };

    // TRY AGAIN makes the check again, which fails as before.
    std::size_t from = mTaken;
    Click(first, "buttonReinitialize");
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return checksMade() == 2; }, 45s,
                                       [] { std::this_thread::sleep_for(50ms); }))
        << ReadText(temp.Path("stderr.txt"));
    const ScreenLine again = Expect("try-again-check-failing", namesTheCause);
    ASSERT_TRUE(again.Shows("buttonSelectFirmwareFile")) << again;

    // SELECT FILE: the chosen image is usable, and the screen still names
    // the check's cause, with nothing that scans. Every refresh since TRY
    // AGAIN is looked at: a scan that it began would show among them.
    Click(again, "buttonSelectFirmwareFile");
    const ScreenLine fileChosen =
        Expect("file-chosen", [](const ScreenLine& line) { return line.file == kFileUsable; });
    EXPECT_TRUE(std::filesystem::exists(temp.Path("dialog/shown"))) << "the file dialog was not shown";
    EXPECT_FALSE(fileChosen.Shows("buttonSelectFirmwareFile")) << fileChosen;
    expectCauseSince(from, "file-chosen");
    EXPECT_EQ(checksMade(), 2u) << ReadText(temp.Path("stderr.txt"));
    EXPECT_EQ(VersionRequests(), 0u) << "the device was asked while the check failed";
    ASSERT_TRUE(namesTheCause(fileChosen)) << fileChosen;

    // Mended as told: TRY AGAIN keeps the chosen image and finds the
    // device; the status bar is back in its place, without the reason,
    // and the update writes the chosen image.
    c.mend(config);
    Click(fileChosen, "buttonReinitialize");
    const ScreenLine ready = Expect("registry-mended", IsReady(kNormalMode));
    EXPECT_EQ(kept(), "") << "the reason stays told once the check passes";
    ASSERT_TRUE(ready.Shows("statusBar")) << ready;
    EXPECT_EQ(ready.shown.at("statusBar").y, 600) << ready;
    EXPECT_EQ(ready.shown.at("statusBar").height, 22) << ready;
    Click(ready, "buttonUpdateFirmware");
    Expect("updating", Is(kRunning));
    const ScreenLine succeeded = Expect("succeeded", Is(kDone, kNormalMode, kSucceeded));
    ExpectFlashHoldsTheImage();
    EXPECT_EQ(ExitByButton(succeeded), 0);
    Shot("exited");
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailingDriverCheckTest,
    ::testing::Values(
        DriverCheckCause{"NulByteInTheRecord",
                         [](const std::string& config) { WriteRecord(config, std::string("{}\0", 3)); },
                         {"<config>/kw-registry/HKEY_LOCAL_MACHINE.json", "NUL byte at offset 2"},
                         [](const std::string& config) { WriteRecord(config, DriverRecord("1.0.0")); }},
        DriverCheckCause{"FolderOthersMayChange",
                         [](const std::string& config) {
                             WriteRecord(config, DriverRecord("1.0.0"));
                             std::filesystem::permissions(config + "/kw-registry", std::filesystem::perms::all);
                         },
                         {"<config>/kw-registry", "chmod go-w <config>/kw-registry"},
                         [](const std::string& config) {
                             std::filesystem::permissions(config + "/kw-registry",
                                                          std::filesystem::perms::group_write |
                                                              std::filesystem::perms::others_write,
                                                          std::filesystem::perm_options::remove);
                         }}),
    [](const auto& info) { return std::string(info.param.name); });

// An image chosen with SELECT FILE and then removed (here while the driver
// check could not be made) is refused at the TRY AGAIN that finds the check
// passing: the screen says, in the description's words, that the firmware
// update file is missing or invalid, and the status bar says which file and
// why, as standard error does, between the words and the buttons. Chosen
// again once it is back, the image is usable and the bar's default comes
// back.
TEST_F(UpdaterScreenTest, AChosenImageRemovedBeforeTryAgainIsNamedInTheStatusBar)
{
    StartDevice({"--version", "1.3.0.12"});
    const std::string config = temp.Path("config");
    WriteRecord(config, std::string("{}\0", 3));
    std::filesystem::remove(imagePath);
    const std::string chosen = temp.Path("images/Chosen Image.kfw");
    WriteBytes(chosen, image);
    std::filesystem::create_directories(temp.Path("dialog"));
    const std::string zenity = temp.Path("dialog/zenity");
    std::ofstream(zenity) << "#!/bin/sh\nprintf '%s\\n' '" << chosen << "'\n";
    ASSERT_EQ(::chmod(zenity.c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    extraEnvironment["PATH"] = temp.Path("dialog") + (path != nullptr ? ":" + std::string(path) : std::string());

    StartUpdater();
    const ScreenLine failing = Expect("check-failing", [](const ScreenLine& line) {
        return line.device == 5 && line.Shows("buttonSelectFirmwareFile");
    });
    Click(failing, "buttonSelectFirmwareFile");
    const ScreenLine fileChosen = Expect("file-chosen", [](const ScreenLine& line) { return line.file == 3; });

    std::filesystem::remove(chosen);
    WriteRecord(config, DriverRecord("1.0.0"));
    Click(fileChosen, "buttonReinitialize");
    const ScreenLine missing = Expect("chosen-image-missing", [](const ScreenLine& line) {
        return line.result == kIdle && line.file == 1 && line.Shows("labelFirmwareFileInformation");
    });
    ASSERT_TRUE(missing.Shows("labelFirmwareFileInformation")) << missing;
    EXPECT_NE(ReadText(temp.Path("stderr.txt")).find("torvex-updater: the firmware image \"" + chosen + "\" is missing\n"),
              std::string::npos);
    // The status bar names the file, in lines near 70 characters.
    const std::string told = StatusBarKeeps();
    std::string unbroken;
    for (std::size_t start = 0; start <= told.size();) {
        const std::size_t end = std::min(told.find("\\n", start), told.size());
        const std::string line = told.substr(start, end - start);
        EXPECT_LE(line.size(), 70u) << line;
        unbroken += (unbroken.empty() || unbroken.back() == '/' ? "" : " ") + line;
        start = end + 2;
    }
    EXPECT_EQ(unbroken, "The firmware image \"" + chosen + "\" is missing") << told;
    ASSERT_TRUE(missing.Shows("statusBar")) << missing;
    const Rect bar = missing.shown.at("statusBar");
    const Rect words = missing.shown.at("labelFirmwareFileInformation");
    EXPECT_GE(bar.y, words.y + words.height) << "over the words";
    EXPECT_LE(bar.y + bar.height, missing.shown.at("buttonExit").y) << "over the buttons";
    Shot("chosen-image-missing-status-bar");

    // Back, and chosen again: usable, and the bar's default is back.
    WriteBytes(chosen, image);
    Click(missing, "buttonSelectFirmwareFile");
    const ScreenLine ready = Expect("chosen-again", IsReady(kNormalMode));
    EXPECT_EQ(StatusBarKeeps(), "");
    ASSERT_TRUE(ready.Shows("statusBar")) << ready;
    EXPECT_EQ(ready.shown.at("statusBar").y, 600) << ready;
    EXPECT_EQ(ExitByButton(ready), 0);
}

// The window does not close under its SELECT FILE dialog: the dialog, a
// zenity of the test's own that shows a window and waits for the test, is
// brought back to the front when the window manager closes the window over
// it, and once it answers the program goes on with the chosen image.
TEST_F(UpdaterScreenTest, TheWindowDoesNotCloseUnderItsFileDialog)
{
    StartDevice({"--version", "1.3.0.12"});
    const std::string config = temp.Path("config");
    WriteRecord(config, std::string("{}\0", 3));
    std::filesystem::remove(imagePath);
    const std::string chosen = temp.Path("images/Chosen Image.kfw");
    WriteBytes(chosen, image);
    std::filesystem::create_directories(temp.Path("dialog"));
    const std::string zenity = temp.Path("dialog/zenity");
    const std::string shownFile = temp.Path("dialog/window");
    const std::string release = temp.Path("dialog/release");
    std::ofstream(zenity)
        << "#!/bin/sh\n"
        << "xmessage -title fake-file-dialog -geometry 420x160+100+100 'A file dialog that waits' >/dev/null &\n"
        << "shown=$!\n"
        << "for i in $(seq 500); do\n"
        << "  id=$(xwininfo -name fake-file-dialog 2>/dev/null | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p')\n"
        << "  [ -n \"$id\" ] && xwininfo -id \"$id\" | grep -q IsViewable && break\n"
        << "  sleep 0.02\n"
        << "done\n"
        << "xprop -id \"$id\" -f _NET_WM_PID 32c -set _NET_WM_PID \"$shown\"\n"
        << "printf '%s\\n' \"$id\" > '" << shownFile << ".new'\n"
        << "mv '" << shownFile << ".new' '" << shownFile << "'\n"
        << "while [ ! -e '" << release << "' ]; do sleep 0.02; done\n"
        << "kill \"$shown\"\n"
        << "printf '%s\\n' '" << chosen << "'\n";
    ASSERT_EQ(::chmod(zenity.c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    extraEnvironment["PATH"] = temp.Path("dialog") + (path != nullptr ? ":" + std::string(path) : std::string());
    const auto stacking = [] {
        std::vector<std::uint64_t> ids;
        std::istringstream lines(RunTool({"xwininfo", "-root", "-children"}).output);
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t at = line.find("0x");
            if (at != std::string::npos && line.find("children") == std::string::npos)
                ids.push_back(std::stoull(line.substr(at), nullptr, 16));
        }
        return ids;
    };
    const auto above = [&](std::uint64_t upper, std::uint64_t lower) {
        const std::vector<std::uint64_t> ids = stacking();
        const auto a = std::find(ids.begin(), ids.end(), upper);
        const auto b = std::find(ids.begin(), ids.end(), lower);
        return a != ids.end() && b != ids.end() && a < b;
    };

    StartUpdater();
    const ScreenLine failing = Expect("check-failing", [](const ScreenLine& line) {
        return line.device == 5 && line.Shows("buttonSelectFirmwareFile");
    });
    Click(failing, "buttonSelectFirmwareFile");
    std::uint64_t dialog = 0;
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        std::ifstream in(shownFile);
        std::string id;
        std::getline(in, id);
        dialog = id.empty() ? 0 : std::stoull(id, nullptr, 16);
        return dialog != 0;
    }, 20s)) << "the file dialog did not show";
    RunTool({"xdotool", "windowraise", std::to_string(mWindow)});
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return above(mWindow, dialog); }, 10s));
    ASSERT_TRUE(TestSupport::SendDeleteWindow(mWindow));
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return above(dialog, mWindow); }, 10s))
        << "the refused close brought the dialog to the front";
    Shot("close-refused");
    std::ofstream(release) << "go\n";
    const ScreenLine fileChosen = Expect("file-chosen", [](const ScreenLine& line) { return line.file == 3; });
    EXPECT_NE(RunTool({"xdotool", "search", "--class", "Vantor"}).output, "") << "closed under the dialog";
    EXPECT_EQ(ExitByButton(fileChosen), 0);
}

// Reasons of growing length in the status bar, at 96 and at 192 dpi: a
// records folder that others may change in the home folder of a
// 32-character account name, the same deeper down, and an image at a path
// longer than the room. The words' text and the bar stand apart inside the
// window, above the buttons, the words rising into the free space when the
// bar needs it; every line of the bar shows whole, or its last says that
// standard error holds the whole reason.
struct LongReasonStep {
    std::string state;
    // Where the records are (empty: the test's own config folder), and the
    // image's path (empty: the test's image).
    std::string configBelowHome;
    std::string image;
    const char* words;
    int wordLines;
    bool cut;
};

class LongReasonScreenTest : public UpdaterScreenTest, public ::testing::WithParamInterface<int> {
protected:
    LongReasonScreenTest() : UpdaterScreenTest(2048, 1600) {}
    int Scaled(double value) const { return static_cast<int>(std::lround(value * GetParam() / 96.0)); }
};

TEST_P(LongReasonScreenTest, TheWordsAndTheStatusBarStandApartAndEveryLineShows)
{
    SetXftDpi(GetParam());
    StartDevice({"--version", "1.3.0.12"});
    const std::string home = temp.Path("home/jean-baptiste.delacroix-moreau01");
    std::string deep = ".config";
    for (int i = 0; i < 4; ++i)
        deep = "shared settings of the studio's directory users " + std::to_string(i) + "/" + deep;
    std::string far = temp.Path("images");
    for (int i = 0; i < 100; ++i)
        far += "/firmware images of the studio " + std::to_string(i);
    const std::vector<LongReasonStep> steps{
        {"others-may-write", ".config", "", "labelDeviceCannotUpdateError", 2, false},
        {"others-may-write-deeper", deep, "", "labelDeviceCannotUpdateError", 2, false},
        {"image-path-longer-than-the-room", "", far + "/Update Image.kfw", "labelFirmwareFileInformation", 1, true},
    };
    const std::string ownImage = imagePath;
    for (const LongReasonStep& step : steps) {
        SCOPED_TRACE(step.state);
        std::string part;
        if (!step.configBelowHome.empty()) {
            const std::string config = home + "/" + step.configBelowHome;
            WriteRecord(config, DriverRecord("1.0.0"));
            std::filesystem::permissions(config + "/kw-registry", std::filesystem::perms::all);
            extraEnvironment["XDG_CONFIG_HOME"] = config;
            // A path with blanks is quoted, its quotes escaped.
            part = config.find(' ') == std::string::npos ? "chmod go-w " + config + "/kw-registry"
                                                         : "take their access away: chmod go-w '" + temp.Path("home");
        } else {
            extraEnvironment.erase("XDG_CONFIG_HOME");
        }
        imagePath = step.image.empty() ? ownImage : step.image;
        StartUpdater();
        const ScreenLine line = Expect(step.state, [&](const ScreenLine& shown) {
            return shown.result == kIdle && shown.Shows(step.words) && shown.Shows("statusBar") &&
                   (step.image.empty() ? shown.device == 5 : shown.file == 1);
        });
        ASSERT_TRUE(line.Shows(step.words)) << line;
        const Rect words = line.shown.at(step.words), bar = line.shown.at("statusBar");
        EXPECT_LE(words.y + words.height, bar.y) << "the bar lies over the words";
        EXPECT_LE(bar.y + bar.height, line.shown.at("buttonExit").y) << "the bar lies over the buttons";
        for (const Rect& r : {words, bar}) {
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.width, Scaled(800));
            EXPECT_LE(r.y + r.height, Scaled(630));
        }
        for (const char* above : {"labelFileFirmwareVersion", "labelDeviceFirmwareVersion"})
            if (line.Shows(above)) {
                EXPECT_LE(line.shown.at(above).y + line.shown.at(above).height, words.y) << above << " is covered";
            }

        // What the bar keeps: the whole reason, or its first lines and
        // where the rest is.
        const std::string told = StatusBarKeeps();
        std::vector<std::string> lines;
        for (std::size_t start = 0; start <= told.size();) {
            const std::size_t end = std::min(told.find("\\n", start), told.size());
            lines.push_back(told.substr(start, end - start));
            start = end + 2;
        }
        const bool cut = lines.back().find("standard error holds the whole reason") != std::string::npos;
        EXPECT_EQ(cut, step.cut) << told;
        std::string unbroken;
        for (const std::string& each : lines)
            unbroken += (unbroken.empty() || unbroken.back() == '/' ? "" : " ") + each;
        if (!part.empty()) {
            EXPECT_NE(unbroken.find(part), std::string::npos) << part << " is not told: " << told;
        }
        if (cut) {
            EXPECT_EQ(unbroken.rfind("The firmware image \"" + far.substr(0, 60), 0), 0u) << told;
            EXPECT_NE(ReadText(temp.Path("stderr.txt")).find("the firmware image \"" + step.image + "\" is missing"),
                      std::string::npos)
                << "standard error holds the whole reason";
        }

        // On the screen: the words in their lines, every line of the bar
        // whole within it, and nothing between them.
        const std::string shot = Shot(step.state + "-read");
        const std::unique_ptr<Platform::Surface> picture = Platform::ReadPngFile(shot.c_str());
        ASSERT_NE(picture, nullptr) << shot;
        const Ink wordsInk = InkIn(*picture, words.x, words.y, words.width, words.height, false, 150);
        EXPECT_EQ(wordsInk.bands, step.wordLines);
        const Ink barInk = InkIn(*picture, bar.x, bar.y, bar.width, bar.height, false, 120);
        EXPECT_EQ(barInk.bands, static_cast<int>(lines.size())) << "every line is shown";
        EXPECT_LT(barInk.right, bar.x + bar.width - 1) << "a line runs out of the bar";
        EXPECT_GT(barInk.top, bar.y) << "a line runs out of the bar";
        EXPECT_LT(barInk.bottom, bar.y + bar.height - 1) << "a line runs out of the bar";
        if (bar.y > words.y + words.height) {
            EXPECT_EQ(InkIn(*picture, words.x, words.y + words.height, words.width, bar.y - words.y - words.height,
                            false, 120)
                          .bands,
                      0)
                << "a line of the words or of the bar between them";
        }
        EXPECT_EQ(ExitByButton(line), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, LongReasonScreenTest, ::testing::Values(96, 192),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "dpi";
                         });

// Both waits of an update, the device restarting in 3 s each time: the
// window answers every ping, the switching indicator moves, and the update
// succeeds.
TEST_F(UpdaterScreenTest, TheWindowAnswersEveryPingThroughBothWaits)
{
    // Back from its restart, the device holds its answers until the test
    // has pictured the indicator, however long the pictures take: the wait
    // lasts until then (within its 10 s).
    StartDevice({"--fault", "hold@version:2-"});
    StartUpdater();
    const ScreenLine ready = Expect("ready", IsReady(kNormalMode));
    Pinger pinger(mWindow, 125);
    Click(ready, "buttonUpdateFirmware");
    const ScreenLine switching = Expect("switching", Is(kIdle, kSwitching, kResetting));
    ASSERT_TRUE(switching.Shows("controlTransitioningToUpdateMode")) << switching;
    const std::string before = Shot("indicator-1");
    std::this_thread::sleep_for(1s);
    const std::string after = Shot("indicator-2");
    ExpectStillSwitching("the pictures of the indicator");
    EXPECT_GT(DifferingPixels(before, after, switching.shown.at("controlTransitioningToUpdateMode")), 0)
        << "the indicator stood still during the wait";
    ASSERT_TRUE(simulator.Release());
    Expect("updating", Is(kRunning));
    Expect("resetting", Is(kDone, -1, kResetting));
    const ScreenLine succeeded = Expect("succeeded", Is(kDone, kNormalMode, kSucceeded));
    ToolResult pings = pinger.Result();
    EXPECT_EQ(pings.exitCode, 0) << "a ping went unanswered for 2 s:\n" << pings.output;
    ExpectFlashHoldsTheImage();
    EXPECT_EQ(ExitByButton(succeeded), 0);
}

// A device that keeps its ports but never answers after its restart: the
// wait for update mode ends by the clock, within its 10 s and one answer
// time (not after its rounds of full probes), with the words for no device
// and EXIT; a click sent during the wait does nothing afterwards, where
// SCAN FOR DEVICE then stands.
TEST_F(UpdaterScreenTest, ASilentDeviceEndsTheWaitByTheClockAndAClickDuringItIsDropped)
{
    StartDevice({"--fault", "no-answer@version:2-"});
    StartUpdater();
    const ScreenLine ready = Expect("ready", IsReady(kNormalMode));
    Pinger pinger(mWindow, 60);
    Click(ready, "buttonUpdateFirmware");
    const ScreenLine switching = Expect("switching", Is(kIdle, kSwitching, kResetting));
    ASSERT_TRUE(simulator.WaitForLog("ports published again: bootloader", 30s)) << ReadText(simulator.LogPath());
    // Where SCAN FOR DEVICE will stand once the wait has failed.
    Click(ready, "buttonUpdateFirmware");
    ExpectStillSwitching("the click");
    Shot("clicked-during-wait");
    const ScreenLine notFound = Expect("not-found", Is(kIdle, kNoDeviceFound), 60s);
    // From the refresh that began the wait to the one that ended it, as the
    // screen logged them, whatever the pictures between them took.
    const auto waited = notFound.read - switching.read;
    EXPECT_GT(waited, 9s) << "the wait ended early";
    EXPECT_LT(waited, 16s) << "the wait is not bounded by the clock";
    EXPECT_TRUE(notFound.Shows("buttonScanForDevice")) << notFound;
    EXPECT_TRUE(notFound.Shows("buttonExit")) << notFound;
    ToolResult pings = pinger.Result();
    EXPECT_EQ(pings.exitCode, 0) << "a ping went unanswered for 2 s:\n" << pings.output;
    ASSERT_TRUE(simulator.Sync());
    const std::size_t requestsAfterTheWait = VersionRequests();
    // The exit's click comes after any click replayed from the wait, which
    // would have scanned for the device first.
    EXPECT_EQ(ExitByButton(notFound), 0);
    ASSERT_TRUE(simulator.Sync());
    EXPECT_EQ(VersionRequests(), requestsAfterTheWait) << "the click during the wait scanned after it";
}

// A screenshot every 200 ms through a whole update: no frame between the
// progress and the success shows TRY AGAIN, which comes only with failure
// words (the success unknown, a failure).
class UpdaterScreenRestartTest : public UpdaterScreenTest, public ::testing::WithParamInterface<int> {
protected:
    void StartDevice(const std::vector<std::string>& options)
    {
        ASSERT_TRUE(simulator.Start(options, GetParam())) << ReadText(simulator.LogPath());
    }
};

TEST_P(UpdaterScreenRestartTest, NoFrameBetweenProgressAndSuccessShowsFailureWords)
{
    StartDevice({});
    StartUpdater();
    const ScreenLine ready = Expect("ready", IsReady(kNormalMode));
    std::atomic<bool> stop{false};
    std::vector<std::string> frames;
    std::thread camera([&] {
        for (int i = 0; !stop && i < 400; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%03d", i);
            frames.push_back(TestSupport::Screenshot(Test(), name, mWindow));
            std::this_thread::sleep_for(200ms);
        }
    });
    Click(ready, "buttonUpdateFirmware");
    const ScreenLine succeeded = Expect("succeeded", Is(kDone, kNormalMode, kSucceeded), 60s);
    stop = true;
    camera.join();
    const std::vector<ScreenLine> lines = Lines();
    bool running = false;
    for (const ScreenLine& line : lines) {
        running = running || line.result == kRunning;
        if (line.Succeeded())
            break;
        if (!running)
            continue;
        EXPECT_FALSE(line.Says(kUnknown)) << line;
        EXPECT_FALSE(line.Shows("buttonReinitialize")) << line;
    }
    // TRY AGAIN stands at the left of the button row: the frames from the
    // click to the success show there what the ready screen showed.
    const Rect tryAgain{60, 540, 200, 44};
    const std::string readyShot = TestSupport::ArtifactFolder(Test()) + "/01-ready.png";
    for (const std::string& frame : frames) {
        if (frame.empty())
            continue;
        EXPECT_EQ(DifferingPixels(readyShot, frame, tryAgain), 0) << frame << " shows a button where TRY AGAIN stands";
    }
    ExpectFlashHoldsTheImage();
    EXPECT_EQ(ExitByButton(succeeded), 0);
}

INSTANTIATE_TEST_SUITE_P(RestartTimes, UpdaterScreenRestartTest, ::testing::Values(800, 3000),
                         [](const auto& info) { return "Restart" + std::to_string(info.param) + "ms"; });

// An update that the program started by itself (from the command line, or
// again from TRY AGAIN with the same command line) is told like one started
// by the button: from "done" to the success the device is resetting, and no
// refresh and no frame shows failure words or TRY AGAIN.
class UpdaterScreenSelfStartedTest : public UpdaterScreenTest {
protected:
    // The first refresh of an ended update after those taken: it tells the
    // device resetting, with no TRY AGAIN.
    ScreenLine ExpectResetting(const std::string& state)
    {
        const ScreenLine done = Expect(state, Is(kDone));
        mDoneAt = mTaken - 1;
        EXPECT_TRUE(done.Says(kResetting)) << done;
        EXPECT_FALSE(done.Shows("buttonReinitialize")) << done;
        return done;
    }

    // The refreshes from the ended update's to the success, and the frames
    // taken meanwhile: each frame shows at the process label the resetting
    // or the success picture's text, and nothing where TRY AGAIN stands.
    void ExpectNoFailureWordsUntil(const ScreenLine& done, const ScreenLine& succeeded,
                                   const std::string& resettingPicture, const std::vector<std::string>& frames)
    {
        const std::vector<ScreenLine> lines = Lines();
        for (std::size_t i = mDoneAt; i < lines.size() && !lines[i].Succeeded(); ++i) {
            EXPECT_FALSE(lines[i].Says(kUnknown)) << lines[i];
            EXPECT_FALSE(lines[i].Shows("buttonReinitialize")) << lines[i];
        }
        ASSERT_TRUE(done.Shows("labelUpdateProcessInformation")) << done;
        const Rect label = done.shown.at("labelUpdateProcessInformation");
        ASSERT_EQ(succeeded.shown.count("labelUpdateProcessInformation"), 1u) << succeeded;
        ASSERT_EQ(succeeded.shown.at("labelUpdateProcessInformation").y, label.y) << succeeded;
        const std::string successPicture = TestSupport::ArtifactFolder(Test()) + "/" + mLastShot;
        const Rect tryAgain{60, 540, 200, 44};
        for (const std::string& frame : frames) {
            if (frame.empty())
                continue;
            EXPECT_TRUE(DifferingPixels(resettingPicture, frame, label) == 0 ||
                        DifferingPixels(successPicture, frame, label) == 0)
                << frame << " shows other words than resetting or success";
            EXPECT_EQ(DifferingPixels(resettingPicture, frame, tryAgain), 0) << frame << " shows TRY AGAIN";
        }
    }

    ScreenLine ExpectSucceeded()
    {
        const ScreenLine succeeded = Expect("succeeded", Is(kDone, kNormalMode, kSucceeded), 60s);
        char name[16];
        std::snprintf(name, sizeof name, "%02d-", mShots);
        mLastShot = std::string(name) + "succeeded.png";
        return succeeded;
    }

    std::size_t mDoneAt = 0;
    std::string mLastShot;
};

TEST_F(UpdaterScreenSelfStartedTest, AnUpdateStartedFromTheCommandLineShowsTheDeviceResettingUntilItsSuccess)
{
    // Back from its restart, the device holds its first answer until the
    // test has seen the screen while it waits.
    ASSERT_TRUE(simulator.Start({"--mode", "bootloader", "--fault", "hold@version:3-"}, 800))
        << ReadText(simulator.LogPath());
    StartUpdater({"-START_UPDATE_AUTOMATICALLY"});
    const ScreenLine done = ExpectResetting("done");
    ASSERT_TRUE(simulator.WaitForHold()) << ReadText(simulator.LogPath());
    const std::string resetting = Shot("resetting-held");
    StartCamera("frame");
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return FramesTaken() >= 2; }, 30s,
                                       [] { std::this_thread::sleep_for(50ms); }));
    ASSERT_TRUE(simulator.Release());
    const ScreenLine succeeded = ExpectSucceeded();
    const std::vector<std::string> frames = StopCamera();
    ExpectNoFailureWordsUntil(done, succeeded, resetting, frames);
    ExpectFlashHoldsTheImage();
    EXPECT_EQ(ExitByButton(succeeded), 0);
}

TEST_F(UpdaterScreenSelfStartedTest, AnUpdateStartedAgainByTryAgainShowsTheDeviceResettingUntilItsSuccess)
{
    // The first new firmware does not start: the device comes back in its
    // bootloader, and after the whole wait, answering there, it is told
    // that the update does not appear to have been successful.
    ASSERT_TRUE(simulator.Start({"--mode", "bootloader", "--fault", "back-to-bootloader@done:1"}, 800))
        << ReadText(simulator.LogPath());
    StartUpdater({"-START_UPDATE_AUTOMATICALLY"});
    ExpectResetting("first-done");
    const std::string resetting = TestSupport::ArtifactFolder(Test()) + "/01-first-done.png";
    const ScreenLine notSuccessful = Expect("not-successful", Is(kDone, kUpdateMode, kNotSuccessful), 60s);
    ASSERT_TRUE(notSuccessful.Shows("buttonReinitialize")) << notSuccessful;

    Click(notSuccessful, "buttonReinitialize");
    Expect("updating-again", Is(kRunning));
    const ScreenLine done = ExpectResetting("done-again");
    StartCamera("frame");
    const ScreenLine succeeded = ExpectSucceeded();
    const std::vector<std::string> frames = StopCamera();
    ExpectNoFailureWordsUntil(done, succeeded, resetting, frames);
    ExpectFlashHoldsTheImage();
    EXPECT_EQ(ExitByButton(succeeded), 0);
}

// The window of an update started from the command line, made only once
// that update has ended (a slow display or a cold font cache does the same
// to an image of any size): no screen was there to be told of its end. The
// screen takes it, tells the device resetting until the device is back,
// then the success, and each way out ends the program with 0.
enum class WayOut { ExitButton, CloseBox, StopSignal };

class UpdaterScreenLateWindowTest : public UpdaterScreenSelfStartedTest,
                                    public ::testing::WithParamInterface<WayOut> {
protected:
    // Holds the making of its main window until the update that start-up
    // began has ended.
    class LateWindowApplication : public KW::LApplication {
    public:
        using KW::LApplication::LApplication;

        KW::KWRESULT CreateMainWindow(std::int32_t kind) override
        {
            if (const KW::RCPtr<KW::LUpdateProcessor>& processor = GetUpdateProcessor())
                if (processor->GetEngine() && KW::Succeeded(processor->GetEngine()->WaitForUpdate(60000)))
                    std::fputs("probe: the update ended before the window\n", stderr);
            return KW::LApplication::CreateMainWindow(kind);
        }
    };

    // The updater with that application, in a child of this process that
    // takes the stop signals as the program does.
    void StartWithLateWindow(std::vector<std::string> arguments)
    {
        arguments.push_back("-DEBUG_CONSOLE");
        arguments.push_back("-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath);
        const std::string errors = temp.Path("stderr.txt");
        const std::map<std::string, std::string> environment = Environment();
        std::string commandLine = "torvex-updater";
        for (const std::string& argument : arguments)
            commandLine += " " + argument;
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0)
                ::dup2(fd, STDERR_FILENO);
            for (const auto& [name, value] : environment)
                ::setenv(name.c_str(), value.c_str(), 1);
            ::unsetenv("WAYLAND_DISPLAY");
            Platform::SignalWatcher::BlockStopSignals();
            int code = 1;
            {
                Platform::SignalWatcher signals([](int signal, int count) {
                    if (count == 1)
                        KW::RequestStop(signal);
                });
                KW::MFCFrameworkApp<KW::LApplication> framework(
                    [](const KW::RCPtr<KW::LControlFactory>& factory, const KW::RCPtr<KW::LStringTable>& table,
                       const KW::WideString& text, const KW::StringArray& list) {
                        return KW::RCPtr<KW::LApplication>(new LateWindowApplication(factory, table, text, list));
                    });
                KW::WideString location;
                location.AssignNarrow(KW_SOURCE_DIR "/resources");
                framework.SetDescriptionLocation(location);
                code = framework.RunEntry(arguments, commandLine);
            }
            std::fflush(nullptr);
            ::_exit(code);
        }
        mUpdater.Adopt(pid, errors);
        mWindow = WaitForWindow(60s);
        ASSERT_NE(mWindow, 0u) << ReadText(errors);
    }
};

// The updater runs in a forked copy that does not exec.
KW_EACH_TEST_IN_ITS_OWN_PROCESS(UpdaterScreenLateWindowTest);

TEST_P(UpdaterScreenLateWindowTest, AnUpdateEndedBeforeTheWindowIsToldAndEveryWayOutEndsTheProgram)
{
    image = SampleImage(1, 1, 16);
    WriteBytes(imagePath, image);
    ASSERT_TRUE(simulator.Start({"--mode", "bootloader"}, 800)) << ReadText(simulator.LogPath());
    StartWithLateWindow({"-START_UPDATE_AUTOMATICALLY"});
    ASSERT_NE(ReadText(temp.Path("stderr.txt")).find("probe: the update ended before the window"), std::string::npos)
        << ReadText(temp.Path("stderr.txt"));
    // The screen logs its refreshes from its first paint on.
    ExpectResetting("done");
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().front().result, kDone) << "the first picture is of the ended update";
    const ScreenLine succeeded = ExpectSucceeded();
    ExpectFlashHoldsTheImage();

    switch (GetParam()) {
    case WayOut::ExitButton:
        Click(succeeded, "buttonExit");
        break;
    case WayOut::CloseBox:
        Close(mUpdater, mWindow);
        break;
    case WayOut::StopSignal:
        mUpdater.Signal(SIGTERM);
        break;
    }
    ProgramResult result;
    ASSERT_TRUE(mUpdater.WaitFor(30s, result)) << "the program did not end\n" << ReadText(temp.Path("stderr.txt"));
    mWindow = 0;
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
}

INSTANTIATE_TEST_SUITE_P(WaysOut, UpdaterScreenLateWindowTest,
                         ::testing::Values(WayOut::ExitButton, WayOut::CloseBox, WayOut::StopSignal),
                         [](const auto& info) {
                             switch (info.param) {
                             case WayOut::ExitButton: return std::string("ExitButton");
                             case WayOut::CloseBox: return std::string("CloseBox");
                             case WayOut::StopSignal: return std::string("StopSignal");
                             }
                             return std::string();
                         });

// A good update whose device stays silent through the whole reset wait,
// then comes back: TRY AGAIN finds it at the new version, and the run's
// exit code is still that of an update that ended done.
TEST_F(UpdaterScreenSelfStartedTest, AGoodUpdateSeenOnlyAfterTryAgainExitsWithZero)
{
    // Back from its restart, the device keeps its answers until released.
    ASSERT_TRUE(simulator.Start({"--mode", "bootloader", "--fault", "hold@version:3-"}, 800))
        << ReadText(simulator.LogPath());
    StartUpdater({"-START_UPDATE_AUTOMATICALLY"});
    ExpectResetting("done");
    const ScreenLine unknown = Expect("unknown", Is(kDone, -1, kUnknown), 60s);
    ASSERT_TRUE(unknown.Shows("buttonReinitialize")) << unknown;
    ExpectFlashHoldsTheImage();
    ASSERT_TRUE(simulator.Release());

    Click(unknown, "buttonReinitialize");
    const ScreenLine updated = Expect("updated", [](const ScreenLine& line) {
        return line.result == kIdle && line.device == kNormalMode && line.Shows("labelDeviceFirmwareVersion");
    });
    ASSERT_TRUE(updated.Shows("buttonExit")) << updated;
    EXPECT_EQ(ExitByButton(updated), 0) << ReadText(temp.Path("stderr.txt"));
}

// A stop signal ends either wait for the device at once: the rescan that
// waits for an answer is cancelled and no further request goes out.
TEST_F(UpdaterScreenTest, AStopSignalEndsTheWaitForUpdateModeAtOnce)
{
    StartDevice({"--fault", "no-answer@version:2-"});
    StartUpdater();
    const ScreenLine ready = Expect("ready", IsReady(kNormalMode));
    Click(ready, "buttonUpdateFirmware");
    Expect("switching", Is(kIdle, kSwitching, kResetting));
    ASSERT_TRUE(simulator.WaitForLog("ports published again: bootloader", 30s)) << ReadText(simulator.LogPath());
    // A rescan waits for the answer that does not come.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return VersionRequests() >= 2; }, 30s,
                                       [] { std::this_thread::sleep_for(50ms); }));
    const std::size_t before = VersionRequests();
    mUpdater.Signal(SIGTERM);
    const ProgramResult result = mUpdater.Wait();
    mWindow = 0;
    EXPECT_EQ(result.exitCode, 128 + SIGTERM) << result.standardError;
    ASSERT_TRUE(simulator.Sync());
    EXPECT_LE(VersionRequests(), before + 1) << "the wait went on after the stop signal";
}

TEST_F(UpdaterScreenTest, AStopSignalEndsTheResetWaitAtOnce)
{
    ASSERT_TRUE(simulator.Start({"--mode", "bootloader", "--fault", "no-answer@version:3-"}, 800))
        << ReadText(simulator.LogPath());
    StartUpdater();
    const ScreenLine ready = Expect("ready", IsReady(kUpdateMode));
    Click(ready, "buttonUpdateFirmware");
    Expect("resetting", Is(kDone, -1, kResetting));
    ASSERT_TRUE(simulator.WaitForLog("ports published again: normal firmware", 30s)) << ReadText(simulator.LogPath());
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return VersionRequests() >= 3; }, 30s,
                                       [] { std::this_thread::sleep_for(50ms); }));
    const std::size_t before = VersionRequests();
    mUpdater.Signal(SIGTERM);
    const ProgramResult result = mUpdater.Wait();
    mWindow = 0;
    EXPECT_EQ(result.exitCode, 0) << "the image was sent whole\n" << result.standardError;
    ASSERT_TRUE(simulator.Sync());
    EXPECT_LE(VersionRequests(), before + 1) << "the wait went on after the stop signal";
    ExpectFlashHoldsTheImage();
}

// How a user tries to leave the window while it waits for the device: its
// close box (the window manager's close), Alt+F4 or EXIT; and a press on
// the other button the wait shows, which is no close but must not do
// nothing without a word either.
enum class LeaveBy { CloseBox, AltF4, Exit, OtherButton };

struct WaitCloseCase {
    const char* name;
    LeaveBy way;
};

void PrintTo(const WaitCloseCase& value, std::ostream* out)
{
    *out << value.name;
}

constexpr char kUpdateModeWaitWords[] = "The window cannot be closed while the device restarts into its bootloader "
                                        "(up to about 10 s). It takes no clicks or keys until then.";
constexpr char kResetWaitWords[] = "The window cannot be closed while the device restarts after the update (up to "
                                   "about 15 s). It takes no clicks or keys until then.";

// Each wait for the device takes a close, tried as the case says, and tells
// why in the status bar; the device holds its answers until the test has
// seen that, so the wait lasts (within its bound) whatever the test's
// pictures take. Released, the device is written and comes back updated;
// the window is still open then, and only EXIT afterwards ends the program.
class WaitCloseTest : public UpdaterScreenTest, public ::testing::WithParamInterface<WaitCloseCase> {
protected:
    void SetUp() override
    {
        UpdaterScreenTest::SetUp();
        // A whole update in each row: a small image.
        image = SampleImage(2, 2, 2000);
        WriteBytes(imagePath, image);
    }

    // Tries to leave the window (or presses the other button) as the case
    // says, the line showing where the buttons stand.
    void TryToLeave(const ScreenLine& line, const std::string& otherButton)
    {
        switch (GetParam().way) {
        case LeaveBy::CloseBox:
            ASSERT_TRUE(TestSupport::SendDeleteWindow(mWindow));
            break;
        case LeaveBy::AltF4:
            RunTool({"xdotool", "windowfocus", "--sync", std::to_string(mWindow)});
            RunTool({"xdotool", "key", "--window", std::to_string(mWindow), "alt+F4"});
            break;
        case LeaveBy::Exit:
            Click(line, "buttonExit");
            break;
        case LeaveBy::OtherButton:
            Click(line, otherButton);
            break;
        }
    }

    // The refusal is told: the words, in lines near 70 characters, and a
    // refresh of the same state that shows the bar between the words and the
    // controls below them.
    void ExpectTold(const std::string& words, int result, int device)
    {
        const bool told = TestSupport::WaitUntil([&] { return StatusBarWords() == words; }, 10s,
                                                 [] { std::this_thread::sleep_for(50ms); });
        EXPECT_TRUE(told) << "the status bar keeps \"" << StatusBarKeeps() << "\"\n"
                          << ReadText(temp.Path("stderr.txt"));
        for (const std::string& line : LoggedLines(StatusBarKeeps()))
            EXPECT_LE(line.size(), 70u) << line;
        const ScreenLine moved = Expect("refused", [&](const ScreenLine& line) {
            return line.result == result && line.device == device && line.Shows("statusBar") &&
                   line.shown.at("statusBar").y != 600;
        });
        if (!moved.Shows("statusBar") || !moved.Shows("labelUpdateProcessInformation"))
            return;
        const Rect bar = moved.shown.at("statusBar");
        const Rect above = moved.shown.at("labelUpdateProcessInformation");
        EXPECT_GE(bar.y, above.y + above.height) << "over the words";
        for (const auto& [name, r] : moved.shown) {
            if (name != "statusBar" && name != "labelUpdateProcessInformation" && r.y >= bar.y) {
                EXPECT_LE(bar.y + bar.height, r.y) << "over " << name;
            }
        }
    }

    // After the outcome, the window takes the pointer again (EXIT shows it
    // hovered), which it does only once everything asked before has been
    // handled: the refused close has not been carried out then.
    void ExpectStillOpenAfter(const ScreenLine& outcome)
    {
        ASSERT_TRUE(outcome.Shows("buttonExit")) << outcome;
        const Rect exit = outcome.shown.at("buttonExit");
        // From elsewhere: the pointer may stand on EXIT already, moved there
        // during the wait, which dropped the motion.
        RunTool({"xdotool", "mousemove", "--window", std::to_string(mWindow), "400", "40"});
        RunTool({"xdotool", "mousemove", "--window", std::to_string(mWindow), std::to_string(exit.x + exit.width / 2),
                 std::to_string(exit.y + exit.height / 2)});
        const bool hovered = TestSupport::WaitUntil(
            [&] {
                const std::string shot = TestSupport::Screenshot(Test(), "exit-hovered", mWindow);
                return !shot.empty() && DifferingPixels(ExpectedPicture(), shot, exit) > 0;
            },
            20s, [] { std::this_thread::sleep_for(100ms); });
        ProgramResult ended;
        ASSERT_FALSE(mUpdater.WaitFor(0ms, ended)) << "the refused close was carried out after the wait: exit "
                                                   << ended.exitCode << "\n" << ended.standardError;
        EXPECT_TRUE(hovered) << "the window did not show EXIT hovered";
        EXPECT_EQ(StatusBarKeeps(), "") << "the words stay after the wait";
    }
};

// During the wait for update mode EXIT is hidden: the other button is DEVICE
// IS READY.
class UpdateModeWaitCloseTest : public WaitCloseTest {};

TEST_P(UpdateModeWaitCloseTest, IsRefusedWithWhyAndForHowLongAndTheDeviceIsThenWritten)
{
    // Back in its bootloader, the device holds its answers until released.
    ASSERT_TRUE(simulator.Start({"--fault", "hold@version:2-"}, 800)) << ReadText(simulator.LogPath());
    StartUpdater();
    const ScreenLine ready = Expect("ready", IsReady(kNormalMode));
    Click(ready, "buttonUpdateFirmware");
    const ScreenLine switching = Expect("switching", Is(kIdle, kSwitching, kResetting));
    ASSERT_TRUE(simulator.WaitForHold()) << ReadText(simulator.LogPath());
    TryToLeave(switching, "buttonManualDeviceReadyForUpdateButton");
    ExpectTold(kUpdateModeWaitWords, kIdle, kSwitching);
    ExpectStillSwitching("the refusal");
    ASSERT_TRUE(simulator.Release());
    Expect("updating", Is(kRunning));
    const ScreenLine succeeded = Expect("succeeded", Is(kDone, kNormalMode, kSucceeded));
    ExpectStillOpenAfter(succeeded);
    ExpectFlashHoldsTheImage();
    EXPECT_EQ(ExitByButton(succeeded), 0);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, UpdateModeWaitCloseTest,
                         ::testing::Values(WaitCloseCase{"CloseBox", LeaveBy::CloseBox},
                                           WaitCloseCase{"AltF4", LeaveBy::AltF4},
                                           WaitCloseCase{"DeviceIsReady", LeaveBy::OtherButton}),
                         [](const auto& info) { return std::string(info.param.name); });

// During the wait for the device's restart after the update, EXIT and RESCAN
// are shown, and neither wears the focus ring: each looks as the ready
// screen's buttons where the window put the focus.
class ResetWaitCloseTest : public WaitCloseTest {};

TEST_P(ResetWaitCloseTest, IsRefusedWithWhyAndForHowLongAndTheOutcomeIsShown)
{
    // Back from the done command, the device holds its answers until
    // released; the scan's two version requests come before.
    ASSERT_TRUE(simulator.Start({"--mode", "bootloader", "--fault", "hold@version:3-"}, 800))
        << ReadText(simulator.LogPath());
    StartUpdater();
    RunTool({"xdotool", "windowfocus", "--sync", std::to_string(mWindow)});
    RunTool({"xdotool", "mousemove", "--window", std::to_string(mWindow), "400", "40"});
    const ScreenLine ready = Expect("ready", IsReady(kUpdateMode));
    const std::string plain = ExpectedPicture();
    Click(ready, "buttonUpdateFirmware");
    RunTool({"xdotool", "mousemove", "--window", std::to_string(mWindow), "400", "40"});
    Expect("updating", Is(kRunning));
    const ScreenLine resetting = Expect("resetting", Is(kDone, -1, kResetting));
    ASSERT_TRUE(simulator.WaitForHold()) << ReadText(simulator.LogPath());
    const std::string waiting = Shot("resetting-held");
    EXPECT_TRUE(resetting.Shows("buttonExit")) << resetting;
    EXPECT_TRUE(resetting.Shows("buttonManualDeviceHasUpdatedRescanButton")) << resetting;
    // The ends of the faces, where no caption reaches.
    const auto ends = [](const Rect& r) {
        return std::vector<Rect>{{r.x, r.y, 14, r.height}, {r.x + r.width - 14, r.y, 14, r.height}};
    };
    if (resetting.Shows("buttonManualDeviceHasUpdatedRescanButton") && ready.Shows("buttonUpdateFirmware")) {
        const Rect rescan = resetting.shown.at("buttonManualDeviceHasUpdatedRescanButton");
        ASSERT_EQ(rescan.x, ready.shown.at("buttonUpdateFirmware").x);
        for (const Rect& end : ends(rescan))
            EXPECT_EQ(DifferingPixels(plain, waiting, end), 0) << "RESCAN wears the focus ring during the wait";
    }
    if (resetting.Shows("buttonExit")) {
        for (const Rect& end : ends(resetting.shown.at("buttonExit")))
            EXPECT_EQ(DifferingPixels(plain, waiting, end), 0) << "EXIT wears the focus ring during the wait";
    }

    TryToLeave(resetting, "buttonManualDeviceHasUpdatedRescanButton");
    ExpectTold(kResetWaitWords, kDone, resetting.device);
    for (const ScreenLine& line : Lines())
        EXPECT_FALSE(line.Succeeded() || line.Says(kUnknown)) << "the wait ended before the release: " << line;
    ASSERT_TRUE(simulator.Release());
    const ScreenLine succeeded = Expect("succeeded", Is(kDone, kNormalMode, kSucceeded));
    ExpectStillOpenAfter(succeeded);
    ExpectFlashHoldsTheImage();
    EXPECT_EQ(ExitByButton(succeeded), 0);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, ResetWaitCloseTest,
                         ::testing::Values(WaitCloseCase{"CloseBox", LeaveBy::CloseBox},
                                           WaitCloseCase{"AltF4", LeaveBy::AltF4},
                                           WaitCloseCase{"Exit", LeaveBy::Exit},
                                           WaitCloseCase{"Rescan", LeaveBy::OtherButton}),
                         [](const auto& info) { return std::string(info.param.name); });

// A press that another X client sends to the window (XSendEvent, stamped 0,
// as `xdotool click --window` sends it) 100 ms after a real click on SCAN
// FOR DEVICE that finds the device lands on UPDATE FIRMWARE as it appears,
// and says nothing of when it was made: it counts from when it was read, and
// the button ignores it. A deliberate click a second later updates. The
// device is judged after the window has shown EXIT hovered; a machine so
// slow that the sent press reached SCAN FOR DEVICE still (a second scan)
// tries again.
TEST_F(UpdaterScreenTest, APressAnotherClientSentJustAfterAClickThatFoundTheDeviceSendsItNothing)
{
    // A whole update at the end: a small image.
    image = SampleImage(2, 2, 2000);
    WriteBytes(imagePath, image);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const std::string row = std::to_string(attempt) + "-";
        simulator.Stop();
        StartUpdater();
        const ScreenLine noDevice = Expect(row + "no-device", IsScanOffered());
        ASSERT_TRUE(simulator.Start({"--version", kImageVersion}, 800)) << ReadText(simulator.LogPath());
        const std::size_t scans = VersionRequests();
        const std::size_t commands = ReceivedCommands(ReadText(simulator.LogPath())).size();
        Click(noDevice, "buttonScanForDevice");
        std::this_thread::sleep_for(100ms);
        // The pointer still stands where the click was.
        const ToolResult sent = RunTool({"xdotool", "click", "--window", std::to_string(mWindow), "1"});
        ASSERT_EQ(sent.exitCode, 0) << sent.output;
        const ScreenLine found = Expect(row + "found", IsReady(kNormalMode));
        WaitForInputHandled(found, ExpectedPicture(), row + "sent-press-handled");
        ASSERT_TRUE(simulator.Sync());
        EXPECT_EQ(EnterRequests(), 0u) << "the device was asked to enter update mode\n"
                                       << ReadText(temp.Path("stderr.txt"));
        EXPECT_EQ(ReceivedCommands(ReadText(simulator.LogPath())).size(), commands)
            << "the device was sent bootloader commands";
        if (HasFailure())
            return;
        if (VersionRequests() - scans != 1) {
            std::printf("the sent press fell on SCAN FOR DEVICE: tried again\n");
            mUpdater.Signal(SIGKILL);
            mUpdater.Wait();
            mWindow = 0;
            continue;
        }
        const ScreenLine last = Lines().back();
        EXPECT_TRUE(last.result == kIdle && last.device == kNormalMode && last.Shows("buttonUpdateFirmware"))
            << last;

        std::this_thread::sleep_until(found.read + 1s);
        Click(found, "buttonUpdateFirmware");
        Expect(row + "switching", Is(kIdle, kSwitching));
        const ScreenLine succeeded = Expect(row + "succeeded", Is(kDone, kNormalMode, kSucceeded), 60s);
        ExpectFlashHoldsTheImage();
        ASSERT_TRUE(simulator.Sync());
        EXPECT_EQ(EnterRequests(), 1u);
        EXPECT_EQ(ExitByButton(succeeded), 0);
        return;
    }
    ADD_FAILURE() << "the sent press never reached UPDATE FIRMWARE";
}

} // namespace
