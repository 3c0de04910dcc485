/*
 * Runs the dialog that edits an application's skins, and holds the routines that copy, save and
 * restore the application description behind it. Opening copies the factory's description into a
 * working copy, keeps a second copy as the saved state, and shows one app skin in the panels. The
 * panels change the working copy and notify the handlers, which hand it to the factory, reapply
 * the running skin where it is the one shown, and renew the title. Saving writes the factory's
 * description, runs the source generators and renews the saved state; answering No at the close
 * goes back to that state. String tables are shared between the copies and change in place, so
 * their edits are tracked by flags and by separately kept texts. Handlers that can end the
 * dialog's life hold a reference to it while they run.
 */
#include "KWFramework/SkinEditor/LAppEditDlg.h"

#include "KWFramework/Application/ApplicationFolder.h"
#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/Application/LMenuActivationParam.h"
#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Application/ShellServices.h"
#include "KWFramework/Application/StopRequest.h"
#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/DescriptorOperations.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemUpdater.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/SkinStorage/JsonSkinStorageBackend.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/SkinEditor/LAppChildrenPanel.h"
#include "KWFramework/SkinEditor/LAppSkinsPanel.h"
#include "KWFramework/Controls/LCancelArgs.h"
#include "KWFramework/SkinEditor/LControlEditDlg.h"
#include "KWFramework/SkinEditor/LControlEditStringPropertyPanel.h"
#include "KWFramework/SkinEditor/LFontSelectionPanel.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Controls/LPanel.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/SkinEditor/LocalisationSpreadsheet.h"
#include "KWFramework/SkinEditor/SkinEditorWindows.h"
#include "KWFramework/System/DebugLog.h"

#include <exception>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace KW {

namespace {

// Message box styles and answers.
constexpr std::uint32_t kAppEditorErrorBox = 0x10;
constexpr std::uint32_t kAppEditorWarningBox = 0x30;
constexpr std::uint32_t kAppEditorInformationBox = 0x40;
constexpr std::uint32_t kAppEditorYesNoCancel = 3;
constexpr std::int32_t kAppEditorAnswerYes = 6;
constexpr std::int32_t kAppEditorAnswerNo = 7;

constexpr const char16_t* kAppEditorWindowName = u"dialogAppSkinEditor";
constexpr const char16_t* kAppEditorSaveCaption = u"Save Skin Files";

// The editor's window: no owner (it may go behind the main window), with a
// system menu and a minimize box.
constexpr std::uint32_t kAppEditorFrame = kFrameOwnerless | kFrameSystemMenu | kFrameMinimizeBox;

// The one open editor. Its reference is counted as internal to the dialog.
RCPtr<LAppEditDlg>& OpenAppEditorHolder()
{
    // Made at the first call, so no order of static construction matters. The reference in here
    // keeps the dialog alive, and OnClosed or ReleaseInternalReferences has to clear it.
    static RCPtr<LAppEditDlg> holder;
    return holder;
}

// Prefers the application's own factory and falls back to the current one, which lets the editor
// code work without an application object. Either may be null, so callers test the result.
const RCPtr<LControlFactory>& AppEditorFactory()
{
    if (gFrameworkApp != nullptr && gFrameworkApp->GetControlFactory())
        return gFrameworkApp->GetControlFactory();
    return GetCurrentControlFactory();
}

// Names are equal when the base name and the suffixes match without regard to case. The order of
// the suffixes counts: a name with suffixes A, B differs from one with B, A.
bool AppEditorSameAppSkinName(const AppSkinName& a, const AppSkinName& b)
{
    if (a.suffixes.GetCount() != b.suffixes.GetCount())
        return false;
    if (a.name.Compare(b.name, CaseSensitivity::Insensitive) != 0)
        return false;
    for (std::uint32_t i = 0; i < a.suffixes.GetCount(); ++i)
        if (a.suffixes.GetAt(i).Compare(b.suffixes.GetAt(i), CaseSensitivity::Insensitive) != 0)
            return false;
    return true;
}

bool AppEditorSameFont(const RCPtr<LFontDescriptor>& a, const RCPtr<LFontDescriptor>& b)
{
    // With one of the two missing, the fonts are equal just when both are missing; past this line
    // both can be dereferenced.
    if (!a || !b)
        return !a && !b;
    return a->IsEqual(*b);
}

WideString AppEditorQuoted(const WideString& text)
{
    WideString quoted(u"\"");
    quoted.Append(text);
    quoted.Append(WideString(u"\""));
    return quoted;
}

// Folds the two ways a generator can fail, a failing result and a thrown exception, into false, so
// that one failing generator cannot stop the ones after it or escape into the save.
template <class Generator>
bool AppEditorRunGenerator(Generator generator)
{
    try {
        return !Failed(generator());
    } catch (const std::exception& error) {
        DebugLog::GetInstance().GetNarrowStream() << "Code generator: " << error.what() << std::endl;
        return false;
    } catch (...) {
        return false;
    }
}

// Finds the menu entry a notification is about, or null when the payload is of another type, has
// no menu, or has an index outside the menu. The negative test has to come before the cast: -1 as
// unsigned would be 4294967295.
RCPtr<LMenuItemDescriptor> AppEditorActivatedEntry(ConstNotificationRCPtr notification)
{
    const auto* param = notification ? notification->GetPayloadAs<LMenuActivationParam>() : nullptr;
    if (param == nullptr || !param->mMenuRCPtr || param->mItemIndex < 0 ||
        static_cast<std::uint32_t>(param->mItemIndex) >= param->mMenuRCPtr->GetItemCount())
        return nullptr;
    return param->mMenuRCPtr->GetItem(static_cast<std::uint32_t>(param->mItemIndex));
}

bool AppEditorEntryPosts(const RCPtr<LMenuItemDescriptor>& entry, const char16_t* id)
{
    return entry && entry->notificationId == id;
}

// Every string table the description reaches, each with the control it
// belongs to (an app skin's own with the skin's root identifier), each
// pair once: its app skins' and those of every descriptor below their
// top-level controls. A sub-control list shared by several descriptors is
// walked once. A descriptor without an identifier belongs nowhere.
using AppEditorOwnedTable = std::pair<RCPtr<LControlIdentifier>, RCPtr<LStringTable>>;
void AppEditorStringTables(const LApplicationDescriptor& description, std::vector<AppEditorOwnedTable>& tables)
{
    // Seeded with the pairs the caller's list already has, so that several descriptions can be
    // gathered into one list by repeated calls, as RestoreSavedCopy does, without a pair appearing
    // twice. Pairs are compared by address, not by content.
    std::set<std::pair<const LControlIdentifier*, const LStringTable*>> seenTables;
    for (const AppEditorOwnedTable& table : tables)
        seenTables.insert({table.first.Get(), table.second.Get()});
    std::set<const SubControlList*> seenLists;
    const auto add = [&](const RCPtr<LControlIdentifier>& owner, const RCPtr<LStringTable>& table) {
        if (owner && table && seenTables.insert({owner.Get(), table.Get()}).second)
            tables.emplace_back(owner, table);
    };
    // An explicit stack in place of recursion. The plain pointers are valid because the
    // description owns the descriptors and nothing is changed during the walk.
    std::vector<const LControlDescriptor*> walk;
    for (std::uint32_t i = 0; i < description.mAppSkins.GetCount(); ++i) {
        const RCPtr<LAppSkin>& skin = description.mAppSkins.GetAt(i);
        if (!skin)
            continue;
        add(skin->GetRootIdentifier(), skin->GetStringTable());
        const RCPtrArray<LControlDescriptor>& top = skin->GetControlDescriptors();
        for (std::uint32_t d = 0; d < top.GetCount(); ++d)
            if (top.GetAt(d))
                walk.push_back(top.GetAt(d).Get());
    }
    while (!walk.empty()) {
        const LControlDescriptor* descriptor = walk.back();
        walk.pop_back();
        // The descriptor's own table is added before the test on its sub-control list: two
        // descriptors sharing one list can still have different tables of their own.
        add(descriptor->GetIdentifier(), descriptor->GetStringTable());
        const RCPtr<LSkinDescriptor>& skin = descriptor->GetSkin();
        const SubControlList* list = skin ? skin->GetSubControls().Get() : nullptr;
        // Besides saving work, the insert makes the walk end even if a list were reachable from
        // itself.
        if (list == nullptr || !seenLists.insert(list).second)
            continue;
        for (std::uint32_t i = 0; i < list->GetCount(); ++i)
            if (list->GetAt(i))
                walk.push_back(list->GetAt(i).Get());
    }
}

// Puts the saved texts back into the table itself; true when that changed
// it.
bool AppEditorPutTextsBack(LStringTable& table, const LStringTable& texts)
{
    // The false result tells the caller that nothing on screen needs to be shown again on account
    // of this table.
    if (table.IsEqual(texts))
        return false;
    // The ids to remove are gathered first, because removing an entry inside the loop would change
    // the container being walked.
    std::vector<WideString> added;
    for (const auto& [id, entry] : table.GetEntries())
        if (texts.GetEntries().find(id) == texts.GetEntries().end())
            added.push_back(id);
    StringTableEntry removed;
    for (const WideString& id : added)
        table.RemoveEntry(id, removed);
    // Setting every saved entry covers both changed and deleted ones. With saved ids A, B and
    // present ids B, C, the step above removes C, and this one overwrites B and brings A back.
    for (const auto& [id, entry] : texts.GetEntries())
        table.SetEntry(id, entry);
    return true;
}

} // namespace

// --- Free functions ------------------------------------------------------------------------

RCPtr<LAppEditDlg> GetOpenAppEditor()
{
    return OpenAppEditorHolder();
}

// Lets a control editor start the same save as the application editor's menu. It fails with E_FAIL
// when no application editor is open, and otherwise passes on the result, S_FALSE included.
KWRESULT SaveFromControlEditor()
{
    const RCPtr<LAppEditDlg> editor = GetOpenAppEditor();
    if (!editor)
        return E_FAIL;
    return editor->SaveSkinFiles();
}

// Ends the text edit that has the focus in each editor window, so that text still being typed
// reaches the descriptions. Called before anything is saved or compared.
void CommitEditorWindows()
{
    // The windows are collected with references before the first commit, since a commit runs
    // handlers, and those may open or close editors while the loop is going.
    std::vector<RCPtr<LRootWindow>> windows;
    if (const RCPtr<LAppEditDlg> editor = GetOpenAppEditor())
        windows.push_back(editor->GetRootWindow());
    for (const RCPtr<LControlEditDlg>& editor : LControlEditDlg::GetOpenEditors())
        windows.push_back(editor->GetRootWindow());
    for (const RCPtr<LRootWindow>& window : windows)
        if (window)
            window->CommitFocusedEdit(LControl::EditEnd::Force);
}

// Makes an app skin with its own font and its own control descriptors, while the string table
// object is handed on and stays shared with the original. The file name goes along only for
// AppSkinFileOfCopy::Kept.
RCPtr<LAppSkin> CloneAppSkin(const LAppSkin& other, AppSkinFileOfCopy file)
{
    RCPtr<LFontDescriptor> font;
    if (other.GetFont())
        other.GetFont()->Clone(font);
    RCPtr<LAppSkin> copy = MakeAppSkin(other.GetName(), font, other.GetStringTable(), RCPtrArray<LControlDescriptor>());
    if (file == AppSkinFileOfCopy::Kept)
        copy->SetSkinFileName(other.GetSkinFileName());
    const RCPtrArray<LControlDescriptor>& descriptors = other.GetControlDescriptors();
    for (std::uint32_t i = 0; i < descriptors.GetCount(); ++i) {
        const RCPtr<LControlDescriptor>& descriptor = descriptors.GetAt(i);
        if (!descriptor) {
            // An empty place is copied as an empty place, so that a control's index is the same in
            // the original and the copy.
            copy->GetControlDescriptors().Add(RCPtr<LControlDescriptor>());
            continue;
        }
        RCPtr<LControlDescriptor> clone = descriptor->Clone(WideString());
        if (clone) {
            clone->SetOwnerAppSkin(copy.Get());
            // The skin's clone leaves out where the skin is kept. The copy
            // keeps the control's skin, so it keeps it where the control
            // does, as an edit spread to it would (MergeControlDescriptors):
            // in its file of its own under the suffixes the control has, and
            // every sub-control's where theirs are.
            const RCPtr<LSkinDescriptor>& skin = descriptor->GetSkin();
            if (skin && clone->GetSkin())
                SetSkinAsKept(*clone, clone->GetSkin(), *skin);
        }
        copy->GetControlDescriptors().Add(clone);
    }
    return copy;
}

// Copies skin by skin, with empty places kept, so that an app skin index means the same in both
// descriptions; IsUnsaved compares them index by index. A null source gives a null copy.
RCPtr<LApplicationDescriptor> CopyApplicationDescriptor(const RCPtr<LApplicationDescriptor>& source)
{
    if (!source)
        return nullptr;
    RCPtrArray<LAppSkin> skins;
    for (std::uint32_t i = 0; i < source->mAppSkins.GetCount(); ++i) {
        const RCPtr<LAppSkin>& skin = source->mAppSkins.GetAt(i);
        skins.Add(skin ? CloneAppSkin(*skin, AppSkinFileOfCopy::Kept) : RCPtr<LAppSkin>());
    }
    RCPtr<LApplicationDescriptor> copy = MakeApplicationDescriptor(source->mName, skins);
    copy->mLocales = source->mLocales;
    copy->mLanguage = source->mLanguage;
    // The font is cloned into the copy rather than shared, so that changing one description's font
    // leaves the other's alone.
    if (source->mFontRCPtr)
        source->mFontRCPtr->Clone(copy->mFontRCPtr);
    // What the file held besides the skins goes with the copy: a save of
    // the copy must not lose what no control uses.
    copy->mHeldItems = source->mHeldItems;
    copy->mHeldSkinFiles = source->mHeldSkinFiles;
    copy->mHeldControlSkinFiles = source->mHeldControlSkinFiles;
    copy->mUnreadSkinFiles = source->mUnreadSkinFiles;
    return copy;
}

// Saves the skin files first and runs the generators only after that succeeded. A failed save
// returns early with a reason in the report. A save followed by a failed generator gives S_FALSE
// with the failed steps named, and complete success gives 0.
SkinFilesSaveReport WriteSkinFilesAndSources(const RCPtr<LControlFactory>& factory,
                                             const RCPtr<LApplicationDescriptor>& description)
{
    SkinFilesSaveReport report;
    if (!factory || !description) {
        report.reason = u"There is no application description to save.";
        return report;
    }
    if (factory->GetSkinFolder().IsEmpty()) {
        report.reason = u"No skin folder is set: only a program started on its skin sources can save them.";
        return report;
    }
    // Starts as a failure, and both catch branches set it again, so an exception is handled below
    // just like a failing result and gets a reason to show.
    KWRESULT written = E_FAIL;
    try {
        written = factory->SaveApplicationDescriptor(description);
    } catch (const std::exception& error) {
        DebugLog::GetInstance().GetNarrowStream() << "Saving the skin files: " << error.what() << std::endl;
        written = E_FAIL;
    } catch (...) {
        written = E_FAIL;
    }
    if (Failed(written)) {
        // The back end says which file or folder failed and why.
        const std::string& refusal = factory->GetJsonBackend().GetLastSaveRefusal();
        if (!refusal.empty())
            report.reason.AssignNarrow(refusal.c_str());
        else
            report.reason = u"The save stopped at an unknown error; the debug log may tell more.";
        return report;
    }
    // The sentences are joined with line breaks and without a trailing one, since the text goes
    // into a message box as it is.
    for (const std::string& sentence : factory->GetJsonBackend().GetLastSaveKeptAside()) {
        if (!report.keptAside.IsEmpty())
            report.keptAside.Append(WideString(u"\n"));
        WideString line;
        line.AssignNarrow(sentence.c_str());
        report.keptAside.Append(line);
    }
    WideString failedSteps;
    // Collects the names of the steps that failed. If the first and the third fail, the text
    // becomes "the control class list, the class sources".
    auto note = [&failedSteps](bool succeeded, const char16_t* step) {
        if (succeeded)
            return;
        if (!failedSteps.IsEmpty())
            failedSteps.Append(WideString(u", "));
        failedSteps.Append(WideString(step));
    };
    // The three steps run one after the other whatever the earlier ones returned, so the report
    // can name all that failed and not just the first.
    note(AppEditorRunGenerator([] { return SkinUtils::WriteControlClassList(); }), u"the control class list");
    note(AppEditorRunGenerator([] { return SkinUtils::WriteControlClassRegistrations(); }), u"the class registrations");
    note(AppEditorRunGenerator([] { return SkinUtils::GenerateControlSources(); }), u"the class sources");
    if (failedSteps.IsEmpty()) {
        report.result = 0;
        return report;
    }
    report.result = S_FALSE;
    report.reason = u"The skin files were saved, but the generated code could not be written: ";
    report.reason.Append(failedSteps);
    report.reason.Append(WideString(u"."));
    return report;
}

// --- The dialog ------------------------------------------------------------------------------

LAppEditDlg::LAppEditDlg(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LAppEditDlg::~LAppEditDlg()
{
    mShownAppSkinRCPtr = nullptr;
    mSavedCopyRCPtr = nullptr;
    mDescriptionRCPtr = nullptr;
    mChildNames = StringArray();
    mTextBoxRCPtr = nullptr;
    mPanelSkinsRCPtr = nullptr;
    mPanelAppChildrenRCPtr = nullptr;
    mPanelStringTableRCPtr = nullptr;
    mPanelFontRCPtr = nullptr;
    mMainMenuRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

// Finds the child controls by name and connects their notifications to the handlers. The rest is
// done even when the base class reports a failure, and that result is what the caller gets.
KWRESULT LAppEditDlg::Initialize()
{
    const KWRESULT result = LDialog::Initialize();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    mMainMenuRCPtr = FindChildAs<LMainMenu>(this, u"mainMenu");
    if (mMainMenuRCPtr)
        mMainMenuRCPtr->SetMenuItemUpdater(GetMenuItemUpdater());
    const RCPtr<LControl>& skinAndFont = GetChild(u"panelSkinAndFont");
    mPanelFontRCPtr = FindChildAs<LFontSelectionPanel>(skinAndFont.Get(), u"panelFont");
    mPanelStringTableRCPtr = FindChildAs<LControlEditStringPropertyPanel>(this, u"panelStringTable");
    mPanelSkinsRCPtr = FindChildAs<LAppSkinsPanel>(this, u"panelSkins");
    mPanelAppChildrenRCPtr = FindChildAs<LAppChildrenPanel>(this, u"panelAppChildren");
    const RCPtr<LPanel> appName = FindChildAs<LPanel>(this, u"panelAppName");
    mTextBoxRCPtr = FindChildAs<LTextBox>(appName.Get(), u"textBox");

    // A control missing from the dialog's skin is skipped here, so the dialog still comes up with
    // fewer parts. The notification handler has to exist before the first call, since the lambda
    // uses it unchecked.
    auto bind = [this](NHRESULT (LAppEditDlg::*function)(NotificationDistributorRCPtr, ConstNotificationRCPtr),
                       LControl* sender, const char16_t* id) {
        if (sender != nullptr)
            mNotificationHandlerRCPtr->RegisterForNotification(function, RCPtr<LNotificationDistributor>(sender), id);
    };
    bind(&LAppEditDlg::OnAppNameValidating, mTextBoxRCPtr.Get(), u"NID_TEXTBOX_VALIDATING");
    // The skins panel and the children panel share OnDescriptionEdited, which tells them apart by
    // the sender.
    bind(&LAppEditDlg::OnDescriptionEdited, mPanelSkinsRCPtr.Get(), u"NID_VALUE_CHANGE");
    bind(&LAppEditDlg::OnSkinSelectionChange, mPanelSkinsRCPtr.Get(), u"NID_SELECTION_CHANGE");
    bind(&LAppEditDlg::OnSkinFontChange, mPanelFontRCPtr.Get(), u"NID_VALUE_CHANGE");
    bind(&LAppEditDlg::OnDescriptionEdited, mPanelAppChildrenRCPtr.Get(), u"NID_VALUE_CHANGE");
    bind(&LAppEditDlg::OnStringTableEdited, mPanelStringTableRCPtr.Get(), u"NID_VALUE_CHANGE");
    bind(&LAppEditDlg::OnDialogClosing, this, u"NID_DIALOG_CLOSING");
    return result;
}

// Menu choices are sent by the root window, so these handlers can be registered only once the
// dialog has one, later than the bindings made in Initialize.
void LAppEditDlg::ProcessRootWindowAquired()
{
    if (mNotificationHandlerRCPtr) {
        if (const RCPtr<LRootWindow>& root = GetRootWindow()) {
            const RCPtr<LNotificationDistributor> menus(root.Get());
            mNotificationHandlerRCPtr->RegisterForNotification(&LAppEditDlg::ExportStringTables, menus,
                                                               u"NID_MENU_GOTO_STRING_TABLE_EDITOR");
            mNotificationHandlerRCPtr->RegisterForNotification(&LAppEditDlg::ImportStringTables, menus,
                                                               u"NID_MENU_IMPORT_STRING_TABLES");
            mNotificationHandlerRCPtr->RegisterForNotification(&LAppEditDlg::OnGotoChild, menus,
                                                               u"NID_MENU_GOTO_CHILD");
            mNotificationHandlerRCPtr->RegisterForNotification(&LAppEditDlg::OnSaveMenu, menus,
                                                               u"NID_MENU_FILE_EXPORT");
        }
    }
    LDialog::ProcessRootWindowAquired();
}

// Sets the enabled state for two menu entries and leaves the state of others as it came in. Going
// to a child is possible while the name list built by RebuildChildMenu has something in it.
std::int32_t LAppEditDlg::QueryMenuItemState(const RCPtr<LMenuDescriptor>&, std::uint32_t,
                                             const WideString& notificationId, MenuItemState& state)
{
    if (notificationId == u"NID_MENU_GOTO_STRING_TABLE_EDITOR")
        state.enabled = true;
    else if (notificationId == u"NID_MENU_GOTO_CHILD")
        state.enabled = mChildNames.GetCount() > 0;
    return 0;
}

KWRESULT LAppEditDlg::ReleaseInternalReferences()
{
    RCPtr<LAppEditDlg>& holder = OpenAppEditorHolder();
    if (holder.Get() == this) {
        // The count is dropped while the holder still refers to the dialog. The other way round,
        // clearing the holder could release the object this method is running on. The test on the
        // holder makes sure the drop happens once, even when OnClosed came first.
        DropInternalCount();
        holder = nullptr;
    }
    return LDialog::ReleaseInternalReferences();
}

void LAppEditDlg::OnClosed()
{
    // Read by OnDialogClosing and RequestClose, which return at once when it is set, so a late
    // request neither asks the question again nor ends the dialog twice.
    mClosed = true;
    // A closed editor is no longer the open one, even while its window
    // waits for the idle pass that takes it down.
    RCPtr<LAppEditDlg>& holder = OpenAppEditorHolder();
    if (holder.Get() == this) {
        const RCPtr<LControl> hold(this);
        DropInternalCount();
        holder = nullptr;
    }
    LDialog::OnClosed();
}

// Shows the one application editor. An open one is brought to the front and returned as it is,
// without loading the description again; otherwise a new window is made and filled. Returns null
// without an application, without a window, or when the window's root control is of another class.
RCPtr<LAppEditDlg> LAppEditDlg::Open()
{
    const BusyScope busy(u"Loading App Edit Dialog...");
    if (const RCPtr<LAppEditDlg> open = GetOpenAppEditor()) {
        if (const RCPtr<LRootWindow>& root = open->GetRootWindow()) {
            if (IWindowOSServices* services = root->GetServices()) {
                services->ShowWindow(1);
                services->BringWindowToTop();
            }
        }
        return open;
    }
    if (gFrameworkApp == nullptr)
        return nullptr;
    // A missing window is told by CreateEditorDialog, naming it.
    const RCPtr<LRootWindow> window = CreateEditorDialog(kAppEditorWindowName, kAppEditorFrame);
    if (!window)
        return nullptr;
    // The window is described by skin data, so the class of its root control is known only at run
    // time and has to be tested.
    const RCPtr<LAppEditDlg> dialog(dynamic_cast<LAppEditDlg*>(window->GetRootControl().Get()));
    if (!dialog) {
        // The window of another kind of control goes at the next idle pass.
        window->EndModal(0);
        return nullptr;
    }
    if (IWindowOSServices* services = window->GetServices()) {
        services->ShowWindow(1);
        services->BringWindowToTop();
    }
    OpenAppEditorHolder() = dialog;
    // Pairs with the DropInternalCount in OnClosed or ReleaseInternalReferences, whichever first
    // finds this dialog in the holder. The count and the holder must change together.
    dialog->AddInternalCount();
    const RCPtr<LControlFactory>& factory = AppEditorFactory();
    // Loading comes after the holder is set, so code that runs during the load and asks for the
    // open editor gets this one.
    dialog->LoadDescription(factory ? factory->GetApplicationDescriptor() : RCPtr<LApplicationDescriptor>(),
                            gFrameworkApp->GetCurrentSkinIndex());
    return dialog;
}

// Starts an editing session on a copy, so the source is not the object being edited until a
// handler passes the copy to the factory. A null source leaves the dialog without a description, a
// state the other methods test for.
void LAppEditDlg::LoadDescription(const RCPtr<LApplicationDescriptor>& source, std::int32_t currentSkinIndex)
{
    const RCPtr<LControl> hold(this);
    mDescriptionRCPtr = CopyApplicationDescriptor(source);
    mImportedUnsaved = false;
    mStringTableEditedUnsaved = false;
    if (mDescriptionRCPtr) {
        // While this flag is set, the handlers that write to the description return at once.
        // Without it, filling the text box and the skins panel would count as edits and hand a
        // description to the factory during the load.
        mUpdating = true;
        if (mTextBoxRCPtr)
            mTextBoxRCPtr->SetText(mDescriptionRCPtr->mName);
        if (mPanelSkinsRCPtr)
            mPanelSkinsRCPtr->SetApplicationDescriptor(mDescriptionRCPtr);
        mUpdating = false;
        // The sign is tested before the cast. An index outside the list, such as the -1 used when
        // there is no application, leaves the panels without a shown skin.
        if (currentSkinIndex >= 0 &&
            static_cast<std::uint32_t>(currentSkinIndex) < mDescriptionRCPtr->mAppSkins.GetCount())
            ShowAppSkin(mDescriptionRCPtr->mAppSkins.GetAt(static_cast<std::uint32_t>(currentSkinIndex)));
    }
    // Comes last, after both flags were cleared, so the new session starts equal to its saved
    // state and the title carries no mark.
    RefreshSavedCopy();
}

// Fills the font, children and string table panels and the go-to-child menu from one app skin. A
// null skin changes nothing, so the former one stays shown. The update flag is false on return
// whatever it was before, so call this after another guarded fill has ended, as LoadDescription
// does.
void LAppEditDlg::ShowAppSkin(const RCPtr<LAppSkin>& appSkin)
{
    if (!appSkin)
        return;
    const RCPtr<LControl> hold(this);
    mUpdating = true;
    mShownAppSkinRCPtr = appSkin;
    if (mPanelFontRCPtr && appSkin->GetFont()) {
        // The application font given to the panel starts as a newly created descriptor and takes
        // the system font's family, size and style when the application can tell them.
        RCPtr<LFontDescriptor> applicationFont;
        LFontDescriptor::Create(applicationFont);
        WideString family;
        float points = 0;
        std::int32_t style = 0;
        if (gFrameworkApp != nullptr && Succeeded(gFrameworkApp->GetSystemFont(family, points, style))) {
            applicationFont->SetFamily(family);
            applicationFont->SetSize(points);
            applicationFont->SetStyle(style);
        }
        mPanelFontRCPtr->SetFont(appSkin->GetFont(), applicationFont, RCPtr<LFontDescriptor>(), false);
    }
    if (mPanelAppChildrenRCPtr)
        mPanelAppChildrenRCPtr->SetAppSkin(appSkin);

    RebuildChildMenu(*appSkin);

    // The table panel gets the whole description and the skin's name rather than the skin itself,
    // so both have to be at hand.
    if (mPanelStringTableRCPtr && mDescriptionRCPtr)
        mPanelStringTableRCPtr->SetLanguages(mDescriptionRCPtr, appSkin->GetName());
    mUpdating = false;
}

// Builds the sub-menu and mChildNames in step: item i of the menu stands for name i of the list.
// OnGotoChild depends on this, because it turns the chosen item's index straight into a name.
void LAppEditDlg::RebuildChildMenu(const LAppSkin& appSkin)
{
    // The go-to-child sub-menu: the second entry of the second title's menu.
    mMainMenuRCPtr = FindChildAs<LMainMenu>(this, u"mainMenu");
    const RCPtr<LMenuDescriptor> menu = mMainMenuRCPtr ? mMainMenuRCPtr->GetItemAt(1) : RCPtr<LMenuDescriptor>();
    RCPtr<LMenuItemDescriptor> entry;
    // When the menu is missing or has fewer than two entries, a loose entry takes its place, so
    // that the code below still fills mChildNames without a test at each step.
    if (menu && menu->GetItemCount() >= 2)
        entry = menu->GetItem(1);
    else
        entry = RCPtr<LMenuItemDescriptor>(new LMenuItemDescriptor(WideString(), WideString(), true, false, false));
    entry->RemoveAllItems();
    entry->notificationId = WideString();
    mChildNames = StringArray();
    const RCPtrArray<LControlDescriptor>& top = appSkin.GetControlDescriptors();
    for (std::uint32_t i = 0; i < top.GetCount(); ++i) {
        const RCPtr<LControlDescriptor>& descriptor = top.GetAt(i);
        const WideString name = descriptor ? descriptor->GetInstanceName() : WideString();
        // A missing descriptor still adds an empty name and an item; leaving it out would shift
        // the index of the names after it.
        mChildNames.Add(name);
        entry->AddItem(entry->GetItemCount(), name, u"NID_MENU_GOTO_CHILD", true, false);
    }
    // An empty sub-menu is an entry of its own, which has nothing to go to.
    entry->enabled = mChildNames.GetCount() > 0;

    // The menu was changed in place, so it is given to the main menu again once its content is
    // complete.
    if (mMainMenuRCPtr && menu)
        mMainMenuRCPtr->SetItemPopupContent(1, menu);
}

// Tells whether anything differs from the last save. The flags come first because string tables
// are shared with the saved copy: a change in a table shows on both sides, and comparing the
// descriptions cannot find it.
bool LAppEditDlg::IsUnsaved() const
{
    if (mImportedUnsaved || mStringTableEditedUnsaved)
        return true;
    // When either one is missing, the pointers decide: both null means nothing to save, and one
    // null means a difference.
    if (!mDescriptionRCPtr || !mSavedCopyRCPtr)
        return mDescriptionRCPtr.Get() != mSavedCopyRCPtr.Get();
    // Equality is asked from both sides, so a difference that just one side reports still counts
    // as unsaved.
    if (!mDescriptionRCPtr->IsEqual(mSavedCopyRCPtr.Get()) || !mSavedCopyRCPtr->IsEqual(mDescriptionRCPtr.Get()))
        return true;
    // A control editor may have given the saved copy a class or skin the
    // save did not write.
    for (const LControlEditDlg::Child& control : mSavedControls)
        if (!control.Holds())
            return true;
    // The comparison of descriptions leaves the skins' fonts out.
    for (std::uint32_t i = 0; i < mDescriptionRCPtr->mAppSkins.GetCount(); ++i) {
        // One index serves both lists, which relies on the comparison above having returned for
        // descriptions with different numbers of skins.
        const RCPtr<LAppSkin>& a = mDescriptionRCPtr->mAppSkins.GetAt(i);
        const RCPtr<LAppSkin>& b = mSavedCopyRCPtr->mAppSkins.GetAt(i);
        if (a && b && !AppEditorSameFont(a->GetFont(), b->GetFont()))
            return true;
    }
    return false;
}

// For an application named Demo with unsaved edits the title is "Edit Application: Demo(*)", and
// without them "Edit Application: Demo".
WideString LAppEditDlg::MakeTitle() const
{
    WideString title(u"Edit Application: ");
    if (mDescriptionRCPtr)
        title.Append(mDescriptionRCPtr->mName);
    if (IsUnsaved())
        title.Append(WideString(u"(*)"));
    return title;
}

// Sets the text of the window's root control, or of the dialog itself while it has no window, and
// then the caption the operating system shows. Since the title is worked out anew each time, call
// this after any change to the flags or the description.
void LAppEditDlg::UpdateTitle()
{
    const WideString title = MakeTitle();
    const RCPtr<LRootWindow> root = GetRootWindow();
    const RCPtr<LControl> rootControl = root ? root->GetRootControl() : RCPtr<LControl>();
    if (rootControl)
        rootControl->SetText(title);
    else
        SetText(title);
    if (IWindowOSServices* services = root ? root->GetServices() : nullptr)
        services->SetWindowText(title);
}

// Declares the present working copy to be the saved state. It renews the description copy, the
// texts, the class and skin of each top-level control, and the skin index. Clear both unsaved
// flags before the call: the title set at the end reads them.
void LAppEditDlg::RefreshSavedCopy()
{
    mSavedCopyRCPtr = CopyApplicationDescriptor(mDescriptionRCPtr);
    // The texts are kept by the control they belong to: an edit or a No of
    // a control editor gives a control a new table, which the No at the
    // close must find too.
    mSavedStringTables.clear();
    if (mDescriptionRCPtr) {
        std::vector<AppEditorOwnedTable> tables;
        AppEditorStringTables(*mDescriptionRCPtr, tables);
        std::set<const LControlIdentifier*> kept;
        // The first table found for a control is the one whose texts are kept, so there is one set
        // of texts for each identifier. The texts go into a new table, because the live one may be
        // edited in place.
        for (const auto& [owner, table] : tables)
            if (kept.insert(owner.Get()).second)
                mSavedStringTables.push_back({owner, CopyStringTable(ConstRCPtr<LStringTable>(table.Get()))});
    }
    // A control editor's edit, or its No, gives a control its own skin
    // descriptor in every use, the saved copy's among them, with whatever
    // skin and class it holds then: the class and skin each top-level
    // control was saved with are kept beside the copy.
    mSavedControls.clear();
    if (mSavedCopyRCPtr)
        for (std::uint32_t i = 0; i < mSavedCopyRCPtr->mAppSkins.GetCount(); ++i)
            if (const RCPtr<LAppSkin>& skin = mSavedCopyRCPtr->mAppSkins.GetAt(i))
                for (const LControlEditDlg::Child& control : LControlEditDlg::ReadChildren(skin->GetControlDescriptors()))
                    mSavedControls.push_back(control);
    // Remembered so that RestoreSavedCopy has a skin to return to when the current one is not in
    // the saved description; -1 stands for no application.
    mSavedSkinIndex = gFrameworkApp != nullptr ? gFrameworkApp->GetCurrentSkinIndex() : -1;
    UpdateTitle();
}

// Goes back to the last saved state. The order matters: texts first, then the choice of the skin
// index while the edited description is still at hand, then the controls, and only then the swap
// of the descriptions. Without a working or a saved copy it does nothing.
void LAppEditDlg::RestoreSavedCopy()
{
    if (!mDescriptionRCPtr || !mSavedCopyRCPtr)
        return;
    const RCPtr<LControl> hold(this);
    // Collects whether something the running windows may show was changed. If nothing was, the
    // current skin is not applied again at the end.
    bool shownChanged = false;
    // Every table of a control, in the working copy, in the saved copy and
    // in the description the factory holds, whichever object it is now,
    // takes the texts the control had at the save.
    std::vector<AppEditorOwnedTable> tables;
    AppEditorStringTables(*mDescriptionRCPtr, tables);
    AppEditorStringTables(*mSavedCopyRCPtr, tables);
    if (const RCPtr<LControlFactory>& held = AppEditorFactory(); held && held->GetApplicationDescriptor())
        AppEditorStringTables(*held->GetApplicationDescriptor(), tables);
    // Looks up the saved texts by the address of the control's identifier, which stays the key
    // when a control has been given another table object.
    std::map<const LControlIdentifier*, const LStringTable*> savedTexts;
    for (const SavedStringTable& saved : mSavedStringTables)
        if (saved.owner && saved.texts)
            savedTexts.emplace(saved.owner.Get(), saved.texts.Get());
    std::set<const LStringTable*> restored;
    // A table reached under two controls takes the texts of the first one that has saved texts and
    // is then left alone; a second pass could overwrite them with those of the other control.
    // Tables of controls without saved texts are not touched.
    for (const auto& [owner, table] : tables) {
        const auto texts = savedTexts.find(owner.Get());
        if (texts != savedTexts.end() && restored.insert(table.Get()).second &&
            AppEditorPutTextsBack(*table, *texts->second))
            shownChanged = true;
    }
    mImportedUnsaved = false;
    mStringTableEditedUnsaved = false;

    // The current skin stays current when the restored description has it
    // (it may stand at another place there, after an added or a removed
    // skin); else the skin current at the save is.
    std::int32_t skinIndex = mSavedSkinIndex;
    const std::int32_t current = gFrameworkApp != nullptr ? gFrameworkApp->GetCurrentSkinIndex() : -1;
    const RCPtrArray<LAppSkin>& edited = mDescriptionRCPtr->mAppSkins;
    const RCPtrArray<LAppSkin>& saved = mSavedCopyRCPtr->mAppSkins;
    if (current >= 0 && static_cast<std::uint32_t>(current) < edited.GetCount() &&
        edited.GetAt(static_cast<std::uint32_t>(current))) {
        // The skin is matched by name because its place may differ. With New, Light, Dark edited,
        // Light, Dark saved and index 2 current, the name Dark is found at saved index 1.
        const AppSkinName& name = edited.GetAt(static_cast<std::uint32_t>(current))->GetName();
        // Runs from the last index down to 0 and not at all for an empty list, so of several skins
        // with the same name the last one is chosen.
        for (std::uint32_t i = saved.GetCount(); i-- > 0;) {
            if (saved.GetAt(i) && AppEditorSameAppSkinName(saved.GetAt(i)->GetName(), name)) {
                skinIndex = static_cast<std::int32_t>(i);
                break;
            }
        }
    }

    // Every top-level control takes the class and skin it was saved with,
    // whatever a control editor gave the saved copy since.
    for (const LControlEditDlg::Child& control : mSavedControls)
        if (!control.Holds()) {
            control.PutBack();
            shownChanged = true;
        }

    const RCPtr<LControlFactory>& factory = AppEditorFactory();
    // True when the factory holds the working copy itself, which is so after an edit was handed
    // over. It has to be worked out before the swap below, while mDescriptionRCPtr still points to
    // the edited object.
    const bool live = factory && factory->GetApplicationDescriptor().Get() == mDescriptionRCPtr.Get();
    // The saved copy becomes the working copy, and RefreshSavedCopy makes a new saved copy from
    // it, so the two are separate objects again. The reference named edited must not be used after
    // this line, as its description may be gone.
    mDescriptionRCPtr = mSavedCopyRCPtr;
    RefreshSavedCopy();
    if (live) {
        HandToFactory();
        shownChanged = true;
    }
    // The index was computed before RefreshSavedCopy stored a new mSavedSkinIndex, so it still
    // names the skin chosen above. It is checked against the restored list, which may be shorter
    // than the edited one.
    if (shownChanged && gFrameworkApp != nullptr && skinIndex >= 0 &&
        static_cast<std::uint32_t>(skinIndex) < mDescriptionRCPtr->mAppSkins.GetCount())
        gFrameworkApp->SetSkin(skinIndex);
}

// Gives the factory the working copy itself. From then on later edits act on the description the
// factory holds, and RestoreSavedCopy recognises this by comparing the pointers.
void LAppEditDlg::HandToFactory()
{
    if (const RCPtr<LControlFactory>& factory = AppEditorFactory())
        factory->SetApplicationDescriptor(mDescriptionRCPtr);
}

// The common end of an edit: hand over the description, show it, renew the title. The hand-over
// comes first so that the skin is applied from the edited description.
void LAppEditDlg::ApplyEdit()
{
    const RCPtr<LControl> hold(this);
    HandToFactory();
    // The skin is applied again only while the selected one is the one the application runs on;
    // editing another skin must not switch the application to it.
    if (mActiveSkinShown && gFrameworkApp != nullptr && mPanelSkinsRCPtr)
        gFrameworkApp->SetSkin(mPanelSkinsRCPtr->GetSelectedIndex());
    UpdateTitle();
}

// --- Handlers --------------------------------------------------------------------------------

NHRESULT LAppEditDlg::OnAppNameValidating(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    // While the editor itself fills the text box, the name is not an edit and is ignored.
    if (mUpdating || !mDescriptionRCPtr || !notification)
        return 1;
    auto* params = dynamic_cast<LTextValidationParams*>(notification->GetPayload().Get());
    if (params == nullptr)
        return 1;
    if (params->text.IsEmpty()) {
        // The box takes the previous name back; nothing else changes.
        params->text = params->previousText;
    } else {
        // A new name changes nothing about how the skin looks, so the description is handed over
        // without applying the skin again.
        mDescriptionRCPtr->mName = params->text;
        HandToFactory();
    }
    UpdateTitle();
    return 1;
}

// Shows the skin selected in the skins panel and works out whether it is the one the application
// runs on. That answer steers ApplyEdit and OpenControlEditor.
NHRESULT LAppEditDlg::OnSkinSelectionChange(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (!mPanelSkinsRCPtr || !mDescriptionRCPtr)
        return 1;
    const RCPtr<LControl> hold(this);
    const AppSkinName name = mPanelSkinsRCPtr->GetSelectedSkinName();
    const RCPtr<LAppSkin> skin = mDescriptionRCPtr->FindAppSkin(name);
    ShowAppSkin(skin);
    // Cleared first, so that a missing application or an index outside the list leaves it false;
    // only a matching name sets it.
    mActiveSkinShown = false;
    const std::int32_t current = gFrameworkApp != nullptr ? gFrameworkApp->GetCurrentSkinIndex() : -1;
    if (current >= 0 && static_cast<std::uint32_t>(current) < mDescriptionRCPtr->mAppSkins.GetCount()) {
        const RCPtr<LAppSkin>& currentSkin = mDescriptionRCPtr->mAppSkins.GetAt(static_cast<std::uint32_t>(current));
        mActiveSkinShown = currentSkin && AppEditorSameAppSkinName(name, currentSkin->GetName());
    }
    return 1;
}

// Handles changes from both the skins panel and the children panel. Only the children panel
// changes the list behind the go-to-child menu, so only its notifications rebuild that menu.
NHRESULT LAppEditDlg::OnDescriptionEdited(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    if (mUpdating)
        return 1;
    // The children panel added, changed or removed a top-level control of
    // the shown skin: the go-to-child sub-menu lists them as they now are.
    const auto* children = static_cast<LNotificationDistributor*>(mPanelAppChildrenRCPtr.Get());
    // Both sides are compared as pointers to the distributor base class, the type under which the
    // sender arrives.
    if (children != nullptr && distributor.Get() == children && mShownAppSkinRCPtr)
        RebuildChildMenu(*mShownAppSkinRCPtr);
    ApplyEdit();
    return 1;
}

NHRESULT LAppEditDlg::OnStringTableEdited(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (mUpdating)
        return 1;
    // The tables are shared with the saved copy, which cannot see the edit.
    mStringTableEditedUnsaved = true;
    // The flag has to be set before this call, because ApplyEdit ends by renewing the title, which
    // reads it.
    ApplyEdit();
    return 1;
}

NHRESULT LAppEditDlg::OnSkinFontChange(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (mUpdating || !mPanelFontRCPtr)
        return 1;
    RCPtr<LFontDescriptor> request;
    bool fromParent = false;
    mPanelFontRCPtr->GetFont(request, fromParent);
    // The selected skin takes the font; the shown one stands in when the panel is missing or has
    // no selection.
    RCPtr<LAppSkin> skin = mPanelSkinsRCPtr ? mPanelSkinsRCPtr->GetSelectedAppSkin() : RCPtr<LAppSkin>();
    if (!skin)
        skin = mShownAppSkinRCPtr;
    if (!skin)
        return 1;
    RCPtr<LFontDescriptor> font;
    // The skin gets a font object of its own, so later changes to the panel's object do not reach
    // it. When the panel gives no font, a newly created one is used.
    if (request)
        request->Clone(font);
    else
        LFontDescriptor::Create(font);
    skin->SetFont(font);
    ApplyEdit();
    return 1;
}

// Decides whether the dialog may close. It commits open edits, closes the control editors, and
// asks about unsaved changes only once those are all closed. Whatever stands in the way sets the
// cancel value in the notification's arguments.
NHRESULT LAppEditDlg::OnDialogClosing(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    auto* args = notification ? dynamic_cast<LCancelArgs*>(notification->GetPayload().Get()) : nullptr;
    if (mClosed)
        return 1;
    const RCPtr<LControl> hold(this);
    // Has to come before the question: text still being typed in a field would otherwise be
    // missing from what IsUnsaved compares.
    CommitEditorWindows();
    bool allClosed = CloseAllControlEditors();
    if (allClosed && IsUnsaved() && gFrameworkApp != nullptr) {
        // Without an application there is nobody to ask, and the close goes on without a question.
        // An answer other than Yes or No keeps the editor open. A save that gives S_FALSE after
        // Yes does not count as failed, so the editor closes.
        const std::int32_t answer = gFrameworkApp->ShowMessageBox(
            u"The Appplication Descriptor has unsaved changes. Would you like to save ?", u"Save Changes",
            kAppEditorYesNoCancel);
        if (answer == kAppEditorAnswerYes) {
            // A save that failed has said why; the editor stays open.
            if (Failed(SaveSkinFiles()))
                allClosed = false;
        } else if (answer == kAppEditorAnswerNo) {
            // No drops what the question was about: the description goes
            // back as it was last saved, or opened.
            if (!AnyControlEditorOpen())
                RestoreSavedCopy();
        } else {
            allClosed = false;
        }
    }
    // The open control editors are counted again here, since showing the message box or saving may
    // have let one open in the meantime.
    if (args != nullptr && (AnyControlEditorOpen() || !allClosed))
        args->cancel = 1;
    return 1;
}

// Closes the editor from outside. True means it is closed or was so already; false means that one
// of its own dialogs was raised instead or that EndDialog refused.
bool LAppEditDlg::RequestClose()
{
    const RCPtr<LControl> hold(this);
    if (mClosed)
        return true;
    // A dialog of the editor's own is open: it comes to the front instead.
    // A stop signal closes the editor all the same; its window goes once
    // the dialog's loop has ended.
    if (const RCPtr<LRootWindow> root = GetRootWindow(); root && !IsStopRequested() && root->RaiseModalChild())
        return false;
    if (!EndDialog(0))
        return false;
    // An idle pass is run at once, because the window of a closed editor is taken down in one, and
    // the caller need not wait for the next.
    if (const RCPtr<LRootWindow> root = GetRootWindow())
        root->ProcessIdle(false);
    return true;
}

NHRESULT LAppEditDlg::OnGotoChild(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    const auto* param = notification ? notification->GetPayloadAs<LMenuActivationParam>() : nullptr;
    // An entry that is not null proves that the index lies inside the menu, so the cast to
    // unsigned below cannot wrap.
    const RCPtr<LMenuItemDescriptor> entry = AppEditorActivatedEntry(notification);
    if (param == nullptr || !AppEditorEntryPosts(entry, u"NID_MENU_GOTO_CHILD"))
        return 1;
    const auto index = static_cast<std::uint32_t>(param->mItemIndex);
    // The entry's place in the menu is its place in mChildNames. The test covers a name list that
    // is shorter than the menu.
    if (index < mChildNames.GetCount())
        OpenControlEditor(mChildNames.GetAt(index), false);
    return 1;
}

NHRESULT LAppEditDlg::OnSaveMenu(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    SaveSkinFiles();
    return 1;
}

// Opens a control editor by the first way that works: on the window already running under that
// name if the running skin is shown, on a window made for the purpose if showLive asks for it, or
// else on the descriptor alone.
RCPtr<LControlEditDlg> LAppEditDlg::OpenControlEditor(const WideString& name, bool showLive)
{
    const RCPtr<LControl> hold(this);
    if (mActiveSkinShown) {
        // Held: opening an editor may change the list.
        std::vector<RCPtr<LRootWindow>> windows;
        for (LRootWindow* window : GetRootWindows())
            windows.emplace_back(window);
        for (const RCPtr<LRootWindow>& window : windows) {
            const RCPtr<LControl> control = window->GetRootControl();
            if (control && control->GetName() == name)
                return LControlEditDlg::OpenForControl(control);
        }
    }
    RCPtr<LAppSkin> skin = mPanelSkinsRCPtr ? mPanelSkinsRCPtr->GetSelectedAppSkin() : RCPtr<LAppSkin>();
    if (!skin)
        skin = mShownAppSkinRCPtr;
    if (!skin)
        return nullptr;
    // The path begins with the skin's name, which tells the control editor which app skin the
    // descriptor was taken from.
    StringArray path;
    path.Add(skin->GetName().ToString());
    RCPtr<LControlDescriptor> descriptor;
    const RCPtrArray<LControlDescriptor>& top = skin->GetControlDescriptors();
    // Searched from the end, so the last top-level control with this name is used when there are
    // several.
    for (std::uint32_t i = top.GetCount(); i-- > 0;) {
        if (top.GetAt(i) && top.GetAt(i)->GetInstanceName() == name) {
            descriptor = top.GetAt(i);
            break;
        }
    }
    if (showLive && descriptor && gFrameworkApp != nullptr) {
        RCPtr<LRootWindow> window;
        try {
            gFrameworkApp->CreateRootWindow(window, descriptor, kAppEditorFrame);
        } catch (const std::exception& error) {
            DebugLog::GetInstance().GetNarrowStream() << "The control \"" << name.ToNarrow().GetText()
                                                      << "\" could not be shown: " << error.what() << std::endl;
            // A control that throws while it is being created can still be edited: the null window
            // sends it on to the descriptor editor below.
            window = nullptr;
        }
        // With the window up, the editor works on its root control; a window without one falls
        // through to the descriptor.
        if (window && window->GetRootControl()) {
            if (IWindowOSServices* services = window->GetServices()) {
                services->ShowWindow(1);
                services->BringWindowToTop();
            }
            return LControlEditDlg::OpenForControl(window->GetRootControl());
        }
    }
    return LControlEditDlg::OpenForDescriptor(descriptor, path);
}

// --- Saving ------------------------------------------------------------------------------------

KWRESULT LAppEditDlg::SaveSkinFiles()
{
    const RCPtr<LControl> hold(this);
    // Brings text still being typed into the descriptions before they are written, so that the
    // files have what the user sees.
    CommitEditorWindows();
    SkinFilesSaveReport report;
    {
        // The busy display lasts for this block only and has ended before any message box below is
        // shown.
        const BusyScope busy(u"Writing Skin Files...");
        // Once an edit has been handed to the factory, the factory's
        // description is the working copy.
        const RCPtr<LControlFactory>& factory = AppEditorFactory();
        report = WriteSkinFilesAndSources(factory, factory ? factory->GetApplicationDescriptor()
                                                           : RCPtr<LApplicationDescriptor>());
    }
    // Decides between a save that wrote nothing and one that wrote the skin files, the latter
    // including the case where a generator failed afterwards.
    if (!report.Written()) {
        // Nothing is saved: nothing is announced, and the copy and the
        // marks stay as they are.
        WideString text(u"The skin files could not be saved.\n\n");
        text.Append(report.reason);
        if (gFrameworkApp != nullptr)
            gFrameworkApp->ShowMessageBox(text, kAppEditorSaveCaption, kAppEditorErrorBox);
        return E_FAIL;
    }
    mImportedUnsaved = false;
    mStringTableEditedUnsaved = false;
    // Sent only after the files were written, as a posted notification to whoever listens for it.
    if (const RCPtr<LNotificationCenter>& queue = GetMainNotificationQueue())
        queue->PostNotification(LNotification::Create(u"NID_APP_EDITS_EXPORTED"));
    RefreshSavedCopy();
    // A generator that failed, and a designer's file that could not be read
    // and now lies beside the one written, are told in one box.
    WideString told = report.result != 0 ? report.reason : WideString();
    // With files kept aside and no generator failure, the text starts with "The skin files were
    // saved."; with both, the generator message comes first. When neither applies the text stays
    // empty and no box is shown.
    if (!report.keptAside.IsEmpty()) {
        if (told.IsEmpty())
            told = u"The skin files were saved.";
        told.Append(WideString(u"\n\n"));
        told.Append(report.keptAside);
    }
    if (!told.IsEmpty() && gFrameworkApp != nullptr)
        gFrameworkApp->ShowMessageBox(told, kAppEditorSaveCaption, kAppEditorWarningBox);
    // Either 0 or S_FALSE at this point. Neither counts as a failure, so OnDialogClosing lets the
    // editor close after it.
    return report.result;
}

// --- Localisation spreadsheets --------------------------------------------------------------

NHRESULT LAppEditDlg::ExportStringTables(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    // The notification's entry is checked for the expected id before a file dialog is shown; other
    // entries are left alone.
    if (!AppEditorEntryPosts(AppEditorActivatedEntry(notification), u"NID_MENU_GOTO_STRING_TABLE_EDITOR"))
        return 1;
    const RCPtr<LControl> hold(this);
    const RCPtr<LFileDialog> dialog(new LFileDialog(GetApplicationFolder(4)));
    // A negative answer means no file was chosen, and nothing is written.
    if (dialog->ShowSave(u"Tab Separated Values UTF-8 (*.ts8)|*.ts8|All Files (*.*)|*.*", u".ts8",
                         u"Save Localization Spreadsheet", -1) < 0)
        return 1;
    ExportSpreadsheet(dialog->GetFilePath());
    return 1;
}

NHRESULT LAppEditDlg::ImportStringTables(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    if (!AppEditorEntryPosts(AppEditorActivatedEntry(notification), u"NID_MENU_IMPORT_STRING_TABLES") || !mDescriptionRCPtr)
        return 1;
    const RCPtr<LControl> hold(this);
    const BusyScope busy(u"Importing String Tables...");
    // Two different tables under one control could not both take a row.
    StringTablesByIdentifier tables;
    // Tested before the file dialog comes up, so the user is not asked for a file that could not
    // be applied.
    if (mDescriptionRCPtr->CollectStringTables(tables, false) != 0)
        return 1;
    // The files the export writes are offered with those of other programs,
    // in the folder of the last export.
    const RCPtr<LFileDialog> dialog(
        new LFileDialog(mLastSpreadsheetFolder.IsEmpty() ? GetApplicationFolder(4) : mLastSpreadsheetFolder));
    if (dialog->ShowOpen(u"Localization Spreadsheets (*.ts8;*.txt)|*.ts8;*.txt|"
                         u"Tab Separated Values UTF-8 (*.ts8)|*.ts8|"
                         u"Tab Separated Values Unicode (*.txt)|*.txt|All Files (*.*)|*.*",
                         u".txt", u"Load Localization Spreadsheet", false) < 0)
        return 1;
    ImportSpreadsheet(dialog->GetFilePath());
    return 1;
}

// Writes the texts to the given file and, on success, remembers its folder as the starting place
// for the next import. A failure is told in a message box together with the reason the writer
// gave.
KWRESULT LAppEditDlg::ExportSpreadsheet(const WideString& path)
{
    WideString error;
    const KWRESULT result = ExportLocalisationSpreadsheet(mDescriptionRCPtr, path, error);
    if (result == S_OK) {
        const std::u16string_view written = path.GetView();
        // Both kinds of separator are accepted. "/texts/app.ts8" gives "/texts", while "/app.ts8"
        // has its separator at 0 and keeps that one character, so the result is the root and not
        // an empty text. A path without a separator leaves the remembered folder as it was.
        const std::size_t slash = written.find_last_of(u"/\\");
        if (slash != std::u16string_view::npos)
            mLastSpreadsheetFolder = WideString(written.substr(0, slash == 0 ? 1 : slash));
    }
    if (Failed(result) && gFrameworkApp != nullptr) {
        WideString text(u"The localization spreadsheet could not be written to ");
        text.Append(AppEditorQuoted(path));
        text.Append(WideString(u".\n\n"));
        text.Append(error);
        gFrameworkApp->ShowMessageBox(text, u"Save Localization Spreadsheet", kAppEditorErrorBox);
    }
    return result;
}

// Applies a spreadsheet to the working copy and reports how many rows were taken. To find what
// changed it copies the texts beforehand and compares them with the same tables afterwards, since
// the import writes into the tables in place.
KWRESULT LAppEditDlg::ImportSpreadsheet(const WideString& path)
{
    const RCPtr<LControl> hold(this);
    WideString error;
    SpreadsheetImportCounts counts;
    // The texts as they were, to tell the open control editors what the
    // import changed.
    StringTablesByIdentifier tables;
    std::vector<std::pair<RCPtr<LControlIdentifier>, RCPtr<LStringTable>>> before;
    // The map keeps references to the live tables, which show the new texts after the import,
    // while the list gets copies with the old ones. If the tables cannot be collected, the list
    // stays empty and no changes are passed on to the control editors.
    if (mDescriptionRCPtr && mDescriptionRCPtr->CollectStringTables(tables, false) == 0)
        for (const auto& [owner, table] : tables)
            if (table)
                before.emplace_back(owner, CopyStringTable(ConstRCPtr<LStringTable>(table.Get())));
    const KWRESULT result = ImportLocalisationSpreadsheet(mDescriptionRCPtr, path, counts, error);
    if (Failed(result)) {
        if (gFrameworkApp != nullptr) {
            WideString text(u"The localization spreadsheet ");
            text.Append(AppEditorQuoted(path));
            text.Append(WideString(u" could not be read.\n\n"));
            text.Append(error);
            gFrameworkApp->ShowMessageBox(text, u"Load Localization Spreadsheet", kAppEditorErrorBox);
        }
        return result;
    }
    // When no row was applied, the texts are as before, so there is no unsaved mark and no
    // refresh; the report below is still shown.
    if (counts.applied > 0) {
        std::vector<LControlEditDlg::ChangedText> changed;
        for (const auto& [owner, texts] : before) {
            const auto now = tables.find(owner);
            if (now == tables.end() || !now->second)
                continue;
            for (const auto& [id, entry] : now->second->GetEntries()) {
                // An entry counts as changed when its id is new, its help differs or its texts
                // differ. Entries that stayed the same are not passed on, so the open control
                // editors take just the new ones.
                const auto was = texts->GetEntries().find(id);
                if (was == texts->GetEntries().end() || !(was->second.help == entry.help) ||
                    was->second.texts != entry.texts)
                    changed.push_back({owner, id, entry});
            }
        }
        // The control editors open on the controls keep the new texts.
        LControlEditDlg::TakeChangedTexts(changed);
        // The tables changed in place; the panels show them again.
        mImportedUnsaved = true;
        // Held in a reference of its own during the call, because ShowAppSkin assigns the member
        // it was read from.
        const RCPtr<LAppSkin> shown = mShownAppSkinRCPtr;
        ShowAppSkin(shown);
        UpdateTitle();
    }
    if (gFrameworkApp != nullptr)
        gFrameworkApp->ShowMessageBox(MakeSpreadsheetImportReport(counts),
                                      u"Load Localization Spreadsheet",
                                      counts.skipped > 0 ? kAppEditorWarningBox : kAppEditorInformationBox);
    return result;
}

// Builds the text shown after an import. Three rows applied and one skipped gives "3 rows were
// applied. 1 row was skipped:" followed by a line for that row; with nothing skipped the text ends
// after the first sentence.
WideString LAppEditDlg::MakeSpreadsheetImportReport(const SpreadsheetImportCounts& counts) const
{
    // Takes care of the singular: 1 gives "1 row", while 0 and 5 give "0 rows" and "5 rows".
    const auto rows = [](std::uint32_t count) {
        return count == 1 ? WideString(u"1 row") : WideString::Format(u"%u rows", count);
    };
    WideString text = rows(counts.applied);
    text.Append(WideString(counts.applied == 1 ? u" was applied." : u" were applied."));
    if (counts.skipped == 0)
        return text;
    text.Append(WideString(u" "));
    text.Append(rows(counts.skipped));
    text.Append(WideString(counts.skipped == 1 ? u" was skipped:" : u" were skipped:"));
    for (const SpreadsheetImportCounts::SkippedRow& row : counts.firstSkipped) {
        text.Append(WideString::Format(u"\n- line %u, ", row.line));
        text.Append(row.id.IsEmpty() ? WideString(u"no id") : AppEditorQuoted(row.id));
        text.Append(WideString(u": "));
        text.Append(row.reason);
    }
    // The list of skipped rows may be shorter than their count. With 12 skipped and 10 listed, the
    // last line reads "- and 2 more."; the test keeps the unsigned subtraction from going below
    // zero.
    if (counts.skipped > counts.firstSkipped.size())
        text.Append(WideString::Format(u"\n- and %u more.",
                                       counts.skipped - static_cast<std::uint32_t>(counts.firstSkipped.size())));
    // Reached only when rows were skipped. Naming both applications gives the user a likely reason
    // why rows of the sheet did not fit.
    if (counts.otherApplicationRows > 0 && mDescriptionRCPtr) {
        text.Append(WideString(u"\n\nThe sheet was made for the application "));
        text.Append(AppEditorQuoted(counts.otherApplication));
        text.Append(WideString(u"; this one is "));
        text.Append(AppEditorQuoted(mDescriptionRCPtr->mName));
        text.Append(WideString(u"."));
    }
    return text;
}

} // namespace KW
