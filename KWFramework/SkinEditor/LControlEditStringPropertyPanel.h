#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LPanel.h"

#include <cstdint>
#include <vector>

namespace KW {

class AppSkinName;
class LAppSkin;
class LApplicationDescriptor;
class LButton;
class LCheckedComboBox;
class LControlDescriptor;
class LCreateParamTable;
class LMenuDescriptor;
class LMultiColumnListBox;
class LStringTable;

// The skin editor's panel for the list-like properties of a description:
// the child controls of a control, a string table with its languages, or
// the creation parameters of a control. The mode follows from the named
// children of the panel's skin, the first found deciding:
//   0 creation parameters: "buttonAddCreateParam", "buttonEditCreateParam",
//     "buttonRemoveCreateParam", list "listBox2ColumnSortableCreateParams";
//   1 string table: "buttonAddStringTableEntry", "buttonEditStringTableEntry",
//     "buttonRemoveStringTableEntry", list "listBox2ColumnSortableStringTable"
//     and the language combo "checkedComboBoxLanguage";
//   2 child controls (otherwise): "buttonAddChild", "buttonEditChild",
//     "buttonRemoveChild", list "childViewMultiColumnListBox" with the
//     columns class, name, lOrder, tabStop and zOrder.
// The panel edits the shown objects in place (they are the description's
// own) and reports every change it makes as one "NID_VALUE_CHANGE" without
// payload on its own distributor; the setters and its own refills report
// nothing. Add and edit open the editor's small entry dialogs; removal asks
// the user first. Edit, Remove and the child list's menu act on the
// selected row: in the child-control mode, Tab and Shift+Tab that open
// another child's cell editor select that child.
//
// A child that is missing or of another class makes Initialize fail
// (E_FAIL, named in the debug log). GUI thread only.
class LControlEditStringPropertyPanel : public LControlLevel<LControlEditStringPropertyPanel, LPanel> {
public:
    enum Mode : std::int32_t { kCreateParams = 0, kStringTable = 1, kChildControls = 2 };

    LControlEditStringPropertyPanel(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;
    KWRESULT ReleaseInternalReferences() override;
    void OnIdle() override;

    std::int32_t GetMode() const { return mMode; }

    // E_INVALIDARG for null; E_FAIL outside the child-control mode; else the
    // sub-controls shown, the selected child followed by its name.
    KWRESULT SetChildControls(const RCPtr<LControlDescriptor>& descriptor);
    // E_INVALIDARG for null; otherwise the table is held (the other objects
    // let go), then E_FAIL outside the creation-parameter mode.
    KWRESULT SetCreateParams(const RCPtr<LCreateParamTable>& table);
    // E_INVALIDARG for null; otherwise held as above, then E_FAIL outside
    // the string-table mode; else the languages of the current factory's
    // description checked (the others taken out of the combo) and one of
    // them shown.
    KWRESULT SetStringTable(const RCPtr<LStringTable>& table);
    // E_INVALIDARG for a null description. Holds the description and the
    // string table of its app skin of that name (none when it has no such
    // skin), then E_FAIL outside the string-table mode; else the
    // description's languages checked and one of them shown. Checking and
    // unchecking a language then rewrites the description's list of
    // languages: the checked ones, or English alone when none is; a list
    // that changes is reported as an edit.
    KWRESULT SetLanguages(const RCPtr<LApplicationDescriptor>& description, const AppSkinName& appSkinName);

    const RCPtr<LCreateParamTable>& GetCreateParams() const { return mCreateParamsRCPtr; }
    const RCPtr<LStringTable>& GetStringTableShown() const { return mStringTableRCPtr; }
    const RCPtr<LControlDescriptor>& GetControlDescriptor() const { return mControlDescriptorRCPtr; }
    const RCPtr<LMultiColumnListBox>& GetList() const { return mListRCPtr; }
    const RCPtr<LCheckedComboBox>& GetLanguageCombo() const { return mLanguageRCPtr; }
    // The language code of each item of the language combo, in its order.
    const std::vector<std::uint32_t>& GetLanguageCodes() const { return mLanguageCodes; }

    // What the entry dialogs' OK applies, also for callers without a
    // dialog. Each changes the held object, sends "NID_VALUE_CHANGE" and
    // refills (a parameter or child is then selected; the string list
    // starts again at its first row); E_FAIL in another mode or without the
    // object to change, E_INVALIDARG for an empty id or name.
    //
    // Adds or replaces a creation parameter (a table of the panel's own is
    // made when it holds none).
    KWRESULT ApplyCreateParam(const WideString& id, const WideString& value, std::int32_t type);
    // Sets the text of the selected language (English when none is
    // selected) and the help of the id, keeping the other languages' texts.
    KWRESULT ApplyStringTableEntry(const WideString& id, const WideString& text, const WideString& help);
    // Adds a child (editedName empty) or changes the child of that name:
    // its class, name and skin. An empty skin name gives the child a skin of
    // its own, class ":" name, with the first named look. A new child's
    // orders are each one above the largest of its siblings.
    KWRESULT ApplyChildControl(const WideString& className, const WideString& controlName,
                               const WideString& skinName, const WideString& editedName);
    // Removes the selected row's entry without asking; S_FALSE when no row
    // is selected.
    KWRESULT RemoveSelectedEntry();

protected:
    ~LControlEditStringPropertyPanel() override;

    NHRESULT OnButtonClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnItemEdited(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnListSelectionChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnLanguageNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnItemRightClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnItemControlCreated(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    // A cell edit of the child list ended: the rows it held take their
    // places.
    NHRESULT OnItemEditEnded(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    // A choice of the child list's context menu: "NID_MENU_GOTO_CHILD" opens
    // the control editor of the selected child, when the panel is part of
    // a control editor.
    NHRESULT OnMenuItemActivated(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    // Opens the mode's entry dialog and applies what it ends with.
    void AddOrEdit(bool edit);
    // Asks the user before RemoveSelectedEntry.
    void AskAndRemove();

private:
    void BindChildren();
    void FillChildList();
    void FillCreateParamList();
    void FillStringRows();
    // Checks the languages of the list, optionally taking the others out of
    // the combo, and selects one: the item at keep when there is one, else
    // the given language when listed, else the first listed.
    void SetLanguageChecks(const Array<std::uint32_t>& locales, std::uint32_t language, bool dropUnlisted,
                           std::int32_t keep = -1);
    void RefillStringTable();
    void UpdateButtons();
    void SendValueChange();
    // Ends the table's cell edit before the panel shows other content, so
    // that it lands in what it was begun on.
    void EndCellEdit();
    // After the outermost refill: the refill again and the report that an
    // edit ended during it asks for.
    void FinishRefill(void (LControlEditStringPropertyPanel::*fill)());
    void SetNumberEditorRange(LControl* rowControl, std::uint32_t column);
    // The item of the child list whose cell editor is open (shown, with the
    // keys, its edit not ending); -1 when none is.
    std::int32_t OpenCellEditItem() const;
    // Once the edit that held the child list's rows has ended, fills it in
    // the description's order.
    void PutRowsInOrder();
    void ForgetHeldRows();

    std::int32_t mMode = kChildControls;
    RCPtr<LButton> mAddRCPtr;
    RCPtr<LButton> mEditRCPtr;
    RCPtr<LButton> mRemoveRCPtr;
    RCPtr<LMultiColumnListBox> mListRCPtr;
    RCPtr<LCheckedComboBox> mLanguageRCPtr;
    std::vector<std::uint32_t> mLanguageCodes;
    RCPtr<LControlDescriptor> mControlDescriptorRCPtr;
    RCPtr<LStringTable> mStringTableRCPtr;
    RCPtr<LCreateParamTable> mCreateParamsRCPtr;
    RCPtr<LApplicationDescriptor> mApplicationRCPtr;
    RCPtr<LAppSkin> mAppSkinRCPtr;
    RCPtr<LMenuDescriptor> mContextMenuRCPtr;
    bool mRefreshing = false;
    // A cell edit ended during a refill that gave its row another item: the
    // refill is followed by another, which shows it, and the change is
    // reported.
    bool mEditedWhileRefreshing = false;
    // While a cell of the child list is edited, its row keeps its place and
    // its child: the list is filled in the order its rows show, whatever
    // the steps do to the description's order, which the rows take when the
    // edit ends, with the edited child selected. The panel holds an idle
    // subscription meanwhile, so that an edit ended by the focus going
    // elsewhere (another window, another control) puts them in order too.
    bool mRowsHeld = false;
    WideString mHeldChild;
    // Whether the panel is its context menu's target (an internal
    // reference to itself).
    bool mMenuTargetHeld = false;
};

} // namespace KW
