// The skin editor's pieces working together, headless: the application
// editor with its real skins and children panels, the control editors it
// opens, the spreadsheets it imports, and what a save leaves on disk.

#include "KWFramework/Controls/SkinEditor/EditorTestSupport.h"

#include "KWFramework/Application/ApplicationTestSupport.h"
#include "KWFramework/Application/LMenuActivationParam.h"
#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Controls/LAddEditAppSkinDlg.h"
#include "KWFramework/Controls/LAddEditControlDlg.h"
#include "KWFramework/Controls/LAppChildrenPanel.h"
#include "KWFramework/Controls/LAppEditDlg.h"
#include "KWFramework/Controls/LAppSkinsPanel.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LControlEditDlg.h"
#include "KWFramework/Controls/LControlEditStringPropertyPanel.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LTabControl.h"
#include "KWFramework/Controls/LocalisationSpreadsheet.h"
#include "Platform/Window/EventLoop.h"
#include "Support/CompileCheck.h"
#include "Support/EditorDriver.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace EditorTest;

// The answers for Yes and No that the tests queue before the step that asks. The closing test also
// uses 2, which is neither, for its cancel case.
constexpr std::int32_t kTogetherYes = 6;
constexpr std::int32_t kTogetherNo = 7;

// One prompt as shown, in UTF-8. It serves both the application's message boxes and the questions
// of the control editors; the flags are not kept.
struct TogetherMessage {
    std::string text;
    std::string caption;
};

// The application without a main window: message boxes recorded and
// answered from a queue (No when it is empty); the application editor's
// window and the skin dialog's are the test's fake windows; every skin it
// is asked to apply is recorded.
class TogetherApp : public AppTest::TestApplication {
public:
    using AppTest::TestApplication::TestApplication;

    // Answers are taken from the front, one for each box, so they must be queued before the click
    // that asks. A box no test expected gets No and still shows up in the count of messages.
    std::int32_t ShowMessageBox(const WideString& text, const WideString& caption, std::uint32_t) override
    {
        messages.push_back({Utf8(text), Utf8(caption)});
        if (answers.empty())
            return kTogetherNo;
        const std::int32_t answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void CreateRootWindow(RCPtr<LRootWindow>& rootWindow, const RCPtr<LControlDescriptor>& descriptor,
                          std::uint32_t frameFlags) override
    {
        AppTest::TestApplication::CreateRootWindow(rootWindow, descriptor, frameFlags);
        // The descriptor's instance name picks the window: "dialogAppSkinEditor" goes to
        // editorWindow, while another name or a null descriptor goes to dialogWindow. Dialogs
        // opened one after the other therefore share dialogWindow, and the later one replaces the
        // root control of the earlier.
        ControlTestSupport::Window* into =
            descriptor && descriptor->GetInstanceName() == u"dialogAppSkinEditor" ? editorWindow : dialogWindow;
        if (into == nullptr)
            return;
        RCPtr<LControl> control;
        GetControlFactory()->CreateRootControl(control, descriptor, into->root);
        // The control becomes the window's root control before the caller gets the window, so a
        // modal loop run on it can already find the dialog through GetRootControl.
        into->root->SetRootControl(control);
        rootWindow = into->root;
    }
    KWRESULT SetSkin(std::int32_t skinIndex) override
    {
        // Recorded before the base class acts, so the list holds the skins that were asked for,
        // even where applying one fails.
        skinsApplied.push_back(skinIndex);
        return AppTest::TestApplication::SetSkin(skinIndex);
    }
    // Changes the application's own reference and nothing else. The fixture's factory and the
    // current control factory have to be changed along with it, or the parts of the editor would
    // work on different factories.
    void UseFactory(const RCPtr<LControlFactory>& factory) { mControlFactoryRCPtr = factory; }

    std::vector<TogetherMessage> messages;
    std::deque<std::int32_t> answers;
    std::vector<std::int32_t> skinsApplied;
    // Neither window is owned: both belong to the fixture, which clears the pointers before it
    // shuts the application down. With a null pointer CreateRootWindow leaves the base class's
    // result alone.
    ControlTestSupport::Window* editorWindow = nullptr;
    ControlTestSupport::Window* dialogWindow = nullptr;
};

// Prompts take two separate ways. Those of the application go to app->messages and are answered
// from app->answers; those of the control editors go through the services to questions and are
// answered from the fixture's own answers. A test must queue its answer on the side that will ask.
class EditorTogether : public AppTest::PrivateFolders {
protected:
    void SetUp() override
    {
        AppTest::PrivateFolders::SetUp();
        // The steps build on each other: the folder is the skin root the factory loads from, the
        // factory is handed to the application, and the windows are set before an editor can ask
        // for one.
        root.emplace();
        factory = MakeEditorFactory();
        SetCurrentControlFactory(factory);
        app = RCPtr<TogetherApp>(new TogetherApp(factory));
        app->editorWindow = &editorWindow;
        app->dialogWindow = &dialogWindow;
        // The event loop's quit state is not part of the fixture, so it is cleared here and again
        // in TearDown to keep one test's quit from reaching the next.
        Platform::EventLoop::ClearQuit();

        ControlEditorServices services;
        // Makes a window of its own for each control editor, so several can be open at once. The
        // function captures the fixture, which is why TearDown replaces the services before the
        // fixture ends.
        services.createWindow = [this]() -> RCPtr<LRootWindow> {
            controlWindows.push_back(std::make_unique<ControlTestSupport::Window>());
            ControlTestSupport::Window& made = *controlWindows.back();
            const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
            // Without the editor skin or its descriptor the control stays null, and the window is
            // returned with no root control in it.
            const RCPtr<LControlDescriptor> descriptor =
                skin ? factory->FindTopLevelDescriptor(u"dialogControlEditor", skin.Get()) : nullptr;
            RCPtr<LControl> control;
            if (descriptor)
                factory->CreateRootControl(control, descriptor, made.root);
            made.root->SetRootControl(control);
            return made.root;
        };
        // Works like the application's message box but on the fixture's queue, so a test can tell
        // which editor asked.
        services.ask = [this](const WideString& text, const WideString& caption, std::uint32_t) {
            questions.push_back({Utf8(text), Utf8(caption)});
            if (answers.empty())
                return kTogetherNo;
            const std::int32_t answer = answers.front();
            answers.pop_front();
            return answer;
        };
        SetControlEditorServices(services);
    }
    void TearDown() override
    {
        // Leftover answers are dropped first, so that a control editor asking during the close
        // gets No and nothing is saved. The control editors go before the application editor,
        // whose own close would otherwise ask them.
        answers.clear();
        CloseAllControlEditors();
        if (const RCPtr<LAppEditDlg> open = GetOpenAppEditor()) {
            app->answers = {kTogetherNo};
            open->RequestClose();
        }
        // What the closing editors queued is delivered while their windows, the factory and the
        // services still exist.
        Drain();
        for (const std::unique_ptr<ControlTestSupport::Window>& each : controlWindows)
            each->root->SetRootControl(nullptr);
        editorWindow.root->SetRootControl(nullptr);
        dialogWindow.root->SetRootControl(nullptr);
        // Releasing the root controls may queue more, so the queue is run again before the
        // services and the application go.
        Drain();
        // The functions set in SetUp hold a pointer to this fixture; empty services take their
        // place before it ends.
        SetControlEditorServices(ControlEditorServices());
        if (app) {
            app->editorWindow = nullptr;
            app->dialogWindow = nullptr;
            app->Shutdown();
        }
        app = nullptr;
        SetCurrentControlFactory(nullptr);
        factory = nullptr;
        root.reset();
        Platform::EventLoop::ClearQuit();
        AppTest::PrivateFolders::TearDown();
    }

    // The application's idle pass: what the main queue holds is delivered.
    static void Drain()
    {
        // Stops at the first pass that reports nothing dispatched, or after 8 passes. The limit
        // keeps a test from hanging when a delivery keeps queuing new notifications.
        for (int i = 0; i < 8 && GetMainNotificationQueue()->DispatchQueuedNotifications(false); ++i) {
        }
    }

    // A failed open is recorded here but the null is still returned, so callers assert on the
    // result before they use it.
    RCPtr<LAppEditDlg> OpenEditor()
    {
        RCPtr<LAppEditDlg> editor = LAppEditDlg::Open();
        EXPECT_TRUE(editor);
        return editor;
    }
    // Looks the part up by name in the editor's control tree. The result is a plain pointer that
    // holds no reference, so it is good only while the editor keeps the part.
    template <class T>
    static T* Part(const RCPtr<LAppEditDlg>& editor, const char16_t* name)
    {
        return TestSupport::FindControlAs<T>(RCPtr<LControl>(editor.Get()), name);
    }
    static LAppSkinsPanel* Skins(const RCPtr<LAppEditDlg>& editor) { return Part<LAppSkinsPanel>(editor, u"panelSkins"); }
    static LAppChildrenPanel* Children(const RCPtr<LAppEditDlg>& editor)
    {
        return Part<LAppChildrenPanel>(editor, u"panelAppChildren");
    }
    // A click the user makes; a disabled button hears nothing.
    static void Click(LControl* panel, const char16_t* button)
    {
        // A failed assertion leaves this helper but not the test that called it. A disabled button
        // is no failure here either: the click does nothing, and the test's later expectations
        // have to notice.
        ASSERT_NE(panel, nullptr);
        LControl* pressed = panel->GetChild(button).Get();
        ASSERT_NE(pressed, nullptr) << Utf8(WideString(button));
        if (pressed->IsEnabled(true))
            pressed->Notify(u"NID_LEFT_CLICK");
    }
    // A row chosen as the user does: in the list's first column.
    static void ChooseRow(const RCPtr<LMultiColumnListBox>& list, std::int32_t row)
    {
        list->GetColumn(0)->SetSelection(row, -1, true);
    }
    // The children panel's row of that control name; -1 when none.
    static std::int32_t RowOf(LAppChildrenPanel& panel, const char16_t* name)
    {
        // The name is compared with the text in column 1, and the first matching row is returned.
        const RCPtr<LMultiColumnListBox>& list = panel.GetList();
        for (std::uint32_t row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(1, row) == WideString(name))
                return static_cast<std::int32_t>(row);
        return -1;
    }
    // The caption last given to the fake editor window. The tests look in it for "(*)", the mark
    // of unsaved changes.
    std::string Title() const { return Utf8(editorWindow.services.title); }

    // An edit on a control editor's class tab: a string of its own table.
    static void EditString(const RCPtr<LControlEditDlg>& editor, const char16_t* id, const char16_t* text)
    {
        // Goes straight to the panel on the "class" page instead of typing into its boxes. The
        // page is asked of the tab control by name, and each cast is checked, so a changed layout
        // fails here and not in a later expectation.
        auto* tabs = dynamic_cast<LTabControl*>(editor->GetChild(u"tabControl").Get());
        ASSERT_NE(tabs, nullptr);
        const RCPtr<LControl> page = tabs->GetPage(WideString(u"class"));
        ASSERT_TRUE(page);
        auto* strings = dynamic_cast<LControlEditStringPropertyPanel*>(page->GetChild(u"strings").Get());
        ASSERT_NE(strings, nullptr);
        ASSERT_EQ(strings->ApplyStringTableEntry(WideString(id), WideString(text), WideString()), S_OK);
    }

    // A factory made while no skin folder is set keeps none: a save through
    // it has nowhere to go.
    void UseFactoryWithoutSkinFolder()
    {
        // The skin folder is empty just while the factory is created and is then set back to the
        // test's root. Other code thus still sees the usual folder, and the new factory alone is
        // without one.
        SkinUtils::SetSkinFolderForTesting(WideString());
        const RCPtr<LControlFactory> unrooted = LControlFactory::Create(u"TogetherUnrooted");
        SkinUtils::SetSkinFolderForTesting(Wide(root->Path()));
        RegisterStandardClasses(unrooted);
        // The new factory gets the description and the skin index of the old one, so the missing
        // folder is what sets the two apart.
        unrooted->SetApplicationDescriptor(factory->GetApplicationDescriptor());
        unrooted->SetCurrentSkinIndex(factory->GetCurrentSkinIndex());
        // All three holders change together: the fixture, the application and the current control
        // factory. This drops the fixture's reference to the old factory, so a test that wants to
        // go back keeps its own first, as the ones with a rooted variable do.
        factory = unrooted;
        app->UseFactory(unrooted);
        SetCurrentControlFactory(unrooted);
    }

    // Reads the whole file in binary, so the bytes can be compared exactly. A file that is missing
    // gives an empty string, which makes a search for saved text fail in the expectation.
    std::string FileText(const std::string& relative) const
    {
        std::ifstream in(root->Path(relative), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Every file below the skin root (its path there) with its bytes.
    std::map<std::string, std::string> FolderFiles() const
    {
        namespace fs = std::filesystem;
        // Two of these maps, one taken before a save and one after, show which files were added or
        // changed.
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root->Path())) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[fs::relative(entry.path(), root->Path()).string()] = bytes.str();
        }
        return files;
    }

    // Optional so that SetUp can build it after the private folders are ready and TearDown can
    // remove it before they go, instead of both following the fixture's constructor and
    // destructor.
    std::optional<EditorSkinRoot> root;
    RCPtr<LControlFactory> factory;
    RCPtr<TogetherApp> app;
    ControlTestSupport::Window editorWindow;
    ControlTestSupport::Window dialogWindow;
    // Held by pointer so that a window keeps its address when the vector grows. The windows of
    // closed editors stay here until the fixture ends.
    std::vector<std::unique_ptr<ControlTestSupport::Window>> controlWindows;
    std::vector<TogetherMessage> questions;
    std::deque<std::int32_t> answers;
};

// --- Re-applying the skin -----------------------------------------------------------------

TEST_F(EditorTogether, AnEditReappliesTheSkinOnlyOnceTheCurrentSkinIsChosenInTheList)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    LAppSkinsPanel* skins = Skins(editor);
    LAppChildrenPanel* children = Children(editor);
    ASSERT_TRUE(skins && children);
    ASSERT_EQ(factory->GetCurrentSkinIndex(), 0);
    // Starts the record afresh, so that what follows counts the effect of the edits and of the
    // choices in the list.
    app->skinsApplied.clear();

    // Before any choice in the list, an edit re-applies nothing.
    ChooseRow(children->GetList(), 0);
    app->answers = {kTogetherYes};
    Click(children, u"buttonRemoveChild");
    ASSERT_EQ(app->messages.size(), 1u) << "the remove asks";
    EXPECT_TRUE(editor->IsUnsaved());
    // The removal marks the editor as changed, yet no skin is applied: the edit and the re-apply
    // are checked apart from each other.
    EXPECT_TRUE(app->skinsApplied.empty());

    // Another skin chosen: its edits re-apply nothing either.
    ChooseRow(skins->GetList(), 1);
    ASSERT_EQ(skins->GetSelectedIndex(), 1);
    // Row 1 is not the current skin, which has index 0, so the removal below must leave the
    // running skin alone.
    EXPECT_FALSE(editor->IsActiveSkinShown());
    ChooseRow(children->GetList(), 0);
    app->answers = {kTogetherYes};
    Click(children, u"buttonRemoveChild");
    EXPECT_EQ(app->messages.size(), 2u);
    EXPECT_TRUE(app->skinsApplied.empty());

    // The current skin chosen: the next edit re-applies it.
    ChooseRow(skins->GetList(), 0);
    ASSERT_EQ(skins->GetSelectedIndex(), 0);
    EXPECT_TRUE(editor->IsActiveSkinShown());
    EXPECT_TRUE(app->skinsApplied.empty()) << "choosing alone applies nothing";
    // Counted after the skin is chosen and before the removal. The earlier removals are thus
    // already accounted for, and the click must lower the count by exactly one.
    const std::uint32_t before = editor->GetShownAppSkin()->GetControlDescriptors().GetCount();
    ChooseRow(children->GetList(), 0);
    app->answers = {kTogetherYes};
    Click(children, u"buttonRemoveChild");
    EXPECT_EQ(editor->GetShownAppSkin()->GetControlDescriptors().GetCount(), before - 1);
    EXPECT_EQ(app->skinsApplied, (std::vector<std::int32_t>{0}));
    // The same object is expected, not an equal one: after the re-apply the factory works on the
    // editor's own description.
    EXPECT_EQ(factory->GetApplicationDescriptor().Get(), editor->GetDescription().Get());
    EXPECT_EQ(editor->GetChildNames().GetCount(), before - 1) << "the go-to-child menu follows the removal";
}

TEST_F(EditorTogether, RemovingTheShownSkinShowsAnotherOfTheDescription)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    LAppSkinsPanel* skins = Skins(editor);
    ASSERT_NE(skins, nullptr);
    ChooseRow(skins->GetList(), 1);
    ASSERT_EQ(Utf8(editor->GetShownAppSkin()->GetNameText()), "Default--Big");
    app->answers = {kTogetherYes};
    Click(skins, u"buttonRemoveSkin");
    // Three skins were there: Default, Default--Big and Framework.Skinning. With row 1 gone two
    // are left, and the one shown must be index 0.
    ASSERT_EQ(editor->GetDescription()->mAppSkins.GetCount(), 2u);
    const RCPtr<LAppSkin> shown = editor->GetShownAppSkin();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown.Get(), editor->GetDescription()->mAppSkins.GetAt(0).Get());
    // The children panel and the list of child names must follow to the new skin; otherwise they
    // would still offer controls of the removed one.
    EXPECT_EQ(Children(editor)->GetAppSkin().Get(), shown.Get());
    EXPECT_EQ(editor->GetChildNames().GetCount(), shown->GetControlDescriptors().GetCount());
    EXPECT_TRUE(editor->IsUnsaved());
    // The list's choice moved to the current skin before the edit was told:
    // the skin is applied again, once.
    EXPECT_TRUE(editor->IsActiveSkinShown());
    // The record was not cleared in this test, so the single entry also shows that opening the
    // editor and choosing row 1 applied nothing.
    EXPECT_EQ(app->skinsApplied, (std::vector<std::int32_t>{0}));
}

// --- Opening a control editor from the children panel ----------------------------------

TEST_F(EditorTogether, TheChildrenPanelsEditControlItemOpensThatControlsEditor)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    LAppChildrenPanel* children = Children(editor);
    ASSERT_NE(children, nullptr);
    const std::int32_t row = RowOf(*children, u"mainControl");
    ASSERT_GE(row, 0);
    // The right click selects the row and opens the menu.
    children->GetList()->Notify(u"NID_ITEM_RIGHT_CLICK",
                                RCPtr<LRefCountedObject>(new LMultiColumnListBox::ColumnRowParam(1, row)));
    const RCPtr<LMenuDescriptor>& menu = children->GetContextMenu();
    ASSERT_TRUE(menu);
    // The item is found by its notification and not by its place, so the menu may be reordered. It
    // stays at -1 when no item sends that notification, which the assertion below catches.
    std::int32_t item = -1;
    for (std::uint32_t i = 0; i < menu->GetItemCount(); ++i)
        if (menu->GetItem(i)->notificationId == u"NID_MENU_GOTO_CHILD")
            item = static_cast<std::int32_t>(i);
    ASSERT_GE(item, 0);
    // The parameter carries the menu and the index of the chosen item, and the notification is
    // sent as if the menu had been used.
    const RCPtr<LMenuActivationParam> param = LMenuActivationParam::Create(menu, item);
    LControl::SendNotification(children, u"NID_MENU_GOTO_CHILD", RCPtr<LRefCountedObject>(param.Get()));

    const std::vector<RCPtr<LControlEditDlg>> open = LControlEditDlg::GetOpenEditors();
    ASSERT_EQ(open.size(), 1u);
    // The name is made of parts joined by "|", here with the skin's name before the control's, so
    // controls of the same name in two skins can be told apart.
    EXPECT_EQ(Utf8(open[0]->GetName()), "ROOT|Default|mainControl");
    // It edits the application editor's working copy of the control.
    const RCPtr<LControlDescriptor> working =
        factory->FindTopLevelDescriptor(u"mainControl", editor->GetDescription()->mAppSkins.GetAt(0).Get());
    ASSERT_TRUE(working);
    // Compared by content with the control in the description's first skin, which is the skin
    // named in the editor's title above.
    EXPECT_TRUE(open[0]->GetWorkingDescriptor()->IsEqual(working.Get()));
    EXPECT_TRUE(app->messages.empty());

    // The same item again brings the same editor forward.
    LControl::SendNotification(children, u"NID_MENU_GOTO_CHILD", RCPtr<LRefCountedObject>(param.Get()));
    EXPECT_EQ(LControlEditDlg::GetOpenEditors().size(), 1u);
}

TEST_F(EditorTogether, TheChildrenPanelsShowControlItemOpensTheEditorOnARunningCopy)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    LAppChildrenPanel* children = Children(editor);
    ASSERT_NE(children, nullptr);
    const std::int32_t row = RowOf(*children, u"mainControl");
    ASSERT_GE(row, 0);
    // The row is chosen directly this time, without the right click, because the menu item acts on
    // the selected control.
    ChooseRow(children->GetList(), row);
    const RCPtr<LMenuDescriptor>& menu = children->GetContextMenu();
    ASSERT_TRUE(menu);
    std::int32_t item = -1;
    for (std::uint32_t i = 0; i < menu->GetItemCount(); ++i)
        if (menu->GetItem(i)->notificationId == u"NID_MENU_GOTO_CONTROL")
            item = static_cast<std::int32_t>(i);
    ASSERT_GE(item, 0);
    const RCPtr<LMenuActivationParam> param = LMenuActivationParam::Create(menu, item);
    LControl::SendNotification(children, u"NID_MENU_GOTO_CONTROL", RCPtr<LRefCountedObject>(param.Get()));

    const std::vector<RCPtr<LControlEditDlg>> open = LControlEditDlg::GetOpenEditors();
    ASSERT_EQ(open.size(), 1u);
    ASSERT_TRUE(open[0]->GetRuntimeControl());
    // The running copy is made through the application's CreateRootWindow. Its descriptor is named
    // "mainControl" and not "dialogAppSkinEditor", so it lands in dialogWindow, and the control
    // editor must hold that very control.
    EXPECT_EQ(open[0]->GetRuntimeControl().Get(), dialogWindow.root->GetRootControl().Get());
    EXPECT_EQ(Utf8(open[0]->GetRuntimeControl()->GetName()), "mainControl");
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(EditorTogether, TheMainMenusGoToChildOpensOneEditorForTheChosenName)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    auto* bar = Part<LMainMenu>(editor, u"mainMenu");
    ASSERT_NE(bar, nullptr);
    // Index 1 on the menu bar, then index 1 below it: the entry whose own items are the names of
    // the shown skin's controls.
    const RCPtr<LMenuItemDescriptor>& entry = bar->GetItemAt(1)->GetItem(1);
    // With at least two names the last one cannot be row 0, the row selected below. An editor
    // opened for the list's selection would therefore have the wrong name.
    ASSERT_GE(entry->GetItemCount(), 2u);
    // The children panel's selection is another control than the menu's.
    LAppChildrenPanel* children = Children(editor);
    ASSERT_NE(children, nullptr);
    const std::uint32_t last = entry->GetItemCount() - 1;
    ChooseRow(children->GetList(), 0);
    // The entry is itself used as the menu, so the index in the parameter counts its child items.
    const RCPtr<LMenuDescriptor> sub(entry.Get());
    const RCPtr<LMenuActivationParam> param = LMenuActivationParam::Create(sub, static_cast<std::int32_t>(last));
    // Sent to the editor's root window and not to a panel, so it has to find its way to the
    // application editor as a main menu's choice does.
    editorWindow.root->Notify(ConstRCPtr<LNotification>(
        LNotification::Create(u"NID_MENU_GOTO_CHILD", RCPtr<LRefCountedObject>(param.Get()))));
    const std::vector<RCPtr<LControlEditDlg>> open = LControlEditDlg::GetOpenEditors();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_NE(Utf8(open[0]->GetName()).find(Utf8(editor->GetChildNames().GetAt(last))), std::string::npos)
        << Utf8(open[0]->GetName());
}

TEST_F(EditorTogether, AControlAddedInTheChildrenPanelCanBeOpenedFromTheMainMenu)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    LAppChildrenPanel* children = Children(editor);
    ASSERT_NE(children, nullptr);
    const std::uint32_t before = editor->GetChildNames().GetCount();
    // Runs in place of the dialog's modal loop, so it must be set before the click that opens the
    // dialog. It fills in the name, presses OK and returns the end code. A missing control returns
    // E_FAIL, which ends the loop and lets the count below fail.
    dialogWindow.services.modalLoop = [this] {
        auto* dialog = dynamic_cast<LAddEditControlDlg*>(dialogWindow.root->GetRootControl().Get());
        if (dialog == nullptr)
            return KWRESULT(E_FAIL);
        auto* name = dynamic_cast<LTextBox*>(dialog->GetChild(u"textBoxControlName").Get());
        if (name == nullptr)
            return KWRESULT(E_FAIL);
        // The name is typed key by key, so the text box handles it as input from the user.
        for (const char16_t* c = u"panelExtra"; *c != 0; ++c)
            name->PreviewKey(LKeyParam::Create(KeyCode::FromCharacter(*c, 0), true));
        if (LControl* ok = dialog->GetChild(u"buttonOK").Get(); ok != nullptr && ok->IsEnabled(true))
            ok->Notify(u"NID_LEFT_CLICK");
        // OK asks the loop to end; the idle pass carries that out and records the code. If OK was
        // disabled nothing is recorded, and the result is E_FAIL.
        dialogWindow.root->ProcessIdle(true);
        const std::vector<KWRESULT>& ended = dialogWindow.services.endModalResults;
        return ended.empty() ? KWRESULT(E_FAIL) : ended.back();
    };
    Click(children, u"buttonAddChild");
    ASSERT_EQ(editor->GetChildNames().GetCount(), before + 1);
    // The new name goes to the end: with before names at the start, it stands at index before. The
    // menu is checked at the same index, since the item chosen there is matched by position.
    EXPECT_EQ(Utf8(editor->GetChildNames().GetAt(before)), "panelExtra");
    EXPECT_TRUE(editor->IsUnsaved());

    auto* bar = Part<LMainMenu>(editor, u"mainMenu");
    ASSERT_NE(bar, nullptr);
    const RCPtr<LMenuItemDescriptor>& entry = bar->GetItemAt(1)->GetItem(1);
    ASSERT_EQ(entry->GetItemCount(), before + 1);
    EXPECT_EQ(Utf8(entry->GetItem(before)->text), "panelExtra");
    const RCPtr<LMenuActivationParam> param =
        LMenuActivationParam::Create(RCPtr<LMenuDescriptor>(entry.Get()), static_cast<std::int32_t>(before));
    editorWindow.root->Notify(ConstRCPtr<LNotification>(
        LNotification::Create(u"NID_MENU_GOTO_CHILD", RCPtr<LRefCountedObject>(param.Get()))));
    const std::vector<RCPtr<LControlEditDlg>> open = LControlEditDlg::GetOpenEditors();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(Utf8(open[0]->GetName()), "ROOT|Default|panelExtra");
}

// --- A control editor's closing prompt ------------------------------------------------------

TEST_F(EditorTogether, YesAtAControlEditorsCloseSavesThroughTheApplicationEditor)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LControlEditDlg> control = editor->OpenControlEditor(u"mainControl", false);
    ASSERT_TRUE(control);
    EditString(control, u"LABEL", u"Saved through the control editor");
    // The edit is told through the main queue, so it is delivered before the marks are looked at.
    Drain();
    ASSERT_TRUE(control->HasUnsavedEdits());

    // The fixture's queue and not the application's, because the question comes from the control
    // editor.
    answers = {kTogetherYes};
    EXPECT_TRUE(control->EndDialog(0));
    Drain();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_FALSE(AnyControlEditorOpen());
    EXPECT_FALSE(LControlEditDlg::HasPendingEdits()) << "the save took every edit";
    EXPECT_TRUE(app->messages.empty()) << (app->messages.empty() ? "" : app->messages[0].text);
    EXPECT_NE(FileText("AppSkins/Application.dsc").find("Saved through the control editor"), std::string::npos);
    // The save was made by the application editor, so its own mark and the "(*)" in its title must
    // be gone too.
    EXPECT_FALSE(editor->IsUnsaved());
    EXPECT_EQ(Title().find("(*)"), std::string::npos) << Title();
}

TEST_F(EditorTogether, AFailedSaveAtAControlEditorsCloseKeepsItOpenWithItsMarks)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LControlEditDlg> control = editor->OpenControlEditor(u"mainControl", false);
    ASSERT_TRUE(control);
    EditString(control, u"LABEL", u"Not saved");
    Drain();
    // Swapped after the edit, so opening and editing work as usual and the save alone fails.
    UseFactoryWithoutSkinFolder();
    const std::string before = FileText("AppSkins/Application.dsc");

    answers = {kTogetherYes};
    EXPECT_FALSE(control->EndDialog(0));
    Drain();
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].caption, "Save Skin Files");
    EXPECT_NE(app->messages[0].text.find("No skin folder is set"), std::string::npos) << app->messages[0].text;
    // The close was refused, so the editor stays and its edit still counts as unsaved. The edit is
    // no longer pending, though: the two states differ after a failed save.
    EXPECT_TRUE(AnyControlEditorOpen());
    EXPECT_TRUE(control->HasUnsavedEdits());
    EXPECT_FALSE(LControlEditDlg::HasPendingEdits());
    EXPECT_EQ(FileText("AppSkins/Application.dsc"), before);
    // The file that a good save adds is absent, and the description is unchanged to the byte, so
    // the failed save left nothing in these two places.
    EXPECT_FALSE(std::filesystem::exists(root->Path("AppSkins/Application.classes")));
}

// Closing the application editor closes its control editors first; their
// prompt's save is the application editor's.
TEST_F(EditorTogether, ClosingTheApplicationEditorAsksItsControlEditorsFirst)
{
    // One way to close: spoilSave takes the skin folder away before the close, and answer goes to
    // the control editor's prompt. The rest is expected: whether the close succeeds, how many
    // boxes the application shows, and whether the save reached the disk.
    struct Case {
        const char* name;
        bool spoilSave;
        std::int32_t answer;
        bool closes;
        std::size_t messages;
        bool written;
    };
    const Case cases[] = {
        {"yes saves everything once", false, kTogetherYes, true, 0, true},
        {"yes with a failing save keeps both open", true, kTogetherYes, false, 1, false},
        {"cancel keeps both open", false, 2, false, 0, false},
    };
    // The cases share one fixture, so each ends by closing its editors and removing the file that
    // shows a save. Otherwise the next case would find them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RCPtr<LAppEditDlg> editor = OpenEditor();
        ASSERT_TRUE(editor);
        auto* nameBox = TestSupport::FindControlAs<LTextBox>(RCPtr<LControl>(editor->GetChild(u"panelAppName").Get()),
                                                             u"textBox");
        ASSERT_NE(nameBox, nullptr);
        // The case's name is part of the text, so finding it in the saved file shows that this
        // case's save wrote it.
        nameBox->SetTextEx(Wide(std::string("Closing: ") + c.name), false);
        nameBox->Validate();
        const RCPtr<LControlEditDlg> control = editor->OpenControlEditor(u"mainControl", false);
        ASSERT_TRUE(control);
        // A text of its own: the shared table keeps the case before's.
        EditString(control, u"LABEL", Wide(std::string("Edited before closing: ") + c.name).GetText());
        Drain();
        // Keeps the factory with the skin folder alive, because UseFactoryWithoutSkinFolder
        // overwrites the fixture's reference.
        const RCPtr<LControlFactory> rooted = factory;
        if (c.spoilSave)
            UseFactoryWithoutSkinFolder();
        app->messages.clear();
        questions.clear();
        answers = {c.answer};

        EXPECT_EQ(editor->RequestClose(), c.closes);
        Drain();
        EXPECT_EQ(questions.size(), 1u) << "the control editor asks once";
        EXPECT_EQ(app->messages.size(), c.messages) << (app->messages.empty() ? "" : app->messages[0].text);
        EXPECT_EQ(AnyControlEditorOpen(), !c.closes);
        // A close that succeeds leaves no open application editor; one that was refused must leave
        // this same editor open.
        EXPECT_EQ(GetOpenAppEditor().Get(), c.closes ? nullptr : editor.Get());
        // The file is not in the fixture, so its presence shows that a save went through in this
        // case.
        EXPECT_EQ(std::filesystem::exists(root->Path("AppSkins/Application.classes")), c.written);
        if (c.written)
            EXPECT_NE(FileText("AppSkins/Application.dsc").find(std::string("Closing: ") + c.name), std::string::npos);
        else
            EXPECT_TRUE(editor->IsUnsaved());

        // Closed without saving for the next case.
        if (c.spoilSave) {
            // Put back before the editors are closed, in all three places that hold a factory.
            factory = rooted;
            app->UseFactory(rooted);
            SetCurrentControlFactory(rooted);
        }
        answers = {kTogetherNo};
        CloseAllControlEditors();
        // After the first case the editor is already closed and this is skipped. The others are
        // still open with unsaved changes, and No lets them close.
        if (const RCPtr<LAppEditDlg> open = GetOpenAppEditor()) {
            app->answers = {kTogetherNo};
            EXPECT_TRUE(open->RequestClose());
        }
        Drain();
        editorWindow.root->SetRootControl(nullptr);
        // Removing a file that does not exist is no error, so this also suits the cases that wrote
        // nothing.
        std::filesystem::remove(root->Path("AppSkins/Application.classes"));
    }
}

// --- Spreadsheets ------------------------------------------------------------------------------

TEST_F(EditorTogether, AnImportThatChangesATextMarksTheEditorUntilAGoodSave)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    const std::string sheet = root->Path("sheet.ts8");
    ASSERT_EQ(editor->ExportSpreadsheet(Wide(sheet)), S_OK);

    // Exporting reads the texts and must not count as a change.
    EXPECT_FALSE(editor->IsUnsaved());

    // One English text changed.
    std::ifstream in(sheet, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Closed before the same file is written again below.
    in.close();
    std::string text = bytes.str();
    const std::string row = Utf8(WideString(u"\tAPP_TITLE\t"));
    std::size_t at = text.find(row);
    ASSERT_NE(at, std::string::npos) << text.substr(0, 400);
    // Finds the end of the cell after the id. In "\tAPP_TITLE\tHello\t" the row text is 11
    // characters long, so the search starts at the H and stops at the tab behind "Hello"; the
    // insertion then gives "Hello (imported)".
    at = text.find('\t', at + row.size());
    ASSERT_NE(at, std::string::npos);
    text.insert(at, " (imported)");
    // The stream is a temporary, so the file is complete and closed at the end of this statement,
    // before the import reads it.
    std::ofstream(sheet, std::ios::binary) << text;

    ASSERT_TRUE(Succeeded(editor->ImportSpreadsheet(Wide(sheet))));
    EXPECT_TRUE(app->messages.empty()) << app->messages[0].text;
    EXPECT_TRUE(editor->IsUnsaved());
    EXPECT_TRUE(editor->HasUnsavedImport());
    EXPECT_NE(Title().find("(*)"), std::string::npos) << Title();

    // A failed save keeps the mark; a good one takes it away.
    {
        // Keeps the factory with the folder, which is needed again for the good save below.
        const RCPtr<LControlFactory> rooted = factory;
        UseFactoryWithoutSkinFolder();
        EXPECT_EQ(editor->SaveSkinFiles(), E_FAIL);
        EXPECT_NE(Title().find("(*)"), std::string::npos) << Title();
        factory = rooted;
        app->UseFactory(rooted);
        SetCurrentControlFactory(rooted);
    }
    // The same editor saves again without a new edit, so the imported text must have outlived the
    // failed save.
    EXPECT_EQ(editor->SaveSkinFiles(), 0);
    EXPECT_FALSE(editor->IsUnsaved());
    EXPECT_EQ(Title().find("(*)"), std::string::npos) << Title();
    EXPECT_NE(FileText("AppSkins/Application.dsc").find("(imported)"), std::string::npos);
}

// --- The round trip -------------------------------------------------------------------------

TEST_F(EditorTogether, ARenamedAppWithAnAddedAndLoadedSkinReadsBackAfterASave)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    auto* nameBox = TestSupport::FindControlAs<LTextBox>(RCPtr<LControl>(editor->GetChild(u"panelAppName").Get()),
                                                         u"textBox");
    ASSERT_NE(nameBox, nullptr);
    nameBox->SetTextEx(u"Round Trip", false);
    nameBox->Validate();
    EXPECT_NE(Title().find("Round Trip(*)"), std::string::npos) << Title();

    // Add a skin through the skins panel's dialog.
    LAppSkinsPanel* skins = Skins(editor);
    ASSERT_NE(skins, nullptr);
    ChooseRow(skins->GetList(), 0);
    // Drives the add dialog in place of its modal loop, as in the test that adds a control, with
    // two boxes to fill here.
    dialogWindow.services.modalLoop = [this] {
        auto* dialog = dynamic_cast<LAddEditAppSkinDlg*>(dialogWindow.root->GetRootControl().Get());
        if (dialog == nullptr)
            return KWRESULT(E_FAIL);
        auto* name = dynamic_cast<LTextBox*>(dialog->GetChild(u"textBoxSkinName").Get());
        auto* suffixes = dynamic_cast<LTextBox*>(dialog->GetChild(u"textBoxSkinSuffixes").Get());
        if (name == nullptr || suffixes == nullptr)
            return KWRESULT(E_FAIL);
        // Both boxes are emptied first, so that whatever the dialog put there does not mix with
        // the typed text.
        name->SetText(WideString(u""));
        suffixes->SetText(WideString(u""));
        for (const char16_t* c = u"Default"; *c != 0; ++c)
            name->PreviewKey(LKeyParam::Create(KeyCode::FromCharacter(*c, 0), true));
        for (const char16_t* c = u"Large.Dark"; *c != 0; ++c)
            suffixes->PreviewKey(LKeyParam::Create(KeyCode::FromCharacter(*c, 0), true));
        if (LControl* ok = dialog->GetChild(u"buttonOK").Get(); ok != nullptr && ok->IsEnabled(true))
            ok->Notify(u"NID_LEFT_CLICK");
        dialogWindow.root->ProcessIdle(true);
        const std::vector<KWRESULT>& ended = dialogWindow.services.endModalResults;
        return ended.empty() ? KWRESULT(E_FAIL) : ended.back();
    };
    Click(skins, u"buttonAddSkin");
    const LApplicationDescriptor& working = *editor->GetDescription();
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < working.mAppSkins.GetCount(); ++i)
        names.push_back(Utf8(working.mAppSkins.GetAt(i)->GetNameText()));
    // The suffixes typed as "Large.Dark" appear as "Large_Dark" behind the name and "--". The new
    // skin stands before Framework.Skinning, which gives it index 2, the row loaded next.
    ASSERT_EQ(names, (std::vector<std::string>{"Default", "Default--Big", "Default--Large_Dark", "Framework.Skinning"}));

    // Load it.
    ChooseRow(skins->GetList(), 2);
    ASSERT_EQ(Utf8(skins->GetSelectedSkinName().ToString()), "Default--Large_Dark");
    Click(skins, u"buttonLoadSelectedSkin");
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 2);

    // Taken after the edits and right before the save, so the differences found later are what the
    // save wrote.
    const std::map<std::string, std::string> beforeSave = FolderFiles();
    ASSERT_EQ(editor->SaveSkinFiles(), 0) << (app->messages.empty() ? "" : app->messages[0].text);
    EXPECT_EQ(Title(), "Edit Application: Round Trip");

    // The next start: a fresh factory on the root.
    const RCPtr<LControlFactory> fresh = LControlFactory::Create(u"TogetherReread");
    // This factory shares nothing with the editor's description, so what it reads can come only
    // from the files.
    RegisterStandardClasses(fresh);
    ASSERT_EQ(fresh->LoadApplicationDescriptor(SkinUtils::GetSkinFolder(), 9), S_OK)
        << fresh->GetJsonBackend().GetLastLoadError().ToString();
    const LApplicationDescriptor& read = *fresh->GetApplicationDescriptor();
    EXPECT_EQ(Utf8(read.mName), "Round Trip");
    const std::int32_t handle = app->LoadSettings(1);
    ASSERT_NE(handle, 0);
    // No skin has the index -99, so a setting that was not stored fails the check for 0 or more
    // below.
    std::int32_t stored = -99;
    app->GetSettings()->GetInt(handle, u"CurrentSkinIndex", -99, stored);
    ASSERT_GE(stored, 0);
    ASSERT_LT(static_cast<std::uint32_t>(stored), read.mAppSkins.GetCount());
    // The stored index has meaning only with the order of the skins in the file. It is looked up
    // in the description read back, and the name must be that of the skin loaded before the save.
    const RCPtr<LAppSkin> current = read.mAppSkins.GetAt(static_cast<std::uint32_t>(stored));
    EXPECT_EQ(Utf8(current->GetNameText()), "Default--Large_Dark");
    EXPECT_TRUE(fresh->FindTopLevelDescriptor(u"mainControl", current.Get()));

    // Every description file the save wrote is JSON that Python reads (the
    // generated C++ headers aside).
    std::vector<std::string> written;
    for (const auto& [path, bytes] : FolderFiles()) {
        const auto was = beforeSave.find(path);
        const std::string extension = std::filesystem::path(path).extension().string();
        // A file counts as written when it is new or its bytes differ; one rewritten with the same
        // content is not seen here.
        if ((was == beforeSave.end() || was->second != bytes) && extension != ".h" && extension != ".cpp")
            written.push_back(path);
    }
    for (const char* expected :
         {"AppSkins/Application.dsc", "AppSkins/Application.classes", kEditorSkinInRoot})
        EXPECT_NE(std::find(written.begin(), written.end(), expected), written.end()) << expected;
    // The script gets the paths as arguments behind it and ends with an error at the first file
    // that is not valid JSON.
    std::vector<std::string> command = {"python3", "-c",
                                        "import json, sys\n"
                                        "for path in sys.argv[1:]:\n"
                                        "    with open(path, encoding='utf-8') as file:\n"
                                        "        json.load(file)\n"};
    for (const std::string& path : written) {
        std::ifstream file(root->Path(path), std::ios::binary);
        // Checked here as well, so the files are still tested on a machine without Python.
        EXPECT_TRUE(nlohmann::ordered_json::accept(file)) << path;
        command.push_back(root->Path(path));
    }
    if (std::filesystem::exists("/usr/bin/python3")) {
        const TestSupport::RunResult run = TestSupport::RunAndCapture(command, root->Path("python.log"));
        EXPECT_EQ(run.exitCode, 0) << run.output;
    }

    // The string table header it generated compiles.
    std::ofstream(root->Path("probe.cpp")) << "#define _T(x) x\nusing _TCHAR = char;\n"
                                              "#include \"GeneratedCode/StringTables.h\"\nint main() {}\n";
    // The probe defines _T and _TCHAR itself before it includes the header. The skin root is given
    // as the include folder, since GeneratedCode lies below it, and checking the syntax is enough
    // because nothing is run.
    const TestSupport::RunResult compiled =
        TestSupport::CompileCxx(root->Path("probe.cpp"), TestSupport::CompileMode::SyntaxOnly, "",
                                root->Path("compile.log"), {"-I" + root->Path()});
    EXPECT_EQ(compiled.exitCode, 0) << compiled.output;
}

} // namespace
