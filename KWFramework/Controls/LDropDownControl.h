#pragma once

#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LControlLevel.h"

namespace KW {

// The base of every control with a drop-down part: a hidden child shown
// next to the control while it is open. A left press on the closed control
// opens it, a press on the open control closes it without reopening it, and
// the drop-down closes when the focus leaves the control and its children.
// Only a left press arms the flag that keeps the closing press from
// reopening. GUI thread only.
class LDropDownControl : public LControlLevel<LDropDownControl, LControl> {
public:
    LDropDownControl(const RCPtr<LControl>& parent, const WideString& name);

    virtual bool IsDroppedDown() = 0;
    virtual KWRESULT SetDroppedDown(bool open) = 0;

    KWRESULT Initialize() override;
    KWRESULT SetFocus(bool forward) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    bool LoseFocus() override;

protected:
    ~LDropDownControl() override;
    NHRESULT OnMouseDownNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    // The look of a combo with seven looks: closed (0 plain, 1 focused,
    // 2 hover, 3 hover and focused), open (4, 5 with hover), 6 disabled.
    std::uint32_t ComboLookIndex();
    // Selects that look; a look the skin lacks leaves the current one.
    void SelectComboLook();

    bool mClosedOnFocus = false;
    bool mIgnoreNextPress = false;
};

} // namespace KW
