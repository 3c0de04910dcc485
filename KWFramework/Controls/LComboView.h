#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LDropDownControl.h"

namespace KW {

class LScrollView;

// A drop-down control that shows its value as a whole number and drops down
// its child "view", a scroll view holding whatever editor the skin puts in
// it, whose value it shares both ways without echoes. Each opening places
// the view where the skin puts it, moved only as far as it takes to stay
// inside the top-level control. Without its view it never opens
// (SetDroppedDown answers E_FAIL). A value set before the view is bound (an
// "INITIAL_VALUE" create parameter) is kept and handed to the view once it
// is. GUI thread only.
class LComboView : public LControlLevel<LComboView, LDropDownControl> {
public:
    LComboView(const RCPtr<LControl>& parent, const WideString& name);

    virtual RCPtr<LScrollView>& GetDropDownChild();
    virtual const RCPtr<LScrollView>& GetDropDownChild() const;

    bool IsDroppedDown() override;
    KWRESULT SetDroppedDown(bool open) override;
    double SetValue(double normalized) override;
    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    WideString GetLookName(std::uint32_t index) override;
    KWRESULT Initialize() override;

protected:
    ~LComboView() override;

    NHRESULT OnViewValueChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    // Gives the view the combo view's value without hearing it back.
    void PushValueToView();
    // The value as the box shows it, a whole number in the control's range.
    void ShowValueText();

    RCPtr<LScrollView> mViewRCPtr;
    // A value arrived before the view was bound.
    bool mValuePending = false;
};

} // namespace KW
