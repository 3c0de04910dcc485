// Message boxes as a designer meets them, on an X server of the test's own
// the size of a small laptop screen (1024 x 768): each case shows its box
// in a child process, as the program would, and the test reads the box's
// window back from the server, keeps a picture of the screen and answers
// the box with the Return key. A box must lie wholly on the screen, say
// what it must in words, and leave the designer's folder as it was.
// Another box is another BoxCase in the list at the end: how to bring it
// up in the child, its title, where the test reads its text and what the
// text holds, and the child's exit code after Return.

#include "KWFramework/Application/LApplicationBase.h"
#include "KWFramework/Application/MFCFrameworkApp.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboMenu.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Controls/LMenuListBoxItem.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Controls/LPopupMenu.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"
#include "KWFramework/SkinEditor/LAddEditAppSkinDlg.h"
#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/SkinEditor/LAppSkinsPanel.h"
#include "KWFramework/SkinEditor/LControlEditDlg.h"
#include "Panel/UI/LApplication.h"
#include "Platform/System/InstanceChannel.h"
#include "Platform/System/InstanceLock.h"
#include "Support/EditorDriver.h"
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
#include <map>
#include <memory>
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

// Every file below a folder with its bytes.
std::map<std::string, std::string> FolderFiles(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file())
            files[fs::relative(it->path(), folder).string()] = ReadText(it->path().string());
    }
    return files;
}

// A copy of the editor tests' description in the designer's folder, with
// the editor skin when the editor is to open, and its description changed
// by edit.
void CopyFixtureWithDescription(const std::string& skins, EditorTest::WithEditorSkin withEditorSkin,
                                const std::function<void(nlohmann::json&)>& edit)
{
    EditorTest::CopyFixture(skins, withEditorSkin);
    const std::string path = skins + "/AppSkins/Application.dsc";
    nlohmann::json description = nlohmann::json::parse(ReadText(path));
    edit(description);
    WriteText(path, description.dump(2));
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

// The first mapped message box of that title, or an empty id. A box is the
// one window that says it is a dialog: the editor's own dialogs are
// ordinary windows, and the rename dialog has the title of the box that
// refuses its name.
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
        const std::string type = RunTool({"xprop", "-id", id, "_NET_WM_WINDOW_TYPE"}).output;
        if (type.find("_NET_WM_WINDOW_TYPE_DIALOG") == std::string::npos)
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

// What a case's child is given: the designer's skin folder, a folder of
// the child's own for its configuration and runtime files, and a file in
// which an application of the test's own keeps the texts of its boxes.
struct ChildFolders {
    std::string skins;
    std::string home;
    std::string boxTexts;
};

// A box to bring up: the child's work until it shows the box (it may end
// the process's work after the box, and returns the exit code), the box's
// title, the exit code after Return, and what standard error must hold;
// the box's text as the test can read it (from the child's standard error
// or the box texts file) and what it must hold ("{skins}" stands for the
// designer's folder). A box of the skin editor also writes its caption and
// whole text, unbroken, to standard error, once, though it is shown (its
// font may lack a name's characters); the updater's start-up box, whose
// words standard error has as lines of their own, does not.
struct BoxCase {
    const char* name;
    std::function<void(const ChildFolders&)> prepare; // in the test, before the child starts
    std::function<int(const ChildFolders&)> show;     // in the child
    const char* caption;
    int exitCode;
    std::vector<std::string> standardError;
    std::function<std::string(const ChildFolders&, const std::string& errors)> text;
    std::vector<std::string> inText;
    // Another process that must run meanwhile (an instance holding the
    // lock), started by the test before the child and killed when the test
    // ends; its process id, or 0 when it could not be had.
    std::function<pid_t(const ChildFolders&)> companion = {};
    bool toldWhole = false;
    // The key that answers the box: Return takes its default button, and
    // Escape a question's Cancel, which changes nothing.
    const char* answerKey = "Return";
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
        nlohmann::json skin;
        const auto edit = [&skin](nlohmann::json& description) {
            nlohmann::json& controls = description["controls"];
            for (auto element = controls.begin(); element != controls.end(); ++element) {
                if ((*element)["class"] == "Framework.Panel" && (*element)["skin"] == "Fixture.Main") {
                    skin = *element;
                    controls.erase(element);
                    break;
                }
            }
            ASSERT_FALSE(skin.is_null()) << "the fixture has no Framework.Panel/Fixture.Main";
            MarkExternal(description, "Framework.Panel", "Fixture.Main");
        };
        CopyFixtureWithDescription(folders.skins, EditorTest::WithEditorSkin::No, edit);
        if (::testing::Test::HasFatalFailure())
            return;
        std::filesystem::create_directories(folders.skins + "/AppSkins/Framework.Panel");
        const std::string file = skin.dump(2);
        WriteText(folders.skins + "/AppSkins/Framework.Panel/Fixture.Main.skn", file.substr(0, file.size() / 2));
    };
    box.show = [](const ChildFolders& folders) {
        KW::MFCFrameworkApp<KW::LApplication> framework;
        KW::WideString location;
        location.AssignNarrow(folders.skins.c_str());
        framework.SetDescriptionLocation(location);
        // Started on the designer's skin sources, whose control-skin files
        // are looked for below them.
        KW::SkinUtils::SetSkinFolderForTesting(location);
        return framework.RunEntry({}, "torvex-updater");
    };
    box.caption = "Error";
    box.exitCode = 7;
    box.standardError = {"start-up failed", "KWRESULT = 80004005", "Fixture.Main.skn"};
    // The box gives the reason of the start-up failure on standard error
    // in words, without where in the program it was raised.
    box.text = [](const ChildFolders&, const std::string& errors) {
        const std::string marker = "start-up failed: ";
        const std::size_t at = errors.find(marker);
        if (at == std::string::npos)
            return std::string();
        const std::size_t start = at + marker.size();
        return KW::SplitExceptionMessage(errors.substr(start, errors.find('\n', start) - start)).words;
    };
    box.inText = {"could not be loaded", "{skins}/AppSkins/Framework.Panel/Fixture.Main.skn: line ", ", column "};
    return box;
}

// As above, without the main panel's skin file: the box names the file
// that is missing, deep in the designer's folder.
BoxCase StartupBoxForAMissingControlSkin()
{
    BoxCase box = StartupBoxForACutOffControlSkin();
    box.name = "StartUpBoxForAMissingSkinFile";
    box.prepare = [prepare = box.prepare](const ChildFolders& folders) {
        prepare(folders);
        std::filesystem::remove(folders.skins + "/AppSkins/Framework.Panel/Fixture.Main.skn");
    };
    box.standardError = {"start-up failed", "KWRESULT = 80004005", "/Fixture.Main.skn is missing)\n"};
    box.inText = {"failed to load control skin: Framework.Panel:Fixture.Main (its file "
                  "{skins}/AppSkins/Framework.Panel/Fixture.Main.skn is missing)"};
    return box;
}

// The updater started as from a menu on its own description: its error box
// shows a line of standard error, from its first words (after the
// program's name) on, since nobody reads standard error there.
BoxCase UpdaterStartupBox(const char* name, const char* firstWords)
{
    BoxCase box;
    box.name = name;
    box.prepare = [](const ChildFolders&) {};
    box.show = [](const ChildFolders&) {
        KW::MFCFrameworkApp<KW::LApplication> framework;
        KW::WideString location;
        location.AssignNarrow(KW_SOURCE_DIR "/resources");
        framework.SetDescriptionLocation(location);
        return framework.RunEntry({}, "torvex-updater");
    };
    box.caption = "Error";
    box.text = [words = std::string(firstWords)](const ChildFolders&, const std::string& errors) {
        const std::size_t at = errors.find(words);
        return at == std::string::npos ? std::string() : errors.substr(at, errors.find('\n', at) - at);
    };
    return box;
}

// The updater started with a folder where its instance lock belongs:
// whether another instance runs cannot be told, and the box says so.
BoxCase StartupBoxForALockThatCannotBeTold()
{
    BoxCase box = UpdaterStartupBox("StartUpBoxForALockThatCannotBeTold", "cannot tell whether");
    box.prepare = [](const ChildFolders& folders) {
        std::filesystem::create_directories(folders.home +
                                            "/runtime/Vantor_DEVICE_FAMILY_NAME_String_TidewellPrevent.lock");
    };
    box.exitCode = 7;
    box.standardError = {"cannot tell whether another instance runs, so no device is touched: "};
    box.inText = {"TidewellPrevent.lock is not a regular file; remove it, or set KW_INSTANCE_DIR"};
    return box;
}

// The updater started as from a menu while another instance holds the lock
// and is stopped (as by Ctrl+Z in its terminal): its socket takes the
// command line but nobody answers, no window comes forward, and after 2 s
// the box says so, since nobody reads standard error there.
BoxCase StartupBoxForAnInstanceThatDoesNotAnswer()
{
    BoxCase box = UpdaterStartupBox("StartUpBoxForAnInstanceThatDoesNotAnswer", "another instance is running");
    box.companion = [](const ChildFolders& folders) -> pid_t {
        std::fflush(nullptr);
        const pid_t holder = ::fork();
        if (holder == 0) {
            const std::string runtime = folders.home + "/runtime";
            ::setenv("KW_INSTANCE_DIR", runtime.c_str(), 1);
            const std::string className = "Vantor_DEVICE_FAMILY_NAME_String_Tidewell";
            Platform::InstanceLock lock(className + "Prevent");
            Platform::InstanceListener listener;
            if (lock.GetState() != Platform::InstanceLock::State::Held ||
                listener.Start(Platform::InstanceSocketPath(className, lock.Place()), listener.AnswerOnceRaised()) != 0)
                ::_exit(1);
            ::raise(SIGSTOP);
            ::_exit(0);
        }
        // Held and listening once it has stopped itself.
        int status = 0;
        if (holder < 0 || ::waitpid(holder, &status, WUNTRACED) != holder || !WIFSTOPPED(status))
            return 0;
        return holder;
    };
    box.exitCode = 8;
    box.standardError = {": another instance is running; it did not answer\n"};
    box.inText = {"another instance is running; it did not answer"};
    return box;
}

// The skin editor's program as a designer runs it on the skin sources: the
// description's "mainControl" as its main window, and its boxes shown as
// the program shows them, their texts also kept for the test.
class DesignerApp : public KW::LApplicationBase<DesignerApp> {
public:
    DesignerApp(const KW::RCPtr<KW::LControlFactory>& factory, std::string boxTexts)
        : KW::LApplicationBase<DesignerApp>(factory, KW::LControlFactory::GetBuiltInStringTable(), u"test"),
          mBoxTexts(std::move(boxTexts))
    {
    }
    KW::WideString GetSkinVersion() override { return u"1_0_0"; }
    KW::WideString GetMainControlName() override { return u"mainControl"; }
    std::int32_t ShowMessageBox(const KW::WideString& text, const KW::WideString& caption,
                                std::uint32_t style) override
    {
        // A box the case passes on its way to the one it shows.
        if (caption.ToNarrow().GetText() == passedCaption)
            return 1;
        std::ofstream(mBoxTexts, std::ios::binary | std::ios::app) << text.ToNarrow().GetText() << '\n';
        const std::int32_t answer = KW::LApplicationBase<DesignerApp>::ShowMessageBox(text, caption, style);
        ++boxesAnswered;
        return answer;
    }

    int boxesAnswered = 0;
    std::string passedCaption;

private:
    std::string mBoxTexts;
};

// Exit codes of the designer's program when it cannot reach the box.
constexpr int kNoDescription = 20;
constexpr int kNoStart = 21;
constexpr int kNoEditor = 22;
constexpr int kNoSaveEntry = 23;
constexpr int kNoBoxAnswered = 24;

// The designer's program on the designer's folder with the skin editor
// open and shown, its idle passes run by the script.
struct DesignerSession {
    KW::RCPtr<DesignerApp> app;
    std::unique_ptr<TestSupport::IdleScript> script;
    KW::RCPtr<KW::LAppEditDlg> editor;
};

// Starts the session; 0, or the exit code of what failed.
int OpenTheEditor(const ChildFolders& folders, DesignerSession& session)
{
    using namespace KW;
    using namespace std::chrono_literals;
    SkinUtils::SetSkinFolderForTesting(EditorTest::Wide(folders.skins));
    const RCPtr<LControlFactory> factory = LControlFactory::Create(u"Designer");
    EditorTest::RegisterStandardClasses(factory);
    if (factory->LoadApplicationDescriptor(SkinUtils::GetSkinFolder(), 9) != S_OK) {
        std::fprintf(stderr, "not loaded: %s\n", factory->GetJsonBackend().GetLastLoadError().ToString().c_str());
        return kNoDescription;
    }
    factory->SetCurrentSkinIndex(0);
    SetCurrentControlFactory(factory);
    session.app = new DesignerApp(factory, folders.boxTexts);
    DesignerApp& app = *session.app;
    if (app.RunApplicationStartup() != S_OK || app.SetSkin(0) != S_OK || app.CreateMainWindow(1) != S_OK)
        return kNoStart;
    const RCPtr<LRootWindow> mainRoot(GetRootWindows().front());
    if (mainRoot->SetRootControlByName(u"mainControl") != S_OK)
        return kNoStart;
    app.ShowMainWindow();
    session.script = std::make_unique<TestSupport::IdleScript>([&app](bool first) { return app.OnIdle(first); });
    TestSupport::RunFor(200ms);

    session.editor = LAppEditDlg::Open();
    if (!session.editor)
        return kNoEditor;
    const RCPtr<LAppEditDlg> editor = session.editor;
    const auto showing = [&editor] {
        OSWindow* window = OSWindow::FromRootWindow(editor->GetRootWindow().Get());
        return window != nullptr && window->GetNative().IsVisible();
    };
    if (!TestSupport::RunUntil(showing, 10s))
        return kNoEditor;
    TestSupport::RunFor(200ms);
    return 0;
}

// The skin editor opened on the designer's folder, and File > Save Skin
// Files clicked. Two control skins of one class, "A#B" and "A/B", are kept
// in files of their own and both names give the file A#B.skn: the save is
// refused, and the box says why.
BoxCase SaveRefusalForTwoSkinsOfOneFile()
{
    BoxCase box;
    box.name = "SaveRefusedForTwoSkinsOfOneFile";
    box.prepare = [](const ChildFolders& folders) {
        const auto edit = [](nlohmann::json& description) {
            nlohmann::json& topLevel = description["skins"][0]["subControls"];
            nlohmann::json model;
            for (const nlohmann::json& entry : topLevel) {
                if (entry.value("name", "") == "mainControl")
                    model = entry;
            }
            ASSERT_FALSE(model.is_null()) << "the fixture has no mainControl";
            for (const char* skin : {"A#B", "A/B"}) {
                nlohmann::json entry = model;
                entry["name"] = std::string("uses ") + skin;
                entry["skin"] = skin;
                entry["storage"] = "external";
                entry["layout"]["visible"] = false;
                topLevel.push_back(entry);
            }
        };
        CopyFixtureWithDescription(folders.skins, EditorTest::WithEditorSkin::Yes, edit);
        std::filesystem::create_directories(folders.skins + "/AppSkins/Framework.Panel");
        WriteText(folders.skins + "/AppSkins/Framework.Panel/A#B.skn", "{\n  \"lookList\": []\n}\n");
    };
    box.show = [](const ChildFolders& folders) {
        using namespace KW;
        using namespace std::chrono_literals;
        DesignerSession session;
        if (const int failed = OpenTheEditor(folders, session))
            return failed;
        DesignerApp& app = *session.app;
        // File, then its first entry, Save Skin Files, clicked.
        auto* bar = TestSupport::FindControlAs<LMainMenu>(RCPtr<LControl>(session.editor.Get()), u"mainMenu");
        const RCPtr<LComboMenu> file = bar != nullptr ? bar->GetMenuAt(0) : RCPtr<LComboMenu>();
        if (!file)
            return kNoSaveEntry;
        TestSupport::PushClickOn(*file);
        if (!TestSupport::RunUntil([&file] { return file->IsDroppedDown(); }, 10s))
            return kNoSaveEntry;
        auto* popup = dynamic_cast<LPopupMenu*>(file->GetChild(u"popupMenu").Get());
        const RCPtr<LMenuListBoxItem> save = popup != nullptr ? popup->GetMenuItemControl(0) : nullptr;
        if (!save)
            return kNoSaveEntry;
        TestSupport::PushClickOn(*save);
        if (!TestSupport::RunUntil([&app] { return app.boxesAnswered > 0; }, 60s))
            return kNoBoxAnswered;
        return app.boxesAnswered == 1 ? 0 : kNoBoxAnswered;
    };
    box.caption = "Save Skin Files";
    box.exitCode = 0;
    box.text = [](const ChildFolders& folders, const std::string&) { return ReadText(folders.boxTexts); };
    box.inText = {"The skin files could not be saved.\n\nThe control skins \"A#B\" and \"A/B\" of the class "
                  "\"Framework.Panel\" would both be saved to the file {skins}/AppSkins/Framework.Panel/A#B.skn; "
                  "nothing was saved. Rename one of them."};
    box.toldWhole = true;
    return box;
}

constexpr int kNoRename = 25;

// Every window of the program goes near the bottom right corner of the
// screen, its bottom right corner 8 pixels from the screen's; false when
// one did not get there.
bool MoveWindowsToTheCorner()
{
    using namespace KW;
    using namespace std::chrono_literals;
    for (LRootWindow* root : GetRootWindows()) {
        Platform::NativeWindow& window = OSWindow::FromRootWindow(root)->GetNative();
        Platform::ScreenRect place = window.GetClientRect();
        place.x = kScreenWidth - place.width - 8;
        place.y = kScreenHeight - place.height - 8;
        window.SetClientRect(place);
        if (!TestSupport::RunUntil([&] { return window.GetClientRect() == place; }, 10s))
            return false;
    }
    return true;
}

// The skin editor's windows moved near the bottom right corner of the
// screen, and a skin renamed there to the name of another in another case
// (Edit, "dark" typed, OK). SDL would centre the box that refuses it on its
// owner, past the screen's right edge.
BoxCase RenameRefusalOverWindowsInTheCorner()
{
    BoxCase box;
    box.name = "RenameRefusedOverWindowsInTheCorner";
    box.prepare = [](const ChildFolders& folders) {
        const auto edit = [](nlohmann::json& description) {
            nlohmann::json& skins = description["skins"];
            ASSERT_GE(skins.size(), 2u) << "the fixture has no second skin";
            skins[1]["name"] = "Light";
            skins[1].erase("suffixes");
            nlohmann::json dark = skins[1];
            dark["name"] = "Dark";
            skins.insert(skins.begin() + 2, dark);
        };
        CopyFixtureWithDescription(folders.skins, EditorTest::WithEditorSkin::Yes, edit);
    };
    box.show = [](const ChildFolders& folders) {
        using namespace KW;
        using namespace std::chrono_literals;
        DesignerSession session;
        if (const int failed = OpenTheEditor(folders, session))
            return failed;
        DesignerApp& app = *session.app;
        const RCPtr<LControl> editor(session.editor.Get());
        auto* panel = TestSupport::FindControlAs<LAppSkinsPanel>(editor, u"panelSkins");
        auto* editButton = panel != nullptr ? TestSupport::FindControlAs<LButton>(editor, u"buttonEditSkin") : nullptr;
        if (editButton == nullptr)
            return kNoRename;
        // The box's owner is the active window, the program's main window
        // or the editor.
        if (!MoveWindowsToTheCorner())
            return kNoRename;
        // The second skin chosen as the user does, in the first column.
        panel->GetList()->GetColumn(0)->SetSelection(1, -1, true);
        TestSupport::RunFor(100ms);
        if (!editButton->IsEnabled(true))
            return kNoRename;

        // The dialog runs its own loop; the script goes on in its idle passes.
        RCPtr<LRootWindow> dialogRoot;
        LTextBox* name = nullptr;
        const auto dialogShows = [&] {
            for (LRootWindow* each : GetRootWindows()) {
                auto* dialog = dynamic_cast<LAddEditAppSkinDlg*>(each->GetRootControl().Get());
                OSWindow* shown = OSWindow::FromRootWindow(each);
                if (dialog != nullptr && shown != nullptr && shown->GetNative().IsVisible()) {
                    dialogRoot = RCPtr<LRootWindow>(each);
                    name = dynamic_cast<LTextBox*>(dialog->GetChild(u"textBoxSkinName").Get());
                    return name != nullptr;
                }
            }
            return false;
        };
        session.script->SetDeadline(std::chrono::steady_clock::now() + 60s);
        session.script->Then("the dialog shows", [&] {
            name->SetText(WideString(u""));
            TestSupport::PushClickOn(*name);
        }, dialogShows);
        session.script->Then("the name box has the focus",
                             [&] { TestSupport::PushText(TestSupport::SdlWindowId(*dialogRoot), "dark"); },
                             [&] { return name->HasFocus(); });
        session.script->Then("the name is typed", [&] {
            auto* ok = TestSupport::FindControlAs<LButton>(dialogRoot->GetRootControl(), u"buttonOK");
            if (ok != nullptr)
                TestSupport::PushClickOn(*ok);
        }, [&] { return name->GetText() == WideString(u"dark"); });
        TestSupport::PushClickOn(*editButton);
        if (!TestSupport::RunUntil([&app] { return app.boxesAnswered > 0; }, 60s))
            return kNoBoxAnswered;
        return app.boxesAnswered == 1 ? 0 : kNoBoxAnswered;
    };
    box.caption = "Edit Skin";
    box.exitCode = 0;
    box.text = [](const ChildFolders& folders, const std::string&) { return ReadText(folders.boxTexts); };
    box.inText = {"A skin named dark exists already: the skin was not renamed."};
    box.toldWhole = true;
    return box;
}

constexpr int kNoControlEditor = 26;

// The skin editor with a spreadsheet imported and not saved, mainControl's
// editor open with an X entered, every window near the bottom right corner
// of the screen, and the control editor closed: its question says that Yes
// also saves the application editor's unsaved changes, the import among
// them. Escape answers Cancel, which saves nothing.
BoxCase ControlEditorQuestionBesideAnImportInTheCorner()
{
    BoxCase box;
    box.name = "ControlEditorQuestionBesideAnImportInTheCorner";
    box.prepare = [](const ChildFolders& folders) {
        CopyFixtureWithDescription(folders.skins, EditorTest::WithEditorSkin::Yes, [](nlohmann::json&) {});
    };
    box.show = [](const ChildFolders& folders) {
        using namespace KW;
        using namespace std::chrono_literals;
        DesignerSession session;
        if (const int failed = OpenTheEditor(folders, session))
            return failed;
        DesignerApp& app = *session.app;
        // The sheet exported, a text changed in it, and imported; the
        // import's report passed by.
        const std::string sheet = folders.home + "/sheet.ts8";
        if (session.editor->ExportSpreadsheet(EditorTest::Wide(sheet)) != S_OK)
            return kNoControlEditor;
        std::string text = ReadText(sheet);
        const std::string from = "\t\"Title\"\t";
        const std::size_t at = text.find(from);
        if (at == std::string::npos)
            return kNoControlEditor;
        text.replace(at, from.size(), "\t\"Imported Title\"\t");
        WriteText(folders.home + "/sheet.txt", text);
        app.passedCaption = "Load Localization Spreadsheet";
        if (session.editor->ImportSpreadsheet(EditorTest::Wide(folders.home + "/sheet.txt")) != S_OK ||
            !session.editor->HasUnsavedImport())
            return kNoControlEditor;
        app.passedCaption.clear();
        const RCPtr<LControlEditDlg> control = session.editor->OpenControlEditor(u"mainControl", false);
        if (!control)
            return kNoControlEditor;
        auto* x = TestSupport::FindControlAs<LNumericUpDown>(
            TestSupport::FindControlByName(RCPtr<LControl>(control.Get()), u"xPosition"), u"numericUpDownAbsSize");
        if (x == nullptr)
            return kNoControlEditor;
        x->SetValue(x->NormalizedFromValue(41));
        if (!TestSupport::RunUntil([&control] { return control->HasUnsavedEdits(); }, 10s))
            return kNoControlEditor;
        if (!MoveWindowsToTheCorner())
            return kNoControlEditor;
        // The window's close asks; Cancel keeps the editor open.
        if (control->EndDialog(0) || app.boxesAnswered != 1)
            return kNoBoxAnswered;
        return 0;
    };
    box.caption = "Save Changes ";
    box.exitCode = 0;
    box.text = [](const ChildFolders& folders, const std::string&) { return ReadText(folders.boxTexts); };
    box.inText = {"ROOT|Default|mainControl",
                  "Yes also saves the application editor's unsaved changes, the imported texts among them."};
    box.toldWhole = true;
    box.answerKey = "Escape";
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
        folders.boxTexts = folders.home + "/box-texts.txt";
        std::filesystem::create_directories(folders.skins);
        std::filesystem::create_directories(folders.home + "/runtime");
        std::filesystem::permissions(folders.home + "/runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }

    void TearDown() override
    {
        for (const pid_t process : {child, companion}) {
            if (process > 0) {
                ::kill(process, SIGKILL);
                int status = 0;
                ::waitpid(process, &status, 0);
            }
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
    pid_t companion = 0;
};

TEST_P(MessageBoxOnScreen, LiesWhollyOnTheScreen)
{
    const BoxCase& box = GetParam();
    const std::string test = std::string("MessageBoxOnScreen.") + box.name;
    box.prepare(folders);
    if (HasFatalFailure())
        return;
    const std::map<std::string, std::string> before = FolderFiles(folders.skins);
    if (box.companion) {
        companion = box.companion(folders);
        ASSERT_GT(companion, 0) << "the case's other process did not start";
    }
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
    RunTool({"xdotool", "key", "--window", window.id, box.answerKey});
    EXPECT_EQ(Ended(30s), box.exitCode) << ReadText(ErrorsPath());
    const std::string errors = ReadText(ErrorsPath());
    for (const std::string& text : box.standardError)
        EXPECT_NE(errors.find(text), std::string::npos) << text << " on standard error:\n" << errors;

    const std::string boxText = box.text(folders, errors);
    const std::string told = std::string(box.caption) + ": ";
    if (box.toldWhole) {
        // The box texts file holds the one box's text and a line feed.
        const std::string whole = told + ReadText(folders.boxTexts);
        int times = 0;
        for (std::size_t at = errors.find(whole); at != std::string::npos; at = errors.find(whole, at + 1))
            ++times;
        EXPECT_EQ(times, 1) << whole << " on standard error:\n" << errors;
    } else {
        EXPECT_EQ(errors.find(told + "The application encountered problems"), std::string::npos)
            << "the start-up box's own text on standard error:\n" << errors;
    }
    for (std::string text : box.inText) {
        if (const std::size_t at = text.find("{skins}"); at != std::string::npos)
            text.replace(at, 7, folders.skins);
        EXPECT_NE(boxText.find(text), std::string::npos) << text << " in the box:\n" << boxText;
    }
    // Beside a place in the designer's file, a place in the program's
    // source would read as one.
    for (const char* technical : {"KWRESULT", " : Line ", "Failed Result"})
        EXPECT_EQ(boxText.find(technical), std::string::npos) << technical << " in the box:\n" << boxText;
    EXPECT_TRUE(before == FolderFiles(folders.skins)) << "the designer's folder changed";
}

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxOnScreen,
                         ::testing::Values(StartupBoxForACutOffControlSkin(), StartupBoxForAMissingControlSkin(),
                                           StartupBoxForALockThatCannotBeTold(),
                                           StartupBoxForAnInstanceThatDoesNotAnswer(),
                                           SaveRefusalForTwoSkinsOfOneFile(), RenameRefusalOverWindowsInTheCorner(),
                                           ControlEditorQuestionBesideAnImportInTheCorner()),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

} // namespace BoxesOnScreen
