// Time to the first frame: from starting a program to the moment its window
// shows the updater's background colour on the X server. Under an X server
// of its own, in one run, alternately:
//  (a) torvex-updater without a device, with folders of its own each time;
//  (b) the floor, bench_FirstPaintMinimal: SDL2, cairo and pango showing the
//      same colour and one text line in a window of the same size;
//  (c) torvex-updater with a simulated device in its bootloader on its ports
//      (torvex-sim --mode bootloader, started before and not timed).
// Each program is started once untimed, then 10 times timed; prints the
// medians, (a)/(b) and (c)/(a), each of which must be at most 1.5 (a device
// in its bootloader must not hold the window back): the program exits
// non-zero when the ratio of the medians misses its limit.
//
// Then the wait for update mode: torvex-updater with an image, against a
// device in normal mode that restarts in 3 s; UPDATE FIRMWARE is clicked and
// the window is sent a _NET_WM_PING every 200 ms through the wait
// (x11-ping); prints the slowest answer (the goal is under 100 ms).
//
// The screen is read from the X server (one pixel of the root window near
// two opposite corners of the centred window) every half millisecond.

#include "Limits.h"
#include "tests/Support/TempFolder.h"
#include "tests/Support/StartProgram.h"
#include "tests/Support/XvfbDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned long kBackground = 0x1F2B38;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 630;
constexpr int kTimedRuns = 10;
constexpr double kBootloaderRatioLimit = 1.5;

std::string BinFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

class ScreenReader {
public:
    explicit ScreenReader(const std::string& name) : mDisplay(XOpenDisplay(name.c_str())) {}
    ~ScreenReader()
    {
        if (mDisplay != nullptr)
            XCloseDisplay(mDisplay);
    }
    bool IsOpen() const { return mDisplay != nullptr; }

    unsigned long Pixel(int x, int y)
    {
        XImage* image = XGetImage(mDisplay, DefaultRootWindow(mDisplay), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return ~0ul;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }
    // Both corners of the centred window show the background.
    bool ShowsTheWindow()
    {
        const int left = (kScreenWidth - kWindowWidth) / 2;
        const int top = (kScreenHeight - kWindowHeight) / 2;
        return Pixel(left + 5, top + 5) == kBackground &&
               Pixel(left + kWindowWidth - 6, top + kWindowHeight - 6) == kBackground;
    }

private:
    Display* mDisplay;
};

pid_t Spawn(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& extra,
            const std::string& output = "/dev/null")
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        if (extra.count(name) == 0 && name != "WAYLAND_DISPLAY")
            environment.push_back(text);
    }
    for (const auto& [name, value] : extra)
        environment.push_back(name + "=" + value);
    TestSupport::ProgramLaunch launch;
    launch.arguments = arguments;
    launch.output = output;
    launch.environment = &environment;
    pid_t pid = 0;
    TestSupport::StartProgram(launch, pid);
    return pid;
}

// SIGTERM, then SIGKILL after 2 s: a signal that lands while SDL is
// between polling its queue and sleeping is never seen by the floor
// program, which would otherwise hold the whole run.
void Stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return;
        if (Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Milliseconds from the start to the first frame; negative when none came
// within 20 s.
double TimeFirstFrame(ScreenReader& screen, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment)
{
    // The previous window is gone first.
    const auto clear = Clock::now() + std::chrono::seconds(5);
    while (screen.ShowsTheWindow() && Clock::now() < clear)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn(arguments, environment);
    if (pid == 0)
        return -1;
    double elapsed = -1;
    while (Clock::now() - start < std::chrono::seconds(20)) {
        if (screen.ShowsTheWindow()) {
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    Stop(pid);
    return elapsed;
}

// Runs a program to its end; its exit code and standard output.
int RunToEnd(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
             const std::string& outputFile, std::string& output)
{
    const pid_t pid = Spawn(arguments, environment, outputFile);
    if (pid == 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    output.clear();
    if (FILE* file = std::fopen(outputFile.c_str(), "r")) {
        char buffer[4096];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            output.append(buffer, read);
        std::fclose(file);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitForFile(const std::string& path, std::chrono::seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!std::filesystem::exists(path)) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

int main()
{
    TestSupport::XvfbDisplay display(kScreenWidth, kScreenHeight);
    if (!display.IsRunning()) {
        std::fprintf(stderr, "bench_FirstPaint: Xvfb did not start\n");
        return 1;
    }
    ScreenReader screen(display.Name());
    if (!screen.IsOpen()) {
        std::fprintf(stderr, "bench_FirstPaint: cannot open %s\n", display.Name().c_str());
        return 1;
    }
    const std::string bin = BinFolder();
    const TestSupport::TempFolder made("first-paint");
    if (made.Path().empty())
        return 1;
    const std::string folder = made.Path();

    int run = 0;
    const auto environmentOf = [&](const std::string& base) {
        std::filesystem::create_directories(base + "/ports");
        std::filesystem::create_directories(base + "/runtime");
        ::chmod((base + "/ports").c_str(), 0700);
        ::chmod((base + "/runtime").c_str(), 0700);
        return std::map<std::string, std::string>{{"DISPLAY", display.Name()},
                                                  {"LC_ALL", "C.UTF-8"},
                                                  {"KW_VIRTUAL_MIDI_DIR", base + "/ports"},
                                                  {"XDG_RUNTIME_DIR", base + "/runtime"},
                                                  {"KW_INSTANCE_DIR", base + "/runtime"},
                                                  {"XDG_CONFIG_HOME", base + "/config"},
                                                  {"XDG_DATA_HOME", base + "/data"}};
    };
    // A simulated device on the ports of base, once it has published them;
    // 0 when it did not start.
    const auto startDevice = [&](const std::string& base, std::vector<std::string> options) {
        const std::string ready = base + "/sim.ready";
        std::vector<std::string> arguments = {bin + "/torvex-sim", "--folder", base + "/ports", "--ready-file", ready};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const pid_t pid = Spawn(arguments, {});
        if (pid != 0 && !WaitForFile(ready, std::chrono::seconds(10))) {
            Stop(pid);
            return pid_t{0};
        }
        return pid;
    };
    const auto updater = [&] {
        // Folders of its own each time: no saved placement, no lock left.
        const std::string base = folder + "/" + std::to_string(run++);
        return TimeFirstFrame(screen, {bin + "/torvex-updater"}, environmentOf(base));
    };
    const auto withBootloader = [&] {
        const std::string base = folder + "/" + std::to_string(run++);
        const std::map<std::string, std::string> environment = environmentOf(base);
        const pid_t device = startDevice(base, {"--mode", "bootloader"});
        if (device == 0)
            return -1.0;
        const double elapsed = TimeFirstFrame(screen, {bin + "/torvex-updater"}, environment);
        Stop(device);
        return elapsed;
    };
    const auto minimal = [&] {
        return TimeFirstFrame(screen, {bin + "/bench_FirstPaintMinimal"},
                              {{"DISPLAY", display.Name()}, {"LC_ALL", "C.UTF-8"}});
    };

    if (updater() < 0 || minimal() < 0 || withBootloader() < 0) {
        std::fprintf(stderr, "bench_FirstPaint: a program showed no frame within 20 s\n");
        return 1;
    }
    std::vector<double> updaterTimes, minimalTimes, bootloaderTimes;
    for (int i = 0; i < kTimedRuns; ++i) {
        updaterTimes.push_back(updater());
        minimalTimes.push_back(minimal());
        bootloaderTimes.push_back(withBootloader());
    }
    if (*std::min_element(updaterTimes.begin(), updaterTimes.end()) < 0 ||
        *std::min_element(minimalTimes.begin(), minimalTimes.end()) < 0 ||
        *std::min_element(bootloaderTimes.begin(), bootloaderTimes.end()) < 0) {
        std::fprintf(stderr, "bench_FirstPaint: a timed run showed no frame\n");
        return 1;
    }
    const double a = BenchLimits::Median(updaterTimes);
    const double b = BenchLimits::Median(minimalTimes);
    const double c = BenchLimits::Median(bootloaderTimes);
    std::printf("first frame, median of %d starts:\n", kTimedRuns);
    std::printf("  torvex-updater                      %8.1f ms\n", a);
    std::printf("  SDL2 + cairo + pango                %8.1f ms\n", b);
    std::printf("  ratio                               %8.2f\n", a / b);
    std::printf("  torvex-updater, device in bootloader %7.1f ms\n", c);
    std::printf("  ratio to no device                  %8.2f (limit %.2f)\n", c / a, kBootloaderRatioLimit);
    std::fflush(stdout);

    // The wait for update mode, pinged as a desktop does.
    int pingResult = 1;
    {
        const std::string base = folder + "/ping";
        const std::map<std::string, std::string> environment = environmentOf(base);
        const std::string image = base + "/UpdateImage.kfw";
        std::string output;
        const pid_t device = startDevice(base, {"--reboot-ms", "3000"});
        if (device != 0 && RunToEnd({bin + "/kfw-image", "write", image}, {}, base + "/out.txt", output) == 0) {
            const pid_t program = Spawn({bin + "/torvex-updater", "-ABSOLUTE_FIRMWARE_FILE_PATH=" + image}, environment);
            // The window, once it shows the device ready.
            std::string window;
            const auto deadline = Clock::now() + std::chrono::seconds(30);
            while (window.empty() && Clock::now() < deadline) {
                if (RunToEnd({"/usr/bin/xdotool", "search", "--onlyvisible", "--class", "Vantor"}, environment,
                             base + "/out.txt", output) == 0)
                    window = output.substr(0, output.find('\n'));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            // The start-up scan has shown UPDATE FIRMWARE in the middle of
            // the button row by the time the window is mapped and painted.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (!window.empty() &&
                RunToEnd({"/usr/bin/xdotool", "mousemove", "--window", window, "400", "562", "click", "1"}, environment,
                         base + "/out.txt", output) == 0) {
                // 30 pings, 6 s: the device restarts for 3 s, the wait
                // follows it, and the update begins.
                const int pinged = RunToEnd({bin + "/x11-ping", window, "20000", "200", "30"}, environment,
                                            base + "/ping.txt", output);
                const std::size_t at = output.rfind("slowest ");
                if (at != std::string::npos) {
                    const double slowest = std::atof(output.c_str() + at + 8);
                    std::printf("  slowest ping answer during the wait for update mode: %.0f ms (goal under 100 ms)%s\n",
                                slowest, pinged == 0 ? "" : ", some unanswered within 20 s");
                    pingResult = 0;
                }
            }
            if (program != 0)
                Stop(program);
        }
        if (device != 0)
            Stop(device);
        if (pingResult != 0)
            std::fprintf(stderr, "bench_FirstPaint: the ping run did not come about\n");
    }
    BenchLimits::Require("first frame of torvex-updater against SDL2 + cairo + pango (ratio of the medians)", {a / b},
                         BenchLimits::Bound::AtMost, 1.5);
    BenchLimits::Require("first frame with a device in its bootloader against none (ratio of the medians)", {c / a},
                         BenchLimits::Bound::AtMost, kBootloaderRatioLimit);
    const int limits = BenchLimits::Report();
    return limits != 0 ? limits : pingResult;
}
