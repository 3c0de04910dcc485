#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LDropDownControl.h"

namespace KW {

class LPanel;
class LSlider;

// A drop-down control that shows its value as a whole number and drops down
// its child "dropDownPanel", a panel holding the slider "slider". Moving the
// slider sets the combo slider's value and setting the combo slider's value
// moves the slider; when a drag of the slider ends, the combo slider sends
// "NID_VALUE_CHANGE" once more with the final value. Down or Enter opens
// the panel, Escape closes it; opening leaves the focus where it is and
// moves the panel left only as far as it takes to end on the top-level
// control's right edge. Without its panel it never opens (SetDroppedDown
// answers E_FAIL); without its slider it holds its value alone. A value set
// before the slider is bound (an "INITIAL_VALUE" create parameter) is kept
// and handed to the slider once it is. GUI thread only.
class LComboSlider : public LControlLevel<LComboSlider, LDropDownControl> {
public:
    LComboSlider(const RCPtr<LControl>& parent, const WideString& name);

    const RCPtr<LPanel>& GetDropDownPanel() const { return mDropDownPanelRCPtr; }
    // The panel's "slider", looked up each time; null without one.
    RCPtr<LSlider> GetSlider() const;

    bool IsDroppedDown() override;
    KWRESULT SetDroppedDown(bool open) override;
    double SetValue(double normalized) override;
    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    KWRESULT PreviewKey(const RCPtr<LKeyParam>& event) override;
    KWRESULT HandleSiblingKey(const RCPtr<LKeyParam>& event) override;
    KWRESULT Initialize() override;
    KWRESULT OnCreated() override;

protected:
    ~LComboSlider() override;

    NHRESULT OnSliderValueChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    // Gives the slider the combo slider's value without hearing it back.
    void PushValueToSlider();
    // The value as the box shows it, a whole number in the control's range.
    void ShowValueText();

    RCPtr<LPanel> mDropDownPanelRCPtr;
    // A value arrived before the slider was bound.
    bool mValuePending = false;
};

} // namespace KW
