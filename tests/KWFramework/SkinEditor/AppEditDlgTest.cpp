// The application editor without a display: its working copy, the unsaved
// mark and the title, the main menu's states and go-to-child entries, the
// save with its failures, the close prompt, and the application's open and
// exit requests.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/Application/ApplicationFolder.h"
#include "KWFramework/Application/ApplicationTestSupport.h"
#include "KWFramework/Application/LMenuActivationParam.h"
#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/Controls/LTabControl.h"
#include "KWFramework/SkinEditor/LControlEditDlg.h"
#include "KWFramework/SkinEditor/LAppSkinsPanel.h"
#include "KWFramework/SkinEditor/LAppChildrenPanel.h"
#include "KWFramework/SkinEditor/LAddEditAppSkinDlg.h"
#include "KWFramework/SkinEditor/LAddEditControlDlg.h"
#include "KWFramework/Controls/LCheckedComboBox.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LCheckedListBox.h"
#include "KWFramework/Controls/LCheckedListBoxItem.h"
#include "KWFramework/SkinEditor/LControlEditStringPropertyPanel.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Notification/LNotificationCenterManager.h"
#include "Platform/Window/EventLoop.h"
#include "Support/EditorDriver.h"
#include "Support/OtherUser.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace EditorTest;

// The scripted application (message boxes answered OK when no answer is
// queued, secondary windows in the test's fake window), whose leave to exit
// is the test's.
class AppEditorTestApp : public ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

    // The exit request asks this first, and a refusal leaves the editor untouched. One application
    // object can therefore refuse one request and grant the next when the test flips the flag
    // between them.
    bool CanExit() override { return exitAllowed; }

    // True from the start, so a test that does not set it runs with an application that agrees to
    // exit.
    bool exitAllowed = true;
};

// Every file below a folder with its bytes, for "nothing changed" checks.
std::map<std::string, std::string> AppEditorFolderSnapshot(const std::string& folder)
{
    namespace fs = std::filesystem;
    // Keys are paths relative to the folder and values are whole contents, so comparing two
    // snapshots with == finds a file added, removed, renamed or changed by a single byte. An empty
    // folder leaves no trace here, which is why the folder list below is taken beside it.
    std::map<std::string, std::string> files;
    std::error_code error;
    // The error-code forms report a problem instead of throwing. A folder that cannot be opened
    // gives the end iterator at once and so an empty map, and an error in the middle of the walk
    // ends the loop with what was read so far.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        // Read as raw bytes, because the callers compare contents exactly and a snapshot must not
        // depend on the text being valid JSON. One case even plants a file that holds only an
        // arbitrary text.
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream bytes;
        // An empty file inserts no characters, which sets the fail bit of this string stream. The
        // stream is made anew for each file, so that bit does not reach the next one, and str()
        // still gives the empty content.
        bytes << in.rdbuf();
        files[fs::relative(it->path(), folder).string()] = bytes.str();
    }
    return files;
}

// Every folder below a folder, for "no folder made" checks.
std::set<std::string> AppEditorFolderList(const std::string& folder)
{
    namespace fs = std::filesystem;
    // Relative paths in a sorted set, so two lists of the same root compare equal whatever order
    // the directory walk returned the entries in.
    std::set<std::string> folders;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // is_directory follows a symbolic link, so a link to a folder would count as a folder
        // without the second test. The walk itself does not descend through links by default, so
        // the list holds real folders and what lies in them.
        if (it->is_directory() && !it->is_symlink())
            folders.insert(fs::relative(it->path(), folder).string());
    }
    return folders;
}

// The editor opened on the fixture's description in a fake window, over an
// application object that records its message boxes.
class AppEditorDialog : public ScriptedAppTest<AppEditorTestApp> {
protected:
    AppEditorDialog() : ScriptedAppTest(ScriptedWindows::kDialog) {}

    void SetUp() override
    {
        ScriptedAppTest::SetUp();
        // The quit mark is reached through static functions of the event loop and outlives the
        // test object. It is cleared here and again after the base's teardown, so that a quit
        // asked for in one test cannot fail the IsQuitRequested checks of the next.
        Platform::EventLoop::ClearQuit();
    }
    void TearDown() override
    {
        // The open editor is found through a free function and not through the fixture, so one
        // left open would be what the next test's Open brings forward. It is closed while the
        // application object can still answer its prompt, and the queued 7 means No, so that
        // unsaved edits of the test are not written on the way out.
        if (const RCPtr<LAppEditDlg> open = GetOpenAppEditor()) {
            app->answers = {7};
            open->RequestClose();
        }
        // The log is registered with the main queue's distributor, which is not part of the
        // fixture. It is taken off there before its reference is dropped, so that later
        // notifications do not go to a finished test's log.
        if (exported)
            exported->UnregisterFromAllDistributors();
        exported = nullptr;
        ScriptedAppTest::TearDown();
        Platform::EventLoop::ClearQuit();
    }

    RCPtr<LAppEditDlg> OpenEditor()
    {
        // A failed open is recorded here but does not stop the test, because a fatal ASSERT cannot
        // be used in a function that returns a value. That is why the callers follow with
        // ASSERT_TRUE on the result before they use the editor.
        RCPtr<LAppEditDlg> editor = LAppEditDlg::Open();
        EXPECT_TRUE(editor);
        return editor;
    }
    // Listens for "NID_APP_EDITS_EXPORTED" on the main queue.
    void ListenForExports()
    {
        // The log hears what is delivered from here on. The tests therefore call this right before
        // the save whose announcement they check, after the renames and other edits that prepare
        // it.
        exported = RCPtr<ControlTestSupport::NotificationLog>(new ControlTestSupport::NotificationLog());
        exported->Listen(RCPtr<LNotificationDistributor>(GetMainNotificationQueue().Get()),
                         {u"NID_APP_EDITS_EXPORTED"});
    }
    // The queued notifications are delivered; the count of exports heard.
    std::size_t Exports()
    {
        // Notifications wait in the queue until they are dispatched, so a save's announcement
        // would count as 0 without this step. The count covers everything heard since
        // ListenForExports, not just what this call delivered.
        LNotificationCenterManager::GetInstance()->DispatchQueuedNotifications(false);
        // Without a log the answer is 0, the same as for a save that announced nothing. A test
        // that expects 0 must therefore have called ListenForExports first for the check to mean
        // something.
        return exported ? exported->Count("NID_APP_EDITS_EXPORTED") : 0;
    }
    // Gives the application a new name as the name box does when it loses
    // the focus.
    static LTextBox* NameBox(LAppEditDlg& editor)
    {
        // Null comes back when the panel is missing, when it has no such box, or when the box is
        // of another type, since dynamic_cast passes a null pointer through as null. Callers test
        // the result before they use it.
        const RCPtr<LControl>& panel = editor.GetChild(u"panelAppName");
        return panel ? dynamic_cast<LTextBox*>(panel->GetChild(u"textBox").Get()) : nullptr;
    }
    static void Rename(LAppEditDlg& editor, const char16_t* name)
    {
        // The ASSERT leaves this helper only, not the test that called it. The failure is still
        // recorded, and a caller that must stop there wraps the call in ASSERT_NO_FATAL_FAILURE.
        LTextBox* box = NameBox(editor);
        ASSERT_NE(box, nullptr);
        // The text put in the box is not yet the application's name. Validate is the step that
        // enters it: it gives the new name to the working copy, or restores the old one when the
        // text is empty.
        box->SetTextEx(name, false);
        box->Validate();
    }
    // Read from the window's services, so it shows what the window was really given and not what
    // the editor believes its title to be. It looks at the shared dialog window; a fixture that
    // puts the editor in another window reads that one through EditorTitle instead.
    std::string Title() const { return Utf8(dialogWindow->services.title); }

    // Null until ListenForExports is called, and null again after teardown.
    RCPtr<ControlTestSupport::NotificationLog> exported;
};

// --- The working copy --------------------------------------------------------------------------

TEST_F(AppEditorDialog, TheWorkingCopyHoldsItsOwnSkinsAndDescriptorsAndSharesTheStringTables)
{
    const RCPtr<LApplicationDescriptor>& source = factory->GetApplicationDescriptor();
    // The copy is later compared with this very object, both by address and by content, so a
    // fixture without a description must stop the test here.
    ASSERT_TRUE(source);
    // A skin the description names but could not read goes with the copy.
    source->mUnreadSkinFiles.push_back(UnreadSkinFile{WideString(u"Unread"), 1});
    const RCPtr<LApplicationDescriptor> copy = CopyApplicationDescriptor(source);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), source.Get());
    EXPECT_EQ(Utf8(copy->mName), Utf8(source->mName));
    EXPECT_EQ(copy->mLanguage, source->mLanguage);
    ASSERT_EQ(copy->mLocales.GetCount(), source->mLocales.GetCount());
    // Compared place by place, so the languages must come in the same order and not merely be the
    // same set. The count was asserted equal just before, which keeps the index valid in both
    // lists.
    for (std::uint32_t i = 0; i < copy->mLocales.GetCount(); ++i)
        EXPECT_EQ(copy->mLocales.GetAt(i), source->mLocales.GetAt(i));
    EXPECT_EQ(copy->mHeldItems.looks.size(), source->mHeldItems.looks.size());
    // Equality is asked from both sides, because a comparison that walks only its own members
    // could overlook something that only the other side holds.
    EXPECT_TRUE(copy->IsEqual(source.Get()));
    EXPECT_TRUE(source->IsEqual(copy.Get()));
    ASSERT_EQ(copy->mAppSkins.GetCount(), source->mAppSkins.GetCount());
    for (std::uint32_t i = 0; i < copy->mAppSkins.GetCount(); ++i) {
        const LAppSkin& a = *copy->mAppSkins.GetAt(i);
        const LAppSkin& b = *source->mAppSkins.GetAt(i);
        SCOPED_TRACE(Utf8(b.GetNameText()));
        // The skin objects must differ while their contents agree. If the copy held the source's
        // skin, an edit in the editor would change the source at once, and there would be nothing
        // to compare it with or go back to.
        EXPECT_NE(&a, &b);
        EXPECT_EQ(Utf8(a.GetNameText()), Utf8(b.GetNameText()));
        // A skin read from a file of its own keeps that file through a
        // rename of the copy.
        EXPECT_EQ(Utf8(a.GetSkinFileName()), Utf8(b.GetSkinFileName()));
        // The string tables are the exception: both sides point to the same table. A text edited
        // in the copy is therefore changed in the source too, and IsEqual cannot see it. The
        // editor keeps a separate mark for such edits, HasUnsavedStringEdits, for this reason.
        EXPECT_EQ(a.GetStringTable().Get(), b.GetStringTable().Get());
        // A skin may be without a font, and then there is nothing to compare. Where the source has
        // one, the copy must have an equal font in an object of its own.
        if (b.GetFont()) {
            ASSERT_TRUE(a.GetFont());
            EXPECT_NE(a.GetFont().Get(), b.GetFont().Get());
            EXPECT_TRUE(a.GetFont()->IsEqual(*b.GetFont()));
        }
        ASSERT_EQ(a.GetControlDescriptors().GetCount(), b.GetControlDescriptors().GetCount());
        for (std::uint32_t d = 0; d < a.GetControlDescriptors().GetCount(); ++d) {
            const LControlDescriptor& clone = *a.GetControlDescriptors().GetAt(d);
            const LControlDescriptor& original = *b.GetControlDescriptors().GetAt(d);
            // The top-level descriptors are clones as well, in the same order and under the same
            // instance names. Each one names the copy's skin as its owner, and its content still
            // compares equal to the original's.
            EXPECT_NE(&clone, &original);
            EXPECT_EQ(Utf8(clone.GetInstanceName()), Utf8(original.GetInstanceName()));
            EXPECT_EQ(Utf8(clone.GetOwnerSkinName()), Utf8(a.GetNameText()));
            EXPECT_TRUE(clone.IsEqual(&original));
        }
    }
    // The entry pushed onto the source before copying must arrive with its place, 1, as well as
    // its name, so that the copy still records where among the skins the unread one belongs.
    ASSERT_EQ(1u, copy->mUnreadSkinFiles.size());
    EXPECT_EQ("Unread", Utf8(copy->mUnreadSkinFiles[0].name));
    EXPECT_EQ(1u, copy->mUnreadSkinFiles[0].place);
    // A new font of the copy's skin is not the source's.
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    // Replacing the font on the copy shows that the two skins do not share the slot that holds it:
    // the source's first skin must go on pointing to its old font.
    copy->mAppSkins.GetAt(0)->SetFont(font);
    EXPECT_NE(source->mAppSkins.GetAt(0)->GetFont().Get(), font.Get());
    // A null source gives a null copy and no crash, so the result can be tested the same way
    // whether or not there was a description.
    EXPECT_FALSE(CopyApplicationDescriptor(nullptr));
}

// --- Opening ---------------------------------------------------------------------------------

TEST_F(AppEditorDialog, OpeningShowsTheCurrentSkinAndASecondOpenBringsTheSameEditorForward)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    // The count of windows made is what separates a second open that finds the editor from one
    // that builds another. It is compared with 1 again after the second Open at the end of the
    // test.
    EXPECT_EQ(app->windowsMade, 1);
    EXPECT_EQ(app->lastFrameFlags, std::uint32_t(kFrameOwnerless | kFrameSystemMenu | kFrameMinimizeBox));
    // The free function must give the very object that Open returned, since the exit request, the
    // teardown and the second Open all find the editor through it.
    EXPECT_EQ(GetOpenAppEditor().Get(), editor.Get());
    EXPECT_EQ(Title(), "Edit Application: Editor Fixture");
    EXPECT_FALSE(editor->IsUnsaved());
    EXPECT_FALSE(editor->IsActiveSkinShown()) << "set only by the skins list's own selection";
    LTextBox* box = NameBox(*editor);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Utf8(box->GetText()), "Editor Fixture");

    // The go-to-child sub-menu lists the current skin's top-level controls.
    const LAppSkin& current = *editor->GetDescription()->mAppSkins.GetAt(0);
    // One name for each top-level control of the skin, in the skin's order. The count is asserted
    // before the first name is read, so an empty list fails here and not on the access.
    ASSERT_EQ(editor->GetChildNames().GetCount(), current.GetControlDescriptors().GetCount());
    EXPECT_EQ(Utf8(editor->GetChildNames().GetAt(0)), "mainControl");
    auto* bar = TestSupport::FindControlAs<LMainMenu>(RCPtr<LControl>(editor.Get()), u"mainMenu");
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    // Menu 1 of the bar is the edit menu. The tests below reach its entries by position as well: 0
    // and 2 for the spreadsheets and 1 for the go-to-child sub-menu, so moving an entry means
    // changing those tests too.
    const RCPtr<LMenuDescriptor> edit = bar->GetItemAt(1);
    ASSERT_TRUE(edit);
    ASSERT_GE(edit->GetItemCount(), 3u);
    // In spite of its id, entry 0 is the one that opens the "Save Localization Spreadsheet"
    // dialog, as the test of the spreadsheet entries shows, and entry 2 opens the matching load
    // dialog.
    EXPECT_EQ(Utf8(edit->GetItem(0)->notificationId), "NID_MENU_GOTO_STRING_TABLE_EDITOR");
    EXPECT_EQ(Utf8(edit->GetItem(2)->notificationId), "NID_MENU_IMPORT_STRING_TABLES");
    const RCPtr<LMenuItemDescriptor>& children = edit->GetItem(1);
    // The entry that holds the sub-menu carries no notification of its own. Its children share one
    // id, NID_MENU_GOTO_CHILD, so the id alone does not tell which control was picked, and the
    // order and texts checked here have to agree with the child names.
    EXPECT_TRUE(children->notificationId.IsEmpty());
    ASSERT_EQ(children->GetItemCount(), editor->GetChildNames().GetCount());
    for (std::uint32_t i = 0; i < children->GetItemCount(); ++i) {
        EXPECT_EQ(Utf8(children->GetItem(i)->text), Utf8(editor->GetChildNames().GetAt(i)));
        EXPECT_EQ(Utf8(children->GetItem(i)->notificationId), "NID_MENU_GOTO_CHILD");
    }
    EXPECT_EQ(Utf8(bar->GetItemAt(0)->GetItem(0)->notificationId), "NID_MENU_FILE_EXPORT");

    // Again: the same editor, no second window.
    EXPECT_EQ(LAppEditDlg::Open().Get(), editor.Get());
    EXPECT_EQ(app->windowsMade, 1);
    EXPECT_TRUE(app->messages.empty());
}

// The editor's own window is described by a skin, so it can be missing. The test takes the window
// out of that skin and expects a null result, no registered editor, one message box that quotes
// the window's name, and a program that goes on running.
TEST_F(AppEditorDialog, AnEditorSkinWithoutTheWindowOpensNothingAndSaysWhichWindow)
{
    const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
    ASSERT_TRUE(skin);
    RCPtrArray<LControlDescriptor>& top = skin->GetControlDescriptors();
    // Walks from the last entry to the first, so that removing one does not shift an entry still
    // to be visited. The index is unsigned, and testing it before the decrement ends the loop
    // without wrapping: with three entries the body sees 2, 1 and 0.
    for (std::uint32_t i = top.GetCount(); i-- > 0;) {
        if (top.GetAt(i)->GetInstanceName() == u"dialogAppSkinEditor") {
            RCPtr<LControlDescriptor> removed;
            top.RemoveItem(i, removed);
        }
    }
    EXPECT_FALSE(LAppEditDlg::Open());
    EXPECT_FALSE(GetOpenAppEditor());
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_NE(app->messages[0].text.find("\"dialogAppSkinEditor\""), std::string::npos) << app->messages[0].text;
    // Failing to open a secondary window must not be taken as a failure of the whole program.
    EXPECT_FALSE(Platform::EventLoop::IsQuitRequested());
}

// --- Menu states ---------------------------------------------------------------------------

TEST_F(AppEditorDialog, MenuStatesFollowTheShownSkinsControls)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    // One question to the editor: the entry's id, the state it starts with and the state it must
    // end with. Where the two states differ, the editor must have set the value. Where they are
    // equal, the check is that it did not turn it the other way.
    struct Query {
        const char16_t* id;
        bool before;
        bool expected;
    };
    auto check = [&](std::initializer_list<Query> queries) {
        for (const Query& query : queries) {
            // A fresh state for each query, so that one entry's result cannot become the next
            // entry's starting point.
            MenuItemState state;
            state.enabled = query.before;
            EXPECT_EQ(editor->QueryMenuItemState(nullptr, 0, query.id, state), 0);
            EXPECT_EQ(state.enabled, query.expected) << Utf8(WideString(query.id)) << " from " << query.before;
        }
    };
    check({{u"NID_MENU_GOTO_STRING_TABLE_EDITOR", false, true},
           {u"NID_MENU_GOTO_CHILD", false, true},
           {u"NID_MENU_FILE_EXPORT", false, false},
           {u"NID_MENU_IMPORT_STRING_TABLES", true, true}});

    // A skin without top-level controls: the go-to-child entry is an empty,
    // disabled entry.
    const RCPtr<LAppSkin> empty =
        MakeAppSkin(AppSkinName(u"Empty"), nullptr, RCPtr<LStringTable>(new LStringTable(StringTableMap())), RCPtrArray<LControlDescriptor>());
    // Showing a skin rebuilds the list of child names and the sub-menu made from it, even for a
    // skin like this one that is not part of the description.
    editor->ShowAppSkin(empty);
    EXPECT_EQ(editor->GetChildNames().GetCount(), 0u);
    // The go-to-child entry now starts enabled and must come back disabled, the opposite of the
    // first round. The entry above it does not depend on the skin's controls and stays enabled.
    check({{u"NID_MENU_GOTO_STRING_TABLE_EDITOR", false, true}, {u"NID_MENU_GOTO_CHILD", true, false}});
    auto* bar = TestSupport::FindControlAs<LMainMenu>(RCPtr<LControl>(editor.Get()), u"mainMenu");
    ASSERT_NE(bar, nullptr);
    const RCPtr<LMenuItemDescriptor>& children = bar->GetItemAt(1)->GetItem(1);
    EXPECT_EQ(children->GetItemCount(), 0u);
    EXPECT_FALSE(children->enabled);
}

// --- Title and unsaved mark ----------------------------------------------------------------

TEST_F(AppEditorDialog, RenamingMarksTheTitleAndTheSavedNameTakesTheMarkAway)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    Rename(*editor, u"Renamed");
    EXPECT_EQ(Title(), "Edit Application: Renamed(*)");
    // Until the first edit the factory keeps its own description. From then on it holds the
    // editor's working copy, so that code which asks the factory sees the edit. It also means that
    // a refused edit has to be undone in the factory.
    EXPECT_EQ(factory->GetApplicationDescriptor().Get(), editor->GetDescription().Get())
        << "an edit hands the working copy to the factory";
    // Going back to the saved name removes the mark without a save. The unsaved state is therefore
    // found by comparing the working copy with the saved one, and is not a flag that the first
    // edit sets for good.
    Rename(*editor, u"Editor Fixture");
    EXPECT_EQ(Title(), "Edit Application: Editor Fixture");
    EXPECT_FALSE(editor->IsUnsaved());

    // An empty name is refused: the box shows the old name again.
    Rename(*editor, u"");
    LTextBox* box = NameBox(*editor);
    EXPECT_EQ(Utf8(box->GetText()), "Editor Fixture");
    EXPECT_EQ(Utf8(editor->GetDescription()->mName), "Editor Fixture");
    EXPECT_EQ(Title(), "Edit Application: Editor Fixture");
}

// Covers the kind of edit that the comparison with the saved copy misses. The mark must come from
// the string-edit flag, and a successful save must clear both the flag and the mark in the title.
TEST_F(AppEditorDialog, AStringTableEditCountsAsUnsavedUntilAGoodSave)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    auto* panel = TestSupport::FindControlAs<LControlEditStringPropertyPanel>(RCPtr<LControl>(editor.Get()),
                                                                              u"panelStringTable");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->GetStringTableShown());
    // Applied through the panel and not directly to the table, because the panel is what tells the
    // editor that a text was changed.
    EXPECT_EQ(panel->ApplyStringTableEntry(u"APP_TITLE", u"Retitled", u""), 0);
    EXPECT_TRUE(editor->HasUnsavedStringEdits());
    EXPECT_TRUE(editor->IsUnsaved()) << "the shared table hides the change from the comparison";
    EXPECT_EQ(Title(), "Edit Application: Editor Fixture(*)");

    ListenForExports();
    // The save returns 0, drops the string-edit flag and announces itself once. The flag has to be
    // dropped explicitly, since there is no difference between the two descriptions whose
    // disappearance could clear it.
    EXPECT_EQ(editor->SaveSkinFiles(), 0);
    EXPECT_FALSE(editor->HasUnsavedStringEdits());
    EXPECT_EQ(Title(), "Edit Application: Editor Fixture");
    EXPECT_EQ(Exports(), 1u);
    EXPECT_TRUE(app->messages.empty());
}

// The language list is part of the description, so switching a language off must count as an edit
// by itself, without any text being changed.
TEST_F(AppEditorDialog, UncheckingALanguageMarksTheTitle)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    auto* panel = TestSupport::FindControlAs<LControlEditStringPropertyPanel>(RCPtr<LControl>(editor.Get()),
                                                                              u"panelStringTable");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Title(), "Edit Application: Editor Fixture");

    // French's check box, clicked off.
    const RCPtr<LCheckedListBox> list = panel->GetLanguageCombo()->GetCheckedListBox();
    // Asserted before the click, because the test would prove nothing if French were unchecked to
    // begin with.
    ASSERT_TRUE(list->IsItemChecked(1));
    // An item's index in the list and the position of the control that shows it are two different
    // numbers. The call translates one into the other, and a negative result means that no control
    // shows the item.
    const std::int32_t position = list->GetItemControlIndex(1);
    ASSERT_GE(position, 0);
    const RCPtr<LCheckedListBoxItem> french = list->GetCheckedItemControl(position);
    ASSERT_TRUE(french);
    const RCPtr<LControl> box = french->GetChild(u"checkBox");
    ASSERT_TRUE(box);
    // Setting the box's value to 0 stands for the click. The list item's state must follow it, and
    // so must the description, which has two languages left afterwards.
    box->SetValue(0.0);
    ASSERT_FALSE(list->IsItemChecked(1));
    EXPECT_EQ(editor->GetDescription()->mLocales.GetCount(), 2u);
    EXPECT_TRUE(editor->IsUnsaved());
    EXPECT_EQ(Title(), "Edit Application: Editor Fixture(*)");
}

// The changed skin is not the one the editor shows, so the comparison behind the unsaved mark has
// to look beyond the visible skin.
TEST_F(AppEditorDialog, AFontOfAnotherSkinCountsAsUnsaved)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    RCPtr<LFontDescriptor> font;
    // The size is changed on a clone, which is then set on the skin. The difference is thus a new
    // font object with other content, the same way a font choice would arrive.
    editor->GetDescription()->mAppSkins.GetAt(1)->GetFont()->Clone(font);
    font->SetSize(font->GetSize() + 3);
    editor->GetDescription()->mAppSkins.GetAt(1)->SetFont(font);
    EXPECT_TRUE(editor->IsUnsaved());
    // Takes the present state as the saved one. The same font that counted as a change a moment
    // ago no longer does, although it was not changed back.
    editor->RefreshSavedCopy();
    EXPECT_FALSE(editor->IsUnsaved());
}

// --- Saving --------------------------------------------------------------------------------

TEST_F(AppEditorDialog, AGoodSaveWritesTheFilesAndTheGeneratedCodeAndAnnouncesIt)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    Rename(*editor, u"Saved Fixture");
    ListenForExports();
    EXPECT_EQ(editor->SaveSkinFiles(), 0);
    EXPECT_TRUE(app->messages.empty());
    EXPECT_EQ(Exports(), 1u);
    EXPECT_EQ(Title(), "Edit Application: Saved Fixture");
    namespace fs = std::filesystem;
    // One file of each kind that a save produces: the description, the class list, the two
    // generated headers and the editor's own skin file. The generated code and the class list are
    // not in the fixture, so finding them shows that this save made them.
    for (const char* written : {"AppSkins/Application.dsc", "AppSkins/Application.classes",
                                "GeneratedCode/StringTables.h", "GeneratedCode/ControlClassRegistrations.h",
                                "SharedComponents/Skins/Framework.Skinning.appskin"})
        EXPECT_TRUE(fs::is_regular_file(root->Path(written))) << written;

    // A fresh factory on the root reads the saved description.
    const RCPtr<LControlFactory> fresh = LControlFactory::Create(u"AppEditorReread");
    // The classes are registered before the description is loaded, the same order used for the
    // other factories made by hand here. The 9 is the language for which the texts are read as
    // English further down.
    RegisterStandardClasses(fresh);
    ASSERT_EQ(fresh->LoadApplicationDescriptor(SkinUtils::GetSkinFolder(), 9), S_OK);
    EXPECT_EQ(Utf8(fresh->GetApplicationDescriptor()->mName), "Saved Fixture");
    // Its skins and their top-level controls are those saved. (The
    // descriptions' own comparison asks for the very sub-control objects,
    // which a second reading makes anew.)
    const LApplicationDescriptor& reread = *fresh->GetApplicationDescriptor();
    const LApplicationDescriptor& saved = *editor->GetDescription();
    // The counts of skins and of controls are asserted before the loops use one index on both
    // sides. A shorter list must end the test and not be read past its end.
    ASSERT_EQ(reread.mAppSkins.GetCount(), saved.mAppSkins.GetCount());
    for (std::uint32_t i = 0; i < reread.mAppSkins.GetCount(); ++i) {
        EXPECT_EQ(Utf8(reread.mAppSkins.GetAt(i)->GetNameText()), Utf8(saved.mAppSkins.GetAt(i)->GetNameText()));
        const RCPtrArray<LControlDescriptor>& a = reread.mAppSkins.GetAt(i)->GetControlDescriptors();
        const RCPtrArray<LControlDescriptor>& b = saved.mAppSkins.GetAt(i)->GetControlDescriptors();
        ASSERT_EQ(a.GetCount(), b.GetCount());
        for (std::uint32_t d = 0; d < a.GetCount(); ++d)
            EXPECT_EQ(Utf8(a.GetAt(d)->GetIdentifier()->GetText()), Utf8(b.GetAt(d)->GetIdentifier()->GetText()));
    }
}

// The description and skins are written first and the class sources are generated afterwards, so a
// save can succeed in its first half and fail in its second. This test fixes what the editor does
// then.
TEST_F(AppEditorDialog, AGeneratorFailureAfterAGoodWriteIsToldAndTheDescriptionCountsAsSaved)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    Rename(*editor, u"Half Saved");
    // A file where the skeleton folder goes.
    std::ofstream(root->Path("AppSkins/SkeletonSources")) << "in the way";
    ListenForExports();
    // S_FALSE is a success code, unlike the E_FAIL of a save that wrote nothing. The two outcomes
    // differ in their effects as well: here the export is announced and the unsaved mark goes, and
    // the message says both what was saved and what was not.
    EXPECT_EQ(editor->SaveSkinFiles(), S_FALSE);
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_NE(app->messages[0].text.find("were saved"), std::string::npos) << app->messages[0].text;
    EXPECT_NE(app->messages[0].text.find("class sources"), std::string::npos) << app->messages[0].text;
    EXPECT_EQ(Exports(), 1u);
    EXPECT_FALSE(editor->IsUnsaved());
    EXPECT_EQ(Title(), "Edit Application: Half Saved");
}

// Whose file-system identity the thread that saves has.
enum class AppEditorSaver { Root, OtherUser };

struct AppEditorFailedSaveCase {
    // Also becomes part of the test's name through the suite's name function, so it has to be
    // unique among the cases and made of characters that a test name may hold.
    const char* name;
    // Makes the save fail; run once the editor is open.
    std::function<void(AppEditorDialog&, const EditorSkinRoot&)> spoil;
    // A part of the message that must appear in the box. It is searched for and not compared
    // whole, because the full text can contain the path of the temporary root.
    const char* reason;
    // Most of the cases leave this at its default and run the save as the user running the test.
    // The read-only case needs the other value, since file permissions do not stop root.
    AppEditorSaver saver = AppEditorSaver::Root;
};

class AppEditorFailedSave : public AppEditorDialog, public ::testing::WithParamInterface<AppEditorFailedSaveCase> {
public:
    // The factory is a protected member of the fixture, and the spoilers are lambdas outside the
    // class. They reach it through this accessor and the public method below.
    const RCPtr<LControlFactory>& Factory() const { return factory; }
    void UseFactoryWithoutSkinFolder()
    {
        // A factory made while no skin folder is set keeps none.
        SkinUtils::SetSkinFolderForTesting(WideString());
        // The skin folder is empty just while this factory is created and is set again right
        // after, so the rest of the test still works on the temporary root. The one thing that
        // lacks a folder is the factory.
        const RCPtr<LControlFactory> unrooted = LControlFactory::Create(u"AppEditorUnrooted");
        SkinUtils::SetSkinFolderForTesting(Wide(root->Path()));
        RegisterStandardClasses(unrooted);
        // The new factory takes over the description and the current skin, so that the editor
        // finds the same content as before and the missing folder is the one reason for the save
        // to fail.
        unrooted->SetApplicationDescriptor(factory->GetApplicationDescriptor());
        unrooted->SetCurrentSkinIndex(0);
        // The factory is held in three places: the fixture, the application and the global current
        // factory. All three are switched, since a save that went through one still holding the
        // old factory would find its folder and succeed.
        factory = unrooted;
        app->UseFactory(unrooted);
        SetCurrentControlFactory(unrooted);
    }
};

// A failed save says why, returns the failure, announces nothing, keeps the
// unsaved marks, and the close waiting on it is cancelled; no file is cut,
// no temporary file is left and no folder is made.
TEST_P(AppEditorFailedSave, IsToldAndChangesNothing)
{
    // Taking on another user's identity for file access needs root. Run by an ordinary user, the
    // case is skipped and not reported as a failure.
    if (GetParam().saver == AppEditorSaver::OtherUser && ::geteuid() != 0)
        GTEST_SKIP() << "only root can save with another user's file-system identity";
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    // Two unsaved edits of different kinds are made on purpose: the name, which the comparison
    // finds, and a text, which only the string-edit flag records. A failed save has to keep both
    // marks.
    Rename(*editor, u"Unsaved Fixture");
    auto* panel = TestSupport::FindControlAs<LControlEditStringPropertyPanel>(RCPtr<LControl>(editor.Get()),
                                                                              u"panelStringTable");
    ASSERT_NE(panel, nullptr);
    panel->ApplyStringTableEntry(u"APP_TITLE", u"Retitled", u"");
    // The spoiler runs before the snapshots, so the damage it does to the folder belongs to the
    // state that the save must leave unchanged.
    GetParam().spoil(*this, *root);
    const std::map<std::string, std::string> before = AppEditorFolderSnapshot(root->Path());
    const std::set<std::string> foldersBefore = AppEditorFolderList(root->Path());
    ListenForExports();

    // The other identity lasts as long as the object in this optional. It is taken after the first
    // snapshots and given up before the last ones, so both sets are read with the same rights.
    // Leaving the test early through an ASSERT gives it up as well.
    std::optional<TestSupport::OtherUserFileAccess> saver;
    if (GetParam().saver == AppEditorSaver::OtherUser) {
        saver.emplace();
        ASSERT_TRUE(saver->Taken());
    }
    EXPECT_EQ(editor->SaveSkinFiles(), E_FAIL);
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].caption, "Save Skin Files");
    EXPECT_NE(app->messages[0].text.find(GetParam().reason), std::string::npos) << app->messages[0].text;
    // The route a control editor uses ends in the same save and must report the same failure. The
    // message it may show is not counted, because the list is cleared before the next check.
    EXPECT_EQ(SaveFromControlEditor(), E_FAIL);
    EXPECT_EQ(Exports(), 0u);
    EXPECT_TRUE(editor->HasUnsavedStringEdits());
    EXPECT_TRUE(editor->IsUnsaved());
    EXPECT_EQ(Title(), "Edit Application: Unsaved Fixture(*)");

    // Yes at the close prompt saves, fails again and keeps the editor open.
    app->messages.clear();
    // One answer is queued, the 6 that means Yes to the close prompt. The box about the failed
    // save that follows finds the queue empty and gets the scripted application's plain OK, which
    // makes two messages in this order.
    app->answers = {6};
    EXPECT_FALSE(editor->RequestClose());
    ASSERT_EQ(app->messages.size(), 2u);
    EXPECT_EQ(app->messages[0].caption, "Save Changes");
    EXPECT_EQ(app->messages[1].caption, "Save Skin Files");
    // A close that was waiting for the save is called off when the save fails; otherwise the edits
    // would be lost with the editor.
    EXPECT_EQ(GetOpenAppEditor().Get(), editor.Get());
    EXPECT_EQ(Exports(), 0u);
    saver.reset();
    EXPECT_EQ(AppEditorFolderSnapshot(root->Path()), before);
    EXPECT_EQ(AppEditorFolderList(root->Path()), foldersBefore);
    // A good save creates this file and the fixture does not have it, so its absence shows that no
    // part of the generating step was reached.
    EXPECT_FALSE(std::filesystem::exists(root->Path("AppSkins/Application.classes")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppEditorFailedSave,
    ::testing::Values(
        AppEditorFailedSaveCase{"NoSkinFolder",
                       [](AppEditorDialog& test, const EditorSkinRoot&) {
                           // The spoilers are given the base fixture. The cast down is valid
                           // because these cases are instantiated for AppEditorFailedSave alone,
                           // so that is the object's real type.
                           static_cast<AppEditorFailedSave&>(test).UseFactoryWithoutSkinFolder();
                       },
                       "No skin folder is set"},
        AppEditorFailedSaveCase{"FileWhereSharedComponentsGoes",
                       [](AppEditorDialog&, const EditorSkinRoot& skinRoot) {
                           // The folder is replaced by a plain file of the same name. Making
                           // SharedComponents/Skins then fails with the system's "Not a
                           // directory", and the test expects that reason in the message.
                           std::filesystem::remove_all(skinRoot.Path("SharedComponents"));
                           std::ofstream(skinRoot.Path("SharedComponents")) << "not a folder";
                       },
                       "SharedComponents/Skins could not be made (Not a directory)."},
        // The string-id header, the last file of a save, cannot be put in
        // place: the description and the editor's skin file written before
        // it stay as they were.
        AppEditorFailedSaveCase{"HeaderCannotBeReplaced",
                       [](AppEditorDialog&, const EditorSkinRoot& skinRoot) {
                           // A folder now stands under the header's name, and it has something in
                           // it. A file cannot be put in the place of such a folder, so the save
                           // fails at its last file, after the others have been prepared.
                           std::filesystem::create_directories(skinRoot.Path("GeneratedCode/StringTables.h/held"));
                       },
                       "GeneratedCode/StringTables.h could not be written (Is a directory)."},
        // The description, in the middle of a save, cannot be replaced: the
        // editor's skin file (made to differ from what a save writes) that
        // comes before it stays as it was.
        AppEditorFailedSaveCase{"DescriptionCannotBeReplaced",
                       [](AppEditorDialog&, const EditorSkinRoot& skinRoot) {
                           // The added line break makes the skin file differ from the version a
                           // save writes. Without it, a save that wrongly left its own version in
                           // place would produce the same bytes, and the snapshots could not tell.
                           std::ofstream(skinRoot.Path(kEditorSkinInRoot), std::ios::app) << "\n";
                           std::filesystem::remove(skinRoot.Path("AppSkins/Application.dsc"));
                           std::filesystem::create_directories(skinRoot.Path("AppSkins/Application.dsc/held"));
                       },
                       "AppSkins/Application.dsc could not be written (Is a directory)."},
        // A saver that may not write in AppSkins (root may write anywhere):
        // the box names the description and the system's reason, and the
        // header's folder, GeneratedCode, which this fixture lacks, is not
        // made for a file the save never writes.
        AppEditorFailedSaveCase{"AppSkinsReadOnlyForTheSaver",
                       [](AppEditorDialog&, const EditorSkinRoot& skinRoot) {
                           // The whole root is handed to the other user first, so the one obstacle
                           // left is the mode 0555 on AppSkins, which lets its owner read and
                           // enter the folder but not create or replace files in it.
                           TestSupport::GiveToOtherUser(skinRoot.Path());
                           ASSERT_EQ(::chmod(skinRoot.Path("AppSkins").c_str(), 0555), 0);
                           ASSERT_FALSE(std::filesystem::exists(skinRoot.Path("GeneratedCode")));
                       },
                       "AppSkins/Application.dsc could not be written (Permission denied). Nothing was saved: "
                       "every file is as it was.",
                       AppEditorSaver::OtherUser},
        // A description larger than the loader reads, even without
        // indentation, is refused with the limit named.
        AppEditorFailedSaveCase{"LargerThanTheLoaderReads",
                       [](AppEditorDialog& test, const EditorSkinRoot&) {
                           // The rename made before the spoiler ran has already handed the
                           // editor's working copy to the factory. The table put into this
                           // description is therefore the one the save will try to write.
                           const RCPtr<LApplicationDescriptor> description =
                               static_cast<AppEditorFailedSave&>(test).Factory()->GetApplicationDescriptor();
                           StringTableMap entries;
                           // 17 * 1024 * 1024 is 17,825,792 characters of one byte each in UTF-8.
                           // The text alone exceeds the 16 MiB limit of 16,777,216 bytes, so
                           // writing the description without indentation cannot bring it below.
                           entries[WideString(u"HUGE")] = StringTableEntry(
                               WideString(), {{9u, WideString(std::u16string(17u * 1024u * 1024u, u'x'))}});
                           description->mAppSkins.GetAt(0)->SetStringTable(MakeStringTable(entries));
                       },
                       "16 MiB"}),
    [](const ::testing::TestParamInfo<AppEditorFailedSaveCase>& info) { return std::string(info.param.name); });

// A class name that climbs out of the folder never names a file outside
// the skin root.
TEST(AppEditorSaveConfinement, AClassRenamedUpwardsWritesNothingOutsideTheRoot)
{
    namespace fs = std::filesystem;
    // The skin root is placed one level below a temporary folder that contains nothing else. A
    // path that climbs out of the root with "../" then lands in a folder the test can list, and
    // not somewhere in the system's shared temporary directory.
    TempFolder outer;
    const std::string rootPath = outer.Path("root");
    const fs::path fixture(SourcePath(kFixtureSource));
    for (const char* folder : {"AppSkins", "Images"}) {
        fs::create_directories(fs::path(rootPath) / folder);
        fs::copy(fixture / folder, fs::path(rootPath) / folder, fs::copy_options::recursive);
    }
    fs::create_directories(rootPath + "/SharedComponents/Skins");
    fs::copy_file(SourcePath(kEditorSkinSource), rootPath + "/" + kEditorSkinInRoot);
    {
        // The block limits how long the root is in force and how long the factory lives. Both are
        // finished with before the outer folder is examined.
        const ScopedSkinRoot scoped(rootPath);
        const RCPtr<LControlFactory> factory = MakeEditorFactory();
        SetCurrentControlFactory(factory);
        const RCPtr<LApplicationDescriptor> copy = CopyApplicationDescriptor(factory->GetApplicationDescriptor());
        ASSERT_TRUE(copy);
        const RCPtr<LControlDescriptor> main = copy->mAppSkins.GetAt(0)->GetControlDescriptors().GetAt(0);
        // The setter accepts the name and returns 0, so the descriptor itself does not guard
        // against it. Keeping the files inside the root is left to the code that writes them, and
        // that is what this test exercises.
        ASSERT_EQ(main->SetClassName(u"../x"), 0);
        factory->SetApplicationDescriptor(copy);
        const SkinFilesSaveReport report = WriteSkinFilesAndSources(factory, copy);
        // The report is only attached to later failure messages. Whether the save was refused or
        // went through inside the root makes no difference here; the test asks solely where files
        // ended up.
        SCOPED_TRACE(Utf8(report.reason));
        // The global current factory is put back to none, because this test runs without the
        // fixture that would otherwise look after it.
        SetCurrentControlFactory(nullptr);
    }
    std::set<std::string> outside;
    // The direct entries of the outer folder are enough: a class file written as "../x" from the
    // root would show up here beside "root".
    for (const fs::directory_entry& entry : fs::directory_iterator(outer.Path()))
        outside.insert(entry.path().filename().string());
    EXPECT_EQ(outside, std::set<std::string>{"root"});
}

// --- Skins kept in files of their own --------------------------------------------------------

// The editor on the fixture in which the main panel's skin, Fixture.Main,
// is kept in a file of its own (the description keeps its copy too).
class AppEditorOwnFileSkin : public AppEditorDialog {
protected:
    // A file that does not exist reads as an empty string. A test that expects JSON from it then
    // fails in the parser, which throws on empty input.
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // A skin kept apart lives in a folder named after its control class, in a file named after the
    // skin: here class Framework.Panel and skin Fixture.Main.
    std::string SkinFile() const { return root->Path("AppSkins/Framework.Panel/Fixture.Main.skn"); }
    // The main panel's entry marked as kept in a file of its own, the file
    // written with that text, and the description read again.
    void KeepMainSkinInItsFile(const std::string& text)
    {
        const std::string path = root->Path("AppSkins/Application.dsc");
        // The description on disk is edited as JSON, so the test starts from what a loader would
        // really find and not from a flag set on an object in memory.
        nlohmann::json description = nlohmann::json::parse(ReadAll(path));
        for (nlohmann::json& entry : description["skins"][0]["subControls"]) {
            if (entry.value("name", "") == "mainControl")
                entry["storage"] = "external";
        }
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement. The factory made below can then read the complete description.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << description.dump(2);
        root->Folder().Write("AppSkins/Framework.Panel/Fixture.Main.skn", text);
        // This reads the root again, and it must come after both files are in place. The fixture,
        // the application and the global current factory are all switched to the result; an editor
        // opened on the old one would not know of the skin's own file.
        factory = MakeEditorFactory();
        app->UseFactory(factory);
        SetCurrentControlFactory(factory);
    }
    static RCPtr<LControlDescriptor> MainControl(const LApplicationDescriptor& description)
    {
        const RCPtrArray<LControlDescriptor>& top = description.mAppSkins.GetAt(0)->GetControlDescriptors();
        for (std::uint32_t i = 0; i < top.GetCount(); ++i) {
            // Null entries are passed over, and a skin without the control gives null. The
            // comparison is on the instance name within the first app skin.
            if (top.GetAt(i) && top.GetAt(i)->GetInstanceName() == u"mainControl")
                return top.GetAt(i);
        }
        return nullptr;
    }
    // The "storage" of the main panel's entry in the saved description.
    std::string SavedStorage() const
    {
        // An entry without the key counts as "internal", and "none" means that there is no entry
        // for mainControl at all. A failed comparison thus shows which of the two went wrong.
        const nlohmann::json saved = nlohmann::json::parse(ReadAll(root->Path("AppSkins/Application.dsc")));
        for (const nlohmann::json& entry : saved["skins"][0]["subControls"]) {
            if (entry.value("name", "") == "mainControl")
                return entry.value("storage", "internal");
        }
        return "none";
    }
};

// The editor's working copy of a top-level control keeps its skin where
// the skin is stored: a save leaves it in its file of its own.
TEST_F(AppEditorOwnFileSkin, ASaveKeepsATopLevelControlsSkinInItsFile)
{
    // The file's skin has an empty look list. The same empty list must be in the file after the
    // save, so the check further down shows that the file was kept as the place of the skin.
    KeepMainSkinInItsFile("{\n  \"lookList\": []\n}\n");
    ASSERT_TRUE(MainControl(*factory->GetApplicationDescriptor())->GetSkin()->IsStoredExternally());
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    // The mark must survive the copy into the editor. Were it lost there, the save would put the
    // skin back into the description.
    EXPECT_TRUE(MainControl(*editor->GetDescription())->GetSkin()->IsStoredExternally());
    Rename(*editor, u"Saved Fixture");
    EXPECT_EQ(editor->SaveSkinFiles(), 0);
    EXPECT_TRUE(app->messages.empty());
    EXPECT_EQ(SavedStorage(), "external");
    EXPECT_EQ(nlohmann::json::parse(ReadAll(SkinFile()))["lookList"], nlohmann::json::array());

    const RCPtr<LControlFactory> fresh = LControlFactory::Create(u"AppEditorReread");
    RegisterStandardClasses(fresh);
    ASSERT_EQ(fresh->LoadApplicationDescriptor(SkinUtils::GetSkinFolder(), 9), S_OK);
    // Reading everything again with a new factory closes the circle: what was written is still
    // taken as a skin with its own file.
    EXPECT_TRUE(MainControl(*fresh->GetApplicationDescriptor())->GetSkin()->IsStoredExternally());
}

// A save that writes an edited skin over its file that could not be read
// keeps that file beside the new one and tells the designer so, naming
// both; the next save keeps nothing aside and tells nothing.
TEST_F(AppEditorOwnFileSkin, AnUnreadableSkinFileKeptAsideIsTold)
{
    // The text stops inside the array, so it is no valid JSON. The same string is compared later
    // with the file kept aside, which must hold these bytes unchanged.
    const std::string cut = "{\n  \"lookList\": [\n";
    // Loading an unreadable skin may write complaints to the error stream. They are captured and
    // dropped to keep the test's output readable, and nothing is asserted about them.
    testing::internal::CaptureStderr();
    KeepMainSkinInItsFile(cut);
    testing::internal::GetCapturedStderr();
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    Rename(*editor, u"Saved Fixture");
    const RCPtr<LControlDescriptor> main = MainControl(*editor->GetDescription());
    ASSERT_TRUE(main);
    // This is the edit that gives the save a reason to write over the unreadable file. With the
    // looks removed, the new file has an empty look list, which is what the test parses out of it
    // below.
    main->GetSkin()->GetLooks()->RemoveAll();
    ListenForExports();

    testing::internal::CaptureStderr();
    EXPECT_EQ(editor->SaveSkinFiles(), 0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].caption, "Save Skin Files");
    EXPECT_EQ(app->messages[0].flags, 0x30u);
    EXPECT_EQ(app->messages[0].text, "The skin files were saved.\n\nThe control skin file " + SkinFile() +
                                         " could not be read; it was kept as " + SkinFile() + ".unreadable.");
    // The damaged content has moved to the name with ".unreadable" added, while the original name
    // now holds a file that parses. Nothing the designer had is lost by the save.
    EXPECT_EQ(ReadAll(SkinFile() + ".unreadable"), cut);
    EXPECT_EQ(nlohmann::json::parse(ReadAll(SkinFile()))["lookList"], nlohmann::json::array());
    EXPECT_EQ(Exports(), 1u);
    EXPECT_FALSE(editor->IsUnsaved());

    app->messages.clear();
    // By now the file can be read, so a second save has nothing to set aside. A further copy would
    // have taken the name ending in ".2".
    EXPECT_EQ(editor->SaveSkinFiles(), 0);
    EXPECT_TRUE(app->messages.empty()) << app->messages[0].text;
    EXPECT_FALSE(std::filesystem::exists(SkinFile() + ".unreadable.2"));
}

// A control editor does not save by itself; it goes through the open application editor. Without
// one the call returns E_FAIL and leaves the folder as it was, and with one the same call saves.
TEST_F(AppEditorDialog, SavingFromAControlEditorNeedsAnOpenApplicationEditor)
{
    EXPECT_EQ(SaveFromControlEditor(), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(root->Path("AppSkins/Application.classes")));
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(SaveFromControlEditor(), 0);
    EXPECT_TRUE(std::filesystem::exists(root->Path("AppSkins/Application.classes")));
}

// --- Closing -----------------------------------------------------------------------------

struct AppEditorCloseCase {
    const char* name;
    bool edited;
    // What the scripted application answers at its boxes, in order. As the case names show, 2 is
    // Cancel, 6 is Yes and 7 is No.
    std::deque<std::int32_t> answers;
    bool closes;
    bool prompts;
    // Judged by the class list file, which the fixture lacks and a good save creates.
    bool saves;
};

class AppEditorClose : public AppEditorDialog, public ::testing::WithParamInterface<AppEditorCloseCase> {};

// Runs the four combinations of unsaved state and answer. For example, an edited editor answered
// with 2 must ask, write nothing and stay registered as the open one, while the same editor
// answered with 6 must ask, write and be gone.
TEST_P(AppEditorClose, AsksOnlyWhenUnsavedAndDoesWhatTheAnswerSays)
{
    const AppEditorCloseCase& run = GetParam();
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    if (run.edited)
        Rename(*editor, u"Edited Fixture");
    app->answers = run.answers;
    EXPECT_EQ(editor->RequestClose(), run.closes);
    // An unedited editor must close without any box. Because this is checked first, reading the
    // first message below happens only in cases that expect one.
    EXPECT_EQ(!app->messages.empty(), run.prompts);
    if (run.prompts) {
        EXPECT_EQ(app->messages[0].text, "The Appplication Descriptor has unsaved changes. Would you like to save ?");
        EXPECT_EQ(app->messages[0].caption, "Save Changes");
        EXPECT_EQ(app->messages[0].flags, 3u);
    }
    EXPECT_EQ(std::filesystem::exists(root->Path("AppSkins/Application.classes")), run.saves);
    EXPECT_EQ(GetOpenAppEditor().Get(), run.closes ? nullptr : editor.Get());
    if (run.closes) {
        // The next open makes a new editor.
        dialogWindow->root->SetRootControl(nullptr);
        const RCPtr<LAppEditDlg> again = OpenEditor();
        // The old editor is still referenced by the test, so its address cannot have been reused
        // for the new one. That makes the comparison of the two pointers meaningful.
        EXPECT_NE(again.Get(), editor.Get());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AppEditorClose,
                         ::testing::Values(AppEditorCloseCase{"SavedClosesUnasked", false, {}, true, false, false},
                                           AppEditorCloseCase{"Cancel", true, {2}, false, true, false},
                                           AppEditorCloseCase{"No", true, {7}, true, true, false},
                                           AppEditorCloseCase{"Yes", true, {6}, true, true, true}),
                         [](const ::testing::TestParamInfo<AppEditorCloseCase>& info) { return std::string(info.param.name); });

// --- The application's requests ---------------------------------------------------------

TEST_F(AppEditorDialog, TheOpenRequestOpensTheEditorAndTheExitAsksItFirst)
{
    // The notification is handed straight to the application, without the queue, so its effect can
    // be checked on the next line and no dispatch is needed.
    auto deliver = [this](const char16_t* id) {
        app->ReceiveNotification(nullptr, ConstRCPtr<LNotification>(LNotification::Create(id, nullptr)));
    };
    deliver(u"NID_OPEN_APP_EDITOR_REQ");
    const RCPtr<LAppEditDlg> editor = GetOpenAppEditor();
    ASSERT_TRUE(editor);
    // The second request must end at the editor already open, with no second window made.
    deliver(u"NID_OPEN_APP_EDITOR_REQ");
    EXPECT_EQ(GetOpenAppEditor().Get(), editor.Get());
    EXPECT_EQ(app->windowsMade, 1);
    Rename(*editor, u"Edited Fixture");

    // An exit the application refuses asks the editor nothing.
    app->exitAllowed = false;
    deliver(u"NID_APP_EXIT_REQ");
    EXPECT_TRUE(app->messages.empty());
    EXPECT_FALSE(app->IsExiting());
    EXPECT_EQ(GetOpenAppEditor().Get(), editor.Get());

    // Cancel at the editor's prompt keeps the program running.
    app->exitAllowed = true;
    app->answers = {2};
    deliver(u"NID_APP_EXIT_REQ");
    // The messages are not cleared between the requests, so the count runs on: one prompt after
    // the Cancel here and two after the No below.
    EXPECT_EQ(app->messages.size(), 1u);
    EXPECT_FALSE(app->IsExiting());
    EXPECT_FALSE(Platform::EventLoop::IsQuitRequested());
    EXPECT_EQ(GetOpenAppEditor().Get(), editor.Get());

    // No: the editor closes and the application exits.
    app->answers = {7};
    deliver(u"NID_APP_EXIT_REQ");
    EXPECT_EQ(app->messages.size(), 2u);
    EXPECT_TRUE(app->IsExiting());
    EXPECT_FALSE(GetOpenAppEditor());
}

// A broken editor skin must not keep the application from loading. The problem is told when
// someone asks for the editor, and the message has to lead to the place in the file.
TEST_F(AppEditorDialog, ADamagedEditorSkinIsToldWhenTheEditorIsAskedFor)
{
    // The editor's skin file cut in half: the description loads without it.
    const std::string path = root->Path(kEditorSkinInRoot);
    std::string bytes;
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream read;
        read << file.rdbuf();
        bytes = read.str();
    }
    // Makes sure that there is enough content for half of it to be a file broken in the middle,
    // and not an almost empty one.
    ASSERT_GT(bytes.size(), 100u);
    {
        // The inner block closes the file before the new factory reads the root. Without it, part
        // of the text could still be in the stream's buffer.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << bytes.substr(0, bytes.size() / 2);
    }
    // Kept in a local variable, so that the fixture's own factory stays intact and can be put back
    // at the end.
    const RCPtr<LControlFactory> damaged = MakeEditorFactory();
    SetCurrentControlFactory(damaged);
    app->UseFactory(damaged);

    app->ReceiveNotification(nullptr, ConstRCPtr<LNotification>(LNotification::Create(u"NID_OPEN_APP_EDITOR_REQ", nullptr)));
    EXPECT_FALSE(GetOpenAppEditor());
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].caption, "Skin Editor");
    const std::string& text = app->messages[0].text;
    EXPECT_NE(text.find("SharedComponents/Skins/Framework.Skinning.appskin"), std::string::npos) << text;
    // The line and column depend on where the cut fell, so the test looks for the words around the
    // numbers and not for the numbers.
    EXPECT_NE(text.find("line "), std::string::npos) << text;
    EXPECT_NE(text.find(", column "), std::string::npos) << text;

    // The damaged factory belongs to this test alone. The good one is set again in both places, so
    // that the teardown works with the factory the fixture was set up with.
    SetCurrentControlFactory(factory);
    app->UseFactory(factory);
}

// --- Spreadsheets --------------------------------------------------------------------------

TEST_F(AppEditorDialog, SpreadsheetFailuresAreToldWithThePathAndChangeNothing)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    const std::string missingFolder = root->Path("no-such-folder/out.ts8");
    EXPECT_TRUE(Failed(editor->ExportSpreadsheet(Wide(missingFolder))));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].caption, "Save Localization Spreadsheet");
    EXPECT_NE(app->messages[0].text.find(missingFolder), std::string::npos) << app->messages[0].text;

    const std::string missingFile = root->Path("missing.txt");
    EXPECT_TRUE(Failed(editor->ImportSpreadsheet(Wide(missingFile))));
    ASSERT_EQ(app->messages.size(), 2u);
    EXPECT_EQ(app->messages[1].caption, "Load Localization Spreadsheet");
    EXPECT_NE(app->messages[1].text.find(missingFile), std::string::npos) << app->messages[1].text;
    // A failed import must not leave the import mark behind, or the next close would ask about a
    // change that does not exist.
    EXPECT_FALSE(editor->HasUnsavedImport());
    EXPECT_FALSE(editor->IsUnsaved());
}

// Feeds the editor a sheet of its own with two rows added that cannot be applied, each for another
// reason. The summary has to count both groups and explain each skipped row.
TEST_F(AppEditorDialog, AnImportSaysWhatItAppliedAndWhatItSkippedAndWhy)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    const std::string exported = root->Path("out.ts8");
    ASSERT_EQ(editor->ExportSpreadsheet(Wide(exported)), S_OK);
    std::string sheet;
    {
        std::ifstream file(exported, std::ios::binary);
        std::ostringstream read;
        read << file.rdbuf();
        sheet = read.str();
    }
    // Counts the line breaks and takes one off for the heading line. A sheet with a heading and
    // five rows, each ended by a line break, has six, which gives the five rows the summary must
    // report.
    const std::size_t rows = static_cast<std::size_t>(std::count(sheet.begin(), sheet.end(), '\n')) - 1;
    ASSERT_GT(rows, 0u);
    const std::string name = Utf8(editor->GetDescription()->mName);
    const std::string first = sheet.substr(sheet.find('\n') + 1);
    const std::string firstRow = first.substr(0, first.find('\n'));
    // The rest of the first row from its first tab on. Put behind another application's name, it
    // gives a row that is well formed and wrong in its first column only.
    const std::string afterName = firstRow.substr(firstRow.find('\t'));
    // A row for an id the table lacks, and one made under the application's
    // earlier name.
    std::string otherId = firstRow;
    // The three nested searches find the third tab, so this is the start of the fourth column,
    // where the text's id stands. For "App\ta\tb\tID\t" it points at the "I".
    const std::size_t idStart = otherId.find('\t', otherId.find('\t', otherId.find('\t') + 1) + 1) + 1;
    otherId.replace(idStart, otherId.find('\t', idStart) - idStart, "NO_SUCH_STRING");
    {
        std::ofstream file(root->Path("in.txt"), std::ios::binary | std::ios::trunc);
        // The untouched rows come first, then the unknown id, then the row of the other
        // application. Everything exported is applied unchanged and exactly two rows are left
        // over.
        file << sheet << otherId << "\n" << "Former Name" << afterName << "\n";
    }
    app->messages.clear();
    ASSERT_EQ(editor->ImportSpreadsheet(Wide(root->Path("in.txt"))), S_OK);
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].caption, "Load Localization Spreadsheet");
    const std::string& text = app->messages[0].text;
    // Searching backwards from position 0 can match at the very start only, so this tests for a
    // prefix: the counts must open the message.
    EXPECT_EQ(text.rfind(std::to_string(rows) + " rows were applied. 2 rows were skipped:", 0), 0u) << text;
    EXPECT_NE(text.find("\"NO_SUCH_STRING\": the string table has no entry of that id"), std::string::npos) << text;
    EXPECT_NE(text.find("it was made for the application \"Former Name\""), std::string::npos) << text;
    EXPECT_NE(text.find("The sheet was made for the application \"Former Name\"; this one is \"" + name + "\"."),
              std::string::npos)
        << text;
    EXPECT_TRUE(editor->HasUnsavedImport());

    // A sheet of another application alone applies nothing and says so.
    {
        std::ofstream file(root->Path("other.txt"), std::ios::binary | std::ios::trunc);
        // The heading line is kept with its line break, followed by the single foreign row. The
        // summary must then speak of 0 rows applied and use the singular for the one skipped.
        file << sheet.substr(0, sheet.find('\n') + 1) << "Former Name" << afterName << "\n";
    }
    app->messages.clear();
    ASSERT_EQ(editor->ImportSpreadsheet(Wide(root->Path("other.txt"))), S_OK);
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].text.rfind("0 rows were applied. 1 row was skipped:", 0), 0u) << app->messages[0].text;
}

// The dialogs remember where the last spreadsheet went. After an export into the sheets folder,
// the import has to start there and offer the file type that the export writes.
TEST_F(AppEditorDialog, TheImportDialogOffersExportedSheetsInTheFolderOfTheLastExport)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    TestSupport::FakeFileDialogs dialogs;
    auto* bar = TestSupport::FindControlAs<LMainMenu>(RCPtr<LControl>(editor.Get()), u"mainMenu");
    ASSERT_NE(bar, nullptr);
    const RCPtr<LMenuDescriptor> edit = bar->GetItemAt(1);
    ASSERT_TRUE(edit);
    std::filesystem::create_directories(root->Path("sheets"));
    ASSERT_EQ(editor->ExportSpreadsheet(Wide(root->Path("sheets/out.ts8"))), S_OK);
    // Queued before the menu entry is used, because the dialog is answered while it runs. This
    // answer, an empty path with status 1, is that of a cancelled dialog, so no import follows and
    // just the arguments matter.
    dialogs.Answer("", 1);
    // Sends what a click on the menu entry would send. The parameter carries the menu and the
    // entry's position in it, 2, which has to agree with the id of the notification.
    dialogWindow->root->Notify(ConstRCPtr<LNotification>(LNotification::Create(
        u"NID_MENU_IMPORT_STRING_TABLES",
        RCPtr<LRefCountedObject>(LMenuActivationParam::Create(edit, 2).Get()))));
    const std::string arguments = dialogs.Arguments();
    // The folder is given with a closing slash and no file name after it, so that the dialog opens
    // inside the folder.
    EXPECT_NE(arguments.find("--filename=" + root->Path("sheets") + "/"), std::string::npos) << arguments;
    EXPECT_NE(arguments.find("*.ts8 *.txt"), std::string::npos) << arguments;
}

// The counterpart with no export before it: both dialogs start in the documents folder. The title
// in the arguments shows which of the two dialogs each entry opened.
TEST_F(AppEditorDialog, TheSpreadsheetMenuEntriesAskForAFileInTheDocumentsFolder)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    TestSupport::FakeFileDialogs dialogs;
    auto* bar = TestSupport::FindControlAs<LMainMenu>(RCPtr<LControl>(editor.Get()), u"mainMenu");
    ASSERT_NE(bar, nullptr);
    const RCPtr<LMenuDescriptor> edit = bar->GetItemAt(1);
    ASSERT_TRUE(edit);
    const std::string documents = Utf8(GetApplicationFolder(4));
    struct Entry {
        std::uint32_t index;
        const char16_t* id;
        const char* title;
    };
    // The position in each row must be that of the entry with that id in the edit menu, since both
    // go into the notification.
    for (const Entry& entry : {Entry{0, u"NID_MENU_GOTO_STRING_TABLE_EDITOR", "Save Localization Spreadsheet"},
                               Entry{2, u"NID_MENU_IMPORT_STRING_TABLES", "Load Localization Spreadsheet"}}) {
        dialogs.Answer("", 1);
        dialogWindow->root->Notify(ConstRCPtr<LNotification>(LNotification::Create(
            entry.id, RCPtr<LRefCountedObject>(LMenuActivationParam::Create(edit, static_cast<std::int32_t>(entry.index)).Get()))));
        const std::string arguments = dialogs.Arguments();
        EXPECT_NE(arguments.find(entry.title), std::string::npos) << arguments;
        EXPECT_NE(arguments.find(documents), std::string::npos) << arguments;
    }
    // A cancelled dialog changes nothing and says nothing.
    EXPECT_TRUE(app->messages.empty());
    EXPECT_FALSE(editor->IsUnsaved());
}

// --- No at the close puts the edits back -------------------------------------------------

// The editor in a window of its own, the small dialogs it opens in the
// dialog window, and each control editor in a window of its own, whose
// questions are answered from a queue (No when it is empty).
class AppEditorRefused : public AppEditorDialog {
protected:
    void SetUp() override
    {
        AppEditorDialog::SetUp();
        // Windows are given out by the name of their description. The entry sends the application
        // editor to a window of its own, so the small dialogs it opens do not replace it in the
        // dialog window.
        app->namedWindows[u"dialogAppSkinEditor"] = &editorWindow;
        ControlEditorServices services;
        services.createWindow = [this]() -> RCPtr<LRootWindow> {
            // The windows are held by pointer, so their addresses stay the same when the vector
            // grows. The reference taken in the next line and the root windows already given out
            // depend on that.
            controlWindows.push_back(std::make_unique<ControlTestSupport::Window>());
            ControlTestSupport::Window& made = *controlWindows.back();
            MakeRootControlIn(made, *factory, EditorSkinDescriptor(*factory, u"dialogControlEditor"));
            return made.root;
        };
        // Replaces the message box of the control editors. The question's text is recorded for the
        // tests, and the queue gives the answers in order. With an empty queue the answer is No,
        // so a close in the teardown cannot write anything.
        services.ask = [this](const WideString& text, const WideString&, std::uint32_t) {
            questions.push_back(Utf8(text));
            if (controlAnswers.empty())
                return kAnswerNo;
            const std::int32_t answer = controlAnswers.front();
            controlAnswers.pop_front();
            return answer;
        };
        SetControlEditorServices(services);
    }
    void TearDown() override
    {
        // Answers a test queued and did not use would otherwise be given to the questions of this
        // teardown, and a leftover Yes would save.
        controlAnswers.clear();
        // The control editors go first, while the application editor they save through is still
        // open. After them the application editor is closed, then the windows release their
        // controls, and the default services come back last.
        CloseAllControlEditors();
        if (const RCPtr<LAppEditDlg> open = GetOpenAppEditor()) {
            app->answers = {kAnswerNo};
            open->RequestClose();
        }
        Drain();
        for (const std::unique_ptr<ControlTestSupport::Window>& each : controlWindows)
            each->root->SetRootControl(nullptr);
        editorWindow.root->SetRootControl(nullptr);
        Drain();
        // The services hold lambdas that refer to this fixture. They are replaced before the
        // object goes away, so that a control editor opened by a later test cannot call into it.
        SetControlEditorServices(ControlEditorServices());
        app->namedWindows.clear();
        AppEditorDialog::TearDown();
    }

    // The application's idle pass: what the main queue holds is delivered.
    static void Drain()
    {
        // Delivering one notification may queue another, so a single round is not enough. The loop
        // ends when a round reports nothing more, and after eight rounds in any case, so
        // notifications that keep causing each other cannot hang the test.
        for (int i = 0; i < 8 && GetMainNotificationQueue()->DispatchQueuedNotifications(false); ++i) {
        }
    }
    // The window's close asks, and is answered No; the closed editor's
    // window lets it go.
    void CloseAnsweringNo(const RCPtr<LAppEditDlg>& editor)
    {
        // Older messages are dropped first, so that the count of one below speaks of this close
        // alone. Each caller must have something unsaved, since an editor without changes would
        // not ask and the helper would fail.
        app->messages.clear();
        app->answers = {kAnswerNo};
        EXPECT_TRUE(editor->RequestClose());
        ASSERT_EQ(app->messages.size(), 1u) << "the close asked nothing";
        EXPECT_EQ(app->messages[0].caption, "Save Changes");
        EXPECT_FALSE(GetOpenAppEditor());
        // Released after the close, so the same window can take the next editor. The queue is
        // emptied as well, so that nothing sent by the old editor reaches the new one.
        editorWindow.root->SetRootControl(nullptr);
        Drain();
    }
    // The title of the editor's own window. In this fixture the dialog window, which Title reads,
    // belongs to the small dialogs.
    std::string EditorTitle() const { return Utf8(editorWindow.services.title); }
    std::string DescriptionFile() const
    {
        // Read from disk on each call, so a value taken before a step can be compared with one
        // taken after it.
        std::ifstream in(root->Path("AppSkins/Application.dsc"), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    template <class T>
    static T* Part(const RCPtr<LAppEditDlg>& editor, const char16_t* name)
    {
        return TestSupport::FindControlAs<T>(RCPtr<LControl>(editor.Get()), name);
    }
    static std::vector<std::string> SkinNames(const LApplicationDescriptor& description)
    {
        // Names in the description's order, so comparing two lists also finds skins that merely
        // changed places.
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < description.mAppSkins.GetCount(); ++i)
            names.push_back(Utf8(description.mAppSkins.GetAt(i)->GetNameText()));
        return names;
    }
    static std::vector<std::string> ControlNames(const LAppSkin& skin)
    {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < skin.GetControlDescriptors().GetCount(); ++i)
            names.push_back(Utf8(skin.GetControlDescriptors().GetAt(i)->GetInstanceName()));
        return names;
    }

    ControlTestSupport::Window editorWindow;
    std::vector<std::unique_ptr<ControlTestSupport::Window>> controlWindows;
    std::vector<std::string> questions;
    std::deque<std::int32_t> controlAnswers;

public:
    static void ChooseRow(const RCPtr<LMultiColumnListBox>& list, std::int32_t row)
    {
        // The selection is made in the list's first column, with rows counted from 0. It goes
        // through the list box itself, so the panels react as they do to a user's choice.
        list->GetColumn(0)->SetSelection(row, -1, true);
    }
    // The skin dialog's next run: the name and the suffixes typed, then OK.
    void AnswerSkinDialog(const char16_t* name, const char16_t* suffixes)
    {
        // This only stores the script. It runs when the next such dialog opens, so a test calls it
        // first and then clicks the button that opens the dialog.
        ScriptDialog<LAddEditAppSkinDlg>([name, suffixes](LAddEditAppSkinDlg& dialog) {
            auto* nameBox = dynamic_cast<LTextBox*>(dialog.GetChild(u"textBoxSkinName").Get());
            auto* suffixBox = dynamic_cast<LTextBox*>(dialog.GetChild(u"textBoxSkinSuffixes").Get());
            ASSERT_TRUE(nameBox && suffixBox);
            // The dialog may show the values of the skin being edited. Both boxes are emptied
            // first; otherwise the typed text would join what is already there.
            nameBox->SetText(WideString(u""));
            suffixBox->SetText(WideString(u""));
            TypeText(*nameBox, name);
            TypeText(*suffixBox, suffixes);
            ClickChild(dialog, u"buttonOK");
        });
    }
    static LAppSkinsPanel* Skins(const RCPtr<LAppEditDlg>& editor) { return Part<LAppSkinsPanel>(editor, u"panelSkins"); }
    static LAppChildrenPanel* Children(const RCPtr<LAppEditDlg>& editor)
    {
        return Part<LAppChildrenPanel>(editor, u"panelAppChildren");
    }
    // The sheet the editor exports, with the texts changed, imported.
    void ImportChangedTexts(const RCPtr<LAppEditDlg>& editor)
    {
        // An ASSERT inside a helper ends just that helper. The wrapper turns such a failure into a
        // stop here as well, so that no import is tried with a sheet that was not written.
        ASSERT_NO_FATAL_FAILURE(WriteChangedSheet(editor));
        ImportChangedSheet(editor);
    }
    // The sheet the editor exports now, with the texts changed, written
    // for a later import.
    void WriteChangedSheet(const RCPtr<LAppEditDlg>& editor)
    {
        const std::string exported = root->Path("out.ts8");
        ASSERT_EQ(editor->ExportSpreadsheet(Wide(exported)), S_OK);
        std::ifstream in(exported, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        std::string sheet = read.str();
        // The tabs and quotes are part of the search, so a whole cell has to match: "Title" does
        // not match inside "Imported Title". Only the first occurrence of each text is replaced.
        // The other app skins may keep the old title, which is why the checks ask whether some
        // title is the imported one.
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"\t\"Fixture\"\t", "\t\"Imported\"\t"},
                                       {"\t\"Title\"\t", "\t\"Imported Title\"\t"}}) {
            const std::size_t at = sheet.find(from);
            // A text that is not in the sheet fails the test. A silent miss would give an import
            // without changes and checks that prove nothing.
            ASSERT_NE(at, std::string::npos) << from;
            sheet.replace(at, from.size(), to);
        }
        std::ofstream(root->Path("in.txt"), std::ios::binary | std::ios::trunc) << sheet;
        // The export is no longer needed, and left in the root it would show up in the folder
        // snapshots as a change.
        std::filesystem::remove(exported);
    }
    void ImportChangedSheet(const RCPtr<LAppEditDlg>& editor)
    {
        ASSERT_EQ(editor->ImportSpreadsheet(Wide(root->Path("in.txt"))), S_OK);
        // The tests that follow are about unsaved imported texts, so an import that changed
        // nothing is stopped here.
        ASSERT_TRUE(editor->HasUnsavedImport());
        // The sheets are no part of what a save leaves.
        std::filesystem::remove(root->Path("in.txt"));
    }
};

// A name typed and not entered, then the window's close and No: the file
// is untouched, the factory's description has the saved name again, and
// the editor opened again shows it unmarked and saves it.
TEST_F(AppEditorRefused, NoAfterATypedNameLeavesTheSavedNameToTheNextEditorAndItsSave)
{
    RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    const std::string before = DescriptionFile();
    LTextBox* box = NameBox(*editor);
    ASSERT_NE(box, nullptr);
    // The box has the focus and takes typed characters, but it is not validated. The text is
    // therefore in the box and not yet in the description, as when a user types and goes straight
    // to the window's close button.
    box->SetFocus(true);
    box->SetTextEx(u"", false);
    TypeText(*box, u"Typed App");
    ASSERT_EQ(Utf8(editor->GetDescription()->mName), "Editor Fixture") << "the typed name is not entered yet";
    // The helper asserts that the close asks about unsaved changes. The typed name must therefore
    // be entered as part of the close, before the editor decides whether to ask; otherwise it
    // would close without a word.
    CloseAnsweringNo(editor);
    EXPECT_EQ(DescriptionFile(), before);
    EXPECT_EQ(Utf8(factory->GetApplicationDescriptor()->mName), "Editor Fixture");
    editor = nullptr;

    const RCPtr<LAppEditDlg> again = OpenEditor();
    ASSERT_TRUE(again);
    EXPECT_NE(again.Get(), editor.Get());
    EXPECT_EQ(EditorTitle(), "Edit Application: Editor Fixture");
    EXPECT_FALSE(again->IsUnsaved());
    EXPECT_EQ(Utf8(NameBox(*again)->GetText()), "Editor Fixture");
    // The saved file is the last place where the refused name could come back, so the reopened
    // editor writes the description and the name is read from the file.
    ASSERT_EQ(again->SaveSkinFiles(), 0);
    const nlohmann::json written = nlohmann::json::parse(DescriptionFile());
    EXPECT_EQ(written.value("name", ""), "Editor Fixture");
}

// After the No, a control editor's edit saved at its close is the only
// change the file takes.
TEST_F(AppEditorRefused, AfterNoAControlEditorsYesSavesOnlyItsOwnEdit)
{
    RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    // This edit is made to be refused. The control editor opened later must neither see it nor
    // save it.
    Rename(*editor, u"Typed App");
    CloseAnsweringNo(editor);
    editor = OpenEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LControlEditDlg> control = editor->OpenControlEditor(u"mainControl", false);
    ASSERT_TRUE(control);
    auto* tabs = dynamic_cast<LTabControl*>(control->GetChild(u"tabControl").Get());
    ASSERT_NE(tabs, nullptr);
    // The string panel is reached through the page of the class tab here, while other tests search
    // for it by name in the whole editor.
    const RCPtr<LControl> page = tabs->GetPage(WideString(u"class"));
    ASSERT_TRUE(page);
    auto* strings = dynamic_cast<LControlEditStringPropertyPanel*>(page->GetChild(u"strings").Get());
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->ApplyStringTableEntry(u"LABEL", u"Only this control", u""), S_OK);
    // Edits travel between the editors through the main queue. The control editor's state is asked
    // for only after the queue is empty.
    Drain();
    ASSERT_TRUE(control->HasUnsavedEdits());

    controlAnswers = {kAnswerYes};
    EXPECT_TRUE(control->EndDialog(0));
    Drain();
    ASSERT_EQ(questions.size(), 1u);
    // The question names the control by its path: ROOT for a top-level control, then the app skin,
    // then the control's own name.
    EXPECT_NE(questions[0].find("ROOT|Default|mainControl"), std::string::npos) << questions[0];
    const std::string file = DescriptionFile();
    EXPECT_NE(file.find("Only this control"), std::string::npos);
    EXPECT_EQ(file.find("Typed App"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(file).value("name", ""), "Editor Fixture");
    // The control editor saved through the application editor, which must take the written state
    // as its own saved copy and not regard the control's edit as unsaved.
    EXPECT_FALSE(editor->IsUnsaved());
}

// A control editor's value saved before the application editor's No stays:
// the No puts back what the save wrote.
TEST_F(AppEditorRefused, NoKeepsAValueAControlEditorSaved)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LControlEditDlg> control = editor->OpenControlEditor(u"mainControl", false);
    ASSERT_TRUE(control);
    auto* strings = TestSupport::FindControlAs<LControlEditStringPropertyPanel>(RCPtr<LControl>(control.Get()),
                                                                                u"strings");
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->ApplyStringTableEntry(u"LABEL", u"Saved by the control", u""), S_OK);
    Drain();
    // This save makes the label part of the saved state. The rename that follows is then the one
    // thing the No has to undo.
    ASSERT_EQ(SaveFromControlEditor(), 0);
    Drain();
    Rename(*editor, u"Typed App");
    // The control editor's own question comes first and finds nothing new.
    CloseAnsweringNo(editor);
    // The control editor was still open when the application editor closed, but its edit had
    // already been saved, so it had no reason to ask.
    EXPECT_TRUE(questions.empty());
    const RCPtr<LControlDescriptor> main = FixtureMainControl(*factory);
    ASSERT_TRUE(main && main->GetStringTable());
    WideString label;
    // Looked up in the description that the factory holds after the No. The label must be the
    // saved one and the name the old one: the No goes back to the last save and not to the state
    // at opening.
    EXPECT_TRUE(main->GetStringTable()->GetString(u"LABEL", label));
    EXPECT_EQ(Utf8(label), "Saved by the control");
    EXPECT_EQ(Utf8(factory->GetApplicationDescriptor()->mName), "Editor Fixture");
}

// A control editor with an unsaved edit when the application editor
// closes asks first; No there and No at the application editor's question
// drop both edits, and the file stays as it was.
TEST_F(AppEditorRefused, NoAtBothQuestionsDropsTheControlsEditAndTheApplications)
{
    RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    const std::string before = DescriptionFile();
    const RCPtr<LControlEditDlg> control = editor->OpenControlEditor(u"mainControl", false);
    ASSERT_TRUE(control);
    auto* strings = TestSupport::FindControlAs<LControlEditStringPropertyPanel>(RCPtr<LControl>(control.Get()),
                                                                                u"strings");
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->ApplyStringTableEntry(u"LABEL", u"Dropped by the control", u""), S_OK);
    Drain();
    Rename(*editor, u"Typed App");
    // The two questions are answered from separate queues and recorded in separate lists. This No
    // is for the control editor, and the helper supplies the No for the application editor and
    // counts that message alone.
    controlAnswers = {kAnswerNo};
    CloseAnsweringNo(editor);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("ROOT|Default|mainControl"), std::string::npos) << questions[0];
    EXPECT_FALSE(AnyControlEditorOpen());
    EXPECT_EQ(DescriptionFile(), before);
    EXPECT_EQ(Utf8(factory->GetApplicationDescriptor()->mName), "Editor Fixture");
    const RCPtr<LControlDescriptor> main = FixtureMainControl(*factory);
    ASSERT_TRUE(main);
    WideString label;
    // The control may have no string table at all once its edit is gone. The label then stays
    // empty, which passes just as the old text does; only the dropped text is wrong.
    if (main->GetStringTable())
        main->GetStringTable()->GetString(u"LABEL", label);
    EXPECT_NE(Utf8(label), "Dropped by the control");

    editor = OpenEditor();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->IsUnsaved());
    // A save by the new editor shows that neither refused text is still held somewhere and written
    // later.
    ASSERT_EQ(editor->SaveSkinFiles(), 0);
    const std::string saved = DescriptionFile();
    EXPECT_EQ(saved.find("Dropped by the control"), std::string::npos);
    EXPECT_EQ(saved.find("Typed App"), std::string::npos);
}

// Each edit through the editor's panels, then No: the description, the
// current skin and the next save are those of the save before the edit.
using AppEditorStep = std::function<void(AppEditorRefused&, const RCPtr<LAppEditDlg>&)>;
struct AppEditorRefusedEdit {
    const char* name;
    // Run after the state to return to has been saved. It must leave the editor with an unsaved
    // change, which the test asserts right after it.
    AppEditorStep edit;
    // Before the save that the No goes back to; none when empty.
    AppEditorStep prepare;
};

// The using declaration makes the protected application object public, because the cases are
// lambdas outside the class and have to queue answers for its message boxes.
class AppEditorRefusedEdits : public AppEditorRefused,
                              public ::testing::WithParamInterface<AppEditorRefusedEdit> {
public:
    using AppEditorRefused::app;
};

// The path is the same for each kind of edit: prepare, save, edit, close with No. Then the
// description, the current skin, the files, the panels of a new editor and its save are compared
// with the state right after the first save.
TEST_P(AppEditorRefusedEdits, PutsBackTheDescriptionAsLastSaved)
{
    RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    if (GetParam().prepare)
        GetParam().prepare(*this, editor);
    // Saving before the snapshot puts the files into the form the editor writes. Otherwise the
    // last comparison, after another save, would find differences in layout that have nothing to
    // do with the refused edit.
    ASSERT_EQ(editor->SaveSkinFiles(), 0);
    const std::map<std::string, std::string> saved = AppEditorFolderSnapshot(root->Path());
    const std::vector<std::string> skins = SkinNames(*factory->GetApplicationDescriptor());
    const std::vector<std::string> controls = ControlNames(*factory->GetApplicationDescriptor()->mAppSkins.GetAt(0));
    const std::int32_t current = app->GetCurrentSkinIndex();

    GetParam().edit(*this, editor);
    ASSERT_TRUE(editor->IsUnsaved()) << "the edit took";
    // The edit itself may have applied skins to the running windows. The record is emptied so that
    // it shows what the No applied.
    app->skinsApplied.clear();
    CloseAnsweringNo(editor);
    editor = nullptr;

    // Fetched after the close, because the No puts another description into the factory. A
    // reference taken before would still show the edited one.
    const LApplicationDescriptor& restored = *factory->GetApplicationDescriptor();
    EXPECT_EQ(SkinNames(restored), skins);
    EXPECT_EQ(ControlNames(*restored.mAppSkins.GetAt(0)), controls);
    WideString title;
    EXPECT_TRUE(restored.mAppSkins.GetAt(0)->GetStringTable()->GetString(u"APP_TITLE", title));
    EXPECT_EQ(Utf8(title), "Fixture");
    // The running windows take the restored skin that is current.
    EXPECT_EQ(app->GetCurrentSkinIndex(), current);
    // Exactly one application of the skin that was current at the save. Without it the running
    // windows would go on showing the refused edit, and more than one would mean needless
    // rebuilding.
    EXPECT_EQ(app->skinsApplied, (std::vector<std::int32_t>{current}));
    EXPECT_TRUE(AppEditorFolderSnapshot(root->Path()) == saved) << "No wrote nothing";

    const RCPtr<LAppEditDlg> again = OpenEditor();
    ASSERT_TRUE(again);
    EXPECT_EQ(EditorTitle(), "Edit Application: Editor Fixture");
    // Column 0 of the skins list and column 1 of the children list hold the names. Reading them
    // from the lists shows that the new editor displays the restored state and does not merely
    // hold it.
    EXPECT_EQ(ColumnTexts(*Skins(again)->GetList(), 0).size(), skins.size());
    EXPECT_EQ(ColumnTexts(*Children(again)->GetList(), 1), controls);
    ASSERT_EQ(again->SaveSkinFiles(), 0);
    EXPECT_TRUE(AppEditorFolderSnapshot(root->Path()) == saved) << "the next save wrote what No refused";
}

INSTANTIATE_TEST_SUITE_P(
    Edits, AppEditorRefusedEdits,
    ::testing::Values(
        AppEditorRefusedEdit{"SkinRenamedInTheSkinDialog",
                             [](AppEditorRefused& base, const RCPtr<LAppEditDlg>& editor) {
                                 auto& test = static_cast<AppEditorRefusedEdits&>(base);
                                 LAppSkinsPanel* skins = AppEditorRefusedEdits::Skins(editor);
                                 ASSERT_NE(skins, nullptr);
                                 // Row 1 is a skin other than the current one, which is needed
                                 // here because the editor does not allow the current skin to be
                                 // renamed.
                                 AppEditorRefusedEdits::ChooseRow(skins->GetList(), 1);
                                 test.AnswerSkinDialog(u"Renamed", u"Big.Dark");
                                 ClickChild(*skins, u"buttonEditSkin");
                                 ASSERT_EQ(Utf8(editor->GetDescription()->mAppSkins.GetAt(1)->GetName().name),
                                           "Renamed");
                             },
                             {}},
        AppEditorRefusedEdit{"SkinAddedInTheSkinDialog",
                             [](AppEditorRefused& base, const RCPtr<LAppEditDlg>& editor) {
                                 auto& test = static_cast<AppEditorRefusedEdits&>(base);
                                 LAppSkinsPanel* skins = AppEditorRefusedEdits::Skins(editor);
                                 ASSERT_NE(skins, nullptr);
                                 AppEditorRefusedEdits::ChooseRow(skins->GetList(), 1);
                                 test.AnswerSkinDialog(u"Added", u"");
                                 ClickChild(*skins, u"buttonAddSkin");
                             },
                             {}},
        AppEditorRefusedEdit{"SkinBeforeTheCurrentOneRemoved",
                             [](AppEditorRefused& base, const RCPtr<LAppEditDlg>& editor) {
                                 auto& test = static_cast<AppEditorRefusedEdits&>(base);
                                 LAppSkinsPanel* skins = AppEditorRefusedEdits::Skins(editor);
                                 ASSERT_NE(skins, nullptr);
                                 // The preparation made the second skin current, index 1. Removing
                                 // the first one shifts it to index 0, and the No has to bring
                                 // back both the removed skin and the index 1.
                                 AppEditorRefusedEdits::ChooseRow(skins->GetList(), 0);
                                 // Queued before the click, because removing a skin asks for
                                 // confirmation, and that question has to be answered Yes for the
                                 // edit to take place.
                                 test.app->answers = {kAnswerYes};
                                 ClickChild(*skins, u"buttonRemoveSkin");
                                 ASSERT_EQ(test.app->GetCurrentSkinIndex(), 0) << "the current skin moved up";
                             },
                             // The second skin is the current one.
                             [](AppEditorRefused&, const RCPtr<LAppEditDlg>& editor) {
                                 LAppSkinsPanel* skins = AppEditorRefusedEdits::Skins(editor);
                                 ASSERT_NE(skins, nullptr);
                                 AppEditorRefusedEdits::ChooseRow(skins->GetList(), 1);
                                 // Loading the selected skin makes it the application's current
                                 // one. This is done before the save, so it belongs to the state
                                 // that the No restores.
                                 ClickChild(*skins, u"buttonLoadSelectedSkin");
                             }},
        AppEditorRefusedEdit{"ControlRemovedInTheChildrenPanel",
                             [](AppEditorRefused& base, const RCPtr<LAppEditDlg>& editor) {
                                 auto& test = static_cast<AppEditorRefusedEdits&>(base);
                                 LAppChildrenPanel* children = AppEditorRefusedEdits::Children(editor);
                                 ASSERT_NE(children, nullptr);
                                 // Row 1 is a control after the first, so mainControl stays. The
                                 // comparison of the control names finds the removed one back in
                                 // its old place.
                                 AppEditorRefusedEdits::ChooseRow(children->GetList(), 1);
                                 test.app->answers = {kAnswerYes};
                                 ClickChild(*children, u"buttonRemoveChild");
                             },
                             {}},
        AppEditorRefusedEdit{"SpreadsheetImported",
                             [](AppEditorRefused& base, const RCPtr<LAppEditDlg>& editor) {
                                 static_cast<AppEditorRefusedEdits&>(base).ImportChangedTexts(editor);
                             },
                             {}},
        AppEditorRefusedEdit{"AppSkinTextEdited",
                             [](AppEditorRefused&, const RCPtr<LAppEditDlg>& editor) {
                                 auto* panel = TestSupport::FindControlAs<LControlEditStringPropertyPanel>(
                                     RCPtr<LControl>(editor.Get()), u"panelStringTable");
                                 ASSERT_NE(panel, nullptr);
                                 // A text edit changes a table that the working copy and the
                                 // source share. For the No to undo it, the old text must have
                                 // been kept apart from both; going back to the source description
                                 // alone would not do.
                                 ASSERT_EQ(panel->ApplyStringTableEntry(u"APP_TITLE", u"Retitled", u""), 0);
                             },
                             {}}),
    [](const ::testing::TestParamInfo<AppEditorRefusedEdit>& info) { return std::string(info.param.name); });

// --- Texts imported beside control editors --------------------------------------------------

// The main control running in a window of its own beside the editors, and
// what the description, the running control and the file hold of the texts
// the sheet changes (APP_TITLE, labelTitle's LABEL) and of labelTitle's X.
class AppEditorImportBeside : public AppEditorRefused {
protected:
    void TearDown() override
    {
        // The running control is released before the base closes the editors and their windows.
        running.root->SetRootControl(nullptr);
        AppEditorRefused::TearDown();
    }
    RCPtr<LControl> Run()
    {
        RCPtr<LControl> control;
        // Built from the descriptor the factory holds at this moment. Later edits reach the
        // running control just through what the editors send, and comparing it with the
        // description shows whether they did.
        factory->CreateRootControl(control, FixtureMainControl(*factory), running.root);
        running.root->SetRootControl(control);
        return control;
    }
    static std::string English(const RCPtr<LStringTable>& table, const char16_t* id)
    {
        WideString text;
        // A missing table or an unknown id leaves the text empty, so a comparison fails with a
        // readable value and does not crash.
        if (table)
            table->GetString(WideString(id), text);
        return Utf8(text);
    }
    RCPtr<LControlDescriptor> LiveTitle() const
    {
        const RCPtr<LControlDescriptor> main = FixtureMainControl(*factory);
        // labelTitle is not a top-level control but a child within mainControl's skin. The index
        // is -1 when the control, its skin or the child is missing, and the result is then null.
        const std::int32_t at = main && main->GetSkin() ? main->GetSkin()->FindSubControl(WideString(u"labelTitle")) : -1;
        return at < 0 ? nullptr : main->GetSkin()->GetSubControls()->GetAt(static_cast<std::uint32_t>(at));
    }
    // Empty when labelTitle cannot be found, so the callers need no test of their own.
    std::string LiveLabel() const { return LiveTitle() ? English(LiveTitle()->GetStringTable(), u"LABEL") : ""; }
    std::string ShownLabel() const
    {
        // This asks the control that is running in the window, where LiveLabel asks the
        // description. A text that arrived in one of them and not in the other shows up as a
        // difference between the two.
        const RCPtr<LControl> main = running.root->GetRootControl();
        const RCPtr<LControl> label = main ? main->GetChild(u"labelTitle") : RCPtr<LControl>();
        return label && label->GetDescriptor() ? English(label->GetDescriptor()->GetStringTable(), u"LABEL") : "";
    }
    // Every app skin's APP_TITLE.
    std::vector<std::string> AppTitles() const
    {
        std::vector<std::string> titles;
        const RCPtrArray<LAppSkin>& skins = factory->GetApplicationDescriptor()->mAppSkins;
        for (std::uint32_t i = 0; i < skins.GetCount(); ++i)
            titles.push_back(English(skins.GetAt(i)->GetStringTable(), u"APP_TITLE"));
        return titles;
    }
    // The file's English texts of labelTitle's LABEL and of every APP_TITLE,
    // and labelTitle's X positions.
    struct Saved {
        std::vector<std::string> labels;
        std::vector<std::string> titles;
        std::vector<double> x;
    };
    Saved SavedTexts() const
    {
        Saved saved;
        // Parsing is told not to throw. A damaged file gives a discarded value in which the walk
        // finds nothing, and the comparisons then fail on empty lists.
        const nlohmann::json file = nlohmann::json::parse(DescriptionFile(), nullptr, false);
        // Collects the texts of one id from one table, taking the entries whose language id is 9,
        // and appends them. Several tables can add to the same list that way.
        const auto english = [](const nlohmann::json& table, const std::string& id, std::vector<std::string>& into) {
            for (const nlohmann::json& entry : table)
                if (entry.value("id", "") == id)
                    for (const nlohmann::json& text : entry["strings"])
                        if (text.value("lcid", 0) == 9)
                            into.push_back(text.value("text", ""));
        };
        // Walks the whole file with a stack of its own instead of recursion, because string tables
        // occur at several depths. The last value pushed is visited first, so the order found is
        // not the file's order; the callers expect a single value or ask whether a text is
        // present.
        std::vector<const nlohmann::json*> walk{&file};
        while (!walk.empty()) {
            // The reference is to the JSON value and not to the stack's slot, so it stays valid
            // when the slot is popped in the next line.
            const nlohmann::json& at = *walk.back();
            walk.pop_back();
            if (at.is_object() && at.contains("stringTable")) {
                english(at["stringTable"], "APP_TITLE", saved.titles);
                if (at.value("name", "") == "labelTitle") {
                    english(at["stringTable"], "LABEL", saved.labels);
                    // Collected beside the label, so the two lists have one entry for each
                    // labelTitle that has a table. A position that the file does not give reads as
                    // -1 and cannot be mistaken for a real one in these tests.
                    saved.x.push_back(at["layout"]["xPlacement"]["position"].value("absOffset", -1.0));
                }
            }
            if (at.is_structured())
                for (const nlohmann::json& each : at)
                    walk.push_back(&each);
        }
        return saved;
    }
    static bool Holds(const std::vector<std::string>& texts, const char* text)
    {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    ControlTestSupport::Window running;

public:
    // The children panel's Edit of mainControl, with the dialog's skin and
    // name set as given (null keeps what it shows).
    static void EditMainControl(AppEditorImportBeside& test, const RCPtr<LAppEditDlg>& editor, const char16_t* skin,
                                const char16_t* name)
    {
        LAppChildrenPanel* children = Children(editor);
        ASSERT_NE(children, nullptr);
        // The row is found by name, because the order of the controls is not something these tests
        // should depend on.
        const std::vector<std::string> names = ColumnTexts(*children->GetList(), 1);
        const auto row = std::find(names.begin(), names.end(), "mainControl");
        ASSERT_NE(row, names.end());
        ChooseRow(children->GetList(), static_cast<std::int32_t>(row - names.begin()));
        // The script is stored here and runs when the click at the end opens the dialog. A null
        // skin or name leaves that field as the dialog filled it, so one call can change just one
        // of the two.
        test.ScriptDialog<LAddEditControlDlg>([skin, name](LAddEditControlDlg& dialog) {
            if (skin != nullptr) {
                ASSERT_EQ(dialog.SelectSkin(WideString(skin)), 0);
            }
            if (name != nullptr) {
                auto* box = dynamic_cast<LTextBox*>(dialog.GetChild(u"textBoxControlName").Get());
                ASSERT_NE(box, nullptr);
                box->SetText(WideString(u""));
                TypeText(*box, name);
            }
            ClickChild(dialog, u"buttonOK");
        });
        ClickChild(*children, u"buttonEditChild");
    }
};

// labelTitle's editor open before the import, an X entered in it after,
// then its question answered: Yes saves the X with every imported text; No
// takes back the X alone, and the application editor's Yes saves the
// imported texts.
struct ImportedBeforeAnEdit {
    const char* name;
    std::int32_t controlAnswer;
    // 41 is the value entered in the test and 10 is the fixture's own position, so the number
    // tells whether the control's edit was saved or taken back.
    double savedX;
};
class AppEditorImportBeforeAnEdit : public AppEditorImportBeside,
                                    public ::testing::WithParamInterface<ImportedBeforeAnEdit> {};

TEST_P(AppEditorImportBeforeAnEdit, TheControlEditorKeepsTheImportedTextsWhateverItsCloseAnswers)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LControl> main = Run();
    ASSERT_TRUE(main);
    // Opened before the import, so this editor has a working copy with the old text in it. The
    // danger the test covers is that its next edit writes that old text back.
    const RCPtr<LControlEditDlg> title = LControlEditDlg::OpenForControl(main->GetChild(u"labelTitle"));
    ASSERT_TRUE(title);
    ASSERT_NO_FATAL_FAILURE(ImportChangedTexts(editor));
    Drain();
    EXPECT_FALSE(title->HasUnsavedEdits()) << "an import alone is no edit of the control's";
    // The import has to reach the working copy of an editor already open, and without marking the
    // control as edited.
    EXPECT_EQ(English(title->GetWorkingDescriptor()->GetStringTable(), u"LABEL"), "Imported Title");

    ASSERT_NO_FATAL_FAILURE(EnterXPosition(title, 41));
    Drain();
    EXPECT_EQ(LiveLabel(), "Imported Title") << "the edit wrote back the text it opened with";
    EXPECT_EQ(ShownLabel(), "Imported Title");
    ASSERT_TRUE(title->HasUnsavedEdits());

    controlAnswers = {GetParam().controlAnswer};
    EXPECT_TRUE(title->EndDialog(0));
    Drain();
    ASSERT_EQ(questions.size(), 1u);
    if (GetParam().controlAnswer == kAnswerNo) {
        EXPECT_EQ(LiveLabel(), "Imported Title") << "No took back the import";
        EXPECT_EQ(ShownLabel(), "Imported Title");
        // The control editor's No saved nothing, so the imported texts are still unsaved in the
        // application editor. Its own question is answered Yes, and that save must write them with
        // the old X.
        app->answers = {kAnswerYes};
        EXPECT_TRUE(editor->RequestClose());
    }
    EXPECT_EQ(LiveLabel(), "Imported Title");
    EXPECT_EQ(ShownLabel(), "Imported Title");
    EXPECT_TRUE(Holds(AppTitles(), "Imported"));
    EXPECT_EQ(LiveTitle()->GetLayout()->x.position.absOffset, GetParam().savedX);
    // Read from the file, where there must be exactly one label, the imported one, and one
    // position. With Yes the position is 41, with No it is 10.
    const Saved saved = SavedTexts();
    EXPECT_EQ(saved.labels, (std::vector<std::string>{"Imported Title"}));
    EXPECT_TRUE(Holds(saved.titles, "Imported"));
    EXPECT_EQ(saved.x, (std::vector<double>{GetParam().savedX}));
}

INSTANTIATE_TEST_SUITE_P(Answers, AppEditorImportBeforeAnEdit,
                         ::testing::Values(ImportedBeforeAnEdit{"Yes", kAnswerYes, 41.0},
                                           ImportedBeforeAnEdit{"NoThenTheApplicationEditorsYes", kAnswerNo, 10.0}),
                         [](const ::testing::TestParamInfo<ImportedBeforeAnEdit>& info) {
                             return std::string(info.param.name);
                         });

// labelTitle's editor closed with an X while mainControl's stays open, so
// that the X is pending; then the import, and No at mainControl's close:
// the X goes, the imported texts stay, and the application editor's Yes
// saves them.
TEST_F(AppEditorImportBeside, APendingEditsNoKeepsTextsImportedAfterItsEditorClosed)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LControl> main = Run();
    ASSERT_TRUE(main);
    const RCPtr<LControlEditDlg> parent = LControlEditDlg::OpenForControl(main);
    ASSERT_TRUE(parent);
    const RCPtr<LControlEditDlg> title = parent->OpenChildControlEditor(u"labelTitle");
    ASSERT_TRUE(title);
    ASSERT_NO_FATAL_FAILURE(EnterXPosition(title, 41));
    Drain();
    // While the parent's editor is open, the child's editor closes without a question. Its X is
    // not saved and not dropped but kept as a pending edit.
    EXPECT_TRUE(title->EndDialog(0));
    Drain();
    ASSERT_TRUE(questions.empty());
    ASSERT_EQ(LControlEditDlg::GetPendingEdits().GetCount(), 1u);
    // The import comes when labelTitle no longer has an editor that could take up the new text.
    // What the pending edit remembers for a later No still has the old one.
    ASSERT_NO_FATAL_FAILURE(ImportChangedTexts(editor));

    controlAnswers = {kAnswerNo};
    // The last control editor to close asks about the pending edit too. The No must take back the
    // X and leave the text that arrived in the meantime.
    EXPECT_TRUE(parent->EndDialog(0));
    Drain();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(LiveLabel(), "Imported Title");
    EXPECT_EQ(ShownLabel(), "Imported Title");
    EXPECT_EQ(LiveTitle()->GetLayout()->x.position.absOffset, 10.0);
    // The imported texts are still the application editor's unsaved change, and its Yes writes
    // them.
    app->answers = {kAnswerYes};
    EXPECT_TRUE(editor->RequestClose());
    const Saved saved = SavedTexts();
    EXPECT_EQ(saved.labels, (std::vector<std::string>{"Imported Title"}));
    EXPECT_TRUE(Holds(saved.titles, "Imported"));
    EXPECT_EQ(saved.x, (std::vector<double>{10.0}));
}

// The import, then labelTitle's editor (opened from mainControl's or on its
// own), an X or a LABEL entered there and refused with No (or nothing
// entered), then No at the application editor's close: every imported text is gone from the
// description, the running control and the next save, and the editor
// opened again is unmarked. Each edit and No of the control editor gave
// labelTitle a table of its own.
enum class TitleEdit { none, x, label };
struct RefusedAfterAnImport {
    const char* name;
    // Chooses how labelTitle's editor is opened: from mainControl's editor, which stays open
    // beside it, or directly on the running control.
    bool fromParent;
    TitleEdit edit;
};
class AppEditorNoAfterAnImport : public AppEditorImportBeside,
                                 public ::testing::WithParamInterface<RefusedAfterAnImport> {};

TEST_P(AppEditorNoAfterAnImport, TakesBackEveryImportedTextWhateverTableTheControlHolds)
{
    RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    // No save has been made at this point, so this is the fixture's own file. The No must leave it
    // unchanged byte for byte.
    const std::string before = DescriptionFile();
    const RCPtr<LControl> main = Run();
    ASSERT_TRUE(main);
    ASSERT_NO_FATAL_FAILURE(ImportChangedTexts(editor));
    RCPtr<LControlEditDlg> parent;
    RCPtr<LControlEditDlg> title;
    if (GetParam().fromParent) {
        parent = LControlEditDlg::OpenForControl(main);
        ASSERT_TRUE(parent);
        title = parent->OpenChildControlEditor(u"labelTitle");
    } else {
        title = LControlEditDlg::OpenForControl(main->GetChild(u"labelTitle"));
    }
    ASSERT_TRUE(title);
    // An edited text and an edited position take different ways into the control's descriptor.
    // Both are tried, because each may leave labelTitle with a string table that is not the one
    // the import changed.
    if (GetParam().edit == TitleEdit::label) {
        auto* strings =
            TestSupport::FindControlAs<LControlEditStringPropertyPanel>(RCPtr<LControl>(title.Get()), u"strings");
        ASSERT_NE(strings, nullptr);
        ASSERT_EQ(strings->ApplyStringTableEntry(u"LABEL", u"Edited Title", u""), S_OK);
    } else if (GetParam().edit == TitleEdit::x) {
        ASSERT_NO_FATAL_FAILURE(EnterXPosition(title, 41));
    }
    Drain();
    ASSERT_EQ(title->HasUnsavedEdits(), GetParam().edit != TitleEdit::none);
    // Queued for whichever close asks: labelTitle's own when it was opened directly, or the
    // closing of the control editors by the application editor when the parent is open too.
    controlAnswers = {kAnswerNo};
    if (!GetParam().fromParent) {
        EXPECT_TRUE(title->EndDialog(0));
        Drain();
        EXPECT_EQ(LiveLabel(), "Imported Title") << "the control editor's No keeps the import";
    }
    // The import is refused here. The application editor has to find the imported text in the
    // table that labelTitle holds now and put the old one back there.
    CloseAnsweringNo(editor);
    editor = nullptr;
    // One question when something was entered and none otherwise, in both ways of opening. An
    // import must not make a control editor ask.
    EXPECT_EQ(questions.size(), GetParam().edit == TitleEdit::none ? 0u : 1u);
    EXPECT_FALSE(AnyControlEditorOpen());

    EXPECT_EQ(LiveLabel(), "Title");
    EXPECT_EQ(ShownLabel(), "Title");
    EXPECT_FALSE(Holds(AppTitles(), "Imported"));
    EXPECT_EQ(LiveTitle()->GetLayout()->x.position.absOffset, 10.0);
    EXPECT_EQ(DescriptionFile(), before) << "No wrote nothing";

    const RCPtr<LAppEditDlg> again = OpenEditor();
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->IsUnsaved());
    EXPECT_EQ(EditorTitle(), "Edit Application: Editor Fixture");
    // Saved once more by a new editor, to show that no table with an imported text survived where
    // a later save would find it.
    ASSERT_EQ(again->SaveSkinFiles(), 0);
    const Saved saved = SavedTexts();
    EXPECT_EQ(saved.labels, (std::vector<std::string>{"Title"}));
    EXPECT_FALSE(Holds(saved.titles, "Imported"));
    EXPECT_EQ(saved.x, (std::vector<double>{10.0}));
}

INSTANTIATE_TEST_SUITE_P(Refusals, AppEditorNoAfterAnImport,
                         ::testing::Values(RefusedAfterAnImport{"XFromTheParent", true, TitleEdit::x},
                                           RefusedAfterAnImport{"LabelFromTheParent", true, TitleEdit::label},
                                           RefusedAfterAnImport{"XOnItsOwn", false, TitleEdit::x},
                                           RefusedAfterAnImport{"LabelOnItsOwn", false, TitleEdit::label},
                                           RefusedAfterAnImport{"NothingOnItsOwn", false, TitleEdit::none}),
                         [](const ::testing::TestParamInfo<RefusedAfterAnImport>& info) {
                             return std::string(info.param.name);
                         });

// mainControl's editor open while the application editor changes the
// control: a skin chosen or a name given in the children panel, or its app
// skin renamed. An X then entered in the control's editor and Yes at its
// close save both, and the editor asks only about its own edit.
struct ChangedBesideAnEditor {
    const char* name;
    std::function<void(AppEditorRefused&, const RCPtr<LAppEditDlg>&)> change;
    // The app skin chosen in the skins list (the current one cannot be
    // renamed); the saved app skin, whether it has suffixes, the name
    // mainControl is saved under there, and the skin it has.
    std::int32_t skinRow;
    const char* appSkin;
    bool suffixed;
    // The name under which the control must be found in the file. In the rename case it differs
    // from mainControl, and the old name must then be absent.
    const char* control;
    const char* skin;
};
class AppEditorChangeBesideAnEditor : public AppEditorImportBeside,
                                      public ::testing::WithParamInterface<ChangedBesideAnEditor> {
public:
    using AppEditorRefused::app;
};

TEST_P(AppEditorChangeBesideAnEditor, AnEditInTheControlsEditorKeepsTheChangeAndYesSavesBoth)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    ASSERT_NE(Skins(editor), nullptr);
    ChooseRow(Skins(editor)->GetList(), GetParam().skinRow);
    ASSERT_NE(Skins(editor), nullptr);
    ChooseRow(Skins(editor)->GetList(), GetParam().skinRow);
    const RCPtr<LControlEditDlg> control = editor->OpenControlEditor(u"mainControl", false);
    ASSERT_TRUE(control);
    // The change comes from the application editor while the control's editor is open with a
    // working copy that still has the old skin or name.
    ASSERT_NO_FATAL_FAILURE(GetParam().change(*this, editor));
    Drain();
    EXPECT_FALSE(control->HasUnsavedEdits()) << "the application editor's change is no edit of the control's";
    // The first edit after the change is the critical one: the control's editor writes its working
    // copy back, and it must do so with the new skin or name in it.
    ASSERT_NO_FATAL_FAILURE(EnterXPosition(control, 41));
    Drain();
    ASSERT_TRUE(control->HasUnsavedEdits());
    controlAnswers = {kAnswerYes};
    EXPECT_TRUE(control->EndDialog(0));
    Drain();
    ASSERT_EQ(questions.size(), 1u);

    // The file is read without exceptions, and the next line tests that it holds an object before
    // its parts are used.
    const nlohmann::json file = nlohmann::json::parse(DescriptionFile(), nullptr, false);
    ASSERT_TRUE(file.is_object());
    bool found = false;
    for (const nlohmann::json& appSkin : file["skins"]) {
        // A skin is identified by its name together with whether it has suffixes, since the name
        // alone need not be unique among the app skins.
        if (appSkin.value("name", "") != GetParam().appSkin || appSkin.contains("suffixes") != GetParam().suffixed)
            continue;
        for (const nlohmann::json& child : appSkin["subControls"]) {
            // In the rename case a leftover entry under the old name would mean that the control's
            // editor saved a second copy of the control.
            if (child.value("name", "") == "mainControl" && std::string(GetParam().control) != "mainControl")
                ADD_FAILURE() << "the old name is saved too";
            if (child.value("name", "") != GetParam().control)
                continue;
            found = true;
            EXPECT_EQ(child.value("skin", ""), GetParam().skin);
            // The skin and the position are read from the same entry, which shows that the two
            // editors' changes ended up on one control.
            EXPECT_EQ(child["layout"]["xPlacement"]["position"].value("absOffset", -1.0), 41.0) << child.dump();
        }
    }
    // Without this check a file that lacks the control would pass, because the expectations inside
    // the loop would never be reached.
    EXPECT_TRUE(found) << "no " << GetParam().control << " in " << GetParam().appSkin;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, AppEditorChangeBesideAnEditor,
    ::testing::Values(
        ChangedBesideAnEditor{"SkinChosenInTheChildrenPanel",
                              [](AppEditorRefused& test, const RCPtr<LAppEditDlg>& editor) {
                                  AppEditorImportBeside::EditMainControl(
                                      static_cast<AppEditorImportBeside&>(test), editor, u"Fixture.Panel",
                                                                                 nullptr);
                              },
                              0, "Default", false, "mainControl", "Fixture.Panel"},
        ChangedBesideAnEditor{"RenamedInTheChildrenPanel",
                              [](AppEditorRefused& test, const RCPtr<LAppEditDlg>& editor) {
                                  AppEditorImportBeside::EditMainControl(
                                      static_cast<AppEditorImportBeside&>(test), editor, nullptr,
                                                                                 u"renamedControl");
                              },
                              0, "Default", false, "renamedControl", "Fixture.Main"},
        ChangedBesideAnEditor{"AppSkinRenamedInTheSkinsPanel",
                              [](AppEditorRefused& test, const RCPtr<LAppEditDlg>& editor) {
                                  LAppSkinsPanel* skins = AppEditorRefused::Skins(editor);
                                  ASSERT_NE(skins, nullptr);
                                  // The skin's row was already chosen by the test from the case's
                                  // skinRow. Only the dialog's answers and the click on Edit are
                                  // left to do here.
                                  test.AnswerSkinDialog(u"Renamed", u"Big");
                                  ClickChild(*skins, u"buttonEditSkin");
                                  ASSERT_EQ(Utf8(editor->GetDescription()->mAppSkins.GetAt(1)->GetName().name),
                                            "Renamed");
                              },
                              1, "Renamed", true, "mainControl", "Fixture.Main"}),
    [](const ::testing::TestParamInfo<ChangedBesideAnEditor>& info) { return std::string(info.param.name); });

// mainControl's editor closed with an X while contextMenu's stays open, so
// that the X is pending; then a skin chosen for mainControl in the children
// panel, and No at contextMenu's close: the X goes, the skin stays, and the
// application editor's Yes saves it.
TEST_F(AppEditorImportBeside, APendingEditsNoKeepsASkinChosenAfterItsEditorClosed)
{
    const RCPtr<LAppEditDlg> editor = OpenEditor();
    ASSERT_TRUE(editor);
    const RCPtr<LControlEditDlg> control = editor->OpenControlEditor(u"mainControl", false);
    const RCPtr<LControlEditDlg> other = editor->OpenControlEditor(u"contextMenu", false);
    ASSERT_TRUE(control && other);
    // The position before the edit is taken from the description, so the test does not depend on
    // the fixture's number.
    const double x = FixtureMainControl(*factory)->GetLayout()->x.position.absOffset;
    ASSERT_NO_FATAL_FAILURE(EnterXPosition(control, 41));
    Drain();
    EXPECT_TRUE(control->EndDialog(0));
    Drain();
    // mainControl's editor closed without asking, since contextMenu's is still open. Its X is the
    // one pending edit.
    ASSERT_EQ(LControlEditDlg::GetPendingEdits().GetCount(), 1u);
    ASSERT_NO_FATAL_FAILURE(EditMainControl(*this, editor, u"Fixture.Panel", nullptr));
    Drain();

    controlAnswers = {kAnswerNo};
    // contextMenu itself was not edited. Its close asks because it is the last editor open and a
    // pending edit is waiting.
    EXPECT_TRUE(other->EndDialog(0));
    Drain();
    ASSERT_EQ(questions.size(), 1u);
    const RCPtr<LControlDescriptor> live = FixtureMainControl(*factory);
    ASSERT_TRUE(live && live->GetSkin());
    // The pending edit remembers mainControl as it was before the skin was chosen. Putting that
    // back whole would undo the choice too, so the No has to take back the position alone.
    EXPECT_EQ(Utf8(live->GetSkin()->GetSkinName()), "Fixture.Panel");
    EXPECT_EQ(live->GetLayout()->x.position.absOffset, x);
    app->answers = {kAnswerYes};
    EXPECT_TRUE(editor->RequestClose());
    bool found = false;
    const nlohmann::json file = nlohmann::json::parse(DescriptionFile(), nullptr, false);
    for (const nlohmann::json& child : file["skins"][0]["subControls"])
        if (child.value("name", "") == "mainControl") {
            found = true;
            EXPECT_EQ(child.value("skin", ""), "Fixture.Panel");
            EXPECT_EQ(child["layout"]["xPlacement"]["position"].value("absOffset", -1.0), x);
        }
    EXPECT_TRUE(found);
}

// --- The application editor's No beside a control editor -----------------------------------

// The application editor's children panel gives mainControl another skin or
// class (or name) while mainControl's editor is open, running on a control
// of its own; then No at every question of the application editor's close.
// Whatever a control editor wrote meanwhile, mainControl keeps the class and
// skin of the last save: in the description, on the running control, in the
// reopened editor (unmarked) and in its save. The folder holds what that
// save wrote, byte for byte.
class AppEditorNoBesideAnEditor : public AppEditorImportBeside {
public:
    using AppEditorRefused::app;
    using AppEditorRefused::controlAnswers;
    using AppEditorRefused::Drain;
    using AppEditorRefused::questions;

    // A failed ASSERT in here keeps the test's body from running, so the tests may use the editor
    // and the running control without testing them again.
    void SetUp() override
    {
        AppEditorImportBeside::SetUp();
        editor = OpenEditor();
        ASSERT_TRUE(editor);
        runningMain = Run();
        ASSERT_TRUE(runningMain);
        // The current skin chosen in the skins list: the editor's edits
        // reach the running windows.
        ASSERT_NE(Skins(editor), nullptr);
        // Row 1 is chosen first so that choosing row 0 is a real change of selection. The editor
        // counts the active skin as shown only after a choice made in the list.
        ChooseRow(Skins(editor)->GetList(), 1);
        ChooseRow(Skins(editor)->GetList(), 0);
        ASSERT_TRUE(editor->IsActiveSkinShown());
        // Records the fixture's state as the one to return to. Tests that save first call it
        // again.
        Keep();
    }
    void TearDown() override
    {
        // The references held here are dropped before the base closes the editors and empties the
        // windows, so that the fixture itself does not keep them alive.
        mainEditor = nullptr;
        otherEditor = nullptr;
        runningMain = nullptr;
        editor = nullptr;
        AppEditorImportBeside::TearDown();
    }
    // The save the No goes back to: the folder, and mainControl's class,
    // skin and X as they stand.
    void Keep()
    {
        // Called after each save that a later No is expected to return to. The folder and the
        // description have to be recorded together, or the comparisons at the end would mix two
        // states.
        kept = AppEditorFolderSnapshot(root->Path());
        const RCPtr<LControlDescriptor> main = FixtureMainControl(*factory);
        ASSERT_TRUE(main && main->GetSkin());
        keptSkin = Utf8(main->GetSkin()->GetSkinIdentifier()->GetText());
        keptClass = Utf8(main->GetClassName());
        keptX = main->GetLayout()->x.position.absOffset;
    }
    // The children of Fixture.Main as the file holds them.
    static nlohmann::json SavedFixtureMainChildren(const nlohmann::json& file)
    {
        // The file keeps the skins of control classes in a list apart from the app skins' own
        // controls. The entry is found by class and skin name together, and a missing one gives an
        // empty array.
        for (const nlohmann::json& control : file["controls"])
            if (control.value("class", "") == "Framework.Panel" && control.value("skin", "") == "Fixture.Main")
                return control.value("subControls", nlohmann::json::array());
        return nlohmann::json::array();
    }
    void OpenMainEditor()
    {
        mainEditor = LControlEditDlg::OpenForControl(runningMain);
        ASSERT_TRUE(mainEditor);
    }
    // The default 41 differs from the fixture's positions, and the 55 used in one case differs
    // from 41, so a value found later tells which edit it came from.
    void EnterX(int x = 41)
    {
        ASSERT_NO_FATAL_FAILURE(EnterXPosition(mainEditor, x));
        Drain();
        ASSERT_TRUE(mainEditor->HasUnsavedEdits());
    }
    // The children panel's Edit of mainControl: its row chosen, then the
    // dialog's class, name and skin applied.
    void Give(const char16_t* className, const char16_t* name, const char16_t* skin)
    {
        LAppChildrenPanel* children = Children(editor);
        ASSERT_NE(children, nullptr);
        const std::vector<std::string> names = ColumnTexts(*children->GetList(), 1);
        const auto row = std::find(names.begin(), names.end(), "mainControl");
        ASSERT_NE(row, names.end());
        ChooseRow(children->GetList(), static_cast<std::int32_t>(row - names.begin()));
        // Goes to the panel's own method without a dialog. The last argument is the name the
        // control has now, and the others are what it is to get, so passing mainControl twice
        // leaves the name alone.
        ASSERT_EQ(children->ApplyControl(WideString(className), WideString(name), WideString(skin),
                                         WideString(u"mainControl")),
                  0);
        Drain();
        // A choice in the application editor after a save makes it unsaved again. An X entered in
        // a control editor does not touch this flag, because that edit belongs to the control
        // editor.
        savedLast = false;
    }
    void GiveSkin() { Give(u"Framework.Panel", u"mainControl", u"Fixture.Panel"); }
    // Class and skin are given together, since the skins are kept by class and a panel's skin
    // would not suit a label.
    void GiveClass() { Give(u"Framework.Label", u"mainControl", u"Fixture.Label"); }
    // The title the control editor's window was given last.
    WideString editorWindowTitle(const RCPtr<LControlEditDlg>& control) const
    {
        // The window is found through the control it shows, since the control editors do not open
        // in a fixed order. An editor without a window gives an empty title.
        for (const std::unique_ptr<ControlTestSupport::Window>& each : controlWindows)
            if (each->root->GetRootControl().Get() == control.Get())
                return each->services.title;
        return WideString();
    }
    void CloseControlEditor(const RCPtr<LControlEditDlg>& control, std::int32_t answer)
    {
        // Replaces the whole queue. When the close asks nothing, the answer stays there unused, so
        // the tests clear the queue or set it anew before a later close.
        controlAnswers = {answer};
        EXPECT_TRUE(control->EndDialog(0));
        Drain();
    }

    RCPtr<LAppEditDlg> editor;
    RCPtr<LControl> runningMain;
    // Holds whichever control editor the steps work on. Some steps put labelTitle's editor here,
    // or that of the second app skin's mainControl, so that the later steps need no variants.
    RCPtr<LControlEditDlg> mainEditor;
    RCPtr<LControlEditDlg> otherEditor;
    std::map<std::string, std::string> kept;
    std::string keptSkin;
    std::string keptClass;
    double keptX = 0;
    // The steps ended with a save: the application editor holds nothing
    // unsaved.
    bool savedLast = false;
};

enum class BesideStep {
    openEditor,     // mainControl's editor, on its running control
    openChildsEditor,  // ... or labelTitle's, in its place in the steps below
    openOther,      // contextMenu's editor beside it
    enterX,         // X 41 in mainControl's editor
    enterOtherX,    // ... or X 55
    giveSkin,       // the children panel gives mainControl Fixture.Panel
    giveClass,      // ... or Framework.Label with Fixture.Label
    rename,         // ... or the name renamedControl
    closeNo,        // mainControl's editor closed, No if it asks
    closeYes,       // ... Yes if it asks, and what that saved kept
    cancelEach,     // Cancel at the control editor's question, then at the application editor's
    save,           // the application editor's save, kept
    otherAppSkinsEditor,  // the second app skin's mainControl's editor, in place of openEditor
    renameAppSkin,  // the second app skin renamed in the skins panel
};
struct ChoiceBesideAnEditor {
    const char* name;
    std::vector<BesideStep> steps;
};
class AppEditorNoBesideAnEditorChoices : public AppEditorNoBesideAnEditor,
                                         public ::testing::WithParamInterface<ChoiceBesideAnEditor> {
public:
    void Take(BesideStep step)
    {
        switch (step) {
        case BesideStep::openEditor:
            ASSERT_NO_FATAL_FAILURE(OpenMainEditor());
            break;
        case BesideStep::openChildsEditor:
            // Stored in the same member as mainControl's editor, so that the steps which enter an
            // X or close the editor act on labelTitle's instead.
            mainEditor = LControlEditDlg::OpenForControl(runningMain->GetChild(u"labelTitle"));
            ASSERT_TRUE(mainEditor);
            break;
        case BesideStep::openOther:
            otherEditor = editor->OpenControlEditor(u"contextMenu", false);
            ASSERT_TRUE(otherEditor);
            break;
        case BesideStep::enterX:
            ASSERT_NO_FATAL_FAILURE(EnterX());
            break;
        case BesideStep::enterOtherX:
            ASSERT_NO_FATAL_FAILURE(EnterX(55));
            break;
        case BesideStep::giveSkin:
            ASSERT_NO_FATAL_FAILURE(GiveSkin());
            break;
        case BesideStep::giveClass:
            ASSERT_NO_FATAL_FAILURE(GiveClass());
            break;
        case BesideStep::rename:
            ASSERT_NO_FATAL_FAILURE(Give(u"Framework.Panel", u"renamedControl", u"Fixture.Main"));
            break;
        case BesideStep::closeNo:
            // Whether this asks depends on the other editors. With contextMenu's open, the editor
            // closes silently and its X becomes pending.
            CloseControlEditor(mainEditor, kAnswerNo);
            break;
        case BesideStep::closeYes:
            CloseControlEditor(mainEditor, kAnswerYes);
            // This must be the first question of the test. The Yes writes the application editor's
            // choice along with the X, so the state is recorded again as the one a later No
            // returns to.
            ASSERT_EQ(questions.size(), 1u);
            ASSERT_NO_FATAL_FAILURE(Keep());
            savedLast = true;
            break;
        case BesideStep::cancelEach:
            // Cancel at the control editor's question stops the whole close, and both editors
            // stay. In the second attempt the control editor is closed with No, and the Cancel
            // then comes at the application editor's prompt, which keeps that editor alone.
            controlAnswers = {kAnswerCancel};
            EXPECT_FALSE(editor->RequestClose());
            EXPECT_TRUE(AnyControlEditorOpen());
            controlAnswers = {kAnswerNo};
            app->answers = {kAnswerCancel};
            EXPECT_FALSE(editor->RequestClose());
            EXPECT_FALSE(AnyControlEditorOpen());
            EXPECT_EQ(questions.size(), 2u);
            EXPECT_TRUE(GetOpenAppEditor());
            break;
        case BesideStep::save:
            ASSERT_EQ(editor->SaveSkinFiles(), 0);
            Drain();
            // The No that ends the test now goes back to this save and no longer to the first one,
            // so the folder and mainControl's values are taken again.
            ASSERT_NO_FATAL_FAILURE(Keep());
            savedLast = true;
            break;
        case BesideStep::otherAppSkinsEditor:
            // Choosing the second app skin first makes the application editor look for mainControl
            // there. The name exists in both skins.
            ChooseRow(Skins(editor)->GetList(), 1);
            mainEditor = editor->OpenControlEditor(u"mainControl", false);
            ASSERT_TRUE(mainEditor);
            break;
        case BesideStep::renameAppSkin:
            AnswerSkinDialog(u"Renamed", u"Big");
            ClickChild(*Skins(editor), u"buttonEditSkin");
            ASSERT_EQ(Utf8(editor->GetDescription()->mAppSkins.GetAt(1)->GetName().name), "Renamed");
            break;
        }
    }
};

TEST_P(AppEditorNoBesideAnEditorChoices, TakesBackTheClassAndSkinItGaveWhateverAControlEditorWrote)
{
    // The files as the editor writes them, for the byte comparisons below.
    ASSERT_EQ(editor->SaveSkinFiles(), 0);
    Drain();
    ASSERT_NO_FATAL_FAILURE(Keep());
    for (const BesideStep step : GetParam().steps)
        ASSERT_NO_FATAL_FAILURE(Take(step));
    // Checked while the control editors are still open: only changes the application editor has
    // not saved may count, whatever stands in a control editor.
    EXPECT_EQ(editor->IsUnsaved(), !savedLast) << "the application editor's mark";
    // Every control editor's question answered No, then the application
    // editor's (which asks nothing right after a save).
    controlAnswers.clear();
    app->answers = {kAnswerNo};
    EXPECT_TRUE(editor->RequestClose());
    EXPECT_FALSE(GetOpenAppEditor());
    EXPECT_FALSE(AnyControlEditorOpen());
    editorWindow.root->SetRootControl(nullptr);
    editor = nullptr;
    Drain();

    const std::map<std::string, std::string> now = AppEditorFolderSnapshot(root->Path());
    // The maps are compared inside EXPECT_TRUE, so that a difference does not print the contents
    // of all the files.
    EXPECT_TRUE(now == kept) << "No wrote nothing";
    const RCPtr<LControlDescriptor> main = FixtureMainControl(*factory);
    ASSERT_TRUE(main && main->GetSkin());
    EXPECT_EQ(Utf8(main->GetSkin()->GetSkinIdentifier()->GetText()), keptSkin);
    EXPECT_EQ(Utf8(main->GetClassName()), keptClass);
    EXPECT_EQ(main->GetLayout()->x.position.absOffset, keptX);
    // Fetched from the window anew, because giving a control another class or skin can replace the
    // running control by a new one.
    const RCPtr<LControl> shown = running.root->GetRootControl();
    ASSERT_TRUE(shown && shown->GetDescriptor() && shown->GetDescriptor()->GetSkin());
    EXPECT_EQ(Utf8(shown->GetDescriptor()->GetSkin()->GetSkinIdentifier()->GetText()), keptSkin)
        << "the running control";
    EXPECT_EQ(shown->GetDescriptor()->GetLayout()->x.position.absOffset, keptX);

    const RCPtr<LAppEditDlg> again = OpenEditor();
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->IsUnsaved());
    EXPECT_EQ(EditorTitle(), "Edit Application: Editor Fixture");
    ASSERT_EQ(again->SaveSkinFiles(), 0);
    // The last comparison catches what the earlier ones cannot: a refused value that is no longer
    // visible but still held in a table or skin that the save writes.
    const std::map<std::string, std::string> saved = AppEditorFolderSnapshot(root->Path());
    EXPECT_TRUE(saved == kept) << "the next save wrote what No refused";
    // Runs after a mismatch only. It reports the difference of the two descriptions as a JSON
    // patch, which is far easier to read than two whole files.
    if (saved != kept && saved.count("AppSkins/Application.dsc") && kept.count("AppSkins/Application.dsc")) {
        const nlohmann::json a = nlohmann::json::parse(kept.at("AppSkins/Application.dsc"));
        const nlohmann::json b = nlohmann::json::parse(saved.at("AppSkins/Application.dsc"));
        ADD_FAILURE() << nlohmann::json::diff(a, b).dump();
    }
}

using Step = BesideStep;
// The names tell the order of the steps. In SkinChosenWithTheEditPending, for example, an X is
// entered in mainControl's editor, that editor closes silently because contextMenu's is open, and
// only then is the skin given. The final No has to undo the choice while a pending edit still
// remembers the old skin.
INSTANTIATE_TEST_SUITE_P(
    Choices, AppEditorNoBesideAnEditorChoices,
    ::testing::Values(
        ChoiceBesideAnEditor{"SkinChosenAfterAnX", {Step::openEditor, Step::enterX, Step::giveSkin}},
        ChoiceBesideAnEditor{"SkinChosenThenTheEditorOpened", {Step::giveSkin, Step::openEditor, Step::enterX}},
        ChoiceBesideAnEditor{"ClassChosenThenTheControlEditorsNo",
                             {Step::openEditor, Step::enterX, Step::giveClass, Step::closeNo}},
        // The X pending: mainControl's editor closed while contextMenu's
        // stays open.
        ChoiceBesideAnEditor{"SkinChosenWithTheEditPending",
                             {Step::openEditor, Step::openOther, Step::enterX, Step::closeNo, Step::giveSkin}},
        ChoiceBesideAnEditor{"ClassChosenWithTheEditPending",
                             {Step::openEditor, Step::openOther, Step::enterX, Step::closeNo, Step::giveClass}},
        ChoiceBesideAnEditor{"SkinChosenAfterAnXThenCancelledAtEachQuestion",
                             {Step::openEditor, Step::enterX, Step::giveSkin, Step::cancelEach}},
        // A save between the choice and the closes: the No goes back to it.
        ChoiceBesideAnEditor{"SkinChosenThenSaved", {Step::openEditor, Step::enterX, Step::giveSkin, Step::save}},
        ChoiceBesideAnEditor{"SkinChosenThenSavedThenAClassChosenAndAnX",
                             {Step::openEditor, Step::enterX, Step::giveSkin, Step::save, Step::giveClass,
                              Step::enterOtherX}},
        ChoiceBesideAnEditor{"ClassChosenThenSavedByTheControlEditorsYes",
                             {Step::openEditor, Step::giveClass, Step::enterX, Step::closeYes}},
        // Guards: a child's editor beside the choice, its X its own.
        ChoiceBesideAnEditor{"SkinChosenBesideAChildsEditorAfterAnX",
                             {Step::openChildsEditor, Step::enterX, Step::giveSkin}},
        ChoiceBesideAnEditor{"SkinChosenBesideAChildsEditorAfterAnXThenItsYes",
                             {Step::openChildsEditor, Step::enterX, Step::giveSkin, Step::closeYes}},
        // Guards.
        ChoiceBesideAnEditor{"SkinChosenWithoutAControlEditor", {Step::giveSkin}},
        ChoiceBesideAnEditor{"SkinChosenAfterTheEditorClosedWithNothingEntered",
                             {Step::openEditor, Step::closeNo, Step::giveSkin}},
        // A refused X stays out of the saved copy under the old name too.
        ChoiceBesideAnEditor{"RenamedAfterAnX", {Step::openEditor, Step::enterX, Step::rename}},
        // The X pending, and the editor opened again over it.
        ChoiceBesideAnEditor{"RenamedWithAnXPendingUnderTheEditorOpenedAgain",
                             {Step::openEditor, Step::openOther, Step::enterX, Step::closeNo, Step::openEditor,
                              Step::rename}},
        ChoiceBesideAnEditor{"AppSkinRenamedAfterAnX", {Step::otherAppSkinsEditor, Step::enterX, Step::renameAppSkin}}),
    [](const ::testing::TestParamInfo<ChoiceBesideAnEditor>& info) { return std::string(info.param.name); });

// In mainControl's editor, labelTitle's lOrder set to 77 or labelTitle
// renamed in the children table; then the application editor gives
// mainControl Fixture.Panel (and perhaps Fixture.Main again). The control
// editor's No takes the child's edit back on Fixture.Main, whatever skin
// mainControl holds then; after the application editor's No mainControl is
// on Fixture.Main again, after its Yes on the skin it was given. Fixture.Main
// is also the other app skin's mainControl's skin.
enum class ChildEditKind { lOrder, rename };
struct ChildEditBesideASkinChoice {
    const char* name;
    ChildEditKind edit;
    // mainControl given Fixture.Panel, then Fixture.Main again.
    bool back;
    // The application editor's answer after the control editor's No.
    std::int32_t appAnswer;
    // mainControl's editor closed before the skin is given, contextMenu's
    // open: the child's edit waits among the pending edits.
    bool pending = false;
};
class AppEditorChildEditBesideASkinChoice : public AppEditorNoBesideAnEditor,
                                            public ::testing::WithParamInterface<ChildEditBesideASkinChoice> {
public:
    using Names = std::vector<std::pair<std::string, std::int32_t>>;
    // The children of Fixture.Main as the other app skin's mainControl has
    // them, with their lOrder.
    Names LiveChildren() const
    {
        Names names;
        const RCPtr<LAppSkin>& other = factory->GetApplicationDescriptor()->mAppSkins.GetAt(1);
        // Asked through the second app skin on purpose. The first one's mainControl may be on
        // Fixture.Panel by now, while this one still uses Fixture.Main and shows what that skin
        // contains.
        const RCPtr<LControlDescriptor> main = factory->FindTopLevelDescriptor(u"mainControl", other.Get());
        if (!main || !main->GetSkin() || !main->GetSkin()->GetSubControls())
            return names;
        const SubControlList& list = *main->GetSkin()->GetSubControls();
        for (std::uint32_t i = 0; i < list.GetCount(); ++i)
            names.emplace_back(Utf8(list.GetAt(i)->GetInstanceName()), list.GetAt(i)->GetLayout()->lOrder);
        return names;
    }
    // The same as the file holds Fixture.Main, and the skin it gives the
    // first app skin's mainControl.
    Names SavedChildren(std::string& mainSkin) const
    {
        // The children come back as the result and the skin's name through the argument, which
        // keeps its old value when the file has no entry for mainControl.
        Names names;
        const nlohmann::json file = nlohmann::json::parse(DescriptionFile(), nullptr, false);
        for (const nlohmann::json& child : SavedFixtureMainChildren(file))
            names.emplace_back(child.value("name", ""), child["layout"].value("lOrder", -1));
        for (const nlohmann::json& child : file["skins"][0]["subControls"])
            if (child.value("name", "") == "mainControl")
                mainSkin = child.value("skin", "");
        return names;
    }
};

TEST_P(AppEditorChildEditBesideASkinChoice, TheControlEditorsNoTakesTheChildsEditBackOnItsSkin)
{
    const Names before = LiveChildren();
    // The list is the yardstick for the comparisons below. The count makes sure that it was really
    // read and is not empty.
    ASSERT_EQ(before.size(), 3u);
    ASSERT_NO_FATAL_FAILURE(OpenMainEditor());
    if (GetParam().edit == ChildEditKind::lOrder) {
        ASSERT_NO_FATAL_FAILURE(EnterChildOrder(mainEditor, u"labelTitle", 2, 77));
    } else {
        auto* panel = TestSupport::FindControlAs<LControlEditStringPropertyPanel>(RCPtr<LControl>(mainEditor.Get()),
                                                                                  u"panelViewChildren");
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->ApplyChildControl(u"Framework.Label", u"renamedChild", u"Fixture.Label", u"labelTitle"), 0);
    }
    Drain();
    // The edit has to be visible through the other app skin already, which shows that the two
    // controls share the skin and that an undo is needed there.
    ASSERT_NE(LiveChildren(), before) << "the edit reached Fixture.Main";
    if (GetParam().pending) {
        otherEditor = editor->OpenControlEditor(u"contextMenu", false);
        ASSERT_TRUE(otherEditor);
        CloseControlEditor(mainEditor, kAnswerNo);
        ASSERT_EQ(LControlEditDlg::GetPendingEdits().GetCount(), 1u);
    }
    // From here on mainControl is no longer on the skin that the child's edit belongs to. A No
    // that looked for the child through mainControl's present skin would search in Fixture.Panel.
    ASSERT_NO_FATAL_FAILURE(GiveSkin());
    if (GetParam().back) {
        ASSERT_NO_FATAL_FAILURE(Give(u"Framework.Panel", u"mainControl", u"Fixture.Main"));
    }
    if (!GetParam().pending) {
        EXPECT_TRUE(mainEditor->HasUnsavedEdits()) << "the child's edit is still the editor's own";
        EXPECT_EQ(mainEditor->GetTitle().GetView().substr(0, 2), std::u16string_view(u"(*"));
    }

    // In the pending case mainControl's editor is already closed, so the question comes from
    // contextMenu's, the last one open.
    CloseControlEditor(GetParam().pending ? otherEditor : mainEditor, kAnswerNo);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(LiveChildren(), before) << "No took the child's edit back on Fixture.Main";
    app->answers = {GetParam().appAnswer};
    EXPECT_TRUE(editor->RequestClose());
    editorWindow.root->SetRootControl(nullptr);
    editor = nullptr;
    Drain();

    EXPECT_EQ(LiveChildren(), before);
    const RCPtr<LControlDescriptor> main = FixtureMainControl(*factory);
    ASSERT_TRUE(main && main->GetSkin());
    // mainControl stays on Fixture.Panel just when the application editor saved and the old skin
    // was not given back. That holds for RenameThenASkin_NoAndYes; the other cases end on
    // Fixture.Main.
    const bool given = GetParam().appAnswer == kAnswerYes && !GetParam().back;
    EXPECT_EQ(Utf8(main->GetSkin()->GetSkinName()), given ? "Fixture.Panel" : "Fixture.Main");
    std::string savedSkin;
    EXPECT_EQ(SavedChildren(savedSkin), before);
    EXPECT_EQ(savedSkin, given ? "Fixture.Panel" : "Fixture.Main");
    if (GetParam().appAnswer == kAnswerNo) {
        // There was no save before the edits in this test, so the folder is compared with the
        // fixture's own files as recorded in the setup.
        EXPECT_TRUE(AppEditorFolderSnapshot(root->Path()) == kept) << "No wrote nothing";
        const RCPtr<LControl> shown = running.root->GetRootControl();
        ASSERT_TRUE(shown);
        // The running control is checked by the child's name: labelTitle must be back and the
        // renamed child gone.
        EXPECT_TRUE(shown->GetChild(u"labelTitle")) << "the running control";
        EXPECT_FALSE(shown->GetChild(u"renamedChild"));
    }
    const RCPtr<LAppEditDlg> again = OpenEditor();
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->IsUnsaved());
    ASSERT_EQ(again->SaveSkinFiles(), 0);
    // A last save by a new editor, which must write Fixture.Main's children as they were before
    // the edit.
    EXPECT_EQ(SavedChildren(savedSkin), before) << "the next save";
    EXPECT_EQ(savedSkin, given ? "Fixture.Panel" : "Fixture.Main");
}

INSTANTIATE_TEST_SUITE_P(
    Edits, AppEditorChildEditBesideASkinChoice,
    ::testing::Values(ChildEditBesideASkinChoice{"LOrderThenASkin_NoAndNo", ChildEditKind::lOrder, false, kAnswerNo},
                      ChildEditBesideASkinChoice{"LOrderThenASkinAndBack_NoAndNo", ChildEditKind::lOrder, true,
                                                 kAnswerNo},
                      ChildEditBesideASkinChoice{"RenameThenASkinAndBack_NoAndNo", ChildEditKind::rename, true,
                                                 kAnswerNo},
                      ChildEditBesideASkinChoice{"RenameThenASkin_NoAndYes", ChildEditKind::rename, false, kAnswerYes},
                      ChildEditBesideASkinChoice{"LOrderPendingThenASkinAndBack_NoAndNo", ChildEditKind::lOrder, true,
                                                 kAnswerNo, true}),
    [](const ::testing::TestParamInfo<ChildEditBesideASkinChoice>& info) { return std::string(info.param.name); });

// labelTitle's editor open beside mainControl's (opened from it, or on its
// own before it), labelTitle renamed renamedChild in mainControl's table,
// then X 41 entered in labelTitle's editor: the editor follows the rename
// (its name, title and path; Edit This Child on renamedChild brings it
// forward), Yes at the last close saves the renamed child with the X, No
// puts back both the name and the X. Either editor may close first.
struct RenameBesideAChildsEditor {
    const char* name;
    // True opens labelTitle's editor directly on the running control before mainControl's; false
    // opens it from mainControl's editor.
    bool childOpenedFirst;
    bool childClosesFirst;
    std::int32_t answer;
    // The last close answered Cancel first: the editor stays open and
    // asks again at the next close.
    bool cancelFirst = false;
    // The skin the rename gives the child; Fixture.Label is the one it has.
    const char16_t* skin = u"Fixture.Label";
};
class AppEditorRenameBesideAChildsEditor : public AppEditorNoBesideAnEditor,
                                           public ::testing::WithParamInterface<RenameBesideAChildsEditor> {
public:
    // Fixture.Main's children in the file, with their X.
    std::vector<std::pair<std::string, double>> SavedMainChildren() const
    {
        std::vector<std::pair<std::string, double>> children;
        for (const nlohmann::json& child :
             SavedFixtureMainChildren(nlohmann::json::parse(DescriptionFile(), nullptr, false)))
            children.emplace_back(child.value("name", ""),
                                  child["layout"]["xPlacement"]["position"].value("absOffset", -1.0));
        return children;
    }
    static RCPtr<LControlDescriptor> Sub(const RCPtr<LControlDescriptor>& parent, const char16_t* name)
    {
        // Null when the parent, its skin or the child is missing, which lets the tests ask both
        // for a child that must be there and for one that must not.
        const std::int32_t at = parent && parent->GetSkin() ? parent->GetSkin()->FindSubControl(WideString(name)) : -1;
        return at < 0 ? nullptr : parent->GetSkin()->GetSubControls()->GetAt(static_cast<std::uint32_t>(at));
    }
};

TEST_P(AppEditorRenameBesideAChildsEditor, TheChildsEditorFollowsTheRenameAndItsEditIsSavedOrRefusedWithIt)
{
    const std::vector<std::pair<std::string, double>> before = SavedMainChildren();
    // Fixes the two facts the later expectations are built on: labelTitle is the first child, and
    // its X is 10.
    ASSERT_EQ(before.front(), (std::pair<std::string, double>{"labelTitle", 10.0}));
    RCPtr<LControlEditDlg> child;
    if (GetParam().childOpenedFirst) {
        child = LControlEditDlg::OpenForControl(runningMain->GetChild(u"labelTitle"));
        ASSERT_TRUE(child);
        ASSERT_NO_FATAL_FAILURE(OpenMainEditor());
    } else {
        ASSERT_NO_FATAL_FAILURE(OpenMainEditor());
        child = mainEditor->OpenChildControlEditor(u"labelTitle");
        ASSERT_TRUE(child);
    }
    auto* panel = TestSupport::FindControlAs<LControlEditStringPropertyPanel>(RCPtr<LControl>(mainEditor.Get()),
                                                                              u"panelViewChildren");
    ASSERT_NE(panel, nullptr);
    // Applied in mainControl's table of children, so the child's own editor learns of the new name
    // from outside.
    ASSERT_EQ(panel->ApplyChildControl(u"Framework.Label", u"renamedChild", GetParam().skin, u"labelTitle"), 0);
    Drain();
    // The editor's name is the path of class, skin and child. The title shows the same skin and
    // also the child's class. Both must carry the new name, since questions and look-ups use them.
    EXPECT_EQ(Utf8(child->GetName()), "Framework.Panel|Fixture.Main|renamedChild");
    EXPECT_EQ(Utf8(child->GetTitle()), "Framework.Panel:Fixture.Main : Framework.Label : renamedChild");
    // Asking for the child under its new name must find the editor already open. Two editors on
    // one control could each write over the other's edits.
    EXPECT_EQ(mainEditor->OpenChildControlEditor(u"renamedChild").Get(), child.Get())
        << "Edit This Child brings the child's editor forward";
    ASSERT_EQ(LControlEditDlg::GetOpenEditors().size(), 2u);

    ASSERT_NO_FATAL_FAILURE(EnterXPosition(child, 41));
    Drain();
    const RCPtr<LControlDescriptor> renamed = Sub(FixtureMainControl(*factory), u"renamedChild");
    ASSERT_TRUE(renamed);
    // An editor that had kept the old name would have written the X to a child that no longer
    // exists, or brought labelTitle back.
    EXPECT_EQ(renamed->GetLayout()->x.position.absOffset, 41.0) << "the X reached the renamed child";
    const RCPtr<LControl> shownRenamed = runningMain->GetChild(u"renamedChild");
    ASSERT_TRUE(shownRenamed);
    EXPECT_EQ(shownRenamed->GetDescriptor()->GetLayout()->x.position.absOffset, 41.0) << "the running child";
    // The mark gives the number of edits made in this editor: the one X. The rename was made in
    // the parent's editor and does not count here.
    EXPECT_EQ(Utf8(child->GetTitle()), "(*1) Framework.Panel:Fixture.Main : Framework.Label : renamedChild");

    const RCPtr<LControlEditDlg> first = GetParam().childClosesFirst ? child : mainEditor;
    const RCPtr<LControlEditDlg> last = GetParam().childClosesFirst ? mainEditor : child;
    // The first close is silent in either order, because the other editor is still open. What it
    // leaves unsaved waits for the last close.
    EXPECT_TRUE(first->EndDialog(0));
    Drain();
    EXPECT_TRUE(questions.empty());
    // Cancel keeps the editor and its edits. The list of questions is emptied afterwards, so that
    // the count of one below belongs to the close that is really carried out.
    if (GetParam().cancelFirst) {
        controlAnswers = {kAnswerCancel};
        EXPECT_FALSE(last->EndDialog(0));
        Drain();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(LControlEditDlg::GetOpenEditors().size(), 1u);
        EXPECT_EQ(Sub(FixtureMainControl(*factory), u"renamedChild")->GetLayout()->x.position.absOffset, 41.0)
            << "Cancel changed nothing";
        questions.clear();
    }
    CloseControlEditor(last, GetParam().answer);
    ASSERT_EQ(questions.size(), 1u);
    // The question has to use the name the child has now. The second check makes sure that the old
    // path is not listed beside it.
    EXPECT_NE(questions[0].find("Framework.Panel|Fixture.Main|renamedChild"), std::string::npos) << questions[0];
    EXPECT_EQ(questions[0].find("|labelTitle"), std::string::npos) << questions[0];
    EXPECT_FALSE(AnyControlEditorOpen());

    const RCPtr<LControlDescriptor> main = FixtureMainControl(*factory);
    if (GetParam().answer == kAnswerYes) {
        const RCPtr<LControlDescriptor> kept = Sub(main, u"renamedChild");
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->GetLayout()->x.position.absOffset, 41.0);
        EXPECT_EQ(kept->GetSkin()->GetSkinName(), WideString(GetParam().skin));
        EXPECT_FALSE(Sub(main, u"labelTitle"));
        // The expected list is the old one with its first entry exchanged for renamedChild at 41.
        // The other children must be untouched, and their order too.
        std::vector<std::pair<std::string, double>> expected = before;
        expected.front() = {"renamedChild", 41.0};
        EXPECT_EQ(SavedMainChildren(), expected);
    } else {
        const RCPtr<LControlDescriptor> back = Sub(main, u"labelTitle");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetLayout()->x.position.absOffset, 10.0);
        EXPECT_EQ(Utf8(back->GetSkin()->GetSkinName()), "Fixture.Label");
        EXPECT_FALSE(Sub(main, u"renamedChild"));
        const RCPtr<LControl> shown = running.root->GetRootControl();
        ASSERT_TRUE(shown);
        ASSERT_TRUE(shown->GetChild(u"labelTitle")) << "the running control";
        EXPECT_EQ(shown->GetChild(u"labelTitle")->GetDescriptor()->GetLayout()->x.position.absOffset, 10.0);
        EXPECT_TRUE(AppEditorFolderSnapshot(root->Path()) == kept) << "No wrote nothing";
        // Used if the application editor still has something to ask. Whether or not it asks, the
        // file must come out with the old name and the old X.
        app->answers = {kAnswerYes};
        EXPECT_TRUE(editor->RequestClose());
        EXPECT_EQ(SavedMainChildren(), before) << "the application editor's Yes saves neither";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, AppEditorRenameBesideAChildsEditor,
    ::testing::Values(RenameBesideAChildsEditor{"FromTheParent_ParentClosesFirst_No", false, false, kAnswerNo},
                      RenameBesideAChildsEditor{"FromTheParent_ChildClosesFirst_No", false, true, kAnswerNo},
                      RenameBesideAChildsEditor{"OnItsOwn_ChildClosesFirst_Yes", true, true, kAnswerYes},
                      RenameBesideAChildsEditor{"FromTheParent_ChildClosesFirst_CancelThenYes", false, true,
                                                kAnswerYes, true},
                      RenameBesideAChildsEditor{"OnItsOwn_ParentClosesFirst_CancelThenNo", true, false, kAnswerNo,
                                                true},
                      RenameBesideAChildsEditor{"AnotherSkin_FromTheParent_ChildClosesFirst_No", false, true,
                                                kAnswerNo, false, u"Fixture.AppPanels.Label"},
                      RenameBesideAChildsEditor{"AnotherSkin_OnItsOwn_ParentClosesFirst_Yes", true, false,
                                                kAnswerYes, false, u"Fixture.AppPanels.Label"}),
    [](const ::testing::TestParamInfo<RenameBesideAChildsEditor>& info) { return std::string(info.param.name); });

// Each title carries the unsaved mark exactly when its close would count
// its own edits, also after a reload by another editor's change or by an
// import; after a load the count is 0.
TEST_F(AppEditorNoBesideAnEditor, AChildsSkinChosenInItsOwnEditorMarksItsParentsTitle)
{
    ASSERT_NO_FATAL_FAILURE(OpenMainEditor());
    const RCPtr<LControlEditDlg> child = mainEditor->OpenChildControlEditor(u"labelTitle");
    ASSERT_TRUE(child);
    const std::string parentTitle = Utf8(mainEditor->GetTitle());
    ASSERT_EQ(parentTitle, "ROOT : Framework.Panel : mainControl");
    auto* box = TestSupport::FindControlAs<LComboBox>(RCPtr<LControl>(child.Get()), u"comboTextBoxSkin");
    ASSERT_NE(box, nullptr);
    // A negative row would mean that the skin is not offered for this class, and the selection
    // after it would test nothing.
    const std::int32_t row = box->GetListBox()->FindItemByText(WideString(u"Fixture.AppPanels.Caption"), true);
    ASSERT_GE(row, 0);
    box->SetSelectedIndex(row);
    Drain();
    ASSERT_TRUE(mainEditor->HasUnsavedEdits()) << "the child's skin counts in its parent's editor";
    // The parent is marked although its count is 0: the change came in from the child's editor,
    // and the reload that followed set the count of its own entries back.
    EXPECT_EQ(Utf8(mainEditor->GetTitle()), "(*0) " + parentTitle);
    EXPECT_EQ(Utf8(editorWindowTitle(mainEditor)), "(*0) " + parentTitle) << "the window's own title";

    // Closed first, the parent asks nothing; the child's close lists both.
    EXPECT_TRUE(mainEditor->EndDialog(0));
    Drain();
    EXPECT_TRUE(questions.empty());
    CloseControlEditor(child, kAnswerNo);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("ROOT|Default|mainControl"), std::string::npos) << questions[0];
    EXPECT_NE(questions[0].find("Framework.Panel|Fixture.Main|labelTitle"), std::string::npos) << questions[0];
}

// labelTitle's editor with its LABEL edited, then an import that replaces
// that text: the import's text stands, and the editor has nothing of its
// own left to ask about.
TEST_F(AppEditorNoBesideAnEditor, AnImportOverAnEditedTextLeavesTheEditorUnmarked)
{
    const RCPtr<LControlEditDlg> title = LControlEditDlg::OpenForControl(runningMain->GetChild(u"labelTitle"));
    ASSERT_TRUE(title);
    auto* strings = TestSupport::FindControlAs<LControlEditStringPropertyPanel>(RCPtr<LControl>(title.Get()),
                                                                                u"strings");
    ASSERT_NE(strings, nullptr);
    // The sheet has to be written before the edit. WriteChangedSheet looks for the cell with
    // "Title", and after the edit an export would hold "Edited Title" there.
    ASSERT_NO_FATAL_FAILURE(WriteChangedSheet(editor));
    ASSERT_EQ(strings->ApplyStringTableEntry(u"LABEL", u"Edited Title", u""), S_OK);
    Drain();
    // One edit is counted at this point, so the mark is there before the import and its
    // disappearance afterwards means something.
    ASSERT_EQ(Utf8(title->GetTitle()).substr(0, 5), "(*1) ");
    ASSERT_NO_FATAL_FAILURE(ImportChangedSheet(editor));
    Drain();
    EXPECT_EQ(LiveLabel(), "Imported Title");
    // The editor's one edit was the text that the import replaced. With nothing of its own left,
    // the editor must drop both the mark and the question.
    EXPECT_FALSE(title->HasUnsavedEdits());
    EXPECT_EQ(Utf8(title->GetTitle()), "Framework.Panel:Fixture.Main : Framework.Label : labelTitle");
    EXPECT_EQ(Utf8(editorWindowTitle(title)), Utf8(title->GetTitle())) << "the window's own title";
    CloseControlEditor(title, kAnswerNo);
    EXPECT_TRUE(questions.empty()) << "the close asks nothing";
    EXPECT_EQ(LiveLabel(), "Imported Title");
}

// A control editor's question, with the application editor holding unsaved
// changes or not, and its answer: the question says in one more sentence
// that Yes saves those changes too (naming the import among them), and
// only then; Yes saves them with the control's edit, No leaves them to the
// application editor's own question.
enum class AppChange { none, import, rename };
struct QuestionBesideUnsavedChanges {
    // The part before the underscore says what the application editor holds unsaved, the part
    // after it the answer given in the control editor.
    const char* name;
    AppChange change;
    std::int32_t answer;
};
class AppEditorQuestionBesideUnsavedChanges : public AppEditorNoBesideAnEditor,
                                              public ::testing::WithParamInterface<QuestionBesideUnsavedChanges> {};

TEST_P(AppEditorQuestionBesideUnsavedChanges, SaysWhatElseYesSaves)
{
    if (GetParam().change == AppChange::import) {
        ASSERT_NO_FATAL_FAILURE(ImportChangedTexts(editor));
    } else if (GetParam().change == AppChange::rename) {
        ASSERT_NO_FATAL_FAILURE(Rename(*editor, u"Renamed App"));
    }
    Drain();
    // Makes sure that the change took, or that there is none, before the control editor is opened.
    // The wording of the question depends on this state.
    ASSERT_EQ(editor->IsUnsaved(), GetParam().change != AppChange::none);
    ASSERT_NO_FATAL_FAILURE(OpenMainEditor());
    ASSERT_NO_FATAL_FAILURE(EnterX());
    CloseControlEditor(mainEditor, GetParam().answer);
    ASSERT_EQ(questions.size(), 1u);
    const std::string& question = questions[0];
    // Compared as a prefix, because the added sentence, where there is one, follows after it. The
    // text is matched exactly, including its line breaks.
    EXPECT_EQ(question.rfind("There are have been edits to this controls: \nROOT|Default|mainControl\n"
                             "Would you like to save the Skin file ? ",
                             0),
              0u)
        << question;
    const char* sentence = "\nYes also saves the application editor's unsaved changes";
    switch (GetParam().change) {
    case AppChange::none:
        EXPECT_EQ(question.find(sentence), std::string::npos) << question;
        break;
    case AppChange::import:
        // The question mark is followed by one space, so the text from two places further on is
        // the added sentence with its leading line break. Comparing the whole rest also shows that
        // nothing else is appended.
        EXPECT_EQ(question.substr(question.find('?') + 2),
                  std::string(sentence) + ", the imported texts among them.")
            << question;
        break;
    case AppChange::rename:
        EXPECT_EQ(question.substr(question.find('?') + 2), std::string(sentence) + ".") << question;
        break;
    }

    const nlohmann::json file = nlohmann::json::parse(DescriptionFile());
    // Stays -1 if the file has no mainControl, which matches neither the 41 of a save nor the
    // fixture's 0.
    double x = -1;
    for (const nlohmann::json& child : file["skins"][0]["subControls"])
        if (child.value("name", "") == "mainControl")
            x = child["layout"]["xPlacement"]["position"].value("absOffset", -1.0);
    const bool yes = GetParam().answer == kAnswerYes;
    EXPECT_EQ(x, yes ? 41.0 : 0.0);
    // The name and the label are read from the same file as the X. A Yes must have written the
    // application editor's change together with the control's edit, in one save.
    EXPECT_EQ(file.value("name", ""), yes && GetParam().change == AppChange::rename ? "Renamed App" : "Editor Fixture");
    EXPECT_EQ(SavedTexts().labels,
              (std::vector<std::string>{yes && GetParam().change == AppChange::import ? "Imported Title" : "Title"}));
    EXPECT_EQ(editor->IsUnsaved(), !yes && GetParam().change != AppChange::none)
        << "what Yes saved is the application editor's no more";
}

// In the first case, for instance, the import is unsaved, so the question ends with the sentence
// that names the imported texts. The Yes then writes X 41 and the label "Imported Title", and the
// application editor is no longer unsaved.
INSTANTIATE_TEST_SUITE_P(
    Questions, AppEditorQuestionBesideUnsavedChanges,
    ::testing::Values(QuestionBesideUnsavedChanges{"ImportUnsaved_Yes", AppChange::import, kAnswerYes},
                      QuestionBesideUnsavedChanges{"NameUnsaved_Yes", AppChange::rename, kAnswerYes},
                      QuestionBesideUnsavedChanges{"NothingUnsaved_Yes", AppChange::none, kAnswerYes}),
    [](const ::testing::TestParamInfo<QuestionBesideUnsavedChanges>& info) { return std::string(info.param.name); });

} // namespace
