#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LDropDownControl.h"

namespace KW {

class LPopupMenu;

// A title that drops its child "popupMenu" down below itself when pressed:
// the title of one menu of a menu bar. Without "popupMenu" it never opens.
// While one title of a bar is open, moving onto another title opens that
// one instead; a press can be dragged into the menu and released over an
// item. GUI thread only.
class LComboMenu : public LControlLevel<LComboMenu, LDropDownControl> {
public:
    LComboMenu(const RCPtr<LControl>& parent, const WideString& name);

    bool IsDroppedDown() override;
    KWRESULT SetDroppedDown(bool open) override;
    KWRESULT Initialize() override;
    KWRESULT OnCreated() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;

    RCPtr<LPopupMenu> GetPopupMenuChild() const;

protected:
    ~LComboMenu() override;
    NHRESULT OnPopupVisibilityChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    NHRESULT OnPopupItemActivated(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    void SelectTitleLook();

    double mPopupOffsetX = 0.0;
    PointT<double> mPressPoint;
};

} // namespace KW
