#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LPanel.h"

#include <cstdint>

namespace KW {

class LAppSkin;
class LButton;
class LControlDescriptor;
class LMenuDescriptor;
class LMultiColumnListBox;

// The application editor's list of the shown app skin's top-level controls:
// add, edit, remove and open their editors. One row per top-level
// descriptor, in the skin's order: its class and its name. The panel
// changes the skin's list in place and sends "NID_VALUE_CHANGE" without
// payload on its own distributor after each change. Its context menu (the
// "CONTEXT_MENU" entries of its string table) offers the selected control's
// editor ("NID_MENU_GOTO_CHILD") and the editor of a live control of it
// ("NID_MENU_GOTO_CONTROL"); both go through the application editor that
// holds the panel. GUI thread only.
class LAppChildrenPanel : public LControlLevel<LAppChildrenPanel, LPanel> {
public:
    LAppChildrenPanel(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;

    // Stores the skin and refills the list; E_INVALIDARG for null.
    KWRESULT SetAppSkin(const RCPtr<LAppSkin>& appSkin);

    // What the add/edit dialog's OK applies, also for callers without a
    // dialog. Adds a control (editedName empty) at the end of the skin's
    // list, or changes the last control of that name (its class, name and
    // skin; it moves to the end of the list). An empty skin name gives the
    // control a skin of its own, named class ":" name, with the first named
    // look. Sends "NID_VALUE_CHANGE" (twice for an edit) and refills; an
    // edited control's row stays selected.
    // E_FAIL without a skin shown, or when the chosen skin is not
    // registered for the class; E_INVALIDARG for an empty class or name.
    KWRESULT ApplyControl(const WideString& className, const WideString& controlName, const WideString& skinName,
                          const WideString& editedName);
    // Removes the last control of the selected row's name without asking;
    // S_FALSE when no row is selected or no control has that name.
    KWRESULT RemoveSelectedControl();

    const RCPtr<LAppSkin>& GetAppSkin() const { return mAppSkinRCPtr; }
    const RCPtr<LMultiColumnListBox>& GetList() const { return mListRCPtr; }

protected:
    ~LAppChildrenPanel() override;

    NHRESULT OnButtonClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnListSelectionChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnListItemRightClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnGotoMenuItem(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    // Runs "dialogAddEditChildControl" for a new control or the selected
    // one and applies what it ends with.
    void AddOrEdit(bool edit);
    // Asks the user, then removes the selected control.
    void AskAndRemove();

private:
    void RegisterContextMenu();
    void UpdateButtons();
    void SendValueChange();
    // The selected row's control name (column 1); empty when none.
    WideString SelectedName() const;
    // Selects the control's row, wherever the refill put it.
    void SelectRowOf(const LControlDescriptor& control);

    RCPtr<LMultiColumnListBox> mListRCPtr;
    RCPtr<LButton> mAddRCPtr;
    RCPtr<LButton> mEditRCPtr;
    RCPtr<LButton> mRemoveRCPtr;
    RCPtr<LAppSkin> mAppSkinRCPtr;
};

} // namespace KW
