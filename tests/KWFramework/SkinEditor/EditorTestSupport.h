#pragma once

// The skin editor's tests: a skin root in a temporary folder holding the
// test description (fixture/) and the editor's own app skin, a control
// factory that loads from it, and the editor's windows and panels made by
// name from "Framework.Skinning" in a headless window (fake window services,
// recording renderer, the test application's clocks); and, for the tests
// that need the application object, one whose message boxes and secondary
// windows the test scripts.

#include "Support/ControlTestSupport.h"

#include "KWFramework/Application/ApplicationTestSupport.h"

#include "KWFramework/Application/KeyCode.h"
#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/StandardControlClassTable.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionReader.h"
#include "KWFramework/ControlBase/SkinStorage/JsonSkinStorageBackend.h"
#include "KWFramework/Controls/LListBoxItem.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Controls/LTabControl.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/SkinEditor/LControlEditDlg.h"
#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/SkinEditor/LControlEditStringPropertyPanel.h"
#include "KWFramework/SkinEditor/SkinEditorWindows.h"
#include "KWFramework/ControlBase/SkinTestSupport.h"
#include "KWFramework/ControlBase/SkinStorage/SkinStorageTestSupport.h"
#include "Platform/Window/MessageBox.h"
#include "Support/EditorDriver.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace EditorTest {

using namespace ControlTestSupport;
using namespace KW;
using KWTest::RegistryCounts;
using SkinStorageTest::ScopedSkinRoot;
using SkinStorageTest::TempFolder;
using SkinStorageTest::Wide;

// A file or folder of the source tree.
inline std::string SourcePath(const std::string& relative)
{
    return std::string(KW_SOURCE_DIR) + "/" + relative;
}

inline const char* const kEditorSkinSource = "resources/editor/Framework.Skinning.appskin";
inline const char* const kFixtureSource = "tests/KWFramework/SkinEditor/fixture";
// Where the reader finds the editor skin below a skin root.
inline const char* const kEditorSkinInRoot = "SharedComponents/Skins/Framework.Skinning.appskin";

// Copies the fixture (AppSkins/, Images/) into the skin root, with the
// editor skin when the editor is to open.
enum class WithEditorSkin { No, Yes };
inline void CopyFixture(const std::string& root, WithEditorSkin editorSkin)
{
    namespace fs = std::filesystem;
    const fs::path fixture(SourcePath(kFixtureSource));
    for (const char* folder : {"AppSkins", "Images"})
        fs::copy(fixture / folder, fs::path(root) / folder, fs::copy_options::recursive);
    if (editorSkin == WithEditorSkin::Yes) {
        fs::create_directories(fs::path(root) / "SharedComponents/Skins");
        fs::copy_file(SourcePath(kEditorSkinSource), fs::path(root) / kEditorSkinInRoot);
    }
}

// A copy of the fixture and the editor skin in a temporary folder, set as
// the skin root while it lives. Tests may change the copy freely.
class EditorSkinRoot {
public:
    EditorSkinRoot() : mRoot(mFolder.Path()) { CopyFixture(mFolder.Path(), WithEditorSkin::Yes); }

    const TempFolder& Folder() const { return mFolder; }
    std::string Path(const std::string& relative = "") const
    {
        return relative.empty() ? mFolder.Path() : mFolder.Path(relative);
    }

private:
    TempFolder mFolder;
    ScopedSkinRoot mRoot;
};

// Every standard control class (the editor's included) under its skin
// class name.
inline void RegisterStandardClasses(const RCPtr<LControlFactory>& factory)
{
    for (const StandardControlRegistration& registration : GetStandardControlRegistrations())
        factory->RegisterControlClass(registration.skinClassName,
                                      GetStandardControlCreator(registration.controlClass));
}

// A factory that keeps the current skin root and has loaded its
// description, with the first app skin current. Fails the test when the
// description does not load.
inline RCPtr<LControlFactory> MakeEditorFactory()
{
    RCPtr<LControlFactory> factory = LControlFactory::Create(u"EditorTest");
    RegisterStandardClasses(factory);
    const KWRESULT loaded = factory->LoadApplicationDescriptor(SkinUtils::GetSkinFolder(), 9);
    EXPECT_EQ(loaded, S_OK) << factory->GetJsonBackend().GetLastLoadError().ToString();
    factory->SetCurrentSkinIndex(0);
    return factory;
}

// The first descriptor of the class in the tree below the descriptor
// (itself included), depth first; null when none.
inline RCPtr<LControlDescriptor> FindDescriptorOfClass(const RCPtr<LControlDescriptor>& descriptor,
                                                       const WideString& className, int depth = 0)
{
    if (!descriptor || depth > 32)
        return nullptr;
    if (descriptor->GetClassName() == className)
        return descriptor;
    if (!descriptor->GetSkin() || !descriptor->GetSkin()->GetSubControls())
        return nullptr;
    const SubControlList& children = *descriptor->GetSkin()->GetSubControls();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        if (RCPtr<LControlDescriptor> found = FindDescriptorOfClass(children.GetAt(i), className, depth + 1))
            return found;
    return nullptr;
}

// The first descriptor of the class among the app skin's windows and panels
// and their children; null when none.
inline RCPtr<LControlDescriptor> FindDescriptorOfClass(const LAppSkin& skin, const WideString& className)
{
    const RCPtrArray<LControlDescriptor>& top = skin.GetControlDescriptors();
    for (std::uint32_t i = 0; i < top.GetCount(); ++i)
        if (RCPtr<LControlDescriptor> found = FindDescriptorOfClass(top.GetAt(i), className))
            return found;
    return nullptr;
}

// The editor skin read straight from the source tree, for tests that have
// no skin root of their own (the control registration test). Its skin
// descriptors stay registered for the rest of the program.
inline RCPtr<LAppSkin> ReadEditorSkin()
{
    TempFolder folder;
    folder.MakeFolder("SharedComponents/Skins");
    std::filesystem::copy_file(SourcePath(kEditorSkinSource), folder.Path(kEditorSkinInRoot));
    RCPtr<LAppSkin> skin;
    JsonLoadError error;
    EXPECT_EQ(LoadSkinJsonFile(folder.WidePath(), u"Framework.Skinning.appskin", skin, &error), S_OK)
        << error.ToString();
    return skin;
}

// The editor skin's top-level descriptor of that name; fails the test when
// there is none.
inline RCPtr<LControlDescriptor> EditorSkinDescriptor(LControlFactory& factory, const WideString& name)
{
    const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
    EXPECT_TRUE(skin) << "no Framework.Skinning skin";
    RCPtr<LControlDescriptor> descriptor = skin ? factory.FindTopLevelDescriptor(name, skin.Get()) : nullptr;
    EXPECT_TRUE(descriptor) << "the editor skin has no " << Utf8(name);
    return descriptor;
}

// Makes the descriptor's control the window's root control; null when
// there is no descriptor.
inline RCPtr<LControl> MakeRootControlIn(ControlTestSupport::Window& window, LControlFactory& factory,
                                         const RCPtr<LControlDescriptor>& descriptor)
{
    RCPtr<LControl> control;
    if (descriptor) {
        factory.CreateRootControl(control, descriptor, window.root);
        window.root->SetRootControl(control);
    }
    return control;
}

// Types the characters into the box as keys do, one by one.
inline void TypeText(LTextBox& box, const char16_t* text)
{
    for (const char16_t* c = text; *c != 0; ++c)
        box.PreviewKey(LKeyParam::Create(KeyCode::FromCharacter(*c, 0), true));
}

// What a click tells the control's listeners; a disabled control hears
// nothing.
inline void Click(LControl& control)
{
    if (control.IsEnabled(true))
        control.Notify(u"NID_LEFT_CLICK");
}
// A click on the child of that name; nothing when there is none.
inline void ClickChild(LControl& parent, const char16_t* name)
{
    if (LControl* child = parent.GetChild(name).Get())
        Click(*child);
}

// The texts as a string array, in order.
inline StringArray Strings(std::initializer_list<const char16_t*> texts)
{
    StringArray array;
    for (const char16_t* text : texts)
        array.Add(WideString(text));
    return array;
}

// A log of the value changes the panel tells.
inline RCPtr<NotificationLog> ListenForValueChanges(LControl* panel)
{
    RCPtr<NotificationLog> log(new NotificationLog());
    log->Listen(RCPtr<LNotificationDistributor>(panel), {u"NID_VALUE_CHANGE"});
    return log;
}

// The texts of a column of the list, top to bottom.
inline std::vector<std::string> ColumnTexts(const LMultiColumnListBox& list, std::uint32_t column)
{
    std::vector<std::string> texts;
    for (std::uint32_t row = 0; row < list.GetItemCount(); ++row)
        texts.push_back(Utf8(list.GetItemText(column, row)));
    return texts;
}

// The window's idle pass, which ends a modal loop that was asked to end,
// then the code it ended with; E_FAIL while it runs on.
inline KWRESULT ModalEndCode(ControlTestSupport::Window& window)
{
    window.root->ProcessIdle(true);
    const std::vector<KWRESULT>& ended = window.services.endModalResults;
    return ended.empty() ? KWRESULT(E_FAIL) : ended.back();
}

// The window's modal loop runs the script on the dialog it shows, then
// ends with the code the dialog ended with; E_FAIL when the window shows
// no such dialog or the dialog did not end.
template <class Dialog>
void ScriptModalLoop(ControlTestSupport::Window& window, std::function<void(Dialog&)> script)
{
    window.services.modalLoop = [&window, script] {
        auto* dialog = dynamic_cast<Dialog*>(window.root->GetRootControl().Get());
        if (dialog == nullptr)
            return KWRESULT(E_FAIL);
        script(*dialog);
        return ModalEndCode(window);
    };
}

// The test description's main control (of its first app skin); null when
// there is none.
inline RCPtr<LControlDescriptor> FixtureMainControl(LControlFactory& factory)
{
    const RCPtr<LApplicationDescriptor>& description = factory.GetApplicationDescriptor();
    return description ? factory.FindTopLevelDescriptor(u"mainControl", description->mAppSkins.GetAt(0).Get())
                       : nullptr;
}

// The headless editor: the skin root, the factory made from it (also the
// current one and the test application's), and a window whose root control
// is the editor control made last.
class EditorFixture : public ::testing::Test {
protected:
    EditorFixture()
    {
        factory = MakeEditorFactory();
        app.factory = factory;
        SetCurrentControlFactory(factory);
    }
    ~EditorFixture() override
    {
        window.root->SetRootControl(nullptr);
        SetCurrentControlFactory(nullptr);
        app.factory = nullptr;
        factory = nullptr;
    }

    // The editor skin's top-level descriptor of that name; fails the test
    // when there is none.
    RCPtr<LControlDescriptor> EditorDescriptor(const WideString& name) { return EditorSkinDescriptor(*factory, name); }

    // Makes the editor skin's window or panel of that name the window's
    // root control.
    RCPtr<LControl> MakeEditorControl(const WideString& name)
    {
        return MakeRootControlIn(window, *factory, EditorDescriptor(name));
    }
    template <class T>
    RCPtr<T> MakeEditor(const WideString& name)
    {
        const RCPtr<LControl> control = MakeEditorControl(name);
        auto* typed = dynamic_cast<T*>(control.Get());
        EXPECT_NE(typed, nullptr) << Utf8(name) << " is not of the expected class";
        return RCPtr<T>(typed);
    }

    // A named descendant: each name a child of the one before.
    template <class T>
    T* Find(const RCPtr<LControl>& from, std::initializer_list<const char16_t*> path)
    {
        RCPtr<LControl> at = from;
        for (const char16_t* name : path) {
            if (!at)
                return nullptr;
            at = at->GetChild(name);
        }
        return dynamic_cast<T*>(at.Get());
    }

    // The window's idle pass, then the code its modal loop ended with;
    // E_FAIL while it runs on.
    KWRESULT EndCode() { return ModalEndCode(window); }

    EditorSkinRoot root;
    TestApplication app;
    Window window;
    RCPtr<LControlFactory> factory;
};

// --- The scripted application -----------------------------------------------------------------

// A message box's answers, as the user's choice comes back.
inline constexpr std::int32_t kAnswerOk = Platform::MessageBox::kIdOk;
inline constexpr std::int32_t kAnswerYes = Platform::MessageBox::kIdYes;
inline constexpr std::int32_t kAnswerNo = Platform::MessageBox::kIdNo;
inline constexpr std::int32_t kAnswerCancel = Platform::MessageBox::kIdCancel;

// A message box the application was asked to show.
struct ShownMessage {
    std::string text;
    std::string caption;
    std::uint32_t flags = 0;
};

// The application without a main window, scripted by the test: its message
// boxes are recorded and answered from a queue (defaultAnswer when it is
// empty); a secondary window is made in the test's fake window, the one
// named for its descriptor or else dialogWindow (with neither, as the
// application makes it); every skin it is asked to apply is recorded.
class ScriptedApp : public AppTest::TestApplication {
public:
    using AppTest::TestApplication::TestApplication;

    std::int32_t ShowMessageBox(const WideString& text, const WideString& caption, std::uint32_t flags) override
    {
        messages.push_back({Utf8(text), Utf8(caption), flags});
        if (answers.empty())
            return defaultAnswer;
        const std::int32_t answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void CreateRootWindow(RCPtr<LRootWindow>& rootWindow, const RCPtr<LControlDescriptor>& descriptor,
                          std::uint32_t frameFlags) override
    {
        ++windowsMade;
        lastFrameFlags = frameFlags;
        AppTest::TestApplication::CreateRootWindow(rootWindow, descriptor, frameFlags);
        ControlTestSupport::Window* into = WindowFor(descriptor);
        if (into == nullptr)
            return;
        RCPtr<LControl> control;
        GetControlFactory()->CreateRootControl(control, descriptor, into->root);
        into->root->SetRootControl(control);
        rootWindow = into->root;
    }
    KWRESULT SetSkin(std::int32_t skinIndex) override
    {
        skinsApplied.push_back(skinIndex);
        return AppTest::TestApplication::SetSkin(skinIndex);
    }
    // The factory the application makes its windows with from now on.
    void UseFactory(const RCPtr<LControlFactory>& factory) { mControlFactoryRCPtr = factory; }

    std::vector<ShownMessage> messages;
    std::deque<std::int32_t> answers;
    std::int32_t defaultAnswer = kAnswerOk;
    ControlTestSupport::Window* dialogWindow = nullptr;
    // By the descriptor's instance name, ahead of dialogWindow.
    std::map<std::u16string, ControlTestSupport::Window*> namedWindows;
    int windowsMade = 0;
    std::uint32_t lastFrameFlags = 0;
    std::vector<std::int32_t> skinsApplied;

private:
    ControlTestSupport::Window* WindowFor(const RCPtr<LControlDescriptor>& descriptor) const
    {
        if (descriptor) {
            const auto named = namedWindows.find(std::u16string(descriptor->GetInstanceName().GetView()));
            if (named != namedWindows.end())
                return named->second;
        }
        return dialogWindow;
    }
};

// The fake windows a scripted application test makes, in this order: one
// for the panel under test, then one for the dialogs it opens.
enum class ScriptedWindows { kNone, kDialog, kPanelAndDialog };

// Private settings folders, the skin root, the factory made from it (the
// current one and the application's) and the scripted application, with
// the fake windows asked for; secondary windows are made in dialogWindow.
template <class App = ScriptedApp>
class ScriptedAppTest : public AppTest::PrivateFolders {
protected:
    explicit ScriptedAppTest(ScriptedWindows windows = ScriptedWindows::kPanelAndDialog) : mWindows(windows) {}

    void SetUp() override
    {
        AppTest::PrivateFolders::SetUp();
        root.emplace();
        factory = MakeEditorFactory();
        SetCurrentControlFactory(factory);
        app = RCPtr<App>(new App(factory));
        if (mWindows == ScriptedWindows::kPanelAndDialog)
            panelWindow.emplace();
        if (mWindows != ScriptedWindows::kNone) {
            dialogWindow.emplace();
            app->dialogWindow = &*dialogWindow;
        }
    }
    void TearDown() override
    {
        if (panelWindow)
            panelWindow->root->SetRootControl(nullptr);
        if (dialogWindow)
            dialogWindow->root->SetRootControl(nullptr);
        if (app) {
            app->dialogWindow = nullptr;
            app->Shutdown();
        }
        app = nullptr;
        dialogWindow.reset();
        panelWindow.reset();
        SetCurrentControlFactory(nullptr);
        factory = nullptr;
        root.reset();
        AppTest::PrivateFolders::TearDown();
    }

    // Makes the editor skin's panel of that name the panel window's root
    // control.
    template <class T>
    RCPtr<T> MakeEditorPanel(const WideString& name)
    {
        const RCPtr<LControl> control = MakeRootControlIn(*panelWindow, *factory, EditorSkinDescriptor(*factory, name));
        return RCPtr<T>(dynamic_cast<T*>(control.Get()));
    }
    // The dialog window's modal loop runs the script (see ScriptModalLoop).
    template <class Dialog>
    void ScriptDialog(std::function<void(Dialog&)> script)
    {
        ScriptModalLoop<Dialog>(*dialogWindow, std::move(script));
    }

    std::optional<EditorSkinRoot> root;
    RCPtr<LControlFactory> factory;
    RCPtr<App> app;
    std::optional<ControlTestSupport::Window> panelWindow;
    std::optional<ControlTestSupport::Window> dialogWindow;

private:
    ScriptedWindows mWindows;
};

// An order of a child entered in a control editor's children table, as the
// user types it into the cell and ends the edit: column 2 is lOrder, 3
// tabStop, 4 zOrder.
inline void EnterChildOrder(const RCPtr<LControlEditDlg>& editor, const char16_t* child, std::uint32_t column,
                            int value)
{
    auto* tabs = dynamic_cast<LTabControl*>(editor->GetChild(u"tabControl").Get());
    const RCPtr<LControl> page = tabs ? tabs->GetPage(WideString(u"class")) : RCPtr<LControl>();
    ASSERT_TRUE(page);
    auto* panel = dynamic_cast<LControlEditStringPropertyPanel*>(page->GetChild(u"panelViewChildren").Get());
    ASSERT_NE(panel, nullptr);
    const std::int32_t item = panel->GetList()->FindItemByText(WideString(child), 1, true);
    ASSERT_GE(item, 0);
    const RCPtr<LListBox> cells = panel->GetList()->GetColumn(column);
    const RCPtr<LListBoxItem> row = cells->GetItemControl(cells->GetItemControlIndex(item));
    ASSERT_TRUE(row);
    row->SetFocus(true);
    auto* upDown = dynamic_cast<LNumericUpDown*>(row->GetEditor().Get());
    ASSERT_NE(upDown, nullptr);
    upDown->SetValue(upDown->NormalizedFromValue(value));
    EXPECT_TRUE(cells->EndRowEdit());
}

// The X position entered on a control editor's layout tab.
inline void EnterXPosition(const RCPtr<LControlEditDlg>& editor, int value)
{
    auto* tabs = dynamic_cast<LTabControl*>(editor->GetChild(u"tabControl").Get());
    const RCPtr<LControl> layout = tabs ? tabs->GetPage(WideString(u"layout")) : RCPtr<LControl>();
    ASSERT_TRUE(layout);
    const RCPtr<LControl> xPosition = TestSupport::FindControlByName(layout, u"xPosition");
    ASSERT_TRUE(xPosition);
    auto* x = TestSupport::FindControlAs<LNumericUpDown>(xPosition, u"numericUpDownAbsSize");
    ASSERT_NE(x, nullptr);
    x->SetValue(x->NormalizedFromValue(value));
}

// Fills a children panel again with its control after each change it
// reports, as the control editor does.
class PanelRefiller : public LNotificationClient {
public:
    PanelRefiller(LControlEditStringPropertyPanel& panel, const RCPtr<LControlDescriptor>& control)
        : mPanel(panel), mControl(control)
    {
    }
    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr) override
    {
        mPanel.SetChildControls(mControl);
    }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }

private:
    LControlEditStringPropertyPanel& mPanel;
    RCPtr<LControlDescriptor> mControl;
};

} // namespace EditorTest
