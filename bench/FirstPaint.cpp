// Time to the first frame: from starting a program to the moment its window
// shows the updater's background colour on the X server. Under an X server
// of its own, in one run, alternately:
//  (a) torvex-updater without a device, with folders of its own each time;
//  (b) the floor, bench_FirstPaintMinimal: SDL2, cairo and pango showing the
//      same colour and one text line in a window of the same size.
// Each program is started once untimed, then 10 times timed; prints both
// medians and (a)/(b), which must be at most 1.5: the program exits
// non-zero when the ratio of the medians misses it.
//
// The screen is read from the X server (one pixel of the root window near
// two opposite corners of the centred window) every half millisecond.

#include "Limits.h"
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
#include <spawn.h>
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

pid_t Spawn(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& extra)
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
    std::vector<char*> argv;
    std::vector<std::string> args = arguments;
    for (std::string& argument : args)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = 0;
    posix_spawn_file_actions_destroy(&actions);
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
    char pattern[] = "/tmp/first-paint-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;

    int run = 0;
    const auto updater = [&] {
        // Folders of its own each time: no saved placement, no lock left.
        const std::string base = folder + "/" + std::to_string(run++);
        std::filesystem::create_directories(base + "/ports");
        std::filesystem::create_directories(base + "/runtime");
        ::chmod((base + "/runtime").c_str(), 0700);
        return TimeFirstFrame(screen, {bin + "/torvex-updater"},
                              {{"DISPLAY", display.Name()},
                               {"LC_ALL", "C.UTF-8"},
                               {"KW_VIRTUAL_MIDI_DIR", base + "/ports"},
                               {"XDG_RUNTIME_DIR", base + "/runtime"},
                               {"XDG_CONFIG_HOME", base + "/config"},
                               {"XDG_DATA_HOME", base + "/data"}});
    };
    const auto minimal = [&] {
        return TimeFirstFrame(screen, {bin + "/bench_FirstPaintMinimal"},
                              {{"DISPLAY", display.Name()}, {"LC_ALL", "C.UTF-8"}});
    };

    if (updater() < 0 || minimal() < 0) {
        std::fprintf(stderr, "bench_FirstPaint: a program showed no frame within 20 s\n");
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::vector<double> updaterTimes, minimalTimes;
    for (int i = 0; i < kTimedRuns; ++i) {
        updaterTimes.push_back(updater());
        minimalTimes.push_back(minimal());
    }
    std::filesystem::remove_all(folder);
    if (*std::min_element(updaterTimes.begin(), updaterTimes.end()) < 0 ||
        *std::min_element(minimalTimes.begin(), minimalTimes.end()) < 0) {
        std::fprintf(stderr, "bench_FirstPaint: a timed run showed no frame\n");
        return 1;
    }
    const double a = BenchLimits::Median(updaterTimes);
    const double b = BenchLimits::Median(minimalTimes);
    std::printf("first frame, median of %d starts:\n", kTimedRuns);
    std::printf("  torvex-updater           %8.1f ms\n", a);
    std::printf("  SDL2 + cairo + pango     %8.1f ms\n", b);
    std::printf("  ratio                    %8.2f\n", a / b);
    BenchLimits::Require("first frame of torvex-updater against SDL2 + cairo + pango (ratio of the medians)", {a / b},
                         BenchLimits::Bound::AtMost, 1.5);
    return BenchLimits::Report();
}
