#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/ControlBase/StringTableEntry.h"
#include "KWFramework/Controls/LDialog.h"
#include "KWFramework/Utilities/Storage/RCPtrArray.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace KW {

class LButton;
class LComboBox;
class LControlDescriptor;
class LControlEditStringPropertyPanel;
class LControlIdentifier;
class LCreateParamTable;
class LFontDescriptor;
class LFontSelectionPanel;
class LLabel;
class LLookEditPanel;
class LMainMenu;
class LMenuDescriptor;
class LMenuItemDescriptor;
class LPanel;
class LRootWindow;
class LSizeOrPositionPanel;
class LSkinDescriptor;
class LSkinIdentifier;
class LStringTable;
class LTabControl;
class LTextBox;

// The skin editor's control editor: a modeless dialog that edits one
// control descriptor, of a running control or of a description alone.
//
// The editor keeps three descriptors apart: the live one in the current
// application description (what the running program and the saver use), its
// own working clone, which every edit goes into, and a snapshot of the
// working clone as it was opened or last saved. Each edit is read from the
// tabs into the working clone, copied into every live descriptor of the
// same control (and, for looks, of the same skin), shown on the running
// control, and announced to the other open editors with
// "NID_CONTROL_EDIT_DLG_DESCRIPTOR_UPDATED" on the main notification queue;
// they reload at the next idle pass. An editor is known by its path, which
// is also its control name: the owner class ("ROOT" for a top-level
// control), the owner skin and the control name, joined by "|".
//
// The open editors form one process-wide list, which holds each editor
// until it closes. Saving goes through the application editor. Closing the
// last editor with unsaved edits asks whether to save; closing one of
// several asks nothing and records its path and its snapshot among the
// pending edits, which every save announcement clears, editor open or not.
// Yes saves them all; No puts every listed control back to its snapshot,
// the last closed first. A save that fails keeps the marks and the pending
// edits and keeps the editor open.
//
// GUI thread only: the children's notifications arrive synchronously, which
// the updating flag relies on; the modal dialogs it opens run their own
// loops inside its handlers.
class LControlEditDlg : public LControlLevel<LControlEditDlg, LDialog> {
public:
    LControlEditDlg(const RCPtr<LControl>& parent, const WideString& name);

    // The editor of the descriptor (newly opened or already open); null for
    // a null descriptor or when the dialog cannot be made.
    static RCPtr<LControlEditDlg> OpenForDescriptor(const RCPtr<LControlDescriptor>& descriptor,
                                                    const StringArray& ancestorNames);
    // The editor of the running control; null for a null control or when
    // the dialog cannot be made.
    static RCPtr<LControlEditDlg> OpenForControl(const RCPtr<LControl>& control);
    // The editor of the edited control's sub-control of that name; null
    // when it has none of that name.
    RCPtr<LControlEditDlg> OpenChildControlEditor(const WideString& childName);

    void ProcessRootWindowAquired() override;
    std::int32_t QueryMenuItemState(const RCPtr<LMenuDescriptor>& menu, std::uint32_t itemIndex,
                                    const WideString& notificationId, MenuItemState& state) override;
    KWRESULT Initialize() override;
    void OnClosed() override;
    KWRESULT ReleaseInternalReferences() override;

    // A new working clone of the live descriptor that corresponds to the
    // given one, shown on every tab. E_FAIL, nothing changed, for null or
    // when the description holds no such descriptor.
    KWRESULT LoadDescriptor(const RCPtr<LControlDescriptor>& descriptor);
    // The snapshot becomes a clone of the working descriptor with tables of
    // its own; the title loses its unsaved mark.
    void TakeSnapshot();
    // "ROOT" or the owner skin identifier, " : ", the class, " : ", the
    // control name; "(*count) " in front while there are unsaved edits.
    void UpdateTitle(std::uint32_t count);
    // The title again after a load by another editor's change, an import
    // or a change of the application editor's: the mark shows exactly
    // while there are unsaved edits, a mark shown before keeping its count
    // and a new one showing 0.
    void UpdateTitleAfterLoad();
    // Applies the tabs at once: reads them into the working descriptor,
    // reskins, propagates and announces; with reload the tabs are filled
    // again from the result.
    void RequestUpdate(bool reload);
    // E_FAIL for null; else the running control is kept and named in the
    // info label.
    KWRESULT SetRuntimeControl(const RCPtr<LControl>& control);
    // Fills the looks tab from the working descriptor.
    void RefreshLookTab();
    // The application skin's name and the enclosing controls' names, from
    // the running control's parents.
    void RebuildAncestorNames();

    // The fonts that the font panel shows inherited values from (either may
    // be null), and the font the edited control ends up with.
    void GetInheritedFonts(RCPtr<LFontDescriptor>& parentFont, RCPtr<LFontDescriptor>& applicationFont) const;
    void GetEffectiveFont(RCPtr<LFontDescriptor>& font) const;

    // The editor of the sub-control that a go-to-child menu item names.
    RCPtr<LControlEditDlg> GotoChildFromMenu(const RCPtr<LMenuItemDescriptor>& item);

    // Commits what the dialog's focused control holds as when its window
    // loses the focus, before the dialog is left for another control's
    // editor: a value typed and not entered is stored (a table cell's on
    // its own row) and a cell's editor closes. A text that its owner
    // refuses is dropped, as Escape would drop it.
    void CommitTypedValue();

    const RCPtr<LControlDescriptor>& GetWorkingDescriptor() const { return mWorkingDescriptorRCPtr; }
    const RCPtr<LControlDescriptor>& GetSnapshotDescriptor() const { return mSnapshotDescriptorRCPtr; }
    const RCPtr<LControl>& GetRuntimeControl() const { return mRuntimeControlRCPtr; }
    const StringArray& GetAncestorNames() const { return mAncestorNames; }
    const StringArray& GetSubControlNames() const { return mSubControlNames; }
    // Whether the working descriptor differs from the snapshot, its
    // children's orders included.
    bool HasUnsavedEdits() const;

    // A child's name and its lOrder, tabStop and zOrder.
    struct ChildOrder {
        WideString name;
        std::int32_t lOrder = 0;
        std::int32_t tabStop = 0;
        std::int32_t zOrder = 0;
        bool operator==(const ChildOrder& other) const
        {
            return name == other.name && lOrder == other.lOrder && tabStop == other.tabStop && zOrder == other.zOrder;
        }
    };
    using ChildOrders = std::vector<ChildOrder>;
    // An entry of the sub-control list and what the children table's
    // Edit... changes on the entry in place: its name, its class and its
    // skin, whose identifier a new class changes in place too.
    struct Child {
        RCPtr<LControlDescriptor> descriptor;
        WideString name;
        WideString className;
        RCPtr<LSkinDescriptor> skin;
        RCPtr<LSkinIdentifier> skinIdentifier;
        // Whether the entry still has that name, class and skin. A skin
        // object of its own given again with the same skin counts as the
        // same; a skin renamed in place stays the entry's skin.
        bool Holds() const;
        // The entry takes that name, class and skin again, the skin that
        // identifier and the entry as its owner.
        void PutBack() const;
        // The same entry, and each still as it was read.
        bool operator==(const Child& other) const
        {
            return descriptor.Get() == other.descriptor.Get() && Holds() && other.Holds();
        }
    };
    // The entries of a list of descriptors (a skin's sub-controls, an app
    // skin's top-level controls), in list order.
    using Children = std::vector<Child>;
    static Children ReadChildren(const RCPtrArray<LControlDescriptor>& list);
    // A sub-control list as a snapshot keeps it. The list is shared by the
    // working descriptor, the snapshot and every use of the skin, and the
    // children table changes it and its children's layouts in place: the
    // snapshot keeps beside it the entries and their orders as they were,
    // of every list the control has held since it was taken. A control
    // given another skin keeps the record of the list it had, so that a No
    // takes back what was edited there whatever skin the control holds.
    struct ChildList {
        RCPtr<SubControlList> list;
        // The skin the list was read from, whose running controls show it.
        RCPtr<LSkinIdentifier> skinIdentifier;
        Children children;
        ChildOrders orders;
        // Whether the list still has those entries, each as it was, with
        // those orders.
        bool Holds() const;
        // The list takes those entries again, in that order, each with the
        // name, class and skin it had and its orders; every skin that
        // shares the list sees them.
        void PutBack() const;
    };
    using ChildLists = std::vector<ChildList>;
    // Every list takes its record again, the last kept first: where two
    // share entries or their layouts (copies made when the control took a
    // skin again), the first kept holds.
    static void PutChildListsBack(const ChildLists& lists);
    // Adds the record of the descriptor's sub-control list as it is now,
    // unless one of that list is kept already.
    static void KeepChildList(ChildLists& lists, const LControlDescriptor& descriptor);
    // The title last given to the window.
    const WideString& GetTitle() const { return mTitle; }

    // A text that the application editor wrote into a control's string
    // table in place (a spreadsheet import): the control, the entry's id and
    // the entry as it now stands.
    struct ChangedText {
        RCPtr<LControlIdentifier> control;
        WideString id;
        StringTableEntry entry;
    };
    // The open editors of those controls show the texts, and their snapshots
    // and the pending ones of those controls hold them, so that no edit, Yes
    // or No of a control editor takes them back; the application editor's
    // own Yes or No decides them. No unsaved mark comes of it.
    static void TakeChangedTexts(const std::vector<ChangedText>& texts);
    // The application editor gave the control another name, class or skin,
    // or renamed its app skin, or its parent's children table did; before
    // it, the control was known by that identifier. Its open editor shows
    // the control as it is now (its running copy too) and is known by its
    // new path, and its snapshot and the pending ones take the new name,
    // class and skin, keeping the rest of what they hold: no edit or No of
    // the control's editor takes the change back, and its edits reach the
    // control under its new name.
    static void FollowControlChange(const LControlIdentifier* before, const RCPtr<LControlDescriptor>& control);

    // The open editors, in the order they were opened.
    static std::vector<RCPtr<LControlEditDlg>> GetOpenEditors();
    // The paths of editors closed with unsaved edits since the last save,
    // in the order they closed.
    static const StringArray& GetPendingEdits();
    static bool HasPendingEdits();

protected:
    ~LControlEditDlg() override;

    NHRESULT OnEditNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnValueChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnControlEvent(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnGotoMenuItem(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnFileExport(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnRenameLook(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnCopyTextDescriptor(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnLookTabSelected(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnDialogClosing(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnAppEditsExported(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

private:
    friend class ControlEditorList;

    // Opening: the window, its place in the list, its name.
    static RCPtr<LControlEditDlg> CreateEditorWindow();
    void ShowAndRaise(bool show);
    void SetPathName(const WideString& path);
    void RegisterMenuHandlers();
    // The names from the sub-control that a go-to-child menu item names up
    // to the top-level sub-control, and the editor of that sub-control.
    static StringArray ChildPathOfMenuItem(const LMenuItemDescriptor& item);
    RCPtr<LControlEditDlg> OpenChildByPath(const StringArray& names);

    // The tabs (LControlEditDlgTabs.cpp).
    void BindChildren();
    void RegisterHandlers();
    void FillLayoutTab(bool topLevel, const StringArray& siblingNames);
    void ApplyLayoutAndFont();
    void ShowInfoLabel(const WideString& className, const WideString& controlName, const LControl* runtime);
    void RenameControlClass();
    void ComputeAncestorFonts(RCPtr<LFontDescriptor>& parentFont, RCPtr<LFontDescriptor>& applicationFont) const;

    // The looks tab (LControlEditDlgLooks.cpp).
    void OnSelectedLookChange();
    NHRESULT OnLookNameChange();
    void ApplySelectedLook();
    void OnSkinChosen();
    // The control takes the skin of that name, exactly, as a choice in the
    // skin box gives it.
    void TakeSkin(const WideString& name);
    // The skin box lists the skins of the class and shows the one of that
    // name, exactly, without taking it as a choice. (The box's own match
    // of a text ignores case, and would show another skin whose name
    // differs only in case.)
    void ShowSkinInBox(const WideString& name);
    void EditLookList();
    void RenameOrBranchSkin();
    void SelectLookName(const WideString& name);
    // The external-file box shows where the skin is stored; a click on it
    // stores nothing and is undone.
    void ShowExternalFileFlag();
    void FillLookNames();
    WideString LookItemText(std::uint32_t index) const;

    // The edit cycle (LControlEditDlg.cpp).
    // Adds what an edit or a skin rename of this editor never reaches: its
    // working descriptor and snapshot, every open editor's snapshot and
    // every pending one, which hold what a "No" puts back.
    void ListDescriptorsKeptFromEdits(RCPtrArray<LControlDescriptor>& excluded) const;
    std::uint32_t PropagateEdits();
    // Gives the running control the working descriptor and copies it into
    // every use of the control; the number of uses changed.
    std::uint32_t ReskinAndPropagate();
    // The working descriptor and every use of the control go back to the
    // snapshot, by the name the control has now: part of what a "No" at
    // closing leaves. Once every snapshot the "No" puts back is in, and the
    // sub-control lists they keep have their entries again, FinishRevert
    // gives the running controls what they show again.
    void RevertToSnapshot();
    void FinishRevert();
    void RebuildChildMenu();
    void ReadSubControlNames();
    void AnnounceUpdate();

    RCPtr<LControl> mRuntimeControlRCPtr;
    RCPtr<LControlDescriptor> mSnapshotDescriptorRCPtr;
    RCPtr<LControlDescriptor> mWorkingDescriptorRCPtr;
    ChildLists mSnapshotChildLists;
    // When the snapshot was taken, counted over every editor of the process:
    // of two snapshots that hold one thing, the smaller was taken first.
    std::uint64_t mSnapshotSequence = 0;
    StringArray mSubControlNames;

    RCPtr<LMainMenu> mMainMenuRCPtr;
    RCPtr<LPanel> mViewChildrenPanelRCPtr;
    RCPtr<LTabControl> mTabControlRCPtr;
    RCPtr<LControl> mClassPageRCPtr;
    RCPtr<LControl> mLayoutPageRCPtr;
    RCPtr<LControl> mLookListPageRCPtr;
    RCPtr<LButton> mClipToParentRCPtr;
    RCPtr<LButton> mIsVisibleRCPtr;
    RCPtr<LButton> mIsEnabledRCPtr;
    RCPtr<LButton> mIsScaledRCPtr;
    RCPtr<LFontSelectionPanel> mFontRCPtr;
    RCPtr<LSizeOrPositionPanel> mXMaxSizeRCPtr;
    RCPtr<LSizeOrPositionPanel> mXMinSizeRCPtr;
    RCPtr<LSizeOrPositionPanel> mXPositionRCPtr;
    RCPtr<LSizeOrPositionPanel> mXSizeRCPtr;
    RCPtr<LSizeOrPositionPanel> mYMaxSizeRCPtr;
    RCPtr<LSizeOrPositionPanel> mYMinSizeRCPtr;
    RCPtr<LSizeOrPositionPanel> mYPositionRCPtr;
    RCPtr<LSizeOrPositionPanel> mYSizeRCPtr;
    RCPtr<LTextBox> mClassNameRCPtr;
    RCPtr<LButton> mRenameClassRCPtr;
    RCPtr<LControlEditStringPropertyPanel> mCreateParamsPanelRCPtr;
    RCPtr<LControlEditStringPropertyPanel> mStringsPanelRCPtr;
    RCPtr<LControlEditStringPropertyPanel> mChildrenPanelRCPtr;

    RCPtr<LStringTable> mStringTableCopyRCPtr;
    RCPtr<LCreateParamTable> mCreateParamsCopyRCPtr;

    RCPtr<LLabel> mNumLooksRCPtr;
    RCPtr<LComboBox> mSkinNameRCPtr;
    RCPtr<LComboBox> mActiveSuffixesRCPtr;
    RCPtr<LButton> mIsExternalFileRCPtr;
    RCPtr<LControl> mAddRemoveSelectLookRCPtr;
    RCPtr<LButton> mEditLookListRCPtr;
    RCPtr<LButton> mRenameSkinRCPtr;
    RCPtr<LComboBox> mSelectedLookRCPtr;
    RCPtr<LComboBox> mLookNameRCPtr;
    RCPtr<LTabControl> mLookTabControlRCPtr;
    RCPtr<LLookEditPanel> mOriginalLookRCPtr;
    RCPtr<LLookEditPanel> mOverrideLookRCPtr;

    StringArray mAncestorNames;
    bool mUpdating = false;

    // Whether the look-name combo's menu target holds this dialog (an
    // internal reference), and whether the list of open editors does.
    bool mMenuTargetHeld = false;
    bool mListed = false;
    WideString mTitle;
    // Whether the title last given shows the unsaved mark, and its count.
    bool mTitleMarked = false;
    std::uint32_t mTitleCount = 0;
};

// The path of the editor of a descriptor: the owner class name and "|"
// ("ROOT|" for a top-level control), the owner skin name, "|" and the
// control name; empty for null.
WideString MakeControlEditorPath(const LControlDescriptor* descriptor);

// Asks every open control editor to close, the last opened first; false as
// soon as one stays open.
bool CloseAllControlEditors();
// True while any control editor is open.
bool AnyControlEditorOpen();

// Where the control editors' windows and questions come from: the editor
// skin's "dialogControlEditor" in an ownerless window, and the
// application's message boxes. A program without application object (the
// headless tests) puts its own in; an empty member keeps the default.
struct ControlEditorServices {
    std::function<RCPtr<LRootWindow>()> createWindow;
    std::function<std::int32_t(const WideString& text, const WideString& caption, std::uint32_t flags)> ask;
};
void SetControlEditorServices(const ControlEditorServices& services);

} // namespace KW
