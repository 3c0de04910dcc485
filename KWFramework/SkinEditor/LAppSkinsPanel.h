#pragma once

#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LPanel.h"

#include <cstdint>

namespace KW {

class LAppSkin;
class LApplicationDescriptor;
class LButton;
class LMultiColumnListBox;

// The application editor's list of app skins: select, load, add, rename and
// remove skins of the working copy. Row i shows app skin i: its name, and
// its suffixes each after a "." (.Large.Dark); the row of the application's
// current skin is drawn with the list's alternate look. Add copies the
// selected skin under a new name (font copied, string table shared,
// top-level controls cloned) just before the editor's own skin
// "Framework.Skinning", which the description file keeps apart and the
// reader puts last: so the indexes of every other skin, and the stored
// "CurrentSkinIndex", mean the same skins after the next start.
//
// The panel reports a selection made by the user as "NID_SELECTION_CHANGE"
// (the list's payload) and a change of the description as
// "NID_VALUE_CHANGE" (the added or renamed app skin, or none after loading
// and removing), both on its own distributor. GUI thread only.
class LAppSkinsPanel : public LControlLevel<LAppSkinsPanel, LPanel> {
public:
    LAppSkinsPanel(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;

    // Stores the working copy and refills the list, selecting the
    // application's current skin without notifying.
    virtual KWRESULT SetApplicationDescriptor(const RCPtr<LApplicationDescriptor>& description);
    // The index, in the description, of the selected row's skin: the row
    // itself until a column header sorts the rows. -1 when none.
    std::int32_t GetSelectedIndex() const;
    // The selected row's app skin, null when none.
    RCPtr<LAppSkin> GetSelectedAppSkin() const;
    // The selected row's skin name, an empty name when none.
    const AppSkinName& GetSelectedSkinName() const;
    // Removes one app skin; E_FAIL for an index out of range or the last one.
    KWRESULT RemoveSkin(std::int32_t index);

    // What the buttons do, also for callers without a dialog. Each refills
    // the list and sends "NID_VALUE_CHANGE"; E_FAIL, nothing changed,
    // without a selected skin.
    //
    // Adds a copy of the selected skin under the name (see above).
    KWRESULT AddSkin(const AppSkinName& name);
    // Gives the selected skin the name; its top-level controls are re-keyed.
    KWRESULT RenameSelectedSkin(const AppSkinName& name);
    // Makes the selected skin the application's current one.
    KWRESULT LoadSelectedSkin();

    const RCPtr<LApplicationDescriptor>& GetApplicationDescriptor() const { return mDescriptionRCPtr; }
    const RCPtr<LMultiColumnListBox>& GetList() const { return mListRCPtr; }

protected:
    ~LAppSkinsPanel() override;

    NHRESULT OnButtonClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnListSelectionChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    // Runs "dialogAddEditSkin" for a new skin or the selected one and
    // applies its name.
    void AddOrEdit(bool edit);
    // Asks the user, then removes the selected skin.
    void AskAndRemove();

private:
    // The selected row, -1 when none.
    std::int32_t SelectedRow() const;
    // The row that shows the description's skin of that index, -1 when none.
    std::int32_t RowOfSkin(std::int32_t index) const;
    // Selects the row, telling the list's receivers once.
    void SelectRow(std::int32_t row);
    // Selects the row of that skin (renamed, or just added) after a refill,
    // with notification.
    void KeepSelected(const RCPtr<LAppSkin>& skin);
    // The buttons' states for the selection.
    void UpdateButtons();
    // The application's current skin becomes the one of that index, in the
    // control factory and in the user's stored "CurrentSkinIndex".
    void MoveCurrentSkinIndex(std::int32_t index);

    bool mRefilling = false;
    RCPtr<LMultiColumnListBox> mListRCPtr;
    RCPtr<LButton> mAddRCPtr;
    RCPtr<LButton> mEditRCPtr;
    RCPtr<LButton> mRemoveRCPtr;
    RCPtr<LButton> mLoadRCPtr;
    RCPtr<LApplicationDescriptor> mDescriptionRCPtr;
};

} // namespace KW
