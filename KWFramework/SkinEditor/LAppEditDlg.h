#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LDialog.h"
#include "KWFramework/SkinEditor/LControlEditDlg.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <vector>

namespace KW {

class LAppChildrenPanel;
class LAppSkin;
class LAppSkinsPanel;
class LApplicationDescriptor;
class LControlEditDlg;
class LControlEditStringPropertyPanel;
class LControlFactory;
class LControlIdentifier;
class LFontSelectionPanel;
class LMainMenu;
class LStringTable;
class LTextBox;
struct SpreadsheetImportCounts;

// The skin editor's application editor: a modeless dialog that edits a
// working copy of the running application's description. Each edit made in
// its panels is handed to the control factory at once, so the running
// program shows it; saving writes the description below the skin folder
// and regenerates the sources. At most one is open: a process-wide holder
// keeps it, counted as an internal reference, so the holder alone never
// keeps a closed editor alive.
//
// The editor is unsaved while the working copy differs from the copy taken
// when it was opened or last saved, or while string-table texts changed by
// an import or by the string-table panel are not saved: those tables are
// shared by both copies, so the comparison cannot see their changes.
//
// A save that fails says why in a message box and keeps everything as it
// was: the working copy stays unsaved and a close waiting on the save is
// cancelled.
//
// No at the close puts the description back as it was last opened or saved
// (by this editor or through it by a control editor): the saved copy
// becomes the factory's description, every control and app skin takes its
// saved texts again, in whatever table it holds now (a spreadsheet import
// and the string-table panel change tables in place, a control editor
// gives a control a new one), every top-level control its saved class and
// skin (a control editor that followed this editor's choice of another
// skin or class writes it into every use of the control, the saved copy's
// among them), and the running windows take the current skin again. The
// control editors have all closed and answered their own question by then,
// and every value they left is in the saved copy too (their edits reach
// every use of a control), so the No undoes no value a control editor saved
// or put back. GUI thread only.
class LAppEditDlg : public LControlLevel<LAppEditDlg, LDialog> {
public:
    LAppEditDlg(const RCPtr<LControl>& parent, const WideString& name);

    // Opens the one application editor or brings it forward; null when it
    // cannot be made (the editor skin lacks the window, which a message
    // names, or has no editor skin at all).
    static RCPtr<LAppEditDlg> Open();
    // Asks the open editor to close as its window's close box would; true
    // when it closed.
    bool RequestClose();
    // The control editor of the shown skin's top-level control of that name.
    RCPtr<LControlEditDlg> OpenControlEditor(const WideString& name, bool showLive);
    // Writes the description to the skin folder and regenerates the sources.
    // 0 when both succeeded; S_FALSE when the files were written but the
    // sources could not be generated (told in a message; the description
    // counts as saved); E_FAIL when nothing could be saved (told with the
    // reason; nothing else changes).
    KWRESULT SaveSkinFiles();

    KWRESULT Initialize() override;
    void ProcessRootWindowAquired() override;
    std::int32_t QueryMenuItemState(const RCPtr<LMenuDescriptor>& menu, std::uint32_t itemIndex,
                                    const WideString& notificationId, MenuItemState& state) override;
    KWRESULT ReleaseInternalReferences() override;
    void OnClosed() override;

    // Takes a working copy of the description (CopyApplicationDescriptor)
    // and shows it: the name, the skins list, and the skin at that index
    // when there is one. The saved copy is taken and the title set.
    void LoadDescription(const RCPtr<LApplicationDescriptor>& source, std::int32_t currentSkinIndex);
    // Loads the app skin into the font, children and string-table panels
    // and fills the go-to-child sub-menu with its top-level controls.
    void ShowAppSkin(const RCPtr<LAppSkin>& appSkin);
    // "Edit Application: " and the name, with "(*)" while unsaved, on the
    // window's root control and its native window.
    void UpdateTitle();
    // Takes a new saved copy of the working copy, with the texts of every
    // string table the working copy reaches and the current skin, and
    // updates the title.
    void RefreshSavedCopy();

    // The spreadsheet commands once the file is chosen: the message for a
    // failure is shown, and its result returned. An import that applied rows
    // marks the editor unsaved and shows the skin again; every import that
    // read the sheet ends with one message of what it applied and skipped.
    // A successful export's folder is where the import dialog starts.
    KWRESULT ExportSpreadsheet(const WideString& path);
    KWRESULT ImportSpreadsheet(const WideString& path);
    // The import's message: the rows applied and, when any were skipped,
    // how many, the first few with their reasons, and the application a
    // sheet of another one was made for.
    WideString MakeSpreadsheetImportReport(const SpreadsheetImportCounts& counts) const;

    const RCPtr<LApplicationDescriptor>& GetDescription() const { return mDescriptionRCPtr; }
    const RCPtr<LApplicationDescriptor>& GetSavedCopy() const { return mSavedCopyRCPtr; }
    bool IsUnsaved() const;
    bool IsActiveSkinShown() const { return mActiveSkinShown; }
    bool HasUnsavedImport() const { return mImportedUnsaved; }
    bool HasUnsavedStringEdits() const { return mStringTableEditedUnsaved; }
    // The names of the shown skin's top-level controls, as the go-to-child
    // sub-menu lists them.
    const StringArray& GetChildNames() const { return mChildNames; }
    const RCPtr<LAppSkin>& GetShownAppSkin() const { return mShownAppSkinRCPtr; }
    // The text UpdateTitle gives the window.
    WideString MakeTitle() const;

protected:
    ~LAppEditDlg() override;

    NHRESULT OnAppNameValidating(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnSkinSelectionChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnDescriptionEdited(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnStringTableEdited(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnSkinFontChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnDialogClosing(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnGotoChild(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnSaveMenu(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT ExportStringTables(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT ImportStringTables(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

private:
    // Hands the working copy to the factory, applies the shown skin again
    // when it is the application's current one, and updates the title.
    void ApplyEdit();
    // Lists the app skin's top-level controls in the go-to-child sub-menu.
    void RebuildChildMenu(const LAppSkin& appSkin);
    // Hands the working copy to the control factory.
    void HandToFactory();
    // What a No at the close does: the saved copy becomes the working copy
    // and, when the factory held the working copy, the factory's
    // description; each control's and app skin's tables take its saved
    // texts; the running windows take the current skin of the restored
    // description again.
    void RestoreSavedCopy();

    // The texts of a string table the working copy reaches as they were
    // saved, by the control they belong to (an app skin's own table by the
    // skin's root identifier). A No puts them back into whatever table the
    // control holds then: a control editor may have given it another.
    struct SavedStringTable {
        RCPtr<LControlIdentifier> owner;
        RCPtr<LStringTable> texts;
    };

    RCPtr<LMainMenu> mMainMenuRCPtr;
    RCPtr<LFontSelectionPanel> mPanelFontRCPtr;
    RCPtr<LControlEditStringPropertyPanel> mPanelStringTableRCPtr;
    RCPtr<LAppChildrenPanel> mPanelAppChildrenRCPtr;
    RCPtr<LAppSkinsPanel> mPanelSkinsRCPtr;
    RCPtr<LTextBox> mTextBoxRCPtr;
    StringArray mChildNames;
    RCPtr<LApplicationDescriptor> mDescriptionRCPtr;
    RCPtr<LApplicationDescriptor> mSavedCopyRCPtr;
    std::vector<SavedStringTable> mSavedStringTables;
    // The saved copy's top-level controls with the class and skin each had
    // at the save.
    LControlEditDlg::Children mSavedControls;
    // The application's current skin index when the saved copy was taken.
    std::int32_t mSavedSkinIndex = -1;
    RCPtr<LAppSkin> mShownAppSkinRCPtr;
    bool mActiveSkinShown = false;
    bool mImportedUnsaved = false;
    bool mStringTableEditedUnsaved = false;
    bool mUpdating = false;
    // Set once the dialog has ended: a later close request asks nothing.
    bool mClosed = false;
    // The folder of the last spreadsheet exported; empty before the first.
    WideString mLastSpreadsheetFolder;
};

// The open application editor, null when none is open.
RCPtr<LAppEditDlg> GetOpenAppEditor();
// Saves through the open application editor: E_FAIL when none is open,
// else the result of its SaveSkinFiles.
KWRESULT SaveFromControlEditor();
// Commits what the focused control of every open editor window holds (the
// application editor's and each control editor's) as when its window
// loses the focus: a value typed and not entered is stored as an edit and
// a table cell's editor closes. A close does this before it asks its
// question, and a save before it writes. A text that its owner refuses is
// dropped.
void CommitEditorWindows();

// The editor's working copy of a description: the name, the locales and
// the language, and a copy of each app skin (its name, a copy of its font,
// the same string table, and clones of its top-level control descriptors
// owned by the new skin). Null for null.
RCPtr<LApplicationDescriptor> CopyApplicationDescriptor(const RCPtr<LApplicationDescriptor>& source);

// Whether a copy of an app skin takes the name of the file of its own that
// the app skin was read from. The working copy does, so that a save writes
// the skin back to that file; an app skin added as a copy of another does
// not, or its first save would move the other's file to it.
enum class AppSkinFileOfCopy { Kept, LeftToTheSource };
// A copy of an app skin under its name: a copy of its font, the same string
// table, and a clone of each top-level control descriptor, owned by the
// copy, whose skin is kept where the original control's is (SetSkinAsKept):
// in the description or in a file of its own under the same suffixes, and
// so every sub-control's.
RCPtr<LAppSkin> CloneAppSkin(const LAppSkin& other, AppSkinFileOfCopy file);

// What a save of the skin files did.
struct SkinFilesSaveReport {
    // 0 all written and generated; S_FALSE written, but a generator failed;
    // E_FAIL nothing saved.
    KWRESULT result = E_FAIL;
    // Why it failed, for the user; empty after a full success.
    WideString reason;
    // After a write: each control-skin file that was there but could not
    // be read and was kept beside the new one, a sentence a line for the
    // user naming both files; empty when none was.
    WideString keptAside;
    bool Written() const { return result >= 0; }
};

// The save without the editor: the factory writes the description below
// its skin folder, then (only when that succeeded) the class list, the
// class registrations and the class sources are generated, in this order,
// and the files kept aside are reported. Never throws.
SkinFilesSaveReport WriteSkinFilesAndSources(const RCPtr<LControlFactory>& factory,
                                             const RCPtr<LApplicationDescriptor>& description);

} // namespace KW
