// Start-up in process, on descriptions written by each test into its own
// folder, without a display and with an empty virtual MIDI folder (no
// device), so every run is quick and no box waits for anyone.

#include "KWFramework/Application/MFCFrameworkApp.h"
#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/System/DebugLog.h"
#include "KWFramework/Application/ModifierFlags.h"
#include "KWFramework/Utilities/Storage/LIniFileManager.h"
#include "Panel/Engine/StandInEngine.h"
#include "Panel/UI/LApplication.h"
#include "Platform/System/InstanceLock.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "Support/OtherUser.h"
#include "Support/OwnProcess.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace KW;

// The characters are copied into the std::string within the statement, so the result doesn't
// depend on the object ToNarrow() returns. Checks can then compare it and print it as ordinary
// text.
std::string Narrow(const WideString& text)
{
    return std::string(text.ToNarrow().GetText());
}

// One skin of a description: its name and, optionally, string-table entries.
std::string SkinJson(const std::string& name, const std::string& stringTable = "")
{
    // The name goes into the JSON as it stands, without escaping, so it must hold no quote or
    // backslash. The string table is pasted in the same way and must be a complete JSON value.
    std::string skin = R"({"name": ")" + name + R"(",)";
    // With no table the key is left out altogether: writing it with nothing behind it would give
    // "stringTable": , which is not JSON.
    if (!stringTable.empty())
        skin += R"("stringTable": )" + stringTable + ",";
    // Relative offsets are zero and the minimum and maximum equal the size, so the control is
    // fixed at 800 by 630. UnreadSkinFileTest searches for the exact text "skin": "Main", in here
    // and inserts behind it; a change of spacing has to be made there too.
    skin += R"("subControls": [{"name": "mainControl", "class": "Tidewell.MainControl", "skin": "Main",
        "layout": {"clip": true, "zOrder": 0, "lOrder": 0, "tabStop": 0, "visible": true,
          "xPlacement": {"position": {"anchor": 0.0, "docked": false, "reference": "parent", "relOffset": 0.0, "absOffset": 0},
            "size": {"reference": "parent", "relOffset": 0.0, "absOffset": 800},
            "minSize": {"reference": "self", "relOffset": 0.0, "absOffset": 800},
            "maxSize": {"reference": "self", "relOffset": 0.0, "absOffset": 800}},
          "yPlacement": {"position": {"anchor": 0.0, "docked": false, "reference": "parent", "relOffset": 0.0, "absOffset": 0},
            "size": {"reference": "parent", "relOffset": 0.0, "absOffset": 630},
            "minSize": {"reference": "self", "relOffset": 0.0, "absOffset": 630},
            "maxSize": {"reference": "self", "relOffset": 0.0, "absOffset": 630}}}}]})";
    return skin;
}

// Wraps finished skin objects into a whole description. The order of the skins is the order of the
// indexes the skin tests store and expect, the first one being 0.
std::string DescriptionJson(const std::vector<std::string>& skins)
{
    // The comma goes in front of a skin only once something stands before it: two skins A and B
    // give A,B, and an empty list gives "skins": [], which is still valid JSON.
    std::string joined;
    for (const std::string& skin : skins)
        joined += (joined.empty() ? "" : ",") + skin;
    // The entry under "controls" is the description's own copy of the main control's skin.
    // UnreadSkinFileTest erases it by its exact text, so both have to change together.
    return R"({"version": 2, "name": "Fixture", "locales": [9], "colorizers": [], "parts": [], "looks": [],
        "controls": [{"class": "Tidewell.MainControl", "skin": "Main", "lookList": []}],
        "skins": [)" + joined + "]}";
}

// What the application saw when start-up went on to the main window.
struct Seen {
    // Set by the test: SetSkin throws this text.
    std::string setSkinThrows;
    // Set on entry to CreateMainWindow, before the base class tries to open anything, so it is
    // true even where the window then fails for want of a display.
    bool reachedWindow = false;
    // Starts at a value that no test expects, so a start that never reached the window cannot pass
    // for one that chose skin 0.
    std::int32_t skinIndex = -2;
    // Name of the notification that the hot key map holds for Alt+F4 at the moment the window is
    // asked for.
    std::string altF4;
};

// Steps into two points of start-up and notes what it finds in the test's Seen. The application is
// made inside the framework object and the test never holds it, so the results have to leave
// through that reference.
class RecordingApplication : public LApplication {
public:
    // Only a reference to seen is kept, so the Seen must outlive the application; the fixture's
    // member does.
    RecordingApplication(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& table,
                         const WideString& commandLine, const StringArray& arguments, Seen& seen,
                         ProcessorFactory processorFactory)
        : LApplication(factory, table, commandLine, arguments, std::move(processorFactory)), mSeen(seen)
    {
    }

    // A failure inside the framework's start-up steps, when a test asks for one.
    KWRESULT SetSkin(std::int32_t skinIndex) override
    {
        // The throw replaces the base call, so it tests the way an exception takes out of the
        // start-up steps, not the way of a failed KWRESULT.
        if (!mSeen.setSkinThrows.empty())
            throw std::runtime_error(mSeen.setSkinThrows);
        return LApplication::SetSkin(skinIndex);
    }

    KWRESULT CreateMainWindow(std::int32_t kind) override
    {
        // Everything is noted before the base call: without a display that call fails, and the
        // start ends there.
        mSeen.reachedWindow = true;
        mSeen.skinIndex = GetControlFactory()->GetCurrentSkinIndex();
        // 0x73 is the virtual key code of F4. The lookup is made this late so that it sees both
        // the default binding and what the skin's string table binds.
        mSeen.altF4 = Narrow(GetGlobalHotKeyManager()->GetHotKeyMap().FindByKeyCode(
            KeyCode::FromKeyMessage(0x73, true, false, ModifierFlags::kAlt)));
        return LApplication::CreateMainWindow(kind);
    }

private:
    Seen& mSeen;
};

// Gives each test a folder of its own and points the environment at it. The usual order is to
// write a description, set seen or processorFactory where needed, call Start(), then read its exit
// code, seen and standardError. A test may start more than once; settings and files stay between
// its starts.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = TestSupport::MakeTempFolder("kwstart");
        // With an empty root the paths below would become "/runtime" or "/description" at the top
        // of the file system, so set-up stops here and the test body doesn't run.
        ASSERT_FALSE(root.empty());
        // TearDown puts back just the variables in this list. One that is set or unset below must
        // be named here too, or its changed value would outlast the test.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY",
                                 "KW_VIRTUAL_MIDI_DIR", "KW_INSTANCE_DIR"}) {
            const char* value = std::getenv(name);
            // The value is copied because a later setenv may invalidate the pointer from getenv.
            // An unset variable is kept as nullopt, which differs from one set to an empty text.
            mSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        std::filesystem::create_directories(root + "/runtime");
        // Replacing the permissions gives exactly 0700 whatever the umask left; that is the mode
        // the lock's own message asks for in an instance folder.
        std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
        ::setenv("KW_INSTANCE_DIR", (root + "/runtime").c_str(), 1);
        ::setenv("KW_VIRTUAL_MIDI_DIR", (root + "/ports").c_str(), 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        // The folder starts out empty. A test that doesn't call WriteDescription therefore runs
        // with a missing description.
        std::filesystem::create_directories(root + "/description");
    }

    void TearDown() override
    {
        // Variables that were unset before are removed again, not set to an empty text.
        for (const auto& [name, value] : mSaved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        // With an error code remove_all doesn't throw, so a folder that cannot be deleted doesn't
        // turn a passed test into a failed one.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    void WriteDescription(const std::string& json)
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before Start() reads it. Opening it cuts off the old content, so a second call in one
        // test replaces the first description.
        std::ofstream(root + "/description/Application.dsc") << json;
    }

    std::string UserSettingsPath() const { return root + "/config/Vantor/TORVEX Updater/UserSettings.ini"; }

    // Writes the setting through the settings class itself, with the same names that
    // StoredSkinIndex() reads, so the tests need not know the file's layout.
    void StoreSkinIndex(std::int32_t index)
    {
        const RCPtr<LIniFileManager> settings(new LIniFileManager());
        settings->Initialize(nullptr);
        std::int32_t handle = 0;
        // A failed assertion here leaves only this helper; the calling test goes on, already
        // marked as failed.
        ASSERT_FALSE(Failed(settings->Open(
            LIniFileManager::GetSettingsFilePath(LIniFileManager::Store::User, u"Vantor", u"TORVEX Updater"),
            u"1_0_0", u"TORVEX Updater", handle)));
        settings->SetInt(handle, u"CurrentSkinIndex", index);
        // Closed here, so this helper holds no settings open when the caller goes on to Start().
        settings->CloseAll();
    }

    // Reads back what a start left in the user settings. The result is nullopt where the key is
    // absent, so that "nothing stored" and "skin 0 stored" stay apart.
    std::optional<std::int32_t> StoredSkinIndex() const
    {
        const RCPtr<LIniFileManager> settings(new LIniFileManager());
        settings->Initialize(nullptr);
        std::int32_t handle = 0;
        settings->Open(LIniFileManager::GetSettingsFilePath(LIniFileManager::Store::User, u"Vantor", u"TORVEX Updater"),
                       u"1_0_0", u"TORVEX Updater", handle);
        std::optional<std::int32_t> value;
        // The key is asked for first because 0 is a real skin index: a missing key read with the
        // default 0 would look like a stored first skin.
        if (settings->HasKey(handle, u"CurrentSkinIndex")) {
            std::int32_t stored = 0;
            settings->GetInt(handle, u"CurrentSkinIndex", 0, stored);
            value = stored;
        }
        settings->CloseAll();
        return value;
    }

    // Runs the whole start-up with the arguments; the exit code.
    std::int32_t Start(const std::vector<std::string>& arguments)
    {
        // The exit code belongs to the process, and a test may start several times in it; a code
        // left by the run before must not show up in this one.
        SetProcessExitCode(0);
        // A new framework object for every start, local to this function, so it is gone before the
        // test looks at the results. That also keeps the captured this valid for as long as the
        // lambda can be called.
        MFCFrameworkApp<LApplication> framework(
            [this](const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& table,
                   const WideString& commandLine, const StringArray& list) {
                // processorFactory is copied, not moved, so the same one serves the next start of
                // the test. It is read when the application is made, not when the lambda is.
                return RCPtr<LApplication>(
                    new RecordingApplication(factory, table, commandLine, list, seen, processorFactory));
            });
        WideString location;
        location.AssignNarrow((root + "/description").c_str());
        framework.SetDescriptionLocation(location);
        // The text carries the program's name in front, the argument list doesn't: {"-SILENT"}
        // goes with "torvex-updater -SILENT". Arguments are joined without quotes, so one with a
        // space in it would look like two.
        std::string commandLine = "torvex-updater";
        for (const std::string& argument : arguments)
            commandLine += " " + argument;
        ::testing::internal::CaptureStderr();
        // Nothing may leave the function between the start and the end of the capture: googletest
        // allows one capture of standard error at a time, and the next Start() would begin a
        // second.
        const std::int32_t exitCode = framework.RunEntry(arguments, commandLine);
        standardError = ::testing::internal::GetCapturedStderr();
        return exitCode;
    }

    // Parent of the configuration, runtime and description folders; TearDown deletes it with all
    // it holds.
    std::string root;
    // Start() doesn't clear this. A test that starts again and reads it again must assign a new
    // Seen first, or it may read the earlier run's values.
    Seen seen;
    LApplication::ProcessorFactory processorFactory;
    // Output of the latest Start() only; each call replaces it.
    std::string standardError;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};
// The tests set the environment for the start-up they run.
KW_EACH_TEST_IN_ITS_OWN_PROCESS(StartupTest);

TEST_F(StartupTest, AnUnreadableDescriptionFailsWithTheReason)
{
    // The text breaks off where a value is due, on its first line. That is the place the box has
    // to name below.
    WriteDescription("{\"version\": 2, \"name\": ");
    EXPECT_EQ(Start({}), 7);
    EXPECT_NE(standardError.find(": start-up failed: "), std::string::npos) << standardError;
    EXPECT_NE(standardError.find("the application description could not be loaded"), std::string::npos)
        << standardError;
    const std::size_t box = standardError.find(
        "Error: The application encountered problems during startup and will now close.\n\n");
    // Fatal, because substr() below throws when it is given npos.
    ASSERT_NE(box, std::string::npos) << "the box's texts go to standard error without a display: " << standardError;
    // The box itself says why, below its sentence: the file and the place.
    const std::string below = standardError.substr(box);
    // Looked for only from the box on, and with a capital letter: the line before the box gives
    // the same reason with a small one, which this search must not accept.
    EXPECT_NE(below.find("The application description could not be loaded"), std::string::npos) << below;
    EXPECT_NE(below.find("line 1, column"), std::string::npos) << below;
    EXPECT_FALSE(seen.reachedWindow);
}

TEST_F(StartupTest, AFailureInsideTheStartUpStepsSaysItsReason)
{
    WriteDescription(DescriptionJson({SkinJson("Skin1")}));
    // The description is sound, so the thrown text is the only reason this start can fail before
    // the window. It has to come out word for word, with exit code 7 and no exception reaching the
    // test.
    seen.setSkinThrows = "probe: the skin cannot be applied";
    EXPECT_EQ(Start({}), 7);
    EXPECT_NE(standardError.find(": start-up failed: "), std::string::npos) << standardError;
    EXPECT_NE(standardError.find("probe: the skin cannot be applied"), std::string::npos) << standardError;
    EXPECT_FALSE(seen.reachedWindow);
}

// A UDP socket on 127.0.0.1 as the debug log's target while it lives;
// the log keeps sending to the first one for the rest of the process.
class DebugLogReceiver {
public:
    DebugLogReceiver()
    {
        mSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // The port stays 0, which lets the system pick a free one at bind; getsockname then tells
        // which it was. Test runs side by side therefore don't compete for a fixed port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // On a failure the log is left as it was. Received() then returns an empty text and the
        // test's searches fail, so the trouble is not passed over.
        if (mSocket < 0 || ::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        DebugLog::GetInstance().SetHostName("127.0.0.1");
        // The address holds the port in network byte order, so it is turned into the host's order
        // for the log.
        DebugLog::GetInstance().SetPort(ntohs(address.sin_port));
    }
    // The log's target is cleared before the socket is closed. This also runs after a constructor
    // that gave up early, hence the check for a socket that was never made.
    ~DebugLogReceiver()
    {
        DebugLog::GetInstance().SetPort(-1);
        DebugLog::GetInstance().SetHostName("");
        if (mSocket >= 0)
            ::close(mSocket);
    }
    // A copy would close the same descriptor a second time and clear the log's target while the
    // other one still listens.
    DebugLogReceiver(const DebugLogReceiver&) = delete;
    DebugLogReceiver& operator=(const DebugLogReceiver&) = delete;

    // What has arrived, joined, once nothing more comes for a moment.
    std::string Received()
    {
        std::string all;
        while (mSocket >= 0) {
            pollfd wanted{mSocket, POLLIN, 0};
            // Waits up to 5000 ms for the first datagram and 300 ms for each one after it. With
            // datagrams at 40 and 100 ms, both are joined and the loop ends at about 400 ms; a run
            // that logs nothing costs the full five seconds.
            if (::poll(&wanted, 1, all.empty() ? 5000 : 300) <= 0)
                break;
            // Larger than the biggest UDP payload over IPv4, 65507 bytes, so recv cuts no datagram
            // short.
            char buffer[65536];
            const ssize_t count = ::recv(mSocket, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            all.append(buffer, static_cast<std::size_t>(count));
        }
        return all;
    }

private:
    int mSocket = -1;
};

// The box's sentence and the reason in words; where the failure was raised
// (result code, function, source file and line) goes to standard error and
// to the debug log, never into the box, where it would stand right before a
// place in the user's own file.
TEST_F(StartupTest, TheBoxSaysTheReasonInWordsAndTheLogsSayWhereItWasRaised)
{
    // An empty throwsAtSkin means that SetSkin doesn't throw. The box must begin with words;
    // function must stand in both logs and not in the box.
    struct Case {
        const char* name;
        std::string description;
        std::string throwsAtSkin;
        std::string words;
        std::string function;
    };
    // The second case throws "probe: ..." and expects "Probe: ...", because the box starts its
    // reason with a capital letter.
    const Case cases[] = {
        {"the description cannot be read", "{\"version\": 2, \"name\": ", "",
         "The application description could not be loaded: ", "::InitApplication"},
        {"a start-up step fails", DescriptionJson({SkinJson("Skin1")}), "probe: the skin cannot be applied",
         "Probe: the skin cannot be applied", "::Run"},
    };
    const std::string sentence = "Error: The application encountered problems during startup and will now close.\n\n";
    // The log sends to the first port it is given for the rest of the
    // process: one receiver takes both cases.
    DebugLogReceiver log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDescription(c.description);
        // Set in every case, also to the empty text, so that no case inherits a throw from the one
        // before.
        seen.setSkinThrows = c.throwsAtSkin;
        EXPECT_EQ(Start({}), 7);
        // Emptied after each start, so the next case finds only its own lines in the log.
        const std::string logged = log.Received();
        const std::size_t box = standardError.find(sentence);
        ASSERT_NE(box, std::string::npos) << standardError;
        // Without a display the box's text follows the report on standard error. The sentence is
        // the cut: what stands behind it is the box, what stands before it is the report.
        const std::string shown = standardError.substr(box + sentence.size());
        const std::string reported = standardError.substr(0, box);
        EXPECT_TRUE(shown.starts_with(c.words)) << shown;
        // Each piece is checked three times: absent from the box, present in the report and
        // present in the debug log. The last two also show that the pieces are spelled as the
        // program writes them, without which the first check would prove nothing.
        for (const std::string& technical : {std::string("KWRESULT"), c.function, std::string("MFCFrameworkApp.h"),
                                             std::string(" : Line ")}) {
            EXPECT_EQ(shown.find(technical), std::string::npos) << technical << " in the box: " << shown;
            EXPECT_NE(reported.find(technical), std::string::npos) << technical << " on standard error: " << reported;
            EXPECT_NE(logged.find(technical), std::string::npos) << technical << " in the debug log: " << logged;
        }
    }
}

TEST_F(StartupTest, AMissingDescriptionFails)
{
    // No description is written here. The status query opens no window, yet it ends with 7 and not
    // with the 1 it gives when the description can be read.
    EXPECT_EQ(Start({"-RETURN_UPDATE_MODE_STATUS"}), 7);
    EXPECT_NE(standardError.find(": start-up failed: "), std::string::npos) << standardError;
}

TEST_F(StartupTest, WithoutSkinsNothingIsStoredAndTheWindowFails)
{
    WriteDescription(DescriptionJson({}));
    // The status query needs no skin: it ends with its usual 1 and leaves the settings without an
    // index.
    EXPECT_EQ(Start({"-RETURN_UPDATE_MODE_STATUS"}), 1) << standardError;
    EXPECT_EQ(StoredSkinIndex(), std::nullopt);

    // The same description with a window to open: there is no skin to take the main control from,
    // so the start fails, and no index, not even 0, may be stored on the way.
    EXPECT_EQ(Start({}), 7);
    EXPECT_NE(standardError.find("Invalid Control Name"), std::string::npos) << standardError;
    EXPECT_EQ(StoredSkinIndex(), std::nullopt);
}

// One row of the skin tables: the index in the settings before the start, nullopt for none, and
// the index expected both at the window and in the settings afterwards.
struct SkinIndexCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within its table.
    const char* name;
    std::optional<std::int32_t> stored;
    std::int32_t chosen;
};

// googletest finds this by the argument's type, so it must stay in the type's namespace. Without
// it a failure would print the row as raw bytes.
void PrintTo(const SkinIndexCase& value, std::ostream* out)
{
    *out << value.name;
}

class StoredSkinIndexTest : public StartupTest, public ::testing::WithParamInterface<SkinIndexCase> {};

TEST_P(StoredSkinIndexTest, ChoosesASkinAndStoresIt)
{
    WriteDescription(DescriptionJson({SkinJson("Skin1"), SkinJson("Skin2"), SkinJson("Skin3")}));
    // The row without a value writes no settings, as on a first start.
    if (GetParam().stored)
        StoreSkinIndex(*GetParam().stored);
    // 7 is the expected end: the skin is chosen and stored, then the window fails for want of a
    // display. The index must therefore be in the settings although the start failed.
    EXPECT_EQ(Start({}), 7) << standardError;
    EXPECT_TRUE(seen.reachedWindow);
    EXPECT_EQ(seen.skinIndex, GetParam().chosen);
    EXPECT_EQ(StoredSkinIndex(), std::optional<std::int32_t>(GetParam().chosen));
    EXPECT_NE(standardError.find("no window can be opened"), std::string::npos) << standardError;
}

// With three skins the valid indexes are 0 to 2, so 2 is kept and 3 is the first to fall back to
// 0. 2147483647 is the largest std::int32_t: a range check that added one to it would overflow.
INSTANTIATE_TEST_SUITE_P(Table, StoredSkinIndexTest,
                         ::testing::Values(SkinIndexCase{"Missing", std::nullopt, 0},
                                           SkinIndexCase{"Negative", -1, 0},
                                           SkinIndexCase{"First", 0, 0},
                                           SkinIndexCase{"Last", 2, 2},
                                           SkinIndexCase{"PastTheLast", 3, 0},
                                           SkinIndexCase{"Largest", 2147483647, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The editor's own skin, which holds no main control, stands last: a stored
// index at it or past it starts on the first skin.
class StoredEditorSkinIndexTest : public StartupTest, public ::testing::WithParamInterface<SkinIndexCase> {};

TEST_P(StoredEditorSkinIndexTest, StartsOnASkinWithTheMainControl)
{
    // The editor's skin gets index 2, so it lies within the range of skins and a check of the
    // range alone would accept it.
    WriteDescription(DescriptionJson(
        {SkinJson("Skin1"), SkinJson("Skin2"), R"({"name": "Framework.Skinning", "subControls": []})"}));
    // Every row of this table must hold a stored value, since the optional is read here without a
    // check.
    StoreSkinIndex(*GetParam().stored);
    EXPECT_EQ(Start({}), 7) << standardError;
    EXPECT_TRUE(seen.reachedWindow);
    EXPECT_EQ(seen.skinIndex, GetParam().chosen);
    EXPECT_EQ(StoredSkinIndex(), std::optional<std::int32_t>(GetParam().chosen));
}

// 1 is an ordinary skin and is kept; 2 is the editor's skin and 3 is past the end, and both give
// 0.
INSTANTIATE_TEST_SUITE_P(Table, StoredEditorSkinIndexTest,
                         ::testing::Values(SkinIndexCase{"TheSecond", 1, 1}, SkinIndexCase{"TheEditorSkin", 2, 0},
                                           SkinIndexCase{"PastTheEditorSkin", 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The main control's skin kept in a file of its own that cannot be read,
// and that the description holds no copy of: the start ends, and says which
// file and why, once in its box and once on standard error.
enum class SkinFileFault { Missing, AFolder, Unreadable };

// A fault to set up at the skin file's path, and the words that must follow that path in both
// messages.
struct SkinFileFaultCase {
    const char* name;
    SkinFileFault fault;
    const char* why; // after the file's path
};

void PrintTo(const SkinFileFaultCase& value, std::ostream* out)
{
    *out << value.name;
}

class UnreadSkinFileTest : public StartupTest, public ::testing::WithParamInterface<SkinFileFaultCase> {
protected:
    void TearDown() override
    {
        // The skin folder outlasts the test object, so it is reset here, also after a test that
        // stopped early, and before the base class deletes the folder it points to.
        SkinUtils::SetSkinFolderForTesting(WideString());
        StartupTest::TearDown();
    }
};

// Counts matches that don't overlap: "aa" is found twice in "aaaa". The part must not be empty, as
// the search would then stay at one place and never end.
std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST_P(UnreadSkinFileTest, TheBoxAndStandardErrorEachNameTheFileAndWhyOnce)
{
    std::string description = DescriptionJson({SkinJson("Skin1")});
    // Must match the entry in DescriptionJson character for character; the assertion below stops
    // the test if the two have drifted apart.
    const std::string copy = R"({"class": "Tidewell.MainControl", "skin": "Main", "lookList": []})";
    ASSERT_NE(description.find(copy), std::string::npos);
    // The entry is the only one in its list, so erasing it leaves "controls": [] and valid JSON.
    description.erase(description.find(copy), copy.size());
    const std::string reference = R"("skin": "Main",)";
    // Searched for only after the erasure: the erased entry held the same text and stood earlier,
    // so the mark would have landed there and not in the skin's own control.
    const std::size_t at = description.find(reference);
    ASSERT_NE(at, std::string::npos);
    // The reference ends in a comma, and so does the inserted text, so the line reads "skin":
    // "Main", "storage": "external", and the next key follows properly.
    description.insert(at + reference.size(), R"( "storage": "external",)");
    WriteDescription(description);
    const std::string folder = root + "/description";
    WideString location;
    location.AssignNarrow(folder.c_str());
    SkinUtils::SetSkinFolderForTesting(location);
    const std::string path = folder + "/AppSkins/Tidewell.MainControl/Main.skn";
    // The folders around the file are made for every fault, so in the Missing case the file itself
    // is all that is lacking.
    std::filesystem::create_directories(folder + "/AppSkins/Tidewell.MainControl");
    // Declared outside the switch so that the other account's access, once taken, lasts through
    // Start().
    std::optional<TestSupport::OtherUserFileAccess> asOther;
    switch (GetParam().fault) {
    case SkinFileFault::Missing:
        break;
    case SkinFileFault::AFolder:
        std::filesystem::create_directories(path);
        break;
    case SkinFileFault::Unreadable:
        // The content is well-formed JSON, which leaves the permissions as the only thing wrong
        // with the file.
        std::ofstream(path) << R"({"lookList": []})";
        std::filesystem::permissions(path, std::filesystem::perms::none, std::filesystem::perm_options::replace);
        // Root reads a file of no permissions: the start reads as another
        // account, which reaches the rest of the folder.
        if (::geteuid() == 0) {
            // These folders get mode 0755, so the other account can pass through each of them down
            // to the skin file. A closed one would make the start fail earlier, for a different
            // reason.
            for (const std::string& open : {root, folder, folder + "/AppSkins", folder + "/AppSkins/Tidewell.MainControl"})
                std::filesystem::permissions(open, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                       std::filesystem::perms::group_exec |
                                                       std::filesystem::perms::others_read |
                                                       std::filesystem::perms::others_exec,
                                             std::filesystem::perm_options::replace);
            // The description has to stay readable for the other account, or the start would fail
            // on it and never come to the skin file.
            std::filesystem::permissions(folder + "/Application.dsc",
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                             std::filesystem::perms::others_read,
                                         std::filesystem::perm_options::replace);
            asOther.emplace();
            // Where the system refuses the other account, the fault cannot be made as root, so the
            // test is skipped and not failed.
            if (!asOther->Taken())
                GTEST_SKIP() << "the other account's file access cannot be taken";
        }
        break;
    }
    EXPECT_EQ(Start({}), 7);
    // Given back straight after the start, so that the remaining checks and the removal of the
    // folder run with the test's own access.
    asOther.reset();
    EXPECT_FALSE(seen.reachedWindow);
    const std::string sentence = "Error: The application encountered problems during startup and will now close.\n\n";
    const std::size_t box = standardError.find(sentence);
    ASSERT_NE(box, std::string::npos) << standardError;
    const std::string reported = standardError.substr(0, box);
    const std::string shown = standardError.substr(box + sentence.size());
    // Only the Missing message puts "its file " before the path; the other two begin with the path
    // itself.
    const std::string told = GetParam().fault == SkinFileFault::Missing ? "its file " + path + GetParam().why
                                                                        : path + GetParam().why;
    EXPECT_EQ(Occurrences(reported, told), 1u) << reported;
    EXPECT_EQ(Occurrences(shown, told), 1u) << shown;
    // The two counts above look for the full wording. This one counts the bare path, so a third
    // mention in other words fails too.
    EXPECT_EQ(Occurrences(standardError, path), 2u) << standardError;
}

INSTANTIATE_TEST_SUITE_P(Table, UnreadSkinFileTest,
                         ::testing::Values(SkinFileFaultCase{"Missing", SkinFileFault::Missing, " is missing"},
                                           SkinFileFaultCase{"AFolder", SkinFileFault::AFolder,
                                                             ", where its file belongs, is a folder"},
                                           SkinFileFaultCase{"Unreadable", SkinFileFault::Unreadable,
                                                             ": failed to read file: permission denied"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, AltF4PostsTheExitRequestUnlessTheSkinBindsIt)
{
    WriteDescription(DescriptionJson({SkinJson("Skin1")}));
    EXPECT_EQ(Start({}), 7) << standardError;
    EXPECT_EQ(seen.altF4, "NID_APP_EXIT_REQ");

    // Cleared so that the second check cannot be met by what the first start left.
    seen = Seen();
    // The entry ties the notification at the end of its id to the key in its text. Its lcid 9 is
    // the one locale that DescriptionJson lists.
    WriteDescription(DescriptionJson({SkinJson(
        "Skin1", R"([{"id": "GHK.Main.NID_OPEN_APP_EDITOR_REQ", "strings": [{"lcid": 9, "text": "Alt+VKEY_F4"}]}])")}));
    EXPECT_EQ(Start({}), 7) << standardError;
    EXPECT_EQ(seen.altF4, "NID_OPEN_APP_EDITOR_REQ") << "the skin's binding stays";
}

// A lock that cannot be told could let a second run reach the device, so
// start-up ends before the application (and its engine) is made. A listener
// that cannot be had only costs the hand-over of a second command line: the
// lock still decides, and start-up goes on.
TEST_F(StartupTest, ALockThatCannotBeToldEndsStartUpAndAListenerThatCannotBeHadDoesNot)
{
    WriteDescription(DescriptionJson({SkinJson("Skin1")}));
    bool made = false;
    // The flag is raised only when the application asks for its processor, so it shows whether the
    // start came as far as making an engine.
    processorFactory = [&made] {
        made = true;
        return RCPtr<LUpdateProcessor>(new LUpdateProcessor(new EngineTest::StandInEngine()));
    };
    // A folder where the lock file would be: the lock cannot be taken at all.
    const std::string lockFile = root + "/runtime/Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent.lock";
    std::filesystem::create_directories(lockFile);
    EXPECT_EQ(Start({"-RETURN_UPDATE_MODE_STATUS"}), 7) << standardError;
    // Cutting at the first ": " drops the program's name in front. The rest is compared whole, so
    // an added box or a second line would fail this check.
    EXPECT_EQ(standardError.substr(standardError.find(": ")), ": cannot tell whether another instance runs, so no device is touched: " +
                                 lockFile +
                                 " is not a regular file; remove it, or set KW_INSTANCE_DIR to a folder of your own "
                                 "(mode 0700)\n");
    EXPECT_FALSE(made) << "no engine, so no device";

    // Something that is not a socket where the socket would be: it is not
    // the listener's to remove.
    const std::string other = root + "/other runtime";
    // A second instance folder is used because the first still holds the blocked lock; here the
    // lock can be taken and only the socket's place is occupied.
    std::filesystem::create_directories(other + "/Vantor_DEVICE_FAMILY_NAME_String_Tidewell.sock");
    std::filesystem::permissions(other, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    ::setenv("KW_INSTANCE_DIR", other.c_str(), 1);
    // 1 is what this query also gives in an undisturbed start, so the missing listener changed
    // nothing but the line on standard error.
    EXPECT_EQ(Start({"-RETURN_UPDATE_MODE_STATUS"}), 1) << standardError;
    EXPECT_NE(standardError.find("cannot listen for other instances"), std::string::npos) << standardError;
    EXPECT_TRUE(made);
}

// A run that would open its window is mostly started from a menu, where
// nobody reads standard error: a lock that cannot be told is said in the
// start-up box too. Runs that never open the window keep to their line.
TEST_F(StartupTest, ALockThatCannotBeToldIsShownInTheBoxWhereTheWindowWouldOpen)
{
    WriteDescription(DescriptionJson({SkinJson("Skin1")}));
    const std::string lockFile = root + "/runtime/Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent.lock";
    // Made once and left in place, so the same obstacle meets every case below.
    std::filesystem::create_directories(lockFile);
    const std::string line = ": cannot tell whether another instance runs, so no device is touched: " + lockFile +
                             " is not a regular file; remove it, or set KW_INSTANCE_DIR to a folder of your own "
                             "(mode 0700)\n";
    // The box repeats the line's reason with a capital letter. That difference lets the search
    // tell the two apart in the same output.
    const std::string box = "Error: The application encountered problems during startup and will now close.\n\n"
                            "Cannot tell whether another instance runs, so no device is touched: " +
                            lockFile + " is not a regular file;";
    struct Case {
        std::vector<std::string> arguments;
        bool boxShown;
    };
    // "-silent" in small letters stands beside a switch that opens the window when given alone:
    // the case of the letters doesn't matter, and silence wins.
    const Case cases[] = {
        {{}, true},
        {{"-START_UPDATE_AUTOMATICALLY"}, true},
        {{"-SILENT_IF_UPDATE_NOT_NEEDED"}, true},
        {{"-SILENT"}, false},
        {{"-silent", "-START_UPDATE_AUTOMATICALLY"}, false},
        {{"-RETURN_UPDATE_MODE_STATUS"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("no switch") : c.arguments[0]);
        EXPECT_EQ(Start(c.arguments), 7) << standardError;
        EXPECT_NE(standardError.find(line), std::string::npos) << standardError;
        // Compares the two truths, so a box that shows up where none belongs fails just like one
        // that is lacking.
        EXPECT_EQ(standardError.find(box) != std::string::npos, c.boxShown) << standardError;
        EXPECT_FALSE(seen.reachedWindow);
    }
}

// Another instance holds the lock but does not answer: it could not make
// its socket (a read-only home), or it is stopped, so its socket takes the
// text and never answers. No window comes forward, so a run that would have
// opened its own says so in the start-up box too, and every run exits 8
// with its line, having made no engine.
TEST_F(StartupTest, AnInstanceThatDoesNotAnswerIsShownInTheBoxWhereTheWindowWouldOpen)
{
    WriteDescription(DescriptionJson({SkinJson("Skin1")}));
    bool made = false;
    processorFactory = [&made] {
        made = true;
        return RCPtr<LUpdateProcessor>(new LUpdateProcessor(new EngineTest::StandInEngine()));
    };
    // Held by the test itself until it ends, so every start below finds the lock taken, although
    // it runs in the same process.
    const Platform::InstanceLock holder("Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent");
    // Without the lock the starts below would count as the first instance and never look for
    // another one.
    ASSERT_EQ(holder.GetState(), Platform::InstanceLock::State::Held);
    const std::string socketPath = root + "/runtime/Vantor_DEVICE_FAMILY_NAME_String_Tidewell.sock";
    const std::string line = ": another instance is running; it did not answer\n";
    const std::string box = "Error: The application encountered problems during startup and will now close.\n\n"
                            "Another instance is running; it did not answer";
    // WithoutSocket leaves nothing at the socket's path; Stopped puts a listening socket there
    // from which nobody accepts.
    enum class Holder { WithoutSocket, Stopped };
    struct Case {
        std::vector<std::string> arguments;
        Holder holder;
        bool boxShown;
    };
    const Case cases[] = {
        {{}, Holder::WithoutSocket, true},
        {{}, Holder::Stopped, true},
        {{"-START_UPDATE_AUTOMATICALLY"}, Holder::WithoutSocket, true},
        {{"-SILENT_IF_UPDATE_NOT_NEEDED"}, Holder::WithoutSocket, true},
        {{"-SILENT"}, Holder::WithoutSocket, false},
        {{"-RETURN_UPDATE_MODE_STATUS"}, Holder::Stopped, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.arguments.empty() ? std::string("no switch") : c.arguments[0]) +
                     (c.holder == Holder::Stopped ? ", a stopped holder" : ", a holder without a socket"));
        // A stopped holder's socket: connections wait in its queue, and
        // nothing reads them.
        int listening = -1;
        if (c.holder == Holder::Stopped) {
            listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_GE(listening, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // Strictly less keeps one byte for the closing zero. copy() writes none, and the
            // zeroed address supplies it.
            ASSERT_LT(socketPath.size(), sizeof address.sun_path);
            socketPath.copy(address.sun_path, socketPath.size());
            ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << socketPath;
            // A listening socket completes connections into its queue without accept, so the start
            // can connect and send, and then gets no answer.
            ASSERT_EQ(::listen(listening, 4), 0);
        }
        // 8 stands for an instance that is running, apart from the 7 of a failed start-up.
        EXPECT_EQ(Start(c.arguments), 8) << standardError;
        if (listening >= 0) {
            ::close(listening);
            // Closing a bound socket leaves its file behind. It would make the bind of the next
            // stopped holder fail, and cases without a socket would find one.
            std::filesystem::remove(socketPath);
        }
        EXPECT_NE(standardError.find(line), std::string::npos) << standardError;
        EXPECT_EQ(standardError.find(box) != std::string::npos, c.boxShown) << standardError;
        EXPECT_FALSE(seen.reachedWindow);
        // Never set back between the cases, which is right as long as no case may make an engine.
        EXPECT_FALSE(made) << "no engine, so no device";
    }
}

TEST_F(StartupTest, AFailedEngineInitialisationIsAFailedStartUp)
{
    WriteDescription(DescriptionJson({SkinJson("Skin1")}));
    processorFactory = [] {
        // The engine can be made but answers its initialisation with a failure, so the fault comes
        // after the factory has done its work.
        const RCPtr<EngineTest::StandInEngine> engine(new EngineTest::StandInEngine());
        engine->initializeResult = E_FAIL;
        return RCPtr<LUpdateProcessor>(new LUpdateProcessor(engine));
    };
    EXPECT_EQ(Start({"-SILENT"}), 7);
    EXPECT_NE(standardError.find("start-up failed"), std::string::npos) << standardError;
    EXPECT_FALSE(seen.reachedWindow);
}

TEST_F(StartupTest, TheEmbeddedDescriptionIsTheDefault)
{
    // Neither a description location nor an application factory is given, so this runs on the
    // framework's defaults, unlike Start().
    MFCFrameworkApp<LApplication> framework;
    EXPECT_TRUE(framework.FindSplashImage().IsEmpty()) << "no splash image is embedded";
    EXPECT_NE(Narrow(GetApplicationFolder(1)), "");
    // The test program embeds no description, so the default location fails.
    ::testing::internal::CaptureStderr();
    // The same query gives 1 once a description is loaded, so 7 shows that the default location
    // was tried and failed.
    EXPECT_EQ(framework.RunEntry({"-RETURN_UPDATE_MODE_STATUS"}, "torvex-updater -RETURN_UPDATE_MODE_STATUS"), 7);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("could not be loaded"), std::string::npos);
}

} // namespace

namespace {

using namespace KW;

// The exit request on an application whose engine stands in for the device.
class ExitRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture keeps its own reference beside the processor's, so a test can change the
        // engine's result while the application runs.
        engine = new EngineTest::StandInEngine();
        factory = LControlFactory::Create(u"TORVEX Updater");
        application = new LApplication(factory, LControlFactory::GetBuiltInStringTable(), u"torvex-updater",
                                       StringArray(), [this] { return RCPtr<LUpdateProcessor>(new LUpdateProcessor(engine)); });
        // Start-up is called on the application directly, without the framework object, so no main
        // window is asked for here and the tests drive OnIdle themselves.
        const KWRESULT started = application->RunApplicationStartup();
        ASSERT_FALSE(Failed(started));
    }

    void TearDown() override
    {
        // Set back first, so that Shutdown doesn't meet an engine that still reports a running
        // update, even where a test stopped halfway.
        engine->SetResult(UpdateResult::Idle);
        application->Shutdown();
        application = nullptr;
    }

    void PostExitRequest()
    {
        ASSERT_FALSE(Failed(GetMainNotificationQueue()->PostNotification(LNotification::Create(u"NID_APP_EXIT_REQ"))));
        // Posting only puts the request in the queue; this idle pass handles it. The flags may be
        // read only afterwards.
        application->OnIdle(false);
    }

    RCPtr<EngineTest::StandInEngine> engine;
    RCPtr<LControlFactory> factory;
    RCPtr<LApplication> application;
};

TEST_F(ExitRequestTest, IsRefusedWhileAnUpdateRunsAndTakenAfterwards)
{
    engine->SetResult(UpdateResult::Running);
    PostExitRequest();
    EXPECT_FALSE(application->IsExiting());
    EXPECT_FALSE(application->IsQuitRequested());

    // The update is over, but the request is posted anew: the test doesn't count on the refused
    // one being remembered.
    engine->SetResult(UpdateResult::Done);
    PostExitRequest();
    EXPECT_TRUE(application->IsExiting());
    EXPECT_TRUE(application->IsQuitRequested());
}

TEST_F(ExitRequestTest, ASecondInstancesCommandLineIsTakenAtTheNextIdlePass)
{
    int asked = 0;
    application->SetSecondInstanceSource([&asked]() -> std::optional<std::string> {
        ++asked;
        // The count is raised before this line, so the first call gives the text and every later
        // one gives nothing.
        return asked == 1 ? std::optional<std::string>("torvex-updater -SILENT") : std::nullopt;
    });
    application->OnIdle(false);
    application->OnIdle(true);
    // One question for each idle pass, whichever argument the pass gets. A pass that went on
    // asking until nothing came would have made it three.
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(application->IsExiting()) << "the text is ignored";
    // The source holds a reference to the local counter, so it is taken away before the counter
    // goes; TearDown still uses the application after that.
    application->SetSecondInstanceSource(nullptr);
}

} // namespace
