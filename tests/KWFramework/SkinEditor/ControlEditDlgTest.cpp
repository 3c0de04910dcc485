// The control editor made from the editor's own skin, headless: each editor
// in a window over fake services, its questions answered from a queue. What
// an editor is called, what its edits reach, how open editors keep each
// other current and what closing asks.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/Application/LMenuActivationParam.h"
#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LListBoxItem.h"
#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/SkinEditor/LControlEditDlg.h"
#include "KWFramework/SkinEditor/LControlEditStringPropertyPanel.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Controls/LTabControl.h"

#include <nlohmann/json.hpp>

#include <array>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace EditorTest;

// Opens control editors on the fixture's description, each in a window made on demand, and answers
// their questions from a queue. A test opens editors by descriptor or by running control, edits
// through their panels, lets Drain deliver the announcements and closes them with EndDialog. It
// then looks in up to three places for the result: the live description, the running control and a
// save read back from disk. Closing an editor while others stay open records its edits as pending;
// the last one to close asks about all of them, and No has to undo them all.
class ControlEditors : public EditorFixture {
protected:
    // Replaces the editors' services for the whole process with ones bound to this fixture. They
    // capture this, so the destructor has to take them out again.
    ControlEditors()
    {
        ControlEditorServices services;
        services.createWindow = [this]() -> RCPtr<LRootWindow> {
            // Held by pointer, so the reference made below and the services handed out by
            // ServicesOf stay valid when a further editor makes the vector grow.
            editorWindows.push_back(std::make_unique<Window>());
            Window& made = *editorWindows.back();
            RCPtr<LControl> control;
            if (const RCPtr<LControlDescriptor> descriptor = EditorDescriptor(u"dialogControlEditor"))
                factory->CreateRootControl(control, descriptor, made.root);
            made.root->SetRootControl(control);
            return made.root;
        };
        services.ask = [this](const WideString& text, const WideString& caption, std::uint32_t flags) {
            // Records the question before answering it, so that tests can check how many were
            // asked, in which words and with which flags.
            questions.push_back({Utf8(text), Utf8(caption), flags});
            // With no answer queued the reply is 7, No. A test that does not expect a question
            // still ends, and can check the questions list afterwards.
            if (answers.empty())
                return 7;
            const std::int32_t answer = answers.front();
            answers.pop_front();
            return answer;
        };
        SetControlEditorServices(services);
    }
    ~ControlEditors() override
    {
        // Whatever the test left: closed without saving, the pending edits
        // forgotten through a save announcement, the queue drained.
        answers.clear();
        // Runs with the answers emptied, so a question asked here gets the default No. The
        // services must still be in place for that.
        CloseAllControlEditors();
        Deliver(u"NID_APP_EDITS_EXPORTED");
        // The windows hold the dialogs as root controls. They are let go before the last Drain, so
        // that nothing queued by their closing is left for the next test.
        for (const std::unique_ptr<Window>& each : editorWindows)
            each->root->SetRootControl(nullptr);
        Drain();
        // Comes last, since closing editors above may still ask. After this the services no longer
        // point to a fixture that is about to go.
        SetControlEditorServices(ControlEditorServices());
    }

    struct Question {
        std::string text;
        std::string caption;
        std::uint32_t flags;
    };

    // The ancestor names given to an editor that is opened on a top-level descriptor; they show up
    // as the first of its ancestors.
    static StringArray Default() { return StringArray{WideString(u"Default")}; }

    RCPtr<LControlDescriptor> MainControl() { return FixtureMainControl(*factory); }
    // The live sub-control of that name below a descriptor.
    static RCPtr<LControlDescriptor> Sub(const RCPtr<LControlDescriptor>& parent, const char16_t* name)
    {
        // Null for a missing parent, a parent without a skin or an unknown name, so calls can be
        // nested and checked once at the end.
        if (!parent || !parent->GetSkin())
            return nullptr;
        const std::int32_t index = parent->GetSkin()->FindSubControl(WideString(name));
        return index < 0 ? nullptr : parent->GetSkin()->GetSubControls()->GetAt(static_cast<std::uint32_t>(index));
    }

    // The control's own "LABEL" text; empty when it has none.
    static std::string Label(const RCPtr<LControlDescriptor>& descriptor)
    {
        WideString text;
        if (descriptor && descriptor->GetStringTable())
            descriptor->GetStringTable()->GetString(u"LABEL", text);
        return Utf8(text);
    }
    // The description's main control running in the window.
    RCPtr<LControl> Run(Window& running)
    {
        // The window keeps the control running beside the returned handle. Tests empty the window
        // themselves when they are done, while the editors' description still exists.
        RCPtr<LControl> control;
        factory->CreateRootControl(control, MainControl(), running.root);
        running.root->SetRootControl(control);
        return control;
    }
    // The main control running in the window, its editor open and, through
    // it, the editor of one of its children; each label as it was before.
    struct ParentAndChild {
        RCPtr<LControl> control;
        RCPtr<LControlEditDlg> parent;
        RCPtr<LControlEditDlg> child;
        std::string parentBefore;
        std::string childBefore;
    };
    // Returns nothing and fills an argument instead, because the fatal assertions need a void
    // function. Callers wrap it in ASSERT_NO_FATAL_FAILURE, as a failure here would otherwise end
    // only this helper and leave the caller with null handles.
    void OpenParentAndChild(Window& running, const char16_t* childName, ParentAndChild& opened)
    {
        opened.control = Run(running);
        ASSERT_TRUE(opened.control);
        // Both labels are read before an editor exists, so they are what No has to bring back.
        opened.parentBefore = Label(MainControl());
        opened.childBefore = Label(Sub(MainControl(), childName));
        opened.parent = LControlEditDlg::OpenForControl(opened.control);
        ASSERT_TRUE(opened.parent);
        opened.child = opened.parent->OpenChildControlEditor(childName);
        ASSERT_TRUE(opened.child);
    }
    // What a save of the description now writes.
    std::string SavedDescription()
    {
        // Writes the skin files for real and reads the description back from disk, so the tests
        // see what a save contains and not what memory holds. A failed write is recorded and the
        // text is then whatever the file has, perhaps nothing.
        const SkinFilesSaveReport report = WriteSkinFilesAndSources(factory, factory->GetApplicationDescriptor());
        EXPECT_TRUE(report.Written()) << Utf8(report.reason);
        std::ifstream in(root.Path("AppSkins/Application.dsc"), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    // The idle pass of the application: what the main queue holds is
    // delivered.
    static void Drain()
    {
        // One delivery can post further notifications, so it repeats until the queue reports
        // nothing more. The limit of eight rounds keeps notifications that go on posting others
        // from holding up the test forever.
        for (int i = 0; i < 8 && GetMainNotificationQueue()->DispatchQueuedNotifications(false); ++i) {
        }
    }
    static void Deliver(const char16_t* id)
    {
        GetMainNotificationQueue()->PostNotification(LNotification::Create(id));
        Drain();
    }

    // A child of the editor on one of its tabs.
    template <class T>
    static T* OnTab(const RCPtr<LControlEditDlg>& editor, const char16_t* page, const char16_t* name)
    {
        // Gives null when the tab control, the page or the child is missing or of another type, so
        // callers have one thing to assert on.
        auto* tabs = dynamic_cast<LTabControl*>(editor->GetChild(u"tabControl").Get());
        const RCPtr<LControl> pageControl = tabs ? tabs->GetPage(WideString(page)) : RCPtr<LControl>();
        return pageControl ? dynamic_cast<T*>(pageControl->GetChild(WideString(name)).Get()) : nullptr;
    }
    // An edit on the class tab: a string of the control's own table.
    static void EditString(const RCPtr<LControlEditDlg>& editor, const char16_t* id, const char16_t* text)
    {
        // Uses the panel's own call, so the edit takes the same way as one confirmed by the user.
        // A failed assertion leaves only this helper; the test goes on and fails at its next
        // check.
        auto* strings = OnTab<LControlEditStringPropertyPanel>(editor, u"class", u"strings");
        ASSERT_NE(strings, nullptr);
        ASSERT_EQ(strings->ApplyStringTableEntry(WideString(id), WideString(text), WideString()), S_OK);
    }
    static std::string InfoLabel(const RCPtr<LControlEditDlg>& editor)
    {
        // The text for a missing label is unlike any real one, so that the comparison fails with a
        // readable message.
        const RCPtr<LControl> label = editor->GetChild(u"controlInfoLabel");
        return label ? Utf8(label->GetText()) : std::string("<no label>");
    }
    FakeWindowServices& ServicesOf(const RCPtr<LControlEditDlg>& editor)
    {
        // Matches by the root window, since the editors do not know which window of the list was
        // made for them.
        for (const std::unique_ptr<Window>& each : editorWindows)
            if (each->root.Get() == editor->GetRootWindow().Get())
                return each->services;
        ADD_FAILURE() << "the editor has no window of the test";
        return editorWindows.front()->services;
    }

    // lOrder, tabStop and zOrder of a layout, and its X offset.
    struct Placement {
        int lOrder = 0;
        int tabStop = 0;
        int zOrder = 0;
        double x = 0.0;
        // Compares x exactly; the tests use whole numbers such as 10 and 41, which a double holds
        // without rounding, even after a trip through the saved file.
        bool operator==(const Placement& o) const
        {
            return lOrder == o.lOrder && tabStop == o.tabStop && zOrder == o.zOrder && x == o.x;
        }
    };
    static Placement PlacementOf(const RCPtr<LControlDescriptor>& descriptor)
    {
        // Without a layout all four values are -1, so a lost layout cannot pass for the placement
        // a test recorded before.
        const LLayoutDescriptor* layout = descriptor ? descriptor->GetLayout().Get() : nullptr;
        if (layout == nullptr)
            return {-1, -1, -1, -1.0};
        return {layout->lOrder, layout->tabStop, layout->zOrder, layout->x.position.absOffset};
    }
    // The placement of every control of that name a save now writes.
    std::vector<Placement> SavedPlacements(const char* name)
    {
        // Walks the whole saved tree with a list of its own instead of recursion. The pointers
        // refer into saved, which is not changed meanwhile. The order found need not be the order
        // in the file, so callers check each entry alike.
        std::vector<Placement> found;
        // Parses without exceptions. Text that is no JSON gives a value that is neither object nor
        // array, so the result is empty, and callers have to check for that before looping over
        // it.
        const nlohmann::json saved = nlohmann::json::parse(SavedDescription(), nullptr, false);
        std::vector<const nlohmann::json*> walk{&saved};
        while (!walk.empty()) {
            const nlohmann::json& at = *walk.back();
            walk.pop_back();
            // The object test has to come first, as value() can be called only on an object, and
            // the layout test last, as the constant access below needs the key to exist.
            if (at.is_object() && at.value("name", std::string()) == name && at.contains("layout")) {
                const nlohmann::json& layout = at["layout"];
                found.push_back({layout.value("lOrder", -1), layout.value("tabStop", -1), layout.value("zOrder", -1),
                                 layout["xPlacement"]["position"].value("absOffset", -1.0)});
            }
            if (at.is_structured())
                for (const nlohmann::json& each : at)
                    walk.push_back(&each);
        }
        return found;
    }
    // The names of a descriptor's sub-controls, in list order.
    static std::vector<std::string> SubControlNames(const RCPtr<LControlDescriptor>& descriptor)
    {
        std::vector<std::string> names;
        const SubControlList& list = *descriptor->GetSkin()->GetSubControls();
        // A null entry becomes an empty string instead of being skipped, so that the positions of
        // the others still compare.
        for (std::uint32_t i = 0; i < list.GetCount(); ++i)
            names.push_back(list.GetAt(i) ? Utf8(list.GetAt(i)->GetInstanceName()) : std::string());
        return names;
    }

    std::vector<std::unique_ptr<Window>> editorWindows;
    std::vector<Question> questions;
    // Used from the front, one for each question. Assigning a new list also discards answers that
    // an earlier step left unused.
    std::deque<std::int32_t> answers;
};

// --- Identity ----------------------------------------------------------------------------------

TEST_F(ControlEditors, PathsTitlesAndAncestorsFollowTheWayDown)
{
    const RCPtr<LControlEditDlg> main = LControlEditDlg::OpenForDescriptor(MainControl(), Default());
    ASSERT_TRUE(main);
    const RCPtr<LControlEditDlg> inner = main->OpenChildControlEditor(u"panelInner");
    ASSERT_TRUE(inner);
    const RCPtr<LControlEditDlg> label = inner->OpenChildControlEditor(u"labelInner");
    ASSERT_TRUE(label);

    // Each step down adds the name of the control it was opened from: panelInner has Default and
    // mainControl above it, labelInner has panelInner too. The path is made of owner, owner's skin
    // and name, while the title also gives the control's own class.
    struct Case {
        const LControlEditDlg* editor;
        const char* path;
        const char* title;
        std::vector<std::string> ancestors;
    };
    const Case cases[] = {
        {main.Get(), "ROOT|Default|mainControl", "ROOT : Framework.Panel : mainControl", {"Default"}},
        {inner.Get(), "Framework.Panel|Fixture.Main|panelInner",
         "Framework.Panel:Fixture.Main : Framework.Panel : panelInner", {"Default", "mainControl"}},
        {label.Get(), "Framework.Panel|Fixture.Inner|labelInner",
         "Framework.Panel:Fixture.Inner : Framework.Label : labelInner", {"Default", "mainControl", "panelInner"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Utf8(c.editor->GetName()), c.path);
        EXPECT_EQ(Utf8(c.editor->GetTitle()), c.title);
        std::vector<std::string> ancestors;
        for (std::uint32_t i = 0; i < c.editor->GetAncestorNames().GetCount(); ++i)
            ancestors.push_back(Utf8(c.editor->GetAncestorNames().GetAt(i)));
        EXPECT_EQ(ancestors, c.ancestors);
    }
    // The window's caption has to match the editor's title too, not just the value the editor
    // returns.
    EXPECT_EQ(Utf8(ServicesOf(inner).title), "Framework.Panel:Fixture.Main : Framework.Panel : panelInner");
    EXPECT_EQ(Utf8(MakeControlEditorPath(nullptr)), "");

    // The same descriptor again is the same editor; a name the control
    // lacks opens nothing.
    EXPECT_EQ(LControlEditDlg::OpenForDescriptor(Sub(MainControl(), u"panelInner"), Default()).Get(), inner.Get());
    EXPECT_FALSE(main->OpenChildControlEditor(u"noSuchChild"));
    // Still three: asking for the open descriptor again and for an unknown child added no editor.
    EXPECT_EQ(LControlEditDlg::GetOpenEditors().size(), 3u);
    EXPECT_FALSE(LControlEditDlg::OpenForDescriptor(nullptr, Default()));
    EXPECT_FALSE(LControlEditDlg::OpenForControl(nullptr));
}

// Opened by descriptor there is no running control, and the label says so instead of leaving the
// braces empty.
TEST_F(ControlEditors, TheInfoLabelNamesNoRunningControlForADescriptor)
{
    const RCPtr<LControlEditDlg> main = LControlEditDlg::OpenForDescriptor(MainControl(), Default());
    ASSERT_TRUE(main);
    EXPECT_EQ(InfoLabel(main), "Control mainControl    Class Framework.Panel  {<No Runtime Control Being Edited>}");
}

// An editor opened on a running control also follows it, but must not go on naming it once its
// window has let it go.
TEST_F(ControlEditors, ARunningControlIsNamedByItsTypeUntilItsWindowGoes)
{
    Window running;
    RCPtr<LControl> control;
    factory->CreateRootControl(control, MainControl(), running.root);
    running.root->SetRootControl(control);
    ASSERT_TRUE(control);

    // Opened on the control itself, not by way of a parent or with given names, so the ancestor
    // list checked below is empty.
    const RCPtr<LControlEditDlg> editor = LControlEditDlg::OpenForControl(control);
    ASSERT_TRUE(editor);
    EXPECT_EQ(Utf8(editor->GetName()), "ROOT|Default|mainControl");
    EXPECT_EQ(InfoLabel(editor), "Control mainControl    Class Framework.Panel  {KW::LPanel}");
    EXPECT_EQ(LControlEditDlg::OpenForControl(control).Get(), editor.Get());
    EXPECT_EQ(editor->GetAncestorNames().GetCount(), 0u);

    // The window lets its control go; the next edit finds no running
    // control and says so.
    running.root->SetRootControl(nullptr);
    // The edit makes the editor look for its running control again. The test's own handle still
    // keeps the object alive, so the editor has to notice that the window dropped it and not that
    // it was destroyed.
    EditString(editor, u"LABEL", u"After the window");
    EXPECT_FALSE(editor->GetRuntimeControl());
    EXPECT_EQ(InfoLabel(editor), "Control mainControl    Class Framework.Panel  {<No Runtime Control Being Edited>}");
}

// --- Edits -------------------------------------------------------------------------------------

TEST_F(ControlEditors, AnEditReachesEveryUseAndTheSaveAnnouncementClearsTheMark)
{
    const RCPtr<LControlDescriptor> live = Sub(MainControl(), u"panelInner");
    ASSERT_TRUE(live);
    // A second use of the same control (a running control's copy, say).
    const RCPtr<LControlDescriptor> otherUse = live->Clone(WideString());
    // Opened on one of the two uses. The edit below must reach both, as they carry the same
    // identity.
    const RCPtr<LControlEditDlg> editor = LControlEditDlg::OpenForDescriptor(live, Default());
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->HasUnsavedEdits());

    EditString(editor, u"LABEL", u"Edited");
    EXPECT_TRUE(editor->HasUnsavedEdits());
    EXPECT_EQ(Utf8(editor->GetTitle()), "(*2) Framework.Panel:Fixture.Main : Framework.Panel : panelInner");
    // The unsaved mark has to appear in the window's caption as well.
    EXPECT_EQ(Utf8(ServicesOf(editor).title), Utf8(editor->GetTitle()));
    for (const RCPtr<LControlDescriptor>& use : {live, otherUse}) {
        WideString text;
        ASSERT_TRUE(use->GetStringTable());
        use->GetStringTable()->GetString(u"LABEL", text);
        EXPECT_EQ(Utf8(text), "Edited");
    }

    // Stands in for a save: the editors take this announcement to mean that their edits are
    // written, and drop the mark from the title.
    Deliver(u"NID_APP_EDITS_EXPORTED");
    EXPECT_FALSE(editor->HasUnsavedEdits());
    EXPECT_EQ(Utf8(editor->GetTitle()), "Framework.Panel:Fixture.Main : Framework.Panel : panelInner");
}

// An edit is announced through the main queue. Other editors reload from it, while the editor that
// made the edit ignores it, as reloading would replace the descriptor it is working on.
TEST_F(ControlEditors, AParentEditorReloadsAfterAChildsEditAndTheChildIgnoresItsOwnAnnouncement)
{
    const RCPtr<LControlEditDlg> parent = LControlEditDlg::OpenForDescriptor(MainControl(), Default());
    ASSERT_TRUE(parent);
    const RCPtr<LControlEditDlg> child = parent->OpenChildControlEditor(u"panelInner");
    ASSERT_TRUE(child);
    // Clears what opening the two editors queued, so that a reload seen later can come only from
    // the edit.
    Drain();
    // A reload gives an editor a new working descriptor, so the pointer is enough to tell whether
    // one happened. It is only compared, never followed.
    const LControlDescriptor* parentBefore = parent->GetWorkingDescriptor().Get();
    const std::string parentTitle = Utf8(parent->GetTitle());

    EditString(child, u"LABEL", u"From the child");
    const LControlDescriptor* childAfterEdit = child->GetWorkingDescriptor().Get();
    // Nothing reloads before the idle pass delivers the announcement.
    EXPECT_EQ(parent->GetWorkingDescriptor().Get(), parentBefore);

    // The delivery reaches both editors: the parent has to have another working descriptor after
    // it, the child the same one as right after its edit.
    Drain();
    EXPECT_NE(parent->GetWorkingDescriptor().Get(), parentBefore);
    EXPECT_EQ(Utf8(parent->GetTitle()), parentTitle);
    EXPECT_EQ(child->GetWorkingDescriptor().Get(), childAfterEdit);
    // The parent's reloaded tree shows the child's edit.
    WideString text;
    const RCPtr<LControlDescriptor> shown = Sub(parent->GetWorkingDescriptor(), u"panelInner");
    ASSERT_TRUE(shown && shown->GetStringTable());
    shown->GetStringTable()->GetString(u"LABEL", text);
    EXPECT_EQ(Utf8(text), "From the child");
}

// Choosing which look entry to show is no edit: the entry keeps its
// overrides and nothing counts as unsaved.
TEST_F(ControlEditors, ShowingALookEntryKeepsItsOverrides)
{
    const RCPtr<LControlDescriptor> live = Sub(MainControl(), u"buttonApply");
    ASSERT_TRUE(live && live->GetSkin() && live->GetSkin()->GetLooks());
    ASSERT_GE(live->GetSkin()->GetLooks()->GetCount(), 2u);
    const RCPtr<LLookDescriptor> second = live->GetSkin()->GetLooks()->GetAt(1);
    ASSERT_TRUE(second);
    // Gives the second look an override that can be recognised. It has to be set before the editor
    // opens, since the editor works on its own copy of the descriptor.
    second->SetParts(nullptr, nullptr, LLookTextDescriptor::GetNoText());

    const RCPtr<LControlEditDlg> editor = LControlEditDlg::OpenForDescriptor(live, Default());
    ASSERT_TRUE(editor);
    auto* tabs = dynamic_cast<LTabControl*>(editor->GetChild(u"tabControl").Get());
    const RCPtr<LControl> looks = tabs ? tabs->GetPage(WideString(u"looklist")) : RCPtr<LControl>();
    const RCPtr<LControl> selection = looks ? looks->GetChild(u"panelAddRemoveSelectLook") : RCPtr<LControl>();
    auto* selected = selection ? dynamic_cast<LComboBox*>(selection->GetChild(u"comboBoxSelectedLook").Get()) : nullptr;
    auto* lookName = selection ? dynamic_cast<LComboBox*>(selection->GetChild(u"comboBoxLookName").Get()) : nullptr;
    ASSERT_TRUE(selected && lookName);
    EXPECT_EQ(selected->GetSelectedIndex(), 0);
    EXPECT_EQ(Utf8(lookName->GetText()), "Fixture.Plain");

    // Showing the second entry fills the panel's controls from it. If that filling were taken for
    // input, the override would be overwritten and the editor marked as edited.
    selected->SetSelectedIndex(1);
    EXPECT_EQ(Utf8(lookName->GetText()), "Fixture.Banded");
    EXPECT_FALSE(editor->HasUnsavedEdits());
    // Checks the editor's working copy first and the live descriptor after it; both have to refer
    // to the shared no-text object still, compared by pointer.
    const LookDescriptorList& working = *editor->GetWorkingDescriptor()->GetSkin()->GetLooks();
    ASSERT_TRUE(working.GetAt(1));
    EXPECT_EQ(working.GetAt(1)->GetTextOverride().Get(), LLookTextDescriptor::GetNoText().Get());
    EXPECT_EQ(second->GetTextOverride().Get(), LLookTextDescriptor::GetNoText().Get());
}

// --- Navigation --------------------------------------------------------------------------------

TEST_F(ControlEditors, TheGoToChildMenuMirrorsTheTreeAndOpensTheChosenControl)
{
    const RCPtr<LControlEditDlg> main = LControlEditDlg::OpenForDescriptor(MainControl(), Default());
    ASSERT_TRUE(main);
    auto* bar = dynamic_cast<LMainMenu*>(main->GetChild(u"mainMenu").Get());
    ASSERT_NE(bar, nullptr);
    // The positions are those of the editor's own menu: the second entry of the bar, and in it the
    // second item, holds the tree of children.
    const RCPtr<LMenuDescriptor> navigate = bar->GetItemAt(1);
    ASSERT_TRUE(navigate);
    ASSERT_GE(navigate->GetItemCount(), 2u);
    const RCPtr<LMenuItemDescriptor> children = navigate->GetItem(1);
    std::vector<std::string> names;
    RCPtr<LMenuItemDescriptor> inner;
    // Collects the first level in order and keeps the item of panelInner, the one with a child of
    // its own. Items on this level all carry the same notification, so the chosen item itself has
    // to tell which control is meant.
    for (std::uint32_t i = 0; i < children->GetItemCount(); ++i) {
        names.push_back(Utf8(children->GetItem(i)->text));
        EXPECT_EQ(Utf8(children->GetItem(i)->notificationId), "NID_MENU_GOTO_CHILD");
        if (children->GetItem(i)->text == u"panelInner")
            inner = children->GetItem(i);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"labelTitle", "buttonApply", "panelInner"}));
    ASSERT_TRUE(inner);
    ASSERT_EQ(inner->GetItemCount(), 1u);

    MenuItemState state;
    main->QueryMenuItemState(navigate, 1, WideString(u"NID_MENU_GOTO_CHILD"), state);
    EXPECT_TRUE(state.enabled);

    // Jumps two levels down at once, with no editor opened for panelInner. The names on the way
    // are still collected, so the ancestors are Default, mainControl and panelInner.
    const RCPtr<LControlEditDlg> label = main->GotoChildFromMenu(inner->GetItem(0));
    ASSERT_TRUE(label);
    EXPECT_EQ(Utf8(label->GetName()), "Framework.Panel|Fixture.Inner|labelInner");
    ASSERT_EQ(label->GetAncestorNames().GetCount(), 3u);
    EXPECT_EQ(Utf8(label->GetAncestorNames().GetAt(2)), "panelInner");

    // A control without children offers none.
    MenuItemState leaf;
    // Starts as true, so that the false expected below must come from the query.
    leaf.enabled = true;
    label->QueryMenuItemState(navigate, 1, WideString(u"NID_MENU_GOTO_CHILD"), leaf);
    EXPECT_FALSE(leaf.enabled);
}

// The child list's own menu goes by the selected row, unlike the menu of the bar, which goes by
// the chosen item.
TEST_F(ControlEditors, TheChildListsMenuOpensTheSelectedChildsEditor)
{
    const RCPtr<LControlEditDlg> main = LControlEditDlg::OpenForDescriptor(MainControl(), Default());
    ASSERT_TRUE(main);
    auto* panel = OnTab<LControlEditStringPropertyPanel>(main, u"class", u"panelViewChildren");
    ASSERT_NE(panel, nullptr);
    // The names are in column 1 of the list; the row found there is then selected, as a click
    // would do.
    const std::int32_t row = panel->GetList()->FindItemByText(WideString(u"panelInner"), 1, true);
    ASSERT_GE(row, 0);
    panel->GetList()->SetSelection(row, row, true);

    const RCPtr<LMenuDescriptor> menu(new LMenuDescriptor());
    menu->AddItem(0, WideString(u"Edit This Child"), WideString(u"NID_MENU_GOTO_CHILD"), true, false);
    // Handed straight to the panel instead of through the queue, so the editor is open when the
    // call returns and no Drain is needed. The parameter carries the menu and the index of the
    // activated item.
    panel->ReceiveNotification(RCPtr<LNotificationDistributor>(),
                               ConstRCPtr<LNotification>(LNotification::Create(
                                   u"NID_MENU_GOTO_CHILD",
                                   RCPtr<LRefCountedObject>(LMenuActivationParam::Create(menu, 0).Get()))
                                                             .Get()));
    // The list keeps the order of opening, so the child's editor comes second.
    const std::vector<RCPtr<LControlEditDlg>> open = LControlEditDlg::GetOpenEditors();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(Utf8(open[1]->GetName()), "Framework.Panel|Fixture.Main|panelInner");
}

// --- Closing -------------------------------------------------------------------------------------

TEST_F(ControlEditors, ClosingTheLastOfTwoEditorsListsBothPaths)
{
    // The parent's editor on the running window, and through it the
    // running child's.
    Window running;
    ParentAndChild opened;
    ASSERT_NO_FATAL_FAILURE(OpenParentAndChild(running, u"panelInner", opened));
    const auto& [control, main, inner, mainBefore, innerBefore] = opened;
    // Kept so that the end of the test can show that the same running child was put back in place,
    // not replaced by another.
    const RCPtr<LControl> runningInner = inner->GetRuntimeControl();
    ASSERT_TRUE(runningInner);
    EditString(main, u"LABEL", u"Main edited");
    EditString(inner, u"LABEL", u"Inner edited");
    // The edits have to be delivered before the checks on the description and the running control
    // below.
    Drain();
    ASSERT_EQ(Label(Sub(MainControl(), u"panelInner")), "Inner edited");
    ASSERT_EQ(Label(runningInner->GetDescriptor()), "Inner edited");

    // One of two asks nothing and is recorded.
    EXPECT_TRUE(inner->EndDialog(0));
    EXPECT_TRUE(questions.empty());
    // The closed editor's edit waits here until the last editor closes.
    ASSERT_EQ(LControlEditDlg::GetPendingEdits().GetCount(), 1u);
    EXPECT_EQ(LControlEditDlg::GetOpenEditors().size(), 1u);

    // No, for the single question expected when the last editor closes.
    answers = {7};
    EXPECT_TRUE(main->EndDialog(0));
    ASSERT_EQ(questions.size(), 1u);
    // The closing editor's own path comes first and the recorded one after it, each on a line of
    // its own.
    EXPECT_EQ(questions[0].text,
              "There are have been edits to this controls: \nROOT|Default|mainControl\n"
              "Framework.Panel|Fixture.Main|panelInner\nWould you like to save the Skin file ? ");
    EXPECT_EQ(questions[0].caption, "Save Changes ");
    EXPECT_EQ(questions[0].flags, 3u);
    EXPECT_FALSE(AnyControlEditorOpen());

    // No dropped both listed edits: from the description, from the running
    // controls and from the next save.
    EXPECT_EQ(Label(MainControl()), mainBefore);
    EXPECT_EQ(Label(control->GetDescriptor()), mainBefore);
    EXPECT_EQ(Label(Sub(MainControl(), u"panelInner")), innerBefore);
    EXPECT_EQ(Label(runningInner->GetDescriptor()), innerBefore);
    EXPECT_EQ(control->GetChild(u"panelInner").Get(), runningInner.Get());
    EXPECT_FALSE(LControlEditDlg::HasPendingEdits());
    EXPECT_EQ(LControlEditDlg::GetPendingEdits().GetCount(), 0u);
    // Saved after No, so an edit that was undone on screen but still waiting to be written would
    // be found here.
    const std::string saved = SavedDescription();
    EXPECT_FALSE(Holds(saved, "Main edited"));
    EXPECT_FALSE(Holds(saved, "Inner edited"));
    running.root->SetRootControl(nullptr);
}

// A control closed twice is listed twice; No puts it back as its first
// editor opened it, not as its second did.
TEST_F(ControlEditors, NoPutsAControlListedTwiceBackToItsEarliestSnapshot)
{
    Window running;
    const RCPtr<LControl> control = Run(running);
    ASSERT_TRUE(control);
    // The text of the fixture, asserted below because it must differ from both edits for the test
    // to mean anything.
    const std::string before = Label(Sub(MainControl(), u"buttonApply"));
    ASSERT_EQ(before, "Apply");
    const RCPtr<LControlEditDlg> main = LControlEditDlg::OpenForControl(control);
    ASSERT_TRUE(main);
    // The main editor stays open, so each close records an edit without asking. The first record
    // remembers Apply, the second First edit; No has to end at Apply, whichever record is applied
    // first.
    for (const char16_t* text : {u"First edit", u"Second edit"}) {
        const RCPtr<LControlEditDlg> button = main->OpenChildControlEditor(u"buttonApply");
        ASSERT_TRUE(button);
        EditString(button, u"LABEL", text);
        Drain();
        EXPECT_TRUE(button->EndDialog(0));
        Drain();
    }
    ASSERT_EQ(LControlEditDlg::GetPendingEdits().GetCount(), 2u);
    ASSERT_EQ(Label(Sub(MainControl(), u"buttonApply")), "Second edit");

    answers = {7};
    EXPECT_TRUE(main->EndDialog(0));
    ASSERT_EQ(questions.size(), 1u);
    // One line for each record: the same path twice is not merged.
    EXPECT_TRUE(Holds(questions[0].text, "Framework.Panel|Fixture.Main|buttonApply\n"
                                         "Framework.Panel|Fixture.Main|buttonApply\n"))
        << questions[0].text;
    EXPECT_EQ(Label(Sub(MainControl(), u"buttonApply")), before);
    EXPECT_EQ(Label(control->GetChild(u"buttonApply")->GetDescriptor()), before);
    const std::string saved = SavedDescription();
    EXPECT_FALSE(Holds(saved, "First edit"));
    EXPECT_FALSE(Holds(saved, "Second edit"));
    EXPECT_FALSE(LControlEditDlg::HasPendingEdits());
    running.root->SetRootControl(nullptr);
}

// A child's lOrder changed in its parent's editor, then the child's own
// editor opened on it, edited and closed: No at either editor's close puts
// the lOrder back as the parent's editor found it, which the child's
// editor, opened after the change, does not know.
TEST_F(ControlEditors, NoPutsAChildsOrderBackAsTheEarliestEditorFoundIt)
{
    struct Case {
        const char* name;
        bool childClosesFirst;
    };
    const Case cases[] = {{"the child's editor closed first", true}, {"the parent's editor closed first", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window running;
        const RCPtr<LControl> control = Run(running);
        ASSERT_TRUE(control);
        // Looks the child up anew at each call, since a reload or No may have replaced the
        // descriptor.
        const auto lOrder = [this] { return Sub(MainControl(), u"buttonApply")->GetLayout()->lOrder; };
        const int before = lOrder();
        const std::string labelBefore = Label(Sub(MainControl(), u"buttonApply"));
        const RCPtr<LControlEditDlg> main = LControlEditDlg::OpenForControl(control);
        ASSERT_TRUE(main);
        auto* panel = OnTab<LControlEditStringPropertyPanel>(main, u"class", u"panelViewChildren");
        ASSERT_NE(panel, nullptr);
        const std::int32_t item = panel->GetList()->FindItemByText(WideString(u"buttonApply"), 1, true);
        ASSERT_GE(item, 0);
        // Column 2 of the children list holds lOrder. The row's control is found in two steps, as
        // the index of an item is not the index of the control that shows it.
        const RCPtr<LListBox> lOrders = panel->GetList()->GetColumn(2);
        const RCPtr<LListBoxItem> row = lOrders->GetItemControl(lOrders->GetItemControlIndex(item));
        ASSERT_TRUE(row);
        // The row offers its number entry once it has the focus, so this has to come before
        // GetEditor.
        row->SetFocus(true);
        auto* upDown = dynamic_cast<LNumericUpDown*>(row->GetEditor().Get());
        ASSERT_NE(upDown, nullptr);
        // The entry takes normalized values, so 77 is converted through its own range before it is
        // set.
        upDown->SetValue(upDown->NormalizedFromValue(77));
        // Ends the editing of the row, which is what applies the number to the child; the
        // following Drain lets the rest hear of it.
        EXPECT_TRUE(lOrders->EndRowEdit());
        Drain();
        ASSERT_EQ(lOrder(), 77);

        // Opened after the change, so this editor's snapshot already has lOrder 77. Putting back
        // that snapshot alone would leave 77 in place; the parent's older one has to count.
        const RCPtr<LControlEditDlg> button = main->OpenChildControlEditor(u"buttonApply");
        ASSERT_TRUE(button);
        // The X position has not been changed yet, so this is the value No has to restore, beside
        // the lOrder read earlier.
        const double xBefore = Sub(MainControl(), u"buttonApply")->GetLayout()->x.position.absOffset;
        ASSERT_NO_FATAL_FAILURE(EnterXPosition(button, 41));
        EditString(button, u"LABEL", u"Edited in its own editor");
        Drain();
        ASSERT_EQ(Sub(MainControl(), u"buttonApply")->GetLayout()->x.position.absOffset, 41.0);
        const RCPtr<LControlEditDlg> first = c.childClosesFirst ? button : main;
        const RCPtr<LControlEditDlg> last = c.childClosesFirst ? main : button;
        EXPECT_TRUE(first->EndDialog(0));
        Drain();
        // Clears what the first close may have asked, so the count below belongs to the last close
        // alone.
        questions.clear();
        answers = {7};
        EXPECT_TRUE(last->EndDialog(0));
        Drain();
        EXPECT_EQ(questions.size(), 1u);
        EXPECT_FALSE(AnyControlEditorOpen());

        EXPECT_EQ(lOrder(), before);
        EXPECT_EQ(Sub(MainControl(), u"buttonApply")->GetLayout()->x.position.absOffset, xBefore);
        EXPECT_EQ(Label(Sub(MainControl(), u"buttonApply")), labelBefore);
        EXPECT_EQ(Label(control->GetChild(u"buttonApply")->GetDescriptor()), labelBefore);
        EXPECT_FALSE(Holds(SavedDescription(), "Edited in its own editor"));
        EXPECT_FALSE(LControlEditDlg::HasPendingEdits());
        running.root->SetRootControl(nullptr);
    }
}

// A child added to or removed from the parent's list in its editor, with
// the child's own editor (opened first) edited too: No at the last close,
// in either close order, puts the list back as it was, in the description
// and in the running control.
TEST_F(ControlEditors, NoPutsTheChildrenListBack)
{
    struct Case {
        const char* name;
        bool add;
        bool childClosesFirst;
    };
    const Case cases[] = {{"added, the child's editor closed first", true, true},
                          {"added, the parent's editor closed first", true, false},
                          {"removed, the child's editor closed first", false, true},
                          {"removed, the parent's editor closed first", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window running;
        const RCPtr<LControl> control = Run(running);
        ASSERT_TRUE(control);
        const std::vector<std::string> namesBefore = SubControlNames(MainControl());
        // Opened before the parent's editor, and on the running child directly, so its snapshot is
        // older than the change of the list.
        const RCPtr<LControlEditDlg> button = LControlEditDlg::OpenForControl(control->GetChild(u"buttonApply"));
        ASSERT_TRUE(button);
        const RCPtr<LControlEditDlg> main = LControlEditDlg::OpenForControl(control);
        ASSERT_TRUE(main);
        auto* panel = OnTab<LControlEditStringPropertyPanel>(main, u"class", u"panelViewChildren");
        ASSERT_NE(panel, nullptr);
        if (c.add) {
            // The last argument is the name of the child to replace; empty, as here, it adds a new
            // one. 0 means that it was applied.
            ASSERT_EQ(panel->ApplyChildControl(u"Framework.Label", u"labelAdded", u"", u""), 0);
        } else {
            const std::int32_t row = panel->GetList()->FindItemByText(WideString(u"labelTitle"), 1, true);
            ASSERT_GE(row, 0);
            panel->GetList()->SetSelection(row, row, true);
            ASSERT_EQ(panel->RemoveSelectedEntry(), 0);
        }
        Drain();
        // Makes sure the list did change, since otherwise the comparison after No would pass
        // without anything having been undone.
        ASSERT_NE(SubControlNames(MainControl()), namesBefore);
        ASSERT_NO_FATAL_FAILURE(EnterXPosition(button, 41));
        Drain();
        const RCPtr<LControlEditDlg> first = c.childClosesFirst ? button : main;
        const RCPtr<LControlEditDlg> last = c.childClosesFirst ? main : button;
        EXPECT_TRUE(first->EndDialog(0));
        Drain();
        questions.clear();
        answers = {7};
        EXPECT_TRUE(last->EndDialog(0));
        Drain();
        EXPECT_EQ(questions.size(), 1u);
        EXPECT_EQ(SubControlNames(MainControl()), namesBefore);
        EXPECT_EQ(SubControlNames(control->GetDescriptor()), namesBefore);
        // Checked in all four cases: an added child must be gone from the running control, and a
        // removed one must be back in it.
        EXPECT_EQ(static_cast<bool>(control->GetChild(u"labelAdded")), false);
        EXPECT_TRUE(control->GetChild(u"labelTitle"));
        // 10 is the fixture's X of the button, so the child's own edit to 41 has to be undone
        // together with the list.
        EXPECT_EQ(PlacementOf(Sub(MainControl(), u"buttonApply")).x, 10.0);
        const std::string saved = SavedDescription();
        EXPECT_FALSE(Holds(saved, "labelAdded"));
        EXPECT_TRUE(Holds(saved, "labelTitle"));
        EXPECT_FALSE(LControlEditDlg::HasPendingEdits());
        running.root->SetRootControl(nullptr);
    }
}

// A child renamed in its parent's table (Edit..., as its OK gives it: a new
// name, perhaps with another skin or class), with the child's own editor
// open or not: No at the last close puts the child back under its old name
// with the class and skin it had, in the description, in the running
// control and in the next save.
TEST_F(ControlEditors, NoPutsARenamedChildBack)
{
    struct Case {
        const char* name;
        const char16_t* className;
        const char16_t* skinName;
        // The child's own editor, opened first and given an X of 41.
        bool childEditor;
        // The parent's editor closes first, and its snapshot waits among
        // the pending edits for the child's No.
        bool parentClosesFirst;
    };
    // The rows go from a new name alone to another skin and another class, then add the child's
    // own editor. The parent closes first only where a child's editor exists, as otherwise no
    // editor would be left to close last.
    const Case cases[] = {
        {"renamed", u"Framework.Label", u"Fixture.Label", false, false},
        {"renamed to another skin", u"Framework.Label", u"Fixture.AppPanels.Caption", false, false},
        {"renamed to another class", u"Framework.Button", u"Fixture.Button", false, false},
        {"renamed with its own editor edited", u"Framework.Label", u"Fixture.AppPanels.Caption", true, false},
        {"renamed to another class with its own editor edited", u"Framework.Button", u"Fixture.Button", true, false},
        {"renamed to another class, the parent's editor closed first", u"Framework.Button", u"Fixture.Button", true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window running;
        const RCPtr<LControl> control = Run(running);
        ASSERT_TRUE(control);
        const std::vector<std::string> namesBefore = SubControlNames(MainControl());
        const RCPtr<LControlDescriptor> title = Sub(MainControl(), u"labelTitle");
        ASSERT_TRUE(title && title->GetSkin());
        // Read before the child's editor moves it to 41. The parent's editor opens after that
        // move, so its snapshot has 41 and cannot be the source of the old X.
        const Placement placementBefore = PlacementOf(title);
        const std::string labelBefore = Label(title);
        RCPtr<LControlEditDlg> child;
        if (c.childEditor) {
            // Opened first and edited under the old name; the rename below then happens while this
            // editor is open.
            child = LControlEditDlg::OpenForControl(control->GetChild(u"labelTitle"));
            ASSERT_TRUE(child);
            ASSERT_NO_FATAL_FAILURE(EnterXPosition(child, 41));
            Drain();
        }
        const RCPtr<LControlEditDlg> main = LControlEditDlg::OpenForControl(control);
        ASSERT_TRUE(main);
        auto* panel = OnTab<LControlEditStringPropertyPanel>(main, u"class", u"panelViewChildren");
        ASSERT_NE(panel, nullptr);
        // The last argument names the child to be replaced, so this renames labelTitle and gives
        // it the class and skin of the row.
        ASSERT_EQ(panel->ApplyChildControl(c.className, u"renamedChild", c.skinName, u"labelTitle"), 0);
        Drain();
        ASSERT_TRUE(Sub(MainControl(), u"renamedChild"));
        ASSERT_FALSE(Sub(MainControl(), u"labelTitle"));
        EXPECT_TRUE(main->HasUnsavedEdits());
        const RCPtr<LControlEditDlg> first = c.parentClosesFirst ? main : child;
        const RCPtr<LControlEditDlg> last = c.parentClosesFirst ? child : main;
        // Null in the rows without a child's editor; the parent's close is then the first and the
        // last.
        if (first) {
            EXPECT_TRUE(first->EndDialog(0));
            Drain();
        }
        questions.clear();
        answers = {7};
        EXPECT_TRUE(last->EndDialog(0));
        Drain();
        EXPECT_EQ(questions.size(), 1u);
        EXPECT_FALSE(AnyControlEditorOpen());

        const std::string saved = SavedDescription();
        {
            EXPECT_EQ(SubControlNames(MainControl()), namesBefore);
            EXPECT_EQ(SubControlNames(control->GetDescriptor()), namesBefore);
            const RCPtr<LControlDescriptor> back = Sub(MainControl(), u"labelTitle");
            ASSERT_TRUE(back && back->GetSkin());
            // The same object as before the rename is expected back in the list, not an equal
            // copy, so that those who hold the old descriptor still hold the one in use.
            EXPECT_EQ(back.Get(), title.Get()) << "the entry itself";
            EXPECT_EQ(Utf8(back->GetClassName()), "Framework.Label");
            EXPECT_EQ(Utf8(back->GetSkin()->GetSkinIdentifier()->GetText()), "Framework.Label:Fixture.Label");
            // The skin has to belong to the restored child again, so its owner is compared with
            // the child's identifier, by pointer.
            EXPECT_EQ(back->GetSkin()->GetOwnerIdentifier().Get(), back->GetIdentifier().Get());
            EXPECT_EQ(Utf8(back->GetIdentifier()->GetText()), "Framework.Panel:Fixture.Main:labelTitle");
            EXPECT_EQ(PlacementOf(back), placementBefore) << "its orders and its X";
            EXPECT_EQ(Label(back), labelBefore);
            const RCPtr<LControl> shown = control->GetChild(u"labelTitle");
            ASSERT_TRUE(shown) << "the running control shows the child under its old name";
            EXPECT_EQ(Utf8(shown->GetDescriptor()->GetClassName()), "Framework.Label");
            EXPECT_FALSE(control->GetChild(u"renamedChild"));
            EXPECT_FALSE(Holds(saved, "renamedChild"));
            // Searched with its quotes, so that a longer name containing this one does not count.
            EXPECT_TRUE(Holds(saved, "\"labelTitle\""));
        }
        EXPECT_FALSE(LControlEditDlg::HasPendingEdits());
        running.root->SetRootControl(nullptr);
    }
}

// Two ways to get a child's editor whose snapshot is older than that of the parent's editor now
// open.
enum class Opening { childFirst, parentReopened };
// What the child's own editor changes: layout touches the same descriptor part as the parent's
// order column, label a different one.
enum class ChildEdit { layout, label };
// One arrangement of editors. It is combined with each order column, so it does not name a column
// itself.
struct OrderCase {
    const char* name;
    Opening opening;
    ChildEdit edit;
    // c the child's editor, p the parent's, t a third's (labelTitle's,
    // opened first, its label edited), in the order they close.
    const char* closing;
};
// The first eight rows cover both openings, both edits and both closing orders of two editors. The
// other four add a third editor that closes last, first or between. In the string tpc the title's
// editor closes first, then the parent's and the child's last, which is then the one that asks.
const OrderCase kOrderCases[] = {
    {"childFirst_layout_childClosesFirst", Opening::childFirst, ChildEdit::layout, "cp"},
    {"childFirst_layout_parentClosesFirst", Opening::childFirst, ChildEdit::layout, "pc"},
    {"childFirst_label_childClosesFirst", Opening::childFirst, ChildEdit::label, "cp"},
    {"childFirst_label_parentClosesFirst", Opening::childFirst, ChildEdit::label, "pc"},
    {"parentReopened_layout_childClosesFirst", Opening::parentReopened, ChildEdit::layout, "cp"},
    {"parentReopened_layout_parentClosesFirst", Opening::parentReopened, ChildEdit::layout, "pc"},
    {"parentReopened_label_childClosesFirst", Opening::parentReopened, ChildEdit::label, "cp"},
    {"parentReopened_label_parentClosesFirst", Opening::parentReopened, ChildEdit::label, "pc"},
    {"three_thirdClosesLast", Opening::childFirst, ChildEdit::layout, "cpt"},
    {"three_thirdClosesFirst", Opening::parentReopened, ChildEdit::layout, "tpc"},
    {"three_childClosesBetween", Opening::childFirst, ChildEdit::label, "tcp"},
    {"three_parentClosesBetween", Opening::parentReopened, ChildEdit::layout, "ctp"},
};
// The children table's column of the order: 2 lOrder, 3 tabStop, 4 zOrder.
constexpr std::uint32_t kOrderColumns[] = {2, 3, 4};

// The parameter pairs a row of kOrderCases with a column of the children table: twelve rows by
// three columns give 36 tests.
class NoAtTheLastClose : public ControlEditors,
                         public ::testing::WithParamInterface<std::tuple<OrderCase, std::uint32_t>> {};

// The child's editor holds a snapshot older than the parent's editor: it
// was opened first on its own, or the parent's editor was closed and opened
// again after it. The parent's editor then changes one of the child's
// orders in its table, and the child's own editor changes its X position or
// its label; with a third editor in some cases. Whatever order the editors
// close in, No at the last close puts the child back as it was before any
// editor opened: orders, position and label, in the description, in the
// running control and in what the next save writes, which asks nothing.
TEST_P(NoAtTheLastClose, PutsEveryOrderBackWhateverOrderTheEditorsOpenedAndClosedIn)
{
    const OrderCase& c = std::get<0>(GetParam());
    const std::uint32_t column = std::get<1>(GetParam());
    Window running;
    const RCPtr<LControl> control = Run(running);
    ASSERT_TRUE(control);
    // Both lambdas look the descriptor up at each call, since reloading, editing and undoing may
    // put another one in its place. live is the description's, shown the running control's.
    const auto live = [this] { return Sub(MainControl(), u"buttonApply"); };
    const auto shown = [&control] { return control->GetChild(u"buttonApply")->GetDescriptor(); };
    const Placement before = PlacementOf(live());
    // Fixes the starting values, so that the later 77 and 41 are certain to be changes.
    ASSERT_EQ(before.lOrder, 5);
    ASSERT_EQ(before.tabStop, 1);
    ASSERT_EQ(before.zOrder, 0);
    ASSERT_EQ(before.x, 10.0);
    const std::vector<std::string> namesBefore = SubControlNames(MainControl());
    const std::string labelBefore = Label(live());
    const std::string titleBefore = Label(Sub(MainControl(), u"labelTitle"));
    // A third editor takes part only if its letter is in the closing order, so each editor opened
    // is also closed.
    const bool third = std::string(c.closing).find('t') != std::string::npos;

    RCPtr<LControlEditDlg> title;
    if (third) {
        title = LControlEditDlg::OpenForControl(control->GetChild(u"labelTitle"));
        ASSERT_TRUE(title);
    }
    RCPtr<LControlEditDlg> main;
    RCPtr<LControlEditDlg> button;
    if (c.opening == Opening::childFirst) {
        button = LControlEditDlg::OpenForControl(control->GetChild(u"buttonApply"));
        ASSERT_TRUE(button);
        main = LControlEditDlg::OpenForControl(control);
    } else {
        main = LControlEditDlg::OpenForControl(control);
        ASSERT_TRUE(main);
        button = main->OpenChildControlEditor(u"buttonApply");
        ASSERT_TRUE(button);
        // Go to Parent after the parent's editor was closed.
        EXPECT_TRUE(main->EndDialog(0));
        Drain();
        // The new editor takes its snapshot now, after the child's editor took its own, which
        // makes the child's the older one.
        main = LControlEditDlg::OpenForControl(control);
    }
    ASSERT_TRUE(main);
    Drain();

    // Sets the chosen order of the child to 77 in the parent's table. The next check reads back
    // the field that belongs to the column: 2 lOrder, 3 tabStop, 4 zOrder.
    ASSERT_NO_FATAL_FAILURE(EnterChildOrder(main, u"buttonApply", column, 77));
    Drain();
    const Placement ordered = PlacementOf(live());
    ASSERT_EQ(column == 2 ? ordered.lOrder : column == 3 ? ordered.tabStop : ordered.zOrder, 77);
    if (c.edit == ChildEdit::layout) {
        ASSERT_NO_FATAL_FAILURE(EnterXPosition(button, 41));
    } else {
        EditString(button, u"LABEL", u"Labelled in its own editor");
    }
    if (third)
        EditString(title, u"LABEL", u"Title edited");
    Drain();
    if (c.edit == ChildEdit::layout) {
        ASSERT_EQ(PlacementOf(live()).x, 41.0);
    }
    // The running control has to follow both edits before the undoing is tried.
    EXPECT_EQ(PlacementOf(shown()), PlacementOf(live()));

    const std::string closing = c.closing;
    for (std::size_t i = 0; i < closing.size(); ++i) {
        // Maps the letter of the closing order to the open editor.
        const RCPtr<LControlEditDlg>& editor = closing[i] == 'c' ? button : closing[i] == 'p' ? main : title;
        const bool last = i + 1 == closing.size();
        questions.clear();
        // An answer is queued at each round even though only the last close should use it; the
        // count of questions below shows whether an earlier close asked too soon.
        answers = {7};
        EXPECT_TRUE(editor->EndDialog(0));
        Drain();
        EXPECT_EQ(questions.size(), last ? 1u : 0u);
    }
    EXPECT_FALSE(AnyControlEditorOpen());
    EXPECT_FALSE(LControlEditDlg::HasPendingEdits());

    EXPECT_EQ(PlacementOf(live()), before) << "lOrder " << PlacementOf(live()).lOrder << " tabStop "
                                           << PlacementOf(live()).tabStop << " zOrder "
                                           << PlacementOf(live()).zOrder << " x " << PlacementOf(live()).x;
    EXPECT_EQ(PlacementOf(shown()), before) << "lOrder " << PlacementOf(shown()).lOrder << " tabStop "
                                            << PlacementOf(shown()).tabStop << " zOrder "
                                            << PlacementOf(shown()).zOrder;
    EXPECT_EQ(SubControlNames(MainControl()), namesBefore);
    EXPECT_EQ(Label(live()), labelBefore);
    EXPECT_EQ(Label(shown()), labelBefore);
    EXPECT_EQ(Label(Sub(MainControl(), u"labelTitle")), titleBefore);
    // Looks at every control of that name in the saved file, so a copy elsewhere in the
    // description is checked too. The list must not be empty, or the loop over it would check
    // nothing.
    const std::vector<Placement> saved = SavedPlacements("buttonApply");
    EXPECT_FALSE(saved.empty());
    for (const Placement& each : saved)
        EXPECT_EQ(each, before) << "saved: lOrder " << each.lOrder << " tabStop " << each.tabStop
                                << " zOrder " << each.zOrder << " x " << each.x;

    // Nothing is left to ask about.
    const RCPtr<LControlEditDlg> again = LControlEditDlg::OpenForControl(control);
    ASSERT_TRUE(again);
    // A new editor without a mark, closing without a question, shows that No left no trace in the
    // records either.
    EXPECT_FALSE(again->HasUnsavedEdits());
    questions.clear();
    EXPECT_TRUE(again->EndDialog(0));
    EXPECT_TRUE(questions.empty());
    Drain();
    running.root->SetRootControl(nullptr);
}

// Names each test after its row and column, for example childFirst_layout_childClosesFirst_lOrder.
// GoogleTest needs the names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoAtTheLastClose, ::testing::Combine(::testing::ValuesIn(kOrderCases), ::testing::ValuesIn(kOrderColumns)),
    [](const ::testing::TestParamInfo<NoAtTheLastClose::ParamType>& info) {
        const std::uint32_t column = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) +
               (column == 2 ? "_lOrder" : column == 3 ? "_tabStop" : "_zOrder");
    });

TEST_F(ControlEditors, TheAnswersAtClosing)
{
    // A child's editor closed first with its edit, then the parent's, the
    // last, with its own. Cancel keeps the parent's editor and both edits;
    // Yes without an application editor saves nothing, says so and keeps
    // them too; No closes and drops both, in the description, the running
    // controls and the next save, and nothing is left to record.
    struct Case {
        const char* name;
        std::int32_t answer;
        bool closes;
        std::size_t questions;
        bool kept;
    };
    // The answers are 2 for Cancel, 6 for Yes and 7 for No. Yes counts two questions, because the
    // message that nothing could be saved comes through the same service.
    const Case cases[] = {
        {"cancel", 2, false, 1, true},
        {"yes without an application editor", 6, false, 2, true},
        {"no", 7, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window running;
        ParentAndChild opened;
        ASSERT_NO_FATAL_FAILURE(OpenParentAndChild(running, u"buttonApply", opened));
        const auto& [control, editor, button, mainBefore, buttonBefore] = opened;
        // Texts of their own: a case must not find the case before's.
        const std::string mainText = std::string("Unsaved ") + c.name;
        const std::string buttonText = std::string("Child ") + c.name;
        EditString(editor, u"LABEL", Wide(mainText).GetText());
        EditString(button, u"LABEL", Wide(buttonText).GetText());
        Drain();
        // The parent's editor is still open, so this close only records the child's edit.
        EXPECT_TRUE(button->EndDialog(0));
        questions.clear();
        answers = {c.answer};
        // The result tells whether the dialog did close: false for Cancel and for the Yes that
        // could not save.
        EXPECT_EQ(editor->EndDialog(0), c.closes);
        EXPECT_EQ(questions.size(), c.questions);
        EXPECT_EQ(AnyControlEditorOpen(), !c.closes);
        EXPECT_EQ(editor->HasUnsavedEdits(), c.kept);
        // The one record is the child's, waiting from its close. A refused close must keep it
        // without adding the parent's, and No has to clear it.
        EXPECT_EQ(LControlEditDlg::GetPendingEdits().GetCount(), c.kept ? 1u : 0u);

        // Kept edits show the case's own texts, dropped ones the labels read before the editors
        // opened. The same pair is then expected in the description and in the running controls.
        const std::string mainShown = c.kept ? mainText : mainBefore;
        const std::string buttonShown = c.kept ? buttonText : buttonBefore;
        EXPECT_EQ(Label(MainControl()), mainShown);
        EXPECT_EQ(Label(control->GetDescriptor()), mainShown);
        EXPECT_EQ(Label(Sub(MainControl(), u"buttonApply")), buttonShown);
        EXPECT_EQ(Label(control->GetChild(u"buttonApply")->GetDescriptor()), buttonShown);
        // Written whether or not the edits were kept, so it shows both that kept edits would reach
        // the file and that dropped ones do not.
        const std::string saved = SavedDescription();
        EXPECT_EQ(Holds(saved, mainText), c.kept);
        EXPECT_EQ(Holds(saved, buttonText), c.kept);

        // Closed without saving: everything back as it was.
        answers = {7};
        // After the case No there is no editor left and this has nothing to do; after the other
        // two it closes the parent's editor with the answer No, so the next case starts from the
        // original labels.
        EXPECT_TRUE(CloseAllControlEditors());
        EXPECT_FALSE(LControlEditDlg::HasPendingEdits());
        EXPECT_EQ(Label(MainControl()), mainBefore);
        EXPECT_EQ(Label(Sub(MainControl(), u"buttonApply")), buttonBefore);
        running.root->SetRootControl(nullptr);
        Drain();
    }
}

// Undoing has to reach as far as editing did: the descriptor in the description, the running
// control's and a separate copy that the editor was never opened on.
TEST_F(ControlEditors, NoPutsEveryUseAndTheRunningControlBackAsTheEditorOpenedThem)
{
    Window running;
    const RCPtr<LControl> control = Run(running);
    ASSERT_TRUE(control);
    const auto label = [](const RCPtr<LControlDescriptor>& descriptor) { return Label(descriptor); };
    const std::string before = label(MainControl());
    // Made before the editor opens, with the original label. It is checked after the edit as well,
    // to show that the edit got there and No had something to undo.
    const RCPtr<LControlDescriptor> otherUse = MainControl()->Clone(WideString());

    const RCPtr<LControlEditDlg> editor = LControlEditDlg::OpenForControl(control);
    ASSERT_TRUE(editor);
    EditString(editor, u"LABEL", u"Dropped");
    ASSERT_EQ(label(MainControl()), "Dropped");
    ASSERT_EQ(label(control->GetDescriptor()), "Dropped");
    ASSERT_EQ(label(otherUse), "Dropped");

    answers = {7};
    EXPECT_TRUE(editor->EndDialog(0));
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_FALSE(AnyControlEditorOpen());
    EXPECT_EQ(label(MainControl()), before);
    EXPECT_EQ(label(control->GetDescriptor()), before);
    EXPECT_EQ(label(otherUse), before);
    EXPECT_FALSE(LControlEditDlg::HasPendingEdits());

    // The next editor finds nothing to save.
    Drain();
    // A second editor on the same control has to start without a mark and close without a
    // question.
    const RCPtr<LControlEditDlg> again = LControlEditDlg::OpenForControl(control);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->HasUnsavedEdits());
    questions.clear();
    EXPECT_TRUE(again->EndDialog(0));
    EXPECT_TRUE(questions.empty());
    running.root->SetRootControl(nullptr);
}

// The box shows where the skin is kept; a click on it stores nothing, and
// the box shows the skin's flag again.
TEST_F(ControlEditors, TheKeptInAFileOfItsOwnBoxShowsTheSkinsFlagAfterAClick)
{
    const RCPtr<LControlDescriptor> live = Sub(MainControl(), u"buttonApply");
    ASSERT_TRUE(live && live->GetSkin());
    // Run with the flag off and on, so a box that merely ended up in one fixed state would fail
    // one of the two.
    for (const bool external : {false, true}) {
        SCOPED_TRACE(external ? "kept in a file of its own" : "kept in the description");
        // Set before the editor opens, as the box takes its state from the editor's copy of the
        // skin.
        live->GetSkin()->SetStoredExternally(external);
        const RCPtr<LControlEditDlg> editor = LControlEditDlg::OpenForDescriptor(live, Default());
        ASSERT_TRUE(editor);
        auto* box = OnTab<LButton>(editor, u"looklist", u"buttonIsExternalFile");
        ASSERT_NE(box, nullptr);
        // A box of this kind changes its own state at a click, so the editor has to set it back,
        // and that is what the loop below checks.
        ASSERT_TRUE(box->IsAutoValueSet());
        EXPECT_EQ(box->IsOn(), external);
        // Two clicks, each checked on its own: after two changes of state the box would look right
        // again even if the editor had done nothing.
        for (int click = 0; click < 2; ++click) {
            // The click's notification reaches the editor at the idle pass.
            box->PerformLeftClick(LMouseButtonParam::Create(1, 0, 0, 0, 0, 0, 0));
            Drain();
            EXPECT_EQ(box->IsOn(), external) << "after click " << click + 1;
        }
        // Neither the working copy nor the live skin may have taken over the click, and the editor
        // may not count it as an edit.
        EXPECT_EQ(editor->GetWorkingDescriptor()->GetSkin()->IsStoredExternally(), external);
        EXPECT_EQ(live->GetSkin()->IsStoredExternally(), external);
        EXPECT_FALSE(editor->HasUnsavedEdits());
        EXPECT_TRUE(editor->EndDialog(0));
        EXPECT_TRUE(questions.empty());
    }
    // The skin belongs to the fixture's description, so the flag set by the last round is taken
    // back.
    live->GetSkin()->SetStoredExternally(false);
}

// Opens two editors, edits and closes them, and then expects the counts of registered objects to
// be what they were before.
TEST_F(ControlEditors, NothingOutlivesTheEditors)
{
    // Notifications still queued may hold references, so the queue is emptied before the counts
    // are taken.
    Drain();
    const RegistryCounts before;
    const std::uint32_t descriptors = LControlDescriptor::GetRegisteredCount();
    {
        const RCPtr<LControlEditDlg> main = LControlEditDlg::OpenForDescriptor(MainControl(), Default());
        ASSERT_TRUE(main);
        const RCPtr<LControlEditDlg> inner = main->OpenChildControlEditor(u"panelInner");
        ASSERT_TRUE(inner);
        EditString(inner, u"LABEL", u"Gone");
        Drain();
        answers = {7};
        // The handles main and inner are still held here and go at the end of the block, before
        // the counts are compared.
        EXPECT_TRUE(CloseAllControlEditors());
        Deliver(u"NID_APP_EDITS_EXPORTED");
    }
    // The windows stay in the list until the fixture goes, so their root controls have to be
    // released by hand for the dialogs to disappear.
    for (const std::unique_ptr<Window>& each : editorWindows)
        each->root->SetRootControl(nullptr);
    Drain();
    EXPECT_FALSE(AnyControlEditorOpen());
    EXPECT_EQ(RegistryCounts(), before);
    // The number of registered control descriptors is compared on its own, beside the other
    // registries.
    EXPECT_EQ(LControlDescriptor::GetRegisteredCount(), descriptors);
}

} // namespace
