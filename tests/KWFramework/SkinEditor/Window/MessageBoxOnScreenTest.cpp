// Message boxes as a designer meets them, on an X server of the test's own
// the size of a small laptop screen (1024 x 768): each case shows its box
// in a child process, as the program would, and the test reads the box's
// window back from the server, keeps a picture of the screen and answers
// the box with the Return key. A box must lie wholly on the screen.
// Another box is another BoxCase in the list at the end: how to bring it
// up in the child, its title, and the child's exit code after Return.

#include "KWFramework/Application/MFCFrameworkApp.h"
#include "Panel/UI/LApplication.h"
#include "Support/GuiTestSupport.h"
#include "Support/StartProgram.h"
#include "Support/TempFolder.h"
#include "Support/XvfbDisplay.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace BoxesOnScreen {

using namespace std::chrono_literals;
using TestSupport::RunTool;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// A designer's skin folder deep in long folder names, as a project kept in
// a documents folder gets: a copy of the editor tests' description.
const char* const kDeepFolders = "Documents/Skin Projects For The Updater Of The Year/"
                                 "spring-release-candidate-with-the-new-dark-look/"
                                 "working copy of the designer's skin folder";

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Marks every entry of that control skin, in the skins and in the control
// skins' children, as kept in a file of its own.
void MarkExternal(nlohmann::json& node, const std::string& className, const std::string& skinName)
{
    if (node.is_object()) {
        if (node.value("class", "") == className && node.value("skin", "") == skinName && node.contains("name"))
            node["storage"] = "external";
        for (auto& [key, value] : node.items())
            MarkExternal(value, className, skinName);
    } else if (node.is_array()) {
        for (nlohmann::json& element : node)
            MarkExternal(element, className, skinName);
    }
}

// One window of the server's root: its id, title and place.
struct XWindow {
    std::string id;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The first mapped top-level window of that title, or an empty id.
XWindow FindWindow(const std::string& title)
{
    XWindow found;
    const std::string tree = RunTool({"xwininfo", "-root", "-children", "-int"}).output;
    const std::string quoted = " \"" + title + "\": ";
    for (std::size_t at = tree.find(quoted); at != std::string::npos; at = tree.find(quoted, at + 1)) {
        const std::size_t start = tree.rfind('\n', at) + 1;
        const std::string id = tree.substr(start, at - start);
        const std::string info = RunTool({"xwininfo", "-id", id}).output;
        if (info.find("Map State: IsViewable") == std::string::npos)
            continue;
        const auto number = [&info](const char* label) {
            std::smatch match;
            const std::regex pattern(std::string(label) + ":\\s+(-?[0-9]+)");
            return std::regex_search(info, match, pattern) ? std::stoi(match[1]) : 0;
        };
        found.id = std::to_string(std::stoull(id));
        found.x = number("Absolute upper-left X");
        found.y = number("Absolute upper-left Y");
        found.width = number("Width");
        found.height = number("Height");
        break;
    }
    return found;
}

// What a case's child is given: the designer's skin folder, and a folder of
// the child's own for its configuration and runtime files.
struct ChildFolders {
    std::string skins;
    std::string home;
};

// A box to bring up: the child's work until it shows the box (it may end
// the process's work after the box, and returns the exit code), the box's
// title, the exit code after Return, and what standard error must hold.
struct BoxCase {
    const char* name;
    std::function<void(const ChildFolders&)> prepare; // in the test, before the child starts
    std::function<int(const ChildFolders&)> show;     // in the child
    const char* caption;
    int exitCode;
    std::vector<std::string> standardError;
};

void PrintTo(const BoxCase& box, std::ostream* os)
{
    *os << box.name;
}

// The updater's start-up on the designer's folder, in which the main panel's
// skin is kept in a file of its own and that file is cut off halfway.
BoxCase StartupBoxForACutOffControlSkin()
{
    BoxCase box;
    box.name = "StartUpBoxForACutOffSkinFile";
    box.prepare = [](const ChildFolders& folders) {
        namespace fs = std::filesystem;
        const fs::path fixture = fs::path(KW_SOURCE_DIR) / "tests/KWFramework/SkinEditor/fixture";
        for (const char* folder : {"AppSkins", "Images"})
            fs::copy(fixture / folder, fs::path(folders.skins) / folder, fs::copy_options::recursive);
        const std::string descriptionPath = folders.skins + "/AppSkins/Application.dsc";
        nlohmann::json description = nlohmann::json::parse(ReadText(descriptionPath));
        nlohmann::json& controls = description["controls"];
        nlohmann::json skin;
        for (auto element = controls.begin(); element != controls.end(); ++element) {
            if ((*element)["class"] == "Framework.Panel" && (*element)["skin"] == "Fixture.Main") {
                skin = *element;
                controls.erase(element);
                break;
            }
        }
        ASSERT_FALSE(skin.is_null()) << "the fixture has no Framework.Panel/Fixture.Main";
        MarkExternal(description, "Framework.Panel", "Fixture.Main");
        WriteText(descriptionPath, description.dump(2));
        fs::create_directories(folders.skins + "/AppSkins/Framework.Panel");
        const std::string file = skin.dump(2);
        WriteText(folders.skins + "/AppSkins/Framework.Panel/Fixture.Main.skn", file.substr(0, file.size() / 2));
    };
    box.show = [](const ChildFolders& folders) {
        KW::MFCFrameworkApp<KW::LApplication> framework;
        KW::WideString location;
        location.AssignNarrow(folders.skins.c_str());
        framework.SetDescriptionLocation(location);
        return framework.RunEntry({}, "torvex-updater");
    };
    box.caption = "Error";
    box.exitCode = 7;
    box.standardError = {"start-up failed", "KWRESULT = 80004005", "Fixture.Main"};
    return box;
}

class MessageBoxOnScreen : public ::testing::TestWithParam<BoxCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.IsRunning()) << "Xvfb did not start (scripts/setup installs it)";
        root = TestSupport::MakeTempFolder("kw-boxes");
        ASSERT_FALSE(root.empty());
        folders.skins = root + "/" + kDeepFolders;
        folders.home = root + "/home";
        std::filesystem::create_directories(folders.skins);
        std::filesystem::create_directories(folders.home + "/runtime");
        std::filesystem::permissions(folders.home + "/runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }

    void TearDown() override
    {
        if (child > 0) {
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Runs the case's work in a child process, its standard error kept in
    // a file of the test.
    void StartChild(const BoxCase& box)
    {
        std::fflush(nullptr);
        child = ::fork();
        if (child != 0)
            return;
        const int fd = ::open(ErrorsPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0)
            ::dup2(fd, STDERR_FILENO);
        const std::string runtime = folders.home + "/runtime";
        ::setenv("XDG_CONFIG_HOME", (folders.home + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folders.home + "/data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("KW_INSTANCE_DIR", runtime.c_str(), 1);
        ::setenv("KW_VIRTUAL_MIDI_DIR", (folders.home + "/ports").c_str(), 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        const int code = box.show(folders);
        std::fflush(nullptr);
        ::_exit(code);
    }

    std::string ErrorsPath() const { return root + "/stderr.txt"; }

    // The child's exit code once it has ended, or -1 when it runs on.
    int Ended(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        do {
            if (::waitpid(child, &status, WNOHANG) == child) {
                child = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return -1;
    }

    TestSupport::XvfbDisplay display{kScreenWidth, kScreenHeight};
    std::string root;
    ChildFolders folders;
    pid_t child = 0;
};

TEST_P(MessageBoxOnScreen, LiesWhollyOnTheScreen)
{
    const BoxCase& box = GetParam();
    const std::string test = std::string("MessageBoxOnScreen.") + box.name;
    box.prepare(folders);
    if (HasFatalFailure())
        return;
    StartChild(box);
    ASSERT_GT(child, 0);

    XWindow window;
    const bool shown = TestSupport::WaitUntil(
        [&] {
            window = FindWindow(box.caption);
            return !window.id.empty() || Ended(0ms) >= 0;
        },
        60s, [] { std::this_thread::sleep_for(50ms); });
    ASSERT_TRUE(shown && !window.id.empty()) << "no box \"" << box.caption << "\"\n" << ReadText(ErrorsPath());
    // The box is drawn once it has text on it.
    std::string picture;
    EXPECT_TRUE(TestSupport::WaitUntil(
        [&] {
            picture = TestSupport::Screenshot(test, "box", std::stoull(window.id));
            return !picture.empty() &&
                   TestSupport::PixelsDarkerThan(picture, 96, 0, 0, std::min(window.width, kScreenWidth),
                                                 std::min(window.height, kScreenHeight)) > 0;
        },
        30s, [] { std::this_thread::sleep_for(100ms); }))
        << "the box shows no text";
    EXPECT_FALSE(TestSupport::Screenshot(test, "screen").empty());

    EXPECT_LE(window.width, kScreenWidth) << "the box is wider than the screen";
    EXPECT_LE(window.height, kScreenHeight) << "the box is taller than the screen";
    EXPECT_GE(window.x, 0) << "the box starts left of the screen";
    EXPECT_GE(window.y, 0) << "the box starts above the screen";
    EXPECT_LE(window.x + window.width, kScreenWidth) << "the box reaches past the screen's right edge";
    EXPECT_LE(window.y + window.height, kScreenHeight) << "the box reaches past the screen's bottom";

    RunTool({"xdotool", "windowfocus", "--sync", window.id});
    RunTool({"xdotool", "key", "--window", window.id, "Return"});
    EXPECT_EQ(Ended(30s), box.exitCode) << ReadText(ErrorsPath());
    const std::string errors = ReadText(ErrorsPath());
    for (const std::string& text : box.standardError)
        EXPECT_NE(errors.find(text), std::string::npos) << text << " on standard error:\n" << errors;
}

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxOnScreen, ::testing::Values(StartupBoxForACutOffControlSkin()),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

} // namespace BoxesOnScreen
