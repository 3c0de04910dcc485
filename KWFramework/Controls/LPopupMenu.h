#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemUpdater.h"
#include "KWFramework/Controls/LCheckedListBox.h"
#include "KWFramework/Notification/LNotificationQueue.h"

namespace KW {

class LMenuDescriptor;
class LMenuItemDescriptor;
class LMenuItemUpdater;
class LMenuListBoxItem;
class LNotificationQueue;
struct MenuItemState;

// The one menu surface of the framework: a checked list in drop-down mode
// showing the items of a menu descriptor as menu rows. It sizes itself to
// its widest item, asks its owner for item states each time it shows,
// opens sub-menus as child popups named "submenu" (after 250 ms of hover or
// at once with Right) and reports a chosen item twice: "NID_ITEM_ACTIVATED"
// to the listeners of the top-most popup and the item's own id, with an
// LMenuActivationParam, to the owner. Popups are drawn by the framework
// inside the one window (no clipping, high z-order). GUI thread only.
class LPopupMenu : public LControlLevel<LPopupMenu, LCheckedListBox> {
public:
    LPopupMenu(const RCPtr<LControl>& parent, const WideString& name);

    virtual std::int32_t MeasureItemWidth(std::uint32_t index);

    KWRESULT SetFocus(bool forward) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    void OnMouseMove(const RCPtr<LPointWithModifiersParam>& event) override;
    KWRESULT PreviewKey(const RCPtr<LKeyParam>& event) override;
    void OnIdle() override;
    void OnSelectionChanged() override;
    KWRESULT SetDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    KWRESULT RequestFocus(LControl* requester) override;
    KWRESULT Initialize() override;
    KWRESULT OnCreated() override;
    bool ConfirmActivation() override;
    KWRESULT CreateItemControl() override;
    KWRESULT BindItemControl(std::uint32_t index, std::int32_t& position) override;
    std::int32_t GetContentHeight() override;
    bool CanActivateItem(std::uint32_t index) override;
    KWRESULT SwapItems(std::uint32_t a, std::uint32_t b) override;

    KWRESULT SetMenuDescriptor(const RCPtr<LMenuDescriptor>& menu);
    KWRESULT SetTargetQueue(const RCPtr<LNotificationQueue>& queue);
    KWRESULT SetParentItemIndex(std::uint32_t index);
    KWRESULT ShowForControl();
    KWRESULT CloseMenu();
    KWRESULT OpenSubMenu(std::uint32_t index);
    KWRESULT CloseSubMenu();
    KWRESULT RefreshItemStates();
    KWRESULT ApplyItemState(std::uint32_t index, const MenuItemState& state);
    KWRESULT RebuildItems();
    KWRESULT ResolveHotKeyTexts(const RCPtr<LMenuDescriptor>& menu);
    RCPtr<LNotificationReceiver> GetOwner() const;
    bool IsSubMenu() const;
    RCPtr<LMenuListBoxItem> GetMenuItemControl(std::int32_t position) const;
    bool IsInMenuChain(const LPopupMenu* popup) const;
    void SelectOpenSubMenuItem();
    KWRESULT ActivateMenuItem(const RCPtr<LMenuItemDescriptor>& item);

    const RCPtr<LMenuDescriptor>& GetMenu() const { return mMenu; }
    const RCPtr<LPopupMenu>& GetSubMenu() const { return mSubMenu; }
    void SetAutoClose(bool on) { mAutoClose = on; }
    bool IsAutoClose() const { return mAutoClose; }
    bool IsClosing() const { return mClosing; }
    void SetItemUpdater(const RCPtr<LMenuItemUpdater>& updater) { mItemUpdater = updater; }
    void SetOwner(const RCPtr<LNotificationReceiver>& owner) { mOwner = owner; }
    bool IsHoverPending() const { return mHoverPending; }

protected:
    ~LPopupMenu() override;

    NHRESULT OnItemHoverChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    void StartHoverTimer();
    void StopHoverTimer();
    RCPtr<LMenuItemDescriptor> CurrentItem() const;
    RCPtr<LMenuItemDescriptor> ItemAt(std::uint32_t index) const;
    bool IsShownWithArea() const;
    // While this popup or its parent makes a sub-menu.
    bool InSubMenuSetup() const;
    KWRESULT BuildFromStringTable();

    RCPtr<LMenuDescriptor> mMenu;
    RCPtr<LPopupMenu> mSubMenu;
    RCPtr<LMenuDescriptor> mSubMenuItem;
    RCPtr<LNotificationReceiver> mOwner;
    RCPtr<LMenuItemUpdater> mItemUpdater;
    bool mHoverPending = false;
    std::uint32_t mHoverStartTime = 0;
    bool mInternalFocusChange = false;
    bool mAutoClose = true;
    bool mClosing = false;
    std::int32_t mSeparatorHeight = 0;
    std::int32_t mSeparatorCount = 0;
    // Set while a sub-menu is being made: the focus moves the new popup
    // causes are the menu's own.
    bool mOpeningSubMenu = false;
};

} // namespace KW
