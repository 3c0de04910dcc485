#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LPanel.h"

#include <vector>

namespace KW {

class LButton;

// A panel whose child buttons form one radio group: at creation every child
// button becomes a radio button that sets its own value on a click, the
// buttons are kept in tab order and the first one is turned on (silently).
// Each later change sends "NID_SELECTION_CHANGE" with an LHolder<unsigned
// int> holding the index of the button that is on (0xFFFFFFFF for none).
// Buttons added after creation take no part. GUI thread only.
class LRadioButtonPanel : public LControlLevel<LRadioButtonPanel, LPanel> {
public:
    LRadioButtonPanel(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;

    std::uint32_t GetButtonCount() const { return static_cast<std::uint32_t>(mButtons.size()); }
    // Null past the last button.
    RCPtr<LButton> GetButton(std::uint32_t index) const;
    // The index of the first button that is on, or 0xFFFFFFFF.
    std::uint32_t GetSelection() const;

protected:
    ~LRadioButtonPanel() override;
    NHRESULT OnButtonValueChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    std::vector<RCPtr<LButton>> mButtons;
    bool mSelectingInitialButton = false;
};

} // namespace KW
