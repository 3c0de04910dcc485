// The skin editor's pieces working together, headless: the application
// editor with its real skins and children panels, the control editors it
// opens, the spreadsheets it imports, and what a save leaves on disk.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/ControlBase/CodeGenerator/CodeGeneratorTestSupport.h"

#include "KWFramework/Application/ApplicationTestSupport.h"
#include "KWFramework/Application/LMenuActivationParam.h"
#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LSkinIdentifier.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/SkinEditor/LAddEditAppSkinDlg.h"
#include "KWFramework/SkinEditor/LAddEditControlDlg.h"
#include "KWFramework/SkinEditor/LAppChildrenPanel.h"
#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/SkinEditor/LAppSkinsPanel.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/SkinEditor/LControlEditDlg.h"
#include "KWFramework/SkinEditor/LControlEditStringPropertyPanel.h"
#include "KWFramework/Controls/LDialog.h"
#include "KWFramework/SkinEditor/LFontSelectionPanel.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/SkinEditor/LSizeOrPositionPanel.h"
#include "KWFramework/Controls/LTabControl.h"
#include "KWFramework/SkinEditor/LocalisationSpreadsheet.h"
#include "Platform/Window/EventLoop.h"
#include "Support/CompileCheck.h"
#include "Support/EditorDriver.h"
#include "Support/OwnProcess.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace EditorTest;

constexpr std::int32_t kTogetherYes = kAnswerYes;
constexpr std::int32_t kTogetherNo = kAnswerNo;

class EditorTogether : public AppTest::PrivateFolders {
protected:
    void SetUp() override
    {
        AppTest::PrivateFolders::SetUp();
        root.emplace();
        factory = MakeEditorFactory();
        SetCurrentControlFactory(factory);
        // The application editor's window and the dialogs' are the test's
        // fake windows; an unanswered message box is answered No.
        app = RCPtr<ScriptedApp>(new ScriptedApp(factory));
        app->defaultAnswer = kTogetherNo;
        app->namedWindows[u"dialogAppSkinEditor"] = &editorWindow;
        app->dialogWindow = &dialogWindow;
        Platform::EventLoop::ClearQuit();

        ControlEditorServices services;
        services.createWindow = [this]() -> RCPtr<LRootWindow> {
            controlWindows.push_back(std::make_unique<ControlTestSupport::Window>());
            ControlTestSupport::Window& made = *controlWindows.back();
            const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
            const RCPtr<LControlDescriptor> descriptor =
                skin ? factory->FindTopLevelDescriptor(u"dialogControlEditor", skin.Get()) : nullptr;
            RCPtr<LControl> control;
            if (descriptor)
                factory->CreateRootControl(control, descriptor, made.root);
            made.root->SetRootControl(control);
            return made.root;
        };
        services.ask = [this](const WideString& text, const WideString& caption, std::uint32_t flags) {
            questions.push_back({Utf8(text), Utf8(caption), flags});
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
        answers.clear();
        CloseAllControlEditors();
        if (const RCPtr<LAppEditDlg> open = GetOpenAppEditor()) {
            app->answers = {kTogetherNo};
            open->RequestClose();
        }
        Drain();
        for (const std::unique_ptr<ControlTestSupport::Window>& each : controlWindows)
            each->root->SetRootControl(nullptr);
        editorWindow.root->SetRootControl(nullptr);
        dialogWindow.root->SetRootControl(nullptr);
        Drain();
        SetControlEditorServices(ControlEditorServices());
        if (app) {
            app->namedWindows.clear();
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
        for (int i = 0; i < 8 && GetMainNotificationQueue()->DispatchQueuedNotifications(false); ++i) {
        }
    }

    RCPtr<LAppEditDlg> OpenEditor()
    {
        RCPtr<LAppEditDlg> editor = LAppEditDlg::Open();
        EXPECT_TRUE(editor);
        return editor;
    }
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
        const RCPtr<LMultiColumnListBox>& list = panel.GetList();
        for (std::uint32_t row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(1, row) == WideString(name))
                return static_cast<std::int32_t>(row);
        return -1;
    }
    std::string Title() const { return Utf8(editorWindow.services.title); }
    // The activation of the children panel's context-menu item with that
    // notification id; null when the menu has none.
    static RCPtr<LMenuActivationParam> ContextMenuItem(LAppChildrenPanel& panel, const char16_t* id)
    {
        const RCPtr<LMenuDescriptor>& menu = panel.GetContextMenu();
        for (std::uint32_t i = 0; menu && i < menu->GetItemCount(); ++i)
            if (menu->GetItem(i)->notificationId == WideString(id))
                return LMenuActivationParam::Create(menu, static_cast<std::int32_t>(i));
        return nullptr;
    }

    // An edit on a control editor's class tab: a string of its own table.
    static void EditString(const RCPtr<LControlEditDlg>& editor, const char16_t* id, const char16_t* text)
    {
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
        SkinUtils::SetSkinFolderForTesting(WideString());
        const RCPtr<LControlFactory> unrooted = LControlFactory::Create(u"TogetherUnrooted");
        SkinUtils::SetSkinFolderForTesting(Wide(root->Path()));
        RegisterStandardClasses(unrooted);
        unrooted->SetApplicationDescriptor(factory->GetApplicationDescriptor());
        unrooted->SetCurrentSkinIndex(factory->GetCurrentSkinIndex());
        factory = unrooted;
        app->UseFactory(unrooted);
        SetCurrentControlFactory(unrooted);
    }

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

    std::optional<EditorSkinRoot> root;
    RCPtr<LControlFactory> factory;
    RCPtr<ScriptedApp> app;
    ControlTestSupport::Window editorWindow;
    ControlTestSupport::Window dialogWindow;
    std::vector<std::unique_ptr<ControlTestSupport::Window>> controlWindows;
    std::vector<ShownMessage> questions;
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
    app->skinsApplied.clear();

    // Before any choice in the list, an edit re-applies nothing.
    ChooseRow(children->GetList(), 0);
    app->answers = {kTogetherYes};
    Click(children, u"buttonRemoveChild");
    ASSERT_EQ(app->messages.size(), 1u) << "the remove asks";
    EXPECT_TRUE(editor->IsUnsaved());
    EXPECT_TRUE(app->skinsApplied.empty());

    // Another skin chosen: its edits re-apply nothing either.
    ChooseRow(skins->GetList(), 1);
    ASSERT_EQ(skins->GetSelectedIndex(), 1);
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
    const std::uint32_t before = editor->GetShownAppSkin()->GetControlDescriptors().GetCount();
    ChooseRow(children->GetList(), 0);
    app->answers = {kTogetherYes};
    Click(children, u"buttonRemoveChild");
    EXPECT_EQ(editor->GetShownAppSkin()->GetControlDescriptors().GetCount(), before - 1);
    EXPECT_EQ(app->skinsApplied, (std::vector<std::int32_t>{0}));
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
    ASSERT_EQ(editor->GetDescription()->mAppSkins.GetCount(), 2u);
    const RCPtr<LAppSkin> shown = editor->GetShownAppSkin();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown.Get(), editor->GetDescription()->mAppSkins.GetAt(0).Get());
    EXPECT_EQ(Children(editor)->GetAppSkin().Get(), shown.Get());
    EXPECT_EQ(editor->GetChildNames().GetCount(), shown->GetControlDescriptors().GetCount());
    EXPECT_TRUE(editor->IsUnsaved());
    // The list's choice moved to the current skin before the edit was told:
    // the skin is applied again, once.
    EXPECT_TRUE(editor->IsActiveSkinShown());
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
    const RCPtr<LMenuActivationParam> param = ContextMenuItem(*children, u"NID_MENU_GOTO_CHILD");
    ASSERT_TRUE(param);
    LControl::SendNotification(children, u"NID_MENU_GOTO_CHILD", RCPtr<LRefCountedObject>(param.Get()));

    const std::vector<RCPtr<LControlEditDlg>> open = LControlEditDlg::GetOpenEditors();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(Utf8(open[0]->GetName()), "ROOT|Default|mainControl");
    // It edits the application editor's working copy of the control.
    const RCPtr<LControlDescriptor> working =
        factory->FindTopLevelDescriptor(u"mainControl", editor->GetDescription()->mAppSkins.GetAt(0).Get());
    ASSERT_TRUE(working);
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
    ChooseRow(children->GetList(), row);
    const RCPtr<LMenuActivationParam> param = ContextMenuItem(*children, u"NID_MENU_GOTO_CONTROL");
    ASSERT_TRUE(param);
    LControl::SendNotification(children, u"NID_MENU_GOTO_CONTROL", RCPtr<LRefCountedObject>(param.Get()));

    const std::vector<RCPtr<LControlEditDlg>> open = LControlEditDlg::GetOpenEditors();
    ASSERT_EQ(open.size(), 1u);
    ASSERT_TRUE(open[0]->GetRuntimeControl());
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
    const RCPtr<LMenuItemDescriptor>& entry = bar->GetItemAt(1)->GetItem(1);
    ASSERT_GE(entry->GetItemCount(), 2u);
    // The children panel's selection is another control than the menu's.
    LAppChildrenPanel* children = Children(editor);
    ASSERT_NE(children, nullptr);
    const std::uint32_t last = entry->GetItemCount() - 1;
    ChooseRow(children->GetList(), 0);
    const RCPtr<LMenuDescriptor> sub(entry.Get());
    const RCPtr<LMenuActivationParam> param = LMenuActivationParam::Create(sub, static_cast<std::int32_t>(last));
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
    dialogWindow.services.modalLoop = [this] {
        auto* dialog = dynamic_cast<LAddEditControlDlg*>(dialogWindow.root->GetRootControl().Get());
        if (dialog == nullptr)
            return KWRESULT(E_FAIL);
        auto* name = dynamic_cast<LTextBox*>(dialog->GetChild(u"textBoxControlName").Get());
        if (name == nullptr)
            return KWRESULT(E_FAIL);
        for (const char16_t* c = u"panelExtra"; *c != 0; ++c)
            name->PreviewKey(LKeyParam::Create(KeyCode::FromCharacter(*c, 0), true));
        if (LControl* ok = dialog->GetChild(u"buttonOK").Get(); ok != nullptr && ok->IsEnabled(true))
            ok->Notify(u"NID_LEFT_CLICK");
        dialogWindow.root->ProcessIdle(true);
        const std::vector<KWRESULT>& ended = dialogWindow.services.endModalResults;
        return ended.empty() ? KWRESULT(E_FAIL) : ended.back();
    };
    Click(children, u"buttonAddChild");
    ASSERT_EQ(editor->GetChildNames().GetCount(), before + 1);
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
    Drain();
    ASSERT_TRUE(control->HasUnsavedEdits());

    answers = {kTogetherYes};
    EXPECT_TRUE(control->EndDialog(0));
    Drain();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_FALSE(AnyControlEditorOpen());
    EXPECT_FALSE(LControlEditDlg::HasPendingEdits()) << "the save took every edit";
    EXPECT_TRUE(app->messages.empty()) << (app->messages.empty() ? "" : app->messages[0].text);
    EXPECT_NE(FileText("AppSkins/Application.dsc").find("Saved through the control editor"), std::string::npos);
    EXPECT_FALSE(editor->IsUnsaved());
    EXPECT_EQ(Title().find("(*)"), std::string::npos) << Title();
}

// Yes saves every listed edit. The save's announcement empties the pending
// edits though no control editor is left to hear it: the next question
// lists only what is new, and No keeps what was saved.
TEST_F(EditorTogether, AfterYesTheNextQuestionListsOnlyNewEdits)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    {
        const RCPtr<LControlEditDlg> main = editor->OpenControlEditor(u"mainControl", false);
        ASSERT_TRUE(main);
        const RCPtr<LControlEditDlg> inner = main->OpenChildControlEditor(u"panelInner");
        ASSERT_TRUE(inner);
        // An idle pass after each edit, as between a user's edits.
        EditString(main, u"LABEL", u"Main saved");
        Drain();
        EditString(inner, u"LABEL", u"Inner saved");
        Drain();
        EXPECT_TRUE(inner->EndDialog(0));
        ASSERT_EQ(LControlEditDlg::GetPendingEdits().GetCount(), 1u);
        answers = {kTogetherYes};
        EXPECT_TRUE(main->EndDialog(0));
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_NE(questions[0].text.find("panelInner"), std::string::npos) << questions[0].text;
    }
    // The closed editors' windows let them go before the idle pass.
    for (const std::unique_ptr<ControlTestSupport::Window>& each : controlWindows)
        each->root->SetRootControl(nullptr);
    Drain();
    EXPECT_FALSE(LControlEditDlg::HasPendingEdits());
    EXPECT_EQ(LControlEditDlg::GetPendingEdits().GetCount(), 0u);
    const std::string saved = FileText("AppSkins/Application.dsc");
    EXPECT_NE(saved.find("Main saved"), std::string::npos);
    EXPECT_NE(saved.find("Inner saved"), std::string::npos);

    questions.clear();
    const RCPtr<LControlEditDlg> again = editor->OpenControlEditor(u"mainControl", false);
    ASSERT_TRUE(again);
    EditString(again, u"LABEL", u"Main dropped");
    Drain();
    answers = {kTogetherNo};
    EXPECT_TRUE(again->EndDialog(0));
    ASSERT_EQ(questions.size(), 1u);
    const std::string& asked = questions[0].text;
    EXPECT_NE(asked.find("ROOT|Default|mainControl"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("ROOT|Default|mainControl"), asked.rfind("ROOT|Default|mainControl")) << asked;
    EXPECT_EQ(asked.find("panelInner"), std::string::npos) << asked;
    // No put back what the new editor opened on: the saved texts.
    const auto label = [](const RCPtr<LControlDescriptor>& descriptor) {
        WideString text;
        if (descriptor && descriptor->GetStringTable())
            descriptor->GetStringTable()->GetString(u"LABEL", text);
        return Utf8(text);
    };
    const RCPtr<LControlDescriptor> mainControl = FixtureMainControl(*factory);
    ASSERT_TRUE(mainControl && mainControl->GetSkin());
    EXPECT_EQ(label(mainControl), "Main saved");
    const std::int32_t index = mainControl->GetSkin()->FindSubControl(WideString(u"panelInner"));
    ASSERT_GE(index, 0);
    EXPECT_EQ(label(mainControl->GetSkin()->GetSubControls()->GetAt(static_cast<std::uint32_t>(index))),
              "Inner saved");
}

// The child's editor holds a snapshot older than its parent's editor (the
// parent's closed and opened again after it); the parent's editor changes
// the child's lOrder, the child's own editor its X position. Yes at the
// last close saves both; a later editor's No keeps what was saved.
TEST_F(EditorTogether, YesSavesAParentsOrderEditAndTheChildsOwnEditAndALaterNoKeepsThem)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    RCPtr<LControlEditDlg> main = editor->OpenControlEditor(u"mainControl", false);
    ASSERT_TRUE(main);
    const RCPtr<LControlEditDlg> button = main->OpenChildControlEditor(u"buttonApply");
    ASSERT_TRUE(button);
    EXPECT_TRUE(main->EndDialog(0));
    Drain();
    main = editor->OpenControlEditor(u"mainControl", false);
    ASSERT_TRUE(main);
    ASSERT_NO_FATAL_FAILURE(EnterChildOrder(main, u"buttonApply", 2, 77));
    Drain();
    ASSERT_NO_FATAL_FAILURE(EnterXPosition(button, 41));
    Drain();

    const auto live = [this] {
        const RCPtr<LControlDescriptor> mainControl = FixtureMainControl(*factory);
        const std::int32_t index = mainControl->GetSkin()->FindSubControl(WideString(u"buttonApply"));
        return index < 0 ? RCPtr<LControlDescriptor>()
                         : mainControl->GetSkin()->GetSubControls()->GetAt(static_cast<std::uint32_t>(index));
    };
    // lOrder and X of every buttonApply the file holds.
    const auto saved = [this] {
        std::vector<std::pair<int, double>> found;
        const nlohmann::json file = nlohmann::json::parse(FileText("AppSkins/Application.dsc"), nullptr, false);
        std::vector<const nlohmann::json*> walk{&file};
        while (!walk.empty()) {
            const nlohmann::json& at = *walk.back();
            walk.pop_back();
            if (at.is_object() && at.value("name", std::string()) == "buttonApply" && at.contains("layout"))
                found.emplace_back(at["layout"].value("lOrder", -1),
                                   at["layout"]["xPlacement"]["position"].value("absOffset", -1.0));
            if (at.is_structured())
                for (const nlohmann::json& each : at)
                    walk.push_back(&each);
        }
        return found;
    };
    const std::vector<std::pair<int, double>> edited{{77, 41.0}};

    EXPECT_TRUE(button->EndDialog(0));
    Drain();
    EXPECT_TRUE(questions.empty());
    answers = {kTogetherYes};
    EXPECT_TRUE(main->EndDialog(0));
    Drain();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_FALSE(AnyControlEditorOpen());
    EXPECT_FALSE(LControlEditDlg::HasPendingEdits());
    ASSERT_TRUE(live());
    EXPECT_EQ(live()->GetLayout()->lOrder, 77);
    EXPECT_EQ(live()->GetLayout()->x.position.absOffset, 41.0);
    EXPECT_EQ(saved(), edited);

    // Another edit of the child, refused: what was saved stays.
    for (const std::unique_ptr<ControlTestSupport::Window>& each : controlWindows)
        each->root->SetRootControl(nullptr);
    Drain();
    questions.clear();
    const RCPtr<LControlEditDlg> again = editor->OpenControlEditor(u"mainControl", false);
    ASSERT_TRUE(again);
    const RCPtr<LControlEditDlg> child = again->OpenChildControlEditor(u"buttonApply");
    ASSERT_TRUE(child);
    EXPECT_FALSE(child->HasUnsavedEdits());
    ASSERT_NO_FATAL_FAILURE(EnterXPosition(child, 55));
    Drain();
    EXPECT_TRUE(child->EndDialog(0));
    answers = {kTogetherNo};
    EXPECT_TRUE(again->EndDialog(0));
    Drain();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(live()->GetLayout()->lOrder, 77);
    EXPECT_EQ(live()->GetLayout()->x.position.absOffset, 41.0);
    EXPECT_EQ(saved(), edited);
}

TEST_F(EditorTogether, AFailedSaveAtAControlEditorsCloseKeepsItOpenWithItsMarks)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LControlEditDlg> control = editor->OpenControlEditor(u"mainControl", false);
    ASSERT_TRUE(control);
    EditString(control, u"LABEL", u"Not saved");
    Drain();
    UseFactoryWithoutSkinFolder();
    const std::string before = FileText("AppSkins/Application.dsc");

    answers = {kTogetherYes};
    EXPECT_FALSE(control->EndDialog(0));
    Drain();
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].caption, "Save Skin Files");
    EXPECT_NE(app->messages[0].text.find("No skin folder is set"), std::string::npos) << app->messages[0].text;
    EXPECT_TRUE(AnyControlEditorOpen());
    EXPECT_TRUE(control->HasUnsavedEdits());
    EXPECT_FALSE(LControlEditDlg::HasPendingEdits());
    EXPECT_EQ(FileText("AppSkins/Application.dsc"), before);
    EXPECT_FALSE(std::filesystem::exists(root->Path("AppSkins/Application.classes")));
}

// Closing the application editor closes its control editors first; their
// prompt's save is the application editor's.
TEST_F(EditorTogether, ClosingTheApplicationEditorAsksItsControlEditorsFirst)
{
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RCPtr<LAppEditDlg> editor = OpenEditor();
        ASSERT_TRUE(editor);
        auto* nameBox = TestSupport::FindControlAs<LTextBox>(RCPtr<LControl>(editor->GetChild(u"panelAppName").Get()),
                                                             u"textBox");
        ASSERT_NE(nameBox, nullptr);
        nameBox->SetTextEx(Wide(std::string("Closing: ") + c.name), false);
        nameBox->Validate();
        const RCPtr<LControlEditDlg> control = editor->OpenControlEditor(u"mainControl", false);
        ASSERT_TRUE(control);
        // A text of its own: the shared table keeps the case before's.
        EditString(control, u"LABEL", Wide(std::string("Edited before closing: ") + c.name).GetText());
        Drain();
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
        EXPECT_EQ(GetOpenAppEditor().Get(), c.closes ? nullptr : editor.Get());
        EXPECT_EQ(std::filesystem::exists(root->Path("AppSkins/Application.classes")), c.written);
        if (c.written)
            EXPECT_NE(FileText("AppSkins/Application.dsc").find(std::string("Closing: ") + c.name), std::string::npos);
        else
            EXPECT_TRUE(editor->IsUnsaved());

        // Closed without saving for the next case.
        if (c.spoilSave) {
            factory = rooted;
            app->UseFactory(rooted);
            SetCurrentControlFactory(rooted);
        }
        answers = {kTogetherNo};
        CloseAllControlEditors();
        if (const RCPtr<LAppEditDlg> open = GetOpenAppEditor()) {
            app->answers = {kTogetherNo};
            EXPECT_TRUE(open->RequestClose());
        }
        Drain();
        editorWindow.root->SetRootControl(nullptr);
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

    EXPECT_FALSE(editor->IsUnsaved());

    // One English text changed.
    std::ifstream in(sheet, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::string text = bytes.str();
    const std::string row = Utf8(WideString(u"\tAPP_TITLE\t"));
    std::size_t at = text.find(row);
    ASSERT_NE(at, std::string::npos) << text.substr(0, 400);
    at = text.find('\t', at + row.size());
    ASSERT_NE(at, std::string::npos);
    text.insert(at, " (imported)");
    std::ofstream(sheet, std::ios::binary) << text;

    ASSERT_TRUE(Succeeded(editor->ImportSpreadsheet(Wide(sheet))));
    // One message: every row was applied, none skipped.
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].caption, "Load Localization Spreadsheet");
    EXPECT_NE(app->messages[0].text.find(" were applied."), std::string::npos) << app->messages[0].text;
    EXPECT_EQ(app->messages[0].text.find("skipped"), std::string::npos) << app->messages[0].text;
    app->messages.clear();
    EXPECT_TRUE(editor->IsUnsaved());
    EXPECT_TRUE(editor->HasUnsavedImport());
    EXPECT_NE(Title().find("(*)"), std::string::npos) << Title();

    // A failed save keeps the mark; a good one takes it away.
    {
        const RCPtr<LControlFactory> rooted = factory;
        UseFactoryWithoutSkinFolder();
        EXPECT_EQ(editor->SaveSkinFiles(), E_FAIL);
        EXPECT_NE(Title().find("(*)"), std::string::npos) << Title();
        factory = rooted;
        app->UseFactory(rooted);
        SetCurrentControlFactory(rooted);
    }
    EXPECT_EQ(editor->SaveSkinFiles(), 0);
    EXPECT_FALSE(editor->IsUnsaved());
    EXPECT_EQ(Title().find("(*)"), std::string::npos) << Title();
    EXPECT_NE(FileText("AppSkins/Application.dsc").find("(imported)"), std::string::npos);
}

// --- The round trip -------------------------------------------------------------------------

// The names the round trip gives and looks for.
constexpr const char16_t* kRoundTripAddedClass = u"RoundTrip.Extra";
constexpr const char16_t* kRoundTripAddedControl = u"panelExtra";
constexpr const char16_t* kRoundTripRenamedControl = u"popupMenu";
constexpr const char16_t* kRoundTripRemovedControl = u"dialogFontHost";

// The sub-control of that name below the descriptor's skin; null when none.
RCPtr<LControlDescriptor> RoundTripChild(const RCPtr<LControlDescriptor>& parent, const char16_t* name)
{
    if (!parent || !parent->GetSkin() || !parent->GetSkin()->GetSubControls())
        return nullptr;
    const SubControlList& children = *parent->GetSkin()->GetSubControls();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        if (children.GetAt(i) && children.GetAt(i)->GetInstanceName() == WideString(name))
            return children.GetAt(i);
    return nullptr;
}

// The editor's own small dialogs answered as a user does, and the control
// editors' buttons pressed, for tests that go through the dialogs.
class EditorDialogs : public EditorTogether {
protected:
    // The next modal dialog: the step runs while it is shown, then OK is
    // clicked as a user would. A dialog whose OK is disabled is recorded and
    // runs on (the loop's code is then E_FAIL).
    void AnswerDialog(std::function<void(LDialog&)> step)
    {
        dialogWindow.services.modalLoop = [this, step] {
            auto* dialog = dynamic_cast<LDialog*>(dialogWindow.root->GetRootControl().Get());
            if (dialog == nullptr)
                return KWRESULT(E_FAIL);
            const std::size_t before = dialogWindow.services.endModalResults.size();
            shownDialogs.push_back(dialog->GetDescriptor() ? Utf8(dialog->GetDescriptor()->GetInstanceName())
                                                           : std::string());
            if (step)
                step(*dialog);
            LControl* button = dialog->GetChild(u"buttonOK").Get();
            if (button == nullptr || !button->IsEnabled(true))
                refusedDialogs.push_back(shownDialogs.back());
            else
                button->Notify(u"NID_LEFT_CLICK");
            dialogWindow.root->ProcessIdle(true);
            const std::vector<KWRESULT>& ended = dialogWindow.services.endModalResults;
            return ended.size() > before ? ended.back() : KWRESULT(E_FAIL);
        };
    }

    static LTextBox* TextBoxOf(LControl* control)
    {
        if (auto* box = dynamic_cast<LTextBox*>(control))
            return box;
        return control != nullptr ? dynamic_cast<LTextBox*>(control->GetChild(u"textBox").Get()) : nullptr;
    }
    // Empties the box (or a combo box's text box) and types the text as
    // keys do; with enter, Enter validates it.
    static void Retype(LControl* control, const char16_t* text, bool enter = false)
    {
        LTextBox* box = TextBoxOf(control);
        ASSERT_NE(box, nullptr);
        box->SetText(WideString(u""));
        for (const char16_t* c = text; *c != 0; ++c)
            box->PreviewKey(LKeyParam::Create(KeyCode::FromCharacter(*c, 0), true));
        if (enter)
            box->PreviewKey(LKeyParam::Create(KeyCode::FromKeyMessage(0x0D, true, false, 0), true));
    }
    static void SetNumber(LControl* editor, double value)
    {
        ASSERT_NE(editor, nullptr);
        editor->SetValue(editor->NormalizedFromValue(value));
    }
    // A row of a list panel chosen by the text of its first column; -1 when
    // none shows it.
    static std::int32_t RowWithText(const RCPtr<LMultiColumnListBox>& list, const WideString& text,
                                    std::uint32_t column = 0)
    {
        for (std::uint32_t row = 0; list && row < list->GetItemCount(); ++row)
            if (list->GetItemText(column, row) == text)
                return static_cast<std::int32_t>(row);
        return -1;
    }
    template <class T>
    static T* In(const RCPtr<LControlEditDlg>& editor, const char16_t* name)
    {
        return TestSupport::FindControlAs<T>(RCPtr<LControl>(editor.Get()), name);
    }
    // A click on a control editor's button; a disabled button hears nothing.
    static void Press(const RCPtr<LControlEditDlg>& editor, const char16_t* name)
    {
        auto* button = In<LControl>(editor, name);
        ASSERT_NE(button, nullptr) << Utf8(WideString(name));
        if (button->IsEnabled(true))
            button->Notify(u"NID_LEFT_CLICK");
    }

    // The skin dialog of the control editor: the new name, the way chosen by
    // its button.
    void RenameOrBranchSkin(const RCPtr<LControlEditDlg>& editor, const WideString& newName, int mode)
    {
        AnswerDialog([newName, mode](LDialog& dialog) {
            const char16_t* buttons[] = {u"buttonRenameAllInstances", u"buttonBranchToNewSkin",
                                         u"buttonBranchAndRevertAllOthers"};
            for (int i = 0; i < 3; ++i)
                if (auto* button = dynamic_cast<LButton*>(dialog.GetChild(buttons[i]).Get()))
                    button->SetOn(i == mode);
            Retype(dialog.GetChild(u"textBoxNewSkinName").Get(), newName.GetText());
        });
        Press(editor, u"buttonRenameSkin");
        Drain();
    }

    // The description that a program started on the skin root reads.
    static RCPtr<LControlFactory> ReadBack()
    {
        const RCPtr<LControlFactory> fresh = LControlFactory::Create(u"RoundTripReread");
        RegisterStandardClasses(fresh);
        EXPECT_EQ(fresh->LoadApplicationDescriptor(SkinUtils::GetSkinFolder(), 9), S_OK)
            << fresh->GetJsonBackend().GetLastLoadError().ToString();
        return fresh;
    }

    std::vector<std::string> shownDialogs;
    std::vector<std::string> refusedDialogs;
};

// --- Skins renamed, branched and dropped -----------------------------------------------------

// The description's main control running in a window of its own, and
// control editors opened on its running children, as a designer opens them.
// The description holds a second skin of the labels' class, which no control
// uses: "Fixture.Label#Alt".
class SkinRenames : public EditorDialogs {
protected:
    void SetUp() override
    {
        EditorDialogs::SetUp();
        {
            const std::string path = root->Path("AppSkins/Application.dsc");
            nlohmann::ordered_json description = nlohmann::ordered_json::parse(FileText("AppSkins/Application.dsc"));
            description["controls"].push_back(
                {{"class", "Framework.Label"}, {"skin", kAlternative}, {"lookList", {"Fixture.Plain"}}});
            std::ofstream(path, std::ios::binary | std::ios::trunc) << description.dump(1);
        }
        ASSERT_EQ(factory->LoadApplicationDescriptor(SkinUtils::GetSkinFolder(), 9), S_OK)
            << factory->GetJsonBackend().GetLastLoadError().ToString();
        factory->SetCurrentSkinIndex(0);
        factory->CreateRootControl(control, FixtureMainControl(*factory), running.root);
        running.root->SetRootControl(control);
        ASSERT_TRUE(control);
        ASSERT_TRUE(FindSkinDescriptor(MakeSkinIdentifier(u"Framework.Label", Wide(kAlternative)).Get()));
    }
    void TearDown() override
    {
        running.root->SetRootControl(nullptr);
        control = nullptr;
        EditorDialogs::TearDown();
    }

    static constexpr const char* kAlternative = "Fixture.Label#Alt";

    // A running control below the main control, by the names of the way
    // down.
    RCPtr<LControl> RunningChild(const std::vector<const char16_t*>& path) const
    {
        RCPtr<LControl> at = control;
        for (const char16_t* name : path)
            at = at ? at->GetChild(name) : RCPtr<LControl>();
        EXPECT_TRUE(at);
        return at;
    }
    // The live descriptor of the same control, in the description.
    RCPtr<LControlDescriptor> Live(const std::vector<const char16_t*>& path) const
    {
        RCPtr<LControlDescriptor> at = FixtureMainControl(*factory);
        for (const char16_t* name : path)
            at = RoundTripChild(at, name);
        EXPECT_TRUE(at);
        return at;
    }
    RCPtr<LControlEditDlg> OpenOn(const std::vector<const char16_t*>& path)
    {
        const RCPtr<LControlEditDlg> opened = LControlEditDlg::OpenForControl(RunningChild(path));
        EXPECT_TRUE(opened);
        Drain();
        return opened;
    }

    // A descriptor's skin name, the names of its looks and its own "LABEL".
    static std::string SkinName(const RCPtr<LControlDescriptor>& descriptor)
    {
        return descriptor && descriptor->GetSkin() ? Utf8(descriptor->GetSkin()->GetSkinName()) : "<no skin>";
    }
    static std::vector<std::string> Looks(const RCPtr<LControlDescriptor>& descriptor)
    {
        std::vector<std::string> names;
        const LookDescriptorList* looks =
            descriptor && descriptor->GetSkin() ? descriptor->GetSkin()->GetLooks().Get() : nullptr;
        for (std::uint32_t i = 0; looks != nullptr && i < looks->GetCount(); ++i) {
            const RCPtr<LLookDescriptor>& entry = looks->GetAt(i);
            names.push_back(entry && entry->GetBaseLook() ? Utf8(entry->GetBaseLook()->GetName()) : "<none>");
        }
        return names;
    }
    static std::string Label(const RCPtr<LControlDescriptor>& descriptor)
    {
        WideString text;
        if (descriptor && descriptor->GetStringTable())
            descriptor->GetStringTable()->GetString(u"LABEL", text);
        return Utf8(text);
    }

    // The save, then the description it wrote.
    std::string Save()
    {
        const SkinFilesSaveReport report = WriteSkinFilesAndSources(factory, factory->GetApplicationDescriptor());
        EXPECT_TRUE(report.Written()) << Utf8(report.reason);
        return FileText("AppSkins/Application.dsc");
    }
    // The look list the written description gives a control skin kept in
    // it; {"<not saved>"} when it holds no such skin.
    static std::vector<std::string> SavedLooks(const std::string& description, const std::string& className,
                                               const std::string& skinName)
    {
        const nlohmann::json document = nlohmann::json::parse(description, nullptr, false);
        if (document.is_discarded() || !document.contains("controls"))
            return {"<not saved>"};
        for (const nlohmann::json& entry : document["controls"]) {
            if (entry.value("class", "") != className || entry.value("skin", "") != skinName)
                continue;
            std::vector<std::string> looks;
            for (const nlohmann::json& look : entry.value("lookList", nlohmann::json::array()))
                looks.push_back(look.is_string() ? look.get<std::string>() : "<none>");
            return looks;
        }
        return {"<not saved>"};
    }

    // The editor keeps the skins it makes by a branch for the rest of the
    // program, and with them the looks of this test's description: the
    // tests here make none. Each rename names its own skin.
    static std::string Unique(const std::string& name)
    {
        static int made = 0;
        return name + std::to_string(++made);
    }

    ControlTestSupport::Window running;
    RCPtr<LControl> control;
};

// A rename puts the skin of the new name, exactly, on the control: never
// another skin of the class whose name differs only in case, whichever of
// them the skin list shows first. Skins kept in the description may have
// such names.
TEST_F(SkinRenames, ARenamedSkinStaysTheControlsOwnBesideANameThatDiffersOnlyInCase)
{
    ASSERT_EQ(SkinName(Live({u"panelInner"})), "Fixture.Inner");
    const std::vector<std::string> looks = Looks(Live({u"panelInner"}));
    ASSERT_EQ(looks.size(), 1u);
    const std::vector<std::string> otherLooks = SavedLooks(Save(), "Framework.Panel", "Fixture.Panel");
    ASSERT_EQ(otherLooks.size(), 1u);
    ASSERT_NE(otherLooks, looks);
    const RCPtr<LControlEditDlg> editor = OpenOn({u"panelInner"});
    ASSERT_TRUE(editor);
    auto* skinBox = In<LComboBox>(editor, u"comboTextBoxSkin");
    ASSERT_NE(skinBox, nullptr);

    // "fixture.panel" sorts after "Fixture.Panel", "FIXTURE.PANEL" before.
    for (const std::string name : {"fixture.panel", "FIXTURE.PANEL"}) {
        SCOPED_TRACE(name);
        RenameOrBranchSkin(editor, Wide(name), 0);
        EXPECT_TRUE(refusedDialogs.empty());
        EXPECT_EQ(Utf8(skinBox->GetText()), name);
        for (const RCPtr<LControlDescriptor>& shown :
             {editor->GetWorkingDescriptor(), Live({u"panelInner"}), RunningChild({u"panelInner"})->GetDescriptor()}) {
            EXPECT_EQ(SkinName(shown), name);
            EXPECT_EQ(Looks(shown), looks);
        }

        const std::string saved = Save();
        EXPECT_EQ(SavedLooks(saved, "Framework.Panel", name), looks);
        EXPECT_EQ(SavedLooks(saved, "Framework.Panel", "Fixture.Panel"), otherLooks);
        // A program started on the saved files shows the control as the
        // designer left it.
        const RCPtr<LControlFactory> fresh = ReadBack();
        const RCPtr<LControlDescriptor> read = RoundTripChild(FixtureMainControl(*fresh), u"panelInner");
        EXPECT_EQ(SkinName(read), name);
        EXPECT_EQ(Looks(read), looks);
    }
}

// For a skin kept in a file of its own, a name is taken when its file is
// another skin's of the class, as the save names files: '/' and the other
// characters a file name cannot hold become '#', and case is ignored. The
// dialog keeps OK off for it, whichever way the name is to be applied, and
// nothing changes. A branch keeps the skin in its file: the skin's own
// name in another case is taken for a branch too.
TEST_F(SkinRenames, ANameWhoseFileIsAnotherSkinsIsTakenForASkinKeptInAFile)
{
    const std::vector<std::vector<const char16_t*>> labels{{u"labelTitle"}, {u"panelInner", u"labelInner"}};
    for (const std::vector<const char16_t*>& path : labels)
        Live(path)->GetSkin()->SetStoredExternally(true);
    const std::vector<std::string> looks = Looks(Live({u"labelTitle"}));
    Save();
    const std::map<std::string, std::string> before = FolderFiles();
    ASSERT_EQ(before.count("AppSkins/Framework.Label/Fixture.Label.skn"), 1u);

    const RCPtr<LControlEditDlg> title = OpenOn({u"labelTitle"});
    ASSERT_TRUE(title);
    const std::pair<std::string, int> cases[] = {
        {"fixture.label#alt", 0}, // rename everywhere: the other's name in another case
        {"Fixture.Label/Alt", 0}, // '/' gives the other's file
        {"FIXTURE.LABEL:ALT", 1}, // a branch
        {"fixture.label|Alt", 2}, // a branch that puts the others back
        {"fixture.label", 1},     // a branch onto the skin's own file
        {"FIXTURE.LABEL", 2},     // the same, putting the others back
    };
    for (const auto& [name, mode] : cases) {
        SCOPED_TRACE(name + " in mode " + std::to_string(mode));
        refusedDialogs.clear();
        RenameOrBranchSkin(title, Wide(name), mode);
        EXPECT_EQ(refusedDialogs, (std::vector<std::string>{"dialogRenameSkin"}));
        EXPECT_FALSE(title->HasUnsavedEdits());
        for (const std::vector<const char16_t*>& path : labels) {
            for (const RCPtr<LControlDescriptor>& shown : {Live(path), RunningChild(path)->GetDescriptor()}) {
                EXPECT_EQ(SkinName(shown), "Fixture.Label");
                EXPECT_EQ(Looks(shown), looks);
            }
        }
    }
    Save();
    EXPECT_TRUE(FolderFiles() == before) << "the save after the refusals differs";

    // The skin's own name in another case is its own file.
    refusedDialogs.clear();
    RenameOrBranchSkin(title, u"fixture.label", 0);
    EXPECT_TRUE(refusedDialogs.empty());
    EXPECT_EQ(SkinName(Live({u"labelTitle"})), "fixture.label");
}

// Another open editor of a control of the same skin keeps what it opened on:
// a look added in one editor reaches the other's control, not what the other
// would put back. No at the last close then leaves every control as it was.
TEST_F(SkinRenames, NoDropsALookThatReachedAnotherEditorOfTheSkin)
{
    const std::string before = Save();
    const std::vector<std::string> looks = SavedLooks(before, "Framework.Label", "Fixture.Label");
    ASSERT_EQ(looks.size(), 1u);
    const std::vector<std::vector<const char16_t*>> labels{{u"labelTitle"}, {u"panelInner", u"labelInner"}};
    const std::string innerBefore = Label(Live(labels[1]));
    const RCPtr<LControlEditDlg> title = OpenOn(labels[0]);
    const RCPtr<LControlEditDlg> inner = OpenOn(labels[1]);
    ASSERT_TRUE(title && inner);

    AnswerDialog([](LDialog& dialog) {
        if (LControl* add = dialog.GetChild(u"buttonAddLook").Get())
            add->Notify(u"NID_LEFT_CLICK");
    });
    Press(title, u"buttonEditLookList");
    Drain();
    ASSERT_EQ(Looks(Live(labels[1])).size(), 2u);
    // The inner label's editor shows the look it did not open on.
    EXPECT_TRUE(inner->HasUnsavedEdits());
    EditString(inner, u"LABEL", u"Inner edited");
    Drain();
    EXPECT_TRUE(inner->EndDialog(0));

    answers = {kTogetherNo};
    EXPECT_TRUE(title->EndDialog(0));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_FALSE(AnyControlEditorOpen());
    for (const std::vector<const char16_t*>& path : labels) {
        EXPECT_EQ(Looks(Live(path)), looks);
        EXPECT_EQ(Looks(RunningChild(path)->GetDescriptor()), looks);
    }
    EXPECT_EQ(Label(Live(labels[1])), innerBefore);
    EXPECT_EQ(Label(RunningChild(labels[1])->GetDescriptor()), innerBefore);
    const std::string after = Save();
    EXPECT_EQ(SavedLooks(after, "Framework.Label", "Fixture.Label"), looks);
    EXPECT_TRUE(after == before) << "the save after No differs";
}

// A skin renamed everywhere, then refused at the last close, whichever of
// the two editors of the skin's controls closes last: both controls are on
// the skin again, in the description, the running controls and the save.
TEST_F(SkinRenames, NoDropsARenameWithAnotherEditorOfTheSkinOpen)
{
    const std::string before = Save();
    const std::vector<std::vector<const char16_t*>> labels{{u"labelTitle"}, {u"panelInner", u"labelInner"}};
    const std::vector<std::string> looks = Looks(Live(labels[0]));
    for (const bool renamingEditorClosesLast : {true, false}) {
        SCOPED_TRACE(renamingEditorClosesLast ? "the renaming editor closes last" : "the other closes last");
        const std::string renamed = Unique("Renamed.Label");
        const RCPtr<LControlEditDlg> title = OpenOn(labels[0]);
        const RCPtr<LControlEditDlg> inner = OpenOn(labels[1]);
        ASSERT_TRUE(title && inner);
        RenameOrBranchSkin(title, Wide(renamed), 0);
        ASSERT_TRUE(refusedDialogs.empty());
        for (const std::vector<const char16_t*>& path : labels)
            ASSERT_EQ(SkinName(Live(path)), renamed);

        questions.clear();
        EXPECT_TRUE((renamingEditorClosesLast ? inner : title)->EndDialog(0));
        EXPECT_TRUE(questions.empty());
        answers = {kTogetherNo};
        EXPECT_TRUE((renamingEditorClosesLast ? title : inner)->EndDialog(0));
        EXPECT_EQ(questions.size(), 1u);
        EXPECT_FALSE(AnyControlEditorOpen());
        for (const std::vector<const char16_t*>& path : labels) {
            EXPECT_EQ(SkinName(Live(path)), "Fixture.Label");
            EXPECT_EQ(SkinName(RunningChild(path)->GetDescriptor()), "Fixture.Label");
            EXPECT_EQ(Looks(Live(path)), looks);
        }
        const std::string after = Save();
        EXPECT_EQ(after.find(renamed), std::string::npos);
        EXPECT_TRUE(after == before) << "the save after No differs";
        Drain();
    }
}

// The application editor driven through every kind of edit a user makes
// before a save: the app's name, an added and loaded skin, top-level
// controls added, edited and removed, a French text, a creation parameter
// of each type, a font size and an x size, a skin renamed and branched both
// ways, and a longer look list.
class EditorRoundTrip : public EditorDialogs {
protected:
    // Every edit, then the save through the application editor.
    void MakeEveryEditAndSave()
    {
        // The editor keeps every skin it makes for the rest of the program,
        // which takes the name for a later test in the same process.
        static int runs = 0;
        const std::string run = std::to_string(++runs);
        captionSkin = Wide("Fixture.Caption" + run);
        extraBranch = Wide("RoundTrip.ExtraBranch" + run);
        captionBranch = Wide("Fixture.CaptionBranch" + run);

        editor = OpenEditor();
        ASSERT_TRUE(editor);
        auto* nameBox = TestSupport::FindControlAs<LTextBox>(RCPtr<LControl>(editor->GetChild(u"panelAppName").Get()),
                                                             u"textBox");
        ASSERT_NE(nameBox, nullptr);
        nameBox->SetTextEx(u"Round Trip", false);
        nameBox->Validate();
        EXPECT_NE(Title().find("Round Trip(*)"), std::string::npos) << Title();

        // A skin added through the skins panel's dialog, then loaded.
        LAppSkinsPanel* skins = Skins(editor);
        ASSERT_NE(skins, nullptr);
        ChooseRow(skins->GetList(), 0);
        AnswerDialog([](LDialog& dialog) {
            Retype(dialog.GetChild(u"textBoxSkinName").Get(), u"Default");
            Retype(dialog.GetChild(u"textBoxSkinSuffixes").Get(), u"Large.Dark");
        });
        Click(skins, u"buttonAddSkin");
        const LApplicationDescriptor& working = *editor->GetDescription();
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < working.mAppSkins.GetCount(); ++i)
            names.push_back(Utf8(working.mAppSkins.GetAt(i)->GetNameText()));
        ASSERT_EQ(names,
                  (std::vector<std::string>{"Default", "Default--Big", "Default--Large_Dark", "Framework.Skinning"}));
        ChooseRow(skins->GetList(), 2);
        ASSERT_EQ(Utf8(skins->GetSelectedSkinName().ToString()), "Default--Large_Dark");
        Click(skins, u"buttonLoadSelectedSkin");
        EXPECT_EQ(factory->GetCurrentSkinIndex(), 2);

        // Top-level controls of the loaded skin: one added of a class of the
        // program's own, one renamed, one removed.
        LAppChildrenPanel* children = Children(editor);
        ASSERT_NE(children, nullptr);
        ASSERT_EQ(Utf8(children->GetAppSkin()->GetNameText()), "Default--Large_Dark");
        AnswerDialog([](LDialog& dialog) {
            Retype(dialog.GetChild(u"comboTextBoxControlClassName").Get(), kRoundTripAddedClass, true);
            Retype(dialog.GetChild(u"textBoxControlName").Get(), kRoundTripAddedControl);
        });
        Click(children, u"buttonAddChild");
        EXPECT_GE(RowOf(*children, kRoundTripAddedControl), 0) << "the control was not added";
        ChooseRow(children->GetList(), RowOf(*children, u"contextMenu"));
        AnswerDialog([](LDialog& dialog) {
            Retype(dialog.GetChild(u"textBoxControlName").Get(), kRoundTripRenamedControl);
        });
        Click(children, u"buttonEditChild");
        EXPECT_GE(RowOf(*children, kRoundTripRenamedControl), 0) << "the control was not renamed";
        EXPECT_LT(RowOf(*children, u"contextMenu"), 0);
        ChooseRow(children->GetList(), RowOf(*children, kRoundTripRemovedControl));
        app->answers = {kTogetherYes};
        Click(children, u"buttonRemoveChild");
        EXPECT_LT(RowOf(*children, kRoundTripRemovedControl), 0) << "the control was not removed";

        // A text of the application's table: English first, then French.
        auto* strings = Part<LControlEditStringPropertyPanel>(editor, u"panelStringTable");
        ASSERT_NE(strings, nullptr);
        auto* language = TestSupport::FindControlAs<LComboBox>(RCPtr<LControl>(strings), u"checkedComboBoxLanguage");
        ASSERT_NE(language, nullptr);
        const auto chooseLanguage = [language](const char16_t* name) {
            const RCPtr<LListBox> items = language->GetListBox();
            ASSERT_TRUE(items);
            const std::int32_t at = items->SelectItemByText(WideString(name), -1, true);
            ASSERT_GE(at, 0) << Utf8(WideString(name));
            language->SetSelectedIndex(at);
        };
        chooseLanguage(u"English");
        AnswerDialog([](LDialog& dialog) {
            Retype(dialog.GetChild(u"comboTextBoxStringTableEntryID").Get(), u"ROUND_TRIP", true);
            Retype(dialog.GetChild(u"textBoxStringTableEntryValue").Get(), u"Round trip");
        });
        Click(strings, u"buttonAddStringTableEntry");
        chooseLanguage(u"French");
        const std::int32_t stringRow = RowWithText(strings->GetList(), u"ROUND_TRIP");
        ASSERT_GE(stringRow, 0);
        strings->GetList()->SetSelection(stringRow, stringRow, true);
        AnswerDialog([](LDialog& dialog) {
            Retype(dialog.GetChild(u"textBoxStringTableEntryValue").Get(), u"Aller-retour");
        });
        Click(strings, u"buttonEditStringTableEntry");

        // The control editors: the main control's, its button's and its
        // label's.
        const RCPtr<LControlEditDlg> main = editor->OpenControlEditor(u"mainControl", false);
        ASSERT_TRUE(main);
        const RCPtr<LControlEditDlg> button = main->OpenChildControlEditor(u"buttonApply");
        ASSERT_TRUE(button);
        const RCPtr<LControlEditDlg> label = main->OpenChildControlEditor(u"labelTitle");
        ASSERT_TRUE(label);

        // A creation parameter of each type, through the parameter dialog.
        auto* params = In<LControlEditStringPropertyPanel>(button, u"createParamsEditPanel");
        ASSERT_NE(params, nullptr);
        const std::pair<const char16_t*, std::function<void(LDialog&)>> paramEdits[] = {
            {u"AUTO_VALUE_SET",
             [](LDialog& dialog) {
                 if (auto* value = dynamic_cast<LComboBox*>(dialog.GetChild(u"comboBoxParamValue").Get()))
                     value->SetSelectedIndex(0);
             }},
            {u"REPEAT_DELAY",
             [](LDialog& dialog) { SetNumber(dialog.GetChild(u"numericUpDownParamValueInt").Get(), 34); }},
            {u"LOOK_FADE",
             [](LDialog& dialog) { SetNumber(dialog.GetChild(u"numericUpDownParamValueReal").Get(), 0.25); }},
            {u"HELP_TOPIC", [](LDialog& dialog) { Retype(dialog.GetChild(u"textBoxParamValue").Get(), u"roundtrip"); }},
        };
        for (const auto& [id, edit] : paramEdits) {
            const std::int32_t row = RowWithText(params->GetList(), WideString(id));
            ASSERT_GE(row, 0) << Utf8(WideString(id));
            params->GetList()->SetSelection(row, row, true);
            AnswerDialog(edit);
            Click(params, u"buttonEditCreateParam");
        }

        // The button's font size and x size, on its layout tab.
        auto* font = In<LFontSelectionPanel>(button, u"font");
        ASSERT_NE(font, nullptr);
        auto* overrideSize = TestSupport::FindControlAs<LButton>(RCPtr<LControl>(font), u"buttonOverrideFontSize");
        ASSERT_NE(overrideSize, nullptr);
        overrideSize->SetOn(true);
        SetNumber(TestSupport::FindControlAs<LControl>(RCPtr<LControl>(font), u"numericUpDownFontSize"), 14);
        auto* xSize = In<LSizeOrPositionPanel>(button, u"xSizeToControl");
        ASSERT_NE(xSize, nullptr);
        SetNumber(TestSupport::FindControlAs<LControl>(RCPtr<LControl>(xSize), u"numericUpDownAbsSize"), 120);
        Drain();

        // The skins. The label's is renamed everywhere: the inner panel's
        // label has it too. The added control's is branched.
        RenameOrBranchSkin(label, captionSkin, 0);
        const RCPtr<LControlEditDlg> extra = editor->OpenControlEditor(kRoundTripAddedControl, false);
        ASSERT_TRUE(extra);
        RenameOrBranchSkin(extra, extraBranch, 1);
        // The inner label's look list gets one look more; then its skin is
        // branched with that look, and its other user goes back to the skin
        // as it was.
        const RCPtr<LControlEditDlg> inner = main->OpenChildControlEditor(u"panelInner");
        ASSERT_TRUE(inner);
        const RCPtr<LControlEditDlg> innerLabel = inner->OpenChildControlEditor(u"labelInner");
        ASSERT_TRUE(innerLabel);
        ASSERT_EQ(Utf8(innerLabel->GetWorkingDescriptor()->GetSkin()->GetSkinName()), Utf8(captionSkin));
        AnswerDialog([](LDialog& dialog) {
            if (LControl* add = dialog.GetChild(u"buttonAddLook").Get())
                add->Notify(u"NID_LEFT_CLICK");
        });
        Press(innerLabel, u"buttonEditLookList");
        Drain();
        ASSERT_EQ(innerLabel->GetWorkingDescriptor()->GetSkin()->GetLooks()->GetCount(), 2u);
        RenameOrBranchSkin(innerLabel, captionBranch, 2);

        for (const RCPtr<LControlEditDlg>& each : {button, label, extra, innerLabel})
            EXPECT_NE(Utf8(each->GetTitle()).find("(*"), std::string::npos) << Utf8(each->GetTitle());

        // Templates for the class skeletons, as the program's sources hold.
        root->Folder().Write("SharedComponents/SkeletonTemplates/HeaderTemplate.h", CodeGeneratorTest::kHeaderTemplate);
        root->Folder().Write("SharedComponents/SkeletonTemplates/SourceTemplate.cpp", CodeGeneratorTest::kSourceTemplate);
        const std::map<std::string, std::string> before = FolderFiles();
        app->messages.clear();
        ASSERT_EQ(editor->SaveSkinFiles(), 0) << (app->messages.empty() ? "" : app->messages[0].text);
        Drain();
        saved = FolderFiles();
        for (const auto& [path, bytes] : saved) {
            const auto was = before.find(path);
            if (was == before.end() || was->second != bytes)
                written.push_back(path);
        }
    }

    // After the save: every edit read back by a fresh factory, and no
    // window or list with an unsaved mark.
    void ExpectEveryEditReadBack()
    {
        EXPECT_TRUE(refusedDialogs.empty()) << refusedDialogs[0];
        const std::string params = "dialogAddEditCreateParam";
        const std::string rename = "dialogRenameSkin";
        const std::string strings = "dialogAddEditStringTableEntry";
        const std::string child = "dialogAddEditChildControl";
        EXPECT_EQ(shownDialogs, (std::vector<std::string>{"dialogAddEditSkin", child, child, strings, strings, params,
                                                          params, params, params, rename, rename, "dialogEditLookList",
                                                          rename}));

        // No window or list keeps an unsaved mark.
        EXPECT_EQ(Title(), "Edit Application: Round Trip");
        const std::vector<RCPtr<LControlEditDlg>> open = LControlEditDlg::GetOpenEditors();
        EXPECT_EQ(open.size(), 6u);
        for (const RCPtr<LControlEditDlg>& each : open) {
            EXPECT_EQ(Utf8(each->GetTitle()).find("(*"), std::string::npos) << Utf8(each->GetTitle());
            EXPECT_FALSE(each->HasUnsavedEdits()) << Utf8(each->GetTitle());
        }
        EXPECT_FALSE(LControlEditDlg::HasPendingEdits());
        EXPECT_FALSE(editor->IsUnsaved());
        std::vector<std::string> listed;
        for (const RCPtr<LMultiColumnListBox>& list : {Skins(editor)->GetList(), Children(editor)->GetList()})
            for (std::uint32_t row = 0; row < list->GetItemCount(); ++row)
                for (std::uint32_t column = 0; column < list->GetColumnCount(); ++column)
                    listed.push_back(Utf8(list->GetItemText(column, row)));
        for (std::uint32_t i = 0; i < editor->GetChildNames().GetCount(); ++i)
            listed.push_back(Utf8(editor->GetChildNames().GetAt(i)));
        for (const std::string& text : listed)
            EXPECT_EQ(text.find("(*"), std::string::npos) << text;

        // The next start: a fresh factory on the root.
        const RCPtr<LControlFactory> fresh = ReadBack();
        const LApplicationDescriptor& read = *fresh->GetApplicationDescriptor();
        EXPECT_EQ(Utf8(read.mName), "Round Trip");
        const std::int32_t handle = app->LoadSettings(1);
        ASSERT_NE(handle, 0);
        std::int32_t stored = -99;
        app->GetSettings()->GetInt(handle, u"CurrentSkinIndex", -99, stored);
        ASSERT_GE(stored, 0);
        ASSERT_LT(static_cast<std::uint32_t>(stored), read.mAppSkins.GetCount());
        const RCPtr<LAppSkin> current = read.mAppSkins.GetAt(static_cast<std::uint32_t>(stored));
        EXPECT_EQ(Utf8(current->GetNameText()), "Default--Large_Dark");
        // The names and locales of the description hold as the editor had them.
        const auto locales = [](const LApplicationDescriptor& description) {
            std::vector<std::uint32_t> codes;
            for (std::uint32_t i = 0; i < description.mLocales.GetCount(); ++i)
                codes.push_back(description.mLocales.GetAt(i));
            return codes;
        };
        EXPECT_EQ(locales(read), locales(*editor->GetDescription()));

        // The loaded skin's top-level controls.
        const RCPtr<LControlDescriptor> added = fresh->FindTopLevelDescriptor(kRoundTripAddedControl, current.Get());
        ASSERT_TRUE(added);
        EXPECT_EQ(Utf8(added->GetClassName()), Utf8(WideString(kRoundTripAddedClass)));
        EXPECT_TRUE(fresh->FindTopLevelDescriptor(kRoundTripRenamedControl, current.Get()));
        EXPECT_FALSE(fresh->FindTopLevelDescriptor(u"contextMenu", current.Get()));
        EXPECT_FALSE(fresh->FindTopLevelDescriptor(kRoundTripRemovedControl, current.Get()));
        // The skin it was made from keeps its controls.
        const RCPtr<LAppSkin> first = read.mAppSkins.GetAt(0);
        EXPECT_TRUE(fresh->FindTopLevelDescriptor(u"contextMenu", first.Get()));
        EXPECT_TRUE(fresh->FindTopLevelDescriptor(kRoundTripRemovedControl, first.Get()));

        // The French text beside the English one.
        const RCPtr<LStringTable>& table = current->GetStringTable();
        ASSERT_TRUE(table);
        const auto entry = table->GetEntries().find(WideString(u"ROUND_TRIP"));
        ASSERT_NE(entry, table->GetEntries().end());
        const std::map<std::uint32_t, WideString>& texts = entry->second.texts;
        ASSERT_EQ(texts.count(9u), 1u);
        ASSERT_EQ(texts.count(12u), 1u);
        EXPECT_EQ(Utf8(texts.at(9u)), "Round trip");
        EXPECT_EQ(Utf8(texts.at(12u)), "Aller-retour");

        // The button: its parameters, font and x size.
        const RCPtr<LControlDescriptor> main = fresh->FindTopLevelDescriptor(u"mainControl", current.Get());
        ASSERT_TRUE(main);
        const RCPtr<LControlDescriptor> button = RoundTripChild(main, u"buttonApply");
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->GetCreateParams());
        const std::pair<const char16_t*, const char*> values[] = {
            {u"AUTO_VALUE_SET", "False"},
            {u"REPEAT_DELAY", "34"},
            {u"LOOK_FADE", "0.25"},
            {u"HELP_TOPIC", "roundtrip"},
        };
        for (const auto& [id, value] : values) {
            const CreateParamEntry* param = button->GetCreateParams()->Find(WideString(id));
            ASSERT_NE(param, nullptr) << Utf8(WideString(id));
            EXPECT_EQ(Utf8(param->value).substr(0, std::string(value).size()), value) << Utf8(WideString(id));
        }
        ASSERT_TRUE(button->GetFont());
        EXPECT_FLOAT_EQ(button->GetFont()->GetSize(), 14.0f);
        ASSERT_TRUE(button->GetLayout());
        EXPECT_EQ(button->GetLayout()->x.size.absOffset, 120.0);
        // Without sub-controls, the descriptor read back equals the editor's.
        const RCPtr<LControlDescriptor> edited = RoundTripChild(
            factory->FindTopLevelDescriptor(u"mainControl", editor->GetDescription()->mAppSkins.GetAt(2).Get()),
            u"buttonApply");
        ASSERT_TRUE(edited);
        EXPECT_TRUE(button->IsEqual(edited.Get()));

        // The skins. The label's renamed, with its one look.
        ASSERT_TRUE(main->GetSkin());
        EXPECT_EQ(Utf8(main->GetSkin()->GetSkinName()), "Fixture.Main");
        const RCPtr<LControlDescriptor> label = RoundTripChild(main, u"labelTitle");
        ASSERT_TRUE(label && label->GetSkin() && label->GetSkin()->GetLooks());
        EXPECT_EQ(Utf8(label->GetSkin()->GetSkinName()), Utf8(captionSkin));
        EXPECT_EQ(label->GetSkin()->GetLooks()->GetCount(), 1u) << "the other user keeps the skin as it was";
        // The added control on its branch.
        ASSERT_TRUE(added->GetSkin());
        EXPECT_EQ(Utf8(added->GetSkin()->GetSkinName()), Utf8(extraBranch));
        // The inner label on the branch made with its longer look list.
        const RCPtr<LControlDescriptor> innerLabel = RoundTripChild(RoundTripChild(main, u"panelInner"), u"labelInner");
        ASSERT_TRUE(innerLabel && innerLabel->GetSkin() && innerLabel->GetSkin()->GetLooks());
        EXPECT_EQ(Utf8(innerLabel->GetSkin()->GetSkinName()), Utf8(captionBranch));
        ASSERT_EQ(innerLabel->GetSkin()->GetLooks()->GetCount(), 2u);
        const RCPtr<LLookDescriptor>& copied = innerLabel->GetSkin()->GetLooks()->GetAt(1);
        ASSERT_TRUE(copied && copied->GetBaseLook());
        EXPECT_EQ(Utf8(copied->GetBaseLook()->GetName()), "Fixture.Text");
        // The skins the editor left unused are kept, as they were.
        const RCPtr<LSkinDescriptor> kept =
            FindSkinDescriptor(MakeSkinIdentifier(u"Framework.Label", u"Fixture.Label").Get());
        ASSERT_TRUE(kept && kept->GetLooks());
        EXPECT_EQ(kept->GetLooks()->GetCount(), 1u);
    }

    // Every file the save writes reads back: the descriptions as JSON that
    // Python reads, the generated string table, class registrations and class
    // skeletons as C++ that compiles.
    void ExpectTheWrittenFilesReadAndCompile()
    {
        for (const char* expected :
             {"AppSkins/Application.dsc", "AppSkins/Application.classes", kEditorSkinInRoot,
              "GeneratedCode/StringTables.h", "GeneratedCode/ControlClassRegistrations.h",
              "GeneratedCode/AppControls_pch.h"})
            EXPECT_NE(std::find(written.begin(), written.end(), expected), written.end()) << expected;

        std::vector<std::string> command = {"python3", "-c",
                                            "import json, sys\n"
                                            "for path in sys.argv[1:]:\n"
                                            "    with open(path, encoding='utf-8') as file:\n"
                                            "        json.load(file)\n"};
        std::vector<std::string> sources;
        for (const std::string& path : written) {
            const std::string extension = std::filesystem::path(path).extension().string();
            if (extension == ".cpp") {
                sources.push_back(root->Path(path));
                continue;
            }
            if (extension == ".h")
                continue;
            std::ifstream file(root->Path(path), std::ios::binary);
            EXPECT_TRUE(nlohmann::ordered_json::accept(file)) << path;
            command.push_back(root->Path(path));
        }
        if (std::filesystem::exists("/usr/bin/python3")) {
            const TestSupport::RunResult run = TestSupport::RunAndCapture(command, root->Path("python.log"));
            EXPECT_EQ(run.exitCode, 0) << run.output;
        }

        // The added control's class has a skeleton; the framework's have none.
        ASSERT_EQ(sources.size(), 1u) << ::testing::PrintToString(written);
        const std::string registrations = FileText("GeneratedCode/ControlClassRegistrations.h");
        EXPECT_NE(registrations.find(std::filesystem::path(sources[0]).stem().string()), std::string::npos)
            << registrations;

        // The string table header on its own.
        std::ofstream(root->Path("probe.cpp")) << "#define _T(x) x\nusing _TCHAR = char;\n"
                                                  "#include \"GeneratedCode/StringTables.h\"\nint main() {}\n";
        const TestSupport::RunResult strings =
            TestSupport::CompileCxx(root->Path("probe.cpp"), TestSupport::CompileMode::SyntaxOnly, "",
                                    root->Path("compile.log"), {"-I" + root->Path()});
        EXPECT_EQ(strings.exitCode, 0) << strings.output;

        // The registrations with a factory, and each skeleton, against the
        // framework's controls.
        root->Folder().Write("compile/prelude.h", CodeGeneratorTest::kGeneratedCodePrelude);
        // The generated header includes its base class's header by the class's
        // name without its prefix, as the program's own sources name them.
        root->Folder().Write("compile/stubs/Control.h",
                             "#pragma once\n#include \"KWFramework/ControlBase/LControl.h\"\n");
        root->Folder().Write("compile/registrations.cpp",
                             "#include \"AppControls_pch.h\"\n#include \"ControlClassRegistrations.h\"\n"
                             "void RegisterAll() { RegisterControlClasses(LControlFactory::Create(u\"Probe\")); }\n");
        sources.insert(sources.begin(), root->Path("compile/registrations.cpp"));
        for (const std::string& source : sources) {
            const TestSupport::RunResult compiled = TestSupport::CompileCxx(
                source, TestSupport::CompileMode::SyntaxOnly, "", root->Path("compile/compile.log"),
                {"-Wextra", "-Wno-unused-parameter", "-include", root->Path("compile/prelude.h"), "-I",
                 root->Path("GeneratedCode"), "-include", root->Path("GeneratedCode/AppControls_pch.h"), "-I",
                 root->Path("AppSkins/SkeletonSources"), "-I", root->Path("compile/stubs")});
            EXPECT_EQ(compiled.exitCode, 0) << source << "\n" << compiled.output;
        }
    }

    // The descriptors refer to their sub-controls and looks by identity, so two
    // factories' descriptions never compare equal; the round trip shows itself
    // in the files instead: a program started on the saved files that saves
    // them again writes what the editor wrote. (It runs on the same folder: an
    // image part is known by its file's full path, and a second folder's copy
    // of a part the editor still holds would be a different part of the same
    // name.)
    void ExpectASecondSaveToWriteTheSameFiles()
    {
        namespace fs = std::filesystem;
        const RCPtr<LControlFactory> fresh = ReadBack();
        // What the editor wrote is now only in the fresh factory's memory.
        for (const std::string& path : written)
            fs::remove(root->Path(path));
        SetCurrentControlFactory(fresh);
        const SkinFilesSaveReport report = WriteSkinFilesAndSources(fresh, fresh->GetApplicationDescriptor());
        SetCurrentControlFactory(factory);
        EXPECT_EQ(report.result, 0) << Utf8(report.reason);

        EXPECT_EQ(written.size(), 8u) << ::testing::PrintToString(written);
        for (const std::string& path : written) {
            SCOPED_TRACE(path);
            ASSERT_TRUE(fs::exists(root->Path(path))) << "not written again";
            EXPECT_TRUE(FileText(path) == saved.at(path)) << "the second save differs";
        }
    }

    RCPtr<LAppEditDlg> editor;
    WideString captionSkin;
    WideString extraBranch;
    WideString captionBranch;
    // What the save left below the root, and the files it wrote or changed.
    std::map<std::string, std::string> saved;
    std::vector<std::string> written;
};

// --- A control skin of a file of its own, renamed -----------------------------------------

// The apply button's control skin kept in a file of its own: the description
// marks it so, a first save writes its file, and the file then holds a
// colorizer no control uses, or, cut, only its first bytes. The editor's
// factory reads the description again.
class EditorMovesFiles : public EditorRoundTrip {
protected:
    static constexpr const char* kButtonFile = "AppSkins/Framework.Button/Fixture.Button.skn";

    void KeepButtonSkinInItsOwnFile(bool cut)
    {
        nlohmann::json description = nlohmann::json::parse(FileText("AppSkins/Application.dsc"));
        nlohmann::json file = nlohmann::json::object();
        for (const char* items : {"colorizers", "parts", "nonClientLists", "looks"})
            file[items] = description.value(items, nlohmann::json::array());
        file["colorizers"].push_back({{"name", "FileOnly"}, {"type", "solid"}, {"color", "#00FF00FF"}});
        for (nlohmann::json& skin : description["controls"]) {
            if (skin["skin"] == "Fixture.Button") {
                file["lookList"] = skin["lookList"];
                file["subControls"] = skin.value("subControls", nlohmann::json::array());
            }
            if (skin["skin"] != "Fixture.Main")
                continue;
            for (nlohmann::json& child : skin["subControls"]) {
                if (child["name"] == "buttonApply")
                    child["storage"] = "external";
            }
        }
        root->Folder().Write("AppSkins/Application.dsc", description.dump());
        fileText = cut ? file.dump().substr(0, 40) : file.dump();
        root->Folder().Write(kButtonFile, fileText);

        factory = MakeEditorFactory();
        app->UseFactory(factory);
        SetCurrentControlFactory(factory);
    }

    // Renames the apply button's skin in its control editor and saves
    // through the application editor.
    void RenameButtonSkinAndSave()
    {
        static int runs = 0;
        newName = "Fixture.Moved" + std::to_string(++runs);
        editor = OpenEditor();
        ASSERT_TRUE(editor);
        const RCPtr<LControlEditDlg> main = editor->OpenControlEditor(u"mainControl", false);
        ASSERT_TRUE(main);
        const RCPtr<LControlEditDlg> button = main->OpenChildControlEditor(u"buttonApply");
        ASSERT_TRUE(button);
        RenameOrBranchSkin(button, Wide(newName), 0);
        ASSERT_EQ(newName, Utf8(button->GetWorkingDescriptor()->GetSkin()->GetSkinName()));
        app->messages.clear();
        ASSERT_GE(editor->SaveSkinFiles(), 0) << (app->messages.empty() ? "" : app->messages[0].text);
        Drain();
    }

    std::set<std::string> ButtonFiles() const
    {
        std::set<std::string> names;
        for (const auto& [name, bytes] : FolderFiles())
            if (name.starts_with("AppSkins/Framework.Button/"))
                names.insert(name);
        return names;
    }

    // The skin name of the apply button that a program started on the root
    // reads.
    static std::string ButtonSkinReadBack()
    {
        const RCPtr<LControlFactory> fresh = ReadBack();
        const RCPtr<LAppSkin> skin = fresh->GetApplicationDescriptor()->mAppSkins.GetAt(0);
        const RCPtr<LControlDescriptor> button =
            RoundTripChild(fresh->FindTopLevelDescriptor(u"mainControl", skin.Get()), u"buttonApply");
        return button && button->GetSkin() ? Utf8(button->GetSkin()->GetSkinName()) : std::string();
    }

    std::string fileText;
    std::string newName;
};

// The skin moves to a file of its new name with everything its old file
// held, and the old file goes: a skin given the old name later would read
// it.
TEST_F(EditorMovesFiles, ARenamedControlSkinMovesToAFileOfItsNewName)
{
    KeepButtonSkinInItsOwnFile(false);
    RenameButtonSkinAndSave();
    if (HasFatalFailure())
        return;
    const std::string moved = "AppSkins/Framework.Button/" + newName + ".skn";
    EXPECT_EQ(std::set<std::string>{moved}, ButtonFiles());
    const nlohmann::json old = nlohmann::json::parse(fileText);
    const nlohmann::json written = nlohmann::json::parse(FileText(moved));
    EXPECT_EQ(old["lookList"], written["lookList"]);
    for (const char* items : {"colorizers", "parts", "nonClientLists", "looks"}) {
        std::set<std::string> names;
        std::set<std::string> writtenNames;
        for (const nlohmann::json& item : old[items])
            names.insert(item["name"].get<std::string>());
        for (const nlohmann::json& item : written.value(items, nlohmann::json::array()))
            writtenNames.insert(item["name"].get<std::string>());
        EXPECT_EQ(names, writtenNames) << items;
    }
    EXPECT_EQ(newName, ButtonSkinReadBack());
}

// A file that could not be read is kept aside, by the file the skin was read
// from, and the save's box names both files.
TEST_F(EditorMovesFiles, ARenamedControlSkinKeepsAsideAFileThatCouldNotBeRead)
{
    testing::internal::CaptureStderr();
    KeepButtonSkinInItsOwnFile(true);
    RenameButtonSkinAndSave();
    testing::internal::GetCapturedStderr();
    if (HasFatalFailure())
        return;
    const std::string moved = "AppSkins/Framework.Button/" + newName + ".skn";
    const std::string kept = std::string(kButtonFile) + ".unreadable";
    EXPECT_EQ((std::set<std::string>{moved, kept}), ButtonFiles());
    EXPECT_EQ(fileText, FileText(kept));
    ASSERT_EQ(1u, app->messages.size());
    EXPECT_EQ("The skin files were saved.\n\nThe control skin file " + root->Path(kButtonFile) +
                  " could not be read; it was kept as " + root->Path(kept) + ".",
              app->messages[0].text);
    EXPECT_EQ(newName, ButtonSkinReadBack());
}

// The skins it branches stay for the rest of the program, and with them the
// description's looks, parts and lists, where a later test of the same
// process would find them by name: it runs in a process of its own.
KW_EACH_TEST_IN_ITS_OWN_PROCESS(EditorRoundTrip);

TEST_F(EditorRoundTrip, EveryEditReadsBackCompilesAndSavesAgainUnchanged)
{
    MakeEveryEditAndSave();
    if (HasFatalFailure())
        return;
    {
        SCOPED_TRACE("read back");
        ExpectEveryEditReadBack();
    }
    {
        SCOPED_TRACE("the written files");
        ExpectTheWrittenFilesReadAndCompile();
    }
    {
        SCOPED_TRACE("saved again");
        ExpectASecondSaveToWriteTheSameFiles();
    }
}


// --- Where a skin is kept, through renames and loads ---------------------------------------

// Reading the skin root's description again with every editor closed, and
// the control editors' "Kept in a file of its own" box.
class SkinStorageKept : public EditorDialogs {
protected:
    static constexpr const char* kMainFile = "AppSkins/Framework.Panel/Fixture.Main.skn";
    static constexpr const char* kInnerFile = "SharedComponents/Skins/Framework.Panel/Fixture.Inner.skn";
    static constexpr const char* kButtonFile = "AppSkins/Framework.Button/Fixture.Button.skn";

    nlohmann::json Description() const { return nlohmann::json::parse(FileText("AppSkins/Application.dsc")); }

    // A program started again on the skin root.
    void Restart()
    {
        CloseAllControlEditors();
        if (const RCPtr<LAppEditDlg> open = GetOpenAppEditor()) {
            app->answers = {kTogetherNo};
            open->RequestClose();
        }
        Drain();
        editor = nullptr;
        factory = MakeEditorFactory();
        app->UseFactory(factory);
        SetCurrentControlFactory(factory);
    }

    // The control editor of the main control's child, opened from the
    // application editor.
    RCPtr<LControlEditDlg> OpenChild(const char16_t* child)
    {
        if (!editor)
            editor = OpenEditor();
        const RCPtr<LControlEditDlg> main = editor ? editor->OpenControlEditor(u"mainControl", false) : nullptr;
        const RCPtr<LControlEditDlg> opened = main ? main->OpenChildControlEditor(child) : nullptr;
        EXPECT_TRUE(opened) << Utf8(WideString(child));
        return opened;
    }
    static bool KeptInAFileBox(const RCPtr<LControlEditDlg>& opened)
    {
        auto* box = opened ? In<LButton>(opened, u"buttonIsExternalFile") : nullptr;
        EXPECT_NE(box, nullptr);
        return box != nullptr && box->IsOn();
    }

    // The entry of the sub-control of that name in the saved skin of the
    // class and name: from its control-skin file when it has one, else from
    // the description's "controls"; null when neither holds it.
    nlohmann::json SavedSubControl(const std::string& className, const std::string& skinName,
                                   const std::string& child) const
    {
        nlohmann::json skin;
        const std::string file = "AppSkins/" + className + "/" + skinName + ".skn";
        if (std::filesystem::exists(root->Path(file))) {
            skin = nlohmann::json::parse(FileText(file));
        } else {
            const nlohmann::json description = Description();
            for (const nlohmann::json& entry : description.value("controls", nlohmann::json::array()))
                if (entry.value("class", "") == className && entry.value("skin", "") == skinName)
                    skin = entry;
        }
        if (!skin.is_object())
            return nullptr;
        for (const nlohmann::json& entry : skin.value("subControls", nlohmann::json::array()))
            if (entry.value("name", "") == child)
                return entry;
        return nullptr;
    }

    static std::vector<std::string> LookNames(const RCPtr<LControlDescriptor>& descriptor)
    {
        std::vector<std::string> names;
        const LookDescriptorList* looks =
            descriptor && descriptor->GetSkin() ? descriptor->GetSkin()->GetLooks().Get() : nullptr;
        for (std::uint32_t i = 0; looks != nullptr && i < looks->GetCount(); ++i) {
            const RCPtr<LLookDescriptor>& entry = looks->GetAt(i);
            names.push_back(entry && entry->GetBaseLook() ? Utf8(entry->GetBaseLook()->GetName()) : "<none>");
        }
        return names;
    }

    // The main control's skin kept in a file of its own, whose panelInner
    // has its skin kept in a file of its own in the shared folder. The shared
    // file gives the skin another look list than the description's copy,
    // which tells where a load read it from.
    void KeepMainAndInnerInFilesOfTheirOwn()
    {
        nlohmann::json description = Description();
        nlohmann::json& controls = description["controls"];
        const auto skinFile = [&](const nlohmann::json& skin) {
            nlohmann::json file = nlohmann::json::object();
            for (const char* items : {"colorizers", "parts", "nonClientLists", "looks", "controls"})
                file[items] = description.value(items, nlohmann::json::array());
            file["lookList"] = skin["lookList"];
            file["subControls"] = skin.value("subControls", nlohmann::json::array());
            return file;
        };
        for (const nlohmann::json& skin : controls) {
            if (skin["skin"] == "Fixture.Inner") {
                nlohmann::json file = skinFile(skin);
                file["lookList"] = nlohmann::json::array({"Fixture.Plain"});
                root->Folder().Write(kInnerFile, file.dump());
            }
        }
        for (auto skin = controls.begin(); skin != controls.end(); ++skin) {
            if ((*skin)["skin"] != "Fixture.Main")
                continue;
            nlohmann::json file = skinFile(*skin);
            for (nlohmann::json& child : file["subControls"])
                if (child["name"] == "panelInner")
                    child["storage"] = "external";
            root->Folder().Write(kMainFile, file.dump());
            controls.erase(skin);
            break;
        }
        for (nlohmann::json& appSkin : description["skins"])
            for (nlohmann::json& child : appSkin["subControls"])
                if (child["skin"] == "Fixture.Main")
                    child["storage"] = "external";
        root->Folder().Write("AppSkins/Application.dsc", description.dump());
        Restart();
    }

    // panelInner as a program started on the skin root reads it.
    void ExpectInnerReadFromItsSharedFile()
    {
        const RCPtr<LControlDescriptor> inner = RoundTripChild(FixtureMainControl(*factory), u"panelInner");
        ASSERT_TRUE(inner && inner->GetSkin());
        EXPECT_EQ("Fixture.Inner", Utf8(inner->GetSkin()->GetSkinName()));
        EXPECT_TRUE(inner->GetSkin()->IsStoredExternally());
        EXPECT_EQ(std::vector<std::string>{"Fixture.Plain"}, LookNames(inner));
        EXPECT_TRUE(KeptInAFileBox(OpenChild(u"panelInner")));
    }

    RCPtr<LAppEditDlg> editor;
};

// One way of giving the main control's skin a new name in its control
// editor: the name, or a name of its own for each run where the case of the
// old one is not the point, and the skin dialog's button.
struct StorageRenameCase {
    const char* label;
    const char* name;
    bool unique;
    int mode;
};

void PrintTo(const StorageRenameCase& c, std::ostream* os)
{
    *os << c.label;
}

// The main control's skin renamed or branched in its own editor.
class SkinRenameKeepsStorage : public SkinStorageKept, public testing::WithParamInterface<StorageRenameCase> {};

// The branch row's skin stays for the rest of the program, as the round
// trip's do, and a later test of the same process would find it: each row
// runs in a process of its own.
KW_EACH_TEST_IN_ITS_OWN_PROCESS(SkinRenameKeepsStorage);

TEST_P(SkinRenameKeepsStorage, EverySubControlKeepsWhereItsSkinIsKept)
{
    const StorageRenameCase& c = GetParam();
    static int runs = 0;
    const std::string newName = c.unique ? c.name + std::to_string(++runs) : std::string(c.name);
    KeepMainAndInnerInFilesOfTheirOwn();
    {
        SCOPED_TRACE("as loaded");
        ExpectInnerReadFromItsSharedFile();
    }
    if (HasFailure())
        return;
    Restart();

    editor = OpenEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LControlEditDlg> main = editor->OpenControlEditor(u"mainControl", false);
    ASSERT_TRUE(main);
    RenameOrBranchSkin(main, Wide(newName), c.mode);
    ASSERT_TRUE(refusedDialogs.empty());
    ASSERT_EQ(newName, Utf8(main->GetWorkingDescriptor()->GetSkin()->GetSkinName()));
    // A rename leaves the skin where it was kept.
    if (c.mode == 0) {
        EXPECT_TRUE(KeptInAFileBox(main));
    }
    const RCPtr<LControlDescriptor> inner = RoundTripChild(main->GetWorkingDescriptor(), u"panelInner");
    ASSERT_TRUE(inner && inner->GetSkin());
    EXPECT_TRUE(inner->GetSkin()->IsStoredExternally());

    app->messages.clear();
    ASSERT_GE(editor->SaveSkinFiles(), 0) << (app->messages.empty() ? "" : app->messages[0].text);
    Drain();
    if (c.mode == 0) {
        EXPECT_TRUE(std::filesystem::exists(root->Path("AppSkins/Framework.Panel/" + newName + ".skn")));
    }
    const nlohmann::json saved = SavedSubControl("Framework.Panel", newName, "panelInner");
    ASSERT_TRUE(saved.is_object()) << "no panelInner in the saved skin " << newName;
    EXPECT_EQ("external", saved.value("storage", "")) << saved.dump();

    Restart();
    SCOPED_TRACE("read again");
    EXPECT_EQ(newName, Utf8(FixtureMainControl(*factory)->GetSkin()->GetSkinName()));
    ExpectInnerReadFromItsSharedFile();
}

INSTANTIATE_TEST_SUITE_P(Ways, SkinRenameKeepsStorage,
                         testing::Values(StorageRenameCase{"RenameEverywhere", "Fixture.Kept", true, 0},
                                         StorageRenameCase{"RenameOfCaseOnly", "fixture.main", false, 0},
                                         StorageRenameCase{"Branch", "Fixture.KeptBranch", true, 1}),
                         [](const testing::TestParamInfo<StorageRenameCase>& info) {
                             return std::string(info.param.label);
                         });

// A control entry that marks its skin as kept in a file of its own, without
// the file: the description's copy stands in, the load says which file was
// missing, and the skin stays marked, so that the next save writes the file
// and keeps the mark.
TEST_F(SkinStorageKept, ASkinMarkedAsKeptInAFileWithoutOneGetsItsFileAtTheNextSave)
{
    nlohmann::json description = Description();
    for (nlohmann::json& skin : description["controls"])
        if (skin["skin"] == "Fixture.Main")
            for (nlohmann::json& child : skin["subControls"])
                if (child["name"] == "buttonApply")
                    child["storage"] = "external";
    root->Folder().Write("AppSkins/Application.dsc", description.dump());
    ASSERT_FALSE(std::filesystem::exists(root->Path(kButtonFile)));
    testing::internal::CaptureStderr();
    Restart();
    std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos,
              logged.find("The control skin \"Framework.Button:Fixture.Button\" is taken from the description's own "
                          "copy: its file " + root->Path(kButtonFile) + " is missing\n"))
        << logged;
    EXPECT_TRUE(KeptInAFileBox(OpenChild(u"buttonApply")));

    app->messages.clear();
    ASSERT_GE(editor->SaveSkinFiles(), 0) << (app->messages.empty() ? "" : app->messages[0].text);
    Drain();
    ASSERT_TRUE(std::filesystem::exists(root->Path(kButtonFile)));
    const nlohmann::json saved = SavedSubControl("Framework.Panel", "Fixture.Main", "buttonApply");
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ("external", saved.value("storage", "")) << saved.dump();

    testing::internal::CaptureStderr();
    Restart();
    logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string::npos, logged.find("is missing")) << logged;
    const RCPtr<LControlDescriptor> button = RoundTripChild(FixtureMainControl(*factory), u"buttonApply");
    ASSERT_TRUE(button && button->GetSkin());
    EXPECT_TRUE(button->GetSkin()->IsStoredExternally());
    // Read from its file: the description holds the file it was read from.
    const auto& held = factory->GetApplicationDescriptor()->mHeldControlSkinFiles;
    const auto file = held.find({Wide("Framework.Button"), Wide("Fixture.Button")});
    ASSERT_NE(held.end(), file);
    EXPECT_EQ(root->Path(kButtonFile), Utf8(file->second.path));
    EXPECT_TRUE(KeptInAFileBox(OpenChild(u"buttonApply")));
}

// --- A skin taken by another control, as it is kept -----------------------------------------

// Each way the editor gives a control a registered skin.
enum class SkinTaking {
    kSkinBox,         // usesAB's skin box
    kChildListAdd,    // a child added in usesAB's editor's children list
    kChildListEdit,   // such a child on another skin, edited to take it
    kAppPanelAdd,     // a top-level control added in the application editor
    kAppPanelEdit,    // usesAB, edited there to take the skin
};

struct SkinTakingCase {
    const char* label;
    SkinTaking way;
};

void PrintTo(const SkinTakingCase& c, std::ostream* os)
{
    *os << c.label;
}

// Fixture.Main, kept in a file of its own with panelInner's Fixture.Inner
// in the shared folder, given to a control that is not mainControl: usesAB,
// a second top-level control of the class, on Fixture.Panel; a child of
// usesAB; or a new top-level control. The class also has a skin "A#B".
class SkinTakenAsKept : public SkinStorageKept, public testing::WithParamInterface<SkinTakingCase> {
protected:
    static constexpr const char* kTakenName = "panelTaken";

    void SetUp() override
    {
        SkinStorageKept::SetUp();
        nlohmann::json description = Description();
        for (nlohmann::json& appSkin : description["skins"]) {
            for (const nlohmann::json& child : appSkin["subControls"]) {
                if (child["name"] != "mainControl")
                    continue;
                nlohmann::json second = child;
                second["name"] = "usesAB";
                second["skin"] = "Fixture.Panel";
                appSkin["subControls"].push_back(second);
                break;
            }
        }
        for (const nlohmann::json& skin : description["controls"]) {
            if (skin["skin"] != "Fixture.Panel")
                continue;
            nlohmann::json other = skin;
            other["skin"] = "A#B";
            description["controls"].push_back(other);
            break;
        }
        root->Folder().Write("AppSkins/Application.dsc", description.dump());
        KeepMainAndInnerInFilesOfTheirOwn();
        editor = OpenEditor();
        ASSERT_TRUE(editor);
    }

    // The add or edit dialog of a children list: the class typed, then the
    // name, then the skin chosen in its list; nothing for an empty text.
    void AnswerChildDialog(const char16_t* className, const char16_t* name, const char16_t* skin)
    {
        AnswerDialog([className, name, skin](LDialog& dialog) {
            if (*className != 0)
                Retype(dialog.GetChild(u"comboTextBoxControlClassName").Get(), className, true);
            if (*name != 0)
                Retype(dialog.GetChild(u"textBoxControlName").Get(), name);
            auto* skins = dynamic_cast<LListBox*>(dialog.GetChild(u"listBoxSkinName").Get());
            ASSERT_NE(skins, nullptr);
            if (*skin != 0) {
                ASSERT_GE(skins->SelectItemByText(WideString(skin), -1, true), 0) << Utf8(WideString(skin));
            }
        });
    }
    // The row of a control editor's children list that names the child.
    static void ChooseChild(LControlEditStringPropertyPanel& list, const char16_t* name)
    {
        const std::int32_t row = RowWithText(list.GetList(), WideString(name), 1);
        ASSERT_GE(row, 0) << Utf8(WideString(name));
        list.GetList()->SetSelection(row, row, true);
    }
    RCPtr<LControlEditDlg> OpenUsesAB()
    {
        const RCPtr<LControlEditDlg> opened = editor->OpenControlEditor(u"usesAB", false);
        EXPECT_TRUE(opened);
        Drain();
        return opened;
    }

    // Gives the case's control Fixture.Main, as a designer does; the result
    // is that control's editor.
    RCPtr<LControlEditDlg> GiveTheSkin()
    {
        const SkinTaking way = GetParam().way;
        const WideString taken = Wide(kTakenName);
        switch (way) {
        case SkinTaking::kSkinBox: {
            const RCPtr<LControlEditDlg> usesAB = OpenUsesAB();
            auto* box = usesAB ? In<LComboBox>(usesAB, u"comboTextBoxSkin") : nullptr;
            EXPECT_NE(box, nullptr);
            if (box == nullptr)
                return nullptr;
            const std::int32_t row = box->GetListBox()->FindItemByText(WideString(u"Fixture.Main"), true);
            EXPECT_GE(row, 0);
            box->SetSelectedIndex(row);
            Drain();
            return usesAB;
        }
        case SkinTaking::kChildListAdd:
        case SkinTaking::kChildListEdit: {
            const RCPtr<LControlEditDlg> usesAB = OpenUsesAB();
            auto* list = usesAB ? In<LControlEditStringPropertyPanel>(usesAB, u"panelViewChildren") : nullptr;
            EXPECT_NE(list, nullptr);
            if (list == nullptr)
                return nullptr;
            if (way == SkinTaking::kChildListAdd) {
                AnswerChildDialog(u"Framework.Panel", taken.GetText(), u"Fixture.Main");
                Press(usesAB, u"buttonAddChild");
            } else {
                // Not usesAB's own skin, which would then hold itself.
                AnswerChildDialog(u"Framework.Panel", taken.GetText(), u"A#B");
                Press(usesAB, u"buttonAddChild");
                ChooseChild(*list, taken.GetText());
                AnswerChildDialog(u"", u"", u"Fixture.Main");
                Press(usesAB, u"buttonEditChild");
            }
            Drain();
            EXPECT_TRUE(refusedDialogs.empty());
            const RCPtr<LControlEditDlg> child = usesAB->OpenChildControlEditor(taken);
            EXPECT_TRUE(child);
            Drain();
            return child;
        }
        case SkinTaking::kAppPanelAdd:
        case SkinTaking::kAppPanelEdit: {
            LAppChildrenPanel* children = Children(editor);
            EXPECT_NE(children, nullptr);
            if (children == nullptr)
                return nullptr;
            if (way == SkinTaking::kAppPanelAdd) {
                AnswerChildDialog(u"Framework.Panel", taken.GetText(), u"Fixture.Main");
                Click(children, u"buttonAddChild");
            } else {
                ChooseRow(children->GetList(), RowOf(*children, u"usesAB"));
                AnswerChildDialog(u"", u"", u"Fixture.Main");
                Click(children, u"buttonEditChild");
            }
            Drain();
            EXPECT_TRUE(refusedDialogs.empty());
            const RCPtr<LControlEditDlg> opened = editor->OpenControlEditor(TakenTopLevelName(), false);
            EXPECT_TRUE(opened);
            Drain();
            return opened;
        }
        }
        return nullptr;
    }
    WideString TakenTopLevelName() const
    {
        return GetParam().way == SkinTaking::kAppPanelAdd ? Wide(kTakenName) : WideString(u"usesAB");
    }
    bool TakenIsAChild() const
    {
        return GetParam().way == SkinTaking::kChildListAdd || GetParam().way == SkinTaking::kChildListEdit;
    }

    // The taken control's entry in the saved description: a child in
    // Fixture.Panel's copy there, else the top-level control in the first
    // application skin.
    nlohmann::json SavedTakenEntry() const
    {
        if (TakenIsAChild())
            return SavedSubControl("Framework.Panel", "Fixture.Panel", kTakenName);
        const nlohmann::json description = Description();
        for (const nlohmann::json& child : description["skins"][0]["subControls"])
            if (child.value("name", "") == Utf8(TakenTopLevelName()))
                return child;
        return nullptr;
    }
    // panelInner's entry in the description's own copy of a skin of the
    // class.
    nlohmann::json DescriptionCopysInner(const std::string& skinName) const
    {
        const nlohmann::json description = Description();
        for (const nlohmann::json& entry : description.value("controls", nlohmann::json::array()))
            if (entry.value("class", "") == "Framework.Panel" && entry.value("skin", "") == skinName)
                for (const nlohmann::json& child : entry.value("subControls", nlohmann::json::array()))
                    if (child.value("name", "") == "panelInner")
                        return child;
        return nullptr;
    }
    // The taken control as a program started on the skin root reads it.
    RCPtr<LControlDescriptor> TakenReadBack() const
    {
        const RCPtr<LAppSkin> skin = factory->GetApplicationDescriptor()->mAppSkins.GetAt(0);
        if (TakenIsAChild())
            return RoundTripChild(factory->FindTopLevelDescriptor(u"usesAB", skin.Get()), u"panelTaken");
        return factory->FindTopLevelDescriptor(TakenTopLevelName(), skin.Get());
    }

    void Save()
    {
        app->messages.clear();
        ASSERT_GE(editor->SaveSkinFiles(), 0) << (app->messages.empty() ? "" : app->messages[0].text);
        Drain();
    }
};

// Each case makes skins that stay for the rest of the program.
KW_EACH_TEST_IN_ITS_OWN_PROCESS(SkinTakenAsKept);

// The control takes the skin as mainControl has it: in its file of its own,
// with panelInner's in the shared folder. Its control editor says so, and
// keeps OK off in the skin dialog for a name whose file is another skin's.
// The save marks both controls, and panelInner in the skin's file and in the
// description's copy; a program started again reads the one file for both,
// an edit of it by hand included.
TEST_P(SkinTakenAsKept, TheControlTakesTheSkinFromItsFile)
{
    const RCPtr<LControlEditDlg> taken = GiveTheSkin();
    ASSERT_TRUE(taken);
    ASSERT_EQ("Fixture.Main", Utf8(taken->GetWorkingDescriptor()->GetSkin()->GetSkinName()));
    EXPECT_TRUE(KeptInAFileBox(taken));
    const RCPtr<LControlDescriptor> inner = RoundTripChild(taken->GetWorkingDescriptor(), u"panelInner");
    ASSERT_TRUE(inner && inner->GetSkin());
    EXPECT_TRUE(inner->GetSkin()->IsStoredExternally());

    // Fixture.Inner is a skin of the class, and "a#b" names A#B's file.
    for (const char16_t* name : {u"fixture.inner", u"a#b"}) {
        for (const int mode : {0, 1}) {
            SCOPED_TRACE(Utf8(WideString(name)) + " in mode " + std::to_string(mode));
            refusedDialogs.clear();
            RenameOrBranchSkin(taken, WideString(name), mode);
            EXPECT_EQ(refusedDialogs, (std::vector<std::string>{"dialogRenameSkin"}));
            EXPECT_EQ("Fixture.Main", Utf8(taken->GetWorkingDescriptor()->GetSkin()->GetSkinName()));
        }
    }

    Save();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(std::filesystem::exists(root->Path(kMainFile)));
    const nlohmann::json entry = SavedTakenEntry();
    ASSERT_TRUE(entry.is_object()) << "no entry of the control";
    EXPECT_EQ("Fixture.Main", entry.value("skin", ""));
    EXPECT_EQ("external", entry.value("storage", "")) << entry.dump();
    const nlohmann::json savedInner = SavedSubControl("Framework.Panel", "Fixture.Main", "panelInner");
    ASSERT_TRUE(savedInner.is_object());
    EXPECT_EQ("external", savedInner.value("storage", "")) << "in " << kMainFile << ": " << savedInner.dump();
    const nlohmann::json copiedInner = DescriptionCopysInner("Fixture.Main");
    ASSERT_TRUE(copiedInner.is_object());
    EXPECT_EQ("external", copiedInner.value("storage", "")) << "in the description's copy: " << copiedInner.dump();

    // The skin's file edited by hand: another look list.
    nlohmann::json file = nlohmann::json::parse(FileText(kMainFile));
    ASSERT_EQ(nlohmann::json::array({"Fixture.Plain"}), file["lookList"]);
    file["lookList"] = nlohmann::json::array({"Fixture.Banded"});
    root->Folder().Write(kMainFile, file.dump());
    Restart();
    SCOPED_TRACE("read again");
    const RCPtr<LControlDescriptor> read = TakenReadBack();
    ASSERT_TRUE(read && read->GetSkin());
    EXPECT_EQ("Fixture.Main", Utf8(read->GetSkin()->GetSkinName()));
    EXPECT_TRUE(read->GetSkin()->IsStoredExternally());
    for (const RCPtr<LControlDescriptor>& shown : {FixtureMainControl(*factory), read})
        EXPECT_EQ(std::vector<std::string>{"Fixture.Banded"}, LookNames(shown));
    const RCPtr<LControlDescriptor> readInner = RoundTripChild(read, u"panelInner");
    ASSERT_TRUE(readInner && readInner->GetSkin());
    EXPECT_TRUE(readInner->GetSkin()->IsStoredExternally());
    EXPECT_EQ(std::vector<std::string>{"Fixture.Plain"}, LookNames(readInner));
}

// A branch made in the control's editor right after it took the skin is
// kept as a branch made in mainControl's: in a file of its own, with
// panelInner's skin in the shared folder.
TEST_P(SkinTakenAsKept, ABranchRightAfterKeepsItsSubControlsStorage)
{
    const RCPtr<LControlEditDlg> taken = GiveTheSkin();
    ASSERT_TRUE(taken);
    static int runs = 0;
    const std::string branch = "Fixture.Main" + std::to_string(4 + runs++);
    RenameOrBranchSkin(taken, Wide(branch), 1);
    ASSERT_TRUE(refusedDialogs.empty());
    ASSERT_EQ(branch, Utf8(taken->GetWorkingDescriptor()->GetSkin()->GetSkinName()));
    EXPECT_TRUE(KeptInAFileBox(taken));

    Save();
    if (HasFatalFailure())
        return;
    const std::string branchFile = "AppSkins/Framework.Panel/" + branch + ".skn";
    EXPECT_TRUE(std::filesystem::exists(root->Path(branchFile)));
    const nlohmann::json entry = SavedTakenEntry();
    ASSERT_TRUE(entry.is_object()) << "no entry of the control";
    EXPECT_EQ(branch, entry.value("skin", ""));
    EXPECT_EQ("external", entry.value("storage", "")) << entry.dump();
    const nlohmann::json savedInner = SavedSubControl("Framework.Panel", branch, "panelInner");
    ASSERT_TRUE(savedInner.is_object()) << "no panelInner in the saved skin " << branch;
    EXPECT_EQ("external", savedInner.value("storage", "")) << savedInner.dump();
    const nlohmann::json copiedInner = DescriptionCopysInner(branch);
    ASSERT_TRUE(copiedInner.is_object());
    EXPECT_EQ("external", copiedInner.value("storage", "")) << copiedInner.dump();
    // mainControl keeps its skin and its file.
    EXPECT_TRUE(std::filesystem::exists(root->Path(kMainFile)));
    const nlohmann::json mainInner = SavedSubControl("Framework.Panel", "Fixture.Main", "panelInner");
    ASSERT_TRUE(mainInner.is_object());
    EXPECT_EQ("external", mainInner.value("storage", "")) << mainInner.dump();

    Restart();
    SCOPED_TRACE("read again");
    const RCPtr<LControlDescriptor> read = TakenReadBack();
    ASSERT_TRUE(read && read->GetSkin());
    EXPECT_EQ(branch, Utf8(read->GetSkin()->GetSkinName()));
    const RCPtr<LControlDescriptor> readInner = RoundTripChild(read, u"panelInner");
    ASSERT_TRUE(readInner && readInner->GetSkin());
    EXPECT_TRUE(readInner->GetSkin()->IsStoredExternally());
    EXPECT_EQ(std::vector<std::string>{"Fixture.Plain"}, LookNames(readInner));
}

INSTANTIATE_TEST_SUITE_P(Ways, SkinTakenAsKept,
                         testing::Values(SkinTakingCase{"SkinBox", SkinTaking::kSkinBox},
                                         SkinTakingCase{"ChildAdded", SkinTaking::kChildListAdd},
                                         SkinTakingCase{"ChildEdited", SkinTaking::kChildListEdit},
                                         SkinTakingCase{"TopLevelAdded", SkinTaking::kAppPanelAdd},
                                         SkinTakingCase{"TopLevelEdited", SkinTaking::kAppPanelEdit}),
                         [](const testing::TestParamInfo<SkinTakingCase>& info) {
                             return std::string(info.param.label);
                         });

// Edit, then OK with nothing changed, on mainControl in the application
// editor's children panel: the control keeps its skin in its file, which the
// save writes.
TEST_F(SkinStorageKept, AnEditOfNothingInTheChildrenPanelKeepsTheSkinInItsFile)
{
    KeepMainAndInnerInFilesOfTheirOwn();
    editor = OpenEditor();
    ASSERT_TRUE(editor);
    LAppChildrenPanel* children = Children(editor);
    ASSERT_NE(children, nullptr);
    ChooseRow(children->GetList(), RowOf(*children, u"mainControl"));
    std::string shownSkin;
    AnswerDialog([&shownSkin](LDialog& dialog) {
        WideString skin;
        if (auto* shown = dynamic_cast<LAddEditControlDlg*>(&dialog))
            shown->GetSkinName(skin);
        shownSkin = Utf8(skin);
    });
    Click(children, u"buttonEditChild");
    Drain();
    ASSERT_TRUE(refusedDialogs.empty());
    ASSERT_EQ("Fixture.Main", shownSkin);
    ASSERT_GE(RowOf(*children, u"mainControl"), 0);
    EXPECT_TRUE(KeptInAFileBox(editor->OpenControlEditor(u"mainControl", false)));

    // The file goes before the save, which must write it again.
    std::filesystem::remove(root->Path(kMainFile));
    app->messages.clear();
    ASSERT_GE(editor->SaveSkinFiles(), 0) << (app->messages.empty() ? "" : app->messages[0].text);
    Drain();
    EXPECT_TRUE(std::filesystem::exists(root->Path(kMainFile)));
    // The loop's range is a part of the description, which must outlive it.
    const nlohmann::json description = Description();
    for (const nlohmann::json& appSkin : description["skins"])
        for (const nlohmann::json& child : appSkin["subControls"])
            if (child.value("name", "") == "mainControl") {
                EXPECT_EQ("external", child.value("storage", "")) << child.dump();
            }
    const nlohmann::json savedInner = SavedSubControl("Framework.Panel", "Fixture.Main", "panelInner");
    ASSERT_TRUE(savedInner.is_object());
    EXPECT_EQ("external", savedInner.value("storage", "")) << savedInner.dump();

    Restart();
    SCOPED_TRACE("read again");
    EXPECT_TRUE(FixtureMainControl(*factory)->GetSkin()->IsStoredExternally());
    ExpectInnerReadFromItsSharedFile();
}

// --- Copies of an app skin ------------------------------------------------------------------

// An app skin added as a copy of another in the skins panel, or a branch
// made in a control's editor, with the main control's skin kept in a file
// of its own.
class SkinCopiesKept : public SkinStorageKept {
protected:
    // Row row of the skins panel chosen, then Add with the name given.
    void AddCopyOfRow(std::int32_t row, const char16_t* name)
    {
        LAppSkinsPanel* skins = Skins(editor);
        ASSERT_NE(skins, nullptr);
        ChooseRow(skins->GetList(), row);
        ASSERT_EQ(S_OK, skins->AddSkin(AppSkinName(WideString(name))));
    }
    RCPtr<LAppSkin> AppSkinNamed(const char* name) const
    {
        const RCPtrArray<LAppSkin>& skins = factory->GetApplicationDescriptor()->mAppSkins;
        for (std::uint32_t i = 0; i < skins.GetCount(); ++i)
            if (skins.GetAt(i) && Utf8(skins.GetAt(i)->GetName().name) == name)
                return skins.GetAt(i);
        return nullptr;
    }
    // The top-level entry of that name in the saved description's app skin.
    nlohmann::json SavedTopLevel(const std::string& appSkin, const std::string& name) const
    {
        const nlohmann::json description = Description();
        for (const nlohmann::json& skin : description["skins"])
            if (skin.value("name", "") == appSkin)
                for (const nlohmann::json& child : skin.value("subControls", nlohmann::json::array()))
                    if (child.value("name", "") == name)
                        return child;
        return nullptr;
    }
    void Save()
    {
        app->messages.clear();
        ASSERT_GE(editor->SaveSkinFiles(), 0) << (app->messages.empty() ? "" : app->messages[0].text);
        Drain();
    }
};

// Each case makes skins that stay for the rest of the program.
KW_EACH_TEST_IN_ITS_OWN_PROCESS(SkinCopiesKept);

// The copy's mainControl takes Fixture.Main as the source's has it: saved
// with its mark, it reads the skin's one file, an edit by hand included,
// and its editor says so.
TEST_F(SkinCopiesKept, ACopyOfAnAppSkinKeepsItsControlsSkinsInTheirFiles)
{
    KeepMainAndInnerInFilesOfTheirOwn();
    editor = OpenEditor();
    ASSERT_TRUE(editor);
    AddCopyOfRow(0, u"Copy1");
    {
        // The copy's control has the source's sub-controls, the very ones.
        const RCPtr<LAppSkin>& skins0 = editor->GetDescription()->mAppSkins.GetAt(0);
        RCPtr<LAppSkin> copy;
        for (std::uint32_t i = 0; i < editor->GetDescription()->mAppSkins.GetCount(); ++i)
            if (Utf8(editor->GetDescription()->mAppSkins.GetAt(i)->GetName().name) == "Copy1")
                copy = editor->GetDescription()->mAppSkins.GetAt(i);
        ASSERT_TRUE(copy);
        const RCPtr<LControlDescriptor> source = factory->FindTopLevelDescriptor(u"mainControl", skins0.Get());
        const RCPtr<LControlDescriptor> copied = factory->FindTopLevelDescriptor(u"mainControl", copy.Get());
        ASSERT_TRUE(source && copied && source->GetSkin() && copied->GetSkin());
        EXPECT_NE(source->GetSkin().Get(), copied->GetSkin().Get());
        EXPECT_EQ(source->GetSkin()->GetSubControls().Get(), copied->GetSkin()->GetSubControls().Get());
        EXPECT_EQ(source->GetStringTable().Get(), copied->GetStringTable().Get());
        EXPECT_EQ(skins0->GetStringTable().Get(), copy->GetStringTable().Get());
    }
    Save();
    if (HasFatalFailure())
        return;
    const nlohmann::json entry = SavedTopLevel("Copy1", "mainControl");
    ASSERT_TRUE(entry.is_object()) << "no mainControl in Copy1";
    EXPECT_EQ("Fixture.Main", entry.value("skin", ""));
    EXPECT_EQ("external", entry.value("storage", "")) << entry.dump();

    nlohmann::json file = nlohmann::json::parse(FileText(kMainFile));
    ASSERT_EQ(nlohmann::json::array({"Fixture.Plain"}), file["lookList"]);
    file["lookList"] = nlohmann::json::array({"Fixture.Banded"});
    root->Folder().Write(kMainFile, file.dump());
    Restart();
    SCOPED_TRACE("read again");
    const RCPtr<LAppSkin> copy = AppSkinNamed("Copy1");
    ASSERT_TRUE(copy);
    const RCPtr<LControlDescriptor> read = factory->FindTopLevelDescriptor(u"mainControl", copy.Get());
    ASSERT_TRUE(read && read->GetSkin());
    EXPECT_TRUE(read->GetSkin()->IsStoredExternally());
    for (const RCPtr<LControlDescriptor>& shown : {FixtureMainControl(*factory), read})
        EXPECT_EQ(std::vector<std::string>{"Fixture.Banded"}, LookNames(shown));
    const RCPtr<LControlDescriptor> readInner = RoundTripChild(read, u"panelInner");
    ASSERT_TRUE(readInner && readInner->GetSkin());
    EXPECT_TRUE(readInner->GetSkin()->IsStoredExternally());

    editor = OpenEditor();
    ASSERT_TRUE(editor);
    const RCPtrArray<LAppSkin>& skins = factory->GetApplicationDescriptor()->mAppSkins;
    std::int32_t row = 0;
    while (static_cast<std::uint32_t>(row) < skins.GetCount() && skins.GetAt(static_cast<std::uint32_t>(row)).Get() != copy.Get())
        ++row;
    ChooseRow(Skins(editor)->GetList(), row);
    EXPECT_TRUE(KeptInAFileBox(editor->OpenControlEditor(u"mainControl", false)));
}

// The second app skin kept in a file of its own in the shared folder, which
// also holds a look no control uses: a copy of it is a new app skin, which
// takes none of its file. Two saves leave the source its file, with all it
// held, and both read back.
TEST_F(SkinCopiesKept, ACopyOfAnAppSkinKeptInItsOwnFileLeavesTheSourceItsFile)
{
    const char* kSourceFile = "SharedComponents/Skins/Kept.appskin";
    nlohmann::json description = Description();
    nlohmann::json skinFile = description["skins"][1];
    skinFile["name"] = "Kept";
    for (const char* items : {"colorizers", "parts", "nonClientLists", "looks", "controls"})
        skinFile[items] = description.value(items, nlohmann::json::array());
    nlohmann::json unused = skinFile["looks"][0];
    unused["name"] = "Kept.Unused";
    skinFile["looks"].push_back(unused);
    root->Folder().Write(kSourceFile, skinFile.dump());
    description["skins"][1] = nlohmann::json{{"name", "Kept"}};
    root->Folder().Write("AppSkins/Application.dsc", description.dump());
    Restart();
    ASSERT_TRUE(AppSkinNamed("Kept")) << "the app skin is not read from its file";

    editor = OpenEditor();
    ASSERT_TRUE(editor);
    AddCopyOfRow(1, u"Copy1");
    Save();
    if (HasFatalFailure())
        return;
    Save();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(std::filesystem::exists(root->Path(kSourceFile)));
    EXPECT_FALSE(std::filesystem::exists(root->Path("AppSkins/Kept.appskin")));
    EXPECT_NE(std::string::npos, FileText(kSourceFile).find("Kept.Unused")) << "the file lost what it held";
    // The description names the source only, which stays in its file, and
    // holds the copy.
    const nlohmann::json saved = Description();
    std::map<std::string, bool> inDescription;
    for (const nlohmann::json& skin : saved["skins"])
        inDescription[skin.value("name", "")] = skin.contains("subControls");
    EXPECT_EQ((std::map<std::string, bool>{{"Default", true}, {"Kept", false}, {"Copy1", true}}), inDescription);

    Restart();
    SCOPED_TRACE("read again");
    for (const char* name : {"Kept", "Copy1"}) {
        const RCPtr<LAppSkin> skin = AppSkinNamed(name);
        ASSERT_TRUE(skin) << name;
        EXPECT_TRUE(factory->FindTopLevelDescriptor(u"mainControl", skin.Get())) << name;
    }
    const auto& held = factory->GetApplicationDescriptor()->mHeldSkinFiles;
    const auto kept = held.find(Wide("Kept"));
    ASSERT_NE(held.end(), kept);
    EXPECT_EQ(root->Path(kSourceFile), Utf8(kept->second.path));
}

// mainControl's skin, kept in a file of its own, holds a suffix (a load
// gives none: a program sets them): a branch made in mainControl's editor
// keeps it, in the control's editor and in the description it saves, as it
// keeps the file of its own.
TEST_F(SkinCopiesKept, ABranchOfASkinKeptWithSuffixesIsSavedWithThem)
{
    KeepMainAndInnerInFilesOfTheirOwn();
    const RCPtr<LControlDescriptor> live = FixtureMainControl(*factory);
    ASSERT_TRUE(live && live->GetSkin() && live->GetSkin()->IsStoredExternally());
    live->GetSkin()->GetSuffixes().Add(Wide("Big"));
    editor = OpenEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LControlEditDlg> main = editor->OpenControlEditor(u"mainControl", false);
    ASSERT_TRUE(main);
    const auto suffixes = [](const RCPtr<LControlDescriptor>& descriptor) {
        std::vector<std::string> texts;
        for (std::uint32_t i = 0; descriptor && descriptor->GetSkin() && i < descriptor->GetSkin()->GetSuffixes().GetCount();
             ++i)
            texts.push_back(Utf8(descriptor->GetSkin()->GetSuffixes().GetAt(i)));
        return texts;
    };
    RenameOrBranchSkin(main, WideString(u"Fixture.BigBranch"), 1);
    ASSERT_TRUE(refusedDialogs.empty());
    ASSERT_EQ("Fixture.BigBranch", Utf8(main->GetWorkingDescriptor()->GetSkin()->GetSkinName()));
    EXPECT_TRUE(KeptInAFileBox(main));
    EXPECT_EQ(std::vector<std::string>{"Big"}, suffixes(main->GetWorkingDescriptor()));
    Save();
    if (HasFatalFailure())
        return;
    const RCPtr<LControlDescriptor> saved = FixtureMainControl(*factory);
    ASSERT_TRUE(saved && saved->GetSkin());
    EXPECT_EQ("Fixture.BigBranch", Utf8(saved->GetSkin()->GetSkinName()));
    EXPECT_TRUE(saved->GetSkin()->IsStoredExternally());
    EXPECT_EQ(std::vector<std::string>{"Big"}, suffixes(saved));
    EXPECT_TRUE(std::filesystem::exists(root->Path("AppSkins/Framework.Panel/Fixture.BigBranch.skn")));
    const nlohmann::json entry = SavedTopLevel("Default", "mainControl");
    ASSERT_TRUE(entry.is_object());
    EXPECT_EQ("Fixture.BigBranch", entry.value("skin", ""));
    EXPECT_EQ("external", entry.value("storage", "")) << entry.dump();
}

} // namespace
