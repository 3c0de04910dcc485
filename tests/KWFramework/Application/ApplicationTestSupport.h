/*
 * Gives tests a headless application class and a fixture that points the process environment at a
 * temporary folder. A fixture built on it calls this SetUp before it creates the application and
 * this TearDown after the application is gone, because settings files are opened and written below
 * the folders named in the environment.
 */
#pragma once

// An application object over the framework's application base, for tests
// of start-up that need neither the update engine nor a window, with its own
// settings folders and a clock the test sets.

#include "KWFramework/Application/LApplicationBase.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace AppTest {

class TestApplication : public KW::LApplicationBase<TestApplication> {
public:
    explicit TestApplication(const KW::RCPtr<KW::LControlFactory>& factory)
        : KW::LApplicationBase<TestApplication>(factory, KW::LControlFactory::GetBuiltInStringTable(), u"test")
    {
        // Called in the body because by then now is 0 and a virtual GetTimeMs call reaches this
        // class; during the base constructor neither holds.
        RestartElapsedSeconds();
    }

    KW::WideString GetSkinVersion() override { return u"1_0_0"; }
    KW::WideString GetMainControlName() override { return u"mainControl"; }
    KW::KWRESULT CreateMainWindow(std::int32_t) override { return KW::KW_E_QUIT; }
    std::uint32_t GetTimeMs() override { return now; }

    // Moves only when a test assigns it, and being unsigned it wraps from 0xFFFFFFFF to 0.
    std::uint32_t now = 0;
};

// Private configuration and data folders for the length of a test.
class PrivateFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = TestSupport::MakeTempFolder("kwapp");
        // Stops before any variable is changed: with an empty root the paths below would start at
        // the top of the file system.
        ASSERT_FALSE(root.empty());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* value = std::getenv(name);
            // nullopt keeps an unset variable apart from an empty one, so that TearDown can unset
            // it again.
            mSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        std::filesystem::create_directories(root + "/runtime");
        // The XDG rules want a runtime folder that its owner alone can use, so whatever the umask
        // left is replaced.
        std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
    }

    void TearDown() override
    {
        for (const auto& [name, value] : mSaved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::string UserSettingsPath() const { return root + "/config/Vantor/TORVEX Updater/UserSettings.ini"; }

    std::string root;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};

} // namespace AppTest
