#pragma once

#include "KWFramework/ControlBase/LControl.h"

#include <vector>

namespace KW {

class LComboMenu;
class LMenuDescriptor;
class LMenuItemUpdater;

// The menu bar drawn inside the window: a row of combo-menu titles cloned
// from its template title, with labels ("MENU_LABEL.<n>", 0 <= n < 256) and
// item lists from its string table. Chosen items are posted into the root
// window's queue and arrive at its next idle pass; item states are asked of
// the target of SetMenuItemUpdater; the focus goes back to the control that
// had it before the bar was used. The bar never takes the focus itself.
// GUI thread only.
class LMainMenu : public LControl {
public:
    LMainMenu(const RCPtr<LControl>& parent, const WideString& name);

    RCPtr<LControl> GetEditTarget() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    void ProcessRootWindowAquired() override;
    std::int32_t QueryMenuItemState(const RCPtr<LMenuDescriptor>& menu, std::uint32_t itemIndex,
                                    const WideString& notificationId, MenuItemState& state) override;
    KWRESULT AddChild(const RCPtr<LControl>& control, const RCPtr<LControlDescriptor>& descriptor) override;
    KWRESULT SetDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    KWRESULT Initialize() override;
    KWRESULT ReleaseInternalReferences() override;

    bool SetMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater);
    RCPtr<LMenuDescriptor> GetItemAt(std::uint32_t index) const;
    KWRESULT SetItemPopupContent(std::uint32_t index, const RCPtr<LMenuDescriptor>& menu);
    std::uint32_t GetMenuCount() const;
    RCPtr<LComboMenu> GetMenuAt(std::uint32_t index) const;
    WideString GetMenuName(std::uint32_t index) const;
    KWRESULT AddMenu(const WideString& name);
    KWRESULT InsertMenuAt(std::uint32_t index, const WideString& name, const WideString& label,
                          const RCPtr<LMenuDescriptor>& menu);
    KWRESULT InsertMenu(const WideString& before, const WideString& name, const WideString& label,
                        const RCPtr<LMenuDescriptor>& menu);
    // Gives the focus back to the control the bar remembered.
    void ReturnFocus();
    const RCPtr<LControl>& GetPreviousFocus() const { return mPreviousFocus; }

protected:
    ~LMainMenu() override;
    std::vector<LComboMenu*> Titles() const;
    void ReadLabelsAndBuildTitles();

    RCPtr<LControl> mPreviousFocus;
    RCPtr<LControlDescriptor> mTemplateDescriptor;
    RCPtr<LMenuItemUpdater> mExternalItemUpdater;
    std::int32_t mFixedMenuCount = 0;
    bool mHasTemplateMenu = false;
};

} // namespace KW
