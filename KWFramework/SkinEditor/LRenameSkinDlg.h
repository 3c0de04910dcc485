#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LDialog.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KW {

class LButton;
class LTextBox;

// The small modal dialog that asks for a new name of a skin, a control
// class, a look, a visual part or a non-client list ("dialogRenameSkin" of
// the editor skin). The caller prepares it with the kind of thing renamed,
// the current name and the names the new one must differ from; OK is
// enabled only for a new name that is not empty and differs from all of
// them (case counts); a caller may also name things whose file the new
// name must not share. For a skin the three branch buttons choose how the
// caller applies the name: 0 rename everywhere, 1 branch to a new skin, 2
// branch and return the other users to the old skin; OK is checked again
// when the choice changes. The dialog renames nothing itself. The caption is "Rename <kind>", or "Rename/Branch Skin"
// while the branch buttons show. GUI thread only.
class LRenameSkinDlg : public LControlLevel<LRenameSkinDlg, LDialog> {
public:
    LRenameSkinDlg(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;
    void ProcessRootWindowAquired() override;

    // Hides the branch buttons, keeps the kind word and the names, shows
    // the current name and sets the caption; the result of showing the name.
    KWRESULT SetupForRename(const WideString& kind, const WideString& currentName, const StringArray& existingNames);
    // Shows or hides the three branch buttons together; sets the caption.
    void ShowBranchOptions(bool show);
    // Names whose file the new name must not share, as a save names a
    // control skin's file (MakeSafeFileName) and a disk that ignores case
    // finds it: "a#b" and "A/B" are taken beside "A#B". For a skin kept in
    // a file of its own, the other skins of its class. The skin's own file
    // (of the current name) is then taken for a branch, which keeps the
    // skin as it is beside the new one, though not for a rename: "main"
    // may rename "Main" and keep its file, but not branch from it.
    // SetupForRename empties the list and forgets the skin's own file.
    void SetTakenFileNames(const StringArray& names);

    // The typed name, always; 0 when it is not taken (none of the existing
    // names, no taken file for the chosen way), else E_FAIL.
    KWRESULT GetNewName(WideString& name) const;
    // The mode, always; the name only when it is not taken (0), else
    // E_FAIL with the name untouched.
    KWRESULT GetNewNameAndMode(WideString& name, std::int32_t& mode) const;

    const WideString& GetKind() const { return mKind; }

protected:
    ~LRenameSkinDlg() override;

    NHRESULT OnNewNameTextChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    // A branch button switched on or off: the way the name is applied.
    NHRESULT OnWayChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

private:
    // 1 while "buttonBranchToNewSkin" is on, else 2 while
    // "buttonBranchAndRevertAllOthers" is, else 0.
    std::int32_t GetMode() const;
    // Whether the name is taken for the way it is applied: one of the
    // existing names, or of the same file as a taken file name, or, for a
    // branch of a skin kept in a file of its own, as the skin's own file.
    bool IsExistingName(const WideString& name, std::int32_t mode) const;
    // OK is enabled exactly for a new name that is not empty and not taken.
    void EnableOKForNewName();
    // "Rename/Branch Skin" while the branch buttons show, else "Rename " and
    // the kind word; both the root control's text and the window's title.
    void UpdateCaption(bool requireSize);

    RCPtr<LTextBox> mCurrentNameRCPtr;
    RCPtr<LTextBox> mNewNameRCPtr;
    RCPtr<LButton> mRenameAllRCPtr;
    RCPtr<LButton> mBranchRCPtr;
    RCPtr<LButton> mBranchAndRevertRCPtr;
    RCPtr<LButton> mOKRCPtr;
    WideString mKind;
    StringArray mExistingNames;
    // The file names of SetTakenFileNames, in lower case.
    std::vector<std::u16string> mTakenFileNames;
    // The current name of SetupForRename, and whether SetTakenFileNames
    // said since that the renamed skin is kept in a file of its own.
    WideString mCurrentName;
    bool mKeepsOwnFile = false;
};

} // namespace KW
